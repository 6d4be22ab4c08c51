#pragma once
// The affected records of an impact analysis, one row each: the jump button (IMP ref, slot pill,
// number, label, path, jump icon) and " 課題化"; a record reached over a suspect link (its upstream
// on the path changed since the link was confirmed) is marked "要確認". An analysis may reach thousands of records, so the
// rows are one run of the shared row list: only the rows in view (and one beyond each edge) exist
// as widgets, reused as the list scrolls. Tab walks the rows' buttons in order and scrolls the
// focused one into view.
#include <functional>
#include <map>
#include <vector>

#include "appearance/design_tokens.h"
#include "core/trace/impact_analysis.h"
#include "views/row_list.h"

class QPushButton;

namespace quild::trace {

class ImpactJumpButton;

// Per affected record of the result: whether the link it was reached over (its own link to the
// record before it on its path) is suspect.
std::vector<bool> reachedOverSuspectLinks(const json::Value& project, const ImpactResult& result);

class ImpactRows : public views::RowList {
public:
    struct Callbacks {
        std::function<void(std::size_t position)> jump;
        std::function<void(std::size_t position)> makeIssue;
    };

    static constexpr int kRowHeight = 40;
    static constexpr int kRowGap = 6;
    static constexpr int kPitch = kRowHeight + kRowGap;

    ImpactRows(Callbacks callbacks, QWidget* parent = nullptr);

    // The rows of this result; the scroll position is kept when only the texts may have changed.
    // `suspect`: one flag per affected record, as reachedOverSuspectLinks gives them (none: no mark).
    void setResult(const ImpactResult* result, std::vector<bool> suspect = {});
    bool reachedOverSuspect(std::size_t position) const {
        return position < suspect_.size() && suspect_[position];
    }
    void setColors(const appearance::ColorSet& colors);
    std::size_t rowCount() const;

    // The widgets of a row while it exists (in or next to the view), else null.
    QPushButton* jumpButton(std::size_t position) const;
    QPushButton* issueButton(std::size_t position) const;
    // How many row widgets exist (in view or next to it): stays small for any number of rows.
    std::size_t rowWidgets() const { return pool(0).size(); }
    void ensureVisible(std::size_t position);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // ---- the row list's side
    QWidget* makeRowWidget(int kind) override;
    void bindRow(QWidget* widget, const views::RowRef& row) override;
    QWidget* focusTarget(QWidget* rowWidget) const override;

private:
    // The buttons of a row's frame.
    struct RowButtons {
        ImpactJumpButton* jump = nullptr;
        QPushButton* issue = nullptr;
    };

    void updateRuns();
    const RowButtons* rowAt(std::size_t position) const;
    // The record a row's frame shows now.
    std::optional<std::size_t> positionOf(const QWidget* frame) const;

    Callbacks callbacks_;
    const ImpactResult* result_ = nullptr;
    std::vector<bool> suspect_;
    appearance::ColorSet colors_;
    std::map<const QWidget*, RowButtons> buttons_;
};

}  // namespace quild::trace
