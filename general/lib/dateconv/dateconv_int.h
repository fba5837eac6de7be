// Shared inside the date and number entry conversion.
#pragma once

#include <cstdint>

// A reference "%<tag>" of a mask: up to three letters of key, an optional
// digit, and the characters after a ','. VALID when nothing else follows.
struct DateconvReference {
  char key[4];
  int digit = -1;
  char tail[4];
  bool valid = false;
};
// False when MASK does not begin with '%' and TAG.
bool dateconv_parse_reference(const char* mask, char tag, int max_tail, DateconvReference* ref);

// date_from_week without the cap: -1 for bad arguments, else the day
// number, which may lie past the calendar.
int64_t dateconv_from_week(int week, int year, int weekday);

// Restores the initial first-weekday setting (tests).
void dateconv_reset_first_weekday();
