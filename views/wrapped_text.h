#pragma once
// Text that keeps its line breaks and runs of spaces and wraps long words anywhere, so a long
// path or address never widens the page. Its height follows its width.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QTextLine;

namespace quild::views {

class WrappedText : public QWidget {
    Q_OBJECT

public:
    explicit WrappedText(QString text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // The height of one line in `font`.
    static int lineHeight(const QFont& font);
    void setTextColor(const QColor& color);
    // A found text marked on `background` behind it: `length` characters (UTF-16 units) from
    // `start`; a length of 0 takes the mark away.
    void setMark(int start, int length, const QColor& background);
    bool hasMark() const { return markLength_ > 0; }
    // Where the mark's first line stands in the widget; empty without a mark.
    QRect markRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRectF markOn(const QTextLine& line, qreal y, int paragraphStart) const;

    QString text_;
    QColor color_;
    int markStart_ = 0;
    int markLength_ = 0;
    QColor markColor_;
};

}  // namespace quild::views
