// Menus through the display manager's requests in real windows: a main
// window's menu bar, a text field's popup menu and a menu button's; state
// changes and an insert from the server read back in the native menus.
#include <windows.h>

#include <string>
#include <tuple>
#include <vector>

#include "dm_callback.h"
#include "dm_compound.h"
#include "dm_harness.h"
#include "dm_init.h"
#include "dm_mwin.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_test_windows.h"
#include "dm_winobj.h"
#include "ds_vocab_ids.h"
#include "qv_core.h"
#include "qv_richedit.h"
#include "ts_classes.h"
#include "ts_display.h"

namespace dmtest {
namespace {

// Runs during static initialization, so the setting is in the registry before a test makes its
// first window. It tells Wine's X11 driver not to let the window manager manage this program's
// windows. If the key cannot be made the result is false and the tests run all the same.
const bool g_unmanaged = [] {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Wine\\AppDefaults\\dm_menuwin_test.exe\\X11 Driver", 0, nullptr,
                      0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const wchar_t no[] = L"N";
  // The size is in bytes and counts the closing NUL, as REG_SZ data needs: 4 bytes for "N".
  RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof no);
  RegCloseKey(key);
  return true;
}();

constexpr std::uint32_t kP = 7;
// The popup is shared: both the field and the menu button name kPopup as their menu.
constexpr std::uint32_t kMain = 1, kBar = 2, kField = 3, kPopup = 4, kButton = 5;

// Menu data version 2 written from the layout: level, 16-bit value, text
// and NUL, flags.
Bytes menuData(const std::vector<std::tuple<int, int, std::string, int>>& items) {
  // The low byte alone carries the count, so at most 255 items fit. The item {2, 7, "Save", 0}
  // becomes 2, 0 7, "Save", 0, 0. An item of level 2 belongs to the submenu of the level 1 item
  // before it.
  Bytes out = {0, 0, 0, 2, 0, 0, 0, static_cast<std::uint8_t>(items.size())};
  for (const auto& [level, value, text, flags] : items) {
    out.push_back(static_cast<std::uint8_t>(level));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(flags));
  }
  return out;
}

std::wstring itemText(HMENU m, UINT position) {
  // Zeroed first, so a position without an item gives an empty string. A text is cut at 63
  // characters, leaving room for the NUL.
  wchar_t text[64] = {};
  GetMenuStringW(m, position, text, 64, MF_BYPOSITION);
  return text;
}

class DmMenuWindowTest : public DmHarness {
 protected:
  void SetUp() override {
    qvInstallWindowSystem();
    qvSeams().showWithoutActivation = [] { return true; };
    qvRichEditHooks() = QvRichEditHooks{};
    // Parks the pointer in the bottom right corner of the screen, away from the window that
    // build() opens near the top left.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    TsDisplay::instance().initialize();
    DmHarness::SetUp();
    ASSERT_EQ(DmCheckObjectResourceTable(), 1);
    DmInstallWidgetProcs();
    DmInstallCompoundProcs();
    DmInstallClassCallbacks();
    window_objects_ = true;
    send(create_process(kP, "app"));
    clear_reports();
    frames();
  }
  void TearDown() override {
    DmSetEventsRunning(false);
    // TearDown also runs when an assertion in SetUp fails, and then the process may not have been
    // created.
    if (DmFindProcess(kP)) send(destroy_process(kP));
    pump();
    window_objects_ = false;
    DmHarness::TearDown();
    // Puts the default seams back, so the showWithoutActivation answer set in SetUp does not reach
    // a later test.
    qvSeams() = QvDisplaySeams{};
  }
  // Order matters here: the bar is made before the change that names it, and the popup before the
  // field and the button that refer to it. The state change comes last, when the window has all
  // its children.
  void build() {
    send({create_object(kP, kMain, DsCmwindow)
              .text(DsNwindowName, "main")
              .integer(DsNx, 40)
              .integer(DsNy, 30)
              .integer(DsNwidth, 360)
              .integer(DsNheight, 200)
              .text(DsNtitle, "Menus"),
          create_object(kP, kBar, DsCbarMenu, kMain)
              .data(DsNmenuData, menuData({{1, 0, "File", 0},
                                           {2, 1, "Open", 0},
                                           {2, 2, "Close", 0},
                                           {1, 3, "Help", 0}})),
          Request(24, kP, kMain).integer(DsNbarMenu, kBar),
          create_object(kP, kPopup, DsCpopupMenu, kMain)
              .data(DsNmenuData, menuData({{1, 5, "Print", 0}, {1, 6, "Mail", 0}})),
          create_object(kP, kField, DsCfield, kMain)
              .integer(DsNx, 10)
              .integer(DsNy, 10)
              .integer(DsNwidth, 200)
              .integer(DsNheight, 24)
              .integer(DsNpopupMenu, kPopup),
          create_object(kP, kButton, DsCmenuButton, kMain)
              .text(DsNstring, "Actions")
              .integer(DsNx, 10)
              .integer(DsNy, 50)
              .integer(DsNpopupMenu, kPopup),
          Request(24, kP, kMain).integer(DsNsetState, 3)});
    pump();
    ASSERT_TRUE(reports().empty()) << testing::PrintToString(reports());
    frames();
    // Events are turned on only after the window is up and its frames are dropped, and TearDown
    // turns them off before it destroys the process.
    DmSetEventsRunning(true);
  }
  // The lookup checks the type, which is what makes the downcast valid; an id that is unknown or
  // of another type gives null.
  HWND frameWindow() {
    auto* m =
        static_cast<DmMainWindowEntry*>(DmFindObjectOfType(DmFindProcess(kP), kMain, DsCmwindow));
    return m ? hwnd_of(m->root_widget.get()) : nullptr;
  }
};

TEST_F(DmMenuWindowTest, StateChangesAndAnInsertFromTheServerReadBack) {
  build();
  HWND frame = frameWindow();
  ASSERT_TRUE(IsWindow(frame));
  // Gray Open (by value), insert Save after Open (by value), drop Help (by
  // index).
  send({Request(24, kP, kBar).longs(DsNcommandList, {1, 1}).integer(DsNindexBased, 0),
        Request(24, kP, kBar)
            .data(DsNmenuData, menuData({{2, 7, "Save", 0}}))
            .integer(DsNfunction, 0)
            .integer(DsNrefCommand, 1)
            .integer(DsNindexBased, 0),
        Request(24, kP, kBar).longs(DsNcommandList, {5, 4})});
  pump();
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  HMENU bar = GetMenu(frame);
  ASSERT_NE(bar, nullptr);
  // The native bar holds only the level 1 items, and with Help gone that leaves File.
  ASSERT_EQ(GetMenuItemCount(bar), 1);
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(GetMenuItemCount(file), 3);
  // The data says "Open"; the native text carries an ampersand before its mnemonic letter.
  EXPECT_EQ(itemText(file, 0), L"&Open");
  EXPECT_EQ(itemText(file, 1), L"&Save");
  EXPECT_EQ(itemText(file, 2), L"&Close");
  // Native command ids are 0x8000 plus the item's value, so Open with value 1 is 0x8001 and Save
  // with value 7 is 0x8007.
  EXPECT_TRUE(GetMenuState(file, 0x8001, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(GetMenuItemID(file, 1), 0x8007u);
  // The popup menu's radio mark set from the server.
  send(Request(24, kP, kPopup).longs(DsNcommandList, {2, 8}));
  auto* popup = dynamic_cast<TsPopupMenuRec*>(widget_of(kP, kPopup));
  ASSERT_NE(popup, nullptr);
  auto m = static_cast<HMENU>(popup->nativeMenu());
  ASSERT_NE(m, nullptr);
  MENUITEMINFOW mi{};
  // GetMenuItemInfoW fails unless the structure's size is filled in, and it returns only the
  // fields the mask asks for.
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_FTYPE | MIIM_STATE;
  // TRUE selects by position. Native positions count from 0 and the command list's from 1, so
  // index 2 in the request is position 1 here, Mail.
  ASSERT_TRUE(GetMenuItemInfoW(m, 1, TRUE, &mi));
  EXPECT_TRUE(mi.fType & MFT_RADIOCHECK);
  EXPECT_TRUE(mi.fState & MFS_CHECKED);
}

}  // namespace
}  // namespace dmtest
