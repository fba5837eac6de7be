// The tree widget in a real tree-view window on the test display: the
// items read back with the control's own messages, command lists, the
// events of real input (SendInput), the kept highlight around a popup
// menu, the keyboard's context menu and typed search.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qv_harness.h"
// (commctrl.h wants windows.h before it)
#include <commctrl.h>

#include "qv_tree.h"
#include "ts_classes.h"
#include "ts_image.h"
#include "ts_treedata.h"

using qvharness::hwndOf;
using qvharness::styleOf;
using qvharness::WidgetTest;
using qvtest::pumpPending;
using qvtest::pumpUntil;

namespace {
std::int64_t g_now = 0;
std::int64_t testNow() { return g_now; }

// Tree data with real image and menu records where the display manager
// puts them.
struct Set {
  int id;
  const void* images[4];
  const void* menu;
};
struct Item {
  int type;
  std::string text;
  int set, id, ref;
};
std::uint32_t handleOf(const void* p) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}
std::string treeData(std::uint32_t version, const std::vector<Set>& sets,
                     const std::vector<Item>& items) {
  std::string s;
  auto put32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>(v >> shift & 0xFF);
  };
  auto put16 = [&](int v) {
    s += static_cast<char>(v >> 8 & 0xFF);
    s += static_cast<char>(v & 0xFF);
  };
  put32(version);
  put32(static_cast<std::uint32_t>(sets.size()));
  put32(static_cast<std::uint32_t>(items.size()));
  for (const Set& set : sets) {
    put16(set.id);
    // The handles as the display manager writes them.
    auto putHandle = [&](const void* p) {
      std::uint32_t h = handleOf(p);
      s.append(reinterpret_cast<const char*>(&h), 4);
    };
    for (const void* image : set.images) putHandle(image);
    if (version == 2) putHandle(set.menu);
  }
  for (const Item& i : items) {
    s += static_cast<char>(i.type);
    s += i.text;
    s += '\0';
    put16(i.set);
    put16(i.id);
    put16(i.ref);
  }
  return s;
}

std::string record(TsPointer data) {
  const auto* v = static_cast<const std::int32_t*>(data);
  return "{" + std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]) + "}";
}

// Notes the popup menu the test's thread is about to track, and what the
// tree drop-highlights meanwhile, then cancels the menu in a bounded time.
class MenuWatcher {
 public:
  explicit MenuWatcher(HWND tree)
      : thread_([this, tree] {
          for (int i = 0; i < 300 && !done_; ++i) {
            if (HWND menu = FindWindowW(L"#32768", nullptr); menu && IsWindowVisible(menu)) {
              GetWindowRect(menu, &rect_);
              highlighted_ = reinterpret_cast<HTREEITEM>(
                  SendMessageW(tree, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0));
              seen_ = true;
              PostMessageW(menu, WM_CANCELMODE, 0, 0);
              PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
              return;
            }
            Sleep(10);
          }
        }) {}
  ~MenuWatcher() {
    done_ = true;
    thread_.join();
  }
  bool seen() const { return seen_; }
  RECT rect() const { return rect_; }
  HTREEITEM highlighted() const { return highlighted_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<bool> seen_{false};
  RECT rect_{};
  std::atomic<HTREEITEM> highlighted_{nullptr};
  std::thread thread_;
};

void mouse(DWORD down, DWORD up, POINT at, int clicks) {
  SetCursorPos(at.x, at.y);
  pumpPending();
  for (int i = 0; i < clicks; ++i) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = down;
    in[1].mi.dwFlags = up;
    SendInput(2, in, sizeof in[0]);
  }
  pumpPending();
}

class QvTreeTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    makeShell(400, 300);
    // Two pictures of 16 x 16 in two colours.
    for (unsigned char c : {1, 0}) {
      std::vector<unsigned char> pixels(16 * 16, c);
      const TsPixel colours[] = {0x00FFFFFF, 0x00C00000};
      images.push_back(new TsImageRec(16, 16, 8, pixels.data(), pixels.size(), colours, 2, -1));
    }
    // A popup menu of version 2 with one item "Show" of value 5.
    std::vector<std::uint8_t> data = {0, 0, 0, 2, 0, 0, 0, 1, 1, 0, 5, 'S', 'h', 'o', 'w', 0, 0};
    menuData = data;
    TsCountedData counted{static_cast<std::uint32_t>(menuData.size()), menuData.data()};
    TsArg menuArgs[] = {{TsN_menuData, reinterpret_cast<TsArgVal>(&counted)}};
    popup = tsCreateObject("popup", &tsPopupMenuClassRec, shell, menuArgs, 1);
  }
  void TearDown() override {
    WidgetTest::TearDown();
    for (TsImageRec* i : images) delete i;
  }
  TsTreeWidgetRec* tree(std::vector<TsArg> args = {}) {
    args.push_back({TsN_x, 10});
    args.push_back({TsN_y, 10});
    args.push_back({TsN_width, 300});
    args.push_back({TsN_height, 250});
    auto* t = make<TsTreeWidgetRec>("tree", &tsTreeClassRec, shell, args);
    callbacks.attach(t, TsN_callback, record);
    callbacks.attach(t, TsN_popupCallback, TsCallbackRecorder::integer);
    t->manageChild();
    EXPECT_TRUE(t->isRealized());
    window(t)->toggleClock = QvTreeToggleClock(testNow);
    g_now = 100000;
    return t;
  }
  static QvCTree* window(TsTreeWidgetRec* t) {
    return dynamic_cast<QvCTree*>(static_cast<QvCCore*>(t->nativeWindow));
  }
  void setData(TsTreeWidgetRec* t, const std::string& data) {
    held.push_back(data);
    TsCountedData d{static_cast<std::uint32_t>(held.back().size()), held.back().data()};
    TsArg arg{TsN_treeData, reinterpret_cast<TsArgVal>(&d)};
    t->setValues(&arg, 1);
  }
  void commands(TsTreeWidgetRec* t, std::vector<std::int32_t> values) {
    heldCommands.push_back(values);
    TsLongArray a{static_cast<std::uint32_t>(heldCommands.back().size()),
                  heldCommands.back().data()};
    TsArg arg{TsN_commandList, reinterpret_cast<TsArgVal>(&a)};
    t->setValues(&arg, 1);
  }
  void select(TsTreeWidgetRec* t, int id) {
    TsArg arg{TsN_selectedId, id};
    t->setValues(&arg, 1);
  }
  HTREEITEM native(TsTreeWidgetRec* t, int id) {
    TsTreeItem* item = t->findItem(static_cast<std::uint32_t>(id));
    return item ? static_cast<HTREEITEM>(item->native) : nullptr;
  }
  // The screen point at the centre of the item's text.
  POINT textCentre(TsTreeWidgetRec* t, int id) {
    RECT r{};
    HTREEITEM item = native(t, id);
    std::memcpy(&r, &item, sizeof item);
    SendMessageW(hwndOf(t), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(hwndOf(t), &p);
    return p;
  }
  // The texts in order, children in brackets, as the control holds them.
  std::string shape(HWND h, HTREEITEM first) {
    std::string s;
    for (HTREEITEM i = first; i;
         i = reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, TVGN_NEXT,
                                                      reinterpret_cast<LPARAM>(i)))) {
      wchar_t text[64] = {};
      TVITEMW it{};
      it.mask = TVIF_HANDLE | TVIF_TEXT;
      it.hItem = i;
      it.pszText = text;
      it.cchTextMax = 64;
      SendMessageW(h, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
      if (!s.empty()) s += " ";
      for (const wchar_t* c = text; *c; ++c) s += static_cast<char>(*c);
      auto child = reinterpret_cast<HTREEITEM>(
          SendMessageW(h, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(i)));
      if (child) s += "(" + shape(h, child) + ")";
    }
    return s;
  }
  std::string shape(TsTreeWidgetRec* t) {
    HWND h = hwndOf(t);
    return shape(h, reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
  }
  bool expanded(TsTreeWidgetRec* t, int id) {
    return SendMessageW(hwndOf(t), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(native(t, id)),
                        TVIS_EXPANDED) &
           TVIS_EXPANDED;
  }
  void focus(TsTreeWidgetRec* t) {
    SetForegroundWindow(hwndOf(shell));
    SetFocus(hwndOf(t));
    pumpPending();
  }
  std::string regions() {
    return treeData(2, {{1, {images[0], images[1], images[1], images[0]}, popup}},
                    {{1, "North", 1, 1, 0},
                     {0, "Oslo", 1, 11, 1},
                     {0, "Bergen", 1, 12, 1},
                     {1, "South", 0, 2, 0},
                     {1, "Lisbon", 0, 21, 2},
                     {0, "Belem", 0, 22, 21},
                     {0, "Faro", 0, 23, 2}});
  }

  std::vector<TsImageRec*> images;
  std::vector<std::uint8_t> menuData;
  TsObjectRec* popup = nullptr;
  std::vector<std::string> held;
  std::vector<std::vector<std::int32_t>> heldCommands;
};
}  // namespace

TEST_F(QvTreeTest, TheControlHoldsTheMergedItems) {
  TsTreeWidgetRec* t = tree();
  // The control shows its scroll bars only while it has something to
  // scroll (the widget asks for both: the recording windows' test pins it).
  EXPECT_EQ(styleOf(t) & ~(WS_VISIBLE | WS_HSCROLL | WS_VSCROLL), 0x44000037u);
  setData(t, regions());
  HWND h = hwndOf(t);
  EXPECT_EQ(SendMessageW(h, TVM_GETCOUNT, 0, 0), 7);
  EXPECT_EQ(shape(t), "North(Oslo Bergen) South(Lisbon(Belem) Faro)");
  // The images: the set's four, in the tree's normal image list.
  auto list = reinterpret_cast<HIMAGELIST>(SendMessageW(h, TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(list), 4);
  TVITEMW it{};
  it.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = native(t, 11);
  SendMessageW(h, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_EQ(it.iImage, 0);
  EXPECT_EQ(it.iSelectedImage, 1);
  it.hItem = native(t, 2);  // no image set
  SendMessageW(h, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_EQ(it.iImage, I_IMAGENONE);
  EXPECT_EQ(it.iSelectedImage, I_IMAGENONE);
  // A node without children yet has its button: it can be expanded.
  setData(t, treeData(1, {}, {{1, "East", 0, 3, 0}}));
  it.mask = TVIF_HANDLE | TVIF_CHILDREN;
  it.hItem = native(t, 3);
  SendMessageW(h, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_EQ(it.cChildren, 1);
  commands(t, {3, tstree::kDelete});
  // A type-2 item before the first child; an update by id of Oslo.
  setData(t, treeData(1, {}, {{2, "Alta", 0, 10, 11}, {3, "Oslo city", 0, 11, 2}}));
  EXPECT_EQ(shape(t), "North(Alta Oslo city Bergen) South(Lisbon(Belem) Faro)");
  // Command 3 removes the subtree, from the control too.
  commands(t, {2, tstree::kDelete});
  EXPECT_EQ(SendMessageW(h, TVM_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(shape(t), "North(Alta Oslo city Bergen)");
  EXPECT_TRUE(errors.texts().empty());
  commands(t, {1, tstree::kExpand});
  select(t, 12);
  screenshot(L"tree");
}

TEST_F(QvTreeTest, ModeOneCollapsesTheBranchAndReportsOnlyTheNode) {
  TsTreeWidgetRec* t = tree({{TsN_mode, 1}});
  setData(t, regions());
  commands(t, {2, tstree::kExpandBranch});
  ASSERT_TRUE(expanded(t, 21));
  select(t, 2);
  focus(t);
  callbacks.entries.clear();
  qvtest::press(VK_LEFT);  // the user collapses South
  ASSERT_TRUE(pumpUntil([&] { return !callbacks.entries.empty(); }));
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{"tree callback {2,1,2}"});
  EXPECT_FALSE(expanded(t, 2));
  EXPECT_FALSE(expanded(t, 21));
  EXPECT_FALSE(t->findItem(21)->expanded);
}

TEST_F(QvTreeTest, DoubleClicks) {
  TsTreeWidgetRec* t = tree();
  setData(t, regions());
  commands(t, {1, tstree::kExpand});
  pumpPending();
  // (The control reports a node's first expansion also when the server
  // asked for it.)
  callbacks.entries.clear();
  g_now += 1000;
  // On a leaf: selected, then activated.
  mouse(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, textCentre(t, 11), 2);
  ASSERT_TRUE(pumpUntil([&] { return callbacks.entries.size() >= 2; }));
  EXPECT_EQ(callbacks.entries,
            (std::vector<std::string>{"tree callback {11,1,3}", "tree callback {11,1,0}"}));
  // On the expand button of South: it expands, nothing is activated.
  callbacks.entries.clear();
  RECT r{};
  HTREEITEM south = native(t, 2);
  std::memcpy(&r, &south, sizeof south);
  SendMessageW(hwndOf(t), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  int indent = static_cast<int>(SendMessageW(hwndOf(t), TVM_GETINDENT, 0, 0));
  POINT button{r.left - indent / 2 - 16, (r.top + r.bottom) / 2};  // left of the icon
  ClientToScreen(hwndOf(t), &button);
  mouse(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, button, 2);
  pumpUntil([&] { return !callbacks.entries.empty(); });
  pumpPending();
  qvtest::pointerAway();
  ASSERT_FALSE(callbacks.entries.empty());
  EXPECT_EQ(callbacks.entries[0], "tree callback {2,1,1}");
  for (const std::string& e : callbacks.entries) EXPECT_EQ(e.find(",1,0}"), std::string::npos) << e;
  std::printf("double click on the expand button: %zu events, expanded %d\n",
              callbacks.entries.size(), expanded(t, 2) ? 1 : 0);
}

TEST_F(QvTreeTest, ANodeExpandedBeforeItsChildrenShowsThemWhenTheyCome) {
  TsTreeWidgetRec* t = tree();
  setData(t, treeData(1, {}, {{1, "East", 0, 3, 0}, {0, "Alone", 0, 4, 0}}));
  select(t, 3);
  focus(t);
  callbacks.entries.clear();
  qvtest::press(VK_RIGHT);
  ASSERT_TRUE(pumpUntil([&] { return !callbacks.entries.empty(); }));
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{"tree callback {3,1,1}"});
  // The server's answer: the children, shown under the expanded node.
  setData(t, treeData(1, {}, {{0, "Tallinn", 0, 31, 3}, {0, "Riga", 0, 32, 3}}));
  EXPECT_EQ(shape(t), "East(Tallinn Riga) Alone");
  EXPECT_TRUE(expanded(t, 3));
  EXPECT_TRUE(t->findItem(3)->expanded);
  EXPECT_EQ(callbacks.entries.size(), 1u);
}

TEST_F(QvTreeTest, EnterActivatesTheSelectedLeafAndTypingSearches) {
  TsTreeWidgetRec* t = tree();
  setData(t, regions());
  commands(t, {1, tstree::kExpand});
  select(t, 11);
  focus(t);
  callbacks.entries.clear();
  qvtest::press(VK_RETURN);
  ASSERT_TRUE(pumpUntil([&] { return !callbacks.entries.empty(); }));
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{"tree callback {11,1,0}"});
  // A typed character moves to the next item that begins with it.
  callbacks.entries.clear();
  qvtest::press('B');
  ASSERT_TRUE(pumpUntil([&] { return !callbacks.entries.empty(); }));
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{"tree callback {12,1,3}"});
  EXPECT_EQ(static_cast<std::int32_t>(t->selectedId), 12);
}

TEST_F(QvTreeTest, ARightClickHighlightsTheItemWhileItsMenuIsOpen) {
  TsTreeWidgetRec* t = tree();
  setData(t, regions());
  commands(t, {1, tstree::kExpand});
  select(t, 12);
  pumpPending();
  HWND h = hwndOf(t);
  HTREEITEM bergen = native(t, 12), oslo = native(t, 11);
  // (This system's control does not drop-highlight its caret item: the
  // selection shows as selected, which the tree keeps shown always.)
  auto dropped = [&] {
    return reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0));
  };
  auto state = [&](HTREEITEM i) {
    return static_cast<UINT>(SendMessageW(h, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(i), 0xFF));
  };
  {
    MenuWatcher watcher(h);
    mouse(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, textCentre(t, 11), 1);
    pumpUntil([&] { return watcher.seen(); });
    EXPECT_TRUE(watcher.seen());
    EXPECT_EQ(watcher.highlighted(), oslo);
  }
  pumpPending();
  qvtest::pointerAway();
  // The highlight is back with the selection, which did not change.
  EXPECT_NE(dropped(), oslo);
  EXPECT_FALSE(state(oslo) & TVIS_DROPHILITED);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, TVGN_CARET, 0)), bergen);
  EXPECT_TRUE(state(bergen) & TVIS_SELECTED);
  EXPECT_EQ(static_cast<std::int32_t>(t->context), 11);
}

TEST_F(QvTreeTest, TheKeyboardsContextMenuAndItsCommand) {
  TsTreeWidgetRec* t = tree();
  setData(t, regions());
  commands(t, {1, tstree::kExpand});
  select(t, 12);
  focus(t);
  POINT centre = textCentre(t, 12);
  {
    MenuWatcher watcher(hwndOf(t));
    SendMessageW(hwndOf(t), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwndOf(t)),
                 MAKELPARAM(-1, -1));
    EXPECT_TRUE(watcher.seen());
    EXPECT_EQ(watcher.rect().left, centre.x);
    EXPECT_EQ(watcher.rect().top, centre.y);
  }
  EXPECT_EQ(static_cast<std::int32_t>(t->context), 12);
  callbacks.entries.clear();
  SendMessageW(hwndOf(t), WM_COMMAND, 0x8005, 0);
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{"tree popupCallback 5"});
  // South's set has no menu: nothing opens.
  select(t, 2);
  MenuWatcher none(hwndOf(t));
  SendMessageW(hwndOf(t), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwndOf(t)), MAKELPARAM(-1, -1));
  EXPECT_FALSE(none.seen());
}

TEST_F(QvTreeTest, AMenuTheServerDestroyedIsNeverTouched) {
  TsTreeWidgetRec* t = tree();
  setData(t, regions());
  commands(t, {1, tstree::kExpand});
  select(t, 11);
  focus(t);
  popup->destroy();
  pumpPending();
  EXPECT_EQ(t->popupMenuOf(t->findItem(11)), nullptr);
  MenuWatcher none(hwndOf(t));
  SendMessageW(hwndOf(t), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwndOf(t)), MAKELPARAM(-1, -1));
  EXPECT_FALSE(none.seen());
  // A menu id that names no live record is no menu either.
  setData(t, treeData(2, {{7, {nullptr, nullptr, nullptr, nullptr}, &menuData}},
                      {{0, "Tromso", 7, 13, 1}}));
  EXPECT_EQ(t->popupMenuOf(t->findItem(13)), nullptr);
}
