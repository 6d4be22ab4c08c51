/*
 * Tests the form field widget and the small building blocks declared beside it, driving real Qt
 * controls with simulated keys, clicks and input-method commits. Each FieldWidget is built from a
 * parsed JSON field description, a starting value and an optional change callback. The tests then
 * check which control class appears, what caption it shows, and which texts reach the callback and
 * when. A parameterised suite covers the mapping from widget kind to control. Single tests cover
 * select entries, free-text dates, textarea height, read-only item forms, numbering-format labels,
 * the radio choice block and the text-role property on labels.
 */
#include "dialogs/field_widget.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include "appearance/qt_text.h"
#include "core/json/parse.h"

using namespace quild;
using namespace quild::dialogs;

namespace {

// Parses a JSON literal and unwraps the result without checking it, so every literal handed to it
// must be well-formed JSON.
json::Value field(std::string_view text) { return json::parse(text).value(); }

// Japanese text arrives from the input method as a committed string.
void commitText(QWidget* target, const QString& text) {
    // A commit string delivers text the way a finished input-method composition does.
    // QApplication::sendEvent is synchronous, so the control has handled the text by the time this
    // returns.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(target, &event);
}

// Records what reaches the change callback.
struct Changes {
    // Each callback call appends its text, so the vector keeps call order and duplicates.
    std::vector<QString> seen;
    // The lambda captures this, so the Changes object must outlive any widget holding the
    // callback; each test declares it before the widget for that reason.
    TextCallback callback() {
        return [this](const QString& text) { seen.push_back(text); };
    }
};

// One row of the parameterised suite: the instance name, the field JSON, and the expected kind,
// control class name and caption.
struct KindCase {
    const char* name;
    const char* field;
    const char* kind;
    const char* controlClass;
    const char* caption;
};

class FieldWidgetKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(FieldWidgetKinds, ControlAndCaptionFollowTheField) {
    const KindCase& c = GetParam();
    // No callback and an empty starting value, so only what construction produces is checked.
    FieldWidget widget(field(c.field), QString(), nullptr);
    EXPECT_EQ(widget.kind(), QString::fromUtf8(c.kind));
    // Compares the most-derived class name through Qt's meta-object, so a subclass of the expected
    // control would not match.
    EXPECT_STREQ(widget.control()->metaObject()->className(), c.controlClass);
    EXPECT_EQ(widget.caption(), QString::fromUtf8(c.caption));
}

// The last argument names each instance after its case's name field. The cases show that both an
// absent widget kind and an unrecognised one fall back to text, that a missing label falls back to
// the key, and that date uses a plain line edit.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldWidgetKinds,
    ::testing::Values(
        KindCase{"NoWidgetIsText", R"({"key": "title", "label": "件名"})", "text", "QLineEdit", "件名"},
        KindCase{"NoLabelShowsTheKey", R"({"key": "作成者"})", "text", "QLineEdit", "作成者"},
        KindCase{"Textarea", R"({"key": "content", "label": "内容", "widget": "textarea"})", "textarea",
                 "QPlainTextEdit", "内容"},
        KindCase{"Select", R"({"key": "status", "label": "状態", "widget": "select", "options": ["", "OK"]})",
                 "select", "QComboBox", "状態"},
        KindCase{"Date", R"({"key": "更新日", "label": "更新日", "widget": "date"})", "date", "QLineEdit", "更新日"},
        KindCase{"UnknownKindIsText", R"({"key": "x", "label": "X", "widget": "slider"})", "text", "QLineEdit", "X"}),
    [](const auto& info) { return std::string(info.param.name); });

// Even with no options list, a select gets one entry. It shows a placeholder caption but carries
// an empty string as item data, so the value read back is empty.
TEST(FieldWidget, SelectWithoutOptionsOffersOneEmptyEntry) {
    Changes changes;
    FieldWidget widget(field(R"({"key": "status", "widget": "select"})"), QString(), changes.callback());
    auto* select = qobject_cast<QComboBox*>(widget.control());
    ASSERT_NE(select, nullptr);
    ASSERT_EQ(select->count(), 1);
    EXPECT_EQ(select->itemText(0), QStringLiteral("（未選択）"));
    EXPECT_EQ(select->itemData(0).toString(), QString());
}

// The empty option becomes the named first entry and the other options keep their text. The
// starting value NG selects index 2 because it is the third option.
TEST(FieldWidget, SelectEntriesAreTheOptionsWithTheEmptyOneNamed) {
    FieldWidget widget(field(R"({"key": "s", "widget": "select", "options": ["", "OK", "NG"]})"),
                       QStringLiteral("NG"), nullptr);
    auto* select = qobject_cast<QComboBox*>(widget.control());
    ASSERT_EQ(select->count(), 3);
    EXPECT_EQ(select->itemText(0), QStringLiteral("（未選択）"));
    EXPECT_EQ(select->itemText(2), QStringLiteral("NG"));
    EXPECT_EQ(select->currentIndex(), 2);
    EXPECT_EQ(widget.text(), QStringLiteral("NG"));
}

// A stored value that is not among the options shows index 0 without firing the callback, so
// merely opening the widget writes nothing back.
TEST(FieldWidget, UnknownStoredValueShowsTheFirstEntryAndStaysUntilThePick) {
    Changes changes;
    FieldWidget widget(field(R"({"key": "s", "widget": "select", "options": ["", "OK", "NG"]})"),
                       QStringLiteral("保留"), changes.callback());
    auto* select = qobject_cast<QComboBox*>(widget.control());
    EXPECT_EQ(select->currentIndex(), 0);
    EXPECT_TRUE(changes.seen.empty()) << "showing the first entry writes nothing";

    // Key_Down moves the index from 0 to 1, the OK option, and this user change is the first and
    // only text the callback receives.
    QTest::keyClick(select, Qt::Key_Down);  // the user picks the next entry
    ASSERT_EQ(changes.seen.size(), 1u);
    EXPECT_EQ(changes.seen.back(), QStringLiteral("OK"));
}

// A date field does no validation. Committed input-method text followed by typed characters that
// are no valid date passes through unchanged, and the callback's last text is the whole
// concatenation.
TEST(FieldWidget, DateAcceptsAnyTextAndShowsItsHint) {
    Changes changes;
    FieldWidget widget(field(R"({"key": "d", "label": "期限", "widget": "date"})"), QString(), changes.callback());
    commitText(widget.control(), QStringLiteral("来週"));
    QTest::keyClicks(widget.control(), QStringLiteral(" 2024/13/45"));
    ASSERT_FALSE(changes.seen.empty());
    EXPECT_EQ(changes.seen.back(), QStringLiteral("来週 2024/13/45"));
    EXPECT_EQ(widget.text(), QStringLiteral("来週 2024/13/45"));

    // Hints are found by the textRole dynamic property, not by object name; exactly one hint
    // label, the format reminder, is expected.
    QStringList hints;
    for (QLabel* label : widget.findChildren<QLabel*>())
        if (label->property("textRole").toString() == u"hint") hints << label->text();
    EXPECT_EQ(hints, QStringList{QStringLiteral("(YYYY-MM-DD)")});
}

// Each keystroke produces one callback carrying the full current text, trailing space included, so
// trimming is left to whoever stores the value: typing c then a space after ab gives abc, then abc
// with a trailing space.
TEST(FieldWidget, EveryChangePassesTheWholeUntrimmedText) {
    Changes line;
    FieldWidget text(field(R"({"key": "t"})"), QStringLiteral("ab"), line.callback());
    auto* box = qobject_cast<QLineEdit*>(text.control());
    // Puts the cursor after the two existing characters, so the typed keys append to ab.
    box->setCursorPosition(2);
    QTest::keyClicks(box, QStringLiteral("c "));
    EXPECT_EQ(line.seen, (std::vector<QString>{QStringLiteral("abc"), QStringLiteral("abc ")}));

    Changes area;
    FieldWidget textarea(field(R"({"key": "c", "widget": "textarea"})"), QStringLiteral(" x"), area.callback());
    auto* edit = qobject_cast<QPlainTextEdit*>(textarea.control());
    // The textarea keeps the leading space of its starting value, and Return at the end adds a
    // newline, so the last text is space, x, newline.
    edit->moveCursor(QTextCursor::End);
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_FALSE(area.seen.empty());
    EXPECT_EQ(area.seen.back(), QStringLiteral(" x\n"));
}

// Heights are compared in line spacings rather than fixed pixels. Five and eight rows differ by
// exactly three line spacings, an absent lines value matches three rows, and one row is raised to
// a 72-pixel floor.
TEST(FieldWidget, TextareaIsAsTallAsItsRowsAndNeverUnder72px) {
    FieldWidget five(field(R"({"key": "c", "widget": "textarea", "lines": 5})"), QString(), nullptr);
    FieldWidget eight(field(R"({"key": "c", "widget": "textarea", "lines": 8})"), QString(), nullptr);
    FieldWidget absent(field(R"({"key": "c", "widget": "textarea"})"), QString(), nullptr);
    FieldWidget three(field(R"({"key": "c", "widget": "textarea", "lines": 3})"), QString(), nullptr);
    FieldWidget one(field(R"({"key": "c", "widget": "textarea", "lines": 1})"), QString(), nullptr);
    // Taken from one control and used for every comparison, which assumes all five textareas share
    // a font.
    const int lineSpacing = five.control()->fontMetrics().lineSpacing();
    EXPECT_EQ(eight.control()->sizeHint().height() - five.control()->sizeHint().height(), 3 * lineSpacing);
    EXPECT_EQ(absent.control()->sizeHint().height(), three.control()->sizeHint().height()) << "three rows by default";
    EXPECT_GE(three.control()->sizeHint().height(), 72);
    EXPECT_EQ(one.control()->sizeHint().height(), 72);
    // The Expanding horizontal policy lets the textarea take the full width of its row.
    EXPECT_EQ(one.control()->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

// valueText renders JSON scalars as follows: numbers keep their short form, booleans become true
// or false, and null becomes an empty string. Strings lose their quotes, and a very large number
// prints in e-notation with an explicit plus sign.
TEST(FieldWidget, NonTextValuesAreShownAsText) {
    const std::pair<const char*, const char*> cases[] = {
        {"12", "12"}, {"1.5", "1.5"}, {"-0.25", "-0.25"}, {"true", "true"}, {"false", "false"},
        {"null", ""}, {R"("文字")", "文字"}, {"1e21", "1e+21"},
    };
    // Streaming the literal tags each failure with its input.
    for (const auto& [json, shown] : cases)
        EXPECT_EQ(valueText(field(json)), QString::fromUtf8(shown)) << json;
}

// With the read-only flag set, the ItemForm overload replaces whatever control the kind would make
// (here a textarea) with a read-only line edit. That box uses a monospace family, shows an
// automatic-numbering placeholder, and takes the caller's caption instead of the field label.
TEST(FieldWidget, ReadOnlyItemFormIsAMonospaceNumberBoxWhateverTheKind) {
    Changes changes;
    FieldWidget widget(field(R"({"key": "no", "label": "No", "widget": "textarea"})"),
                       FieldWidget::ItemForm{QStringLiteral("項番"), true}, QString(), changes.callback());
    auto* box = qobject_cast<QLineEdit*>(widget.control());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_EQ(box->placeholderText(), QStringLiteral("（自動採番）"));
    EXPECT_EQ(box->font().families().value(0), QStringLiteral("IBM Plex Mono"));
    EXPECT_EQ(widget.caption(), QStringLiteral("項番"));
    // The read-only box ignores typed keys, so its text stays empty and the callback never fires.
    QTest::keyClicks(box, QStringLiteral("99"));
    EXPECT_EQ(box->text(), QString());
    EXPECT_TRUE(changes.seen.empty());
}

// With the read-only flag clear, ItemForm only overrides the caption; the kind and the text still
// come from the field and the starting value.
TEST(FieldWidget, EditableItemFormKeepsTheKindAndTakesTheCallersCaption) {
    Changes changes;
    FieldWidget widget(field(R"({"key": "content", "label": "内容", "widget": "textarea"})"),
                       FieldWidget::ItemForm{QStringLiteral("作業内容"), false}, QStringLiteral("x"),
                       changes.callback());
    EXPECT_EQ(widget.kind(), QStringLiteral("textarea"));
    EXPECT_EQ(widget.caption(), QStringLiteral("作業内容"));
    EXPECT_EQ(widget.text(), QStringLiteral("x"));
}

TEST(FieldWidgetBlocks, NumberingFormatLabels) {
    // Known format values map to display labels, the empty value maps to the no-numbering label,
    // and an unknown value maps to itself.
    const std::pair<std::string_view, const char*> cases[] = {
        {"numeric", "数値 (1, 2, 3 …)"},
        {"category-seq", "カテゴリ番号-連番 (1-1, 1-2 …)"},
        {"short-seq", "略式+連番 (略式1, 略式2 …)"},
        {"", "項番を割り当てない"},
        {"roman", "roman"},
    };
    for (const auto& [value, label] : cases) EXPECT_EQ(numberingFormatLabel(value), QString::fromUtf8(label));
    // The label list holds only the three real formats, in a fixed order with category-seq second.
    ASSERT_EQ(numberingFormatLabels().size(), 3u);
    EXPECT_EQ(numberingFormatLabels()[1].value, "category-seq");
}

TEST(FieldWidgetBlocks, ChoiceBlockSelectsAtMostOne) {
    // Builds the same four choices the group dialog offers: the three formats plus an empty-valued
    // no-numbering entry.
    std::vector<ChoiceBlock::Choice> choices;
    for (const auto& entry : numberingFormatLabels())
        choices.push_back({qs(entry.value), entry.label});
    choices.push_back({QString(), noNumberingLabel()});

    Changes picks;
    ChoiceBlock block(QStringLiteral("項番形式"), choices, QStringLiteral("unknown"), picks.callback());
    const auto radios = block.findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 4);
    // A starting value that matches no choice leaves selectedIndex at -1.
    EXPECT_EQ(block.selectedIndex(), -1) << "a value among none of the choices selects none";

    // Two clicks report two picks in order, category-seq then the empty string. Afterwards exactly
    // one radio is checked, so the buttons exclude each other.
    QTest::mouseClick(radios[1], Qt::LeftButton);
    QTest::mouseClick(radios[3], Qt::LeftButton);
    EXPECT_EQ(picks.seen, (std::vector<QString>{QStringLiteral("category-seq"), QString()}));
    EXPECT_EQ(block.selectedIndex(), 3);
    int checked = 0;
    for (QRadioButton* r : radios) checked += r->isChecked();
    EXPECT_EQ(checked, 1);

    // setValue changes the selection without calling the pick callback, so the recorded picks stay
    // at two.
    block.setValue(QStringLiteral("numeric"));
    EXPECT_EQ(block.value(), QStringLiteral("numeric"));
    EXPECT_EQ(picks.seen.size(), 2u) << "setting the value is no pick";
}

TEST(FieldWidgetBlocks, SeparatorHintAndErrorCarryTheirTextRoles) {
    // The test deletes the returned separator itself, so the caller owns it; its caption label
    // carries the section text role.
    QWidget* separator = sectionSeparator(QStringLiteral("章メタ情報"));
    auto* caption = separator->findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("章メタ情報"));
    EXPECT_EQ(caption->property("textRole").toString(), QStringLiteral("section"));
    delete separator;

    // hintLabel and errorLabel return labels the caller owns, held here in unique_ptr. They are
    // tagged with the hint and error roles, and hints wrap their words.
    std::unique_ptr<QLabel> hint(hintLabel(QStringLiteral("h")));
    std::unique_ptr<QLabel> error(errorLabel(QStringLiteral("e")));
    EXPECT_EQ(hint->property("textRole").toString(), QStringLiteral("hint"));
    EXPECT_EQ(error->property("textRole").toString(), QStringLiteral("error"));
    EXPECT_TRUE(hint->wordWrap());
}

}  // namespace
