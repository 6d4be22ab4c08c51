/*
 * Builds spreadsheet packages in memory for reader tests. workbookParts turns a WorkbookParts
 * description into named XML parts: one worksheet per sheet, shared strings or styles only when
 * given, and then the workbook part and its relationships. zipPackage packs any list of parts into
 * zip bytes. workbook chains the two, while tests that need odd XML call workbookParts, edit a
 * part and call zipPackage themselves.
 */
#pragma once
// Small workbooks made in memory, part by part, so that each case shows exactly the XML it is about.
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

using PackageParts = std::vector<std::pair<std::string, std::string>>;

// The parts as a zip package, deflated.
inline std::string zipPackage(const PackageParts& parts) {
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into an empty memory buffer, and zip_source_keep adds a reference so
    // that zip_close, which frees the archive's source, leaves the buffer alive to be read back
    // below.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    for (const auto& [name, text] : parts) {
        // With freep 0, libzip never frees the text, and the data is only read at zip_close, so
        // each part's string must stay alive until then; the caller's const reference keeps it so.
        zip_source_t* s = zip_source_buffer(z, text.data(), text.size(), 0);
        zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8);
    }
    zip_close(z);
    std::string bytes;
    zip_source_open(buffer);
    char chunk[65536];
    for (zip_int64_t got; (got = zip_source_read(buffer, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(got));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

struct WorkbookParts {
    // sheet name → the children of <worksheet> (sheetData, mergeCells)
    std::vector<std::pair<std::string, std::string>> sheets;
    std::string sharedStrings;  // the children of <sst>; no part when empty
    std::string styles;          // the children of <styleSheet>; no part when empty
    std::string workbookPr;      // e.g. "<workbookPr date1904=\"1\"/>"
};

inline PackageParts workbookParts(const WorkbookParts& w) {
    PackageParts parts;
    std::string sheets, rels;
    // Sheets are numbered from 1, and that one number ties the sheet entry, its relationship id
    // and its worksheet part together; for example, the second sheet becomes rId2 pointing at
    // worksheets/sheet2.xml.
    for (std::size_t i = 0; i < w.sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        sheets += "<sheet name=\"" + w.sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.push_back({"xl/worksheets/sheet" + n + ".xml", std::string("<worksheet xmlns=\"") + kMainNs + "\">" +
                                                                 w.sheets[i].second + "</worksheet>"});
    }
    if (!w.sharedStrings.empty()) {
        rels += "<Relationship Id=\"rSst\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.push_back({"xl/sharedStrings.xml", std::string("<sst xmlns=\"") + kMainNs + "\">" + w.sharedStrings + "</sst>"});
    }
    if (!w.styles.empty()) {
        // The styles target is absolute while the shared strings target is relative to xl/, so a
        // reader is made to resolve both forms.
        rels += "<Relationship Id=\"rSty\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"/xl/styles.xml\"/>";
        parts.push_back({"xl/styles.xml", std::string("<styleSheet xmlns=\"") + kMainNs + "\">" + w.styles + "</styleSheet>"});
    }
    parts.push_back({"xl/workbook.xml", std::string("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\">" +
                                            w.workbookPr + "<sheets>" + sheets + "</sheets></workbook>"});
    parts.push_back({"xl/_rels/workbook.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels +
                         "</Relationships>"});
    return parts;
}

inline std::string workbook(const WorkbookParts& w) { return zipPackage(workbookParts(w)); }
