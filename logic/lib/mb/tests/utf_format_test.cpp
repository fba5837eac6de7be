// The formatted escapes of UTF-8, UTF-16 and XCS text, one table per
// encoding of (input, rendering or failure), and the control record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utf_format.h"

namespace {

// What one call leaves behind: its return value (a length, -1 for malformed input, -2 for too
// little room), the output and the control record as updated.
struct Result {
  int result;
  std::string text;
  MbxlateControl control;
};

template <typename Unit, typename Fn>
Result format(Fn fn, const std::vector<Unit>& in, unsigned flags = 0, int capacity = 256,
              int limit = -1) {
  Result r{};
  // Filled with '#', so bytes the formatter left alone show up in a comparison. One byte is kept
  // even for a capacity of 0.
  std::string out(capacity > 0 ? capacity : 1, '#');
  // In order: input units, character limit (-1 for none), capacity, flags, and the consumed and
  // converted counts that the call fills in.
  r.control = {static_cast<int>(in.size()), limit, capacity, flags, 0, 0};
  r.result = fn(in.data(), out.data(), &r.control);
  // On failure the record's capacity holds the needed length, which may exceed the buffer, so the
  // smaller of the two is taken: 7 needed with room for 5 gives 5 characters.
  r.text = out.substr(0, r.result >= 0                   ? r.result
                         : r.control.capacity < capacity ? r.control.capacity
                                                         : capacity);
  return r;
}

// Copies by the string's own length, so inputs with a NUL inside keep it.
std::vector<unsigned char> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Gives the char-based function the unsigned signature that format expects for its input vector.
int utf8(const unsigned char* in, char* out, MbxlateControl* c) {
  return FormatUtf8Characters(reinterpret_cast<const char*>(in), out, c);
}
int xcs(const unsigned char* in, char* out, MbxlateControl* c) {
  return FormatXcsCharacters(reinterpret_cast<const char*>(in), out, c);
}
int utf16(const unsigned short* in, char* out, MbxlateControl* c) {
  return FormatUtf16Characters(in, out, c);
}

struct Case {
  const char* what;
  std::string in;
  unsigned flags;
  // For a case with -1 the tables compare the result alone; the out text is not looked at.
  int result;  // the length, or -1
  std::string out;
};

TEST(FormatUtf8, Table) {
  // With M, C0 80 and a surrogate pair of two three-byte halves are accepted, while four-byte
  // forms are refused. A plain zero byte ends the input under either flag; C0 80 ends it when both
  // are set.
  const unsigned M = MBXLATE_MODIFIED_UTF8, Z = MBXLATE_STOP_AT_NUL;
  const Case cases[] = {
      {"backslash doubled", "a\\b", 0, 4, "a\\\\b"},
      {"tab", "\t", 0, 7, "\\u8[09]"},
      {"two bytes", "\xC3\xA9", 0, 10, "\\u8[C3:A9]"},
      {"three bytes", "\xE2\x82\xAC", 0, 13, "\\u8[E2:82:AC]"},
      {"four bytes", "\xF0\x9F\x98\x80", 0, 16, "\\u8[F0:9F:98:80]"},
      {"F4 below 90", "\xF4\x8F\xBF\xBF", 0, 16, "\\u8[F4:8F:BF:BF]"},
      {"DEL escaped", "\x7F", 0, 7, "\\u8[7F]"},
      {"NUL kept without flags", std::string("a\0b", 3), 0, 9, "a\\u8[00]b"},
      {"NUL ends with 0x4", std::string("a\0b", 3), Z, 1, "a"},
      {"NUL ends with 0x40", std::string("a\0b", 3), M, 1, "a"},
      {"surrogate malformed", "\xED\xA0\x80", 0, -1, ""},
      {"overlong E0", "x\xE0\x80\x80", 0, -1, "x"},
      {"overlong C1", "\xC1\xBF", 0, -1, ""},
      {"C0 80 plain", "\xC0\x80", 0, -1, ""},
      {"C0 80 modified", "\xC0\x80", M, 10, "\\u8[C0:80]"},
      {"C0 80 modified ends",
       "a\xC0\x80"
       "b",
       M | Z, 1, "a"},
      {"continuation first", "\x80", 0, -1, ""},
      {"F5 malformed", "\xF5\x80\x80\x80", 0, -1, ""},
      {"F4 90 malformed", "\xF4\x90\x80\x80", 0, -1, ""},
      {"F0 8F overlong", "\xF0\x8F\xBF\xBF", 0, -1, ""},
      {"truncated", "\xE2\x82", 0, -1, ""},
      {"bad continuation", "\xC3\x41", 0, -1, ""},
      {"modified pair", "\xED\xA0\xBD\xED\xB8\x80", M, 22, "\\u8[ED:A0:BD:ED:B8:80]"},
      {"modified lone low", "\xED\xB8\x80", M, -1, ""},
      {"modified high alone",
       "\xED\xA0\xBD"
       "abc",
       M, -1, ""},
      {"modified four bytes", "\xF0\x9F\x98\x80", M, -1, ""},
      {"F8 malformed", "\xF8\x88\x80\x80\x80", 0, -1, ""},
  };
  // An escaped character of n bytes takes 3n + 4 characters: four for the opening, two digits per
  // byte, n - 1 colons and the closing bracket. Two bytes give 10, and the six bytes of a modified
  // pair give 22.
  for (const Case& c : cases) {
    Result r = format<unsigned char>(utf8, bytes(c.in), c.flags);
    EXPECT_EQ(r.result, c.result) << c.what;
    if (c.result >= 0) {
      EXPECT_EQ(r.text, c.out) << c.what;
      // After a success the capacity field no longer holds the buffer's size but the rendered
      // length.
      EXPECT_EQ(r.control.capacity, c.result) << c.what;
    }
  }
}

TEST(FormatUtf16, Table) {
  struct Case16 {
    const char* what;
    std::vector<unsigned short> in;
    unsigned flags;
    int result;
    std::string out;
  };
  // Units are written as four hex digits: 5 + 4 + 1 = 10 characters for one unit, 5 + 9 + 1 = 15
  // for a pair. A surrogate without its partner is malformed in either position.
  const Case16 cases[] = {
      {"ascii", {'a', '\\'}, 0, 3, "a\\\\"},
      {"single unit", {0x00E9}, 0, 10, "\\u16[00E9]"},
      {"pair", {0xD83D, 0xDE00}, 0, 15, "\\u16[D83D:DE00]"},
      {"low first", {0xDE00}, 0, -1, ""},
      {"high alone", {0xD83D}, 0, -1, ""},
      {"high then ascii", {0xD83D, 'a'}, 0, -1, ""},
      {"NUL kept", {'a', 0, 'b'}, 0, 12, "a\\u16[0000]b"},
      {"NUL ends", {'a', 0, 'b'}, MBXLATE_STOP_AT_NUL, 1, "a"},
  };
  for (const Case16& c : cases) {
    Result r = format<unsigned short>(utf16, c.in, c.flags);
    EXPECT_EQ(r.result, c.result) << c.what;
    if (c.result >= 0) {
      EXPECT_EQ(r.text, c.out) << c.what;
    }
  }
}

TEST(FormatXcs, Table) {
  // The prefix is a backslash and the letter t, not a tab, so n bytes take 3n + 3 characters: 6
  // for E9 and 15 for a four-byte character. A second byte of BC marks the form whose third byte
  // is checked further: 81 passes, 41 does not.
  const Case cases[] = {
      {"ascii", "ab", 0, 2, "ab"},
      {"escaped", "\x9B\x41\x42\x43", 0, 15, "\\t[9B:41:42:43]"},
      {"high byte", "\xE9", 0, 6, "\\t[E9]"},
      {"unicode form", "\x9B\xBC\x81\xE9", 0, 15, "\\t[9B:BC:81:E9]"},
      {"unicode form broken", "\x9B\xBC\x41\xE9", 0, -1, ""},
      {"NUL inside", std::string("\x9B\x00\x41\x42", 4), 0, -1, ""},
      {"truncated", "a\x9B\x41", 0, -1, "a"},
      {"NUL ends", std::string("a\0b", 3), MBXLATE_STOP_AT_NUL, 1, "a"},
  };
  for (const Case& c : cases) {
    Result r = format<unsigned char>(xcs, bytes(c.in), c.flags);
    EXPECT_EQ(r.result, c.result) << c.what;
    if (c.result >= 0) {
      EXPECT_EQ(r.text, c.out) << c.what;
    }
  }
}

TEST(Format, ControlRecord) {
  // Too small: what fits is written, the needed length reported.
  Result r = format<unsigned char>(utf8, bytes("abcdefg"), 0, 5);
  EXPECT_EQ(r.result, -2);
  EXPECT_EQ(r.text, "abcde");
  // Counting goes on after the buffer is full: the needed length is 7 and the whole input counts
  // as consumed, although 5 bytes were written.
  EXPECT_EQ(r.control.capacity, 7);
  EXPECT_EQ(r.control.consumed, 7);
  EXPECT_EQ(r.control.converted, 7);
  // Once a rendering did not fit, nothing more is written.
  r = format<unsigned char>(utf8, bytes("a\tbc"), 0, 5);
  EXPECT_EQ(r.result, -2);
  // One for a, seven for the tab and two for bc make 10. The tab's rendering does not fit in the
  // four bytes left after a.
  EXPECT_EQ(r.control.capacity, 10);
  // A malformed character: the units before it are consumed.
  r = format<unsigned char>(utf8, bytes("ab\xC3"), 0);
  EXPECT_EQ(r.result, -1);
  EXPECT_EQ(r.control.consumed, 2);
  EXPECT_EQ(r.control.converted, 2);
  // The character limit.
  r = format<unsigned char>(utf8, bytes("\xC3\xA9xyz"), 0, 256, 2);
  // The limit counts characters, not bytes: the two-byte letter renders in 10 and x in 1, from 3
  // input bytes.
  EXPECT_EQ(r.result, 11);
  EXPECT_EQ(r.control.consumed, 3);
  EXPECT_EQ(r.control.converted, 2);
  // No NUL is written: the byte after the output stays.
  char out[4] = {'#', '#', '#', '#'};
  MbxlateControl c{2, -1, 4, 0, 0, 0};
  EXPECT_EQ(FormatXcsCharactersTo(out, "ab", &c), 2);
  EXPECT_EQ(out[2], '#');
  // Up to the NUL with an input length of -1, and the exported forms.
  c = {-1, -1, 4, 0, 0, 0};
  EXPECT_EQ(FormatUtf8CharactersTo(out, "xy", &c), 2);
  const unsigned short w[] = {'q', 0};
  // The record is filled again before the call because the previous one overwrote its capacity and
  // counts.
  c = {-1, -1, 4, 0, 0, 0};
  EXPECT_EQ(FormatUtf16CharactersTo(out, w, &c), 1);
  EXPECT_EQ(FormatUtf8Characters(nullptr, out, &c), -1);
}

// The single-step forms of the character classes.
TEST(Format, SingleSteps) {
  const unsigned char in[] = {0xC3, 0xA9, 'a'};
  char out[32];
  CUtf8Source source(in, 3, false, false);
  CUtf8Character c(out, sizeof out, -1);
  // A step of the wrong class must leave the source where it is, since the pair step that follows
  // reads the same character.
  EXPECT_EQ(CUtf8_Triplet::Step(c, source), -1) << "a two-byte character";
  EXPECT_EQ(CUtf8_Pair::Step(c, source), 1);
  EXPECT_EQ(CUtf8_SingleByte::Step(c, source), 1);
  // Zero means the input is used up. The character object collects the output of all steps, so its
  // length now covers both renderings.
  EXPECT_EQ(c.Step(source), 0);
  EXPECT_EQ(std::string(out, c.length()), "\\u8[C3:A9]a");
  const unsigned short pair[] = {0xD83D, 0xDE00};
  CUtf16Source s16(pair, 2, false);
  // Starts again at the beginning of out; the earlier text has been compared by then.
  CUtf16Character c16(out, sizeof out, -1);
  EXPECT_EQ(CUtf16_Pair::Step(c16, s16), 1);
  EXPECT_EQ(c16.length(), 15);
  const unsigned char x[] = {0x9B, 1, 2, 3};
  CXcsSource sx(x, 4, true);
  CXcsCharacter cx(out, sizeof out, -1);
  EXPECT_EQ(CXcs_Quartet::Step(cx, sx), 1);
  EXPECT_EQ(std::string(out, cx.length()), "\\t[9B:01:02:03]");
}

}  // namespace
