#pragma once
// What the export asks of a Word file that came back from LibreOffice before it replaces the one
// the exporter wrote: a package with the parts Word needs, and a table of contents whose entries
// carry page numbers.
#include <optional>
#include <string>
#include <string_view>

namespace quild::office {

// The main part (word/document.xml) of a package that holds the parts every Word file has;
// nullopt for anything else.
std::optional<std::string> wordDocumentPart(const std::string& path);

// Whether the document holds a table-of-contents field (the outline one, "TOC \o").
bool hasTableOfContents(std::string_view documentXml);

// Whether every entry of that field's result ends with a tab and a page number.
bool tableOfContentsHasPageNumbers(std::string_view documentXml);

}  // namespace quild::office
