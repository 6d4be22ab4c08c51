#pragma once
// The document layout in a real shell window, offscreen, over fresh stores: documents are loaded
// from JSON text through the store, and the views are driven as the user would drive them.
#include <gtest/gtest.h>

#include <QListView>
#include <QScrollBar>
#include <string>

#include "core/json/parse.h"
#include "shell_fixture.h"
#include "views/column_headings.h"
#include "views/document_column.h"
#include "views/document_layout.h"
#include "views/item_bar.h"
#include "views/item_card.h"
#include "views/outline_rail.h"

namespace quild::views::testing {

using shell::views::testing::qs;

class LayoutUnderTest : public shell::views::testing::ShellUnderTest {
public:
    LayoutUnderTest() {
        window.resize(1100, 720);
        settle();
    }

    DocumentLayout* layout() const { return dynamic_cast<DocumentLayout*>(root->body()); }
    OutlineRail& rail() const { return *layout()->rail(); }
    DocumentColumn& column() const { return *layout()->column(); }

    // A single document from its JSON text.
    void load(const std::string& text) {
        auto parsed = json::parse(text);
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        ASSERT_TRUE(documents.loadParsed(parsed.value(), std::nullopt).ok());
        settle();
    }

    // The rail's rows as read out, top to bottom.
    QStringList railTexts() const {
        QStringList out;
        const auto* model = rail().model();
        for (int r = 0; r < model->rowCount(); ++r) out << model->index(r).data().toString();
        return out;
    }
    int railRow(const QString& text) const { return railTexts().indexOf(text); }

    // The bar that shows the item titled `title` (the open card's bar included), or null.
    ItemBar* bar(const QString& title) const {
        if (ItemCard* card = column().openCard(); card && card->bar()->content().title == title) return card->bar();
        for (ItemBar* b : column().visibleBars())
            if (b->content().title == title) return b;
        return nullptr;
    }
    ItemPage* page() const { return column().openCard() ? column().openCard()->page() : nullptr; }

    Selection selection() const { return documents.state().selection; }
};

// A document of `templateId` with the groups given as JSON text.
inline std::string documentText(const std::string& templateId, const std::string& groups,
                                const std::string& extra = "") {
    return R"({"template_id": ")" + templateId + R"(", "report_title": "", "doc_meta": {}, )" + extra +
           R"("groups": )" + groups + "}";
}

}  // namespace quild::views::testing
