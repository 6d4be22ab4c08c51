/*
 * Builds the panel for adding a table from pasted tab-separated text: two options checked by
 * default (first row as header, line breaks inside cells), a text area, the add and close buttons,
 * and a hint. The add button calls submit, which parses the text with the two options through
 * tableFromPaste. On success it clears the text, calls onClose, then onAdd with the table. On
 * failure it shows a warning and keeps the text. reset restores the empty text and both options
 * checked.
 */
#include "views/tsv_paste_box.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "appearance/design_tokens.h"
#include "views/exact_text_edit.h"
#include "views/view_support.h"

namespace quild::views {

namespace size = appearance::size;

namespace {

// The text area, holding what was typed or pasted character for character. Tab types a TAB, as
// the text is tab-separated and may be typed by hand; Shift+Tab leads out backwards, the buttons
// lead on.
class PasteText : public ExactTextEdit {
public:
    using ExactTextEdit::ExactTextEdit;

protected:
    // Going backwards calls QWidget's version directly, skipping QPlainTextEdit's, which would
    // keep focus in the area because tab-changes-focus is off.
    bool focusNextPrevChild(bool next) override {
        if (!next) return QWidget::focusNextPrevChild(false);
        return QPlainTextEdit::focusNextPrevChild(next);
    }
};

// An option whose label wraps to the width it is given (a check box's own text never does, and a
// long one is cut off in a narrow page). A click on the label toggles the option.
class OptionLabel : public QLabel {
public:
    OptionLabel(const QString& text, QCheckBox* option, QWidget* parent) : QLabel(text, parent), option_(option) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setObjectName(QStringLiteral("pasteOption"));
    }

protected:
    // Toggles only when the left button is released inside the label, so a press dragged off the
    // label does nothing; a disabled check box is left unchanged.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && option_->isEnabled())
            option_->toggle();
        QLabel::mouseReleaseEvent(event);
    }

private:
    QCheckBox* option_;
};

// The check box has no text of its own, so the option's text is given as its accessible name. Both
// options start checked, matching what reset restores.
QCheckBox* addOption(const QString& text, QVBoxLayout* column, QWidget* parent) {
    auto* option = new QCheckBox(parent);
    option->setAccessibleName(text);
    option->setChecked(true);
    auto* line = new QHBoxLayout();
    line->setSpacing(size::space2);
    line->addWidget(option, 0, Qt::AlignTop);
    line->addWidget(new OptionLabel(text, option, parent), 1);
    column->addLayout(line);
    return option;
}

}  // namespace

TsvPasteBox::TsvPasteBox(shell::NativeOps& native, QWidget* parent) : QFrame(parent), native_(native) {
    setObjectName(QStringLiteral("pasteBox"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(size::space4, size::space3, size::space4, size::space3);
    column->setSpacing(size::space2);
    header_ = addOption(QStringLiteral("1 行目をヘッダー（列見出し）として扱う"), column, this);
    multiline_ = addOption(
        QStringLiteral("セル内に改行を含む（既定 ON・ヘッダー行の列数で複数行セルを再構成）"), column, this);

    text_ = new PasteText(this);
    text_->setObjectName(QStringLiteral("pasteText"));
    text_->setPlaceholderText(
        QStringLiteral("Excel / WPS の範囲をコピーして貼り付け（タブ区切り・セル内改行対応）"));
    text_->setAccessibleName(QStringLiteral("貼り付ける範囲"));
    text_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // Must stay off for Tab to type a TAB; PasteText's focusNextPrevChild still lets Shift+Tab
    // leave the area.
    text_->setTabChangesFocus(false);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->ensurePolished();
    const QFontMetrics fm(text_->font());
    // The height is six text lines, plus the document margin and the frame width on each side. It
    // is fixed, so a long paste scrolls inside the area instead of growing the panel.
    text_->setFixedHeight(fm.lineSpacing() * 6 + 2 * int(text_->document()->documentMargin()) + 2 * text_->frameWidth());
    column->addWidget(text_);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(size::space2);
    add_ = new QPushButton(QStringLiteral("貼り付けで表を追加"), this);
    add_->setProperty("variant", "accent");
    close_ = new QPushButton(QStringLiteral("閉じる"), this);
    close_->setProperty("variant", "plain");
    for (QPushButton* b : {add_, close_}) {
        asViewButton(b);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    QLabel* hint = plainLabel(
        QStringLiteral("※「セル内に改行を含む」は通常 ON のままで構いません（クォート/矩形データには影響しません）。 "
                       "ごく稀に貼り付けが崩れる場合のみ OFF にしてください。セル結合は TSV に情報が無いため未対応です "
                       "（ずれる場合は Excel/WPS で「セルの結合を解除」してからコピー）。"),
        "pasteHint", this);
    hint->setWordWrap(true);
    column->addWidget(hint);

    connect(add_, &QPushButton::clicked, this, [this] { submit(); });
    connect(close_, &QPushButton::clicked, this, [this] {
        if (onClose) onClose();
    });
}

QString TsvPasteBox::text() const { return static_cast<const PasteText*>(text_)->text(); }

void TsvPasteBox::reset() {
    text_->clear();
    header_->setChecked(true);
    multiline_->setChecked(true);
}

void TsvPasteBox::submit() {
    const std::optional<PastedTable> pasted =
        tableFromPaste(text().toStdString(), header_->isChecked(), multiline_->isChecked());
    // The text stays in the area after the warning, so it can be corrected and submitted again.
    if (!pasted) {
        native_.showMessage(shell::MessageKind::Warning, kEmptyPasteMessage);
        return;
    }
    // The text is cleared before onClose, so the box opens empty next time. onAdd runs last, after
    // the box has already closed.
    text_->clear();
    if (onClose) onClose();
    if (onAdd) onAdd(*pasted);
}

}  // namespace quild::views
