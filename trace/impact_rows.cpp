#include "trace/impact_rows.h"

#include <QApplication>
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
#include "core/trace/impact_issues.h"
#include "shell/views/icons.h"
#include "trace/trace_view_parts.h"
#include "views/view_support.h"

namespace quild::trace {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

constexpr int kLabelMax = 240;
constexpr int kJumpIcon = 14;
constexpr int kIssueIcon = 14;

}  // namespace

// The main button of a row: its pieces drawn in their own fonts and colours on the button's panel.
class ImpactJumpButton : public QPushButton {
public:
    explicit ImpactJumpButton(QWidget* parent) : QPushButton(parent) {
        setObjectName(QStringLiteral("impactJump"));
        setToolTip(kJumpHint);
        setAutoDefault(false);
        views::asViewButton(this);
    }

    // `wholePath`: the path as the tooltip gives it, since the row cuts it to its width.
    void setRow(const QString& ref, const QString& slot, const QString& no, const QString& label, const QString& path,
                const QString& wholePath) {
        ref_ = ref;
        slot_ = slot;
        no_ = no;
        label_ = label;
        path_ = path;
        setAccessibleName(ref + QLatin1Char(' ') + slot + QLatin1Char(' ') + no + QLatin1Char(' ') + label);
        setAccessibleDescription(wholePath);
        // Rich text, so that a long path wraps in the tooltip instead of running off the screen.
        setToolTip(QStringLiteral("<qt>") + kJumpHint.toHtmlEscaped() + QStringLiteral("<br>経路: ") +
                   wholePath.toHtmlEscaped() + QStringLiteral("</qt>"));
        update();
    }

    static inline const QString kJumpHint = QStringLiteral("クリックでこのレコードへ移動");
    void setColors(const appearance::ColorSet& colors) {
        colors_ = colors;
        jumpIcon_ = shell::views::iconPixmap("arrow-up-right", appearance::color(colors, ColorToken::TextMuted),
                                             kJumpIcon, devicePixelRatioF());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        option.icon = QIcon();
        p.drawControl(QStyle::CE_PushButton, option);
        p.setRenderHint(QPainter::Antialiasing);

        const QRect box = rect().adjusted(size::space3, 0, -size::space3, 0);
        int x = box.left();
        const int right = box.right() - kJumpIcon - size::space2;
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

        piece(ref_, appearance::monospaceFont(size::fsSm, QFont::DemiBold), ColorToken::AccentInk, 120);
        // The slot as a small pill.
        if (!slot_.isEmpty() && x < right) {
            const QFont pillFont = appearance::japaneseFont(size::fsXs, QFont::Bold);
            const QFontMetrics metrics(pillFont);
            const int width = metrics.horizontalAdvance(slot_) + 2 * size::space2;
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
        QFont small = font();
        small.setPixelSize(static_cast<int>(size::fsSm));
        piece(path_, small, ColorToken::TextMuted, 100000);
        if (!jumpIcon_.isNull())
            p.drawPixmap(QPoint(box.right() - kJumpIcon, (height() - kJumpIcon) / 2), jumpIcon_);
    }

private:
    QString ref_, slot_, no_, label_, path_;
    appearance::ColorSet colors_ = appearance::activeColors();
    QPixmap jumpIcon_;
};

ImpactRows::ImpactRows(Callbacks callbacks, QWidget* parent)
    : QAbstractScrollArea(parent), callbacks_(std::move(callbacks)), colors_(appearance::activeColors()) {
    setObjectName(QStringLiteral("impactRows"));
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setObjectName(QStringLiteral("impactRowsContent"));
    verticalScrollBar()->setSingleStep(kPitch);
}

std::size_t ImpactRows::rowCount() const { return result_ ? result_->affected.size() : 0; }

void ImpactRows::setResult(const ImpactResult* result) {
    result_ = result;
    updateScrollBars();
    layoutRows(true);
}

void ImpactRows::setColors(const appearance::ColorSet& colors) {
    colors_ = colors;
    for (RowWidgets& row : pool_) {
        row.jump->setColors(colors_);
        row.issue->setIcon(shell::views::icon("list-plus", appearance::color(colors_, ColorToken::TextMuted), kIssueIcon));
    }
}

void ImpactRows::updateScrollBars() {
    const int height = static_cast<int>(rowCount()) * kPitch;
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
}

void ImpactRows::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    layoutRows(false);
}

void ImpactRows::scrollContentsBy(int, int) { layoutRows(false); }

void ImpactRows::bind(RowWidgets& row, std::size_t position) {
    row.position = position;
    const RecordRef& record = result_->affected[position];
    // Only the rows in view are bound, so a long chain costs each of them a bounded path: the
    // row shows the short form, the tooltip up to the limit of the JSON form.
    row.jump->setRow(qs(impactRef(position)), qs(slotLabel(record.docKey)), qs(record.no),
                     untitledIfEmpty(record.label), qs(result_->pathText(position)),
                     qs(result_->pathText(position, ImpactResult::kJsonPathSteps, ImpactResult::kJsonPathKeep)));
}

void ImpactRows::layoutRows(bool rebind) {
    const std::size_t count = rowCount();
    const int scroll = verticalScrollBar()->value();
    const int height = viewport()->height();
    // Enough widgets for the rows in view and one more at either edge.
    const std::size_t needed = static_cast<std::size_t>(std::max(0, height) / kPitch) + 4;
    while (pool_.size() < needed) {
        RowWidgets row;
        row.frame = new QWidget(viewport());
        auto* line = new QHBoxLayout(row.frame);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(size::space2);
        row.jump = new ImpactJumpButton(row.frame);
        row.jump->setColors(colors_);
        row.issue = new QPushButton(QStringLiteral(" 課題化"), row.frame);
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
        row.jump->installEventFilter(this);
        row.issue->installEventFilter(this);
        const std::size_t index = pool_.size();
        QObject::connect(row.jump, &QPushButton::clicked, this, [this, index] {
            if (auto position = pool_[index].position; position && callbacks_.jump) callbacks_.jump(*position);
        });
        QObject::connect(row.issue, &QPushButton::clicked, this, [this, index] {
            if (auto position = pool_[index].position; position && callbacks_.makeIssue) callbacks_.makeIssue(*position);
        });
        row.frame->hide();
        pool_.push_back(row);
    }
    const std::size_t n = pool_.size();
    const std::size_t first = static_cast<std::size_t>(std::max(0, scroll / kPitch - 1));
    const std::size_t last = std::min(count, static_cast<std::size_t>((scroll + height) / kPitch + 2));

    // A row widget that leaves the window gives up the keyboard focus to the list first, so that
    // Qt does not hand it to some other control.
    auto release = [this](RowWidgets& row) {
        if (QWidget* focus = QApplication::focusWidget(); focus && row.frame->isAncestorOf(focus)) setFocus();
    };
    std::vector<bool> used(n, false);
    QWidget* previous = this;
    for (std::size_t r = first; r < last; ++r) {
        RowWidgets& row = pool_[r % n];
        used[r % n] = true;
        if (row.position != r) {
            release(row);
            bind(row, r);
        } else if (rebind) {
            bind(row, r);
        }
        row.frame->setGeometry(0, static_cast<int>(r) * kPitch - scroll, viewport()->width(), kRowHeight);
        row.frame->show();
        QWidget::setTabOrder(previous, row.jump);
        QWidget::setTabOrder(row.jump, row.issue);
        previous = row.issue;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (used[i] || !pool_[i].position) continue;
        release(pool_[i]);
        pool_[i].position.reset();
        pool_[i].frame->hide();
    }
}

const ImpactRows::RowWidgets* ImpactRows::rowAt(std::size_t position) const {
    for (const RowWidgets& row : pool_)
        if (row.position == position) return &row;
    return nullptr;
}

QPushButton* ImpactRows::jumpButton(std::size_t position) const {
    const RowWidgets* row = rowAt(position);
    return row ? row->jump : nullptr;
}

QPushButton* ImpactRows::issueButton(std::size_t position) const {
    const RowWidgets* row = rowAt(position);
    return row ? row->issue : nullptr;
}

void ImpactRows::ensureVisible(std::size_t position) {
    const int top = static_cast<int>(position) * kPitch;
    QScrollBar* bar = verticalScrollBar();
    if (top < bar->value()) bar->setValue(top);
    else if (top + kRowHeight > bar->value() + viewport()->height()) bar->setValue(top + kRowHeight - viewport()->height());
}

bool ImpactRows::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        for (const RowWidgets& row : pool_)
            if ((watched == row.jump || watched == row.issue) && row.position) {
                ensureVisible(*row.position);
                break;
            }
    return QAbstractScrollArea::eventFilter(watched, event);
}

}  // namespace quild::trace
