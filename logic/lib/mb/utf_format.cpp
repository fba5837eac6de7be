// The formatted escapes of UTF-8, UTF-16 and XCS text for the log.
#include "utf_format.h"

#include <cstring>

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool continuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// The length in units of the next character of S: n for a well-formed
// character of n units, 0 at the end of the input (no units left, or an end
// marker), -1 for a malformed sequence. Nothing is consumed.
int classify(const CUtf8Source& s) {
  if (s.empty()) return 0;
  const int left = s.left();
  const unsigned char b = s.peek();
  if (b < 0x80) return b == 0 && (s.stopAtNul() || s.modified()) ? 0 : 1;
  // A continuation byte cannot start a character, and F8..FF are no lead bytes.
  if (b < 0xC0 || b >= 0xF8) return -1;
  // The count is tested before each look ahead, since peek does no bounds check; a character cut
  // off by the end of the input is therefore malformed.
  if (left < 2 || !continuation(s.peek(1))) return -1;
  const unsigned char b1 = s.peek(1);
  if (b <= 0xC1) {
    // C0 80 is the modified form of NUL; every other use of C0 and C1 is
    // an overlong form.
    if (s.modified() && b == 0xC0 && b1 == 0x80) return s.stopAtNul() ? 0 : 2;
    return -1;
  }
  if (b <= 0xDF) return 2;
  if (b <= 0xEF) {
    if (left < 3 || !continuation(s.peek(2))) return -1;
    // Overlong: E0 9F BF would be U+07FF, which fits in the two bytes DF BF.
    if (b == 0xE0 && b1 < 0xA0) return -1;
    if (b == 0xED && b1 >= 0xA0) {
      // A surrogate: in modified UTF-8 a high one followed by a low one
      // forms one six-byte character.
      if (!s.modified() || b1 > 0xAF) return -1;
      // Example: ED A0 BD ED B8 80 is the pair D83D DE00, that is U+1F600.
      if (left < 6 || s.peek(3) != 0xED || s.peek(4) < 0xB0 || s.peek(4) > 0xBF ||
          !continuation(s.peek(5)))
        return -1;
      return 6;
    }
    return 3;
  }
  if (left < 4 || !continuation(s.peek(2)) || !continuation(s.peek(3))) return -1;
  if (s.modified()) return -1;
  // The second byte bounds the range: F0 80..8F would be overlong and F4 90 and up lies beyond
  // U+10FFFF. F5..F7 pass the lead-byte test above and are turned down here.
  if ((b == 0xF0 && b1 >= 0x90) || (b >= 0xF1 && b <= 0xF3) || (b == 0xF4 && b1 < 0x90)) return 4;
  return -1;
}

// Same results as for UTF-8, in 16-bit units. A high surrogate needs a low one right after it, so
// D83D DE00 gives 2, while either half alone gives -1.
int classify(const CUtf16Source& s) {
  if (s.empty()) return 0;
  const unsigned short u = s.peek();
  if (u == 0 && s.stopAtNul()) return 0;
  if (u >= 0xDC00 && u <= 0xDFFF) return -1;
  if (u >= 0xD800 && u <= 0xDBFF) {
    if (s.left() < 2 || s.peek(1) < 0xDC00 || s.peek(1) > 0xDFFF) return -1;
    return 2;
  }
  return 1;
}

// 9B opens a four-byte escape; every other byte, including those above 7F, is a character by
// itself. 9B 41 42 43 gives 4, 9B BC 80 41 gives -1 because 41 lacks bit 7.
int classify(const CXcsSource& s) {
  if (s.empty()) return 0;
  const unsigned char b = s.peek();
  if (b == 0 && s.stopAtNul()) return 0;
  if (b != 0x9B) return 1;
  if (s.left() < 4 || !s.peek(1) || !s.peek(2) || !s.peek(3)) return -1;
  // An escape of the Unicode form carries a code point in its last two
  // bytes, both with bit 7 set.
  if (s.peek(1) > 0xBB && (s.peek(2) < 0x80 || s.peek(3) < 0x80)) return -1;
  return 4;
}

// Reads a character of LENGTH units into C when the source holds one.
template <typename Character, typename Source>
bool read_sequence(Character& c, Source& s, int length) {
  // Classifying first keeps both the source and C untouched when the length does not match.
  if (classify(s) != length) return false;
  c.clear();
  for (int i = 0; i < length; ++i) c.add(s.peek(i));
  s.skip(length);
  return true;
}

// Step for one fixed length. A well-formed character of another length also returns -1 but does
// not mark C malformed, and the source has not moved, so a different sequence class can still take
// it.
template <typename Character, typename Source>
int step_sequence(Character& c, Source& s, int length) {
  if (!c.allowed()) return 0;
  int n = classify(s);
  if (n == 0) {
    // The flag tells an end marker from running out of units; the marker itself is not consumed.
    if (!s.empty()) c.setEndReached();
    return 0;
  }
  if (n != length) {
    if (n < 0) c.setMalformed();
    return -1;
  }
  read_sequence(c, s, length);
  c.render();
  return 1;
}

// Step for whatever length comes next. On a malformed sequence the source stays in front of it, so
// the position reported by run is where the bad sequence starts.
template <typename Character, typename Source>
int step_any(Character& c, Source& s) {
  if (!c.allowed()) return 0;
  int n = classify(s);
  if (n == 0) {
    if (!s.empty()) c.setEndReached();
    return 0;
  }
  if (n < 0) {
    c.setMalformed();
    return -1;
  }
  read_sequence(c, s, n);
  c.render();
  return 1;
}

// Steps until the limit, the end or a malformed sequence, then fills in the record. With capacity
// 5, "a" followed by C3 A9 needs 1 + 10 bytes: only "a" is written, capacity becomes 11 and the
// result is -2. Malformed input takes precedence over lack of room.
template <typename Character, typename Source>
int run(Character& c, Source& s, MbxlateControl* control) {
  while (c.allowed() && !s.empty())
    if (c.Step(s) <= 0) break;
  // Saved first, because the record's field is overwritten with the needed length below.
  const int capacity = control->capacity;
  control->consumed = s.position();
  control->converted = c.rendered();
  control->capacity = c.length();
  if (c.malformed()) return -1;
  return c.length() > capacity ? -2 : c.length();
}

// A null input is accepted only with length 0, and a null output only without capacity, when
// render never writes. The latter lets a caller measure the needed length. A refused call leaves
// the record unchanged.
bool usable(const void* in, const char* out, const MbxlateControl* control) {
  return control && (in || control->input_length == 0) && (out || control->capacity <= 0);
}

}  // namespace

CDataSource::~CDataSource() = default;
template <typename Unit>
CSourceFromBufferBase<Unit>::~CSourceFromBufferBase() = default;
CSourceFromBufferUtf8Base::~CSourceFromBufferUtf8Base() = default;
template <typename Unit, typename Base>
CSourceFromBuffer<Unit, Base>::~CSourceFromBuffer() = default;

// The template destructors are defined only in this unit, so each combination in use must be
// instantiated here for other units to link; a new unit type needs its own line.
template class CSourceFromBufferBase<unsigned char>;
template class CSourceFromBufferBase<unsigned short>;
template class CSourceFromBuffer<unsigned char, CSourceFromBufferBase<unsigned char>>;
template class CSourceFromBuffer<unsigned short, CSourceFromBufferBase<unsigned short>>;
template class CSourceFromBuffer<unsigned char, CSourceFromBufferUtf8Base>;

template <typename Unit, int N, typename Single, typename Max, typename Formatted>
CCharacter<Unit, N, Single, Max, Formatted>::~CCharacter() = default;

template <typename Unit, int N, typename Single, typename Max, typename Formatted>
void CCharacter<Unit, N, Single, Max, Formatted>::render() {
  static_assert(Single::kUnits == 1 && Max::kUnits == N, "sequence classes of the encoding");
  // Must agree byte for byte with what is written below: prefix, digits, n - 1 colons and the
  // closing bracket, which for C3 A9 makes 4 + 4 + 1 + 1 = 10.
  const int n = renderingLength();
  if (n <= room_) {
    // The total length serves as write offset, which holds because nothing is written after the
    // first character that did not fit.
    char* p = out_ + (length_);
    if (n == 1) {
      *p = static_cast<char>(units_[0]);
    } else if (n == 2 && count_ == 1 && units_[0] == '\\') {
      p[0] = p[1] = '\\';
    } else {
      std::memcpy(p, Formatted::kPrefix, Formatted::kPrefixLength);
      p += Formatted::kPrefixLength;
      for (int i = 0; i < count_; ++i) {
        if (i) *p++ = ':';
        // Highest digit first: D83D with four digits comes out as D, 8, 3, D.
        for (int d = Formatted::kDigits - 1; d >= 0; --d) *p++ = kHex[(units_[i] >> (4 * d)) & 0xF];
      }
      *p = ']';
    }
    room_ -= n;
  } else {
    // Giving up the remaining room keeps a later, shorter character from being written past a gap,
    // so the output stays an unbroken prefix.
    room_ = 0;
  }
  // Length and count also grow for characters that did not fit; a negative limit is never
  // decremented and so stays unlimited.
  length_ += n;
  ++rendered_;
  if (allowed_ > 0) --allowed_;
}

// These stand after the sequence classes are complete, since render checks their kUnits at compile
// time.
template class CCharacter<unsigned char, 4, CXcs_SingleByte, CXcs_Quartet, CXcs_Formatted>;
template class CCharacter<unsigned char, 6, CUtf8_SingleByte, CUtf8_Sextet, CUtf8_Formatted>;
template class CCharacter<unsigned short, 2, CUtf16_SingleWord, CUtf16_Pair, CUtf16_Formatted>;

CXcsCharacter::~CXcsCharacter() = default;
CUtf8Character::~CUtf8Character() = default;
CUtf16Character::~CUtf16Character() = default;
int CXcsCharacter::Step(CXcsSource& source) { return step_any(*this, source); }
int CUtf8Character::Step(CUtf8Source& source) { return step_any(*this, source); }
int CUtf16Character::Step(CUtf16Source& source) { return step_any(*this, source); }

// Defines the members of one sequence class; kUnits resolves to that class's own length, so the
// bodies are the same for all.
#define UTF_FORMAT_SEQUENCE_METHODS(Name, Character, Source)                       \
  Name::~Name() = default;                                                         \
  bool Name::Read(Character& c, Source& s) { return read_sequence(c, s, kUnits); } \
  int Name::Step(Character& c, Source& s) { return step_sequence(c, s, kUnits); }
UTF_FORMAT_SEQUENCE_METHODS(CXcs_SingleByte, CXcsCharacter, CXcsSource)
UTF_FORMAT_SEQUENCE_METHODS(CXcs_Pair, CXcsCharacter, CXcsSource)
UTF_FORMAT_SEQUENCE_METHODS(CXcs_Triplet, CXcsCharacter, CXcsSource)
UTF_FORMAT_SEQUENCE_METHODS(CXcs_Quartet, CXcsCharacter, CXcsSource)
UTF_FORMAT_SEQUENCE_METHODS(CUtf8_SingleByte, CUtf8Character, CUtf8Source)
UTF_FORMAT_SEQUENCE_METHODS(CUtf8_Pair, CUtf8Character, CUtf8Source)
UTF_FORMAT_SEQUENCE_METHODS(CUtf8_Triplet, CUtf8Character, CUtf8Source)
UTF_FORMAT_SEQUENCE_METHODS(CUtf8_Quartet, CUtf8Character, CUtf8Source)
UTF_FORMAT_SEQUENCE_METHODS(CUtf8_Quintet, CUtf8Character, CUtf8Source)
UTF_FORMAT_SEQUENCE_METHODS(CUtf8_Sextet, CUtf8Character, CUtf8Source)
UTF_FORMAT_SEQUENCE_METHODS(CUtf16_SingleWord, CUtf16Character, CUtf16Source)
UTF_FORMAT_SEQUENCE_METHODS(CUtf16_Pair, CUtf16Character, CUtf16Source)
#undef UTF_FORMAT_SEQUENCE_METHODS

int FormatUtf8Characters(const char* in, char* out, MbxlateControl* control) {
  if (!usable(in, out, control)) return -1;
  const bool stop = control->flags & MBXLATE_STOP_AT_NUL;
  const bool modified = control->flags & MBXLATE_MODIFIED_UTF8;
  int length =
      control->input_length < 0 ? static_cast<int>(std::strlen(in)) : control->input_length;
  // The bytes are viewed as unsigned, otherwise those from 80 up could turn negative and miss the
  // range tests.
  CUtf8Source source(reinterpret_cast<const unsigned char*>(in), length, stop, modified);
  CUtf8Character c(out, control->capacity, control->char_limit);
  return run(c, source, control);
}

int FormatUtf16Characters(const unsigned short* in, char* out, MbxlateControl* control) {
  if (!usable(in, out, control)) return -1;
  const bool stop = control->flags & MBXLATE_STOP_AT_NUL;
  int length = control->input_length;
  static const unsigned short kEmpty[1] = {};
  if (!in) in = kEmpty;
  // Counted by hand, as strlen works on bytes and wchar_t may be wider than 16 bits.
  if (length < 0)
    for (length = 0; in[length];) ++length;
  CUtf16Source source(in, length, stop);
  CUtf16Character c(out, control->capacity, control->char_limit);
  return run(c, source, control);
}

int FormatXcsCharacters(const char* in, char* out, MbxlateControl* control) {
  if (!usable(in, out, control)) return -1;
  const bool stop = control->flags & MBXLATE_STOP_AT_NUL;
  int length =
      control->input_length < 0 ? static_cast<int>(std::strlen(in)) : control->input_length;
  CXcsSource source(reinterpret_cast<const unsigned char*>(in), length, stop);
  CXcsCharacter c(out, control->capacity, control->char_limit);
  return run(c, source, control);
}

// The exported forms just swap the first two arguments; result and record come from the renderers
// above.
int FormatUtf8CharactersTo(char* out, const char* in, MbxlateControl* control) {
  return FormatUtf8Characters(in, out, control);
}
int FormatUtf16CharactersTo(char* out, const unsigned short* in, MbxlateControl* control) {
  return FormatUtf16Characters(in, out, control);
}
int FormatXcsCharactersTo(char* out, const char* in, MbxlateControl* control) {
  return FormatXcsCharacters(in, out, control);
}
