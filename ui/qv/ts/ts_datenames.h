// The platform's date texts for the date-time field and the native date
// windows (Windows only): the process-wide weekday names and designators of the user's
// locale, and the user locale's date and time pictures.
#pragma once

#include <string>

#include "ts_datetext.h"

// The table, filled from the user's locale on first use (names 1 Sunday to
// 7 Saturday, the designators upper-cased).
const TsDateNames& tsDateNames();
// The user locale's picture: KIND 1 the short date, 2 the long date, any
// other the time.
std::u16string getLocaleDateFormat(int kind);
// The local date and time now.
TsDateTime tsDateNow();

// Code-page (CP_ACP) and wide texts in new buffers the caller frees
// (delete[]); null for null. The wide form is precomposed.
wchar_t* ansiToWideNew(const char* text);
// BYTES bytes of TEXT; WIDEBYTES (when given) gets the wide length in
// bytes.
wchar_t* ansiToWideNew(const char* text, int bytes, int* wideBytes);
char* wideToAnsiNew(const wchar_t* text);
// COUNT characters of TEXT, in a buffer of 2 bytes per character + 1.
char* wideToAnsiNew(const wchar_t* text, int count);
