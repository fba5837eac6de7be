// The native menus of Windows: menu bars and popup menus built item by
// item, radio checks by command, destroyed with their submenus.
#include <windows.h>

#include <string>

#include "ts_menu.h"

namespace {
class NativeMenus : public TsMenuWindows {
 public:
  void* createMenu(bool popup) override { return popup ? CreatePopupMenu() : CreateMenu(); }
  bool append(void* menu, const TsMenuEntry& e, void* submenu) override {
    UINT flags = MF_STRING;
    UINT_PTR id = e.id;
    if (e.kind == TsMenuEntry::kSeparator) {
      flags = MF_SEPARATOR;
      id = 0;
    } else if (e.kind == TsMenuEntry::kSubmenu) {
      flags |= MF_POPUP;
      id = reinterpret_cast<UINT_PTR>(submenu);
    }
    if (e.grayed) flags |= MF_GRAYED;
    if (e.checked) flags |= MF_CHECKED;
    std::wstring text(e.text.begin(), e.text.end());
    return AppendMenuW(static_cast<HMENU>(menu), flags, id,
                       e.kind == TsMenuEntry::kSeparator ? nullptr : text.c_str()) != 0;
  }
  bool checkRadio(void* menu, std::uint32_t first, std::uint32_t last,
                  std::uint32_t check) override {
    return CheckMenuRadioItem(static_cast<HMENU>(menu), first, last, check, MF_BYCOMMAND) != 0;
  }
  void checkItem(void* menu, std::uint32_t id) override {
    CheckMenuItem(static_cast<HMENU>(menu), id, MF_BYCOMMAND | MF_CHECKED);
  }
  void destroyMenu(void* menu) override {
    // DestroyMenu takes the submenus with it.
    if (menu) DestroyMenu(static_cast<HMENU>(menu));
  }
};
}  // namespace

TsMenuWindows& tsPlatformMenuWindows() {
  static NativeMenus menus;
  return menus;
}
