#pragma once
// The item page, unfolded beneath the open item's bar: the subject and the grid of short fields,
// the long fields, the item's tables (read-only grids under editable captions) and figures, and
// the action bar. It edits tables and figures through the store at once; the item's own fields
// are edited in the item dialog that " 本文を編集" opens.
#include <QFrame>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/store/document_store.h"
#include "shell/native_ops.h"
#include "views/view_support.h"

class QPushButton;

namespace quild::views {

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

    // Rebuilds the content when anything it shows changed; answers whether it did.
    bool show(const DocumentState& state, const PagePlace& place, const appearance::AppearanceState& look);

    std::function<void()> onPrevious, onNext;

    QPushButton* previousButton() const { return previous_; }
    QPushButton* nextButton() const { return next_; }

private:
    struct Shown {
        PagePlace place;
        json::Value item, group, overrides;
        const json::Value* templ = nullptr;
        appearance::AppearanceState look;
    };
    void rebuild(const DocumentState& state, const json::Value& item);
    QWidget* buildHead(const DocumentState& state, const json::Value& item);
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
        std::string removeQuestion;
    };
    QWidget* attachmentBlock(const AttachmentCaption& caption, std::function<void(const QString&)> rename,
                             std::function<void()> remove, QWidget* below);

    PageServices services_;
    std::optional<Shown> shown_;
    ViewLook colors_;
    QWidget* content_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
};

}  // namespace quild::views
