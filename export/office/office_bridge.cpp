/*
 * Drives a LibreOffice found on the system to number a Word file's table of contents and to turn a
 * Word file into PDF. Each job works on copies in its own temporary folder, with a private profile
 * passed through -env:UserInstallation. updateFields starts LibreOffice once to create the
 * profile, installs a Basic macro into it, runs the macro through a macro URL, checks the stored
 * file and then copies it back over the original with QSaveFile. convertToPdf copies the Word
 * file, runs updateFields on that copy, converts it with --convert-to pdf and checks the PDF
 * before replacing the target. Because LibreOffice's exit code proves little, each step is judged
 * by the file it leaves.
 */
#include "export/office/office_bridge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdlib>
#include <fstream>

#include "export/office/package_check.h"

namespace quild::office {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }
std::string utf8(const QString& text) { return text.toStdString(); }

// The macro that opens the file, updates every field and index twice (the second pass sees the
// pages the first one's longer table of contents pushed on), takes the heading mark "■" and the
// spaces after it out of the table-of-contents entries, and stores the result in Word's format
// under another name. On any error nothing is stored: the caller sees no result.
constexpr std::string_view kFieldMacro = R"(Sub UpdateAll(source As String, target As String)
  Dim doc As Object
  On Error GoTo Failed
  Dim load(0) As New com.sun.star.beans.PropertyValue
  load(0).Name = "Hidden"
  load(0).Value = True
  doc = StarDesktop.loadComponentFromURL(source, "_blank", 0, load())
  Dim pass As Integer, i As Integer
  For pass = 1 To 2
    doc.getTextFields().refresh()
    Dim indexes As Object
    indexes = doc.getDocumentIndexes()
    For i = 0 To indexes.getCount() - 1
      indexes.getByIndex(i).update()
      UnmarkEntries(indexes.getByIndex(i))
    Next i
    doc.refresh()
  Next pass
  Dim store(0) As New com.sun.star.beans.PropertyValue
  store(0).Name = "FilterName"
  store(0).Value = "MS Word 2007 XML"
  doc.storeToURL(target, store())
Failed:
  If Not IsNull(doc) Then doc.close(True)
End Sub

Sub UnmarkEntries(index As Object)
  Dim cursor As Object, paragraphs As Object, paragraph As Object, text As String, n As Integer
  cursor = index.getAnchor().getText().createTextCursorByRange(index.getAnchor())
  paragraphs = cursor.createEnumeration()
  Do While paragraphs.hasMoreElements()
    paragraph = paragraphs.nextElement()
    text = paragraph.getString()
    If Left(text, 1) = Chr(9632) Then
      n = 1
      Do While n < Len(text) And (Mid(text, n + 1, 1) = " " Or Mid(text, n + 1, 1) = Chr(12288))
        n = n + 1
      Loop
      Dim mark As Object
      mark = paragraph.getText().createTextCursorByRange(paragraph.getStart())
      mark.goRight(n, True)
      mark.setString("")
    End If
  Loop
End Sub
)";

// Escapes the macro for the module file's XML, so "n < Len(text)" becomes "n &lt; Len(text)" and
// quotes become &quot;. Bytes are copied one at a time, so UTF-8 passes through unchanged.
std::string xmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

bool writeFile(const QString& path, std::string_view bytes) {
    QFile file(path);
    // Truncate drops whatever an earlier file held.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Returns true only when every byte was written; empty bytes count as written.
    return file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// The macro library in the profile's Standard library, which LibreOffice has just made; it lists
// the module so that a macro URL finds it.
bool installMacro(const QString& profile) {
    const QString folder = profile + "/user/basic/Standard";
    // The folder exists only after LibreOffice's first start with this profile; without it,
    // nothing is written.
    if (!QFileInfo(folder).isDir()) return false;
    // The library index names the QuildFields module so that Standard.QuildFields.UpdateAll
    // resolves.
    const std::string library =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE library:library PUBLIC \"-//OpenOffice.org//DTD OfficeDocument 1.0//EN\" \"library.dtd\">\n"
        "<library:library xmlns:library=\"http://openoffice.org/2000/library\" library:name=\"Standard\" "
        "library:readonly=\"false\" library:passwordprotected=\"false\">\n"
        " <library:element library:name=\"QuildFields\"/>\n</library:library>\n";
    const std::string module =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE script:module PUBLIC \"-//OpenOffice.org//DTD OfficeDocument 1.0//EN\" \"module.dtd\">\n"
        "<script:module xmlns:script=\"http://openoffice.org/2000/script\" script:name=\"QuildFields\" "
        "script:language=\"StarBasic\">" +
        xmlEscaped(kFieldMacro) + "</script:module>\n";
    // The module is written only if the library index was written first.
    return writeFile(folder + "/script.xlb", library) && writeFile(folder + "/QuildFields.xba", module);
}

std::string failureText(const ProcessEnd& end) {
    // The checks run from not started, through timed out and crashed, to an exit code. The
    // messages say that LibreOffice could not start, did not finish in time, ended abnormally, or
    // ended with the given exit code.
    if (!end.started) return "LibreOffice を起動できませんでした。";
    if (end.timedOut) return "LibreOffice が時間内に終わりませんでした。";
    if (end.crashed) return "LibreOffice が異常終了しました。";
    return "LibreOffice が終了コード " + std::to_string(end.exitCode) + " で終了しました。";
}

// Replaces `target` with the bytes of `source` in one step: a failure leaves it as it was.
bool replaceWith(const QString& source, const QString& target) {
    QFile in(source);
    // A source that cannot be opened leaves the target untouched.
    if (!in.open(QIODevice::ReadOnly)) return false;
    // QSaveFile writes to a temporary file and puts it in place of the target only at commit; a
    // QSaveFile that is never committed is discarded.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    // The whole source is read into memory at once.
    const QByteArray bytes = in.readAll();
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

bool isPdf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // A PDF begins with the %PDF- signature; a shorter or unreadable file fails the check.
    return file.read(5) == "%PDF-";
}

}  // namespace

Environment systemEnvironment() {
    // An unset variable yields nullopt; a variable set to empty yields an empty string.
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
}

std::optional<std::string> locateOffice(const Environment& environment) {
    // A non-empty QUILD_SOFFICE decides alone: if it names no executable file, the result is
    // nullopt and PATH is not searched.
    if (std::optional<std::string> named = environment("QUILD_SOFFICE"); named && !named->empty()) {
        const QFileInfo info(qt(*named));
        if (info.isFile() && info.isExecutable()) return utf8(info.absoluteFilePath());
        return std::nullopt;
    }
    std::optional<std::string> path = environment("PATH");
    QStringList folders;
    // PATH is split on ':' with empty entries dropped; when no folders are left, the search is
    // skipped.
    if (path) folders = qt(*path).split(QChar(':'), Qt::SkipEmptyParts);
    // Each name is searched across all folders before the next name is tried, so soffice anywhere
    // on PATH wins over a libreoffice found earlier in it.
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString found = folders.isEmpty() ? QString() : QStandardPaths::findExecutable(name, folders);
        if (!found.isEmpty()) return utf8(found);
    }
    return std::nullopt;
}

std::string fileUrl(const std::string& path) {
    // FullyEncoded percent-encodes spaces and non-ASCII bytes in the file URL.
    std::string url = utf8(QUrl::fromLocalFile(qt(path)).toString(QUrl::FullyEncoded));
    std::string out;
    for (char c : url) {
        if (c == '"') out += "%22";
        else if (c == ',') out += "%2C";
        else if (c == '(') out += "%28";
        else if (c == ')') out += "%29";
        else out += c;
    }
    return out;
}

std::vector<std::string> profileArguments(const std::string& profileFolder) {
    // UserInstallation points LibreOffice at the given profile folder instead of the user's own.
    // The flags keep it windowless and skip document restore, the logo, the start centre and the
    // lock check.
    return {"-env:UserInstallation=" + fileUrl(profileFolder), "--headless", "--invisible", "--norestore",
            "--nologo", "--nodefault", "--nolockcheck"};
}

std::vector<std::string> fieldUpdateArguments(const std::string& profileFolder, const std::string& source,
                                              const std::string& target) {
    std::vector<std::string> arguments = profileArguments(profileFolder);
    // The two file URLs become string arguments of the Basic call, and fileUrl's extra encoding
    // keeps them from breaking its syntax.
    arguments.push_back("macro:///Standard.QuildFields.UpdateAll(\"" + fileUrl(source) + "\",\"" +
                        fileUrl(target) + "\")");
    return arguments;
}

std::vector<std::string> pdfArguments(const std::string& profileFolder, const std::string& outFolder,
                                      const std::string& source) {
    std::vector<std::string> arguments = profileArguments(profileFolder);
    // LibreOffice names the output after the source, so document.docx yields document.pdf in
    // outFolder.
    for (const char* a : {"--convert-to", "pdf", "--outdir"}) arguments.emplace_back(a);
    arguments.push_back(outFolder);
    arguments.push_back(source);
    return arguments;
}

FieldUpdate updateFields(const std::string& path, const std::optional<std::string>& office, ProcessRunner& runner) {
    // A file whose document part cannot be read, or that has no table of contents, needs no update
    // and gets the default result.
    const std::optional<std::string> written = wordDocumentPart(path);
    if (!written || !hasTableOfContents(*written)) return {};
    if (!office) return {false, std::string(kTocLeftToWord)};
    // Every failure after this point is reported as a note that gives the reason in parentheses
    // followed by kTocLeftToWord; the Word file stays as it was written.
    auto leftToWord = [](const std::string& why) {
        return FieldUpdate{false, "LibreOffice で目次を更新できませんでした（" + why + "）。" +
                                      std::string(kTocLeftToWord) + "。"};
    };
    // The temporary folder and everything in it are removed when work goes out of scope, on every
    // return.
    QTemporaryDir work(QDir::tempPath() + "/quild-fields-XXXXXX");
    if (!work.isValid()) return leftToWord("一時フォルダーを作れません");
    const std::string profile = utf8(work.filePath("profile"));
    const std::string source = utf8(work.filePath("document.docx"));
    const std::string target = utf8(work.filePath("updated.docx"));
    // LibreOffice works on a copy, so a failed run cannot touch the exported file.
    if (!QFile::copy(qt(path), qt(source))) return leftToWord("一時ファイルを書けません");

    // A fresh profile is laid out by LibreOffice's first start, which would replace a macro library
    // put there before it: start it once, then add the macro.
    std::vector<std::string> init = profileArguments(profile);
    // This start only lays out the profile and then exits.
    init.push_back("--terminate_after_init");
    const ProcessEnd started = runner.run({*office, init, kProfileTimeoutMs});
    if (!started.clean()) return leftToWord(failureText(started));
    // A macro installed before this point would have been replaced by the profile's first start.
    if (!installMacro(qt(profile))) return leftToWord("マクロを置けません");

    const ProcessEnd ran = runner.run({*office, fieldUpdateArguments(profile, source, target), kUpdateTimeoutMs});
    if (!ran.clean()) return leftToWord(failureText(ran));
    // LibreOffice ends with 0 whatever the macro did: the file it stored is the only proof.
    const std::optional<std::string> updated = wordDocumentPart(target);
    if (!updated) return leftToWord("更新後のファイルが Word 文書として読めません");
    // A stored file whose contents still lack page numbers counts as a failed update.
    if (!tableOfContentsHasPageNumbers(*updated)) return leftToWord("更新後の目次にページ番号がありません");
    // The original is replaced only after these checks, and replaceWith leaves it whole if the
    // copy fails.
    if (!replaceWith(qt(target), qt(path))) return leftToWord("出力先に書き戻せません");
    return {true, {}};
}

Result<std::string> convertToPdf(const std::string& docxPath, const std::string& pdfPath,
                                 const std::optional<std::string>& office, ProcessRunner& runner,
                                 std::string* note) {
    // Without LibreOffice, an error is returned before any file is touched.
    if (!office) return Error{std::string(kNoOfficeForPdf)};
    QTemporaryDir work(QDir::tempPath() + "/quild-pdf-XXXXXX");
    if (!work.isValid()) return Error{"PDF 出力用の一時フォルダーを作れません。"};
    const std::string source = utf8(work.filePath("document.docx"));
    // The conversion reads this copy, so updateFields rewrites the copy and never the caller's
    // Word file.
    if (!QFile::copy(qt(docxPath), qt(source))) return Error{"PDF 出力用の一時ファイルを書けません。"};
    // A table of contents the update could not number is printed without page numbers: the PDF
    // is still written, and the note says so.
    const FieldUpdate fields = updateFields(source, office, runner);
    // note may be null; otherwise it receives the update's note, whether or not the update worked.
    if (note) *note = fields.note;

    const std::string outFolder = utf8(work.filePath("pdf"));
    // This profile folder belongs to this job, while updateFields used a separate temporary
    // folder, so LibreOffice lays out this profile on the conversion run.
    const ProcessEnd ran =
        runner.run({*office, pdfArguments(utf8(work.filePath("profile")), outFolder, source), kConvertTimeoutMs});
    if (!ran.clean()) return Error{"PDF に変換できませんでした: " + failureText(ran)};
    // The path follows from pdfArguments: outFolder plus the source's name with the .pdf ending.
    const QString pdf = qt(outFolder) + "/document.pdf";
    // LibreOffice ends with 0 when it could not convert: the PDF is the only proof.
    if (!isPdf(pdf)) return Error{"PDF に変換できませんでした: LibreOffice が PDF を書きませんでした。"};
    if (!replaceWith(pdf, qt(pdfPath))) return Error{"PDF を書き込めません: " + pdfPath};
    // On success, the result is the PDF's path as given.
    return pdfPath;
}

}  // namespace quild::office
