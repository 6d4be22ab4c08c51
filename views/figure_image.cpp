/*
 * Decodes figure images lazily and shares them through a small cache, most recent first, keyed by
 * the held `data` text. A widget first asks decode() only for the header size, which is enough for
 * layout; when it paints, readPixels() reads the pixels at the device width, letting the reader
 * scale down. A failed read is remembered in the shared entry, so every widget showing that data
 * then measures and paints as the placeholder.
 */
#include "views/figure_image.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <vector>

#include "appearance/qt_theme.h"
#include "shell/views/icons.h"
#include "views/view_support.h"

namespace quild::views {

using appearance::ColorToken;
namespace size = appearance::size;

struct DecodedFigure {
    json::Value data;  // keeps the text alive, so its address stays a valid key
    QByteArray bytes;  // the image file, until the pixels are read
    QSize size;        // empty: not an image
    QImage image;      // read at `image.width()` px
    bool readFailed = false;
};

namespace {

constexpr std::size_t kCacheSize = 24;

// The figures decoded last, most recent first.
std::vector<std::shared_ptr<DecodedFigure>>& cache() {
    static std::vector<std::shared_ptr<DecodedFigure>> entries;
    return entries;
}

std::shared_ptr<DecodedFigure> decode(const json::Value& data) {
    auto& entries = cache();
    // A found entry is rotated to the front; the back entry, dropped when a 25th is inserted, is
    // therefore the one used longest ago.
    auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return same(e->data, data); });
    if (found != entries.end()) {
        std::rotate(entries.begin(), found, found + 1);
        return entries.front();
    }
    auto entry = std::make_shared<DecodedFigure>();
    entry->data = data;
    const std::string_view text = data.str();
    // fromRawData wraps the text without copying; fromBase64 returns an array of its own, so
    // `bytes` does not depend on the wrapper.
    entry->bytes = QByteArray::fromBase64(QByteArray::fromRawData(text.data(), qsizetype(text.size())));
    QBuffer buffer(&entry->bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    entry->size = reader.size();
    // An unreadable header or a zero size leaves `size` empty and drops the bytes; imageSize() is
    // then empty and the placeholder is shown.
    if (!entry->size.isValid() || entry->size.isEmpty()) {
        entry->size = QSize();
        entry->bytes.clear();
    }
    entries.insert(entries.begin(), entry);
    if (entries.size() > kCacheSize) entries.pop_back();
    return entry;
}

// The pixels at `width` device pixels (never above the image's own size).
void readPixels(DecodedFigure& figure, int width) {
    const int wanted = std::min(width, figure.size.width());
    // Nothing is read again after a failure, or while the held image is at least as wide as
    // needed: shrinking the widget reuses it, widening reads again at the larger width.
    if (figure.readFailed || (!figure.image.isNull() && figure.image.width() >= wanted)) return;
    QBuffer buffer(&figure.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (wanted < figure.size.width())
        reader.setScaledSize(QSize(wanted, std::max(1, figure.size.height() * wanted / figure.size.width())));
    figure.image = reader.read();
    if (figure.image.isNull()) figure.readFailed = true;
}

}  // namespace

FigureImage::FigureImage(const json::Value& figure, const appearance::ColorSet* colors, QWidget* parent)
    : QWidget(parent), data_(figure["data"]), colors_(colors) {
    setObjectName(QStringLiteral("figureImage"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    const json::Value& alt = figure["alt"];
    setAccessibleName(qs(alt.isString() ? alt.str() : figure["caption"].str()));
}

QSize FigureImage::imageSize() const {
    if (!data_.isString() || data_.str().empty()) return {};
    // Decoded once per widget and only on first use; `decoded_` is mutable so the const measuring
    // calls can fill it.
    if (!decoded_) decoded_ = decode(data_);
    return decoded_->readFailed ? QSize() : decoded_->size;
}

int FigureImage::heightForWidth(int width) const {
    const QSize s = imageSize();
    if (s.isEmpty()) return kFigurePlaceholderHeight;
    // qint64 keeps width × height from overflowing int; a 1600×1200 image at width 480 gives 480 ×
    // 1200 / 1600 = 360.
    return std::max(1, int(qint64(width) * s.height() / s.width()));
}

QSize FigureImage::sizeHint() const {
    return {480, heightForWidth(480)};
}

void FigureImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!showsPlaceholder()) {
        // The width is in device pixels: a 400 px wide widget at ratio 2 asks for 800 pixels,
        // capped at the image's own width.
        readPixels(*decoded_, int(width() * devicePixelRatioF()));
        if (!decoded_->readFailed) {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(0, 0, width(), heightForWidth(width())), decoded_->image);
            return;
        }
        // The header read but the pixels did not: from now on the placeholder, at its own height.
        updateGeometry();
    }
    paintPlaceholder(p);
}

void FigureImage::paintPlaceholder(QPainter& p) {
    // Without a colour set nothing is drawn, leaving the area blank.
    if (!colors_) return;
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPen dashed(appearance::color(*colors_, ColorToken::Border), size::hairline, Qt::DashLine);
    p.setPen(dashed);
    p.setBrush(appearance::color(*colors_, ColorToken::BgSunken));
    p.drawRoundedRect(box, size::radiusSm, size::radiusSm);
    const QColor faint = appearance::color(*colors_, ColorToken::TextFaint);
    const QString text = QStringLiteral(" 画像なし");
    const QFont font = appearance::japaneseFont(size::fsSm);
    const int iconSize = 20;
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    // Icon and text are centred together as one group.
    const int left = (width() - iconSize - textWidth) / 2;
    const int middle = height() / 2;
    p.drawPixmap(left, middle - iconSize / 2, shell::views::iconPixmap("image", faint, iconSize, devicePixelRatioF()));
    p.setPen(faint);
    p.setFont(font);
    p.drawText(QRect(left + iconSize, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

}  // namespace quild::views
