#include "core/figure/figure_import.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/json/write.h"

namespace quild {
namespace {

TEST(FigureImport, FileNamesGiveTypeAndCaption) {
    struct Case {
        const char* path;
        const char* type;
        const char* caption;
    };
    const Case cases[] = {
        {"C:\\写真\\PHOTO.JPG", "image/jpeg", "PHOTO"},
        {"/home/u/図/工程図.final.png", "image/png", "工程図.final"},
        {"scan.jpeg", "image/jpeg", "scan"},
        {"anim.Gif", "image/gif", "anim"},
        {"shot.BMP", "image/bmp", "shot"},
        {"icon.webp", "image/webp", "icon"},
        {"layout.rev.png", "image/png", "layout.rev"},
        {"picture.tiff", "image/png", "picture"},
        {"noextension", "image/png", "noextension"},
        {"dir.v2/readme", "image/png", "readme"},   // the extension is looked for in the whole path
        {"mixed\\dir/name.", "image/png", "name."},  // a bare final dot is no extension
        {"dir/.png", "image/png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(imageTypeFromPath(c.path), c.type);
        EXPECT_EQ(fileBaseName(c.path), c.caption);
    }
}

TEST(FigureImport, StoredSizeShrinksTheLongerSideTo1600AndNeverEnlarges) {
    struct Case {
        PixelSize decoded;
        PixelSize stored;
    };
    const Case cases[] = {
        {{4000, 3000}, {1600, 1200}},
        {{3000, 4000}, {1200, 1600}},
        {{1200, 800}, {1200, 800}},
        {{1600, 1600}, {1600, 1600}},
        {{3201, 1}, {1600, 1}},        // the short side never rounds down to 0
        {{1, 3201}, {1, 1600}},
        {{1601, 800}, {1600, 800}},    // 799.50… rounds up
        {{3200, 1001}, {1600, 501}},   // 500.5 rounds half up
        {{20000, 20000}, {1600, 1600}},
        {{0, 0}, {1, 1}},              // a side of 0 counts as 1
        {{0, 5000}, {1, 1600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.decoded.width) + " x " + std::to_string(c.decoded.height));
        EXPECT_EQ(storedFigureSize(c.decoded), c.stored);
    }
}

TEST(FigureImport, OnlyJpegStaysJpeg) {
    EXPECT_EQ(storedFigureType(imageTypeFromPath("PHOTO.JPG")), "image/jpeg");
    for (const char* type : {"image/png", "image/gif", "image/bmp", "image/webp", "image/JPEG", ""})
        EXPECT_EQ(storedFigureType(type), "image/png") << type;
}

TEST(FigureImport, FigureRecordOfAnImportedFile) {
    const Value data("iVBORw0KGgo=");
    const Value figure = importedFigure({"image/png", data, {1600, 1}}, fileBaseName("工程図.final.png"));
    EXPECT_EQ(json::compactSortedText(figure),
              R"({"caption":"工程図.final","data":"iVBORw0KGgo=","figure_no":"","intrinsic_h":1,"intrinsic_w":1600,"mime":"image/png"})");
    // The Base64 text is shared, not copied.
    EXPECT_TRUE(same(figure["data"], data));
}

// The structure of a JPEG stream, without its pixels: the walk reads markers and lengths only.
TEST(FigureImport, JpegImageLengthEndsAtTheFirstImagesEndMarker) {
    using namespace std::string_literals;
    const std::string start = "\xFF\xD8"s;
    // An APP1 segment holding a thumbnail, with its own scan and end markers inside.
    const std::string exif = "\xFF\xE1\x00\x0A\xFF\xD8\xFF\xDA\xFF\xD9\x00\x00"s;
    const std::string table = "\xFF\xDB\x00\x04\x01\x02"s;
    // A scan header, then coded data with a stuffed 0xFF, a restart marker and a fill byte.
    const std::string scan = "\xFF\xDA\x00\x03\x01\x12\xFF\x00\x34\xFF\xD0\x56\xFF\xFF\xD1\x78"s;
    const std::string end = "\xFF\xD9"s;
    const std::string image = start + exif + table + scan + end;
    // What a phone appends after the image: a video whose bytes hold scan and start markers.
    const std::string video = "\x00\x00\x00\x18" "ftypmp42\xFF\xDA\x00\x05\xFF\xD8\xFF\xC0"s;
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<std::size_t> length;
    };
    const Case cases[] = {
        {"one image", image, image.size()},
        {"a video after the image", image + video, image.size()},
        {"a second image after the first", image + image, image.size()},
        {"a progressive image: tables between two scans", start + table + scan + table + scan + end,
         (start + table + scan + table + scan + end).size()},
        {"cut off in the coded data", image.substr(0, image.size() - 3), std::nullopt},
        {"cut off after a stuffed byte's 0xFF", start + table + "\xFF\xDA\x00\x03\x01\x12\xFF"s, std::nullopt},
        {"cut off inside a segment", start + exif.substr(0, 6), std::nullopt},
        {"no end marker at all", start + exif + table + scan, std::nullopt},
        {"only the thumbnail's end marker", start + "\xFF\xE1\x00\x06\xFF\xD9\x00\x00"s, std::nullopt},
        {"no start marker", exif + scan + end, std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(jpegImageLength(c.bytes), c.length) << c.what;
}

TEST(FigureImport, ClipboardTakesTheFirstImageTypeUnlessHtmlIsOffered) {
    using Types = std::vector<std::string>;
    struct Case {
        Types offered;
        std::optional<std::string> taken;
    };
    const Case cases[] = {
        {{"image/png"}, "image/png"},
        {{"text/plain", "image/bmp", "image/png"}, "image/bmp"},
        // An office picture or cell range: an HTML rendering beside the image.
        {{"image/png", "text/html"}, std::nullopt},
        {{"text/html", "image/png"}, std::nullopt},
        {{"text/plain", "application/x-qt-image"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(clipboardImageType(c.offered), c.taken) << c.offered.size();
}

}  // namespace
}  // namespace quild
