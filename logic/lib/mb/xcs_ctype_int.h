// What the character-class files share among themselves.
#pragma once

// The case tables (0: maps to itself) and the space and digit sets.
struct XcsCaseTables {
  unsigned char lower[256];
  unsigned char upper[256];
  bool space[256];
  bool digit[256];
};
// The locale's tables, which the shift-table file changes.
XcsCaseTables* xcs_case_tables();
// Makes the ISO-8859-1 pair the current functions and letter tests (strict
// Unicode mode), or the locale's tables.
void xcs_use_iso_functions(bool on);

// 4 when P starts an escaped character (0x9B and three non-zero bytes),
// else 0.
int xcs_escape_length(const unsigned char* p);

// True when the installation's current character tables hold: the
// runtime's porting-set check (ps_porting_set_check) answers 1 only for an
// installation held to the oldest tools, and 0 for every other one.
bool xcs_current_porting_set();

// Reads a shift-table file from S (named FILE in reports) for LOCALE into
// the locale's tables; SHIFT_PRESET starts in the shift section.
struct STREAM;
void xcs_read_shift_stream(STREAM* s, const char* locale, const char* file, bool shift_preset);
