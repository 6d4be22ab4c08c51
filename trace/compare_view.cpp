/*
 * Shows how the open document or project differs from a second version, which is either the
 * store's saved state or a file the user picks. `readOtherVersion` loads that file. `showState`
 * diffs it against the store's current project or document and fills the summary line, and
 * `rebuildList` turns the `Diff` into rows of `CompareRows`. `CompareRows` lays these out as
 * own-widget rows (titles, details, side-by-side fields) and pooled record buttons grouped into
 * runs, and only rows near the viewport get widgets. Store subscriptions redo the diff when the
 * document changes, reread the other file when the compared target changes, and restyle on
 * appearance changes. Opening a record closes the view through the same gesture.
 */
#include "trace/compare_view.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <functional>

#include "appearance/qt_text.h"
#include "appearance/qt_theme.h"
#include "core/compare/word_diff.h"
#include "core/json/parse.h"
#include "core/load/load_document.h"
#include "core/project/project.h"
#include "shell/file_lifecycle.h"
#include "shell/views/window_shortcut.h"
#include "trace/trace_view_parts.h"
#include "views/document_column.h"
#include "views/row_list.h"
#include "views/view_support.h"

namespace quild::trace {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

enum Tab { SavedFile, OtherFile };

// The other version as the editor would open it, but with records left without ids where the
// file has none, so that they are compared by place.
Workspace readOtherVersion(const std::string& path, shell::NativeOps& native, std::string& problem) {
    // Each failure below leaves the returned workspace empty and puts the reason, prefixed with
    // the open-failed text, into `problem`; the caller tests `problem` rather than the workspace.
    auto bytes = native.readTextFile(path);
    if (!bytes) {
        problem = std::string(shell::kOpenFailed) + bytes.error().message;
        return {};
    }
    std::string_view text = bytes.value();
    // A leading three-byte mark is dropped so the JSON parser sees the text itself.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    auto parsed = json::parse(text);
    if (!parsed) {
        problem = std::string(shell::kOpenFailed) + parsed.error().message;
        return {};
    }
    // Records without ids keep none, so that records are matched by their place in the file rather
    // than by freshly made ids.
    const LoadOptions asStored{.assignRecordIds = false};
    // A project file is read together with its kept slots, and the result of `readProject` is used
    // without an error check.
    if (isProjectValue(parsed.value())) {
        ReadProject read = readProject(parsed.value(), asStored);
        return Workspace::ofProject(read.project, read.keptSlots);
    }
    auto loaded = loadDocument(parsed.value(), asStored);
    if (!loaded) {
        problem = std::string(shell::kOpenFailed) + loaded.error().message;
        return {};
    }
    return Workspace::ofDocument(loaded->document, loaded->templ);
}

// Turns a diff document key into the title shown above its changes; a slot name gets that slot's
// label, and any other key is shown as it stands.
QString documentTitle(const std::string& key) {
    if (key == "document") return QStringLiteral("文書");
    if (key == "project") return QStringLiteral("プロジェクト情報");
    if (auto slot = slotFromName(key)) return qs(slotLabel(*slot));
    return qs(key);
}

// For example, number "3.1" and label "範囲" give "3.1  範囲" with two spaces; an empty number gives
// the label alone, and `untitledIfEmpty` stands in for an empty label.
QString refText(const DiffRef& ref) {
    const QString label = untitledIfEmpty(ref.label);
    return ref.no.empty() ? label : qs(ref.no) + QStringLiteral("  ") + label;
}

// The spans as rich text, the changed ones on `wash`.
QString markedHtml(const std::vector<TextSpan>& spans, const QColor& wash) {
    QString html;
    for (const TextSpan& span : spans) {
        // The text is HTML-escaped before it goes into the markup, and newlines become line breaks
        // so that multi-line fields keep their shape in the rich-text label.
        QString text = qs(span.text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        if (span.changed)
            html += QStringLiteral("<span style=\"background-color:%1\">%2</span>").arg(wash.name(), text);
        else
            html += text;
    }
    // Both sides of an empty field still show a visible placeholder instead of a blank box.
    return html.isEmpty() ? QStringLiteral("<span>（空）</span>") : html;
}

QString countsText(const Diff& diff) {
    // The summary counts are summed over all documents of the diff, so a project shows one total
    // per category.
    std::size_t added = 0, removed = 0, changed = 0, moved = 0, groups = 0, info = 0;
    for (const DocumentDiff& d : diff.documents) {
        added += d.added.size(), removed += d.removed.size(), changed += d.changed.size();
        moved += d.moved.size(), groups += d.groups.size(), info += d.info.size();
    }
    return QStringLiteral("追加 %1・削除 %2・変更 %3・移動 %4・グループ %5・文書情報 %6")
        .arg(added).arg(removed).arg(changed).arg(moved).arg(groups).arg(info);
}

// "name, cells" of a table or figure change, in words.
QString whatText(const std::vector<std::string>& what) {
    static const std::vector<std::pair<std::string_view, const char*>> kWords = {
        {"added", "追加"}, {"removed", "削除"}, {"name", "名前"}, {"headings", "見出し"}, {"layout", "レイアウト"},
        {"cells", "セル"}, {"caption", "キャプション"}, {"image", "画像"}};
    QStringList words;
    for (const std::string& w : what) {
        auto found = std::find_if(kWords.begin(), kWords.end(), [&](const auto& p) { return p.first == w; });
        // Words missing from the table are shown untranslated, as they come from the diff.
        words << (found == kWords.end() ? qs(w) : QString::fromUtf8(found->second));
    }
    return words.join(QStringLiteral("・"));
}

QString groupWhatText(const GroupChange& change) {
    if (change.what == "added") return QStringLiteral("追加");
    if (change.what == "removed") return QStringLiteral("削除");
    if (change.what == "moved") return QStringLiteral("並び順");
    if (change.what == "name") return QStringLiteral("名前");
    if (change.what == "no_format") return QStringLiteral("番号の形式");
    // An unknown kind of group change is shown as its raw key.
    return qs(change.what);
}

constexpr int kRecordHeight = 28;
constexpr int kRowGap = size::space1;
// The distance from one record's top to the next one's in a run. The scroll step uses it, so one
// arrow click moves one record.
constexpr int kRecordPitch = kRecordHeight + kRowGap;
constexpr int kSidePad = size::space6;
constexpr int kTopPad = size::space2;
constexpr int kBottomPad = size::space6;

}  // namespace

// The list below the summary. The entries of a record (added, removed, changed, moved) are pooled
// rows of one height, a run per category (a changed record's run is its button alone, since its
// fields follow it); headings, detail lines and the old/new fields, whose height follows their
// text, are rows with widgets of their own. Tab and Up/Down walk the records in order, Enter, Space
// and a click open the record.
class CompareRows : public views::RowList {
public:
    struct Record {
        QString text;
        std::string docKey;
        Address at;
        bool opens = false;
        views::RowRef row;
    };

    std::function<void(const std::string& docKey, const Address& at)> jump;

    explicit CompareRows(QWidget* parent) : views::RowList(parent) {
        setObjectName(QStringLiteral("compareRows"));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The list holds the keyboard while a focused record is scrolled out of view.
        setFocusPolicy(Qt::ClickFocus);
        viewport()->setObjectName(QStringLiteral("compareList"));
        viewport()->setAttribute(Qt::WA_StyledBackground);
        verticalScrollBar()->setSingleStep(kRecordPitch);
        // One row beyond each edge has its widget, so that Tab always finds the next record's button.
        setOverscan(1);
    }

    // ---- building: rows are added top to bottom between clear() and finish()
    void clear() {
        // Widgets of the previous list are kept alive until `finish`, so the viewport never goes
        // blank while a new list is being built.
        retired_ = std::move(own_);
        own_.clear();
        lines_.clear();
        records_.clear();
    }
    // A row with a widget of its own, made on the list's viewport.
    void addOwn(QWidget* widget) {
        own_.push_back(widget);
        lines_.push_back({widget, 0});
    }
    // A record's row; rows of one category that follow each other share a run.
    void addRecord(Record record, std::size_t document, CompareView::Category category) {
        lines_.push_back({nullptr, records_.size()});
        records_.push_back(std::move(record));
        // Resizing to the record count keeps `recordKeys_` in step with `records_` as records are
        // added after a clear. The third element stays 0 here and is filled per run in `relayout`.
        recordKeys_.resize(records_.size());
        recordKeys_.back() = {document, std::size_t(category), 0};
    }
    void finish() {
        // Pooled widgets are rebound to the new records, then `relayout` computes the runs and
        // places the rows before the old own widgets are hidden.
        rebindAll();
        relayout();
        // The rows of the last list go once the new ones stand in their place.
        for (QWidget* widget : retired_) {
            widget->hide();
            widget->deleteLater();
        }
        retired_.clear();
    }

    std::size_t recordCount() const { return records_.size(); }
    QPushButton* revealRecord(std::size_t document, CompareView::Category category, std::size_t index) {
        const std::optional<std::size_t> record = findRecord(document, category, index);
        if (!record) return nullptr;
        // The row is scrolled to first and `placeRows` then gives it a widget, because only rows
        // near the viewport have one.
        bringRowIntoView(records_[*record].row);
        placeRows();
        QWidget* frame = shownWidget(rowKey(records_[*record].row));
        return frame ? button(frame) : nullptr;
    }
    std::vector<QPushButton*> shownButtons() const {
        std::vector<std::pair<int, QPushButton*>> shown;
        // Pool widgets come in no particular screen order, so they are sorted by their y position
        // to answer the buttons top to bottom.
        for (QWidget* frame : shownWidgets()) shown.emplace_back(frame->y(), button(frame));
        std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<QPushButton*> out;
        for (const auto& [y, b] : shown) out.push_back(b);
        return out;
    }
    // Pool 0 holds the one kind of record widget made by `makeRowWidget`, so its size is the
    // number of record buttons that exist.
    std::size_t recordWidgets() const { return pool(0).size(); }

protected:
    QWidget* makeRowWidget(int) override {
        auto* frame = new QWidget(viewport());
        frame->setObjectName(QStringLiteral("compareRecordRow"));
        auto* line = new QHBoxLayout(frame);
        line->setContentsMargins(0, 0, 0, 0);
        // The stretch after the button keeps it only as wide as its text, so hover and click cover
        // the label rather than the whole row.
        auto* shown = new QPushButton(frame);
        shown->setObjectName(QStringLiteral("compareRecord"));
        shown->setFlat(true);
        shown->setAutoDefault(false);
        shown->setFixedHeight(kRecordHeight);
        // The property starts false so that the check in `bindRow` repolishes only when a record
        // that opens is bound.
        shown->setProperty("opens", false);
        // The list filters this button's key presses for Enter and Up/Down.
        shown->installEventFilter(this);
        line->addWidget(shown);
        line->addStretch(1);
        QObject::connect(shown, &QPushButton::clicked, this, [this, frame] { open(frame); });
        return frame;
    }

    void bindRow(QWidget* frame, const views::RowRef& row) override {
        // A run's first record plus the row's index in the run gives the record. For example, a
        // run starting at record 7 with row index 2 shows record 9.
        const std::size_t index = runRecord_[row.run] + row.index;
        const Record& record = records_[index];
        // Lets the key filter and `open` find the record a reused frame shows now.
        recordOf_[frame] = index;
        QPushButton* shown = button(frame);
        shown->setText(record.text);
        shown->setCursor(record.opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
        shown->setToolTip(record.opens ? QStringLiteral("この項目を開く") : QString());
        // A record that cannot be opened (removed, project information) is still reached by the
        // keyboard so that it can be read, but shows as plain text.
        if (shown->property("opens").toBool() != record.opens) {
            shown->setProperty("opens", record.opens);
            // Style sheet selectors on a dynamic property only take effect after unpolish and
            // polish, so this is done only when the value actually changes.
            shown->style()->unpolish(shown);
            shown->style()->polish(shown);
        }
    }

    QWidget* focusTarget(QWidget* frame) const override {
        QPushButton* shown = button(frame);
        return shown ? shown : frame;
    }

    QRect rowBox() const override {
        return viewport()->rect().adjusted(kSidePad, 0, -kSidePad, 0);
    }

    void resizeEvent(QResizeEvent* event) override {
        views::RowList::resizeEvent(event);
        relayout();
    }

    // Enter opens a record as Space and a click do; Up and Down walk the records in list order,
    // scrolling as they go and stopping at either end.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Non-key events go to the row list, which handles its own filtering.
        if (event->type() != QEvent::KeyPress) return views::RowList::eventFilter(watched, event);
        auto* shown = qobject_cast<QPushButton*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shortcuts with Ctrl or Alt are left to the window.
        if (!shown || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
        QWidget* frame = shown->parentWidget();
        const auto at = recordOf_.find(frame);
        // A pooled frame not bound to a row at the moment is ignored, as its entry in `recordOf_`
        // may be stale.
        if (at == recordOf_.end() || !shownKey(frame)) return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            open(frame);
            return true;
        }
        const int delta = key->key() == Qt::Key_Down ? +1 : key->key() == Qt::Key_Up ? -1 : 0;
        if (!delta) return false;
        const std::size_t index = at->second;
        // Walks by record index, so Up/Down cross category and document boundaries, skipping own
        // rows. At the first or last record the key is consumed and focus stays.
        if (delta < 0 ? index > 0 : index + 1 < records_.size())
            focusRow(records_[delta < 0 ? index - 1 : index + 1].row, Qt::TabFocusReason);
        return true;
    }

private:
    // A row: its own widget, or the record it shows.
    struct Line {
        QWidget* own = nullptr;
        std::size_t record = 0;
    };

    static QPushButton* button(const QWidget* frame) {
        return frame->findChild<QPushButton*>(QStringLiteral("compareRecord"), Qt::FindDirectChildrenOnly);
    }

    std::optional<std::size_t> findRecord(std::size_t document, CompareView::Category category, std::size_t index) const {
        // Records of one category of one document are listed together, so the first match plus
        // `index` is the candidate. For example, with keys (0,Added),(0,Added),(0,Removed), index
        // 1 gives record 1, while index 2 lands on a Removed record and gives nothing.
        const auto first = std::find_if(recordKeys_.begin(), recordKeys_.end(), [&](const views::RowKey& key) {
            return key[0] == document && key[1] == std::size_t(category);
        });
        const std::size_t at = std::size_t(first - recordKeys_.begin()) + index;
        if (first == recordKeys_.end() || at >= recordKeys_.size()) return std::nullopt;
        if (recordKeys_[at][0] != document || recordKeys_[at][1] != std::size_t(category)) return std::nullopt;
        return at;
    }

    void open(QWidget* frame) {
        const auto at = recordOf_.find(frame);
        // A frame that is not bound now does nothing, which keeps a click on a recycled widget
        // from opening a stale record.
        if (at == recordOf_.end() || !shownKey(frame)) return;
        const Record& record = records_[at->second];
        // Copies: the view goes away as the store hears of the jump.
        if (record.opens && jump) jump(std::string(record.docKey), Address(record.at));
    }

    // The runs for the rows and the width; an own row is as high as its text wraps to.
    void relayout() {
        // At least 1 so that `heightForWidth` never gets a zero or negative width while the
        // viewport has no size yet.
        const int width = std::max(1, rowBox().width());
        std::vector<Run> runs;
        runRecord_.clear();
        std::size_t categoryFirst = 0;
        int y = kTopPad;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const Line& line = lines_[i];
            // Every row after the first is preceded by one gap, own rows and records alike.
            if (i > 0) y += kRowGap;
            if (line.own) {
                line.own->ensurePolished();
                // Wrapped labels and the side-by-side grids report their height for the current
                // width, so the list must be laid out again whenever the width changes.
                const int height = line.own->hasHeightForWidth() ? line.own->heightForWidth(width)
                                                                 : line.own->sizeHint().height();
                runs.push_back({.y = y, .height = height, .widget = line.own});
                y += height;
                continue;
            }
            // A record right after one of its category goes on in that run.
            Record& record = records_[line.record];
            // Two adjacent records share a run only when they have the same document and category;
            // an own row between them, such as the fields of a changed record, ends the run.
            if (i > 0 && !lines_[i - 1].own && recordKeys_[lines_[i - 1].record] == recordKeys_[line.record]) {
                Run& run = runs.back();
                record.row = {runs.size() - 1, run.count};
                ++run.count;
                // Together with the gap added at the loop's top, each further record adds exactly
                // one pitch, so run rows sit `kRecordPitch` apart.
                y += kRecordPitch - kRowGap;
                continue;
            }
            // A new run's key: {document, category, the record's place in its category}.
            views::RowKey key = recordKeys_[line.record];
            // `categoryFirst` is the first record of the current category. Since a changed
            // record's fields split its category into one-record runs, `key[2]` keeps those runs
            // apart: two changed records with fields between get keys ending in 0 and 1.
            if (line.record == 0 || recordKeys_[line.record - 1] != key) categoryFirst = line.record;
            key[2] = line.record - categoryFirst;
            record.row = {runs.size(), 0};
            // Own rows take no entry of their own. Resizing fills any own runs skipped since the
            // last record run with 0 before this run's first record is stored.
            runRecord_.resize(runs.size() + 1, 0);
            runRecord_.back() = line.record;
            runs.push_back({.key = key, .y = y, .height = kRecordHeight, .count = 1, .pitch = kRecordPitch});
            y += kRecordHeight;
        }
        // Trailing own runs also get an entry, so `runRecord_` has one entry per run.
        runRecord_.resize(runs.size(), 0);
        setRuns(std::move(runs), y + kBottomPad);
        placeRows();
    }

    std::vector<Line> lines_;
    std::vector<Record> records_;
    // Per record {document, category, 0}: where it is listed.
    std::vector<views::RowKey> recordKeys_;
    // Per run, the record its first row shows (record runs only).
    std::vector<std::size_t> runRecord_;
    // Which record each pooled frame shows now, set in `bindRow`.
    std::map<const QWidget*, std::size_t> recordOf_;
    std::vector<QWidget*> own_, retired_;
};

// The view is built with its head, summary and list, styled, and then filled once before the store
// subscriptions are made.
CompareView::CompareView(shell::views::ShellContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("compareView"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    head_ = new ViewHead(QStringLiteral("比較の相手"), {QStringLiteral("保存済みのファイル"), QStringLiteral("別のファイル…")},
                         [this](int index) {
                             // The saved-file tab clears the compared path through the UI store,
                             // and the subscription below rereads. The other tab opens the file
                             // chooser first.
                             if (index == SavedFile) context_.ui.openCompareView(std::nullopt);
                             else chooseOtherFile();
                         },
                         [this] { context_.ui.closeCompareView(); }, this);
    column->addWidget(head_);

    summary_ = views::plainLabel(QString(), "compareSummary", this);
    summary_->setWordWrap(true);
    summary_->setContentsMargins(size::space6, size::space3, size::space6, size::space2);
    column->addWidget(summary_);

    rows_ = new CompareRows(this);
    rows_->jump = [this](const std::string& docKey, const Address& at) { jumpTo(docKey, at); };
    column->addWidget(rows_, 1);

    // Escape leaves the view from anywhere in the window, not only when the list has focus.
    shell::views::addWindowShortcut(this, QKeySequence(Qt::Key_Escape), [this] { context_.ui.closeCompareView(); });

    showLook(context_.appearance.state());
    showState(true);
    // An edit only redoes the diff, without rereading the other file.
    documents_ = context_.documents.subscribe([this](const DocumentState&, const DocumentState&) { showState(false); });
    ui_ = context_.ui.subscribe([this](const UiState& before, const UiState& after) {
        // The other version is reread only when the compared target changes while the view is
        // open.
        if (before.compareWith != after.compareWith && after.compareViewOpen) showState(true);
    });
    appearance_ = context_.appearance.subscribe(
        [this](const appearance::AppearanceState&, const appearance::AppearanceState& after) { showLook(after); });
}

CompareView::~CompareView() {
    // Unsubscribing first, before members and child widgets are destroyed, keeps store
    // notifications from reaching a view that is being torn down.
    documents_.reset();
    ui_.reset();
    appearance_.reset();
}

void CompareView::chooseOtherFile() {
    const std::optional<std::string> path = context_.native.openFileDialog(shell::openFilters());
    // A chosen path reaches `showState(true)` through the UI subscription, which also sets the
    // tab.
    if (path) context_.ui.openCompareView(*path);
    // Cancelled: the tab shows what is still compared.
    head_->setCurrentTab(context_.ui.state().compareWith ? OtherFile : SavedFile);
}

void CompareView::showState(bool reread) {
    const DocumentState& state = context_.documents.state();
    const std::optional<std::string>& with = context_.ui.state().compareWith;
    // On a reread, the other version is loaded again and the remembered values are cleared, so the
    // early return below cannot skip the new comparison.
    if (reread) {
        problem_.clear();
        head_->setCurrentTab(with ? OtherFile : SavedFile);
        if (with) {
            other_ = readOtherVersion(*with, context_.native, problem_);
            otherName_ = std::string(shell::fileNameOf(*with));
        } else {
            // With no path given, the comparison is against the store's saved state, and the name
            // shown falls back to the unsaved marker when the document has no file.
            other_ = state.saved;
            otherName_ = state.filePath ? std::string(shell::fileNameOf(*state.filePath)) : std::string("（未保存）");
        }
        shownProject_ = shownDocument_ = json::Value();
    } else if (same(shownProject_, state.project()) && same(shownDocument_, state.document())) {
        return;
    }
    shownProject_ = state.project();
    shownDocument_ = state.document();

    diff_ = Diff{};
    // A document cannot be diffed against a project or the reverse, so a mismatch of kinds becomes
    // the problem shown instead of a diff.
    if (problem_.empty() && other_.hasDocument() && other_.hasProject() != state.hasProject())
        problem_ = "文書とプロジェクトは比較できません。同じ種類のファイルを選んでください。";
    if (problem_.empty()) {
        // A project diff also takes both sides' kept slots. A single document becomes a
        // one-document diff with no unreadable slots.
        diff_ = state.hasProject()
                    ? diffProjects(other_.project(), state.project(), other_.keptSlots(), state.keptSlots())
                    : Diff{{diffDocuments(other_.document(), state.document())}, {}};
    }
    const QString against = QStringLiteral("「%1」と編集中の内容の比較").arg(qs(otherName_));
    // The summary shows either the problem, a no-differences note, or the per-category counts.
    if (!problem_.empty()) summary_->setText(qs(problem_));
    else if (diff_.empty()) summary_->setText(against + QStringLiteral(": 違いはありません。"));
    else summary_->setText(against + QStringLiteral(": ") + countsText(diff_));
    rebuildList();
}

QWidget* CompareView::list() const { return rows_->viewport(); }

std::vector<QPushButton*> CompareView::shownRecords() const { return rows_->shownButtons(); }

QPushButton* CompareView::revealRecord(std::size_t document, Category category, std::size_t index) {
    return rows_->revealRecord(document, category, index);
}

std::size_t CompareView::recordWidgets() const { return rows_->recordWidgets(); }

void CompareView::jumpTo(const std::string& docKey, const Address& at) {
    // The window is taken before the gesture, because the gesture closes this view.
    QWidget* shell = window();
    // The jump and the closing of the view go out as one gesture.
    const Gesture closing{.ui = {.closeCompareView = true}};
    if (docKey == "document") {
        context_.documents.select(at, closing);
    } else if (auto slot = slotFromName(docKey)) {
        context_.documents.navigateToRecord(*slot, at, closing);
    } else {
        // Other keys, such as project information, have no record to open, so focus is left where
        // it is.
        return;
    }
    // The keyboard goes with the user to the record opened.
    views::focusDocumentColumn(shell);
}

void CompareView::rebuildList() {
    rows_->clear();
    QWidget* list = rows_->viewport();
    const appearance::ColorSet colors = appearance::viewColors(context_.appearance.state());
    const QColor removedWash = appearance::toQColor(colors[ColorToken::DangerBg]);
    const QColor addedWash = appearance::toQColor(colors[ColorToken::SuccessBg]);

    const auto label = [&](const QString& text, const char* name) {
        QLabel* shown = views::plainLabel(text, name, list);
        shown->setWordWrap(true);
        rows_->addOwn(shown);
        return shown;
    };
    // Counts only documents with changes, so `listed - 1` is the index that `revealRecord` takes
    // as its `document`.
    std::size_t listed = 0;  // the documents listed so far
    const auto record = [&](const QString& text, const std::string& docKey, const DiffRef& ref, bool opens, Category category) {
        rows_->addRecord({.text = text, .docKey = docKey, .at = ref.at, .opens = opens, .row = {}}, listed - 1, category);
    };
    const auto section = [&](const QString& title, std::size_t count) {
        // An empty category gets no heading, and the caller skips its loop.
        if (count == 0) return false;
        label(QStringLiteral("%1（%2 件）").arg(title).arg(count), "compareSection");
        return true;
    };
    const auto sideBySide = [&](const QString& key, const std::string& before, const std::string& after) {
        auto* box = new QWidget(list);
        box->setObjectName(QStringLiteral("compareField"));
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(size::space4, 0, 0, size::space2);
        grid->setHorizontalSpacing(size::space4);
        grid->setVerticalSpacing(size::space1);
        // The field name spans both columns above the old (left) and new (right) texts.
        grid->addWidget(views::plainLabel(key, "compareFieldKey", box), 0, 0, 1, 2);
        // The old side marks removed words on the danger wash, and the new side marks added words
        // on the success wash.
        const WordDiff words = wordDiff(before, after);
        const auto side = [&](const std::vector<TextSpan>& spans, const QColor& wash, const char* name, int column) {
            auto* text = new QLabel(markedHtml(spans, wash), box);
            text->setObjectName(QString::fromUtf8(name));
            text->setTextFormat(Qt::RichText);
            text->setWordWrap(true);
            text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(text, 1, column);
        };
        side(words.before, removedWash, "compareOld", 0);
        side(words.after, addedWash, "compareNew", 1);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        rows_->addOwn(box);
    };

    for (const DocumentDiff& document : diff_.documents) {
        if (document.empty()) continue;
        ++listed;
        label(documentTitle(document.key), "compareDocument");
        // Project-information records are listed but cannot be opened.
        const bool opens = document.key != "project";
        if (section(QStringLiteral("追加"), document.added.size()))
            for (const DiffRef& added : document.added)
                record(QStringLiteral("+ ") + refText(added), document.key, added, opens, Category::Added);
        if (section(QStringLiteral("削除"), document.removed.size()))
            for (const DiffRef& removed : document.removed)
                record(QStringLiteral("− ") + refText(removed), document.key, removed, false, Category::Removed);
        if (section(QStringLiteral("変更"), document.changed.size())) {
            for (const RecordChange& change : document.changed) {
                // A changed record's own row comes first, followed by its fields, tables, figures
                // and link counts as own rows. This is why each changed record forms a run of its
                // own.
                record(QStringLiteral("~ ") + refText(change.record), document.key, change.record, opens, Category::Changed);
                for (const TextChange& field : change.fields) sideBySide(qs(field.key), field.before, field.after);
                for (const TableChange& table : change.tables)
                    label(QStringLiteral("表 %1 %2: %3").arg(qs(table.no), qs(table.name), whatText(table.what)), "compareDetail");
                for (const FigureChange& figure : change.figures)
                    label(QStringLiteral("図 %1 %2: %3").arg(qs(figure.no), qs(figure.caption), whatText(figure.what)),
                          "compareDetail");
                if (!change.linksAdded.empty() || !change.linksRemoved.empty())
                    label(QStringLiteral("リンク: 追加 %1 件・削除 %2 件").arg(change.linksAdded.size()).arg(change.linksRemoved.size()),
                          "compareDetail");
            }
        }
        if (section(QStringLiteral("移動"), document.moved.size()))
            for (const RecordMove& move : document.moved)
                record(QStringLiteral("→ %1 → %2  %3").arg(qs(move.from), qs(move.to), untitledIfEmpty(move.record.label)),
                       document.key, move.record, opens, Category::Moved);
        if (section(QStringLiteral("グループ"), document.groups.size())) {
            for (const GroupChange& group : document.groups) {
                // A group change with no text on either side is one detail line; a change with
                // text gets old and new side by side.
                if (group.before.empty() && group.after.empty())
                    label(qs(group.group) + QStringLiteral(": ") + groupWhatText(group), "compareDetail");
                else
                    sideBySide(qs(group.group) + QStringLiteral(": ") + groupWhatText(group), group.before, group.after);
            }
        }
        if (section(QStringLiteral("文書情報"), document.info.size()))
            for (const TextChange& info : document.info) sideBySide(qs(info.key), info.before, info.after);
    }
    // Slots that could not be read on either side are listed last, as a note only, with no record
    // to open.
    for (const std::string& slot : diff_.unreadableChanged)
        label(documentTitle(slot) + QStringLiteral(": 読み込めない文書の内容が変わっています。"), "compareDetail");
    rows_->finish();
}

void CompareView::showLook(const appearance::AppearanceState& look) {
    const appearance::ColorSet colors = appearance::viewColors(look);
    // Colors are given as `#AARRGGBB` so that alpha in the theme tokens is kept.
    const auto css = [&](ColorToken token) { return appearance::toQColor(colors[token]).name(QColor::HexArgb); };
    setStyleSheet(traceStyleSheet(look) +
                  QStringLiteral("#compareRows, #compareList { background: %1; }"
                                 "#compareRecordRow { background: transparent; }"
                                 "#compareDocument { font-size: %2px; font-weight: 600; color: %3; padding-top: %4px; }"
                                 "#compareSection { font-weight: 600; color: %5; padding-top: %6px; }"
                                 "#compareFieldKey, #compareDetail { color: %5; }"
                                 "#compareDetail { padding-left: %7px; }"
                                 "#compareOld, #compareNew { color: %3; border: 1px solid %8; border-radius: %9px;"
                                 " padding: %10px; background: %11; }"
                                 "QPushButton#compareRecord { color: %12; text-align: left; border: none; padding: 2px 4px; }"
                                 "QPushButton#compareRecord[opens=\"false\"] { color: %3; }"
                                 "QPushButton#compareRecord[opens=\"true\"]:hover { text-decoration: underline; }")
                      .arg(css(ColorToken::Bg))
                      .arg(size::fsH2)
                      .arg(css(ColorToken::Text))
                      .arg(size::space4)
                      .arg(css(ColorToken::TextMuted))
                      .arg(size::space2)
                      .arg(size::space4)
                      .arg(css(ColorToken::BorderSoft))
                      .arg(size::radiusSm)
                      .arg(size::space2)
                      .arg(css(ColorToken::BgElevated))
                      .arg(css(ColorToken::AccentInk)));
    head_->setLook(look);
    // The marked words take the theme's washes.
    if (!shownDocument_.isNull() || !shownProject_.isNull()) rebuildList();
}

}  // namespace quild::trace
