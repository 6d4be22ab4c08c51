/*
 * Implements the import command, which turns a workbook or CSV file into a new document of a
 * chosen template. parseArgs checks the arguments and templateNamed resolves the template by id or
 * display name. The command then refuses an output that is the same file as the input, reads the
 * input bytes, and hands them to the sheet importer. The importer's document is written atomically
 * to the output; its warnings and a count of groups and items are printed.
 */
#include "cli/import_command.h"

#include <optional>
#include <string_view>

#include "cli/output.h"
#include "core/catalogue/catalogue.h"
#include "core/interchange/sheet_import.h"
#include "core/io/atomic_write.h"
#include "core/io/file_info.h"
#include "core/io/read_file.h"

namespace quild::cli {

namespace {

struct ImportArgs {
    std::string input, output, templateName;
    std::optional<std::string> sheet;
};

// The arguments, or the problem to report as a usage error.
Result<ImportArgs> parseArgs(const std::vector<std::string>& args) {
    ImportArgs parsed;
    std::vector<std::string> positional;
    std::optional<std::string> templ;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--template" || a == "--sheet") {
            // Both options need a following value; a later occurrence overwrites an earlier one.
            if (i + 1 == args.size()) return Error{a + " の後に値を指定してください。"};
            (a == "--template" ? templ : parsed.sheet) = args[++i];
        } else if (a.starts_with("--")) {
            return Error{"不明なオプションです: " + a};
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2)
        return Error{"import には取り込むファイル (.xlsx / .csv) と出力先 (.mld) を指定してください。"};
    if (!templ) return Error{"import には --template でテンプレートを指定してください。"};
    parsed.input = positional[0];
    parsed.output = positional[1];
    parsed.templateName = *templ;
    return parsed;
}

// A template by id ("requirements_doc") or by its name ("要件定義書").
const json::Value* templateNamed(std::string_view name) {
    // A template id is tried before display names, so an id wins if some template's name happened
    // to equal another's id.
    if (const json::Value* t = findTemplate(name)) return t;
    for (const json::Value& t : listTemplates())
        if (t["name"].str() == name) return &t;
    return nullptr;
}

std::string templateIds() {
    std::string ids;
    // Joins all template ids with ", " for the not-found message, for example "a, b".
    for (const json::Value& t : listTemplates()) ids += (ids.empty() ? "" : ", ") + std::string(t["template_id"].str());
    return ids;
}

bool sameFile(const std::string& a, const std::string& b) {
    auto first = fileInfo(a);
    auto second = fileInfo(b);
    // Only files that both exist and report the same identity count as the same, so an output that
    // does not exist yet always passes; comparing identities also catches two different spellings
    // of one path.
    return first && first.value() && second && second.value() &&
           first.value()->identity == second.value()->identity;
}

}  // namespace

int importCommand(const std::vector<std::string>& args, Streams io) {
    auto parsed = parseArgs(args);
    if (!parsed) return usage(io, parsed.error().message);
    const ImportArgs& a = parsed.value();
    const json::Value* templ = templateNamed(a.templateName);
    if (!templ) return usage(io, "テンプレートが見つかりません: " + a.templateName + "（" + templateIds() + "）");
    // The input is only read; writing the result over it would lose it.
    if (sameFile(a.input, a.output)) {
        line(io.err, "出力先 " + a.output + " は取り込むファイルと同じです。別の出力先を指定してください。");
        return kWriteFailed;
    }

    auto bytes = io::readRegularFile(a.input);
    if (!bytes) {
        line(io.err, "ファイルを開けませんでした: " + bytes.error().message);
        return kUnreadable;
    }
    // Checked after reading because isWorkbookFile is given the file's bytes as well as its name.
    if (a.sheet && !interchange::isWorkbookFile(a.input, bytes.value()))
        return usage(io, "--sheet は Excel ブック (.xlsx) を取り込むときだけ指定できます。");
    auto imported = interchange::importSheetFile(std::move(bytes).value(), a.input, *templ, a.sheet);
    if (!imported) {
        line(io.err, "取り込めませんでした: " + imported.error().message);
        return kUnreadable;
    }
    auto written = writeFileFormAtomically(a.output, imported->document);
    // Warnings are printed whether or not the write succeeded, and before any write error.
    for (const std::string& warning : imported->warnings) line(io.err, "警告: " + warning);
    if (!written) {
        line(io.err, "書き込めませんでした: " + written.error().message);
        return kWriteFailed;
    }
    // The summary goes to standard output only after a successful write.
    line(io.out, a.output + ": " + std::to_string(imported->groups) + " グループ、" +
                     std::to_string(imported->items) + " 項目を取り込みました。");
    return kOk;
}

}  // namespace quild::cli
