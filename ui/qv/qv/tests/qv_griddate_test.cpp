// The date and time cells' texts: the picture conversion table with quoted
// parts and percent signs, the formatter's forms with and without leading
// zeros, the inactive cell's text (the Part's 29 February 2024 in two
// pictures, empty and invalid values), value texts and the merge of a typed
// date or time with the picker's value.
#include <gtest/gtest.h>

#include "qv_griddate.h"

namespace {

// Calls the cell text functions directly, with no window and no grid. A picture is first turned
// into a percent format, a format is then filled from a date and time, and the display test covers
// both steps in one call, from stored text to cell text. The last test goes the other way, from a
// cell's state to its stored text. The names are handed in, built here with Sunday and January at
// index 0 and the first three letters as short forms.
QvTimeNames englishNames() {
  QvTimeNames n;
  const char16_t* days[] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday",
                            u"Thursday", u"Friday", u"Saturday"};
  const char16_t* months[] = {u"January", u"February", u"March",     u"April",
                              u"May",     u"June",     u"July",      u"August",
                              u"September", u"October", u"November", u"December"};
  for (int i = 0; i < 7; ++i) {
    n.weekdays[i] = days[i];
    n.shortWeekdays[i] = n.weekdays[i].substr(0, 3);
  }
  for (int i = 0; i < 12; ++i) {
    n.months[i] = months[i];
    n.shortMonths[i] = n.months[i].substr(0, 3);
  }
  return n;
}

TEST(GridDatePicture, Conversion) {
  struct Case {
    std::u16string picture, format;
  };
  // A run of letters is taken at its longest known form first, so five d's give %A and then %#d. A
  // percent sign is doubled because the result is itself a percent format. An unclosed quote runs
  // to the end of the picture.
  const Case cases[] = {
      {u"dddd", u"%A"},   {u"ddd", u"%a"},         {u"dd", u"%d"},     {u"d", u"%#d"},
      {u"MMMM", u"%B"},   {u"MMM", u"%b"},         {u"MM", u"%m"},     {u"M", u"%#m"},
      {u"yyyy", u"%Y"},   {u"yyy", u"%Y"},         {u"yy", u"%y"},     {u"y", u"%#y"},
      {u"HH", u"%H"},     {u"H", u"%#H"},          {u"hh", u"%I"},     {u"h", u"%#I"},
      {u"mm", u"%M"},     {u"m", u"%#M"},          {u"ss", u"%S"},     {u"s", u"%#S"},
      {u"tt", u"%p"},     {u"t", u"%p"},           {u"dd.MM.yyyy", u"%d.%m.%Y"},
      {u"HH'h'mm", u"%Hh%M"},                      {u"'d' d", u"d %#d"},
      {u"50% d", u"50%% %#d"},                     {u"'100%'", u"100%%"},
      {u"'it''s' H", u"it's %#H"},                 {u"ddddd", u"%A%#d"},
      {u"'open", u"open"},                         {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(qvPictureToTimeFormat(c.picture), c.format);

  // The repeated picture must give the same format again, and a different one must not get the
  // remembered result.
  QvPictureCache cache;
  EXPECT_EQ(cache.format(u"d"), u"%#d");
  EXPECT_EQ(cache.format(u"d"), u"%#d");
  EXPECT_EQ(cache.format(u"yy"), u"%y");
}

TEST(GridDateFormat, Forms) {
  QvTimeNames names = englishNames();
  // No weekday is given, so Thursday has to be worked out from the date.
  TsDateTime leap{2024, 2, 29, 0, 0, 0}, afternoon{2005, 3, 4, 13, 5, 9};
  struct Case {
    TsDateTime value;
    std::u16string format, text;
  };
  const Case cases[] = {
      {leap, u"%d.%m.%Y", u"29.02.2024"},
      {leap, u"%A, %#d %B %Y", u"Thursday, 29 February 2024"},
      {leap, u"%a %b", u"Thu Feb"},
      {afternoon, u"%#d.%#m.%y", u"4.3.05"},
      {afternoon, u"%#y", u"5"},
      {afternoon, u"%H:%M:%S", u"13:05:09"},
      {afternoon, u"%#H:%#M:%#S", u"13:5:9"},
      {afternoon, u"%I %#I %p", u"01 1 PM"},
      {leap, u"%I %p", u"12 AM"},
      {leap, u"100%%", u"100%"},
      {leap, u"%q %", u"%q %"},  // unknown forms stand as written
      {leap, u"%#", u"%#"},
  };
  for (const Case& c : cases) EXPECT_EQ(qvFormatTime(c.format, c.value, names), c.text);
}

TEST(GridDateDisplay, InactiveCellText) {
  QvTimeNames names = englishNames();
  const char midnight[] = "2024:02:29:00:00:00";
  EXPECT_EQ(qvGridDateDisplayText(midnight, u"dd.MM.yyyy", names), u"29.02.2024");
  EXPECT_EQ(qvGridDateDisplayText(midnight, u"M/d/yyyy", names), u"2/29/2024");
  EXPECT_EQ(qvGridDateDisplayText(midnight, u"HH'h'mm", names), u"00h00");
  EXPECT_EQ(qvGridDateDisplayText("", u"dd.MM.yyyy", names), u"");
  // 30 February does not exist, the third text lacks its time fields and "+3" is a relative value;
  // unlike the empty text, these show the invalid marker.
  for (const char* bad : {"il:legal", "2024:02:30:00:00:00", "2024:02:29", "+3"})
    EXPECT_EQ(qvGridDateDisplayText(bad, u"dd.MM.yyyy", names), kQvInvalidDateTime) << bad;
}

TEST(GridDateValue, TextsAndMerge) {
  // The flags stay set from step to step, which fixes their rank: null hides the value, relative
  // beats null and invalid beats relative.
  QvGridDateState s;
  s.value = {2024, 2, 29, 10, 30, 0};
  EXPECT_EQ(qvGridDateValueText(s), "2024:02:29:10:30:00");
  s.value = {2024, 2, 29, -1, -1, -1};
  EXPECT_EQ(qvGridDateValueText(s), "2024:02:29:-1:-1:-1");
  s.nullValue = true;
  EXPECT_EQ(qvGridDateValueText(s), "");
  s.relative = true;
  s.relativeText = "+3";
  EXPECT_EQ(qvGridDateValueText(s), "+3");
  s.invalid = true;
  EXPECT_EQ(qvGridDateValueText(s), "il:legal");

  // With true the typed date keeps the picker's time; with false the picker's date keeps the typed
  // time.
  TsDateTime typed{2023, 12, 31, 8, 15, 0}, picker{2024, 2, 29, 23, 59, 58};
  EXPECT_EQ(qvGridDateMerge(typed, picker, true), (TsDateTime{2023, 12, 31, 23, 59, 58}));
  EXPECT_EQ(qvGridDateMerge(typed, picker, false), (TsDateTime{2024, 2, 29, 8, 15, 0}));
}

}  // namespace
