// quild diff and quild show, driven as git and a build pipeline drive them.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/cli/cli_support.h"

namespace {

// A requirements document: two groups, three records.
constexpr std::string_view kOld = R"({"template_id": "requirements_doc", "report_title": "勤怠", "groups": [
 {"major_category": "機能要件", "no_format": "category-seq", "items": [
  {"rid": "r1", "title": "打刻", "content": "出勤と退勤"},
  {"rid": "r2", "title": "休暇申請", "content": "有給休暇を申請する"}]},
 {"major_category": "帳票", "no_format": "category-seq", "items": [
  {"rid": "r3", "title": "月次", "content": "月次勤怠表"}]}]})";

// Inserted above 1-1, a changed text, 帳票's record removed.
constexpr std::string_view kNew = R"({"template_id": "requirements_doc", "report_title": "勤怠", "groups": [
 {"major_category": "機能要件", "no_format": "category-seq", "items": [
  {"rid": "r0", "title": "残業申請", "content": ""},
  {"rid": "r1", "title": "打刻", "content": "出勤と退勤"},
  {"rid": "r2", "title": "休暇申請", "content": "有給休暇と特別休暇を申請する"}]},
 {"major_category": "帳票", "no_format": "category-seq", "items": []}]})";

// Writes the text in binary mode so the bytes land exactly as given, and returns the path so a
// test can create and name a file in one expression. The temporary stream is closed at the end of
// its statement, so the file is complete before the CLI reads it.
std::string written(const OutputFolder& folder, const std::string& name, std::string_view text) {
    const std::string path = folder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Splices the document text in as the "requirements" document of a project. The argument must be a
// whole JSON object, or the project text is not valid JSON.
std::string project(std::string_view requirements) {
    return R"({"schema": "orvikquild.project", "documents": {"requirements": )" + std::string(requirements) + "}}";
}

}  // namespace

// Exits 1 when there are differences and 0 when there are none, as diff does. Traced through kNew:
// r0 goes in at the top of the first group, so it is 1-1. r3 is reported under its old number 2-1.
// r2 is reported under its new number 1-3, because the insertion moved it down from 1-2. r1 only
// changes from 1-1 to 1-2, and renumbering alone prints no line.
TEST(CliDiff, PrintsOneLinePerChangeAndExitsAsDiffDoes) {
    OutputFolder folder("diff-text");
    const std::string before = written(folder, "old.mld", kOld);
    const std::string after = written(folder, "new.mld", kNew);
    const CliRun run = runCli({"diff", before, after});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "+ 1-1 残業申請\n- 2-1 月次\n~ 1-3 休暇申請: content\n");

    // A file compared with itself prints nothing.
    const CliRun same = runCli({"diff", before, before});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");
}

// Each document of a project gets a header line with its slot key and label, followed by the same
// change lines a single document would give.
TEST(CliDiff, AProjectIsComparedDocumentByDocument) {
    OutputFolder folder("diff-project");
    const std::string before = written(folder, "old.mlproj", project(kOld));
    const std::string after = written(folder, "new.mlproj", project(kNew));
    const CliRun run = runCli({"diff", before, after});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "== requirements 要件定義\n+ 1-1 残業申請\n- 2-1 月次\n~ 1-3 休暇申請: content\n");
}

// A single document file is reported under documents.document. Each added or removed record
// carries its rid, number and label, and a removed record keeps its old number. r1 shifting from
// 1-1 to 1-2 does not put it in moved.
TEST(CliDiff, JsonNamesEachRecordWithRidNumberAndLabel) {
    OutputFolder folder("diff-json");
    const CliRun run =
        runCli({"diff", written(folder, "old.mld", kOld), written(folder, "new.mld", kNew), "--json"});
    EXPECT_EQ(run.status, 1) << run.err;
    const quild::json::Value out = parsed(run.out);
    const quild::json::Value& document = quild::json::at(out, {"documents", "document"});
    EXPECT_EQ(document["added"], parsed(R"([{"rid": "r0", "no": "1-1", "label": "残業申請"}])"));
    EXPECT_EQ(document["removed"], parsed(R"([{"rid": "r3", "no": "2-1", "label": "月次"}])"));
    EXPECT_EQ(document["changed"][0]["fields"],
              parsed(R"([{"key": "content", "old": "有給休暇を申請する", "new": "有給休暇と特別休暇を申請する"}])"));
    EXPECT_EQ(document["moved"], parsed("[]"));
}

// Any input that cannot be read or compared ends with status 2 and its message on standard error,
// and writes nothing to standard output. Comparing a document with a project is refused in the
// same way.
TEST(CliDiff, InputsItCannotCompareAreStatus2) {
    OutputFolder folder("diff-unreadable");
    const std::string document = written(folder, "old.mld", kOld);
    const struct {
        std::string name;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"missing file", {"diff", document, folder / "none.mld"}, "ファイルを開けませんでした"},
        {"not JSON", {"diff", fixture("malformed.mld"), document}, "ファイルを開けませんでした"},
        {"document and project", {"diff", document, written(folder, "p.mlproj", project(kOld))}, "比較できません"},
        {"show of a missing file", {"show", folder / "none.mld"}, "ファイルを開けませんでした"},
    };
    for (const auto& c : cases) {
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << run.err;
        EXPECT_EQ(run.out, "") << c.name;
    }
}

// A group prints as "#", its number and its name, followed by its own fields indented by two
// spaces. Each record then prints its number and label, and then its fields.
TEST(CliShow, PrintsEachRecordWithItsFields) {
    OutputFolder folder("show");
    const CliRun run = runCli({"show", written(folder, "old.mld", kOld)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("# 1 機能要件\n  no_format: category-seq\n1-1 打刻\n  title: 打刻\n  content: 出勤と退勤\n"
                           "1-2 休暇申請\n"),
              std::string::npos)
        << run.out;
    // No record id appears anywhere in the output.
    EXPECT_EQ(run.out.find("rid"), std::string::npos) << run.out;
}

TEST(CliShow, AFileAndTheSameFileSavedAgainReadTheSame) {
    // Loading gives records without a rid one and renumbers: none of it shows, so git sees no
    // change in a file that was only opened and saved.
    OutputFolder folder("show-stable");
    // Each pattern includes the comma and space that follow it, so the JSON left behind stays
    // valid.
    std::string withoutIds(kOld);
    for (const char* rid : {R"("rid": "r1", )", R"("rid": "r2", )", R"("rid": "r3", )"})
        withoutIds.erase(withoutIds.find(rid), std::string_view(rid).size());
    const std::string original = written(folder, "a.mld", withoutIds);
    // load prints the normalised document, which becomes b.mld. ASSERT stops the test here so the
    // comparison never runs on a failed load.
    const CliRun saved = runCli({"load", original});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const CliRun before = runCli({"show", original});
    const CliRun after = runCli({"show", written(folder, "b.mld", saved.out)});
    EXPECT_EQ(before.out, after.out);
    // Without this check, two empty outputs would pass the comparison.
    EXPECT_FALSE(before.out.empty());
}
