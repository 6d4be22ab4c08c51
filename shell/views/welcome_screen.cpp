/*
 * Builds the scrolling start page: a centred column no wider than 880 px holds the brand mark, the
 * title, a line of guidance and a flow of action buttons, followed by one CardGrid of
 * TemplateCards per template section. Each button, menu entry and card only forwards to its
 * WelcomeActions callback, and does nothing when that callback is empty. Hovering starts a card's
 * lift animation. Each step of that animation re-runs the parent grid's layout, which places the
 * card higher by its lift, and repaints the grid, which draws a shadow under every lifted card.
 * The constructor sets no icons, so showAppearance must be called before the icons show.
 */
#include "shell/views/welcome_screen.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "appearance/qt_text.h"
#include "appearance/qt_theme.h"
#include "shell/views/brand_mark.h"
#include "shell/views/flow_layout.h"
#include "shell/views/icons.h"
#include "shell/views/shell_layout.h"
#include "shell/views/soft_shadow.h"
#include "shell/views/text_runs.h"

namespace quild::shell::views {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

constexpr int kContentMaxWidth = 880;
constexpr int kLeadMaxWidth = 520;
constexpr int kCardMinWidth = 260;
constexpr int kCardGap = 12;
// The full hover lift in pixels; the shadow strength is lift / kLiftPx, so it runs from 0 to 1
// while the card rises.
constexpr int kLiftPx = 2;
constexpr int kGenreIcon = 30;

// Any id other than "design" or "sales", an empty one included, gets the "list-checks" icon.
const char* genreIconName(const std::string& genreId) {
    if (genreId == "design") return "file-text";
    if (genreId == "sales") return "briefcase";
    return "list-checks";
}

// Cards in as many columns of at least 260 px as fit, 12 px apart; each row as high as its
// tallest card. A lifted card sits higher by its lift.
class CardGridLayout : public QLayout {
public:
    explicit CardGridLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    // The layout owns its QLayoutItems, not the widgets behind them; takeAt returns nullptr once
    // the list is empty, which ends the loop.
    ~CardGridLayout() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int i) const override { return items_.value(i); }
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    // Measures only: with apply false, arrange sums the row heights and moves nothing.
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // The height follows the width (heightForWidth); a one-column height here would make the
    // page scroll whatever its width.
    QSize minimumSize() const override { return {kCardMinWidth, 0}; }
    // Prefers the full content width, e.g. three columns at 880 px.
    QSize sizeHint() const override { return {kContentMaxWidth, heightForWidth(kContentMaxWidth)}; }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // Example at width 880: columns = (880+12)/(260+12) = 3, cardWidth = (880-24)/3 = 285. At 500
    // px: 512/272 = 1 column of 500. At 200 px: 212/272 = 0, which is raised to 1 column of 200.
    // The result is the total height without the trailing gap.
    int arrange(const QRect& rect, bool apply) const {
        const int columns = std::max(1, (rect.width() + kCardGap) / (kCardMinWidth + kCardGap));
        const int cardWidth = std::max(1, (rect.width() - kCardGap * (columns - 1)) / columns);
        int y = rect.y();
        // Cards fill rows of `columns` in item order, and every card in a row gets that row's
        // tallest heightForWidth.
        for (int start = 0; start < items_.size(); start += columns) {
            int height = 0;
            for (int i = start; i < std::min<int>(start + columns, int(items_.size())); ++i)
                height = std::max(height, items_[i]->heightForWidth(cardWidth));
            for (int i = start; i < std::min<int>(start + columns, int(items_.size())); ++i) {
                // On the measuring pass this inner loop places nothing.
                if (!apply) continue;
                const int x = rect.x() + (i - start) * (cardWidth + kCardGap);
                int lift = 0;
                // The lift is rounded, e.g. 1.4 gives 1 and 1.6 gives 2. It moves only the card's
                // top; the row height and the cards below stay put. Items that are not a
                // TemplateCard get no lift.
                if (auto* card = dynamic_cast<TemplateCard*>(items_[i]->widget())) lift = int(std::lround(card->lift()));
                items_[i]->setGeometry(QRect(x, y - lift, cardWidth, height));
            }
            y += height + kCardGap;
        }
        // Example with two rows 150 high: y goes 0 → 162 → 324, and 324 − 12 gives 312. With no
        // items, the height is 0.
        return items_.isEmpty() ? 0 : y - rect.y() - kCardGap;
    }
    QList<QLayoutItem*> items_;
};

// Draws the shadows of lifted cards beneath them. Its top and bottom margins leave room for the
// lift and the shadow's blur.
class CardGrid : public QWidget {
public:
    explicit CardGrid(QWidget* parent) : QWidget(parent) {
        // Room above for the lift and below for the shadow of the last row.
        setContentsMargins(0, kLiftPx, 0, softShadowReach(appearance::activeColors().shadow2));
        layout_ = new CardGridLayout(this);
    }
    void add(TemplateCard* card) { layout_->addWidget(card); }

protected:
    // This runs before the child cards paint, so each shadow ends up beneath its card.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const appearance::ColorSet& colors = appearance::activeColors();
        for (QObject* child : children()) {
            auto* card = dynamic_cast<TemplateCard*>(child);
            if (!card || card->lift() <= 0) continue;
            // The shadow's strength is the lift fraction, e.g. 1/2 = 0.5 halfway up.
            paintSoftShadow(p, QRectF(card->geometry()), size::radiusMd, colors.shadow2, card->lift() / kLiftPx);
        }
    }

private:
    CardGridLayout* layout_;
};

// Uses plain text so catalogue strings are never read as markup. It is transparent to the mouse so
// presses reach the card under the label.
QLabel* label(const QString& text, const char* objectName, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(objectName));
    l->setTextFormat(Qt::PlainText);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

}  // namespace

// ---- TemplateCard ---------------------------------------------------------------------------

TemplateCard::TemplateCard(const json::Value& templ, std::function<void()> onClick, QWidget* parent)
    : QWidget(parent), onClick_(std::move(onClick)) {
    setObjectName(QStringLiteral("templateCard"));
    // WA_Hover and StrongFocus give the card enter and leave events and keyboard focus, which
    // setHovered and keyPressEvent depend on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);

    const TemplateGenre genre = templateGenre(templ);
    iconName_ = genreIconName(genre.id);
    std::string_view name = templ["name"].str();
    // A template without a name is shown by its template_id.
    if (name.empty()) name = templ["template_id"].str();
    setAccessibleName(qs(name));
    setAccessibleDescription(qs(templ["description"].str()));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(size::space4, size::space4, size::space4, size::space4);
    column->setSpacing(size::space2);
    auto* top = new QHBoxLayout;
    top->setSpacing(size::space2);
    // Starts empty; the pixmap is set in showAppearance, in the current accent colour.
    icon_ = label(QString(), "genreIcon", this);
    icon_->setFixedSize(kGenreIcon, kGenreIcon);
    icon_->setAlignment(Qt::AlignCenter);
    top->addWidget(icon_);
    top->addStretch(1);
    QLabel* badge = label(qs(genre.label), "genreBadge", this);
    badge->setFixedHeight(20);
    top->addWidget(badge, 0, Qt::AlignTop);
    column->addLayout(top);
    column->addSpacing(size::space1);

    QLabel* title = label(qs(name), "cardName", this);
    title->setWordWrap(true);
    column->addWidget(title);
    QLabel* description = label(qs(templ["description"].str()), "cardDescription", this);
    description->setWordWrap(true);
    // Hidden when there is no description, so that it takes no space.
    description->setVisible(!templ["description"].str().empty());
    column->addWidget(description);
    column->addStretch(1);

    liftAnimation_ = new QVariantAnimation(this);
    liftAnimation_->setDuration(appearance::motion::durationMs);
    liftAnimation_->setEasingCurve(appearance::motionEasing());
    // Each animation step re-applies the grid layout at its current rectangle. That moves only
    // this card up or down, because a lift never changes row heights. It then repaints the grid so
    // the shadow follows.
    QObject::connect(liftAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        lift_ = v.toReal();
        if (QWidget* grid = parentWidget()) {
            if (grid->layout()) grid->layout()->setGeometry(grid->layout()->geometry());
            grid->update();
        }
    });
}

void TemplateCard::showAppearance(const appearance::AppearanceState& look) {
    const appearance::ColorSet colors = appearance::viewColors(look);
    // The icon is drawn at 18 px in the accent colour and at the screen's pixel ratio, so it stays
    // sharp.
    icon_->setPixmap(iconPixmap(iconName_, appearance::color(colors, ColorToken::Accent), 18, devicePixelRatioF()));
    update();
}

void TemplateCard::setHovered(bool hovered) {
    // Repeated enter or leave calls for the same state are ignored.
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    liftAnimation_->stop();
    // Starts from the current lift, so reversing midway continues smoothly, e.g. leaving at lift
    // 1.2 animates 1.2 → 0.
    liftAnimation_->setStartValue(lift_);
    liftAnimation_->setEndValue(qreal(hovered ? kLiftPx : 0));
    liftAnimation_->start();
    update();
}

void TemplateCard::click() {
    if (onClick_) onClick_();
}

void TemplateCard::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void TemplateCard::leaveEvent(QEvent* event) {
    setHovered(false);
    // Once leaveEvent has arrived, the pending press is dropped, so a later release does not
    // click.
    pressed_ = false;
    QWidget::leaveEvent(event);
}

void TemplateCard::mousePressEvent(QMouseEvent* event) {
    // Only a left press is recorded. The press is accepted so it does not travel on to the grid or
    // the scroll area.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void TemplateCard::mouseReleaseEvent(QMouseEvent* event) {
    // std::exchange clears the press whatever happens. A click needs a recorded left press and a
    // left release inside the card.
    const bool wasPressed = std::exchange(pressed_, false);
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) click();
}

void TemplateCard::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Return, Enter and Space act as a click. Other keys go to QWidget so that focus movement
    // keeps working.
    case Qt::Key_Space: click(); return;
    default: QWidget::keyPressEvent(event);
    }
}

void TemplateCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const appearance::ColorSet& colors = appearance::activeColors();
    // Inset by half a pixel so the hairline edge falls on pixel centres and is not cut at the
    // widget's border.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(appearance::color(colors, ColorToken::BgElevated));
    ColorToken edge = hovered_ ? ColorToken::Accent : ColorToken::BorderSoft;
    p.setPen(QPen(appearance::color(colors, edge), size::hairline));
    p.drawRoundedRect(box, size::radiusMd, size::radiusMd);
    // The 2 px focus ring is drawn 1 px inside, over the edge, without a fill.
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(appearance::color(colors, ColorToken::FocusRing), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), size::radiusMd, size::radiusMd);
    }
}

// ---- WelcomeScreen --------------------------------------------------------------------------

WelcomeScreen::WelcomeScreen(std::span<const json::Value> catalogue, WelcomeActions actions, QWidget* parent)
    : QScrollArea(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("welcomeScreen"));
    setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width and never scrolls sideways, so the card grids reflow
    // on resize.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(size::space6, size::space10, size::space6, size::space10);
    auto* content = new QWidget(page);
    // Beyond 880 px, the side margins of the centring row take up the extra width.
    content->setMaximumWidth(kContentMaxWidth);
    centre->addWidget(content);

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Hero block.
    mark_ = new BrandMark(96, content);
    column->addWidget(mark_, 0, Qt::AlignHCenter);
    column->addSpacing(size::space4);
    // Three runs, each in its own font; the last one is muted.
    auto* title = new TextRuns({{QStringLiteral("ORVIK QUILD "), appearance::latinDisplayFont(size::fsDisplay, QFont::ExtraBold)},
                                {QStringLiteral("手順書エディター"), appearance::japaneseFont(size::fsDisplay, QFont::Bold)},
                                {QStringLiteral(" v3"), appearance::monospaceFont(15), ColorToken::TextMuted}},
                               Qt::AlignHCenter, content);
    title->setObjectName(QStringLiteral("welcomeTitle"));
    column->addWidget(title);
    column->addSpacing(size::space2);
    auto* lead = new QLabel(QStringLiteral("新規にテンプレートから作成するか、既存の文書（.mld）/ プロジェクト（.mlproj）を開いてください。"
                                           "旧 .json も開けます。"),
                            content);
    lead->setObjectName(QStringLiteral("welcomeLead"));
    lead->setTextFormat(Qt::PlainText);
    lead->setWordWrap(true);
    lead->setAlignment(Qt::AlignHCenter);
    lead->setMaximumWidth(kLeadMaxWidth);
    // Centred by stretches, not by an alignment, so that the label wraps to the width it gets.
    auto* leadRow = new QHBoxLayout;
    leadRow->addStretch(1);
    // Stretch 100 against 1 lets the lead take nearly all the spare width, up to its 520 px cap.
    leadRow->addWidget(lead, 100);
    leadRow->addStretch(1);
    column->addLayout(leadRow);
    column->addSpacing(size::space5);

    auto* buttons = new QWidget(content);
    auto* flow = new FlowLayout(buttons, size::space2);
    // Creates a button inside the flow layout, setting the "variant" property only when one is
    // given. autoDefault is off so that Enter does not press a button that merely has focus.
    auto button = [&](const QString& text, const char* variant) {
        auto* b = new QPushButton(text, buttons);
        if (variant) b->setProperty("variant", QString::fromLatin1(variant));
        b->setIconSize(QSize(16, 16));
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        flow->addWidget(b);
        return b;
    };
    open_ = button(QStringLiteral("開く（文書 / プロジェクト）"), "accent");
    newProject_ = button(QStringLiteral("新規プロジェクト"), nullptr);
    gather_ = button(QStringLiteral("既存文書を取り込んでプロジェクト化"), nullptr);
    // Each button calls its action only when that action is set.
    QObject::connect(open_, &QPushButton::clicked, this, [this] { if (actions_.open) actions_.open(); });
    QObject::connect(newProject_, &QPushButton::clicked, this, [this] { if (actions_.newProject) actions_.newProject(); });
    QObject::connect(gather_, &QPushButton::clicked, this, [this] { if (actions_.gather) actions_.gather(); });
    // The template is asked first: the sheet's header is read by that template's field captions.
    importSheet_ = button(QStringLiteral("Excelから取り込み…"), nullptr);
    auto* templates = new QMenu(importSheet_);
    for (const json::Value& templ : catalogue)
        templates->addAction(qs(templ["name"].str()), this, [this, t = &templ] {
            if (actions_.importSheet) actions_.importSheet(*t);
        });
    importSheet_->setMenu(templates);
    // The "…" already says a choice follows; the drop arrow would sit apart from the text.
    importSheet_->setStyleSheet(QStringLiteral("QPushButton::menu-indicator { image: none; width: 0px; }"));
    column->addWidget(buttons);
    column->addSpacing(size::space10);

    // Template picker.
    bool firstSection = true;
    for (const TemplateSection& section : templateSections(catalogue)) {
        // Sections are separated by space6; no gap comes before the first one.
        if (!firstSection) column->addSpacing(size::space6);
        firstSection = false;
        QLabel* heading = new QLabel(qs(section.genre.label), content);
        heading->setObjectName(QStringLiteral("sectionHeading"));
        heading->setTextFormat(Qt::PlainText);
        column->addWidget(heading);
        column->addSpacing(size::space2);
        auto* grid = new CardGrid(content);
        for (const json::Value* templ : section.templates) {
            // This card, too, keeps a pointer into the catalogue and uses it when clicked.
            auto* card = new TemplateCard(*templ, [this, templ] {
                if (actions_.newDocument) actions_.newDocument(*templ);
            }, grid);
            grid->add(card);
            cards_.push_back(card);
        }
        column->addWidget(grid);
    }
    // When the viewport is taller than the content, the stretch keeps the content at the top.
    column->addStretch(1);
    setWidget(page);
}

void WelcomeScreen::showAppearance(const appearance::AppearanceState& look) {
    // shownLook_ starts empty, so the first call always applies; after that, a look equal to the
    // last one shown is skipped.
    if (shownLook_ == look) return;
    shownLook_ = look;
    const appearance::ColorSet colors = appearance::viewColors(look);
    mark_->setPalette(appearance::brandPalette(look.theme, look.surface));
    // The open button's icon uses OnAccent because it sits on the accent-coloured button; the
    // other icons take the text colour.
    open_->setIcon(icon("folder-open", appearance::color(colors, ColorToken::OnAccent), 16));
    const QColor text = appearance::color(colors, ColorToken::Text);
    newProject_->setIcon(icon("folder-plus", text, 16));
    gather_->setIcon(icon("folder-input", text, 16));
    importSheet_->setIcon(icon("file-spreadsheet", text, 16));
    for (TemplateCard* card : cards_) card->showAppearance(look);
}

}  // namespace quild::shell::views
