#pragma once
// The welcome screen: the hero block (mark, title, a line of guidance, three buttons) and the
// template picker, one section per genre with a grid of cards.
#include <QScrollArea>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/json/value.h"
#include "appearance/appearance_store.h"

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace quild::shell::views {

class BrandMark;

struct WelcomeActions {
    std::function<void()> open;
    std::function<void()> newProject;
    std::function<void()> gather;
    std::function<void(const json::Value& templ)> newDocument;
    // "Excelから取り込み…": a workbook or CSV file as a new document of the template picked.
    std::function<void(const json::Value& templ)> importSheet;
};

// A clickable card for one template. It lifts and gains an accent edge while hovered; the grid
// beneath draws its shadow.
class TemplateCard : public QWidget {
public:
    TemplateCard(const json::Value& templ, std::function<void()> onClick, QWidget* parent = nullptr);
    qreal lift() const { return lift_; }
    bool hovered() const { return hovered_; }
    void showAppearance(const appearance::AppearanceState& look);
    void click();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);
    std::function<void()> onClick_;
    const char* iconName_;
    QLabel* icon_ = nullptr;
    QVariantAnimation* liftAnimation_ = nullptr;
    qreal lift_ = 0;
    bool hovered_ = false;
    bool pressed_ = false;
};

class WelcomeScreen : public QScrollArea {
public:
    WelcomeScreen(std::span<const json::Value> catalogue, WelcomeActions actions, QWidget* parent = nullptr);
    void showAppearance(const appearance::AppearanceState& look);

    QPushButton* openButton() const { return open_; }
    // Opens the menu of templates an import makes its document of.
    QPushButton* importSheetButton() const { return importSheet_; }
    const std::vector<TemplateCard*>& cards() const { return cards_; }

private:
    WelcomeActions actions_;
    BrandMark* mark_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* newProject_ = nullptr;
    QPushButton* gather_ = nullptr;
    QPushButton* importSheet_ = nullptr;
    std::vector<TemplateCard*> cards_;
    std::optional<appearance::AppearanceState> shownLook_;
};

}  // namespace quild::shell::views
