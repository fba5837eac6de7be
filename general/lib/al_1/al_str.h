// Text helpers of the runtime: the backslash-escape coding of texts, digit
// readers, bounded search, replace and trim, and the tagged record stream.
// Numbers are in al_number.h, paths in al_path.h, file keys, process times
// and the abort hooks in al_system.h.
#pragma once

#include <cstdarg>
#include <cstddef>

// ---- Escapes --------------------------------------------------------------
//
// Decoding: "\b" 8, "\e" 27, "\f" 12, "\n" 10, "\r" 13, "\s" space, "\t" 9,
// "\v" 11 (either case), "\\" backslash, "\^" caret; "\0x" and up to two hex
// digits, "\0" and up to four octal digits (the 0 counted), another digit and
// up to three decimal digits give one byte; a backslash before any other
// character is dropped; "^" and a character gives the character AND 0x1F; a
// four-byte character of the internal character set (0x9B and three bytes)
// is copied whole; a backslash or caret at the end ends the text.

// Decodes SRC into DST (which must hold strlen(SRC) + 1 bytes: decoding never
// lengthens a text) and NUL-terminates it. With KEEP non-zero, "\\" stays two
// characters and a numeric escape of value 0 stays "\0". Returns the number
// of bytes written, the terminator not counted (a decoded NUL byte counts).
int str_unescape(const char* src, char* dst, int keep);
// The same with the destination first.
int str_unescape_to(char* dst, const char* src, int keep);
// The same with the destination first and KEEP 0.
int str_unescape_plain(char* dst, const char* src);

// The byte of the one escape sequence (or plain byte) at *CURSOR, by the
// table above; advances *CURSOR past it. At the end of the text (or a lone
// backslash or caret there) returns 0 and leaves the cursor on the NUL.
int str_unescape_char(const char** cursor);

// Encoding limit: str_escape writes at most this many bytes, NUL included.
constexpr int STR_ESCAPE_MAX = 8192;

// Encodes SRC into DST (STR_ESCAPE_MAX bytes) by MODE = base + option:
// 8 "\b", 9 "\t", 10 "\n", 11 "\v", 12 "\f", 13 "\r", 27 "\e", space "\s"
// (not with option 100), backslash "\\", caret "\^"; other bytes below 32 as
// "^" and the byte plus 64; 127 and the bytes from 128 as a number: base 10
// "\%d", base 8 "\0%o", any other base "\0x%x". Option 200 copies four-byte
// characters whole; option 300 escapes only the bytes 128 to 154 and copies
// the others from 127 up. An item that would not fit is left out, and so is
// everything after it. Returns the number of bytes written, NUL not counted.
int str_escape(const char* src, char* dst, int mode);
// Encodes TEXT with mode 108 into one buffer shared by all callers; the
// result stays valid until the next call.
const char* str_escape_shared(const char* text);

// Digit readers: read up to MAX digits of the base at *CURSOR, advance it
// past them, and return their value (0 when there are none).
int read_dec_digits(const char** cursor, int max);
int read_hex_digits(const char** cursor, int max);
int read_oct_digits(const char** cursor, int max);

// ---- Search, replace, trim -----------------------------------------------

// Copies TEXT into OUT (SIZE bytes) with every occurrence of OLD_PART
// replaced by NEW_PART, cut at SIZE (the last byte then being NUL). An empty
// OLD_PART replaces nothing. Returns the length written.
size_t str_replace_all(const char* text, char* out, size_t size, const char* old_part,
                       const char* new_part);
// The 1-based position of the first occurrence of PART in TEXT; 0 when it
// is absent or PART is empty.
int str_index(const char* text, const char* part);
// The first occurrence of PART that starts within the first LIMIT bytes of
// TEXT and fits within them; TEXT itself for an empty PART; null otherwise.
const char* str_nfind(const char* text, const char* part, size_t limit);
// The length of the first LIMIT bytes of TEXT without trailing blanks
// (spaces and tabs).
size_t str_trimmed_len(const char* text, size_t limit);
// Cut trailing white space (str_rtrim) or trailing spaces only
// (str_rtrim_blanks) in place; return TEXT.
char* str_rtrim(char* text);
char* str_rtrim_blanks(char* text);
// TEXT itself unless it ends in a blank or holds a backslash; otherwise a
// copy in BUFFER (1024 bytes; at most 1023 characters kept) without trailing
// blanks and with backslashes turned into slashes.
const char* str_trim_to_slashes(const char* text, char* buffer);
// In place, every pair of backslashes becomes one; returns TEXT.
char* str_unbackslash_pairs(char* text);
// Formats FORMAT1 with ARGS1 and then FORMAT2 with ARGS2 into BUFFER (SIZE
// bytes, always NUL-terminated when SIZE > 0). Returns the total length, or
// the first part's length when that already fills the buffer, or the
// negative value of a failed part.
int fmt2(char* buffer, size_t size, const char* format1, va_list args1, const char* format2,
         va_list args2);

// ---- Record stream --------------------------------------------------------
//
// A text of records, each a name, ",", the length in decimal, "," and that
// many bytes, ended by the name "<END>" and ",".

// Writes one record at BUFFER: NAME, ",", LENGTH in decimal, ",", then the
// LENGTH bytes of VALUE; with a null NAME writes the end mark "<END>,".
// BUFFER must hold strlen(NAME) + 22 + LENGTH bytes. No terminator is added.
// Returns the position after what was written, where the next record goes.
char* rec_put(const char* name, const void* value, char* buffer, size_t length);
// rec_put of TEXT with its NUL (an empty text as the one NUL byte).
char* rec_put_text(const char* name, const char* text, char* buffer);

// Finds the record NAME (exact, case-sensitive) in the TEXT_LENGTH bytes of
// TEXT, walking from the start. Returns its value bytes and sets *OUT_LENGTH
// to its length; when BUFFER is given the value is copied there (no
// terminator added). Result null and *OUT_LENGTH 0 when the end mark or the
// end of the text comes first, when the first record of that name is empty,
// when a record is malformed or states a length beyond the rest of the text,
// or when the value does not fit BUFFER_SIZE bytes (the last three are
// reported). OUT_LENGTH may be null.
const char* rec_find(const char* name, const char* text, size_t text_length, int* out_length,
                     char* buffer, size_t buffer_size);
// The value of record NAME as text: copied into BUFFER of BUFFER_SIZE bytes
// with a NUL (a value's own trailing NUL counts once). Returns BUFFER, or
// null when the record is missing or empty, or when the value with its NUL
// does not fit (reported: the value is refused, never cut). *OUT_LENGTH
// (when given) gets the text's length.
const char* al_keyval_get(const char* name, const char* text, size_t text_length, char* buffer,
                          size_t buffer_size, int* out_length);

// A process-wide cursor over a record text. Each call reads the next record
// of TEXT (TEXT_LENGTH bytes; the cursor starts at TEXT when it is clear or
// was set on another text): copies its name into NAME (NAME_SIZE bytes, cut
// to fit; NAME may be null), sets *OUT_LENGTH, moves the cursor past the
// value and returns the value's position. At the end mark, at the end of the
// text or at a malformed record the result is null and *OUT_LENGTH 0.
const char* rec_next(const char* text, size_t text_length, char* name, size_t name_size,
                     int* out_length);
// Clears the cursor.
void rec_reset();
