// quild export without LibreOffice: the Word file is written and says once that Word numbers the
// contents; a PDF is refused with the reason. (QUILD_SOFFICE naming nothing runnable means no
// LibreOffice, whatever the PATH holds; the real conversion is tested in the export tests.)
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/cli/cli_support.h"

namespace {

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace

TEST(CliExportOffice, WithoutLibreOfficeTheContentsAreLeftToWordAndNoPdfIsWritten) {
    auto dir = std::filesystem::temp_directory_path() / ("quild-cli-office-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("PROCEDURE_EXPORTER_EXE", QUILD_REAL_EXPORTER, 1);
    ::setenv("QUILD_SOFFICE", (dir / "no-office").c_str(), 1);
    const std::string project = std::string(QUILD_EXAMPLES) + "/sample.mlproj";

    const std::string docx = (dir / "basic.docx").string();
    CliRun run = runCli({"export", project, docx, "--slot", "basic_design"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, docx + "\n");
    EXPECT_EQ(occurrences(run.err, "目次のページ番号は Word で開いたときに更新されます"), 1u) << run.err;

    const std::string pdf = (dir / "basic.pdf").string();
    run = runCli({"export", project, pdf, "--slot", "basic_design"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("PDF 出力に失敗しました:\nPDF 出力には LibreOffice が必要です。"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(pdf));

    EXPECT_NE(runCli({"--help"}).out.find("export FILE OUT.pdf [--slot SLOT]"), std::string::npos);
    ::unsetenv("QUILD_SOFFICE");
    ::unsetenv("PROCEDURE_EXPORTER_EXE");
    std::filesystem::remove_all(dir);
}
