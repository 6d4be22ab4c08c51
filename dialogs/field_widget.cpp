/*
 * Builds the controls that field definitions become inside dialog bodies, plus the small labelled
 * pieces placed around them. FieldWidget::build reads a definition's "key", "widget", "lines" and
 * "options" and makes one of three controls: a single-line box, the resizable TextAreaBox or a
 * SelectBox. Each control's change signal is connected only after its initial value is set, so
 * filling it never reaches the callback. TextAreaBox sizes itself from its row count until its
 * HeightGrip reports a drag; from then on the dragged height wins. ChoiceBlock gives each radio
 * button its choice's index as id, so ids and choices_ stay in step.
 */
#include "dialogs/field_widget.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "core/json/write.h"
#include "appearance/qt_text.h"
#include "appearance/qt_theme.h"

namespace quild::dialogs {

namespace ap = quild::appearance;

namespace {

// Floor in pixels for both the computed and the dragged height of a text area.
constexpr int kTextAreaMinHeight = 72;
// Rows used when a textarea definition has no usable "lines": missing, not a number, or below 1.
constexpr int kDefaultRows = 3;
constexpr int kDateHintGap = 6;

// Plain text format, so caption text that looks like markup shows literally. Every label in this
// file is made here and carries its kind in the "textRole" property.
QLabel* roleLabel(const QString& text, const char* role, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setProperty("textRole", QString::fromLatin1(role));
    return label;
}

// The handle at the bottom-right corner of a multi-line box: drags change the box's height only.
class HeightGrip : public QWidget {
public:
    // The two callbacks read and set the owning box's height, so the grip needs nothing else from
    // the box.
    explicit HeightGrip(QWidget* parent, std::function<int()> height, std::function<void(int)> setHeight)
        : QWidget(parent), height_(std::move(height)), setHeight_(std::move(setHeight)) {
        setCursor(Qt::SizeVerCursor);
        setFixedSize(12, 12);
    }

protected:
    // Draws two diagonal strokes, inset 2 px from the corner. The faint colour is read from the
    // active colours at each paint.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ap::color(ap::activeColors(), ap::ColorToken::TextFaint), 1.2));
        const qreal w = width() - 2, h = height() - 2;
        p.drawLine(QPointF(w, h - 7), QPointF(w - 7, h));
        p.drawLine(QPointF(w, h - 3.5), QPointF(w - 3.5, h));
    }
    // Global coordinates are used because the grip itself moves as the box grows; every move is
    // measured from the press point and the height at press.
    void mousePressEvent(QMouseEvent* event) override {
        startY_ = event->globalPosition().y();
        startHeight_ = height_();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
        // Example: pressed at y 500 with height 90, then moved to y 530, gives setHeight(120). The
        // box's setter clamps the result to at least 72.
        setHeight_(startHeight_ + int(event->globalPosition().y() - startY_));
        event->accept();
    }

private:
    std::function<int()> height_;
    std::function<void(int)> setHeight_;
    qreal startY_ = 0;
    int startHeight_ = 0;
};

// A multi-line box as tall as its rows (never under 72 px), resizable vertically by the user.
class TextAreaBox : public QPlainTextEdit {
public:
    // Tab moves the focus instead of inserting a tab. The fixed vertical policy makes the layout
    // use sizeHint's height exactly, while the width expands.
    TextAreaBox(int rows, QWidget* parent) : QPlainTextEdit(parent), rows_(rows) {
        setTabChangesFocus(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A userHeight_ of 0 means the box was never dragged. updateGeometry makes the layout ask
        // for the new size hint.
        grip_ = new HeightGrip(this, [this] { return height(); }, [this](int h) {
            userHeight_ = std::max(kTextAreaMinHeight, h);
            updateGeometry();
        });
    }

    // Both hints report the same height, so the layout can neither shrink nor stretch the box
    // vertically.
    QSize sizeHint() const override { return {QPlainTextEdit::sizeHint().width(), preferredHeight()}; }
    QSize minimumSizeHint() const override { return {QPlainTextEdit::minimumSizeHint().width(), preferredHeight()}; }

protected:
    // After every resize the grip is moved back into the bottom-right corner inside the frame and
    // raised above the viewport.
    void resizeEvent(QResizeEvent* event) override {
        QPlainTextEdit::resizeEvent(event);
        const int inset = frameWidth();
        grip_->move(width() - grip_->width() - inset, height() - grip_->height() - inset);
        grip_->raise();
    }

private:
    // Example: 3 rows with a line spacing of 17 and a document margin of 4 give 51 + 8 = 59. A 1
    // px frame with no margins adds 2, making 61, which the floor lifts to 72.
    int preferredHeight() const {
        if (userHeight_ > 0) return userHeight_;
        const QMargins margins = contentsMargins() + viewportMargins();
        const int chrome = 2 * frameWidth() + margins.top() + margins.bottom();
        const int text = rows_ * fontMetrics().lineSpacing() + int(2 * document()->documentMargin());
        return std::max(kTextAreaMinHeight, text + chrome);
    }

    int rows_;
    int userHeight_ = 0;
    HeightGrip* grip_;
};

}  // namespace

// No "widget" entry, so FieldWidget builds a single-line box for it.
json::Value plainField(std::string_view key, const QString& label) {
    using json::Value;
    return Value::object({{Value("key"), Value(key)}, {Value("label"), Value(label.toStdString())}});
}

QLabel* captionLabel(const QString& text, QWidget* parent) { return roleLabel(text, "caption", parent); }

// Arrays and objects become compact text with sorted keys, so equal values give equal text. The
// last return covers any kind the switch does not name.
QString valueText(const json::Value& value) {
    switch (value.kind()) {
    case json::Kind::Null: return {};
    case json::Kind::String: return qs(value.str());
    case json::Kind::Bool: return value.boolean() ? QStringLiteral("true") : QStringLiteral("false");
    case json::Kind::Int:
    case json::Kind::UInt:
    case json::Kind::Double: return QString::fromStdString(json::numberText(value));
    case json::Kind::Array:
    case json::Kind::Object: return QString::fromStdString(json::compactSortedText(value));
    }
    return {};
}

// The caption falls back to the key when the definition has no label; a non-string label is shown
// through valueText.
FieldWidget::FieldWidget(const json::Value& field, const QString& value, TextCallback onChange, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    const json::Value& label = field.get("label");
    build(field, valueText(label.isNull() ? field.get("key") : label), false, value);
}

// The definition's label is ignored here; the caption comes from the form.
FieldWidget::FieldWidget(const json::Value& field, ItemForm form, const QString& value, TextCallback onChange,
                         QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    build(field, form.caption, form.readOnly, value);
}

void FieldWidget::build(const json::Value& field, const QString& caption, bool readOnly, const QString& value) {
    key_ = valueText(field.get("key"));
    const json::Value& widget = field.get("widget");
    // A non-string or unknown "widget", or a read-only form, ends as "text". A read-only textarea
    // or select therefore still becomes a single-line box.
    kind_ = widget.isString() ? qs(widget.str()) : QStringLiteral("text");
    if (readOnly) kind_ = QStringLiteral("text");
    if (kind_ != u"textarea" && kind_ != u"select" && kind_ != u"date") kind_ = QStringLiteral("text");

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, ap::size::space3);
    column->setSpacing(ap::size::space1);

    caption_ = roleLabel(caption, "caption", this);
    // The date kind differs only by this hint; its control is the same single-line box as text.
    if (kind_ == u"date") {
        auto* row = new QHBoxLayout;
        row->setSpacing(kDateHintGap);
        row->addWidget(caption_);
        row->addWidget(roleLabel(QStringLiteral("(YYYY-MM-DD)"), "hint", this));
        row->addStretch(1);
        column->addLayout(row);
    } else {
        column->addWidget(caption_);
    }

    auto notify = [this](const QString& text) {
        if (onChange_) onChange_(text);
    };

    if (kind_ == u"textarea") {
        const json::Value& lines = field.get("lines");
        // A fractional count is truncated: 2.7 gives 2 rows, while 0.5 falls back to 3.
        const int rows = lines.isNumber() && lines.number() >= 1 ? int(lines.number()) : kDefaultRows;
        auto* box = new TextAreaBox(rows, this);
        box->setPlainText(value);
        // textChanged fires on any content change; it is connected after setPlainText so the
        // initial fill does not notify.
        connect(box, &QPlainTextEdit::textChanged, this, [box, notify] { notify(box->toPlainText()); });
        control_ = box;
    } else if (kind_ == u"select") {
        auto* box = new SelectBox(this);
        const json::Value& options = field.get("options");
        // Each entry's data is the option's text. An empty option shows the "（未選択）" placeholder
        // but keeps empty data. A missing or empty list gives a single empty entry.
        if (options.isArray() && options.size() > 0) {
            for (const json::Value& option : options.items()) {
                const QString text = valueText(option);
                box->addItem(text.isEmpty() ? QStringLiteral("（未選択）") : text, text);
            }
        } else {
            box->addItem(QStringLiteral("（未選択）"), QString());
        }
        // A value that is not among the options shows the first entry; it is not written back
        // unless the user picks an entry.
        box->setCurrentIndex(std::max(0, box->findData(value)));
        // activated fires only for the user's picks, not for setCurrentIndex.
        connect(box, &QComboBox::activated, this, [box, notify](int index) { notify(box->itemData(index).toString()); });
        control_ = box;
    } else {
        auto* box = new QLineEdit(this);
        box->setText(value);
        // Puts the cursor at the start so a long value shows its beginning.
        box->setCursorPosition(0);
        // A read-only box gets no connection, so it never calls back; the placeholder shows when
        // the value is empty.
        if (readOnly) {
            box->setReadOnly(true);
            box->setFont(ap::monospaceFont(ap::size::fsBody));
            box->setPlaceholderText(QStringLiteral("（自動採番）"));
        } else {
            // textEdited, not textChanged, so setText never notifies.
            connect(box, &QLineEdit::textEdited, this, notify);
        }
        control_ = box;
    }
    // The buddy lets the caption's mnemonic focus the control; screen readers get the caption as
    // the name.
    caption_->setBuddy(control_);
    control_->setAccessibleName(caption);
    column->addWidget(control_);
}

QString FieldWidget::caption() const { return caption_->text(); }

// For a drop-down this is the shown entry's data, so a stored value not among the options reads
// back as the first entry's value.
QString FieldWidget::text() const {
    if (auto* line = qobject_cast<QLineEdit*>(control_)) return line->text();
    if (auto* area = qobject_cast<QPlainTextEdit*>(control_)) return area->toPlainText();
    if (auto* select = qobject_cast<QComboBox*>(control_)) return select->currentData().toString();
    return {};
}

// Built once, on first call. The values are string literals, so the string_views stay valid.
const std::vector<NumberingFormatLabel>& numberingFormatLabels() {
    static const std::vector<NumberingFormatLabel> labels = {
        {"numeric", QStringLiteral("数値 (1, 2, 3 …)")},
        {"category-seq", QStringLiteral("カテゴリ番号-連番 (1-1, 1-2 …)")},
        {"short-seq", QStringLiteral("略式+連番 (略式1, 略式2 …)")},
    };
    return labels;
}

QString noNumberingLabel() { return QStringLiteral("項番を割り当てない"); }

// An unknown format is shown as its raw value rather than dropped.
QString numberingFormatLabel(std::string_view value) {
    if (value.empty()) return noNumberingLabel();
    for (const auto& entry : numberingFormatLabels())
        if (entry.value == value) return entry.label;
    return qs(value);
}

// toUpper changes only cased letters; Japanese captions pass unchanged.
QWidget* sectionSeparator(const QString& caption, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, ap::size::space2, 0, ap::size::space3);
    column->setSpacing(ap::size::space1 + 2);
    column->addWidget(roleLabel(caption.toUpper(), "section", block));
    auto* rule = new QFrame(block);
    rule->setProperty("rule", true);
    rule->setFixedHeight(ap::size::hairline);
    column->addWidget(rule);
    return block;
}

QLabel* hintLabel(const QString& text, QWidget* parent) {
    QLabel* label = roleLabel(text, "hint", parent);
    label->setWordWrap(true);
    return label;
}

QLabel* errorLabel(const QString& text, QWidget* parent) {
    QLabel* label = roleLabel(text, "error", parent);
    label->setWordWrap(true);
    return label;
}

// Button ids are indices into choices_, so the idClicked handler can index choices_ directly.
// setValue runs before the connection and emits no click.
ChoiceBlock::ChoiceBlock(const QString& caption, std::vector<Choice> choices, const QString& current,
                         TextCallback onPick, QWidget* parent, Arrangement arrangement)
    : QWidget(parent), choices_(std::move(choices)), group_(new QButtonGroup(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, ap::size::space3);
    column->setSpacing(ap::size::space1 + 2);
    column->addWidget(roleLabel(caption, "caption", this));
    const bool stacked = arrangement == Arrangement::Stacked;
    // This layout has no parent until addLayout below adopts it.
    auto* row = new QBoxLayout(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    row->setSpacing(stacked ? ap::size::space1 + 2 : ap::size::space4);
    group_->setExclusive(true);
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        auto* radio = new QRadioButton(choices_[i].label, this);
        group_->addButton(radio, int(i));
        row->addWidget(radio);
    }
    // The stretch keeps inline buttons packed to the left.
    if (!stacked) row->addStretch(1);
    column->addLayout(row);
    setValue(current);
    connect(group_, &QButtonGroup::idClicked, this, [this, onPick = std::move(onPick)](int id) {
        if (onPick) onPick(choices_[std::size_t(id)].value);
    });
}

// -1 when no button is checked.
int ChoiceBlock::selectedIndex() const { return group_->checkedId(); }

QString ChoiceBlock::value() const {
    const int id = group_->checkedId();
    return id < 0 ? QString() : choices_[std::size_t(id)].value;
}

// With duplicate values, the first matching choice is checked.
void ChoiceBlock::setValue(const QString& value) {
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        if (choices_[i].value == value) {
            group_->button(int(i))->setChecked(true);
            return;
        }
    }
    // None of the choices: clear the selection (an exclusive group needs a pause for that).
    group_->setExclusive(false);
    for (QAbstractButton* button : group_->buttons()) button->setChecked(false);
    group_->setExclusive(true);
}

}  // namespace quild::dialogs
