// Documents from other hands carry values of unexpected kinds. The views show what they can and
// never fail: every group, child group and item of such a document is opened, painted, and its
// dialogs shown.
#include <QTest>

#include "layout_fixture.h"

namespace quild::views::testing {
namespace {

// Fields of the wrong kind throughout: numbers, arrays, objects and nulls where text is expected;
// tables and figures lists holding null, numbers or malformed entries; a non-object item and a
// non-object child; a child group with only a name; and children given as a string.
const char* const kOddGroups = R"([
  {"major_category": 12, "no_format": 5, "category_no": {"a": 1}, "group_meta": [],
   "items": [
     {"title": ["a", 1], "priority": 3, "review": null, "content": {"x": [1, 2]}, "no": 7,
      "tables": [null, 3, {"table_no": 4, "table_name": [], "columns": "x", "rows": {"a": 1}},
                 {"columns": [null, {"key": 1, "label": 2, "align": 3}], "rows": [null, [1], {"c1": {}}]}],
      "figures": [null, {"figure_no": [], "caption": 5, "data": "!!not base64!!", "mime": 3},
                  {"data": "iVBORw0KGgo=", "mime": "image/png"}, {"data": 7}],
      "extra": "x", "links": "y"},
     {"title": "", "tables": "none", "figures": {}}],
   "children": [
     {"major_category": null, "sub_no": [], "no_format": "", "items": [{"title": "子"}, 5]},
     {"major_category": "名前だけ"}, 3]},
  {"major_category": "", "no_format": null, "items": [], "children": "none"}
])";

// The same groups are loaded under three templates. Every item, whether the group's own or a child
// group's, is selected and painted, and item edit, item move and group edit dialogs are opened
// over it; every child group also gets its child edit dialog. Only what the accessors report is
// visited.
TEST(OddValues, EveryPlaceOfADocumentWithValuesOfUnexpectedKindsOpensAndPaints) {
    LayoutUnderTest ui;
    for (const char* templ : {"requirements_doc", "basic_design", "issue_tracker_full"}) {
        SCOPED_TRACE(templ);
        ui.load(documentText(templ, kOddGroups));
        const auto groups = documentGroups(ui.documents.state().document());
        auto visit = [&](std::size_t gi, std::optional<std::size_t> ci, std::size_t count) {
            for (std::size_t ii = 0; ii < count; ++ii) {
                const Address item = Address::item(gi, ci, ii);
                ui.documents.select(item);
                ui.settle();
                // A non-null grab shows the window could be painted with this selection.
                EXPECT_FALSE(ui.window.grab().isNull());
                for (DialogKind kind : {DialogKind::ItemEdit, DialogKind::ItemMove, DialogKind::GroupEdit}) {
                    // Group edit addresses the item's group; the other two dialogs address the
                    // item itself.
                    ui.ui.openDialog(DialogRequest{kind, kind == DialogKind::GroupEdit ? Address::group(gi) : item});
                    ui.settle();
                    EXPECT_FALSE(ui.window.grab().isNull());
                    ui.ui.closeDialog();
                    ui.settle();
                }
            }
        };
        for (std::size_t gi = 0; gi < groups.size(); ++gi) {
            visit(gi, std::nullopt, groupItems(groups[gi]).size());
            const auto children = groupChildren(groups[gi]);
            for (std::size_t ci = 0; ci < children.size(); ++ci) {
                // Opened and closed for each child group, even one that lists no items.
                ui.ui.openDialog(DialogRequest{DialogKind::ChildEdit, Address::child(gi, ci)});
                ui.settle();
                ui.ui.closeDialog();
                visit(gi, ci, groupItems(children[ci]).size());
            }
        }
        // The document is only read: nothing was changed by looking at it.
        EXPECT_FALSE(ui.documents.state().dirty());
    }
}

}  // namespace
}  // namespace quild::views::testing
