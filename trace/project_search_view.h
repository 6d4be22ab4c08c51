#pragma once
// "プロジェクト内を検索" (Ctrl+Shift+F): the find of the find bar over every document of the project,
// one row per hit (the document, the item's number and label, the field's caption, the line with
// the found text marked). The rows are one run of the shared row list, so tens of thousands of hits
// cost only the rows in view; each row's texts are made when it is shown. A click, Enter or Space on
// a row closes the panel and opens the record in its document; Escape closes it.
#include <QWidget>
#include <functional>
#include <vector>

#include "core/search/document_search.h"
#include "core/store/observable.h"
#include "shell/views/shell_context.h"
#include "views/row_list.h"
#include "views/view_support.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace quild::trace {

// What a row shows of its hit.
struct SearchRowText {
    QString document;  // "要件定義"
    QString number;    // "1-1"; empty for a group or the document information
    QString label;     // the item's title, the group's name, "文書情報"
    QString field;     // the field's caption
    QString line;      // the line holding the hit, cut in front when the hit stands far in
    int markStart = 0;  // the hit within `line` (UTF-16 units)
    int markLength = 0;
};
SearchRowText searchRowText(const json::Value& project, const SearchHit& hit);

class SearchHitRow;

class ProjectSearchView : public views::RowList {
    Q_OBJECT
public:
    explicit ProjectSearchView(shell::views::ShellContext& context, QWidget* parent = nullptr);
    ~ProjectSearchView() override;

    // ---- what is shown (for tests and the benchmark)
    QLineEdit* field() const { return field_; }
    QCheckBox* caseBox() const { return case_; }
    QLabel* countLabel() const { return count_; }
    const std::vector<SearchHit>& hits() const { return hits_; }
    // The row widgets in view, top to bottom.
    std::vector<SearchHitRow*> visibleRows() const;
    // What the row of hit `index` shows.
    SearchRowText rowText(std::size_t index) const;
    // Opens hit `index` in its document (what a click on its row does).
    void openHit(std::size_t index);

    static constexpr int kTopHeight = 52;
    static constexpr int kRowHeight = 52;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The keyboard the window gives the new body goes on into the field, the first time.
    void focusInEvent(QFocusEvent* event) override;

    // ---- the row list's side
    QWidget* makeRowWidget(int kind) override;
    void bindRow(QWidget* widget, const views::RowRef& row) override;
    QRect rowBox() const override { return contentBox(); }

private:
    void search();
    void showProject(const DocumentState& state);
    void showLook(const appearance::AppearanceState& look);
    void relayout();
    QRect contentBox() const;

    shell::views::ShellContext& context_;
    QWidget* top_ = nullptr;
    QLineEdit* field_ = nullptr;
    QCheckBox* case_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* empty_ = nullptr;
    json::Value searched_;  // the project the hits are of
    std::vector<SearchHit> hits_;
    views::ViewLook look_;
    bool fieldFocused_ = false;
    Subscription documents_, appearance_;
};

// One hit's row: the place on the first line, the line with the mark on the second.
class SearchHitRow : public QWidget {
    Q_OBJECT
public:
    explicit SearchHitRow(QWidget* parent = nullptr);
    void setText(SearchRowText text);
    const SearchRowText& text() const { return text_; }
    void setColors(const appearance::ColorSet* colors);
    std::function<void()> onOpen;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SearchRowText text_;
    const appearance::ColorSet* colors_ = nullptr;
    bool hovered_ = false;
};

}  // namespace quild::trace
