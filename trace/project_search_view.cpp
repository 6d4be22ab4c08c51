/*
 * Searches every document of the open project for the field's text and lists one painted row per
 * hit. The row list builds and binds only the rows in view, and each bound row gets its texts from
 * searchRowText at that moment. A change of the field, the case box or the project value reruns
 * search(), which rebuilds the hits, rebinds the shown rows and lays the panel out again. A click,
 * Enter or Space on a row reaches openHit, which navigates the document store. The event filter
 * moves the keyboard between the field and the rows.
 */
#include "trace/project_search_view.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <algorithm>

#include "appearance/qt_theme.h"
#include "core/catalogue/catalogue.h"
#include "core/project/project.h"
#include "shell/views/window_shortcut.h"
#include "trace/trace_style.h"
#include "views/document_column.h"

namespace quild::trace {

namespace {

namespace size = appearance::size;
using appearance::ColorToken;

constexpr int kSidePad = size::space8;
constexpr int kTopPad = size::space3;
constexpr int kRowGap = 6;
// Distance from one row's top to the next. It is also the scroll bar's single step, so one arrow
// step scrolls by exactly one row.
constexpr int kRowStride = ProjectSearchView::kRowHeight + kRowGap;
constexpr int kBottomPad = size::space10;
constexpr int kRowPadX = size::space4;
// A hit further into its line than this many characters shows the line from a little before it.
constexpr int kLeadKept = 24;

// Each tab or carriage return becomes one space, never a different number of characters, so
// offsets measured on the text stay valid on the result.
QString oneLine(std::string_view text) {
    QString out = qs(text);
    out.replace(u'\t', u' ').replace(u'\r', u' ');
    return out;
}

}  // namespace

// An empty row text comes back for a hit without a slot, or for a hit whose document names a
// template the catalogue lacks.
SearchRowText searchRowText(const json::Value& project, const SearchHit& hit) {
    SearchRowText row;
    if (!hit.slot) return row;
    const json::Value& document = projectSlotDocument(project, slotKeyName(*hit.slot));
    const json::Value* templ = findTemplate(document["template_id"].str());
    if (!templ) return row;
    const HitOwner owner = hitOwner(document, *templ, hit);
    row.document = qs(slotLabel(*hit.slot));
    row.number = qs(owner.no);
    row.label = owner.label.empty() ? QStringLiteral("（無題）") : oneLine(owner.label);
    row.field = qs(hitFieldCaption(document, *templ, hit));
    const HitLine found = hitLine(hitText(document, hit), hit.match);
    const QString before = oneLine(found.line.substr(0, found.match.offset));
    const QString matched = oneLine(found.line.substr(found.match.offset, found.match.length));
    const QString after = oneLine(found.line.substr(found.match.offset + found.match.length));
    // Example: a `before` of 30 units is longer than 24, so cut = 30 - 12 = 18. The line then
    // starts with "…" and the last 12 units of `before`, and markStart = 30 - 18 + 1 = 13 because
    // the ellipsis takes one unit. With 20 units nothing is cut and markStart is 20.
    const int cut = int(before.size()) > kLeadKept ? int(before.size()) - kLeadKept / 2 : 0;
    row.line = (cut ? QStringLiteral("…") + before.mid(cut) : before) + matched + after;
    row.markStart = int(before.size()) - cut + (cut ? 1 : 0);
    row.markLength = int(matched.size());
    return row;
}

// ---- the row ------------------------------------------------------------------------------------

SearchHitRow::SearchHitRow(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void SearchHitRow::setText(SearchRowText text) {
    text_ = std::move(text);
    // The accessible name joins every text of the row, so a screen reader hears both the place and
    // the line.
    setAccessibleName(text_.document + QStringLiteral(" ") + text_.number + QStringLiteral(" ") + text_.label +
                      QStringLiteral(" ・ ") + text_.field + QStringLiteral(": ") + text_.line);
    update();
}

void SearchHitRow::setColors(const appearance::ColorSet* colors) {
    colors_ = colors;
    update();
}

void SearchHitRow::paintEvent(QPaintEvent*) {
    // Nothing is painted until setColors has given a color set.
    if (!colors_) return;
    const appearance::ColorSet& c = *colors_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px border on pixel centers, so it is drawn crisp and inside
    // the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, size::radius, size::radius);
    p.fillPath(outline, appearance::color(c, hovered_ ? ColorToken::Hover : ColorToken::BgElevated));
    p.setPen(QPen(appearance::color(c, hasFocus() ? ColorToken::FocusRing : ColorToken::BorderSoft), hasFocus() ? 2 : 1));
    p.drawPath(outline);
    p.setRenderHint(QPainter::Antialiasing, false);

    const int right = width() - kRowPadX;
    // First line: the document, the number and label, the field.
    const QFont small = appearance::japaneseFont(size::fsSm);
    const QFont smallBold = appearance::japaneseFont(size::fsSm, QFont::Bold);
    int x = kRowPadX;
    // The first baseline sits 6 px below the top, plus the small font's ascent.
    const int firstBase = 6 + QFontMetrics(small).ascent();
    // Each run is elided to the room left before `right`, then moves x past its drawn width plus a
    // gap. Once x reaches `right`, later runs are skipped, so a long label can push the field
    // caption out.
    const auto run = [&](const QString& text, const QFont& font, ColorToken token) {
        if (text.isEmpty() || x >= right) return;
        p.setFont(font);
        p.setPen(appearance::color(c, token));
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, right - x);
        p.drawText(x, firstBase, shown);
        x += QFontMetrics(font).horizontalAdvance(shown) + size::space2;
    };
    run(text_.document, smallBold, ColorToken::AccentInk);
    run(text_.number, smallBold, ColorToken::TextMuted);
    run(text_.label, smallBold, ColorToken::Text);
    run(QStringLiteral("・ ") + text_.field, small, ColorToken::TextMuted);

    // Second line: the line of the text with the hit marked; what does not fit is cut at the edge.
    const QFont body = appearance::japaneseFont(size::fsBody);
    const QFontMetrics metrics(body);
    p.setFont(body);
    // The second line is clipped rather than elided, so the marked span keeps its measured
    // position even when the line overflows.
    p.setClipRect(QRect(kRowPadX, 0, right - kRowPadX, height()));
    // The second line sits 6 px above the bottom, which mirrors the first line's 6 px from the
    // top.
    const int secondTop = height() - 6 - metrics.height();
    const int lead = metrics.horizontalAdvance(text_.line.left(text_.markStart));
    const int markWidth = metrics.horizontalAdvance(text_.line.mid(text_.markStart, text_.markLength));
    // The highlight is filled before the text is drawn, so the text stays on top. Its x comes from
    // the width of the line before markStart.
    p.fillRect(QRect(kRowPadX + lead, secondTop, markWidth, metrics.height()),
               appearance::toQColor(appearance::withAlpha(c[ColorToken::Warn], 0.35)));
    p.setPen(appearance::color(c, ColorToken::Text));
    p.drawText(kRowPadX, secondTop + metrics.ascent(), text_.line);
}

void SearchHitRow::mousePressEvent(QMouseEvent* event) {
    // A left click is taken only while onOpen is set; any other press goes on to QWidget.
    if (event->button() == Qt::LeftButton && onOpen) return onOpen();
    QWidget::mousePressEvent(event);
}

void SearchHitRow::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && onOpen) return onOpen();
    QWidget::keyPressEvent(event);
}

void SearchHitRow::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void SearchHitRow::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

// ---- the panel ----------------------------------------------------------------------------------

ProjectSearchView::ProjectSearchView(shell::views::ShellContext& context, QWidget* parent)
    : views::RowList(parent), context_(context) {
    setObjectName(QStringLiteral("projectSearch"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setObjectName(QStringLiteral("projectSearchViewport"));
    viewport()->setAttribute(Qt::WA_StyledBackground);
    verticalScrollBar()->setSingleStep(kRowStride);
    // The top margin keeps scrolled rows out of the band that top_ covers. top_ is a child of the
    // panel, not of the viewport, so it does not scroll.
    setViewportMargins(0, kTopHeight, 0, 0);

    top_ = new QFrame(this);
    top_->setObjectName(QStringLiteral("projectSearchTop"));
    top_->setAttribute(Qt::WA_StyledBackground);
    auto* topRow = new QHBoxLayout(top_);
    topRow->setSpacing(size::space3);
    topRow->addWidget(views::plainLabel(QStringLiteral("プロジェクト内を検索"), "incompleteCaption", top_));
    field_ = new QLineEdit(top_);
    field_->setObjectName(QStringLiteral("projectSearchField"));
    field_->setPlaceholderText(QStringLiteral("すべての文書から検索"));
    field_->setAccessibleName(QStringLiteral("検索する文字列"));
    field_->setClearButtonEnabled(true);
    case_ = new QCheckBox(QStringLiteral("大文字と小文字を区別"), top_);
    count_ = views::plainLabel({}, "incompleteNote", top_);
    topRow->addWidget(field_, 1);
    topRow->addWidget(case_);
    topRow->addWidget(count_);
    empty_ = views::plainLabel({}, "traceEmpty", viewport());
    // The filter lets Down, Return and Enter in the field move into the rows.
    field_->installEventFilter(this);

    connect(field_, &QLineEdit::textChanged, this, [this] { search(); });
    connect(case_, &QCheckBox::toggled, this, [this] { search(); });
    shell::views::addWindowShortcut(this, QKeySequence(Qt::Key_Escape), [this] { context_.ui.setSearchViewOpen(false); });
    shell::views::addWindowShortcut(this, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), [this] {
        field_->setFocus(Qt::ShortcutFocusReason);
        field_->selectAll();
    });

    // The current look and project are shown before subscribing, so the first state is on screen.
    // After that the subscriptions follow each change.
    showLook(context_.appearance.state());
    showProject(context_.documents.state());
    documents_ = context_.documents.subscribe(
        [this](const DocumentState&, const DocumentState& after) { showProject(after); });
    appearance_ = context_.appearance.subscribe(
        [this](const appearance::AppearanceState&, const appearance::AppearanceState& after) { showLook(after); });
    // The field takes the keyboard once the panel is shown.
    QMetaObject::invokeMethod(field_, [field = field_] { field->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

void ProjectSearchView::focusInEvent(QFocusEvent* event) {
    views::RowList::focusInEvent(event);
    // Only the first focus-in is handed on to the field.
    if (fieldFocused_) return;
    fieldFocused_ = true;
    field_->setFocus(Qt::OtherFocusReason);
}

ProjectSearchView::~ProjectSearchView() {
    // Dropping the subscriptions ends the store callbacks into this view.
    documents_.reset();
    appearance_.reset();
}

void ProjectSearchView::showProject(const DocumentState& state) {
    // A commit that leaves the project value unchanged keeps the hits and the scroll position, for
    // example when only the active document changes.
    if (same(state.project(), searched_)) return;
    search();
}

// The whole search is redone. The scroll returns to the top, and the shown rows are rebound
// because their indexes now refer to the new hits.
void ProjectSearchView::search() {
    const DocumentState& state = context_.documents.state();
    searched_ = state.project();
    const TextMatcher matcher(field_->text().toStdString(), case_->isChecked());
    hits_ = searchProject(searched_, matcher);
    // An empty matcher clears the count and shows the prompt instead of "見つかりません".
    if (matcher.empty()) count_->clear();
    else count_->setText(QStringLiteral("%1 件").arg(hits_.size()));
    empty_->setText(matcher.empty() ? QStringLiteral("検索する文字列を入力してください")
                                    : QStringLiteral("見つかりません"));
    empty_->setVisible(hits_.empty());
    verticalScrollBar()->setValue(0);
    rebindAll();
    relayout();
}

void ProjectSearchView::showLook(const appearance::AppearanceState& look) {
    look_ = views::viewLook(look);
    setStyleSheet(traceStyleSheet(look));
    // Rows keep a pointer to look_.view. Each new look is assigned into that same member, so the
    // rows only need the repaint that setColors asks for.
    for (QWidget* row : pool(0)) static_cast<SearchHitRow*>(row)->setColors(&look_.view);
    relayout();
}

QRect ProjectSearchView::contentBox() const {
    // The box is the viewport less kSidePad on each side, capped at maxContentWidth and centered.
    // A viewport narrower than two pads gives a zero width.
    const int available = std::max(0, viewport()->width() - 2 * kSidePad);
    const int width = std::min(available, look_.maxContentWidth);
    return {(viewport()->width() - width) / 2, 0, width, viewport()->height()};
}

void ProjectSearchView::relayout() {
    std::vector<Run> runs;
    const QRect box = contentBox();
    int contentHeight = kTopPad + kBottomPad;
    // All hits form one run, keyed {0, 0, 0}, with kRowStride pitch. With no hits there is no run,
    // and the empty label is placed under the top pad instead.
    if (!hits_.empty()) {
        runs.push_back({.key = {0, 0, 0}, .y = kTopPad, .height = kRowHeight, .count = hits_.size(), .pitch = kRowStride});
        contentHeight = runs.back().bottom() + kBottomPad;
    } else {
        empty_->setGeometry(box.left(), kTopPad + size::space4, box.width(), empty_->sizeHint().height());
    }
    setRuns(std::move(runs), contentHeight);
    top_->setGeometry(0, 0, width(), kTopHeight);
    // QRect::right() is left + width - 1, hence the -1. Example: viewport 800, box left 100 and
    // width 600, so right is 699 and the right margin is 800 - 699 - 1 = 100, equal to the left
    // margin.
    top_->layout()->setContentsMargins(box.left(), 0, viewport()->width() - box.right() - 1, size::hairline);
    placeRows();
}

std::vector<SearchHitRow*> ProjectSearchView::visibleRows() const {
    std::vector<SearchHitRow*> out;
    for (QWidget* w : shownWidgets()) out.push_back(static_cast<SearchHitRow*>(w));
    return out;
}

SearchRowText ProjectSearchView::rowText(std::size_t index) const {
    // An index past the hits gives an empty row text.
    return index < hits_.size() ? searchRowText(searched_, hits_[index]) : SearchRowText{};
}

QWidget* ProjectSearchView::makeRowWidget(int) {
    auto* row = new SearchHitRow(viewport());
    row->setColors(&look_.view);
    row->setToolTip(QStringLiteral("この箇所へ移動"));
    row->installEventFilter(this);
    // The hit index is looked up when the row is opened, not when it is made, because pooled rows
    // are rebound to other hits as the list scrolls.
    row->onOpen = [this, row] {
        if (const auto key = shownKey(row)) openHit((*key)[2]);
    };
    return row;
}

void ProjectSearchView::bindRow(QWidget* widget, const views::RowRef& row) {
    // Key element 2 is the hit's index in the run.
    static_cast<SearchHitRow*>(widget)->setText(rowText(rowKey(row)[2]));
}

void ProjectSearchView::openHit(std::size_t index) {
    // A hit without a slot is ignored.
    if (index >= hits_.size() || !hits_[index].slot) return;
    // Copies: the panel goes away as the store hears of it.
    const SearchHit hit = hits_[index];
    // The window is fetched before navigating, since the panel may be gone once the store has told
    // its observers.
    QWidget* shell = window();
    // A hit in the document information opens with an empty selection; any other hit selects its
    // address.
    const Selection at = hit.part == HitPart::Info ? Selection() : Selection(hit.at);
    context_.documents.navigateToRecord(*hit.slot, at);
    // The keyboard goes with the user to the record opened.
    views::focusDocumentColumn(shell);
}

void ProjectSearchView::resizeEvent(QResizeEvent* event) {
    views::RowList::resizeEvent(event);
    // The content box depends on the viewport width, so runs and the top frame are laid out again.
    relayout();
}

// Down from the field goes to the first row; Up and Down walk the rows.
bool ProjectSearchView::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are handled here; every other event goes to the row list.
    if (event->type() != QEvent::KeyPress) return views::RowList::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const int delta = key->key() == Qt::Key_Down ? +1 : key->key() == Qt::Key_Up ? -1 : 0;
    if (watched == field_) {
        // From the field, Down, Return or Enter goes to the first row when there are hits. Up and
        // other keys stay with the field.
        if ((delta > 0 || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !hits_.empty()) {
            focusRow({0, 0}, Qt::TabFocusReason);
            return true;
        }
        return false;
    }
    const auto shown = shownKey(static_cast<QWidget*>(watched));
    // Rows pass on keys other than Up and Down, and any Ctrl or Alt combination.
    if (!shown || !delta || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
    const std::size_t index = (*shown)[2];
    // Up on the first row returns to the field. Down on the last row is still consumed: with 3
    // hits, index 2 gives 3 < 3 false and the Up branch needs delta < 0, so nothing moves.
    if (delta < 0 && index == 0) field_->setFocus(Qt::BacktabFocusReason);
    else if (delta > 0 && index + 1 < hits_.size()) focusRow({0, index + 1}, Qt::TabFocusReason);
    else if (delta < 0) focusRow({0, index - 1}, Qt::TabFocusReason);
    return true;
}

}  // namespace quild::trace
