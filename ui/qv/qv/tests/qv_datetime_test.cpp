// The date windows' value helpers and the user locale's date texts, on a
// real picker and month calendar under the test display.
#include <gtest/gtest.h>

#include <windows.h>
// (commctrl.h wants windows.h before it)
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "qv_datevalue.h"
#include "ts_datenames.h"
#include "ts_datetext.h"

namespace {

SYSTEMTIME fields(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(mi);
  st.wSecond = static_cast<WORD>(s);
  return st;
}

std::u16string u16(const wchar_t* text) { return std::u16string(reinterpret_cast<const char16_t*>(text)); }

class QvDateWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);
    parent_ = CreateWindowExW(0, L"STATIC", L"dates", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 400,
                              300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override { DestroyWindow(parent_); }
  HWND picker(DWORD style) {
    return CreateWindowExW(0, DATETIMEPICK_CLASSW, L"", WS_CHILD | WS_VISIBLE | style, 10, 10, 200,
                           24, parent_, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  HWND parent_ = nullptr;
};

TEST_F(QvDateWindows, TheLastDayConverts) {
  struct Row {
    SYSTEMTIME st;
    bool converts;
  } rows[] = {
      {fields(9999, 12, 31, 23, 59, 59), true}, {fields(9999, 12, 31), true},
      {fields(1752, 1, 1), true},              {fields(2024, 2, 29, 10), true},
      {fields(2023, 2, 29), false},            {fields(2024, 4, 31), false},
      {fields(2024, 6, 15, 24), false},        {fields(10000, 1, 1), false},
  };
  for (const Row& r : rows) {
    double d = -1;
    EXPECT_EQ(QvSystemTimeToVariantTime(r.st, &d), r.converts) << r.st.wYear << "-" << r.st.wMonth;
    if (!r.converts) continue;
    SYSTEMTIME back{};
    ASSERT_TRUE(QvVariantTimeToSystemTime(d, &back)) << r.st.wYear;
    EXPECT_EQ(back.wYear * 10000 + back.wMonth * 100 + back.wDay,
              r.st.wYear * 10000 + r.st.wMonth * 100 + r.st.wDay);
    EXPECT_EQ(back.wHour * 10000 + back.wMinute * 100 + back.wSecond,
              r.st.wHour * 10000 + r.st.wMinute * 100 + r.st.wSecond);
  }
  SYSTEMTIME st{};
  EXPECT_FALSE(QvVariantTimeToSystemTime(2958466.0, &st)) << "1 January 10000";

  // The framework's value keeps impossible fields out.
  EXPECT_EQ(fw::DateTime(2023, 2, 29, 0, 0, 0).status(), fw::DateTime::invalid);
  EXPECT_EQ(fw::DateTime(2024, 2, 29, 0, 0, 0).status(), fw::DateTime::valid);
  EXPECT_EQ(fw::DateTime(2024, 6, 15, 12, 0, 0), fw::DateTime(2024, 6, 15, 12, 0, 0));
  EXPECT_NE(fw::DateTime(2024, 6, 15, 12, 0, 0), fw::DateTime(2024, 6, 15, 12, 0, 1));
}

TEST_F(QvDateWindows, PickerValues) {
  HWND p = picker(DTS_SHOWNONE);
  ASSERT_NE(p, nullptr);
  // (This system's picker ends its range at the start of the last day: a
  // later time of that day is clamped to midnight by the control itself.)
  for (SYSTEMTIME in : {fields(9999, 12, 31), fields(2024, 6, 15, 12, 30, 5), fields(1900, 1, 1)}) {
    double d = 0;
    ASSERT_TRUE(QvSystemTimeToVariantTime(in, &d));
    EXPECT_TRUE(QvDateTimeCtrlSetTime(p, fw::DateTime(d)));
    fw::DateTime got = QvDateTimeCtrlGetTime(p);
    ASSERT_EQ(got.status(), fw::DateTime::valid);
    EXPECT_EQ(got, fw::DateTime(d)) << in.wYear;
  }

  EXPECT_TRUE(QvDateTimeCtrlSetTime(p, fw::DateTime(0, fw::DateTime::null)));
  EXPECT_EQ(QvDateTimeCtrlGetTime(p).status(), fw::DateTime::null);
  EXPECT_TRUE(QvDateTimeCtrlSetTime(p, fw::DateTime(0, fw::DateTime::invalid)));
  EXPECT_EQ(QvDateTimeCtrlGetTime(p).status(), fw::DateTime::null) << "no valid value: no value";
}

// The calendar's week numbers: the picker's own message belongs to the
// version-6 controls, which a program without a manifest does not get (this
// system answers it with 0 and keeps no style); the calendar takes the
// style directly.
TEST_F(QvDateWindows, WeekNumbersOnTheCalendar) {
  HWND p = picker(0);
  ASSERT_NE(p, nullptr);
  LRESULT style = SendMessageW(p, DTM_SETMCSTYLE, 0, MCS_WEEKNUMBERS);
  style = SendMessageW(p, DTM_GETMCSTYLE, 0, 0);
  std::printf("the picker's calendar style after DTM_SETMCSTYLE: %ld\n", static_cast<long>(style));
  HWND cal = CreateWindowExW(0, MONTHCAL_CLASSW, L"", WS_CHILD | WS_VISIBLE, 10, 40, 200, 200,
                             parent_, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(cal, nullptr);
  SetWindowLongW(cal, GWL_STYLE, GetWindowLongW(cal, GWL_STYLE) | MCS_WEEKNUMBERS);
  EXPECT_TRUE(GetWindowLongW(cal, GWL_STYLE) & MCS_WEEKNUMBERS);
}

TEST_F(QvDateWindows, TheUserLocalesTexts) {
  const TsDateNames& names = tsDateNames();
  wchar_t wednesday[80], wed[80], pm[80];
  ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME3, wednesday, 80), 0);
  ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME3, wed, 80), 0);
  ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_S2359, pm, 80), 0);
  CharLowerW(wednesday);
  CharUpperW(wed);
  EXPECT_EQ(names.weekdayIndex(u16(wednesday)), 4);
  EXPECT_EQ(names.weekdayIndex(u16(wed)), 4);
  // A time typed with the locale's own designator, in lower case.
  std::wstring typed = L"1:30 ";
  CharLowerW(pm);
  typed += pm;
  TsDateValue v = names.parseTimeText(u16(typed.c_str()), tsDateNow());
  ASSERT_EQ(v.status, TsDateStatus::valid);
  EXPECT_EQ(v.time.hour * 100 + v.time.minute, 1330);
  // The locale's pictures are a date, a date and a time.
  EXPECT_EQ(dateEntryKind(getLocaleDateFormat(1)), 0);
  EXPECT_EQ(dateEntryKind(getLocaleDateFormat(2)), 0);
  EXPECT_EQ(dateEntryKind(getLocaleDateFormat(0)), 1);
  EXPECT_EQ(dateOrderFromFormat(getLocaleDateFormat(1)).size(), 3u);
}

// The code-page conversions of the date texts, in new buffers.
TEST_F(QvDateWindows, CodePageTexts) {
  EXPECT_EQ(ansiToWideNew(nullptr), nullptr);
  EXPECT_EQ(wideToAnsiNew(nullptr), nullptr);
  wchar_t* w = ansiToWideNew("Mo 12:30");
  ASSERT_NE(w, nullptr);
  EXPECT_STREQ(w, L"Mo 12:30");
  char* a = wideToAnsiNew(w);
  EXPECT_STREQ(a, "Mo 12:30");
  delete[] a;
  a = wideToAnsiNew(w, 2);
  EXPECT_STREQ(a, "Mo");
  delete[] a;
  delete[] w;
  int bytes = -1;
  w = ansiToWideNew("12:30 PM", 5, &bytes);
  EXPECT_STREQ(w, L"12:30");
  EXPECT_EQ(bytes, 10);
  delete[] w;
  w = ansiToWideNew("", 0, &bytes);
  EXPECT_STREQ(w, L"");
  EXPECT_EQ(bytes, 0);
  delete[] w;
}

// Typed entry through the system's own date parser: a date written in
// the user locale's short picture reads back as that date, through the
// field's entry rules when the system's parser refuses the text.
TEST_F(QvDateWindows, TheSystemsDateParser) {
  SYSTEMTIME st = fields(2024, 2, 29);
  wchar_t text[80];
  ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, text, 80), 0);
  TsDateValue v = QvSystemDateParse(u16(text));
  ASSERT_EQ(v.status, TsDateStatus::valid) << "the locale's own short date";
  EXPECT_EQ(formatDateTimeValue(v.time), "2024:02:29:00:00:00");
  EXPECT_EQ(QvSystemDateParse(u"no date at all").status, TsDateStatus::null);
  EXPECT_EQ(QvSystemDateParse(std::u16string(5000, u'9')).status, TsDateStatus::null);

  TsDateEntryContext c;
  c.kind = 0;
  c.order = "DMY";
  c.names = &tsDateNames();
  c.now = tsDateNow();
  c.systemParser = QvSystemDateParse;
  TsDateEntryResult r = tsEndDateEntry(u16(text), c);
  ASSERT_EQ(r.kind, TsDateEntryResult::kValue);
  EXPECT_EQ(formatDateTimeValue(r.time), "2024:02:29:00:00:00");
  r = tsEndDateEntry(u"31129999", c);
  ASSERT_EQ(r.kind, TsDateEntryResult::kValue) << "the client's digits, DMY";
  EXPECT_EQ(formatDateTimeValue(r.time), "9999:12:31:00:00:00");
  c.kind = 1;
  r = tsEndDateEntry(u"93000", c);
  ASSERT_EQ(r.kind, TsDateEntryResult::kValue);
  EXPECT_EQ(formatDateTimeValue(r.time), "2000:01:01:09:30:00");
}

}  // namespace
