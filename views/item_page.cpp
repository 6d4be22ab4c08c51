/*
 * Shows one item of the current document as a page: a head with state mark, caption, title,
 * suspect upstreams and a meta grid; a body with the body fields, tables and figures; and a row of
 * actions. show() finds the item at the place and compares it with what shown_ holds: with nothing
 * changed it returns false, changes to table content, table names or figure captions alone are
 * pushed into the existing blocks, and anything else rebuilds the content. The page keeps pointers
 * to the built grids, caption editors and field texts for the in-place update and showFound, and
 * each rebuild clears them. Edits go to the DocumentStore with the address and attachment index
 * captured when a block was built.
 */
#include "views/item_page.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <initializer_list>

#include "core/catalogue/catalogue.h"
#include "core/model/document_model.h"
#include "core/outline/document_outline.h"
#include "core/project/project.h"
#include "core/review/review_rules.h"
#include "core/table/table_edits.h"
#include "core/trace/current_fingerprints.h"
#include "core/trace/record_index.h"
#include "appearance/mark_styles.h"
#include "appearance/qt_theme.h"
#include "shell/views/flow_layout.h"
#include "shell/views/icons.h"
#include "views/caption_editor.h"
#include "views/figure_image.h"
#include "views/figure_import.h"
#include "views/row_list.h"
#include "views/table_grid.h"
#include "views/tsv_paste_box.h"
#include "views/view_support.h"
#include "views/views_style.h"
#include "views/wrapped_text.h"

namespace quild::views {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

// The page's horizontal padding, shared by the head, the body and the action row.
constexpr int kPagePadX = size::space6;
// Icon size of the small icon buttons, such as the delete button.
constexpr int kIconButton = 16;

// The "■" of the subject line.
class StateMark : public QWidget {
public:
    StateMark(QColor color, int lineHeight, QWidget* parent) : QWidget(parent), color_(std::move(color)) {
        // One line of the title font high, so the glyph centres on that line.
        setFixedSize(appearance::kStateMarkPx + 2, lineHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(color_);
        p.setFont(appearance::japaneseFont(appearance::kStateMarkPx));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("■"));
    }

private:
    QColor color_;
};

WrappedText* text(const QString& value, const QColor& color, QWidget* parent, const QFont& font) {
    auto* t = new WrappedText(value, parent);
    t->setFont(font);
    t->setTextColor(color);
    return t;
}

QToolButton* iconButton(const char* icon, const QString& title, const QColor& color, QWidget* parent) {
    QToolButton* b = iconToolButton(title, kIconButton, parent);
    b->setIcon(shell::views::icon(icon, color, kIconButton));
    return b;
}

// Both objects with the same keys in the same places and every value but those of `except` the
// same value.
bool sameMembersExcept(const json::Value& a, const json::Value& b, std::initializer_list<std::string_view> except) {
    // Equal values count as the same without looking inside.
    if (same(a, b)) return true;
    const auto left = a.members(), right = b.members();
    // Members are compared by position, so the same keys in another order make the objects differ;
    // values that are not equal and not both objects differ.
    if (!a.isObject() || !b.isObject() || left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i].key.str() != right[i].key.str()) return false;
        bool skipped = false;
        // A key named in `except` skips the value comparison but must still match by name: with
        // except {"tables"}, {a:1, tables:[x]} and {a:1, tables:[y]} are the same.
        for (std::string_view key : except) skipped = skipped || left[i].key.str() == key;
        if (!skipped && !same(left[i].value, right[i].value)) return false;
    }
    return true;
}

// The same number of entries, each the same but for the keys of `except`.
bool sameListExcept(const json::Value& a, const json::Value& b, std::initializer_list<std::string_view> except) {
    if (same(a, b)) return true;
    const auto left = a.items(), right = b.items();
    // Lists of different length always differ, so an added or removed entry fails the comparison.
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i)
        if (!sameMembersExcept(left[i], right[i], except)) return false;
    return true;
}

// Local image files among dropped URLs, in drop order.
std::vector<std::string> droppedFiles(const QMimeData* mime) {
    std::vector<std::string> paths;
    // A null mime or one without URLs gives no paths; URLs that are not local files are left out.
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

QString captionNumber(const char* prefix, std::string_view number) {
    // Prefix and number, as "表3"; an empty number shows "表?".
    return QString::fromUtf8(prefix) + (number.empty() ? QStringLiteral("?") : qs(number));
}

// Whether all of `widget` lies inside each of its parents (a scrolled column cuts a page off at its
// edges).
bool wholeInView(const QWidget* widget) {
    QRect area = widget->rect();
    // Walks up to the window, moving the area into each parent's coordinates; any parent whose
    // rectangle does not hold all of it gives false.
    for (const QWidget* w = widget; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        area.translate(w->pos());
        if (!w->parentWidget()->rect().contains(area)) return false;
    }
    return true;
}

// Where a table or a figure keeps its name and number.
struct AttachmentKeys {
    const char* list;
    const char* name;
    const char* number;
    const char* prefix;
};
// Tables keep their name under table_name, figures theirs under caption.
constexpr AttachmentKeys kTableKeys{"tables", "table_name", "table_no", "表"};
constexpr AttachmentKeys kFigureKeys{"figures", "caption", "figure_no", "図"};

// The delete question, naming the attachment as it stands when the button is pressed (a rename
// is shown in place, without building the page again): by its name, or by its number when the name
// is empty. None when the attachment is gone.
std::optional<std::string> removeQuestion(const json::Value& document, const Address& at, std::size_t index,
                                          const AttachmentKeys& keys) {
    const json::Value* item = itemAt(document, at);
    // A missing item or an index past the list gives none, and the delete button then does
    // nothing.
    if (!item || index >= (*item)[keys.list].size()) return std::nullopt;
    const json::Value& attachment = (*item)[keys.list][index];
    std::string_view name = attachment[keys.name].str();
    // An empty name falls back to the number, and an empty number to a question that names only
    // the kind.
    if (name.empty()) name = attachment[keys.number].str();
    if (name.empty()) return "この" + std::string(keys.prefix) + "を削除しますか？";
    return std::string(keys.prefix) + "「" + std::string(name) + "」を削除しますか？";
}

// The upstreams of the item's suspect links with their current fingerprints: the page's suspect
// block is built again when either changes.
std::vector<std::pair<std::string, std::uint64_t>> suspectUpstreams(const DocumentState& state,
                                                                    const json::Value& item) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    // Without a project, or without link stamps on the item, nothing is suspect and the page shows
    // no suspect block.
    if (!state.hasProject() || !item.has(kLinkStampsKey)) return out;
    const UpstreamFingerprints& current = openProjectFingerprints(state.project());
    for (std::string& rid : suspectUpstreamRids(item, current)) {
        // An upstream rid without a current fingerprint is recorded with 0.
        const std::uint64_t fingerprint = current.find(rid).value_or(0);
        out.emplace_back(std::move(rid), fingerprint);
    }
    return out;
}

struct FoundRecord {
    RecordRef ref;
    const json::Value* item = nullptr;
    const json::Value* templ = nullptr;
};

// The first record of the project with that rid: the one a link reaches.
std::optional<FoundRecord> findRecord(const json::Value& project, std::string_view rid) {
    // Slots are searched in kSlotOrder and the first document holding the rid wins.
    for (SlotKey slot : kSlotOrder) {
        const json::Value& document = projectSlotDocument(project, slotKeyName(slot));
        std::optional<FoundRecord> found;
        walkDocumentItems(document, [&](const json::Value& item, const Address& at) {
            // The walk goes on after a match; the guard keeps the first one.
            if (!found && itemRid(item) == rid)
                found = FoundRecord{recordRefAt(item, slot, at), &item, findTemplate(document["template_id"].str())};
        });
        if (found) return found;
    }
    return std::nullopt;
}

// What a reader sees of a record beside its number and label: its other content fields, a line each.
QString recordText(const json::Value& item, const json::Value* templ) {
    // Without a template no content field is known, and the text is empty.
    if (!templ) return {};
    QStringList lines;
    for (const std::string& key : contentFieldKeys(*templ)) {
        // title and item_name are skipped, as the name line shows the record's label; empty fields
        // are left out.
        if (key == "title" || key == "item_name") continue;
        if (const std::string value = fieldText(item, key); !value.empty()) lines << qs(value);
    }
    return lines.join(QLatin1Char('\n'));
}

// An item's table or figure changed in a copy of the workspace, for text typed and not yet
// committed (the recovery snapshot holds it); the workspace as it is when the item or the attachment
// is gone.
Workspace withAttachmentChanged(const Workspace& workspace, Attachment kind, const Address& at, std::size_t index,
                                const std::function<json::Value(const json::Value&)>& change) {
    const json::Value* item = itemAt(workspace.document(), at);
    // A missing item or attachment leaves the workspace as it is.
    if (!item) return workspace;
    const json::Value& list = (*item)[kind == Attachment::Table ? "tables" : "figures"];
    if (index >= list.size()) return workspace;
    return workspace.withDocument(replaceAttachment(workspace.document(), kind, at, index, change(list[index])));
}

// Where a caption's text goes: `key` of the item's table or figure.
shell::views::PendingTarget captionTarget(Attachment kind, const Address& at, std::size_t index, std::string key) {
    // The key is moved into the lambda, which sets it to the typed text on the attachment entry.
    return [kind, at, index, key = std::move(key)](const Workspace& workspace, const std::string& text) {
        return withAttachmentChanged(workspace, kind, at, index,
                                     [&](const json::Value& entry) { return entry.set(key, json::Value(text)); });
    };
}

}  // namespace

ItemPage::ItemPage(PageServices services, QWidget* parent) : QFrame(parent), services_(services) {
    setObjectName(QStringLiteral("itemPage"));
    setAttribute(Qt::WA_StyledBackground);
    // Drops are taken so dropped files can become figures; dragEnterEvent accepts only drags
    // carrying local files.
    setAcceptDrops(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The layout stays empty until rebuild adds the content widget.
    column->setSpacing(0);
}

// Returns true only when the page changed; a place the document does not hold returns false and
// leaves the page as it was.
bool ItemPage::show(const DocumentState& state, const PagePlace& place, const appearance::AppearanceState& look) {
    const Address& at = place.at;
    const auto groups = documentGroups(state.document());
    // A place without an item index, or with a group index past the end, is no item.
    if (at.gi >= groups.size() || !at.ii) return false;
    const json::Value& group = groups[at.gi];
    const json::Value* child = nullptr;
    if (at.ci) {
        const auto children = groupChildren(group);
        if (*at.ci >= children.size()) return false;
        child = &children[*at.ci];
    }
    const auto items = groupItems(child ? *child : group);
    if (*at.ii >= items.size()) return false;
    const json::Value& item = items[*at.ii];
    const json::Value& overrides = state.document()["label_overrides"];
    // The paste box belongs to the item it was opened on: another item finds it closed and empty.
    // An item is known by its record id, so a move of the open item keeps the box; an item without
    // one (the file never gave it one) by its place.
    const std::string_view rid = itemRid(item);
    // With a record id the item is the same wherever it moved; without one, only when its address
    // is unchanged.
    const bool sameItem = shown_ && (rid.empty() ? shown_->place.at == at : itemRid(shown_->item) == rid);
    // Another item closes and empties the paste box and drops a pending reveal.
    if (pasteBox_ && shown_ && !sameItem) {
        pasteOpen_ = false;
        revealPastePending_ = false;
        pasteBox_->reset();
    }
    // The number depends on the containers' numbering formats, so the group is compared too.
    std::vector<std::pair<std::string, std::uint64_t>> suspect = suspectUpstreams(state, item);
    // The frame is the same when place, label overrides, template, look and suspect upstreams all
    // match; any difference forces a rebuild.
    const bool sameFrame = shown_ && shown_->place == place && same(shown_->overrides, overrides) &&
                           shown_->templ == state.templ() && shown_->look == look && shown_->suspect == suspect;
    // Same frame, same item and same group: nothing to do.
    if (sameFrame && same(shown_->item, item) && same(shown_->group, group)) return false;
    // Typing a table name changes only tables[0].table_name, so updatesInPlace passes and the
    // caption is updated without a rebuild; adding a table changes the list's length and rebuilds.
    const bool inPlace = sameFrame && updatesInPlace(item, group);
    // Colours and the style sheet are worked out only on the first show or when the look changes.
    if (!shown_ || !(shown_->look == look)) {
        colors_ = viewLook(look);
        setStyleSheet(pageStyleSheet(look));
    }
    // shown_ is set before building, since the build functions read the place, group and suspect
    // list from it.
    shown_ = Shown{place, item, group, overrides, state.templ(), look, std::move(suspect)};
    if (inPlace)
        updateInPlace(item);
    else
        rebuild(state, item);
    return true;
}

// True when only what the built blocks update themselves changed: the item may differ only in its
// tables and figures, the group and the child only below their own fields, and the tables and
// figures only in their numbers, names, captions, columns and rows, with the lists' lengths
// unchanged.
bool ItemPage::updatesInPlace(const json::Value& item, const json::Value& group) const {
    // The number and the head come from the item's other fields and the containers' own fields.
    if (!sameMembersExcept(shown_->item, item, {"tables", "figures"})) return false;
    // The group's own fields feed the number and the head, so a change there rebuilds.
    if (!sameMembersExcept(shown_->group, group, {"items", "children"})) return false;
    if (const auto& ci = shown_->place.at.ci) {
        // The child is compared without its items; show has checked that the child index holds in
        // the new group.
        if (!sameMembersExcept(groupChildren(shown_->group)[*ci], groupChildren(group)[*ci], {"items"})) return false;
    }
    // Table content and names, figure captions and numbers: what the blocks update themselves.
    return sameListExcept(shown_->item["tables"], item["tables"], {"table_no", "table_name", "columns", "rows"}) &&
           sameListExcept(shown_->item["figures"], item["figures"], {"figure_no", "caption"});
}

void ItemPage::updateInPlace(const json::Value& item) {
    const auto tables = item["tables"].items();
    // Loops stop at the shorter of the built blocks and the item's entries; grids exist only when
    // tables were enabled at build time.
    for (std::size_t ti = 0; ti < grids_.size() && ti < tables.size(); ++ti) {
        grids_[ti]->setTable(tables[ti]);
        tableCaptions_[ti].number->setText(captionNumber("表", tables[ti]["table_no"].str()));
        // The editor receives the stored name through setStoredValue, not as typed text.
        tableCaptions_[ti].editor->setStoredValue(qs(tables[ti]["table_name"].str()));
    }
    const auto figures = item["figures"].items();
    for (std::size_t fi = 0; fi < figureCaptions_.size() && fi < figures.size(); ++fi) {
        figureCaptions_[fi].number->setText(captionNumber("図", figures[fi]["figure_no"].str()));
        figureCaptions_[fi].editor->setStoredValue(qs(figures[fi]["caption"].str()));
    }
}

void ItemPage::rebuild(const DocumentState& state, const json::Value& item) {
    // builds_ counts the rebuilds.
    ++builds_;
    // Pointers into the old content are dropped before it goes, so no later call reaches its
    // widgets.
    grids_.clear();
    tableCaptions_.clear();
    figureCaptions_.clear();
    fieldTexts_.clear();
    subjectCaption_ = nullptr;
    // The paste box outlives the content it stands in.
    if (pasteBox_) {
        pasteBox_->hide();
        // Reparented to the page so deleting the old content does not delete it; buildBody puts it
        // back when it is open.
        pasteBox_->setParent(this);
    }
    // The old content may hold the control whose signal led here: it goes once that has returned.
    if (content_) {
        content_->hide();
        // deleteLater rather than delete: the handler that led here may still be running inside
        // that content.
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("pageContent"));
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHead(state, item));
    column->addWidget(buildBody(state, item));
    column->addWidget(buildActions());
    // The new content goes into the page's own layout; the old one stays hidden until it is
    // deleted.
    layout()->addWidget(content_);
}

QWidget* ItemPage::suspectBlock(const DocumentState& state, QWidget* parent) {
    const appearance::ColorSet& c = colors_.page;
    auto* block = new QFrame(parent);
    block->setObjectName(QStringLiteral("suspectUpstreams"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(size::space4, size::space3, size::space4, size::space3);
    column->setSpacing(size::space3);
    // Confirm buttons need an active slot; without one the block only lists the upstreams.
    const std::optional<SlotKey> slot = state.activeSlot();
    const Address at = shown_->place.at;
    auto* heading = new QHBoxLayout();
    heading->addWidget(plainLabel(QStringLiteral("要確認: 上流が変更されています"), "suspectHeading", block), 1);
    // One button for every upstream at once, when there is more than one.
    if (slot && shown_->suspect.size() > 1) {
        // The confirm-all button appears only with two or more suspect upstreams.
        auto* all = new QPushButton(QStringLiteral("すべて確認済みにする"), block);
        all->setObjectName(QStringLiteral("confirmAllSuspect"));
        // Slot and address are captured by value at build time.
        connect(all, &QPushButton::clicked, this,
                [this, slot = *slot, at] { services_.documents.confirmRecord(slot, at); });
        heading->addWidget(all, 0, Qt::AlignTop);
    }
    column->addLayout(heading);
    const QFont nameFont = appearance::japaneseFont(size::fsBody, QFont::Bold);
    const QFont bodyFont = appearance::japaneseFont(size::fsSm);
    for (const auto& upstreamEntry : shown_->suspect) {
        const std::string& rid = upstreamEntry.first;
        const std::optional<FoundRecord> found = findRecord(state.project(), rid);
        // An upstream no longer found in the project is skipped.
        if (!found) continue;
        auto* row = new QHBoxLayout();
        auto* lines = new QVBoxLayout();
        lines->setSpacing(size::space1);
        std::string name = found->ref.no;
        // Number and label are joined by a space only when both are there: number "3" and label
        // "性能" give "3 性能".
        if (!name.empty() && !found->ref.label.empty()) name += ' ';
        name += found->ref.label;
        WrappedText* upstream = text(qs(name), appearance::color(c, ColorToken::Text), block, nameFont);
        upstream->setObjectName(QStringLiteral("suspectUpstream"));
        lines->addWidget(upstream);
        // The upstream's other content fields, a line each, shown only when any of them is filled.
        if (const QString body = recordText(*found->item, found->templ); !body.isEmpty()) {
            WrappedText* now = text(body, appearance::color(c, ColorToken::TextMuted), block, bodyFont);
            now->setObjectName(QStringLiteral("suspectUpstreamText"));
            lines->addWidget(now);
        }
        row->addLayout(lines, 1);
        if (slot) {
            auto* confirm = new QPushButton(QStringLiteral("確認済みにする"), block);
            confirm->setObjectName(QStringLiteral("confirmSuspect"));
            // The rid is copied into the lambda, since the entry it comes from belongs to shown_,
            // which the next show replaces.
            connect(confirm, &QPushButton::clicked, this, [this, slot = *slot, at, rid = rid] {
                services_.documents.confirmLink(slot, at, rid);
            });
            row->addWidget(confirm, 0, Qt::AlignTop);
        }
        column->addLayout(row);
    }
    return block;
}

QWidget* ItemPage::buildHead(const DocumentState& state, const json::Value& item) {
    const json::Value& templ = *state.templ();
    const appearance::ColorSet& c = colors_.page;
    auto* head = new QFrame(content_);
    head->setObjectName(QStringLiteral("pageHead"));
    auto* column = new QVBoxLayout(head);
    column->setContentsMargins(kPagePadX, size::space5, kPagePadX, size::space4);
    column->setSpacing(size::space3);

    // Subject: mark, caption "label ・ number", title.
    const json::Value& group = shown_->group;
    // `child` is null for the group's own items; show has checked the child index.
    const json::Value* child = shown_->place.at.ci ? &groupChildren(group)[*shown_->place.at.ci] : nullptr;
    auto* subject = new QHBoxLayout();
    subject->setSpacing(size::space3);
    const MarkClass mark = itemBarMark(item, templ);
    const QFont titleFont = appearance::japaneseFont(size::fsH1, QFont::Bold);
    auto* markWidget = new StateMark(appearance::toQColor(appearance::stateMarkStyle(mark, c).color),
                                     WrappedText::lineHeight(titleFont), head);
    auto* lines = new QVBoxLayout();
    lines->setSpacing(0);
    QLabel* caption = plainLabel(
        qs(itemTitleLabel(state.document(), templ)) + QStringLiteral(" ・ ") + qs(itemNoDisplay(group, child, item)),
        "subjectCaption", head);
    WrappedText* title = text(qs(itemTitle(item, templ)), appearance::color(c, ColorToken::Text), head, titleFont);
    title->setObjectName(QStringLiteral("subjectTitle"));
    // Kept so a search hit on the "no" field points at the caption.
    subjectCaption_ = caption;
    // The title is registered under the template's title key, so a search hit in it can be marked.
    if (const auto titleKey = splitItemFields(templ).titleKey) fieldTexts_.emplace_back(*titleKey, title);
    lines->addWidget(caption);
    lines->addWidget(title);
    auto* markColumn = new QVBoxLayout();
    // The mark stands on the title's first line, below the caption.
    caption->ensurePolished();
    // The caption is polished first so its size hint reflects the style sheet's font; a spacer of
    // that height puts the mark beside the title's first line.
    markColumn->addSpacing(caption->sizeHint().height());
    markColumn->addWidget(markWidget);
    markColumn->addStretch(1);
    subject->addLayout(markColumn);
    subject->addLayout(lines, 1);
    // The 要確認 badge and the block below show whenever shown_ lists a suspect upstream.
    if (!shown_->suspect.empty()) {
        QLabel* badge = plainLabel(QStringLiteral("要確認"), "suspectBadge", head);
        badge->setToolTip(QStringLiteral("リンク先の上流が変更されています"));
        subject->addWidget(badge, 0, Qt::AlignTop);
    }
    column->addLayout(subject);
    if (!shown_->suspect.empty()) column->addWidget(suspectBlock(state, head));

    // Meta grid: label, value, label, value.
    const auto split = splitItemFields(templ);
    std::vector<std::pair<QString, QString>> pairs;
    std::vector<std::string> pairKeys;  // the field of each pair but the attachments'
    for (const std::string& key : split.metaFields) {
        pairs.emplace_back(qs(itemFieldLabel(state.document(), templ, key)), qs(fieldText(item, key)));
        pairKeys.push_back(key);
    }
    const QString summary = qs(attachmentSummary(item));
    // No meta fields and no attachment summary give no grid; with meta fields the 添付 pair is added
    // even when its summary is empty, and then shows "—".
    if (pairs.empty() && summary.isEmpty()) return head;
    pairs.emplace_back(QStringLiteral("添付"), summary);
    auto* grid = new QGridLayout();
    grid->setContentsMargins(size::space6 + 2, 0, 0, 0);
    grid->setHorizontalSpacing(size::space3);
    grid->setVerticalSpacing(size::space2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    const QFont small = appearance::japaneseFont(size::fsSm);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Two pairs a row: pair 0 at columns 0–1, pair 1 at 2–3, pair 2 on the next row at 0–1;
        // columns 1 and 3 take the spare width.
        const int row = int(i / 2), col = int(i % 2) * 2;
        WrappedText* name = text(pairs[i].first, appearance::color(c, ColorToken::TextMuted), head, small);
        name->setObjectName(QStringLiteral("metaLabel"));
        grid->addWidget(name, row, col);
        // An empty value is shown as a faint "—".
        const bool empty = pairs[i].second.isEmpty();
        WrappedText* value = text(empty ? QStringLiteral("—") : pairs[i].second,
                                  appearance::color(c, empty ? ColorToken::TextFaint : ColorToken::Text), head, small);
        value->setObjectName(QStringLiteral("metaValue"));
        // The 添付 pair comes last and has no key, so only meta field values are registered for
        // search marks.
        if (i < pairKeys.size()) fieldTexts_.emplace_back(pairKeys[i], value);
        grid->addWidget(value, row, col + 1);
    }
    column->addLayout(grid);
    return head;
}

QWidget* ItemPage::buildBody(const DocumentState& state, const json::Value& item) {
    const json::Value& templ = *state.templ();
    const appearance::ColorSet& c = colors_.page;
    auto* body = new QWidget(content_);
    body->setObjectName(QStringLiteral("pageBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(kPagePadX, size::space5, kPagePadX, size::space5);
    column->setSpacing(size::space5);
    // Kept so setPasteBoxOpen can add the box to this column later.
    bodyColumn_ = column;

    for (const std::string& key : splitItemFields(templ).bodyFields) {
        auto* block = new QVBoxLayout();
        block->setSpacing(size::space1);
        block->addWidget(plainLabel(qs(itemFieldLabel(state.document(), templ, key)), "fieldLabel", body));
        const QString value = qs(fieldText(item, key));
        QFont font = appearance::japaneseFont(size::fsBody);
        // An empty field shows an italic, faint "（未記入）", which showFound does not mark because the
        // shown text differs from the stored one.
        if (value.isEmpty()) font.setItalic(true);
        WrappedText* t =
            text(value.isEmpty() ? QStringLiteral("（未記入）") : value,
                 appearance::color(c, value.isEmpty() ? ColorToken::TextFaint : ColorToken::Text), body, font);
        t->setObjectName(QStringLiteral("fieldText"));
        fieldTexts_.emplace_back(key, t);
        block->addWidget(t);
        column->addLayout(block);
    }
    // Tables are shown only when the template enables them; figures always are.
    if (tablesEnabled(templ)) {
        const auto tables = item["tables"].items();
        for (std::size_t ti = 0; ti < tables.size(); ++ti) column->addWidget(tableBlock(tables[ti], ti));
    }
    const auto figures = item["figures"].items();
    for (std::size_t fi = 0; fi < figures.size(); ++fi) column->addWidget(figureBlock(figures[fi], fi));
    // An open paste box is put back at the body's end after a rebuild of the same item.
    if (pasteOpen_ && tablesEnabled(templ)) {
        column->addWidget(pasteBox_);
        pasteBox_->show();
    }
    return body;
}

QWidget* ItemPage::tableBlock(const json::Value& table, std::size_t ti) {
    const PagePlace place = shown_->place;
    DocumentStore& documents = services_.documents;
    // The grid's callbacks capture the store by reference and the address and table index by
    // value: whole-table updates, cell edits, the end of a merge, taking back an open step by the
    // cell's merge key, and the change applied to a workspace copy for text not yet committed.
    auto* grid = new TableGrid(
        table,
        {[&documents, at = place.at, ti](const json::Value& changed) { documents.updateTable(at, ti, changed); },
         [&documents, at = place.at, ti](std::size_t row, std::size_t column, const QString& text) {
             editTableCell(documents, at, ti, row, column, text.toStdString());
         },
         [&documents] { documents.endMerge(); },
         [&documents, at = place.at, ti](std::size_t row, std::size_t column) {
             return documents.takeBackOpenStep(cellMergeKey(at, ti, row, column));
         },
         [at = place.at, ti](const Workspace& workspace, const std::function<json::Value(const json::Value&)>& change) {
             return withAttachmentChanged(workspace, Attachment::Table, at, ti, change);
         }},
        &colors_.page);
    // grids_ is filled in table order, so grids_[ti] is table ti, as updateInPlace and showFound
    // expect.
    grids_.push_back(grid);
    QWidget* block = attachmentBlock(
        {"表", table["table_no"].str(), table["table_name"].str(), QStringLiteral("表名"), QStringLiteral("表を削除"),
         [&documents, at = place.at, ti] { return removeQuestion(documents.state().document(), at, ti, kTableKeys); }},
        [&documents, at = place.at, ti](const QString& name) { renameTable(documents, at, ti, name.toStdString()); },
        [&documents, at = place.at, ti] { documents.removeTable(at, ti); }, grid);
    // attachmentBlock has just pushed this table's caption, so back() is it.
    tableCaptions_.back().editor->setPendingTarget(captionTarget(Attachment::Table, place.at, ti, "table_name"));
    return block;
}

QWidget* ItemPage::figureBlock(const json::Value& figure, std::size_t fi) {
    const PagePlace place = shown_->place;
    DocumentStore& documents = services_.documents;
    // The figure's image is handed to attachmentBlock, which reparents it under the caption line.
    QWidget* block = attachmentBlock(
        {"図", figure["figure_no"].str(), figure["caption"].str(), QStringLiteral("図名"), QStringLiteral("図を削除"),
         [&documents, at = place.at, fi] { return removeQuestion(documents.state().document(), at, fi, kFigureKeys); }},
        [&documents, at = place.at, fi](const QString& text) {
            // The figure as it stands now: an undo may have changed it since the page was built.
            const json::Value* item = itemAt(documents.state().document(), at);
            // Nothing is renamed when the figure is gone.
            if (!item || fi >= (*item)["figures"].size()) return;
            const json::Value& current = (*item)["figures"][fi];
            // Only the caption is set on the figure's current value, so other fields changed since
            // the build are kept.
            documents.updateFigure(at, fi, current.set("caption", text.toStdString()),
                                   {.mergeKey = captionMergeKey(Attachment::Figure, at, fi)});
        },
        [&documents, at = place.at, fi] { documents.removeFigure(at, fi); },
        new FigureImage(figure, &colors_.page));
    figureCaptions_.back().editor->setPendingTarget(captionTarget(Attachment::Figure, place.at, fi, "caption"));
    return block;
}

// A caption line (number, caption editor, delete button that asks first) above the attachment itself.
QWidget* ItemPage::attachmentBlock(const AttachmentCaption& caption, std::function<void(const QString&)> rename,
                                   std::function<void()> remove, QWidget* below) {
    auto* block = new QWidget(content_);
    block->setObjectName(QStringLiteral("attachmentBlock"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(size::space2);
    auto* line = new QHBoxLayout();
    line->setSpacing(size::space2);
    QLabel* number = plainLabel(captionNumber(caption.prefix, caption.number), "attachmentNumber", block);
    line->addWidget(number);
    // The prefix then decides which caption list gets this number and editor, in the order the
    // blocks are built.
    auto* editor = new CaptionEditor(qs(caption.text), caption.placeholder, std::move(rename), block);
    // A file dropped on the caption is a figure for the page, not text for the caption.
    editor->setAcceptDrops(false);
    line->addWidget(editor, 1);
    (std::string_view(caption.prefix) == "表" ? tableCaptions_ : figureCaptions_).push_back({number, editor});
    QToolButton* removeButton = iconButton("trash-2", caption.removeTitle,
                                           appearance::color(colors_.page, ColorToken::TextMuted), block);
    shell::NativeOps& native = services_.native;
    // The button is the connection's context, so the handler goes with it; the question and the
    // removal are held in the lambda.
    QObject::connect(removeButton, &QToolButton::clicked, removeButton,
                     [&native, question = caption.removeQuestion, remove = std::move(remove)] {
                         const std::optional<std::string> asked = question();
                         // Removal happens only when the attachment still exists and the user
                         // answers yes.
                         if (asked && native.askYesNo(*asked)) remove();
                     });
    line->addWidget(removeButton);
    column->addLayout(line);
    // `below` is moved into the block under the caption line.
    below->setParent(block);
    column->addWidget(below);
    return block;
}

WrappedText* ItemPage::shownField(std::string_view key) const {
    // The first field text registered for the key, or null.
    for (const auto& [shownKey, text] : fieldTexts_)
        if (shownKey == key) return text;
    return nullptr;
}

void ItemPage::clearFound() {
    // An empty mark on every field text removes any earlier highlight.
    for (const auto& field : fieldTexts_) field.second->setMark(0, 0, {});
}

ItemPage::Found ItemPage::showFound(const SearchHit& hit, std::string_view text) {
    // Earlier marks go first, so only the latest hit is highlighted.
    clearFound();
    // The hit's place in the text as the widgets count it (UTF-16 units).
    const int start = int(QString::fromUtf8(text.data(), qsizetype(std::min(hit.match.offset, text.size()))).size());
    // `start` is the UTF-16 length of the text before the hit: two three-byte characters before it
    // give offset 6 and start 2. Offsets past the end are cut to the text's length, here too.
    const QString matched = QString::fromUtf8(text.substr(std::min(hit.match.offset, text.size()), hit.match.length));
    const auto selectIn = [&](QLineEdit* editor) -> Found {
        // Selects only when the editor's text still matches at that place; the editor and its rect
        // are returned either way.
        if (editor->text().mid(start, matched.size()) == matched) editor->setSelection(start, int(matched.size()));
        return {editor, editor->rect()};
    };
    switch (hit.part) {
    case HitPart::Field: {
        // A hit in the item number points at the subject caption, without a mark.
        if (hit.key == "no" && subjectCaption_) return {subjectCaption_, subjectCaption_->rect()};
        // A field that is not shown, or shown with other text, returns its widget (or null)
        // unmarked.
        WrappedText* shown = shownField(hit.key);
        // A field shown otherwise than stored ("（未記入）", "—") has nothing to mark.
        if (!shown || shown->text().mid(start, matched.size()) != matched) return {shown, shown ? shown->rect() : QRect()};
        // A marker's stroke in the warning colour, strong enough to find on the page at a glance.
        shown->setMark(start, int(matched.size()),
                       appearance::toQColor(appearance::withAlpha(colors_.page[ColorToken::Warn], 0.35)));
        // Marked in the warning colour at 35% alpha; the result points at the marked characters,
        // not the whole field.
        return {shown, shown->markRect()};
    }
    case HitPart::TableName:
        return hit.index < tableCaptions_.size() ? selectIn(tableCaptions_[hit.index].editor) : Found{};
    case HitPart::FigureCaption:
        return hit.index < figureCaptions_.size() ? selectIn(figureCaptions_[hit.index].editor) : Found{};
    case HitPart::TableHeading: {
        // A table or column the page has not built gives an empty result.
        if (hit.index >= grids_.size() || hit.column >= grids_[hit.index]->headings().size()) return {};
        QWidget* heading = grids_[hit.index]->headings()[hit.column];
        return {heading, heading->rect()};
    }
    case HitPart::TableCell: {
        if (hit.index >= grids_.size()) return {};
        QTableView* view = grids_[hit.index]->view();
        const QModelIndex cell = view->model()->index(int(hit.row), int(hit.column));
        // A row or column outside the model gives nothing.
        if (!cell.isValid()) return {};
        // Selected, not made current: a current cell opens its editor and takes the keyboard.
        view->selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect);
        return {view->viewport(), view->visualRect(cell)};
    }
    case HitPart::Info:
    // Info and group hits have no place on the page.
    case HitPart::Group: break;
    }
    return {};
}

QWidget* ItemPage::buildActions() {
    const PagePlace place = shown_->place;
    auto* bar = new QFrame(content_);
    bar->setObjectName(QStringLiteral("pageActions"));
    // The buttons on one line when they fit, else wrapped, with 前項目 / 次項目 at the right end.
    auto* row = new shell::views::FlowLayout(bar, size::space2, shell::views::FlowLayout::Lines::Leading);
    row->setContentsMargins(kPagePadX, size::space3, kPagePadX, size::space4);

    auto* edit = new QPushButton(QStringLiteral(" 本文を編集"), bar);
    edit->setProperty("variant", "accent");
    edit->setIcon(shell::views::icon("square-pen", appearance::color(colors_.page, ColorToken::OnAccent), 14));
    asViewButton(edit);
    UiStore& ui = services_.ui;
    // Opens the item edit dialog for this item's address.
    QObject::connect(edit, &QPushButton::clicked, edit,
                     [&ui, at = place.at] { ui.openDialog(DialogRequest{DialogKind::ItemEdit, at}); });
    row->addWidget(edit);

    const QColor muted = appearance::color(colors_.page, ColorToken::TextMuted);
    auto action = [&](const QString& text, const char* icon, const QString& title) {
        auto* b = new QPushButton(text, bar);
        b->setIcon(shell::views::icon(icon, muted, 14));
        if (!title.isEmpty()) b->setToolTip(title);
        asViewButton(b);
        row->addWidget(b);
        return b;
    };
    DocumentStore& documents = services_.documents;
    shell::NativeOps& native = services_.native;
    // The table buttons exist only under a template with tables enabled.
    if (shown_->templ && tablesEnabled(*shown_->templ)) {
        QPushButton* addTable = action(QStringLiteral(" 表を追加"), "table", {});
        QObject::connect(addTable, &QPushButton::clicked, addTable,
                         [&documents, at = place.at] { documents.addTable(at); });
        QPushButton* paste =
            action(QStringLiteral(" TSV貼付"), "clipboard-paste", QStringLiteral("Excel/WPS の範囲を貼り付けて表を追加"));
        // The TSV paste button goes through pasteButtonPressed, which opens, reveals or closes the
        // box.
        QObject::connect(paste, &QPushButton::clicked, this, [this] { pasteButtonPressed(); });
    }
    QPushButton* addFigure = action(QStringLiteral(" 図を追加"), "image-plus", {});
    QObject::connect(addFigure, &QPushButton::clicked, this,
                     [&documents, &native, at = place.at] { addFigureFromFile(documents, native, at); });
    QPushButton* pasteFigure =
        action(QStringLiteral(" 図を貼付"), "image", QStringLiteral("クリップボードの画像を貼り付け"));
    QObject::connect(pasteFigure, &QPushButton::clicked, this,
                     [&documents, &native, at = place.at] { addFigureFromClipboard(documents, native, at); });
    // The buttons added from here, 前項目 and 次項目, form the trailing group.
    row->startTrailingGroup();

    previous_ = new QPushButton(QStringLiteral("前項目"), bar);
    previous_->setToolTip(QStringLiteral("前の項目"));
    // Enabled from the place's flags; the clicks go to onPrevious or onNext only when set.
    previous_->setEnabled(place.hasPrevious);
    QObject::connect(previous_, &QPushButton::clicked, previous_, [this] {
        if (onPrevious) onPrevious();
    });
    next_ = new QPushButton(QStringLiteral("次項目"), bar);
    next_->setToolTip(QStringLiteral("次の項目"));
    next_->setEnabled(place.hasNext);
    QObject::connect(next_, &QPushButton::clicked, next_, [this] {
        if (onNext) onNext();
    });
    for (QPushButton* b : {previous_, next_}) {
        asViewButton(b);
        b->setProperty("variant", "plain");
        // The tooltip doubles as the accessible name.
        b->setAccessibleName(b->toolTip());
        row->addWidget(b);
    }
    return bar;
}

void ItemPage::setPasteBoxOpen(bool open) {
    // No change, no item shown or no body built yet: nothing happens.
    if (open == pasteOpen_ || !shown_ || !bodyColumn_) return;
    // Opening is refused under a template without tables, and pasteOpen_ stays false.
    if (open && !(shown_->templ && tablesEnabled(*shown_->templ))) return;
    pasteOpen_ = open;
    // Made once and reused; its close and add callbacks come back through this page.
    if (!pasteBox_) {
        pasteBox_ = new TsvPasteBox(services_.native, this);
        pasteBox_->onClose = [this] { setPasteBoxOpen(false); };
        pasteBox_->onAdd = [this](const PastedTable& pasted) {
            // The table goes to the item shown when the box's add is pressed.
            if (shown_) addPastedTable(services_.documents, shown_->place.at, pasted);
        };
    }
    if (open) {
        bodyColumn_->addWidget(pasteBox_);
        pasteBox_->show();
        // Opening gives the text area the keyboard.
        pasteBox_->textArea()->setFocus(Qt::OtherFocusReason);
    } else {
        // Closing cancels a reveal still waiting for a resize.
        revealPastePending_ = false;
        bodyColumn_->removeWidget(pasteBox_);
        pasteBox_->hide();
    }
}

void ItemPage::pasteButtonPressed() {
    // The first press opens the box; a later press reveals a box partly out of view, or closes one
    // wholly in view.
    if (!pasteOpen_) {
        // If opening is refused, pasteOpen_ stays false, and so does the pending reveal set next.
        setPasteBoxOpen(true);
        // Where the box stands is known once the column has laid the grown page out.
        revealPastePending_ = pasteOpen_;
        return;
    }
    // A box out of view is brought back rather than closed unseen.
    if (!wholeInView(pasteBox_)) {
        revealPasteBox();
        pasteBox_->textArea()->setFocus(Qt::OtherFocusReason);
        return;
    }
    setPasteBoxOpen(false);
}

void ItemPage::revealPasteBox() {
    if (!pasteOpen_ || !pasteBox_) return;
    // Asks for the box's whole rectangle to be brought into view.
    requestReveal(pasteBox_, pasteBox_->rect());
}

void ItemPage::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The first resize after opening triggers the reveal; clearing the flag makes it happen once.
    if (!revealPastePending_) return;
    // A zero-time timer runs the reveal after the current layout pass has returned.
    revealPastePending_ = false;
    // Not while the column is placing its rows: it scrolls once that is done.
    QTimer::singleShot(0, this, [this] { revealPasteBox(); });
}

void ItemPage::dragEnterEvent(QDragEnterEvent* event) {
    // Accepted as a copy only when an item is shown and the drag carries local files.
    if (shown_ && !droppedFiles(event->mimeData()).empty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    QFrame::dragEnterEvent(event);
}

void ItemPage::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = droppedFiles(event->mimeData());
    // Without an item or files the drop goes to QFrame.
    if (!shown_ || paths.empty()) return QFrame::dropEvent(event);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    addDroppedFigures(services_.documents, services_.native, shown_->place.at, paths);
}

}  // namespace quild::views
