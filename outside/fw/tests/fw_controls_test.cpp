// The control, menu and GDI wrappers on real controls: each made, used
// through its wrapper and read back with the control's own messages.
#include <gtest/gtest.h>

#include <vector>

#include "fw.h"
#include "fw_controls.h"
#include "fw_gdi.h"
#include "fw_test_support.h"

namespace {

// A tree that takes its own selection change (a reflected notification).
class SelTree : public fw::TreeControl {
 public:
  // The search starts at the map returned here, so without this override the entries of this class
  // would not be found.
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap() {
    static constexpr fw::MapEntry entries[] = {
        fw::onReflectNotify<&SelTree::onSelChanged>(TVN_SELCHANGEDW),
    };
    // The link to the base map keeps the inherited entries reachable.
    static constexpr fw::MessageMap map{&fw::TreeControl::staticMap, entries};
    return &map;
  }
  int changes = 0;

 private:
  bool onSelChanged(fw::Message& m) {
    // The tree sends the notification to its parent, whose onNotifyMessage hands it back here;
    // returning true ends the routing there.
    ++changes;
    m.result = 0;
    return true;
  }
};

// A static that colours itself (reflected WM_CTLCOLORSTATIC).
class ColourStatic : public fw::Static {
 public:
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap() {
    static constexpr fw::MapEntry entries[] = {
        fw::onReflectMessage<&ColourStatic::onCtlColor>(fw::kCtlColorAny),
    };
    static constexpr fw::MessageMap map{&fw::Static::staticMap, entries};
    return &map;
  }
  // Must outlive the message: the handler returns just its handle, and the control paints with it
  // afterwards.
  fw::Brush brush;
  int asked = 0;

 private:
  // wParam is the device context to prepare and the result is the background brush. The text
  // colour is set to red so the test can read it back from the context.
  bool onCtlColor(fw::Message& m) {
    ++asked;
    SetTextColor(reinterpret_cast<HDC>(m.wParam), RGB(255, 0, 0));
    m.result = reinterpret_cast<LRESULT>(brush.handle());
    return true;
  }
};

// A slider and an owner-drawn button that take their parent's scroll and
// drawing messages.
class ScrollSlider : public fw::Slider {
 public:
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap() {
    static constexpr fw::MapEntry entries[] = {
        fw::onReflectMessage<&ScrollSlider::onScroll>(WM_HSCROLL),
    };
    static constexpr fw::MessageMap map{&fw::Slider::staticMap, entries};
    return &map;
  }
  // Keeps the scroll codes in the order they arrive, so the test can look at the first one.
  std::vector<int> codes;

 private:
  bool onScroll(fw::Message& m) {
    // The low word of wParam is the scroll code; the high word can carry a position.
    codes.push_back(LOWORD(m.wParam));
    m.result = 0;
    return true;
  }
};

class DrawnButton : public fw::Button {
 public:
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap() {
    static constexpr fw::MapEntry entries[] = {
        fw::onReflectMessage<&DrawnButton::onDrawItem>(WM_DRAWITEM),
    };
    static constexpr fw::MessageMap map{&fw::Button::staticMap, entries};
    return &map;
  }
  int draws = 0;

 private:
  bool onDrawItem(fw::Message& m) {
    const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(m.lParam);
    // Shows that the parent handed the message to the control named in it and not to another.
    EXPECT_EQ(d->hwndItem, handle());
    FillRect(d->hDC, &d->rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
    ++draws;
    // TRUE tells the sender that the item has been drawn.
    m.result = TRUE;
    return true;
  }
};

// A button that counts the messages its object hears; LATE: attached once
// the window exists instead of through the creation hook.
class CountingButton : public fw::Button {
 public:
  explicit CountingButton(bool late) : late_(late) {}
  // Chooses the route in createEx: true attaches through the creation hook, false attaches once
  // the window has been made.
  bool seesCreationMessages() const override { return !late_; }
  // Counts at the top of the procedure, before any map is searched, so a message counts even if no
  // entry takes it.
  LRESULT windowProc(fw::Message& m) override {
    if (m.msg == WM_NCCREATE || m.msg == WM_CREATE) ++creation;
    if (m.msg == WM_SETTEXT) ++texts;
    return fw::Button::windowProc(m);
  }
  int creation = 0;
  int texts = 0;

 private:
  bool late_;
};

// Members are made in order and destroyed in reverse, so the thread object exists before the
// parent window and outlives it.
class FwControls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The null class name makes createEx register and use its default class. A failed ASSERT here
    // keeps the test body from running without a parent.
    ASSERT_TRUE(parent.createEx(0, nullptr, L"controls", fwtest::kTopStyle, RECT{20, 20, 620, 460},
                                nullptr, 0));
    fwtest::showQuietly(parent.handle());
  }
  fwtest::TestThread thread;
  fw::Window parent;
  static constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
};

TEST_F(FwControls, ListsAndEntryFields) {
  fw::ComboBox combo;
  ASSERT_TRUE(combo.create(kChild | CBS_DROPDOWN, RECT{10, 10, 150, 200}, &parent, 1));
  EXPECT_EQ(combo.addString(L"alpha"), 0);
  EXPECT_EQ(combo.addString(L"beta"), 1);
  combo.setItemData(1, 1234);
  EXPECT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.itemText(1), L"beta");
  EXPECT_EQ(combo.itemData(1), 1234);
  // Starting at -1 searches the list from its first item.
  EXPECT_EQ(combo.findStringExact(-1, L"alpha"), 0);
  combo.setCurSel(1);
  EXPECT_EQ(combo.curSel(), 1);
  EXPECT_NE(combo.editHandle(), nullptr);
  // An index past the end gives empty text instead of an error.
  EXPECT_EQ(combo.itemText(7), L"");

  fw::ListBox list;
  ASSERT_TRUE(list.create(kChild | LBS_NOTIFY, RECT{160, 10, 300, 120}, &parent, 2));
  list.addString(L"one");
  // Inserting at 0 moves "one" to index 1, so the selection made below lands on "one".
  list.insertString(0, L"zero");
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.itemText(0), L"zero");
  list.setCurSel(1);
  EXPECT_EQ(list.curSel(), 1);

  fw::Edit edit;
  ASSERT_TRUE(edit.create(kChild | ES_AUTOHSCROLL, RECT{10, 210, 150, 230}, &parent, 3));
  edit.setText(L"hello world");
  // The end is not included: 0 to 5 covers the five letters of "hello", and replaceSel then leaves
  // " world" untouched.
  edit.setSel(0, 5);
  int s = -1, e = -1;
  edit.sel(&s, &e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 5);
  edit.replaceSel(L"HELLO");
  EXPECT_EQ(edit.text(), L"HELLO world");

  fw::RichEdit rich;
  ASSERT_TRUE(rich.create(kChild | ES_MULTILINE, RECT{160, 130, 400, 200}, &parent, 4));
  rich.setText(L"rich text field");
  // In "rich text field" the word "text" takes positions 5 to 8, and the end 9 is not included.
  EXPECT_EQ(rich.textRange(5, 9), L"text");
  // A range whose end lies before its start gives empty text.
  EXPECT_EQ(rich.textRange(9, 5), L"");
  // A negative start counts as 0, which leaves the four letters of "rich".
  EXPECT_EQ(rich.textRange(-5, 4), L"rich");
  // An end far past the text is cut to its length of 15, so positions 10 to 14 give "field".
  EXPECT_EQ(rich.textRange(10, 1 << 30), L"field");
  IRichEditOle* ole = rich.oleInterface();
  EXPECT_NE(ole, nullptr);
  // The interface comes with a reference that the caller has to give back.
  if (ole) ole->Release();
}

TEST_F(FwControls, PickersBarsTabsAndTrees) {
  fw::DatePicker date;
  // DTS_SHOWNONE is what allows the picker to hold no date, which the null time below relies on.
  ASSERT_TRUE(date.create(kChild | DTS_SHOWNONE, RECT{10, 10, 200, 34}, &parent, 1));
  SYSTEMTIME st{};
  st.wYear = 9999;
  st.wMonth = 12;
  st.wDay = 31;
  ASSERT_TRUE(date.setTime(&st));
  SYSTEMTIME back{};
  EXPECT_EQ(date.time(&back), static_cast<DWORD>(GDT_VALID));
  EXPECT_EQ(back.wYear, 9999);
  EXPECT_EQ(back.wDay, 31);
  // Null clears the date; the picker then reports GDT_NONE instead of a time.
  EXPECT_TRUE(date.setTime(nullptr));
  EXPECT_EQ(date.time(&back), static_cast<DWORD>(GDT_NONE));

  fw::MonthCalendar cal;
  // Made only 10 by 10 on purpose, so the width checked below must come from sizeMinReq.
  ASSERT_TRUE(cal.create(kChild, RECT{210, 10, 220, 20}, &parent, 2));
  RECT min{};
  ASSERT_TRUE(cal.minReqRect(&min));
  ASSERT_TRUE(cal.sizeMinReq());
  fw::Rect got = cal.windowRect();
  EXPECT_EQ(got.width(), min.right - min.left);

  fw::Slider slider;
  ASSERT_TRUE(slider.create(kChild | TBS_HORZ, RECT{10, 240, 200, 270}, &parent, 3));
  slider.setRange(0, 50);
  slider.setPos(20);
  EXPECT_EQ(slider.pos(), 20);

  fw::ScrollBar bar;
  ASSERT_TRUE(bar.create(kChild | SBS_HORZ, RECT{10, 280, 200, 296}, &parent, 4));
  bar.setRange(0, 100);
  bar.setPos(60);
  EXPECT_EQ(bar.pos(), 60);

  fw::TabControl tabs;
  ASSERT_TRUE(tabs.create(kChild, RECT{10, 300, 300, 360}, &parent, 5));
  EXPECT_EQ(tabs.insertItem(0, L"First", 11), 0);
  EXPECT_EQ(tabs.insertItem(1, L"Second", 22), 1);
  EXPECT_EQ(tabs.count(), 2);
  // The parameters 11 and 22 differ from the indices, so returning an index by mistake would show.
  EXPECT_EQ(tabs.itemParam(1), 22);
  tabs.setCurSel(1);
  EXPECT_EQ(tabs.curSel(), 1);

  SelTree tree;
  ASSERT_TRUE(tree.create(kChild | TVS_HASLINES, RECT{310, 240, 590, 420}, &parent, 6));
  HTREEITEM root = tree.insertItem(L"root", TVI_ROOT, TVI_LAST, 1);
  HTREEITEM leaf = tree.insertItem(L"leaf", root, TVI_LAST, 2);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(tree.itemText(leaf), L"leaf");
  EXPECT_EQ(tree.itemData(leaf), 2);
  EXPECT_EQ(tree.parentItem(leaf), root);
  tree.expand(root, TVE_EXPAND);
  // Taken just before the selection, because building and expanding the tree might already have
  // changed it.
  int before = tree.changes;
  ASSERT_TRUE(tree.selectItem(leaf));
  EXPECT_GT(tree.changes, before) << "the selection change was reflected to the tree";
  EXPECT_EQ(tree.selectedItem(), leaf);
}

TEST_F(FwControls, AControlAttachedAfterItsCreationHearsWhatFollows) {
  // Through the hook the object hears the creation; attached late it does
  // not, and both hear what comes after and are found by their windows.
  for (bool late : {false, true}) {
    SCOPED_TRACE(late ? "attached late" : "attached by the hook");
    CountingButton button(late);
    ASSERT_TRUE(button.create(L"B", kChild | BS_PUSHBUTTON, RECT{10, 10, 90, 40}, &parent, 7));
    // Two messages are counted through the hook, WM_NCCREATE and WM_CREATE. Attached late, the
    // object missed both.
    EXPECT_EQ(button.creation, late ? 0 : 2);
    EXPECT_EQ(fw::Window::fromHandle(button.handle()), &button);
    // Calls the system directly, so the count shows that WM_SETTEXT reaches the object through its
    // replaced window procedure.
    SetWindowTextW(button.handle(), L"C");
    EXPECT_EQ(button.texts, 1);
    EXPECT_EQ(button.text(), L"C");
    // Saved first because destroying the window clears the object's handle.
    HWND h = button.handle();
    EXPECT_TRUE(button.destroyWindow());
    EXPECT_EQ(fw::Window::fromHandle(h), nullptr);
    EXPECT_EQ(button.handle(), nullptr);
  }
  // A class that does not exist: nothing made, nothing attached.
  std::size_t before = fw::Window::mapSize();
  // On the late route CreateWindowExW fails before attach is reached, so neither the object nor
  // the map may change.
  CountingButton none(true);
  EXPECT_FALSE(none.createEx(0, L"NoSuchClass", L"", kChild, RECT{0, 0, 1, 1}, parent.handle(), 8));
  EXPECT_EQ(none.handle(), nullptr);
  EXPECT_EQ(fw::Window::mapSize(), before);
}

TEST_F(FwControls, ReflectedColourOfAStatic) {
  ColourStatic label;
  ASSERT_TRUE(label.brush.createSolid(RGB(0, 0, 255)));
  ASSERT_TRUE(label.create(L"coloured", kChild | SS_LEFT, RECT{10, 10, 200, 40}, &parent, 7));
  HDC dc = GetDC(label.handle());
  // The test plays the part of the control and sends the message to the parent, which reflects it
  // to the label. The brush must come back as the parent's own result.
  LRESULT brush = parent.sendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                     reinterpret_cast<LPARAM>(label.handle()));
  EXPECT_EQ(brush, reinterpret_cast<LRESULT>(label.brush.handle()));
  EXPECT_EQ(GetTextColor(dc), RGB(255, 0, 0));
  ReleaseDC(label.handle(), dc);
  // At least one, since painting the label may ask for the colours as well.
  EXPECT_GE(label.asked, 1);
}

TEST_F(FwControls, ScrollAndOwnerDrawNotificationsAreReflected) {
  ScrollSlider slider;
  ASSERT_TRUE(slider.create(kChild | TBS_HORZ, RECT{10, 10, 200, 40}, &parent, 8));
  slider.setRange(0, 10);
  // The slider's own key handling tells its parent, which hands it back.
  slider.sendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  slider.sendMessage(WM_KEYUP, VK_RIGHT, 0);
  ASSERT_FALSE(slider.codes.empty());
  // The right arrow key is one line step, so the position goes from 0 to 1.
  EXPECT_EQ(slider.codes.front(), TB_LINEDOWN);
  EXPECT_EQ(slider.pos(), 1);

  DrawnButton drawn;
  ASSERT_TRUE(drawn.create(L"", kChild | BS_OWNERDRAW, RECT{10, 50, 100, 80}, &parent, 9));
  // RDW_UPDATENOW paints before the call returns, so the draw count can be checked without a
  // message loop.
  RedrawWindow(drawn.handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_GE(drawn.draws, 1);
}

TEST(FwMenusAndGdi, MenuItemsAndAMemoryContext) {
  fw::Menu menu;
  ASSERT_TRUE(menu.createPopup());
  ASSERT_TRUE(menu.appendItem(MF_STRING, 100, L"&Open"));
  ASSERT_TRUE(menu.appendItem(MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(menu.appendItem(MF_STRING | MF_GRAYED, 101, L"&Save"));
  // The separator counts as an item, which puts "&Save" at position 2.
  EXPECT_EQ(menu.itemCount(), 3);
  EXPECT_EQ(menu.itemText(0), L"&Open");
  // The second argument limits the length, and the ampersand counts as one of the two characters.
  EXPECT_EQ(menu.itemText(0, 2), L"&O");
  EXPECT_TRUE(menu.itemState(2) & MF_GRAYED);
  // The item is named by its command id 100 here but read back by its position 0 below.
  menu.checkItem(100, MF_BYCOMMAND | MF_CHECKED);
  EXPECT_TRUE(menu.itemState(0) & MF_CHECKED);
  // The last argument makes the 0 a position rather than a command id.
  EXPECT_TRUE(menu.setItemText(0, L"&Load", true));
  EXPECT_EQ(menu.itemText(0), L"&Load");
  EXPECT_FALSE(menu.subMenu(0)) << "a plain item has no submenu";

  fw::Bitmap bm;
  HDC screen = GetDC(nullptr);
  ASSERT_TRUE(bm.createCompatible(screen, 20, 10));
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(bm.size().cx, 20);
  fw::MemoryDc mem;
  // The previous object is kept so that it can be selected again before the bitmap goes.
  HGDIOBJ old = mem.select(bm.handle());
  mem.fillSolid(fw::Rect(0, 0, 20, 10), RGB(10, 200, 30));
  EXPECT_EQ(GetPixel(mem.handle(), 5, 5), RGB(10, 200, 30));
  // A bitmap cannot be deleted while it is selected into a device context, so it is taken out
  // first.
  mem.select(old);
  // After detach the wrapper is empty and no longer owns the bitmap, so the test deletes it
  // itself.
  HBITMAP raw = bm.detach();
  EXPECT_FALSE(bm);
  DeleteObject(raw);

  fw::ImageList images;
  ASSERT_TRUE(images.create(14, 14, ILC_COLOR24 | ILC_MASK, 3, 0));
  // The 3 passed to create reserves room for images and adds none, so the count starts at 0.
  EXPECT_EQ(images.count(), 0);
}

}  // namespace
