#pragma once
// The main editing view: the outline rail on the left, the document column on the right. It keeps
// no state of its own: it shows the document store's document and selection, changes them only
// through store actions and asks the UI store for dialogs and the context menu.
#include <QWidget>

#include "core/store/observable.h"
#include "shell/views/shell_context.h"

namespace quild::views {

class OutlineRail;
class DocumentColumn;

class DocumentLayout : public QWidget {
    Q_OBJECT

public:
    DocumentLayout(shell::views::ShellContext& context, QWidget* parent = nullptr);
    ~DocumentLayout() override;

    OutlineRail* rail() const { return rail_; }
    DocumentColumn* column() const { return column_; }

private:
    void showState(const DocumentState& state);
    void showLook(const appearance::AppearanceState& look);

    shell::views::ShellContext& context_;
    OutlineRail* rail_ = nullptr;
    DocumentColumn* column_ = nullptr;
    Subscription documents_, appearance_;
};

}  // namespace quild::views
