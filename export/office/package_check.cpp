#include "export/office/package_check.h"

#include <zip.h>

#include <memory>
#include <regex>

namespace quild::office {

namespace {

constexpr zip_uint64_t kLargestPart = 512u << 20;

std::optional<std::string> readPart(zip_t* archive, const char* name) {
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat(archive, name, 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE) || info.size > kLargestPart)
        return std::nullopt;
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(archive, name, 0), zip_fclose);
    if (!file) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.size), '\0');
    if (zip_fread(file.get(), bytes.data(), info.size) != static_cast<zip_int64_t>(info.size)) return std::nullopt;
    return bytes;
}

// The instruction of the outline table of contents, and the end of its result.
std::optional<std::string_view> tocResult(std::string_view xml) {
    static const std::regex instruction(R"(<w:instrText[^>]*>\s*TOC\s[^<]*\\o)");
    std::cmatch m;
    if (!std::regex_search(xml.data(), xml.data() + xml.size(), m, instruction)) return std::nullopt;
    const std::size_t from = static_cast<std::size_t>(m.position(0) + m.length(0));
    const std::size_t end = xml.find("w:fldCharType=\"end\"", from);
    return xml.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
}

}  // namespace

std::optional<std::string> wordDocumentPart(const std::string& path) {
    int error = 0;
    std::unique_ptr<zip_t, void (*)(zip_t*)> archive(zip_open(path.c_str(), ZIP_RDONLY, &error), zip_discard);
    if (!archive) return std::nullopt;
    for (const char* needed : {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels", "word/styles.xml"})
        if (zip_name_locate(archive.get(), needed, 0) < 0) return std::nullopt;
    std::optional<std::string> document = readPart(archive.get(), "word/document.xml");
    if (!document || document->find("<w:body") == std::string::npos ||
        document->find("</w:document>") == std::string::npos)
        return std::nullopt;
    return document;
}

bool hasTableOfContents(std::string_view documentXml) { return tocResult(documentXml).has_value(); }

bool tableOfContentsHasPageNumbers(std::string_view documentXml) {
    const std::optional<std::string_view> result = tocResult(documentXml);
    if (!result) return false;
    std::size_t entries = 0;
    std::size_t numbered = 0;
    static const std::regex pageNumber(R"(<w:tab/>(</w:r><w:r>)?(<w:rPr>.*?</w:rPr>)?<w:t[^>]*>[0-9]+</w:t>)");
    // Each entry is a paragraph of the result; the first shares its paragraph with the field's start.
    std::size_t start = 0;
    while (start < result->size()) {
        std::size_t close = result->find("</w:p>", start);
        const std::string_view paragraph = result->substr(start, close == std::string_view::npos ? close : close - start);
        if (paragraph.find("<w:t") != std::string_view::npos) {
            ++entries;
            std::cmatch m;
            if (std::regex_search(paragraph.data(), paragraph.data() + paragraph.size(), m, pageNumber)) ++numbered;
        }
        if (close == std::string_view::npos) break;
        start = close + 6;
    }
    return entries > 0 && numbered == entries;
}

}  // namespace quild::office
