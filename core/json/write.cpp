/*
 * Turns Value trees into text. A Writer gathers bytes in a 64 KiB buffer and hands them to a
 * ByteSink. After a sink write fails, the Writer accepts further calls but writes nothing, and
 * finish() reports the failure after a last flush. Two recursive walkers sit on top of it:
 * filePretty keeps insertion order and indents by depth, and compactSorted writes no white space
 * and orders keys by their bytes. Each public entry point makes one Writer, walks the value, then
 * calls finish().
 */
#include "core/json/write.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "core/json/scan.h"

namespace quild::json {

// Integer kinds print exactly. to_chars without a precision gives the shortest text that reads
// back as the same double. Non-numbers and non-finite doubles become "null".
std::string numberText(const Value& number) {
    char buf[64];
    switch (number.kind()) {
    case Kind::Int: {
        auto r = std::to_chars(buf, buf + sizeof buf, number.int64());
        return std::string(buf, r.ptr);
    }
    case Kind::UInt: {
        auto r = std::to_chars(buf, buf + sizeof buf, number.uint64());
        return std::string(buf, r.ptr);
    }
    case Kind::Double: break;
    default: return "null";
    }
    double d = number.number();
    if (!std::isfinite(d)) return "null";  // as JSON writers of JavaScript do
    if (d == 0) return "0";                // also -0
    double magnitude = std::fabs(d);
    // Example: 1.5e-7 comes out of to_chars as "1.5e-07". It splits into mantissa "1.5", sign '-'
    // and digits "07", and the leading zero is dropped, giving "1.5e-7".
    if (magnitude >= 1e21 || magnitude < 1e-6) {
        // Exponent form: "1.5e-7", "1e+21" (no leading zeros in the exponent, sign always).
        auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
        std::string text(buf, r.ptr);
        auto e = text.find('e');
        std::string mantissa = text.substr(0, e);
        char sign = text[e + 1];
        std::string digits = text.substr(e + 2);
        // The min with size()-1 keeps at least the last digit, so an all-zero exponent still
        // leaves "0".
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        return mantissa + "e" + sign + digits;
    }
    // Within [1e-6, 1e21) fixed notation never needs an exponent: 1e20 prints as
    // "100000000000000000000".
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

namespace {

class Writer {
public:
    explicit Writer(ByteSink& sink) : sink_(sink) {}

    bool finish() {
        flush();
        return ok_;
    }

    void put(char c) {
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = c;
    }

    // A run that does not fit forces a flush first. If it is at least half the buffer (32 KiB), it
    // goes straight to the sink. Any shorter run fits the emptied buffer. Example: 30000 bytes
    // held and 40000 arriving gives a flush, then one direct write.
    void put(std::string_view bytes) {
        if (bytes.size() > sizeof buffer_ - used_) {
            flush();
            if (bytes.size() >= sizeof buffer_ / 2) {
                // Long runs (image data) go to the sink directly.
                if (ok_) ok_ = sink_.write(bytes);
                return;
            }
        }
        std::copy(bytes.begin(), bytes.end(), buffer_ + used_);
        used_ += bytes.size();
    }

    // Two spaces per level, taken in runs of at most 256 from one shared string. Depth 200 gives
    // 400 spaces, written as 256 + 144.
    void indent(std::size_t depth) {
        static const std::string spaces(256, ' ');
        std::size_t n = depth * 2;
        while (n > 0) {
            std::size_t run = std::min(n, spaces.size());
            put(std::string_view(spaces.data(), run));
            n -= run;
        }
    }

    void string(std::string_view s) {
        static const char* const hex = "0123456789abcdef";
        put('"');
        while (!s.empty()) {
            std::size_t run = scan::findEscapeNeeded(s.data(), s.size());
            put(s.substr(0, run));
            if (run == s.size()) break;
            auto c = static_cast<unsigned char>(s[run]);
            switch (c) {
            case '"': put("\\\""); break;
            case '\\': put("\\\\"); break;
            case '\b': put("\\b"); break;
            case '\f': put("\\f"); break;
            case '\n': put("\\n"); break;
            case '\r': put("\\r"); break;
            case '\t': put("\\t"); break;
            default: {
                char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                put(std::string_view(u, 6));
            }
            }
            s.remove_prefix(run + 1);
        }
        put('"');
    }

    void scalar(const Value& v) {
        switch (v.kind()) {
        case Kind::Null: put("null"); break;
        case Kind::Bool: put(v.boolean() ? "true" : "false"); break;
        case Kind::String: string(v.str()); break;
        default: put(numberText(v));
        }
    }

private:
    // Once ok_ is false the buffer is still emptied, so later output is discarded rather than
    // piling up.
    void flush() {
        if (used_ && ok_) ok_ = sink_.write(std::string_view(buffer_, used_));
        used_ = 0;
    }

    ByteSink& sink_;
    // The entry points make each Writer with make_unique, keeping these 64 KiB off the stack.
    char buffer_[1 << 16];
    std::size_t used_ = 0;
    bool ok_ = true;
};

// The caller writes the indentation before the value. Only inner lines and the closing bracket are
// indented here, at depth + 1 and depth.
void filePretty(Writer& w, const Value& v, std::size_t depth) {
    if (v.isArray()) {
        auto items = v.items();
        if (items.empty()) return w.put("[]");
        w.put("[\n");
        for (std::size_t i = 0; i < items.size(); ++i) {
            w.indent(depth + 1);
            filePretty(w, items[i], depth + 1);
            w.put(i + 1 < items.size() ? ",\n" : "\n");
        }
        w.indent(depth);
        w.put(']');
    } else if (v.isObject()) {
        auto members = v.members();
        if (members.empty()) return w.put("{}");
        w.put("{\n");
        for (std::size_t i = 0; i < members.size(); ++i) {
            w.indent(depth + 1);
            w.string(members[i].key.str());
            w.put(": ");
            filePretty(w, members[i].value, depth + 1);
            w.put(i + 1 < members.size() ? ",\n" : "\n");
        }
        w.indent(depth);
        w.put('}');
    } else {
        w.scalar(v);
    }
}

void compactSorted(Writer& w, const Value& v) {
    if (v.isArray()) {
        w.put('[');
        bool first = true;
        for (const Value& item : v.items()) {
            if (!first) w.put(',');
            first = false;
            compactSorted(w, item);
        }
        w.put(']');
    } else if (v.isObject()) {
        // Members are sorted through pointers, so no key or value is copied. Keys are unique
        // within an object, so there are no ties to order.
        std::vector<const Member*> order;
        order.reserve(v.members().size());
        for (const Member& m : v.members()) order.push_back(&m);
        // string_view compares as unsigned bytes, which is UTF-8 code point order.
        std::sort(order.begin(), order.end(),
                  [](const Member* a, const Member* b) { return a->key.str() < b->key.str(); });
        w.put('{');
        bool first = true;
        for (const Member* m : order) {
            if (!first) w.put(',');
            first = false;
            w.string(m->key.str());
            w.put(':');
            compactSorted(w, m->value);
        }
        w.put('}');
    } else {
        w.scalar(v);
    }
}

}  // namespace

bool writeFileForm(const Value& value, ByteSink& sink) {
    auto w = std::make_unique<Writer>(sink);
    filePretty(*w, value, 0);
    // Only the whole-document form ends with a line feed; writeFileFormAt leaves it out.
    w->put('\n');
    return w->finish();
}

bool writeFileFormAt(const Value& value, std::size_t depth, ByteSink& sink) {
    auto w = std::make_unique<Writer>(sink);
    filePretty(*w, value, depth);
    return w->finish();
}

std::string fileFormText(const Value& value) {
    StringSink sink;
    // The result is ignored because StringSink::write always answers true.
    writeFileForm(value, sink);
    return std::move(sink.text);
}

bool writeCompactSorted(const Value& value, ByteSink& sink) {
    auto w = std::make_unique<Writer>(sink);
    compactSorted(*w, value);
    return w->finish();
}

std::string compactSortedText(const Value& value) {
    StringSink sink;
    writeCompactSorted(value, sink);
    return std::move(sink.text);
}

}  // namespace quild::json
