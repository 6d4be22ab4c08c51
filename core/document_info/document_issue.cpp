/*
 * Reads and writes the document's issue data. That data is the doc_meta texts for number, edition,
 * author, organisation, cover, figure list, look and approval captions, plus the revision_history
 * list. Reading is tolerant: scalarText turns texts, numbers and null into text and rejects other
 * types. readRevisionHistory counts what it rejects, so revisionHistoryWarning can report it.
 * readDocumentIssue gathers everything the export needs, filling defaults for missing choices and
 * captions.
 */
#include "core/document_info/document_issue.h"

#include <algorithm>

#include "core/json/write.h"
#include "core/text/white_space.h"

namespace quild {

namespace {

struct IssueField {
    std::string_view key;
    std::string_view label;
};

// The extra text fields offered to every template, in the order issueTextFields adds them.
constexpr IssueField kIssueTextFields[] = {
    {kDocNumberKey, "文書番号"},
    {kEditionKey, "版数"},
    {kAuthorKey, "作成者"},
    {kOrganisationKey, "組織名"},
    {kApprovalCaptionsKey, "承認欄の見出し（/ 区切り、空欄は 承認/審査/作成）"},
};

// The usual approval captions, in the box order of approvalCaptions.
constexpr std::string_view kDefaultCaptions[3] = {"承認", "審査", "作成"};

// Stored texts and numbers ("1.1" typed as a number) as text; anything else is none.
std::optional<std::string> scalarText(const Value& v) {
    if (v.isString()) return std::string(v.str());
    if (v.isNumber()) return json::numberText(v);
    // A stored null reads as an empty text, so it counts as read rather than ignored.
    if (v.isNull()) return std::string();
    return std::nullopt;
}

std::string metaText(const Value& document, std::string_view key) {
    // The value is trimmed, so a choice stored with surrounding spaces still matches.
    return std::string(
        trimWhiteSpace(scalarText(document["doc_meta"][key]).value_or(std::string())));
}

bool declares(const Value& templ, std::string_view key) {
    // Only a text key counts as a declaration. A template entry with a non-text key does not hide
    // the built-in field.
    for (const Value& f : templ["doc_meta_fields"].items())
        if (f["key"].isString() && f["key"].str() == key) return true;
    return false;
}

// A choice stored as text: `yes` or `no`, anything else (nothing stored) the default.
bool choice(const Value& document, std::string_view key, std::string_view yes, std::string_view no,
            bool fallback) {
    const std::string text = metaText(document, key);
    if (text == yes) return true;
    if (text == no) return false;
    // Any other text, including an empty one, takes the fallback.
    return fallback;
}

}  // namespace

std::vector<Value> issueTextFields(const Value& templ) {
    std::vector<Value> fields;
    for (const IssueField& f : kIssueTextFields) {
        // A field the template declares itself is skipped, so the template's own definition is the
        // only one.
        if (declares(templ, f.key)) continue;
        fields.push_back(Value::object({{Value("key"), Value(f.key)},
                                        {Value("label"), Value(f.label)},
                                        {Value("widget"), Value("text")}}));
    }
    return fields;
}

bool coverByDefault(std::string_view templateId) {
    return templateId == "requirements_doc" || templateId == "basic_design" ||
           templateId == "detail_design";
}

std::array<std::string, 3> approvalCaptions(std::string_view text) {
    std::vector<std::string> parts;
    std::string current;
    auto finish = [&] {
        parts.emplace_back(trimWhiteSpace(current));
        current.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/') {
            finish();
        } else if (text.substr(i, 3) == "／") {
            finish();
            i += 2;
        } else {
            current += text[i];
        }
    }
    finish();
    std::array<std::string, 3> captions;
    for (std::size_t k = 0; k < 3; ++k)
        captions[k] =
            parts.size() == 3 && !parts[k].empty() ? parts[k] : std::string(kDefaultCaptions[k]);
    return captions;
}

RevisionHistory readRevisionHistory(const Value& document) {
    RevisionHistory history;
    const Value& stored = document[kRevisionHistoryKey];
    if (stored.isNull()) return history;
    if (!stored.isArray()) {
        // A stored value of another type counts as one ignored value and gives an empty history.
        history.ignored = 1;
        return history;
    }
    for (const Value& entry : stored.items()) {
        if (!entry.isObject()) {
            ++history.ignored;
            continue;
        }
        RevisionEntry read;
        auto take = [&](std::string_view key, std::string& into) {
            const std::optional<std::string> text = scalarText(entry[key]);
            // A field of another type leaves that part of the entry empty and counts once. The
            // entry is still kept.
            if (text)
                into = *text;
            else
                ++history.ignored;
        };
        take("version", read.version);
        take("date", read.date);
        take("description", read.description);
        take("author", read.author);
        history.entries.push_back(std::move(read));
    }
    return history;
}

std::optional<std::string> revisionHistoryWarning(const Value& document) {
    // Reads the whole history again just to count what was ignored.
    const std::size_t ignored = readRevisionHistory(document).ignored;
    if (ignored == 0) return std::nullopt;
    return "改訂履歴（revision_history）の読み取れない値 " + std::to_string(ignored) +
           " 件を無視しました（ファイルの内容はそのまま残ります）。";
}

std::optional<Value> revisionHistoryValue(const std::vector<RevisionEntry>& entries) {
    if (entries.empty()) return std::nullopt;
    std::vector<Value> list;
    list.reserve(entries.size());
    // Every field is written back as text, so a version stored as a number returns as a text.
    for (const RevisionEntry& e : entries)
        list.push_back(Value::object({{Value("version"), Value(e.version)},
                                      {Value("date"), Value(e.date)},
                                      {Value("description"), Value(e.description)},
                                      {Value("author"), Value(e.author)}}));
    return Value::array(std::move(list));
}

DocumentIssue readDocumentIssue(const Value& document, const Value& templ) {
    DocumentIssue issue;
    issue.number = metaText(document, kDocNumberKey);
    issue.edition = metaText(document, kEditionKey);
    issue.author = metaText(document, kAuthorKey);
    issue.organisation = metaText(document, kOrganisationKey);
    const Value& id =
        templ["template_id"].isString() ? templ["template_id"] : document["template_id"];
    issue.cover = choice(document, kCoverKey, kWith, kWithout, coverByDefault(id.str()));
    // The figure list and the formal look are both off unless the document says otherwise.
    issue.figureList = choice(document, kFigureListKey, kWith, kWithout, false);
    issue.formal = choice(document, kLookKey, kLookFormal, kLookStandard, false);
    issue.approvalCaptions = approvalCaptions(metaText(document, kApprovalCaptionsKey));
    issue.revisions = readRevisionHistory(document).entries;
    return issue;
}

std::string slashedDate(std::string_view text) {
    // Only the shape is checked: ten characters, hyphens at 4 and 7, and nothing but digits and
    // hyphens.
    const bool date = text.size() == 10 && text[4] == '-' && text[7] == '-' &&
                      std::all_of(text.begin(), text.end(),
                                  [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
    if (!date) return std::string(text);
    std::string out(text);
    out[4] = out[7] = '/';
    return out;
}

}  // namespace quild
