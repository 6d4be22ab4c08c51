#pragma once
// The root view of the window: the header bar, the body (the welcome screen without a document,
// else the view the body factory makes for the current body kind), and above them the dialog host
// and the unsaved-changes question. It applies the appearance, keeps the window title through the
// file lifecycle, runs the start-up open and answers the window's close request.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/store/observable.h"
#include "shell/file_lifecycle.h"
#include "shell/views/shell_context.h"
#include "shell/views/shell_layout.h"

namespace quild::shell::views {

class DialogHost;
class HeaderBar;
class PendingEditWatch;
class UnsavedChangesDialog;
class WelcomeScreen;

class RootView : public QWidget {
public:
    // Makes the body for a kind other than the welcome screen. The document layout and the project
    // views plug in here; until they do, every kind shows DocumentBodyPlaceholder.
    using BodyFactory = std::function<QWidget*(BodyKind kind, ShellContext& context, QWidget* parent)>;

    explicit RootView(ShellContext context, QWidget* parent = nullptr);
    ~RootView() override;

    void setBodyFactory(BodyFactory factory);
    // The project's document tabs, between the header and the body; shown while a document is
    // open (the tabs themselves show nothing without a project). The view takes ownership.
    void setDocumentTabs(QWidget* tabs);

    // Once, when the window is up: opens the file named on the command line.
    void start();
    // The window asks before closing: true lets it close now.
    bool closeRequested();
    // "Word出力".
    void exportCurrentDocument();

    // The stores and services the views above the shell are built with.
    ShellContext& context() { return context_; }
    FileLifecycle& lifecycle() { return *lifecycle_; }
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
    void showAppearance(const appearance::AppearanceState& look);
    // The unsaved mark of the header and the title while a field holds text not yet committed.
    void showPendingEdit();
    // The redo button says so while an edit has just thrown away the steps it could redo.
    void showRedoLost(const DocumentState& before, const DocumentState& after);
    // While a dialog or the unsaved-changes question owns the keyboard, the window's shortcuts
    // are off.
    bool shortcutsBlocked() const;
    // Undo and redo keys are also off while any overlay, the context menu or a text field has the
    // keyboard.
    bool historyBlocked();

    ShellContext context_;
    std::unique_ptr<FileLifecycle> lifecycle_;
    std::unique_ptr<DialogHost> dialogHost_;
    BodyFactory bodyFactory_;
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

// The default body for every kind but the welcome screen.
RootView::BodyFactory placeholderBodies();

}  // namespace quild::shell::views
