// Character type 3 from the system.
#include <windows.h>

#include "xcscstring_int.h"

// Classifies one unit through GetStringTypeExW, answering false with the output untouched when
// that fails.
bool xcs_char_type3(char16_t c, unsigned* type) {
  WORD t = 0;
  wchar_t w = static_cast<wchar_t>(c);
  if (!GetStringTypeExW(LOCALE_SYSTEM_DEFAULT, CT_CTYPE3, &w, 1, &t)) return false;
  *type = t;
  return true;
}
