// The date and number entry conversion, from the examples its users give:
// typed dates with a fixed today, weeks across the year ends, local and
// universal time in a fixed zone, and number masks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "al_maskchars.h"
#include "al_resource.h"
#include "al_tz.h"
#include "al_user.h"
#include "dateconv.h"
#include "dateconv_int.h"

namespace {

// Saturday 15 June 2024, in ISO week 24.
constexpr int kToday = 739052;

// Short form for the expected values in the tables below.
int day(int y, int m, int d) { return date_to_day_number(y, m, d); }

// Fixes today for each test and puts the shared settings back afterwards. The conversion reads the
// clock, the first weekday, the format table and the mask characters from process-wide state, so a
// test that changes one would otherwise alter the next.
class DateConv : public ::testing::Test {
 protected:
  void SetUp() override { date_seam_set_today(kToday); }
  void TearDown() override {
    date_seam_set_today(0);
    dateconv_reset_first_weekday();
    al_datecurr_reset();
    company_four_digits = 0;
    // Zeros mean that no character is set: overflow then shows '!', and D and T in a mask print as
    // letters unless the caller gives separators.
    number_mask_characters = {0, 0, 0};
  }
};

// Checks both directions at the edges of the calendar, with the leap rule for centuries: 29
// February exists in 2000 but not in 1900.
TEST_F(DateConv, CalendarDaysAndTheirLimits) {
  struct Row {
    int y, m, d, n;
  } rows[] = {
      {1, 1, 1, 1},           {9999, 12, 31, DATE_LAST_DAY}, {1970, 1, 1, DATE_DAY_1970},
      {2024, 1, 1, 738886},   {2000, 2, 29, 730179},         {1900, 2, 29, -1},
      {2023, 2, 29, -1},      {2024, 4, 31, -1},             {2024, 13, 1, -1},
      {2024, 0, 1, -1},       {2024, 1, 0, -1},              {0, 1, 1, -1},
      {10000, 1, 1, -1},      {-400, 1, 1, -1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(date_to_day_number(r.y, r.m, r.d), r.n) << r.y << "-" << r.m << "-" << r.d;

  // The extremes of int stand beside the first numbers out of range. The smallest one is written
  // as a subtraction because 2147483648 does not fit an int.
  struct Out {
    int n, result, y, m, d;
  } outs[] = {
      {0, -1, 0, 12, 31},       {-1, -1, 0, 12, 31},      {-2147483647 - 1, -1, 0, 12, 31},
      {3652060, -1, 10000, 1, 1}, {2147483647, -1, 10000, 1, 1}, {1, 0, 1, 1, 1},
      {DATE_LAST_DAY, 0, 9999, 12, 31},
  };
  for (const Out& o : outs) {
    // Preset to values that no row expects, so an output left unwritten shows up even where the
    // call reports failure.
    int y = -9, m = -9, d = -9;
    EXPECT_EQ(date_from_day_number(o.n, &y, &m, &d), o.result) << o.n;
    // Folds the date into one number for a single comparison: 31 December 9999 becomes 99991231.
    EXPECT_EQ(y * 10000 + m * 100 + d, o.y * 10000 + o.m * 100 + o.d) << o.n;
  }
  EXPECT_EQ(date_days_before_year(0), 0);
  EXPECT_EQ(date_days_before_year(1), 365);
  // Counts as 4 years, of which the fourth is a leap year: 4 * 365 + 1 = 1461.
  EXPECT_EQ(date_days_before_year(-4), 1461);
  EXPECT_EQ(date_days_before_year(9999), DATE_LAST_DAY);
  // The absolute value of this number does not fit an int64_t, so only the sign of the result is
  // checked.
  EXPECT_GT(date_days_before_year(INT64_MIN), 0);
}

// Every day of the calendar comes back as itself, one day after the other.
TEST_F(DateConv, EveryDayRoundTrips) {
  // Stands for the day before 1 January of year 1, so the first step of the loop needs no special
  // case.
  int py = 1, pm = 1, pd = 0;
  for (int n = 1; n <= DATE_LAST_DAY; ++n) {
    int y, m, d;
    // A failed ASSERT ends the test at the first bad day instead of reporting millions of them.
    ASSERT_EQ(date_from_day_number(n, &y, &m, &d), 0) << n;
    ASSERT_EQ(date_to_day_number(y, m, d), n) << n;
    // Three steps are allowed: the next day of the same month, the first of the next month, or 1
    // January after a December.
    bool next = (y == py && m == pm && d == pd + 1) || (y == py && m == pm + 1 && d == 1) ||
                (y == py + 1 && m == 1 && d == 1 && pm == 12);
    ASSERT_TRUE(next) << n;
    py = y, pm = m, pd = d;
  }
}

TEST_F(DateConv, TypedDates) {
  // Stops at once if the seam has no effect, since many of the rows count from today.
  ASSERT_EQ(date_today(), kToday);
  struct Row {
    // With a W order the number of digits decides which fields were typed: "1" is only a weekday
    // (Sunday of the current week), "05" only a week (its Saturday, like today), and "053" is week
    // 5 with weekday 3, Tuesday 30 January.
    const char* text;
    // Null stands for no mask: relative entries still work, while "3112" gives 0 for want of an
    // order.
    const char* mask;
    // The edges sit side by side: "-739051" reaches day 1, and "-739052" would reach day 0 and is
    // invalid, not "no date". Two-digit years change century between 49 (2049) and 50 (1950). "31"
    // fails because June has 30 days.
    int expected;
  } rows[] = {
      // Relative entries need no mask.
      {"+0", nullptr, kToday},
      {"-7", nullptr, day(2024, 6, 8)},
      {"  +3", "DMY", kToday + 3},
      {"+", "DMY", kToday},
      {"+12abc", "DMY", kToday + 12},
      {"+3000000", "DMY", -1},
      {"-739052", "DMY", -1},
      {"-739051", "DMY", 1},
      {"+99999999999999999999", "DMY", -1},
      {"-99999999999999999999", "DMY", -1},
      // Empty entries and unusable orders.
      {"", "DMY", 0},
      {"   ", "DMY", 0},
      {"0", "DMY", 0},
      {"3112", "DM", 0},
      {"3112", "DMX", 0},
      {"3112", "DMYD", 0},
      {"3112", nullptr, 0},
      // Digits by the field order, the rest from today.
      {"3112", "DMY", day(2024, 12, 31)},
      {"311299", "DMY", day(1999, 12, 31)},
      {"010149", "DMY", day(2049, 1, 1)},
      {"010150", "DMY", day(1950, 1, 1)},
      {"01012050", "DMY", day(2050, 1, 1)},
      {"30", "DMY", day(2024, 6, 30)},
      {"31", "DMY", -1},
      {"290224", "DMY", day(2024, 2, 29)},
      {"290223", "DMY", -1},
      {"991231", "YMD", day(1999, 12, 31)},
      {"1231", "YMD", day(2024, 12, 31)},
      {"123199", "MDY", day(1999, 12, 31)},
      {"00000000", "DMY", -1},
      // Bad characters and lengths.
      {"12-3", "DMY", -1},
      {"12+3", "DMY", -1},
      {"12a4", "DMY", -1},
      {"3112 ", "DMY", -1},
      {"123", "DMY", -1},
      {"1234567", "DMY", -1},
      {"123456789", "DMY", -1},
      // Weeks: the current week is 24, its Saturday today.
      {"1", "WYD", day(2024, 6, 16)},
      {"7", "WYD", kToday},
      {"05", "WYD", day(2024, 2, 3)},
      {"053", "WYD", day(2024, 1, 30)},
      {"0524", "WYD", day(2024, 2, 3)},
      {"05243", "WYD", day(2024, 1, 30)},
      {"052024", "WYD", day(2024, 2, 3)},
      {"0520243", "WYD", day(2024, 1, 30)},
      {"0199", "WYD", day(1999, 1, 9)},
      {"9", "WYD", -1},
      {"0", "WYD", 0},
      {"00", "WYD", -1},
      {"99999997", "WYD", -1},
      {"9999997", "WYD", -1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(date_parse_input(r.text, r.mask), r.expected)
        << '"' << r.text << "\" " << (r.mask ? r.mask : "(none)");
}

TEST_F(DateConv, MasksReferToTheFormatTable) {
  // The company line names EUR and DE, its defaults for references without a key. That is why "%D"
  // gives the order DMY of the DE line.
  const char* table =
      "A|000|EUR|DE|||\n"
      "D|DE|DMY|dd.mm.yyyy|\n"
      "D|US|MDY|\n"
      "D|LNG|DMYW|\n"
      "C|EUR|E|ZZZ9V99|Z9|\n"
      "C|USD|$|9.999V,99|\n";
  // Everything below looks up this table, so the test stops here if it is not accepted.
  ASSERT_EQ(al_datecurr_set_text(table, std::strlen(table)), 0);
  // A digit or a character after the ',' leaves the order as it is. Null is expected for an
  // unknown key, a fourth letter, two characters after the ',' and a blank inside the key.
  struct Row {
    const char* mask;
    const char* order;
  } rows[] = {
      {"DMY", "DMY"},   {"%D", "DMY"},     {"%DDE", "DMY"},  {"%DUS", "MDY"},
      {"%DUS1", "MDY"}, {"%DUS1,3", "MDY"}, {"%DLNG", "DMYW"}, {"%DXX", nullptr},
      {"%DUSAB", nullptr}, {"%DUS,34", nullptr}, {"%DU S", nullptr},
  };
  for (const Row& r : rows) {
    char out[8];
    const char* got = date_order_from_mask(r.mask, out, sizeof out, 0);
    if (r.order)
      EXPECT_STREQ(got, r.order) << r.mask;
    else
      EXPECT_EQ(got, nullptr) << r.mask;
  }
  // "MDY" needs four bytes with its terminator, one more than there are here.
  char tiny[3];
  EXPECT_EQ(date_order_from_mask("%DUS", tiny, sizeof tiny, 0), nullptr) << "does not fit";
  // Typed entries accept a reference as well: by MDY the digits read month 12, day 31, year 99.
  EXPECT_EQ(date_parse_input("123199", "%DUS"), day(1999, 12, 31));
  EXPECT_EQ(date_parse_input("3112", "%DLNG"), 0) << "an order of four letters is unusable";

  int in = -1, dec = -1;
  EXPECT_EQ(amount_mask_digits("%A", &in, &dec, 0), 6);
  // Folds the two counts into one number: 42 means four integer digits and two decimals.
  EXPECT_EQ(in * 10 + dec, 42);
  // The separators in "9.999V,99" are not counted, so this mask measures the same as the EUR one.
  EXPECT_EQ(amount_mask_digits("%AUSD", &in, &dec, 0), 6);
  EXPECT_EQ(in * 10 + dec, 42);
  // The digit 2 picks the field after the mask on the EUR line, "Z9", which has two integer digits
  // and no decimals.
  EXPECT_EQ(amount_mask_digits("%AEUR2", &in, &dec, 0), 2);
  EXPECT_EQ(in * 10 + dec, 20);
  EXPECT_EQ(amount_mask_digits("%AXYZ", &in, &dec, 0), 0);
  EXPECT_EQ(amount_mask_digits("%x@ZZ9V9@", &in, &dec, 0), 4);
  EXPECT_EQ(in * 10 + dec, 31);
  EXPECT_EQ(amount_mask_digits("%x@ZZ9V9", &in, &dec, 0), 0) << "no closing '@'";
  EXPECT_EQ(amount_mask_digits("99V9", &in, &dec, 0), 3);
}

TEST_F(DateConv, FormattedDates) {
  // The four-digit year starts at width 8, but already at 7 in a W order: "2420247" is week 24,
  // year 2024, weekday 7. For 1 January 2021 the year written is that of its week, so "5320206"
  // means week 53 of 2020.
  struct Row {
    const char* mask;
    int n, width;
    const char* text;
  } rows[] = {
      {"DMY", kToday, 6, "150624"},  {"DMY", kToday, 8, "15062024"},
      {"YMD", kToday, 8, "20240615"}, {"MDY", kToday, 7, "061524"},
      {"WYD", kToday, 6, "24247"},    {"WYD", kToday, 7, "2420247"},
      {"WYD", day(2021, 1, 1), 7, "5320206"}, {"DM", kToday, 8, ""},
      {"DMY", 0, 8, ""},              {"DMY", 3652060, 8, ""},
      {nullptr, kToday, 8, ""},
  };
  for (const Row& r : rows) {
    // Starts out non-empty, so that a refused call has to clear it to pass.
    char out[16] = "x";
    EXPECT_EQ(date_format_by_mask(r.mask, r.n, out, sizeof out, r.width, 0),
              static_cast<int>(std::strlen(r.text)))
        << r.text;
    EXPECT_STREQ(out, r.text);
  }
  // "15062024" takes nine bytes with its terminator, so eight are refused and the text is emptied.
  char small[8];
  EXPECT_EQ(date_format_by_mask("DMY", kToday, small, sizeof small, 8, 0), 0);
  EXPECT_STREQ(small, "");

  char six[7];
  EXPECT_EQ(date_format_day_number(kToday, six, sizeof six), 6);
  EXPECT_STREQ(six, "150624");
  // Day 0 is out of range, yet the result is still 6: the field is filled with blanks.
  EXPECT_EQ(date_format_day_number(0, six, sizeof six), 6);
  EXPECT_STREQ(six, "      ");
  // Six bytes hold the digits but not the terminator.
  EXPECT_EQ(date_format_day_number(kToday, six, 6), 0);
  // Weekday 3 of week 5 is Tuesday 30 January 2024, written as day, month and year.
  EXPECT_EQ(date_format_week(2024, 5, 3, six, sizeof six), 6);
  EXPECT_STREQ(six, "300124");

  // Two-digit years fall in the 1900s here, so "150624" is in 1924. Six digits by "YYYYMMDD" are
  // read as year 15, month 06 and day 24, which gives 24 June 1915.
  struct Order {
    const char* digits;
    const char* picture;
    int expected;
  } orders[] = {
      {"150624", "DDMMYY", day(1924, 6, 15)},     {"20240615", "YYYYMMDD", day(2024, 6, 15)},
      {"1506", "DDMMYY", day(2024, 6, 15)},       {"15", "DDMMYYYY", day(2024, 6, 15)},
      {"150624", "YYYYMMDD", day(1915, 6, 24)},   {"310624", "DDMMYY", -1},
      {"", "DDMMYY", 0},                          {"0", "DDMMYY", 0},
      {"15a6", "DDMMYY", -1},                     {"1506", "DXMMYY", -1},
      {"1506", nullptr, -1},
  };
  for (const Order& o : orders)
    EXPECT_EQ(date_parse_by_order(o.digits, o.picture), o.expected) << o.digits << " " << o.picture;
}

TEST_F(DateConv, WeeksAcrossTheYearEnds) {
  struct End {
    // 2015 and 2021 mark both ends of the range. With 1 January on a Thursday, week 1 ends on the
    // 4th; with it on a Friday, week 1 only starts on the 4th and ends on the 10th.
    int year, end;
  } ends[] = {{2015, 4}, {2021, 10}, {2024, 7}, {2020, 5}, {1, 7}, {0, -1}, {10000, -1}};
  for (const End& e : ends) EXPECT_EQ(date_week_one_end(e.year), e.end) << e.year;

  // The first and last days of a year can belong to a week of the neighbouring year, so the year
  // of the week is compared separately from the date's own.
  struct Row {
    int y, m, d;
    int weekday, day_of_year, week, week_year;
  } rows[] = {
      {2024, 6, 15, 7, 167, 24, 2024},   // Saturday
      {2024, 6, 16, 1, 168, 24, 2024},   // Sunday ends the week
      {2024, 6, 17, 2, 169, 25, 2024},   // Monday starts the next
      {2024, 12, 30, 2, 365, 1, 2025},   // Monday 30 December: week 1
      {2024, 12, 31, 3, 366, 1, 2025},   // Tuesday
      {2025, 12, 31, 4, 365, 1, 2026},   // Wednesday
      {2020, 12, 31, 5, 366, 53, 2020},  // Thursday stays in week 53
      {2026, 12, 31, 5, 365, 53, 2026},
      {2021, 1, 1, 6, 1, 53, 2020},      // Friday 1 January: the last week before
      {2022, 1, 1, 7, 1, 52, 2021},      // Saturday
      {2023, 1, 1, 1, 1, 52, 2022},      // Sunday
      {2015, 1, 1, 5, 1, 1, 2015},       // Thursday: week 1 ends on the 4th
      {2016, 1, 3, 1, 3, 53, 2015},
  };
  for (const Row& r : rows) {
    int weekday = 0, doy = 0, week = 0, wy = 0;
    ASSERT_EQ(date_week_of_day(day(r.y, r.m, r.d), &weekday, &doy, &week, &wy), 0);
    EXPECT_EQ(weekday, r.weekday) << r.y << "-" << r.m << "-" << r.d;
    EXPECT_EQ(doy, r.day_of_year) << r.y << "-" << r.m << "-" << r.d;
    EXPECT_EQ(week, r.week) << r.y << "-" << r.m << "-" << r.d;
    EXPECT_EQ(wy, r.week_year) << r.y << "-" << r.m << "-" << r.d;
  }
  // The outputs are null because an invalid day number must be refused by the result alone.
  EXPECT_EQ(date_week_of_day(0, nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(date_week_of_day(3652060, nullptr, nullptr, nullptr, nullptr), -1);

  // The three years with 53 weeks end on a Thursday, which puts their last days into a week of
  // their own.
  struct Count {
    int year, weeks;
  } counts[] = {{2015, 53}, {2020, 53}, {2021, 52}, {2024, 52}, {2026, 53}};
  for (const Count& c : counts) EXPECT_EQ(date_weeks_in_year(c.year), c.weeks) << c.year;

  // Week 1 of 2025 starts in the old year, on Monday 30 December 2024. Weeks past the calendar are
  // capped at its last day, and the largest int as a week checks that the day count is not lost to
  // 32-bit overflow.
  struct FromWeek {
    int week, year, weekday, n;
  } from[] = {
      {1, 2025, 2, day(2024, 12, 30)}, {53, 2020, 6, day(2021, 1, 1)}, {0, 2024, 1, -1},
      {1, 0, 1, -1},                   {1, 2024, 0, -1},               {1, 2024, 8, -1},
      {60, 9999, 7, DATE_LAST_DAY},    {1, 10000, 1, -1},              {2147483647, 9999, 1, DATE_LAST_DAY},
  };
  for (const FromWeek& f : from)
    EXPECT_EQ(date_from_week(f.week, f.year, f.weekday), f.n) << f.week << "/" << f.year;

  // The year 79 is read as 2079 and 80 as 1980. 15 June is day 166 in the first and 167 in the
  // second, which is a leap year. The text is the end of that year's week 1, for 2024 the 7th of
  // January.
  struct Input {
    const char* text;
    const char* out;
    int weekday, day_of_year, week;
  } inputs[] = {
      {"150624", "070124", 7, 167, 24}, {"150679", "080179", 5, 166, 24},
      {"150680", "060180", 1, 167, 24}, {"310624", "", 0, 0, 0},
      {"1506", "", 0, 0, 0},            {"ab0624", "", 0, 0, 0},
  };
  for (const Input& i : inputs) {
    char out[8] = "x";
    // Preset to -1, because impossible dates must set these to 0 and not merely leave them alone.
    int weekday = -1, doy = -1, week = -1;
    EXPECT_EQ(date_week_from_input(out, sizeof out, i.text, &weekday, &doy, &week), i.weekday)
        << i.text;
    EXPECT_STREQ(out, i.out) << i.text;
    EXPECT_EQ(doy * 100 + week, i.day_of_year * 100 + i.week) << i.text;
  }
}

// Under every first-weekday setting a day's week, week-year and weekday
// name that day again, and the weekday number steps by one a day.
TEST_F(DateConv, WeeksNameTheirDaysUnderEverySetting) {
  for (int offset = 0; offset <= 6; ++offset) {
    date_set_first_weekday(offset);
    // No weekday has the number 0, so it marks the first day, which has no predecessor to compare
    // with.
    int previous = 0;
    // The span covers 31 year ends and thereby each pairing of leap or common year with a weekday
    // for 1 January.
    for (int n = day(1999, 12, 1); n <= day(2031, 2, 1); ++n) {
      int weekday, doy, week, wy;
      ASSERT_EQ(date_week_of_day(n, &weekday, &doy, &week, &wy), 0);
      ASSERT_EQ(date_from_week(week, wy, weekday), n) << "offset " << offset << " day " << n;
      if (previous) {
        // Wraps from 7 back to 1: after 7 comes 7 % 7 + 1 = 1, after 1 comes 2.
        ASSERT_EQ(weekday, previous % 7 + 1) << "offset " << offset << " day " << n;
      }
      previous = weekday;
    }
  }
  dateconv_reset_first_weekday();
  date_set_first_weekday(0);  // Monday is weekday 1
  int weekday = 0;
  // Outputs that are not wanted may be null for a valid day as well.
  date_week_of_day(day(2024, 6, 17), &weekday, nullptr, nullptr, nullptr);
  EXPECT_EQ(weekday, 1);
  // The last accepted offset is 6. The setting of 0 stays in force, so this Monday is still
  // weekday 1.
  date_set_first_weekday(7);  // ignored
  date_week_of_day(day(2024, 6, 17), &weekday, nullptr, nullptr, nullptr);
  EXPECT_EQ(weekday, 1);
}

TEST_F(DateConv, LocalAndUniversalTime) {
  // In a POSIX zone text the offset is what is added to local time to reach universal time, so
  // "CET-1" is one hour ahead. Summer time runs from the last Sunday of March to the last Sunday
  // of October.
  tz_set_user_zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // Noon is 11:00 universal time in winter and 10:00 in summer. In the last row 1:00 local time
  // falls on the day before, so the day number has to change too.
  struct Row {
    int local_day, local_seconds, utc_day, utc_seconds;
  } rows[] = {
      {day(2024, 1, 15), 12 * 3600, day(2024, 1, 15), 11 * 3600},
      {day(2024, 7, 15), 12 * 3600, day(2024, 7, 15), 10 * 3600},
      {day(2024, 7, 15), 3600, day(2024, 7, 14), 23 * 3600},
  };
  for (const Row& r : rows) {
    int d = 0, s = 0;
    ASSERT_EQ(date_local_to_utc(r.local_day, r.local_seconds, &d, &s), 0);
    EXPECT_EQ(d, r.utc_day);
    EXPECT_EQ(s, r.utc_seconds);
    ASSERT_EQ(date_utc_to_local(r.utc_day, r.utc_seconds, &d, &s), 0);
    EXPECT_EQ(d, r.local_day);
    EXPECT_EQ(s, r.local_seconds);
  }
  int d, s;
  // One refusal for each bound: a valid day before 1970, no day at all, and seconds just past
  // either end of a day.
  EXPECT_EQ(date_local_to_utc(day(1969, 12, 31), 0, &d, &s), 1);
  EXPECT_EQ(date_local_to_utc(0, 0, &d, &s), 1);
  EXPECT_EQ(date_local_to_utc(kToday, 86400, &d, &s), 1);
  EXPECT_EQ(date_local_to_utc(kToday, -1, &d, &s), 1);
  EXPECT_EQ(date_utc_to_local(day(1969, 12, 31), 0, &d, &s), 1);
  EXPECT_EQ(date_utc_to_local(3652060, 0, &d, &s), 1);
  // TearDown does not touch the zone, so the test sets it to universal time itself.
  tz_set_user_zone("UTC0");

  int64_t t = 0;
  EXPECT_EQ(utc_seconds_from_fields(1, 1970, 1, 0, 0, 0, &t), 0);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(utc_seconds_from_fields(6, 2024, 15, 12, 30, 45, &t), 0);
  // 15 June 2024 is 19889 days after 1 January 1970; times 86400 plus 45045 seconds for 12:30:45
  // gives this number.
  EXPECT_EQ(t, 1718454645);
  EXPECT_EQ(utc_seconds_from_fields(12, 9999, 31, 23, 59, 59, &t), 0);
  // The last second of 9999. One more is refused at the end of this test.
  EXPECT_EQ(t, 253402300799);
  int y, mo, dd, h, mi, se;
  EXPECT_EQ(utc_fields_from_seconds(1718454645, &y, &mo, &dd, &h, &mi, &se), 0);
  // Strings the fields together as decimal digits, date first and then time. The long long factor
  // is needed because the product exceeds an int.
  EXPECT_EQ(((y * 100 + mo) * 100 + dd) * 1000000LL + (h * 100 + mi) * 100 + se,
            20240615123045LL);
  // Each row has a single field out of range, so a missing bound shows up in its own row.
  struct Bad {
    int month, year, day, hour, minute, second;
  } bad[] = {{1, 1969, 1, 0, 0, 0}, {1, 10000, 1, 0, 0, 0}, {0, 2024, 1, 0, 0, 0},
             {13, 2024, 1, 0, 0, 0}, {1, 2024, 0, 0, 0, 0}, {1, 2024, 32, 0, 0, 0},
             {1, 2024, 1, 24, 0, 0}, {1, 2024, 1, 0, 60, 0}, {1, 2024, 1, 0, 0, 60},
             {1, 2024, 1, -1, 0, 0}};
  for (const Bad& b : bad)
    EXPECT_EQ(utc_seconds_from_fields(b.month, b.year, b.day, b.hour, b.minute, b.second, &t), -1)
        << b.month << "/" << b.year << "/" << b.day << " " << b.hour << ":" << b.minute;
  EXPECT_EQ(utc_fields_from_seconds(-1, &y, &mo, &dd, &h, &mi, &se), -1);
  EXPECT_EQ(utc_fields_from_seconds(253402300800, &y, &mo, &dd, &h, &mi, &se), -1);
}

// The width counts places in the output, the other two figures count digits. Signs, parentheses
// and separators add to the width only, and the V adds to neither: "9.999V,99" has width 8 with 4
// and 2 digits.
TEST_F(DateConv, NumberMaskMeasures) {
  struct Row {
    const char* mask;
    int width, integer_digits, decimals;
  } rows[] = {
      {"ZZZ9V99", 6, 4, 2}, {"-ZZZ9V99", 7, 4, 2}, {"ZZ9-", 4, 3, 0},   {"ZZ9V99-", 6, 3, 2},
      {"  +ZZ9", 6, 3, 0},  {"9.999V,99", 8, 4, 2}, {"C", 3, 3, 0},      {"CV99", 5, 3, 2},
      {"", 0, 0, 0},        {"V", 0, 0, 0},        {"(ZZ9)", 5, 3, 0},
  };
  for (const Row& r : rows) {
    int in = -1, dec = -1;
    EXPECT_EQ(number_mask_width(r.mask), r.width) << r.mask;
    EXPECT_EQ(number_mask_digits(r.mask, &in, &dec), r.integer_digits + r.decimals) << r.mask;
    EXPECT_EQ(in, r.integer_digits) << r.mask;
    EXPECT_EQ(dec, r.decimals) << r.mask;
  }
  company_four_digits = 1;
  EXPECT_EQ(number_mask_width("CV99"), 6);
  int in, dec;
  // Each C now stands for four digit positions, so two of them make eight.
  EXPECT_EQ(number_mask_digits("CC", &in, &dec), 8);
}

TEST_F(DateConv, NumbersByMask) {
  // The rows cover where the sign lands, what fills the unused places, which digits are cut or
  // refused, and how separators appear or give way.
  struct Row {
    // An empty value is formatted as zero, because the 9 of the mask writes '0' when no digit is
    // left.
    const char* value;
    // With no characters set, D and T print as letters: 1234.5 by "ZTZZ9VD99" gives "1T234D50".
    // Other letters are copied, as in "ab9".
    const char* mask;
    const char* out;  // null: refused (the text holds overflow characters)
    // The overflow text is as long as the output would have been: "ZZ9V99" gives five characters,
    // since the V takes no place. A malformed value gives one.
    const char* text;
  } rows[] = {
      {"1234.5", "ZZZ9V99", "123450", nullptr},
      {"-5", "ZZ9", " -5", nullptr},
      {"-5", "ZZ9-", "  5-", nullptr},
      {"5", "ZZ9-", "  5 ", nullptr},
      {"-5", "9", nullptr, "!"},
      {"5", "*ZZ9", "**5", nullptr},
      {"12345", "ZZ9", nullptr, "!!!"},
      {"12345", "ZZ9V99", nullptr, "!!!!!"},
      {"0012", "ZZ9", " 12", nullptr},
      {"  7  8", "ZZ9", "  7", nullptr},
      {"5", "+ZZ9", "  +5", nullptr},
      {"-5", "+ZZ9", "  -5", nullptr},
      {"-5", "(ZZ9)", "  (5)", nullptr},
      {"5", "(ZZ9)", "   5 ", nullptr},
      {"-1.25", "ZZ9V99-", "  125-", nullptr},
      {"1.256", "ZZ9V99", "  125", nullptr},
      {"1.5", "ZZ9V99", "  150", nullptr},
      {"1234567", "9.999.999", "1.234.567", nullptr},
      {"4567", "Z.ZZZ.ZZ9", "    4.567", nullptr},
      {"-4567", "Z.ZZZ.ZZ9", "   -4.567", nullptr},
      {"1234.5", "ZTZZ9VD99", "1T234D50", nullptr},
      {"12a", "ZZ9", nullptr, "!"},
      {"1.2.3", "ZZ9", nullptr, "!"},
      {"", "ZZ9", "  0", nullptr},
      {"7", "C", "007", nullptr},
      {"7", "ab9", "ab7", nullptr},
  };
  for (const Row& r : rows) {
    char out[32];
    const char* got = number_format_by_mask(r.value, r.mask, out, sizeof out, 0, 0);
    if (r.out) {
      // On success the result is the caller's own buffer, not a separate text.
      EXPECT_EQ(got, out) << r.value << " by " << r.mask;
      EXPECT_STREQ(out, r.out) << r.value << " by " << r.mask;
    } else {
      EXPECT_EQ(got, nullptr) << r.value << " by " << r.mask;
      EXPECT_STREQ(out, r.text) << r.value << " by " << r.mask;
    }
  }
  // The given separators, and the runtime's characters.
  char out[32];
  EXPECT_STREQ(number_format_by_mask("1234.5", "9.999V,99", out, sizeof out, ',', '.'),
               "1.234,50");
  // In order the decimal separator, the thousands separator and the overflow character, as the
  // checks below show.
  number_mask_characters = {',', '\'', '#'};
  EXPECT_STREQ(number_format_by_mask("1234.5", "ZTZZ9VD99", out, sizeof out, 0, 0), "1'234,50");
  // The mask has only digit places, so the minus would be lost. Both places show the overflow
  // character.
  EXPECT_EQ(number_format_by_mask("-5", "99", out, sizeof out, 0, 0), nullptr);
  EXPECT_STREQ(out, "##");
  // A C stands for four digits with the four-digit setting: the output
  // outgrows the mask's own length, and a buffer that holds only that is
  // refused.
  company_four_digits = 1;
  // An exact fit: four digits and the terminator.
  char four[5];
  EXPECT_EQ(number_format_by_mask("7", "C", four, sizeof four, 0, 0), four);
  EXPECT_STREQ(four, "0007");
  // Room for one overflow character of the four, and the terminator.
  char two[2];
  EXPECT_EQ(number_format_by_mask("7", "C", two, sizeof two, 0, 0), nullptr);
  EXPECT_STREQ(two, "#");
  // A missing value or a missing buffer gives null as well; without a buffer nothing is written.
  EXPECT_EQ(number_format_by_mask(nullptr, "C", four, sizeof four, 0, 0), nullptr);
  EXPECT_EQ(number_format_by_mask("7", "C", nullptr, 0, 0, 0), nullptr);
}

}  // namespace
