#pragma once
// The project's document tabs between the header and the document area: one tab per filled slot
// with its review progress, the duplicate button on design documents, the add button and, on the
// right, the tab of the incomplete list. Ctrl+Tab and Ctrl+Shift+Tab step through the documents.
// The strip keeps no state: it shows the project, the active slot and the incomplete-list flag.
#include <QAbstractButton>
#include <array>
#include <cstddef>
#include <optional>

#include "core/json/value.h"
#include "core/model/document_model.h"
#include "core/store/observable.h"
#include "appearance/design_tokens.h"
#include "shell/views/shell_context.h"

class QToolButton;

namespace quild::trace {

// The review progress a design tab shows.
struct TabBadge {
    std::size_t ok = 0;
    std::size_t total = 0;
    bool complete() const { return ok == total; }
    bool operator==(const TabBadge&) const = default;
};

// The badge of a slot document: none when its template is not in the catalogue or has no review
// field, or when the document has no items.
std::optional<TabBadge> tabBadge(const json::Value& document);

// One tab: its caption, the badge after it, the accent ink and underline while active.
class ProjectTab : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProjectTab(const QString& caption, QWidget* parent = nullptr);

    void setBadge(std::optional<TabBadge> badge);
    const std::optional<TabBadge>& badge() const { return badge_; }
    // " (ok/total)", or empty.
    QString badgeText() const;
    void setActive(bool active);
    bool isActive() const { return active_; }
    void setColors(const appearance::ColorSet* colors);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QFont captionFont() const;
    QFont badgeFont() const;

    std::optional<TabBadge> badge_;
    bool active_ = false;
    bool keyboardFocus_ = false;
    const appearance::ColorSet* colors_ = nullptr;
};

class DocumentTabs : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;

    explicit DocumentTabs(shell::views::ShellContext& context, QWidget* parent = nullptr);
    ~DocumentTabs() override;

    // ---- what is shown (for tests)
    // The strip itself; hidden without a project or without documents.
    QWidget* strip() const { return strip_; }
    ProjectTab* tab(SlotKey slot) const;
    ProjectTab* incompleteTab() const { return incompleteTab_; }
    QToolButton* duplicateButton() const { return duplicate_; }
    QToolButton* addButton() const { return add_; }

    // The next (+1) or previous (-1) filled slot after the active one, round the strip.
    void step(int delta);

private:
    struct ShownSlot {
        json::Value document;  // the document the badge was computed for
        std::optional<TabBadge> badge;
    };

    void showDocuments(const DocumentState& state);
    void showUi(const UiState& ui);
    void showLook(const appearance::AppearanceState& look);

    shell::views::ShellContext& context_;
    QWidget* strip_ = nullptr;
    std::array<ProjectTab*, kSlotOrder.size()> tabs_{};
    std::array<ShownSlot, kSlotOrder.size()> shown_{};
    QToolButton* duplicate_ = nullptr;
    QToolButton* add_ = nullptr;
    ProjectTab* incompleteTab_ = nullptr;
    appearance::ColorSet colors_;
    Subscription documents_, ui_, appearance_;
};

}  // namespace quild::trace
