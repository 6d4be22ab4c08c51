#pragma once
// "トレース表": the project's traceability matrix, one row per chain requirement → basic design →
// detail design. Above the rows, pinned: the coverage of each design document (figures and a small
// bar), the filters (すべて / 下流なし / 上流なし / リンク切れ / 要確認 and a text over numbers and
// labels) and the two exports. The matrix is built once when the view opens and again only when
// the project changes; the rows are one run of the shared row list, so only the rows in view have
// widgets and tens of thousands of rows open and scroll as fast as a few. A click on a filled cell
// closes the view and opens the record in its document.
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "core/json/value.h"
#include "core/store/observable.h"
#include "core/trace/trace_matrix.h"
#include "shell/views/shell_context.h"
#include "views/row_list.h"
#include "views/view_support.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QProgressBar;

namespace quild::trace {

// One row of the matrix: a cell per document, each a button that opens its record.
class MatrixRowWidget : public QWidget {
public:
    explicit MatrixRowWidget(QWidget* parent = nullptr);
    QPushButton* cell(std::size_t column) const { return cells_[column]; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::array<QPushButton*, kMatrixColumns> cells_{};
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
    // A cell's text as its button shows it: "R-1  ログイン  OK", "—" when empty, "要確認" at the end
    // of a suspect cell.
    QString cellText(std::size_t shownRow, std::size_t column) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    QWidget* makeRowWidget(int kind) override;
    void bindRow(QWidget* widget, const views::RowRef& row) override;
    QRect rowBox() const override;

private:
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
