// The date value helpers of the native date windows (the date-time field's
// picker and the grid's date cells): the picker's value as a framework date
// value and back, and the conversions between that value and SYSTEMTIME in
// which the last representable day, 31 December 9999, converts too.
#pragma once

#include <string_view>

#include "fw_date.h"
#include "ts_datetext.h"

// The picker's value: valid with its date and time, null when it shows no
// value, invalid when the control answers neither.
fw::DateTime QvDateTimeCtrlGetTime(HWND picker);
// Sets VALUE into the picker, or the no-value state when VALUE is not
// valid; false when the control refuses it.
bool QvDateTimeCtrlSetTime(HWND picker, const fw::DateTime& value);
// The conversions; false when the value does not convert, or (SYSTEMTIME to
// date) when the date converted back is not the same date and time.
bool QvVariantTimeToSystemTime(double date, SYSTEMTIME* st);
bool QvSystemTimeToVariantTime(const SYSTEMTIME& st, double* date);
// The system's date parser over TEXT in the user's locale (no flags): the
// date and time, or null when it does not read as one.
TsDateValue QvSystemDateParse(std::u16string_view text);
