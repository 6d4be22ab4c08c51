#include "core/json/source_text.h"

#include <cstddef>
#include <cstring>
#include <tuple>
#include <utility>

#include "core/json/parse.h"
#include "core/json/scan.h"

namespace quild::json {

namespace {

// What the parser leaves on the root it answers.
struct SourceMemo : Memo {
    std::shared_ptr<const TextBuffer> text;
    std::vector<DecodedInPlace> decoded;
};

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The escape the file form writes for a byte, into `out`; answers its length (0: written as is).
std::size_t escapeOf(unsigned char c, char* out) {
    static constexpr char kHex[] = "0123456789abcdef";
    char named = 0;
    switch (c) {
    case '"': named = '"'; break;
    case '\\': named = '\\'; break;
    case '\b': named = 'b'; break;
    case '\f': named = 'f'; break;
    case '\n': named = 'n'; break;
    case '\r': named = 'r'; break;
    case '\t': named = 't'; break;
    default:
        if (c >= 0x20) return 0;
        out[0] = '\\', out[1] = 'u', out[2] = '0', out[3] = '0', out[4] = kHex[c >> 4], out[5] = kHex[c & 15];
        return 6;
    }
    out[0] = '\\', out[1] = named;
    return 2;
}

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

bool escapesAsWritten(std::string_view body) noexcept {
    std::size_t i = 0;
    while (i < body.size()) {
        i += scan::findEscapeNeeded(body.data() + i, body.size() - i);
        if (i >= body.size()) return true;
        if (body[i] != '\\' || i + 1 >= body.size()) return false;  // a raw control character
        const char e = body[i + 1];
        if (e == 'u') {
            // Only \u00xx for a control character that has no short escape.
            if (i + 6 > body.size() || body[i + 2] != '0' || body[i + 3] != '0' ||
                (body[i + 4] != '0' && body[i + 4] != '1') || !isHexDigit(body[i + 5]))
                return false;
            const int low = body[i + 5] <= '9' ? body[i + 5] - '0' : body[i + 5] - 'a' + 10;
            char spelled[6];
            if (escapeOf(static_cast<unsigned char>((body[i + 4] - '0') * 16 + low), spelled) != 6) return false;
            i += 6;
        } else if (e == '"' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
            i += 2;
        } else {
            return false;  // \/ or a bad escape
        }
    }
    return true;
}

void restoreEscapes(char* text, std::span<const DecodedInPlace> decoded) noexcept {
    for (const DecodedInPlace& d : decoded) {
        // Back to front: the escaped form is never shorter, so each byte is read before the
        // escapes written behind it can reach it.
        char* in = text + d.offset + d.length;
        std::size_t escapedLength = 0;
        char spelled[6];
        for (std::size_t k = 0; k < d.length; ++k) {
            const std::size_t n = escapeOf(static_cast<unsigned char>(text[d.offset + k]), spelled);
            escapedLength += n ? n : 1;
        }
        char* out = text + d.offset + escapedLength;
        while (in > text + d.offset) {
            const char c = *--in;
            const std::size_t n = escapeOf(static_cast<unsigned char>(c), spelled);
            if (n == 0) {
                *--out = c;
            } else {
                out -= n;
                std::memcpy(out, spelled, n);
            }
        }
    }
}

std::shared_ptr<const TextBuffer> sourceOf(const Value& root) {
    auto memo = std::static_pointer_cast<const SourceMemo>(root.memo(&kSourceOwner));
    if (!memo) return nullptr;
    if (memo->decoded.empty()) return memo->text;
    // The values borrow the decoded strings from the text, so the bytes of the file go to a copy.
    auto copy = std::make_shared<TextBuffer>(memo->text->size());
    std::memcpy(copy->mutableData(), memo->text->data(), memo->text->size());
    restoreEscapes(copy->mutableData(), memo->decoded);
    return copy;
}

void noteSource(const Value& root, std::shared_ptr<const TextBuffer> text, std::vector<DecodedInPlace> decoded) {
    auto memo = std::make_shared<SourceMemo>();
    memo->owner = &kSourceOwner;
    memo->text = std::move(text);
    memo->decoded = std::move(decoded);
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
