/*
 * Turns a figure's stored text into image bytes and checks them. figureImageText picks the Base64
 * payload, decodeBase64 turns it into bytes, and probeImage recognises PNG or JPEG and reads the
 * pixel size from the header. decodeImage then runs the full decoder, so only an image that
 * decodes whole is placed, and the decoder's size replaces the header's. figureImageReadable asks
 * the same question without keeping the bytes.
 */
#include "export/docx/image_data.h"

#include <algorithm>
#include <array>
#include <utility>

#include "export/docx/image_decode.h"

namespace quild::docx {

namespace {

// Table markers: white space is skipped and anything outside both alphabets is bad; '=' is handled
// before the table is consulted.
constexpr signed char kSkip = -2;
constexpr signed char kBad = -1;

constexpr std::array<signed char, 256> makeTable() {
    std::array<signed char, 256> t{};
    for (auto& v : t) v = kBad;
    for (int i = 0; i < 26; ++i) {
        t['A' + i] = static_cast<signed char>(i);
        t['a' + i] = static_cast<signed char>(26 + i);
    }
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<signed char>(52 + i);
    // The standard and URL-safe characters map to the same values, so text that mixes them decodes
    // as well.
    t['+'] = t['-'] = 62;
    t['/'] = t['_'] = 63;
    t[' '] = t['\t'] = t['\n'] = t['\r'] = kSkip;
    return t;
}
constexpr auto kTable = makeTable();

std::uint32_t be16(const unsigned char* p) { return (std::uint32_t(p[0]) << 8) | p[1]; }
std::uint32_t be32(const unsigned char* p) { return (be16(p) << 16) | be16(p + 2); }

}  // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
    std::string out;
    // Upper bound on the output: at most three bytes per four characters, plus three for a final
    // partial group.
    out.resize(text.size() / 4 * 3 + 3);
    char* o = out.data();
    std::uint32_t acc = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (unsigned char c : text) {
        if (c == '=') {
            ++padding;
            continue;
        }
        const signed char v = kTable[c];
        if (v == kSkip) continue;
        if (v == kBad || padding) return std::nullopt;  // data after padding is not Base64 either
        // Each character adds six bits, and a byte goes out whenever eight are available: four
        // characters give 24 bits and three bytes, three give two bytes and two unused bits, and
        // five leave six bits, which is refused below.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *o++ = static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // Six leftover bits cannot hold a byte: the text was cut inside a group.
    if (bits >= 6 || padding > 2) return std::nullopt;
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

std::optional<ImageInfo> probeImage(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A PNG's first chunk must be IHDR, with width and height big-endian at offsets 16 and 20; a
    // shorter file is still PNG, with size 0.
    if (n >= 8 && std::equal(kPng, kPng + 8, p)) {
        ImageInfo info{ImageFormat::Png};
        if (n >= 24 && std::string_view(bytes.data() + 12, 4) == "IHDR") {
            info.width = be32(p + 16);
            info.height = be32(p + 20);
        }
        return info;
    }
    if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) {
        ImageInfo info{ImageFormat::Jpeg};
        // Walk the marker segments up to the first start-of-frame.
        std::size_t i = 2;
        // Each segment is 0xFF, a marker byte and, for most markers, a two-byte big-endian length
        // that counts itself.
        while (i + 4 <= n) {
            if (p[i] != 0xFF) break;
            const unsigned char marker = p[i + 1];
            if (marker == 0xFF) {  // fill byte
                ++i;
                continue;
            }
            // Standalone markers carry no length: skip just the two marker bytes.
            if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                i += 2;
                continue;
            }
            if (marker == 0xD9 || marker == 0xDA) break;  // end of image, start of scan
            const std::size_t length = be16(p + i + 2);
            // Start-of-frame markers span C0 to CF, but C4, C8 and CC in that range belong to
            // other segments.
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                               marker != 0xC8 && marker != 0xCC;
            // After the length comes one precision byte, then height and width, two bytes each.
            if (frame && i + 9 <= n) {
                info.height = be16(p + i + 5);
                info.width = be16(p + i + 7);
                break;
            }
            // A length under 2 would not carry i past its own bytes, so stop instead of
            // misreading.
            if (length < 2) break;
            i += 2 + length;
        }
        // A JPEG with no readable frame header is still reported, with size 0.
        return info;
    }
    return std::nullopt;
}

std::string_view figureImageText(const json::Value& figure) {
    std::string mime(figure["mime"].str());
    for (char& c : mime)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Only PNG and JPEG types, compared in lower case, are accepted; any other mime gives empty
    // text.
    if (mime != "image/png" && mime != "image/jpeg" && mime != "image/jpg" && mime != "image/pjpeg") return {};
    std::string_view data = figure["data"].str();
    if (data.rfind("data:", 0) == 0) {
        const std::size_t comma = data.find(',');
        // A data URL without a comma has no payload.
        data = comma == std::string_view::npos ? std::string_view() : data.substr(comma + 1);
    }
    return data;
}

std::optional<DecodedImage> decodeImage(std::string_view base64) {
    std::optional<std::string> bytes = decodeBase64(base64);
    if (!bytes) return std::nullopt;
    std::optional<ImageInfo> info = probeImage(*bytes);
    if (!info) return std::nullopt;
    // A header alone is no picture: the whole image must decode, or Word shows a broken one.
    const std::optional<DecodedSize> decoded = info->format == ImageFormat::Png ? decodePng(*bytes) : decodeJpeg(*bytes);
    if (!decoded) return std::nullopt;
    // The decoder's size replaces the header's, which probeImage may have left at 0.
    info->width = decoded->width;
    info->height = decoded->height;
    return DecodedImage{std::move(*bytes), *info};
}

bool figureImageReadable(const json::Value& figure) {
    const std::string_view text = figureImageText(figure);
    // Decodes the whole image just to answer, then throws the bytes away.
    return !text.empty() && decodeImage(text).has_value();
}

}  // namespace quild::docx
