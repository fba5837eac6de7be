// The texts of the grid's date and time cells: the value text the cell
// exchanges with the server ("YYYY:MM:DD:hh:mm:ss", empty, "il:legal" or a
// relative "+n"), the conversion of a locale picture ("dd.MM.yyyy") into a
// time format of the "%d" kind, and the grid's own formatter of such a
// format (with the "%#d" forms that drop leading zeros). Portable: the
// locale's names come in from the window.
#pragma once

#include <string>
#include <string_view>

#include "ts_datetext.h"

// The text of an inactive cell whose value does not split into its parts.
inline constexpr char16_t kQvInvalidDateTime[] = u"Invalid DateTime";
// The value text after a typed text that was not accepted.
inline constexpr char kQvIllegalDate[] = "il:legal";

// The locale's names the formatter writes: entries 0 Sunday .. 6 Saturday,
// 0 January .. 11 December.
struct QvTimeNames {
  std::u16string weekdays[7], shortWeekdays[7];
  std::u16string months[12], shortMonths[12];
  std::u16string am = u"AM", pm = u"PM";
};

// PICTURE as a time format: dddd %A, ddd %a, dd %d, d %#d, MMMM %B, MMM %b,
// MM %m, M %#m, yyyy and yyy %Y, yy %y, y %#y, HH %H, H %#H, hh %I, h %#I,
// mm %M, m %#M, ss %S, s %#S, tt and t %p (longest first); a quoted part is
// copied without its quotes ("''" inside it is one quote); "%" becomes
// "%%"; anything else is copied.
std::u16string qvPictureToTimeFormat(std::u16string_view picture);

// The conversion of the last picture, kept.
class QvPictureCache {
 public:
  const std::u16string& format(std::u16string_view picture);

 private:
  bool filled_ = false;
  std::u16string picture_, format_;
};

// FORMAT with VALUE: the forms above, "%%" a percent sign; "#" after "%"
// drops a leading zero. Any other "%" form is copied as it stands.
std::u16string qvFormatTime(std::u16string_view format, const TsDateTime& value,
                            const QvTimeNames& names);

// The text an inactive cell shows for the value text VALUE with PICTURE:
// nothing for an empty value, "Invalid DateTime" for one that does not
// split into its parts.
std::u16string qvGridDateDisplayText(std::string_view value, std::u16string_view picture,
                                     const QvTimeNames& names);

// The value text of a cell control: "il:legal" after a refused text, the
// relative text when one was taken, empty for no date, else the parts
// ("%04d:%02d:%02d:%02d:%02d:%02d", -1 for a part the picker cannot give).
struct QvGridDateState {
  bool invalid = false, relative = false, nullValue = false;
  std::string relativeText;
  TsDateTime value;  // parts the picker cannot give are -1
};
std::string qvGridDateValueText(const QvGridDateState& state);

// A typed value merged with the picker's current one: a date cell takes
// the date from PARSED and the time from CURRENT, a time cell the other
// way round.
TsDateTime qvGridDateMerge(const TsDateTime& parsed, const TsDateTime& current, bool dateCell);
