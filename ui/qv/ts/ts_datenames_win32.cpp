// The date texts of the user's locale (see ts_datenames.h).
#include <windows.h>

#include "ts_datenames.h"

namespace {

// The locale text of TYPE for the user, at most CAPACITY - 1 units (the
// buffers the field has always used are 40 wide).
std::u16string locale_text(LCTYPE type, int capacity = 40) {
  // CAPACITY includes the closing null and is capped at the buffer's size. A text that does not
  // fit makes the call return 0, so the result is then empty, not cut short.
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
    // Sunday, entry 1, maps to offset 6, Monday, entry 2, to 0 and Saturday, entry 7, to 5.
    int monday_based = i == 1 ? 6 : i - 2;
    n.shortNames[i] = locale_text(LOCALE_SABBREVDAYNAME1 + monday_based);
    n.longNames[i] = locale_text(LOCALE_SDAYNAME1 + monday_based);
  }
  // parseTimeText searches for the designators in text it has upper-cased with the same function,
  // so they must be stored that way.
  n.am = tsDateUpper(locale_text(LOCALE_S1159));
  n.pm = tsDateUpper(locale_text(LOCALE_S2359));
  return n;
}

}  // namespace

const TsDateNames& tsDateNames() {
  // Loaded once per process, so a later change of locale does not reach these names, whereas
  // getLocaleDateFormat asks the system again at every call.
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

wchar_t* ansiToWideNew(const char* text, int bytes, int* wideBytes) {
  if (wideBytes) *wideBytes = 0;
  if (!text || bytes < 0) return nullptr;
  // The system call rejects a length of 0, so empty input skips it and yields an empty string.
  // Otherwise the first call measures and the second converts.
  int n = bytes ? MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, bytes, nullptr, 0) : 0;
  if (bytes && n <= 0) return nullptr;
  auto* out = new wchar_t[static_cast<size_t>(n) + 1];
  if (n) MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, bytes, out, n);
  out[n] = L'\0';
  // The closing null is not counted: three single-byte letters give 6.
  if (wideBytes) *wideBytes = n * static_cast<int>(sizeof(wchar_t));
  return out;
}

wchar_t* ansiToWideNew(const char* text) {
  return text ? ansiToWideNew(text, static_cast<int>(lstrlenA(text)), nullptr) : nullptr;
}

char* wideToAnsiNew(const wchar_t* text, int count) {
  if (!text || count < 0) return nullptr;
  size_t size = static_cast<size_t>(count) * 2 + 1;
  char* out = new char[size];
  // One byte is held back for the terminator: 3 characters get a buffer of 7, of which 6 are
  // offered. A failed conversion leaves an empty string.
  int n = count ? WideCharToMultiByte(CP_ACP, 0, text, count, out, static_cast<int>(size) - 1,
                                      nullptr, nullptr)
                : 0;
  out[n > 0 ? n : 0] = '\0';
  return out;
}

char* wideToAnsiNew(const wchar_t* text) {
  if (!text) return nullptr;
  int count = lstrlenW(text);
  // With an explicit count the result has no terminator, so one byte is added for it and written
  // by hand.
  int n = WideCharToMultiByte(CP_ACP, 0, text, count, nullptr, 0, nullptr, nullptr);
  if (n < 0) n = 0;
  char* out = new char[static_cast<size_t>(n) + 1];
  if (n) WideCharToMultiByte(CP_ACP, 0, text, count, out, n, nullptr, nullptr);
  out[n] = '\0';
  return out;
}
