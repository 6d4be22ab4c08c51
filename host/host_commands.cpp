/*
 * Carries out the host's own commands. dispatchHostCommand picks the command by name, checks its
 * named arguments, and wraps each answer or error in a Result of JSON. takeStartupOpenPath hands
 * out the command-line path once through StartupPath. readOpenableTextFile reads a document
 * strictly, and export_word passes its request on to exportWord. A name that is not a host command
 * gives nullopt, which is not the same as a failed command.
 */
#include "host/host_commands.h"

#include "core/io/read_file.h"
#include "core/json/text.h"
#include "host/paths.h"

namespace quild::host {

namespace {

constexpr const char* kUnsupportedType = "対応していないファイル種別です（.mld / .mlproj / .json）。";

// Builds the message for a missing or wrongly typed argument; a dotted name such as "req.document"
// names a member inside the "req" object.
Error argumentError(std::string_view command, std::string_view argument, std::string_view problem) {
    return Error{"コマンド " + std::string(command) + " の引数 " + std::string(argument) + " が" +
                 std::string(problem) + "。"};
}

}  // namespace

std::optional<std::string> StartupPath::take() {
    // exchange sets the flag and returns its old value in one step, so when two first calls race,
    // only one sees false and gets the path.
    if (taken_.exchange(true)) return std::nullopt;
    return path_;
}

json::Value takeStartupOpenPath(StartupPath& startup) {
    std::optional<std::string> path = startup.take();
    // No path becomes a JSON null, not an empty string.
    return path ? json::Value(*path) : json::Value();
}

Result<std::string> readOpenableTextFile(const std::string& path) {
    // Refused before any other check, because a NUL would end the name early once it reaches the
    // system.
    if (path.find('\0') != std::string::npos) return Error{kUnsupportedType};
    // The order of checks decides the message: "notes.txt" is refused for its type even when it is
    // relative, and a relative "a.json" is refused as not absolute.
    if (!isOpenableFileName(path)) return Error{kUnsupportedType};
    if (!isAbsolutePath(path)) return Error{"ファイルパスが絶対パスではありません。"};
    auto failed = [](const std::string& why) { return Error{"ファイルの読み込みに失敗しました: " + why}; };
    // The one reader of document files: a regular file only, never waiting on a pipe, within the
    // size limit, and not in a wide encoding.
    auto text = io::readDocumentFile(path);
    if (!text) return failed(text.error().message);
    // Strict: no repair, and a byte order mark stays part of the text.
    if (!json::isValidUtf8(text.value())) return failed("stream did not contain valid UTF-8");
    return std::move(text).value();
}

std::optional<Result<json::Value>> dispatchHostCommand(std::string_view name, const json::Value& arguments,
                                                       HostContext& context) {
    if (name == "take_startup_open_path") return Result<json::Value>(takeStartupOpenPath(context.startup));
    // A missing "path" and a non-string "path" give different messages.
    if (name == "read_openable_text_file") {
        const json::Value* path = arguments.find("path");
        if (!path) return Result<json::Value>(argumentError(name, "path", "ありません"));
        if (!path->isString()) return Result<json::Value>(argumentError(name, "path", "文字列ではありません"));
        auto text = readOpenableTextFile(std::string(path->str()));
        if (!text) return Result<json::Value>(text.error());
        return Result<json::Value>(json::Value(std::move(text).value()));
    }
    if (name == "export_word") {
        const json::Value* req = arguments.find("req");
        // A missing "req" and a "req" that is not an object get the same message.
        if (!req || !req->isObject()) return Result<json::Value>(argumentError(name, "req", "オブジェクトではありません"));
        const json::Value* document = req->find("document");
        const json::Value* templ = req->find("template");
        const json::Value* output = req->find("output_path");
        // Only presence is checked for document and template, so any JSON value is let through;
        // output_path must be a string.
        if (!document) return Result<json::Value>(argumentError(name, "req.document", "ありません"));
        if (!templ) return Result<json::Value>(argumentError(name, "req.template", "ありません"));
        if (!output || !output->isString())
            return Result<json::Value>(argumentError(name, "req.output_path", "文字列ではありません"));
        // context.exporter decides where the exporter is looked for, and the output path comes
        // back as the JSON string result.
        auto written = exportWord(*document, *templ, std::string(output->str()), context.exporter);
        if (!written) return Result<json::Value>(written.error());
        return Result<json::Value>(json::Value(std::move(written).value()));
    }
    return std::nullopt;
}

}  // namespace quild::host
