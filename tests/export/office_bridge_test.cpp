// The LibreOffice bridge with a scripted stand-in for the program: the command lines it builds,
// what it keeps when LibreOffice fails or is missing, and the checks on what comes back. One real
// run (field update and PDF) when soffice is on the PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "export/docx/docx_writer.h"
#include "export/docx/zip_package.h"
#include "export/office/office_bridge.h"
#include "export/office/package_check.h"

namespace fs = std::filesystem;
using namespace quild;
using namespace quild::office;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class Folder {
public:
    Folder() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() /
                ("quild-office-" + std::to_string(::getpid()) + "-" + test->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// One contents entry: its text, and the page number after a tab when it has one.
std::string tocEntry(const std::string& text, const std::string& page) {
    std::string p = "<w:p><w:r><w:t>" + text + "</w:t></w:r>";
    if (!page.empty()) p += "<w:r><w:tab/><w:t>" + page + "</w:t></w:r>";
    return p + "</w:p>";
}

// A Word package whose body holds a contents field with the given entries (none: no field).
std::string documentXml(const std::vector<std::string>& entries) {
    std::string body;
    if (!entries.empty()) {
        body += "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
                "TOC \\o \"1-2\" \\h \\z \\u </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/>"
                "</w:r></w:p>";
        for (const std::string& e : entries) body += e;
        body += "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    }
    body += "<w:p><w:r><w:t>本文</w:t></w:r></w:p>";
    return "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:body>" + body + "</w:body></w:document>";
}

void writeDocx(const std::string& path, const std::string& document) {
    std::vector<docx::PackagePart> parts = {
        {"[Content_Types].xml",
         {"<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/word/document.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "<Override PartName=\"/word/styles.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>"}},
        {"_rels/.rels",
         {"<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "officeDocument\" Target=\"word/document.xml\"/></Relationships>"}},
        {"word/_rels/document.xml.rels",
         {"<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "styles\" Target=\"styles.xml\"/></Relationships>"}},
        {"word/styles.xml",
         {"<?xml version=\"1.0\"?><w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
          "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
          "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style></w:styles>"}},
        {"word/document.xml", {document}},
    };
    ASSERT_TRUE(docx::writePackage(parts, path));
}

const std::string kUnnumbered = documentXml({tocEntry("1　画面設計", ""), tocEntry("2　方式設計", "")});
const std::string kNumbered = documentXml({tocEntry("1　画面設計", "3"), tocEntry("2　方式設計", "4")});

// What the stand-in does when LibreOffice is "run": the profile start lays out the macro library's
// folder, the macro run and the conversion do what the test says.
struct FakeOffice : ProcessRunner {
    std::vector<ProcessCall> calls;
    std::function<void(const ProcessCall&)> onMacro;    // writes the target, or not
    std::function<void(const ProcessCall&)> onConvert;  // writes the PDF, or not
    ProcessEnd end{true, false, false, 0, {}};
    std::string failOn;  // the argument of the call that ends with `end`; the others end well

    ProcessEnd run(const ProcessCall& call) override {
        calls.push_back(call);
        const std::string& last = call.arguments.back();
        if (last == "--terminate_after_init") {
            const std::string url = call.arguments.front().substr(std::string("-env:UserInstallation=file://").size());
            fs::create_directories(fs::path(url) / "user" / "basic" / "Standard");
        } else if (last.starts_with("macro:///")) {
            if (onMacro) onMacro(call);
        } else if (onConvert) {
            fs::create_directories(call.arguments[call.arguments.size() - 2]);  // --outdir, made as LibreOffice does
            onConvert(call);
        }
        if (!failOn.empty() && (last == failOn || last.starts_with(failOn))) return end;
        return ProcessEnd{true, false, false, 0, {}};
    }
};

// The local path inside a file URL argument of the macro ("macro:///…(\"file:///a\",\"file:///b\")").
std::string macroArgument(const std::string& macro, int which) {
    std::size_t at = 0;
    for (int i = 0; i <= which; ++i) at = macro.find("\"file://", at) + 1;
    const std::size_t end = macro.find('"', at);
    return macro.substr(at + std::string("file://").size(), end - at - std::string("file://").size());
}

}  // namespace

TEST(OfficeLocate, QuildSofficeFirstThenThePath) {
    Folder f;
    fs::create_directories(f / "bin1");
    fs::create_directories(f / "bin2");
    auto program = [](const std::string& path, bool runnable) {
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), runnable ? 0755 : 0644);
    };
    program(f / "bin1/soffice", false);  // not runnable: passed over
    program(f / "bin2/libreoffice", true);
    program(f / "named", true);
    struct Case {
        std::optional<std::string> named, path, found;
    };
    const std::vector<Case> cases = {
        {f / "named", f / "bin1", f / "named"},
        {std::nullopt, f / "bin1:" + f / "bin2", f / "bin2/libreoffice"},
        {std::nullopt, f / "bin1", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
        // A variable that names nothing runnable means no LibreOffice, not another one.
        {f / "missing", f / "bin2", std::nullopt},
    };
    for (const Case& c : cases) {
        Environment env = [&](const char* name) -> std::optional<std::string> {
            if (std::string(name) == "QUILD_SOFFICE") return c.named;
            if (std::string(name) == "PATH") return c.path;
            return std::nullopt;
        };
        EXPECT_EQ(locateOffice(env), c.found) << c.named.value_or("-") << " " << c.path.value_or("-");
    }
}

TEST(OfficeCommandLine, ArgumentsProfileAndTimeouts) {
    Folder f;
    const std::string written = f / "設計書 (1).docx";
    writeDocx(written, kUnnumbered);
    FakeOffice office;
    office.onMacro = [](const ProcessCall& call) {
        writeDocx(macroArgument(call.arguments.back(), 1), kNumbered);
    };
    const FieldUpdate update = updateFields(written, "/opt/office/soffice", office);
    EXPECT_TRUE(update.updated) << update.note;
    EXPECT_TRUE(update.note.empty());
    ASSERT_EQ(office.calls.size(), 2u);

    const ProcessCall& init = office.calls[0];
    const ProcessCall& macro = office.calls[1];
    EXPECT_EQ(init.program, "/opt/office/soffice");
    EXPECT_EQ(macro.program, "/opt/office/soffice");
    EXPECT_EQ(init.timeoutMs, kProfileTimeoutMs);
    EXPECT_EQ(macro.timeoutMs, kUpdateTimeoutMs);
    // The same private profile, in a folder of the run's own, for both calls.
    const std::string profile = init.arguments.front();
    ASSERT_TRUE(profile.starts_with("-env:UserInstallation=file:///")) << profile;
    EXPECT_NE(profile.find("/quild-fields-"), std::string::npos) << profile;
    EXPECT_EQ(macro.arguments.front(), profile);
    for (const char* flag : {"--headless", "--norestore", "--nolockcheck", "--nodefault"}) {
        EXPECT_NE(std::find(init.arguments.begin(), init.arguments.end(), flag), init.arguments.end()) << flag;
        EXPECT_NE(std::find(macro.arguments.begin(), macro.arguments.end(), flag), macro.arguments.end()) << flag;
    }
    EXPECT_EQ(init.arguments.back(), "--terminate_after_init");
    // The macro works on copies in that folder: the user's path is never an argument.
    const std::string& call = macro.arguments.back();
    EXPECT_TRUE(call.starts_with("macro:///Standard.QuildFields.UpdateAll(\"file:///")) << call;
    for (const std::string& a : macro.arguments) EXPECT_EQ(a.find("設計書"), std::string::npos) << a;
    EXPECT_EQ(fs::path(macroArgument(call, 0)).parent_path(), fs::path(macroArgument(call, 1)).parent_path());
    // The macro was put into the profile before it was run, and the folder is gone after.
    EXPECT_FALSE(fs::exists(fs::path(macroArgument(call, 0)).parent_path()));
    // The numbered result replaced the file.
    EXPECT_EQ(wordDocumentPart(written), kNumbered);
}

TEST(OfficeCommandLine, PdfConversionArguments) {
    const std::vector<std::string> args = pdfArguments("/tmp/w/profile", "/tmp/w/pdf", "/tmp/w/document.docx");
    const std::vector<std::string> tail(args.end() - 5, args.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"--convert-to", "pdf", "--outdir", "/tmp/w/pdf", "/tmp/w/document.docx"}));
    EXPECT_EQ(args.front(), "-env:UserInstallation=file:///tmp/w/profile");
    // What would end a macro argument is escaped in a file URL.
    EXPECT_EQ(fileUrl("/tmp/a \"b\",(c).docx"), "file:///tmp/a%20%22b%22%2C%28c%29.docx");
}

TEST(OfficeFieldUpdate, WithoutLibreOfficeTheTocIsLeftToWord) {
    Folder f;
    const std::string written = f / "a.docx";
    writeDocx(written, kUnnumbered);
    const std::string before = readAll(written);
    FakeOffice office;
    const FieldUpdate update = updateFields(written, std::nullopt, office);
    EXPECT_FALSE(update.updated);
    EXPECT_EQ(update.note, "目次のページ番号は Word で開いたときに更新されます");
    EXPECT_TRUE(office.calls.empty());
    EXPECT_EQ(readAll(written), before);

    // A document without a table of contents has nothing to update and nothing to say.
    writeDocx(written, documentXml({}));
    const FieldUpdate none = updateFields(written, "/usr/bin/soffice", office);
    EXPECT_FALSE(none.updated);
    EXPECT_TRUE(none.note.empty());
    EXPECT_TRUE(office.calls.empty());
}

TEST(OfficeFieldUpdate, AnyFailureKeepsTheFileAsWritten) {
    struct Case {
        const char* name;
        std::function<void(FakeOffice&)> script;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"exits 0, stores nothing", [](FakeOffice&) {}, "Word 文書として読めません"},
        {"stores a file that is no package",
         [](FakeOffice& o) {
             o.onMacro = [](const ProcessCall& c) { std::ofstream(macroArgument(c.arguments.back(), 1)) << "PK"; };
         },
         "Word 文書として読めません"},
        {"stores entries without page numbers",
         [](FakeOffice& o) {
             o.onMacro = [](const ProcessCall& c) {
                 writeDocx(macroArgument(c.arguments.back(), 1),
                           documentXml({tocEntry("1　画面設計", "3"), tocEntry("2　方式設計", "")}));
             };
         },
         "ページ番号がありません"},
        {"exit code 1",
         [](FakeOffice& o) {
             o.onMacro = [](const ProcessCall& c) { writeDocx(macroArgument(c.arguments.back(), 1), kNumbered); };
             o.failOn = "macro:///";
             o.end = {true, false, false, 1, {}};
         },
         "終了コード 1"},
        {"time limit",
         [](FakeOffice& o) {
             o.failOn = "macro:///";
             o.end = {true, true, false, 0, {}};
         },
         "時間内に終わりません"},
        {"does not start",
         [](FakeOffice& o) {
             o.failOn = "--terminate_after_init";
             o.end = {false, false, false, 0, {}};
         },
         "起動できません"},
    };
    for (const Case& c : cases) {
        Folder f;
        const std::string written = f / "a.docx";
        writeDocx(written, kUnnumbered);
        const std::string before = readAll(written);
        FakeOffice office;
        c.script(office);
        const FieldUpdate update = updateFields(written, "/usr/bin/soffice", office);
        EXPECT_FALSE(update.updated) << c.name;
        EXPECT_NE(update.note.find(c.why), std::string::npos) << c.name << ": " << update.note;
        EXPECT_NE(update.note.find("目次のページ番号は Word で開いたときに更新されます"), std::string::npos) << c.name;
        EXPECT_EQ(readAll(written), before) << c.name;
    }
}

TEST(OfficePdf, TheConversionIsCheckedAndAFailureWritesNothing) {
    Folder f;
    const std::string docxPath = f / "a.docx";
    writeDocx(docxPath, documentXml({}));
    const std::string pdf = f / "a.pdf";

    // Without LibreOffice: the message says it is needed; nothing is run.
    FakeOffice absent;
    auto missing = convertToPdf(docxPath, pdf, std::nullopt, absent);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find("PDF 出力には LibreOffice が必要です"), std::string::npos);
    EXPECT_TRUE(absent.calls.empty());

    // LibreOffice exits 0 without writing a PDF, or writes something else: a failure, and an
    // earlier file at the output path stays.
    std::ofstream(pdf) << "%PDF-1.7 earlier";
    for (const char* written : {"", "<html>"}) {
        FakeOffice office;
        if (*written)
            office.onConvert = [&](const ProcessCall& c) {
                std::ofstream(fs::path(c.arguments[c.arguments.size() - 2]) / "document.pdf") << written;
            };
        auto failed = convertToPdf(docxPath, pdf, "/usr/bin/soffice", office);
        ASSERT_FALSE(failed) << written;
        EXPECT_NE(failed.error().message.find("PDF を書きませんでした"), std::string::npos) << failed.error().message;
        EXPECT_EQ(readAll(pdf), "%PDF-1.7 earlier");
    }

    FakeOffice office;
    office.onConvert = [](const ProcessCall& c) {
        std::ofstream(fs::path(c.arguments[c.arguments.size() - 2]) / "document.pdf") << "%PDF-1.7\nnew";
    };
    auto done = convertToPdf(docxPath, pdf, "/usr/bin/soffice", office);
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_EQ(readAll(pdf), "%PDF-1.7\nnew");
    ASSERT_EQ(office.calls.size(), 1u);  // no contents: no field update
    EXPECT_EQ(office.calls[0].timeoutMs, kConvertTimeoutMs);
    EXPECT_NE(office.calls[0].arguments.front().find("/quild-pdf-"), std::string::npos);
}

TEST(OfficePackageCheck, ContentsPageNumbers) {
    EXPECT_FALSE(hasTableOfContents(documentXml({})));
    EXPECT_TRUE(hasTableOfContents(kUnnumbered));
    EXPECT_FALSE(tableOfContentsHasPageNumbers(kUnnumbered));
    EXPECT_TRUE(tableOfContentsHasPageNumbers(kNumbered));
    // A figure list (TOC \c) is not the contents.
    EXPECT_FALSE(hasTableOfContents("<w:instrText> TOC \\h \\z \\c \"図\" </w:instrText>"));
}

// The entries the exporter caches are the heading's number and words; the heading mark stays with
// the heading.
TEST(OfficePackageCheck, CachedContentsEntriesCarryNoHeadingMark) {
    const json::Value document =
        json::parse(R"({"template_id": "basic_design", "doc_meta": {"タイトル": "基本設計書"},
                        "groups": [{"major_category": "画面設計", "items": []}]})")
            .value();
    const json::Value* templ = findTemplate("basic_design");
    ASSERT_NE(templ, nullptr);
    const docx::DocxContent content = docx::buildDocx(document, *templ);
    std::string xml;
    for (const docx::PackagePart& part : content.parts)
        if (part.name == "word/document.xml")
            for (const std::string& piece : part.pieces) xml += piece;
    ASSERT_TRUE(hasTableOfContents(xml));
    const std::size_t field = xml.find("TOC \\o");
    const std::string contents = xml.substr(field, xml.find("fldCharType=\"end\"", field) - field);
    EXPECT_NE(contents.find("1　画面設計"), std::string::npos) << contents;
    EXPECT_EQ(contents.find("■"), std::string::npos) << contents;
    EXPECT_NE(xml.find("■", field + contents.size()), std::string::npos);  // the heading keeps it
}

// The real program, when it is installed: a document with headings on three pages, its contents
// numbered by LibreOffice and the file turned into PDF.
TEST(OfficeReal, UpdatesTheContentsAndWritesAPdf) {
    const std::optional<std::string> soffice = locateOffice(systemEnvironment());
    if (!soffice) GTEST_SKIP() << "LibreOffice is not installed";
    Folder f;
    const std::string written = f / "a.docx";
    const std::string heading1 = "<w:pPr><w:pStyle w:val=\"Heading1\"/><w:outlineLvl w:val=\"0\"/></w:pPr>";
    std::string body = documentXml({tocEntry("■ 1　画面設計", ""), tocEntry("■ 2　方式設計", "")});
    std::string headings;
    for (const char* name : {"■ 1　画面設計", "■ 2　方式設計"})
        headings += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p><w:p>" + heading1 + "<w:r><w:t>" + name +
                    "</w:t></w:r></w:p>";
    body.insert(body.find("</w:body>"), headings);
    writeDocx(written, body);
    std::string note;
    auto pdf = convertToPdf(written, f / "a.pdf", soffice, systemProcessRunner(), &note);
    ASSERT_TRUE(pdf) << pdf.error().message;
    EXPECT_TRUE(note.empty()) << note;
    EXPECT_EQ(readAll(f / "a.pdf").substr(0, 5), "%PDF-");
}
