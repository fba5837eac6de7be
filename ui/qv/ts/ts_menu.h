// What the bar and popup menus ask of the platform: native menus built
// from the entries the menu data describes, and (bar mode) the menu bar
// window of a pseudo window. Without a platform (the portable build)
// nothing is created; the menu bar window and its mnemonic search answer
// none and false until the bar windows exist.
#pragma once

#include <cstdint>

#include "ts_menudata.h"

class TsWidgetRec;

class TsMenuWindows {
 public:
  virtual ~TsMenuWindows() = default;
  // A new empty menu (POPUP: a popup menu, else a menu bar); null on failure.
  virtual void* createMenu(bool popup);
  // Appends ENTRY to MENU; a submenu entry hands over SUBMENU. False on
  // failure.
  virtual bool append(void* menu, const TsMenuEntry& entry, void* submenu);
  // Checks command CHECK as the radio item of FIRST..LAST in MENU; false
  // when that fails.
  virtual bool checkRadio(void* menu, std::uint32_t first, std::uint32_t last, std::uint32_t check);
  // A plain check mark on command ID.
  virtual void checkItem(void* menu, std::uint32_t id);
  // Destroys MENU with every submenu.
  virtual void destroyMenu(void* menu);
  // The menu bar window of WIDGET in PARENT showing MENU (bar mode); null
  // on failure.
  virtual void* createBar(TsWidgetRec* widget, void* parent, void* menu);
  virtual void setBarMenu(void* bar, void* menu);
  // Opens the top-level menu of BAR whose access key is KEY.
  virtual bool openByMnemonic(void* bar, char16_t key);
  // Places BAR at (X, Y) of its parent in its laid-out size and shows it.
  virtual void moveBar(void* bar, int x, int y);

  // The menu button's window: an owner-drawn button of WIDGET in PARENT
  // that drops WIDGET's popup menu; null on failure.
  virtual void* createMenuButton(TsWidgetRec* widget, void* parent, std::uint32_t style, int x,
                                 int y, int width, int height);
  // The default-button look of the menu button WINDOW, drawn at once.
  virtual void setMenuButtonDefault(void* window, bool on);
  // Drops the button's popup menu below it (nothing without one).
  virtual void trackMenuButton(void* window);

  static TsMenuWindows& instance();
  // Installs WINDOWS (not owned; null: the platform's own).
  static void install(TsMenuWindows* windows);
};

// The platform's menus (Windows: native menus; elsewhere the ones that
// create nothing).
TsMenuWindows& tsPlatformMenuWindows();

// Builds MENU's entries into the native menu NATIVE through WINDOWS; the
// failures are reported for CLASSNAME's "Realize()" from SOURCE.
void tsBuildNativeMenu(TsMenuWindows& windows, void* native, const std::vector<TsMenuEntry>& menu,
                       const char* className, const char* source);
