/*
 * Builds the modal that adds or edits a top-level group or a child group. create refuses when no
 * document or template is open, or when an edit request names a record that does not exist. The
 * constructor then derives settings from the template and a draft from the record, and every
 * control writes into draft_ through its callback. submit turns settings, draft and record into a
 * patch with groupPatch: it either shows the patch's error, or sends the patch to the store call
 * that matches the dialog kind. showFormat must follow each format change, since the short-name
 * block and the no-numbering hint depend on draft_.format.
 */
#include "dialogs/group_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>

#include "core/model/document_model.h"
#include "core/text/white_space.h"
#include "dialogs/field_widget.h"
#include "appearance/design_tokens.h"
#include "appearance/qt_text.h"

namespace quild::dialogs {

namespace ap = quild::appearance;

namespace {

constexpr int kMinContentWidth = 360;

const QString kNoNumberingHint =
    QStringLiteral("改訂履歴・凡例など、章番号を付けないグループ用です。配下アイテムも自動項番しません。");
const QString kEditHint = QStringLiteral("※ 項番形式・略式名を変更すると、このグループのアイテム項番が振り直されます。");

// Qt's toStdString yields UTF-8, the encoding the draft fields hold.
std::string utf8(const QString& text) { return text.toStdString(); }

// The child kinds select the child-group settings of the template.
bool isChild(DialogKind kind) { return kind == DialogKind::ChildAdd || kind == DialogKind::ChildEdit; }

// The default branch titles GroupAdd and any other kind "グループ追加".
ModalFrameOptions frameOptions(DialogKind kind) {
    ModalFrameOptions options;
    options.hasSubmit = true;
    switch (kind) {
    case DialogKind::GroupEdit: options.title = QStringLiteral("グループ編集"); break;
    case DialogKind::ChildAdd: options.title = QStringLiteral("子グループ追加"); break;
    case DialogKind::ChildEdit: options.title = QStringLiteral("子グループ編集"); break;
    default: options.title = QStringLiteral("グループ追加"); break;
    }
    const bool adding = kind == DialogKind::GroupAdd || kind == DialogKind::ChildAdd;
    options.submitLabel = adding ? QStringLiteral("追加") : QStringLiteral("適用");
    return options;
}

// The stored group or child group that an edit request names (null for an add request); none when
// the request names a group or child group that does not exist.
std::optional<const Value*> requestedRecord(const Value& document, const DialogRequest& request) {
    // Two layers: an empty optional rejects the request, while a null pointer inside means adding.
    constexpr const Value* kAdding = nullptr;
    if (request.kind == DialogKind::GroupAdd) return kAdding;
    // Every kind but GroupAdd needs an address; at->gi names the group, which for ChildAdd is the
    // parent.
    if (!request.at) return std::nullopt;
    const Value* group = containerAt(document, Address::group(request.at->gi));
    if (!group) return std::nullopt;
    switch (request.kind) {
    case DialogKind::GroupEdit: return group;
    // ChildAdd counts as adding only once its parent group was found above.
    case DialogKind::ChildAdd: return kAdding;
    case DialogKind::ChildEdit: {
        // An edit of a child group needs an address that points at a child group, and that child
        // must exist.
        if (!request.at->isChildGroup()) return std::nullopt;
        const Value* child = containerAt(document, *request.at);
        if (!child) return std::nullopt;
        return child;
    }
    default: return std::nullopt;
    }
}

// Scrolls the dialog body, once laid out again, so that `line` is in sight.
void bringIntoView(QWidget* line) {
    // Walks up the parents to the nearest scroll area; with none, nothing is scrolled.
    QScrollArea* scroll = nullptr;
    for (QWidget* w = line->parentWidget(); w && !scroll; w = w->parentWidget()) scroll = qobject_cast<QScrollArea*>(w);
    if (!scroll) return;
    // Queued so that it runs after the newly shown error line is laid out. The QPointer skips the
    // call if the line was destroyed in the meantime.
    QMetaObject::invokeMethod(scroll, [scroll, line = QPointer<QWidget>(line)] {
        if (line) scroll->ensureWidgetVisible(line);
    }, Qt::QueuedConnection);
}

}  // namespace

GroupDialog* GroupDialog::create(QWidget* host, DocumentStore& documents, UiStore& ui, const DialogRequest& request) {
    const DocumentState& state = documents.state();
    // The template is required as well, since the constructor reads the settings from it.
    if (!state.hasDocument() || !state.templ()) return nullptr;
    const std::optional<const Value*> record = requestedRecord(state.document(), request);
    if (!record) return nullptr;
    // GroupAdd has no address and gets a default one; add requests pass an empty Value as the
    // record.
    return new GroupDialog(host, documents, ui, request.kind, request.at.value_or(Address()),
                           *record ? **record : Value());
}

// draft_ is built from settings_, which relies on settings_ being initialised first.
GroupDialog::GroupDialog(QWidget* host, DocumentStore& documents, UiStore& ui, DialogKind kind, const Address& at,
                         const Value& record)
    : ModalFrame(host, frameOptions(kind)),
      documents_(documents),
      ui_(ui),
      kind_(kind),
      at_(at),
      record_(record),
      settings_(groupDialogSettings(*documents.state().templ(), isChild(kind))),
      draft_(initialGroupDraft(settings_, this->record())) {
    setObjectName(QStringLiteral("groupDialog"));
    buildBody();
    // Sets the initial visibility of the short name and the hint from the opening draft.
    showFormat();
    setInitialFocus(nameBox());
    connect(this, &ModalFrame::closeRequested, this, [this] { ui_.closeDialog(); });
    connect(this, &ModalFrame::submitRequested, this, &GroupDialog::submit);
}

void GroupDialog::buildBody() {
    QWidget* content = body();
    content->setMinimumWidth(kMinContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The name field uses the template's key and caption for group names.
    name_ = new FieldWidget(plainField(settings_.nameKey, qs(settings_.nameCaption)), qs(draft_.name),
                            [this](const QString& text) { draft_.name = utf8(text); }, content);
    column->addWidget(name_);

    // The template's formats come first, then the empty value that turns numbering off.
    if (settings_.numberingOffered) {
        std::vector<ChoiceBlock::Choice> choices;
        for (const std::string& format : settings_.formats)
            choices.push_back({qs(format), numberingFormatLabel(format)});
        choices.push_back({QString(), noNumberingLabel()});
        // The format labels are long: side by side they overflow the narrow box.
        formatChoice_ = new ChoiceBlock(QStringLiteral("項番形式"), std::move(choices), qs(draft_.format),
                                        [this](const QString& value) {
                                            draft_.format = utf8(value);
                                            showFormat();
                                        },
                                        content, ChoiceBlock::Arrangement::Stacked);
        column->addWidget(formatChoice_);
        noNumberingHint_ = hintLabel(kNoNumberingHint, content);
        noNumberingHint_->setContentsMargins(0, 0, 0, ap::size::space3);
        column->addWidget(noNumberingHint_);
    }

    // Always built, but shown only for the short-seq format.
    shortName_ = new FieldWidget(plainField("short_name", QStringLiteral("略式名")), qs(draft_.shortName),
                                 [this](const QString& text) { draft_.shortName = utf8(text); }, content);
    shortNameBox()->setPlaceholderText(QStringLiteral("例: 事前"));
    column->addWidget(shortName_);

    if (!settings_.metaFields.empty()) {
        column->addWidget(sectionSeparator(QStringLiteral("章メタ情報"), content));
        // draft_.meta is indexed in step with settings_.metaFields.
        for (std::size_t i = 0; i < settings_.metaFields.size(); ++i) {
            auto* field = new FieldWidget(settings_.metaFields[i], qs(draft_.meta[i].text),
                                          [this, i](const QString& text) {
                                              draft_.meta[i].text = utf8(text);
                                              // Marked edited even when the user types the
                                              // original text back.
                                              draft_.meta[i].edited = true;
                                          },
                                          content);
            metaFields_.push_back(field);
            column->addWidget(field);
        }
    }

    if (editing()) {
        QLabel* hint = hintLabel(kEditHint, content);
        hint->setContentsMargins(0, 0, 0, ap::size::space2);
        column->addWidget(hint);
    }
    // Hidden until a submit fails.
    errorLine_ = errorLabel(QString(), content);
    errorLine_->hide();
    column->addWidget(errorLine_);
}

// Both casts hold because plainField definitions have no widget entry, which makes their controls
// QLineEdits.
QLineEdit* GroupDialog::nameBox() const { return qobject_cast<QLineEdit*>(name_->control()); }
QLineEdit* GroupDialog::shortNameBox() const { return qobject_cast<QLineEdit*>(shortName_->control()); }
QWidget* GroupDialog::shortNameBlock() const { return shortName_; }

// The short name matters only to the short-seq format; the hint explains the empty choice.
void GroupDialog::showFormat() {
    shortName_->setVisible(draft_.format == "short-seq");
    // noNumberingHint_ stays null when the template offers no numbering choice.
    if (noNumberingHint_) noNumberingHint_->setVisible(draft_.format.empty());
}

void GroupDialog::submit() {
    Result<Value> patch = groupPatch(settings_, draft_, record());
    if (!patch) {
        errorLine_->setText(qs(patch.error().message));
        errorLine_->show();
        // The box to fix takes the keyboard; the error line may lie below the visible part.
        const bool nameMissing = trimWhiteSpace(draft_.name).empty();
        (nameMissing ? nameBox() : shortNameBox())->setFocus(Qt::OtherFocusReason);
        bringIntoView(errorLine_);
        return;
    }
    const Value& values = patch.value();
    // The change and the dialog's closing are one step; the dialog closes as well when the store
    // cannot take the change.
    const Gesture apply{.ui = {.closeDialog = true}};
    switch (kind_) {
    case DialogKind::GroupAdd: documents_.addGroup(values, apply); break;
    case DialogKind::GroupEdit: documents_.updateGroup(at_, values, apply); break;
    case DialogKind::ChildAdd: documents_.addChildGroup(at_, values, apply); break;
    case DialogKind::ChildEdit: documents_.updateChildGroup(at_, values, apply); break;
    // Other kinds send nothing and leave the dialog open.
    default: return;
    }
}

}  // namespace quild::dialogs
