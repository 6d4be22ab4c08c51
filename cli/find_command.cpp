/*
 * Implements the find command: it searches one document or every readable document of a project
 * for a text and prints each hit as a tab-separated line or as JSON. parseFindArguments takes the
 * file and the search text, readSearched loads one or the other into a Searched, and the matching
 * search function returns hits. For each hit, documentOf and templateOf resolve the document and
 * template it belongs to, from the project slot when the hit has one and from the single document
 * otherwise. The exit status follows grep: after the output is written, no hits gives 1.
 */
#include "cli/find_command.h"

#include <optional>
#include <string_view>

#include "cli/output.h"
#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/load/load_document.h"
#include "core/project/project.h"
#include "core/search/document_search.h"

namespace quild::cli {

namespace {

using json::Value;

// Like grep: a search that finds nothing is a result the caller must look at.
constexpr int kNothingFound = 1;

struct FindArguments {
    std::string file;
    std::string text;
    bool json = false;
    bool caseSensitive = false;
};

std::optional<FindArguments> parseFindArguments(const std::vector<std::string>& args, Streams io) {
    FindArguments parsed;
    std::vector<std::string> positional;
    for (const std::string& arg : args) {
        if (arg == "--json") parsed.json = true;
        else if (arg == "--case") parsed.caseSensitive = true;
        else if (arg.size() > 1 && arg[0] == '-' && positional.size() < 1) {
            usage(io, "不明なオプションです: " + arg);
            return std::nullopt;
        } else
            positional.push_back(arg);
    }
    if (positional.size() != 2) {
        usage(io, "find には文書かプロジェクトのファイルと、検索する文字列を指定してください。");
        return std::nullopt;
    }
    // An empty search text is refused as a usage error before any file is read.
    if (positional[1].empty()) {
        usage(io, "検索する文字列が空です。");
        return std::nullopt;
    }
    parsed.file = positional[0];
    parsed.text = positional[1];
    return parsed;
}

// The documents searched: the one document, or each readable slot of a project with its
// template. A document's loading warnings are of no use here; a slot that cannot be read is.
struct Searched {
    // Exactly one of project and document is filled; findCommand tells the two cases apart by
    // whether project is null.
    Value project;   // null for a single document
    Value document;  // the single document
    // Set only for a single document; project hits find their template through their slot's
    // document instead.
    const Value* templ = nullptr;
};

std::optional<Searched> readSearched(const std::string& path, Streams io) {
    auto parsed = json::readJsonFile(path);
    if (!parsed) {
        line(io.err, "ファイルを開けませんでした: " + parsed.error().message);
        return std::nullopt;
    }
    if (isProjectValue(parsed.value())) {
        if (!hasDocumentTable(parsed.value())) {
            line(io.err, "ファイルを開けませんでした: プロジェクトファイルではありません（documents がオブジェクトではありません）。");
            return std::nullopt;
        }
        ReadProject read = readProject(parsed.value());
        // A project's warnings about unreadable slots are printed; a single document's loading
        // warnings are dropped.
        for (const std::string& warning : read.warnings) line(io.err, warning);
        return Searched{read.project, Value(), nullptr};
    }
    auto loaded = loadDocument(parsed.value());
    if (!loaded) {
        line(io.err, "ファイルを開けませんでした: " + loaded.error().message);
        return std::nullopt;
    }
    // The template is resolved once up front from the document's template_id; a document whose
    // template cannot be found is treated as unreadable.
    const Value* templ = findTemplate(loaded->document["template_id"].str());
    if (!templ) {
        line(io.err, "ファイルを開けませんでした: 文書のテンプレートが見つかりません。");
        return std::nullopt;
    }
    return Searched{Value(), loaded->document, templ};
}

const Value& documentOf(const Searched& searched, const SearchHit& hit) {
    return hit.slot ? projectSlotDocument(searched.project, slotKeyName(*hit.slot)) : searched.document;
}

const Value& templateOf(const Searched& searched, const SearchHit& hit) {
    // For a project hit the template is looked up again from that slot document's own template_id,
    // so slots of different templates each get their own.
    return hit.slot ? *findTemplate(documentOf(searched, hit)["template_id"].str()) : *searched.templ;
}

// One line per field: line breaks and tabs inside a text as spaces.
std::string oneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return out;
}

// The document as the text form names it: the slot's label in a project, the template's name for
// a single document.
std::string documentName(const Searched& searched, const SearchHit& hit) {
    if (hit.slot) return std::string(slotLabel(*hit.slot));
    return std::string(templateOf(searched, hit)["name"].str());
}

// Each hit becomes one line of five tab-separated columns: document name, owner number, owner
// label, field name, and the line of text that matched.
std::string tabText(const Searched& searched, const std::vector<SearchHit>& hits) {
    std::string out;
    for (const SearchHit& hit : hits) {
        const Value& document = documentOf(searched, hit);
        const HitOwner owner = hitOwner(document, templateOf(searched, hit), hit);
        const HitLine found = hitLine(hitText(document, hit), hit.match);
        out += documentName(searched, hit) + "\t" + oneLine(owner.no) + "\t" + oneLine(owner.label) + "\t" +
               std::string(hitFieldName(hit)) + "\t" + oneLine(found.line) + "\n";
    }
    return out;
}

std::string jsonText(const Searched& searched, const std::vector<SearchHit>& hits) {
    std::vector<Value> rows;
    rows.reserve(hits.size());
    for (const SearchHit& hit : hits) {
        const Value& document = documentOf(searched, hit);
        HitOwner owner = hitOwner(document, templateOf(searched, hit), hit);
        // An owner with an empty rid gets JSON null in place of an empty string.
        rows.push_back(Value::object({{"docKey", hitDocKey(hit)},
                                      {"rid", owner.rid.empty() ? Value() : Value(std::move(owner.rid))},
                                      {"no", std::move(owner.no)},
                                      {"label", std::move(owner.label)},
                                      {"field", hitFieldName(hit)},
                                      {"text", hitLine(hitText(document, hit), hit.match).line}}));
    }
    return json::fileFormText(Value::object({{"hits", Value::array(std::move(rows))}}));
}

int writeOut(Streams io, std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), io.out) != text.size() || std::fflush(io.out) != 0) {
        line(io.err, "出力を書き込めませんでした。");
        return kWriteFailed;
    }
    return kOk;
}

}  // namespace

int findCommand(const std::vector<std::string>& args, Streams io) {
    const auto parsed = parseFindArguments(args, io);
    if (!parsed) return kUsage;
    const auto searched = readSearched(parsed->file, io);
    if (!searched) return kUnreadable;
    const TextMatcher matcher(parsed->text, parsed->caseSensitive);
    // A null project means a single document was read, which is searched with the template found
    // in readSearched.
    const std::vector<SearchHit> hits = searched->project.isNull()
                                            ? searchDocument(searched->document, *searched->templ, matcher)
                                            : searchProject(searched->project, matcher);
    const int written = writeOut(io, parsed->json ? jsonText(*searched, hits) : tabText(*searched, hits));
    if (written != kOk) return written;
    // The empty-hit status is returned only after the output, even an empty JSON list, was
    // written.
    return hits.empty() ? kNothingFound : kOk;
}

}  // namespace quild::cli
