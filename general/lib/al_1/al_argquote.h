// One argument of a Windows command line, quoted so that the C runtime's
// argument split and CommandLineToArgvW give it back byte for byte.
//
// The rules: blanks and tabs separate arguments unless inside double
// quotes; a quote inside the text is written \"; backslashes are literal
// unless a quote follows them, so a run of backslashes before a written
// quote (the closing one included) is doubled. An empty argument is "".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

enum ArgQuoteMode : int {
  // Always in quotes (a line whose every argument looks alike).
  ARG_QUOTE_ALWAYS = 0,
  // Bare when nothing in it needs quotes (not empty, no blank, tab, newline,
  // vertical tab or quote), else in quotes.
  ARG_QUOTE_WHEN_NEEDED = 1,
};

// The length ARG takes once quoted, no NUL counted.
std::size_t arg_quoted_length(std::string_view arg, ArgQuoteMode mode);
// Writes ARG quoted to OUT, which has room for arg_quoted_length bytes; no
// NUL is written. Returns the end of what was written.
char* arg_quote_to(std::string_view arg, ArgQuoteMode mode, char* out);
// Appends ARG quoted to OUT.
void arg_quote_append(std::string* out, std::string_view arg, ArgQuoteMode mode);
// The same for UTF-16 text, for a wide process start. Quote text of a
// double-byte code page only once converted: a byte that looks like a
// backslash may be the second half of a character.
void arg_quote_append(std::wstring* out, std::wstring_view arg, ArgQuoteMode mode);
// ARG quoted.
std::string arg_quote(std::string_view arg, ArgQuoteMode mode);
