// The date value helpers (see qv_datevalue.h).
#include "qv_datevalue.h"

#include <commctrl.h>
#include <oleauto.h>

#include <string>

namespace {

// The automation date of 31 December 9999.
constexpr double kLastDay = 2958465.0;

// Milliseconds and the day of the week are left out: the caller need not have filled in a matching
// weekday.
bool same_fields(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
         a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

}  // namespace

bool QvVariantTimeToSystemTime(double date, SYSTEMTIME* st) {
  // The result is built aside, so st is left alone on failure.
  SYSTEMTIME out{};
  if (date >= kLastDay && date < kLastDay + 1) {
    // The system's conversion may round the last day's times into a year
    // it cannot represent: convert the day before and count the day back.
    if (!VariantTimeToSystemTime(date - 1, &out) || out.wMonth != 12 || out.wDay != 30)
      return false;
    // Noon on the last day, 2958465.5, is converted as 2958464.5, 30 December, and then moved on.
    // A time that rounds up to the next midnight shows as the 31st and is refused above.
    out.wDay = 31;
    // Thursday, 4, becomes Friday, 5; the remainder turns Saturday's 6 into Sunday's 0.
    out.wDayOfWeek = static_cast<WORD>((out.wDayOfWeek + 1) % 7);
  } else if (!VariantTimeToSystemTime(date, &out)) {
    return false;
  }
  *st = out;
  return true;
}

bool QvSystemTimeToVariantTime(const SYSTEMTIME& given, double* date) {
  SYSTEMTIME st = given;
  st.wMilliseconds = 0;
  bool last = st.wYear == 9999 && st.wMonth == 12 && st.wDay == 31;
  if (last) st.wDay = 30;
  double d = 0;
  if (!SystemTimeToVariantTime(&st, &d)) return false;
  if (last) {
    d += 1;
    st.wDay = 31;
  }
  SYSTEMTIME back{};
  // The system call repairs impossible dates instead of refusing them: 29 February 2001 becomes 1
  // March. Converting back exposes that, and the date is rejected.
  if (!QvVariantTimeToSystemTime(d, &back) || !same_fields(back, st)) return false;
  *date = d;
  return true;
}

fw::DateTime QvDateTimeCtrlGetTime(HWND picker) {
  SYSTEMTIME st{};
  LRESULT r = SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
  if (r == GDT_NONE) return fw::DateTime(0, fw::DateTime::null);
  double d = 0;
  if (r != GDT_VALID || !QvSystemTimeToVariantTime(st, &d)) return fw::DateTime(0, fw::DateTime::invalid);
  return fw::DateTime(d);
}

bool QvDateTimeCtrlSetTime(HWND picker, const fw::DateTime& value) {
  SYSTEMTIME st{};
  // A valid value that does not convert also falls through to the no-value state below.
  if (value.status() == fw::DateTime::valid && QvVariantTimeToSystemTime(value.date(), &st))
    return SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)) != 0;
  // Some controls want a time structure even for no value.
  return SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_NONE, reinterpret_cast<LPARAM>(&st)) != 0;
}

TsDateValue QvSystemDateParse(std::u16string_view text) {
  TsDateValue v;
  std::wstring wide(text.begin(), text.end());
  // A string view need not end in a null, so the text is passed on with its length.
  BSTR b = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  if (!b) return v;
  DATE d = 0;
  HRESULT hr = VarDateFromStr(b, LOCALE_USER_DEFAULT, 0, &d);
  SysFreeString(b);
  SYSTEMTIME st{};
  if (FAILED(hr) || !QvVariantTimeToSystemTime(d, &st)) return v;
  v.status = TsDateStatus::valid;
  v.time = TsDateTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
  return v;
}
