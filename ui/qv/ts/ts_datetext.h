// The date and time text helpers of the date-time field and of the native
// date windows: the value text "YYYY:MM:DD:hh:mm:ss", the typed time and
// date entries, the weekday names and designators, and what a picker
// picture tells (its display length, field order and entry kind, the
// edit picture with the full year). Portable: the names, the designators
// and the clock are passed in; pictures and typed texts are char16_t.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// A date and time; month and day count from 1.
struct TsDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const TsDateTime&) const = default;
};
enum class TsDateStatus : std::uint8_t { valid, invalid, null };
struct TsDateValue {
  TsDateStatus status = TsDateStatus::null;
  TsDateTime time;
};

// Days of MONTH (1-12) in YEAR: 28 to 31; 0 for another month.
int daysInMonth(int year, int month);

// The value text: 19 characters "%04d:%02d:%02d:%02d:%02d:%02d". An empty
// text gives 1970-01-01 01:00:00 and answers valid; a text of another
// length, or a year outside 1752-9999, a month, day, hour, minute or
// second out of range, gives 1970-01-01 01:00:00 and answers invalid.
// Each field reads as the C library's text-to-integer conversion does
// (blanks and a sign first, digits up to the field's end).
bool parseDateTimeValue(std::string_view text, TsDateTime* value);
std::string formatDateTimeValue(const TsDateTime& value);
// The value text read back from a picker showing SHOWN (null when its value
// cannot be converted: day to second -1) with PICTURE: the fields the
// picture does not show (quoted text ignored) come from PREVIOUS when that
// is a complete value text, else 1970-01-01 and 00.
std::string dateTimeReadBack(const TsDateTime* shown, std::u16string_view picture,
                             std::string_view previous);

// A typed date by the client's date-entry rules ("+n"/"-n" days from
// today, or digits split by ORDER, "DMY" and the like): that date at
// 00:00:00, else null.
TsDateValue parseDateEntry(std::u16string_view text, const char* order);

// The letters "M", "D", "Y" in the order of the first "M", "d" and "y" of
// PICTURE (quoted text is not skipped; a letter that does not occur is left
// out).
std::string dateOrderFromFormat(std::u16string_view picture);
// The display length of PICTURE: pieces between the characters of
// "'/:.,[]<>" count the length of their token (a piece is looked up whole;
// an unknown token counts 0), each separator 1, quoted text its own length.
int formatLength(std::u16string_view picture);
// The entry kind of PICTURE's letters: 2 only d (weekday names are typed),
// 0 only d, M and y (a date), 1 only H, h, m, s and t (a time), else 3.
int dateEntryKind(std::u16string_view picture);
// The picture used while typing: without "yyy", every "yy" becomes "yyy",
// or, without "yy" either, every "y".
std::u16string dateEditFormat(std::u16string_view picture);
// VALUE moved within its Sunday-to-Saturday week to WEEKDAY (1 Sunday to
// 7 Saturday); VALUE itself for another weekday or an impossible date.
TsDateTime moveToWeekday(const TsDateTime& value, int weekday);
// The weekday of a date: 1 Sunday to 7 Saturday, 0 for an impossible one.
int weekdayOfDate(int year, int month, int day);

// Simple upper case of one UTF-16 unit (Latin, Greek and Cyrillic
// letters; others unchanged).
char16_t tsDateUpper(char16_t c);
std::u16string tsDateUpper(std::u16string_view text);

// The weekday names (entries 1 Sunday to 7 Saturday, short and long) and
// the AM and PM designators, upper-cased; entry 0 is unused.
struct TsDateNames {
  std::u16string shortNames[8];
  std::u16string longNames[8];
  std::u16string am, pm;

  // The first entry whose short or long name equals TEXT in any letter
  // case, else -1.
  int weekdayIndex(std::u16string_view text) const;
  // A typed time on 1 January 2000 ("9:5", "93000", "1:30 PM"), or NOW
  // plus or minus the seconds after a sign; null when it does not read,
  // invalid when a field is out of range.
  TsDateValue parseTimeText(std::u16string_view text, const TsDateTime& now) const;
};

// What ending typed entry in a picker makes of the typed TEXT (blanks
// trimmed on both sides):
// - an empty text: no date;
// - a sign first, with the server-date setting on and a commit that allows
//   it (the focus leaving the field): the relative text, kept for the
//   server;
// - else by the field's KIND: 0 the system's date parser, then the
//   client's date entry with ORDER; 1 the typed time, then the system's
//   parser; 2 a weekday name, moving CURRENT (or NOW without a value)
//   within its week; 3 the system's parser;
// - a text that none of them accepts: invalid.
struct TsDateEntryResult {
  enum Kind { kNoDate, kRelative, kValue, kInvalid };
  Kind kind = kInvalid;
  TsDateTime time;      // kValue
  std::u16string text;  // kRelative
};
using TsSystemDateParser = std::function<TsDateValue(std::u16string_view)>;
struct TsDateEntryContext {
  int kind = 3;
  bool serverDate = false;
  bool allowRelative = false;
  const TsDateTime* current = nullptr;
  const char* order = "";
  const TsDateNames* names = nullptr;
  TsDateTime now;
  TsSystemDateParser systemParser;
};
TsDateEntryResult tsEndDateEntry(std::u16string_view text, const TsDateEntryContext& context);
