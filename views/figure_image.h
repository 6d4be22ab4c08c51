#pragma once
// A figure's image on the item page: decoded from the Base64 text of the figure's `data`, drawn
// at the full width of the page body with its aspect ratio kept. Decoding waits until the image
// is first measured or painted, reads only as many pixels as the width needs, and is kept by the
// identity of the `data` text so a page rebuilt for another edit does not decode again. A figure
// without data, or one whose bytes are no image, shows the " 画像なし" placeholder.
#include <QImage>
#include <QSize>
#include <QWidget>
#include <memory>

#include "core/json/value.h"
#include "appearance/design_tokens.h"

namespace quild::views {

struct DecodedFigure;

class FigureImage : public QWidget {
    Q_OBJECT

public:
    FigureImage(const json::Value& figure, const appearance::ColorSet* colors, QWidget* parent = nullptr);

    // The image's pixel size, read from its header; empty for no data or a broken image.
    QSize imageSize() const;
    bool showsPlaceholder() const { return imageSize().isEmpty(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintPlaceholder(QPainter& painter);

    json::Value data_;
    const appearance::ColorSet* colors_;
    mutable std::shared_ptr<DecodedFigure> decoded_;
};

inline constexpr int kFigurePlaceholderHeight = 160;

}  // namespace quild::views
