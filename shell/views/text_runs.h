#pragma once
// One line of text in several fonts on a common baseline: the word marks and titles that mix the
// Latin display face, the Japanese face and the monospaced face. Never wrapped. The colours are
// token roles, read when painting, so a new appearance only needs a repaint.
#include <QFont>
#include <QString>
#include <QWidget>
#include <vector>

#include "appearance/design_tokens.h"

namespace quild::shell::views {

struct TextRun {
    QString text;
    QFont font;
    appearance::ColorToken color = appearance::ColorToken::Text;
};

class TextRuns : public QWidget {
public:
    explicit TextRuns(std::vector<TextRun> runs, Qt::Alignment alignment = Qt::AlignLeft, QWidget* parent = nullptr);

    void setRuns(std::vector<TextRun> runs);
    const std::vector<TextRun>& runs() const { return runs_; }
    // The runs joined, as read out.
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TextRun> runs_;
    Qt::Alignment alignment_;
};

}  // namespace quild::shell::views
