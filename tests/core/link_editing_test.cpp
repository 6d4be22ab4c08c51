// What the link editor reads and writes without a display: a downstream record's links as they are
// added and removed, one pair's columns and links read from a project, and the geometry by which
// curves are cut to the view and hit by the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/trace/link_edits.h"
#include "core/trace/link_geometry.h"
#include "core/trace/link_pairs.h"
#include "json_fixture.h"

namespace quild {
namespace {

using fixtures::json;
using Links = std::vector<std::string>;
namespace geo = linkgeo;

TEST(LinkEdits, AddingAppendsOnceAndRemovingTakesEveryEntryOfThatRid) {
    struct Case {
        const char* item;
        const char* rid;
        std::optional<Links> added, removed;
    };
    const Case cases[] = {
        {R"({"rid":"b"})", "r1", Links{"r1"}, std::nullopt},
        {R"({"links":["r1","r2"]})", "r3", Links{"r1", "r2", "r3"}, std::nullopt},
        {R"({"links":["r1","r2"]})", "r1", std::nullopt, Links{"r2"}},
        // Entries that are not text are dropped whenever the list is written back.
        {R"({"links":[1,"r1",null,"r2","r1"]})", "r1", std::nullopt, Links{"r2"}},
        {R"({"links":[1,"r2"]})", "r3", Links{"r2", "r3"}, std::nullopt},
        {R"({"links":"r1"})", "r1", Links{"r1"}, std::nullopt},
        {R"({"links":["r1"]})", "r1", std::nullopt, Links{}},
        {R"({"links":["r1"]})", "", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.rid);
        const Value item = json(c.item);
        EXPECT_EQ(linksAdding(item, c.rid), c.added);
        EXPECT_EQ(linksRemoving(item, c.rid), c.removed);
    }
}

const Value& pairProject() {
    static const Value p = json(R"({"documents":{
        "requirements":{"groups":[{"items":[{"rid":"r1","no":"1-1","title":"A"},{"no":"1-2"},{"rid":"r2","no":"1-3"},
                                            {"rid":"r1","title":"同じ rid"}]}]},
        "basic_design":{"groups":[{"items":[{"rid":"b1","links":["r2","r1","r2",5,"gone"]}],
                                   "children":[{"items":[{"rid":"b2","links":["r1"]},{"title":"rid なし","links":["r1"]}]}]}]},
        "detail_design":{"groups":[{"items":[{"rid":"d1","links":["r1","b2"]}]}]}}})");
    return p;
}

TEST(LinkPairs, ReadsBothColumnsAndTheLinksBetweenThemAsRows) {
    const LinkColumns first = linkColumns(pairProject(), kLinkPairs[0]);
    ASSERT_TRUE(first.complete);
    ASSERT_EQ(first.upstream.size(), 3u);  // the record without a rid is left out, the repeated rid kept
    EXPECT_EQ(first.upstream[1].rid, "r2");
    ASSERT_EQ(first.downstream.size(), 2u);
    EXPECT_EQ(first.downstream[1].at.ci, std::optional<std::size_t>(0));
    // b1: r2 once, r1 (the first row with that rid), nothing for 5 or "gone"; then b2 → r1.
    EXPECT_EQ(first.links, (std::vector<RowLink>{{1, 0}, {0, 0}, {0, 1}}));

    // d1's link to a requirement belongs to neither pair.
    const LinkColumns second = linkColumns(pairProject(), kLinkPairs[1]);
    EXPECT_EQ(second.links, (std::vector<RowLink>{{1, 0}}));
    EXPECT_EQ(linkPairCaption(kLinkPairs[0]), "要件定義 → 基本設計");
    EXPECT_EQ(linkPairCaption(kLinkPairs[1]), "基本設計 → 詳細設計");
}

TEST(LinkPairs, AMissingDocumentIsNamed) {
    const Value onlyBasic = json(R"({"documents":{"basic_design":{"groups":[]}}})");
    EXPECT_FALSE(linkColumns(onlyBasic, kLinkPairs[0]).complete);
    EXPECT_EQ(linkColumns(onlyBasic, kLinkPairs[0]).missing, SlotKey::Requirements);
    EXPECT_EQ(linkColumns(onlyBasic, kLinkPairs[1]).missing, SlotKey::DetailDesign);
}

TEST(LinkGeometry, ALinkRunsBetweenThePortsWithItsControlPointsSixtyPixelsIn) {
    const geo::Cubic c = geo::linkCurve(2, 5);
    EXPECT_EQ(c.p0.x, 300);
    EXPECT_EQ(c.p0.y, 36 * 2 + 18);
    EXPECT_EQ(c.c1.x, 360);
    EXPECT_EQ(c.c1.y, c.p0.y);
    EXPECT_EQ(c.c2.x, 390);
    EXPECT_EQ(c.p1.x, 450);
    EXPECT_EQ(c.p1.y, 36 * 5 + 18);
    EXPECT_EQ(geo::contentHeight(3, 7), 7 * 36);
    EXPECT_EQ(geo::contentHeight(0, 0), 36);
}

TEST(LinkGeometry, ThePieceInABandOfHeightsIsExactlyTheCurveInsideIt) {
    struct Case {
        std::size_t from, to;
        double top, bottom;
    };
    const Case cases[] = {{0, 4999, 90000, 90600}, {4999, 0, 1000, 1500}, {10, 12, 0, 380}, {3, 3, 120, 130}};
    for (const Case& c : cases) {
        const geo::Cubic curve = geo::linkCurve(c.from, c.to);
        const auto span = geo::spanWithin(curve, c.top, c.bottom);
        ASSERT_TRUE(span.has_value());
        const geo::Cubic piece = curve.piece(span->t0, span->t1);
        for (double t = 0; t <= 1.0; t += 0.125) {
            const geo::Point on = piece.at(t);
            EXPECT_GE(on.y, c.top - 1e-6);
            EXPECT_LE(on.y, c.bottom + 1e-6);
            // The piece lies on the whole curve.
            const geo::Point whole = curve.at(span->t0 + t * (span->t1 - span->t0));
            EXPECT_NEAR(on.x, whole.x, 1e-6);
            EXPECT_NEAR(on.y, whole.y, 1e-6);
        }
    }
    EXPECT_FALSE(geo::spanWithin(geo::linkCurve(0, 1), 200, 400).has_value());

    // In view, a link across thousands of rows is a line; a link between near rows is a curve.
    const geo::Cubic longLink = geo::linkCurve(0, 4999);
    const auto middle = geo::spanWithin(longLink, 90000, 90600);
    EXPECT_TRUE(geo::nearlyStraight(longLink.piece(middle->t0, middle->t1), 0.25));
    EXPECT_FALSE(geo::nearlyStraight(geo::linkCurve(0, 3), 0.25));
    EXPECT_TRUE(geo::nearlyStraight(geo::linkCurve(2, 2), 0.25));
}

TEST(LinkGeometry, TheDistanceIsMeasuredToTheStrokeNotToTheAreaBelowIt) {
    const geo::Cubic steep = geo::linkCurve(0, 20);
    const geo::Point middle = steep.at(0.5);
    EXPECT_LT(geo::distanceTo(steep, middle, 3), 0.1);
    EXPECT_NEAR(geo::distanceTo(geo::linkCurve(1, 1), {375, geo::rowCentre(1) + 2.5}, 3), 2.5, 1e-6);
    EXPECT_TRUE(std::isinf(geo::distanceTo(geo::linkCurve(1, 1), {375, geo::rowCentre(1) + 8}, 3)));
    EXPECT_GT(geo::distanceTo(steep, {middle.x - 10, middle.y}, 12), 5);
}

TEST(LinkGeometry, PortsSitOnTheInnerEdgesOfTheRows) {
    EXPECT_EQ(geo::portAt({300, 18}, 2, 2), (std::optional<geo::Port>(geo::Port{geo::Side::Upstream, 0})));
    EXPECT_EQ(geo::portAt({455, 36 + 20}, 2, 2), (std::optional<geo::Port>(geo::Port{geo::Side::Downstream, 1})));
    EXPECT_FALSE(geo::portAt({300, 36 * 2 + 18}, 2, 5).has_value());  // no third upstream row
    EXPECT_FALSE(geo::portAt({375, 18}, 2, 2).has_value());
    EXPECT_FALSE(geo::portAt({300, 36}, 2, 2).has_value());  // between two ports
    const geo::RowRange rows = geo::rowsIn(100, 400, 5000);
    EXPECT_EQ(rows.first, 2u);
    EXPECT_EQ(rows.last, 12u);
    EXPECT_EQ(geo::rowsIn(-48, 100, 2).last, 2u);
}

}  // namespace
}  // namespace quild
