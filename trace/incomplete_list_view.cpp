#include "trace/incomplete_list_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "core/catalogue/catalogue.h"
#include "appearance/qt_theme.h"
#include "core/store/document_store.h"
#include "trace/trace_style.h"
#include "trace/trace_view_parts.h"
#include "views/document_column.h"
#include "views/item_bar.h"
#include "shell/views/window_shortcut.h"

namespace quild::trace {

namespace {

namespace size = appearance::size;

constexpr int kSidePad = size::space8;
constexpr int kTopPad = size::space4;
constexpr int kSectionGap = size::space6;
constexpr int kHeadingHeight = 44;
constexpr int kAllOkHeight = 28;
constexpr int kRowGap = 6;
constexpr int kRowStride = views::bar::height + kRowGap;
constexpr int kBottomPad = size::space10;

views::BarContent rowContent(const IncompleteEntry& entry) {
    views::BarContent c;
    c.mark = entry.mk;
    c.number = entry.no.empty() ? QStringLiteral("—") : qs(entry.no);
    c.title = untitledIfEmpty(entry.title);
    c.badges.push_back({entry.status.empty() ? QStringLiteral("未") : qs(entry.status), entry.mk});
    return c;
}

}  // namespace

IncompleteListView::IncompleteListView(shell::views::ShellContext& context, QWidget* parent)
    : QAbstractScrollArea(parent), context_(context) {
    setObjectName(QStringLiteral("incompleteList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list holds the keyboard while a focused row is scrolled out of view.
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setObjectName(QStringLiteral("incompleteViewport"));
    viewport()->setAttribute(Qt::WA_StyledBackground);
    verticalScrollBar()->setSingleStep(kRowStride);
    setViewportMargins(0, kTopHeight, 0, 0);

    // The top row, pinned above the rows.
    top_ = new QFrame(this);
    top_->setObjectName(QStringLiteral("incompleteTop"));
    top_->setAttribute(Qt::WA_StyledBackground);
    auto* topRow = new QHBoxLayout(top_);
    topRow->addWidget(views::plainLabel(QStringLiteral("未完了一覧"), "incompleteCaption", top_));
    topRow->addStretch(1);
    topRow->addWidget(views::plainLabel(QStringLiteral("レビュー（要件は承諾）が OK でない項目"), "incompleteNote", top_));

    for (std::size_t i = 0; i < sections_.size(); ++i) {
        Section& s = sections_[i];
        s.slot = designSlots()[i];
        s.heading = new QWidget(viewport());
        auto* row = new QHBoxLayout(s.heading);
        row->setContentsMargins(0, 0, 0, 0);
        QLabel* label = views::plainLabel(qs(slotLabel(s.slot)), "sectionLabel", s.heading);
        s.count = views::plainLabel({}, "sectionCount", s.heading);
        row->addWidget(label);
        row->addStretch(1);
        row->addWidget(s.count);
        s.allOk = views::plainLabel(QStringLiteral("全項目レビュー OK"), "sectionAllOk", viewport());
    }

    shell::views::addWindowShortcut(this, QKeySequence(Qt::Key_Escape),
                                    [this] { context_.ui.setIncompleteViewOpen(false); });

    showLook(context_.appearance.state());
    showDocuments(context_.documents.state());
    documents_ = context_.documents.subscribe(
        [this](const DocumentState&, const DocumentState& after) { showDocuments(after); });
    appearance_ = context_.appearance.subscribe(
        [this](const appearance::AppearanceState&, const appearance::AppearanceState& after) { showLook(after); });
}

IncompleteListView::~IncompleteListView() {
    documents_.reset();
    appearance_.reset();
}

const IncompleteListView::Section* IncompleteListView::section(SlotKey slot) const {
    for (const Section& s : sections_)
        if (s.slot == slot) return &s;
    return nullptr;
}

std::size_t IncompleteListView::entryCount(SlotKey slot) const {
    const Section* s = section(slot);
    return s ? s->places.size() : 0;
}

IncompleteEntry IncompleteListView::entry(SlotKey slot, std::size_t index) const {
    const Section* s = section(slot);
    if (!s || !s->templ || index >= s->places.size()) return {};
    return incompleteEntryAt(s->document, *s->templ, s->places[index]);
}

QLabel* IncompleteListView::countLabel(SlotKey slot) const {
    const Section* s = section(slot);
    return s ? s->count : nullptr;
}

QLabel* IncompleteListView::allOkLabel(SlotKey slot) const {
    const Section* s = section(slot);
    return s ? s->allOk : nullptr;
}

std::vector<views::ItemBar*> IncompleteListView::visibleRows() const {
    std::vector<views::ItemBar*> out;
    for (const auto& [key, bar] : assigned_) out.push_back(bar);
    return out;
}

views::ItemBar* IncompleteListView::revealRow(SlotKey slot, std::size_t index) {
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (sections_[i].slot != slot || index >= sections_[i].places.size()) continue;
        scrollToRow({i, index});
        auto found = assigned_.find({i, index});
        return found == assigned_.end() ? nullptr : found->second;
    }
    return nullptr;
}

void IncompleteListView::showDocuments(const DocumentState& state) {
    const json::Value& project = state.project();
    if (same(project, shownProject_)) return;
    shownProject_ = project;
    for (Section& s : sections_) {
        const json::Value& document = project.isNull() ? project : state.workspace.slotDocument(s.slot);
        // Only a document that changed is walked again.
        if (s.built && same(document, s.document)) continue;
        s.built = true;
        s.document = document;
        // A template missing from the catalogue has no review field: nothing is left to review.
        s.templ = document.isNull() ? nullptr : findTemplate(document["template_id"].str());
        s.places = s.templ ? incompletePlaces(document, *s.templ) : std::vector<Address>{};
        const bool complete = !document.isNull() && s.places.empty();
        s.count->setText(document.isNull() ? QStringLiteral("未追加")
                         : complete        ? QStringLiteral("未完了なし（全件OK）")
                                           : QStringLiteral("未完了 %1 件").arg(s.places.size()));
        if (s.count->property("complete").toBool() != complete) {
            s.count->setProperty("complete", complete);
            s.count->style()->unpolish(s.count);
            s.count->style()->polish(s.count);
        }
        s.allOk->setVisible(complete);
        // The rows of this section show other entries now.
        for (auto it = assigned_.begin(); it != assigned_.end();) {
            if (&sections_[it->first.section] == &s) {
                bound_.erase(it->second);
                it->second->hide();
                it = assigned_.erase(it);
            } else {
                ++it;
            }
        }
    }
    relayout();
}

void IncompleteListView::showLook(const appearance::AppearanceState& look) {
    look_ = views::viewLook(look);
    setStyleSheet(traceStyleSheet(look));
    for (views::ItemBar* bar : pool_) bar->setColors(&look_.view);
    relayout();
}

QRect IncompleteListView::contentBox() const {
    const int available = std::max(0, viewport()->width() - 2 * kSidePad);
    const int width = std::min(available, look_.maxContentWidth);
    return {(viewport()->width() - width) / 2, 0, width, viewport()->height()};
}

void IncompleteListView::relayout() {
    int y = kTopPad;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        Section& s = sections_[i];
        if (i > 0) y += kSectionGap;
        s.top = y;
        s.rowsTop = y + kHeadingHeight;
        y = s.rowsTop;
        if (!s.document.isNull() && s.places.empty())
            y += kAllOkHeight;
        else if (!s.places.empty())
            y += int(s.places.size()) * kRowStride - kRowGap;
    }
    contentHeight_ = y + kBottomPad;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setRange(0, std::max(0, contentHeight_ - viewport()->height()));
    top_->setGeometry(0, 0, width(), kTopHeight);
    const QRect box = contentBox();
    top_->layout()->setContentsMargins(box.left(), 0, viewport()->width() - box.right() - 1, size::hairline);
    placeWidgets();
}

views::ItemBar* IncompleteListView::takeBar() {
    for (views::ItemBar* bar : pool_)
        if (!bound_.count(bar)) return bar;
    auto* bar = new views::ItemBar(viewport());
    bar->setColors(&look_.view);
    bar->setToolTip(QStringLiteral("この項目へ移動"));
    bar->installEventFilter(this);
    bar->onToggle = [this, bar] {
        if (auto found = bound_.find(bar); found != bound_.end()) openRow(found->second);
    };
    pool_.push_back(bar);
    return bar;
}

void IncompleteListView::bindBar(views::ItemBar* bar, const RowKey& key) {
    const Section& s = sections_[key.section];
    bar->setContent(rowContent(incompleteEntryAt(s.document, *s.templ, s.places[key.index])));
    bound_[bar] = key;
    assigned_[key] = bar;
}

void IncompleteListView::placeWidgets() {
    const int scroll = verticalScrollBar()->value();
    const int height = viewport()->height();
    const QRect box = contentBox();

    // Which rows are in view: every row has the same height, so each section's range is arithmetic.
    std::vector<RowKey> wanted;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        s.heading->setGeometry(box.left(), s.top - scroll, box.width(), kHeadingHeight);
        s.allOk->setGeometry(box.left(), s.rowsTop - scroll, box.width(), kAllOkHeight);
        if (s.places.empty()) continue;
        const int from = std::max(0, (scroll - s.rowsTop) / kRowStride);
        const int to = std::min(int(s.places.size()) - 1, (scroll + height - s.rowsTop) / kRowStride);
        for (int j = from; j <= to; ++j) wanted.push_back({i, std::size_t(j)});
    }

    // The focused row leaving the view hands the focus to the list until it comes back.
    views::ItemBar* focused = nullptr;
    for (const auto& [bar, key] : bound_)
        if (bar->hasFocus()) focused = bar;
    for (auto it = assigned_.begin(); it != assigned_.end();) {
        if (std::binary_search(wanted.begin(), wanted.end(), it->first)) {
            ++it;
            continue;
        }
        if (it->second == focused) {
            focusedRow_ = it->first;
            setFocus(Qt::OtherFocusReason);
        }
        bound_.erase(it->second);
        it->second->hide();
        it = assigned_.erase(it);
    }
    for (const RowKey& key : wanted) {
        views::ItemBar* bar = nullptr;
        if (auto found = assigned_.find(key); found != assigned_.end()) {
            bar = found->second;
        } else {
            bar = takeBar();
            bindBar(bar, key);
        }
        const Section& s = sections_[key.section];
        bar->setGeometry(box.left(), s.rowsTop + int(key.index) * kRowStride - scroll, box.width(), views::bar::height);
        bar->show();
    }
    if (focusedRow_ && hasFocus())
        if (auto back = assigned_.find(*focusedRow_); back != assigned_.end()) {
            back->second->setFocus(Qt::TabFocusReason);
            focusedRow_.reset();
        }
}

void IncompleteListView::openRow(const RowKey& key) {
    const Section& s = sections_[key.section];
    // Copies: the list goes away as the store hears of it.
    const SlotKey slot = s.slot;
    const Address at = s.places[key.index];
    QWidget* shell = window();
    context_.documents.navigateToRecord(slot, at);
    // The keyboard goes with the user to the item opened.
    views::focusDocumentColumn(shell);
}

std::optional<IncompleteListView::RowKey> IncompleteListView::neighbour(const RowKey& key, int delta) const {
    if (delta > 0) {
        if (key.index + 1 < sections_[key.section].places.size()) return RowKey{key.section, key.index + 1};
        for (std::size_t i = key.section + 1; i < sections_.size(); ++i)
            if (!sections_[i].places.empty()) return RowKey{i, 0};
    } else {
        if (key.index > 0) return RowKey{key.section, key.index - 1};
        for (std::size_t i = key.section; i-- > 0;)
            if (!sections_[i].places.empty()) return RowKey{i, sections_[i].places.size() - 1};
    }
    return std::nullopt;
}

void IncompleteListView::scrollToRow(const RowKey& key) {
    const Section& s = sections_[key.section];
    const int top = s.rowsTop + int(key.index) * kRowStride;
    QScrollBar* bar = verticalScrollBar();
    // The first row of a section brings its heading along.
    const int wantTop = key.index == 0 ? s.top : top;
    if (wantTop < bar->value())
        bar->setValue(wantTop);
    else if (top + views::bar::height > bar->value() + viewport()->height())
        bar->setValue(top + views::bar::height - viewport()->height() + kRowGap);
    placeWidgets();
}

void IncompleteListView::focusRow(const RowKey& key) {
    scrollToRow(key);
    if (auto found = assigned_.find(key); found != assigned_.end()) found->second->setFocus(Qt::TabFocusReason);
}

void IncompleteListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void IncompleteListView::scrollContentsBy(int, int) {
    placeWidgets();
}

// Up and Down (and Tab, Shift+Tab) walk the rows in list order, scrolling as they go; the pool's
// widgets stand in no fixed order, so the focus chain cannot do it.
bool IncompleteListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QAbstractScrollArea::eventFilter(watched, event);
    auto* bar = static_cast<views::ItemBar*>(watched);
    auto found = bound_.find(bar);
    if (found == bound_.end()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    int delta = 0;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Tab) delta = +1;
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Backtab) delta = -1;
    if (!delta) return false;
    const std::optional<RowKey> next = neighbour(found->second, delta);
    // Tab past the last row leaves the list as usual; the arrows stop there.
    if (!next) return key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
    focusRow(*next);
    return true;
}

}  // namespace quild::trace
