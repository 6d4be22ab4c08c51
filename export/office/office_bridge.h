#pragma once
// The export's use of LibreOffice, the one program here that lays a Word file out in pages: it
// updates the fields and indexes of a written file (so the table of contents carries page numbers)
// and turns a Word file into PDF. It runs headless with a profile folder of its own, made for the
// run and removed after it, so neither a running office nor the user's settings take part.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "export/office/process_runner.h"

namespace quild::office {

// Said once when the table of contents is left to Word.
inline constexpr std::string_view kTocLeftToWord = "目次のページ番号は Word で開いたときに更新されます";
inline constexpr std::string_view kNoOfficeForPdf =
    "PDF 出力には LibreOffice が必要です。LibreOffice をインストールするか、環境変数 QUILD_SOFFICE に "
    "soffice の場所を指定してください。";

// Time limits: starting a fresh profile, updating the fields, converting to PDF.
inline constexpr int kProfileTimeoutMs = 60'000;
inline constexpr int kUpdateTimeoutMs = 180'000;
inline constexpr int kConvertTimeoutMs = 180'000;

using Environment = std::function<std::optional<std::string>(const char* name)>;

// The program: QUILD_SOFFICE when it names a file that may be run, otherwise soffice or
// libreoffice on the PATH; nullopt when there is none.
std::optional<std::string> locateOffice(const Environment& environment);
// The running process's environment.
Environment systemEnvironment();

// A local path as the file URL LibreOffice takes, with the characters that end a macro argument
// ('"', ',', '(', ')') escaped too.
std::string fileUrl(const std::string& path);

// The argument lists, each opening with the private profile.
std::vector<std::string> profileArguments(const std::string& profileFolder);
std::vector<std::string> fieldUpdateArguments(const std::string& profileFolder, const std::string& source,
                                              const std::string& target);
std::vector<std::string> pdfArguments(const std::string& profileFolder, const std::string& outFolder,
                                      const std::string& source);

struct FieldUpdate {
    bool updated = false;
    std::string note;  // when not updated: what the user is told, once
};

// Updates the fields and indexes of the Word file at `path` in place. The file is replaced only
// by a result that passes the package checks and whose table of contents has page numbers; on
// any failure it stays as it was written and the note says why. A file without a table of
// contents is left alone.
FieldUpdate updateFields(const std::string& path, const std::optional<std::string>& office, ProcessRunner& runner);

// Writes `pdfPath` from the Word file at `docxPath` (its fields updated first, on a copy); the
// PDF is verified, and an existing file at `pdfPath` is replaced only by one. The result is
// `pdfPath`; the error the user's message. `note` gets the field update's note.
Result<std::string> convertToPdf(const std::string& docxPath, const std::string& pdfPath,
                                 const std::optional<std::string>& office, ProcessRunner& runner,
                                 std::string* note = nullptr);

}  // namespace quild::office
