#pragma once
// Text that keeps its line breaks and runs of spaces and wraps long words anywhere, so a long
// path or address never widens the page. Its height follows its width.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace quild::views {

class WrappedText : public QWidget {
    Q_OBJECT

public:
    explicit WrappedText(QString text, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    // The height of one line in `font`.
    static int lineHeight(const QFont& font);
    void setTextColor(const QColor& color);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    QColor color_;
};

}  // namespace quild::views
