// The date and time picker on the test display: typed entry over its
// hidden edit field, driven with SendInput, and the month calendar.
#include <gtest/gtest.h>

#include <string>

#include "dateconv.h"
#include "qv_datetime.h"
#include "qv_datevalue.h"
#include "qortest.h"
#include "qv_test_windows.h"

namespace {

using qvtest::pumpPending;
using qvtest::pumpUntil;

// Reads up to 255 characters; a longer text is cut and a window without text gives an empty
// string.
std::wstring textOf(HWND w) {
  wchar_t buffer[256] = {};
  GetWindowTextW(w, buffer, 256);
  return buffer;
}

// Sends each UTF-16 unit as a key-down and key-up pair with KEYEVENTF_UNICODE, so the result does
// not depend on the keyboard layout. The input goes to whichever window has the focus, so set that
// first. The pump at the end delivers the queued keys before the caller checks anything; an empty
// text only pumps.
void typeText(const wchar_t* text) {
  for (const wchar_t* p = text; *p; ++p) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wScan = in[1].ki.wScan = *p;
    in[0].ki.dwFlags = KEYEVENTF_UNICODE;
    in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof in[0]);
  }
  pumpPending();
}

// A full value reads like "2024:06:12:00:00:00": the date is the first 10 characters and the time
// starts at index 11, which is how the tests cut it. Without a value the result is the shorter
// "null" or "invalid".
std::string valueOf(HWND picker) {
  fw::DateTime v = QvDateTimeCtrlGetTime(picker);
  SYSTEMTIME st{};
  if (!v.toSystemTime(&st)) return v.status() == fw::DateTime::null ? "null" : "invalid";
  return formatDateTimeValue(TsDateTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond});
}

class QvDatePicker : public ::testing::Test {
 protected:
  void SetUp() override {
    const wchar_t* cls = fw::Window::registerClass(0, LoadCursorW(nullptr, IDC_ARROW));
    ASSERT_TRUE(frame_.createEx(0, cls, L"picker", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                RECT{40, 40, 440, 340}, nullptr, 0));
    // A second focusable window, so that leave() can take the focus off the picker.
    other_ = CreateWindowExW(0, L"BUTTON", L"other", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 200,
                             100, 24, frame_.handle(), nullptr, nullptr, nullptr);
    picker_ = QvCDateTime::Create(nullptr, frame_.handle(), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                  RECT{10, 10, 210, 34}, 0);
    ASSERT_NE(picker_, nullptr);
    picker_->valueChanged = [this] { ++changes_; };
    // SendInput reaches the foreground window only, so the typed keys would miss the picker
    // without this.
    SetForegroundWindow(frame_.handle());
    qvtest::pointerAway();
    pumpPending();
  }
  void TearDown() override {
    frame_.destroyWindow();
    pumpPending();
  }
  // The focus into the picker (typed entry begins), the text typed.
  void typeInto(const wchar_t* text) {
    SetFocus(picker_->handle());
    pumpPending();
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(picker_->typedEntry);
    ASSERT_EQ(GetFocus(), picker_->editHandle());
    typeText(text);
  }
  // Moving the focus away is what ends typed entry and has the text parsed.
  void leave() {
    SetFocus(other_);
    pumpPending();
  }
  // Sets midnight of the given day. An impossible date such as 30 February fails at the
  // conversion, before the picker is touched.
  void setDate(int y, int m, int d) {
    double v = 0;
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y), st.wMonth = static_cast<WORD>(m), st.wDay = static_cast<WORD>(d);
    ASSERT_TRUE(QvSystemTimeToVariantTime(st, &v));
    ASSERT_TRUE(QvDateTimeCtrlSetTime(picker_->handle(), fw::DateTime(v)));
  }

  fw::Window frame_;
  HWND other_ = nullptr;
  QvCDateTime* picker_ = nullptr;
  int changes_ = 0;
};

TEST_F(QvDatePicker, FocusBeginsTypedEntryOnce) {
  setDate(2024, 6, 15);
  SetFocus(picker_->handle());
  pumpPending();
  EXPECT_TRUE(picker_->typedEntry);
  EXPECT_TRUE(IsWindowVisible(picker_->editHandle()));
  EXPECT_EQ(textOf(picker_->editHandle()), textOf(picker_->handle())) << "the picker's text to edit";
  typeText(L"12");
  // Only "12" is left, so the first character typed must replace the whole text shown on entry.
  EXPECT_EQ(textOf(picker_->editHandle()), L"12");
  EXPECT_TRUE(picker_->changed);
  // One notification in total for setDate and both typed characters.
  EXPECT_EQ(changes_, 1);
  // A second focus gain changes nothing.
  SendMessageW(picker_->handle(), WM_SETFOCUS, 0, 0);
  EXPECT_TRUE(picker_->typedEntry);
  EXPECT_EQ(textOf(picker_->editHandle()), L"12");
  leave();
  EXPECT_FALSE(picker_->typedEntry);
  EXPECT_FALSE(IsWindowVisible(picker_->editHandle()));
}

TEST_F(QvDatePicker, LeavingTheFieldParsesByKind) {
  date_seam_set_today(0);
  int today = date_today();
  int y, m, d;
  // Going through the day number carries the three days over a month or year end.
  date_from_day_number(today + 3, &y, &m, &d);
  std::string inThreeDays = formatDateTimeValue(TsDateTime{y, m, d, 0, 0, 0}).substr(0, 10);

  struct Row {
    const wchar_t* text;
    int kind;
    bool serverDate;
    const char* expect;  // the value's date part, "relative", "no date" or "invalid"
  } rows[] = {
      {L"+3", 0, true, "relative"},
      {L"+3", 0, false, nullptr},  // three days from today
      {L"31122030", 0, false, "2030:12:31"},
      {L"xyz", 0, false, "invalid"},
      {L"93000", 1, false, "09:30:00"},
      {L"", 0, false, "no date"},
  };
  for (const Row& r : rows) {
    // The rows share one picker, so each starts from a known date and cleared flags. A refused or
    // relative entry can then be seen to leave 2024:06:12 in place.
    setDate(2024, 6, 12);
    picker_->kind = r.kind;
    picker_->serverDate = r.serverDate;
    picker_->invalid = false;
    picker_->SetNullShown(false);
    // Types nothing: it only moves the focus in and checks that entry began.
    typeInto(L"");
    // Replace what the edit field shows with the typed text.
    SendMessageW(picker_->editHandle(), EM_SETSEL, 0, -1);
    // The row with the empty text depends on this: with nothing typed over it, the old date would
    // stay in the field.
    qvtest::press(VK_DELETE);
    pumpPending();
    typeText(r.text);
    leave();
    std::string value = valueOf(picker_->handle());
    std::string what = r.expect ? r.expect : inThreeDays;
    if (what == "relative") {
      EXPECT_TRUE(picker_->relative);
      EXPECT_EQ(std::wstring(picker_->relativeText.begin(), picker_->relativeText.end()), r.text);
      EXPECT_EQ(value.substr(0, 10), "2024:06:12") << "the picker keeps its value";
    } else if (what == "invalid") {
      EXPECT_TRUE(picker_->invalid);
      EXPECT_EQ(value.substr(0, 10), "2024:06:12");
    } else if (what == "no date") {
      EXPECT_TRUE(picker_->nullShown);
      EXPECT_EQ(textOf(picker_->handle()), L" ") << "a blank picker";
    } else if (r.kind == 1) {
      // For "93000" this compares "09:30:00"; the date part is not checked.
      EXPECT_EQ(value.substr(11), what);
    } else {
      EXPECT_FALSE(picker_->invalid);
      EXPECT_FALSE(picker_->relative);
      EXPECT_EQ(value.substr(0, 10), what) << "typed ";
    }
  }
}

TEST_F(QvDatePicker, AltDownAndF4OpenTheCalendar) {
  setDate(2024, 6, 12);
  // A made-up today, so that the calendar's answer below can only come from the picker and not
  // from the system clock.
  picker_->today = fw::DateTime(2030, 1, 2, 0, 0, 0);
  for (bool alt : {true, false}) {
    SetFocus(picker_->handle());
    pumpPending();
    ASSERT_TRUE(picker_->typedEntry);
    if (alt)
      qvtest::chord({VK_MENU}, VK_DOWN);
    else
      qvtest::press(VK_F4);
    ASSERT_TRUE(pumpUntil([&] { return picker_->droppedDown; })) << (alt ? "Alt+Down" : "F4");
    EXPECT_FALSE(picker_->typedEntry) << "opening the calendar ends typed entry";
    HWND cal = picker_->monthCalendar();
    ASSERT_NE(cal, nullptr);
    EXPECT_TRUE(GetWindowLongW(cal, GWL_STYLE) & MCS_WEEKNUMBERS);
    SYSTEMTIME today{};
    ASSERT_TRUE(SendMessageW(cal, MCM_GETTODAY, 0, reinterpret_cast<LPARAM>(&today)));
    EXPECT_EQ(today.wYear * 10000 + today.wMonth * 100 + today.wDay, 20300102);
    if (alt) {
      EXPECT_FALSE(qortest::save_screenshot(L"qv_datepicker_calendar").empty());
    }
    picker_->CloseMonthCal();
    ASSERT_TRUE(pumpUntil([&] { return !picker_->droppedDown; }));
    EXPECT_FALSE(IsWindowVisible(cal));
    EXPECT_FALSE(picker_->typedEntry) << "closed by the program: no typed entry";
    // Takes the focus away so that the SetFocus of the next pass is a real focus gain and begins
    // typed entry again.
    leave();
  }
}

}  // namespace
