/*
 * Shows a JSON table as an editable grid. TableModel exposes the table's rows and columns plus one
 * extra action column, GridView and CellDelegate draw, measure and edit the cells, and HeadingCell
 * gives each column a label editor, a drag grip and move, align and delete buttons. TableGrid owns
 * these together with a row of add buttons and a shape check. No edit is applied here: whole-table
 * edits go out through callbacks_.change and typing through callbacks_.cell, and a new table is
 * shown when setTable is called, which updates the model, the headings, the shape line and the
 * sizes. Column widths come from each column's stored width in centimetres, scaled to the frame's
 * width; the frame scrolls sideways, while vertical scrolling is asked of the enclosing list
 * through requestReveal.
 */
#include "views/table_grid.h"

#include <QApplication>
#include <QDrag>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/table/table_ops.h"
#include "appearance/qt_theme.h"
#include "shell/views/icons.h"
#include "shell/views/pending_edit.h"
#include "views/exact_text_edit.h"
#include "views/row_list.h"
#include "views/view_support.h"

namespace quild::views {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

// Padding inside a cell; paint and sizeHint both use it, so the measured text box is the one
// drawn.
constexpr int kCellPadX = 8;
constexpr int kCellPadY = 4;
// Narrower columns scroll the frame sideways rather than squeeze the text.
constexpr int kMinColumnWidth = 120;
// Width of the last column, the one holding the delete button; layoutColumns takes it off before
// sharing the width among the data columns.
constexpr int kActionWidth = 32;
constexpr int kButtonIcon = 14;
// Width given to a column whose record has no positive width_cm.
constexpr double kDefaultWidthCm = 3;
// MIME format of a column drag; its data is the dragged column's index as decimal text, and
// headings ignore drags without it.
const QString kColumnMime = QStringLiteral("application/x-quild-table-column");
// Tooltip of every cell in a row that is not an array.
const QString kUnreadableRowTip = QStringLiteral("この行はセルの並びとして読めないため編集できません");

// Left, and any value outside the switch, both end at AlignLeft.
Qt::Alignment horizontalAlignment(ColumnAlign align) {
    switch (align) {
        case ColumnAlign::Center: return Qt::AlignHCenter;
        case ColumnAlign::Right: return Qt::AlignRight;
        case ColumnAlign::Left: break;
    }
    return Qt::AlignLeft;
}

// Icon names for the align button, one per alignment; Left and any other value take the left icon.
const char* alignIconName(ColumnAlign align) {
    switch (align) {
        case ColumnAlign::Center: return "align-center";
        case ColumnAlign::Right: return "align-right";
        case ColumnAlign::Left: break;
    }
    return "align-left";
}

// A missing width, a non-number, or a width of 0 or below all give kDefaultWidthCm, so every
// column has a positive share when widths are summed.
double storedWidthCm(const json::Value& column) {
    const json::Value& cm = column["width_cm"];
    return cm.isNumber() && cm.number() > 0 ? cm.number() : kDefaultWidthCm;
}

// Flags shared by paint and sizeHint: text starts at the top and wraps at the cell's inner width.
int cellTextFlags(Qt::Alignment horizontal) { return int(horizontal | Qt::AlignTop | Qt::TextWordWrap); }

// The horizontal part of a cell's alignment as the model gives it.
Qt::Alignment cellAlignment(const QModelIndex& index) {
    // data() adds AlignTop to the alignment; the mask keeps only the horizontal bits so callers
    // can add their own vertical flags.
    return Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignHorizontal_Mask;
}

}  // namespace

// ---- model

TableModel::TableModel(const json::Value& table, QObject* parent)
    : QAbstractTableModel(parent),
      table_(table),
      columns_(quild::tableColumns(table).size()),
      rows_(quild::tableRows(table).size()) {}

// Returns the rows whose contents changed, so the grid re-measures only those. Same shape: cells
// are compared one by one; one row added at the end with the earlier rows unchanged: a row insert;
// anything else: a model reset with every row returned. E.g. a 3-row table where only row 1
// changed gives {1}.
std::vector<int> TableModel::setTable(const json::Value& table) {
    // An identical table sends no signal and returns an empty list.
    if (same(table_, table)) return {};
    // Keeps the previous table so its rows can still be compared after table_ is replaced.
    const json::Value old = table_;
    const std::size_t columns = quild::tableColumns(table).size();
    const std::size_t rows = quild::tableRows(table).size();
    const auto oldRows = quild::tableRows(old);
    const auto newRows = quild::tableRows(table);
    std::vector<int> changed;
    // Same row and column counts: the table is swapped in place and only dataChanged goes out, no
    // structural signal.
    if (columns == columns_ && rows == rows_) {
        table_ = table;
        for (std::size_t r = 0; r < rows; ++r) {
            if (same(oldRows[r], newRows[r])) continue;
            changed.push_back(int(r));
            // One dataChanged per cell that differs, so unchanged cells are not redrawn.
            for (std::size_t c = 0; c < columns; ++c)
                if (!same(oldRows[r][c], newRows[r][c])) emit dataChanged(index(int(r), int(c)), index(int(r), int(c)));
        }
        // An alignment or label changed: every cell may be drawn otherwise.
        if (!same(old["columns"], table["columns"]) && rows > 0)
            emit dataChanged(index(0, 0), index(int(rows) - 1, int(columns)));
        return changed;
    }
    // True only for exactly one more row, the same column count and every old row equal to the new
    // row at its place; e.g. 3 rows to 4 with rows 0 to 2 unchanged.
    const bool appended = columns == columns_ && rows == rows_ + 1 &&
                          std::equal(oldRows.begin(), oldRows.end(), newRows.begin(),
                                     [](const json::Value& a, const json::Value& b) { return same(a, b); });
    if (appended) {
        // The swap sits between begin and endInsertRows so the view learns of the new row while
        // the counts change.
        beginInsertRows({}, int(rows_), int(rows_));
        table_ = table;
        rows_ = rows;
        endInsertRows();
        // The first row's delete button may have become enabled.
        emit dataChanged(index(0, int(columns)), index(int(rows) - 1, int(columns)));
        // Only the new row needs measuring.
        return {int(rows) - 1};
    }
    // Any other change (columns added or removed, a row removed or inserted mid-table): a reset,
    // and every row is reported, e.g. 4 rows give {0, 1, 2, 3}.
    beginResetModel();
    table_ = table;
    columns_ = columns;
    rows_ = rows;
    endResetModel();
    changed.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) changed[r] = int(r);
    return changed;
}

// A flat table: a valid parent has no child rows.
int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_); }

// One column beyond the table's columns: the action column with the delete button.
int TableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_) + 1; }

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto r = std::size_t(index.row());
    const auto c = std::size_t(index.column());
    // The action column has no text of its own, only the tooltip and accessible text of its delete
    // button.
    if (c == columns_) {
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) return QStringLiteral("行を削除");
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return qs(cellText(table_, r, c));
        case Qt::ToolTipRole:
            // Typing there would have nowhere to go: the cell stays closed and says why.
            if (!quild::tableRows(table_)[r].isArray()) return kUnreadableRowTip;
            return {};
        case Qt::TextAlignmentRole:
            // The column's alignment plus AlignTop, so wrapped text starts at the top of a tall
            // row.
            return int(horizontalAlignment(columnAlign(quild::tableColumns(table_)[c])) | Qt::AlignTop);
        default: return {};
    }
}

// The action column is selectable but never editable: it can be the current cell reached by Tab,
// where Enter or Space removes the row.
Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Columns at or beyond columns_ are the action column.
    if (std::size_t(index.column()) >= columns_) return base;
    // A cell that a short row lacks is shown empty and takes typing: the first text typed there
    // fills the row up to the columns. A row that is no list at all holds no cells to type into.
    if (!quild::tableRows(table_)[std::size_t(index.row())].isArray()) return base;
    return base | Qt::ItemIsEditable;
}

// ---- body: the view and its cells

class GridView : public QTableView {
public:
    // Headers are hidden because the headings are separate HeadingCells placed by the grid. No
    // scroll bars: the view is sized to its full height and the frame scrolls it sideways. A
    // minimum section size of 1 lets rows shrink to their measured height.
    explicit GridView(TableGrid& grid, QWidget* parent) : QTableView(parent), grid_(grid) {
        setObjectName(QStringLiteral("gridView"));
        setFrameShape(QFrame::NoFrame);
        horizontalHeader()->hide();
        verticalHeader()->hide();
        verticalHeader()->setMinimumSectionSize(1);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWordWrap(true);
        setAlternatingRowColors(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        // CurrentChanged opens the editor of whichever cell becomes current, and AnyKeyPressed
        // starts editing on typing, so walking onto a cell is enough to type into it.
        setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                        QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
        // Tab moves from cell to cell inside the grid, the action column included.
        setTabKeyNavigation(true);
        // Hover tracking drives the delete button, which is shown on the row under the pointer.
        setMouseTracking(true);
        viewport()->setAttribute(Qt::WA_Hover);
    }

    // -1 when the pointer is over no row.
    int hoveredRow() const { return hovered_; }
    // Exposes the protected updateEditorGeometries, so the grid can move an open editor after rows
    // were resized.
    void refreshEditors() { updateEditorGeometries(); }

protected:
    bool viewportEvent(QEvent* event) override {
        switch (event->type()) {
            case QEvent::HoverEnter:
            case QEvent::HoverMove:
                // rowAt gives -1 below the last row, so the delete button disappears there.
                setHovered(rowAt(int(static_cast<QHoverEvent*>(event)->position().y())));
                break;
            case QEvent::HoverLeave: setHovered(-1); break;
            default: break;
        }
        return QTableView::viewportEvent(event);
    }

    // Enter, Return or Space on the action column remove that row instead of reaching the base
    // class.
    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex current = currentIndex();
        const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                           event->key() == Qt::Key_Space;
        if (press && current.isValid() && current.column() == model()->columnCount() - 1) {
            grid_.removeRow(current.row());
            return;
        }
        // A cell whose editing has ended stays selected; Space does not open it with a space typed.
        if (event->key() == Qt::Key_Space && state() != EditingState) {
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }

    // The grid does not scroll by itself: the page does, and the frame sideways.
    void wheelEvent(QWheelEvent* event) override { event->ignore(); }

    // The repaint is needed because the focus ring and the delete button are drawn from the
    // current index.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QTableView::currentChanged(current, previous);
        viewport()->update();
        // Only where the user walks the grid: a commit re-setting the current cell moves nothing.
        const QWidget* focus = QApplication::focusWidget();
        // The reveal is asked only when the focus is on the view or inside it (an editor).
        if (current.isValid() && focus && (focus == this || isAncestorOf(focus))) bringIntoView(visualRect(current));
    }
    // Repaints because the focus ring is drawn only while the view has the focus.
    void focusInEvent(QFocusEvent* event) override {
        QTableView::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QTableView::focusOutEvent(event);
        viewport()->update();
    }

private:
    // The grid never scrolls itself: a cell reached by Tab or the arrow keys is brought into view
    // by the frame (sideways) and by the list the page sits in (down).
    void bringIntoView(const QRect& cell) {
        // The cell plus a margin of space2 on each side, so its focus ring is not cut at the edge.
        requestReveal(viewport(), cell.adjusted(-size::space2, -size::space2, size::space2, size::space2));
    }

    // Repaints only when the hovered row really changes.
    void setHovered(int row) {
        if (row == hovered_) return;
        hovered_ = row;
        viewport()->update();
    }

    TableGrid& grid_;
    int hovered_ = -1;
};

namespace {

// The editor of a cell: its text is the cell's text character for character.
class CellEditor : public ExactTextEdit {
public:
    // original is the cell's text when the editor was made; Escape restores it.
    CellEditor(const QString& original, QWidget* parent) : ExactTextEdit(parent), original_(original) {}

    // The text when the editing began, for Escape.
    const QString& original() const { return original_; }
    // Whether this editing has handed text to the grid.
    bool handedOver() const { return handedOver_; }
    // Set once typing has reached the grid; cancel then asks the grid to take it back.
    void setHandedOver() { handedOver_ = true; }

private:
    QString original_;
    bool handedOver_ = false;
};

// Cells drawn and measured alike: the text inside the padding, wrapped, line breaks kept. Typing
// goes out as it happens; Enter ends the editing, Shift+Enter breaks the line, Escape puts the
// cell back as it was when the editing began.
class CellDelegate : public QStyledItemDelegate {
public:
    // The view is the delegate's parent, so the delegate goes with it.
    CellDelegate(TableGrid& grid, QTableView& view) : QStyledItemDelegate(&view), grid_(grid), view_(view) {}

    // Returns null for cells that are not editable (the action column, rows that are not arrays),
    // so no editor opens there. The editor takes the cell's font and alignment and drops frame,
    // scroll bars and document margin to look like the cell.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!(index.flags() & Qt::ItemIsEditable)) return nullptr;
        auto* editor = new CellEditor(index.data(Qt::EditRole).toString(), parent);
        editor->setObjectName(QStringLiteral("cellEditor"));
        editor->setFont(option.font);
        editor->setFrameShape(QFrame::NoFrame);
        editor->setTabChangesFocus(true);
        editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        editor->document()->setDocumentMargin(0);
        QTextOption wrap = editor->document()->defaultTextOption();
        wrap.setAlignment(cellAlignment(index));
        editor->document()->setDefaultTextOption(wrap);
        TableGrid* grid = &grid_;
        // Each editing of a cell is a step of its own, however often the cell was edited before.
        grid->cellEditStarted();
        // Every change sends the whole text to the grid at once. The persistent index becomes
        // invalid when its row leaves the model (a reset), and then typing goes nowhere.
        QObject::connect(editor, &QPlainTextEdit::textChanged, editor,
                         [grid, editor, at = QPersistentModelIndex(index)] {
                             if (!at.isValid()) return;
                             if (grid->typed(at.row(), at.column(), editor->text())) editor->setHandedOver();
                         });
        return editor;
    }

    // Called when the editor opens and whenever the model's data for its cell changes, including
    // the echo of the user's own typing.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* cell = static_cast<CellEditor*>(editor);
        const QString stored = index.data(Qt::EditRole).toString();
        // The value coming back from the user's own typing holds what the editor holds: its caret
        // and undo stay as they are.
        if (cell->text() == stored) return;
        // The replacement is made with signals blocked, so it does not go back to the grid as
        // typing; the caret goes to the end.
        const QSignalBlocker quiet(cell);
        cell->setText(stored);
        cell->moveCursor(QTextCursor::End);
    }

    // The model is not written: the text goes through typed, which sends nothing when the cell
    // already holds it, so committing after live typing adds no step.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        grid_.typed(index.row(), index.column(), static_cast<CellEditor*>(editor)->text());
    }

    // The editor covers the whole cell rectangle.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }

    // Height of one line is the font height, twice kCellPadY and 1: with a 16 px font, 16 + 8 + 1
    // = 25. The action column is kActionWidth wide at that height. A data column 200 px wide gives
    // a text width of 184.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QFontMetrics fm(option.font);
        const int line = fm.height() + 2 * kCellPadY + 1;
        if (index.column() >= index.model()->columnCount() - 1) return {kActionWidth, line};
        const int width = std::max(1, view_.columnWidth(index.column()) - 2 * kCellPadX);
        const QString text = index.data(Qt::DisplayRole).toString();
        // Most cells are one short line: measured without laying the text out.
        if (!text.contains(u'\n') && fm.horizontalAdvance(text) <= width) return {width, line};
        // A box 2^20 px tall lets only the width limit the layout; the height found is never less
        // than one line.
        const QRect box = fm.boundingRect(QRect(0, 0, width, 1 << 20), cellTextFlags(cellAlignment(index)), text);
        return {width, std::max(line, box.height() + 2 * kCellPadY + 1)};
    }

    // The action column draws only the trash icon, on rows the grid says show it, coloured by
    // canRemoveRow, with a focus ring when it is the focused current cell. Data cells draw the
    // selection wash, the text inside the padding and the focus ring on the current cell.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const appearance::ColorSet& c = grid_.colors();
        const bool action = index.column() >= index.model()->columnCount() - 1;
        const bool current = view_.hasFocus() && view_.currentIndex() == index;
        p->save();
        if (action) {
            if (grid_.showsDeleteButton(index.row())) {
                const bool enabled = grid_.canRemoveRow();
                const QColor color = appearance::color(c, enabled ? ColorToken::Danger : ColorToken::TextFaint);
                // A 22×22 box around the cell's centre; the 14 px icon drawn at 4,4 inside it sits
                // centred, since (22 - 14) / 2 = 4.
                const QRect box(option.rect.center() - QPoint(11, 11), QSize(22, 22));
                if (current) {
                    p->setRenderHint(QPainter::Antialiasing);
                    p->setPen(QPen(appearance::color(c, ColorToken::FocusRing), 2));
                    p->setBrush(appearance::color(c, ColorToken::DangerBg));
                    p->drawRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), size::radiusXs, size::radiusXs);
                }
                p->drawPixmap(box.topLeft() + QPoint(4, 4),
                              shell::views::iconPixmap("trash-2", color, kButtonIcon, p->device()->devicePixelRatioF()));
            }
            // Restores before the early return so save and restore stay paired.
            p->restore();
            return;
        }
        if (option.state & QStyle::State_Selected)
            p->fillRect(option.rect, appearance::color(c, ColorToken::AccentWash));
        p->setFont(option.font);
        p->setPen(appearance::color(c, ColorToken::Text));
        p->drawText(option.rect.adjusted(kCellPadX, kCellPadY, -kCellPadX, -kCellPadY), cellTextFlags(cellAlignment(index)),
                    index.data(Qt::DisplayRole).toString());
        if (current) {
            p->setPen(QPen(appearance::color(c, ColorToken::FocusRing), 2));
            p->setBrush(Qt::NoBrush);
            p->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        }
        p->restore();
    }

    // A left-button release on the action column removes the row; returning true keeps the view
    // from handling the click further.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() == QEvent::MouseButtonRelease && index.column() == model->columnCount() - 1 &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            grid_.removeRow(index.row());
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

protected:
    // The delegate filters its editors' events. Enter and Shift+Enter are taken here so the plain
    // text edit never inserts a break on its own, and Escape so the base filter's revert does not
    // run instead of cancel.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            auto* editor = dynamic_cast<CellEditor*>(object);
            // The cast picks out cell editors; other objects go to the base filter.
            if (editor && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                if (key->modifiers() & Qt::ShiftModifier) {
                    editor->insertPlainText(QStringLiteral("\n"));
                } else {
                    // commitData reaches setModelData and so typed, which sends nothing if live
                    // typing already delivered the text.
                    emit commitData(editor);
                    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                }
                return true;
            }
            if (editor && key->key() == Qt::Key_Escape) {
                cancel(*editor);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // The editor closes without committing, and the cell holds again what it held before.
    void cancel(CellEditor& editor) {
        const QModelIndex index = view_.currentIndex();
        // Read before closeEditor, after which the view releases the editor.
        const bool handedOver = editor.handedOver();
        const QString original = editor.original();
        {
            // Restored with signals blocked, so putting the old text back is not sent as typing.
            const QSignalBlocker quiet(&editor);
            editor.setText(original);
        }
        emit closeEditor(&editor, QAbstractItemDelegate::RevertModelCache);
        // Only typing that reached the grid needs taking back.
        if (handedOver && index.isValid()) grid_.cellEditCancelled(index.row(), index.column(), original);
    }

    TableGrid& grid_;
    QTableView& view_;
};

}  // namespace

// ---- headings

// The label of a heading: Enter ends the editing, leaving commits a changed label. A label typed
// and not yet committed is a pending edit of the window.
class HeadingEditor : public QLineEdit, public shell::views::PendingEdit {
public:
    // Every text change calls changed(), as does every change of the stored label, since
    // editPending compares the two.
    HeadingEditor(std::function<void(const QString&)> commit, QWidget* parent)
        : QLineEdit(parent), PendingEdit(this), commit_(std::move(commit)) {
        setObjectName(QStringLiteral("headingEditor"));
        setAcceptDrops(false);
        setAccessibleName(QStringLiteral("列見出し"));
        QObject::connect(this, &QLineEdit::textChanged, this, [this] { changed(); });
    }

    // The stored label changed elsewhere (an undo, another column's edit): shown unless the user
    // is editing this one.
    void setStored(const QString& label) {
        // Editing means focused with text differing from the stored label: typing "Na" over a
        // stored "Name" survives a new stored label, and the new label becomes what Escape-free
        // leaving compares against.
        const bool editing = hasFocus() && text() != stored_;
        stored_ = label;
        if (!editing) {
            if (text() != label) setText(label);
            // The cursor goes to the start so a long label shows its beginning.
            setCursorPosition(0);
        }
        changed();
    }

    bool editPending() const override { return text() != stored_; }
    // stored_ is updated before commit_, so a second call, e.g. from the focus-out that follows,
    // sends nothing.
    void commitPending() override {
        if (text() == stored_) return;
        stored_ = text();
        changed();
        commit_(stored_);
    }
    QString pendingText() const override { return text(); }

protected:
    // Enter only drops the focus; focusOutEvent then commits, so both ways end in one path.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            clearFocus();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        commitPending();
    }

private:
    std::function<void(const QString&)> commit_;
    QString stored_;
};

// A heading: grip and label on the first line, the column buttons on a line below. It is also the
// drag source and drop target for moving columns.
HeadingCell::HeadingCell(TableGrid& grid, QWidget* parent) : QFrame(parent), grid_(grid) {
    setObjectName(QStringLiteral("headingCell"));
    setAttribute(Qt::WA_StyledBackground);
    setAcceptDrops(true);
    setCursor(Qt::OpenHandCursor);
    const appearance::ColorSet& c = grid.colors();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 4, 2);
    column->setSpacing(0);
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    column->addLayout(row);
    auto* grip = new QLabel(this);
    grip->setObjectName(QStringLiteral("headingGrip"));
    grip->setPixmap(shell::views::iconPixmap("grip-vertical", appearance::color(c, ColorToken::TextFaint), kButtonIcon,
                                             devicePixelRatioF()));
    grip->setToolTip(QStringLiteral("ドラッグで列を移動"));
    grip->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    row->addWidget(grip);
    label_ = new HeadingEditor(
        [this](const QString& text) {
            // column_ below 0 means setColumn has not run yet, and nothing is sent.
            if (column_ >= 0) grid_.edit(renameColumn(grid_.table(), std::size_t(column_), text.toStdString()));
        },
        this);
    // Given a workspace and the uncommitted label, returns the workspace with the rename applied
    // through the grid, or unchanged when there is no column yet.
    label_->setPendingTarget([this](const Workspace& workspace, const std::string& text) {
        if (column_ < 0) return workspace;
        return grid_.withPendingChange(
            workspace, [&](const json::Value& table) { return renameColumn(table, std::size_t(column_), text); });
    });
    label_->setCursor(Qt::IBeamCursor);
    row->addWidget(label_, 1);

    // The column buttons have a line of their own under the label, kept while they are hidden, so
    // showing them moves nothing and covers nothing a click may be meant for.
    auto* tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("headingTools"));
    tools->setAttribute(Qt::WA_StyledBackground);
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(1);
    toolRow->addStretch(1);
    auto button = [&](const QString& title, const QString& accessible, const char* icon, ColorToken color) {
        QToolButton* b = iconToolButton(title, kButtonIcon, tools);
        b->setAccessibleName(accessible);
        b->setIcon(shell::views::icon(icon, appearance::color(c, color), kButtonIcon));
        b->setCursor(Qt::PointingHandCursor);
        toolRow->addWidget(b);
        return b;
    };
    left_ = button(QStringLiteral("左へ"), QStringLiteral("列を左へ"), "arrow-left", ColorToken::TextMuted);
    right_ = button(QStringLiteral("右へ"), QStringLiteral("列を右へ"), "arrow-right", ColorToken::TextMuted);
    align_ = button(QStringLiteral("文字揃え"), QStringLiteral("文字揃え"), "align-left", ColorToken::TextMuted);
    remove_ = button(QStringLiteral("列を削除"), QStringLiteral("列を削除"), "trash-2", ColorToken::Danger);
    // The danger property lets the style sheet tell the delete button apart.
    remove_->setProperty("danger", true);
    QSizePolicy kept = tools->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    tools->setSizePolicy(kept);
    column->addWidget(tools);
    // Moves the column to index column - 1; setColumn disables the button on column 0, and a
    // disabled button emits no click.
    QObject::connect(left_, &QToolButton::clicked, this, [this] {
        grid_.edit(moveColumn(grid_.table(), std::size_t(column_), std::size_t(column_ - 1)));
    });
    // Disabled on the last column, so the target stays inside the table.
    QObject::connect(right_, &QToolButton::clicked, this, [this] {
        grid_.edit(moveColumn(grid_.table(), std::size_t(column_), std::size_t(column_ + 1)));
    });
    QObject::connect(align_, &QToolButton::clicked, this,
                     [this] { grid_.edit(cycleColumnAlign(grid_.table(), std::size_t(column_))); });
    // Disabled when only one column is left.
    QObject::connect(remove_, &QToolButton::clicked, this,
                     [this] { grid_.edit(removeColumn(grid_.table(), std::size_t(column_))); });
    // Hidden at first; updateButtons shows the line on hover or focus.
    tools->hide();
}

QLineEdit* HeadingCell::labelEditor() const { return label_; }

// Visible relative to this cell, whatever the cell's own visibility.
bool HeadingCell::buttonsShown() const { return left_->parentWidget()->isVisibleTo(this); }

// column must be an index into the table's columns. The label goes through setStored so a label
// being typed survives, and the align icon is rebuilt only when its name changes.
void HeadingCell::setColumn(int column, const json::Value& table) {
    column_ = column;
    const auto columns = quild::tableColumns(table);
    const json::Value& record = columns[std::size_t(column)];
    const ColumnAlign align = columnAlign(record);
    label_->setStored(qs(record["label"].str()));
    label_->setAlignment(horizontalAlignment(align) | Qt::AlignVCenter);
    left_->setEnabled(column > 0);
    right_->setEnabled(std::size_t(column) + 1 < columns.size());
    remove_->setEnabled(columns.size() > 1);
    const QString icon = QString::fromLatin1(alignIconName(align));
    if (icon != alignIcon_) {
        alignIcon_ = icon;
        align_->setIcon(shell::views::icon(alignIconName(align), appearance::color(grid_.colors(), ColorToken::TextMuted),
                                           kButtonIcon));
    }
}

// Shown while hovered or while the focus is inside the cell (the label or a button); the grid
// calls this on every focus change in the application.
void HeadingCell::updateButtons() {
    QWidget* tools = left_->parentWidget();
    const QWidget* focus = QApplication::focusWidget();
    const bool show = hovered_ || (focus && isAncestorOf(focus));
    if (show != tools->isVisible()) tools->setVisible(show);
}

// Repaints only when the mark really changes.
void HeadingCell::setMarked(bool marked) {
    if (marked == marked_) return;
    marked_ = marked;
    update();
}

void HeadingCell::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    hovered_ = true;
    updateButtons();
}

void HeadingCell::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    hovered_ = false;
    updateButtons();
}

// The press point is kept for the drag threshold and as the drag image's hot spot.
void HeadingCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressAt_ = event->position().toPoint();
    }
    QFrame::mousePressEvent(event);
}

// A drag starts once the pointer moves startDragDistance (Manhattan length) from the press, and
// pressed_ is cleared so a press starts at most one drag. The drag carries the column index and an
// image of the heading.
void HeadingCell::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || (event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return QFrame::mouseMoveEvent(event);
    pressed_ = false;
    QPointer<TableGrid> grid(&grid_);
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(kColumnMime, QByteArray::number(column_));
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    drag->setHotSpot(pressAt_);
    grid_.dragStarted(column_);
    // exec returns when the drop ends or is cancelled.
    drag->exec(Qt::MoveAction);
    // The drop may have changed the table; the grid itself may be gone with its page.
    if (grid) grid->dragEnded();
}

// Only a column drag started in this grid is accepted: dragSource_ is set only in the grid whose
// heading started it, so a column from another table is refused here.
void HeadingCell::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasFormat(kColumnMime) || grid_.dragSource() < 0) return event->ignore();
    grid_.dragEntered(column_);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void HeadingCell::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasFormat(kColumnMime)) return event->ignore();
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// The grid clears the mark only if it is on this column.
void HeadingCell::dragLeaveEvent(QDragLeaveEvent* event) {
    QFrame::dragLeaveEvent(event);
    grid_.dragLeft(column_);
}

// The grid decides what the drop does; dropping a column on itself changes nothing.
void HeadingCell::dropEvent(QDropEvent* event) {
    event->setDropAction(Qt::MoveAction);
    event->accept();
    grid_.dropped(column_);
}

// A 2 px accent frame, inset by 1 so the whole pen width lies inside the cell.
void HeadingCell::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!marked_) return;
    QPainter p(this);
    p.setPen(QPen(appearance::color(grid_.colors(), ColorToken::Accent), 2));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

// ---- the grid

TableGrid::TableGrid(const json::Value& table, Callbacks callbacks, const appearance::ColorSet* colors, QWidget* parent)
    : QFrame(parent), callbacks_(std::move(callbacks)), colors_(colors) {
    // The frame holds an inner widget stacking the heading row over the view; below the frame sits
    // a line of add buttons, a check icon and the shape and verdict labels.
    setObjectName(QStringLiteral("tableGrid"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(size::space2);

    frame_ = new QScrollArea(this);
    frame_->setObjectName(QStringLiteral("tableFrame"));
    // With a resizable widget and a layout kept at its minimum size, the inner widget fills the
    // frame but never shrinks below the columns' width, so the frame scrolls sideways instead.
    frame_->setWidgetResizable(true);
    frame_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    frame_->setFocusPolicy(Qt::NoFocus);
    // Fixed vertically: updateHeights sets the frame's height.
    frame_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    inner_ = new QWidget(frame_);
    inner_->setObjectName(QStringLiteral("tableInner"));
    auto* stack = new QVBoxLayout(inner_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->setSizeConstraint(QLayout::SetMinimumSize);
    headingRow_ = new QWidget(inner_);
    headingRow_->setObjectName(QStringLiteral("headingRow"));
    headingRow_->setAttribute(Qt::WA_StyledBackground);
    // AlignLeft keeps the heading row and the view at their fixed widths instead of stretching
    // them.
    stack->addWidget(headingRow_, 0, Qt::AlignLeft);
    model_ = new TableModel(table, this);
    view_ = new GridView(*this, inner_);
    view_->setModel(model_);
    view_->setItemDelegate(new CellDelegate(*this, *view_));
    stack->addWidget(view_, 0, Qt::AlignLeft);
    stack->addStretch(1);
    frame_->setWidget(inner_);
    column->addWidget(frame_);

    auto* tools = new QHBoxLayout();
    tools->setSpacing(size::space2);
    auto toolButton = [&](const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QStringLiteral("gridTool"));
        b->setProperty("variant", "plain");
        b->setIcon(shell::views::icon("plus", appearance::color(*colors_, ColorToken::TextMuted), kButtonIcon));
        asViewButton(b);
        tools->addWidget(b);
        return b;
    };
    // The label text follows the plus icon.
    addRow_ = toolButton(QStringLiteral(" 行"));
    addColumn_ = toolButton(QStringLiteral(" 列"));
    addRow_->setAccessibleName(QStringLiteral("行を追加"));
    addColumn_->setAccessibleName(QStringLiteral("列を追加"));
    // Both add buttons build the new table from the current one and send it through edit.
    connect(addRow_, &QPushButton::clicked, this, [this] { edit(quild::addRow(this->table())); });
    connect(addColumn_, &QPushButton::clicked, this, [this] { edit(quild::addColumn(this->table())); });
    tools->addSpacing(size::space3);
    auto* check = new QLabel(this);
    check->setPixmap(shell::views::iconPixmap("check", appearance::color(*colors_, ColorToken::TextMuted), kButtonIcon,
                                              devicePixelRatioF()));
    tools->addWidget(check);
    shape_ = plainLabel(QString(), "shapeText", this);
    verdict_ = plainLabel(QString(), "shapeVerdict", this);
    tools->addWidget(shape_);
    tools->addWidget(verdict_);
    tools->addStretch(1);
    column->addLayout(tools);

    // Every focus change anywhere re-checks each heading's buttons; the connection is kept so the
    // destructor can drop it.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this] {
        for (HeadingCell* h : headings_) h->updateButtons();
    });
    syncHeadings();
    syncShape();
    // Forced, as no widths have been laid out yet.
    layoutColumns(true);
}

TableGrid::~TableGrid() {
    // The headings go with the children, after this: a focus change on the way must not reach them.
    disconnect(focusWatch_);
    headings_.clear();
}

QTableView* TableGrid::view() const { return view_; }

// The model update returns the changed rows. Headings are re-synced only when the columns record
// changed. A different column count lays every column out again; otherwise only the changed rows
// are re-measured. Open editors then follow their cells' new places.
void TableGrid::setTable(const json::Value& table) {
    const json::Value old = model_->table();
    if (same(old, table)) return;
    // Read before the model takes the new table.
    const std::size_t oldColumns = model_->tableColumns();
    const std::vector<int> changed = model_->setTable(table);
    if (!same(old["columns"], table["columns"])) syncHeadings();
    syncShape();
    if (oldColumns != model_->tableColumns()) {
        layoutColumns(true);
    } else {
        fitRows(changed);
        updateHeights();
    }
    view_->refreshEditors();
}

// A table equal to the shown one sends nothing; otherwise it goes out through callbacks_.change,
// and the grid does not apply it itself.
void TableGrid::edit(const json::Value& table) {
    if (same(table, this->table())) return;
    if (callbacks_.change) callbacks_.change(table);
}

// Returns true only when the text was sent: false for a negative row or column, a column at or
// beyond the table's columns, text the cell already holds, or no cell callback. A true result
// marks the editor as having handed text over.
bool TableGrid::typed(int row, int column, const QString& text) {
    if (row < 0 || column < 0 || std::size_t(column) >= model_->tableColumns()) return false;
    if (qs(cellText(table(), std::size_t(row), std::size_t(column))) == text) return false;
    if (!callbacks_.cell) return false;
    callbacks_.cell(std::size_t(row), std::size_t(column), text);
    return true;
}

void TableGrid::cellEditStarted() {
    if (callbacks_.cellStarted) callbacks_.cellStarted();
}

// When cellTakenBack returns true the caller took the typing back itself; otherwise the original
// text goes out as a new step, and typed sends nothing if the cell already holds it.
void TableGrid::cellEditCancelled(int row, int column, const QString& original) {
    if (row < 0 || column < 0) return;
    if (callbacks_.cellTakenBack && callbacks_.cellTakenBack(std::size_t(row), std::size_t(column))) return;
    // Something else happened since (a save, another edit): the old text comes back as a step.
    typed(row, column, original);
}

// Builds the table without the row and sends it through edit.
void TableGrid::removeRow(int row) {
    if (!canRemoveRow() || row < 0) return;
    edit(quild::removeRow(table(), std::size_t(row)));
}

// Shown on the hovered row, and on the row whose action cell is current while the view has the
// focus.
bool TableGrid::showsDeleteButton(int row) const {
    if (row == view_->hoveredRow()) return true;
    const QModelIndex current = view_->currentIndex();
    return view_->hasFocus() && current.row() == row && current.column() == model_->actionColumn();
}

// The shape line's text and its verdict read as one string.
QString TableGrid::shapeText() const { return shape_->text() + verdict_->text(); }

// Existing heading cells are reused; missing ones are made and shown, since a child added to a
// shown parent stays hidden until shown. Every heading gets its column again.
void TableGrid::syncHeadings() {
    const std::size_t count = model_->tableColumns();
    while (headings_.size() > count) {
        // Out of the list first: deleting it may move the focus, which visits the list.
        HeadingCell* gone = headings_.back();
        headings_.pop_back();
        delete gone;
    }
    while (headings_.size() < count) {
        auto* cell = new HeadingCell(*this, headingRow_);
        cell->show();
        headings_.push_back(cell);
    }
    for (std::size_t c = 0; c < count; ++c) headings_[c]->setColumn(int(c), table());
    // Keyboard order follows the columns.
    for (std::size_t c = 1; c < count; ++c)
        QWidget::setTabOrder(headings_[c - 1]->removeButton(), headings_[c]->labelEditor());
}

// The verdict's text and its verdict property both come from isWellFormedTable. Unpolishing and
// polishing again make style rules that select on the property apply to the new value.
void TableGrid::syncShape() {
    shape_->setText(QStringLiteral(" 列数 ") + QString::number(model_->tableColumns()) + QStringLiteral(" = 各行 : "));
    const bool ok = isWellFormedTable(table());
    verdict_->setText(ok ? QStringLiteral("OK") : QStringLiteral("NG"));
    verdict_->setProperty("verdict", ok ? "ok" : "ng");
    verdict_->style()->unpolish(verdict_);
    verdict_->style()->polish(verdict_);
}

void TableGrid::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Not forced: layoutColumns does nothing when the frame's width is the same as before.
    layoutColumns();
}

// Each column gets share × its width / total width, at least kMinColumnWidth, where share is the
// available width less kActionWidth. E.g. available 632 with widths 3 cm and 1 cm: share 600,
// columns 450 and 150; with 3 cm and 0.5 cm the second gets 85, raised to 120, and the frame
// scrolls sideways. Without force, nothing happens when neither the width nor the column count
// changed.
void TableGrid::layoutColumns(bool force) {
    const int available = std::max(kMinColumnWidth, frame_->width() - 2 * frame_->frameWidth());
    const std::size_t count = model_->tableColumns();
    if (!force && available == availableWidth_ && widths_.size() == count) return;
    availableWidth_ = available;
    const auto columns = quild::tableColumns(table());
    double totalCm = 0;
    for (const json::Value& c : columns) totalCm += storedWidthCm(c);
    std::vector<int> widths(count);
    const int share = available - kActionWidth;
    for (std::size_t c = 0; c < count; ++c)
        widths[c] = std::max(kMinColumnWidth, int(share * storedWidthCm(columns[c]) / totalCm));
    const bool changed = widths != widths_;
    widths_ = std::move(widths);
    int x = 0;
    int headingHeight = 0;
    // Every heading gets the height of the tallest one.
    for (HeadingCell* h : headings_) headingHeight = std::max(headingHeight, h->sizeHint().height());
    for (std::size_t c = 0; c < count; ++c) {
        view_->setColumnWidth(int(c), widths_[c]);
        // Headings are placed by hand at the same x as their columns in the view.
        headings_[c]->setGeometry(x, 0, widths_[c], headingHeight);
        x += widths_[c];
    }
    view_->setColumnWidth(int(count), kActionWidth);
    const int total = x + kActionWidth;
    // The heading row and the view both span the data columns plus the action column, e.g. 450 +
    // 150 + 32 = 632.
    headingRow_->setFixedSize(total, headingHeight);
    view_->setFixedWidth(total);
    // Rows are re-measured only when column widths changed or on force, since wrapping depends
    // only on width.
    if (changed || force) view_->resizeRowsToContents();
    updateHeights();
}

// When every row changed (more than one), one resizeRowsToContents does them all; e.g. a reset of
// 5 rows returns {0..4}. Otherwise each listed row is measured alone.
void TableGrid::fitRows(const std::vector<int>& rows) {
    if (rows.size() > 1 && rows.size() == std::size_t(model_->rowCount())) {
        view_->resizeRowsToContents();
        return;
    }
    for (int r : rows) view_->resizeRowToContents(r);
}

// The view is fixed at the sum of its row heights (at least 1) and the inner widget at that plus
// the heading row.
void TableGrid::updateHeights() {
    const int body = view_->verticalHeader()->length();
    view_->setFixedHeight(std::max(1, body));
    const int inner = headingRow_->height() + std::max(1, body);
    inner_->setMinimumHeight(inner);
    const int wide = headingRow_->width();
    const int room = frame_->width() - 2 * frame_->frameWidth();
    // The scroll bar appears only when the heading row is wider than the frame's inside; its
    // height is then added so the bar does not cover the last row.
    const int bar = wide > room ? frame_->horizontalScrollBar()->sizeHint().height() : 0;
    frame_->setFixedHeight(inner + bar + 2 * frame_->frameWidth());
}

// -1 means no drag from this grid is under way.
void TableGrid::dragStarted(int column) { dragSource_ = column; }

void TableGrid::dragEntered(int column) {
    // The source column itself is never marked.
    if (dragSource_ >= 0 && column != dragSource_) setDropMark(column);
}

void TableGrid::dragLeft(int column) {
    if (dropMark_ == column) setDropMark(-1);
}

// The drag state is cleared before the edit goes out. A drop on another column moves the source
// there, e.g. column 0 dropped on column 2 calls moveColumn(table, 0, 2).
void TableGrid::dropped(int column) {
    const int source = dragSource_;
    dragSource_ = -1;
    setDropMark(-1);
    if (source >= 0 && source != column) edit(moveColumn(table(), std::size_t(source), std::size_t(column)));
}

// Runs after every drag from a heading, dropped or cancelled, so the state is cleared either way.
void TableGrid::dragEnded() {
    dragSource_ = -1;
    setDropMark(-1);
}

// -1 clears every mark; otherwise only the heading of that column is marked.
void TableGrid::setDropMark(int column) {
    dropMark_ = column;
    for (HeadingCell* h : headings_) h->setMarked(h->column() == column);
}

}  // namespace quild::views
