/*
 * Builds the item edit dialog. create checks that a document and its template are open and
 * resolves the request's address to an item; the constructor copies that item into a working copy,
 * and no edit reaches the store before submit. buildBody makes one FieldWidget per template item
 * field and per extra field, each rewriting the copy by key, with extras nested under "extra". It
 * then adds a table count and, for impact issues, a section with jump buttons. submit asks for
 * confirmation about bad dates and then updates the item and closes in one step; a jump navigates
 * away and drops the copy.
 */
#include "dialogs/item_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/model/document_model.h"
#include "core/operations/operations.h"
#include "dialogs/field_widget.h"
#include "appearance/mark_styles.h"
#include "appearance/qt_text.h"
#include "appearance/qt_theme.h"

namespace quild::dialogs {

namespace ap = quild::appearance;

namespace {

constexpr int kMinContentWidth = 420;
// Horizontal padding on each side of the badge text.
constexpr int kBadgePad = 8;

// Passed to confirm_ when a field that should hold a date does not look like YYYY-MM-DD.
const QString kDateQuestion = QStringLiteral("日付形式（YYYY-MM-DD）でない項目があります。このまま続けますか？");

// A small pill with a count, as the item bars show it.
class CountBadge : public QLabel {
public:
    CountBadge(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setFont(ap::japaneseFont(ap::size::fsXs, QFont::Bold));
        // Width is the text's advance plus 2 × 8 px: text 40 px wide gives a 56 px badge; the
        // height is the fixed badge height.
        setFixedSize(QFontMetrics(font()).horizontalAdvance(text) + 2 * kBadgePad, ap::kBadgeHeightPx);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The style is read on every paint, so a theme change shows at the next repaint.
        const auto style = ap::badgeStyle(MarkClass::None, ap::activeColors());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The border is drawn only when its colour has any opacity.
        painter.setPen(style.border.a > 0 ? QPen(ap::toQColor(style.border), ap::size::hairline) : Qt::NoPen);
        painter.setBrush(ap::toQColor(style.background));
        // The half-pixel inset lets the antialiased hairline fall on whole pixels; a radius of
        // half the height makes both ends round.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(ap::toQColor(style.text));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A button drawn as a link: accent ink, underlined under the mouse and with the keyboard focus.
class LinkButton : public QPushButton {
public:
    LinkButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        setCursor(Qt::PointingHandCursor);
        setAutoDefault(false);
        setFont(ap::japaneseFont(ap::size::fsSm, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Needed for hover repaints, so the underline follows the mouse.
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // The text plus space1 on each side, and the line height plus 4 px.
        return {metrics.horizontalAdvance(text()) + 2 * ap::size::space1, metrics.height() + 4};
    }
    // The layout may never squeeze the link below its text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        const ap::ColorSet& colors = ap::activeColors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 2 px ring inset by 1 px, so it stays inside the button's rect.
        if (hasFocus()) {
            painter.setPen(QPen(ap::color(colors, ap::ColorToken::FocusRing), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), ap::size::radiusXs, ap::size::radiusXs);
        }
        QFont look = font();
        look.setUnderline(underMouse() || hasFocus());
        painter.setFont(look);
        // Pressed shows the press ink; otherwise the accent ink.
        const auto ink = isDown() ? ap::ColorToken::AccentPress : ap::ColorToken::AccentInk;
        painter.setPen(ap::color(colors, ink));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A hint that asks for the width of its text on one line and wraps only when the line is shorter,
// so that what follows it in a row stands right after the text.
class FlowingHint : public QLabel {
public:
    FlowingHint(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setTextFormat(Qt::PlainText);
        setProperty("textRole", QStringLiteral("hint"));
        setWordWrap(true);
    }

    QSize sizeHint() const override {
        // Polishing first applies the style's font and margins before the text is measured.
        ensurePolished();
        const QMargins m = contentsMargins();
        // The width of the whole text on one line plus the margins; heightForWidth of that width
        // gives the height the label needs at that width.
        const int width = QFontMetrics(font()).horizontalAdvance(text()) + m.left() + m.right() + 2 * margin() + 1;
        return {width, heightForWidth(width)};
    }
};

}  // namespace

ItemDialog* ItemDialog::create(QWidget* host, DocumentStore& documents, UiStore& ui, const DialogRequest& request,
                               Confirm confirm) {
    // Null when no document or template is open, when the request has no address, or when itemAt
    // finds no item there.
    const DocumentState& state = documents.state();
    if (!state.hasDocument() || !state.templ()) return nullptr;
    const Value* item = request.at ? itemAt(state.document(), *request.at) : nullptr;
    if (!item) return nullptr;
    return new ItemDialog(host, documents, ui, *request.at, *item, std::move(confirm));
}

ItemDialog::ItemDialog(QWidget* host, DocumentStore& documents, UiStore& ui, const Address& at, const Value& item,
                       Confirm confirm)
    : ModalFrame(host, {.title = QStringLiteral("アイテム詳細編集"),
                        .hasSubmit = true,
                        .submitLabel = QStringLiteral("適用"),
                        .wide = true}),
      documents_(documents),
      ui_(ui),
      at_(at),
      copy_(itemWorkingCopy(item)),
      confirm_(std::move(confirm)) {
    setObjectName(QStringLiteral("itemDialog"));
    buildBody();
    // Closing only asks the UiStore to close; the working copy is dropped with the dialog.
    connect(this, &ModalFrame::closeRequested, this, [this] { ui_.closeDialog(); });
    connect(this, &ModalFrame::submitRequested, this, &ItemDialog::submit);
}

void ItemDialog::buildBody() {
    const DocumentState& state = documents_.state();
    const Value& templ = *state.templ();
    QWidget* content = body();
    content->setMinimumWidth(kMinContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    for (const Value& def : templ["item_fields"].items()) {
        const std::string key(def["key"].str());
        // The caption comes from itemFieldLabel for the open document; the flag is set only for
        // the "no" field.
        const FieldWidget::ItemForm form{qs(itemFieldLabel(state.document(), templ, key)), key == "no"};
        // Each keystroke stores the field's text as a string, and copy_ is replaced by the result
        // of set.
        auto edit = [this, key](const QString& text) { copy_ = copy_.set(key, Value(text.toStdString())); };
        auto* field = new FieldWidget(def, form, valueText(copy_[key]), edit, content);
        fields_.push_back(field);
        column->addWidget(field);
    }

    if (const auto extras = templ["item_extra_fields"].items(); !extras.empty()) {
        column->addWidget(sectionSeparator(QStringLiteral("拡張情報"), content));
        for (const Value& def : extras) {
            const std::string key(def["key"].str());
            auto edit = [this, key](const QString& text) {
                // An extra field rewrites the whole "extra" record with one key changed, and then
                // puts it back into the copy.
                copy_ = copy_.set("extra", copy_["extra"].set(key, Value(text.toStdString())));
            };
            auto* field = new FieldWidget(def, valueText(copy_["extra"][key]), edit, content);
            extraFields_.push_back(field);
            column->addWidget(field);
        }
    }

    // The first field the user can type in takes the keyboard (the item number is computed).
    for (FieldWidget* field : fields_) {
        // A read-only line edit is skipped; any other control, or a writable line edit, takes the
        // focus. If every field is skipped, no initial focus is set.
        auto* line = qobject_cast<QLineEdit*>(field->control());
        if (line && line->isReadOnly()) continue;
        setInitialFocus(field->control());
        break;
    }

    // Shown only when the template turns tables on.
    if (templ["tables_enabled"].boolean()) addTablesHint(content);
    // The impact section needs an open project and an impactSection result for this item;
    // otherwise both jump getters stay null.
    if (state.hasProject())
        if (const auto impact = impactSection(state.project(), copy_)) addImpactSection(content, *impact);
}

// Tables are edited on the item page; the dialog only says how many the item carries.
void ItemDialog::addTablesHint(QWidget* content) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, ap::size::space3);
    row->setSpacing(ap::size::space1 + 2);
    QLabel* lead = hintLabel(QStringLiteral("表: "), content);
    lead->setWordWrap(false);
    row->addWidget(lead);
    // A missing or non-array "tables" value counts as 0.
    const std::size_t count = copy_["tables"].isArray() ? copy_["tables"].size() : 0;
    tableBadge_ = new CountBadge(QStringLiteral("表 %1 件").arg(count), content);
    row->addWidget(tableBadge_);
    row->addWidget(hintLabel(QStringLiteral("（表の編集 UI は次フェーズ。データは保持されます）"), content), 1);
    // Appends to the column that buildBody set on the content, so it must run after that layout
    // exists.
    static_cast<QVBoxLayout*>(content->layout())->addLayout(row);
}

void ItemDialog::addImpactSection(QWidget* content, const ImpactSection& impact) {
    auto* column = static_cast<QVBoxLayout*>(content->layout());
    column->addWidget(sectionSeparator(QStringLiteral("影響元（依存トレース）"), content));
    // The recurrence warning comes before both record lines.
    if (impact.recurred) {
        QLabel* recurred = hintLabel(QStringLiteral("⚠ 完了後に再波及があります（再確認を推奨）。"), content);
        recurred->setContentsMargins(0, 0, 0, ap::size::space2);
        column->addWidget(recurred);
    }
    if (impact.origin) {
        const RecordRef& origin = *impact.origin;
        originJump_ =
            addRecordLine(content, QStringLiteral("起点要件: ") + qs(origin.no) + u' ' + qs(origin.label), origin);
    }
    if (impact.target) {
        const RecordRef& target = *impact.target;
        targetJump_ = addRecordLine(content,
                                    QStringLiteral("影響先: ") + qs(slotLabel(target.docKey)) + u' ' + qs(target.no) +
                                        u' ' + qs(target.label),
                                    target);
    } else {
        column->addWidget(hintLabel(QStringLiteral("影響先レコードが見つかりません（削除された可能性）。"), content));
    }
}

QPushButton* ItemDialog::addRecordLine(QWidget* content, const QString& text, const RecordRef& record) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, ap::size::space2);
    row->setSpacing(ap::size::space2);
    // FlowingHint keeps the jump button right after the text; the trailing stretch takes the rest
    // of the row.
    row->addWidget(new FlowingHint(text, content), 0, Qt::AlignVCenter);
    auto* jump = new LinkButton(QStringLiteral("移動"), content);
    jump->setAccessibleDescription(text);  // which of the two jumps this is
    // The record is captured by value, so the jump does not depend on the impact data outliving
    // the build.
    connect(jump, &QPushButton::clicked, this, [this, record] { jumpTo(record); });
    row->addWidget(jump, 0, Qt::AlignVCenter);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(content->layout())->addLayout(row);
    return jump;
}

// Leaves the item as stored: the working copy goes with the dialog.
void ItemDialog::jumpTo(const RecordRef& record) {
    // Navigation and closing go through one store call.
    documents_.navigateToRecord(record.docKey, record.at, {.ui = {.closeDialog = true}});
}

FieldWidget* ItemDialog::field(const QString& key) const {
    // Searches only the template item fields by key; extra fields are not searched, and no match
    // returns null.
    for (FieldWidget* field : fields_)
        if (field->key() == key) return field;
    return nullptr;
}

void ItemDialog::submit() {
    const Value* templ = documents_.state().templ();
    // With no template loaded, submit does nothing and the dialog stays open.
    if (!templ) return;
    // The question is asked only when some date is bad and a confirm_ is set; with no confirm_ it
    // goes on. Answering no keeps the dialog open with its edits.
    if (!badDateFields(*templ, copy_).empty() && confirm_ && !confirm_(kDateQuestion)) return;
    // The update and the closing happen in one store call, so a failed update does not leave a
    // closed dialog behind.
    documents_.updateItem(at_, copy_, {.ui = {.closeDialog = true}});
}

}  // namespace quild::dialogs
