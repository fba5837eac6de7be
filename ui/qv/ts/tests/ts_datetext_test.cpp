// The date and time text helpers with injected names, designators and
// clock: value texts, typed times and dates, and what a picture tells.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dateconv.h"
#include "ts_datetext.h"

namespace {

std::string narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Folds status and time into one string, so a table row can hold either outcome. The time is read
// only when the status is neither null nor invalid.
std::string show(const TsDateValue& v) {
  switch (v.status) {
    case TsDateStatus::null: return "null";
    case TsDateStatus::invalid: return "invalid";
    default: return formatDateTimeValue(v.time);
  }
}

TsDateNames english() {
  TsDateNames n;
  const char16_t* shorts[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  const char16_t* longs[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                             u"Thursday", u"Friday", u"Saturday"};
  // Slots run from 1 for Sunday to 7 for Saturday, the numbering weekdayIndex and weekdayOfDate
  // return; slot 0 stays unset. The comma makes both assignments the loop body.
  for (int i = 0; i < 7; ++i) n.shortNames[i + 1] = shorts[i], n.longNames[i + 1] = longs[i];
  n.am = u"AM";
  n.pm = u"PM";
  return n;
}

TEST(TsDateText, ValueTexts) {
  struct Row {
    const char* text;
    bool valid;
    const char* value;
  } rows[] = {
      {"2024:02:29:10:00:00", true, "2024:02:29:10:00:00"},
      {"2023:02:29:10:00:00", false, "1970:01:01:01:00:00"},
      {"1751:06:01:00:00:00", false, "1970:01:01:01:00:00"},
      {"1752:01:01:00:00:00", true, "1752:01:01:00:00:00"},
      {"9999:12:31:23:59:59", true, "9999:12:31:23:59:59"},
      {"", true, "1970:01:01:01:00:00"},
      {"2024:02:29:10:00:0", false, "1970:01:01:01:00:00"},
      {"2024:02:29:10:00:000", false, "1970:01:01:01:00:00"},
      {"2024-06-15 08.30.05", true, "2024:06:15:08:30:05"},   // separators are not checked
      {"2024:06:15: 8: 3: 5", true, "2024:06:15:08:03:05"},   // blanks before digits
      {"2024:+6:15:08:30:05", true, "2024:06:15:08:30:05"},
      {"2024:-6:15:08:30:05", false, "1970:01:01:01:00:00"},
      {"2024:06:15:24:00:00", false, "1970:01:01:01:00:00"},
      {"2024:06:15:23:60:00", false, "1970:01:01:01:00:00"},
      {"2024:06:15:23:00:60", false, "1970:01:01:01:00:00"},
      {"2024:13:15:23:00:00", false, "1970:01:01:01:00:00"},
      {"2024:06:00:23:00:00", false, "1970:01:01:01:00:00"},
      {"2024:06:31:23:00:00", false, "1970:01:01:01:00:00"},
      {"abcd:ef:gh:ij:kl:mn", false, "1970:01:01:01:00:00"},
      {"10000:1:1:00:00:000", false, "1970:01:01:01:00:00"},
  };
  // A new v for each row keeps one result from leaking into the next. Rejected texts must leave
  // the 1970 value, and so must the empty text, though it counts as accepted; the return value
  // alone tells these apart.
  for (const Row& r : rows) {
    TsDateTime v;
    EXPECT_EQ(parseDateTimeValue(r.text, &v), r.valid) << r.text;
    EXPECT_EQ(formatDateTimeValue(v), r.value) << r.text;
  }
  struct Days {
    int year, month, days;
  } days[] = {{2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29},
              {2024, 4, 30}, {2024, 12, 31}, {2024, 13, 0}, {2024, 0, 0}};
  // Months 0 and 13 give 0 days, so a check of the form "days >= d && d >= 1" also rejects a bad
  // month. 1900 and 2000 cover both sides of the century rule.
  for (const Days& d : days) EXPECT_EQ(daysInMonth(d.year, d.month), d.days) << d.year << "/" << d.month;
}

TEST(TsDateText, TypedTimes) {
  TsDateNames names = english();
  // Half a minute before midnight, so small offsets cross the date: +31 seconds gives 00:00:01 on
  // the 16th. Only signed entries build on this moment; plain times land on 2000:01:01.
  TsDateTime now{2024, 6, 15, 23, 59, 30};
  // Minutes and seconds above 59 carry: 10:75 becomes 11:15, and 10:59:75 becomes 11:00:15. The
  // total may just reach 24:00, which wraps to 00:00 on the same date, while 25 is invalid. Text
  // that cannot be read as a time is null instead.
  struct Row {
    const char16_t* text;
    const char* value;
  } rows[] = {
      {u"9:5", "2000:01:01:09:05:00"},
      {u"93000", "2000:01:01:09:30:00"},
      {u"12:30 PM", "2000:01:01:12:30:00"},
      {u"1:30 pm", "2000:01:01:13:30:00"},
      {u"PM1:30", "2000:01:01:13:30:00"},
      {u"12:30 AM", "2000:01:01:00:30:00"},
      {u"12:30", "2000:01:01:12:30:00"},
      {u"11:30 am", "2000:01:01:11:30:00"},
      {u"10:75", "2000:01:01:11:15:00"},
      {u"10:59:75", "2000:01:01:11:00:15"},
      {u"24", "2000:01:01:00:00:00"},
      {u"25", "invalid"},
      {u"23:60", "2000:01:01:00:00:00"},
      {u"10:3a", "null"},
      {u"10:30:", "2000:01:01:10:30:00"},
      {u"10.30.15", "2000:01:01:10:30:15"},
      {u"10.30:15", "null"},
      {u"1 0 3 0", "2000:01:01:10:30:00"},
      {u"1234567", "2000:01:01:01:23:45"},
      {u"AM", "2000:01:01:00:00:00"},
      {u"PM", "2000:01:01:12:00:00"},  // the rules: hour 0 is below 12
      {u"", "2000:01:01:00:00:00"},
      {u"\u0661\u0662", "null"},
      {u"+60", "2024:06:16:00:00:30"},  // one minute later, past midnight
      {u"-60", "2024:06:15:23:58:30"},
      {u"+", "2024:06:15:23:59:30"},
      {u"+31", "2024:06:16:00:00:01"},
      {u"-86400", "2024:06:14:23:59:30"},
      {u"+99999999999999999999", "invalid"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(show(names.parseTimeText(r.text, now)), r.value) << narrow(r.text);

  // Designators of another locale; an empty one removes nothing.
  TsDateNames other = english();
  other.am = u"VORM.";
  other.pm = u"NACHM.";
  EXPECT_EQ(show(other.parseTimeText(u"1:30 nachm.", now)), "2000:01:01:13:30:00");
  EXPECT_EQ(show(other.parseTimeText(u"12:05 Vorm.", now)), "2000:01:01:00:05:00");
  // With other designators set, the letters of "PM" are no longer removed, and what is left is not
  // a time.
  EXPECT_EQ(show(other.parseTimeText(u"1:30 PM", now)), "null");
  TsDateNames none = english();
  none.am.clear();
  none.pm.clear();
  EXPECT_EQ(show(none.parseTimeText(u"13:30", now)), "2000:01:01:13:30:00");
  EXPECT_EQ(show(none.parseTimeText(u"1:30 PM", now)), "null");
}

TEST(TsDateText, WeekdayNames) {
  TsDateNames names = english();
  struct Row {
    const char16_t* text;
    int index;
  } rows[] = {{u"Wednesday", 4}, {u"WED", 4},   {u"wEdNeSdAy", 4}, {u"sun", 1},
              {u"Saturday", 7},  {u"Sa", -1},   {u"", -1},         {u"Wednesday ", -1},
              {u"Funday", -1}};
  // Only a whole short or long name matches, so "Sa" and a trailing blank give -1. Empty text must
  // give -1 as well and not match a name slot that was left unset.
  for (const Row& r : rows) EXPECT_EQ(names.weekdayIndex(r.text), r.index) << narrow(r.text);
  // Names beyond ASCII match in any case too.
  TsDateNames greek;
  // The two names sit in different lists and slots, and the rest stay unset; the result is the
  // slot number, whichever list matched.
  greek.longNames[4] = u"\u03a4\u03b5\u03c4\u03ac\u03c1\u03c4\u03b7";  // with a tonos
  greek.shortNames[2] = u"\u041f\u043d";                               // Cyrillic
  EXPECT_EQ(greek.weekdayIndex(u"\u03c4\u03b5\u03c4\u03ac\u03c1\u03c4\u03b7"), 4);
  EXPECT_EQ(greek.weekdayIndex(u"\u043f\u043d"), 2);
  TsDateNames french;
  // The reverse of the Greek case: the stored names are lower case and the typed ones upper case,
  // so folding just one side to lower case would not do.
  french.longNames[5] = u"jeudi";
  french.shortNames[3] = u"\u00e9t\u00e9";
  EXPECT_EQ(french.weekdayIndex(u"JEUDI"), 5);
  EXPECT_EQ(french.weekdayIndex(u"\u00c9T\u00c9"), 3);

  // A weekday field moves its date within the Sunday-to-Saturday week.
  TsDateTime wednesday{2024, 6, 12, 10, 0, 0};
  // The expected dates below hold only if the 12th is a Wednesday, hence ASSERT. The move is the
  // target index minus 4: Monday is 2 - 4, two days back to the 10th, and Friday is 6 - 4, two
  // days on to the 14th.
  ASSERT_EQ(weekdayOfDate(2024, 6, 12), 4);
  EXPECT_EQ(moveToWeekday(wednesday, names.weekdayIndex(u"Monday")),
            (TsDateTime{2024, 6, 10, 10, 0, 0}));
  EXPECT_EQ(moveToWeekday(wednesday, names.weekdayIndex(u"fri")), (TsDateTime{2024, 6, 14, 10, 0, 0}));
  EXPECT_EQ(moveToWeekday(wednesday, 1), (TsDateTime{2024, 6, 9, 10, 0, 0}));
  EXPECT_EQ(moveToWeekday(wednesday, 7), (TsDateTime{2024, 6, 15, 10, 0, 0}));
  // -1 is what weekdayIndex returns for an unknown name, and it leaves the date as it was.
  EXPECT_EQ(moveToWeekday(wednesday, -1), wednesday);
  EXPECT_EQ(moveToWeekday((TsDateTime{1, 1, 1, 0, 0, 0}), 1), (TsDateTime{1, 1, 1, 0, 0, 0}))
      << "no day before the first";
}

TEST(TsDateText, TypedDates) {
  // The day is set outside this test's own objects. It anchors the signed entries, +3 giving the
  // 18th, and supplies the year 2024 for "3112", which has none.
  date_seam_set_today(date_to_day_number(2024, 6, 15));
  struct Row {
    const char16_t* text;
    const char* order;
    const char* value;
  } rows[] = {
      {u"+3", "DMY", "2024:06:18:00:00:00"},  {u"-1", "DMY", "2024:06:14:00:00:00"},
      {u"3112", "DMY", "2024:12:31:00:00:00"}, {u"123199", "MDY", "1999:12:31:00:00:00"},
      {u"31", "DMY", "null"},                  {u"", "DMY", "null"},
      {u"\uff13\uff11", "DMY", "null"},        {u"3112", "", "null"},
  };
  for (const Row& r : rows) EXPECT_EQ(show(parseDateEntry(r.text, r.order)), r.value) << narrow(r.text);
  // Keeps the fixed day from reaching later tests. The checks above are EXPECTs, which do not
  // return early; a failing ASSERT would skip this line.
  date_seam_set_today(0);
}

TEST(TsDateText, WhatAPictureTells) {
  // In these rows kind 1 is a picture with time fields only, 2 one with only the day, and 3 one
  // with both date and time or an empty one. Length adds up pieces, and a piece not in the table
  // counts 0: "dd.MM.yyyy HH:mm" is 2+1+2+1 for "dd.MM.", 0 for "yyyy HH", then 1+2, giving 9.
  struct Row {
    const char16_t* picture;
    int length;
    const char* order;
    int kind;
  } rows[] = {
      {u"dd/MM/yyyy", 6, "DMY", 0},
      {u"dd/MM/yyy", 10, "DMY", 0},
      {u"M/d/yy", 8, "MDY", 0},
      {u"dddd", 12, "D", 2},
      {u"d", 2, "D", 2},
      {u"HH:mm", 5, "", 1},
      {u"h:mm:ss tt", 6, "", 1},  // "ss tt" is one piece, not in the table
      {u"hh:mm:ss", 8, "", 1},
      {u"dd.MM.yyyy HH:mm", 9, "DMY", 3},
      {u"MMMM yyyy", 0, "MY", 0},
      {u"MMMM", 10, "M", 0},
      {u"'Week' dd", 5, "D", 2},      // quoted text counts its length; " dd" is no token
      {u"dd'", 3, "D", 2},            // an unclosed quote runs to the end
      {u"dd'a", 4, "D", 2},
      {u"[dd]<MM>", 8, "DM", 0},
      {u"yyyy-MM-dd", 0, "YMD", 0},
      {u"", 0, "", 3},
      {u"xyz", 0, "Y", 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(formatLength(r.picture), r.length) << narrow(r.picture);
    EXPECT_EQ(dateOrderFromFormat(r.picture), r.order) << narrow(r.picture);
    EXPECT_EQ(dateEntryKind(r.picture), r.kind) << narrow(r.picture);
  }
  // Each run of one or two y becomes yyy, and longer runs stay. By the table above yyy counts 4
  // towards the length, while yyyy counts nothing.
  struct Edit {
    const char16_t* display;
    const char16_t* edit;
  } edits[] = {{u"dd.MM.yy", u"dd.MM.yyy"}, {u"d/M/y", u"d/M/yyy"}, {u"yyyy-MM-dd", u"yyyy-MM-dd"},
               {u"yy/yy", u"yyy/yyy"},      {u"HH:mm", u"HH:mm"},   {u"dd.MM.yyy", u"dd.MM.yyy"}};
  for (const Edit& e : edits) EXPECT_EQ(dateEditFormat(e.display), e.edit) << narrow(e.display);
  // A very long picture is measured without trouble.
  std::u16string big(100000, u'\'');
  // The quotes close in 50000 empty pairs, each counting 1, just as 'Week' counts 5 for its four
  // letters.
  EXPECT_EQ(formatLength(big), 50000);
}

TEST(TsDateText, ReadBackFillsWhatThePictureDoesNotShow) {
  // Every field differs from the previous values in the table, so each result shows where its
  // fields came from. HH:mm takes 08:30 from here but keeps the previous seconds, 06. A previous
  // text that is empty or too short gives 1970:01:01 and midnight, not the 01:00:00 that parsing
  // an empty value gives.
  TsDateTime shown{2024, 6, 15, 8, 30, 45};
  struct Row {
    const char16_t* picture;
    const char* previous;
    const char* text;
  } rows[] = {
      {u"HH:mm", "2001:02:03:04:05:06", "2001:02:03:08:30:06"},
      {u"HH:mm", "", "1970:01:01:08:30:00"},
      {u"HH:mm", "2001:02:03", "1970:01:01:08:30:00"},
      {u"dd.MM.yyyy", "2001:02:03:04:05:06", "2024:06:15:04:05:06"},
      {u"dd.MM.yyyy", "", "2024:06:15:00:00:00"},
      {u"dd.MM.yyyy HH:mm:ss", "", "2024:06:15:08:30:45"},
      {u"'dd' HH:mm", "", "1970:01:01:08:30:00"},  // quoted letters show no field
  };
  for (const Row& r : rows)
    EXPECT_EQ(dateTimeReadBack(&shown, r.picture, r.previous), r.text) << narrow(r.picture);
  // Without a shown time every field is -1, whatever the picture; the year is padded to four
  // places, hence "-001".
  EXPECT_EQ(dateTimeReadBack(nullptr, u"dd.MM.yyyy HH:mm:ss", ""), "-001:-1:-1:-1:-1:-1");
}

// Ending typed entry, with a system parser that reads ISO dates only (the
// real one is the system's, tried under Wine).
TEST(TsDateText, EndingTypedEntry) {
  date_seam_set_today(date_to_day_number(2024, 6, 15));
  TsDateNames names = english();
  TsDateTime wednesday{2024, 6, 12, 10, 0, 0};
  auto iso = [](std::u16string_view text) {
    TsDateValue v;
    int y, m, d;
    std::string n = narrow(text);
    char tail;
    // The extra %c makes sscanf return 4 when anything follows the date, so exactly 3 means the
    // whole text was read. The count is tested first because y, m and d are unset if the scan
    // stops early.
    if (std::sscanf(n.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3 &&
        daysInMonth(y, m) >= d && d >= 1)
      v.status = TsDateStatus::valid, v.time = TsDateTime{y, m, d, 0, 0, 0};
    return v;
  };
  // Relative text survives only in rows where serverDate and allowRelative are both true; with
  // either false, kind 0 turns +3 into 18 June. Weekday names move the current value and keep its
  // 10:00.
  struct Row {
    const char16_t* text;
    int kind;
    bool serverDate, allowRelative;
    const char* result;
  } rows[] = {
      {u"", 0, true, true, "no date"},
      {u"   ", 3, false, false, "no date"},
      {u" +3 ", 0, true, true, "relative +3"},
      {u"+3", 0, true, false, "2024:06:18:00:00:00"},  // the calendar or a key: no relative text
      {u"+3", 0, false, true, "2024:06:18:00:00:00"},
      {u"+3", 3, false, true, "invalid"},
      {u"-2", 2, true, true, "relative -2"},
      {u"2024-02-29", 0, false, true, "2024:02:29:00:00:00"},
      {u"3112", 0, false, true, "2024:12:31:00:00:00"},  // the client's entry rules
      {u"31", 0, false, true, "invalid"},
      {u"9:5", 1, false, true, "2000:01:01:09:05:00"},
      {u"2024-06-01", 1, false, true, "2024:06:01:00:00:00"},
      {u"10:3a", 1, false, true, "invalid"},
      {u"monday", 2, false, true, "2024:06:10:10:00:00"},
      {u" FRI ", 2, false, true, "2024:06:14:10:00:00"},
      {u"someday", 2, false, true, "invalid"},
      {u"2024-06-15", 3, false, true, "2024:06:15:00:00:00"},
      {u"3112", 3, false, true, "invalid"},
  };
  for (const Row& r : rows) {
    // A new context for each row, so no setting carries over. It holds pointers to wednesday and
    // names, which must outlive the call.
    TsDateEntryContext c;
    c.kind = r.kind;
    c.serverDate = r.serverDate;
    c.allowRelative = r.allowRelative;
    c.current = &wednesday;
    c.order = "DMY";
    c.names = &names;
    c.now = TsDateTime{2024, 6, 15, 8, 0, 0};
    c.systemParser = iso;
    TsDateEntryResult e = tsEndDateEntry(r.text, c);
    // The text is read only for a relative result and the time only when none of the three named
    // kinds applies.
    std::string got = e.kind == TsDateEntryResult::kNoDate     ? "no date"
                      : e.kind == TsDateEntryResult::kRelative ? "relative " + narrow(e.text)
                      : e.kind == TsDateEntryResult::kInvalid  ? "invalid"
                                                               : formatDateTimeValue(e.time);
    EXPECT_EQ(got, r.result) << narrow(r.text) << " kind " << r.kind;
  }
  // A weekday field without a value moves today's date.
  TsDateEntryContext c;
  c.kind = 2;
  c.names = &names;
  c.now = TsDateTime{2024, 6, 15, 8, 0, 0};
  // No current value is set, so now supplies both date and time: Saturday the 15th goes back six
  // days to Sunday the 9th, at 08:00.
  EXPECT_EQ(formatDateTimeValue(tsEndDateEntry(u"Sunday", c).time), "2024:06:09:08:00:00");
  date_seam_set_today(0);
}

}  // namespace
