// The date value of the framework: an automation date (days since
// 30 December 1899 as a double, the time of day as its fraction) with a
// status valid, invalid or null, over the variant-time conversions of the
// system's automation library.
#pragma once

#include <windows.h>

namespace fw {

class DateTime {
 public:
  enum Status { valid, invalid, null };

  DateTime() = default;
  explicit DateTime(double date, Status status = valid) : date_(date), status_(status) {}
  // A date and time from its fields; invalid when the system refuses them
  // or normalises them into another date (30 February).
  DateTime(int year, int month, int day, int hour, int minute, int second);
  static DateTime fromSystemTime(const SYSTEMTIME& st);
  static DateTime now();  // the local date and time

  Status status() const { return status_; }
  void setStatus(Status s) { status_ = s; }
  double date() const { return date_; }
  // The fields; false (ST untouched) unless valid and convertible.
  bool toSystemTime(SYSTEMTIME* st) const;

  // Two valid values are equal within half a second; values of another
  // status are equal when their status is.
  bool operator==(const DateTime& other) const;
  bool operator!=(const DateTime& other) const { return !(*this == other); }

 private:
  double date_ = 0;
  Status status_ = valid;
};

}  // namespace fw
