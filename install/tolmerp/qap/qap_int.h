// Internals of qap shared by its sources: the library-wide state, the
// error stack, the log line builder and the text helpers the steps use.
// The line builder and the file parsers are pure functions over texts, so
// that they are tested and fuzzed natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qap.h"

// The entry trace "<name> started" of a step, under the bit 0x2000.
#define QAP_TRACE(ctx, name) QapDebug(QAP_DBG_ENTRY, __FILE__, __LINE__, name " started", ctx)

namespace qap {

constexpr std::size_t kLineMax = 1023;   // filled text and log line limit
constexpr std::size_t kErrTextMax = 1023;  // recorded error texts
constexpr int kMaxLogArgs = 8;
constexpr const char kMask[] = "***********";

// ---- error stack (library-wide)

// Records TEXT for NUMBER (QapSetError): 0, or -1 when memory ran out.
int set_error(int number, const char* text, QapData* ctx);
// The recorded text of NUMBER, or null.
const char* find_error(int number);
int error_count();
void free_errors();

// A failing step: the ERROR line with NUMBER and TEXTS (up to two), the
// recorded TEXT when RECORD is set, ErrorNr. Returns RESULT.
int fail(QapData* ctx, int number, const char* text1, const char* text2 = nullptr,
         bool record = true, int result = -1);

// ---- log lines

// Level word key and default ("ttqap.error" / "ERROR", ...); empty for
// other levels and DEBUG's key is none.
const char* level_key(int level);
const char* level_default(int level);
char level_letter(int level);

// The body of a line after "<prefix> <level word> - ": the message TEXT of
// NUMBER (empty when the key is missing) filled with ARGS. Cut to 1023
// bytes, line breaks as blanks.
std::string fill_line(int number, std::string_view text, const char* const* args, int nargs);
// Replaces every secret in LINE by the mask: the passwords of CTX (when
// given) and every secret registered with add_secret, the longest first,
// also inside a word.
void mask_secrets(std::string& line, const QapData* ctx);
// A secret that is not a field of the context: a password a step was
// handed, or the form the library encoded one into. Kept (library-wide)
// until QapFreeQapData, which wipes them.
void add_secret(std::string_view secret);
void clear_secrets();

// "<date>[<time>(UTC+hh:mm)]" for a zone OFFSET minutes east of UTC.
std::string format_stamp(std::string_view date, std::string_view time, int offset_minutes);
// Fixed stamp and user for the line prefix (tests); null gives back the
// system's.
void set_line_seams(const char* stamp, const char* user);

// ---- message and map files (pure parsers)

// The text of KEY in a message file's contents: the first line whose part
// before the first colon equals KEY. Lines longer than 1023 bytes are read
// as their first 1023 bytes; the rest of such a line is never taken as a
// line of its own. False when missing.
bool find_message(std::string_view file, std::string_view key, std::string* text);

// One entry of the language map.
struct LangEntry {
  std::string key, desc, clan, bclan, field4, field5;
  int field6 = 0;
};
// Parses one map line; false for lines without "=" or with fewer than six
// fields.
bool parse_map_line(std::string_view line, LangEntry* entry);
// Field 5: pairs of hexadecimal digits, each optionally followed by one
// blank, to bytes (a non-hexadecimal digit counts as 0).
std::string decode_hex_pairs(std::string_view text);
// Splits a file's contents into lines (without their line ends), each cut
// to LIMIT bytes, the rest of an overlong line dropped.
template <typename Fn>
void for_each_line(std::string_view file, std::size_t limit, Fn&& fn) {
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t end = file.find('\n', pos);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > limit) line = line.substr(0, limit);
    if (!fn(line)) return;
    pos = end + 1;
  }
}

// The multibyte factor of a locale line's fields (the thirteenth entry of
// the comma list after the name): 1 to 4, anything else 1. False when the
// line is a comment or has no colon; *name gets the locale name.
bool parse_locale_line(std::string_view line, std::string* name, int* factor);

// The message replacement for the host (QapMessageReplace) on a string.
std::string message_replace(std::string_view text, std::string_view t1, std::string_view t2);
// "Ulvar(R)" and the written marks (QapReplaceExtendedChar) on a string;
// ENGLISH_USER: the user's default language is English.
bool replace_extended(std::string& text, std::string_view mark, int character,
                      std::string_view clan, bool english_user);

// ---- files (stdio, both builds)

// The whole file, or false when it cannot be opened (*read_error: a read
// error after opening).
bool read_file(const std::string& path, std::string* out, bool* read_error = nullptr);
bool append_file(const std::string& path, std::string_view text);

// A text field of the record, read within its capacity whether or not
// the host terminated it.
template <std::size_t N>
std::string text_of(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n]) ++n;
  return std::string(field, n);
}

// Copies TEXT into a char[N] field, cut and terminated.
void copy_to(char* dst, std::size_t size, std::string_view text);
template <std::size_t N>
void copy_to(char (&dst)[N], std::string_view text) {
  copy_to(dst, N, text);
}

// ---- text routines used by the other steps

// One whole decimal integer in the int32 range: an optional sign ("-", and
// "+" only when PLUS is set) and 1 to 10 digits, nothing else around them.
// False, *VALUE untouched, for anything else.
bool parse_decimal(std::string_view text, bool plus, int32_t* value);
// A and B equal when ASCII letters are compared without their case.
bool equal_nocase(std::string_view a, std::string_view b);

void trim_blanks(char* text);
void trim_trailing_blanks(char* text);
void trim_trailing_char(char* text, char c);
void cut_at_newline(char* text);
// Copies TEXT into OUT (13 bytes): blanks as "_", filled with "_" to 12.
void pad_with_underscores(const char* text, char* out);
// Splits at "_" and blanks into three newly allocated parts (freed with
// free_parts).
void split_underscore_parts(const char* text, char** p1, char** p2, char** p3);
// Splits at "," into newly allocated parts; an empty text gives 2 and none.
int split_comma_list(const char* text, char*** parts);
void free_parts(char** parts, int count);
// Splits PATH at its last separator (REMOTE: "/", else "\"), after turning
// the other separator into it; DIR and LAST hold 500 bytes.
int split_path_last(char* path, bool remote, char* dir, char* last);

// The default scrambler key (the setting QAP_SCRAMBLE_KEY when it holds 1
// to 20 ASCII letters, else the built-in one).
std::string default_scramble_key();

// Environment value (the process block on Windows), false when unset.
bool get_env(const char* name, std::string* value);

// ---- log files and the library-wide setup directory

std::string client_log_path(const QapData* ctx, bool open);
std::string server_log_path(const QapData* ctx, bool open);
const std::string& setup_dir();
// The message file lookup with its language fallback (QapMessageRead
// without ErrorNr side effects): true and the text when found.
bool message_lookup(const QapData* ctx, const std::string& key, std::string* text, int* error);

}  // namespace qap
