// Importing images as figures: the decoding, scaling and encoding of the bytes, the open dialog,
// the clipboard rule, files dropped on the page, and every failure leaving the document as it was.
#include <QBuffer>
#include <QDropEvent>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QtEndian>

#include "layout_fixture.h"
#include "views/figure_import.h"

namespace quild::views::testing {
namespace {

// Qt writes no GIF: a 1 × 1 one as bytes.
const QByteArray kGif1x1 = QByteArray::fromHex(
    "47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b");

// Returns the bytes of a width × height image filled with one colour in the given Qt format. For
// "GIF" the size is ignored and the fixed 1 × 1 bytes come back, so a GIF case must expect 1 × 1.
// If Qt has no writer for the format, the EXPECT marks the test failed but carries on, and the
// empty bytes go on to the importer.
QByteArray encoded(int width, int height, const char* format) {
    if (qstrcmp(format, "GIF") == 0) return kGif1x1;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

// Bitwise CRC-32 with the reflected polynomial 0xEDB88320, the checksum PNG puts after each chunk.
// It starts from all ones, XORs each byte into the low bits and shifts eight times, and the result
// is complemented at the end.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        crc ^= quint8(byte);
        // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only after shifting out a 1 bit, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Builds one PNG chunk: a 4-byte big-endian length of the data alone, the 4-byte type, the data,
// then the CRC over type plus data. The type must have four characters, since exactly four bytes
// are read from it. For example, IEND with no data gives length 0, "IEND" and the CRC of those
// four letters.
QByteArray pngChunk(const char* type, const QByteArray& data) {
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return chunk + crc;
}

// A PNG that declares 20,000 × 20,000 pixels: decoding it whole would take 1.6 GB.
QByteArray hugePngHeader() {
    // IHDR data is 13 bytes. Width and height are big-endian at offsets 0 and 4, then depth and
    // colour type. Compression, filter and interlace stay zero.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(20000, header.data());
    qToBigEndian<quint32>(20000, header.data() + 4);
    header[8] = 8;  // bit depth
    header[9] = 2;  // RGB
    // qCompress puts a 4-byte length before its zlib stream; mid(4) drops it, leaving the bare
    // zlib data IDAT holds. These 64 zero bytes are far fewer than 20,000 rows would need, so the
    // expected "too large" message has to come from the declared size in the header.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", qCompress(QByteArray(64, 0)).mid(4)) +
           pngChunk("IEND", {});
}

// Decodes the stored Base64 and reads the bytes back with QImage. This checks the pixels actually
// written, not the size the importer reports. Bytes that do not decode give a null image, whose
// size matches no expected case.
QSize storedSize(const EncodedFigure& figure) {
    const std::string_view text = figure.data.str();
    const QByteArray bytes = QByteArray::fromBase64(QByteArray(text.data(), qsizetype(text.size())));
    return QImage::fromData(bytes).size();
}

// Worked numbers: 4000 × 3000 has 4000 as its longer side, scaled to 1600 (factor 0.4), so 3000
// becomes 1200. 3201 × 1 keeps its one-pixel height. 1601 × 1601 drops to 1600 × 1600. 1200 × 800
// is under the limit and unchanged. Only the JPEG mime is stored as JPEG; GIF, BMP and WebP are
// stored as PNG.
TEST(FigureImport, ImagesAreScaledToTheLongerSideAndStoredAsJpegOrPng) {
    struct Case {
        const char* format;
        const char* mime;
        QSize input;
        std::string storedMime;
        QSize stored;
    };
    std::vector<Case> cases = {
        {"JPEG", "image/jpeg", {4000, 3000}, "image/jpeg", {1600, 1200}},
        {"PNG", "image/png", {1200, 800}, "image/png", {1200, 800}},
        {"PNG", "image/png", {3201, 1}, "image/png", {1600, 1}},
        {"GIF", "image/gif", {1, 1}, "image/png", {1, 1}},
        {"BMP", "image/bmp", {1601, 1601}, "image/png", {1600, 1600}},
        // What the file name says decides the stored type, not what the bytes are.
        {"PNG", "image/jpeg", {20, 10}, "image/jpeg", {20, 10}},
    };
    // WebP decoding depends on a Qt plugin. Without it the test records a failure and still runs
    // the other cases, so a missing plugin is reported rather than passed over.
    if (QImageReader::supportedImageFormats().contains("webp"))
        cases.push_back({"WEBP", "image/webp", {64, 48}, "image/png", {64, 48}});
    else
        ADD_FAILURE() << "the WebP image plugin is missing (qt6-image-formats-plugins)";
    for (const Case& c : cases) {
        // Several cases share the PNG format, so the trace adds the mime as well to tell failures
        // apart.
        SCOPED_TRACE(std::string(c.format) + " " + c.mime);
        auto figure = prepareFigureImage(encoded(c.input.width(), c.input.height(), c.format), c.mime);
        ASSERT_TRUE(figure.ok()) << figure.error().message;
        EXPECT_EQ(figure.value().mime, c.storedMime);
        EXPECT_EQ(figure.value().size, (PixelSize{c.stored.width(), c.stored.height()}));
        EXPECT_EQ(storedSize(figure.value()), c.stored);
    }
}

// Every case passes "image/png", so the failure comes from the bytes alone. "JPEG without its end"
// drops the last two bytes, where a JPEG's end-of-image marker sits. The huge-PNG message carries
// the declared width and height.
TEST(FigureImport, BytesThatAreNoUsableImageFailWithTheMessage) {
    const QByteArray jpeg = encoded(300, 200, "JPEG");
    const std::string undecodable(kImageUndecodableMessage);
    const struct {
        const char* what;
        QByteArray bytes;
        std::string message;
    } cases[] = {
        {"empty", {}, undecodable},
        {"text", "これは画像ではありません\n", undecodable},
        {"truncated JPEG", jpeg.left(jpeg.size() / 2), undecodable},
        {"JPEG without its end", jpeg.left(jpeg.size() - 2), undecodable},
        {"huge PNG", hugePngHeader(), "画像が大きすぎます（20000 × 20000 ピクセル）。"},
    };
    for (const auto& c : cases) {
        auto figure = prepareFigureImage(c.bytes, "image/png");
        ASSERT_FALSE(figure.ok()) << c.what;
        EXPECT_EQ(figure.error().message, c.message) << c.what;
    }
}

// A phone's motion photo: a complete JPEG, then a video whose bytes happen to hold a scan marker.
TEST(FigureImport, JpegIsTakenWhateverFollowsItsImage) {
    const QByteArray jpeg = encoded(300, 200, "JPEG");
    // These bytes go after the complete JPEG. The stored image must still be the 300 × 200 one, so
    // the decoder has to stop at the JPEG's own end and not be led on by markers in what follows.
    const QByteArray video = QByteArray::fromHex("0000001866747970 6d703432 ffda0005 ffd8ffc0 0102 ffda");
    auto figure = prepareFigureImage(jpeg + video, "image/jpeg");
    ASSERT_TRUE(figure.ok()) << figure.error().message;
    EXPECT_EQ(storedSize(figure.value()), QSize(300, 200));
}

// Fixture holding one work_procedure document with a single group "g" and a single item "x",
// selected so that its page exists. figures() reads the live document on each call, so it shows
// every edit made since.
struct ImportUnderTest {
    LayoutUnderTest ui;
    // The first item of group 0 itself; the middle argument is std::nullopt here, while the
    // find-bar tests pass 0 there for an item of a child group.
    const Address item = Address::item(0, std::nullopt, 0);

    ImportUnderTest() {
        ui.load(documentText("work_procedure", R"([{"major_category": "g", "group_meta": {}, "items": [{"item_name": "x"}]}])"));
        ui.documents.selectItem(0);
        ui.settle();
    }
    json::Value figures() const { return documentGroups(ui.documents.state().document())[0]["items"][0]["figures"]; }
    // Writes the bytes into the fixture's directory under that name and returns the full path,
    // ready to hand to the open dialog.
    std::string file(const std::string& name, const QByteArray& bytes) const {
        ui.dir.put(name, bytes.toStdString());
        return ui.dir / name;
    }
};

TEST(FigureImport, FromAFileWithItsNameAsCaption) {
    ImportUnderTest t;
    // Cancelled: nothing at all.
    t.ui.native.openAnswers = {std::nullopt};
    addFigureFromFile(t.ui.documents, t.ui.native, t.item);
    EXPECT_EQ(t.figures().size(), 0u);
    EXPECT_TRUE(t.ui.native.messages.empty());
    ASSERT_EQ(t.ui.native.dialogs.size(), 1u);
    // The dialog is recorded even when cancelled, so its filter can be checked: one "画像" entry
    // listing the six extensions.
    EXPECT_EQ(t.ui.native.dialogs[0].filters,
              (shell::FileFilters{{"画像", {"png", "jpg", "jpeg", "gif", "bmp", "webp"}}}));

    // The upper-case ".JPG" still gives image/jpeg, the caption is the name without its extension,
    // and the 4000 × 3000 photo is stored at 1600 × 1200.
    t.ui.native.openAnswers = {t.file("PHOTO.JPG", encoded(4000, 3000, "JPEG"))};
    addFigureFromFile(t.ui.documents, t.ui.native, t.item);
    ASSERT_EQ(t.figures().size(), 1u);
    const json::Value figure = t.figures()[0];
    EXPECT_EQ(figure["caption"].str(), "PHOTO");
    EXPECT_EQ(figure["mime"].str(), "image/jpeg");
    EXPECT_EQ(figure["intrinsic_w"].int64(), 1600);
    EXPECT_EQ(figure["intrinsic_h"].int64(), 1200);
    EXPECT_FALSE(figure["figure_no"].str().empty());

    // Failures leave the document as it was.
    const json::Value before = t.ui.documents.state().document();
    const std::string text = t.file("工程図.final.png", "ただのテキスト");
    // Two failures in a row: a ".png" name holding plain text, then a path that was never written.
    // The document is snapshotted before either.
    t.ui.native.openAnswers = {text, t.ui.dir / "ない.png"};
    addFigureFromFile(t.ui.documents, t.ui.native, t.item);
    addFigureFromFile(t.ui.documents, t.ui.native, t.item);
    EXPECT_TRUE(same(t.ui.documents.state().document(), before));
    ASSERT_EQ(t.ui.native.messages.size(), 2u);
    EXPECT_EQ(t.ui.native.messages[0], "画像の取り込みに失敗しました: 画像を読み込めませんでした（非対応形式の可能性）。");
    // The second message's wording comes from the file-reading error, so only its prefix and that
    // some text follows it are checked.
    EXPECT_TRUE(t.ui.native.messages[1].starts_with("画像の取り込みに失敗しました: ")) << t.ui.native.messages[1];
    EXPECT_GT(t.ui.native.messages[1].size(), std::string("画像の取り込みに失敗しました: ").size());
}

// Each case starts from a fresh fixture. An image offered together with text/html is refused like
// no image at all. std::nullopt means the system gave no list of formats. Failures must leave the
// document not dirty.
TEST(FigureImport, FromTheClipboardOnlyAnImageWithoutHtml) {
    using Offers = std::vector<std::pair<std::string, std::string>>;
    const std::string png = encoded(30, 20, "PNG").toStdString();
    struct Case {
        const char* what;
        std::optional<Offers> clipboard;
        std::string message;  // empty: a figure is added
    };
    const std::string none(kNoClipboardImageMessage);
    const Case cases[] = {
        {"image", Offers{{"text/plain", "x"}, {"image/png", png}}, ""},
        {"office picture", Offers{{"image/png", png}, {"text/html", "<img>"}}, none},
        {"empty", Offers{}, none},
        {"no listing on this system", std::nullopt, none},
        {"broken image", Offers{{"image/png", "not a png"}},
         "クリップボードから取り込めませんでした: 画像を読み込めませんでした（非対応形式の可能性）。"},
    };
    for (const Case& c : cases) {
        ImportUnderTest t;
        t.ui.native.clipboard = c.clipboard;
        addFigureFromClipboard(t.ui.documents, t.ui.native, t.item);
        if (c.message.empty()) {
            ASSERT_EQ(t.figures().size(), 1u) << c.what;
            EXPECT_EQ(t.figures()[0]["caption"].str(), "貼り付け図");
            EXPECT_EQ(t.figures()[0]["mime"].str(), "image/png");
            EXPECT_TRUE(t.ui.native.messages.empty());
        } else {
            EXPECT_EQ(t.figures().size(), 0u) << c.what;
            EXPECT_EQ(t.ui.native.messages, std::vector<std::string>{c.message}) << c.what;
            EXPECT_FALSE(t.ui.documents.state().dirty()) << c.what;
        }
    }
    // Reading the clipboard refused.
    ImportUnderTest t;
    t.ui.native.clipboard = Offers{{"image/png", png}};
    // clipboardFailures maps a mime type to a read error; that error text follows the clipboard
    // prefix in the message.
    t.ui.native.clipboardFailures["image/png"] = "読み取りが拒否されました";
    addFigureFromClipboard(t.ui.documents, t.ui.native, t.item);
    EXPECT_EQ(t.ui.native.messages,
              std::vector<std::string>{"クリップボードから取り込めませんでした: 読み取りが拒否されました"});
}

TEST(FigureImport, FilesDroppedOnThePageAreAddedInOrder) {
    ImportUnderTest t;
    // Order b.png, notes.txt, a.jpg: the text file fails in the middle, and the two images must
    // still be added in drop order with their name stems as captions.
    const QList<QUrl> urls = {QUrl::fromLocalFile(qs(t.file("b.png", encoded(10, 10, "PNG")))),
                              QUrl::fromLocalFile(qs(t.file("notes.txt", "メモ"))),
                              QUrl::fromLocalFile(qs(t.file("a.jpg", encoded(20, 10, "JPEG"))))};
    QMimeData mime;
    mime.setUrls(urls);
    ItemPage* page = t.ui.page();
    const QPoint at(page->width() / 2, page->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &enter);
    // The page has to accept the drag enter for the drop that follows to count as a drop onto it.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(page, &drop);
    t.ui.settle();
    ASSERT_EQ(t.figures().size(), 2u);
    EXPECT_EQ(t.figures()[0]["caption"].str(), "b");
    EXPECT_EQ(t.figures()[1]["caption"].str(), "a");
    EXPECT_EQ(t.figures()[1]["mime"].str(), "image/jpeg");
    // Exactly one message, for notes.txt; the images around it add no message.
    EXPECT_EQ(t.ui.native.messages,
              std::vector<std::string>{"画像の取り込みに失敗しました: 画像を読み込めませんでした（非対応形式の可能性）。"});
    // Each figure is its own step.
    t.ui.documents.undo();
    EXPECT_EQ(t.figures().size(), 1u);
}

}  // namespace
}  // namespace quild::views::testing
