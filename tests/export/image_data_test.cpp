/*
 * Checks that decodeImage accepts PNG and JPEG data only when it decodes to the last row,
 * returning the bytes and pixel size, and rejects truncated, damaged or header-only data. The
 * fixtures are held as base64 and turned into raw bytes by decodeBase64. They are then varied as
 * byte strings and re-encoded by a local encoder, because decodeImage takes base64 text.
 */
#include "export/docx/image_data.h"

#include <gtest/gtest.h>

#include <string>

using namespace quild::docx;

namespace {

// 1 x 1 PNG: signature, IHDR, one IDAT, IEND.
const std::string kPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg"
    "==";
// 12 x 8 grey baseline JPEG.
const std::string kJpeg =
    "/9j/4AAQSkZJRgABAQAAAQABAAD/"
    "2wBDABALDA4MChAODQ4SERATGCgaGBYWGDEjJR0oOjM9PDkzODdASFxOQERXRTc4UG1RV19iZ2hnPk1xeXBkeFxl"
    "Z2P/wAALCAAIAAwBAREA/8QAHwAAAQUBAQEBAQEAAAAAAAAAAAECAwQFBgcICQoL/"
    "8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJx"
    "FDKBkaEII0KxwRVS0fAkM2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eX"
    "qDhIWGh4iJipKTlJWWl5iZ"
    "mqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/9oACAEBAAA/"
    "AMKz0vp8tbEWl/IPlr//2Q==";

std::string bytesOf(const std::string& base64) {
    // value() throws rather than returning empty bytes when a fixture does not decode.
    return decodeBase64(base64).value();
}

// Standard base64 with '=' padding: each 3 bytes become 4 digits, taken from bits 23–18, 17–12,
// 11–6 and 5–0 of the 24-bit group.
std::string base64Of(const std::string& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Casting through unsigned char first keeps bytes of 0x80 and above from sign-extending
        // into the higher bits.
        unsigned v = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        // A short last group pads with '=': one remaining byte gives two digits and "==", and two
        // remaining bytes give three digits and "=".
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
    }
    return out;
}

}  // namespace

// A picture is placed only when it decodes to its last row: a valid signature and header are not
// enough, or Word shows a broken picture where the reader expects a figure.
TEST(ImageData, OnlyImagesThatDecodeWholeArePlaced) {
    // The cut cases follow the PNG layout: the first 33 bytes are the 8-byte signature and the
    // 25-byte header chunk, and the last 12 bytes are the end chunk, which carries no data.
    const std::string png = bytesOf(kPng), jpeg = bytesOf(kJpeg);
    std::string pngBadChecksum = png;
    // Flipping one bit keeps every length and marker in place, so the file can only be rejected by
    // decoding its contents.
    pngBadChecksum[45] = static_cast<char>(pngBadChecksum[45] ^ 0x20);  // inside the pixel data
    struct Case {
        const char* name;
        std::string bytes;
        bool placed;
        std::uint32_t width, height;
    } cases[] = {
        {"PNG", png, true, 1, 1},
        {"PNG whose end chunk is cut off: every row is there", png.substr(0, png.size() - 12), true,
         1, 1},
        {"PNG cut inside its pixel data", png.substr(0, 45), false, 0, 0},
        {"PNG signature and header only", png.substr(0, 33), false, 0, 0},
        {"PNG with a damaged pixel chunk", pngBadChecksum, false, 0, 0},
        {"JPEG", jpeg, true, 12, 8},
        {"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2), false, 0, 0},
        // libjpeg runs out of data inside the scan: it cannot tell this from a file cut short.
        {"JPEG without its end marker", jpeg.substr(0, jpeg.size() - 2), false, 0, 0},
        {"JPEG signature then zeros", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(60, '\0'),
         false, 0, 0},
        {"JPEG header and frame without a scan",
         std::string("\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x50\x00\x78\x01\x01\x11\x00\xFF\xD9", 17),
         false, 0, 0},
        {"zeros", std::string(64, '\0'), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case goes through base64Of, so the decoder's own base64 step runs on each byte
        // string.
        const std::optional<DecodedImage> image = decodeImage(base64Of(c.bytes));
        ASSERT_EQ(image.has_value(), c.placed);
        if (!image) continue;
        // A placed image carries the input bytes unchanged, so the PNG without its end chunk is
        // embedded as cut, not repaired.
        EXPECT_EQ(image->bytes, c.bytes);
        EXPECT_EQ(image->info.width, c.width);
        EXPECT_EQ(image->info.height, c.height);
    }
}
