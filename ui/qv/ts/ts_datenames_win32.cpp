// The date texts of the user's locale (see ts_datenames.h).
#include <windows.h>

#include "ts_datenames.h"

namespace {

// The locale text of TYPE for the user, at most CAPACITY - 1 units (the
// buffers the field has always used are 40 wide).
std::u16string locale_text(LCTYPE type, int capacity = 40) {
  wchar_t buffer[80] = {};
  if (capacity > 80) capacity = 80;
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, capacity) <= 0) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buffer));
}

TsDateNames load() {
  TsDateNames n;
  // The locale numbers its days from Monday (1) to Sunday (7); the table
  // from Sunday (1) to Saturday (7).
  for (int i = 1; i <= 7; ++i) {
    int monday_based = i == 1 ? 6 : i - 2;
    n.shortNames[i] = locale_text(LOCALE_SABBREVDAYNAME1 + monday_based);
    n.longNames[i] = locale_text(LOCALE_SDAYNAME1 + monday_based);
  }
  n.am = tsDateUpper(locale_text(LOCALE_S1159));
  n.pm = tsDateUpper(locale_text(LOCALE_S2359));
  return n;
}

}  // namespace

const TsDateNames& tsDateNames() {
  static const TsDateNames names = load();
  return names;
}

std::u16string getLocaleDateFormat(int kind) {
  return locale_text(kind == 1 ? LOCALE_SSHORTDATE : kind == 2 ? LOCALE_SLONGDATE : LOCALE_STIMEFORMAT);
}

TsDateTime tsDateNow() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return TsDateTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}
