/*
 * Decides, without widgets, how the template picker is sectioned and which view fills the body.
 * templateGenre reads a genre from a template's own fields, templateSections groups a catalogue by
 * that genre in a fixed-then-first-seen order, and chooseBody maps document and UI state to a
 * BodyKind; they share no state.
 */
#include "shell/views/shell_layout.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quild::shell::views {

namespace {
constexpr std::array<std::string_view, 3> kGenreOrder = {"general", "design", "sales"};
}

TemplateGenre templateGenre(const json::Value& templ) {
    std::string_view genre = templ["genre"].str();
    // An explicit genre wins over the tables flag; an empty genre_label falls back to the id, so
    // genre "legal" with no label gives {"legal", "legal"}.
    if (!genre.empty()) {
        std::string_view label = templ["genre_label"].str();
        return {std::string(genre), std::string(label.empty() ? genre : label)};
    }
    if (templ["tables_enabled"].boolean()) return {"design", "設計書系"};
    return {"general", "汎用"};
}

std::vector<TemplateSection> templateSections(std::span<const json::Value> catalogue) {
    std::vector<TemplateSection> buckets;  // in creation order
    for (const json::Value& templ : catalogue) {
        TemplateGenre genre = templateGenre(templ);
        auto bucket = std::find_if(buckets.begin(), buckets.end(),
                                   [&](const TemplateSection& s) { return s.genre.id == genre.id; });
        // The first template of a genre opens its section, so the section keeps that template's
        // label even if later ones with the same id carry another.
        if (bucket == buckets.end()) bucket = buckets.insert(buckets.end(), TemplateSection{std::move(genre), {}});
        bucket->templates.push_back(&templ);
    }
    std::vector<TemplateSection> sections;
    sections.reserve(buckets.size());
    // Moving out and then erasing leaves in buckets only the genres outside kGenreOrder, for the
    // loop below.
    auto take = [&](auto bucket) {
        sections.push_back(std::move(*bucket));
        buckets.erase(bucket);
    };
    for (std::string_view id : kGenreOrder) {
        auto bucket = std::find_if(buckets.begin(), buckets.end(),
                                   [&](const TemplateSection& s) { return s.genre.id == id; });
        if (bucket != buckets.end()) take(bucket);
    }
    // Leftovers keep creation order: genres first seen as sales, custom, general come out as
    // general, sales, custom.
    for (TemplateSection& rest : buckets) sections.push_back(std::move(rest));
    return sections;
}

BodyKind chooseBody(const DocumentState& documents, const UiState& ui) {
    if (!documents.hasDocument()) return BodyKind::Welcome;
    // Comparing serves a single document as well as a project, and is opened over any other view.
    if (ui.compareViewOpen) return BodyKind::Compare;
    // Without a project the project-view flags are ignored, so a flag left set falls through to
    // Document.
    if (documents.hasProject()) {
        if (ui.linkEditorOpen) return BodyKind::LinkEditor;
        if (ui.impactViewOpen) return BodyKind::ImpactView;
        if (ui.matrixViewOpen) return BodyKind::TraceMatrix;
        if (ui.incompleteViewOpen) return BodyKind::IncompleteList;
        if (ui.searchViewOpen) return BodyKind::ProjectSearch;
    }
    return BodyKind::Document;
}

}  // namespace quild::shell::views
