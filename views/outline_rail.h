#pragma once
// The outline rail: a compact tree of the document's groups, child groups and items beside the
// document column. Only the selected group is expanded. The rows are a flat list drawn by a
// delegate, so a group of thousands of items costs no widget per row; the list is focusable and
// Enter or Space on its current row does what a click does.
#include <QAbstractListModel>
#include <QFrame>
#include <optional>
#include <vector>

#include "core/store/document_store.h"
#include "views/view_support.h"

class QListView;

namespace quild::views {

enum class RailRowKind { Group, Child, Item };

struct RailRow {
    Address at;             // the group, child group or item the row shows
    bool reviewed = false;  // group and child rows: every item reviewed "OK"
    RailRowKind kind() const {
        return at.isItem() ? RailRowKind::Item : at.ci ? RailRowKind::Child : RailRowKind::Group;
    }
    bool operator==(const RailRow&) const = default;
};

class OutlineModel : public QAbstractListModel {
public:
    // NumberColumnRole: the widest group number of the document, so group names line up;
    // NestedRole: an item row of a child group, set one step further in.
    enum Role {
        KindRole = Qt::UserRole + 1,
        ActiveRole,
        ReviewedRole,
        MarkRole,
        NumberRole,
        TitleRole,
        NumberColumnRole,
        NestedRole
    };

    using QAbstractListModel::QAbstractListModel;

    // Answers whether the rows themselves changed (else only their looks).
    bool showState(const DocumentState& state);
    const std::vector<RailRow>& rows() const { return rows_; }
    std::optional<int> activeRow() const;
    // The active row, else the selected group's row: what the rail keeps in sight.
    std::optional<int> selectionRow() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    bool isActive(const RailRow& row) const;
    bool reviewedGroup(std::size_t gi, const json::Value& group, const std::optional<std::string>& key);

    DocumentState state_;
    std::vector<RailRow> rows_;
    QString widestGroupNumber_;
    // Whether each group was fully reviewed, kept by the identity of the group value.
    std::vector<std::pair<json::Value, bool>> reviewedCache_;
};

class OutlineRail : public QFrame {
    Q_OBJECT

public:
    OutlineRail(DocumentStore& documents, UiStore& ui, QWidget* parent = nullptr);

    void showState(const DocumentState& state);
    void setLook(const ViewLook& look);

    QListView* list() const { return list_; }
    OutlineModel* model() const { return model_; }

    // A click, Enter or Space on a row.
    void activate(int row);
    // A right-click on a row: its selection, then the menu request at the window position.
    void requestMenu(int row, QPoint windowPos);

    static constexpr int kWidth = 288;
    static constexpr int kRowHeight = 30;

private:
    DocumentStore& documents_;
    UiStore& ui_;
    OutlineModel* model_ = nullptr;
    QListView* list_ = nullptr;
    std::optional<Selection> shownSelection_;
    ViewLook look_;
};

}  // namespace quild::views
