#include "views/tsv_paste_box.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "appearance/design_tokens.h"
#include "views/view_support.h"

namespace quild::views {

namespace size = appearance::size;

TsvPasteBox::TsvPasteBox(shell::NativeOps& native, QWidget* parent) : QFrame(parent), native_(native) {
    setObjectName(QStringLiteral("pasteBox"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(size::space4, size::space3, size::space4, size::space3);
    column->setSpacing(size::space2);
    header_ = new QCheckBox(QStringLiteral("1 行目をヘッダー（列見出し）として扱う"), this);
    header_->setChecked(true);
    multiline_ = new QCheckBox(
        QStringLiteral("セル内に改行を含む（既定 ON・ヘッダー行の列数で複数行セルを再構成）"), this);
    multiline_->setChecked(true);
    column->addWidget(header_);
    column->addWidget(multiline_);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("pasteText"));
    text_->setPlaceholderText(
        QStringLiteral("Excel / WPS の範囲をコピーして貼り付け（タブ区切り・セル内改行対応）"));
    text_->setAccessibleName(QStringLiteral("貼り付ける範囲"));
    text_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    text_->setTabChangesFocus(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->ensurePolished();
    const QFontMetrics fm(text_->font());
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

void TsvPasteBox::submit() {
    const std::optional<PastedTable> pasted =
        tableFromPaste(text_->toPlainText().toStdString(), header_->isChecked(), multiline_->isChecked());
    if (!pasted) {
        native_.showMessage(shell::MessageKind::Warning, kEmptyPasteMessage);
        return;
    }
    text_->clear();
    if (onClose) onClose();
    if (onAdd) onAdd(*pasted);
}

}  // namespace quild::views
