/*
 * Renders the carried SVG icons as pixmaps in a chosen colour. iconSource reads each file's bytes
 * once per path and keeps them. iconPixmap swaps currentColor for that colour, draws at device
 * pixels and caches the result by name, colour, size and ratio. icon wraps that pixmap for buttons
 * at the application's ratio.
 */
#include "shell/views/icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include "appearance/qt_text.h"
#include "resources/resources.h"

namespace quild::shell::views {

namespace {

QByteArray iconSource(std::string_view name) {
    static QHash<QString, QByteArray> sources;
    QString path = resources::iconPath(name);
    auto found = sources.constFind(path);
    if (found != sources.constEnd()) return *found;
    QFile file(path);
    QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // An unreadable file is stored as empty bytes too, so it is not reopened, and iconPixmap then
    // returns a null pixmap.
    sources.insert(path, bytes);
    return bytes;
}

}  // namespace

QPixmap iconPixmap(std::string_view name, const QColor& color, int logicalSize, qreal devicePixelRatio) {
    static QHash<QString, QPixmap> rendered;
    QString key = qs(name) + u'|' +
                  color.name(QColor::HexArgb) + u'|' + QString::number(logicalSize) + u'|' +
                  QString::number(devicePixelRatio);
    if (auto found = rendered.constFind(key); found != rendered.constEnd()) return *found;

    QByteArray source = iconSource(name);
    if (source.isEmpty()) return {};
    // SVG takes an opaque colour; the alpha goes in as the stroke's opacity.
    QByteArray opaque = color.name(QColor::HexRgb).toLatin1();
    // The stroke attribute is replaced first so that it gets the opacity; any other currentColor,
    // such as a fill, gets only the opaque colour.
    source.replace("stroke=\"currentColor\"",
                   "stroke=\"" + opaque + "\" stroke-opacity=\"" + QByteArray::number(color.alphaF()) + "\"");
    source.replace("currentColor", opaque);
    QSvgRenderer renderer(source);
    // Sized in device pixels: 16 logical px at ratio 1.5 gives a 24 px pixmap, which the ratio set
    // below lays out at 16.
    const int device = qRound(logicalSize * devicePixelRatio);
    QPixmap pixmap(device, device);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, device, device));
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    rendered.insert(key, pixmap);
    return pixmap;
}

QIcon icon(std::string_view name, const QColor& color, int logicalSize) {
    qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QIcon out;
    QPixmap pixmap = iconPixmap(name, color, logicalSize, ratio);
    out.addPixmap(pixmap, QIcon::Normal);
    return out;
}

}  // namespace quild::shell::views
