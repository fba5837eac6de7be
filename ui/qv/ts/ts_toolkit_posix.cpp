// Natively: the C locale's separators, no bell, no windows to paint.
#include "ts_toolkit.h"

void tsReadNumericSeparators(char16_t decimal[5], char16_t thousands[5]) {
  decimal[0] = u'.';
  decimal[1] = 0;
  thousands[0] = u',';
  thousands[1] = 0;
}

void TsSetNumericSeparatorLocale(unsigned long) {}

void tsPlatformBell() {}

void tsPaintGraphicsWindow(TsObjectRec*, TsGWinView*, bool) {}
