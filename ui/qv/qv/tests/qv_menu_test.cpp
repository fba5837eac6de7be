// The menus in real frame windows: the main frame's menu bar read back
// item by item, the client size kept when the frame gets a menu, changes
// made while a menu is open built once when it closes, commands chosen
// with the keyboard reaching the menu's callback, the about window's
// command never reaching it, the popup menu's native menu, and a text
// field's popup menu.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "qortest.h"
#include "qv_frame.h"
#include "qv_harness.h"
#include "qv_mbutton.h"
#include "qv_menubar.h"
#include "qv_richedit.h"
#include "ts_calldata.h"
#include "ts_classes.h"
#include "ts_menu.h"
#include "ts_toolkit.h"

using namespace qvharness;

namespace {
// The display has no window manager: the frames stay unmanaged (read by the
// display driver when it starts).
const bool g_unmanaged = [] {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Wine\\AppDefaults\\qv_menu_test.exe\\X11 Driver", 0, nullptr, 0,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const wchar_t no[] = L"N";
  RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof no);
  RegCloseKey(key);
  return true;
}();

TsArgVal ptr(const void* p) { return reinterpret_cast<TsArgVal>(p); }

// Menu data version 2, written here from the layout: level byte, 16-bit
// value, text and NUL, flags byte.
struct Item {
  int level, value;
  std::string text;
  int flags = 0;
};
std::vector<std::uint8_t> menuData(const std::vector<Item>& items) {
  std::vector<std::uint8_t> out = {0, 0, 0, 2};
  auto n = static_cast<std::uint32_t>(items.size());
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(n >> s));
  for (const Item& i : items) {
    out.push_back(static_cast<std::uint8_t>(i.level));
    out.push_back(static_cast<std::uint8_t>(i.value >> 8));
    out.push_back(static_cast<std::uint8_t>(i.value));
    out.insert(out.end(), i.text.begin(), i.text.end());
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(i.flags));
  }
  return out;
}

const std::vector<Item> kMenu = {{1, 0, "&File"},       {2, 1, "Open"}, {2, -1, ""},
                                 {2, 2, "Close"},       {1, 0, "View"}, {2, 4, "Large"},
                                 {2, 5, "Small", 0x08}, {2, 6, "List"}, {1, 3, "Help"}};

struct ItemInfo {
  UINT id = 0, type = 0, state = 0;
  HMENU sub = nullptr;
  std::wstring text;
};
ItemInfo itemAt(HMENU menu, UINT position) {
  wchar_t text[128] = {};
  MENUITEMINFOW mi{};
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
  mi.dwTypeData = text;
  mi.cch = 127;
  ItemInfo info;
  if (!GetMenuItemInfoW(menu, position, TRUE, &mi)) return info;
  info = {mi.wID, mi.fType, mi.fState, mi.hSubMenu, text};
  return info;
}

// The menus with a count of the native menus made.
class CountingMenus : public TsMenuWindows {
 public:
  int bars = 0;
  void* createMenu(bool popup) override {
    if (!popup) ++bars;
    return tsPlatformMenuWindows().createMenu(popup);
  }
  bool append(void* m, const TsMenuEntry& e, void* sub) override {
    return tsPlatformMenuWindows().append(m, e, sub);
  }
  bool checkRadio(void* m, std::uint32_t f, std::uint32_t l, std::uint32_t c) override {
    return tsPlatformMenuWindows().checkRadio(m, f, l, c);
  }
  void checkItem(void* m, std::uint32_t id) override { tsPlatformMenuWindows().checkItem(m, id); }
  void destroyMenu(void* m) override { tsPlatformMenuWindows().destroyMenu(m); }
};
}  // namespace

class QvMenuTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    qvSeams().showWithoutActivation = [] { return true; };
    TsMenuWindows::install(&counting);
  }
  void TearDown() override {
    if (tsObjectIsLive(frame)) frame->destroy();
    pumpPending();
    TsMenuWindows::install(nullptr);
    WidgetTest::TearDown();
  }
  // A main frame with a drawing area of 400 x 260 and the bar menu of
  // ITEMS as its "menu", realized and shown.
  void makeFrame(const std::vector<Item>& items) {
    frame = static_cast<TsMFrameWidgetRec*>(tsCreateObject(
        "main", &tsMFrameClassRec, nullptr,
        std::vector<TsArg>{{TsN_x, 40}, {TsN_y, 30}, {TsN_width, 400}, {TsN_height, 260}}.data(),
        4));
    auto* area =
        make<TsDAreaWidgetRec>("area", &tsDAreaClassRec, frame,
                               {{TsN_width, 400}, {TsN_height, 260}, {TsN_borderWidth, 0}});
    area->manageChild();
    blob = menuData(items);
    TsCountedData data{static_cast<std::uint32_t>(blob.size()), blob.data()};
    menu = make<TsBarMenuRec>("menubar", &tsBarMenuClassRec, frame, {{TsN_menuData, ptr(&data)}});
    callbacks.attach(menu, "callback", TsCallbackRecorder::integer);
    TsArg arg{TsN_menu, ptr(menu)};
    frame->setValues(&arg, 1);
    frame->realizeTree();
    pumpPending();
  }
  HMENU bar() const { return GetMenu(hwndOf(frame)); }

  CountingMenus counting;
  TsToolkit toolkit;  // the display manager's way to the menus
  TsMFrameWidgetRec* frame = nullptr;
  TsBarMenuRec* menu = nullptr;
  std::vector<std::uint8_t> blob;
};

TEST_F(QvMenuTest, TheFramesMenuBarReadBack) {
  makeFrame(kMenu);
  HMENU m = bar();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m, menu->nativeMenu());
  ASSERT_EQ(GetMenuItemCount(m), 3);
  struct Row {
    HMENU menu;
    UINT position;
    UINT id;
    const wchar_t* text;
    bool separator, radio, checked;
  };
  ItemInfo file = itemAt(m, 0), view = itemAt(m, 1);
  ASSERT_NE(file.sub, nullptr);
  ASSERT_NE(view.sub, nullptr);
  const Row rows[] = {
      {m, 0, 0, L"&File", false, false, false},
      {file.sub, 0, 0x8001, L"&Open", false, false, false},
      {file.sub, 1, 0, L"", true, false, false},
      {file.sub, 2, 0x8002, L"&Close", false, false, false},
      {m, 1, 0, L"&View", false, false, false},
      {view.sub, 0, 0x8004, L"&Large", false, false, false},
      {view.sub, 1, 0x8005, L"&Small", false, true, true},
      {view.sub, 2, 0x8006, L"L&ist", false, false, false},
      {m, 2, 0x8003, L"&Help", false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    ItemInfo i = itemAt(r.menu, r.position);
    if (r.id) {
      EXPECT_EQ(i.id, r.id);
    }
    EXPECT_EQ(i.text, r.text);
    EXPECT_EQ((i.type & MFT_SEPARATOR) != 0, r.separator);
    EXPECT_EQ((i.type & MFT_RADIOCHECK) != 0, r.radio);
    EXPECT_EQ((i.state & MFS_CHECKED) != 0, r.checked);
  }
  EXPECT_EQ(GetMenuItemCount(file.sub), 3);
}

TEST_F(QvMenuTest, TheClientSizeIsKeptWithTheMenu) {
  makeFrame(kMenu);
  HWND h = hwndOf(frame);
  ASSERT_NE(bar(), nullptr);
  RECT client, outer, area;
  GetClientRect(h, &client);
  GetWindowRect(h, &outer);
  GetClientRect(hwndOf(frame->area()), &area);
  EXPECT_EQ(area.right, 400);
  EXPECT_EQ(area.bottom, 260);
  // The frame is taller than its client area by at least one menu line.
  RECT expected = client;
  AdjustWindowRectEx(&expected, static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)), TRUE,
                     static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE)));
  EXPECT_GE(outer.bottom - outer.top, expected.bottom - expected.top);
  // Without the menu the client area and the drawing area stay, and the
  // frame shrinks by the menu bar.
  TsArg none{TsN_menu, 0};
  frame->setValues(&none, 1);
  pumpPending();
  EXPECT_EQ(GetMenu(h), nullptr);
  RECT after, outerAfter;
  GetClientRect(h, &after);
  GetWindowRect(h, &outerAfter);
  EXPECT_EQ(after.right, client.right);
  EXPECT_EQ(after.bottom, client.bottom);
  EXPECT_LT(outerAfter.bottom - outerAfter.top, outer.bottom - outer.top);
  EXPECT_EQ(outerAfter.right - outerAfter.left, outer.right - outer.left);
  // And with it again, the same.
  TsArg again{TsN_menu, ptr(menu)};
  frame->setValues(&again, 1);
  pumpPending();
  EXPECT_NE(GetMenu(h), nullptr);
  GetClientRect(h, &after);
  EXPECT_EQ(after.right, client.right);
  EXPECT_EQ(after.bottom, client.bottom);
}

TEST_F(QvMenuTest, ChangesDuringAMenuLoopAreBuiltOnceAtItsEnd) {
  makeFrame(kMenu);
  HWND h = hwndOf(frame);
  int built = counting.bars;
  SendMessageW(h, WM_ENTERMENULOOP, FALSE, 0);
  std::int32_t gray[] = {2, 0x01};
  toolkit.menuApplyItemStates(menu, -1, gray, 2, 1);
  std::int32_t check[] = {8, 0x08};
  toolkit.menuApplyItemStates(menu, -1, check, 2, 1);
  std::vector<std::uint8_t> more = menuData({{1, 7, "Exit"}});
  toolkit.menuInsertData(menu, more.data(), static_cast<int>(more.size()), 9, 0, 1);
  EXPECT_EQ(counting.bars, built);
  EXPECT_EQ(GetMenuItemCount(bar()), 3);
  SendMessageW(h, WM_EXITMENULOOP, FALSE, 0);
  EXPECT_EQ(counting.bars, built + 1);
  HMENU m = bar();
  ASSERT_EQ(GetMenuItemCount(m), 4);
  EXPECT_EQ(itemAt(m, 3).id, 0x8007u);
  EXPECT_EQ(itemAt(m, 3).text, L"&Exit");
  ItemInfo file = itemAt(m, 0), view = itemAt(m, 1);
  EXPECT_TRUE(itemAt(file.sub, 0).state & MFS_GRAYED);
  EXPECT_FALSE(itemAt(view.sub, 1).state & MFS_CHECKED);
  EXPECT_TRUE(itemAt(view.sub, 2).state & MFS_CHECKED);
  EXPECT_TRUE(itemAt(view.sub, 2).type & MFT_RADIOCHECK);
  // Outside a menu loop a change is built at once.
  std::int32_t remove[] = {10, 4};
  toolkit.menuApplyItemStates(menu, -1, remove, 2, 1);
  EXPECT_EQ(counting.bars, built + 2);
  EXPECT_EQ(GetMenuItemCount(bar()), 3);
}

TEST_F(QvMenuTest, ACommandChosenWithTheKeyboardReachesTheCallback) {
  makeFrame(kMenu);
  HWND h = hwndOf(frame);
  SetForegroundWindow(h);
  SetFocus(h);
  pumpPending();
  ASSERT_EQ(GetFocus(), h) << "the frame must have the keyboard for the menu keys";
  // Alt+F opens File; once it shows, the screen is saved with the menu
  // open and C chooses Close, ending the menu loop.
  std::atomic<bool> sawMenu{false};
  std::wstring shot;
  std::thread chooser([&] {
    for (int i = 0; i < 300 && !sawMenu; ++i) {
      HWND popup = FindWindowW(L"#32768", nullptr);
      if (popup && IsWindowVisible(popup))
        sawMenu = true;
      else
        Sleep(10);
    }
    if (sawMenu) shot = qortest::save_screenshot(L"qv_menu_open");
    qvtest::press(sawMenu ? 'C' : VK_ESCAPE);
  });
  qvtest::chord({VK_MENU}, 'F');
  EXPECT_TRUE(pumpUntil([&] { return !callbacks.entries.empty(); }));
  chooser.join();
  EXPECT_TRUE(sawMenu) << "the File menu never showed";
  EXPECT_FALSE(shot.empty());
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{"menubar callback 2"});
  // The about window's command never reaches the menu; an unknown one in
  // range does.
  callbacks.entries.clear();
  SendMessageW(h, WM_COMMAND, 0xAFFF, 0);
  SendMessageW(h, WM_COMMAND, 0x8003, 0);
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{"menubar callback 3"});
}

TEST_F(QvMenuTest, APopupMenusNativeMenuAndItsRebuild) {
  std::vector<std::uint8_t> data = menuData({{1, 1, "Copy"}, {1, 2, "Paste", 0x01}});
  TsCountedData counted{static_cast<std::uint32_t>(data.size()), data.data()};
  auto* popup = static_cast<TsPopupMenuRec*>(
      tsCreateObject("popup", &tsPopupMenuClassRec, shell,
                     std::vector<TsArg>{{TsN_menuData, ptr(&counted)}}.data(), 1));
  EXPECT_FALSE(popup->isRealized());
  popup->realize();
  auto m = static_cast<HMENU>(popup->nativeMenu());
  ASSERT_TRUE(IsMenu(m));
  EXPECT_EQ(GetMenuItemCount(m), 2);
  EXPECT_EQ(itemAt(m, 0).text, L"&Copy");
  EXPECT_TRUE(itemAt(m, 1).state & MFS_GRAYED);
  std::int32_t enable[] = {2, 0};
  toolkit.menuApplyItemStates(popup, -1, enable, 2, 1);
  auto rebuilt = static_cast<HMENU>(popup->nativeMenu());
  EXPECT_FALSE(IsMenu(m));
  EXPECT_FALSE(itemAt(rebuilt, 1).state & MFS_GRAYED);
  popup->destroy();
  pumpPending();
  EXPECT_FALSE(IsMenu(rebuilt));
}

namespace {
// Ends a popup menu the test's thread tracks if the keys meant to end it
// never come: after about three seconds the menu window gets Escape.
class MenuGuard {
 public:
  MenuGuard()
      : thread_([this] {
          for (int i = 0; i < 300 && !done_; ++i) Sleep(10);
          if (done_) return;
          fired_ = true;
          if (HWND menu = FindWindowW(L"#32768", nullptr)) {
            PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
            PostMessageW(menu, WM_CANCELMODE, 0, 0);
          }
        }) {}
  ~MenuGuard() {
    done_ = true;
    thread_.join();
  }
  bool fired() const { return fired_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<bool> fired_{false};
  std::thread thread_;
};
}  // namespace

class QvFieldMenuTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    qvRichEditHooks() = QvRichEditHooks{};
    makeShell(360, 120);
    std::vector<std::uint8_t> data = menuData({{1, 0x2FF9, "Undo"},
                                               {1, 0x2FFA, "Cut"},
                                               {1, 0x2FFB, "Copy"},
                                               {1, 0x2FFC, "Paste"},
                                               {1, -1, ""},
                                               {1, 5, "Print"}});
    TsCountedData counted{static_cast<std::uint32_t>(data.size()), data.data()};
    popup =
        make<TsPopupMenuRec>("popup", &tsPopupMenuClassRec, shell, {{TsN_menuData, ptr(&counted)}});
    field = make<TsTextWidgetRec>("field", &tsTextClassRec, shell);
    TsArg arg{TsN_menu, ptr(popup)};
    field->setValues(&arg, 1);
    callbacks.attach(field, TsN_popupCallback, TsCallbackRecorder::integer);
    RECT r{10, 10, 340, 40};
    edit =
        QvCRichEdit::Create(field, hwndOf(shell), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, r, 10);
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit->handle(), L"secret");
    pumpPending();
  }
  void TearDown() override {
    if (edit) DestroyWindow(edit->handle());
    if (tsObjectIsLive(field)) field->destroy();
    if (tsObjectIsLive(popup)) popup->destroy();
    pumpPending();
    WidgetTest::TearDown();
  }
  bool grayed(UINT id) {
    auto m = static_cast<HMENU>(popup->nativeMenu());
    return (GetMenuState(m, id, MF_BYCOMMAND) & MF_GRAYED) != 0;
  }
  TsPopupMenuRec* popup = nullptr;
  TsTextWidgetRec* field = nullptr;
  QvCRichEdit* edit = nullptr;
};

TEST_F(QvFieldMenuTest, ACommandChosenWithTheKeyboardInTheFieldsMenu) {
  SetForegroundWindow(hwndOf(shell));
  SetFocus(edit->handle());
  pumpPending();
  ASSERT_EQ(GetFocus(), edit->handle());
  // The keys wait in the queue for the menu loop. Paste took P, so Print's
  // access key is R.
  auto m = static_cast<HMENU>(QvFieldPopupMenu(field));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(itemAt(m, 3).text, L"&Paste");
  EXPECT_EQ(itemAt(m, 5).text, L"P&rint");
  qvtest::press('R');
  {
    MenuGuard guard;
    EXPECT_TRUE(edit->TrackContextMenu(POINT{5, 5}));
    EXPECT_FALSE(guard.fired()) << "the menu loop never saw the key";
  }
  pumpPending();
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{"field popupCallback 5"});
  // The field's own commands are its own: never the callback.
  callbacks.entries.clear();
  SendMessageW(edit->handle(), WM_COMMAND, 0xAFFB, 0);
  SendMessageW(edit->handle(), WM_COMMAND, 0xAFFF, 0);
  EXPECT_TRUE(callbacks.entries.empty());
}

TEST_F(QvFieldMenuTest, TheEditCommandsFollowTheControlAndAPasswordStaysIn) {
  ASSERT_NE(QvFieldPopupMenu(field), nullptr);
  edit->setSel(0, 3);
  edit->UpdateMenuStates(static_cast<HMENU>(popup->nativeMenu()));
  EXPECT_FALSE(grayed(0xAFFA));
  EXPECT_FALSE(grayed(0xAFFB));
  field->passwordField = 1;
  edit->UpdateMenuStates(static_cast<HMENU>(popup->nativeMenu()));
  EXPECT_TRUE(grayed(0xAFFA));
  EXPECT_TRUE(grayed(0xAFFB));
  EXPECT_FALSE(grayed(0xAFFC) && IsClipboardFormatAvailable(CF_UNICODETEXT));
  // A menu destroyed first is never touched: the field shows none.
  popup->destroy();
  pumpPending();
  EXPECT_EQ(QvFieldPopupMenu(field), nullptr);
  EXPECT_FALSE(edit->TrackContextMenu(POINT{5, 5}));
}

namespace {
// A menu button that notes the key events its window hands it.
std::vector<int> g_buttonKeys;
class KeyedMenuButtonRec : public TsMenuButtonWidgetRec {
 public:
  using TsMenuButtonWidgetRec::TsMenuButtonWidgetRec;
  KeyedMenuButtonRec(const KeyedMenuButtonRec&) = default;
  TS_OBJECT_CLONE(KeyedMenuButtonRec)
  bool handleKeyEvent(TsEventRec* e) override {
    g_buttonKeys.push_back(e->kind);
    return false;
  }
};
tswtest::Class<KeyedMenuButtonRec> keyedMenuButtonClass(&tsMenuButtonClassRec,
                                                        "TestKeyedMenuButtonClassRec", nullptr, 0);
}  // namespace

class QvMenuButtonTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    g_buttonKeys.clear();
    qvFrameHooks().showLogoCentered = [this] { ++logos; };
    makeShell(360, 160);
    std::vector<std::uint8_t> data = menuData({{1, 1, "One"}, {1, 2, "Two"}, {1, 0x2FFF, "About"}});
    TsCountedData counted{static_cast<std::uint32_t>(data.size()), data.data()};
    popup =
        make<TsPopupMenuRec>("popup", &tsPopupMenuClassRec, shell, {{TsN_menuData, ptr(&counted)}});
  }
  void TearDown() override {
    qvFrameHooks().showLogoCentered = nullptr;
    if (tsObjectIsLive(button)) button->destroy();
    if (tsObjectIsLive(popup)) popup->destroy();
    pumpPending();
    WidgetTest::TearDown();
  }
  void makeButton(bool withMenu, bool rightToLeft = false) {
    font = TsFontSetRec::defaultVariable();
    button = make<KeyedMenuButtonRec>("button", &keyedMenuButtonClass, shell,
                                      {{TsN_x, 20},
                                       {TsN_y, 20},
                                       {TsN_width, 0},
                                       {TsN_height, 0},
                                       {TsN_label, ptr("Actions")},
                                       {TsN_fontSet, ptr(font)},
                                       {TsN_rightToLeft, rightToLeft ? 1 : 0}});
    if (withMenu) {
      TsArg arg{TsN_menu, ptr(popup)};
      button->setValues(&arg, 1);
    }
    callbacks.attach(button, TsN_popupCallback, TsCallbackRecorder::integer);
    button->manageChild();
    pumpPending();
    ASSERT_TRUE(button->isRealized());
  }
  QvCMenuButton* window() const {
    return dynamic_cast<QvCMenuButton*>(static_cast<QvCCore*>(button->window()));
  }
  TsPopupMenuRec* popup = nullptr;
  KeyedMenuButtonRec* button = nullptr;
  TsFontSetRec* font = nullptr;
  int logos = 0;
};

TEST_F(QvMenuButtonTest, TheWindowAndItsAutomaticSize) {
  makeButton(true, true);
  HWND h = hwndOf(button);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)) & 0xFFFF00FFu,
            0x4000000Bu | (IsWindowVisible(h) ? WS_VISIBLE : 0));
  // Assigning the menu realized it.
  EXPECT_TRUE(popup->isRealized());
  ASSERT_NE(window(), nullptr);
  EXPECT_TRUE(window()->rightToLeft());
  // The label's extent, the margins 6, 6, 4, 4 and the triangle's room.
  SIZE text = textExtent(font->font(), L"Actions");
  EXPECT_EQ(button->width, static_cast<std::uint32_t>(text.cx + 12 + 6 + text.cy * 6 / 10));
  EXPECT_EQ(button->height, static_cast<std::uint32_t>(text.cy + 8));
  screenshot(L"qv_menu_button");
}

TEST_F(QvMenuButtonTest, SpaceOpensTheMenuWithoutACharacterEvent) {
  makeButton(true);
  HWND h = hwndOf(button);
  SetForegroundWindow(hwndOf(shell));
  SetFocus(h);
  pumpPending();
  ASSERT_EQ(GetFocus(), h);
  g_buttonKeys.clear();
  // Space opens the menu; T, queued behind it, chooses Two there.
  qvtest::press(VK_SPACE);
  qvtest::press('T');
  {
    MenuGuard guard;
    EXPECT_TRUE(pumpUntil([&] { return !callbacks.entries.empty(); }));
    EXPECT_FALSE(guard.fired()) << "the menu never took the key";
  }
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{"button popupCallback 2"});
  for (int kind : g_buttonKeys) EXPECT_NE(kind, kTsCharacter);
  EXPECT_FALSE(window()->pressed());
  // The about window's command never reaches the callback.
  callbacks.entries.clear();
  SendMessageW(h, WM_COMMAND, 0xAFFF, 0);
  SendMessageW(h, WM_COMMAND, 0x8001, 0);
  EXPECT_EQ(logos, 1);
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{"button popupCallback 1"});
}

TEST_F(QvMenuButtonTest, WithoutAMenuAPressShowsNothing) {
  makeButton(false);
  EXPECT_EQ(button->popupMenuHandle(), nullptr);
  SendMessageW(hwndOf(button), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  // Back to the normal look within the press, before the button is up.
  EXPECT_FALSE(window()->pressed());
  SendMessageW(hwndOf(button), WM_LBUTTONUP, 0, 0);
  // A menu destroyed first is never touched.
  TsArg arg{TsN_menu, ptr(popup)};
  button->setValues(&arg, 1);
  EXPECT_NE(button->popupMenuHandle(), nullptr);
  popup->destroy();
  pumpPending();
  EXPECT_EQ(button->popupMenuHandle(), nullptr);
  SendMessageW(hwndOf(button), WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_FALSE(window()->pressed());
  EXPECT_TRUE(callbacks.entries.empty());
}

namespace {
// A pseudo window that notes the mnemonics its frame hands it.
std::u16string g_altKeys;
class AltPseudoRec : public TsPseudoWindowWidgetRec {
 public:
  using TsPseudoWindowWidgetRec::TsPseudoWindowWidgetRec;
  AltPseudoRec(const AltPseudoRec&) = default;
  TS_OBJECT_CLONE(AltPseudoRec)
  bool handleAltKey(char16_t c) override {
    g_altKeys.push_back(c);
    return TsPseudoWindowWidgetRec::handleAltKey(c);
  }
};
tswtest::Class<AltPseudoRec> altPseudoClass(&tsPseudoWindowClassRec, "TestAltPseudoClassRec",
                                            nullptr, 0);
}  // namespace

TEST_F(QvMenuTest, PseudoWindowsInTheFrame) {
  makeFrame(kMenu);
  TsRectObjRec* area = frame->area();
  ASSERT_NE(area, nullptr);
  g_altKeys.clear();
  // Automatic size: a child at 10, 10 of 50 x 20 gives 60 x 30 (30 is the
  // least automatic height).
  auto* sized = make<AltPseudoRec>("sized", &altPseudoClass, area,
                                   {{TsN_x, 5}, {TsN_y, 5}, {TsN_width, 0}, {TsN_height, 0}});
  auto* child =
      make<TsPaneWidgetRec>("child", &tsPaneClassRec, sized,
                            {{TsN_x, 10}, {TsN_y, 10}, {TsN_width, 50}, {TsN_height, 20}});
  child->manageChild();
  sized->manageChild();
  pumpPending();
  ASSERT_TRUE(sized->isRealized());
  EXPECT_EQ(sized->width, 60u);
  EXPECT_EQ(sized->height, 30u);
  RECT r;
  GetClientRect(hwndOf(sized), &r);
  EXPECT_EQ(r.right, 60);
  EXPECT_EQ(r.bottom, 30);
  // Its window made it the frame's active pseudo window.
  EXPECT_EQ(frame->activePseudoWindow.get(), sized);

  // A header bar spans a fixed-size pseudo window from its x on.
  auto* fixed =
      make<TsPseudoWindowWidgetRec>("fixed", &tsPseudoWindowClassRec, area,
                                    {{TsN_x, 100}, {TsN_y, 5}, {TsN_width, 200}, {TsN_height, 90}});
  fixed->manageChild();
  auto* header =
      make<TsHeaderBarWidgetRec>("header", &tsHeaderBarClassRec, fixed, {{TsN_x, 4}, {TsN_y, 0}});
  header->manageChild();
  // The next change of managed children stretches it (the bar's own map
  // makes it as wide as the pseudo window's client area).
  auto* pane = make<TsPaneWidgetRec>("pane", &tsPaneClassRec, fixed,
                                     {{TsN_x, 10}, {TsN_y, 40}, {TsN_width, 30}, {TsN_height, 20}});
  pane->manageChild();
  pumpPending();
  EXPECT_EQ(header->width, 196u);
  GetWindowRect(hwndOf(header), &r);
  EXPECT_EQ(r.right - r.left, 196);
  EXPECT_EQ(frame->activePseudoWindow.get(), fixed);

  // Raising one makes it active; the frame hands it Alt mnemonics (no menu
  // bar window takes them yet) and takes its cursor.
  sized->raise();
  EXPECT_EQ(frame->activePseudoWindow.get(), sized);
  EXPECT_FALSE(frame->isMnemonic('F'));
  EXPECT_FALSE(frame->isMnemonic(VK_F1));
  EXPECT_EQ(g_altKeys, u"F");
  sized->setCursorShape(2);
  EXPECT_NE(frame->overrideCursor, nullptr);
  frame->setCursorShape(0);
  EXPECT_EQ(frame->overrideCursor, nullptr);

  // Destroying any pseudo window of the frame clears its active one.
  fixed->destroy();
  pumpPending();
  EXPECT_EQ(frame->activePseudoWindow.get(), nullptr);
  sized->destroy();
  pumpPending();
}

namespace {
// Waits (bounded, about three seconds) until WHAT holds, from a thread
// other than the one that runs the menu.
template <typename What>
bool waitFor(What what) {
  for (int i = 0; i < 300; ++i) {
    if (what()) return true;
    Sleep(10);
  }
  return what();
}
HWND openPopup() {
  HWND popup = FindWindowW(L"#32768", nullptr);
  return popup && IsWindowVisible(popup) ? popup : nullptr;
}
// The pressed button of BAR (the one whose menu is open), -1 for none.
int pressedButton(HWND bar) {
  int n = static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (SendMessageW(bar, TB_ISBUTTONPRESSED, static_cast<WPARAM>(i), 0)) return i;
  return -1;
}
}  // namespace

TEST_F(QvMenuTest, AMenuBarWrapsAtItsPseudoWindowsWidth) {
  qvInstallMenuWindows();
  makeFrame(kMenu);
  auto* pseudo =
      make<TsPseudoWindowWidgetRec>("narrow", &tsPseudoWindowClassRec, frame->area(),
                                    {{TsN_x, 10}, {TsN_y, 10}, {TsN_width, 90}, {TsN_height, 120}});
  std::vector<std::uint8_t> data = menuData({{1, 0, "&Record"},
                                             {2, 11, "New"},
                                             {1, 0, "&Window"},
                                             {2, 14, "Tile"},
                                             {1, 0, "&Assist"},
                                             {2, 15, "Index"}});
  TsCountedData counted{static_cast<std::uint32_t>(data.size()), data.data()};
  auto* barMenu = make<TsBarMenuRec>("bar", &tsBarMenuClassRec, pseudo,
                                     {{TsN_x, 0}, {TsN_y, 0}, {TsN_menuData, ptr(&counted)}});
  barMenu->manageChild();
  pseudo->manageChild();
  pumpPending();
  ASSERT_TRUE(barMenu->isRealized()) << testing::PrintToString(errors.texts());
  HWND bar = hwndOf(barMenu);
  ASSERT_NE(bar, nullptr);
  // Its buttons do not fit beside each other in 90: rows, within the width.
  RECT client{}, placed{}, first{}, last{};
  GetClientRect(hwndOf(pseudo), &client);
  GetWindowRect(bar, &placed);
  ASSERT_TRUE(SendMessageW(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)));
  ASSERT_TRUE(SendMessageW(bar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&last)));
  EXPECT_GT(last.top, first.top);
  EXPECT_LE(placed.right - placed.left, client.right);
  EXPECT_GE(placed.bottom - placed.top, last.bottom);
}

TEST_F(QvMenuTest, AMenuBarInAPseudoWindowOpensByAltAndWalksWithTheArrows) {
  // The client's own menu windows, which make the menu bar windows.
  qvInstallMenuWindows();
  makeFrame(kMenu);
  auto* pseudo =
      make<TsPseudoWindowWidgetRec>("pseudo", &tsPseudoWindowClassRec, frame->area(),
                                    {{TsN_x, 10}, {TsN_y, 10}, {TsN_width, 360}, {TsN_height, 200}});
  // Edit is grey: the walk passes over it, its access key opens nothing.
  std::vector<std::uint8_t> data = menuData({{1, 0, "&Record"},
                                             {2, 11, "New"},
                                             {2, 12, "Delete"},
                                             {1, 0, "&Edit", 0x01},
                                             {2, 13, "Cut"},
                                             {1, 0, "&Window"},
                                             {2, 14, "Tile"},
                                             {1, 0, "&Assist"},
                                             {2, 15, "Index"}});
  TsCountedData counted{static_cast<std::uint32_t>(data.size()), data.data()};
  auto* barMenu = make<TsBarMenuRec>("bar", &tsBarMenuClassRec, pseudo,
                                     {{TsN_x, 0}, {TsN_y, 0}, {TsN_menuData, ptr(&counted)}});
  TsCallbackRecorder barCallbacks;
  barCallbacks.attach(barMenu, "callback", TsCallbackRecorder::integer);
  auto* field = make<TsTextWidgetRec>("field", &tsTextClassRec, pseudo,
                                      {{TsN_x, 10}, {TsN_y, 60}, {TsN_width, 120}});
  barMenu->manageChild();
  field->manageChild();
  pseudo->manageChild();
  pumpPending();
  ASSERT_TRUE(barMenu->isRealized()) << testing::PrintToString(errors.texts());
  HWND bar = hwndOf(barMenu);
  ASSERT_NE(bar, nullptr);
  auto* window = dynamic_cast<QvCMenuBar*>(static_cast<QvCCore*>(barMenu->nativeWindow));
  ASSERT_NE(window, nullptr);

  // The bar's window: its text, a button per item, Edit grey, shown at the
  // widget's place with its buttons' size.
  EXPECT_EQ(GetParent(bar), hwndOf(pseudo));
  wchar_t text[32] = {};
  GetWindowTextW(bar, text, 32);
  EXPECT_STREQ(text, L"mmt.menu");
  EXPECT_EQ(window->barStyle(), 0x0000A024u);
  ASSERT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 4);
  const bool enabled[] = {true, false, true, true};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((SendMessageW(bar, TB_GETSTATE, i, 0) & TBSTATE_ENABLED) != 0, enabled[i]);
  }
  EXPECT_TRUE(IsWindowVisible(bar));
  RECT placed, item;
  GetWindowRect(bar, &placed);
  MapWindowPoints(nullptr, hwndOf(pseudo), reinterpret_cast<POINT*>(&placed), 2);
  EXPECT_EQ(placed.left, 0);
  EXPECT_EQ(placed.top, 0);
  SendMessageW(bar, TB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&item));
  EXPECT_GE(placed.right - placed.left, item.right);
  EXPECT_GE(placed.bottom - placed.top, item.bottom);
  // The test tool's question answers the bar's menu.
  UINT bridge = RegisterWindowMessageW(L"WR_ST_SVC_MSG_STR");
  EXPECT_EQ(reinterpret_cast<HMENU>(SendMessageW(bar, bridge, 0, 0)), barMenu->nativeMenu());
  // No access key of an enabled item: nothing opens.
  EXPECT_FALSE(window->OpenMenuByMnemonic(L'E'));
  EXPECT_FALSE(window->OpenMenuByMnemonic(L'Z'));
  EXPECT_FALSE(pseudo->handleAltKey(u'E'));

  // Alt+R in the field opens Record; Left wraps to Assist, Right back to
  // Record, Right again passes over Edit to Window; Down selects Tile and F1
  // asks its help; Escape closes. Then the pointer: a click on Window opens
  // it, a second click on it closes it. (Moving the pointer to another
  // button is not driven here: under the test display a menu window that
  // opens reports a move to where the pointer was warped last, which takes
  // the menu back.)
  barCallbacks.attach(barMenu, TsN_helpEvent, [](TsPointer d) {
    auto* h = static_cast<TsHelpCallData*>(d);
    return std::to_string(h->returnValue) + "," + std::to_string(h->reason);
  });
  HWND h = hwndOf(frame);
  SetForegroundWindow(h);
  SetFocus(hwndOf(field));
  pumpPending();
  ASSERT_EQ(GetFocus(), hwndOf(field));
  auto centre = [&](int button) {
    RECT r{};
    SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(button), reinterpret_cast<LPARAM>(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(bar, &p);
    return p;
  };
  const POINT windowButton = centre(2);
  std::vector<int> seen;
  bool closedByKey = false, closedByClick = false;
  std::atomic<bool> done{false};
  std::thread driver([&] {
    auto expectOpen = [&](int button) {
      bool ok = waitFor([&] { return openPopup() && pressedButton(bar) == button; });
      seen.push_back(ok ? button : openPopup() ? pressedButton(bar) : -2);
      return ok;
    };
    auto expectClosed = [&] {
      return waitFor([&] { return !openPopup() && pressedButton(bar) < 0; });
    };
    const struct {
      WORD key;
      int expect;
    } steps[] = {{0, 0}, {VK_LEFT, 3}, {VK_RIGHT, 0}, {VK_RIGHT, 2}};
    bool ok = true;
    for (const auto& st : steps) {
      if (st.key) qvtest::press(st.key);
      if (!(ok = expectOpen(st.expect))) break;
    }
    if (ok) {
      qvtest::press(VK_DOWN);
      Sleep(100);
      qvtest::press(VK_F1);
      Sleep(100);
    }
    qvtest::press(VK_ESCAPE);
    closedByKey = expectClosed();
    if (closedByKey) {
      qvtest::clickScreen(windowButton.x, windowButton.y);
      if (expectOpen(2)) {
        qvtest::clickScreen(windowButton.x, windowButton.y);
        closedByClick = expectClosed();
      }
    }
    qvtest::pointerAway();
    if (HWND p = openPopup()) PostMessageW(p, WM_CANCELMODE, 0, 0);
    done = true;
  });
  qvtest::chord({VK_MENU}, 'R');
  for (int i = 0; i < 1000 && !done; ++i) pumpPending();
  driver.join();
  EXPECT_EQ(seen, (std::vector<int>{0, 3, 0, 2, 2}));
  EXPECT_TRUE(closedByKey);
  EXPECT_TRUE(closedByClick);
  EXPECT_FALSE(window->tracking());
  EXPECT_EQ(barCallbacks.entries, std::vector<std::string>{"bar helpEvent 14,0"});
  barCallbacks.entries.clear();
  // The frame's own menu did not open with the pseudo window's key.
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{});

  // A command of the bar's menus goes to the bar menu; the about command
  // does not.
  SendMessageW(bar, WM_COMMAND, 0x800E, 0);
  SendMessageW(bar, WM_COMMAND, 0xAFFF, 0);
  EXPECT_EQ(barCallbacks.entries, std::vector<std::string>{"bar callback 14"});
  pseudo->destroy();
  pumpPending();
}
