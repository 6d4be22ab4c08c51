/*
 * Filters and escapes UTF-8 text for XML 1.0 and turns run text into Word run content.
 * appendEscaped walks the bytes once, copying stretches of acceptable bytes in bulk and flushing
 * them before each escape or drop. allowedSequence judges each non-ASCII sequence, and skipLength
 * decides how much of a rejected one to drop. appendRunContent cuts text at tabs and line breaks
 * and passes each piece to appendXmlText.
 */
#include "export/docx/xml_text.h"

#include <cstdint>

namespace quild::docx {

namespace {

// Length of the well-formed UTF-8 sequence at `p` whose code point XML 1.0 allows, or 0 when the
// sequence is ill-formed or names a character XML forbids (surrogates, U+FFFE, U+FFFF).
std::size_t allowedSequence(const unsigned char* p, const unsigned char* end) {
    const unsigned char b0 = p[0];
    auto cont = [&](std::size_t i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    // C0 and C1 are left out of the two-byte leads because they can only encode overlong forms.
    if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        // For example, ED A0 80 decodes to D800 and is dropped as a surrogate.
        const std::uint32_t cp = ((b0 & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        if (cp < 0x800) return 0;                    // overlong
        if (cp >= 0xD800 && cp <= 0xDFFF) return 0;  // surrogate
        if (cp == 0xFFFE || cp == 0xFFFF) return 0;
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        const std::uint32_t cp = ((b0 & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) |
                                 ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        // F0 leads can still be overlong and F4 leads can exceed U+10FFFF; both are rejected here.
        if (cp < 0x10000 || cp > 0x10FFFF) return 0;
        return 4;
    }
    return 0;
}

// Lead byte of a sequence, or a byte that cannot be one: how far to skip over garbage.
std::size_t skipLength(const unsigned char* p, const unsigned char* end) {
    // The lead byte plus at most three continuation bytes after it: 80 80 80 80 80 is dropped as
    // 80 80 80 80 and then 80.
    std::size_t n = 1;
    while (p + n < end && (p[n] & 0xC0) == 0x80 && n < 4) ++n;
    return n;
}

template <bool Attribute>
void appendEscaped(std::string& out, std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    const auto* plain = p;  // start of the run of bytes that need no attention
    auto flush = [&](const unsigned char* upTo) {
        if (upTo > plain) out.append(reinterpret_cast<const char*>(plain), upTo - plain);
    };
    while (p < end) {
        const unsigned char c = *p;
        // Printable ASCII other than the four special characters stays in the pending plain
        // stretch.
        if (c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>' && c != '"') {
            ++p;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t n = allowedSequence(p, end);
            if (n) {
                p += n;
                continue;
            }
            // The pending stretch is written before the skip, so the rejected bytes are simply
            // left out.
            flush(p);
            p += skipLength(p, end);
            plain = p;
            continue;
        }
        flush(p);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            // Outside attributes, the quote and the three whitespace controls are written as they
            // are.
            case '"': out += Attribute ? "&quot;" : "\""; break;
            case '\t': out += Attribute ? "&#9;" : "\t"; break;
            case '\n': out += Attribute ? "&#10;" : "\n"; break;
            case '\r': out += Attribute ? "&#13;" : "\r"; break;
            default: break;  // other control characters are not allowed in XML 1.0
        }
        ++p;
        plain = p;
    }
    flush(p);
}

}  // namespace

void appendXmlText(std::string& out, std::string_view text) { appendEscaped<false>(out, text); }

void appendXmlAttribute(std::string& out, std::string_view text) {
    appendEscaped<true>(out, text);
}

void appendRunContent(std::string& out, std::string_view text) {
    std::size_t start = 0;
    const std::size_t n = text.size();
    auto piece = [&](std::size_t upTo) {
        if (upTo > start) {
            out += "<w:t xml:space=\"preserve\">";
            appendXmlText(out, text.substr(start, upTo - start));
            out += "</w:t>";
        }
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c != '\t' && c != '\n' && c != '\r') continue;
        piece(i);
        if (c == '\t') {
            out += "<w:tab/>";
        } else {
            out += "<w:br/>";
            // CR LF gives one w:br because the LF is consumed with the CR. For example,
            // "a\r\nb\tc" gives w:t a, w:br, w:t b, w:tab, w:t c.
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        }
        start = i + 1;
    }
    // This writes the text after the last tab or break, and nothing when the text ends with one.
    piece(n);
}

}  // namespace quild::docx
