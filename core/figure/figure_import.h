#pragma once
// The rules of importing an image as a figure that need no image codec: the media type a file
// name suggests, the caption a file name gives, the stored size of a scaled image, the type it is
// stored in, and the figure record built from the encoded image. Figures live inside the document
// as Base64 text, so the import bounds them: at most 1600 pixels on the longer side, JPEG input
// re-encoded at quality 85, everything else as PNG.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json/value.h"

namespace quild {

using json::Value;

inline constexpr std::int64_t kFigureMaxSide = 1600;
inline constexpr int kFigureJpegQuality = 85;  // of 100
// The open dialog's filter "画像".
inline constexpr std::string_view kImageFilterName = "画像";
inline constexpr std::array<std::string_view, 6> kImageFileExtensions = {"png", "jpg", "jpeg", "gif", "bmp", "webp"};
inline constexpr std::string_view kClipboardFigureCaption = "貼り付け図";

// The failures of an import, as the user reads them.
inline constexpr std::string_view kImageUndecodableMessage = "画像を読み込めませんでした（非対応形式の可能性）。";
inline constexpr std::string_view kNoDrawingSurfaceMessage = "canvas 2d コンテキストを取得できませんでした。";
inline constexpr std::string_view kFileImportFailedPrefix = "画像の取り込みに失敗しました: ";
inline constexpr std::string_view kClipboardImportFailedPrefix = "クリップボードから取り込めませんでした: ";
inline constexpr std::string_view kNoClipboardImageMessage =
    "貼り付け可能な画像がありません（Office の図／セルは現状未対応）。";

// The media type of the file's bytes, from the text after the last "." in lower case:
// jpg / jpeg → "image/jpeg", gif, bmp, webp → "image/gif" ..., anything else "image/png".
std::string imageTypeFromPath(std::string_view path);

// The caption of an imported file: the name after the last "/" or "\", without its last
// extension ("layout.rev.png" → "layout.rev").
std::string fileBaseName(std::string_view path);

struct PixelSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The failure of an image too large to decode whole, with its size:
// "画像が大きすぎます（20000 × 20000 ピクセル）。".
std::string imageTooLargeMessage(PixelSize size);

// The length of a JPEG stream's first image, from its start-of-image marker up to and including
// the end-of-image marker that closes it; none when the bytes are no JPEG or end before that
// marker (a file cut off, whose decoder would fill the missing part with grey). Whatever follows
// the first image is not looked at: a phone's motion photo carries a video there, and a camera's
// file its preview images. Segments are skipped by their lengths (an embedded thumbnail's markers
// are never read as the image's own), and inside a scan's coded data only a marker other than a
// restart marker ends the scan.
std::optional<std::size_t> jpegImageLength(std::string_view bytes);

// The size an image of the decoded size is stored at: scaled by min(1, 1600 / longer side), each
// side rounded half up and at least 1 pixel (a side of 0 counts as 1). Never enlarges.
PixelSize storedFigureSize(PixelSize decoded);

// The type the image is stored in: JPEG stays JPEG, anything else becomes PNG.
std::string_view storedFigureType(std::string_view inputType);

struct EncodedFigure {
    std::string mime;    // "image/jpeg" or "image/png"
    Value data;          // Base64 text of the encoded bytes, no prefix
    PixelSize size;      // of the stored image
};

// The clipboard type an image is taken in: the first offered type that begins with "image/", and
// none when "text/html" is offered too (office programs copy pictures and cell ranges with an HTML
// rendering beside a picture of them, which is no figure the user meant).
std::optional<std::string> clipboardImageType(std::span<const std::string> offered);

// The figure record the import appends: no number yet, the caption, the type, the data and the
// stored pixel size.
Value importedFigure(const EncodedFigure& image, std::string_view caption);

}  // namespace quild
