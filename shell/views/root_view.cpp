#include "shell/views/root_view.h"

#include <QApplication>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/catalogue/catalogue.h"
#include "export/office/office_bridge.h"
#include "appearance/qt_theme.h"
#include "shell/views/dialog_host.h"
#include "shell/views/excel_export_action.h"
#include "shell/views/window_shortcut.h"
#include "shell/views/header_bar.h"
#include "shell/views/overlay.h"
#include "shell/views/pending_edit.h"
#include "shell/views/shell_style.h"
#include "shell/views/unsaved_dialog.h"
#include "shell/views/welcome_screen.h"
#include "shell/views/word_export_action.h"

namespace quild::shell::views {

namespace {

void applyToApplication(const appearance::AppearanceState& look) {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) appearance::applyAppearance(*app, look);
}

// The exporter may run for a while; the window cannot take input meanwhile, and says so.
// LibreOffice as the system has it now: looked up at each export, so one installed while the
// editor runs is used.
views::OfficeAccess systemOffice() {
    return {office::locateOffice(office::systemEnvironment()), &office::systemProcessRunner()};
}

void whileBusy(const std::function<void()>& work) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    work();
}

}  // namespace

RootView::RootView(ShellContext context, FileLifecycle& lifecycle, RootWiring wiring, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), lifecycle_(lifecycle), bodies_(std::move(wiring.bodies)) {
    setObjectName(QStringLiteral("rootView"));
    setAttribute(Qt::WA_StyledBackground);
    // The view itself holds the keyboard focus until the user moves it, so that no control starts
    // out with a focus ring.
    setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::OtherFocusReason);
    // The look first, so every widget below is made with the fonts and colours in force.
    applyToApplication(context_.appearance.state());
    setStyleSheet(shellStyleSheet(context_.appearance.state()));

    // What the user typed is part of what is saved, and of what a close or a new file asks about.
    // The lifecycle may outlive the view: then there is nothing left to commit.
    lifecycle_.setBeforeFileStep([view = QPointer<RootView>(this)] {
        if (view) commitPendingEdits(view);
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new HeaderBar([this](HeaderAction a) { onAction(static_cast<int>(a)); }, this);
    column->addWidget(header_);
    bodyHolder_ = new QWidget(this);
    auto* holder = new QVBoxLayout(bodyHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bodyHolder_, 1);

    dialogHost_ = std::make_unique<DialogHost>(this, context_, std::move(wiring.dialogs));
    unsaved_ = new UnsavedChangesDialog(this, context_.decision);

    auto shortcut = [this](QKeySequence keys, HeaderAction action, OverlayStack::Reach reach) {
        addWindowShortcut(this, keys, [this, action] { onAction(static_cast<int>(action)); }, reach);
    };
    const auto anywhere = OverlayStack::Reach::Anywhere;
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), HeaderAction::Save, anywhere);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), HeaderAction::SaveAs, anywhere);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), HeaderAction::Open, anywhere);
    shortcut(QKeySequence(Qt::Key_F1), HeaderAction::Help, anywhere);
    // Editable text keeps its own undo; the keys it does not take itself (Ctrl+Y) do not reach the
    // document's history either.
    const auto outsideText = OverlayStack::Reach::OutsideText;
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), HeaderAction::Undo, outsideText);
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), HeaderAction::Redo, outsideText);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), HeaderAction::Redo, outsideText);

    documentsSubscription_ = context_.documents.subscribe(
        [this](const DocumentState& before, const DocumentState& after) { showDocuments(before, after); });
    uiSubscription_ = context_.ui.subscribe([this](const UiState& before, const UiState& after) {
        if (before.dialog != after.dialog) dialogHost_->showRequest(after.dialog);
        if (before.compareViewOpen != after.compareViewOpen) showBody();
        if (before.linkEditorOpen != after.linkEditorOpen || before.impactViewOpen != after.impactViewOpen ||
            before.incompleteViewOpen != after.incompleteViewOpen || before.matrixViewOpen != after.matrixViewOpen ||
            before.searchViewOpen != after.searchViewOpen)
            showBody();
    });
    // An action that ran out of memory changed nothing; the user hears why.
    outOfMemorySubscription_ = context_.documents.onOutOfMemory(
        [this] { context_.native.showMessage(shell::MessageKind::Error, std::string(kOutOfMemory)); });
    appearanceSubscription_ = context_.appearance.subscribe(
        [this](const appearance::AppearanceState&, const appearance::AppearanceState& after) { showAppearance(after); });

    header_->showState(context_.documents.state());
    header_->showAppearance(context_.appearance.state());
    redoTip_ = header_->button(HeaderAction::Redo)->toolTip();
    pendingWatch_ = std::make_unique<PendingEditWatch>(this, [this] { showPendingEdit(); });
    qApp->installEventFilter(this);
    showBody();
    dialogHost_->showRequest(context_.ui.state().dialog);
    if (wiring.tabs) showTabs(wiring.tabs(context_, this));
}

RootView::~RootView() {
    qApp->removeEventFilter(this);
    pendingWatch_.reset();
    documentsSubscription_.reset();
    uiSubscription_.reset();
    appearanceSubscription_.reset();
    outOfMemorySubscription_.reset();
}

void RootView::showTabs(QWidget* tabs) {
    tabs_ = tabs;
    if (!tabs_) return;
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, tabs_);
    tabs_->setVisible(context_.documents.state().hasDocument());
}

void RootView::start() { lifecycle_.startupOpen(); }

bool RootView::closeRequested() { return lifecycle_.closeRequested(); }

void RootView::exportCurrentDocument() {
    commitPendingEdits(this);
    const views::OfficeAccess office = systemOffice();
    views::exportCurrentDocument(context_.documents.state(), context_.native, context_.host, whileBusy, &office);
}

void RootView::onAction(int code) {
    // Whatever the command, it acts on the document with the field being typed into committed.
    commitPendingEdits(this);
    UiStore& ui = context_.ui;
    auto openDialog = [&ui](DialogKind kind) { ui.openDialog(DialogRequest{kind}); };
    switch (static_cast<HeaderAction>(code)) {
    case HeaderAction::New: lifecycle_.closeDocumentWithGate(); break;
    case HeaderAction::Open: lifecycle_.openWithDialogAndReport(); break;
    case HeaderAction::Save: lifecycle_.saveCurrentAndReport(); break;
    case HeaderAction::SaveAs: lifecycle_.saveCurrentAsAndReport(); break;
    case HeaderAction::DocInfo: openDialog(DialogKind::DocInfo); break;
    case HeaderAction::Labels: openDialog(DialogKind::Labels); break;
    case HeaderAction::LinkEditor: {
        UiState next = ui.state();
        next.impactViewOpen = next.matrixViewOpen = false;
        next.linkEditorOpen = true;
        ui.apply(next);
        break;
    }
    case HeaderAction::ImpactView: {
        UiState next = ui.state();
        next.linkEditorOpen = next.matrixViewOpen = false;
        next.impactViewOpen = true;
        ui.apply(next);
        break;
    }
    case HeaderAction::TraceMatrix: {
        UiState next = ui.state();
        next.linkEditorOpen = next.impactViewOpen = false;
        next.matrixViewOpen = true;
        ui.apply(next);
        break;
    }
    case HeaderAction::ExportWord: exportCurrentDocument(); break;
    case HeaderAction::ExportExcel: views::exportCurrentWorkbook(context_.documents.state(), context_.native); break;
    case HeaderAction::Compare: ui.openCompareView(std::nullopt); break;
    case HeaderAction::ThemeSettings: openDialog(DialogKind::ThemeSettings); break;
    case HeaderAction::ToggleTheme: context_.appearance.toggleTheme(); break;
    case HeaderAction::Help: openDialog(DialogKind::Help); break;
    case HeaderAction::Undo: context_.documents.undo(); break;
    case HeaderAction::Redo: {
        redoing_ = true;
        context_.documents.redo();
        redoing_ = false;
        break;
    }
    }
}

void RootView::showDocuments(const DocumentState& before, const DocumentState& after) {
    header_->showState(after);
    showPendingEdit();
    showRedoLost(before, after);
    if (tabs_ && before.hasDocument() != after.hasDocument()) tabs_->setVisible(after.hasDocument());
    if (before.hasDocument() != after.hasDocument() || before.hasProject() != after.hasProject()) showBody();
}

void RootView::showPendingEdit() {
    const bool pending = hasPendingEdit(this);
    header_->showPendingEdit(pending);
    lifecycle_.showPendingEdit(pending);
}

void RootView::showRedoLost(const DocumentState& before, const DocumentState& after) {
    if (before.undoSteps == after.undoSteps && before.redoSteps == after.redoSteps) return;
    // A step made while redo steps were waiting; not a redo, nor a new or loaded file.
    const bool lost = !redoing_ && before.redoSteps > 0 && after.redoSteps == 0 && after.undoSteps > 0;
    header_->button(HeaderAction::Redo)
        ->setToolTip(lost ? redoTip_ + QStringLiteral("\n新しい編集で、やり直せる操作は消えました") : redoTip_);
}

bool RootView::eventFilter(QObject* watched, QEvent* event) {
    // A button that takes no focus, or the place a context menu opens on, acts at once: the field
    // being typed into commits before the press reaches it.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        const auto* target = static_cast<const QWidget*>(watched);
        if (target->window() == window() && hasPendingEdit(this)) commitPendingEdits(this, target);
    }
    return QWidget::eventFilter(watched, event);
}

void RootView::showBody() {
    const BodyKind kind = chooseBody(context_.documents.state(), context_.ui.state());
    if (bodyKind_ == kind) return;
    bodyKind_ = kind;
    const QWidget* focus = QApplication::focusWidget();
    const bool focusInBody = body_ && focus && body_->isAncestorOf(focus);
    if (body_) {
        if (focusInBody) setFocus(Qt::OtherFocusReason);
        body_->hide();
        body_->deleteLater();
        body_ = nullptr;
    }
    if (kind == BodyKind::Welcome) {
        auto* welcome = new WelcomeScreen(listTemplates(),
                                          {[this] { lifecycle_.openWithDialogAndReport(); },
                                           [this] { lifecycle_.newProjectWithGate(); },
                                           [this] { lifecycle_.gatherFilesIntoProjectAndReport(); },
                                           [this](const json::Value& templ) { lifecycle_.newDocumentWithGate(templ); },
                                           [this](const json::Value& templ) { lifecycle_.importSheetWithGateAndReport(templ); }},
                                          bodyHolder_);
        welcome->showAppearance(context_.appearance.state());
        body_ = welcome;
    } else if (auto factory = bodies_.find(kind); factory != bodies_.end() && factory->second) {
        body_ = factory->second(context_, bodyHolder_);
    }
    if (body_) bodyHolder_->layout()->addWidget(body_);
    // The keyboard stays in the content: the new body takes it once shown, so that the next Tab
    // goes on there rather than to the header.
    if (focusInBody && body_)
        QMetaObject::invokeMethod(body_, [body = body_] { body->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

void RootView::showAppearance(const appearance::AppearanceState& look) {
    applyToApplication(look);
    setStyleSheet(shellStyleSheet(look));
    header_->showAppearance(look);
    if (auto* welcome = dynamic_cast<WelcomeScreen*>(body_)) welcome->showAppearance(look);
}

}  // namespace quild::shell::views
