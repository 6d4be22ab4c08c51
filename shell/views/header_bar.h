#pragma once
// The header bar: the mark and word mark, the file toolbar while a document is open (with undo and
// redo, and in a project the トレース menu of the project views), and the three tool buttons
// (appearance settings, theme switch, help).
#include <QFrame>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/store/document_store.h"
#include "appearance/appearance_store.h"

class QAction;
class QLabel;
class QMenu;
class QToolButton;

namespace quild::shell::views {

class HeaderMark;
class TextRuns;

// The file toolbar's labelled buttons come first, up to Compare. The three project views are
// the entries of the トレース menu, not buttons of their own.
enum class HeaderAction {
    New, Open, Save, SaveAs, DocInfo, Labels, LinkEditor, ImpactView, TraceMatrix, ExportWord, ExportExcel, Compare,
    ThemeSettings, ToggleTheme, Help, Undo, Redo,
};
// Redo stays last: the count follows it.
inline constexpr std::size_t kHeaderActionCount = std::size_t(HeaderAction::Redo) + 1;

class HeaderBar : public QFrame {
public:
    explicit HeaderBar(std::function<void(HeaderAction)> onAction, QWidget* parent = nullptr);

    // What the header shows, derived from the stores; only what changed is touched.
    void showState(const DocumentState& documents);
    void showAppearance(const appearance::AppearanceState& look);
    // A field's text not yet committed is an unsaved change too, and one undo can take back: the
    // mark shows and undo is offered meanwhile.
    void showPendingEdit(bool pending);

    // Null for the entries of the トレース menu.
    QToolButton* button(HeaderAction action) const;
    // The menu button of the project views and its entries (null for the other commands).
    QToolButton* traceButton() const { return traceButton_; }
    QAction* menuAction(HeaderAction action) const;
    QWidget* fileToolbar() const { return toolbar_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitToolbar();
    void showDirty(bool dirty);
    void showWordMark(bool withJapanese);
    int neededWidth() const;
    QToolButton* addFileButton(HeaderAction action, const QString& label, const QString& tip, const char* icon,
                               bool accent);
    QToolButton* addToolButton(HeaderAction action, const QString& label, const char* icon);
    // A square icon button of the file toolbar; its tooltip names the command and its shortcut.
    QToolButton* addHistoryButton(HeaderAction action, const QString& label, const QString& tip, const char* icon);
    QToolButton* registerButton(QToolButton* button, HeaderAction action, const QString& role,
                                const QString& tip, const char* icon);
    QToolButton* addTraceMenu();
    void recolourIcons();

    std::function<void(HeaderAction)> onAction_;
    HeaderMark* mark_ = nullptr;
    TextRuns* wordMark_ = nullptr;
    std::optional<bool> wordMarkJapanese_;
    QWidget* toolbar_ = nullptr;
    QWidget* projectSeparator_ = nullptr;
    std::vector<QWidget*> separators_;
    QLabel* fileName_ = nullptr;
    QWidget* dirtyDot_ = nullptr;
    std::array<QToolButton*, kHeaderActionCount> buttons_{};
    std::array<QAction*, kHeaderActionCount> menuActions_{};
    std::array<const char*, kHeaderActionCount> iconNames_{};
    QToolButton* traceButton_ = nullptr;
    QMenu* traceMenu_ = nullptr;

    // What is shown, to skip what did not change.
    std::optional<bool> shownDocument_, shownProject_, shownDirty_, shownUndo_, shownRedo_;
    bool pathShown_ = false;
    std::optional<std::string> shownPath_;
    std::optional<appearance::AppearanceState> shownLook_;
};

}  // namespace quild::shell::views
