/*
 * Tests for two functions of the shell layout that need no window. templateSections groups
 * catalogue templates into ordered genre sections, and chooseBody picks which body the shell shows
 * from the document state and the UI flags. Sections are compared as one text line each, built by
 * describe. Body choice is checked against a table of cases, each case pointing at one of three
 * stores built in the test.
 */
#include "shell/views/shell_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"

using namespace quild;
using namespace quild::shell::views;
using Strings = std::vector<std::string>;

namespace {

// The catalogue texts below are literals that are expected to parse, so the result's value is
// taken without checking for an error first.
Value parsed(std::string_view text) { return json::parse(text).value(); }

// "genre-id: template ids" per section, in order.
Strings describe(const std::vector<TemplateSection>& sections) {
    Strings out;
    for (const TemplateSection& s : sections) {
        // Each line has the form "id label:" followed by the template ids. For example, a general
        // section labelled 汎用 that holds g1 becomes "general 汎用: g1".
        std::string line = s.genre.id + " " + s.genre.label + ":";
        // The sections hold pointers into the catalogue's items, and each template_id is appended
        // after a space in the order the section keeps.
        for (const Value* t : s.templates) line += " " + std::string((*t)["template_id"].str());
        out.push_back(line);
    }
    return out;
}

}  // namespace

// The built-in list from listTemplates must give exactly these two sections, with their templates
// in this order.
TEST(ShellTemplateSections, TheBuiltInCatalogueShowsGeneralThenDesign) {
    EXPECT_EQ(describe(templateSections(listTemplates())),
              (Strings{"general 汎用: work_procedure issue_tracker_simple issue_tracker_full",
                       "design 設計書系: requirements_doc basic_design detail_design"}));
}

// From the cases: general comes first, then design, then unknown genres in the order they first
// appear. A template with tables_enabled but no genre lands in design. A missing or empty genre
// counts as general. A genre without a label shows its id.
TEST(ShellTemplateSections, KnownGenresComeFirstInTheirOrderThenOthersAsTheyAppear) {
    struct Case {
        const char* name;
        const char* catalogue;
        Strings sections;
    };
    const Case cases[] = {
        {"sales after design although it comes first",
         R"([{"template_id": "s1", "genre": "sales", "genre_label": "営業系"},
             {"template_id": "d1", "tables_enabled": true},
             {"template_id": "g1"}])",
         {"general 汎用: g1", "design 設計書系: d1", "sales 営業系: s1"}},
        {"other genres after the known ones, in creation order",
         R"([{"template_id": "x1", "genre": "zeta", "genre_label": "Z"},
             {"template_id": "y1", "genre": "alpha", "genre_label": "A"},
             {"template_id": "g1"},
             {"template_id": "x2", "genre": "zeta", "genre_label": "Z2"}])",
         {"general 汎用: g1", "zeta Z: x1 x2", "alpha A: y1"}},
        {"a genre without a label is named by its id",
         R"([{"template_id": "h1", "genre": "hr"}])",
         {"hr hr: h1"}},
        {"an explicit genre wins over tables",
         R"([{"template_id": "t1", "genre": "general", "genre_label": "汎用", "tables_enabled": true},
             {"template_id": "t2", "tables_enabled": true}])",
         {"general 汎用: t1", "design 設計書系: t2"}},
        {"an empty genre counts as none",
         R"([{"template_id": "e1", "genre": "", "genre_label": "空"}])",
         {"general 汎用: e1"}},
        {"no templates, no sections", "[]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Value catalogue = parsed(c.catalogue);
        // The sections point into catalogue, which lives for this iteration, so describe reads
        // them while they are still valid.
        EXPECT_EQ(describe(templateSections(catalogue.items())), c.sections);
    }
}

// From the cases: with no document the result is Welcome, and a single document is always
// Document. For a project the order is link editor, impact view, trace matrix, incomplete list,
// project search, and otherwise Document.
TEST(ShellBodyChoice, TheFirstRuleThatHoldsWins) {
    UiStore ui;
    DocumentStore single(ui);
    single.newDocument(*findTemplate("work_procedure"));
    DocumentStore project(ui);
    project.newProject();
    DocumentStore empty(ui);

    struct Case {
        const char* name;
        // The cases hold references to the states of the stores above, so those stores must
        // outlive the table.
        const DocumentState& documents;
        bool link, impact, incomplete;
        BodyKind body;
        // matrix and search default to false, so most cases leave them out.
        bool matrix = false;
        bool search = false;
    };
    const Case cases[] = {
        {"no document", empty.state(), true, true, true, BodyKind::Welcome},
        {"single document ignores the project views", single.state(), true, true, true, BodyKind::Document},
        {"project without flags", project.state(), false, false, false, BodyKind::Document},
        {"link editor wins", project.state(), true, true, true, BodyKind::LinkEditor},
        {"impact view over incomplete list", project.state(), false, true, true, BodyKind::ImpactView},
        {"impact view over trace matrix", project.state(), false, true, true, BodyKind::ImpactView, true},
        {"trace matrix over incomplete list", project.state(), false, false, true, BodyKind::TraceMatrix, true},
        {"incomplete list", project.state(), false, false, true, BodyKind::IncompleteList},
        {"incomplete list over project search", project.state(), false, false, true, BodyKind::IncompleteList, false, true},
        {"project search", project.state(), false, false, false, BodyKind::ProjectSearch, false, true},
        {"single document ignores the project search", single.state(), false, false, false, BodyKind::Document, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a default UiState and sets only the five flags it tests.
        UiState flags;
        flags.linkEditorOpen = c.link;
        flags.impactViewOpen = c.impact;
        flags.incompleteViewOpen = c.incomplete;
        flags.matrixViewOpen = c.matrix;
        flags.searchViewOpen = c.search;
        EXPECT_EQ(chooseBody(c.documents, flags), c.body);
    }
}
