// The automation server's call text, return-call parser, trace lines and
// time-out conversions.
#include "qv_autocall.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace {

// Turns automation arguments into the text of a function call, and reads a returned call's text
// back into the arguments that were passed by reference. Both directions first follow a
// by-reference chain to the value at its end, so the conversion is chosen by that value's type and
// not by the wrapper's. Building converts argument by argument through qvAutoValueToText, parsing
// through qvAutoTextToValue. Nothing is kept between calls; the results live in the returned text
// or in the caller's values. The trace and time-out helpers at the end stand apart from this path.
constexpr char16_t kQuote = u'"';

std::u16string ascii(const char* text, std::size_t n) {
  std::u16string out;
  out.reserve(n);
  // Going through unsigned char keeps a byte above 0x7F from being sign-extended into 0xFFxx.
  for (std::size_t i = 0; i < n; ++i) out += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  return out;
}

std::u16string decimal(std::int64_t value) {
  // The longest 64-bit value takes 20 characters, so to_chars cannot run out of room and its error
  // code is not looked at.
  char buffer[32];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ascii(buffer, static_cast<std::size_t>(r.ptr - buffer));
}

// printf's "%.Ng" in the C locale, whatever the process's locale is.
std::u16string general(double value, int precision) {
  // Room for a sign, the 7 or 14 digits the callers ask for, a point and an exponent. With 7
  // digits, 0.5 gives "0.5" and 12345678 gives "1.234568e+07".
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                         precision);
  return ascii(buffer, static_cast<std::size_t>(r.ptr - buffer));
}

// The value a by-reference chain ends at, or null past the nesting bound.
const QvAutoValue* target(const QvAutoValue& v) {
  const QvAutoValue* p = &v;
  for (int depth = 0; p && p->type == QvAutoType::kVariant; ++depth) {
    // Four wrappers are followed and a fifth gives null, which also ends a cycle. A wrapper
    // without an inner value leaves the loop with null as well.
    if (depth >= kQvAutoMaxNesting) return nullptr;
    p = p->inner;
  }
  return p;
}

// Casting const away is allowed because the caller's value came in non-const. V must not be null
// here.
QvAutoValue* target(QvAutoValue* v) {
  return const_cast<QvAutoValue*>(target(static_cast<const QvAutoValue&>(*v)));
}

// The leading decimal number of TEXT (blanks, a sign, digits), clamped into
// the signed 32-bit range; 0 without digits.
std::int64_t leadingInteger(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  std::int64_t value = 0;
  constexpr std::int64_t kBound = std::int64_t{1} << 32;  // beyond either end of the range
  // Once the value reaches the bound, further digits are skipped without being added, so it cannot
  // overflow 64 bits and still lies outside the 32-bit range: "99999999999" stops at 9999999999
  // and is clamped to 2147483647.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    if (value < kBound) value = value * 10 + (text[i] - u'0');
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return value;
}

// The leading floating-point number of TEXT; 0 without one.
double leadingReal(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  std::string narrow;
  // from_chars does not accept a leading plus, so it is dropped here.
  if (i < text.size() && text[i] == u'+') ++i;
  // Only the characters a number can hold; the parse takes its longest
  // leading number of them.
  for (; i < text.size() && narrow.size() < 400; ++i) {
    const char16_t c = text[i];
    if (c > 0x7F) break;
    const char a = static_cast<char>(c);
    if (!((a >= '0' && a <= '9') || a == '.' || a == '-' || a == '+' || a == 'e' || a == 'E' ||
          a == 'i' || a == 'n' || a == 'f' || a == 'a' || a == 't' || a == 'y' || a == 'I' ||
          a == 'N' || a == 'F' || a == 'A' || a == 'T' || a == 'Y'))
      break;
    narrow += a;
  }
  double value = 0;
  auto r = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the parse's usual answers.
    const bool negative = !narrow.empty() && narrow[0] == '-';
    std::size_t e = narrow.find_first_of("eE");
    // from_chars leaves the value untouched when out of range, so the exponent's sign picks the
    // answer: "1e-999" gives 0, "1e999" infinity and "-1e999" minus infinity.
    const bool tiny = e != std::string::npos && e + 1 < narrow.size() && narrow[e + 1] == '-';
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    if (negative) value = -value;
  } else if (r.ec != std::errc()) {
    value = 0;
  }
  return value;
}

}  // namespace

std::u16string qvAutoValueToText(const QvAutoValue& v) {
  const QvAutoValue* t = target(v);
  // A broken or too deep chain gives empty text, just as an unknown type does; in a built call the
  // argument still keeps its place between the commas.
  if (!t) return {};
  switch (t->type) {
    case QvAutoType::kInt8:
      return decimal(static_cast<std::int8_t>(t->integer));
    case QvAutoType::kUInt8:
      return decimal(static_cast<std::uint8_t>(t->integer));
    case QvAutoType::kInt16:
      return decimal(static_cast<std::int16_t>(t->integer));
    case QvAutoType::kUInt16:
      return decimal(static_cast<std::uint16_t>(t->integer));
    case QvAutoType::kInt32:
    case QvAutoType::kUInt32:
      // An unsigned 4294967295 is therefore written as -1, and qvAutoTextToValue turns -1 back
      // into 4294967295.
      return decimal(static_cast<std::int32_t>(static_cast<std::uint32_t>(t->integer)));
    case QvAutoType::kFloat32:
      return general(static_cast<float>(t->real), 7);
    case QvAutoType::kFloat64:
      return general(t->real, 14);
    case QvAutoType::kText: {
      std::u16string out;
      // Two more for the outer quotes; inner quotes can still make it grow. The text a"b comes out
      // as "a""b".
      out.reserve(t->text.size() + 2);
      out += kQuote;
      for (char16_t c : t->text) {
        if (c == kQuote) out += kQuote;
        out += c;
      }
      out += kQuote;
      return out;
    }
    default:
      return {};
  }
}

// The name f with the integer 5 and the text x gives f(5,"x"). A null array gives f() whatever the
// count says.
std::u16string qvAutoBuildCall(std::u16string_view name, const QvAutoValue* args,
                               std::size_t count) {
  std::u16string out(name);
  out += u'(';
  for (std::size_t i = 0; args && i < count; ++i) {
    if (i) out += u',';
    out += qvAutoValueToText(args[i]);
  }
  out += u')';
  return out;
}

// Small integers keep the low bits of the clamped number, so "300" stored into a kUInt8 becomes
// 44. Text without digits stores 0 and still counts as written.
void qvAutoTextToValue(std::u16string_view text, QvAutoValue* v) {
  QvAutoValue* t = v ? target(v) : nullptr;
  if (!t) return;
  switch (t->type) {
    case QvAutoType::kInt8:
      t->integer = static_cast<std::int8_t>(leadingInteger(text));
      break;
    case QvAutoType::kUInt8:
      t->integer = static_cast<std::uint8_t>(leadingInteger(text));
      break;
    case QvAutoType::kInt16:
      t->integer = static_cast<std::int16_t>(leadingInteger(text));
      break;
    case QvAutoType::kUInt16:
      t->integer = static_cast<std::uint16_t>(leadingInteger(text));
      break;
    case QvAutoType::kInt32:
      t->integer = static_cast<std::int32_t>(leadingInteger(text));
      break;
    case QvAutoType::kUInt32:
      t->integer = static_cast<std::uint32_t>(static_cast<std::int32_t>(leadingInteger(text)));
      break;
    case QvAutoType::kFloat32:
      t->real = static_cast<float>(leadingReal(text));
      break;
    case QvAutoType::kFloat64:
      t->real = leadingReal(text);
      break;
    case QvAutoType::kText:
      t->text.assign(text.data(), text.size());
      break;
    default:
      return;
  }
  // The value at the end of the chain and the outer argument are both marked, so a caller can test
  // its own array element without following the chain.
  t->written = true;
  v->written = true;
}

std::size_t qvAutoParseReturnCall(std::u16string_view text, QvAutoValue* args, std::size_t count) {
  std::size_t at = text.find(u'(');
  if (at == std::u16string_view::npos) return 0;
  ++at;
  std::size_t read = 0;
  for (std::size_t i = 0; args && i < count; ++i) {
    if (at >= text.size() || text[at] == u')') break;
    std::u16string argument;
    // Commas and brackets inside quotes belong to the argument, so "a,b" is read as one.
    if (text[at] == kQuote) {
      // Up to the next single quote; a doubled one stands for one.
      std::size_t p = at + 1;
      bool closed = false;
      while (p < text.size()) {
        if (text[p] == kQuote) {
          if (p + 1 < text.size() && text[p + 1] == kQuote) {
            argument += kQuote;
            p += 2;
            continue;
          }
          closed = true;
          break;
        }
        argument += text[p++];
      }
      if (!closed) break;
      at = p + 1;  // behind the closing quote
    } else {
      // The comma is looked for first, so a bracket ends just the last argument. In f(1,2) the
      // comma ends "1" and, with no comma left, the bracket ends "2". Nothing between two commas
      // is an empty argument, which stores 0 into an integer.
      std::size_t end = text.find(u',', at);
      if (end == std::u16string_view::npos) end = text.find(u')', at);
      if (end == std::u16string_view::npos) break;
      argument.assign(text.substr(at, end - at));
      at = end;
    }
    // Arguments passed by value are read and counted too, which keeps text and array in step.
    if (args[i].byRef) qvAutoTextToValue(argument, &args[i]);
    ++read;
    // A closing bracket is not skipped, so the next round stops on it.
    if (at < text.size() && text[at] == u',') ++at;
  }
  return read;
}

// ---- Trace lines ----------------------------------------------------------------------------

std::u16string qvAutoTraceCut(std::u16string_view text) {
  // 193 is the length of a cut text with its dots, so cutting never makes a text longer.
  if (text.size() <= 193) return std::u16string(text);
  std::size_t keep = 190;
  // A high surrogate in the last kept place would lose its other half.
  if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
  std::u16string out(text.substr(0, keep));
  out += u"...";
  return out;
}

std::string qvAutoTraceCallLine(std::string_view library, std::string_view call) {
  std::string out = "** Automation Call ParseExecFunction(";
  out.append(library).append(", ").append(call).append(")\n");
  return out;
}

std::string qvAutoTraceReturnLine(std::string_view library, std::string_view returnCall,
                                  int result) {
  std::string out = "** ParseExecFunction(";
  out.append(library).append(", ").append(returnCall).append(") returns ");
  out += std::to_string(result);
  out += '\n';
  return out;
}

const char kQvAutoTraceNoBridge[] =
    "ParseExecFunction returns OLE_ERROR_FATAL: no call made because m_pWidget is NULL\n";
const char kQvAutoTraceBridgeGone[] =
    "ParseExecFunction returns OLE_ERROR_FATAL: m_pWidget is NULL after call\n";

// ---- Time-out -------------------------------------------------------------------------------

std::int32_t qvAutoTimeoutFromSeconds(std::int32_t seconds) {
  if (seconds == 0) return kQvAutoUnlimited;
  // Multiplying in 64 bits keeps the product exact: 3000000 seconds give 3000000000 ms, which is
  // then clamped to 2147483647.
  const std::int64_t ms = static_cast<std::int64_t>(seconds) * 1000;
  if (ms > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (ms < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(ms);
}

std::int32_t qvAutoTimeoutToSeconds(std::int32_t milliseconds) {
  // The division drops the remainder, so a clamped 2147483647 reads back as 2147483 seconds and
  // not as the larger number that was put.
  return milliseconds == kQvAutoUnlimited ? 0 : milliseconds / 1000;
}
