#pragma once
// The program's one window ("main"): the root view fills it. A close request goes through the
// unsaved-changes decision; once that lets the user go, the window closes for real.
#include <QWidget>

namespace quild::shell::views {

class RootView;

inline constexpr int kWindowWidth = 1100, kWindowHeight = 720;
inline constexpr int kWindowMinWidth = 720, kWindowMinHeight = 480;

class MainWindow : public QWidget {
public:
    MainWindow();
    // Takes the root view in as the window's content.
    void setRootView(RootView* root);
    RootView* rootView() const { return root_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    RootView* root_ = nullptr;
};

}  // namespace quild::shell::views
