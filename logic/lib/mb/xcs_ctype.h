// The single-byte character classes of the current locale: case mapping,
// white space and digits, the validity of bytes in an ISO 8859 part, the
// comparisons and case conversions built on them, and single characters and
// strings between XCS and the locale's native code.
//
// The case tables (lower and upper, 256 entries, 0 meaning "maps to
// itself") start from the ISO 8859 part of the locale's character set and
// can be changed per locale by the shift-table file lib/nlsinf/<locale>
// (else lib/nlsinf/${SH_TABLE};lib/nlsinf/shift.tab). In Unicode mode with
// the high-ASCII tolerance and its strict mode on, the built-in ISO-8859-1
// tables serve instead.
//
// The string functions leave escaped characters (0x9B and its three bytes)
// as they are: only single-byte characters are case-mapped, and an escaped
// character compares by its bytes.
#pragma once

#include "xcs.h"

// ---- Tables and sets ---------------------------------------------------------------
// Sets up the space set (" \t\r\n\v\f") and the digit set ("0123456789").
void XCSinit_ctype_sets();
// Clears LOWER and UPPER (256 bytes each), pairs the ASCII letters and adds
// the case pairs of the ISO 8859 part PART ("ISO88591", "ISO88592",
// "ISO88595", "ISO88597", "ISO88599", "ISO8859D"; null or empty is
// ISO88591; "ISO88596", "ISO88598", "ISO8859B" and any other name add
// nothing beyond ASCII).
void XCSinit_iso_tables(unsigned char* lower, unsigned char* upper, const char* part);
// For the locale NAME: the sets (once), the locale's built-in case tables,
// the ISO-8859-1 functions in strict Unicode mode, and (outside embedded
// mode) the shift-table file; with its debug switch on, the dump follows.
void XCSload_case_tables(const char* name);
// The whole table on standard output.
void XCSdump_case_tables();

// The validity of bytes in PART (all but 0; "ISO88596", "ISO88597",
// "ISO88598" and "ISO8859B" also leave out the positions their part does
// not assign). XCSvalid_bytes builds the table for the current converter
// when it has not been built for it and is false at the first invalid byte.
void XCSinit_validity(const char* part);
bool XCSvalid_bytes(const char* text, int length);

// ---- Single characters ---------------------------------------------------------------
// Through the current functions; a value outside 0..255 stays as it is.
int XCStolower(int c);
int XCStoupper(int c);
// The table entry is non-zero and differs from the character.
bool XCSislower(int c);
bool XCSisupper(int c);
bool XCSisspace(int c);
bool XCSisdigit(int c);
void XCSset_lower(int c, int l);
void XCSset_upper(int c, int u);
void XCSadd_space(int c);
void XCSadd_digit(int c);
// The ISO-8859-1 pair (or, after XCSload_iso_pair, the pair of that part).
int XCSiso_tolower(int c);
int XCSiso_toupper(int c);
bool XCSiso_islower(int c);
bool XCSiso_isupper(int c);
// Loads the tables of PART into the second pair; only the first call acts.
void XCSload_iso_pair(const char* part);

// ---- Strings ---------------------------------------------------------------------------
// In place; the bounded forms stop after N bytes. Return S.
char* XCSstrlower(char* s);
char* XCSstrupper(char* s);
char* XCSstrnlower(char* s, int n);
char* XCSstrnupper(char* s, int n);
// False at the first byte of the first N with bit 7 set.
bool XCSis_ascii(const char* text, int n);

// ---- Comparisons -------------------------------------------------------------------------
// The unsigned difference of the first differing bytes (0 when equal).
// XCSstrcasecmp maps both sides through the current lower function.
int XCSstrcmp(const char* a, const char* b);
int XCSstrcasecmp(const char* a, const char* b);
int XCSstrncmp(const char* a, const char* b, int n);
// Blank-tolerant: a text that ends where the other continues with blanks
// only compares equal; otherwise the first non-blank decides against a
// blank. XCSstrcmp_blank looks at most at N bytes.
int XCSstrcmp_blank(const char* a, const char* b, int n);
int XCSstrcasecmp_blank(const char* a, const char* b);
// A limited to N bytes, B to M bytes; the shorter side compares as ending
// there.
int XCSstrncmp_nm(const char* a, const char* b, int n, int m);
int XCSstrncasecmp_nm(const char* a, const char* b, int n, int m);

// ---- Native conversions (through the converter library) ----------------------------------
// The native code of VALUE (one byte below 256, else two bytes), 0 when it
// does not convert.
unsigned XCSwc2native(XcsWChar value);
// The XCS value of the native code CODE, 0 when it does not convert.
XcsWChar XCSnative2wc(unsigned code);
// S as native text into OUT (which must hold strlen(S) + 1 bytes): single
// bytes as they are, escaped characters one at a time; with REPLACE_HIGHEST
// the highest character becomes the single-byte database maximum (a blank
// when that is itself escaped). The length, or -1 when a character cannot
// be converted or an escape is truncated.
int XCSto_native(char* out, const char* s, int replace_highest);
// TEXT (UTF-8, NUL-terminated) as XCS into OUT of SIZE bytes, which is
// zero-filled first. The converter library's result.
int XCSfrom_utf8(char* out, const char* text, int size);
// Overwrites with blanks every character of TEXT (LENGTH bytes) that starts
// with a byte with bit 7 and does not convert; the 1-based position of the
// first such character, 0 when all convert.
int XCSnative_check(char* text, int length);

// ---- Process-wide switches ---------------------------------------------------------------
// A replaceable conversion of converted XCS text in place: TEXT holds
// LENGTH bytes in SIZE; the hook returns the new length, or -2 when SIZE is
// too small (with the size it needs in *NEEDED). Without a hook the length
// stays as it is.
using XcsExternalConverter = int (*)(char* text, int length, int size, int* needed);
XcsExternalConverter xcs_set_external_converter(XcsExternalConverter converter);
int xcs_external_convert(char* text, int length, int size, int* needed);
// The locale-file flag (returns the previous value).
int xcs_set_locale_file_flag(int flag);
int xcs_locale_file_flag();
// Drops the locale table and reads the locale file again (process memory:
// there is no shared memory). The current locale becomes the default one.
// 0, or -1.
int XCSreload_locales(int trace);
// "lib/xcs_locale6.2" into BUFFER (at least 32 bytes); returns BUFFER.
char* XCSlocale_file_name(char* buffer);
