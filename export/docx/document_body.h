#pragma once
// The body of the Word file (word/document.xml): title block, document information, table of
// contents, group headings, items as table rows or prose, item tables and figures.
#include <string>
#include <vector>

#include "export/docx/export_settings.h"

namespace quild::docx {

// An image stored in the package and referenced from the body.
struct Media {
    std::string part;   // "word/media/image1.png"
    std::string relId;  // its relationship id in word/_rels/document.xml.rels
    std::string bytes;
};

struct DocumentBody {
    // word/document.xml in pieces of a few megabytes, so that a large document is never copied
    // into one growing buffer.
    std::vector<std::string> pieces;
    std::vector<Media> media;  // each distinct image once
    // What the reader should know about a file that was written all the same (a figure whose
    // image could not be read), one message each.
    std::vector<std::string> warnings;
};

DocumentBody writeDocumentBody(const ExportSettings& settings);

}  // namespace quild::docx
