// Number and amount masks (see dateconv.h).
#include <cstring>
#include <string>

#include "al_maskchars.h"
#include "al_user.h"
#include "dateconv.h"
#include "dateconv_int.h"

namespace {

bool is_sign(char c) { return c == '+' || c == '-'; }
// Positions counted for a mask's size. Parentheses take a place in the output but are not counted
// here.
bool is_digit_position(char c) { return c == '9' || c == 'Z' || is_sign(c); }
// Positions that can show the pending sign once the digits have run out. A 9 is not among them,
// since it writes '0' instead.
bool is_float_position(char c) { return c == 'Z' || is_sign(c) || c == '(' || c == ')'; }
bool is_separator(char c) { return c == '.' || c == ',' || c == 'D' || c == 'T'; }

// MASK with each C expanded into three digit positions, or four with the
// runtime's four-digit setting.
std::string expand(const char* mask) {
  std::string out;
  const char* c_digits = company_four_digits > 0 ? "9999" : "999";
  for (const char* p = mask; *p; ++p) {
    if (*p == 'C')
      out += c_digits;
    else
      out += *p;
  }
  return out;
}

// A zero in the runtime's setting means that none is set; '!' then stands in.
char overflow_character() {
  return number_mask_characters.overflow ? number_mask_characters.overflow : '!';
}

// The separator a mask character stands for: the given one, else (D, T)
// the runtime's, else the letter; '.' and ',' stay as written without one.
char separator(char c, bool decimal_side, char decimal, char thousands) {
  switch (c) {
    case 'D':
      return decimal ? decimal : number_mask_characters.decimal ? number_mask_characters.decimal : 'D';
    case 'T':
      return thousands ? thousands
                       : number_mask_characters.thousands ? number_mask_characters.thousands : 'T';
    default: {
      // A '.' or ',' is judged by the side of the decimal point it stands on, not by the character
      // itself: with ',' for decimals and '.' for thousands, 1234.5 by "9.999V,99" becomes
      // "1.234,50".
      char given = decimal_side ? decimal : thousands;
      return given ? given : c;
    }
  }
}

// Writes COUNT overflow characters (as far as SIZE allows).
const char* refuse(char* out, size_t size, size_t count) {
  // The result is null on every path, so a caller can return it directly as its own refusal.
  if (!out || size == 0) return nullptr;
  // One byte stays reserved for the terminator: a buffer of 2 gets one character even when four
  // are asked for.
  if (count >= size) count = size - 1;
  std::memset(out, overflow_character(), count);
  out[count] = '\0';
  return nullptr;
}

// The mask of an amount mask: "%A..." from the format table, "%...@m@"
// inline, else the text itself. False when the lookup fails.
bool amount_mask(const char* mask, int company, std::string* out) {
  DateconvReference ref;
  if (dateconv_parse_reference(mask, 'A', 3, &ref)) {
    // A text that begins with "%A" but has a malformed rest counts as a failed lookup. It does not
    // fall through to the inline or plain forms below.
    if (!ref.valid) return false;
    char code[AL_FORMAT_FIELD_MAX], format[AL_FORMAT_FIELD_MAX];
    // The currency line's field 1 is its mask; the digit picks another.
    int field = ref.digit >= 0 ? ref.digit : 1;
    // An empty key goes in as null, which asks for the company's default currency.
    if (get_currency_format(company, field, ref.key[0] ? ref.key : nullptr, code, format) != 0)
      return false;
    *out = format;
    return true;
  }
  if (mask[0] == '%') {
    const char* open = std::strchr(mask, '@');
    if (!open) {
      *out = mask;
      return true;
    }
    const char* close = std::strchr(open + 1, '@');
    if (!close) return false;
    // Takes only what stands between the two '@': "%x@ZZ9V9@" gives "ZZ9V9". Anything after the
    // second one is dropped.
    out->assign(open + 1, close);
    return true;
  }
  *out = mask;
  return true;
}

// Counts the digit positions on each side of the first V, then takes off one sign at an end.
// "ZZ9V99-" first counts 3 and 3, and the trailing sign brings the decimals down to 2.
int mask_digits(const std::string& m, int* integer_digits, int* decimals) {
  size_t start = 0;
  while (start < m.size() && m[start] == ' ') ++start;
  int in = 0, dec = 0;
  bool after_v = false;
  for (size_t i = start; i < m.size(); ++i) {
    if (m[i] == 'V' && !after_v)
      after_v = true;
    else if (is_digit_position(m[i]))
      ++(after_v ? dec : in);
  }
  // The size check keeps an empty or all-blank mask from being read at its ends. Only one sign is
  // taken off, the trailing one first.
  if (m.size() > start && is_sign(m.back())) {
    // A trailing sign is no digit, in the part where it stands.
    --(after_v ? dec : in);
  } else if (m.size() > start && is_sign(m[start])) {
    --in;
  }
  *integer_digits = in;
  *decimals = dec;
  return in + dec;
}

}  // namespace

int number_mask_digits(const char* mask, int* integer_digits, int* decimals) {
  *integer_digits = *decimals = 0;
  if (!mask) return 0;
  return mask_digits(expand(mask), integer_digits, decimals);
}

int amount_mask_digits(const char* mask, int* integer_digits, int* decimals, int company) {
  *integer_digits = *decimals = 0;
  // Both counts are already 0 at this point, so a failed lookup leaves them defined.
  std::string m;
  if (!mask || !amount_mask(mask, company, &m)) return 0;
  return number_mask_digits(m.c_str(), integer_digits, decimals);
}

int number_mask_width(const char* mask) {
  if (!mask) return 0;
  std::string m = expand(mask);
  return static_cast<int>(m.size()) - (m.find('V') != std::string::npos ? 1 : 0);
}

// Splits the value into sign, integer digits and decimals, and the mask at its decimal point. The
// decimal part is filled from left to right and the integer part from right to left; the joined
// text is then checked for lost digits or a lost sign.
const char* number_format_by_mask(const char* value, const char* mask, char* out,
                                  size_t out_size, char decimal, char thousands) {
  if (!out || out_size == 0) return nullptr;
  out[0] = '\0';
  if (!value || !mask) return refuse(out, out_size, 1);
  std::string m = expand(mask);
  char fill = ' ';
  // The leading '*' takes no place in the output: 5 by "*ZZ9" gives "**5", three characters.
  if (!m.empty() && m[0] == '*') {
    fill = '*';
    m.erase(0, 1);
  }

  // The value: its sign, integer digits and decimals.
  const char* v = value;
  while (*v == ' ' || *v == '0') ++v;
  bool negative = false;
  std::string kept;
  for (; *v; ++v) {
    if (*v == '-') {
      negative = true;
    } else if (*v == ' ') {
      // Blanks before the first kept character are skipped; a later one ends the value, so "  7
      // 8" is read as 7.
      if (!kept.empty()) break;
    } else {
      kept += *v;
    }
  }
  std::string int_digits, dec_digits;
  bool point = false;
  for (char c : kept) {
    if ((c == '.' || c == ',') && !point)
      point = true;
    else if (c >= '0' && c <= '9')
      (point ? dec_digits : int_digits) += c;
    else
      return refuse(out, out_size, 1);
  }
  while (!dec_digits.empty() && dec_digits.back() == '0') dec_digits.pop_back();

  // The mask's integer and decimal parts.
  size_t split = m.size(), dec_begin = m.size();
  bool seen_digit = false;
  for (size_t i = 0; i < m.size(); ++i) {
    char c = m[i];
    if (c == 'V') {
      split = i, dec_begin = i + 1;
      break;
    }
    // Without a V, a closing parenthesis or a sign after a digit position starts the second part:
    // "ZZ9-" splits into "ZZ9" and "-". A leading sign stays in the integer part.
    if (c == ')' || (is_sign(c) && seen_digit)) {
      split = dec_begin = i;
      break;
    }
    if (c == '9' || c == 'Z') seen_digit = true;
  }
  std::string int_part = m.substr(0, split);
  std::string dec_part = m.substr(dec_begin);
  bool ends_with_sign = !m.empty() && is_sign(m.back());
  bool parens = m.find('(') != std::string::npos || m.find(')') != std::string::npos;
  bool plus = m.find('+') != std::string::npos;
  int positions = 0;
  for (char c : dec_part)
    if (is_digit_position(c)) ++positions;
  // A trailing sign is no place for a decimal, so "ZZ9V99-" has room for two, not three.
  if (ends_with_sign && positions > 0 && !dec_part.empty() && dec_part.back() == m.back())
    --positions;
  // Surplus decimals are cut off, not rounded: 1.256 with two places keeps 25.
  if (dec_digits.size() > static_cast<size_t>(positions)) dec_digits.resize(static_cast<size_t>(positions));

  // The pending sign, shown once by the first free sign position.
  char pending = negative ? (parens ? ')' : '-') : (plus ? '+' : ' ');
  bool sign_pending = true;
  // Gives the pending sign on the first call and the fill on later ones. A blank sign turns into
  // '*' under star fill, so that no gap appears.
  auto show_pending = [&]() {
    if (!sign_pending) return fill;
    sign_pending = false;
    return pending == ' ' && fill == '*' ? '*' : pending;
  };

  // This part must come first: a trailing sign position uses up the pending sign here, and the
  // integer part then shows only the fill. That is how -5 by "ZZ9-" becomes "  5-".
  std::string dec_out;
  size_t di = 0;
  for (size_t i = 0; i < dec_part.size(); ++i) {
    char c = dec_part[i];
    if (c == 'V') continue;
    bool digit_left = di < dec_digits.size();
    if (c == '9') {
      dec_out += digit_left ? dec_digits[di++] : '0';
    } else if (is_float_position(c)) {
      if (digit_left && c != '(' && c != ')')
        dec_out += dec_digits[di++];
      else if (c == 'Z' && !ends_with_sign)
        dec_out += fill;
      else
        dec_out += show_pending();
    } else if (is_separator(c)) {
      // A separator stays while a decimal is left or a later 9 will write a '0'.
      bool nine_after = dec_part.find('9', i + 1) != std::string::npos;
      if (digit_left || nine_after)
        dec_out += separator(c, true, decimal, thousands);
      else if (!ends_with_sign)
        dec_out += fill;
      else
        dec_out += show_pending();
    } else {
      dec_out += c;
    }
  }

  // The closing parenthesis was the pending sign so far; the integer part needs the opening one.
  // It lands directly before the digits, so -5 by "(ZZ9)" gives "  (5)".
  if (negative && parens) {
    pending = '(';
    sign_pending = true;
  }
  std::string int_out(int_part.size(), ' ');
  size_t left = int_digits.size();
  for (size_t j = int_part.size(); j-- > 0;) {
    char c = int_part[j];
    if (c == '9') {
      int_out[j] = left ? int_digits[--left] : '0';
    } else if (is_float_position(c)) {
      int_out[j] = left ? int_digits[--left] : show_pending();
    } else if (is_separator(c)) {
      // Without a 9 the search yields the largest size value, so the test is false. A separator
      // with no digit or 9 to its left gives up its place to the sign: -567 by "Z.ZZZ.ZZ9" has the
      // minus where the second '.' stands.
      bool nine_before = int_part.find('9') < j;
      int_out[j] = left || nine_before ? separator(c, false, decimal, thousands) : show_pending();
    } else {
      int_out[j] = c;
    }
  }

  std::string result = int_out + dec_out;
  bool overflow = false;
  // Digits without a position count as lost only when they are not zero. Zeros can remain after a
  // minus, because only those before it were skipped.
  for (size_t i = 0; i < left; ++i)
    if (int_digits[i] != '0') overflow = true;
  // A negative value must not come out looking positive: -5 by "9" has no place for the minus and
  // is refused.
  if (negative) {
    if (parens)
      overflow |= result.find('(') == std::string::npos || result.find(')') == std::string::npos;
    else
      overflow |= result.find('-') == std::string::npos;
  }
  if (overflow || result.size() >= out_size) return refuse(out, out_size, result.size());
  std::memcpy(out, result.c_str(), result.size() + 1);
  return out;
}
