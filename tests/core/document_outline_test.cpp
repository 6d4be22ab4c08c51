/*
 * Tests the outline helpers that number groups, split a group's items into segments, locate the
 * current segment, build breadcrumbs and format item numbers, titles, attachment counts and review
 * badges. A group's own items form a first segment with no child index, followed by one segment
 * per child carrying a chip built from the group number, the document's separator and the child
 * position. All tests share one static fixture document of three groups read against the
 * basic_design template.
 */
#include "core/outline/document_outline.h"

#include <gtest/gtest.h>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "json_fixture.h"

namespace quild {
namespace {

using fixtures::json;

// Shares the basic_design catalogue template as the template argument for segments and
// breadcrumbs.
const Value& basic() { return *findTemplate("basic_design"); }

// Group 0: numbered with own items and two children (the second unnumbered, unnamed);
// group 1: unnumbered; group 2: children only, no category_no stored.
const Value& fixture() {
    // Static, so the fixture is parsed once and the references returned stay valid across tests.
    static const Value doc = json(R"({"groups":[
        {"category_no":3,"major_category":"機能","items":[{"no":"3-1","item_name":"A"}],
         "children":[{"major_category":"帳票","sub_no":2,"items":[{"no":"3-2-1"}]},
                     {"no_format":"","items":[{"no":"x"}]}]},
        {"no_format":"","major_category":"凡例","category_no":9,"items":[{"no":"9-1"}],
         "children":[{"major_category":"子","items":[{"no":"y"}]}]},
        {"major_category":"画面","children":[{"major_category":"一覧","items":[]}]}]})");
    return doc;
}

TEST(DocumentOutline, GroupNumbersAndSegments) {
    const auto groups = fixture()["groups"].items();
    // A stored category_no wins, and an empty no_format makes a group unnumbered. With no number
    // stored, the position plus one is used, so index 2 gives "3". An unknown format gives
    // nothing, while a null format numbers like the default.
    EXPECT_EQ(groupNumber(groups[0], 0), "3");
    EXPECT_EQ(groupNumber(groups[1], 1), std::nullopt);
    EXPECT_EQ(groupNumber(groups[2], 2), "3");  // gi + 1 when none is stored
    EXPECT_EQ(groupNumber(json(R"({"no_format":"bogus"})"), 0), std::nullopt);
    EXPECT_EQ(groupNumber(json(R"({"no_format":null})"), 4), "5");

    // The own items come first with no child index, then one segment per child, each chipped with
    // the group number and its position.
    const auto first = itemSegments(fixture(), basic(), 0);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].ci, std::nullopt);
    EXPECT_EQ(first[0].items.size(), 1u);
    EXPECT_EQ(first[1].name, "帳票");
    EXPECT_EQ(first[1].chip, "3-2");
    EXPECT_EQ(first[2].name, "");
    EXPECT_EQ(first[2].chip, "3-2");  // an unnumbered child still gets its chip: position 2

    const auto unnumbered = itemSegments(fixture(), basic(), 1);
    ASSERT_EQ(unnumbered.size(), 2u);
    EXPECT_EQ(unnumbered[1].chip, std::nullopt);

    // A group without its own items yields only child segments, starting at child index 0. An
    // empty group or an out-of-range group index yields none.
    const auto childOnly = itemSegments(fixture(), basic(), 2);
    ASSERT_EQ(childOnly.size(), 1u);
    EXPECT_EQ(childOnly[0].ci, 0u);
    EXPECT_TRUE(itemSegments(json(R"({"groups":[{}]})"), basic(), 0).empty());
    EXPECT_TRUE(itemSegments(fixture(), basic(), 7).empty());

    const Value dotted = fixture().set("numbering_separator", Value("."));
    EXPECT_EQ(itemSegments(dotted, basic(), 0)[1].chip, "3.2");
}

TEST(DocumentOutline, CurrentSegmentAndBreadcrumb) {
    const auto segments = itemSegments(fixture(), basic(), 0);
    // No child selected picks segment 0. Child 1 maps to segment 2 because the own-items segment
    // sits in front. An unknown child falls back to 0, and an empty list gives nothing.
    EXPECT_EQ(currentSegment(segments, std::nullopt), 0u);
    EXPECT_EQ(currentSegment(segments, 1u), 2u);
    EXPECT_EQ(currentSegment(segments, 5u), 0u);
    EXPECT_EQ(currentSegment(itemSegments(fixture(), basic(), 2), std::nullopt), 0u);
    EXPECT_EQ(currentSegment({}, std::nullopt), std::nullopt);

    Breadcrumb crumb = breadcrumb(fixture(), basic(), 0, 0u);
    EXPECT_EQ(crumb.group, "3 機能");
    EXPECT_EQ(crumb.current, "3-2 帳票");
    EXPECT_EQ(breadcrumb(fixture(), basic(), 0, std::nullopt).current, std::nullopt);
    EXPECT_EQ(breadcrumb(fixture(), basic(), 0, 1u).current, std::nullopt);  // an empty name shows no part
    crumb = breadcrumb(fixture(), basic(), 1, 0u);
    EXPECT_EQ(crumb.group, "凡例");
    EXPECT_EQ(crumb.current, "子");
    // In a group with no own items, the first child's crumb joins its chip 3-1 and its name.
    EXPECT_EQ(breadcrumb(fixture(), basic(), 2, std::nullopt).current, "3-1 一覧");
}

TEST(DocumentOutline, ItemNumbersTitlesAndBadges) {
    const auto groups = fixture()["groups"].items();
    const auto children0 = groups[0]["children"].items();
    // The stored number is shown only where the group and any child are numbered and the text is
    // non-empty. Everything else shows a dash.
    EXPECT_EQ(itemNoDisplay(groups[0], nullptr, groups[0]["items"][0]), "3-1");
    EXPECT_EQ(itemNoDisplay(groups[0], &children0[1], children0[1]["items"][0]), "—");
    EXPECT_EQ(itemNoDisplay(groups[1], nullptr, groups[1]["items"][0]), "—");
    const Value& childOfUnnumbered = groups[1]["children"][0];
    EXPECT_EQ(itemNoDisplay(groups[1], &childOfUnnumbered, childOfUnnumbered["items"][0]), "—");
    EXPECT_EQ(itemNoDisplay(groups[0], nullptr, json(R"({"no":""})")), "—");

    const Value& requirements = *findTemplate("requirements_doc");
    EXPECT_EQ(itemTitle(json(R"({"title":"ログイン"})"), requirements), "ログイン");
    // A title comes from the template's title field; an empty title, or a template without that
    // field, gives the untitled placeholder.
    EXPECT_EQ(itemTitle(json(R"({"title":""})"), requirements), "（無題）");
    EXPECT_EQ(itemTitle(json(R"({"title":"x"})"), json("{}")), "（無題）");
    const Value overridden = json(R"({"label_overrides":{"item_fields":{"title":"件名"}}})");
    EXPECT_EQ(itemTitleLabel(overridden, requirements), "件名");

    // Only list values are counted, and empty counts are left out of the summary. The review text
    // is preferred, then the priority, otherwise the badge is empty.
    EXPECT_EQ(attachmentSummary(json(R"({"tables":[{}],"figures":[{},{}]})")), "表 1・図 2");
    EXPECT_EQ(attachmentSummary(json(R"({"figures":[{}]})")), "図 1");
    EXPECT_EQ(attachmentSummary(json(R"({"tables":"junk"})")), "");
    EXPECT_EQ(reviewBadgeText(json(R"({"review":"OK","priority":"高"})")), "OK");
    EXPECT_EQ(reviewBadgeText(json(R"({"review":"","priority":"高"})")), "高");
    EXPECT_EQ(reviewBadgeText(json(R"({})")), "");
}

}  // namespace
}  // namespace quild
