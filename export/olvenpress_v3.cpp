// olvenpress_v3: writes a Word file for a document.
//
// Usage: olvenpress_v3 REQUEST.json OUTPUT.docx
//
// The request is {"data": <document>, "template": <template>}, as the editor writes it, with
// "work_info_order" when the work information's keys have an order of their own. The request
// is the next-to-last argument and the output the last, so that a launcher may put options of its
// own in front. Exit code 0 on success, with a line "警告: …" on standard error for each figure
// whose image could not be included; otherwise 1 (2 for a wrong command line) with one message
// in Japanese on standard error, which the editor shows to the user as it is. The output file is
// replaced in one step, so a failed export leaves an older file untouched.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/io/native_path.h"
#include "core/json/parse.h"
#include "core/json/text.h"
#include "export/docx/docx_writer.h"
#include "export/docx/work_info_order.h"
#include "export/docx/zip_package.h"

namespace {

using quild::json::Value;

int fail(const std::string& message, int code = 1) {
    std::fputs(message.c_str(), stderr);
    std::fputc('\n', stderr);
    return code;
}

// A warning about a file that was written all the same; the export still succeeds.
void warn(const std::string& message) {
    std::fputs(("警告: " + message + "\n").c_str(), stderr);
}

std::string describe(const Value& v) {
    switch (v.kind()) {
        case quild::json::Kind::Null: return "null";
        case quild::json::Kind::Bool: return "真偽値";
        case quild::json::Kind::String: return "文字列";
        case quild::json::Kind::Array: return "配列";
        case quild::json::Kind::Object: return "オブジェクト";
        default: return "数値";
    }
}

int run(const std::string& requestPath, const std::string& outputPath) {
    auto text = quild::json::readTextFile(requestPath);
    if (!text)
        return fail("Word 出力の依頼ファイルを読み込めません: " + requestPath + "（" +
                    text.error().message + "）");
    auto parsed = quild::json::parse(std::move(text).value());
    if (!parsed)
        return fail("Word 出力の依頼ファイルが JSON として読めません: " + parsed.error().message);
    const Value& request = parsed.value();
    if (!request.isObject())
        return fail("Word 出力の依頼ファイルの形式が正しくありません（最上位が " + describe(request) +
                    " です。オブジェクトが必要です）。");

    const Value* document = request.find("data");
    if (!document || document->isNull()) return fail("Word 出力の依頼に文書データ（data）がありません。");
    if (!document->isObject())
        return fail("Word 出力の依頼の文書データ（data）が " + describe(*document) +
                    " です。オブジェクトが必要です。");
    const Value* templ = request.find("template");
    if (!templ || templ->isNull() || (templ->isObject() && templ->size() == 0))
        return fail("Word 出力の依頼にテンプレート（template）がありません。");
    if (!templ->isObject())
        return fail("Word 出力の依頼のテンプレート（template）が " + describe(*templ) +
                    " です。オブジェクトが必要です。");
    // A template that cannot lay out items, or one made for another kind of document, would give a
    // file that silently lacks the user's data.
    if (!(*templ)["item_fields"].isArray())
        return fail("Word 出力の依頼のテンプレートに項目定義（item_fields）がありません。");
    const std::string_view docTemplate = (*document)["template_id"].str();
    const std::string_view templId = (*templ)["template_id"].str();
    if (!docTemplate.empty() && !templId.empty() && docTemplate != templId)
        return fail("文書のテンプレート（" + std::string(docTemplate) +
                    "）と依頼のテンプレート（" + std::string(templId) + "）が一致しません。");

    std::error_code ec;
    if (std::filesystem::is_directory(quild::pathFromUtf8(outputPath), ec))
        return fail("Word ファイルを書き込めません: " + outputPath + " はフォルダーです。");
    const Value ordered = quild::docx::withWorkInfoOrder(*document, request["work_info_order"]);
    const quild::docx::DocxContent content = quild::docx::buildDocx(ordered, *templ);
    auto written = quild::docx::writePackage(content.parts, outputPath);
    if (!written)
        return fail("Word ファイルを書き込めません: " + outputPath + "（" + written.error().message +
                    "）");
    // Only once the file is there: on failure the editor shows standard error as the message.
    for (const std::string& warning : content.warnings) warn(warning);
    return 0;
}

// `args` are the command line after the program, as UTF-8.
int exporterMain(const std::vector<std::string>& args) {
#if defined(__GLIBC__)
    // The exporter is short-lived and builds a few large buffers: keep them on the heap, where a
    // freed buffer is reused, instead of mapping fresh pages for each (page faults dominate).
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
    if (args.size() < 2)
        return fail("使い方: olvenpress_v3 依頼ファイル.json 出力先.docx", 2);
    try {
        return run(args[args.size() - 2], args[args.size() - 1]);
    } catch (const std::bad_alloc&) {
        return fail("Word 出力中にメモリが不足しました。");
    } catch (const std::exception& e) {
        return fail(std::string("Word 出力中に予期しないエラーが発生しました: ") + e.what());
    }
}

}  // namespace

#if defined(_WIN32)
// Windows hands the narrow main its arguments in the ANSI code page, which cannot hold every
// Japanese folder name: take them wide and carry them on as UTF-8.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    try {
        for (int i = 1; i < argc; ++i) args.push_back(quild::utf8FromPath(std::filesystem::path(argv[i])));
    } catch (const std::exception&) {
        return fail("Word 出力の引数に Unicode として正しくない文字が含まれています。", 2);
    }
    return exporterMain(args);
}
#else
int main(int argc, char** argv) { return exporterMain(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
