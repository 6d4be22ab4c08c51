#pragma once
// The link editor: a full-pane view of a project in which the user links the records of two
// adjacent levels by dragging from a port of one column to a port of the other, and removes a link
// by clicking its curve. A click on a suspect link asks first: "確認済みにする" confirms the
// downstream record against that upstream, "リンクを削除" removes the link. The pair tabs choose the levels ("要件定義 → 基本設計" first, each time the
// editor opens); " 閉じる" or Escape return to the document.
#include <QPointer>
#include <QWidget>

#include "core/store/observable.h"
#include "core/trace/link_pairs.h"
#include "shell/views/shell_context.h"

class QLabel;
class QMenu;
class QStackedWidget;

namespace quild::trace {

class LinkCanvas;
class ViewHead;

class LinkEditorView : public QWidget {
public:
    LinkEditorView(shell::views::ShellContext& context, QWidget* parent = nullptr);
    ~LinkEditorView() override;

    void selectPair(std::size_t index);
    std::size_t pair() const { return pair_; }

    ViewHead* head() const { return head_; }
    LinkCanvas* canvas() const { return canvas_; }
    // The text shown instead of the columns when a document of the pair is missing (hidden then).
    QLabel* missingText() const { return missing_; }
    bool showsColumns() const;
    // The menu a click on a suspect link opened, while it is shown; else null.
    QMenu* suspectMenu() const;

private:
    void showProject(const DocumentState& state, bool force);
    void showLook(const appearance::AppearanceState& look);
    void offerSuspectChoices(const RowLink& link, QPoint viewportPoint);

    shell::views::ShellContext& context_;
    std::size_t pair_ = 0;
    ViewHead* head_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* missing_ = nullptr;
    LinkCanvas* canvas_ = nullptr;
    QPointer<QMenu> menu_;
    // The two documents the columns were made from, to skip changes elsewhere in the project.
    json::Value shownUpstream_, shownDownstream_;
    bool shown_ = false;
    Subscription documents_, appearance_;
};

}  // namespace quild::trace
