// Date and number entry conversion: what a user types into a date or a
// number field, turned into values and back. Plain functions on 8-bit
// text; they keep no state apart from the first-weekday setting and report
// failure by their result, never by a message.
//
// Day numbers are 32-bit: day 1 is 1 January of year 1 in the proleptic
// Gregorian calendar, DATE_LAST_DAY (3652059) is 31 December 9999, 0 means
// "no date" (an empty entry) and -1 invalid.
//
// A field order is a text of three letters from D (day), M (month),
// Y (year) and W (week), for example "DMY", "YMD" or "WYD". A date mask is a
// field order or a reference "%D" to a date format of the company in the
// runtime's date and currency table (up to three letters of key, an
// optional digit, optionally ',' and one character), whose first field is
// the order.
//
// Every function that writes a text takes the size of its buffer; a
// result that does not fit is refused as bad input is.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int DATE_LAST_DAY = 3652059;
constexpr int DATE_DAY_1970 = 719163;  // 1 January 1970

// ---- calendar ---------------------------------------------------------------------
// The day number of YEAR (1-9999), MONTH (1-12), DAY (1..days of that
// month), else -1.
int date_to_day_number(int year, int month, int day);
// The date of day number N: 0; or -1 with 0/12/31 for N <= 0 and
// 10000/1/1 for N > DATE_LAST_DAY.
int date_from_day_number(int n, int* year, int* month, int* day);
int date_is_leap(int year);
// Days of the years 1..N (a negative N counts by its absolute value).
int64_t date_days_before_year(int64_t n);
// Days of MONTH (1-12) in YEAR; 0 for another month.
int date_days_in_month(int year, int month);

// Today's day number, local and universal. The seam fixes both to a day
// number (0 restores the clock).
int date_today();
int date_today_utc();
void date_seam_set_today(int day_number);

// ---- typed dates --------------------------------------------------------------------
// A typed date: "+n" and "-n" are today plus or minus n days (no mask
// needed); otherwise a digit text split by the mask's field order, the
// fields not typed taken from today. 0 for an empty entry, "0", or an
// unusable order; -1 when invalid or outside 1..DATE_LAST_DAY.
int date_parse_input(const char* text, const char* mask);
// The field order of MASK: MASK itself when it is no "%D" reference, else
// the order field of the referenced format copied into OUT (OUT_SIZE
// bytes). Null when the lookup fails or the order does not fit.
const char* date_order_from_mask(const char* mask, char* out, size_t out_size, int company);
// Day number N by the mask's order without separators into OUT: day,
// month and week with two digits each (a W order writes the weekday with
// one), the year with four digits when WIDTH is above 7 (above 6 in a W
// order), else two. The count written; 0 with an empty text when the mask,
// the day number or the order is unusable or the text does not fit.
int date_format_by_mask(const char* mask, int n, char* out, size_t out_size, int width,
                        int company);
// Typed digits by an order picture of letter pairs ("DDMMYY",
// "YYYYMMDD"); fields without digits left are today's. 0 for an empty text
// or "0"; -1 when invalid.
int date_parse_by_order(const char* digits, const char* picture);
// N as "DDMMYY" into OUT (at least 7 bytes), six blanks when N is out of
// range: the length (6), or 0 with nothing written when OUT is too small.
int date_format_day_number(int n, char* out, size_t out_size);

// ---- weeks --------------------------------------------------------------------------
// With the default setting weeks run Monday to Sunday, week 1 holds
// 4 January, and weekday numbers given out count Sunday 1 to Saturday 7.
// Weekday, day of the year and week of N (and the year the week belongs
// to when WEEK_YEAR is given): 0, or -1 for an invalid day number.
int date_week_of_day(int n, int* weekday, int* day_of_year, int* week, int* week_year);
// Day number of WEEKDAY (1-7) of WEEK of YEAR, at most DATE_LAST_DAY; -1
// for a week or year <= 0, a year above 9999 or a weekday outside 1-7.
int date_from_week(int week, int year, int weekday);
int date_format_week(int year, int week, int weekday, char* out, size_t out_size);
// INPUT "DDMMYY" (a year below 80 is 20YY): OUT gets the last day of its
// year's week 1 as "DDMMYY"; the weekday (also the result), day of the
// year and week. All 0 and OUT empty for an impossible date.
int date_week_from_input(char* out, size_t out_size, const char* input, int* weekday,
                         int* day_of_year, int* week);
// The day of January (4-10) on which week 1 of YEAR ends; -1 for a year
// outside 1-9999.
int date_week_one_end(int year);
int date_weeks_in_year(int year);
// The first weekday (0-6; others are ignored); the start is offset 6.
void date_set_first_weekday(int offset);

// ---- local and universal time -------------------------------------------------------
// Through the runtime's time-zone service. 0, or 1 when out of range or
// before 1970.
int date_local_to_utc(int local_day, int local_seconds, int* utc_day, int* utc_seconds);
int date_utc_to_local(int utc_day, int utc_seconds, int* local_day, int* local_seconds);
// Seconds since 1970 of a universal time: 0, or -1 for a year outside
// 1970-9999, a month outside 1-12, a day outside 1-31, an hour above 23, a
// minute or second above 59.
int utc_seconds_from_fields(int month, int year, int day, int hour, int minute, int second,
                            int64_t* out);
// 0, or -1 for a negative time or one past 9999.
int utc_fields_from_seconds(int64_t t, int* year, int* month, int* day, int* hour, int* minute,
                            int* second);

// ---- number masks ----------------------------------------------------------------------
// Mask characters: 9 digit ('0' when none is left); Z a digit or the
// pending sign once, then the fill; + and - as Z and sign positions (a '+'
// makes a positive value's sign '+'); ( ) as Z, a negative value shown in
// parentheses; V the decimal point (no position); . , separators; D and T
// the decimal and thousands separators; a leading * fills with '*'; C
// three digit positions, four with the four-digit setting; others copied.
//
// Integer digits and decimals of a mask: their sum.
int number_mask_digits(const char* mask, int* integer_digits, int* decimals);
// The same for an amount mask: "%A" with up to three letters of currency
// (none: the company's default), an optional digit and optionally ',' and
// up to three characters names a currency format whose mask is used;
// "%...@mask@" gives the mask inline; any other text is the mask itself.
// 0 when the lookup fails or the inline mask lacks its closing '@'.
int amount_mask_digits(const char* mask, int* integer_digits, int* decimals, int company);
// The display width: the length after the C expansion, less 1 with a V.
int number_mask_width(const char* mask);
// VALUE (a decimal text) by MASK into OUT (OUT_SIZE bytes). DECIMAL and
// THOUSANDS replace the separators (0: as the mask has them). OUT, or
// null on overflow or bad input: OUT then holds overflow characters (one
// for a bad value, the output's length on overflow) as far as it fits.
const char* number_format_by_mask(const char* value, const char* mask, char* out,
                                  size_t out_size, char decimal, char thousands);
