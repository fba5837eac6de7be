// Command-line quoting of one argument (see al_argquote.h).
#include "al_argquote.h"

#include <algorithm>

namespace {

// Quotes one argument in two steps that must agree: one measures the result, the other writes
// exactly that many characters. Appending grows the string by the measured length and fills the
// new room, so a changed escape rule has to be changed in both steps.
template <class Char>
bool needs_quotes(std::basic_string_view<Char> arg, ArgQuoteMode mode) {
  if (mode == ARG_QUOTE_ALWAYS || arg.empty()) return true;
  for (Char c : arg)
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '"') return true;
  return false;
}

template <class Char>
std::size_t quoted_length(std::basic_string_view<Char> arg, ArgQuoteMode mode) {
  if (!needs_quotes(arg, mode)) return arg.size();
  // The 2 stands for the enclosing quotes.
  std::size_t n = 2, backslashes = 0;
  for (Char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Pending backslashes are counted once the next character shows whether they double: a\"b
    // takes 1 + 4 + 1 and the enclosing 2, so 8.
    n += c == '"' ? backslashes * 2 + 2 : backslashes + 1;
    backslashes = 0;
  }
  return n + backslashes * 2;
}

template <class Char>
Char* quote_to(std::basic_string_view<Char> arg, ArgQuoteMode mode, Char* out) {
  // Bare arguments keep their backslashes single, since no quote follows them.
  if (!needs_quotes(arg, mode)) return std::copy(arg.begin(), arg.end(), out);
  *out++ = '"';
  std::size_t backslashes = 0;
  for (Char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows: then each one is
    // doubled and the quote itself escaped.
    out = std::fill_n(out, c == '"' ? backslashes * 2 + 1 : backslashes, Char('\\'));
    *out++ = c;
    backslashes = 0;
  }
  // Backslashes before the closing quote are doubled so that they stay
  // backslashes and the quote still closes.
  out = std::fill_n(out, backslashes * 2, Char('\\'));
  *out++ = '"';
  return out;
}

template <class Char>
void quote_append(std::basic_string<Char>* out, std::basic_string_view<Char> arg,
                  ArgQuoteMode mode) {
  // The offset is taken before the resize and data() after it, as growing may move the text. For
  // the same reason ARG must not view OUT's own characters.
  std::size_t at = out->size();
  out->resize(at + quoted_length(arg, mode));
  quote_to(arg, mode, out->data() + at);
}

}  // namespace

std::size_t arg_quoted_length(std::string_view arg, ArgQuoteMode mode) {
  return quoted_length(arg, mode);
}

char* arg_quote_to(std::string_view arg, ArgQuoteMode mode, char* out) {
  return quote_to(arg, mode, out);
}

void arg_quote_append(std::string* out, std::string_view arg, ArgQuoteMode mode) {
  quote_append(out, arg, mode);
}

void arg_quote_append(std::wstring* out, std::wstring_view arg, ArgQuoteMode mode) {
  quote_append(out, arg, mode);
}

std::string arg_quote(std::string_view arg, ArgQuoteMode mode) {
  std::string out;
  quote_append(&out, arg, mode);
  return out;
}
