// Windows' side of the toolkit object: the user's number separators, the
// bell, painting a graphics window now.
#include <windows.h>

#include "ts_toolkit.h"
#include "ts_widget.h"

namespace {
// Talks to Win32 directly for the toolkit; the locale id kept here is the only state, and its
// start value 0 makes tsReadNumericSeparators use the user's default locale.
LCID g_locale = 0;
}

void TsSetNumericSeparatorLocale(unsigned long localeId) { g_locale = localeId; }

void tsReadNumericSeparators(char16_t decimal[5], char16_t thousands[5]) {
  LCID locale = g_locale ? g_locale : LOCALE_USER_DEFAULT;
  // The 5 counts the closing NUL too, matching the arrays' size.
  GetLocaleInfoW(locale, LOCALE_SDECIMAL, reinterpret_cast<wchar_t*>(decimal), 5);
  GetLocaleInfoW(locale, LOCALE_STHOUSAND, reinterpret_cast<wchar_t*>(thousands), 5);
}

void tsPlatformBell() { Beep(440, 250); }

void tsPaintGraphicsWindow(TsObjectRec* object, TsGWinView* view, bool full) {
  auto hwnd = static_cast<HWND>(TsWindowSystem::instance().handle(object->window()));
  if (!hwnd) return;
  // From here on a return must pass ReleaseDC, or the window's DC leaks.
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  TsColorTable::instance().selectForDrawing(dc);
  view->paint(dc, full);
  ReleaseDC(hwnd, dc);
}
