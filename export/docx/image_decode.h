#pragma once
// Whether a PNG or JPEG decodes to its last row: a file cut short or filled with zeros behind a
// valid signature passes the header check, and Word would show it as a broken picture.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quild::docx {

struct DecodedSize {
    std::uint32_t width = 0, height = 0;  // pixels
};

// Decodes every row through libpng or libjpeg into one reused row buffer (a large image costs no
// more memory than one of its rows); the pixel size when the whole image decodes, none otherwise.
std::optional<DecodedSize> decodePng(std::string_view bytes);
std::optional<DecodedSize> decodeJpeg(std::string_view bytes);

}  // namespace quild::docx
