#pragma once
// The impact view: pick an origin record in the requirements (or the basic-design) document and
// see every record that traces to it, with the path by which it is reached; jump to any of them, or
// turn any of them into an issue of the project's issue tracker (" 課題化"), never twice for the
// same pair. Mode and origin start afresh each time the view opens; " 閉じる" or Escape return to
// the document.
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/store/observable.h"
#include "core/trace/impact_analysis.h"
#include "shell/views/shell_context.h"

class QLabel;
class QListView;
class QPlainTextEdit;
class QStackedWidget;

namespace quild::trace {

class ImpactRows;
class OriginModel;
class OriginDelegate;
class ViewHead;

class ImpactView : public QWidget {
public:
    enum class Mode { FromRequirements, FromBasicDesign };

    ImpactView(shell::views::ShellContext& context, QWidget* parent = nullptr);
    ~ImpactView() override;

    void selectMode(Mode mode);
    Mode mode() const { return mode_; }
    // Selects the origin with that rid (of the mode's origin list).
    void selectOrigin(const std::string& rid);
    // The analysis shown, and its effective origin's row in the origin list (none when empty).
    const ImpactResult& result() const { return result_; }
    std::optional<std::size_t> effectiveOrigin() const { return effective_; }
    // What " 課題化" does for the affected record at that position.
    void makeIssue(std::size_t position);
    void jumpTo(std::size_t position);

    ViewHead* head() const { return head_; }
    QLabel* emptyText() const { return empty_; }
    QListView* originList() const { return originList_; }
    QLabel* originCaption() const { return originCaption_; }
    QLabel* resultCaption() const { return resultCaption_; }
    QPlainTextEdit* warnings() const { return warnings_; }
    QLabel* nothingText() const { return nothing_; }
    ImpactRows* rows() const { return rows_; }
    bool showsColumns() const;

private:
    void showProject(const DocumentState& state, bool force);
    void showLook(const appearance::AppearanceState& look);

    shell::views::ShellContext& context_;
    Mode mode_ = Mode::FromRequirements;
    std::optional<std::string> selected_;
    std::optional<std::size_t> effective_;
    ImpactResult result_;
    json::Value shownProject_, shownOriginDocument_;
    bool shown_ = false;
    bool syncing_ = false;

    ViewHead* head_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* columns_ = nullptr;
    QLabel* originCaption_ = nullptr;
    QListView* originList_ = nullptr;
    OriginModel* originModel_ = nullptr;
    OriginDelegate* originDelegate_ = nullptr;
    QLabel* resultCaption_ = nullptr;
    QPlainTextEdit* warnings_ = nullptr;
    QLabel* nothing_ = nullptr;
    ImpactRows* rows_ = nullptr;
    Subscription documents_, appearance_;
};

}  // namespace quild::trace
