#include "trace/compare_view.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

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
#include "views/view_support.h"

namespace quild::trace {

namespace {

using appearance::ColorToken;
namespace size = appearance::size;

enum Tab { SavedFile, OtherFile };

// The other version as the editor would open it, but with records left without ids where the
// file has none, so that they are compared by place.
Workspace readOtherVersion(const std::string& path, shell::NativeOps& native, std::string& problem) {
    auto bytes = native.readTextFile(path);
    if (!bytes) {
        problem = std::string(shell::kOpenFailed) + bytes.error().message;
        return {};
    }
    std::string_view text = bytes.value();
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    auto parsed = json::parse(text);
    if (!parsed) {
        problem = std::string(shell::kOpenFailed) + parsed.error().message;
        return {};
    }
    const LoadOptions asStored{.assignRecordIds = false};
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

QString documentTitle(const std::string& key) {
    if (key == "document") return QStringLiteral("文書");
    if (key == "project") return QStringLiteral("プロジェクト情報");
    if (auto slot = slotFromName(key)) return qs(slotLabel(*slot));
    return qs(key);
}

QString refText(const DiffRef& ref) {
    const QString label = untitledIfEmpty(ref.label);
    return ref.no.empty() ? label : qs(ref.no) + QStringLiteral("  ") + label;
}

// The spans as rich text, the changed ones on `wash`.
QString markedHtml(const std::vector<TextSpan>& spans, const QColor& wash) {
    QString html;
    for (const TextSpan& span : spans) {
        QString text = qs(span.text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        if (span.changed)
            html += QStringLiteral("<span style=\"background-color:%1\">%2</span>").arg(wash.name(), text);
        else
            html += text;
    }
    return html.isEmpty() ? QStringLiteral("<span>（空）</span>") : html;
}

QString countsText(const Diff& diff) {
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
    return qs(change.what);
}

}  // namespace

CompareView::CompareView(shell::views::ShellContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("compareView"));
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    head_ = new ViewHead(QStringLiteral("比較の相手"), {QStringLiteral("保存済みのファイル"), QStringLiteral("別のファイル…")},
                         [this](int index) {
                             if (index == SavedFile) context_.ui.openCompareView(std::nullopt);
                             else chooseOtherFile();
                         },
                         [this] { context_.ui.closeCompareView(); }, this);
    column->addWidget(head_);

    summary_ = views::plainLabel(QString(), "compareSummary", this);
    summary_->setWordWrap(true);
    summary_->setContentsMargins(size::space6, size::space3, size::space6, size::space2);
    column->addWidget(summary_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("compareScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget(scroll_);
    list_->setObjectName(QStringLiteral("compareList"));
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(size::space6, size::space2, size::space6, size::space6);
    rows_->setSpacing(size::space1);
    scroll_->setWidget(list_);
    column->addWidget(scroll_, 1);

    shell::views::addWindowShortcut(this, QKeySequence(Qt::Key_Escape), [this] { context_.ui.closeCompareView(); });

    showLook(context_.appearance.state());
    showState(true);
    documents_ = context_.documents.subscribe([this](const DocumentState&, const DocumentState&) { showState(false); });
    ui_ = context_.ui.subscribe([this](const UiState& before, const UiState& after) {
        if (before.compareWith != after.compareWith && after.compareViewOpen) showState(true);
    });
    appearance_ = context_.appearance.subscribe(
        [this](const appearance::AppearanceState&, const appearance::AppearanceState& after) { showLook(after); });
}

CompareView::~CompareView() {
    documents_.reset();
    ui_.reset();
    appearance_.reset();
}

void CompareView::chooseOtherFile() {
    const std::optional<std::string> path = context_.native.openFileDialog(shell::openFilters());
    if (path) context_.ui.openCompareView(*path);
    // Cancelled: the tab shows what is still compared.
    head_->setCurrentTab(context_.ui.state().compareWith ? OtherFile : SavedFile);
}

void CompareView::showState(bool reread) {
    const DocumentState& state = context_.documents.state();
    const std::optional<std::string>& with = context_.ui.state().compareWith;
    if (reread) {
        problem_.clear();
        head_->setCurrentTab(with ? OtherFile : SavedFile);
        if (with) {
            other_ = readOtherVersion(*with, context_.native, problem_);
            otherName_ = std::string(shell::fileNameOf(*with));
        } else {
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
    if (problem_.empty() && other_.hasDocument() && other_.hasProject() != state.hasProject())
        problem_ = "文書とプロジェクトは比較できません。同じ種類のファイルを選んでください。";
    if (problem_.empty()) {
        diff_ = state.hasProject()
                    ? diffProjects(other_.project(), state.project(), other_.keptSlots(), state.keptSlots())
                    : Diff{{diffDocuments(other_.document(), state.document())}, {}};
    }
    const QString against = QStringLiteral("「%1」と編集中の内容の比較").arg(qs(otherName_));
    if (!problem_.empty()) summary_->setText(qs(problem_));
    else if (diff_.empty()) summary_->setText(against + QStringLiteral(": 違いはありません。"));
    else summary_->setText(against + QStringLiteral(": ") + countsText(diff_));
    rebuildList();
}

void CompareView::jumpTo(const std::string& docKey, const Address& at) {
    QWidget* shell = window();
    const Gesture closing{.ui = {.closeCompareView = true}};
    if (docKey == "document") {
        context_.documents.select(at, closing);
    } else if (auto slot = slotFromName(docKey)) {
        context_.documents.navigateToRecord(*slot, at, closing);
    } else {
        return;
    }
    // The keyboard goes with the user to the record opened.
    views::focusDocumentColumn(shell);
}

void CompareView::rebuildList() {
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    const appearance::ColorSet colors = appearance::viewColors(context_.appearance.state());
    const QColor removedWash = appearance::toQColor(colors[ColorToken::DangerBg]);
    const QColor addedWash = appearance::toQColor(colors[ColorToken::SuccessBg]);

    const auto label = [&](const QString& text, const char* name) {
        QLabel* shown = views::plainLabel(text, name, list_);
        shown->setWordWrap(true);
        rows_->addWidget(shown);
        return shown;
    };
    const auto recordButton = [&](const QString& text, const std::string& docKey, const DiffRef& ref, bool opens) {
        auto* button = new QPushButton(text, list_);
        button->setObjectName(QStringLiteral("compareRecord"));
        button->setFlat(true);
        button->setEnabled(opens);
        button->setCursor(opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
        button->setToolTip(opens ? QStringLiteral("この項目を開く") : QString());
        if (opens) QObject::connect(button, &QPushButton::clicked, this, [this, docKey, at = ref.at] { jumpTo(docKey, at); });
        rows_->addWidget(button, 0, Qt::AlignLeft);
    };
    // The heading of a category and whether its list is cut short.
    const auto section = [&](const QString& title, std::size_t count) {
        if (count == 0) return false;
        label(QStringLiteral("%1（%2 件）").arg(title).arg(count), "compareSection");
        return true;
    };
    const auto more = [&](std::size_t count) {
        if (count > kMostEntries) label(QStringLiteral("ほか %1 件").arg(count - kMostEntries), "compareMore");
    };
    const auto sideBySide = [&](const QString& key, const std::string& before, const std::string& after) {
        auto* box = new QWidget(list_);
        box->setObjectName(QStringLiteral("compareField"));
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(size::space4, 0, 0, size::space2);
        grid->setHorizontalSpacing(size::space4);
        grid->setVerticalSpacing(size::space1);
        grid->addWidget(views::plainLabel(key, "compareFieldKey", box), 0, 0, 1, 2);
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
        rows_->addWidget(box);
    };

    for (const DocumentDiff& document : diff_.documents) {
        if (document.empty()) continue;
        label(documentTitle(document.key), "compareDocument");
        const bool opens = document.key != "project";
        if (section(QStringLiteral("追加"), document.added.size())) {
            for (std::size_t i = 0; i < document.added.size() && i < kMostEntries; ++i)
                recordButton(QStringLiteral("+ ") + refText(document.added[i]), document.key, document.added[i], opens);
            more(document.added.size());
        }
        if (section(QStringLiteral("削除"), document.removed.size())) {
            for (std::size_t i = 0; i < document.removed.size() && i < kMostEntries; ++i)
                recordButton(QStringLiteral("− ") + refText(document.removed[i]), document.key, document.removed[i], false);
            more(document.removed.size());
        }
        if (section(QStringLiteral("変更"), document.changed.size())) {
            for (std::size_t i = 0; i < document.changed.size() && i < kMostEntries; ++i) {
                const RecordChange& change = document.changed[i];
                recordButton(QStringLiteral("~ ") + refText(change.record), document.key, change.record, opens);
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
            more(document.changed.size());
        }
        if (section(QStringLiteral("移動"), document.moved.size())) {
            for (std::size_t i = 0; i < document.moved.size() && i < kMostEntries; ++i) {
                const RecordMove& move = document.moved[i];
                recordButton(QStringLiteral("→ %1 → %2  %3").arg(qs(move.from), qs(move.to), untitledIfEmpty(move.record.label)),
                             document.key, move.record, opens);
            }
            more(document.moved.size());
        }
        if (section(QStringLiteral("グループ"), document.groups.size())) {
            for (std::size_t i = 0; i < document.groups.size() && i < kMostEntries; ++i) {
                const GroupChange& group = document.groups[i];
                if (group.before.empty() && group.after.empty())
                    label(qs(group.group) + QStringLiteral(": ") + groupWhatText(group), "compareDetail");
                else
                    sideBySide(qs(group.group) + QStringLiteral(": ") + groupWhatText(group), group.before, group.after);
            }
            more(document.groups.size());
        }
        if (section(QStringLiteral("文書情報"), document.info.size()))
            for (const TextChange& info : document.info) sideBySide(qs(info.key), info.before, info.after);
    }
    for (const std::string& slot : diff_.unreadableChanged)
        label(documentTitle(slot) + QStringLiteral(": 読み込めない文書の内容が変わっています。"), "compareDetail");
    rows_->addStretch(1);
}

void CompareView::showLook(const appearance::AppearanceState& look) {
    const appearance::ColorSet colors = appearance::viewColors(look);
    const auto css = [&](ColorToken token) { return appearance::toQColor(colors[token]).name(QColor::HexArgb); };
    setStyleSheet(traceStyleSheet(look) +
                  QStringLiteral("#compareList { background: transparent; }"
                                 "#compareScroll { background: %1; }"
                                 "#compareDocument { font-size: %2px; font-weight: 600; color: %3; padding-top: %4px; }"
                                 "#compareSection { font-weight: 600; color: %5; padding-top: %6px; }"
                                 "#compareFieldKey, #compareMore, #compareDetail { color: %5; }"
                                 "#compareDetail { padding-left: %7px; }"
                                 "#compareOld, #compareNew { color: %3; border: 1px solid %8; border-radius: %9px;"
                                 " padding: %10px; background: %11; }"
                                 "QPushButton#compareRecord { color: %12; text-align: left; border: none; padding: 2px 4px; }"
                                 "QPushButton#compareRecord:disabled { color: %3; }"
                                 "QPushButton#compareRecord:hover { text-decoration: underline; }")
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
