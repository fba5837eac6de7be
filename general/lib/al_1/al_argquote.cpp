// Command-line quoting of one argument (see al_argquote.h).
#include "al_argquote.h"

#include <cstring>

namespace {

bool needs_quotes(std::string_view arg, ArgQuoteMode mode) {
  return mode == ARG_QUOTE_ALWAYS || arg.empty() ||
         arg.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

}  // namespace

std::size_t arg_quoted_length(std::string_view arg, ArgQuoteMode mode) {
  if (!needs_quotes(arg, mode)) return arg.size();
  std::size_t n = 2, backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    n += c == '"' ? backslashes * 2 + 2 : backslashes + 1;
    backslashes = 0;
  }
  return n + backslashes * 2;
}

char* arg_quote_to(std::string_view arg, ArgQuoteMode mode, char* out) {
  if (!needs_quotes(arg, mode)) {
    if (!arg.empty()) std::memcpy(out, arg.data(), arg.size());
    return out + arg.size();
  }
  *out++ = '"';
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows: then each one is
    // doubled and the quote itself escaped.
    std::size_t copies = c == '"' ? backslashes * 2 + 1 : backslashes;
    std::memset(out, '\\', copies);
    out += copies;
    *out++ = c;
    backslashes = 0;
  }
  // Backslashes before the closing quote are doubled so that they stay
  // backslashes and the quote still closes.
  std::memset(out, '\\', backslashes * 2);
  out += backslashes * 2;
  *out++ = '"';
  return out;
}

void arg_quote_append(std::string* out, std::string_view arg, ArgQuoteMode mode) {
  std::size_t at = out->size();
  out->resize(at + arg_quoted_length(arg, mode));
  arg_quote_to(arg, mode, out->data() + at);
}

std::string arg_quote(std::string_view arg, ArgQuoteMode mode) {
  std::string out;
  arg_quote_append(&out, arg, mode);
  return out;
}
