#pragma once
// Figures as the editor stores them: Base64 text of PNG or JPEG bytes. The stored size may be
// missing or wrong in a hand-edited file, so the pixel size can also be read from the image itself.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.h"

namespace quild::docx {

// Decodes standard or URL-safe Base64; white space is skipped and padding is optional. None for
// anything else (a stray character, a lone trailing character).
std::optional<std::string> decodeBase64(std::string_view text);

enum class ImageFormat { Png, Jpeg };

struct ImageInfo {
    ImageFormat format;
    std::uint32_t width = 0;   // pixels; 0 when the header does not tell
    std::uint32_t height = 0;
};

// Recognises PNG and JPEG by their signatures and reads the pixel size from the header (PNG IHDR,
// JPEG start-of-frame). None for any other bytes.
std::optional<ImageInfo> probeImage(std::string_view bytes);

// ---- figures --------------------------------------------------------------------------------------

// The Base64 text of a figure the export can place: its "mime" names PNG or JPEG, and the text is
// its "data" (after the comma of a "data:" URL). Empty for another type or no data.
std::string_view figureImageText(const json::Value& figure);

struct DecodedImage {
    std::string bytes;
    ImageInfo info;
};
// The bytes and pixel size of Base64 text holding a PNG or JPEG that decodes whole; none for
// anything else (a file cut short, zeros behind a signature).
std::optional<DecodedImage> decodeImage(std::string_view base64);

// Whether the export can place the figure's image (the export shows a notice instead when not).
bool figureImageReadable(const json::Value& figure);

}  // namespace quild::docx
