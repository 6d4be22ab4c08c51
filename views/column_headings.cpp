/*
 * Builds the fixed rows of the document column out of labels and icon tool buttons. The callbacks
 * are passed at construction, except SubHeading's onEdit, which its owner assigns later and may
 * reassign. Each icon button keeps the name of its icon, so setIconColor can redraw the same glyph
 * in a new colour. ListHeader draws its captions itself, in the same cell boxes the item bars use,
 * and draws nothing until it has been given colours.
 */
#include "views/column_headings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "appearance/qt_theme.h"
#include "shell/views/icons.h"
#include "views/item_bar.h"
#include "views/view_support.h"

namespace quild::views {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

// The icon size of the heading buttons, both when they are made and when they are recoloured.
constexpr int kIcon = 16;

QToolButton* iconButton(const QString& title, const char* icon, QWidget* parent) {
    QToolButton* b = iconToolButton(title, kIcon, parent);
    // Keeps the icon's name on the button, so recolour can redraw the same glyph later without the
    // caller naming it again.
    b->setProperty("iconName", QString::fromLatin1(icon));
    return b;
}

void recolour(QToolButton* b, const QColor& color) {
    // Reads back the stored name and redraws that icon in the given colour, at the same size.
    b->setIcon(shell::views::icon(b->property("iconName").toString().toStdString(), color, kIcon));
}

}  // namespace

// ---- breadcrumb ---------------------------------------------------------------------------------

Breadcrumb::Breadcrumb(std::function<void()> addGroup, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("breadcrumbBar"));
    setAttribute(Qt::WA_StyledBackground);
    // The bar's row at the top; the rest of the pinned band below it is plain column background,
    // over whatever scrolls beneath.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("breadcrumbRow"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // Only the crumb row has a fixed height. The frame's own height is set by its owner, and the
    // stretch below fills the rest as the plain band.
    bar->setFixedHeight(kRowHeight);
    column->addWidget(bar);
    column->addStretch(1);
    row_ = new QHBoxLayout(bar);
    row_->setSpacing(size::space2);
    group_ = plainLabel({}, "crumbGroup", bar);
    separator_ = plainLabel(QStringLiteral("/"), "crumbSeparator", bar);
    current_ = plainLabel({}, "crumbCurrent", bar);
    add_ = iconButton(QStringLiteral("大項目を追加"), "folder-plus", bar);
    QObject::connect(add_, &QToolButton::clicked, this, [addGroup] { addGroup(); });
    row_->addWidget(group_);
    row_->addWidget(separator_);
    // The current crumb takes the spare width, which keeps the add-group button at the right end.
    row_->addWidget(current_, 1);
    row_->addWidget(add_);
}

void Breadcrumb::setText(const QString& group, const std::optional<QString>& current) {
    group_->setText(group);
    // The separator shows only when there is a current part; text() uses its visibility to decide
    // whether to join the two parts.
    separator_->setVisible(current.has_value());
    current_->setText(current.value_or(QString()));
}

void Breadcrumb::setInset(int left, int right) {
    // The horizontal insets line the crumbs up with the column's content box. The bottom margin
    // keeps a hairline clear under the row.
    row_->setContentsMargins(left, 0, right, size::hairline);
}

void Breadcrumb::setIconColor(const QColor& color) {
    recolour(add_, color);
}

QString Breadcrumb::text() const {
    // isVisibleTo(this) asks about the separator relative to the bar, not the screen, so the text
    // comes out right even while the bar is hidden. Example: group "設計", current "基本" gives "設計 /
    // 基本".
    return separator_->isVisibleTo(this) ? group_->text() + QStringLiteral(" / ") + current_->text() : group_->text();
}

// ---- group heading ------------------------------------------------------------------------------

GroupHeading::GroupHeading(std::function<void()> edit, std::function<void()> addChild, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("groupHeading"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(size::space2);
    number_ = plainLabel({}, "headingNumber", this);
    label_ = plainLabel({}, "headingTitle", this);
    label_->setWordWrap(true);
    edit_ = iconButton(QStringLiteral("大項目を編集"), "pencil", this);
    addChild_ = iconButton(QStringLiteral("中項目を追加"), "list-plus", this);
    QObject::connect(edit_, &QToolButton::clicked, this, [edit] { edit(); });
    QObject::connect(addChild_, &QToolButton::clicked, this, [addChild] { addChild(); });
    row->addWidget(number_);
    // The title does not stretch and the trailing stretch takes the spare width, so the edit and
    // add buttons sit right after the title rather than at the far end.
    row->addWidget(label_, 0);
    row->addSpacing(size::space1);
    row->addWidget(edit_);
    row->addWidget(addChild_);
    row->addStretch(1);
}

void GroupHeading::setText(const QString& number, const QString& label) {
    number_->setVisible(!number.isEmpty());
    // A number "2" shows as "§2". An empty number hides the label, and text() then adds nothing
    // for it.
    number_->setText(number.isEmpty() ? QString() : QStringLiteral("§") + number);
    label_->setText(label);
}

void GroupHeading::setIconColor(const QColor& color) {
    recolour(edit_, color);
    recolour(addChild_, color);
}

QString GroupHeading::text() const {
    // The parts are joined without a space: "§2" and "概要" give "§2概要".
    return number_->text() + label_->text();
}

// ---- sub-heading --------------------------------------------------------------------------------

SubHeading::SubHeading(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("childHeading"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(size::space2);
    chip_ = plainLabel({}, "childChip", this);
    name_ = plainLabel({}, "childTitle", this);
    count_ = plainLabel({}, "childCount", this);
    edit_ = iconButton(QStringLiteral("中項目を編集"), "pencil", this);
    // onEdit is a public member assigned after construction, so the click checks it before
    // calling.
    QObject::connect(edit_, &QToolButton::clicked, this, [this] {
        if (onEdit) onEdit();
    });
    row->addWidget(chip_);
    row->addWidget(name_);
    row->addWidget(edit_);
    // The stretch sits before the count, so the count is pushed to the right end of the row.
    row->addStretch(1);
    row->addWidget(count_);
}

void SubHeading::setContent(const std::optional<QString>& chip, const QString& name, std::size_t count) {
    chip_->setVisible(chip.has_value());
    chip_->setText(chip.value_or(QString()));
    name_->setText(name);
    // The count is shown with its unit: 3 gives "3 項目".
    count_->setText(QStringLiteral("%1 項目").arg(count));
}

void SubHeading::setIconColor(const QColor& color) {
    recolour(edit_, color);
}

// ---- list header --------------------------------------------------------------------------------

ListHeader::ListHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("listHeader"));
    // The fixed height equals kHeight, which the document column also uses as this row's height
    // when it lays out the rows.
    setFixedHeight(kHeight);
}

void ListHeader::setColumns(std::vector<std::pair<QString, int>> captionsAndWidths) {
    columns_ = std::move(captionsAndWidths);
    // The captions are painted, not laid out, so a repaint is all a change needs.
    update();
}

void ListHeader::setColors(const appearance::ColorSet* colors) {
    // Only the pointer is kept, so the colour set must outlive the header. Null makes paintEvent
    // draw nothing.
    colors_ = colors;
    update();
}

std::vector<QRect> ListHeader::captionRects() const {
    std::vector<int> widths;
    for (const auto& column : columns_) widths.push_back(column.second);
    // Uses the same cell arithmetic as the bars, with this header's width and height, so each
    // caption starts where its column's cells start.
    return bar::cellRects(width(), height(), widths);
}

void ListHeader::paintEvent(QPaintEvent*) {
    // Nothing is drawn until setColors has supplied colours.
    if (!colors_) return;
    QPainter p(this);
    const QFont font = appearance::japaneseFont(size::fsXs, QFont::Bold);
    p.setFont(font);
    p.setPen(appearance::color(*colors_, ColorToken::TextMuted));
    const auto rects = captionRects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const QRect r = bar::cellTextRect(rects[i]);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(font).elidedText(columns_[i].first, Qt::ElideRight, r.width()));
    }
    p.setPen(appearance::color(*colors_, ColorToken::BorderSoft));
    // A soft one-pixel rule along the bottom edge separates the captions from the bars.
    p.drawLine(QPoint(0, height() - 1), QPoint(width(), height() - 1));
}

}  // namespace quild::views
