// The item page: subject, meta grid and long fields, tables and figures with their captions and
// deletion, the action bar, and the paper look.
#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "layout_fixture.h"
#include "core/table/table_edits.h"
#include "appearance/qt_theme.h"
#include "views/caption_editor.h"
#include "views/figure_image.h"
#include "views/wrapped_text.h"

namespace quild::views::testing {
namespace {

// Returns a plain grey PNG of the given size as Base64, ready for a figure's "data" field. At 200
// × 100 the aspect is 2 : 1, so drawn 400 wide the figure is 200 high.
std::string pngBase64(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64().toStdString();
}

// A table with two columns and two rows, and an empty table_no, so its number comes from the
// document as loaded.
const std::string kTable = R"({"table_no": "", "table_name": "勤怠", "columns": [
    {"label": "列名", "width_cm": 3, "align": "w"}, {"label": "型", "width_cm": 2, "align": "center"}],
    "rows": [["id", "int"], ["at", "time"]]})";

// One group with two items. The first has an empty title, priority "高", empty review, acceptance
// and note, a content of two lines with leading spaces, and one table. It also has two figures:
// the first with neither caption nor data, the second captioned "構成" with a 200 × 100 PNG. The
// second item has only a title. The tests read numbers back from the loaded document instead of
// assuming them.
std::string designDocument() {
    return documentText("requirements_doc",
                        R"([{"major_category": "機能", "no_format": "category-seq", "group_meta": {},
        "items": [{"title": "", "priority": "高", "review": "", "content": "一行目\n  字下げ", "acceptance": "", "note": "",
                   "tables": [)" +
                            kTable + R"(],
                   "figures": [{"figure_no": "", "caption": "", "mime": "image/png", "data": ""},
                               {"figure_no": "", "caption": "構成", "mime": "image/png", "data": ")" +
                            pngBase64(200, 100) + R"("}]},
                  {"title": "二番目"}]}])");
}

// Collects WrappedText texts first, then QLabel texts, each in findChildren order. A mixed list is
// therefore ordered by type first.
QStringList texts(QWidget* root, const char* objectName) {
    QStringList out;
    for (auto* t : root->findChildren<WrappedText*>(QString::fromLatin1(objectName))) out << t->text();
    for (auto* l : root->findChildren<QLabel*>(QString::fromLatin1(objectName))) out << l->text();
    return out;
}

// Returns the first tool button with that tooltip that would be visible within root, skipping
// hidden ones; nullptr when there is none.
QToolButton* titled(QWidget* root, const QString& title) {
    for (auto* b : root->findChildren<QToolButton*>())
        if (b->toolTip() == title && b->isVisibleTo(root)) return b;
    return nullptr;
}

TEST(ItemPage, HeadAndBodyShowTheFieldsAsRead) {
    LayoutUnderTest ui;
    ui.load(designDocument());
    ui.documents.selectItem(0);
    ui.settle();
    ItemPage* page = ui.page();
    ASSERT_NE(page, nullptr);
    const json::Value& doc = ui.documents.state().document();
    const json::Value& templ = *ui.documents.state().templ();
    const json::Value& item = documentGroups(doc)[0]["items"][0];
    // The number shown is read from the loaded item, so the expected caption does not depend on
    // how numbers are assigned.
    const QString number = qs(item["no"].str());
    // Subject: caption "label ・ number" and the untitled title, as on the bar.
    EXPECT_EQ(texts(page, "subjectCaption"), QStringList({qs(itemFieldLabel(doc, templ, "title")) + " ・ " + number}));
    EXPECT_EQ(texts(page, "subjectTitle"), QStringList({"（無題）"}));
    EXPECT_EQ(ui.column().openCard()->bar()->content().title, QStringLiteral("（無題）"));
    // Meta grid: priority, review (faint dash), then the attachments.
    EXPECT_EQ(texts(page, "metaLabel"), QStringList({qs(itemFieldLabel(doc, templ, "priority")),
                                                     qs(itemFieldLabel(doc, templ, "review")), "添付"}));
    // "—" stands for the empty review. The summary counts both figures, including the one without
    // image data.
    EXPECT_EQ(texts(page, "metaValue"), QStringList({"高", "—", "表 1・図 2"}));
    // Long fields keep their line breaks and leading spaces; empty ones read （未記入） in italics.
    const auto fields = page->findChildren<WrappedText*>(QStringLiteral("fieldText"));
    // The three long fields are content, acceptance and note, in that order. Acceptance is the
    // empty one checked below.
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0]->text(), QStringLiteral("一行目\n  字下げ"));
    EXPECT_EQ(fields[1]->text(), QStringLiteral("（未記入）"));
    EXPECT_TRUE(fields[1]->font().italic());
    EXPECT_FALSE(fields[0]->font().italic());
    // The two-line content must wrap to more height at 400 px than the one-line placeholder.
    EXPECT_GT(fields[0]->heightForWidth(400), fields[1]->heightForWidth(400));
}

// The page alone over a document as it stands in a file, numbers and all.
struct PageAlone {
    LayoutUnderTest ui;
    // The page is built on the fixture's services but stands outside the document column, so it
    // can be shown over any state.
    ItemPage page{PageServices{ui.documents, ui.ui, ui.native}};

    // Parses the text straight into a workspace instead of loading it, so numbers stay as written:
    // "" or "1" here.
    void show(const std::string& templateId, const std::string& item) {
        auto parsed = json::parse(
            documentText(templateId, R"([{"major_category": "g", "group_meta": {}, "items": [)" + item + "]}]"));
        ASSERT_TRUE(parsed.ok());
        DocumentState state;
        state.workspace = Workspace::ofDocument(parsed.value(), findTemplate(templateId));
        state.selection = Address::item(0, std::nullopt, 0);
        page.show(state, PagePlace{Address::item(0, std::nullopt, 0), false, false}, appearance::AppearanceState{});
    }
};

TEST(ItemPage, AttachmentsWithoutNumbersAndTablesUnderATemplateWithoutThem) {
    const std::string figure = R"({"figure_no": "", "caption": "c", "mime": "image/png", "data": ""})";
    const std::string item = R"({"title": "t", "tables": [)" + kTable + R"(], "figures": [)" + figure + "]}";
    struct Case {
        const char* templ;
        QStringList numbers;
    };
    // Under requirements_doc, empty numbers show as "表?" and "図?". issue_tracker_simple shows only
    // the figure's number and offers no table deletion, while its summary still counts the table.
    for (const Case& c : {Case{"requirements_doc", {"表?", "図?"}}, Case{"issue_tracker_simple", {"図?"}}}) {
        PageAlone alone;
        alone.show(c.templ, item);
        EXPECT_EQ(texts(&alone.page, "attachmentNumber"), c.numbers) << c.templ;
        // The tables still count in the summary.
        EXPECT_TRUE(texts(&alone.page, "metaValue").contains(QStringLiteral("表 1・図 1"))) << c.templ;
        // A delete-table button must exist exactly when the table number is shown, which is when
        // two numbers appear.
        EXPECT_EQ(titled(&alone.page, QStringLiteral("表を削除")) != nullptr, c.numbers.size() == 2) << c.templ;
    }
}

TEST(ItemPage, CaptionEditsAreStoredOnlyWhenTheTextChanged) {
    LayoutUnderTest ui;
    ui.load(designDocument());
    ui.documents.selectItem(0);
    ui.settle();
    auto editor = [&](const QString& placeholder) -> CaptionEditor* {
        for (auto* e : ui.page()->findChildren<CaptionEditor*>())
            if (e->placeholderText() == placeholder && e->isVisibleTo(ui.page())) return e;
        return nullptr;
    };
    ASSERT_NE(editor(QStringLiteral("表名")), nullptr);
    const json::Value before = ui.documents.state().document();
    CaptionEditor* tableName = editor(QStringLiteral("表名"));
    tableName->setFocus();
    // The text set equals the stored name, so pressing Return must store nothing and leave the
    // document not dirty.
    tableName->setText(QStringLiteral("勤怠"));
    QTest::keyClick(tableName, Qt::Key_Return);
    ui.settle();
    EXPECT_TRUE(same(ui.documents.state().document(), before));
    EXPECT_FALSE(ui.documents.state().dirty());

    struct Case {
        QString placeholder;
        const char* list;
        const char* key;
    };
    for (const Case& c :
         {Case{QStringLiteral("表名"), "tables", "table_name"}, Case{QStringLiteral("図名"), "figures", "caption"}}) {
        CaptionEditor* e = editor(c.placeholder);
        ASSERT_NE(e, nullptr);
        e->setFocus();
        e->setText(QStringLiteral("新しい名前"));
        // Return commits the edit; each new name must then land in the first entry of its list
        // under its own key.
        QTest::keyClick(e, Qt::Key_Return);
        ui.settle();
        EXPECT_EQ(documentGroups(ui.documents.state().document())[0]["items"][0][c.list][0][c.key].str(), "新しい名前");
        EXPECT_TRUE(ui.documents.state().dirty());
    }
}

TEST(ItemPage, DeletingAsksFirstAndDecliningChangesNothing) {
    LayoutUnderTest ui;
    ui.load(designDocument());
    ui.documents.selectItem(0);
    ui.settle();
    const json::Value& first = documentGroups(ui.documents.state().document())[0]["items"][0];
    // The number is read before any deletion; in the figures case the first figure, which has no
    // caption, is the one named.
    const std::string figureNo(first["figures"][0]["figure_no"].str());
    struct Case {
        QString button;
        std::string question;
        const char* list;
    };
    const Case cases[] = {
        {QStringLiteral("表を削除"), "表「勤怠」を削除しますか？", "tables"},
        // A figure without a caption is named by its number.
        {QStringLiteral("図を削除"), "図「" + figureNo + "」を削除しますか？", "figures"},
    };
    for (const Case& c : cases) {
        const json::Value before = ui.documents.state().document();
        const std::size_t count = documentGroups(before)[0]["items"][0][c.list].size();
        // yesNoAnswers gives one answer per question. Declining must change nothing; accepting
        // must then remove exactly one entry.
        ui.native.yesNoAnswers = {false};
        titled(ui.page(), c.button)->click();
        ui.settle();
        EXPECT_EQ(ui.native.questions.back(), c.question);
        EXPECT_TRUE(same(ui.documents.state().document(), before));
        ui.native.yesNoAnswers = {true};
        titled(ui.page(), c.button)->click();
        ui.settle();
        EXPECT_EQ(documentGroups(ui.documents.state().document())[0]["items"][0][c.list].size(), count - 1);
    }
}

// A rename is shown in place, without building the page again: the question still names the
// attachment as it stands, or its number once its name is cleared.
TEST(ItemPage, DeleteQuestionNamesTheAttachmentAsItStandsNow) {
    LayoutUnderTest ui;
    ui.load(designDocument());
    ui.documents.selectItem(0);
    ui.settle();
    const Address at = Address::item(0, std::nullopt, 0);
    auto item = [&]() -> const json::Value& { return documentGroups(ui.documents.state().document())[0]["items"][0]; };
    auto renameFigure = [&](const std::string& caption) {
        ui.documents.updateFigure(at, 0, item()["figures"][0].set("caption", caption));
    };
    struct Case {
        std::function<void()> rename;
        QString button;
        std::function<std::string()> question;
    };
    const Case cases[] = {
        {[&] { renameTable(ui.documents, at, 0, "RenamedT"); }, QStringLiteral("表を削除"),
         [] { return std::string("表「RenamedT」を削除しますか？"); }},
        {[&] { renameTable(ui.documents, at, 0, ""); }, QStringLiteral("表を削除"),
         [&] { return "表「" + std::string(item()["tables"][0]["table_no"].str()) + "」を削除しますか？"; }},
        {[&] { renameFigure("新しい図"); }, QStringLiteral("図を削除"),
         [] { return std::string("図「新しい図」を削除しますか？"); }},
    };
    for (const Case& c : cases) {
        // builds() counts full page builds. An unchanged count proves the rename was applied in
        // place, and the delete question must still see the new name.
        const int builds = ui.page()->builds();
        c.rename();
        ui.settle();
        ASSERT_EQ(ui.page()->builds(), builds);
        const json::Value before = ui.documents.state().document();
        ui.native.yesNoAnswers = {false};
        titled(ui.page(), c.button)->click();
        ui.settle();
        EXPECT_EQ(ui.native.questions.back(), c.question());
        EXPECT_TRUE(same(ui.documents.state().document(), before));
    }
}

TEST(ItemPage, FiguresKeepTheirAspectAndShowAPlaceholderWithoutAnImage) {
    struct Case {
        std::string data;
        bool placeholder;
        int heightAt400;
    };
    // Worked heights: the 200 × 100 PNG at width 400 is 200 high. An empty string, bytes that
    // decode from Base64 but are no image, and text that is not Base64 all give the placeholder
    // with its fixed height.
    const Case cases[] = {
        {"", true, kFigurePlaceholderHeight},
        {pngBase64(200, 100), false, 200},
        {"bm90IGFuIGltYWdl", true, kFigurePlaceholderHeight},  // bytes that are no image
        {"@@@", true, kFigurePlaceholderHeight},               // not even Base64
    };
    for (const Case& c : cases) {
        PageAlone alone;
        alone.show(
            "work_procedure",
            R"({"item_name": "x", "figures": [{"figure_no": "1", "caption": "c", "mime": "image/png", "data": ")" +
                c.data + R"("}]})");
        auto* image = alone.page.findChild<FigureImage*>();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->showsPlaceholder(), c.placeholder) << c.data;
        EXPECT_EQ(image->heightForWidth(400), c.heightAt400) << c.data;
        // The page is sized to its own height for 600 px and grabbed, so painting each case,
        // placeholder included, must produce a picture.
        alone.page.resize(600, alone.page.heightForWidth(600));
        EXPECT_FALSE(alone.page.grab().isNull());
        // The figure's accessible name is its caption.
        EXPECT_EQ(image->accessibleName(), QStringLiteral("c"));
    }
}

TEST(ItemPage, EditButtonAsksForTheItemDialog) {
    LayoutUnderTest ui;
    ui.load(designDocument());
    ui.documents.selectItem(1);
    ui.settle();
    QPushButton* edit = nullptr;
    for (auto* b : ui.page()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral(" 本文を編集")) edit = b;
    ASSERT_NE(edit, nullptr);
    edit->click();
    // Clicking only records a dialog request for the second item; no dialog is opened by the page
    // itself.
    EXPECT_EQ(ui.ui.state().dialog,
              std::optional<DialogRequest>({DialogKind::ItemEdit, Address::item(0, std::nullopt, 1)}));
}

// Each case builds a fresh fixture with its theme and paper set before loading. Paper on must
// paint the body in the paper palette's Bg, and paper off in BgElevated, both resolved for the
// Pewter surface.
TEST(ItemPage, PaperLookUsesThePaperPaletteInEveryTheme) {
    const struct {
        appearance::Theme theme;
        appearance::Paper paper;
    } cases[] = {{appearance::Theme::Dark, appearance::Paper::On},
                 {appearance::Theme::Light, appearance::Paper::On},
                 {appearance::Theme::Dark, appearance::Paper::Off}};
    for (const auto& c : cases) {
        LayoutUnderTest ui;
        ui.appearance.setTheme(c.theme);
        ui.appearance.setPaper(c.paper);
        ui.load(designDocument());
        ui.documents.selectItem(1);
        ui.settle();
        ItemPage* page = ui.page();
        QWidget* body = page->findChild<QWidget*>(QStringLiteral("pageBody"));
        const QImage picture = page->grab().toImage();
        // A point 4 px inside the body's right edge, half-way down, mapped into page coordinates.
        // It is scaled by the device pixel ratio because the grabbed image is in device pixels.
        const QPoint inBody = body->mapTo(page, QPoint(body->width() - 4, body->height() / 2));
        const appearance::ColorSet expected =
            appearance::resolveColors(c.theme, appearance::Surface::Pewter, c.paper == appearance::Paper::On);
        const appearance::ColorToken token =
            c.paper == appearance::Paper::On ? appearance::ColorToken::Bg : appearance::ColorToken::BgElevated;
        EXPECT_EQ(picture.pixelColor(inBody * picture.devicePixelRatio()).name(),
                  appearance::color(expected, token).name());
        // The 2 px accent line along the paper page's top.
        if (c.paper == appearance::Paper::On) {
            // Row 0 lies on the line at any x along the top, so this point needs no device-pixel
            // scaling.
            EXPECT_EQ(picture.pixelColor(QPoint(page->width() / 2, 0)).name(),
                      appearance::color(expected, appearance::ColorToken::Accent).name());
        }
    }
}

}  // namespace
}  // namespace quild::views::testing
