// XCS: the internal multibyte character set, its locales, its text mode and
// the character-set library's code-page table.
//
// An XcsString is a NUL-terminated byte string. Bytes 1..127 are ASCII,
// 128..138 line-drawing characters, 139..154 control functions and 156..255
// characters of the locale's 8-bit set; 155 (0x9B) and the three non-zero
// bytes after it form one escaped character. An XcsWChar is a character as
// a 32-bit value: the byte itself, or the four bytes of an escaped
// character read big-endian (so its top byte is 0x9B). Wide arrays are
// XcsWChar arrays ended by 0.
//
// Conversions to and from other character sets go through the converter
// library binding (mbxlate.h); the primitives below need no locale.
#pragma once

#include <cstdint>
#include <cstdio>

// The version items and the banner are the runtime core's; this layer's
// users have them from here as before.
#include "al_version.h"

using XcsWChar = std::uint32_t;

constexpr unsigned char XCS_ESCAPE = 0x9B;
// The highest character of Unicode mode.
constexpr XcsWChar XCS_HIGHEST = 0x9BBFFFF8u;
// Key codes share wide arrays with characters.
constexpr XcsWChar XCS_KEY_FIRST = 512;
constexpr XcsWChar XCS_KEY_LAST = 9299;
// The bit of the runtime's trace mask (al_debug_mask) that traces this layer.
constexpr unsigned long XCS_TRACE_BIT = 0x2000;

// ---- Encoding primitives --------------------------------------------------------
// The value of the character at S; 0 at the end. A 155 not followed by three
// non-zero bytes reports error 40 under "XCSmbs2wc" and gives 0.
XcsWChar XCSmbs2wc(const char* s);
// Converts S into OUT and terminates it; the number of characters. The
// bounded forms: at most COUNT - 1 characters (COUNT below 1 writes
// nothing); _nm also reads no more than BYTES bytes of S, stopping before an
// escaped character that does not fit in them. A truncated escape ends the
// conversion (error 40).
int XCSmbstowcs(XcsWChar* out, const char* s);
int XCSmbstowcs_n(const char* s, XcsWChar* out, int count);
int XCSmbstowcs_nm(XcsWChar* out, const char* s, int bytes, int count);
// Writes VALUE as 1 byte (below 256) or 4 bytes; the number written. No NUL.
int XCSwctomb(char* buffer, XcsWChar value);
// Converts the wide array W into BUFFER: the byte length (without the NUL).
// _n stops before a character that would take more than LIMIT bytes in all,
// _nc after CHARS characters or before one that would exceed LIMIT bytes;
// both terminate when a byte is left for the NUL.
int XCSwcstombs(char* buffer, const XcsWChar* w);
int XCSwcstombs_n(char* buffer, const XcsWChar* w, int limit);
int XCSwcstombs_nc(char* buffer, const XcsWChar* w, int limit, int chars);
// The character after the one at S; null at the end and after a truncated
// escape (error 40).
const char* XCSnext(const char* s);
// The number of characters of S within its first 32767 bytes; a string that
// ends inside an escape reports error 39 under "XCSmblen_n" (the partial
// character is not counted).
int XCSmblen_n(const char* s);
// The bytes of S covering at most BYTES bytes and CHARS characters, never
// splitting an escape; *CHARS_OUT (when given) gets the characters.
// _trim leaves trailing blanks out of both counts.
int XCSmbsize(const char* s, int bytes, int chars, int* chars_out);
int XCSmbsize_trim(const char* s, int bytes, int chars, int* chars_out);
// The bytes the first N characters of S take within a budget of AVAILABLE
// bytes: 1 per character, 4 per escaped one, 1 per character missing past
// the end of S; an escape that does not fit the budget (or is truncated)
// takes the rest of it without counting. -1 when the budget is used up
// before N characters are counted; 0 for N of 0.
int XCSbytes_for_chars(int available, const char* s, int n);
// Wide arrays: length, first position of VALUE (null if absent), copy
// (returns DST), and the XCS bytes the array needs (1 per value below 256,
// else 4; the NUL not counted).
int XCSwcslen(const XcsWChar* w);
const XcsWChar* XCSwcschr(const XcsWChar* w, XcsWChar value);
XcsWChar* XCSwcscpy(XcsWChar* dst, const XcsWChar* src);
int XCSwcsmblen(const XcsWChar* w);
// The first character of S equal to the character at C (XCSstrchr) or to
// VALUE (XCSstrwchr), comparing whole characters; null if absent.
const char* XCSstrchr(const char* s, const char* c);
const char* XCSstrwchr(const char* s, XcsWChar value);
// 1 when VALUE is a character: 1..255 except 155, or 0x9B with three
// non-zero lower bytes.
int XCSvalid_wchar(XcsWChar value);
// Fills LENGTH bytes of BUFFER (no NUL) with VALUE: an escaped character is
// repeated in four-byte groups and a remainder below 4 bytes gets blanks.
void XCSfill(char* buffer, int length, XcsWChar value);

// Kinds of XcsStringSetUltim.
enum : int {
  XCS_ULT_MB_DB_MAX = 0,
  XCS_ULT_MB_FORMS_MAX = 1,
  XCS_ULT_SB_DB_MAX = 2,
  XCS_ULT_SB_FORMS_MAX = 3,
  XCS_ULT_MB_DB_MIN = 4,
  XCS_ULT_MB_FORMS_MIN = 5,
  XCS_ULT_SB_DB_MIN = 6,
  XCS_ULT_SB_FORMS_MIN = 7,
};
// Fills LENGTH bytes with the current ultimate character of KIND (as
// XCSfill); another kind writes "Unknown flag\n" to standard error and
// fills with 0 bytes.
void XcsStringSetUltim(char* buffer, int length, int kind);
// The current ultimate character of KIND (0 for another kind).
XcsWChar XcsUltimChar(int kind);
// Replaces every XCS_HIGHEST in S by VALUE in place; VALUE must be an
// escaped (four-byte) character, otherwise nothing changes. The number of
// characters replaced.
int XCSreplace_highest(char* s, XcsWChar value);
// Copies at most SIZE - 1 bytes of S into OUT (terminated). Inside each
// escaped character, direction 1 turns '%' into 0x01 and direction 0 turns
// 0x01 back into '%', so that XCS text survives printf-style formatting.
// The number of bytes changed.
int XCSprotect_percent(char* out, const char* s, int size, int direction);

// ---- Errors -----------------------------------------------------------------------
// The error callback: severity (1 fatal, 2 warning) and the full text;
// the layer ignores its result.
using XcsErrorCallback = int (*)(int severity, const char* text);
// The numbered errors: each code names its text (xcs_error_text).
enum XcsErrorCode : int {
  XCS_E_NONE = 0,                      // Error 0
  XCS_E_SET0_RESERVED = 1,             // Set number 0 is reserved for ISO Latin 1.
  XCS_E_SET0_VALUE = 2,                // Illegal character value for set 0 (ISO Latin 1).
  XCS_E_BAD_TOKEN = 3,                 // Bad token: %s.
  XCS_E_SYNTAX = 4,                    // syntax error.
  XCS_E_BAD_ESCAPE = 5,                // Bad escape character: %s.
  XCS_E_BAD_SET_SPEC = 6,              // a bad character set entry
  XCS_E_TOO_MANY_SORT = 7,             // %s: Too many sort items.
  XCS_E_TOO_MANY_CASE = 8,             // %s: Too many case items.
  XCS_E_TOO_MANY_DIGIT = 9,            // %s: Too many digit items.
  XCS_E_TOO_MANY_SPACE = 10,           // %s: Too many space items.
  XCS_E_ALLOC_SYNTAX = 11,             // Bad allocation syntax
  XCS_E_BAD_CONSTRUCT = 12,            // Bad expression construct
  XCS_E_BAD_HEADER = 13,               // Bad header
  XCS_E_ALLOC_SYNTAX_ERROR = 14,       // Bad allocation syntax error
  XCS_E_SET_NUMBER_RANGE = 15,         // %d : bad set number; must be between 0 and %d
  XCS_E_SET_USED = 16,                 // set %d already used by %s
  XCS_E_EXPRESSION = 17,               // Expression error
  XCS_E_RANGE_OVERLAP = 18,            // Range 0x%x-0x%x overlaps 0x%x-0x%x (%s)
  XCS_E_RANGE_OVERLAP_CONVERTED = 19,  // Range 0x%x-0x%x overlaps 0x%x-0x%x after conversion (%s)
  XCS_E_AT_LINE = 20,                  // *** Error at line %d:
  XCS_E_IN_FILE = 21,                  // *** Error in %s:
  XCS_E_WRITE = 22,                    // Write error %d
  XCS_E_OPEN = 23,                     // Can't open %s
  XCS_E_OPEN_READ = 24,                // Can't open or read %s
  XCS_E_NO_CHARSET = 25,               // Can't find XCS characterset '%s' for locale '%s'
  XCS_E_NLS_LOCALE = 26,               // Can't set NLS locale '%s'
  XCS_E_BAD_LINE = 27,                 // Bad line in %s (%s)
  XCS_E_NO_LOCALE = 28,                // Can't find locale '%s' in %s
  XCS_E_CONVERT_EXT = 29,              // Can't convert EXT character 0x%x
  XCS_E_CONVERT_XCS = 30,              // Can't convert XCS character 0x%x
  XCS_E_CONVERT_INTRINSIC = 31,        // Can't convert intrinsic character 0x%x (set %d)
  XCS_E_LOCALE = 32,                   // Error in locale '%s'
  XCS_E_READ = 33,                     // Can't open or read %s
  XCS_E_AT_LINE_OF = 34,               // Error at line %d of %s
  XCS_E_SEEK = 35,                     // Seek error
  XCS_E_SET_MISSING = 36,              // Set number %d referenced in %s not available in %s
  XCS_E_BAD_SET_NUMBER = 37,           // Bad set number: %d
  XCS_E_BAD_SWITCH = 38,               // Illegal switch value: %d
  XCS_E_PARTIAL_MB_END = 39,           // Partial multibyte character at end of string
  XCS_E_INCOMPLETE_MB = 40,            // Incomplete multibyte character
  XCS_E_TARGET_TOO_SMALL = 41,         // Target string (%d) not big enough (source %d)
  XCS_E_INCOMPLETE_MBS = 42,           // Incomplete multibyte string detected
  XCS_E_SCANNER = 43,                  // Scanner: %s
  XCS_E_NO_WEIGHT = 44,                // Can't determine weight of character 0x%x
  XCS_E_TOO_MANY_FEATURES = 45,        // Too many code features (>%d)
  XCS_E_BAD_RANGE = 46,                // Bad range
  XCS_E_UNEXPECTED_END = 47,           // Unexpected end of string detected during conversion
  XCS_E_INTERNAL_FACTOR = 48,          // Invalid internal factor: %d
  XCS_E_EXTERNAL_FACTOR = 49,          // Invalid external factor: %d
  XCS_E_EMPTY_CHARSET = 50,            // Characterset '%s' defined but empty (locale = '%s')
  XCS_E_SHARED_MEMORY = 51,            // Couldn't link shared memory
  XCS_E_IMPLEMENTATION = 52,           // IMPLEMENTATION ERROR (%s[%d])
  XCS_E_DATABASE = 53,                 // Database error %d while opening ttaad110 in company 000
};
constexpr int XCS_ERROR_COUNT = 54;
// Severities of xcs_error and the error callback.
enum : int { XCS_FATAL = 1, XCS_WARNING = 2 };
constexpr int XCS_ERROR_TEXT_MAX = 511;
// The text of error CODE ("Unknown error code\n" beyond the table).
const char* xcs_error_text(int code);
// Reports error CODE formatted with the arguments. With a callback it gets
// "(<locale>) ", "*** Error in FUNCTION:\n" (when given) and the text, at
// most 511 bytes. Without one the function line and the text go to standard
// error and a severity with bit 0 set ends the process (exit code 1); so
// does severity 1 while exit-on-fatal is pushed. XCSABORT=n (read at the
// first call) aborts the process after n errors.
void xcs_error(const char* function, int severity, int code, ...);
XcsErrorCallback xcs_set_error_callback(XcsErrorCallback callback);
XcsErrorCallback xcs_get_error_callback();
void xcs_push_exit_on_fatal(int on);
void xcs_pop_exit_on_fatal();

// ---- Locales ------------------------------------------------------------------------
constexpr int XCS_LOCALE_NAME_MAX = 64;
constexpr int XCS_NLS_NAME_MAX = 128;
constexpr unsigned char XCS_NO_CONVERTER = 255;
// Indexes of XcsLocale's ultimate characters: the multibyte group, then the
// single-byte group, each database min, database max, forms min, forms max.
enum : int {
  XCS_LOC_MB_DB_MIN = 0,
  XCS_LOC_MB_DB_MAX,
  XCS_LOC_MB_FORMS_MIN,
  XCS_LOC_MB_FORMS_MAX,
  XCS_LOC_SB_DB_MIN,
  XCS_LOC_SB_DB_MAX,
  XCS_LOC_SB_FORMS_MIN,
  XCS_LOC_SB_FORMS_MAX,
};

// One line of the locale file.
struct XcsLocale {
  XcsLocale* link;                    // the locale table's chain
  char name[XCS_LOCALE_NAME_MAX];     // locale name
  char charset[XCS_LOCALE_NAME_MAX];  // XCS character set: a converter name
  char nls[XCS_NLS_NAME_MAX];         // run-time library locale, or "NULL"
  unsigned char converter;            // converter code; 255 none
  int ifactor;                        // bytes per character inside
  int efactor;                        // bytes per character in the database
  std::uint16_t ext_ultim[8];         // ultimate characters as in the file
  XcsWChar xcs_ultim[8];              // the same in XCS (zeros defaulted)
  int bidi;                           // "1" in the BIDI field
};

// The defaults for a zero ultimate character, by index.
XcsWChar XCSdefault_ultim(int index);
// Once per process (later calls only replace the callback): sets up the
// converter library's handlers and reads the locale file (not in embedded
// mode). 0, or -1 when the locale file cannot be read.
int XCSinitialize(XcsErrorCallback callback);
// Reads lib/xcs_locale6.2 under the environment root into the locale table
// (shared memory is not in use: process memory). 0, or -1.
int XCSread_locales(int into_shared_memory, int trace);
// The locale record of NAME, or null. In embedded mode the first name asked
// for becomes a synthetic locale, which later names get too (error 28).
const XcsLocale* XCSfind_locale(const char* name);
// The current locale record, or null for the default locale.
const XcsLocale* XCScurrent_locale();
// Initialises, makes NAME (null or empty: the default locale) current and
// refreshes the mode-dependent values. 0, or -1 (an unknown name switches
// to the default locale and gives -1).
int XCSsetlocale(const char* name, XcsErrorCallback callback);
void XCSset_default_locale();
void XCSreset_locale();
// Calls FN for every locale record until it returns non-zero.
void XCSlocale_iterate(int (*fn)(const XcsLocale* locale, void* data), void* data);
// Prints RECORD to standard output.
void XCSdump_locale(const XcsLocale* record);
// The effective multibyte factors (internal, external).
int XCSget_ifactor();
int XCSget_efactor();

// The high-ASCII tolerance: the resource high_ascii_tolerance read once
// ("0" 0, "1" 1, else 1 in Native and 0 in Unicode mode). The setter
// returns the previous value.
int get_high_ascii_tolerance();
int set_high_ascii_tolerance(int value);
// high_ascii_tolerance_strict_mode when the tolerance is on, else 0.
int get_high_ascii_strict();

// ---- Text mode and converter choice -----------------------------------------------------
enum XcsMode : int { XCS_MODE_UNKNOWN = 0, XCS_MODE_NATIVE = 1, XCS_MODE_UNICODE = 2 };
constexpr int XCS_LEVEL_MAX = 6;
// "Unknown", "Native", "Unicode" or "Illegal Value".
const char* XcsModeName(int mode);
// The mode; the first call reads the first line of lib/xcs_mbstore6.2.
int XcsGetMode();
// Sets the mode and returns the previous one; with a current locale the
// effective factors follow (level * 4 + 4 in Unicode mode, else the
// locale's own).
int XcsSetMode(int mode);
int XcsGetLevel();
const char* XcsGetCharsetName();
// Returns the previous name (in a buffer of this layer, valid until the
// next call); a different name clears the cached converter code.
const char* XcsSetCharsetName(const char* name);
const char* XcsGetConverterName();
// The converter code of the locale NAME; an unknown locale reports
// "Unsupported locale defined (%s), default converter selected" and gives 0.
int XcsGetConverterForLocale(const char* name);
// The converter code of the locale named like the character-set name, and
// the converter library's code of the converter name, each cached (an
// unknown name is reported once and cached as 0).
int XcsGetConverter();
int XcsGetConverterNameCode();
// The converter library's code of NAME, -1 when it does not know it.
int XcsConverterCode(const char* name);
// Name and description of converter INDEX; false beyond the converters.
bool XcsConverterInfo(int index, const char** name, const char** description);
// The library's XCS lookup of TEXT with the current converter.
int XcsFindXcs(const char* text);
// Makes the converter name from the character-set name: a "_WIN32" suffix
// is dropped and the rest looked up as a locale, whose character set is
// used when there is one.
void XCSstrip_win32_suffix();
// Test support: back to the state before the first XcsGetMode.
void xcs_mode_reset();

// ---- Code-page table ---------------------------------------------------------------------
struct CodePageInfo {
  unsigned code_page;
  int charset;   // the GDI character set
  int language;  // the language identifier
};
// The row of CODE_PAGE, or null (the last row found is cached).
const CodePageInfo* CodePageInfoFind(unsigned code_page);
// The row's values, or 1 and 0 for a code page not in the table.
int CodePageCharset(unsigned code_page);
int CodePageLanguage(unsigned code_page);
// The same for the converter library's current converter ("CP%u").
int CurrentCodePageCharset();
int CurrentCodePageLanguage();
