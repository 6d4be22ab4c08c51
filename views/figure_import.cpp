/*
 * Turns image bytes from a chosen file, the clipboard or dropped files into a stored figure.
 * prepareFigureImage checks that a JPEG is whole, reads the header with the orientation applied,
 * takes the size to keep from storedFigureSize, has the reader decode at that size, rescales to it
 * exactly, encodes in the type storedFigureType picks and converts the result to Base64. The entry
 * points wrap it: they build the figure with importedFigure and hand it to store.addFigure, while
 * failures travel back as Result errors that the add functions show with a prefix.
 */
#include "views/figure_import.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <optional>

namespace quild::views {

namespace {

constexpr std::string_view kEncodeFailedMessage = "画像を書き出せませんでした。";

Error undecodable() { return Error{std::string(kImageUndecodableMessage)}; }

bool isJpegStream(const QByteArray& bytes) { return bytes.startsWith(QByteArrayLiteral("\xFF\xD8\xFF")); }

// The bytes the decoder reads: of a JPEG only its first image, which must be complete (a decoder
// would answer a missing part as grey without an error); whatever follows it is left out. None
// when the JPEG is cut off.
std::optional<QByteArray> decodedPart(const QByteArray& bytes) {
    if (!isJpegStream(bytes)) return bytes;
    const std::optional<std::size_t> length =
        jpegImageLength(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!length) return std::nullopt;
    // fromRawData points into `bytes` without copying, so the part is valid only while the
    // caller's bytes live; prepareFigureImage uses it within its own call.
    return QByteArray::fromRawData(bytes.constData(), qsizetype(*length));
}

Result<QByteArray> encode(const QImage& image, std::string_view mime) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Any stored type other than image/jpeg is written as PNG.
    const bool jpeg = mime == "image/jpeg";
    QImageWriter writer(&buffer, jpeg ? QByteArrayLiteral("jpeg") : QByteArrayLiteral("png"));
    if (jpeg) writer.setQuality(kFigureJpegQuality);
    if (!writer.write(image)) return Error{std::string(kEncodeFailedMessage)};
    return bytes;
}

void report(shell::NativeOps& native, std::string_view prefix, const Error& error) {
    // The message is the prefix followed directly by the error's own text.
    native.showMessage(shell::MessageKind::Error, std::string(prefix) + error.message);
}

}  // namespace

Result<EncodedFigure> prepareFigureImage(const QByteArray& bytes, std::string_view mime) {
    const std::optional<QByteArray> part = decodedPart(bytes);
    if (!part) return undecodable();
    QBuffer buffer;
    buffer.setData(*part);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Photographs carry their orientation beside the pixels; the figure stands as the photo was taken.
    reader.setAutoTransform(true);
    const QSize raw = reader.size();
    if (!raw.isValid() || raw.isEmpty()) return undecodable();
    // With a 90° turn, width and height swap: a header of 4000×3000 that turns stands 3000×4000
    // upright.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const PixelSize upright{turned ? raw.height() : raw.width(), turned ? raw.width() : raw.height()};
    const PixelSize stored = storedFigureSize(upright);
    // The reader scales before it turns the image.
    const QSize target(int(turned ? stored.height : stored.width), int(turned ? stored.width : stored.height));
    // When the kept size equals the header size the image is read as it is, and the pixel limit
    // does not apply.
    if (target != raw) {
        // JPEG is decoded at the smaller size directly; other formats are decoded whole and then
        // scaled, which a huge image must not be allowed to do.
        if (!isJpegStream(bytes) && qint64(raw.width()) * raw.height() > kMaxFullDecodePixels)
            return Error{imageTooLargeMessage(upright)};
        reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull()) return undecodable();
    const QSize want(int(stored.width), int(stored.height));
    // Whatever size the reader returned, the image is brought to exactly the stored size.
    if (image.size() != want) image = image.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull()) return Error{std::string(kNoDrawingSurfaceMessage)};

    const std::string_view type = storedFigureType(mime);
    auto encoded = encode(image, type);
    if (!encoded) return encoded.error();
    const QByteArray base64 = encoded.value().toBase64();
    return EncodedFigure{std::string(type), json::Value(std::string(base64.constData(), std::size_t(base64.size()))),
                         stored};
}

Result<json::Value> figureFromFile(shell::NativeOps& native, const std::string& path) {
    auto bytes = native.readFileBytes(path);
    if (!bytes) return bytes.error();
    const std::string& b = bytes.value();
    // The file's bytes are wrapped, not copied; `b` stays alive for the whole call.
    auto prepared = prepareFigureImage(QByteArray::fromRawData(b.data(), qsizetype(b.size())), imageTypeFromPath(path));
    if (!prepared) return prepared.error();
    return importedFigure(prepared.value(), fileBaseName(path));
}

Result<std::optional<json::Value>> pickFigureFromFile(shell::NativeOps& native) {
    shell::FileFilter images{std::string(kImageFilterName), {}};
    for (std::string_view extension : kImageFileExtensions) images.extensions.emplace_back(extension);
    const std::optional<std::string> path = native.openFileDialog({images});
    // A cancelled dialog and an empty path both give an empty optional, which the callers take as
    // nothing to add.
    if (!path || path->empty()) return std::optional<json::Value>();
    auto figure = figureFromFile(native, *path);
    if (!figure) return figure.error();
    return std::optional<json::Value>(figure.value());
}

Result<std::optional<json::Value>> readClipboardFigure(shell::NativeOps& native) {
    const std::optional<std::vector<std::string>> offered = native.clipboardTypes();
    // No list of clipboard types, or no type that clipboardImageType accepts, is not an error: the
    // result is an empty optional.
    if (!offered) return std::optional<json::Value>();
    const std::optional<std::string> type = clipboardImageType(*offered);
    if (!type) return std::optional<json::Value>();
    auto data = native.clipboardData(*type);
    if (!data) return data.error();
    const std::string& d = data.value();
    auto prepared = prepareFigureImage(QByteArray::fromRawData(d.data(), qsizetype(d.size())), *type);
    if (!prepared) return prepared.error();
    return std::optional<json::Value>(importedFigure(prepared.value(), kClipboardFigureCaption));
}

void addFigureFromFile(DocumentStore& store, shell::NativeOps& native, const Address& item) {
    auto figure = pickFigureFromFile(native);
    // Errors are shown; a cancelled dialog adds nothing and shows nothing.
    if (!figure) return report(native, kFileImportFailedPrefix, figure.error());
    if (figure.value()) store.addFigure(item, *figure.value());
}

void addFigureFromClipboard(DocumentStore& store, shell::NativeOps& native, const Address& item) {
    auto figure = readClipboardFigure(native);
    if (!figure) return report(native, kClipboardImportFailedPrefix, figure.error());
    // A clipboard without a suitable image is a warning, unlike a failed read, which is an error.
    if (!figure.value()) return native.showMessage(shell::MessageKind::Warning, std::string(kNoClipboardImageMessage));
    store.addFigure(item, *figure.value());
}

void addDroppedFigures(DocumentStore& store, shell::NativeOps& native, const Address& item,
                       const std::vector<std::string>& paths) {
    // Each file is added on its own, so one that fails does not stop the files after it, and those
    // before it stay added.
    for (const std::string& path : paths) {
        auto figure = figureFromFile(native, path);
        if (!figure) {
            report(native, kFileImportFailedPrefix, figure.error());
            continue;
        }
        store.addFigure(item, figure.value());
    }
}

}  // namespace quild::views
