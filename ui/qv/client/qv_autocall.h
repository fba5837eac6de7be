// The automation server's text side, portable: the call text built from an
// automation client's arguments, the server's return call parsed back into
// the by-reference arguments, the trace lines of a call and the time-out
// property's conversions.
//
// Arguments come as QvAutoValue records, a small stand-in for the
// automation VARIANT that holds only what the call text knows; the Windows
// part converts VARIANTs to and from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class QvAutoType {
  kOther,    // any type the call text does not know: empty text, never written
  kInt8,     // the four small integers: their decimal value
  kUInt8,
  kInt16,
  kUInt16,
  kInt32,    // 32-bit integers: decimal of the value taken as signed
  kUInt32,
  kFloat32,  // "%.7g"
  kFloat64,  // "%.14g"
  kText,     // quoted, inner quotes doubled
  kVariant,  // a by-reference VARIANT: the text of the value it holds
};

struct QvAutoValue {
  QvAutoType type = QvAutoType::kOther;
  bool byRef = false;      // passed by reference: the return call writes it back
  std::int64_t integer = 0;  // the integer types, in their own range
  double real = 0;           // the two float types
  std::u16string text;       // kText; may hold NULs
  QvAutoValue* inner = nullptr;  // kVariant: the value it refers to
  bool written = false;          // set when the return call stored a value here
};

// Nested by-reference VARIANTs are followed this deep at most (automation
// allows one level; a chain or a cycle of references ends here): deeper
// ones count as kOther.
constexpr int kQvAutoMaxNesting = 4;

// The text of one argument (VariantToText).
std::u16string qvAutoValueToText(const QvAutoValue& v);
// NAME "(" the arguments' texts separated by "," ")"; no arguments (or no
// array) gives NAME "()".
std::u16string qvAutoBuildCall(std::u16string_view name, const QvAutoValue* args,
                               std::size_t count);
// Stores TEXT into a by-reference value as its type reads it
// (TextToVariant): integers take the leading decimal number (clamped into
// the 32-bit range, then taken in the element's width), floats the leading
// floating-point number, texts the whole text (replacing the old one), a
// by-reference VARIANT converts into the value it holds. Others are left
// alone. Sets v->written when something was stored.
void qvAutoTextToValue(std::u16string_view text, QvAutoValue* v);
// Parses the server's return call into ARGS: behind the first "(", one
// argument per element in order; a quoted one ends at the next single
// quote (doubled quotes stand for one), any other before the next "," or,
// without one, before the next ")". By-reference elements receive their
// argument. A quoted argument without its closing quote, or an unquoted one
// with neither "," nor ")" behind it, stops the parsing; so do ")" and the
// end of the text. Returns the number of arguments read.
std::size_t qvAutoParseReturnCall(std::u16string_view text, QvAutoValue* args, std::size_t count);

// ---- Trace lines ----------------------------------------------------------------------------

// A call or return-call text for the trace: longer than 193 characters,
// cut to 190 followed by "..." (never between the halves of a surrogate
// pair: then 189).
std::u16string qvAutoTraceCut(std::u16string_view text);
// "** Automation Call ParseExecFunction(LIB, CALL)\n" and
// "** ParseExecFunction(LIB, RETURNCALL) returns N\n": LIB and the texts
// as given (already cut and converted by the caller); no format is read
// from them.
std::string qvAutoTraceCallLine(std::string_view library, std::string_view call);
std::string qvAutoTraceReturnLine(std::string_view library, std::string_view returnCall,
                                  int result);
extern const char kQvAutoTraceNoBridge[];     // no call made: no bridge object
extern const char kQvAutoTraceBridgeGone[];   // the bridge object went during the call

// ---- Results and time-out -------------------------------------------------------------------

constexpr int kQvAutoTimedOut = -10;
constexpr int kQvAutoFatal = -11;
constexpr std::int32_t kQvAutoUnlimited = -1;

// The Timeout put: 0 is unlimited, N seconds N x 1000 ms clamped into the
// signed 32-bit range (never wrapping; never -1 either, which means
// unlimited).
std::int32_t qvAutoTimeoutFromSeconds(std::int32_t seconds);
// The Timeout get: 0 when unlimited, else the milliseconds / 1000.
std::int32_t qvAutoTimeoutToSeconds(std::int32_t milliseconds);
