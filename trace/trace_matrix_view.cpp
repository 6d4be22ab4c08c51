#include "trace/trace_matrix_view.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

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
constexpr int kRowStride = kRowHeight + kRowGap;
constexpr int kBottomPad = size::space10;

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

const shell::FileFilters& csvSaveFilters() {
    static const shell::FileFilters filters = {{"CSV ファイル", {"csv"}}};
    return filters;
}

// The cells and the gaps of a row, on top of the trace views' own sheet.
QString matrixStyleSheet(const appearance::ColorSet& colors) {
    using appearance::ColorToken;
    auto color = [&colors](ColorToken t) { return appearance::toQColor(colors[t]).name(QColor::HexArgb); };
    return QStringLiteral(
               "QPushButton#matrixCell { text-align: left; padding: 0 8px; border: none; border-radius: 4px; }"
               "QPushButton#matrixCell:hover { background: %1; }"
               "QPushButton#matrixCell:focus { border: 2px solid %7; padding: 0 6px; }"
               "QPushButton#matrixCell:disabled { color: %2; }"
               "QPushButton#matrixCell[suspect=\"true\"] { color: %3; }"
               "quild--trace--MatrixRowWidget { border-bottom: 1px solid %4; }"
               "quild--trace--MatrixRowWidget[gap=\"true\"] { background: %5; }"
               "QPushButton#matrixChip { padding: 2px 10px; border: 1px solid %4; border-radius: 10px; }"
               "QPushButton#matrixChip:checked { background: %1; font-weight: bold; }"
               "QPushButton#matrixChip:focus { border: 2px solid %7; padding: 1px 9px; }"
               "QProgressBar#coverageBar { border: 1px solid %4; border-radius: 3px; background: transparent; }"
               "QProgressBar#coverageBar::chunk { background: %6; border-radius: 2px; }")
        .arg(color(ColorToken::Hover), color(ColorToken::TextFaint), color(ColorToken::Warn),
             color(ColorToken::BorderSoft), color(ColorToken::BgSunken), color(ColorToken::Accent),
             color(ColorToken::FocusRing));
}

}  // namespace

MatrixRowWidget::MatrixRowWidget(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(size::space2);
    for (QPushButton*& cell : cells_) {
        cell = new QPushButton(this);
        cell->setObjectName(QStringLiteral("matrixCell"));
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        cell->setCursor(Qt::PointingHandCursor);
        cell->setToolTip(QStringLiteral("この項目へ移動"));
        row->addWidget(cell, 1);
    }
}

// Enter opens the focused cell's record, as Space does: a cell reads as a link to its record.
void MatrixRowWidget::keyPressEvent(QKeyEvent* event) {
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
    coverageBox_->setColumnStretch(2, 1);
    column->addLayout(coverageBox_);
    warnings_ = views::plainLabel({}, "matrixWarnings", top);
    warnings_->setWordWrap(true);
    column->addWidget(warnings_);

    auto* filters = new QHBoxLayout;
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
    connect(filterField_, &QLineEdit::textChanged, this, [this] { refilter(); });
    filters->addSpacing(size::space4);
    filters->addWidget(filterField_, 1);
    count_ = views::plainLabel({}, "sectionCount", top);
    filters->addWidget(count_);
    column->addLayout(filters);

    // The documents over their columns.
    auto* heads = heads_ = new QHBoxLayout;
    heads->setSpacing(size::space2);
    for (SlotKey slot : designSlots()) {
        QLabel* label = views::plainLabel(qs(slotLabel(slot)), "sectionLabel", top);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        heads->addWidget(label, 1);
    }
    column->addLayout(heads);
    return top;
}

QPushButton* TraceMatrixView::filterChip(MatrixFilter filter) const {
    for (std::size_t i = 0; i < kChips.size(); ++i)
        if (kChips[i].filter == filter) return chips_[i];
    return nullptr;
}

void TraceMatrixView::showDocuments(const DocumentState& state) {
    const json::Value& project = state.project();
    if (project.isNull() || same(project, shownProject_)) return;
    shownProject_ = project;
    matrix_ = std::make_unique<TraceMatrix>(project);
    showCoverage();
    refilter();
}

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
    if (warnings.size() > kShownWarnings) {
        const qsizetype rest = warnings.size() - kShownWarnings;
        warnings = warnings.mid(0, kShownWarnings);
        warnings << QStringLiteral("ほか %1 件").arg(rest);
    }
    warnings_->setText(warnings.join(QLatin1Char('\n')));
    warnings_->setVisible(!warnings.isEmpty());
}

void TraceMatrixView::refilter() {
    if (!matrix_) return;
    shown_ = matrix_->filtered(filter_, filterField_->text().toStdString());
    count_->setText(QStringLiteral("%1 / %2 行").arg(shown_.size()).arg(matrix_->rows().size()));
    verticalScrollBar()->setValue(0);
    rebindAll();
    relayout();
}

void TraceMatrixView::showLook(const appearance::AppearanceState& look) {
    look_ = views::viewLook(look);
    setStyleSheet(traceStyleSheet(look) + matrixStyleSheet(look_.view));
    relayout();
}

QRect TraceMatrixView::rowBox() const {
    const int width = std::max(0, viewport()->width() - 2 * kSidePad);
    return {kSidePad, 0, width, viewport()->height()};
}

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
    heads_->setContentsMargins(0, 0, bar->maximum() > 0 ? bar->sizeHint().width() : 0, 0);
}

QWidget* TraceMatrixView::makeRowWidget(int) {
    auto* row = new MatrixRowWidget(viewport());
    for (std::size_t c = 0; c < kMatrixColumns; ++c) {
        row->cell(c)->setFocusPolicy(Qt::TabFocus);
        connect(row->cell(c), &QPushButton::clicked, this, [this, row, c] { openCell(row, c); });
    }
    return row;
}

QString TraceMatrixView::cellText(std::size_t shownRow, std::size_t column) const {
    const MatrixRow& row = matrix_->rows()[shown_[shownRow]];
    const std::uint32_t record = row.cells[column];
    if (record == MatrixRow::kEmpty) return QStringLiteral("—");
    const RecordRef ref = matrix_->record(record);
    QString text = (ref.no.empty() ? QStringLiteral("—") : qs(ref.no)) + QStringLiteral("  ") + untitledIfEmpty(ref.label);
    const std::string review = matrix_->reviewText(record);
    if (!review.empty()) text += QStringLiteral("  ") + qs(review);
    if (matrix_->suspectCells(row) & (1u << column)) text += QStringLiteral("  要確認");
    return text;
}

void TraceMatrixView::bindRow(QWidget* widget, const views::RowRef& ref) {
    auto* rowWidget = static_cast<MatrixRowWidget*>(widget);
    const std::size_t shownRow = rowKey(ref)[2];
    const MatrixRow& row = matrix_->rows()[shown_[shownRow]];
    const std::uint8_t suspect = matrix_->suspectCells(row);
    const bool gap = row.gaps != 0;
    if (rowWidget->property("gap").toBool() != gap) {
        rowWidget->setProperty("gap", gap);
        rowWidget->style()->unpolish(rowWidget);
        rowWidget->style()->polish(rowWidget);
    }
    rowWidget->setToolTip(gap ? qs(gapText(row.gaps)) : QString());
    for (std::size_t c = 0; c < kMatrixColumns; ++c) {
        QPushButton* cell = rowWidget->cell(c);
        cell->setText(cellText(shownRow, c));
        cell->setEnabled(row.cells[c] != MatrixRow::kEmpty);
        const bool isSuspect = suspect & (1u << c);
        if (cell->property("suspect").toBool() != isSuspect) {
            cell->setProperty("suspect", isSuspect);
            cell->style()->unpolish(cell);
            cell->style()->polish(cell);
        }
    }
}

std::vector<MatrixRowWidget*> TraceMatrixView::visibleRows() const {
    std::vector<MatrixRowWidget*> out;
    for (QWidget* w : shownWidgets()) out.push_back(static_cast<MatrixRowWidget*>(w));
    return out;
}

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

void TraceMatrixView::resizeEvent(QResizeEvent* event) {
    views::RowList::resizeEvent(event);
    relayout();
}

}  // namespace quild::trace
