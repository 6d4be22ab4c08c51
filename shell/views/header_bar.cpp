#include "shell/views/header_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "appearance/qt_text.h"
#include "appearance/qt_theme.h"
#include "shell/file_lifecycle.h"
#include "shell/views/brand_mark.h"
#include "shell/views/icons.h"
#include "shell/views/text_runs.h"

namespace quild::shell::views {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

constexpr int kHeight = 44;
constexpr int kToolIcon = 16;
constexpr int kDot = 7;
// The トレース menu's own icon: the views it holds follow the links.
constexpr const char* kTraceIcon = "link";

std::size_t slot(HeaderAction a) { return static_cast<std::size_t>(a); }

// 1 × 20 px in the border colour, 8 px clear on both sides, 4 px once the header is tight.
void setSeparatorTight(QWidget* holder, bool tight) {
    const int clear = tight ? size::space1 : size::space2;
    holder->layout()->setContentsMargins(clear, 0, clear, 0);
    holder->setFixedWidth(1 + 2 * clear);
}

QWidget* separator(QWidget* parent, QHBoxLayout* row) {
    auto* holder = new QWidget(parent);
    auto* inner = new QHBoxLayout(holder);
    auto* line = new QFrame(holder);
    line->setObjectName(QStringLiteral("toolbarSeparator"));
    line->setFixedSize(1, 20);
    inner->addWidget(line);
    setSeparatorTight(holder, false);
    row->addWidget(holder);
    return holder;
}

// Sizes of the toolbar buttons (the style sheet's padding and border, the icon and its gap).
constexpr int kFileButtonHeight = 30;
constexpr int kPadLeft = 6, kPadRight = 8, kIconGap = 4;

// A toolbar button measured from its own label, so that it is never squeezed below it; without
// its label (a narrow window) it is a square icon.
class FileButton : public QToolButton {
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override {
        ensurePolished();
        const int frame = 2 * size::hairline;
        if (toolButtonStyle() == Qt::ToolButtonIconOnly) return {kFileButtonHeight, kFileButtonHeight};
        const int label = fontMetrics().horizontalAdvance(text());
        return {frame + kPadLeft + iconSize().width() + kIconGap + label + kPadRight, kFileButtonHeight};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The style sheet gives the button a small explicit minimum width, which the row's layout
    // would take over the hint and squeeze the label: the minimum is held at the label's width
    // whenever the style is applied or the label comes or goes.
    void holdWidth() { setMinimumWidth(sizeHint().width()); }

protected:
    bool event(QEvent* event) override {
        const bool handled = QToolButton::event(event);
        if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange ||
            event->type() == QEvent::FontChange)
            holdWidth();
        return handled;
    }
};

// The file name, shortened with an ellipsis when the header runs out of room and nothing else can
// give way; text() and the hover text keep it whole.
class FileNameLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override {
        const int whole = QLabel::sizeHint().width();
        const int shortest = fontMetrics().horizontalAdvance(QStringLiteral("……")) * 3;
        return {shortenable_ ? std::min(whole, shortest) : whole, QLabel::minimumSizeHint().height()};
    }
    void setShortenable(bool shortenable) {
        if (shortenable_ == shortenable) return;
        shortenable_ = shortenable;
        updateGeometry();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        const QRect r = contentsRect();
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width()));
    }

private:
    bool shortenable_ = false;
};

// The least width a row of widgets needs, measured from the widgets themselves: the layouts keep
// their last answers until they next run, and this is asked before that. `nested` is a widget
// of the row whose own row is measured the same way.
int rowWidth(const QBoxLayout* row, const QWidget* owner, const QWidget* nested = nullptr) {
    const QMargins m = row->contentsMargins();
    int width = m.left() + m.right();
    int shown = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* item = row->itemAt(i);
        QWidget* w = item->widget();
        // A hidden widget that keeps its room (the unsaved mark) counts.
        if (w && !w->isVisibleTo(owner) && !w->sizePolicy().retainSizeWhenHidden()) continue;
        if (w && w == nested)
            width += rowWidth(static_cast<const QBoxLayout*>(w->layout()), w);
        else if (w)
            width += std::max(w->minimumSizeHint().width(), w->minimumWidth());
        else
            width += item->minimumSize().width();
        if (shown++ && !item->spacerItem()) width += row->spacing();
    }
    return width;
}

// The 7 px accent dot that says "unsaved changes".
class DirtyDot : public QWidget {
public:
    explicit DirtyDot(QWidget* parent) : QWidget(parent) {
        setFixedSize(kDot, kDot);
        setToolTip(QStringLiteral("未保存の変更があります"));
        setAccessibleName(QStringLiteral("未保存"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(appearance::color(appearance::activeColors(), ColorToken::Accent));
        p.drawEllipse(QRectF(rect()));
    }
};

}  // namespace

HeaderBar::HeaderBar(std::function<void(HeaderAction)> onAction, QWidget* parent)
    : QFrame(parent), onAction_(std::move(onAction)) {
    setObjectName(QStringLiteral("headerBar"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(size::space3, 0, size::space3, size::hairline);
    row->setSpacing(size::space3);

    mark_ = new HeaderMark(this);
    row->addWidget(mark_);
    wordMark_ = new TextRuns({}, Qt::AlignLeft, this);
    wordMark_->setObjectName(QStringLiteral("wordMark"));
    showWordMark(true);
    row->addWidget(wordMark_);

    // One flat row, so that its width can be measured at once when the labels come and go.
    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("fileToolbar"));
    auto* bar = new QHBoxLayout(toolbar_);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(size::space1);
    auto add = [&](HeaderAction a, const char* label, const char* tip, const char* icon, bool accent = false) {
        bar->addWidget(addFileButton(a, QString::fromUtf8(label), QString::fromUtf8(tip), icon, accent));
    };
    add(HeaderAction::New, "新規", "新規（ようこそ画面へ）", "file-plus");
    add(HeaderAction::Open, "開く", "開く", "folder-open");
    // In the accent colour only while there is something to save (see showDirty).
    add(HeaderAction::Save, "保存", "上書き保存", "save");
    // Its own icon: once the labels are shed, the two saves must still tell apart.
    add(HeaderAction::SaveAs, "別名保存", "名前を付けて保存", "save-as");
    separators_.push_back(separator(toolbar_, bar));
    bar->addWidget(addHistoryButton(HeaderAction::Undo, QStringLiteral("元に戻す"),
                                    QStringLiteral("元に戻す (Ctrl+Z)"), "undo-2"));
    bar->addWidget(addHistoryButton(HeaderAction::Redo, QStringLiteral("やり直し"),
                                    QStringLiteral("やり直し (Ctrl+Shift+Z)"), "redo-2"));
    separators_.push_back(separator(toolbar_, bar));
    add(HeaderAction::DocInfo, "文書情報", "文書情報", "info");
    add(HeaderAction::Labels, "ラベル", "ラベル設定", "tag");
    // The project group brings its own separator: without a project both are gone.
    projectSeparator_ = separators_.emplace_back(separator(toolbar_, bar));
    bar->addWidget(addTraceMenu());
    separators_.push_back(separator(toolbar_, bar));
    add(HeaderAction::ExportWord, "Word出力", "Word 出力", "file-down", true);
    add(HeaderAction::ExportExcel, "Excel出力", "Excel 出力（.xlsx）", "file-spreadsheet");
    add(HeaderAction::Compare, "比較…", "保存済みのファイルや別のファイルと比較", "git-compare");

    bar->addSpacing(size::space2);
    fileName_ = new FileNameLabel(toolbar_);
    fileName_->setObjectName(QStringLiteral("fileName"));
    fileName_->setTextFormat(Qt::PlainText);
    bar->addWidget(fileName_);
    dirtyDot_ = new DirtyDot(toolbar_);
    QSizePolicy keepsRoom = dirtyDot_->sizePolicy();
    keepsRoom.setRetainSizeWhenHidden(true);
    dirtyDot_->setSizePolicy(keepsRoom);
    bar->addWidget(dirtyDot_);
    row->addWidget(toolbar_);

    row->addStretch(1);

    row->addWidget(addToolButton(HeaderAction::ThemeSettings, QStringLiteral("表示設定（テーマ）"), "palette"));
    row->addWidget(addToolButton(HeaderAction::ToggleTheme, QString(), "sun"));
    QToolButton* help = addToolButton(HeaderAction::Help, QStringLiteral("ヘルプ"), "circle-help");
    help->setAccessibleName(QStringLiteral("ヘルプを開く"));
    row->addWidget(help);

    toolbar_->hide();
    dirtyDot_->hide();
}

QToolButton* HeaderBar::addFileButton(HeaderAction action, const QString& label, const QString& tip,
                                      const char* icon, bool accent) {
    QToolButton* button = registerButton(new FileButton(this), action, QStringLiteral("file"), tip, icon);
    if (accent) button->setProperty("accent", true);
    button->setText(label);
    button->setAccessibleName(label);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

QToolButton* HeaderBar::addHistoryButton(HeaderAction action, const QString& label, const QString& tip,
                                         const char* icon) {
    QToolButton* button = registerButton(new FileButton(this), action, QStringLiteral("file"), tip, icon);
    button->setAccessibleName(label);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setProperty("compact", true);
    button->setEnabled(false);
    return button;
}

QToolButton* HeaderBar::addToolButton(HeaderAction action, const QString& label, const char* icon) {
    QToolButton* button = registerButton(new QToolButton(this), action, QStringLiteral("tool"), label, icon);
    button->setAccessibleName(label);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

namespace {

// What every header button shares: its style role, hover text, icon size, focus and pointer.
void prepareButton(QToolButton* button, const QString& role, const QString& tip) {
    button->setProperty("role", role);
    button->setToolTip(tip);
    button->setIconSize(QSize(kToolIcon, kToolIcon));
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
}

}  // namespace

QToolButton* HeaderBar::registerButton(QToolButton* button, HeaderAction action, const QString& role,
                                       const QString& tip, const char* icon) {
    prepareButton(button, role, tip);
    QObject::connect(button, &QToolButton::clicked, this, [this, action] { onAction_(action); });
    buttons_[slot(action)] = button;
    iconNames_[slot(action)] = icon;
    return button;
}

// The three project views behind one named button: the project's commands read as one group, and
// the row keeps room enough for the file name in a window of 900 px. Tab reaches the button, Space
// opens the menu, the arrows and Enter choose.
QToolButton* HeaderBar::addTraceMenu() {
    auto* button = new FileButton(this);
    prepareButton(button, QStringLiteral("file"), QStringLiteral("トレース（リンク編集・影響一覧・トレース表）"));
    // The chevron is part of the label: the style's own indicator would sit over the text.
    button->setText(QStringLiteral("トレース ▾"));
    button->setAccessibleName(QStringLiteral("トレース"));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    traceMenu_ = new QMenu(button);
    traceMenu_->setObjectName(QStringLiteral("traceMenu"));
    auto entry = [this](HeaderAction action, const QString& label, const char* icon) {
        QAction* chosen = traceMenu_->addAction(label);
        QObject::connect(chosen, &QAction::triggered, this, [this, action] { onAction_(action); });
        menuActions_[slot(action)] = chosen;
        iconNames_[slot(action)] = icon;
    };
    entry(HeaderAction::LinkEditor, QStringLiteral("リンク編集（要件↔基本↔詳細）"), "link");
    entry(HeaderAction::ImpactView, QStringLiteral("影響一覧（依存チェック）"), "arrow-left-right");
    entry(HeaderAction::TraceMatrix, QStringLiteral("トレース表（要件→基本設計→詳細設計）"), "table");
    button->setMenu(traceMenu_);
    traceButton_ = button;
    return button;
}

QToolButton* HeaderBar::button(HeaderAction action) const { return buttons_[slot(action)]; }

QAction* HeaderBar::menuAction(HeaderAction action) const { return menuActions_[slot(action)]; }

void HeaderBar::showState(const DocumentState& documents) {
    // Everything that changes the toolbar's width is settled first, then the labels are fitted
    // once to the final row.
    bool refit = false;
    const bool hasDocument = documents.hasDocument();
    if (shownDocument_ != hasDocument) {
        toolbar_->setVisible(hasDocument);
        shownDocument_ = hasDocument;
        refit = true;
    }
    const bool hasProject = documents.hasProject();
    if (shownProject_ != hasProject) {
        traceButton_->setVisible(hasProject);
        // The project views open only over a project.
        for (QAction* entry : traceMenu_->actions()) entry->setEnabled(hasProject);
        projectSeparator_->setVisible(hasProject);
        shownProject_ = hasProject;
        refit = true;
    }
    if (!pathShown_ || shownPath_ != documents.filePath) {
        if (documents.filePath) {
            fileName_->setText(qs(fileNameOf(*documents.filePath)));
            fileName_->setToolTip(qs(*documents.filePath));
        } else {
            fileName_->setText(QStringLiteral("（未保存）"));
            fileName_->setToolTip(QStringLiteral("未保存"));
        }
        shownPath_ = documents.filePath;
        pathShown_ = true;
        refit = true;
    }
    if (shownDirty_ != documents.dirty()) {
        showDirty(documents.dirty());
        shownDirty_ = documents.dirty();
    }
    if (shownUndo_ != documents.canUndo()) {
        button(HeaderAction::Undo)->setEnabled(documents.canUndo());
        shownUndo_ = documents.canUndo();
    }
    if (shownRedo_ != documents.canRedo()) {
        button(HeaderAction::Redo)->setEnabled(documents.canRedo());
        shownRedo_ = documents.canRedo();
    }
    if (refit) fitToolbar();
}

// The dot keeps its room while hidden, so the row does not reflow when changes come and go.
void HeaderBar::showDirty(bool dirty) {
    dirtyDot_->setVisible(dirty);
    QToolButton* save = button(HeaderAction::Save);
    save->setProperty("accent", dirty);
    save->style()->unpolish(save);
    save->style()->polish(save);
    recolourIcons();
}

void HeaderBar::showPendingEdit(bool pending) {
    const bool mark = pending || shownDirty_.value_or(false);
    if (dirtyDot_->isHidden() == mark) showDirty(mark);
    // Undo takes back the typing once it is committed, as a step of its own.
    button(HeaderAction::Undo)->setEnabled(pending || shownUndo_.value_or(false));
}

void HeaderBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    fitToolbar();
}

int HeaderBar::neededWidth() const { return rowWidth(static_cast<const QBoxLayout*>(layout()), this, toolbar_); }

namespace {

// What a narrowing header gives up, in this order: the word mark's Japanese part, the whole word
// mark, then the labels of the least used commands first, then the file name is shortened, then
// it goes (the window title and the hover text still name the file). Excel出力, the least used,
// gives its label up first, then 比較…; Word出力 keeps its label (and its accent colour
// throughout) until only the separators' room and the file name could give way, so that the file
// being edited is named whole in a window of 900 px; 保存 keeps its label until nothing else is
// left, and loses it only when even the icons would not fit otherwise.
enum class Shed { JapaneseWordMark, WordMark, Label, TraceLabel, TightSeparators, ShortFileName, FileName };
struct Step {
    Shed what;
    std::vector<HeaderAction> labels = {};
};

// A button with its label beside the icon, or a square icon whose hover text names it.
void showLabel(QToolButton* b, bool labelled) {
    const Qt::ToolButtonStyle wanted = labelled ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly;
    if (b->toolButtonStyle() == wanted) return;
    b->setToolButtonStyle(wanted);
    // The square form has no side padding; the style sheet picks it by this property.
    b->setProperty("compact", !labelled);
    b->style()->unpolish(b);
    b->style()->polish(b);
    static_cast<FileButton*>(b)->holdWidth();
    b->updateGeometry();
}
const std::vector<Step>& shedding() {
    static const std::vector<Step> steps = {
        {Shed::JapaneseWordMark},
        {Shed::WordMark},
        {Shed::Label, {HeaderAction::ExportExcel}},
        {Shed::Label, {HeaderAction::Compare}},
        {Shed::Label, {HeaderAction::Labels}},
        {Shed::Label, {HeaderAction::DocInfo}},
        {Shed::TraceLabel},
        {Shed::Label, {HeaderAction::New}},
        {Shed::Label, {HeaderAction::Open}},
        {Shed::Label, {HeaderAction::SaveAs}},
        {Shed::Label, {HeaderAction::ExportWord}},
        {Shed::TightSeparators},
        {Shed::ShortFileName},
        {Shed::FileName},
        {Shed::Label, {HeaderAction::Save}},
    };
    return steps;
}

}  // namespace

void HeaderBar::fitToolbar() {
    // Shed step by step until the row fits; the hover texts and the names read out stay.
    auto apply = [this](std::size_t taken) {
        bool japanese = true, wordMark = true, fileName = true, wholeFileName = true, traceLabel = true;
        bool tight = false;
        std::array<bool, kHeaderActionCount> labelled{};
        labelled.fill(true);
        for (std::size_t i = 0; i < taken; ++i) {
            const Step& step = shedding()[i];
            if (step.what == Shed::JapaneseWordMark) japanese = false;
            if (step.what == Shed::WordMark) wordMark = false;
            if (step.what == Shed::TraceLabel) traceLabel = false;
            if (step.what == Shed::TightSeparators) tight = true;
            if (step.what == Shed::ShortFileName) wholeFileName = false;
            if (step.what == Shed::FileName) fileName = false;
            for (HeaderAction a : step.labels) labelled[slot(a)] = false;
        }
        for (std::size_t i = 0; i <= slot(HeaderAction::Compare); ++i)
            if (buttons_[i]) showLabel(buttons_[i], labelled[i]);
        showLabel(traceButton_, traceLabel);
        for (QWidget* holder : separators_) setSeparatorTight(holder, tight);
        showWordMark(japanese);
        wordMark_->setVisible(wordMark);
        static_cast<FileNameLabel*>(fileName_)->setShortenable(!wholeFileName);
        fileName_->setVisible(fileName);
    };
    std::size_t taken = 0;
    if (toolbar_->isVisibleTo(this)) {
        for (; taken < shedding().size(); ++taken) {
            apply(taken);
            if (neededWidth() <= width()) break;
        }
    }
    apply(taken);
}

void HeaderBar::showWordMark(bool withJapanese) {
    if (wordMarkJapanese_ == withJapanese) return;
    wordMarkJapanese_ = withJapanese;
    std::vector<TextRun> runs = {{QStringLiteral("ORVIK QUILD "), appearance::latinDisplayFont(14, QFont::Bold)}};
    if (withJapanese) runs.push_back({QStringLiteral("手順書エディター"), appearance::japaneseFont(14, QFont::DemiBold)});
    else runs.front().text = QStringLiteral("ORVIK QUILD");
    wordMark_->setRuns(std::move(runs));
}

void HeaderBar::showAppearance(const appearance::AppearanceState& look) {
    if (shownLook_ == look) return;
    const bool themeChanged = !shownLook_ || shownLook_->theme != look.theme;
    shownLook_ = look;

    if (themeChanged) {
        const bool dark = look.theme == appearance::Theme::Dark;
        QString label = dark ? QStringLiteral("ライトテーマに切替") : QStringLiteral("ダークテーマに切替");
        QToolButton* toggle = button(HeaderAction::ToggleTheme);
        toggle->setToolTip(label);
        toggle->setAccessibleName(label);
        iconNames_[slot(HeaderAction::ToggleTheme)] = dark ? "sun" : "moon";
    }

    const appearance::ColorSet colors = appearance::viewColors(look);
    const QColor text = appearance::color(colors, ColorToken::Text);
    mark_->setColors({text, appearance::toQColor(appearance::iconBrandPalette().flame),
                      appearance::color(colors, ColorToken::OnAccent)});
    wordMark_->update();
    recolourIcons();
}

void HeaderBar::recolourIcons() {
    if (!shownLook_) return;
    const appearance::ColorSet colors = appearance::viewColors(*shownLook_);
    const QColor muted = appearance::color(colors, ColorToken::TextMuted);
    const QColor accentInk = appearance::color(colors, ColorToken::AccentInk);
    const QColor faint = appearance::color(colors, ColorToken::TextFaint);
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (!buttons_[i]) continue;
        const bool accent = buttons_[i]->property("accent").toBool();
        QIcon drawn = icon(iconNames_[i], accent ? accentInk : muted, kToolIcon);
        // A command that cannot run now (nothing to undo) shows its icon faint.
        drawn.addPixmap(iconPixmap(iconNames_[i], faint, kToolIcon, devicePixelRatioF()), QIcon::Disabled);
        buttons_[i]->setIcon(drawn);
    }
    for (std::size_t i = 0; i < menuActions_.size(); ++i)
        if (menuActions_[i]) menuActions_[i]->setIcon(icon(iconNames_[i], muted, kToolIcon));
    traceButton_->setIcon(icon(kTraceIcon, muted, kToolIcon));
}

}  // namespace quild::shell::views
