#include "core/json/parse.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <unordered_set>

#include "core/json/scan.h"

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

class Builder {
public:
    explicit Builder(std::shared_ptr<const TextBuffer> text) : text_(std::move(text)) {}

    BuildFailure failure;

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

    // A string borrows its bytes from the buffer when the text holds no escape.
    template <class V>
    bool buildString(V& source, Value& out) {
        const char* start = tokenStart(source);
        if (!start) return fail("文字列の形式が正しくありません", source);
        const char* body = start + 1;
        std::size_t remaining = static_cast<std::size_t>(text_->data() + text_->size() - body);
        std::size_t end = scan::findQuoteOrBackslash(body, remaining);
        if (end < remaining && body[end] == '"') {
            od::raw_json_string raw;
            if (source.get_raw_json_string().get(raw)) return fail("文字列の形式が正しくありません", source);
            out = Value::borrowedString(std::string_view(body, end), text_);
            return true;
        }
        std::string_view unescaped;
        if (source.get_string().get(unescaped)) {
            failure = {"不正なエスケープ文字です", start};
            return false;
        }
        out = Value(std::string(unescaped));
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
        // Integers beyond 64 bits read as double, as a JavaScript reader would; the token must
        // still be a well-formed JSON number.
        if (!isJsonNumberToken(token)) {
            failure = {"数値の形式が正しくありません", token.data()};
            return false;
        }
        double v = 0;
        auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
        if (ec != std::errc() || ptr != token.data() + token.size() || !std::isfinite(v)) {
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
        std::vector<Value> items;
        for (auto element : array) {
            od::value child;
            if (std::move(element).get(child)) {
                failure = {"配列の形式が正しくありません", nullptr};
                return false;
            }
            Value built;
            if (!build(child, depth + 1, built)) return false;
            items.push_back(std::move(built));
        }
        out = Value::array(std::move(items));
        return true;
    }

    template <class V>
    bool buildObject(V& source, std::size_t depth, Value& out) {
        const char* start = tokenStart(source);
        if (tooDeep(depth, start)) return false;
        od::object object;
        if (source.get_object().get(object)) return fail("オブジェクトの形式が正しくありません", source);
        std::vector<Member> members;
        std::unordered_set<std::string_view> seen;  // only for large objects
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
            if (members.size() < 16) {
                for (Member& m : members)
                    if (m.key.str() == key.str()) existing = &m;
            } else {
                if (seen.empty())
                    for (Member& m : members) seen.insert(m.key.str());
                if (!seen.insert(key.str()).second)
                    for (Member& m : members)
                        if (m.key.str() == key.str()) existing = &m;
            }
            if (existing) existing->value = std::move(value);
            else members.push_back({std::move(key), std::move(value)});
        }
        out = Value::object(std::move(members));
        return true;
    }

    bool buildKey(od::field& field, Value& key) {
        const char* body = field.key().raw();
        std::size_t remaining = static_cast<std::size_t>(text_->data() + text_->size() - body);
        std::size_t end = scan::findQuoteOrBackslash(body, remaining);
        if (end < remaining && body[end] == '"') {
            key = Value::borrowedString(std::string_view(body, end), text_);
            return true;
        }
        std::string_view unescaped;
        if (field.unescaped_key().get(unescaped)) {
            failure = {"不正なエスケープ文字です", body};
            return false;
        }
        key = Value(std::string(unescaped));
        return true;
    }
};

ParseError describe(std::string_view text, std::size_t offset, const std::string& reason) {
    auto [line, column] = lineAndColumn(text, offset);
    return {"JSON を解析できません（" + std::to_string(line) + " 行 " + std::to_string(column) +
                " 列）: " + reason,
            line, column};
}

// Names the place of a refusal: the simple checker's finding when it has one, else the fast
// parser's own position.
ParseError locate(std::string_view text, const std::string& fallbackReason, const char* at) {
    SyntaxFault fault = findSyntaxFault(text);
    if (!fault.reason.empty()) return describe(text, fault.offset, fault.reason);
    std::size_t offset = at ? static_cast<std::size_t>(at - text.data()) : 0;
    return describe(text, offset, fallbackReason);
}

}  // namespace

Result<Value, ParseError> parse(std::shared_ptr<const TextBuffer> text) {
    std::string_view view = text->text();
    od::parser parser;
    if (parser.allocate(view.size(), kMaxDepth + 2))
        return describe(view, 0, "メモリを確保できません");
    od::document doc;
    simdjson::padded_string_view padded(view.data(), view.size(), view.size() + TextBuffer::kPadding);
    if (auto error = parser.iterate(padded).get(doc))
        return locate(view, simdjson::error_message(error), nullptr);
    // A scalar document's token runs to the next token: what follows it must be white space.
    std::string_view scalarToken;
    od::json_type type;
    if (!doc.type().get(type) && type != od::json_type::array && type != od::json_type::object)
        scalarToken = tokenOf(doc);
    Builder builder(text);
    Value root;
    if (!builder.build(doc, 0, root)) return locate(view, builder.failure.reason, builder.failure.at);
    if (!scalarToken.empty()) {
        const char* end = scalarToken.data() + scalarToken.size();
        if (end != view.data() + view.size()) return locate(view, "値の後に余分な文字があります", end);
        return root;
    }
    // Anything after the value is refused; the cursor is in bounds only when something is left.
    const char* rest = nullptr;
    if (!doc.current_location().get(rest)) return locate(view, "値の後に余分な文字があります", rest);
    return root;
}

Result<Value, ParseError> parse(std::string_view text) { return parse(TextBuffer::copyOf(text)); }

Result<Value> readJsonFile(const std::string& path) {
    auto text = readTextFile(path);
    if (!text) return text.error();
    auto parsed = parse(std::move(text).value());
    if (!parsed) return Error{parsed.error().message};
    return std::move(parsed).value();
}

}  // namespace quild::json
