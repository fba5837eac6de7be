// Bidirectional reordering of XCS text: text of Hebrew and Arabic locales
// is stored in logical order and shown in visual order.
//
// XCSbidi_reverse_xcsmbs reorders a line with a reduced bidirectional
// algorithm over eleven categories and small range tables: explicit levels
// (a right-to-left line, level 1), weak types, neutrals, implicit levels and
// the reversal of runs with mirroring of ( ) < > [ ] { }. Texts longer than
// 8192 characters are cut there. Terminal escape sequences (XCSesc_state)
// and control functions (139..154) stay at level 0, where they are. The
// older reversal (OLD_BIDI) and the plain reversal stay available.
//
// Lengths are byte lengths of the input (negative: up to the NUL; a NUL
// ends the input in any case); OUT must hold that many bytes and the NUL.
// Results are the bytes written to OUT, or -1.
#pragma once

#include "xcs.h"

enum XcsBidiCategory : int {
  XCS_BIDI_L = 0,    // left-to-right strong
  XCS_BIDI_R = 1,    // right-to-left strong
  XCS_BIDI_EN = 2,   // European number
  XCS_BIDI_ES = 3,   // European separator
  XCS_BIDI_ET = 4,   // European terminator
  XCS_BIDI_AN = 5,   // Arabic number
  XCS_BIDI_CS = 6,   // common separator
  XCS_BIDI_B = 7,    // paragraph separator
  XCS_BIDI_SS = 8,   // segment separator
  XCS_BIDI_WS = 9,   // white space
  XCS_BIDI_ON = 10,  // other neutral
};
constexpr int XCS_BIDI_MAX_CHARS = 8192;
constexpr int XCS_BIDI_MAX_LEVEL = 15;
constexpr int XCS_BIDI_STACK_MAX = 32;
constexpr int XCS_REVERSE_MAX_CF = 256;

// The two-letter name of CATEGORY ("L ", "R ", "EN", ...; "??" beyond).
const char* XCSbidi_category_name(int category);

// Chooses the range table: the default table, replaced by the Arabic or
// the Hebrew one when the current locale has its BIDI flag, the internal
// factor is not 4 and the character-set name is of that script. Nothing
// happens in embedded or registry-environment mode.
void XCSbidi_init();
// The category of VALUE in the current table; ON when it is in no range.
int XCSbidi_category(XcsWChar value);

// Reorders S into OUT. The working record comes from memory id MEMORY_ID
// (0 and 1: the base groups) and is freed before the return; without it
// OUT gets S unchanged and the result is -1.
int XCSbidi_reverse_xcsmbs(char* out, const char* s, long memory_id, int length);
// The characters of S in reverse order (an escaped character keeps its
// four bytes). Escape sequences keep their own order and move as units;
// control functions keep their places. More than 256 control functions
// report error 45 and give -1 with OUT holding S unchanged.
int XCSreverse_xcsmbs(char* out, const char* s, int length);
// The older reversal: leading and trailing blanks stay; right-to-left
// characters, control functions, line-drawing characters and escape
// sequences stay where they are; each run of other characters between them
// is reversed, its trailing blanks written after it. At most 8192
// characters.
int XCSreverse_old(char* out, const char* s, int length);

// The escape-sequence recogniser, one value at a time; STATE and COUNT
// (both 0 at the start) are the caller's. 0: not part of a sequence, 1: the
// start of one, 2: inside one.
int XCSesc_state(XcsWChar value, int* state, int* count);

// The mirror list of XCSmirror: pairs separated by ':' ("():{}:[]:<>" by
// default, also for null); "empty" leaves the list empty.
void XCSset_mirror_pairs(const char* text);
// Replaces each single-byte character of S (LENGTH bytes) found in the
// mirror list by its partner.
void XCSmirror(char* s, int length);

// Right-to-left tests. The character-set name tested is the mode's and the
// current locale's.
bool XCSis_hebrew_set();
bool XCSis_arabic_set();
bool XCSlocale_has_bidi();
bool XCSis_rtl_char(XcsWChar value);
bool XCSis_hebrew_letter(XcsWChar value);
bool XCShas_rtl(const char* s, int length);
bool XCShas_rtl_wide(const XcsWChar* w, int count);
bool XCShas_rtl_old(const char* s, int length);

// Trace output of XCS text to standard error: FORMAT (whose escaped
// characters are protected from the formatting) formatted into 1024 bytes;
// mode 1 converts the result to native text, mode 2 writes every character
// readably (escape sequences as "[ESC:...]", controls as '^' and a letter,
// "<%02x>" for 160..255, "CF(%d)", "LDC(%d)", "[KEY:%d]", escaped
// characters as "[%4x]").
void XCSdebug_print(int mode, const char* format, ...) __attribute__((format(printf, 2, 3)));
