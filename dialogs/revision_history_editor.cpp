/*
 * Edits the revision history as a four-column table backed by entries_, which is the one copy of
 * the data. Each add, remove or move changes entries_ first. fill() then rebuilds every cell from
 * entries_ and a row is selected again, while a cell edit writes only its single field back. After
 * each change, changed() refreshes the buttons and passes the whole list to the callback. The
 * filling_ flag keeps fill()'s own cell writes from being taken for user edits.
 */
#include "dialogs/revision_history_editor.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <utility>

#include "appearance/design_tokens.h"
#include "appearance/qt_text.h"

namespace quild::dialogs {

namespace ap = quild::appearance;

namespace {

// The column order here matches what field() maps: 0 version, 1 date, 2 description, 3 author.
constexpr std::array<const char*, 4> kCaptions = {"版数", "日付", "改訂内容", "作成者"};
// Rows shown without scrolling; any further rows scroll inside the fixed-height table.
constexpr int kVisibleRows = 4;

// Column 3, and any column outside 0..3, maps to author.
std::string& field(RevisionEntry& e, int column) {
    switch (column) {
        case 0:
            return e.version;
        case 1:
            return e.date;
        case 2:
            return e.description;
        default:
            return e.author;
    }
}

}  // namespace

RevisionHistoryEditor::RevisionHistoryEditor(std::vector<RevisionEntry> entries, Changed onChange,
                                             QWidget* parent)
    : QWidget(parent), entries_(std::move(entries)), onChange_(std::move(onChange)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ap::size::space2);

    table_ = new QTableWidget(0, int(kCaptions.size()), this);
    table_->setObjectName(QStringLiteral("revisionHistoryTable"));
    table_->setAccessibleName(QStringLiteral("改訂履歴"));
    QStringList captions;
    for (const char* c : kCaptions) captions << QString::fromUtf8(c);
    table_->setHorizontalHeaderLabels(captions);
    table_->verticalHeader()->setVisible(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing on a selected cell starts editing it, so a row can be filled in without
    // double-clicking.
    table_->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                            QAbstractItemView::EditKeyPressed);
    // Tab leaves the table for the buttons, so the dialog stays reachable by keyboard.
    table_->setTabKeyNavigation(false);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    table_->setColumnWidth(0, 64);
    table_->setColumnWidth(1, 104);
    table_->setColumnWidth(3, 96);
    // Header height plus four default-height rows plus 4 px; because the maximum equals the
    // minimum, the table keeps exactly this height.
    table_->setMinimumHeight(header->sizeHint().height() +
                             kVisibleRows * table_->verticalHeader()->defaultSectionSize() + 4);
    table_->setMaximumHeight(table_->minimumHeight());
    column->addWidget(table_);

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(ap::size::space2);
    auto button = [&](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Not auto-default, so none of these buttons becomes a default button when it takes focus.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    add_ = button(QStringLiteral("行を追加"), QStringLiteral("revisionAdd"));
    remove_ = button(QStringLiteral("行を削除"), QStringLiteral("revisionRemove"));
    up_ = button(QStringLiteral("上へ"), QStringLiteral("revisionUp"));
    down_ = button(QStringLiteral("下へ"), QStringLiteral("revisionDown"));
    buttons->addStretch(1);
    column->addLayout(buttons);

    connect(add_, &QPushButton::clicked, this, &RevisionHistoryEditor::addRow);
    connect(remove_, &QPushButton::clicked, this, &RevisionHistoryEditor::removeRow);
    connect(up_, &QPushButton::clicked, this, [this] { moveRow(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { moveRow(1); });
    connect(table_, &QTableWidget::cellChanged, this, &RevisionHistoryEditor::cellEdited);
    // Moving the current cell changes which of remove, up and down apply.
    connect(table_, &QTableWidget::currentCellChanged, this, [this] { updateButtons(); });
    fill();
}

void RevisionHistoryEditor::fill() {
    // setItem emits cellChanged for every cell; while filling_ is set, cellEdited ignores those
    // signals.
    filling_ = true;
    table_->setRowCount(int(entries_.size()));
    for (int r = 0; r < int(entries_.size()); ++r)
        for (int c = 0; c < int(kCaptions.size()); ++c)
            table_->setItem(r, c, new QTableWidgetItem(qs(field(entries_[std::size_t(r)], c))));
    filling_ = false;
    updateButtons();
}

void RevisionHistoryEditor::cellEdited(int row, int column) {
    if (filling_ || row < 0 || row >= int(entries_.size())) return;
    // Only the edited field is rewritten, and the row's other fields stay as entries_ has them;
    // the text is stored as UTF-8.
    field(entries_[std::size_t(row)], column) = table_->item(row, column)->text().toStdString();
    changed();
}

void RevisionHistoryEditor::addRow() {
    // Below the current row, or at the end: a new edition is usually the last line.
    const int current = table_->currentRow();
    // Example: with 3 rows and row 0 current, the new row goes in at 1; with no current row it
    // goes in at 3, the end.
    const int at = current < 0 ? int(entries_.size()) : current + 1;
    entries_.insert(entries_.begin() + at, RevisionEntry{});
    fill();
    // fill() replaced every item, so the new row is selected again and the table is focused for
    // typing.
    table_->setCurrentCell(at, 0);
    table_->setFocus();
    changed();
}

void RevisionHistoryEditor::removeRow() {
    const int current = table_->currentRow();
    if (current < 0 || current >= int(entries_.size())) return;
    entries_.erase(entries_.begin() + current);
    fill();
    // Example: removing row 2 of 3 leaves 2 rows and selects row min(2, 1) = 1; removing the only
    // row leaves nothing selected.
    if (!entries_.empty()) table_->setCurrentCell(std::min(current, int(entries_.size()) - 1), 0);
    changed();
}

void RevisionHistoryEditor::moveRow(int step) {
    const int current = table_->currentRow();
    const int target = current + step;
    // Up at row 0 gives target -1 and down at the last row gives target == size; both cases do
    // nothing.
    if (current < 0 || target < 0 || target >= int(entries_.size())) return;
    std::swap(entries_[std::size_t(current)], entries_[std::size_t(target)]);
    // The column is read before fill() replaces the cells so the cursor keeps its column; -1,
    // meaning no current column, becomes 0.
    const int column = std::max(0, table_->currentColumn());
    fill();
    table_->setCurrentCell(target, column);
    changed();
}

// Add is always enabled. Example with 3 rows and row 2 current: remove and up are on, and down is
// off because 2 + 1 is not below 3.
void RevisionHistoryEditor::updateButtons() {
    const int current = table_->currentRow();
    const int count = int(entries_.size());
    remove_->setEnabled(current >= 0 && current < count);
    up_->setEnabled(current > 0 && current < count);
    down_->setEnabled(current >= 0 && current + 1 < count);
}

void RevisionHistoryEditor::changed() {
    updateButtons();
    // The callback receives the whole list after every change, not just the part that changed.
    if (onChange_) onChange_(entries_);
}

}  // namespace quild::dialogs
