/*
 * Implements the impact, check and suspect project commands. Each parses its arguments with the
 * shared parseArguments and reads the project with readProjectInput, which has already reported
 * any reason the file cannot be read. Each then computes its result with the core trace functions
 * and prints it as JSON (--json) or tab-separated text through finish. finish turns a failed write
 * into status 74. Only suspect with --confirm or --confirm-all changes a file: it rewrites the
 * project in place.
 */
#include "cli/trace_commands.h"

#include "cli/output.h"
#include "cli/project_input.h"
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/json/value.h"
#include "core/io/atomic_write.h"
#include "core/json/write.h"
#include "core/project/project.h"
#include "core/trace/impact_analysis.h"
#include "core/trace/impact_issues.h"
#include "core/trace/incomplete_entries.h"
#include "core/trace/link_stamps.h"
#include "core/trace/project_documents.h"

namespace quild::cli {

namespace {

using json::Member;
using json::Value;

// Status for check and suspect when something needs attention.
constexpr int kProblems = 1;
// Status for impact when no record has the given rid.
constexpr int kNoOrigin = 1;

// Writes the text and reports a failed write (a closed pipe, a full disk) as a failure.
int finish(Streams io, std::string_view text, int status) {
    // The given status is returned only if the whole text was written and flushed.
    if (std::fwrite(text.data(), 1, text.size(), io.out) != text.size() || std::fflush(io.out) != 0) {
        line(io.err, "出力を書き込めませんでした。");
        return kWriteFailed;
    }
    return status;
}

struct Arguments {
    std::vector<std::string> positional;
    bool json = false;
    bool strict = false;
};

// The command's arguments, or the usage status after the problem was reported.
std::optional<Arguments> parseArguments(const std::vector<std::string>& args, bool strictAllowed,
                                        std::size_t positionals, std::string_view expected, Streams io) {
    // Options may appear anywhere. When strictAllowed is false, --strict falls through to the
    // unknown-option branch. A lone "-" counts as a positional argument.
    Arguments parsed;
    for (const std::string& arg : args) {
        if (arg == "--json")
            parsed.json = true;
        else if (arg == "--strict" && strictAllowed)
            parsed.strict = true;
        else if (arg.size() > 1 && arg[0] == '-') {
            usage(io, "不明なオプションです: " + arg);
            return std::nullopt;
        } else
            parsed.positional.push_back(arg);
    }
    // The count must match exactly, and the caller's message explains what is expected.
    if (parsed.positional.size() != positionals) {
        usage(io, expected);
        return std::nullopt;
    }
    return parsed;
}

// One line of the text form: line breaks and tabs inside a value become spaces.
std::string oneLine(std::string_view text) {
    // Every byte below 0x20 becomes a space, so "a\tb\n" becomes "a b ". Bytes at 0x80 and above
    // are untouched, so multibyte UTF-8 text survives.
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return out;
}

// An empty label is shown as a placeholder so a text column is never blank.
std::string shownLabel(const RecordRef& record) { return record.label.empty() ? "（無題）" : record.label; }

// "読み込めない文書: 基本設計 — 大項目一覧（groups）が配列ではありません"
std::string unreadableText(const UnreadableSlot& slot) {
    // A slot name that slotFromName does not know is shown as it was stored.
    const std::optional<SlotKey> key = slotFromName(slot.slotKey);
    return "読み込めない文書: " + (key ? std::string(slotLabel(*key)) : slot.slotKey) + " — " + slot.reason;
}

// The ci and ii fields are JSON null when the record has no such position; gi is always present.
std::vector<Member> recordMembers(const RecordRef& record) {
    return {{"rid", record.rid},
            {"docKey", slotKeyName(record.docKey)},
            {"no", record.no},
            {"label", record.label},
            {"gi", record.at.gi},
            {"ci", record.at.ci ? Value(*record.at.ci) : Value()},
            {"ii", record.at.ii ? Value(*record.at.ii) : Value()}};
}

// A record of a suspect link: who it is and where, without its place in the document.
Value suspectRecord(const RecordRef& record) {
    return Value::object(
        {{"rid", record.rid}, {"docKey", slotKeyName(record.docKey)}, {"no", record.no}, {"label", record.label}});
}

// Each entry pairs the record holding the link with the upstream record it points to.
Value suspectList(const std::vector<SuspectLink>& links) {
    std::vector<Value> out;
    out.reserve(links.size());
    for (const SuspectLink& link : links)
        out.push_back(Value::object({{"record", suspectRecord(link.record)}, {"upstream", suspectRecord(link.upstream)}}));
    return Value::array(std::move(out));
}

// "基本設計\t1-2\t打刻画面\t<rid>": the document, number, label and rid of one side of a link.
std::string suspectSide(const RecordRef& record) {
    // The document label comes from slotLabel and is not passed through oneLine; the other three
    // fields are.
    return std::string(slotLabel(record.docKey)) + "\t" + oneLine(record.no) + "\t" + oneLine(shownLabel(record)) +
           "\t" + oneLine(record.rid);
}

std::string suspectLine(const SuspectLink& link) {
    // Eight tab-separated fields: the linking record's four, then the upstream record's four.
    return suspectSide(link.record) + "\t" + suspectSide(link.upstream) + "\n";
}

Value textList(const std::vector<std::string>& texts) {
    std::vector<Value> list(texts.begin(), texts.end());
    return Value::array(std::move(list));
}

}  // namespace

// The two positional arguments are the project path and the rid of the origin record.
int impactCommand(const std::vector<std::string>& args, Streams io) {
    const auto parsed =
        parseArguments(args, false, 2, "impact にはプロジェクトファイルと起点レコードの rid を指定してください。", io);
    if (!parsed) return kUsage;
    const auto read = readProjectInput(parsed->positional[0], io);
    if (!read) return kUnreadable;
    const ImpactResult result = analyzeImpact(read->project, parsed->positional[1]);

    // An origin that no record has is a result to look at, not a success.
    const int status = result.origin ? kOk : kNoOrigin;

    if (parsed->json) {
        std::vector<Value> affected;
        // Rows keep the order of result.affected, and each row's ref comes from impactRef on its
        // index.
        for (std::size_t i = 0; i < result.affected.size(); ++i) {
            std::vector<Member> members{{"ref", impactRef(i)}};
            for (Member& m : recordMembers(result.affected[i])) members.push_back(std::move(m));
            const std::size_t from = result.reachedFrom[i];
            // reachedFrom points at the affected record this one was reached through. kFromOrigin
            // marks a record reached straight from the origin.
            members.push_back({"parent", from == ImpactResult::kFromOrigin ? result.origin->rid : result.affected[from].rid});
            members.push_back({"depth", result.depth[i]});
            // A long chain would repeat its whole path in every row: each row keeps a bounded part.
            const PathExcerpt path = result.pathExcerpt(i, ImpactResult::kJsonPathSteps, ImpactResult::kJsonPathKeep);
            std::vector<Value> rids;
            // Head steps then tail steps. The leftOut steps between them are dropped, and
            // path_truncated appears only when some were dropped.
            for (const RecordRef* step : path.head) rids.push_back(step->rid);
            for (const RecordRef* step : path.tail) rids.push_back(step->rid);
            members.push_back({"path", Value::array(std::move(rids))});
            if (path.leftOut > 0) members.push_back({"path_truncated", true});
            affected.push_back(Value::object(std::move(members)));
        }
        // An unknown origin shows as null, with the affected list as analyzeImpact returned it.
        const Value out = Value::object(
            {{"origin", result.origin ? Value::object(recordMembers(*result.origin)) : Value()},
             {"affected", Value::array(std::move(affected))},
             {"warnings", textList(result.warnings)}});
        return finish(io, json::fileFormText(out), status);
    }

    std::string text;
    // Columns: ref, document label, number, label and the path text.
    for (std::size_t i = 0; i < result.affected.size(); ++i) {
        const RecordRef& record = result.affected[i];
        text += impactRef(i) + "\t" + std::string(slotLabel(record.docKey)) + "\t" + oneLine(record.no) + "\t" +
                oneLine(shownLabel(record)) + "\t" + oneLine(result.pathText(i)) + "\n";
    }
    // Printed only when the origin exists but nothing traces to it. An unknown origin prints only
    // warnings, and its status is 1.
    if (result.origin && result.affected.empty())
        text += "この起点に波及するレコードはありません（リンク未設定の可能性）。\n";
    for (const std::string& warning : result.warnings) text += "⚠ " + oneLine(warning) + "\n";
    return finish(io, text, status);
}

int checkCommand(const std::vector<std::string>& args, Streams io) {
    const auto parsed = parseArguments(args, true, 1, "check にはプロジェクトファイルを 1 つ指定してください。", io);
    if (!parsed) return kUsage;
    const auto read = readProjectInput(parsed->positional[0], io);
    if (!read) return kUnreadable;

    // Built once; its problems() list is read below both for the status and for the report.
    const TraceLinks links(read->project);
    // Incomplete items per design slot; none for an empty slot.
    std::vector<std::pair<SlotKey, std::optional<std::size_t>>> incomplete;
    bool anyIncomplete = false;
    // Exactly one entry per design slot, in designSlots order. A slot with no document gets no
    // count.
    for (SlotKey slot : designSlots()) {
        const Value& document = projectSlotDocument(read->project, slotKeyName(slot));
        std::optional<std::size_t> count;
        if (!document.isNull()) {
            const Value* templ = findTemplate(document["template_id"].str());
            // A document whose template_id matches no catalogue template counts as having no
            // incomplete items.
            count = templ ? incompleteCount(document, *templ) : 0;
            anyIncomplete = anyIncomplete || *count > 0;
        }
        incomplete.emplace_back(slot, count);
    }
    const std::vector<UnreadableSlot>& unreadable = read->unreadable;
    // Suspect links ask for a look like incomplete items: they fail the strict check only.
    const std::vector<SuspectLink> suspect = suspectLinks(read->project);
    // Unreadable slots and link problems always fail the check. Incomplete items and suspect links
    // fail it only with --strict.
    const bool failed = !unreadable.empty() || !links.problems().empty() ||
                        (parsed->strict && (anyIncomplete || !suspect.empty()));
    const int status = failed ? kProblems : kOk;

    if (parsed->json) {
        std::vector<Value> problems;
        for (const UnreadableSlot& slot : unreadable)
            problems.push_back(Value::object({{"kind", "unreadable_document"},
                                              {"message", unreadableText(slot)},
                                              {"slot", slot.slotKey},
                                              {"reason", slot.reason}}));
        for (const LinkProblem& problem : links.problems()) {
            // The first holder of the rid is shown only for a duplicate that has one. Every other
            // problem shows the upstream rid instead.
            const bool duplicate = problem.kind == LinkProblemKind::DuplicateRid;
            std::vector<Member> members{{"kind", duplicate ? "duplicate_rid" : "unresolved_link"},
                                        {"message", problem.message()},
                                        {"record", Value::object(recordMembers(problem.record))}};
            if (duplicate && problem.first)
                members.push_back({"first", Value::object(recordMembers(*problem.first))});
            else
                members.push_back({"upstream", problem.upstream});
            problems.push_back(Value::object(std::move(members)));
        }
        std::vector<Member> counts;
        // An empty slot's count is written as JSON null.
        for (const auto& [slot, count] : incomplete) counts.push_back({slotKeyName(slot), count ? Value(*count) : Value()});
        const Value out = Value::object({{"problems", Value::array(std::move(problems))},
                                         {"incomplete", Value::object(std::move(counts))},
                                         {"suspect", suspectList(suspect)},
                                         {"warnings", textList(read->warnings)}});
        return finish(io, json::fileFormText(out), status);
    }

    std::string text;
    for (const UnreadableSlot& slot : unreadable) text += "⚠ " + oneLine(unreadableText(slot)) + "\n";
    if (links.problems().empty())
        text += "リンクの問題はありません。\n";
    else
        text += "リンクの問題: " + std::to_string(links.problems().size()) + " 件\n";
    for (const LinkProblem& problem : links.problems()) text += "⚠ " + oneLine(problem.report()) + "\n";
    if (!suspect.empty()) {
        text += "要確認のリンク（上流の内容が変更されています）: " + std::to_string(suspect.size()) + " 件\n";
        for (const SuspectLink& link : suspect) text += "要確認\t" + suspectLine(link);
    }
    text += "未完了の項目（レビュー／承諾が OK でない項目）:\n";
    // Both an empty slot and an unreadable slot have no count; this tells them apart by the slot's
    // name.
    auto unreadableSlot = [&unreadable](SlotKey slot) {
        return std::any_of(unreadable.begin(), unreadable.end(),
                           [slot](const UnreadableSlot& u) { return u.slotKey == slotKeyName(slot); });
    };
    // Each slot shows one of four states: unreadable, not added, none incomplete, or the number of
    // incomplete items.
    for (const auto& [slot, count] : incomplete)
        text += "  " + std::string(slotLabel(slot)) + ": " +
                (!count ? std::string(unreadableSlot(slot) ? "読み込めません" : "未追加")
                        : *count == 0 ? std::string("未完了なし（全件OK）")
                                      : "未完了 " + std::to_string(*count) + " 件") + "\n";
    return finish(io, text, status);
}

int suspectCommand(const std::vector<std::string>& args, Streams io) {
    std::vector<std::string> rest;
    std::optional<std::string> confirmRid;
    bool confirmAll = false;
    // The confirm options are taken out first, because the shared parseArguments would reject them
    // as unknown. A second --confirm is a usage error, and its value is taken even if it starts
    // with '-'.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--confirm") {
            if (i + 1 >= args.size() || confirmRid) return usage(io, "--confirm には rid を 1 つ指定してください。");
            confirmRid = args[++i];
        } else if (args[i] == "--confirm-all") {
            confirmAll = true;
        } else {
            rest.push_back(args[i]);
        }
    }
    const auto parsed = parseArguments(rest, false, 1, "suspect にはプロジェクトファイルを 1 つ指定してください。", io);
    if (!parsed) return kUsage;
    // Checked after the shared parsing, so a wrong file count is reported first.
    if (confirmRid && confirmAll) return usage(io, "--confirm と --confirm-all は同時に指定できません。");
    if ((confirmRid || confirmAll) && parsed->json) return usage(io, "--json は確認済みにするときには使えません。");
    const std::string& path = parsed->positional[0];
    const auto read = readProjectInput(path, io);
    if (!read) return kUnreadable;
    // Computed once and used for listing, for finding the rid, for confirming, and for counting
    // what is left.
    const UpstreamFingerprints current(read->project);

    // Listing mode only reads the project; the status is 1 when any suspect link exists.
    if (!confirmRid && !confirmAll) {
        const std::vector<SuspectLink> suspect = suspectLinks(read->project, current);
        const int status = suspect.empty() ? kOk : kProblems;
        if (parsed->json)
            return finish(io,
                          json::fileFormText(Value::object(
                              {{"suspect", suspectList(suspect)}, {"warnings", textList(read->warnings)}})),
                          status);
        std::string text;
        for (const SuspectLink& link : suspect) text += suspectLine(link);
        return finish(io, text, status);
    }

    // An unknown rid stops the command with status 1 before anything is written. --confirm-all
    // skips this check.
    if (confirmRid && !current.find(*confirmRid)) {
        line(io.err, "rid が " + *confirmRid + " のレコードはありません。ファイルは変更していません。");
        return kProblems;
    }
    // With --confirm-all every item is confirmed; otherwise only items whose rid equals the given
    // one.
    const Value confirmed = confirmedProject(read->project, current, [&](const Value& item) {
        return confirmAll || itemRid(item) == *confirmRid;
    });
    // Counted on the confirmed project against the same fingerprints, to report the links still
    // suspect after confirming.
    const std::size_t left = suspectLinks(confirmed, current).size();
    // Written as a save writes it, slots that could not be read kept as they stand.
    auto written = writeTextAtomically(path, projectText(confirmed, read->keptSlots));
    if (!written) {
        line(io.err, "ファイルを書き込めませんでした: " + written.error().message);
        return kWriteFailed;
    }
    // The status is 0 even when suspect links remain; the message only states how many.
    std::string text = confirmAll ? "すべてのレコードを確認済みにしました。" : "レコード " + *confirmRid + " を確認済みにしました。";
    if (left > 0) text += "要確認のリンクが " + std::to_string(left) + " 件残っています。";
    return finish(io, text + "\n", kOk);
}

}  // namespace quild::cli
