/*
 * Shows the project's traceability matrix as a scrolling list of row widgets under a pinned header
 * that holds the coverage lines, the warnings, the filter chips, a text filter, the exports and
 * the column heads. Data comes from the document store: showDocuments builds a TraceMatrix when
 * the project changes, showCoverage fills the header, and refilter computes shown_, the positions
 * of the kept rows, before it rebinds and lays out the list. The row list asks makeRowWidget for
 * widgets and bindRow fills them, each cell taking a MatrixCellContent from contentOf. A cell
 * click goes through openCell to the store's navigation.
 */
#include "trace/trace_matrix_view.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "appearance/mark_styles.h"
#include "appearance/qt_text.h"
#include "appearance/qt_theme.h"
#include "core/model/document_model.h"
#include "core/store/document_store.h"
#include "core/trace/project_documents.h"
#include "core/trace/trace_matrix_text.h"
#include "export/editor/export_file_name.h"
#include "export/xlsx/matrix_workbook.h"
#include "shell/views/excel_export_action.h"
#include "shell/views/window_shortcut.h"
#include "trace/trace_style.h"
#include "trace/trace_view_parts.h"
#include "views/document_column.h"

namespace quild::trace {

namespace {

namespace size = appearance::size;

constexpr int kSidePad = size::space8;
constexpr int kRowHeight = 34;
constexpr int kRowGap = 2;
// Distance from one row's top to the next, 34 + 2 = 36 px. The scroll bar's single step and the
// run's pitch both use it, so one arrow step moves exactly one row.
constexpr int kRowStride = kRowHeight + kRowGap;
constexpr int kBottomPad = size::space10;
constexpr int kCellPad = 8;
// Shared by the hover fill and the focus ring, so that the ring follows the fill's corners.
constexpr int kCellRadius = 4;
// Space between two badges, and between the leftmost badge and the label's room.
constexpr int kBadgeGap = size::space1 + 2;

// Pairs a filter with its chip text. A chip's position in kChips is also its index in chips_, and
// the first chip (All) starts checked to match filter_'s initial value.
struct Chip {
    MatrixFilter filter;
    const char* text;
};
constexpr std::array<Chip, 5> kChips = {{
    {MatrixFilter::All, "すべて"},
    {MatrixFilter::NoDownstream, "下流なし"},
    {MatrixFilter::NoUpstream, "上流なし"},
    {MatrixFilter::BrokenLink, "リンク切れ"},
    {MatrixFilter::Suspect, "要確認"},
}};

// A function-local static, built on the first call and reused for every later CSV save dialog.
const shell::FileFilters& csvSaveFilters() {
    static const shell::FileFilters filters = {{"CSV ファイル", {"csv"}}};
    return filters;
}

// The filter chips and the coverage bars, on top of the trace views' own sheet. The rows and
// their cells paint themselves: a sheet's rule would restyle a row each time a scroll hands it
// a row of another kind.
QString matrixStyleSheet(const appearance::ColorSet& colors) {
    using appearance::ColorToken;
    // Each token becomes #AARRGGBB text, so the alpha of a theme colour survives in the sheet.
    auto color = [&colors](ColorToken t) { return appearance::toQColor(colors[t]).name(QColor::HexArgb); };
    // %1 is the hover colour as the checked chip's fill, %2 the soft border, %3 the focus ring and
    // %4 the accent for the bar chunk. A focused chip's border grows by 1 px while its padding
    // shrinks by 1 px, so the chip keeps its size.
    return QStringLiteral(
               "QPushButton#matrixChip { padding: 2px 10px; border: 1px solid %2; border-radius: 10px; }"
               "QPushButton#matrixChip:checked { background: %1; font-weight: bold; }"
               "QPushButton#matrixChip:focus { border: 2px solid %3; padding: 1px 9px; }"
               "QProgressBar#coverageBar { border: 1px solid %2; border-radius: 3px; background: transparent; }"
               "QProgressBar#coverageBar::chunk { background: %4; border-radius: 2px; }")
        .arg(color(ColorToken::Hover), color(ColorToken::BorderSoft), color(ColorToken::FocusRing),
             color(ColorToken::Accent));
}

}  // namespace

// Each badge's text follows the label after two spaces. A label "R-1  ログイン" with the badges OK and
// 要確認 gives "R-1  ログイン  OK  要確認".
QString MatrixCellContent::text() const {
    QString out = label;
    for (const views::BarBadge& badge : badges) out += QStringLiteral("  ") + badge.text;
    return out;
}

// The Ignored horizontal policy lets the row's layout share out the width by stretch alone. The
// plain-text format keeps record labels from being read as markup.
MatrixCell::MatrixCell(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("matrixCell"));
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("この項目へ移動"));
    label_.setTextFormat(Qt::PlainText);
}

// The button text is set on every call, so its read-out follows each bind. Equal content returns
// early and keeps the measured badges and the cut label. A new content measures each badge once
// and sets labelRoom_ to -1, so the next paint cuts the label again.
void MatrixCell::setContent(MatrixCellContent content) {
    setText(content.text());
    if (content == content_) return;
    content_ = std::move(content);
    badgeWidths_.clear();
    for (const views::BarBadge& badge : content_.badges) badgeWidths_.push_back(views::badgeWidth(badge.text));
    labelRoom_ = -1;
    update();
}

// The pointer is not owned; the view passes &look_.view. While it is null, paintEvent draws
// nothing.
void MatrixCell::setColors(const appearance::ColorSet* colors) {
    colors_ = colors;
    update();
}

// The row gives the cells their widths; a hint measured from the text would only cost time.
QSize MatrixCell::sizeHint() const { return {kCellPad * 2, kRowHeight}; }

// A zero minimum keeps a long label from forcing the row wider than the viewport.
QSize MatrixCell::minimumSizeHint() const { return {0, 0}; }

// A font or style change alters the glyph metrics, and the room check in paintEvent would not
// notice it, so the cut label is marked stale.
void MatrixCell::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) labelRoom_ = -1;
    QPushButton::changeEvent(event);
}

// The hover fill depends on underMouse(), and the button's own painting is replaced, so entering
// and leaving have to repaint the cell.
void MatrixCell::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    update();
}

void MatrixCell::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    update();
}

// Paints the hover fill, the focus ring, the badges from right to left, then the cut label. With
// width 300, one badge 40 wide and a gap g: right starts at 292, the badge is drawn at x 252,
// right becomes 252 − g, and the label's room is 244 − g.
void MatrixCell::paintEvent(QPaintEvent*) {
    if (!colors_) return;
    using appearance::ColorToken;
    const appearance::ColorSet& c = *colors_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (isEnabled() && underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(appearance::color(c, ColorToken::Hover));
        p.drawRoundedRect(box, kCellRadius, kCellRadius);
    }
    if (hasFocus()) {
        p.setPen(QPen(appearance::color(c, ColorToken::FocusRing), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), kCellRadius, kCellRadius);
    }
    // The badges stand at the right end, the label takes the room left of them.
    int right = width() - kCellPad;
    const double badgeTop = (height() - appearance::kBadgeHeightPx) / 2.0;
    // Counts down from the last badge without letting the unsigned index wrap, and runs no pass
    // when there are no badges.
    for (std::size_t i = content_.badges.size(); i-- > 0;) {
        right -= badgeWidths_[i];
        views::paintBadge(p, QRectF(right, badgeTop, badgeWidths_[i], appearance::kBadgeHeightPx), content_.badges[i],
                          c);
        right -= kBadgeGap;
    }
    // Clamped at zero, so a very narrow cell cuts the label to nothing instead of passing a
    // negative width.
    const int room = std::max(0, right - kCellPad);
    // A room of 0 or more can never equal -1, so a reset always forces one new cut and shaping.
    // Otherwise only a change of width does.
    if (room != labelRoom_) {
        label_.setText(fontMetrics().elidedText(content_.label, Qt::ElideRight, room));
        label_.prepare(QTransform(), font());
        labelRoom_ = room;
    }
    // Disabled (empty) cells are faint, suspect cells take the warning colour, and all others take
    // the normal text colour.
    const ColorToken ink =
        !isEnabled() ? ColorToken::TextFaint : content_.suspect ? ColorToken::Warn : ColorToken::Text;
    // On whole pixels and without the shapes' smoothing, the glyphs are copied from the cache.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(font());
    p.setPen(appearance::color(c, ink));
    // Drawn at the left pad and centred vertically on the font's height.
    p.drawStaticText(QPoint(kCellPad, (height() - fontMetrics().height()) / 2), label_);
}

// Each of the kMatrixColumns cells has stretch 1, so all cells get equal widths.
MatrixRowWidget::MatrixRowWidget(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(size::space2);
    for (MatrixCell*& cell : cells_) {
        cell = new MatrixCell(this);
        row->addWidget(cell, 1);
    }
}

// bindRow calls this on every bind, so an unchanged value skips the repaint.
void MatrixRowWidget::setGap(bool gap) {
    if (gap_ == gap) return;
    gap_ = gap;
    update();
}

// Every cell receives the same pointer, so one look change recolours the whole row.
void MatrixRowWidget::setColors(const appearance::ColorSet* colors) {
    colors_ = colors;
    for (MatrixCell* cell : cells_) cell->setColors(colors);
    update();
}

// The sunken colour under a row with a gap, and a hairline under every row.
void MatrixRowWidget::paintEvent(QPaintEvent*) {
    // The hairline is filled after the gap colour so that it stays visible on gap rows.
    if (!colors_) return;
    using appearance::ColorToken;
    QPainter p(this);
    if (gap_) p.fillRect(rect(), appearance::color(*colors_, ColorToken::BgSunken));
    p.fillRect(QRect(0, height() - size::hairline, width(), size::hairline),
               appearance::color(*colors_, ColorToken::BorderSoft));
}

// Enter opens the focused cell's record, as Space does: a cell reads as a link to its record.
void MatrixRowWidget::keyPressEvent(QKeyEvent* event) {
    // Only an unmodified Return or Enter counts, and a disabled (empty) cell is not clicked.
    // Anything else goes to the base handler.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier) {
        for (QPushButton* cell : cells_)
            if (cell->hasFocus() && cell->isEnabled()) {
                cell->click();
                return;
            }
    }
    QWidget::keyPressEvent(event);
}

// Order matters here: makeTop creates filterField_ before it takes focus, and showLook sets look_
// before showDocuments may create rows that take &look_.view. The subscriptions come last, after
// the first state has been shown by hand.
TraceMatrixView::TraceMatrixView(shell::views::ShellContext& context, QWidget* parent)
    : views::RowList(parent), context_(context) {
    setObjectName(QStringLiteral("traceMatrix"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setObjectName(QStringLiteral("traceMatrixViewport"));
    viewport()->setAttribute(Qt::WA_StyledBackground);
    verticalScrollBar()->setSingleStep(kRowStride);
    setOverscan(2);
    top_ = makeTop();
    noRows_ = views::plainLabel(QStringLiteral("条件に合う行はありません"), "matrixNoRows", viewport());

    // Escape closes the view through the UI state rather than by hiding the widget.
    shell::views::addWindowShortcut(this, QKeySequence(Qt::Key_Escape),
                                    [this] { context_.ui.setMatrixViewOpen(false); });
    // Opened, the matrix takes the keyboard at its text filter: typing narrows the rows at once,
    // Tab goes on to the rows, Escape closes.
    filterField_->setFocus(Qt::OtherFocusReason);

    showLook(context_.appearance.state());
    showDocuments(context_.documents.state());
    documents_ = context_.documents.subscribe(
        [this](const DocumentState&, const DocumentState& after) { showDocuments(after); });
    appearance_ = context_.appearance.subscribe(
        [this](const appearance::AppearanceState&, const appearance::AppearanceState& after) { showLook(after); });
}

// Both subscriptions are released in the destructor body, ahead of the members and child widgets
// that their callbacks touch.
TraceMatrixView::~TraceMatrixView() {
    documents_.reset();
    appearance_.reset();
}

QWidget* TraceMatrixView::makeTop() {
    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("matrixTop"));
    top->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(top);
    column->setSpacing(size::space2);

    auto* head = new QHBoxLayout;
    head->addWidget(views::plainLabel(QStringLiteral("トレース表"), "incompleteCaption", top));
    head->addStretch(1);
    excel_ = new QPushButton(QStringLiteral("Excel出力"), top);
    excel_->setToolTip(QStringLiteral("表示中の行を Excel ブック（.xlsx）に出力"));
    csv_ = new QPushButton(QStringLiteral("CSV出力"), top);
    csv_->setToolTip(QStringLiteral("表示中の行を CSV（UTF-8）に出力"));
    auto* close = new QPushButton(QStringLiteral("閉じる"), top);
    close->setToolTip(QStringLiteral("トレース表を閉じる (Esc)"));
    // With tab focus only, a mouse click on a header button leaves the keyboard where it was.
    for (QPushButton* b : {excel_, csv_, close}) {
        b->setFocusPolicy(Qt::TabFocus);
        head->addWidget(b);
    }
    connect(excel_, &QPushButton::clicked, this, [this] { exportExcel(); });
    connect(csv_, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(close, &QPushButton::clicked, this, [this] { context_.ui.setMatrixViewOpen(false); });
    column->addLayout(head);

    // The lines and their bars in two columns, so that the bars line up.
    coverageBox_ = new QGridLayout;
    coverageBox_->setHorizontalSpacing(size::space3);
    coverageBox_->setVerticalSpacing(size::space1);
    // Column 2 takes the spare width, so the label column and the bar column keep their natural
    // sizes and the bars line up.
    coverageBox_->setColumnStretch(2, 1);
    column->addLayout(coverageBox_);
    warnings_ = views::plainLabel({}, "matrixWarnings", top);
    warnings_->setWordWrap(true);
    column->addWidget(warnings_);

    auto* filters = new QHBoxLayout;
    // The group keeps one chip checked. The toggle that turns a chip off returns at once, so one
    // click refilters exactly once.
    auto* group = new QButtonGroup(top);
    for (std::size_t i = 0; i < kChips.size(); ++i) {
        QPushButton* chip = chips_[i] = new QPushButton(QString::fromUtf8(kChips[i].text), top);
        chip->setObjectName(QStringLiteral("matrixChip"));
        chip->setCheckable(true);
        chip->setChecked(i == 0);
        // A chip clicked keeps the keyboard, so that the focus shows where the user is.
        chip->setFocusPolicy(Qt::StrongFocus);
        group->addButton(chip);
        filters->addWidget(chip);
        connect(chip, &QPushButton::toggled, this, [this, i](bool on) {
            if (!on) return;
            filter_ = kChips[i].filter;
            refilter();
        });
    }
    filterField_ = new QLineEdit(top);
    filterField_->setObjectName(QStringLiteral("matrixFilterField"));
    filterField_->setPlaceholderText(QStringLiteral("番号・名称で絞り込み"));
    filterField_->setClearButtonEnabled(true);
    // Every edit of the text refilters at once.
    connect(filterField_, &QLineEdit::textChanged, this, [this] { refilter(); });
    filters->addSpacing(size::space4);
    filters->addWidget(filterField_, 1);
    count_ = views::plainLabel({}, "sectionCount", top);
    filters->addWidget(count_);
    column->addLayout(filters);

    // The documents over their columns.
    auto* heads = heads_ = new QHBoxLayout;
    heads->setSpacing(size::space2);
    // One head per design slot, with stretch 1 and an Ignored width like the cells, so each head
    // shares out the width the way the cells below it do.
    for (SlotKey slot : designSlots()) {
        QLabel* label = views::plainLabel(qs(slotLabel(slot)), "sectionLabel", top);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        heads->addWidget(label, 1);
    }
    column->addLayout(heads);
    return top;
}

// Returns nullptr for a filter that has no chip.
QPushButton* TraceMatrixView::filterChip(MatrixFilter filter) const {
    for (std::size_t i = 0; i < kChips.size(); ++i)
        if (kChips[i].filter == filter) return chips_[i];
    return nullptr;
}

// A null project leaves the shown matrix in place. An unchanged project skips the rebuild when the
// store changes something else. Otherwise the matrix is built again, and the coverage and rows
// follow.
void TraceMatrixView::showDocuments(const DocumentState& state) {
    const json::Value& project = state.project();
    if (project.isNull() || same(project, shownProject_)) return;
    shownProject_ = project;
    matrix_ = std::make_unique<TraceMatrix>(project);
    showCoverage();
    refilter();
}

// Label-and-bar pairs are created only as more lines are needed, and each later call reuses them
// in order.
void TraceMatrixView::showCoverage() {
    const std::vector<CoverageLine> lines = coverageLines(matrix_->coverage());
    while (coverageLabels_.size() < lines.size()) {
        const int line = int(coverageLabels_.size());
        QLabel* label = views::plainLabel({}, "coverageLine", top_);
        auto* bar = new QProgressBar(top_);
        bar->setObjectName(QStringLiteral("coverageBar"));
        bar->setTextVisible(false);
        bar->setFixedSize(120, 8);
        coverageBox_->addWidget(label, line, 0);
        coverageBox_->addWidget(bar, line, 1, Qt::AlignVCenter);
        coverageLabels_.push_back(label);
        coverageBars_.push_back(bar);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        coverageLabels_[i]->setText(qs(lines[i].text()));
        // An empty document shows an empty bar rather than a full one.
        coverageBars_[i]->setRange(0, std::max<int>(1, int(lines[i].figure.total)));
        coverageBars_[i]->setValue(int(lines[i].figure.covered));
    }
    QStringList warnings;
    for (const std::string& w : matrix_->warnings()) warnings << qs(w);
    // A long list of broken links would push the rows out of the window: the first few tell.
    constexpr qsizetype kShownWarnings = 3;
    // With 5 warnings, the first 3 are shown and then a line counting the 2 left.
    if (warnings.size() > kShownWarnings) {
        const qsizetype rest = warnings.size() - kShownWarnings;
        warnings = warnings.mid(0, kShownWarnings);
        warnings << QStringLiteral("ほか %1 件").arg(rest);
    }
    warnings_->setText(warnings.join(QLatin1Char('\n')));
    // Hidden when there are no warnings, so it takes no height in the header.
    warnings_->setVisible(!warnings.isEmpty());
}

// Row positions change with the filter, so the list scrolls back to the top, rebinds every widget
// and lays out again. The count reads shown / total rows.
void TraceMatrixView::refilter() {
    if (!matrix_) return;
    shown_ = matrix_->filtered(filter_, filterField_->text().toStdString());
    count_->setText(QStringLiteral("%1 / %2 行").arg(shown_.size()).arg(matrix_->rows().size()));
    verticalScrollBar()->setValue(0);
    rebindAll();
    relayout();
}

// look_ is assigned in place, so rows that hold &look_.view keep a valid pointer. The pooled row
// widgets are told again only so that they repaint.
void TraceMatrixView::showLook(const appearance::AppearanceState& look) {
    look_ = views::viewLook(look);
    setStyleSheet(traceStyleSheet(look) + matrixStyleSheet(look_.view));
    // The rows hold the colours by reference; they paint again in the new ones.
    for (QWidget* row : pool(0)) static_cast<MatrixRowWidget*>(row)->setColors(&look_.view);
    relayout();
}

// Rows span the viewport less kSidePad on each side, and never a negative width.
QRect TraceMatrixView::rowBox() const {
    const int width = std::max(0, viewport()->width() - 2 * kSidePad);
    return {kSidePad, 0, width, viewport()->height()};
}

// The header's hinted height becomes the viewport's top margin, so the rows scroll beneath it. The
// content is either the 28 px no-rows label or one run of rows at the stride. For 1000 rows the
// content height is space2 + 36000 + space10.
void TraceMatrixView::relayout() {
    const int topHeight = top_->sizeHint().height();
    setViewportMargins(0, topHeight, 0, 0);
    top_->setGeometry(0, 0, width(), topHeight);
    top_->layout()->setContentsMargins(kSidePad, size::space2, kSidePad, size::space2);
    std::vector<Run> runs;
    int contentHeight = size::space2;
    if (shown_.empty()) {
        noRows_->show();
        runs.push_back({.y = contentHeight, .height = 28, .widget = noRows_});
        contentHeight += 28;
    } else {
        noRows_->hide();
        runs.push_back({.key = {0, 0, 0},
                        .y = contentHeight,
                        .height = kRowHeight,
                        .count = shown_.size(),
                        .pitch = kRowStride});
        contentHeight += int(shown_.size()) * kRowStride;
    }
    setRuns(std::move(runs), contentHeight + kBottomPad);
    placeRows();
    // The column heads stand over the cells, which give the scroll bar its room once the rows
    // overflow (the bar itself shows a moment later).
    const QScrollBar* bar = verticalScrollBar();
    // Once the range is above zero, the heads leave room on the right for the scroll bar, so they
    // stay over their cells.
    heads_->setContentsMargins(0, 0, bar->maximum() > 0 ? bar->sizeHint().width() : 0, 0);
}

// The lambda captures the widget and the column, not a record. A reused widget shows other rows,
// so openCell looks up the row it shows when it is clicked.
QWidget* TraceMatrixView::makeRowWidget(int) {
    auto* row = new MatrixRowWidget(viewport());
    row->setColors(&look_.view);
    for (std::size_t c = 0; c < kMatrixColumns; ++c) {
        row->cell(c)->setFocusPolicy(Qt::TabFocus);
        connect(row->cell(c), &QPushButton::clicked, this, [this, row, c] { openCell(row, c); });
    }
    return row;
}

// An empty cell shows "—" and has no badges. suspect holds one bit per column: with suspect 0b010,
// column 1 gets the 要確認 badge and columns 0 and 2 do not.
MatrixCellContent TraceMatrixView::contentOf(const MatrixRow& row, std::size_t column, std::uint8_t suspect) const {
    MatrixCellContent content;
    const std::uint32_t record = row.cells[column];
    if (record == MatrixRow::kEmpty) {
        content.label = QStringLiteral("—");
        return content;
    }
    const RecordRef ref = matrix_->record(record);
    content.label = (ref.no.empty() ? QStringLiteral("—") : qs(ref.no)) + QStringLiteral("  ") + untitledIfEmpty(ref.label);
    // The review mark in the badge of its class, as the item bars and the incomplete list show it.
    const std::string review = matrix_->reviewText(record);
    if (!review.empty()) content.badges.push_back({qs(review), matrix_->reviewMark(record)});
    content.suspect = suspect & (1u << column);
    if (content.suspect) content.badges.push_back({views::kSuspectBadge, MarkClass::Hold});
    return content;
}

// shownRow is a position in shown_, which maps it to the matrix row.
MatrixCellContent TraceMatrixView::cellContent(std::size_t shownRow, std::size_t column) const {
    const MatrixRow& row = matrix_->rows()[shown_[shownRow]];
    return contentOf(row, column, matrix_->suspectCells(row));
}

QString TraceMatrixView::cellText(std::size_t shownRow, std::size_t column) const {
    return cellContent(shownRow, column).text();
}

// Only the row's own values change hands: no style is applied again and no cell is measured here.
void TraceMatrixView::bindRow(QWidget* widget, const views::RowRef& ref) {
    auto* rowWidget = static_cast<MatrixRowWidget*>(widget);
    const MatrixRow& row = matrix_->rows()[shown_[rowKey(ref)[2]]];
    const std::uint8_t suspect = matrix_->suspectCells(row);
    rowWidget->setGap(row.gaps != 0);
    const QString tip = row.gaps ? qs(gapText(row.gaps)) : QString();
    if (rowWidget->toolTip() != tip) rowWidget->setToolTip(tip);
    for (std::size_t c = 0; c < kMatrixColumns; ++c) {
        MatrixCell* cell = rowWidget->cell(c);
        // Empty cells are disabled, so they cannot be clicked or focused and paint in the faint
        // colour.
        cell->setEnabled(row.cells[c] != MatrixRow::kEmpty);
        cell->setContent(contentOf(row, c, suspect));
    }
}

std::vector<MatrixRowWidget*> TraceMatrixView::visibleRows() const {
    std::vector<MatrixRowWidget*> out;
    for (QWidget* w : shownWidgets()) out.push_back(static_cast<MatrixRowWidget*>(w));
    return out;
}

// The key and the index are checked because the widget may no longer be shown, or shown_ may have
// shrunk since the click was queued. The window is taken before navigating, and the focus move
// works from it rather than from this view.
void TraceMatrixView::openCell(const QWidget* rowWidget, std::size_t column) {
    const auto key = shownKey(rowWidget);
    if (!key || !matrix_ || (*key)[2] >= shown_.size()) return;
    const std::uint32_t record = matrix_->rows()[shown_[(*key)[2]]].cells[column];
    if (record == MatrixRow::kEmpty) return;
    // Copies: the view goes away as the store hears of it.
    const RecordRef ref = matrix_->record(record);
    QWidget* shell = window();
    context_.documents.navigateToRecord(ref.docKey, ref.at);
    // The keyboard goes with the user to the item opened.
    views::focusDocumentColumn(shell);
}

// The offered name is the export base name plus the matrix suffix. A cancelled dialog does
// nothing. Only the shown rows are written, in their filtered order, and any writer warnings are
// added to the message, which then switches to the warning kind.
void TraceMatrixView::exportExcel() {
    if (!matrix_) return;
    const DocumentState& state = context_.documents.state();
    const std::string offered =
        exportDefaultBaseName(state.filePath, state.project(), state.templ()) + "_トレース表.xlsx";
    const std::optional<std::string> path = context_.native.saveFileDialog(offered, shell::views::excelSaveFilters());
    if (!path) return;
    auto written = xlsx::writeMatrixWorkbook(*path, *matrix_, shown_);
    if (!written) {
        context_.native.showMessage(shell::MessageKind::Error,
                                    std::string(shell::views::kExcelExportFailed) + written.error().message);
        return;
    }
    std::string message = std::string(shell::views::kExcelExportSucceeded) + *path;
    for (const std::string& warning : written->warnings) message += "\n\n" + warning;
    context_.native.showMessage(written->warnings.empty() ? shell::MessageKind::Information : shell::MessageKind::Warning,
                                message);
}

// Mirrors exportExcel: the CSV text of the shown rows is built in memory and written as one text
// file.
void TraceMatrixView::exportCsv() {
    if (!matrix_) return;
    const DocumentState& state = context_.documents.state();
    const std::string offered =
        exportDefaultBaseName(state.filePath, state.project(), state.templ()) + "_トレース表.csv";
    const std::optional<std::string> path = context_.native.saveFileDialog(offered, csvSaveFilters());
    if (!path) return;
    const shell::Status written = context_.native.writeTextFile(*path, matrixCsv(*matrix_, shown_));
    if (!written) {
        context_.native.showMessage(shell::MessageKind::Error, "CSV 出力に失敗しました:\n" + written.error().message);
        return;
    }
    context_.native.showMessage(shell::MessageKind::Information, "CSV 出力に成功しました:\n" + *path);
}

// The header's width and the heads' scroll-bar margin depend on the size, so each resize lays out
// again.
void TraceMatrixView::resizeEvent(QResizeEvent* event) {
    views::RowList::resizeEvent(event);
    relayout();
}

}  // namespace quild::trace
