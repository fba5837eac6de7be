// Mbxlate: the character-set converter library.
//
// It converts text between XCS (the runtime's internal multibyte set, in
// either text mode), UTF-8, UTF-16, UTF-32 and the native code pages (the
// ISO 8859 parts and the Windows code pages, named "ISO8859<part>" and
// "CP<number>"), and answers questions about its converters. The win32
// build ships it as Mbxlate.dll, whose 77 exports are the functions of
// MBXLATE_FUNCTIONS below; the runtime loads it by name and binds them
// (logic/lib/mb/mbxlate.h). The native build links the same code
// statically, in namespace mbxlate.
//
// XCS encoding
// ------------
// A byte 1..127 is ASCII; 155 (0x9B) starts an escaped character of four
// bytes (0x9B and three non-zero bytes); every other byte is a character of
// its own. How characters become bytes depends on the text mode, which the
// library asks of the UTF-T mode handler (none installed: Native mode).
//
// Unicode mode. A code point below 0x80 is its byte. Every other code point
// of the basic plane is escaped:
//   byte 1 = 0xBC + (cp >> 14), byte 2 = 0x80 + ((cp >> 7) & 0x7F),
//   byte 3 = 0x80 + (cp & 0x7F)
// so U+00E9 is 9B BC 81 E9, U+200E is 9B BC C0 8E and U+FFF8, the highest
// character, is 9B BF FF F8. An escape whose first byte is above 0xBB always
// has second and third bytes of 0x80 or more. Single bytes 0x80..0xFF other
// than 0x9B are read as the ISO 8859-1 character of that value (text written
// by a high-ASCII tolerant producer). Code points beyond U+FFFF and the
// surrogates have no XCS form: they become U+FFFD and count as replaced.
//
// Native mode. XCS holds the characters of the XCS converter (the current
// converter unless "follow current converter" is off). A native byte below
// 0x80 and a native single byte 0x9C..0xFF is the same XCS byte; every other
// native character is escaped, its first byte naming a set:
//
//   set   what                                         bytes 2 and 3
//   0x20  single bytes 0x80..0x9B of any code page     0x21, the byte
//   0x21  JIS X 0208 (CP932 double bytes)              row, cell: 0x21..0x7E
//   0x22  other CP932 double bytes (vendor extensions) lead, trail
//   0x23  JIS X 0201 katakana (CP932 single bytes)     0x21, 0xA1..0xDF
//   0x25  EUC-form double bytes of CP936 and CP949     lead, trail: 0xA1..0xFE
//   0x26  other CP936/CP949 double bytes, CP1361       lead, trail
//   0x27  Big5 (CP950)                                 lead 0xA1..0xF9,
//                                                      trail 0x40..0xFE
//   0x28  other CP950 double bytes                     lead, trail
//   0x30  the ISO 8859-8 letters (alef..tav), read in  0x21, 0xE0..0xFA
//         any native text; the Hebrew code pages
//         write them as single bytes
//
// A set that the XCS converter does not use, and an escape of Unicode form
// (first byte 0xBC..0xBF) other than the highest character, have no native
// meaning: they count as replaced. The highest character 9B BF FF F8 stands
// for U+FFF8 in both modes.
//
// Conversion contract
// -------------------
// result = Mbxlate<From>To<To>(input, output, control record). Lengths and
// capacities count bytes, except on the UTF-16 side of the "Utf16" forms,
// where they count 16-bit units (the "Utf16Bytes" forms carry UTF-16 as
// little-endian bytes and count bytes). An input length of -1 means "up to
// the terminating NUL". After the call the capacity field holds the units
// produced; a NUL is written behind them when room is left (never counted).
// Results:
//   >= 0  the number of units produced;
//   -1    bad arguments or malformed input (the output holds what was
//         converted before the fault);
//   -2    the output is too small: it holds the whole characters that fit;
//   -3    the whole input was converted but at least one character had no
//         equivalent in the target and was replaced (U+FFFD in Unicode
//         targets and Unicode-mode XCS, '?' otherwise); the conversion error
//         handler, when installed, hears of each.
// Consumed and converted tell how far the input was taken in every case. A
// character limit ends the conversion early without counting as a failure.
#pragma once

#include <cstdint>

extern "C" {

// Flags of the control record.
enum : unsigned {
  MBXLATE_STOP_AT_NUL = 0x04,    // a NUL unit ends the input
  MBXLATE_MODIFIED_UTF8 = 0x40,  // UTF-8 side: NUL as C0 80, supplementary
                                 // characters as two three-byte surrogates
};

// The conversion control record, fields in this order.
struct MbxlateControl {
  int input_length;  // units of input; -1: up to the NUL
  int char_limit;    // at most this many characters; -1: no limit
  int capacity;      // in: room of the output in units; out: units produced
  unsigned flags;    // MBXLATE_*
  int consumed;      // out: input units consumed
  int converted;     // out: characters converted
};

// Iterator over XCS text yielding UTF-16 units or UTF-32 code points. The
// caller owns the record; the library never allocates for it.
struct XcsIterator {
  const unsigned char* text;
  int length;           // bytes
  int position;         // byte offset of the current input character
  int next_position;    // byte offset after it
  uint32_t input_unit;  // the current XCS character value (0: none)
  uint32_t units[2];    // its output units
  int unit_count;
  int unit_index;
  int replaced;  // characters without an equivalent so far
  int utf32;     // 1: yields code points, 0: UTF-16 units
};

// Handlers that the XCS layer installs. Every setter returns the previous
// handler; NULL installs none.
// Reports a character that had to be replaced: the converting function's
// name and a text that describes the character.
typedef void (*XcsConversionErrorHandler)(const char* function, const char* message);
// True when the runtime runs in Unicode mode.
typedef int (*XcsUtftModeHandler)(void);
// Meta maximum handlers. MbxlateXcsToNative asks the handler for the
// native code of the highest character (9B BF FF F8); MbxlateNativeToXcs
// asks for the XCS value of the native maximum byte 0xFF. The single-byte
// handler serves single-byte converters, the other one multibyte
// converters. A result of 0 leaves the character to the normal rules.
typedef uint32_t (*XcsMetaMaxHandler)(uint32_t value);

// The library's functions, in the order of its binding table:
// X(result type, name, (parameters), (arguments)).
#define MBXLATE_FUNCTIONS(X)                                                                      \
  X(int, MbxlateUtf8ToUtf16, (const char* in, char16_t* out, MbxlateControl* c), (in, out, c))    \
  X(int, MbxlateUtf8ToUtf16Bytes, (const char* in, char* out, MbxlateControl* c), (in, out, c))   \
  X(int, MbxlateUtf8ToNative, (const char* in, char* out, MbxlateControl* c), (in, out, c))       \
  X(int, MbxlateUtf8ToXcs, (const char* in, char* out, MbxlateControl* c), (in, out, c))          \
  X(int, MbxlateUtf16ToUtf8, (const char16_t* in, char* out, MbxlateControl* c), (in, out, c))    \
  X(int, MbxlateUtf16BytesToUtf8, (const char* in, char* out, MbxlateControl* c), (in, out, c))   \
  X(int, MbxlateUtf16ToNative, (const char16_t* in, char* out, MbxlateControl* c), (in, out, c))  \
  X(int, MbxlateUtf16BytesToNative, (const char* in, char* out, MbxlateControl* c), (in, out, c)) \
  X(int, MbxlateUtf16ToXcs, (const char16_t* in, char* out, MbxlateControl* c), (in, out, c))     \
  X(int, MbxlateUtf16BytesToXcs, (const char* in, char* out, MbxlateControl* c), (in, out, c))    \
  X(int, MbxlateNativeToUtf8, (const char* in, char* out, MbxlateControl* c), (in, out, c))       \
  X(int, MbxlateNativeToUtf16, (const char* in, char16_t* out, MbxlateControl* c), (in, out, c))  \
  X(int, MbxlateNativeToUtf16Bytes, (const char* in, char* out, MbxlateControl* c), (in, out, c)) \
  X(int, MbxlateNativeToXcs, (const char* in, char* out, MbxlateControl* c), (in, out, c))        \
  X(int, MbxlateXcsToUtf8, (const char* in, char* out, MbxlateControl* c), (in, out, c))          \
  X(int, MbxlateXcsToUtf16, (const char* in, char16_t* out, MbxlateControl* c), (in, out, c))     \
  X(int, MbxlateXcsToUtf16Bytes, (const char* in, char* out, MbxlateControl* c), (in, out, c))    \
  X(int, MbxlateXcsToNative, (const char* in, char* out, MbxlateControl* c), (in, out, c))        \
  MBXLATE_ITERATOR_FUNCTIONS(X, XcsIteratorXcsToUtf16_)                                           \
  MBXLATE_ITERATOR_FUNCTIONS(X, XcsIteratorXcsToUtf32_)                                           \
  X(int, XcsGetConverterCount, (void), ())                                                        \
  X(int, XcsFindConverter, (const char* name), (name))                                            \
  X(int, XcsSetCurrentConverterIndex, (int index), (index))                                       \
  X(int, XcsGetCurrentXcsConverterIndex, (void), ())                                              \
  X(int, XcsSetCurrentXcsConverterIndex, (int index), (index))                                    \
  X(int, XcsGetFollowCurrentConverter, (void), ())                                                \
  X(int, XcsSetFollowCurrentConverter, (int follow), (follow))                                    \
  X(int, XcsGetCurrentConverterIndex, (void), ())                                                 \
  X(const char*, XcsGetConverterName, (int index), (index))                                       \
  X(const char*, XcsGetConverterDescription, (int index), (index))                                \
  X(const char*, XcsGetCurrentConverterName, (void), ())                                          \
  X(const char*, XcsGetCurrentConverterDescription, (void), ())                                   \
  X(int, XcsGetWidthOfAmbiguousEastAsianWidth, (void), ())                                        \
  X(int, XcsGetEbcdicCCSID, (void), ())                                                           \
  X(int, XcsIsMultibyte, (void), ())                                                              \
  X(int, XcsIsMultibyteSetno, (int set), (set))                                                   \
  X(int, XcsGetLanguageGroup, (int index), (index))                                               \
  X(int, XcsIsHighAsciiCompatible, (int index), (index))                                          \
  X(uint32_t, XcsSetMaximallyCollatingSingleByteXcsPoint, (uint32_t point), (point))              \
  X(uint32_t, XcsGetMaximallyCollatingSingleByteXcsPoint, (void), ())                             \
  X(XcsMetaMaxHandler, XcsSetSingleByteMetaMaxToNativeHandler, (XcsMetaMaxHandler h), (h))        \
  X(XcsMetaMaxHandler, XcsGetSingleByteMetaMaxToNativeHandler, (void), ())                        \
  X(XcsMetaMaxHandler, XcsSetMetaMaxToNativeHandler, (XcsMetaMaxHandler h), (h))                  \
  X(XcsMetaMaxHandler, XcsGetMetaMaxToNativeHandler, (void), ())                                  \
  X(XcsMetaMaxHandler, XcsSetSingleByteMetaMaxToXcsHandler, (XcsMetaMaxHandler h), (h))           \
  X(XcsMetaMaxHandler, XcsGetSingleByteMetaMaxToXcsHandler, (void), ())                           \
  X(XcsMetaMaxHandler, XcsSetMetaMaxToXcsHandler, (XcsMetaMaxHandler h), (h))                     \
  X(XcsMetaMaxHandler, XcsGetMetaMaxToXcsHandler, (void), ())                                     \
  X(XcsConversionErrorHandler, XcsSetConversionErrorHandler, (XcsConversionErrorHandler h), (h))  \
  X(XcsConversionErrorHandler, XcsGetConversionErrorHandler, (void), ())                          \
  X(XcsUtftModeHandler, XcsSetUtftModeHandler, (XcsUtftModeHandler h), (h))                       \
  X(XcsUtftModeHandler, XcsGetUtftModeHandler, (void), ())                                        \
  X(int, XcsSetNormalizationIsEnabled, (int enabled), (enabled))                                  \
  X(int, XcsGetNormalizationIsEnabled, (void), ())                                                \
  X(int, XcsCleanNative, (char* text, int length), (text, length))                                \
  X(int, XcsWcLegacyWidth, (uint32_t c), (c))                                                     \
  X(int, XcsFindXcs, (const char* name, int index), (name, index))

// The eleven functions of an iterator over one XCS text:
//   _Initialize (iterator, text, length in bytes or -1): 0, or -1 for bad
//     arguments;
//   _HasNext: an output unit is left; _GetCurrent: that unit (0 at the end);
//   _GetNext: that unit, then step past it; _SkipCurrent: step past it;
//   the "InputUnit" forms do the same for whole XCS characters (their
//     XcsWChar values);
//   _Reset: back to the start; _Finalize (iterator, consumed out or NULL):
//     the bytes consumed go to *consumed; the result is the number of
//     characters that had no equivalent so far.
#define MBXLATE_ITERATOR_FUNCTIONS(X, P)                                                      \
  X(int, P##Initialize, (XcsIterator * it, const char* text, int length), (it, text, length)) \
  X(int, P##HasNext, (XcsIterator * it), (it))                                                \
  X(int, P##SkipCurrent, (XcsIterator * it), (it))                                            \
  X(uint32_t, P##GetCurrent, (XcsIterator * it), (it))                                        \
  X(uint32_t, P##GetNext, (XcsIterator * it), (it))                                           \
  X(int, P##HasNextInputUnit, (XcsIterator * it), (it))                                       \
  X(int, P##SkipCurrentInputUnit, (XcsIterator * it), (it))                                   \
  X(uint32_t, P##GetCurrentInputUnit, (XcsIterator * it), (it))                               \
  X(uint32_t, P##GetNextInputUnit, (XcsIterator * it), (it))                                  \
  X(int, P##Reset, (XcsIterator * it), (it))                                                  \
  X(int, P##Finalize, (XcsIterator * it, int* consumed), (it, consumed))

}  // extern "C"

// What the other functions answer:
//   XcsGetConverterCount: number of converters; indices run from 0.
//   XcsFindConverter (name): index, -1 when unknown. Names compare without
//     regard to case, '-' and '_' ("ISO-8859-1" finds "ISO88591"); "ISO8859"
//     with a decimal part number finds the part's converter.
//   XcsSet*Index (index): the previous index; -1 and no change for a bad one.
//   XcsSetFollowCurrentConverter (on): previous; while on (the default) the
//     XCS converter is the current converter.
//   XcsGetConverterName/Description (index): NULL for a bad index.
//   XcsGetWidthOfAmbiguousEastAsianWidth: 2 for the East Asian code pages,
//     else 1 (of the current converter).
//   XcsGetEbcdicCCSID: 0 (no converter is EBCDIC).
//   XcsIsMultibyte: the current converter has characters of two bytes.
//   XcsIsMultibyteSetno (set): the native-mode set carries double bytes.
//   XcsGetLanguageGroup (index): the Windows language group of the
//     converter (1 Western Europe .. 14 Vietnamese), 0 for a bad index.
//   XcsIsHighAsciiCompatible (index): every byte 0x80..0xFF is one character
//     of its own (the single-byte converters).
//   XcsSet/GetMaximallyCollatingSingleByteXcsPoint: of the current
//     converter; 0 = none. The setter returns the previous point.
//   XcsSet/GetNormalizationIsEnabled: the switch; the library's conversions
//     keep the characters as they are (no composition) either way.
//   XcsCleanNative (text, length): every character of the current converter
//     that cannot be converted (undefined byte, broken double byte) is
//     overwritten with blanks in place; the number of such characters.
//   XcsWcLegacyWidth (code point): columns on a character terminal: 0 for
//     controls and combining marks, 2 for wide and full-width characters,
//     the ambiguous width for East Asian ambiguous ones, else 1.
//   XcsFindXcs (name, index): the XCS converter for the text: the converter
//     of that name when it can serve, else the converter of the index; -1
//     when neither exists.

namespace mbxlate {
#define MBXLATE_DECLARE(ret, name, params, args) ret name params;
MBXLATE_FUNCTIONS(MBXLATE_DECLARE)
#undef MBXLATE_DECLARE
}  // namespace mbxlate
