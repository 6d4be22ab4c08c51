// A plain, iterative JSON checker that finds where a text goes wrong. It only runs after the fast
// parser has refused a text, so it is written for clarity, not speed.
#include <cctype>
#include <string>
#include <vector>

#include "core/json/parse.h"

namespace quild::json {

namespace {

// Walks the text once with one cursor `i`; every method returns false on the first error, after
// `fail` has stored where and why, and each caller then returns at once, so `fault` holds only
// that first error.
struct Checker {
    std::string_view s;
    std::size_t maxDepth;
    std::size_t i = 0;
    SyntaxFault fault;

    // Records the current cursor as the fault offset; returning false lets callers write `return
    // fail(...)`.
    bool fail(std::string reason) {
        fault = {i, std::move(reason)};
        return false;
    }
    void skipSpace() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    }
    bool atEnd() const { return i >= s.size(); }

    bool literal(std::string_view word) {
        // `substr` clamps at the end of the text, so a cut-off word such as "tru" fails the
        // comparison instead of reading past the end.
        if (s.substr(i, word.size()) != word) return fail("予期しない文字があります");
        i += word.size();
        return true;
    }

    // Expects `s[i]` to be the opening quote; on success the cursor ends just past the closing
    // quote.
    bool string() {
        ++i;  // opening quote
        while (i < s.size()) {
            auto c = static_cast<unsigned char>(s[i]);
            if (c == '"') {
                ++i;
                return true;
            }
            if (c < 0x20) return fail("文字列に制御文字がそのまま含まれています");
            if (c == '\\') {
                ++i;
                // A backslash as the last byte falls through to the unclosed-string fault.
                if (atEnd()) break;
                char e = s[i];
                if (e == 'u') {
                    for (int k = 1; k <= 4; ++k) {
                        if (i + k >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + k]))) {
                            // Moves the cursor onto the first byte that is missing or not a hex
                            // digit, so the fault points at it rather than at the backslash.
                            i += k;
                            return fail("\\u の後に 16 進数 4 桁がありません");
                        }
                    }
                    // Skips the 'u' and its four digits; other escapes are skipped one byte by the
                    // `++i` below.
                    i += 5;
                    continue;
                }
                if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos)
                    return fail("不正なエスケープ文字です");
            }
            ++i;
        }
        return fail("文字列が閉じられていません");
    }

    bool digits() {
        std::size_t start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        return i > start;
    }

    // Expects `s[i]` to be '-' or a digit. A leading zero is taken alone, so in "01" the '1' is
    // left and then fails in `document` as text after the value.
    bool number() {
        if (s[i] == '-') ++i;
        if (i < s.size() && s[i] == '0') {
            ++i;
        } else if (!digits()) {
            return fail("数値の形式が正しくありません");
        }
        if (i < s.size() && s[i] == '.') {
            ++i;
            if (!digits()) return fail("数値の形式が正しくありません");
        }
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            ++i;
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
            if (!digits()) return fail("数値の形式が正しくありません");
        }
        return true;
    }

    // Containers are tracked on an explicit stack, so deep input cannot exhaust the call stack.
    bool document() {
        // Holds the opening bracket of each open container, innermost last. The depth limit is
        // checked before a push, so with `maxDepth` 0 any array or object fails.
        std::vector<char> stack;
        skipSpace();
        if (atEnd()) return fail("内容がありません");
        for (;;) {
            // A value is expected here.
            skipSpace();
            if (atEnd()) return fail("テキストが途中で終わっています");
            char c = s[i];
            // Set when a non-empty container was entered: the loop then returns to read its first
            // value (an object's first key already read) instead of looking for a separator.
            bool opened = false;
            if (c == '{' || c == '[') {
                if (stack.size() >= maxDepth)
                    return fail("入れ子が深すぎます（上限 " + std::to_string(maxDepth) + " 段）");
                stack.push_back(c);
                ++i;
                skipSpace();
                if (atEnd()) return fail("テキストが途中で終わっています");
                // An empty container is popped at once and handled as a finished value.
                if ((c == '{' && s[i] == '}') || (c == '[' && s[i] == ']')) {
                    stack.pop_back();
                    ++i;
                } else if (c == '{') {
                    if (!key()) return false;
                    opened = true;
                } else {
                    opened = true;
                }
            } else if (c == '"') {
                if (!string()) return false;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                if (!number()) return false;
            } else if (c == 't') {
                if (!literal("true")) return false;
            } else if (c == 'f') {
                if (!literal("false")) return false;
            } else if (c == 'n') {
                if (!literal("null")) return false;
            } else {
                return fail("予期しない文字があります");
            }
            if (opened) continue;
            // After a value: a separator, a closing bracket or the end.
            for (;;) {
                skipSpace();
                if (stack.empty()) {
                    if (!atEnd()) return fail("値の後に余分な文字があります");
                    return true;
                }
                if (atEnd()) return fail("テキストが途中で終わっています");
                char top = stack.back();
                if (s[i] == ',') {
                    ++i;
                    // After a comma inside an object the next key and colon are read here. A
                    // trailing comma, as in "[1,]", fails at the ']' because it cannot start a
                    // value.
                    if (top == '{') {
                        skipSpace();
                        if (!key()) return false;
                    }
                    break;
                }
                if ((top == '{' && s[i] == '}') || (top == '[' && s[i] == ']')) {
                    stack.pop_back();
                    ++i;
                    continue;
                }
                return fail(top == '{' ? "「,」か「}」が必要です" : "「,」か「]」が必要です");
            }
        }
    }

    // Leaves the cursor just past the colon, where the member's value must start.
    bool key() {
        skipSpace();
        if (atEnd()) return fail("テキストが途中で終わっています");
        if (s[i] != '"') return fail("キーは文字列で書く必要があります");
        if (!string()) return false;
        skipSpace();
        if (atEnd()) return fail("テキストが途中で終わっています");
        if (s[i] != ':') return fail("「:」が必要です");
        ++i;
        return true;
    }
};

}  // namespace

SyntaxFault findSyntaxFault(std::string_view text, std::size_t maxDepth) {
    Checker checker{text, maxDepth, 0, {}};
    // The result is not needed: `fault` stays as constructed when the text is well formed.
    checker.document();
    return checker.fault;
}

std::pair<std::size_t, std::size_t> lineAndColumn(std::string_view text, std::size_t offset) {
    if (offset > text.size()) offset = text.size();
    std::size_t line = 1, column = 1;
    for (std::size_t k = 0; k < offset; ++k) {
        auto c = static_cast<unsigned char>(text[k]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;  // count characters, not continuation bytes
        }
    }
    return {line, column};
}

}  // namespace quild::json
