// Without a platform the menus create nothing.
#include "ts_menu.h"

TsMenuWindows& tsPlatformMenuWindows() {
  static TsMenuWindows none;
  return none;
}
