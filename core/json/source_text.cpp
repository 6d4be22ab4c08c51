#include "core/json/source_text.h"

#include <cstddef>
#include <tuple>
#include <utility>

#include "core/json/parse.h"
#include "core/json/scan.h"

namespace quild::json {

namespace {

// What the parser leaves on the root it answers.
struct SourceMemo : Memo {
    std::shared_ptr<const TextBuffer> text;
};

// The owner of that memo: the address of something only this file names.
const char kSourceOwner = 0;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipSpace(std::string_view t, std::size_t i) {
    while (i < t.size() && isSpace(t[i])) ++i;
    return i;
}

// `i` at an opening quote: the position after the closing one.
std::optional<std::size_t> skipString(std::string_view t, std::size_t i) {
    if (i >= t.size() || t[i] != '"') return std::nullopt;
    ++i;
    while (i < t.size()) {
        i += scan::findQuoteOrBackslash(t.data() + i, t.size() - i);
        if (i >= t.size()) return std::nullopt;
        if (t[i] == '"') return i + 1;
        i += 2;  // an escape: the backslash and the character after it
    }
    return std::nullopt;
}

// `i` at the first byte of a value: the position after its last byte. Containers are walked
// with a count of open brackets, never by recursion, so no nesting can overflow the stack.
std::optional<std::size_t> skipValue(std::string_view t, std::size_t i) {
    if (i >= t.size()) return std::nullopt;
    if (t[i] == '"') return skipString(t, i);
    if (t[i] != '{' && t[i] != '[') {
        while (i < t.size() && !isSpace(t[i]) && t[i] != ',' && t[i] != '}' && t[i] != ']') ++i;
        return i;
    }
    std::size_t open = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '"') {
            auto end = skipString(t, i);
            if (!end) return std::nullopt;
            i = *end;
            continue;
        }
        if (c == '{' || c == '[') ++open;
        if ((c == '}' || c == ']') && --open == 0) return i + 1;
        ++i;
    }
    return std::nullopt;
}

// True when the quoted key text (quotes included) names `key`; escapes are read by the parser.
bool keyIs(std::string_view quoted, std::string_view key) {
    std::string_view body = quoted.substr(1, quoted.size() - 2);
    if (body.find('\\') == std::string_view::npos) return body == key;
    auto decoded = parse(quoted);
    return decoded && decoded.value().str() == key;
}

// The value of the last member named `key` of the object starting at `i`, as [begin, end).
std::optional<std::pair<std::size_t, std::size_t>> memberSpan(std::string_view t, std::size_t i,
                                                              std::string_view key) {
    if (i >= t.size() || t[i] != '{') return std::nullopt;
    std::optional<std::pair<std::size_t, std::size_t>> found;
    i = skipSpace(t, i + 1);
    if (i < t.size() && t[i] == '}') return std::nullopt;
    while (i < t.size()) {
        auto keyEnd = skipString(t, i);
        if (!keyEnd) return std::nullopt;
        const bool match = keyIs(t.substr(i, *keyEnd - i), key);
        i = skipSpace(t, *keyEnd);
        if (i >= t.size() || t[i] != ':') return std::nullopt;
        i = skipSpace(t, i + 1);
        auto valueEnd = skipValue(t, i);
        if (!valueEnd) return std::nullopt;
        if (match) found = std::pair(i, *valueEnd);
        i = skipSpace(t, *valueEnd);
        if (i < t.size() && t[i] == ',') {
            i = skipSpace(t, i + 1);
            continue;
        }
        if (i < t.size() && t[i] == '}') return found;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<const TextBuffer> sourceOf(const Value& root) {
    auto memo = std::static_pointer_cast<const SourceMemo>(root.memo(&kSourceOwner));
    return memo ? memo->text : nullptr;
}

void noteSource(const Value& root, std::shared_ptr<const TextBuffer> text) {
    auto memo = std::make_shared<SourceMemo>();
    memo->owner = &kSourceOwner;
    memo->text = std::move(text);
    root.setMemo(std::move(memo));
}

std::optional<std::string_view> memberText(std::string_view json, std::span<const std::string_view> path) {
    std::size_t begin = skipSpace(json, 0), end = json.size();
    for (std::string_view key : path) {
        auto span = memberSpan(json.substr(0, end), begin, key);
        if (!span) return std::nullopt;
        std::tie(begin, end) = *span;
    }
    if (path.empty()) end = skipValue(json, begin).value_or(begin);
    return json.substr(begin, end - begin);
}

}  // namespace quild::json
