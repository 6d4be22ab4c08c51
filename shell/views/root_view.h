#pragma once
// The root view of the window: the header bar, the body (the welcome screen without a document,
// else the view the body table makes for the current body kind), and above them the dialog host
// and the unsaved-changes question. It applies the appearance, keeps the window title through the
// file lifecycle, runs the start-up open and answers the window's close request. Which views fill
// the body, which dialogs show and what sits between header and body, the program decides and
// hands in; the root view knows none of them.
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/store/observable.h"
#include "shell/file_lifecycle.h"
#include "shell/views/dialog_host.h"
#include "shell/views/shell_context.h"
#include "shell/views/shell_layout.h"

namespace quild::shell::views {

class HeaderBar;
class PendingEditWatch;
class UnsavedChangesDialog;
class WelcomeScreen;

// Makes a view of the window (a body, the document tabs) over the stores.
using ViewFactory = std::function<QWidget*(ShellContext& context, QWidget* parent)>;
// The body of each kind but the welcome screen; a kind without one leaves the body empty.
using BodyTable = std::map<BodyKind, ViewFactory>;

// What the program plugs into the window.
struct RootWiring {
    BodyTable bodies;
    DialogTable dialogs;
    // The project's document tabs, between the header and the body; shown while a document is
    // open (the tabs themselves show nothing without a project). None without a factory.
    ViewFactory tabs;
};

class RootView : public QWidget {
public:
    // `lifecycle` is the program's, over the same stores and platform as `context`; it outlives
    // the view's use of it.
    RootView(ShellContext context, FileLifecycle& lifecycle, RootWiring wiring, QWidget* parent = nullptr);
    ~RootView() override;

    // Once, when the window is up: opens the file named on the command line.
    void start();
    // The window asks before closing: true lets it close now.
    bool closeRequested();
    // "Word出力".
    void exportCurrentDocument();

    // The stores and services the views above the shell are built with.
    ShellContext& context() { return context_; }
    DialogHost& dialogHost() { return *dialogHost_; }
    HeaderBar* header() const { return header_; }
    QWidget* body() const { return body_; }
    std::optional<BodyKind> bodyKind() const { return bodyKind_; }
    UnsavedChangesDialog* unsavedDialog() const { return unsaved_; }

protected:
    // A press anywhere in the window but the field being typed into commits that field first.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onAction(int action);
    void showDocuments(const DocumentState& before, const DocumentState& after);
    void showBody();
    // The tabs go between the header and the body.
    void showTabs(QWidget* tabs);
    void showAppearance(const appearance::AppearanceState& look);
    // The unsaved mark of the header and the title while a field holds text not yet committed.
    void showPendingEdit();
    // The redo button says so while an edit has just thrown away the steps it could redo.
    void showRedoLost(const DocumentState& before, const DocumentState& after);

    ShellContext context_;
    FileLifecycle& lifecycle_;
    BodyTable bodies_;
    std::unique_ptr<DialogHost> dialogHost_;
    HeaderBar* header_ = nullptr;
    QWidget* tabs_ = nullptr;
    QWidget* bodyHolder_ = nullptr;
    QWidget* body_ = nullptr;
    std::optional<BodyKind> bodyKind_;
    UnsavedChangesDialog* unsaved_ = nullptr;
    Subscription documentsSubscription_, uiSubscription_, appearanceSubscription_;
    Subscription outOfMemorySubscription_;
    std::unique_ptr<PendingEditWatch> pendingWatch_;
    QString redoTip_;
    bool redoing_ = false;
};

}  // namespace quild::shell::views
