#pragma once
// The decisions of the root view that need no widgets: which section of the template picker a
// template belongs to, the sections in their order, and which view fills the body.
#include <span>
#include <string>
#include <vector>

#include "core/json/value.h"
#include "core/store/document_store.h"
#include "core/store/ui_store.h"

namespace quild::shell::views {

struct TemplateGenre {
    std::string id;
    std::string label;
    bool operator==(const TemplateGenre&) const = default;
};

// The template's own genre when it names one; otherwise "design" for templates with tables and
// "general" for the rest.
TemplateGenre templateGenre(const json::Value& templ);

struct TemplateSection {
    TemplateGenre genre;                        // the label of the template that opened the section
    std::vector<const json::Value*> templates;  // catalogue order
};

// "general", "design", "sales" first in that order, then any other genre in the order it first
// appears; templates keep catalogue order inside a section. The pointers point into `catalogue`.
std::vector<TemplateSection> templateSections(std::span<const json::Value> catalogue);

enum class BodyKind { Welcome, Document, LinkEditor, ImpactView, TraceMatrix, IncompleteList, ProjectSearch, Compare };

// No document: the welcome screen. The project views count only while a project is open; the
// link editor wins over the impact view, then the trace matrix, then the incomplete list, then the
// project search.
BodyKind chooseBody(const DocumentState& documents, const UiState& ui);

}  // namespace quild::shell::views
