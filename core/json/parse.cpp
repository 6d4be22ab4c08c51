#include "core/json/parse.h"

#include <simdjson.h>

#include <charconv>
#include <cstring>
#include <optional>
#include <cmath>
#include <unordered_map>

#include "core/json/scan.h"
#include "core/json/source_text.h"

namespace quild::json {

namespace od = simdjson::ondemand;

namespace {

// A failure while building, with the byte offset it points at (or none when unknown).
struct BuildFailure {
    std::string reason;
    const char* at = nullptr;
};

bool isJsonNumberToken(std::string_view t) {
    std::size_t i = 0;
    auto digits = [&] {
        std::size_t start = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        return i > start;
    };
    if (i < t.size() && t[i] == '-') ++i;
    if (i < t.size() && t[i] == '0') ++i;
    else if (!digits()) return false;
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == t.size();
}

// The token text under the cursor, or an empty view. Values and documents spell this differently.
std::string_view tokenOf(od::value& v) { return v.raw_json_token(); }
std::string_view tokenOf(od::document& d) {
    std::string_view token;
    return d.raw_json_token().get(token) ? std::string_view() : token;
}

std::string_view trimToken(std::string_view token) {
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' ||
                              token.back() == '\r'))
        token.remove_suffix(1);
    return token;
}

// Storage for the texts that held escapes: one arena per parse instead of one allocation each.
// Values borrow from it as they borrow unescaped texts from the file buffer.
class StringArena {
public:
    // Room for n bytes; give back what was not used with trimLast().
    char* allocate(std::size_t n) {
        if (n > kBlock / 4) {
            blocks_.push_back(std::make_unique<char[]>(n));
            lastAt_ = nullptr;
            return blocks_.back().get();  // a block of its own; the current block stays current
        }
        if (current_ == nullptr || used_ + n > kBlock) {
            blocks_.push_back(std::make_unique<char[]>(kBlock));
            current_ = blocks_.back().get();
            used_ = 0;
        }
        last_ = n;
        lastAt_ = current_ + used_;
        used_ += n;
        return lastAt_;
    }
    void trimLast(char* at, std::size_t kept) {
        if (at == lastAt_) used_ -= last_ - kept;
        lastAt_ = nullptr;
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* current_ = nullptr;
    std::size_t used_ = 0;
    std::size_t last_ = 0;
    char* lastAt_ = nullptr;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool readHex4(const char* p, const char* end, unsigned& out) {
    if (end - p < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
        int h = hexValue(p[i]);
        if (h < 0) return false;
        out = out * 16 + static_cast<unsigned>(h);
    }
    return true;
}

std::size_t putUtf8(char* out, unsigned cp) {
    if (cp < 0x80) return out[0] = static_cast<char>(cp), 1;
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Decodes the escapes of [p, end) into out (never longer than the input; `out` may be `p`
// itself). A lone surrogate becomes U+FFFD, since UTF-8 cannot hold it. Answers the length, or
// nothing on a bad escape.
std::optional<std::size_t> unescape(const char* p, const char* end, char* out) {
    char* o = out;
    while (p < end) {
        std::size_t run = scan::findQuoteOrBackslash(p, static_cast<std::size_t>(end - p));
        std::memmove(o, p, run);
        o += run;
        p += run;
        if (p >= end) break;
        if (end - p < 2) return std::nullopt;
        char e = p[1];
        p += 2;
        switch (e) {
        case '"': *o++ = '"'; break;
        case '\\': *o++ = '\\'; break;
        case '/': *o++ = '/'; break;
        case 'b': *o++ = '\b'; break;
        case 'f': *o++ = '\f'; break;
        case 'n': *o++ = '\n'; break;
        case 'r': *o++ = '\r'; break;
        case 't': *o++ = '\t'; break;
        case 'u': {
            unsigned cp;
            if (!readHex4(p, end, cp)) return std::nullopt;
            p += 4;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                unsigned low;
                if (end - p >= 6 && p[0] == '\\' && p[1] == 'u' && readHex4(p + 2, end, low) &&
                    low >= 0xDC00 && low <= 0xDFFF) {
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    p += 6;
                } else {
                    cp = 0xFFFD;
                }
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                cp = 0xFFFD;
            }
            o += putUtf8(o, cp);
            break;
        }
        default: return std::nullopt;
        }
    }
    return static_cast<std::size_t>(o - out);
}

class Builder {
public:
    // Objects with this many keys get an index of their keys for finding repeated ones.
    static constexpr std::size_t kIndexFrom = 32;

    // `ownText`: nothing but this parse holds the text, so strings may be decoded within it.
    Builder(std::shared_ptr<const TextBuffer> text, bool ownText) : text_(std::move(text)), ownText_(ownText) {}

    BuildFailure failure;

    // The strings decoded within the text, for the source note.
    std::vector<DecodedInPlace> takeDecoded() { return std::move(decoded_); }

    // Puts the text back as it was read, so that a refusal is described on the bytes of the file.
    void restoreText() {
        if (decoded_.empty()) return;
        restoreEscapes(const_cast<char*>(text_->data()), decoded_);
        decoded_.clear();
    }

    // A well-formed text holding one scalar.
    bool scalarDocument(std::string_view text, Value& out) {
        std::string_view token = trimToken(text);
        while (!token.empty() && (token.front() == ' ' || token.front() == '\t' ||
                                  token.front() == '\n' || token.front() == '\r'))
            token.remove_prefix(1);
        if (token == "null") return out = Value(), true;
        if (token == "true") return out = Value(true), true;
        if (token == "false") return out = Value(false), true;
        if (!token.empty() && token.front() == '"') {
            if (stringAt(token.data() + 1, out)) return true;
            failure = {"不正なエスケープ文字です", token.data()};
            return false;
        }
        return numberFromToken(token, out);
    }

    template <class V>
    bool build(V& source, std::size_t depth, Value& out) {
        od::json_type type;
        if (source.type().get(type)) return fail("値の形式が正しくありません", source);
        switch (type) {
        case od::json_type::object: return buildObject(source, depth, out);
        case od::json_type::array: return buildArray(source, depth, out);
        case od::json_type::string: return buildString(source, out);
        case od::json_type::number: return buildNumber(source, out);
        case od::json_type::boolean: {
            bool b;
            if (source.get_bool().get(b)) return fail("予期しない文字があります", source);
            out = Value(b);
            return true;
        }
        case od::json_type::null: {
            bool isNull = false;
            if (source.is_null().get(isNull) || !isNull) return fail("予期しない文字があります", source);
            out = Value();
            return true;
        }
        }
        return fail("値の形式が正しくありません", source);
    }

private:
    std::shared_ptr<const TextBuffer> text_;
    const bool ownText_;
    std::vector<DecodedInPlace> decoded_;
    std::shared_ptr<StringArena> arena_ = std::make_shared<StringArena>();
    // Children are gathered on these stacks and moved into exactly sized containers when their
    // parent closes, so no container carries spare capacity.
    std::vector<Value> valueStack_;
    std::vector<Member> memberStack_;

    // The text of a string whose body starts at `body`: borrowed from the file when it holds no
    // escape, else decoded into the arena. Answers false on a bad escape.
    bool stringAt(const char* body, Value& out) {
        const char* limit = text_->data() + text_->size();
        std::size_t remaining = static_cast<std::size_t>(limit - body);
        std::size_t end = scan::findQuoteOrBackslash(body, remaining);
        if (end < remaining && body[end] == '"') {
            out = Value::borrowedString(std::string_view(body, end), text_);
            return true;
        }
        // Find the closing quote past the escapes.
        while (end < remaining && body[end] == '\\') {
            end += 2;
            if (end >= remaining) break;
            end += scan::findQuoteOrBackslash(body + end, remaining - end);
        }
        if (end >= remaining) return false;
        // Written as the file form writes it: decoded where it stands, no copy. The text is never
        // read there again, and its bytes can be put back for a refusal or the source.
        if (ownText_ && escapesAsWritten(std::string_view(body, end))) {
            char* at = const_cast<char*>(body);  // the buffer was made writable and is this parse's
            auto length = unescape(body, body + end, at);
            if (!length) return false;
            decoded_.push_back({static_cast<std::size_t>(body - text_->data()), *length});
            out = Value::borrowedString(std::string_view(at, *length), text_);
            return true;
        }
        char* room = arena_->allocate(end);
        auto length = unescape(body, body + end, room);
        if (!length) return false;
        arena_->trimLast(room, *length);
        out = Value::borrowedString(std::string_view(room, *length), arena_);
        return true;
    }

    template <class V>
    bool fail(const char* reason, V& source) {
        std::string_view token = tokenOf(source);
        failure = {reason, token.empty() ? nullptr : token.data()};
        return false;
    }

    bool tooDeep(std::size_t depth, const char* at) {
        if (depth < kMaxDepth) return false;
        failure = {"入れ子が深すぎます（上限 " + std::to_string(kMaxDepth) + " 段）", at};
        return true;
    }

    template <class V>
    const char* tokenStart(V& source) {
        std::string_view token = tokenOf(source);
        return token.empty() ? nullptr : token.data();
    }

    template <class V>
    bool buildString(V& source, Value& out) {
        const char* start = tokenStart(source);
        if (!start) return fail("文字列の形式が正しくありません", source);
        if (!stringAt(start + 1, out)) {
            failure = {"不正なエスケープ文字です", start};
            return false;
        }
        od::raw_json_string raw;  // consumes the value without the parser's own unescaping
        if (source.get_raw_json_string().get(raw)) return fail("文字列の形式が正しくありません", source);
        return true;
    }

    template <class V>
    bool buildNumber(V& source, Value& out) {
        std::string_view token = trimToken(tokenOf(source));
        if (token.empty()) return fail("数値の形式が正しくありません", source);
        od::number_type type;
        if (source.get_number_type().get(type)) return fail("数値の形式が正しくありません", source);
        if (type == od::number_type::signed_integer) {
            std::int64_t v;
            if (!source.get_int64().get(v)) return out = Value(static_cast<long long>(v)), true;
        } else if (type == od::number_type::unsigned_integer) {
            std::uint64_t v;
            if (!source.get_uint64().get(v)) return out = Value(static_cast<unsigned long long>(v)), true;
        } else {
            double v;
            if (!source.get_double().get(v)) return out = Value(v), true;
        }
        // Integers beyond 64 bits read as double, as a JavaScript reader would.
        return numberFromToken(token, out);
    }

    // A number from its text: int64, else uint64 for large positive integers, else double.
    bool numberFromToken(std::string_view token, Value& out) {
        if (!isJsonNumberToken(token)) {
            failure = {"数値の形式が正しくありません", token.data()};
            return false;
        }
        const char* first = token.data();
        const char* last = first + token.size();
        if (token.find_first_of(".eE") == std::string_view::npos) {
            std::int64_t i;
            if (auto r = std::from_chars(first, last, i); r.ec == std::errc() && r.ptr == last)
                return out = Value(static_cast<long long>(i)), true;
            std::uint64_t u;
            if (auto r = std::from_chars(first, last, u); r.ec == std::errc() && r.ptr == last)
                return out = Value(static_cast<unsigned long long>(u)), true;
        }
        double v = 0;
        auto [ptr, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || ptr != last || !std::isfinite(v)) {
            failure = {"数値が扱える範囲を超えています", token.data()};
            return false;
        }
        out = Value(v);
        return true;
    }

    template <class V>
    bool buildArray(V& source, std::size_t depth, Value& out) {
        const char* start = tokenStart(source);
        if (tooDeep(depth, start)) return false;
        od::array array;
        if (source.get_array().get(array)) return fail("配列の形式が正しくありません", source);
        const std::size_t base = valueStack_.size();
        for (auto element : array) {
            od::value child;
            if (std::move(element).get(child)) {
                failure = {"配列の形式が正しくありません", nullptr};
                return false;
            }
            Value built;
            if (!build(child, depth + 1, built)) return false;
            valueStack_.push_back(std::move(built));
        }
        auto first = valueStack_.begin() + static_cast<std::ptrdiff_t>(base);
        out = Value::array(std::vector<Value>(std::make_move_iterator(first),
                                              std::make_move_iterator(valueStack_.end())));
        valueStack_.resize(base);
        return true;
    }

    template <class V>
    bool buildObject(V& source, std::size_t depth, Value& out) {
        const char* start = tokenStart(source);
        if (tooDeep(depth, start)) return false;
        od::object object;
        if (source.get_object().get(object)) return fail("オブジェクトの形式が正しくありません", source);
        const std::size_t base = memberStack_.size();
        // Where each key sits, once the object is past a few dozen keys; a short object is
        // searched directly, which is faster than any index.
        std::unordered_map<std::string_view, std::size_t> index;
        for (auto entry : object) {
            od::field field;
            if (std::move(entry).get(field)) {
                failure = {"オブジェクトの形式が正しくありません", nullptr};
                return false;
            }
            Value key;
            if (!buildKey(field, key)) return false;
            Value value;
            if (!build(field.value(), depth + 1, value)) return false;
            // A repeated key keeps its first place and takes the last value, as JavaScript does.
            Member* existing = nullptr;
            if (index.empty() && memberStack_.size() - base < kIndexFrom) {
                for (std::size_t i = base; i < memberStack_.size() && !existing; ++i)
                    if (memberStack_[i].key.str() == key.str()) existing = &memberStack_[i];
            } else {
                if (index.empty())
                    for (std::size_t i = base; i < memberStack_.size(); ++i) index.emplace(memberStack_[i].key.str(), i);
                // The key's text lives in the file buffer or the arena, as long as the parse.
                auto [place, added] = index.emplace(key.str(), memberStack_.size());
                if (!added) existing = &memberStack_[place->second];
            }
            if (existing) existing->value = std::move(value);
            else memberStack_.push_back({std::move(key), std::move(value)});
        }
        auto first = memberStack_.begin() + static_cast<std::ptrdiff_t>(base);
        out = Value::object(std::vector<Member>(std::make_move_iterator(first),
                                                std::make_move_iterator(memberStack_.end())));
        memberStack_.resize(base);
        return true;
    }

    bool buildKey(od::field& field, Value& key) {
        const char* body = field.key().raw();
        if (stringAt(body, key)) return true;
        failure = {"不正なエスケープ文字です", body};
        return false;
    }
};

Error describe(std::string_view text, std::size_t offset, const std::string& reason) {
    auto [line, column] = lineAndColumn(text, offset);
    return Error::parse("JSON を解析できません（" + std::to_string(line) + " 行 " + std::to_string(column) +
                            " 列）: " + reason,
                        line, column);
}

// Names the place of a refusal: the simple checker's finding when it has one, else the fast
// parser's own position.
Error locate(std::string_view text, const std::string& fallbackReason, const char* at) {
    SyntaxFault fault = findSyntaxFault(text);
    if (!fault.reason.empty()) return describe(text, fault.offset, fault.reason);
    std::size_t offset = at ? static_cast<std::size_t>(at - text.data()) : 0;
    return describe(text, offset, fallbackReason);
}

}  // namespace

Result<Value> parse(std::shared_ptr<const TextBuffer> text) {
    std::string_view view = text->text();
    // A text handed over whole (as readJsonFile does) is this parse's own to decode strings in.
    const bool ownText = text.use_count() == 1;
    od::parser parser;
    if (parser.allocate(view.size(), kMaxDepth + 2))
        return describe(view, 0, "メモリを確保できません");
    od::document doc;
    simdjson::padded_string_view padded(view.data(), view.size(), view.size() + TextBuffer::kPadding);
    if (auto error = parser.iterate(padded).get(doc))
        return locate(view, simdjson::error_message(error), nullptr);
    // A document that is a single scalar is read by the simple rules: the fast reader is
    // lenient about what follows a lone literal ("null3") and strict about white space after it.
    od::json_type type;
    if (doc.type().get(type) || (type != od::json_type::array && type != od::json_type::object)) {
        SyntaxFault fault = findSyntaxFault(view);
        if (!fault.reason.empty()) return describe(view, fault.offset, fault.reason);
        Builder builder(text, false);
        Value root;
        if (!builder.scalarDocument(view, root)) return describe(view, 0, builder.failure.reason);
        return root;
    }
    Builder builder(text, ownText);
    Value root;
    // The tree is made in one go and kept or dropped as a whole.
    BulkBuild bulk;
    if (!builder.build(doc, 0, root)) {
        builder.restoreText();
        return locate(view, builder.failure.reason, builder.failure.at);
    }
    // Anything after the value is refused; the cursor is in bounds only when something is left.
    const char* rest = nullptr;
    if (!doc.current_location().get(rest)) {
        builder.restoreText();
        return locate(view, "値の後に余分な文字があります", rest);
    }
    // Kept on the root for readers that must write a part back exactly as it stood.
    noteSource(root, std::move(text), builder.takeDecoded());
    return root;
}

Result<Value> parse(std::string_view text) { return parse(TextBuffer::copyOf(text)); }

Result<Value> readJsonFile(const std::string& path) {
    auto text = readTextFile(path);
    if (!text) return text.error();
    auto parsed = parse(std::move(text).value());
    if (!parsed) return parsed.error();
    return std::move(parsed).value();
}

}  // namespace quild::json
