#pragma once
// "トレース表": the project's traceability matrix, one row per chain requirement → basic design →
// detail design. Above the rows, pinned: the coverage of each design document (figures and a small
// bar), the filters (すべて / 下流なし / 上流なし / リンク切れ / 要確認 and a text over numbers and
// labels) and the two exports. The matrix is built once when the view opens and again only when
// the project changes; the rows are one run of the shared row list, so only the rows in view have
// widgets and tens of thousands of rows open and scroll as fast as a few. A click on a filled cell
// closes the view and opens the record in its document.
#include <QPushButton>
#include <QStaticText>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "core/json/value.h"
#include "core/store/observable.h"
#include "core/trace/trace_matrix.h"
#include "shell/views/shell_context.h"
#include "views/item_bar.h"
#include "views/row_list.h"
#include "views/view_support.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace quild::trace {

// What a cell shows: the record's number and label, then its review mark and 要確認 as badges.
struct MatrixCellContent {
    QString label;  // "R-1  ログイン"; "—" for an empty cell
    std::vector<views::BarBadge> badges;
    bool suspect = false;
    // The whole cell as one line ("R-1  ログイン  OK  要確認"): the button's text, read out.
    QString text() const;
    bool operator==(const MatrixCellContent&) const = default;
};

// A cell: a button that opens its record, painted by itself. The label is cut and shaped once for
// each content and width, not at every paint, and a new content leaves the row's layout alone:
// a scroll step measures only the cells of the rows it brings into view.
class MatrixCell : public QPushButton {
public:
    explicit MatrixCell(QWidget* parent = nullptr);
    void setContent(MatrixCellContent content);
    const MatrixCellContent& content() const { return content_; }
    void setColors(const appearance::ColorSet* colors);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    MatrixCellContent content_;
    std::vector<int> badgeWidths_;
    const appearance::ColorSet* colors_ = nullptr;
    QStaticText label_;
    int labelRoom_ = -1;  // the width the label was cut for; -1: to be cut again
};

// One row of the matrix: a cell per document, each a button that opens its record. A row with a
// gap (no downstream, no upstream, a broken link) stands on the sunken colour.
class MatrixRowWidget : public QWidget {
public:
    explicit MatrixRowWidget(QWidget* parent = nullptr);
    MatrixCell* cell(std::size_t column) const { return cells_[column]; }
    void setGap(bool gap);
    bool gap() const { return gap_; }
    void setColors(const appearance::ColorSet* colors);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<MatrixCell*, kMatrixColumns> cells_{};
    const appearance::ColorSet* colors_ = nullptr;
    bool gap_ = false;
};

class TraceMatrixView : public views::RowList {
    Q_OBJECT
public:
    explicit TraceMatrixView(shell::views::ShellContext& context, QWidget* parent = nullptr);
    ~TraceMatrixView() override;

    // ---- what is shown (for tests and the benchmark)
    const TraceMatrix* matrix() const { return matrix_.get(); }
    // Positions in matrix()->rows() of the rows the filters keep, in order.
    const std::vector<std::size_t>& shownRows() const { return shown_; }
    // The coverage lines: "要件定義: 基本設計あり 3 / 4（75%）" and its bar.
    const std::vector<QLabel*>& coverageLabels() const { return coverageLabels_; }
    const std::vector<QProgressBar*>& coverageBars() const { return coverageBars_; }
    QPushButton* filterChip(MatrixFilter filter) const;
    QLineEdit* filterField() const { return filterField_; }
    QPushButton* excelButton() const { return excel_; }
    QPushButton* csvButton() const { return csv_; }
    // The row widgets in view, top to bottom.
    std::vector<MatrixRowWidget*> visibleRows() const;
    // A cell's text as its button reads out: "R-1  ログイン  OK", "—" when empty, "要確認" at the
    // end of a suspect cell; the review mark and 要確認 are painted as badges.
    QString cellText(std::size_t shownRow, std::size_t column) const;
    MatrixCellContent cellContent(std::size_t shownRow, std::size_t column) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    QWidget* makeRowWidget(int kind) override;
    void bindRow(QWidget* widget, const views::RowRef& row) override;
    QRect rowBox() const override;

private:
    MatrixCellContent contentOf(const MatrixRow& row, std::size_t column, std::uint8_t suspect) const;
    void showDocuments(const DocumentState& state);
    void showLook(const appearance::AppearanceState& look);
    void showCoverage();
    void refilter();
    void relayout();
    void openCell(const QWidget* rowWidget, std::size_t column);
    void exportExcel();
    void exportCsv();
    QWidget* makeTop();

    shell::views::ShellContext& context_;
    std::unique_ptr<TraceMatrix> matrix_;
    json::Value shownProject_;
    std::vector<std::size_t> shown_;
    MatrixFilter filter_ = MatrixFilter::All;
    views::ViewLook look_;
    QWidget* top_ = nullptr;
    QGridLayout* coverageBox_ = nullptr;
    QHBoxLayout* heads_ = nullptr;
    std::vector<QLabel*> coverageLabels_;
    std::vector<QProgressBar*> coverageBars_;
    QLabel* warnings_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* noRows_ = nullptr;
    std::array<QPushButton*, 5> chips_{};
    QLineEdit* filterField_ = nullptr;
    QPushButton* excel_ = nullptr;
    QPushButton* csv_ = nullptr;
    Subscription documents_, appearance_;
};

}  // namespace quild::trace
