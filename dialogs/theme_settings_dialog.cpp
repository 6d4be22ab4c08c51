/*
 * Builds the appearance dialog from four segmented rows, each mapped to an array of store values
 * in the same order as its labels. A press looks up the value at the pressed index and writes it
 * to the appearance store. The store subscription then re-highlights every row from the new state,
 * and the constructor does the same once for the state at opening. The frame has only a close
 * button, whose request goes to onClose when one is given.
 */
#include "dialogs/theme_settings_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/segmented_control.h"
#include "appearance/design_tokens.h"
#include "appearance/qt_text.h"

namespace quild::dialogs {

namespace ap = quild::appearance;

namespace {

// A fixed label width so that the four controls start at the same horizontal position.
constexpr int kRowLabelWidth = 88;
constexpr int kMinContentWidth = 360;

const QString kHint = QStringLiteral(
    "既定はデザイン重視（ダーク＋デザイン明＋用紙 on）。「用紙ページ」は設計書系の項目を開いた "
    "ときの章の見た目に作用します。「本文幅」は設計書系の文書表示領域の最大幅（大＝広め・大きな表が "
    "収まりやすい／小＝読みやすさ重視）を切り替えます。");

// The choices of each row, in the order they stand, with the value each one stores.
constexpr std::array<ap::Theme, 2> kThemes = {ap::Theme::Dark, ap::Theme::Light};
// surfaceLabels() is built from this same array, so label i always names kSurfaces[i].
constexpr std::array<ap::Surface, 4> kSurfaces = {ap::Surface::Carbon, ap::Surface::Graphite,
                                                  ap::Surface::Slate, ap::Surface::Pewter};
// Index 0 of each array matches the first label of its row in the constructor, so these orders and
// those label lists must change together.
constexpr std::array<ap::Paper, 2> kPapers = {ap::Paper::On, ap::Paper::Off};
constexpr std::array<ap::DocWidth, 2> kWidths = {ap::DocWidth::Wide, ap::DocWidth::Narrow};

template <class E, std::size_t N>
int indexOf(const std::array<E, N>& values, E value) {
    for (std::size_t i = 0; i < N; ++i)
        if (values[i] == value) return int(i);
    return -1;
}

QStringList surfaceLabels() {
    QStringList labels;
    for (ap::Surface s : kSurfaces) labels << qs(ap::surfaceDisplayName(s));
    return labels;
}

// hasSubmit stays false, so the frame has neither a submit button nor Ctrl+Enter.
ModalFrameOptions frameOptions() {
    ModalFrameOptions options;
    options.title = QStringLiteral("表示設定（テーマ）");
    options.closeLabel = QStringLiteral("閉じる");
    return options;
}

}  // namespace

ThemeSettingsDialog::ThemeSettingsDialog(QWidget* host, ap::AppearanceStore& store, std::function<void()> onClose)
    : ModalFrame(host, frameOptions()), store_(store) {
    // Without onClose, nothing here answers closeRequested.
    if (onClose) connect(this, &ModalFrame::closeRequested, this, [onClose = std::move(onClose)] { onClose(); });

    QWidget* content = body();
    content->setMinimumWidth(kMinContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ap::size::space4);

    // Row i of this table becomes rows_[i], so its order must follow the Row enum.
    const std::array<std::pair<QString, QStringList>, kRows> rows = {{
        {QStringLiteral("テーマ"), {QStringLiteral("ダーク"), QStringLiteral("ライト")}},
        {QStringLiteral("サーフェス"), surfaceLabels()},
        {QStringLiteral("用紙ページ"), {QStringLiteral("章内=用紙"), QStringLiteral("章内=面")}},
        {QStringLiteral("本文幅"), {QStringLiteral("大（広め）"), QStringLiteral("小（読みやすさ）")}},
    }};
    for (int r = 0; r < kRows; ++r) {
        auto* line = new QHBoxLayout;
        line->setSpacing(ap::size::space2);
        auto* label = new QLabel(rows[r].first, content);
        label->setProperty("textRole", QStringLiteral("rowLabel"));
        label->setFixedWidth(kRowLabelWidth);
        line->addWidget(label);
        rows_[r] = new SegmentedControl(rows[r].second, content);
        rows_[r]->setAccessibleName(rows[r].first);
        label->setBuddy(rows_[r]);
        line->addWidget(rows_[r]);
        line->addStretch(1);
        column->addLayout(line);
    }

    auto* hint = new QLabel(kHint, content);
    hint->setProperty("textRole", QStringLiteral("caption"));
    hint->setWordWrap(true);
    column->addWidget(hint);

    // Each press applies and stores its value at once; what is highlighted follows the store.
    connect(rows_[ThemeRow], &SegmentedControl::picked, this, [this](int i) { store_.setTheme(kThemes[i]); });
    connect(rows_[SurfaceRow], &SegmentedControl::picked, this, [this](int i) { store_.setSurface(kSurfaces[i]); });
    connect(rows_[PaperRow], &SegmentedControl::picked, this, [this](int i) { store_.setPaper(kPapers[i]); });
    connect(rows_[DocWidthRow], &SegmentedControl::picked, this, [this](int i) { store_.setDocWidth(kWidths[i]); });
    // Only the new state is used; the previous state passed first is ignored.
    subscription_ = store_.subscribe([this](const ap::AppearanceState&, const ap::AppearanceState& now) { showState(now); });
    // Sets the highlight for the state at the moment the dialog opens.
    showState(store_.state());
}

void ThemeSettingsDialog::showState(const ap::AppearanceState& state) {
    rows_[ThemeRow]->setCurrent(indexOf(kThemes, state.theme));
    rows_[SurfaceRow]->setCurrent(indexOf(kSurfaces, state.surface));
    rows_[PaperRow]->setCurrent(indexOf(kPapers, state.paper));
    rows_[DocWidthRow]->setCurrent(indexOf(kWidths, state.docWidth));
}

}  // namespace quild::dialogs
