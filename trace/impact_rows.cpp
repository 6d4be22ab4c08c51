/*
 * Shows the records an impact analysis reached, one row per entry of ImpactResult::affected, as a
 * views::RowList that only has widgets for rows near the view. All rows form one run with a fixed
 * pitch. makeRowWidget builds each row's two buttons and records them in buttons_, and bindRow
 * fills a frame for a given position. Clicks, focus and test lookups map a frame back to its
 * position through shownKey. ImpactJumpButton paints the row's reference, slot pill, number,
 * label, suspect mark and path itself, eliding each piece to the room left.
 * reachedOverSuspectLinks computes the per-row suspect flags that setResult takes with the result.
 */
#include "trace/impact_rows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

#include "appearance/qt_text.h"
#include "appearance/qt_theme.h"
#include "core/operations/operations.h"
#include "core/project/project.h"
#include "core/trace/current_fingerprints.h"
#include "core/trace/impact_issues.h"
#include "shell/views/icons.h"
#include "trace/trace_view_parts.h"
#include "views/view_support.h"

namespace quild::trace {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

// Caps on piece widths in the jump button: the label gets at most 240 px, while the reference,
// number and suspect mark get 120 px each.
constexpr int kLabelMax = 240;
constexpr int kJumpIcon = 14;
constexpr int kIssueIcon = 14;

}  // namespace

// The main button of a row: its pieces drawn in their own fonts and colours on the button's panel.
class ImpactJumpButton : public QPushButton {
public:
    // The hint tooltip set here is replaced by the rich one on the first setRow.
    explicit ImpactJumpButton(QWidget* parent) : QPushButton(parent) {
        setObjectName(QStringLiteral("impactJump"));
        setToolTip(kJumpHint);
        setAutoDefault(false);
        views::asViewButton(this);
    }

    // `wholePath`: the path as the tooltip gives it, since the row cuts it to its width.
    void setRow(const QString& ref, const QString& slot, const QString& no, const QString& label, const QString& path,
                const QString& wholePath, bool suspect) {
        // Stores the pieces that paintEvent draws; nothing is measured until the next paint.
        suspect_ = suspect;
        ref_ = ref;
        slot_ = slot;
        no_ = no;
        label_ = label;
        path_ = path;
        // The accessible name joins all pieces with spaces and adds the suspect mark when flagged.
        setAccessibleName(ref + QLatin1Char(' ') + slot + QLatin1Char(' ') + no + QLatin1Char(' ') + label +
                          (suspect ? QLatin1Char(' ') + kSuspectMark : QString()));
        // The description carries the whole path, since the painted path may be elided.
        setAccessibleDescription(wholePath);
        // Rich text, so that a long path wraps in the tooltip instead of running off the screen.
        setToolTip(QStringLiteral("<qt>") + kJumpHint.toHtmlEscaped() + QStringLiteral("<br>経路: ") +
                   wholePath.toHtmlEscaped() + QStringLiteral("</qt>"));
        update();
    }

    static inline const QString kJumpHint = QStringLiteral("クリックでこのレコードへ移動");
    static inline const QString kSuspectMark = QStringLiteral("要確認");
    void setColors(const appearance::ColorSet& colors) {
        colors_ = colors;
        // The pixmap is rendered at the device pixel ratio and rebuilt on each colour change, so
        // it follows the theme.
        jumpIcon_ = shell::views::iconPixmap("arrow-up-right", appearance::color(colors, ColorToken::TextMuted),
                                             kJumpIcon, devicePixelRatioF());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The style draws only the button panel: text and icon are cleared, and the pieces are
        // painted on top.
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        option.icon = QIcon();
        p.drawControl(QStyle::CE_PushButton, option);
        p.setRenderHint(QPainter::Antialiasing);

        // Content box inset by space3 on both sides.
        const QRect box = rect().adjusted(size::space3, 0, -size::space3, 0);
        int x = box.left();
        // Pieces stop short of the jump icon and its gap.
        const int right = box.right() - kJumpIcon - size::space2;
        // Each piece is skipped once x has reached right, or when its text is empty. Its room is
        // the smaller of its cap and what is left, and x then moves on by the drawn width plus
        // space2. For example, x = 12, right = 300 and a 60 px reference leave x at 72 + space2.
        auto piece = [&](const QString& text, const QFont& font, ColorToken ink, int maxWidth) {
            if (x >= right || text.isEmpty()) return;
            const QFontMetrics metrics(font);
            const int room = std::min(maxWidth, right - x);
            const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
            p.setFont(font);
            p.setPen(appearance::color(colors_, ink));
            p.drawText(QRect(x, box.top(), room, box.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
            x += metrics.horizontalAdvance(shown) + size::space2;
        };

        // Pieces are drawn in a fixed order; a later piece gets only the room the earlier ones
        // left.
        piece(ref_, appearance::monospaceFont(size::fsSm, QFont::DemiBold), ColorToken::AccentInk, 120);
        // The slot as a small pill.
        if (!slot_.isEmpty() && x < right) {
            const QFont pillFont = appearance::japaneseFont(size::fsXs, QFont::Bold);
            const QFontMetrics metrics(pillFont);
            const int width = metrics.horizontalAdvance(slot_) + 2 * size::space2;
            // 18 px tall and centred vertically; the radius of 9 gives it round ends.
            const QRectF pill(x, height() / 2.0 - 9, width, 18);
            p.setPen(QPen(appearance::color(colors_, ColorToken::BorderSoft), 1));
            p.setBrush(appearance::color(colors_, ColorToken::BgSunken));
            p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
            p.setFont(pillFont);
            p.setPen(appearance::color(colors_, ColorToken::TextMuted));
            p.drawText(pill, Qt::AlignCenter, slot_);
            x += width + size::space2;
        }
        piece(no_, appearance::monospaceFont(size::fsSm), ColorToken::TextMuted, 120);
        piece(label_, font(), ColorToken::Text, kLabelMax);
        if (suspect_) piece(kSuspectMark, appearance::japaneseFont(size::fsXs, QFont::Bold), ColorToken::Warn, 120);
        QFont small = font();
        small.setPixelSize(static_cast<int>(size::fsSm));
        // The path comes last with an effectively unlimited cap, so it takes all the remaining
        // room.
        piece(path_, small, ColorToken::TextMuted, 100000);
        // The jump icon is drawn at the right edge whatever room the pieces used.
        if (!jumpIcon_.isNull())
            p.drawPixmap(QPoint(box.right() - kJumpIcon, (height() - kJumpIcon) / 2), jumpIcon_);
    }

private:
    QString ref_, slot_, no_, label_, path_;
    bool suspect_ = false;
    // Starts with the active colours so a button paints correctly before setColors is called.
    appearance::ColorSet colors_ = appearance::activeColors();
    QPixmap jumpIcon_;
};

ImpactRows::ImpactRows(Callbacks callbacks, QWidget* parent)
    : views::RowList(parent), callbacks_(std::move(callbacks)), colors_(appearance::activeColors()) {
    setObjectName(QStringLiteral("impactRows"));
    // The list itself never takes focus; the row buttons do.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setObjectName(QStringLiteral("impactRowsContent"));
    // One scroll step moves by one row pitch.
    verticalScrollBar()->setSingleStep(kPitch);
    // One row beyond each edge has its widgets, so that Tab always finds the next row's buttons.
    setOverscan(1);
}

// No result means no rows.
std::size_t ImpactRows::rowCount() const { return result_ ? result_->affected.size() : 0; }

// For each affected record, takes the record it was reached from (the origin or another affected
// record) and reads the link stamp the item holds for that record's rid. The row is suspect when
// the stamp and the current fingerprint both exist and differ; for example stamp 7 against current
// 9 gives true. An item without stamps, with no stamp for that rid, or whose upstream rid has no
// current fingerprint stays false.
std::vector<bool> reachedOverSuspectLinks(const json::Value& project, const ImpactResult& result) {
    std::vector<bool> out(result.affected.size(), false);
    // Without an origin every flag stays false.
    if (!result.origin) return out;
    const UpstreamFingerprints& current = openProjectFingerprints(project);
    for (std::size_t position = 0; position < result.affected.size(); ++position) {
        const RecordRef& record = result.affected[position];
        const json::Value* item = itemAt(projectSlotDocument(project, slotKeyName(record.docKey)), record.at);
        if (!item || !item->has(kLinkStampsKey)) continue;
        // Either kFromOrigin or an index into affected.
        const std::size_t from = result.reachedFrom[position];
        const std::string& upstreamRid =
            from == ImpactResult::kFromOrigin ? result.origin->rid : result.affected[from].rid;
        const std::optional<std::uint64_t> stamp = linkStamp(*item, upstreamRid);
        const std::optional<std::uint64_t> now = stamp ? current.find(upstreamRid) : std::nullopt;
        // Both values must be present for the row to be marked.
        out[position] = now && *now != *stamp;
    }
    return out;
}

// Only the pointer is kept, so the result must stay alive until it is replaced. Existing row
// widgets are rebound first, then the run layout and placement are redone for the new row count.
void ImpactRows::setResult(const ImpactResult* result, std::vector<bool> suspect) {
    result_ = result;
    suspect_ = std::move(suspect);
    // Row widgets already made for earlier positions are refilled from the new result.
    rebindAll();
    updateRuns();
    placeRows();
}

void ImpactRows::setColors(const appearance::ColorSet& colors) {
    colors_ = colors;
    for (const auto& [frame, row] : buttons_) {
        // Updates the rows that already exist; rows made later take colors_ in makeRowWidget.
        row.jump->setColors(colors_);
        row.issue->setIcon(shell::views::icon("list-plus", appearance::color(colors_, ColorToken::TextMuted), kIssueIcon));
    }
}

void ImpactRows::updateRuns() {
    const std::size_t count = rowCount();
    std::vector<Run> runs;
    // One run starting at y 0: the row at position i sits at i × kPitch with height kRowHeight.
    // The total height is count × kPitch, so 10 rows take 10 pitches. An empty result gives no
    // runs and zero height.
    if (count) runs.push_back({.key = {0, 0, 0}, .y = 0, .height = kRowHeight, .count = count, .pitch = kPitch});
    setRuns(std::move(runs), static_cast<int>(count) * kPitch);
}

// After a resize the runs are rebuilt and the rows placed again for the new viewport.
void ImpactRows::resizeEvent(QResizeEvent* event) {
    views::RowList::resizeEvent(event);
    updateRuns();
    placeRows();
}

std::optional<std::size_t> ImpactRows::positionOf(const QWidget* frame) const {
    const auto key = shownKey(frame);
    // The key's third component is the row's position, the same one rowAt uses in the key {0, 0,
    // position}.
    return key ? std::optional<std::size_t>((*key)[2]) : std::nullopt;
}

// Each row frame holds the jump button, which stretches, and the issue button at its natural
// width.
QWidget* ImpactRows::makeRowWidget(int) {
    auto* frame = new QWidget(viewport());
    auto* line = new QHBoxLayout(frame);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(size::space2);
    RowButtons row;
    row.jump = new ImpactJumpButton(frame);
    row.jump->setColors(colors_);
    row.issue = new QPushButton(QStringLiteral(" 課題化"), frame);
    row.issue->setObjectName(QStringLiteral("impactIssue"));
    row.issue->setToolTip(QStringLiteral("この波及を課題管理表へ追加（影響あり）"));
    row.issue->setAutoDefault(false);
    row.issue->setIconSize(QSize(kIssueIcon, kIssueIcon));
    row.issue->setIcon(shell::views::icon("list-plus", appearance::color(colors_, ColorToken::TextMuted), kIssueIcon));
    views::asViewButton(row.issue);
    row.jump->setFixedHeight(kRowHeight);
    row.issue->setFixedHeight(kRowHeight);
    line->addWidget(row.jump, 1);
    line->addWidget(row.issue);
    // The filter catches focus arriving on either button, so eventFilter can scroll that row into
    // view.
    row.jump->installEventFilter(this);
    row.issue->installEventFilter(this);
    // The position is looked up at click time, because a frame is rebound to other positions as
    // the list scrolls.
    QObject::connect(row.jump, &QPushButton::clicked, this, [this, frame] {
        if (auto position = positionOf(frame); position && callbacks_.jump) callbacks_.jump(*position);
    });
    QObject::connect(row.issue, &QPushButton::clicked, this, [this, frame] {
        if (auto position = positionOf(frame); position && callbacks_.makeIssue) callbacks_.makeIssue(*position);
    });
    // Recorded so that bindRow, setColors, focusTarget and rowAt can reach the frame's buttons.
    buttons_[frame] = row;
    return frame;
}

void ImpactRows::bindRow(QWidget* frame, const views::RowRef& row) {
    const std::size_t position = row.index;
    // The position comes from the row reference handed in, and indexes the current result's
    // affected list.
    const RecordRef& record = result_->affected[position];
    // Only the rows in view are bound, so a long chain costs each of them a bounded path: the
    // row shows the short form, the tooltip up to the limit of the JSON form.
    buttons_.at(frame).jump->setRow(
        qs(impactRef(position)), qs(slotLabel(record.docKey)), qs(record.no), untitledIfEmpty(record.label),
        qs(result_->pathText(position)),
        qs(result_->pathText(position, ImpactResult::kJsonPathSteps, ImpactResult::kJsonPathKeep)),
        reachedOverSuspect(position));
}

// A known row frame passes focus to its jump button; any other widget keeps it.
QWidget* ImpactRows::focusTarget(QWidget* rowWidget) const {
    const auto it = buttons_.find(rowWidget);
    return it == buttons_.end() ? rowWidget : it->second.jump;
}

const ImpactRows::RowButtons* ImpactRows::rowAt(std::size_t position) const {
    QWidget* frame = shownWidget({0, 0, position});
    // Null when the position has no widget, i.e. it lies outside the view and its overscan.
    return frame ? &buttons_.at(frame) : nullptr;
}

QPushButton* ImpactRows::jumpButton(std::size_t position) const {
    const RowButtons* row = rowAt(position);
    return row ? row->jump : nullptr;
}

QPushButton* ImpactRows::issueButton(std::size_t position) const {
    const RowButtons* row = rowAt(position);
    return row ? row->issue : nullptr;
}

void ImpactRows::ensureVisible(std::size_t position) {
    // Asks for the span from position × kPitch down kRowHeight pixels, the same geometry
    // updateRuns lays out.
    bringIntoView(static_cast<int>(position) * kPitch, kRowHeight);
}

// A row's button that takes the focus (by a click too) brings its row wholly into view.
bool ImpactRows::eventFilter(QObject* watched, QEvent* event) {
    // A button's parent widget is its row frame, which positionOf maps back to a position.
    if (event->type() == QEvent::FocusIn)
        if (auto* button = qobject_cast<QWidget*>(watched))
            if (auto position = positionOf(button->parentWidget())) ensureVisible(*position);
    return views::RowList::eventFilter(watched, event);
}

}  // namespace quild::trace
