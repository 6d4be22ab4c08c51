#pragma once
// The table grid of the item page: an item table edited in place. The body is a table view over a
// model of the table value (only the rows in view are drawn, so a table of thousands of rows opens
// at once); the heading row holds one widget per column with its grip, its editable label and the
// buttons "左へ", "右へ", "文字揃え" and "列を削除". Below, the tool line " 行", " 列" and the shape
// indicator.
//
// The grid owns no copy of the table beyond the value it shows. Every edit goes out through the
// callbacks and comes back through setTable, which updates the grid in place: an open cell editor
// keeps its text and caret while the user types, because the value it receives holds that text.
#include <QAbstractTableModel>
#include <QFrame>
#include <QTableView>
#include <functional>
#include <vector>

#include "core/json/value.h"
#include "core/store/document_store.h"
#include "appearance/design_tokens.h"

class QLabel;
class QLineEdit;
class QToolButton;
class QPushButton;
class QScrollArea;

namespace quild::views {

class HeadingCell;
class GridView;

// The rows and columns of a table value, and one column more at the right for the rows' delete
// buttons.
class TableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TableModel(const json::Value& table, QObject* parent = nullptr);

    const json::Value& table() const { return table_; }
    std::size_t tableColumns() const { return columns_; }
    // The column of the row delete buttons.
    int actionColumn() const { return int(columns_); }
    // Installs a new value and tells the view what changed: the changed cells, an appended row, or
    // (for any other change of shape) everything. Answers the rows whose content changed; all rows
    // after a reset.
    std::vector<int> setTable(const json::Value& table);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    json::Value table_;
    std::size_t columns_ = 0;
    std::size_t rows_ = 0;
};

class TableGrid : public QFrame {
    Q_OBJECT

public:
    struct Callbacks {
        // A whole-table edit: a column or row added, moved, removed, realigned or renamed.
        std::function<void(const json::Value&)> change;
        // Text typed into cell (row, column); called as the text changes, so that consecutive
        // calls for one cell may be joined into one step.
        std::function<void(std::size_t, std::size_t, const QString&)> cell;
        // The editing of a cell begins: what is typed now joins no earlier step.
        std::function<void()> cellStarted;
        // Escape in cell (row, column): the step its typing made taken back; false when that
        // step can no longer be taken back alone.
        std::function<bool(std::size_t, std::size_t)> cellTakenBack;
        // The table in a copy of the workspace changed by the function given, for a heading typed
        // and not yet committed (the recovery snapshot holds it); the workspace as it is when the
        // table is gone.
        std::function<Workspace(const Workspace&, const std::function<json::Value(const json::Value&)>&)> pending = {};
    };

    TableGrid(const json::Value& table, Callbacks callbacks, const appearance::ColorSet* colors,
              QWidget* parent = nullptr);
    ~TableGrid() override;

    // Shows another value of the table, in place.
    void setTable(const json::Value& table);
    const json::Value& table() const { return model_->table(); }

    // ---- parts (for the page's keyboard handling and for tests)
    QTableView* view() const;
    TableModel* model() const { return model_; }
    std::vector<HeadingCell*> headings() const { return headings_; }
    QPushButton* addRowButton() const { return addRow_; }
    QPushButton* addColumnButton() const { return addColumn_; }
    QLabel* shapeVerdict() const { return verdict_; }
    // Whether row r shows its delete button: the pointer is over the line or the button has focus.
    bool showsDeleteButton(int row) const;
    // Text typed into a cell, handed to the cell callback when it differs from the stored text;
    // answers whether it was.
    bool typed(int row, int column, const QString& text);
    // A cell editor opened, and one closed by Escape after typing: the cell gets `original` back.
    void cellEditStarted();
    void cellEditCancelled(int row, int column, const QString& original);
    // " 列数 N = 各行 : OK" as shown.
    QString shapeText() const;
    // "行を削除" of row r, as its button does; refused while the table has one row.
    void removeRow(int row);
    bool canRemoveRow() const { return model_->rowCount() > 1; }

    // ---- column drag, as the heading cells report it
    void dragStarted(int column);
    void dragEntered(int column);
    void dragLeft(int column);
    void dropped(int column);
    void dragEnded();
    int dragSource() const { return dragSource_; }
    int dropMark() const { return dropMark_; }

    const appearance::ColorSet& colors() const { return *colors_; }
    // A whole-table edit made by a part of the grid; nothing when it changed nothing.
    void edit(const json::Value& table);
    // The workspace with this table changed by `change`, committing nothing (Callbacks::pending).
    Workspace withPendingChange(const Workspace& workspace,
                                const std::function<json::Value(const json::Value&)>& change) const {
        return callbacks_.pending ? callbacks_.pending(workspace, change) : workspace;
    }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncHeadings();
    void syncShape();
    // Column widths from the stored widths over the available width; row heights when they changed.
    void layoutColumns(bool force = false);
    void fitRows(const std::vector<int>& rows);
    void updateHeights();
    void setDropMark(int column);

    Callbacks callbacks_;
    const appearance::ColorSet* colors_;
    TableModel* model_ = nullptr;
    QScrollArea* frame_ = nullptr;
    QWidget* inner_ = nullptr;
    QWidget* headingRow_ = nullptr;
    GridView* view_ = nullptr;
    std::vector<HeadingCell*> headings_;
    QMetaObject::Connection focusWatch_;
    QPushButton* addRow_ = nullptr;
    QPushButton* addColumn_ = nullptr;
    QLabel* shape_ = nullptr;
    QLabel* verdict_ = nullptr;
    std::vector<int> widths_;
    int availableWidth_ = -1;
    int dragSource_ = -1;
    int dropMark_ = -1;
};

// One heading of the grid: grip, label editor and the four column buttons, which show while the
// pointer is over the heading or focus is inside it.
class HeadingCell : public QFrame {
    Q_OBJECT

public:
    HeadingCell(TableGrid& grid, QWidget* parent);

    void setColumn(int column, const json::Value& table);
    int column() const { return column_; }
    QLineEdit* labelEditor() const;
    QToolButton* leftButton() const { return left_; }
    QToolButton* rightButton() const { return right_; }
    QToolButton* alignButton() const { return align_; }
    QToolButton* removeButton() const { return remove_; }
    bool buttonsShown() const;
    void setMarked(bool marked);
    void updateButtons();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TableGrid& grid_;
    int column_ = -1;
    bool hovered_ = false;
    bool marked_ = false;
    QPoint pressAt_;
    bool pressed_ = false;
    class HeadingEditor* label_ = nullptr;
    QToolButton* left_ = nullptr;
    QToolButton* right_ = nullptr;
    QToolButton* align_ = nullptr;
    QToolButton* remove_ = nullptr;
    QString alignIcon_;
};

}  // namespace quild::views
