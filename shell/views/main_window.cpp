/*
 * Sets up the single top-level widget with a vertical layout that has no margins or spacing, which
 * the root view fills once set, and lets the root view decide whether a close goes ahead.
 */
#include "shell/views/main_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "appearance/qt_text.h"
#include "shell/file_lifecycle.h"
#include "shell/views/root_view.h"

namespace quild::shell::views {

MainWindow::MainWindow() {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(qs(kProductTitle));
    resize(kWindowWidth, kWindowHeight);
    setMinimumSize(kWindowMinWidth, kWindowMinHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void MainWindow::setRootView(RootView* root) {
    root_ = root;
    layout()->addWidget(root);
}

// With no root view the window closes at once; an ignored event keeps it open.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (!root_ || root_->closeRequested())
        event->accept();
    else
        event->ignore();
}

}  // namespace quild::shell::views
