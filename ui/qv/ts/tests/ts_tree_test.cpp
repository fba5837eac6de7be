// The tree widget (both builds) on a recording TsTreeWindows over the
// recording window system: what it asks of its native tree, its events by
// the mask, "selectedId", the refresh of an expanded item and Enter.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_event.h"
#include "ts_fake_device.h"
#include "ts_fontset.h"
#include "ts_harness.h"
#include "ts_treedata.h"
#include "ts_treewin.h"
#include "ts_widget_classes.h"

using tswtest::FakeWindows;

namespace {
// Native trees as the recording windows hold them.
struct TreeWindows : TsTreeWindows {
  // One native item. Its address is the handle the widget keeps in TsTreeItem::native, and data
  // leads back to the widget's item. The parent and children pointers own nothing; the nodes list
  // does.
  struct Node {
    std::u16string text;
    Node* parent = nullptr;
    std::vector<Node*> children;
    int normal = -1, selected = -1;
    bool expanded = false;
    TsTreeItem* data = nullptr;
  };
  // The object registers itself as the TsTreeWindows in use and withdraws on destruction, so it
  // has to outlive the trees that call it.
  TreeWindows() { install(this); }
  ~TreeWindows() override { install(nullptr); }
  // The window comes from the recording window system, so a test can read its style and id through
  // FakeWindows::win.
  void* createTree(TsTreeWidgetRec* widget, void* parent, std::uint32_t style, int x, int y,
                   int width, int height, int id) override {
    return TsWindowSystem::instance().createWidgetWindow(widget, parent, u"", style, x, y, width,
                                                         height, id);
  }
  int addImage(void** list, std::uint32_t image) override {
    // The list handle is just a non-null mark, set on the first image. The index returned is the
    // place in images, which trees of the same test share, so a second tree's indexes carry on
    // from the first's.
    if (!*list) *list = this;
    images.push_back(image);
    return static_cast<int>(images.size()) - 1;
  }
  void destroyImageList(void*) override { ++imageListsDestroyed; }
  void setImageList(void*, void* list) override { imageListShown = list; }
  void* insertItem(void*, const std::u16string& text, TsTreeItem* data, void* parent, void* after,
                   bool last) override {
    nodes.emplace_back();
    Node* n = &nodes.back();
    n->text = text;
    n->data = data;
    n->parent = static_cast<Node*>(parent);
    std::vector<Node*>& list = n->parent ? n->parent->children : top;
    auto at = last ? list.end() : list.begin();
    // Three cases: last puts the node at the end and ignores after, a null after puts it at the
    // front, and otherwise it goes right behind after, which must already be a child of the same
    // parent.
    if (!last && after) at = std::find(list.begin(), list.end(), static_cast<Node*>(after)) + 1;
    list.insert(at, n);
    return n;
  }
  void setItemText(void*, void* item, const std::u16string& text) override {
    static_cast<Node*>(item)->text = text;
  }
  void setItemImages(void*, void* item, int normal, int selected) override {
    static_cast<Node*>(item)->normal = normal;
    static_cast<Node*>(item)->selected = selected;
  }
  void expandItem(void*, void* item, bool on) override {
    static_cast<Node*>(item)->expanded = on;
    log.push_back(std::string(on ? "expand " : "collapse ") + name(item));
  }
  void deleteItem(void*, void* item) override {
    Node* n = static_cast<Node*>(item);
    std::vector<Node*>& list = n->parent ? n->parent->children : top;
    // Unlinking the node takes its whole branch out of shape(). The node stays in nodes, so
    // pointers to it remain valid and its name can still be logged.
    list.erase(std::find(list.begin(), list.end(), n));
    log.push_back("delete " + name(item));
  }
  void selectItem(void*, void* item) override { log.push_back("select " + name(item)); }
  void setRedraw(void*, bool on) override { log.push_back(on ? "redraw on" : "redraw off"); }

  static std::string name(void* item) {
    const std::u16string& t = static_cast<Node*>(item)->text;
    // Narrows each UTF-16 unit to one char, which is enough for the ASCII texts used here.
    return std::string(t.begin(), t.end());
  }
  // The texts in order, children in brackets.
  std::string shape(const std::vector<Node*>& list) const {
    std::string s;
    for (const Node* n : list) {
      if (!s.empty()) s += " ";
      s += name(const_cast<Node*>(n));
      if (!n->children.empty()) s += "(" + shape(n->children) + ")";
    }
    return s;
  }
  std::string shape() const { return shape(top); }

  // A list, because handles and child pointers refer to its elements and must stay valid as nodes
  // are added.
  std::list<Node> nodes;
  std::vector<Node*> top;
  std::vector<std::uint32_t> images;
  // Holds expanding, collapsing, deleting, selecting and redraw switches. Insertions, texts and
  // images aren't logged; tests read them from shape() and the nodes.
  std::vector<std::string> log;
  void* imageListShown = nullptr;
  int imageListsDestroyed = 0;
};

// Tree data as the display manager hands it on.
std::string treeData(std::uint32_t version, int sets,
                     const std::vector<std::tuple<int, std::string, int, int, int>>& items) {
  // Builds one block: version, number of image sets and number of items as 32-bit values, then the
  // sets, then the items. A set is its number and four handles, with 32 more bits in version 2. An
  // item is a type byte, a text ended by NUL, and the 16-bit set, id and parent id.
  std::string s;
  auto put32 = [&](std::uint32_t v) {
    // Highest byte first, whatever the machine: put32(1) appends 0, 0, 0, 1.
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>(v >> shift & 0xFF);
  };
  auto put16 = [&](int v) {
    s += static_cast<char>(v >> 8 & 0xFF);
    s += static_cast<char>(v & 0xFF);
  };
  put32(version);
  put32(static_cast<std::uint32_t>(sets));
  put32(static_cast<std::uint32_t>(items.size()));
  for (int k = 1; k <= sets; ++k) {
    put16(k);
    // The handles as the display manager writes them.
    for (int i = 0; i < 4; ++i) {
      auto h = static_cast<std::uint32_t>(k * 10 + i);
      // Unlike the other numbers, handles are copied in the machine's own byte order. Set 1 gets
      // the handles 10 to 13.
      s.append(reinterpret_cast<const char*>(&h), 4);
    }
    if (version == 2) put32(0);
  }
  for (const auto& [type, text, set, id, ref] : items) {
    s += static_cast<char>(type);
    s += text;
    s += '\0';
    put16(set);
    put16(id);
    put16(ref);
  }
  return s;
}

// The last number of an item is its parent's id, 0 for the top level: Belem (22) is under Lisbon
// (21), which is under South (2). "Last" uses set 0, which means no images, and id 0xFFFF, the one
// that turns into -1 when widened from 16 bits.
const std::string kRegions = treeData(1, 1,
                                      {{1, "North", 1, 1, 0},
                                       {0, "Oslo", 1, 11, 1},
                                       {1, "South", 1, 2, 0},
                                       {1, "Lisbon", 1, 21, 2},
                                       {0, "Belem", 1, 22, 21},
                                       {0, "Last", 0, 0xFFFF, 0}});

// Reads the callback data as three 32-bit integers in a row. The first is the item's id and the
// third the reason, so {11,1,0} is an activation of Oslo.
std::string record(TsPointer data) {
  const auto* v = static_cast<const std::int32_t*>(data);
  return "{" + std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) +
         "}";
}

TsArgVal ptr(const void* p) { return reinterpret_cast<TsArgVal>(p); }

// Puts a realized shell on recording windows and gives the tests helpers to make a tree and feed
// it. Members are built in the order they are declared, so the screen finds its device and both
// window recorders are in place before the constructor body creates the shell.
class TsTreeTest : public testing::Test {
 protected:
  TsTreeTest() : screen(device) {
    TsDisplay::instance().initialize();
    TsFontSetRec::createDefaultFontSets();
    TsArg geo[] = {{TsN_width, 400}, {TsN_height, 300}};
    shell = static_cast<tswtest::ShellRec*>(
        tsCreateShell("shell", &tswtest::shellClass, &tswtest::shellClass, geo, 2));
    shell->topRealize();
    // Drops what the setup logged, so that a test sees just its own messages.
    capture.lines().clear();
  }
  ~TsTreeTest() override {
    // Runs before the members are destroyed, so the shell and its trees go while the recorders
    // still exist. The check covers a shell that is already gone.
    if (tsObjectIsLive(shell)) shell->destroy();
  }
  TsTreeWidgetRec* tree(std::vector<TsArg> args = {}) {
    args.push_back({TsN_width, 200});
    args.push_back({TsN_height, 200});
    auto* t = static_cast<TsTreeWidgetRec*>(tsCreateObject(
        "tree", &tsTreeClassRec, shell, args.data(), static_cast<Cardinal>(args.size())));
    // Managing the tree under the realized shell gives it its window. The callbacks are attached
    // after that, so nothing fired during creation is recorded.
    t->manageChild();
    callbacks.attach(t, TsN_callback, record);
    callbacks.attach(t, TsN_popupCallback, TsCallbackRecorder::integer);
    return t;
  }
  void setData(TsTreeWidgetRec* t, const std::string& data) {
    // The record handed on holds just a pointer and a length. Keeping the block in a list lets its
    // bytes stay at the same address for the whole test, even when more blocks follow.
    held.push_back(data);
    setCounted(t, {static_cast<std::uint32_t>(held.back().size()), held.back().data()});
  }
  // The resource is the record, as the display manager sets it.
  void setCounted(TsTreeWidgetRec* t, TsCountedData d) {
    // The value is the address of the local record, which is good for the length of the setValues
    // call.
    TsArg arg{TsN_treeData, ptr(&d)};
    t->setValues(&arg, 1);
  }
  void commands(TsTreeWidgetRec* t, std::vector<std::int32_t> values) {
    // The values are pairs of item id and command. They are kept for the same reason as the data
    // blocks.
    heldCommands.push_back(values);
    TsLongArray a{static_cast<std::uint32_t>(heldCommands.back().size()),
                  heldCommands.back().data()};
    TsArg arg{TsN_commandList, ptr(&a)};
    t->setValues(&arg, 1);
  }
  TreeWindows::Node* node(TsTreeWidgetRec* t, int id) {
    // Gives null for an id the widget doesn't know, and also for an item that has no native
    // counterpart yet.
    TsTreeItem* item = t->findItem(static_cast<std::uint32_t>(id));
    return item ? static_cast<TreeWindows::Node*>(item->native) : nullptr;
  }

  TsLogCapture capture;
  FakeDevice device;
  FakeScreen screen;
  FakeWindows fakeWindows;
  TreeWindows windows;
  TsCallbackRecorder callbacks;
  tswtest::ShellRec* shell = nullptr;
  std::list<std::string> held;
  std::list<std::vector<std::int32_t>> heldCommands;
};
}  // namespace

TEST_F(TsTreeTest, TheWindowAndTheItemsOfItsData) {
  TsTreeWidgetRec* t = tree();
  ASSERT_TRUE(t->isRealized());
  EXPECT_EQ(FakeWindows::win(t->nativeWindow)->style, 0x44300037u);
  EXPECT_EQ(FakeWindows::win(t->nativeWindow)->id, 0);
  // 15 is 1 + 2 + 4 + 8, one bit for each of the four reasons, so a tree reports them all by
  // default.
  EXPECT_EQ(t->eventReasonMask, 15);
  setData(t, kRegions);
  EXPECT_EQ(windows.shape(), "North(Oslo) South(Lisbon(Belem)) Last");
  EXPECT_EQ(windows.images, (std::vector<std::uint32_t>{10, 11, 12, 13}));
  EXPECT_NE(windows.imageListShown, nullptr);
  // The four handles of set 1 became indexes 0 to 3. An item that isn't expanded shows the first
  // as its normal image and the second as its selected one.
  EXPECT_EQ(node(t, 11)->normal, 0);
  EXPECT_EQ(node(t, 11)->selected, 1);
  EXPECT_EQ(node(t, 0xFFFF)->normal, -1);
  EXPECT_EQ(node(t, 0xFFFF)->data, t->findItem(0xFFFF));
  EXPECT_TRUE(capture.texts().empty());
}

TEST_F(TsTreeTest, DataBeforeTheWindowIsShownWhenItComes) {
  // Two blocks merged before the tree has a window: both appear.
  TsTreeWidgetRec* t = static_cast<TsTreeWidgetRec*>(
      tsCreateObject("tree", &tsTreeClassRec, shell, nullptr, 0));
  // Without manageChild there is no window, so both blocks below have to wait in the widget's own
  // items.
  ASSERT_FALSE(t->isRealized());
  setData(t, kRegions);
  // A second block adds to the first and doesn't replace it. It brings no image sets, and Bergen
  // names parent 1, an item of the earlier block.
  setData(t, treeData(1, 0, {{0, "Bergen", 0, 12, 1}}));
  t->manageChild();
  ASSERT_TRUE(t->isRealized());
  EXPECT_EQ(windows.shape(), "North(Oslo Bergen) South(Lisbon(Belem)) Last");
  EXPECT_EQ(node(t, 12)->normal, -1);
  EXPECT_EQ(node(t, 11)->normal, 0);
}

TEST_F(TsTreeTest, EventsByTheMask) {
  struct Row {
    const char* what;
    // Bit n of the mask lets reason n through: 14 lacks bit 0 and silences activation, while 8
    // lets selection through alone. Reason 4 has no bit in 15 and is not reported.
    std::int32_t mask;
    int id;
    int reason;
    std::vector<std::string> calls;
  };
  const Row rows[] = {
      {"activation", 15, 11, tstree::kActivated, {"tree callback {11,1,0}"}},
      {"activation masked", 14, 11, tstree::kActivated, {}},
      {"expansion", 2, 1, tstree::kExpanded, {"tree callback {1,1,1}"}},
      {"expansion with mask 8", 8, 1, tstree::kExpanded, {}},
      {"collapse", 4, 1, tstree::kCollapsed, {"tree callback {1,1,2}"}},
      {"selection", 8, 21, tstree::kSelected, {"tree callback {21,1,3}"}},
      {"id 0xFFFF is -1", 8, 0xFFFF, tstree::kSelected, {"tree callback {-1,1,3}"}},
      {"another reason", 15, 11, 4, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TsTreeWidgetRec* t = tree({{TsN_eventReasonMask, row.mask}});
    setData(t, kRegions);
    // Forget anything recorded while the data was set; the row is about the one event below.
    callbacks.entries.clear();
    t->notifyItemEvent(t->findItem(static_cast<std::uint32_t>(row.id)), row.reason);
    EXPECT_EQ(callbacks.entries, row.calls);
    t->destroy();
  }
}

TEST_F(TsTreeTest, WithMaskEightAnExpansionIsStillRefreshedAndASelectionSetsTheId) {
  TsTreeWidgetRec* t = tree({{TsN_eventReasonMask, 8}});
  setData(t, kRegions);
  // The user expands North: the native tree did, the widget follows.
  t->itemToggled(t->findItem(1), true);
  t->notifyItemEvent(t->findItem(1), tstree::kExpanded);
  EXPECT_TRUE(callbacks.entries.empty());
  // Index 2 is the third handle of the set, 12. The item takes it although mask 8 keeps the
  // expansion from being reported.
  EXPECT_EQ(node(t, 1)->normal, 2);  // the expanded image
  windows.log.clear();
  // Bergen arrives under North, which is expanded. The widget collapses and expands North again to
  // refresh it, with redraw switched off around the pair so that the steps don't show.
  setData(t, treeData(1, 0, {{0, "Bergen", 0, 12, 1}}));
  EXPECT_EQ(windows.log,
            (std::vector<std::string>{"redraw off", "collapse North", "expand North", "redraw on"}));
  EXPECT_EQ(windows.shape(), "North(Oslo Bergen) South(Lisbon(Belem)) Last");
  // A selection: reported with reason 3, "selectedId" widened.
  t->notifyItemEvent(t->findItem(0xFFFF), tstree::kSelected);
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{"tree callback {-1,1,3}"});
  // The low 16 bits 0xFFFF are sign-extended, so "selectedId" agrees with the -1 in the callback.
  EXPECT_EQ(static_cast<std::int32_t>(t->selectedId), -1);
}

TEST_F(TsTreeTest, ACollapseInModeOneClosesTheBranchAndReportsTheNode) {
  TsTreeWidgetRec* t = tree({{TsN_mode, 1}});
  setData(t, kRegions);
  // Expanding the branch from South opens Lisbon too, which gives the collapse below something to
  // close.
  commands(t, {2, tstree::kExpandBranch});
  EXPECT_TRUE(t->findItem(21)->expanded);
  callbacks.entries.clear();
  windows.log.clear();
  // The notification comes first and itemToggled second. Between them the widget asks for the
  // collapse of Lisbon but not of South, which the native tree is closing by itself. One callback
  // names South; Lisbon gets none.
  t->notifyItemEvent(t->findItem(2), tstree::kCollapsed);
  t->itemToggled(t->findItem(2), false);
  EXPECT_EQ(windows.log, std::vector<std::string>{"collapse Lisbon"});
  EXPECT_FALSE(t->findItem(21)->expanded);
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{"tree callback {2,1,2}"});
}

TEST_F(TsTreeTest, CommandsAndSelectedId) {
  TsTreeWidgetRec* t = tree();
  setData(t, kRegions);
  windows.log.clear();
  // Reads as (2, delete), (77, expand) and a single 1 that is ignored. The unknown id is passed
  // over without touching the native tree.
  commands(t, {2, tstree::kDelete, 77, tstree::kExpand, 1});  // odd count, unknown id
  EXPECT_EQ(windows.shape(), "North(Oslo) Last");
  EXPECT_EQ(t->findItem(22), nullptr);
  // One native call removes the whole branch, although the widget also drops Lisbon and Belem from
  // its own items.
  EXPECT_EQ(windows.log, std::vector<std::string>{"delete South"});
  windows.log.clear();
  TsArg select{TsN_selectedId, 11};
  t->setValues(&select, 1);
  TsArg unknown{TsN_selectedId, 999};
  t->setValues(&unknown, 1);
  TsArg wide{TsN_selectedId, -1};  // matched by its low 16 bits
  t->setValues(&wide, 1);
  // Id 999 matches no item and causes no call. The low 16 bits of -1 are 0xFFFF, which is the id
  // of "Last".
  EXPECT_EQ(windows.log, (std::vector<std::string>{"select Oslo", "select Last"}));
}

TEST_F(TsTreeTest, EnterActivatesTheSelectedLeaf) {
  struct Row {
    const char* what;
    std::uint32_t selected;
    std::vector<std::string> calls;
  };
  const Row rows[] = {
      {"a leaf", 11, {"tree callback {11,1,0}"}},
      {"a node", 1, {}},
      {"none", 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The selected id is given before the tree has items, and Enter still finds the item once the
    // data is there.
    TsTreeWidgetRec* t = tree({{TsN_selectedId, static_cast<TsArgVal>(row.selected)}});
    setData(t, kRegions);
    callbacks.entries.clear();
    TsCharEventRec enter(t, 0, u'\r');
    // Enter counts as handled in each row, even when the selection is a node or missing and no
    // callback follows.
    EXPECT_TRUE(t->handleKeyEvent(&enter));
    EXPECT_EQ(callbacks.entries, row.calls);
    t->destroy();
  }
}

TEST_F(TsTreeTest, PlainCharactersSearchTheTree) {
  TsTreeWidgetRec* t = tree();
  TsCharEventRec plain(t, 0, u'o'), ctrl(t, kTsControlMask, u'o'), escape(t, 0, 0x1B);
  TsKeyPressedEventRec key(t, 0, 0x28);
  // The same letter is refused plain and accepted with Control, so it is the missing modifier that
  // leaves it to the tree's search. Escape is a character too, but not a printable one, and is
  // accepted.
  EXPECT_FALSE(t->acceptsKeypress(&plain));
  EXPECT_TRUE(t->acceptsKeypress(&ctrl));
  EXPECT_TRUE(t->acceptsKeypress(&escape));
  EXPECT_TRUE(t->acceptsKeypress(&key));
  EXPECT_TRUE(t->acceptsTraversal(9));
  EXPECT_TRUE(t->acceptsTraversal(0x20C));
  EXPECT_FALSE(t->acceptsTraversal(0x20A));
}

TEST_F(TsTreeTest, BadDataIsReportedAndTheImageListGoesWithTheTree) {
  TsTreeWidgetRec* t = tree();
  setData(t, kRegions);
  capture.lines().clear();
  // Announces version 1, no sets and one item, but ends after the type byte and "Cut": the closing
  // NUL, set, id and parent are missing. The explicit length 16 keeps the NUL bytes in the string.
  setData(t, std::string("\0\0\0\1\0\0\0\0\0\0\0\1\0Cut", 16));
  EXPECT_EQ(capture.texts(), std::vector<std::string>{"Tree data format error"});
  // The rejected block leaves the items shown before as they were.
  EXPECT_EQ(windows.shape(), "North(Oslo) South(Lisbon(Belem)) Last");
  t->destroy();
  // Destroying the tree releases its image list exactly once.
  EXPECT_EQ(windows.imageListsDestroyed, 1);
}
