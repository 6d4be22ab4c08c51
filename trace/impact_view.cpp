/*
 * Builds the impact view: a head with two mode tabs, then a stacked body that shows either a
 * message label or two columns, the origin list on the left and, on the right, the result caption,
 * the warnings box, the "nothing" label and the ImpactRows. Every change of mode, origin or
 * document state goes through showProject. It reloads the origin records when needed, picks the
 * effective origin, runs analyzeImpact and pushes the result into the right column. OriginModel
 * holds the origin records, and OriginDelegate paints them from the model using the effective row
 * that showProject gives it. The syncing_ flag stops showProject's own move of the current index
 * from re-entering selectOrigin.
 */
#include "trace/impact_view.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "appearance/qt_text.h"
#include "appearance/qt_theme.h"
#include "core/project/project.h"
#include "core/trace/impact_issues.h"
#include "core/trace/trace_edits.h"
#include "trace/impact_rows.h"
#include "trace/trace_actions.h"
#include "trace/trace_view_parts.h"
#include "views/document_column.h"
#include "views/view_support.h"
#include "shell/views/window_shortcut.h"

namespace quild::trace {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

// This one width fixes the origin pane and also serves as the delegate's size hint, so each row
// spans the pane.
constexpr int kOriginWidth = 260;
constexpr int kOriginRowHeight = 34;
// With more warnings than this, the box stops growing and its content scrolls.
constexpr int kWarningLinesShown = 5;

struct ModeInfo {
    const char* tab;
    SlotKey origin;
    const char* hintNames;
};
// Indexed by Mode's integer value in modeInfo, and in the same order as the head's tabs: entry 0
// is FromRequirements and entry 1 is FromBasicDesign.
constexpr ModeInfo kModes[] = {
    {"要件起点", SlotKey::Requirements, "基本設計・詳細設計"},
    {"基本設計起点", SlotKey::BasicDesign, "詳細設計"},
};

// There is no bounds check, so the cast of mode must give an index into kModes.
const ModeInfo& modeInfo(ImpactView::Mode mode) { return kModes[static_cast<int>(mode)]; }

}  // namespace

// The origin records of the mode, read by the list view row by row as they come into view.
class OriginModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The reset makes the list view drop its rows and its current index, so showProject sets the
    // current index again after each reload.
    void setRecords(std::vector<RecordRef> records) {
        beginResetModel();
        records_ = std::move(records);
        endResetModel();
    }
    const std::vector<RecordRef>& records() const { return records_; }

    // The list is flat: only the invisible root has rows.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(records_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // Invalid or out-of-range indexes get an empty variant rather than reading past records_.
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const RecordRef& record = records_[static_cast<std::size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
        // The shown and spoken text passes an empty label through untitledIfEmpty, while the
        // tooltip below uses the raw label.
        case Qt::AccessibleTextRole: return qs(record.no) + QLatin1Char(' ') + untitledIfEmpty(record.label);
        case Qt::ToolTipRole: return qs(record.no) + QLatin1Char(' ') + qs(record.label);
        default: return {};
        }
    }

private:
    std::vector<RecordRef> records_;
};

// One origin button: the number in monospace, muted, then the label; the effective origin tinted
// with the accent bar on its left edge.
class OriginDelegate : public QStyledItemDelegate {
public:
    OriginDelegate(const OriginModel& model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    void setColors(const appearance::ColorSet& colors) { colors_ = colors; }
    void setEffective(std::optional<std::size_t> row) { effective_ = row; }

    // Every row has the same size, which matches setUniformItemSizes on the list.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {kOriginWidth, kOriginRowHeight}; }

    // Paints the whole row without calling the base class, so the style's selection highlight is
    // never drawn; the effective-origin tint takes its place.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto row = static_cast<std::size_t>(index.row());
        const RecordRef& record = model_.records()[row];
        const QRect box = option.rect;
        p->save();
        // The effective row set by showProject takes precedence over hover: it gets the accent
        // wash plus an accent rail size::accentRail wide on its left edge.
        if (effective_ == row) {
            p->fillRect(box, appearance::color(colors_, ColorToken::AccentWash));
            p->fillRect(QRect(box.left(), box.top(), size::accentRail, box.height()),
                        appearance::color(colors_, ColorToken::Accent));
        } else if (option.state & QStyle::State_MouseOver) {
            p->fillRect(box, appearance::color(colors_, ColorToken::Hover));
        }
        // The focus ring appears only while the window is active, drawn 1 px inside the row's box.
        if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Active)) {
            p->setPen(QPen(appearance::color(colors_, ColorToken::FocusRing), 2));
            p->setBrush(Qt::NoBrush);
            p->drawRect(QRectF(box).adjusted(1, 1, -1, -1));
        }
        QRect text = box.adjusted(size::space4, 0, -size::space3, 0);
        if (!record.no.empty()) {
            const QFont mono = appearance::monospaceFont(size::fsSm);
            const QFontMetrics metrics(mono);
            // The number may take at most half the text width. For example, in a 200 px text box
            // it is elided to 100 px, and the label starts after the elided number's advance plus
            // space2.
            const QString no = metrics.elidedText(qs(record.no), Qt::ElideRight, text.width() / 2);
            p->setFont(mono);
            p->setPen(appearance::color(colors_, ColorToken::TextMuted));
            p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, no);
            text.setLeft(text.left() + metrics.horizontalAdvance(no) + size::space2);
        }
        p->setFont(option.font);
        p->setPen(appearance::color(colors_, effective_ == row ? ColorToken::AccentInk : ColorToken::Text));
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                    option.fontMetrics.elidedText(untitledIfEmpty(record.label), Qt::ElideRight, text.width()));
        // Restores the save above, so the font and pen changes do not leak into the next row
        // painted.
        p->restore();
    }

private:
    // Holds a reference, so the delegate must not outlive the model; both are children of
    // originList_.
    const OriginModel& model_;
    // Starts from the active colors until showLook passes the view's colors.
    appearance::ColorSet colors_ = appearance::activeColors();
    std::optional<std::size_t> effective_;
};

ImpactView::ImpactView(shell::views::ShellContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("impactView"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The tab index becomes a Mode by cast, so the tab order must match kModes. Both the close
    // button and Escape close the view through ui.
    head_ = new ViewHead(QStringLiteral("影響分析の起点"), {qs(kModes[0].tab), qs(kModes[1].tab)},
                         [this](int index) { selectMode(static_cast<Mode>(index)); },
                         [this] { context_.ui.setImpactViewOpen(false); }, this);
    column->addWidget(head_);

    body_ = new QStackedWidget(this);
    // empty_ and columns_ are the two pages of body_, and showProject switches between them.
    empty_ = views::plainLabel(QString(), "traceEmpty", body_);
    empty_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    empty_->setWordWrap(true);
    empty_->setContentsMargins(size::space6, size::space6, size::space6, size::space6);
    body_->addWidget(empty_);

    columns_ = new QWidget(body_);
    auto* row = new QHBoxLayout(columns_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* originPane = new QWidget(columns_);
    originPane->setObjectName(QStringLiteral("originPane"));
    originPane->setAttribute(Qt::WA_StyledBackground);
    originPane->setFixedWidth(kOriginWidth);
    auto* originColumn = new QVBoxLayout(originPane);
    originColumn->setContentsMargins(0, size::space3, 0, 0);
    originColumn->setSpacing(size::space2);
    originCaption_ = views::plainLabel(QString(), "originCaption", originPane);
    originCaption_->setContentsMargins(size::space4, 0, size::space4, 0);
    originColumn->addWidget(originCaption_);
    originList_ = new QListView(originPane);
    originList_->setObjectName(QStringLiteral("originList"));
    originList_->setUniformItemSizes(true);
    originList_->setMouseTracking(true);
    originList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    originList_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click on an origin puts the keyboard on the list, for the arrow keys to go on from there.
    originList_->setFocusPolicy(Qt::StrongFocus);
    originList_->setAccessibleName(QStringLiteral("起点"));
    // The model and delegate are parented to the list, so they are destroyed with it.
    originModel_ = new OriginModel(originList_);
    originDelegate_ = new OriginDelegate(*originModel_, originList_);
    originList_->setModel(originModel_);
    originList_->setItemDelegate(originDelegate_);
    originList_->viewport()->setCursor(Qt::PointingHandCursor);
    // A click or the arrow keys choose the origin.
    QObject::connect(originList_->selectionModel(), &QItemSelectionModel::currentChanged, this,
                     [this](const QModelIndex& current) {
                         // While showProject moves the current index itself, syncing_ is set, so
                         // that move does not call selectOrigin and re-enter showProject.
                         if (syncing_ || !current.isValid()) return;
                         // Stores the rid, not the row, so the choice survives a reload that
                         // reorders or removes origin records.
                         selectOrigin(originModel_->records()[static_cast<std::size_t>(current.row())].rid);
                     });
    originColumn->addWidget(originList_, 1);
    row->addWidget(originPane);

    auto* resultPane = new QWidget(columns_);
    resultPane->setObjectName(QStringLiteral("resultPane"));
    resultPane->setAttribute(Qt::WA_StyledBackground);
    auto* resultColumn = new QVBoxLayout(resultPane);
    resultColumn->setContentsMargins(size::space4, size::space3, size::space4, 0);
    resultColumn->setSpacing(size::space2);
    resultCaption_ = views::plainLabel(QString(), "resultCaption", resultPane);
    resultColumn->addWidget(resultCaption_);
    warnings_ = new QPlainTextEdit(resultPane);
    warnings_->setObjectName(QStringLiteral("impactWarnings"));
    warnings_->setReadOnly(true);
    // The warnings box never takes focus, so Tab goes from the origin list straight to the rows.
    warnings_->setFocusPolicy(Qt::NoFocus);
    warnings_->setLineWrapMode(QPlainTextEdit::NoWrap);
    warnings_->setAccessibleName(QStringLiteral("警告"));
    resultColumn->addWidget(warnings_);
    nothing_ = views::plainLabel(QStringLiteral("この起点に波及するレコードはありません（リンク未設定の可能性）。"),
                                 "traceEmpty", resultPane);
    nothing_->setWordWrap(true);
    resultColumn->addWidget(nothing_);
    // The callbacks report positions in result_.affected; jumpTo and makeIssue check those bounds
    // again.
    rows_ = new ImpactRows({[this](std::size_t position) { jumpTo(position); },
                            [this](std::size_t position) { makeIssue(position); }},
                           resultPane);
    resultColumn->addWidget(rows_, 1);
    resultColumn->addStretch(0);
    row->addWidget(resultPane, 1);
    body_->addWidget(columns_);
    column->addWidget(body_, 1);

    shell::views::addWindowShortcut(this, QKeySequence(Qt::Key_Escape),
                                    [this] { context_.ui.setImpactViewOpen(false); });

    // Colors are applied before the first result is built. selectMode then shows the project with
    // force, and only after that do the subscriptions take later store changes.
    showLook(context_.appearance.state());
    selectMode(Mode::FromRequirements);
    documents_ = context_.documents.subscribe(
        [this](const DocumentState&, const DocumentState& after) { showProject(after, false); });
    appearance_ = context_.appearance.subscribe(
        [this](const appearance::AppearanceState&, const appearance::AppearanceState& after) { showLook(after); });
}

// The subscriptions are released first, so no store callback can reach members that are being
// destroyed.
ImpactView::~ImpactView() {
    documents_.reset();
    appearance_.reset();
}

bool ImpactView::showsColumns() const { return body_->currentWidget() == columns_; }

void ImpactView::selectMode(Mode mode) {
    mode_ = mode;
    head_->setCurrentTab(static_cast<int>(mode));
    const ModeInfo& info = modeInfo(mode);
    head_->setHint(QStringLiteral("起点を選ぶと、波及する") + qs(info.hintNames) + QStringLiteral("のレコードを表示します"));
    originCaption_->setText(QStringLiteral("起点（") + qs(slotLabel(info.origin)) + QStringLiteral("）"));
    // Forced, because a new mode means a new origin slot even when the project itself is
    // unchanged.
    showProject(context_.documents.state(), true);
}

void ImpactView::selectOrigin(const std::string& rid) {
    selected_ = rid;
    // Forced, because the project is usually unchanged when only the origin changes.
    showProject(context_.documents.state(), true);
}

void ImpactView::showProject(const DocumentState& state, bool force) {
    const Value& project = state.project();
    // A store notification is skipped when same() finds the project unchanged since the last
    // display.
    if (!force && shown_ && same(project, shownProject_)) return;
    const SlotKey originSlot = modeInfo(mode_).origin;
    const Value& originDocument = state.workspace.slotDocument(originSlot);
    // The origin list is rebuilt only when forced, the first time, or when the origin slot's
    // document changed. Edits elsewhere leave the list's rows, scroll and current index alone.
    if (force || !shown_ || !same(originDocument, shownOriginDocument_))
        originModel_->setRecords(slotRecords(project, originSlot));
    shown_ = true;
    shownProject_ = project;
    shownOriginDocument_ = originDocument;

    const std::vector<RecordRef>& origins = originModel_->records();
    // selected_ is kept here, so the chosen rid applies again once origin records exist.
    if (origins.empty()) {
        effective_.reset();
        result_ = ImpactResult{};
        rows_->setResult(nullptr);
        empty_->setText(qs(slotLabel(originSlot)) +
                        QStringLiteral("の項目がありません。先に項目を作成し、リンク編集で紐づけてください。"));
        body_->setCurrentWidget(empty_);
        return;
    }
    body_->setCurrentWidget(columns_);

    // Falls back to row 0 when nothing is chosen or the chosen rid is gone. For example, if the
    // selected origin is deleted, the first origin becomes effective while selected_ still holds
    // the old rid.
    std::size_t row = 0;
    if (selected_) {
        const auto found = std::find_if(origins.begin(), origins.end(),
                                        [&](const RecordRef& r) { return r.rid == *selected_; });
        if (found != origins.end()) row = static_cast<std::size_t>(found - origins.begin());
    }
    effective_ = row;
    // The analysis runs again on every call that is not skipped above.
    result_ = analyzeImpact(project, origins[row].rid);

    originDelegate_->setEffective(row);
    syncing_ = true;
    const QModelIndex current = originModel_->index(static_cast<int>(row));
    // The index is moved only when it differs, which avoids a needless currentChanged.
    if (originList_->currentIndex() != current) originList_->setCurrentIndex(current);
    syncing_ = false;
    // The delegate's effective row changed without any model signal, so the viewport is repainted
    // by hand.
    originList_->viewport()->update();

    resultCaption_->setText(QStringLiteral("波及レコード（") + QString::number(result_.affected.size()) +
                            QStringLiteral(" 件）"));
    QStringList lines;
    for (const std::string& warning : result_.warnings) lines << QStringLiteral("⚠ ") + qs(warning);
    const QString warningText = lines.join(QLatin1Char('\n'));
    // The text is replaced only when it changed, so an unchanged warning list keeps its scroll
    // position.
    if (warnings_->toPlainText() != warningText) warnings_->setPlainText(warningText);
    warnings_->setVisible(!lines.isEmpty());
    if (!lines.isEmpty()) {
        // For example, 8 warnings with 16 px line spacing show 5 lines: 80 px, plus the frame and
        // the document margin. The other 3 lines scroll.
        const int shownLines = std::min<int>(static_cast<int>(lines.size()), kWarningLinesShown);
        // Counts a hairline and a space2 pad on both the top and the bottom.
        const int frame = 2 * (size::hairline + size::space2);
        warnings_->setFixedHeight(shownLines * warnings_->fontMetrics().lineSpacing() + frame +
                                  static_cast<int>(warnings_->document()->documentMargin()));
    }
    nothing_->setVisible(result_.affected.empty());
    rows_->setVisible(!result_.affected.empty());
    // The suspect flags come from the same project and result, one per affected record. rows_
    // keeps a pointer to the result_ member, which was replaced just above.
    rows_->setResult(&result_, reachedOverSuspectLinks(project, result_));
}

void ImpactView::jumpTo(std::size_t position) {
    if (position >= result_.affected.size()) return;
    // A copy, because navigating changes the document store, whose notification can rerun
    // showProject and replace result_.
    const RecordRef record = result_.affected[position];
    // The window is taken before navigating, since the store update it triggers reaches this view.
    QWidget* shell = window();
    context_.documents.navigateToRecord(record.docKey, record.at);
    // The keyboard goes with the user to the record opened.
    views::focusDocumentColumn(shell);
}

void ImpactView::makeIssue(std::size_t position) {
    // Needs an effective origin, and effective_ is empty when the mode has no origin records.
    if (position >= result_.affected.size() || !effective_) return;
    const DocumentState& state = context_.documents.state();
    const Value& tracker = state.workspace.slotDocument(SlotKey::IssueTracker);
    if (tracker.isNull()) {
        context_.native.showMessage(shell::MessageKind::Warning,
                                    "このプロジェクトに課題管理表がありません。先に課題管理表を含めて作成/取り込みしてください。");
        return;
    }
    // Both are copied before raiseImpactIssue edits the document store, which can rerun
    // showProject and replace result_ and the origin records.
    const std::string originRid = originModel_->records()[*effective_].rid;
    const RecordRef target = result_.affected[position];
    const std::string title = impactIssueTitle(result_.origin, originRid, target);
    const ImpactIssueAction action = raiseImpactIssue(context_.documents, originRid, target.rid, title);
    // The message shown depends on the action that raiseImpactIssue reports.
    context_.native.showMessage(shell::MessageKind::Information, std::string(impactIssueMessage(action)));
}

// The stylesheet does not reach the delegate's painting, so the colors are passed to the delegate
// and the rows, and the viewport is repainted.
void ImpactView::showLook(const appearance::AppearanceState& look) {
    setStyleSheet(traceStyleSheet(look));
    head_->setLook(look);
    const appearance::ColorSet colors = appearance::viewColors(look);
    originDelegate_->setColors(colors);
    rows_->setColors(colors);
    originList_->viewport()->update();
}

}  // namespace quild::trace
