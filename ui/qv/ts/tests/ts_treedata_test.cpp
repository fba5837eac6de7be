// The tree data and the merge into the item model, against a mirror of
// the native tree that only sees the sink's calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_capture.h"
#include "ts_tree_mirror.h"
#include "ts_treedata.h"

namespace {
// A small writer of tree data for the cases.
struct Set {
  std::uint16_t id;
  // The order is normal, selected, then the same pair for an expanded item. A 0 means no image of
  // its own: expanded normal falls back to normal, expanded selected to selected, and selected to
  // normal.
  std::uint32_t images[4];
  // Goes into the data for version 2 alone; a version 1 set ends after its four images.
  std::uint32_t menu;
};
struct Item {
  // 0 is a leaf and 1 a node, both added last under the parent ref; 2 is a leaf and 3 a node, both
  // put directly before the sibling ref.
  int type;
  std::string text;
  // Set 0 leaves the item without images, and ref 0 puts types 0 and 1 at the top level.
  std::uint16_t set, id, ref;
};
// Writes the highest byte first whatever the host order, so 2 becomes 00 00 00 02.
void put32(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>(v >> shift & 0xFF);
}
void put16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v >> 8);
  s += static_cast<char>(v & 0xFF);
}
// Lays out a 12-byte header of version, set count and item count, then the sets at 18 bytes each
// (22 in version 2), then the items: a type byte, the text with its NUL, and 6 bytes of ids. The
// cases below damage this data at fixed offsets, so a change of layout must be carried into them.
std::string treeData(std::uint32_t version, const std::vector<Set>& sets,
                     const std::vector<Item>& items) {
  std::string s;
  put32(s, version);
  put32(s, static_cast<std::uint32_t>(sets.size()));
  put32(s, static_cast<std::uint32_t>(items.size()));
  for (const Set& set : sets) {
    put16(s, set.id);
    // The handles as the display manager writes them.
    for (std::uint32_t h : set.images) s.append(reinterpret_cast<const char*>(&h), 4);
    if (version == 2) s.append(reinterpret_cast<const char*>(&set.menu), 4);
  }
  for (const Item& i : items) {
    s += static_cast<char>(i.type);
    s += i.text;
    s += '\0';
    put16(s, i.set);
    put16(s, i.id);
    put16(s, i.ref);
  }
  return s;
}

struct Tree {
  TsTreeModel model;
  TsTreeMirror mirror;
  // The mirror is the sink for the merge, so it sees the same calls as a native tree would.
  TsTreeDataStatus merge(const std::string& data) {
    return model.merge(data.data(), data.size(), &mirror);
  }
  // Both shapes must agree; the mirror's is answered.
  std::string shape() {
    // A shape lists ids in display order with children in parentheses: "1(11 12) 2(21) 3" has 11
    // and 12 under 1. A difference between model and mirror fails here, before the caller compares
    // the result with its own text.
    std::string native = mirror.shape();
    EXPECT_EQ(native, tsTreeModelShape(model));
    return native;
  }
  // The values are pairs of item id and command; mode changes how a collapse is done.
  void commands(std::vector<std::int32_t> values, std::int32_t mode = 0) {
    model.applyCommands(values.data(), values.size(), mode, &mirror);
  }
};

// Regions 1 and 2 with cities, and a top-level leaf.
const std::vector<Item> kRegions = {
    {1, "North", 0, 1, 0}, {0, "Oslo", 0, 11, 1},   {0, "Bergen", 0, 12, 1},
    {1, "South", 0, 2, 0}, {0, "Lisbon", 0, 21, 2}, {0, "Alone", 0, 3, 0},
};
}  // namespace

// Each row is merged over the regions in a fresh tree, so its shape shows both what survived from
// before and what the damaged data still added.
TEST(TsTreeData, ReportsBadDataAndKeepsWhatWasMerged) {
  struct Row {
    const char* what;
    std::string data;
    std::vector<std::string> reports;
    const char* shape;  // after merging into the regions
  };
  using namespace std::string_literals;
  std::string noNul = treeData(1, {}, {{0, "Tail", 0, 40, 0}});
  // The NUL and the three ids take 7 bytes, so the data now stops right after the "l" of "Tail".
  noNul.resize(noNul.size() - 7);  // ends inside the text
  std::string shortIds = treeData(1, {}, {{0, "Tail", 0, 40, 0}});
  // Takes away half of ref, the last field, so the item is not whole and is not merged.
  shortIds.pop_back();
  std::string hugeSets = treeData(1, {}, {});
  // Byte 4 is the highest byte of the set count, which becomes 0x7F000000 sets in 12 bytes of
  // data.
  hugeSets[4] = 0x7F;
  std::string negativeSets = treeData(1, {}, {{0, "Neg", 0, 41, 0}});
  // A set count of -1 counts as no sets: reading goes straight on to the items and 41 arrives
  // without a report.
  negativeSets.replace(4, 4, "\xFF\xFF\xFF\xFF"s);
  std::string hugeItems = treeData(1, {}, {{0, "One", 0, 42, 0}});
  // Bytes 8 to 11 are the item count. Here the same bits are not taken as none: item 42 is read,
  // and the error comes when the data runs out.
  hugeItems.replace(8, 4, "\xFF\xFF\xFF\xFF"s);
  const Row rows[] = {
      {"11 bytes", std::string(11, '\0'), {"Tree data format error"}, "1(11 12) 2(21) 3"},
      {"version 3", treeData(3, {}, {{0, "X", 0, 50, 0}}), {"Tree data version error"},
       "1(11 12) 2(21) 3"},
      {"version 0", treeData(0, {}, {}), {"Tree data version error"}, "1(11 12) 2(21) 3"},
      {"empty version 1", treeData(1, {}, {}), {}, "1(11 12) 2(21) 3"},
      {"type 7 is reported and read", treeData(2, {}, {{7, "Seven", 0, 7, 1}}),
       {"Illegal tree item type in DsNtreeData: 7"}, "1(11 12 7) 2(21) 3"},
      {"text without its NUL", noNul, {"Tree data format error"}, "1(11 12) 2(21) 3"},
      {"ids cut short", shortIds, {"Tree data format error"}, "1(11 12) 2(21) 3"},
      {"image-set count beyond the data", hugeSets, {"Tree data format error"},
       "1(11 12) 2(21) 3"},
      {"negative image-set count", negativeSets, {}, "1(11 12) 2(21) 3 41"},
      {"item count beyond the data: the whole items are merged", hugeItems,
       {"Tree data format error"}, "1(11 12) 2(21) 3 42"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Tree t;
    ASSERT_EQ(t.merge(treeData(1, {}, kRegions)), TsTreeDataStatus::kOk);
    // Started after the regions are in, so that the texts compared below come from the row's data
    // alone.
    TsLogCapture capture;
    t.merge(row.data);
    EXPECT_EQ(TsLogCapture::texts(), row.reports);
    EXPECT_EQ(t.shape(), row.shape);
  }
}

TEST(TsTreeData, ReportNamesTheTreeAndIsAnError) {
  Tree t;
  TsLogCapture capture;
  t.merge(std::string(5, '\0'));
  // Stops the test if there is no line, since the next statement takes the first one.
  ASSERT_EQ(TsLogCapture::lines().size(), 1u);
  const TsLogLine& line = TsLogCapture::lines()[0];
  EXPECT_EQ(line.file, "tree");
  EXPECT_NE(line.function.find("TsTreeWidgetRec"), std::string::npos);
  EXPECT_NE(line.function.find("readTreeData()"), std::string::npos);
  EXPECT_EQ(line.flags, TsLogCapture::kErrorFlags);
}

// The merged item is 13 in all rows but one, and its place in the shape shows how type and ref
// were used.
TEST(TsTreeData, InsertsByTypeAndReference) {
  struct Row {
    const char* what;
    Item item;
    const char* shape;
  };
  const Row rows[] = {
      {"leaf under a node, last", {0, "Tromso", 0, 13, 1}, "1(11 12 13) 2(21) 3"},
      {"unknown parent: top level", {0, "Nowhere", 0, 14, 99}, "1(11 12) 2(21) 3 14"},
      {"leaf before the first child", {2, "Alta", 0, 13, 11}, "1(13 11 12) 2(21) 3"},
      {"node before a later child", {3, "Mid", 0, 13, 12}, "1(11 13 12) 2(21) 3"},
      {"before a top-level item", {2, "Top", 0, 13, 2}, "1(11 12) 13 2(21) 3"},
      {"before an unknown sibling: last at the top", {3, "End", 0, 13, 98},
       "1(11 12) 2(21) 3 13"},
      {"a leaf as parent gets a child", {0, "Under", 0, 13, 21}, "1(11 12) 2(21(13)) 3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Tree t;
    t.merge(treeData(1, {}, kRegions));
    EXPECT_EQ(t.merge(treeData(1, {}, {row.item})), TsTreeDataStatus::kOk);
    EXPECT_EQ(t.shape(), row.shape);
    // Whether an item is a node comes from the odd types 1 and 3, not from having children: 21
    // gets a child in the last row and was sent as a leaf.
    EXPECT_EQ(t.model.find(row.item.id)->node, row.item.type == 1 || row.item.type == 3);
  }
}

TEST(TsTreeData, AnUpdateByIdChangesOnlyTextAndImages) {
  Tree t;
  // Set 5 arrives with the first data and is used by the second, which brings no sets itself, so
  // sets must outlive the merge that carried them.
  t.merge(treeData(1, {{5, {100, 0, 0, 0}, 0}}, kRegions));
  t.mirror.log.clear();
  // Same id 11, other type, other parent, other text and a set.
  EXPECT_EQ(t.merge(treeData(1, {}, {{3, "Kristiansand", 5, 11, 2}, {0, "Bergen", 0, 12, 2}})),
            TsTreeDataStatus::kOk);
  EXPECT_EQ(t.shape(), "1(11 12) 2(21) 3");
  // Item 12 came with an unchanged text and another parent and causes no call at all; the tree is
  // touched just for the text of 11.
  EXPECT_EQ(t.mirror.log, std::vector<std::string>{"text 11"});
  TsTreeItem* item = t.model.find(11);
  EXPECT_FALSE(item->node);
  EXPECT_EQ(TsTreeMirror::node(item)->text, "Kristiansand");
  // Handle 100 was the first image added, which gives it index 0.
  EXPECT_EQ(TsTreeMirror::node(item)->normal, 0);
  EXPECT_EQ(t.model.size(), 6u);
}

TEST(TsTreeData, ImageSetsAndTheImagesAnItemShows) {
  // Indexes come from the mirror in order of addition; 0 handles add none.
  struct Row {
    const char* what;
    std::uint32_t images[4];
    int closed[2], open[2];
  };
  const Row rows[] = {
      {"all four", {1, 2, 3, 4}, {0, 1}, {2, 3}},
      {"normal only", {1, 0, 0, 0}, {0, 0}, {0, 0}},
      {"normal and selected", {1, 2, 0, 0}, {0, 1}, {0, 1}},
      {"normal and expanded", {1, 0, 3, 0}, {0, 0}, {1, 0}},
      {"none", {0, 0, 0, 0}, {-1, -1}, {-1, -1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Tree t;
    Set set{9, {row.images[0], row.images[1], row.images[2], row.images[3]}, 0};
    // Leaf 2 gives node 1 a child to open and, with set 0, serves as the item that shows no image.
    t.merge(treeData(1, {set}, {{1, "Node", 9, 1, 0}, {0, "Leaf", 0, 2, 1}}));
    // The image list is handed over once per merge here, even in the row whose handles are all 0.
    EXPECT_EQ(t.mirror.imageListSets, 1);
    TsTreeMirror::Node* n = TsTreeMirror::node(t.model.find(1));
    EXPECT_EQ(n->normal, row.closed[0]);
    EXPECT_EQ(n->selected, row.closed[1]);
    // Expanding must switch the shown images to the open pair without any new tree data.
    t.commands({1, tstree::kExpand});
    EXPECT_EQ(n->normal, row.open[0]);
    EXPECT_EQ(n->selected, row.open[1]);
    EXPECT_EQ(TsTreeMirror::node(t.model.find(2))->normal, -1);  // no set
  }
}

TEST(TsTreeData, AKnownImageSetTakesNewImages) {
  Tree t;
  t.merge(treeData(1, {{9, {1, 0, 0, 0}, 0}}, {}));
  t.merge(treeData(1, {{9, {7, 8, 0, 0}, 0}}, {{0, "Leaf", 9, 1, 0}}));
  ASSERT_EQ(t.model.imageSets().size(), 1u);
  // Handle 1 took index 0 in the first merge, so 7 and 8 get 1 and 2. The set is changed in place
  // and not added a second time.
  EXPECT_EQ(t.model.imageSets()[0]->indexes[0], 1);
  EXPECT_EQ(t.model.imageSets()[0]->indexes[1], 2);
  EXPECT_EQ(TsTreeMirror::node(t.model.find(1))->selected, 2);
}

TEST(TsTreeData, Commands) {
  struct Row {
    const char* what;
    std::vector<std::int32_t> commands;
    std::int32_t mode;
    const char* shape;
    std::vector<std::string> log;
  };
  const Row rows[] = {
      {"delete a node with its subtree", {1, tstree::kDelete}, 0, "2(21(22)) 3", {"remove 1"}},
      {"delete a leaf", {21, tstree::kDelete}, 0, "1(11(111) 12) 2 3", {"remove 21"}},
      {"unknown ids and commands are skipped", {77, tstree::kDelete, 3, 9, 3, 0}, 0,
       "1(11(111) 12) 2(21(22)) 3",
       {}},
      {"the id is matched by its low 16 bits", {0x7FFF0003, tstree::kDelete}, 0,
       "1(11(111) 12) 2(21(22))",
       {"remove 3"}},
      {"an odd last value is ignored", {3}, 0, "1(11(111) 12) 2(21(22)) 3", {}},
      {"expand then collapse", {1, tstree::kExpand, 1, tstree::kCollapse}, 0,
       "1(11(111) 12) 2(21(22)) 3",
       {"expand 1", "collapse 1"}},
      {"collapse in mode 1 closes the branch first", {1, tstree::kCollapse}, 1,
       "1(11(111) 12) 2(21(22)) 3",
       {"collapse 11", "collapse 1"}},
      {"expand the branch: descendants first", {1, tstree::kExpandBranch}, 0,
       "1(11(111) 12) 2(21(22)) 3",
       {"expand 11", "expand 1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Tree t;
    // Builds 1(11(111) 12) 2(21(22)) 3, deep enough to show that one native remove takes a whole
    // subtree and that childless items get no expand or collapse call.
    t.merge(treeData(1, {},
                     {{1, "North", 0, 1, 0},
                      {1, "Oslo", 0, 11, 1},
                      {0, "Grorud", 0, 111, 11},
                      {0, "Bergen", 0, 12, 1},
                      {1, "South", 0, 2, 0},
                      {1, "Lisbon", 0, 21, 2},
                      {0, "Belem", 0, 22, 21},
                      {0, "Alone", 0, 3, 0}}));
    // Drops what the merge logged, so the rows list the calls of their commands alone.
    t.mirror.log.clear();
    t.commands(row.commands, row.mode);
    EXPECT_EQ(t.shape(), row.shape);
    EXPECT_EQ(t.mirror.log, row.log);
  }
}

TEST(TsTreeData, DeletedItemsAreGoneFromTheModel) {
  Tree t;
  t.merge(treeData(1, {}, kRegions));
  // Points at a child of the item deleted next. The model has to clear it with the subtree, or the
  // following merge would refresh an item that is gone.
  t.model.pendingRefresh = t.model.find(11);
  t.commands({1, tstree::kDelete});
  EXPECT_EQ(t.model.find(1), nullptr);
  EXPECT_EQ(t.model.find(11), nullptr);
  EXPECT_EQ(t.model.find(12), nullptr);
  // Six items less 1, 11 and 12.
  EXPECT_EQ(t.model.size(), 3u);
  EXPECT_EQ(t.model.pendingRefresh, nullptr);
  // The id can come back as a new item.
  t.merge(treeData(1, {}, {{0, "Again", 0, 11, 2}}));
  EXPECT_EQ(t.shape(), "2(21 11) 3");
}

TEST(TsTreeData, AnExpandedItemIsRefreshedWhenTheNextDataArrives) {
  Tree t;
  t.merge(treeData(1, {{4, {1, 2, 3, 4}, 0}}, {{1, "North", 4, 1, 0}}));
  TsTreeItem* north = t.model.find(1);
  // The user expanded it: the native tree did, the model follows.
  t.model.setExpanded(north, true, &t.mirror);
  // Marks the item whose children are awaited; the next merge uses the mark once and clears it.
  t.model.pendingRefresh = north;
  t.mirror.log.clear();
  t.merge(treeData(1, {}, {{0, "Oslo", 0, 11, 1}}));
  // The item is closed and opened again around the arrival of its child, with redraw off so that
  // the change does not show.
  EXPECT_EQ(t.mirror.log, (std::vector<std::string>{"redraw off", "collapse 1", "expand 1",
                                                    "redraw on"}));
  EXPECT_TRUE(north->expanded);
  // The third image of set 4, index 2, is the normal one of an expanded item, so the refresh left
  // the open look in place.
  EXPECT_EQ(TsTreeMirror::node(north)->normal, 2);
  EXPECT_EQ(t.model.pendingRefresh, nullptr);
  t.mirror.log.clear();
  // With the mark used up, even empty data must leave the native tree alone.
  t.merge(treeData(1, {}, {}));
  EXPECT_TRUE(t.mirror.log.empty());
}

TEST(TsTreeData, IdsAreSixteenBitsWidenedWithTheirSign) {
  EXPECT_EQ(tstree::widenId(0xFFFF), -1);
  // 0x8000 is 32768 without a sign and becomes 32768 - 65536 = -32768.
  EXPECT_EQ(tstree::widenId(0x8000), -32768);
  EXPECT_EQ(tstree::widenId(0x7FFF), 32767);
  Tree t;
  t.merge(treeData(1, {}, {{0, "Last", 0, 0xFFFF, 0}}));
  // The 32-bit -1 has to find the item whose id was sent as the 16 bits 0xFFFF.
  ASSERT_NE(t.model.find(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(tstree::widenId(t.model.find(0xFFFFFFFFu)->id), -1);
}

TEST(TsTreeData, DeepChainsNeedNoStack) {
  // 30,000 items, each the child of the one before.
  std::vector<Item> chain;
  // Item 1 gets ref 0 and is the top of the chain. A walk that called itself once per level would
  // go 30,000 calls deep.
  for (std::uint16_t id = 1; id <= 30000; ++id) chain.push_back({1, "n", 0, id, static_cast<std::uint16_t>(id - 1)});
  Tree t;
  EXPECT_EQ(t.merge(treeData(1, {}, chain)), TsTreeDataStatus::kOk);
  t.commands({1, tstree::kExpandBranch});
  EXPECT_TRUE(t.model.find(29999)->expanded);
  EXPECT_FALSE(t.model.find(30000)->expanded);  // childless, left alone
  // Mode 1 closes the descendants too, which item 2 shows.
  t.commands({1, tstree::kCollapse}, 1);
  EXPECT_FALSE(t.model.find(2)->expanded);
  t.commands({2, tstree::kDelete});
  // Deleting 2 takes 29,999 items with it and leaves the top one.
  EXPECT_EQ(t.model.size(), 1u);
  EXPECT_EQ(t.shape(), "1");
}
