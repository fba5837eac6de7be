// Formatted escapes: a buffer of UTF-8, UTF-16 or XCS text rendered as
// printable ASCII for the log, whatever its encoding and however broken.
//
// Printable ASCII (0x20..0x7E) stands for itself, a backslash is doubled,
// and every other character becomes an escape listing its code units in
// upper-case hexadecimal:
//   UTF-8  "\u8[C3:A9]"        3n + 4 bytes for n bytes (n = 1..6)
//   UTF-16 "\u16[D83D:DE00]"   5n + 5 bytes for n units (n = 1, 2)
//   XCS    "\t[9B:41:42:43]"   3n + 3 bytes for n bytes (n = 1..4)
//
// The control record is the converter library's (MbxlateControl): input
// length in code units (-1: up to the NUL), character limit (-1: none),
// output capacity in bytes and the flags MBXLATE_STOP_AT_NUL (a NUL unit
// ends the input) and, for UTF-8, MBXLATE_MODIFIED_UTF8 (NUL as C0 80,
// supplementary characters as six-byte surrogate pairs, no four-byte
// forms). Afterwards consumed holds the input units taken, converted the
// characters rendered and capacity the output length needed.
//
// Results: the output length; -1 when the input holds a malformed
// sequence (the output holds the rendering of what came before it); -2
// when the needed length exceeds the capacity (the output holds the
// characters that fitted, the needed length is in the record). No NUL is
// ever written.
//
// The renderers are built from small character classes, one per encoding
// and sequence length, that decode one character from a data source and
// know the length of their own rendering; each class also offers Step, the
// single-step form that decodes and renders the next character of a source
// (1 rendered, 0 the end of the input, -1 malformed).
#pragma once

#include "mbxlate.h"

// ---- Data sources ------------------------------------------------------------------
// A source of code units: the current position, the units left and whether
// a NUL unit ends the input.
class CDataSource {
 public:
  CDataSource(int length, bool stop_at_nul)
      : left_(length < 0 ? 0 : length), stop_at_nul_(stop_at_nul) {}
  virtual ~CDataSource();
  int position() const { return position_; }
  int left() const { return left_; }
  bool stopAtNul() const { return stop_at_nul_; }

 protected:
  int position_ = 0;
  int left_;
  bool stop_at_nul_;
};

template <typename Unit>
class CSourceFromBufferBase : public CDataSource {
 public:
  CSourceFromBufferBase(const Unit* data, int length, bool stop_at_nul)
      : CDataSource(length, stop_at_nul), data_(data) {}
  ~CSourceFromBufferBase() override;
  bool empty() const { return left_ <= 0; }
  // The unit AHEAD places after the current one; call only below left().
  Unit peek(int ahead = 0) const { return data_[position_ + ahead]; }
  void skip(int units) {
    position_ += units;
    left_ -= units;
  }

 protected:
  const Unit* data_;
};

// UTF-8 bytes, with the modified-UTF-8 switch.
class CSourceFromBufferUtf8Base : public CSourceFromBufferBase<unsigned char> {
 public:
  CSourceFromBufferUtf8Base(const unsigned char* data, int length, bool stop_at_nul, bool modified)
      : CSourceFromBufferBase<unsigned char>(data, length, stop_at_nul), modified_(modified) {}
  ~CSourceFromBufferUtf8Base() override;
  bool modified() const { return modified_; }

 private:
  bool modified_;
};

template <typename Unit, typename Base>
class CSourceFromBuffer : public Base {
 public:
  using Base::Base;
  ~CSourceFromBuffer() override;
};

using CXcsSource = CSourceFromBuffer<unsigned char, CSourceFromBufferBase<unsigned char>>;
using CUtf16Source = CSourceFromBuffer<unsigned short, CSourceFromBufferBase<unsigned short>>;
using CUtf8Source = CSourceFromBuffer<unsigned char, CSourceFromBufferUtf8Base>;

// ---- Characters ------------------------------------------------------------------------
// How each encoding writes its escapes.
struct CXcs_Formatted {
  static constexpr const char* kPrefix = "\\t[";
  static constexpr int kPrefixLength = 3;
  static constexpr int kDigits = 2;
};
struct CUtf8_Formatted {
  static constexpr const char* kPrefix = "\\u8[";
  static constexpr int kPrefixLength = 4;
  static constexpr int kDigits = 2;
};
struct CUtf16_Formatted {
  static constexpr const char* kPrefix = "\\u16[";
  static constexpr int kPrefixLength = 5;
  static constexpr int kDigits = 4;
};

// The state of one rendering: the code units of the current character, the
// output cursor with the room left and the total output length, the
// characters still allowed and the flags. SINGLE and MAX are the shortest
// and the longest sequence class of the encoding.
template <typename Unit, int N, typename Single, typename Max, typename Formatted>
class CCharacter {
 public:
  static constexpr int kMaxUnits = N;
  CCharacter(char* out, int capacity, int chars_allowed)
      : out_(out), room_(capacity < 0 ? 0 : capacity), allowed_(chars_allowed) {}
  virtual ~CCharacter();

  // The current character's units.
  void clear() { count_ = 0; }
  void add(Unit u) {
    if (count_ < N) units_[count_++] = u;
  }
  int unitCount() const { return count_; }
  // The length of the current character's rendering.
  int renderingLength() const {
    if (count_ == 1 && units_[0] == '\\') return 2;
    if (count_ == 1 && units_[0] >= 0x20 && units_[0] <= 0x7E) return 1;
    return Formatted::kPrefixLength + count_ * (Formatted::kDigits + 1);
  }
  // Adds the current character's rendering: written when it fits in the
  // room left, else the room drops to 0; the length grows either way.
  void render();

  bool allowed() const { return allowed_ != 0; }
  int length() const { return length_; }
  int rendered() const { return rendered_; }
  bool malformed() const { return malformed_; }
  bool endReached() const { return end_reached_; }
  void setMalformed() { malformed_ = true; }
  void setEndReached() { end_reached_ = true; }

 protected:
  Unit units_[N] = {};
  int count_ = 0;
  char* out_;
  int room_;
  int length_ = 0;
  int allowed_;  // negative: no limit
  int rendered_ = 0;
  bool malformed_ = false;
  bool end_reached_ = false;
};

class CXcs_SingleByte;
class CXcs_Quartet;
class CUtf8_SingleByte;
class CUtf8_Sextet;
class CUtf16_SingleWord;
class CUtf16_Pair;

using CXcsCharacterBase =
    CCharacter<unsigned char, 4, CXcs_SingleByte, CXcs_Quartet, CXcs_Formatted>;
using CUtf8CharacterBase =
    CCharacter<unsigned char, 6, CUtf8_SingleByte, CUtf8_Sextet, CUtf8_Formatted>;
using CUtf16CharacterBase =
    CCharacter<unsigned short, 2, CUtf16_SingleWord, CUtf16_Pair, CUtf16_Formatted>;

// The character objects of the renderers: Step decodes the next character
// of the source (choosing its sequence class by the first unit) and
// renders it.
class CXcsCharacter : public CXcsCharacterBase {
 public:
  using CXcsCharacterBase::CXcsCharacterBase;
  ~CXcsCharacter() override;
  int Step(CXcsSource& source);
};
class CUtf8Character : public CUtf8CharacterBase {
 public:
  using CUtf8CharacterBase::CUtf8CharacterBase;
  ~CUtf8Character() override;
  int Step(CUtf8Source& source);
};
class CUtf16Character : public CUtf16CharacterBase {
 public:
  using CUtf16CharacterBase::CUtf16CharacterBase;
  ~CUtf16Character() override;
  int Step(CUtf16Source& source);
};

// The sequence classes. Each knows its length in units (kUnits), reads a
// character of that length whose first unit is known (Read: true when it is
// well formed; the source stays before a malformed one) and renders the
// next character of a source in one step when it is of its length (Step:
// 1, 0 at the end, -1 malformed or of another length).
#define UTF_FORMAT_SEQUENCE_CLASS(Name, Base, Character, Source, Length) \
  class Name : public Base {                                             \
   public:                                                               \
    static constexpr int kUnits = Length;                                \
    using Base::Base;                                                    \
    ~Name() override;                                                    \
    static bool Read(Character& c, Source& s);                           \
    static int Step(Character& c, Source& s);                            \
  };
UTF_FORMAT_SEQUENCE_CLASS(CXcs_SingleByte, CXcsCharacterBase, CXcsCharacter, CXcsSource, 1)
UTF_FORMAT_SEQUENCE_CLASS(CXcs_Pair, CXcsCharacterBase, CXcsCharacter, CXcsSource, 2)
UTF_FORMAT_SEQUENCE_CLASS(CXcs_Triplet, CXcsCharacterBase, CXcsCharacter, CXcsSource, 3)
UTF_FORMAT_SEQUENCE_CLASS(CXcs_Quartet, CXcsCharacterBase, CXcsCharacter, CXcsSource, 4)
UTF_FORMAT_SEQUENCE_CLASS(CUtf8_SingleByte, CUtf8CharacterBase, CUtf8Character, CUtf8Source, 1)
UTF_FORMAT_SEQUENCE_CLASS(CUtf8_Pair, CUtf8CharacterBase, CUtf8Character, CUtf8Source, 2)
UTF_FORMAT_SEQUENCE_CLASS(CUtf8_Triplet, CUtf8CharacterBase, CUtf8Character, CUtf8Source, 3)
UTF_FORMAT_SEQUENCE_CLASS(CUtf8_Quartet, CUtf8CharacterBase, CUtf8Character, CUtf8Source, 4)
UTF_FORMAT_SEQUENCE_CLASS(CUtf8_Quintet, CUtf8CharacterBase, CUtf8Character, CUtf8Source, 5)
UTF_FORMAT_SEQUENCE_CLASS(CUtf8_Sextet, CUtf8CharacterBase, CUtf8Character, CUtf8Source, 6)
UTF_FORMAT_SEQUENCE_CLASS(CUtf16_SingleWord, CUtf16CharacterBase, CUtf16Character, CUtf16Source, 1)
UTF_FORMAT_SEQUENCE_CLASS(CUtf16_Pair, CUtf16CharacterBase, CUtf16Character, CUtf16Source, 2)
#undef UTF_FORMAT_SEQUENCE_CLASS

// ---- Renderers ----------------------------------------------------------------------------
int FormatUtf8Characters(const char* in, char* out, MbxlateControl* control);
int FormatUtf16Characters(const unsigned short* in, char* out, MbxlateControl* control);
int FormatXcsCharacters(const char* in, char* out, MbxlateControl* control);

// The exported forms, output buffer first.
extern "C" {
int FormatUtf8CharactersTo(char* out, const char* in, MbxlateControl* control);
int FormatUtf16CharactersTo(char* out, const unsigned short* in, MbxlateControl* control);
int FormatXcsCharactersTo(char* out, const char* in, MbxlateControl* control);
}
