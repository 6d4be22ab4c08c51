#include "core/figure/figure_import.h"

#include <algorithm>
#include <cmath>

namespace quild {

namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// To the nearest whole number, halves up.
std::int64_t roundHalfUp(double x) {
    const double down = std::floor(x);
    return static_cast<std::int64_t>(x - down >= 0.5 ? down + 1 : down);
}

}  // namespace

std::string imageTypeFromPath(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    std::string extension(dot == std::string_view::npos ? path : path.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(), asciiLower);
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "gif" || extension == "bmp" || extension == "webp") return "image/" + extension;
    return "image/png";
}

std::string fileBaseName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only a last extension of at least one character goes: "name." keeps its dot.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos && dot + 1 < name.size()) name = name.substr(0, dot);
    return std::string(name);
}

PixelSize storedFigureSize(PixelSize decoded) {
    const std::int64_t w = std::max<std::int64_t>(decoded.width, 1);
    const std::int64_t h = std::max<std::int64_t>(decoded.height, 1);
    const std::int64_t longer = std::max(w, h);
    if (longer <= kFigureMaxSide) return {w, h};
    const double scale = static_cast<double>(kFigureMaxSide) / static_cast<double>(longer);
    return {std::max<std::int64_t>(1, roundHalfUp(static_cast<double>(w) * scale)),
            std::max<std::int64_t>(1, roundHalfUp(static_cast<double>(h) * scale))};
}

std::string imageTooLargeMessage(PixelSize size) {
    return "画像が大きすぎます（" + std::to_string(size.width) + " × " + std::to_string(size.height) + " ピクセル）。";
}

namespace {

constexpr unsigned char kMarkerPrefix = 0xFF;
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;

bool isRestartMarker(unsigned char code) { return code >= 0xD0 && code <= 0xD7; }

// Markers that stand alone, without a length and a segment after them.
bool isStandaloneMarker(unsigned char code) { return isRestartMarker(code) || code == 0x01; }

}  // namespace

std::optional<std::size_t> jpegImageLength(std::string_view bytes) {
    const std::size_t n = bytes.size();
    auto at = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (n < 2 || at(0) != kMarkerPrefix || at(1) != kStartOfImage) return std::nullopt;
    std::size_t i = 2;
    bool inScan = false;
    while (i < n) {
        // The next marker: 0xFF, any fill bytes 0xFF, then a code other than 0x00. In a scan's coded
        // data 0xFF 0x00 stands for the byte 0xFF and a restart marker continues the scan; between
        // segments stray bytes are skipped, as decoders do.
        i = bytes.find(static_cast<char>(kMarkerPrefix), i);
        if (i == std::string_view::npos) return std::nullopt;
        while (i < n && at(i) == kMarkerPrefix) ++i;
        if (i >= n) return std::nullopt;
        const unsigned char code = at(i++);
        if (code == 0x00 || (inScan && isRestartMarker(code))) continue;
        inScan = false;
        if (code == kEndOfImage) return i;
        if (code == kStartOfImage) return std::nullopt;  // a second image begins before the first ended
        if (isStandaloneMarker(code)) continue;
        if (n - i < 2) return std::nullopt;
        const std::size_t length = (std::size_t(at(i)) << 8) | at(i + 1);
        if (length < 2 || n - i < length) return std::nullopt;
        i += length;
        inScan = code == kStartOfScan;
    }
    return std::nullopt;
}

std::string_view storedFigureType(std::string_view inputType) {
    return inputType == "image/jpeg" ? "image/jpeg" : "image/png";
}

std::optional<std::string> clipboardImageType(std::span<const std::string> offered) {
    if (std::find(offered.begin(), offered.end(), "text/html") != offered.end()) return std::nullopt;
    for (const std::string& type : offered)
        if (type.starts_with("image/")) return type;
    return std::nullopt;
}

Value importedFigure(const EncodedFigure& image, std::string_view caption) {
    return Value::object({
        {Value("figure_no"), Value("")},
        {Value("caption"), Value(caption)},
        {Value("mime"), Value(image.mime)},
        {Value("data"), image.data},
        {Value("intrinsic_w"), Value(static_cast<long long>(image.size.width))},
        {Value("intrinsic_h"), Value(static_cast<long long>(image.size.height))},
    });
}

}  // namespace quild
