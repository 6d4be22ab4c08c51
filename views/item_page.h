#pragma once
// The item page, unfolded beneath the open item's bar: the subject and the grid of short fields,
// the long fields, the item's tables (grids edited in place under editable captions) and figures,
// the paste box, and the action bar. It edits tables and figures through the store at once; the
// item's own fields are edited in the item dialog that " 本文を編集" opens. Image files dropped on
// the page are added as figures.
//
// A record holding suspect links (their upstream changed since they were confirmed) shows a "要確認"
// badge and, under its subject, each such upstream as it reads now with a "確認済みにする" button.
//
// A change that touches only the tables' content or the captions is shown in place, so a grid
// being typed into keeps its editor, caret and scroll position; anything else builds the content
// again.
#include <QFrame>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/store/document_store.h"
#include "shell/native_ops.h"
#include "views/view_support.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quild::views {

class CaptionEditor;
class TableGrid;
class WrappedText;
class TsvPasteBox;

struct PageServices {
    DocumentStore& documents;
    UiStore& ui;
    shell::NativeOps& native;
};

// Which item the page shows and where it stands in its segment.
struct PagePlace {
    Address at;  // the item's address
    bool hasPrevious = false;
    bool hasNext = false;
    bool operator==(const PagePlace&) const = default;
};

class ItemPage : public QFrame {
    Q_OBJECT

public:
    ItemPage(PageServices services, QWidget* parent = nullptr);

    // Shows what changed, in place or by building the content again; answers whether anything
    // changed.
    bool show(const DocumentState& state, const PagePlace& place, const appearance::AppearanceState& look);

    std::function<void()> onPrevious, onNext;

    QPushButton* previousButton() const { return previous_; }
    QPushButton* nextButton() const { return next_; }
    // The item's table grids in order (none while tables are disabled).
    const std::vector<TableGrid*>& tableGrids() const { return grids_; }
    // The paste box, once " TSV貼付" has made it; open or not.
    TsvPasteBox* pasteBox() const { return pasteBox_; }
    bool pasteBoxOpen() const { return pasteOpen_; }
    void setPasteBoxOpen(bool open);
    // How often the content was built (for tests of in-place updates).
    int builds() const { return builds_; }

    // A hit of find in the shown item, `text` being the whole text it lies in: marked where the
    // page shows it (a field's text, a table cell, a caption's text; any earlier mark goes). Answers
    // the widget and the part of it to bring into view; no widget when the page does not show it.
    struct Found {
        QWidget* widget = nullptr;
        QRect area;
    };
    Found showFound(const SearchHit& hit, std::string_view text);
    // The find bar closed: no text stays marked.
    void clearFound();
    // The field's text as the page shows it (the subject, a short or a long field); null if none.
    WrappedText* shownField(std::string_view key) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Shown {
        PagePlace place;
        json::Value item, group, overrides;
        const json::Value* templ = nullptr;
        appearance::AppearanceState look;
        // The upstreams of the item's suspect links and their current fingerprints.
        std::vector<std::pair<std::string, std::uint64_t>> suspect;
    };
    void rebuild(const DocumentState& state, const json::Value& item);
    // " TSV貼付": opens the box; brings an open box that is out of view into view; closes one in view.
    void pasteButtonPressed();
    // Scrolls the document column the least that shows the whole paste box.
    void revealPasteBox();
    // Whether `item` differs from the shown one only where updateInPlace reaches.
    bool updatesInPlace(const json::Value& item, const json::Value& group) const;
    void updateInPlace(const json::Value& item);
    QWidget* buildHead(const DocumentState& state, const json::Value& item);
    // The suspect upstreams listed under the subject, each with its confirm button.
    QWidget* suspectBlock(const DocumentState& state, QWidget* parent);
    QWidget* buildBody(const DocumentState& state, const json::Value& item);
    QWidget* buildActions();
    QWidget* tableBlock(const json::Value& table, std::size_t ti);
    QWidget* figureBlock(const json::Value& figure, std::size_t fi);
    // What the caption line of a table or figure shows and asks.
    struct AttachmentCaption {
        const char* prefix;       // "表" or "図"
        std::string_view number;  // "?" when empty
        std::string_view text;
        QString placeholder;
        QString removeTitle;
        std::function<std::optional<std::string>()> removeQuestion;  // asked when the button is pressed
    };
    QWidget* attachmentBlock(const AttachmentCaption& caption, std::function<void(const QString&)> rename,
                             std::function<void()> remove, QWidget* below);
    // What an attachment block shows that an update in place may change.
    struct CaptionParts {
        QLabel* number = nullptr;
        CaptionEditor* editor = nullptr;
    };

    PageServices services_;
    std::optional<Shown> shown_;
    ViewLook colors_;
    QWidget* content_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QVBoxLayout* bodyColumn_ = nullptr;
    std::vector<TableGrid*> grids_;
    std::vector<CaptionParts> tableCaptions_, figureCaptions_;
    // The fields' texts by key, and the caption holding the item's number.
    std::vector<std::pair<std::string, WrappedText*>> fieldTexts_;
    QLabel* subjectCaption_ = nullptr;
    TsvPasteBox* pasteBox_ = nullptr;  // the page's own, kept across builds
    bool pasteOpen_ = false;
    bool revealPastePending_ = false;  // the box opened and is shown once the page has its new height
    int builds_ = 0;
};

}  // namespace quild::views
