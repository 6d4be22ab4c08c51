/*
 * Parses the quild command line and runs the commands kept here (new, load, merge, export and
 * help), handing every other known command to its own command function. run wraps dispatch, which
 * picks a handler by the first argument and passes on the arguments after it. Each handler returns
 * an exit status and writes its output and messages through the Streams it is given. Inputs go
 * through readInput, then either the project reader or loadDocument, chosen from the parsed
 * content. JSON results reach standard output through writeOut and FileSink, which turn a failed
 * write or flush into kWriteFailed, while warnings go to the error stream one per line.
 */
#include "cli/commands.h"

#include "cli/output.h"
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string_view>

#include "cli/find_command.h"
#include "cli/diff_command.h"
#include "cli/import_command.h"
#include "cli/matrix_command.h"
#include "cli/merge_command.h"
#include "cli/trace_commands.h"
#include "cli/workbook_export.h"
#include "core/catalogue/catalogue.h"
#include "core/io/atomic_write.h"
#include "core/io/file_info.h"
#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/load/load_document.h"
#include "core/model/document_model.h"
#include "core/project/project.h"
#include "export/editor/unreadable_figures.h"
#include "export/office/office_bridge.h"
#include "export/office/office_export.h"
#include "host/export_word.h"
#include "host/paths.h"

namespace quild::cli {

namespace {

// Status when a merge finds no document for any slot. It shares the value 1 with kOutputIsAnInput
// and kExportFailed, the status the help text gives to results the caller checks, so a script
// cannot tell these three apart by status alone.
constexpr int kNothingToMerge = 1;
constexpr int kOutputIsAnInput = 1;
constexpr int kExportFailed = 1;
// Returned only by reportLoadFailure, for a load whose error kind is MissingTemplate; every other
// load failure gives kUnreadable.
constexpr int kMissingTemplate = 3;

// The text printed by help. It states each command's arguments and exit statuses, so a change to a
// command's behaviour or status has to be made here as well to keep the two in step.
const char* const kHelp =
    "使い方: quild <コマンド> [引数]\n"
    "\n"
    "ORVIK QUILD 手順書エディターの文書をコマンドラインで扱います。\n"
    "\n"
    "コマンド:\n"
    "  new TEMPLATE_ID   テンプレートの新しい空の文書を標準出力に書きます。\n"
    "                    TEMPLATE_ID: work_procedure, issue_tracker_simple, issue_tracker_full,\n"
    "                    requirements_doc, basic_design, detail_design\n"
    "  load FILE         文書ファイル (.mld / .json) を読み込み、正規化と採番をした文書を\n"
    "                    標準出力に書きます。プロジェクトファイル (.mlproj。拡張子ではなく内容で\n"
    "                    判別します) なら、読み込めたスロットの文書をまとめたプロジェクトを書きます。\n"
    "                    読み込めないスロットはファイルのままの形で残します。\n"
    "                    警告は 1 行ずつ標準エラー出力に書きます。\n"
    "                    終了コード: 0 成功、2 読み込み・解析・構造の失敗、\n"
    "                    3 テンプレートがない (MissingTemplateError)。\n"
    "  merge OUT FILE... 文書ファイルをテンプレートに対応するスロットに入れた新しいプロジェクトを\n"
    "                    OUT に書きます。同じスロットの文書は後のファイルが優先されます。\n"
    "                    取り込めないファイルはスキップし、警告を標準エラー出力に書きます。\n"
    "                    入力ファイルは変更しません。\n"
    "                    OUT が入力ファイルの 1 つ (別の書き方やリンクを含む) なら何も書きません。\n"
    "                    終了コード: 0 成功、1 スロット対象の文書がない、または OUT が入力\n"
    "                    ファイル (どちらも OUT は書きません)、74 OUT を書き込めない。\n"
    "  export FILE OUT.docx [--slot SLOT]\n"
    "  export FILE OUT.xlsx [--slot SLOT]\n"
    "  export FILE OUT.pdf [--slot SLOT]\n"
    "                    文書を Word 形式 (.docx) に出力します。プロジェクトなら --slot\n"
    "                    (requirements, basic_design, detail_design, issue_tracker) の文書、\n"
    "                    指定がなければ文書のある最初のスロットを出力します。\n"
    "                    出力エンジン olvenpress_v3 は環境変数 PROCEDURE_EXPORTER_EXE、\n"
    "                    PROCEDURE_PYTHON_EXE と PROCEDURE_EXPORT_SCRIPT、または実行ファイルの\n"
    "                    隣の olvenpress_v3 フォルダから探します。\n"
    "                    LibreOffice (環境変数 QUILD_SOFFICE、または PATH 上の soffice /\n"
    "                    libreoffice) があれば、目次のページ番号を更新します。なければ\n"
    "                    Word で開いたときに更新される旨を標準エラー出力に書きます。\n"
    "                    出力先が .pdf なら Word 形式の出力を LibreOffice で PDF に変換します\n"
    "                    (LibreOffice が必要です)。\n"
    "                    成功すると出力先を表示します。読み取れない画像の図は標準エラー出力に警告します。\n"
    "                    終了コード: 0 成功、1 出力の失敗、\n"
    "                    2 読み込みの失敗、3 テンプレートがない。\n"
    "                    出力先が .xlsx なら Excel ブックに出力します (1 文書 1 シート)。\n"
    "                    プロジェクトは --slot がなければ文書のあるスロットごとに\n"
    "                    スロット名 (要件定義など) のシートを作ります。\n"
    "                    終了コード: 0 成功、2 読み込みの失敗、74 出力先を書き込めない。\n"
    "  impact PROJECT RID [--json]\n"
    "                    プロジェクトの影響分析: rid が RID のレコードにリンクで (他のレコードを\n"
    "                    経由しても) たどり着くレコードを、幅優先で見つけた順に 1 行ずつ書きます\n"
    "                    (IMP 番号、文書、番号 (なければ空)、名前、経路をタブ区切り)。経路の\n"
    "                    各段は文書名と番号 (番号がなければ文書名と「名前」) で、12 段を超える\n"
    "                    経路は最初と最後の 3 段の間を \"… 9,994 件 …\" のように省きます。\n"
    "                    続けてリンクの問題を \"⚠ \" で始まる行で、レコードの文書・番号・名前\n"
    "                    つきで書きます。--json なら origin、affected、warnings を持つ\n"
    "                    オブジェクトを書きます。affected の各レコードは parent (経路で一つ前の\n"
    "                    レコードの rid)、depth (起点からのリンク数) と path (起点からの rid。\n"
    "                    64 段を超えるときは最初と最後の 32 段だけで、\"path_truncated\": true)\n"
    "                    を持ちます。\n"
    "                    終了コード: 0 成功、1 RID のレコードがない (出力は同じ形で書きます)、\n"
    "                    2 読み込みの失敗 (プロジェクトでないファイルを含む)。\n"
    "  check PROJECT [--json] [--strict]\n"
    "                    プロジェクトの問題 (読み込めない文書、重複した rid、存在しない上流を\n"
    "                    指すリンク) をレコードと文書つきで書き、設計書系の文書ごとに未完了\n"
    "                    (レビュー／承諾が OK でない) の項目数を書きます。--json なら problems\n"
    "                    (kind: unreadable_document、duplicate_rid、unresolved_link)、\n"
    "                    incomplete、warnings を持つオブジェクトを書きます。ビルドサーバーでの\n"
    "                    検査用です。\n"
    "                    終了コード: 0 問題なし、1 問題あり (--strict では未完了の項目がある\n"
    "                    ときも)、2 読み込みの失敗 (documents がオブジェクトでないファイルを含む)。\n"
    "                    要確認のリンク (下の suspect) も書きます (--json では suspect)。\n"
    "                    --strict では要確認のリンクがあるときも終了コード 1 です。\n"
    "  suspect PROJECT [--json]\n"
    "                    要確認のリンク (リンクを張ったとき、または確認済みにしたときから上流の\n"
    "                    レコードの内容 (名前、本文、表、図) が変わったリンク) を 1 行ずつ書きます:\n"
    "                    下流レコードの文書、番号、名前、rid と上流レコードの文書、番号、名前、rid\n"
    "                    をタブ区切りで。--json なら suspect (record と upstream。それぞれ rid、\n"
    "                    docKey、no、label) と warnings を持つオブジェクトを書きます。\n"
    "                    終了コード: 0 要確認なし、1 要確認あり、2 読み込みの失敗。\n"
    "  suspect PROJECT --confirm RID\n"
    "  suspect PROJECT --confirm-all\n"
    "                    rid が RID のレコード (--confirm-all ならすべてのレコード) のリンクを\n"
    "                    上流の今の内容で確認済みにし、プロジェクトファイルを保存と同じ形で\n"
    "                    書き直します (一時ファイルから置き換えるので途中で失敗しても壊れません)。\n"
    "                    終了コード: 0 成功、1 RID のレコードがない (何も書きません)、\n"
    "                    2 読み込みの失敗、74 書き込めない。\n"
    "  matrix PROJECT [--json | --csv | --xlsx OUT.xlsx] [--gaps]\n"
    "                    プロジェクトのトレーサビリティマトリクス: 要件定義 → 基本設計 → 詳細設計の\n"
    "                    つながり 1 本を 1 行とし、要件定義の順に書きます。どこにもつながらない\n"
    "                    レコードも、上流の欄を空にした行で必ず 1 度は現れます。既定では各行を\n"
    "                    要件定義・基本設計・詳細設計の番号と名前の 6 列のタブ区切り (空の欄は空)\n"
    "                    で書き、続けてカバレッジ (\"要件定義: 基本設計あり 3 / 4（75%）\" など)\n"
    "                    と \"⚠ \" で始まる警告を書きます。--json なら rows、coverage、gaps\n"
    "                    (下流・上流のないレコードの rid、存在しないレコードへのリンク)、warnings を\n"
    "                    持つオブジェクトを、--csv なら BOM つき UTF-8 の CSV (文書ごとに番号・名前・\n"
    "                    レビュー、最後にギャップ) を標準出力に書きます。--xlsx なら OUT に Excel\n"
    "                    ブック (シート「トレース表」と「カバレッジ」) を書き、出力先を表示します。\n"
    "                    --gaps ならギャップ (下流なし、上流なし、リンク切れ) のある行だけにします。\n"
    "                    文書がないスロットの列は空になり、警告します。\n"
    "                    終了コード: 0 成功、2 読み込みの失敗 (プロジェクトでないファイルを含む)、\n"
    "                    64 使い方の誤り、74 出力先を書き込めない (既にある OUT は元のまま)。\n"
    "  import IN OUT.mld --template TEMPLATE_ID [--sheet NAME]\n"
    "                    Excel ブック (.xlsx) か CSV (UTF-8 または Shift_JIS) の表を、テンプレートの\n"
    "                    新しい文書として OUT に書きます。項目名 (またはキー) が並ぶ最初の行を見出しとし、\n"
    "                    以降の行を 1 行 1 項目にします。大分類 (グループ名) の列があれば同じ値の行を\n"
    "                    1 つのグループにまとめ、なければシート名のグループ 1 つに入れます。番号は\n"
    "                    付け直します。--sheet でブックのシートを選びます (既定は最初の表示されているシート)。\n"
    "                    取り込まなかった列などの警告は標準エラー出力に書きます。入力は変更しません。\n"
    "                    終了コード: 0 成功、2 入力を読めない・見出しがないなど、64 使い方の誤り、\n"
    "                    74 OUT を書き込めない (入力と同じファイルを含む)。\n"
    "  merge3 BASE OURS THEIRS [-o OUT] [--conflicts OUT.json]\n"
    "                    元の版 BASE からこちら (OURS) とあちら (THEIRS) が編集した文書または\n"
    "                    プロジェクトを、レコードごとに 3-way マージして OUT (なければ OURS) に\n"
    "                    書きます (git のマージドライバー: quild merge3 %O %A %B)。片方だけの変更は\n"
    "                    取り込み、両方が同じ箇所を違う値にした・削除と変更・別々の場所への移動は\n"
    "                    競合として、こちらの値を残し標準エラー出力に 1 件 1 行で書きます。\n"
    "                    --conflicts OUT.json なら競合を JSON でも書きます。詳しくは merge3 --help。\n"
    "                    終了コード: 0 競合なし、1 競合あり、2 入力を読み込めない (何も書きません)、\n"
    "                    64 使い方の誤り、74 出力を書き込めない。\n"
    "  find FILE TEXT [--json] [--case]\n"
    "                    文書またはプロジェクトの全文書から TEXT を探し、見つかった箇所を 1 行ずつ\n"
    "                    書きます (文書、番号、名前、フィールドのキー (表、図、グループ、文書情報は\n"
    "                    table、figure、group、info)、見つかった行をタブ区切りで)。エディターの検索と\n"
    "                    同じく、大文字と小文字、全角と半角の英数字を区別しません。--case なら大文字と\n"
    "                    小文字を区別します。--json なら hits (各箇所の docKey、rid、no、label、\n"
    "                    field、text) を持つオブジェクトを書きます。ファイルは変更しません。\n"
    "                    終了コード: 0 見つかった、1 見つからない、2 読み込みの失敗、\n"
    "                    64 使い方の誤り、74 出力を書き込めない。\n"
    "  diff OLD NEW [--json]\n"
    "                    同じテンプレートの 2 つの文書 (またはプロジェクト) の違いをレコードごとに\n"
    "                    書きます。レコードは rid で (rid のないレコードはグループ名と位置で) 対応させ、\n"
    "                    1 行 1 件で追加 (\"+ 1-3 残業申請\")、削除 (\"- 2-1 …\")、変更\n"
    "                    (\"~ 1-2 休暇申請: content\"。表、図、リンクも)、移動 (\"→ 1-4 → 2-1 …\")、\n"
    "                    グループの変更 (\"# 2 帳票: name\")、文書情報の変更 (\"* タイトル\") を\n"
    "                    書きます。前に追加・削除があって番号が変わっただけのレコードは変更にも\n"
    "                    移動にもなりません。プロジェクトは文書ごとに \"== requirements 要件定義\" の\n"
    "                    見出しの下に書きます。--json なら documents (文書ごとに added、removed、\n"
    "                    changed、moved、groups、info) を持つオブジェクトを書きます。\n"
    "                    終了コード: 0 違いなし、1 違いあり、2 読み込めない (文書とプロジェクトの\n"
    "                    組み合わせを含む)、64 使い方の誤り、74 出力を書き込めない。\n"
    "  show FILE         文書またはプロジェクトを、レコードごとの安定したテキスト (番号と名前の行、\n"
    "                    続けてフィールドごとに \"  key: value\") で書きます。git の textconv 用です\n"
    "                    (git config diff.quild.textconv \"quild show\")。\n"
    "                    終了コード: 0 成功、2 読み込めない、64 使い方の誤り、74 出力を書き込めない。\n"
    "  --help            この説明を表示します。\n"
    "\n"
    "終了コードの決まり (全コマンド共通):\n"
    "  0 成功、1 呼び出し側が確かめる結果 (問題、スロット対象の文書がない、出力の失敗など)、\n"
    "  2 入力を読み込めない (処理中のメモリ不足を含む)、64 使い方の誤り (コマンド、引数、\n"
    "  オプション)、74 出力を書き込めない (標準出力や出力ファイル)。\n";

// Adapts a C stream to json::ByteSink, so that the JSON and project writers can stream straight to
// standard output; it neither owns nor closes the file.
class FileSink : public json::ByteSink {
public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    bool write(std::string_view bytes) override {
        // Success only when fwrite took every byte: a short write, e.g. 3 of 10 bytes on a full
        // disk, answers false and stops the writer.
        return std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
    }

private:
    std::FILE* file_;
};

// Writes to standard output through `write`, which answers false when the sink failed.
int writeOut(const std::function<bool(json::ByteSink&)>& write, Streams io) {
    FileSink sink(io.out);
    // The flush is checked too, because fwrite may only have buffered the bytes: an error that
    // shows up when the buffer reaches the file would otherwise go unseen, and the command would
    // end with kOk.
    if (!write(sink) || std::fflush(io.out) != 0) {
        line(io.err, "出力を書き込めませんでした。");
        return kWriteFailed;
    }
    return kOk;
}

// Writes one value in file form through writeOut, so a failed standard output ends as kWriteFailed
// with its message.
int writeValue(const json::Value& value, Streams io) {
    return writeOut([&](json::ByteSink& sink) { return json::writeFileForm(value, sink); }, io);
}

int newDocument(const std::vector<std::string>& args, Streams io) {
    // Exactly one argument is accepted; an unknown ID is a usage error rather than a read failure,
    // since no file is involved.
    if (args.size() != 1) return usage(io, "new にはテンプレート ID を 1 つ指定してください。");
    const json::Value* templ = findTemplate(args[0]);
    if (!templ) return usage(io, "テンプレート ID が見つかりません: " + args[0]);
    return writeValue(blankDocument(*templ), io);
}

// Reads and parses one input file. Memory running out on a very large file is a reason like any
// other (the reader already refuses what is not a regular file or is over its size limit).
Result<Value> readInput(const std::string& path) {
    // Only the read itself is guarded here; memory running out later, while loading or exporting,
    // is caught by run and ends with the same kUnreadable status.
    try {
        return json::readJsonFile(path);
    } catch (const std::bad_alloc&) {
        return Error::outOfMemory("メモリが足りません");
    }
}

// The exit status of a load that failed, after the failure was reported.
int reportLoadFailure(const Error& failure, Streams io) {
    // A missing template is printed with its own message, without the "could not open" prefix that
    // every other load failure gets, and gets its own status 3.
    if (failure.kind == ErrorKind::MissingTemplate) {
        line(io.err, failure.message);
        return kMissingTemplate;
    }
    line(io.err, "ファイルを開けませんでした: " + failure.message);
    return kUnreadable;
}

int load(const std::vector<std::string>& args, Streams io) {
    if (args.size() != 1) return usage(io, "load にはファイルを 1 つ指定してください。");
    auto parsed = readInput(args[0]);
    if (!parsed) {
        line(io.err, "ファイルを開けませんでした: " + parsed.error().message);
        return kUnreadable;
    }
    // Whether the input is a project is decided from its parsed content, not its extension, so a
    // project file with any name takes this branch.
    if (isProjectValue(parsed.value())) {
        // A project always opens, with the slots that could be read.
        ReadProject read = readProject(parsed.value());
        // A slot that could not be read stays as it stands in the file, as a save keeps it.
        int status = writeOut(
            [&](json::ByteSink& sink) { return writeProjectFile(read.project, read.keptSlots, sink); }, io);
        // Warnings follow the written output, and the status is that of the write alone: a project
        // with slots that could not be read still ends with kOk when standard output could be
        // written.
        for (const std::string& warning : read.warnings) line(io.err, warning);
        return status;
    }
    auto loaded = loadDocument(parsed.value());
    if (!loaded) return reportLoadFailure(loaded.error(), io);
    // As for a project, warnings come after the document and do not change the status.
    int status = writeValue(loaded->document, io);
    for (const std::string& warning : loaded->warnings) line(io.err, warning);
    return status;
}

int exportDocx(const std::vector<std::string>& args, Streams io) {
    std::vector<std::string> positional;
    std::optional<std::string> slotName;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A --slot with no value after it is kept as a positional argument: "export a.mlproj
        // out.docx --slot" leaves three positionals and ends as the usage error below.
        if (args[i] == "--slot" && i + 1 < args.size()) slotName = args[++i];
        else positional.push_back(args[i]);
    }
    if (positional.size() != 2)
        return usage(io, "export には文書ファイルと出力先 (.docx、.xlsx または .pdf) を指定してください。");
    // Decided from the output name before the input is read, because a project written as a
    // workbook takes a different route from one written as Word or PDF.
    const bool workbook = isWorkbookPath(positional[1]);
    auto parsed = readInput(positional[0]);
    if (!parsed) {
        line(io.err, "ファイルを開けませんでした: " + parsed.error().message);
        return kUnreadable;
    }
    Value document;
    std::optional<SlotKey> slot;
    if (isProjectValue(parsed.value())) {
        ReadProject read = readProject(parsed.value());
        for (const std::string& warning : read.warnings) line(io.err, warning);
        if (slotName) {
            slot = slotFromName(*slotName);
            // An unknown slot name is a usage error; a known slot that holds no document is caught
            // below as unreadable.
            if (!slot) return usage(io, "不明なスロットです: " + *slotName);
        } else if (workbook) {
            // With no --slot, a workbook gets one sheet per slot that has a document, so no single
            // document is picked and the rest of this function is skipped.
            return exportProjectWorkbook(read.project, positional[1], io);
        } else {
            // Picks the first slot in kSlotOrder whose document is not null; the !slot test keeps
            // that first one when later slots match as well.
            for (SlotKey s : kSlotOrder)
                if (!projectSlotDocument(read.project, slotKeyName(s)).isNull() && !slot) slot = s;
        }
        if (slot) document = projectSlotDocument(read.project, slotKeyName(*slot));
        // Catches a chosen slot whose document is null, ending as unreadable rather than as a
        // failed export.
        if (document.isNull()) {
            line(io.err, "ファイルを開けませんでした: 出力できる文書がプロジェクトにありません。");
            return kUnreadable;
        }
    } else {
        auto loaded = loadDocument(parsed.value());
        if (!loaded) return reportLoadFailure(loaded.error(), io);
        for (const std::string& warning : loaded->warnings) line(io.err, warning);
        document = loaded->document;
    }
    // A workbook of one sheet, named after the slot's label when a slot was chosen and otherwise
    // after the document; this path needs no template.
    if (workbook) return exportWorkbook({{slot ? std::string(slotLabel(*slot)) : xlsx::documentSheetName(document), document}},
                                        positional[1], io);
    // The Word and PDF exporters need the document's template, looked up by its template_id; a
    // template that is not known ends as unreadable, not as a failed export.
    const Value* templ = findTemplate(document["template_id"].str());
    if (!templ) {
        line(io.err, "ファイルを開けませんでした: 文書のテンプレートが見つかりません。");
        return kUnreadable;
    }
    // The exporter wants an absolute output path; the command line resolves it against the
    // current folder.
    std::error_code ec;
    // If the path cannot be made absolute, the argument is passed on as typed.
    std::filesystem::path out = std::filesystem::absolute(host::pathFromUtf8(positional[1]), ec);
    const std::string outPath = ec ? positional[1] : host::utf8FromPath(out);
    // A LibreOffice that cannot be found is passed on as an empty optional; what that means is
    // left to the exporter chosen below.
    const std::optional<std::string> soffice = office::locateOffice(office::systemEnvironment());
    // Only the exact extensions .pdf and .PDF select the PDF route; any other name, in any other
    // letter case, goes through the Word exporter.
    const bool pdf = out.extension() == ".pdf" || out.extension() == ".PDF";
    auto written = pdf ? office::exportPdf(document, *templ, outPath, host::systemExporterSearch(), soffice,
                                           office::systemProcessRunner())
                       : office::exportWordWithFields(document, *templ, outPath, host::systemExporterSearch(), soffice,
                                                      office::systemProcessRunner());
    // A failed export returns kExportFailed, not kWriteFailed, with the exporter's message on the
    // lines after the heading.
    if (!written) {
        line(io.err, std::string(pdf ? "PDF" : "Word") + " 出力に失敗しました:\n" + written.error().message);
        return kExportFailed;
    }
    // The written path alone goes to standard output, so a script can capture it; the note and the
    // figure warning go to the error stream.
    line(io.out, written->path);
    if (!written->note.empty()) line(io.err, written->note);
    // The exporter puts a notice in place of a figure it cannot read; a build log should say so.
    if (const std::size_t left = unreadableFigureCount(document))
        line(io.err, "警告: 画像データを読み取れない図 " + std::to_string(left) + " 件は、出力に含まれていません。");
    return kOk;
}

int merge(const std::vector<std::string>& args, Streams io) {
    if (args.size() < 2)
        return usage(io, "merge には出力ファイルと 1 つ以上の文書ファイルを指定してください。");
    const std::string& outPath = args[0];
    // The inputs stay untouched, so OUT must be none of them: compared as files, so that
    // "./a.mld", a link or a hard link to an input is caught as well.
    if (auto out = fileInfo(outPath); out && out.value()) {
        // The comparison runs only when OUT already exists, since a path that does not exist yet
        // cannot be an input; an input that fileInfo cannot describe is simply not compared.
        for (std::size_t i = 1; i < args.size(); ++i) {
            auto input = fileInfo(args[i]);
            // Files are compared by identity, not by path text: OUT "a.mld" and input "./a.mld"
            // are the same file and stop the merge before anything is read or written.
            if (!input || !input.value() || input.value()->identity != out.value()->identity) continue;
            line(io.err, "出力先 " + outPath + " は入力ファイル " + args[i] +
                             " と同じファイルです。入力ファイルは変更しないため、別の出力先を指定してください。");
            return kOutputIsAnInput;
        }
    }
    std::vector<std::string> warnings;
    std::vector<Value> documents;
    // Each input that cannot be read, is a project, or fails to load is skipped with a warning;
    // the rest are collected in the order given on the command line.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& path = args[i];
        auto parsed = readInput(path);
        if (!parsed) {
            warnings.push_back(path + ": 読み込みに失敗しました（" + parsed.error().message + "）");
            continue;
        }
        if (isProjectValue(parsed.value())) {
            warnings.push_back(path + ": プロジェクトファイルのため取り込めません（スキップ）");
            continue;
        }
        auto loaded = loadDocument(parsed.value());
        if (!loaded) {
            const Error& failure = loaded.error();
            if (failure.kind == ErrorKind::MissingTemplate)
                warnings.push_back(path + ": " + failure.message);
            else
                warnings.push_back(path + ": 読み込みに失敗しました（" + failure.message + "）");
            continue;
        }
        // The loaded document is moved out, as loaded is discarded at the end of this iteration.
        documents.push_back(std::move(loaded->document));
    }

    MergedProject merged = mergeDocumentsIntoProject(documents);
    // Warnings from the merge itself follow those of the inputs, so the error stream lists them in
    // the order the work was done.
    warnings.insert(warnings.end(), merged.warnings.begin(), merged.warnings.end());
    // With no document in any slot, nothing is written, so an existing OUT is left untouched.
    if (merged.project["documents"].size() == 0) {
        warnings.push_back("スロット対象（要件/基本/詳細/課題）の文書がありませんでした。");
        for (const std::string& warning : warnings) line(io.err, warning);
        return kNothingToMerge;
    }

    // The collected warnings are printed after the write and before its own failure message,
    // whether or not the write succeeded.
    auto written = writeFileFormAtomically(outPath, merged.project);
    for (const std::string& warning : warnings) line(io.err, warning);
    if (!written) {
        line(io.err, "取り込みに失敗しました: " + written.error().message);
        return kWriteFailed;
    }
    return kOk;
}

int help(Streams io) {
    // fputs answers a negative value on error, and the flush catches an error that shows up only
    // when the buffered text reaches the stream.
    if (std::fputs(kHelp, io.out) < 0 || std::fflush(io.out) != 0) {
        line(io.err, "出力を書き込めませんでした。");
        return kWriteFailed;
    }
    return kOk;
}

int dispatch(const std::vector<std::string>& args, Streams io) {
    // The command is the first argument and the handlers see only the arguments after it: "load
    // a.mld" gives load the list [a.mld].
    if (args.empty()) return usage(io, "コマンドを指定してください。");
    const std::string& command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // The three spellings all print the help text; asking for help is not an error, so the status
    // is kOk whenever the text could be written.
    if (command == "--help" || command == "-h" || command == "help") return help(io);
    if (command == "new") return newDocument(rest, io);
    if (command == "load") return load(rest, io);
    if (command == "merge") return merge(rest, io);
    if (command == "export") return exportDocx(rest, io);
    if (command == "impact") return impactCommand(rest, io);
    if (command == "check") return checkCommand(rest, io);
    if (command == "matrix") return matrixCommand(rest, io);
    if (command == "suspect") return suspectCommand(rest, io);
    if (command == "import") return importCommand(rest, io);
    if (command == "merge3") return merge3Command(rest, io);
    if (command == "find") return findCommand(rest, io);
    if (command == "diff") return diffCommand(rest, io);
    if (command == "show") return showCommand(rest, io);
    return usage(io, "不明なコマンドです: " + command);
}

}  // namespace

int run(const std::vector<std::string>& args, Streams io) {
    // Memory may run out well after the file was read (normalising, renumbering, checking, an
    // impact analysis): the command ends with its message and status, as for a file it cannot read,
    // rather than aborting. Unwinding has given back what the command held, so the message can be
    // written.
    try {
        // Only std::bad_alloc is caught; any other exception passes on to the caller.
        return dispatch(args, io);
    } catch (const std::bad_alloc&) {
        line(io.err, "メモリが足りません。処理を中止しました。");
        // Running out of memory shares kUnreadable with an input that cannot be read, as the help
        // text's rule for status 2 says.
        return kUnreadable;
    }
}

}  // namespace quild::cli
