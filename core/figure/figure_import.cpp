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
