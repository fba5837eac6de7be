// The date-time field in real picker windows under the harness's shell:
// the style bits it creates, the time-zone outputs, its size from the
// font's measures, the value round trip through the picker (a picture of
// hours and minutes keeps the rest of the previous value), the illegal
// entry answered once, the empty value, and the order of the reports when
// the field is left in page mode and outside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qv_datetime.h"
#include "qv_datevalue.h"
#include "qv_harness.h"
#include "ts_classes.h"
#include "ts_focus.h"
#include "ts_fontset.h"
#include "ts_names.h"

using namespace qvharness;

namespace {
// TsArg carries pointers as integers: a string to set, or for getValues the address of the
// variable to fill.
TsArgVal ptr(const void* p) { return reinterpret_cast<TsArgVal>(p); }

// Each UTF-16 unit goes as a key press and release with KEYEVENTF_UNICODE, so the keyboard layout
// does not matter. The input reaches whichever window has the keyboard, so focus() must come
// first.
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

// Puts the date and time into the picker as the user's choice would.
void pick(HWND picker, int y, int mo, int d, int h, int mi, int s) {
  // This sets the control directly and not through setValues, so the field sees a changed value. A
  // failed ASSERT leaves only this helper; the test goes on.
  ASSERT_TRUE(QvDateTimeCtrlSetTime(picker, fw::DateTime(y, mo, d, h, mi, s)));
}
// Another field of the form with a change pending: it notes its report
// among the callbacks.
std::vector<std::string>* g_reports = nullptr;
// The override does not call the base's report, so the noted line is its whole effect. "pending
// reported 1" means that it was told it is the last to report.
class PendingRec : public TsPaneWidgetRec {
 public:
  using TsPaneWidgetRec::TsPaneWidgetRec;
  PendingRec(const PendingRec&) = default;
  TS_OBJECT_CLONE(PendingRec)
  void reportChange(bool isLast) override {
    if (g_reports) g_reports->push_back(std::string(name) + " reported " + (isLast ? "1" : "0"));
  }
};
tswtest::Class<PendingRec> pendingClass(&tsPaneClassRec, "TestPendingFieldClassRec", nullptr, 0);
}  // namespace

// Fixture for fields that are children of one shell. The helpers go through the widget's resources
// or its real window, and several of them change state: get() consumes a pending change and
// focus() starts typed entry, so their order within a test matters.
class QvDateFieldTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    makeShell(460, 320);
  }
  void TearDown() override {
    qvtest::pointerAway();
    WidgetTest::TearDown();
  }
  // A width or height of 0 leaves that size to the field, which takes it from its font and format.
  // The field has its window on return, which hwndOf and pickerOf need.
  TsDateTimeWidgetRec* field(const char* name, std::vector<TsArg> more = {}, int width = 0,
                             int height = 0) {
    std::vector<TsArg> args = {{TsN_x, 10}, {TsN_y, 10}, {TsN_width, width}, {TsN_height, height}};
    args.insert(args.end(), more.begin(), more.end());
    auto* f = make<TsDateTimeWidgetRec>(name, &tsDateTimeClassRec, shell, args);
    f->manageChild();
    return f;
  }
  // Reading is not neutral: after a user's change it also ends valueChanged(), and after an
  // illegal entry the second call answers differently from the first. A null result reads
  // "(null)", to tell it from an empty value.
  std::string get(TsDateTimeWidgetRec* f) {
    char* t = nullptr;
    TsArg a{TsN_string, ptr(&t)};
    f->getValues(&a, 1);
    return t ? t : "(null)";
  }
  void set(TsDateTimeWidgetRec* f, const char* value) {
    TsArg a{TsN_string, ptr(value)};
    f->setValues(&a, 1);
  }
  // The focus into the field: its typed entry begins.
  void focus(TsDateTimeWidgetRec* f) {
    // SendInput goes to the foreground window's thread, so the shell comes to the front before the
    // field gets the focus. The focus must then end in the picker's edit window and not in the
    // picker itself.
    SetForegroundWindow(hwndOf(shell));
    SetActiveWindow(hwndOf(shell));
    SetFocus(hwndOf(f));
    pumpPending();
    QvCDateTime* p = pickerOf(f);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->typedEntry);
    ASSERT_EQ(GetFocus(), p->editHandle());
  }
  // Gives null when the window's core is of another class, so callers check the result before
  // using it.
  QvCDateTime* pickerOf(TsDateTimeWidgetRec* f) {
    return dynamic_cast<QvCDateTime*>(QvCCore::fromHandle(hwndOf(f)));
  }
};

TEST_F(QvDateFieldTest, StyleBitsByStyleAndOptions) {
  struct Row {
    const char* what;
    std::int32_t style, options;
    DWORD bits;
  };
  // The common 0x44010000 is WS_CHILD, WS_CLIPSIBLINGS and WS_TABSTOP; the low bits are the
  // picker's DTS_ styles. In the last row long date 0x4, up-down 0x1, no value 0x2 and
  // right-aligned 0x20 add up to 0x27.
  const Row rows[] = {
      {"short date", 1, 0, 0x44010000},
      {"long date", 2, 0, 0x44010004},
      {"time, with its up-down control", 0, 0, 0x44010009},
      {"up-down", 1, 0x10, 0x44010001},
      {"right-aligned calendar", 1, 0x20, 0x44010020},
      {"no value", 1, 0x40, 0x44010002},
      {"all options on a long date", 2, 0x70, 0x44010027},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TsDateTimeWidgetRec* f =
        field("d", {{TsN_dateTimeStyle, row.style}, {TsN_dateTimeOptions, row.options}});
    ASSERT_TRUE(f->isRealized());
    HWND h = hwndOf(f);
    wchar_t cls[64] = {};
    GetClassNameW(h, cls, 64);
    EXPECT_STREQ(cls, DATETIMEPICK_CLASSW);
    // WS_VISIBLE is masked out because the field is already shown when its style is read.
    EXPECT_EQ(styleOf(f) & ~WS_VISIBLE, row.bits);
    EXPECT_EQ(controlIdOf(f), 0);
    EXPECT_EQ(QvCCore::fromHandle(h)->widget, f);
    EXPECT_EQ(SendMessageW(h, WM_GETFONT, 0, 0),
              reinterpret_cast<LRESULT>(TsFontSetRec::defaultVariable()->font()));
    // Each row's field goes, with its messages handled, before the next one is created at the same
    // place.
    f->destroy();
    pumpPending();
  }
}

TEST_F(QvDateFieldTest, TimeZoneOutputsOverrideTheServer) {
  DYNAMIC_TIME_ZONE_INFORMATION info{};
  ASSERT_NE(GetDynamicTimeZoneInformation(&info), TIME_ZONE_ID_INVALID);
  std::wstring key(info.TimeZoneKeyName);
  // Both values given at creation must lose against the system's time zone.
  TsDateTimeWidgetRec* f = field("d", {{TsN_label, ptr("from the server")}, {TsN_offset, 77}});
  ASSERT_NE(f->label, nullptr);
  // The key name is narrowed character by character, which holds for plain ASCII names.
  EXPECT_EQ(std::string(f->label), std::string(key.begin(), key.end()));
  // The bias counts minutes and may be negative, such as -60, hence the signed cast. It is
  // expected whether or not daylight time is in force.
  EXPECT_EQ(static_cast<std::int32_t>(f->offset), info.DaylightBias);
  // Later values are ignored too.
  std::string before = f->label;
  TsArg args[] = {{TsN_label, ptr("again")}, {TsN_offset, 5}};
  f->setValues(args, 2);
  EXPECT_EQ(std::string(f->label), before);
  EXPECT_EQ(static_cast<std::int32_t>(f->offset), info.DaylightBias);
}

TEST_F(QvDateFieldTest, SizeFromTheFontsMeasures) {
  const TsFontDescription& d = TsFontSetRec::defaultVariable()->description();
  ASSERT_GT(d.aveCharWidth, 0);
  const int icon = GetSystemMetrics(SM_CXSMSIZE);
  struct Row {
    const char* what;
    const char* format;
    std::int32_t options;
    int given;
    int width;
  };
  // Each counted character takes the average width plus 4, then come one icon and 9 pixels. With
  // an average width of 6 and an icon of 18, "HH:mm" gives 5 * 10 + 18 + 9 = 77; the check box
  // adds a second icon, so 95.
  const Row rows[] = {
      // Two day, two month letters, two separators: four year letters are
      // no token and count nothing.
      {"day, month, four-letter year", "dd/MM/yyyy", 0, 0, 6 * (d.aveCharWidth + 4) + icon + 9},
      {"hours and minutes", "HH:mm", 0, 0, 5 * (d.aveCharWidth + 4) + icon + 9},
      {"no-value check box", "HH:mm", 0x40, 0, 5 * (d.aveCharWidth + 4) + 2 * icon + 9},
      {"quoted text counts its length", "'at':HH", 0, 0, 6 * (d.aveCharWidth + 4) + icon + 9},
      {"a given width stays", "HH:mm", 0, 150, 150},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TsDateTimeWidgetRec* f = field(
        "d", {{TsN_dateTimeFormat, ptr(row.format)}, {TsN_dateTimeOptions, row.options}}, row.given);
    // The preferred size and the window's real size must agree, also where a given width replaces
    // the computed one.
    EXPECT_EQ(f->preferredWidth, row.width);
    EXPECT_EQ(f->preferredHeight, d.height + 8);
    EXPECT_EQ(rectInParent(f).right - rectInParent(f).left, row.width);
    EXPECT_EQ(rectInParent(f).bottom - rectInParent(f).top, d.height + 8);
    f->destroy();
    pumpPending();
  }
}

TEST_F(QvDateFieldTest, HoursAndMinutesReadBackWithThePreviousValue) {
  struct Row {
    const char* what;
    const char* previous;
    const char* read;
  };
  const Row rows[] = {
      {"the date and seconds of the previous value", "2024:02:29:10:15:30",
       "2024:02:29:11:45:30"},
      {"without one, 1 January 1970", "", "1970:01:01:11:45:00"},
  };
  // Somewhere for the focus to go: leaving the tested field is what ends its typed entry. It is
  // made once and serves every row.
  auto* other = make<TsDateTimeWidgetRec>("o", &tsDateTimeClassRec, shell, {{TsN_x, 10}, {TsN_y, 60}});
  other->manageChild();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TsDateTimeWidgetRec* f = field(
        "d", {{TsN_dateTimeStyle, 0}, {TsN_dateTimeFormat, ptr("HH:mm")}, {TsN_string, ptr(row.previous)}});
    ASSERT_TRUE(f->isRealized());
    EXPECT_EQ(get(f), row.previous);
    // The time typed into the field and the field left.
    focus(f);
    typeText(L"11:45");
    SetFocus(hwndOf(other));
    pumpPending();
    // The flag is checked before get(), because reading the value clears it.
    EXPECT_TRUE(f->valueChanged());
    EXPECT_EQ(get(f), row.read);
    EXPECT_FALSE(f->valueChanged());
    f->destroy();
    pumpPending();
  }
}

TEST_F(QvDateFieldTest, ValueRoundTrip) {
  TsDateTimeWidgetRec* f = field("d", {{TsN_dateTimeFormat, ptr("yyyy-MM-dd HH:mm:ss")}});
  struct Row {
    const char* set;
    const char* read;
  };
  // 2024 is a leap year and 2023 is not, so 29 February passes in the first row and falls back in
  // the third. The fallback is one o'clock on 1 January 1970, not midnight.
  const Row rows[] = {
      {"2024:02:29:10:00:00", "2024:02:29:10:00:00"},
      // Blanks read as zeros.
      {"2024:02:29: 9: 5: 0", "2024:02:29:09:05:00"},
      // An impossible value shows the fallback.
      {"2023:02:29:10:00:00", "1970:01:01:01:00:00"},
      {"1751:06:01:10:00:00", "1970:01:01:01:00:00"},
      {"short", "1970:01:01:01:00:00"},
      // The last day converts; this system's picker takes it up to its midnight.
      {"9999:12:31:00:00:00", "9999:12:31:00:00:00"},
      {"9999:12:30:23:59:59", "9999:12:30:23:59:59"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.set);
    set(f, row.set);
    EXPECT_EQ(get(f), row.read);
    // A value set by the program does not count as a change by the user.
    EXPECT_FALSE(f->valueChanged());
  }
  // The control is changed behind the widget, as a user would: the flag rises, the single digits
  // read back padded to two, and the reading lowers the flag again.
  pick(hwndOf(f), 2001, 5, 6, 7, 8, 9);
  EXPECT_TRUE(f->valueChanged());
  EXPECT_EQ(get(f), "2001:05:06:07:08:09");
  EXPECT_FALSE(f->valueChanged());
}

TEST_F(QvDateFieldTest, AnEmptyValueShowsNoValue) {
  // Without option 0x40 the picker has no no-value state of its own, so the field must remember
  // the empty value itself. nullShown is therefore checked for both options, but the control's
  // status only with 0x40.
  for (std::int32_t options : {0, 0x40}) {
    SCOPED_TRACE(options);
    TsDateTimeWidgetRec* f = field(
        "d", {{TsN_dateTimeOptions, options}, {TsN_string, ptr("2024:02:29:10:00:00")}});
    QvCDateTime* p = pickerOf(f);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->nullShown);
    set(f, "");
    EXPECT_TRUE(p->nullShown);
    if (options & 0x40) {
      EXPECT_EQ(QvDateTimeCtrlGetTime(hwndOf(f)).status(), fw::DateTime::null);
    }
    EXPECT_EQ(get(f), "");
    EXPECT_FALSE(f->valueChanged());
    // A value again leaves the no-value state.
    set(f, "2024:03:01:00:00:00");
    EXPECT_FALSE(p->nullShown);
    EXPECT_EQ(get(f), "2024:03:01:00:00:00");
    f->destroy();
    pumpPending();
  }
}

TEST_F(QvDateFieldTest, AnIllegalEntryIsAnsweredOnce) {
  TsDateTimeWidgetRec* f = field(
      "d", {{TsN_dateTimeFormat, ptr("dd.MM.yyyy")}, {TsN_string, ptr("2024:02:29:00:00:00")}});
  auto* other = make<TsDateTimeWidgetRec>("o", &tsDateTimeClassRec, shell,
                                          {{TsN_x, 10}, {TsN_y, 60}});
  other->manageChild();
  QvCDateTime* p = pickerOf(f);
  ASSERT_NE(p, nullptr);
  focus(f);
  // The text cannot be read as dd.MM.yyyy. Nothing is judged until the focus leaves; then the
  // typed entry ends and the field is marked invalid.
  typeText(L"no date");
  SetFocus(hwndOf(other));
  pumpPending();
  EXPECT_FALSE(p->typedEntry);
  EXPECT_TRUE(p->invalid);
  EXPECT_TRUE(f->valueChanged());
  // The two equal reads are deliberate: the first answers "il:legal" and uses up the error, the
  // second gives the value from before the entry.
  EXPECT_EQ(get(f), "il:legal");
  EXPECT_EQ(get(f), "2024:02:29:00:00:00");
  EXPECT_FALSE(f->valueChanged());
}

TEST_F(QvDateFieldTest, LeavingTheFieldReportsInTheFocusListsOrder) {
  // The date field comes first in the list, a field with a pending change
  // after it. A synchronized field in page mode reports itself last, after
  // the others' commits; otherwise the commit reports in the list's order,
  // the last one marked last.
  struct Row {
    bool pageMode, synchronized, typed;
    std::vector<std::string> want;
  };
  // In the first row the field waits for the others, so pending gets 0 and the field 1. In the
  // third, without page mode, synchronized changes nothing. In the last nothing was typed, so
  // pending reports alone and is the last.
  const Row rows[] = {
      {true, true, true, {"pending reported 0", "d callback 1"}},
      {true, false, true, {"d callback 0", "pending reported 1"}},
      {false, true, true, {"d callback 0", "pending reported 1"}},
      {true, true, false, {"pending reported 1"}},
  };
  // PendingRec writes into the same list as the callback recorder, so one list shows the order of
  // both kinds of report.
  g_reports = &callbacks.entries;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pageMode ? "page" : "no page") +
                 (row.synchronized ? ", synchronized" : "") + (row.typed ? ", typed" : ""));
    TsDateTimeWidgetRec* f = field("d", {{TsN_dateTimeFormat, ptr("yyyy-MM-dd")},
                                         {TsN_string, ptr("2024:02:29:00:00:00")},
                                         {TsN_synchronized, row.synchronized}});
    auto* pending = make<PendingRec>("pending", &pendingClass, shell,
                                     {{TsN_x, 10}, {TsN_y, 60}, {TsN_width, 80}, {TsN_height, 24}});
    pending->manageChild();
    auto* away = make<TsDateTimeWidgetRec>("away", &tsDateTimeClassRec, shell,
                                           {{TsN_x, 10}, {TsN_y, 100}});
    away->manageChild();
    TsFocusList* before = shell->shellFocusList();
    // The order of the addWidget calls is the order of the reports. The widget "away" has no
    // change and only takes the focus.
    auto order = std::make_unique<TsFocusList>(shell, row.pageMode);
    order->addWidget(f, false);
    order->addWidget(pending, false);
    order->addWidget(away, false);
    shell->setCurrentFocusList(order.get());
    callbacks.attach(f, "callback", TsCallbackRecorder::integer);
    focus(f);
    // The change is marked by hand, so this widget needs no typing of its own.
    order->markChanged(pending, true);
    if (row.typed) typeText(L"1990-03-04");
    // Cleared after the set-up, so that only the reports made by leaving the field are compared.
    callbacks.entries.clear();
    SetFocus(hwndOf(away));
    pumpPending();
    EXPECT_EQ(callbacks.entries, row.want);
    if (row.typed) {
      EXPECT_EQ(get(f), "1990:03:04:00:00:00");
    }
    // The shell gets its former list back before the temporary one is deleted, or it would keep a
    // pointer to a dead list.
    shell->setCurrentFocusList(before);
    order.reset();
    f->destroy();
    pending->destroy();
    away->destroy();
    pumpPending();
    callbacks.entries.clear();
  }
  // The list belongs to the fixture and ends with this test, so the global pointer must not
  // outlive it.
  g_reports = nullptr;
}
