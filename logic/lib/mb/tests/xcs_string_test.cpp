// The XCS encoding primitives, as tables of byte strings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "xcs.h"
#include "xcs_test_util.h"

namespace {

using xcstest::CaptureErrors;

// An escaped character and its value.
const std::string kE1 = "\x9B\x01\x02\x03";
// The value of an escaped character is its four bytes read with the first as the highest: 9B 01 02
// 03 becomes 0x9B010203.
constexpr XcsWChar kV1 = 0x9B010203u;
const std::string kE2 = "\x9B\xBC\xC0\x8E";
constexpr XcsWChar kV2 = 0x9BBCC08Eu;
const std::string kHighest = "\x9B\xBF\xFF\xF8";

// A single byte is a character from 1 to 255, except 155, which is 0x9B and opens an escape. A
// larger value needs 0x9B as its highest byte and no zero among the other three, as a zero would
// end the string in the middle of the character.
TEST(XcsValid, ValuesAreCharactersExactlyAsTheEncodingAllows) {
  struct Case {
    XcsWChar value;
    int valid;
  } cases[] = {
      {0, 0},           {1, 1},           {127, 1},         {128, 1},         {154, 1},
      {155, 0},         {156, 1},         {255, 1},         {256, 0},         {512, 0},
      {kV1, 1},         {kV2, 1},         {XCS_HIGHEST, 1}, {0x9B000102u, 0}, {0x9B010002u, 0},
      {0x9B010200u, 0}, {0x9C010203u, 0}, {0x009B0102u, 0}, {0xFFFFFFFFu, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(XCSvalid_wchar(c.value), c.valid) << std::hex << c.value;
}

TEST(XcsDecode, CharacterValueAndNextPosition) {
  struct Case {
    std::string text;
    XcsWChar value;
    int next;  // offset of the next character; -1: none
    bool error40;
  } cases[] = {
      {"A", 'A', 1, false},
      {"\xE9x", 0xE9, 1, false},
      {kE1 + "x", kV1, 4, false},
      {kE2, kV2, 4, false},
      {"", 0, -1, false},
      {std::string("\x9B", 1), 0, -1, true},
      {std::string("\x9B\x01", 2), 0, -1, true},
      {std::string("\x9B\x01\x02", 3), 0, -1, true},
  };
  // The strings are built with a length, and c_str() adds the NUL that cuts the escape short.
  // XCSnext returns null both at the end of the text and at a partial character. XCSmbs2wc returns
  // 0 for both too, but makes a report for the partial one.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    CaptureErrors errors;
    EXPECT_EQ(XCSmbs2wc(c.text.c_str()), c.value);
    EXPECT_EQ(errors.saw("*** Error in XCSmbs2wc:\nIncomplete multibyte character\n"), c.error40);
    const char* next = XCSnext(c.text.c_str());
    if (c.next < 0)
      EXPECT_EQ(next, nullptr);
    else
      EXPECT_EQ(next, c.text.c_str() + c.next);
  }
}

// A partial character is not counted, but the whole ones before it are: "ab" and a cut escape give
// 2 and a report. The count stops at 32767, so 40000 letters give that number without a report.
TEST(XcsDecode, LengthCountsCharactersAndStopsAtAPartialOne) {
  struct Case {
    std::string text;
    int length;
    bool error39;
  } cases[] = {
      {"", 0, false},
      {"ab" + kE1, 3, false},
      {kE1 + kE2 + "z", 3, false},
      {std::string("ab\x9B\x01", 4), 2, true},
      {std::string("ab\x9B\x01\x02", 5), 2, true},
      {std::string(40000, 'a'), 32767, false},
  };
  for (const Case& c : cases) {
    CaptureErrors errors;
    EXPECT_EQ(XCSmblen_n(c.text.c_str()), c.length) << testing::PrintToString(c.text.substr(0, 8));
    EXPECT_EQ(errors.saw("XCSmblen_n:\nPartial multibyte character at end of string\n"), c.error39);
  }
}

TEST(XcsWide, StringsToWideArraysWithinTheirBounds) {
  // 1 + 4 + 1 + 4 = 10 bytes for four characters. With 8 bytes the first three characters take 6
  // and the last escape is left out. With 5 bytes "a" and the first escape would fit, but a room
  // of 2 wide characters includes the NUL and leaves space for one.
  const std::string text = "a" + kE1 + "b" + kE2;
  struct Case {
    const char* form;
    int bytes;  // for _nm
    int count;  // wide room, NUL included
    std::vector<XcsWChar> expected;
  } cases[] = {
      {"plain", 0, 0, {'a', kV1, 'b', kV2}},
      {"n", 0, 10, {'a', kV1, 'b', kV2}},
      {"n", 0, 3, {'a', kV1}},
      {"n", 0, 1, {}},
      {"nm", 100, 10, {'a', kV1, 'b', kV2}},
      {"nm", 8, 10, {'a', kV1, 'b'}},  // the second escape needs 4 of the 2 left
      {"nm", 4, 10, {'a'}},
      {"nm", 5, 2, {'a'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.form) + " " + std::to_string(c.bytes) + "/" +
                 std::to_string(c.count));
    // The filler is not zero, so the check for a 0 behind the last character proves that the call
    // wrote the terminator itself.
    std::vector<XcsWChar> out(12, 0xEEEEEEEEu);
    int n = 0;
    if (std::strcmp(c.form, "plain") == 0)
      n = XCSmbstowcs(out.data(), text.c_str());
    else if (std::strcmp(c.form, "n") == 0)
      n = XCSmbstowcs_n(text.c_str(), out.data(), c.count);
    else
      n = XCSmbstowcs_nm(out.data(), text.c_str(), c.bytes, c.count);
    // Asserted, as the lines below use the count to index the array.
    ASSERT_EQ(n, static_cast<int>(c.expected.size()));
    EXPECT_EQ(std::vector<XcsWChar>(out.begin(), out.begin() + n), c.expected);
    EXPECT_EQ(out[static_cast<size_t>(n)], 0u);
  }
  // A zero count writes nothing at all.
  XcsWChar untouched = 7;
  EXPECT_EQ(XCSmbstowcs_n(text.c_str(), &untouched, 0), 0);
  EXPECT_EQ(untouched, 7u);
  // A truncated escape ends the conversion with error 40.
  CaptureErrors errors;
  XcsWChar out[8];
  EXPECT_EQ(XCSmbstowcs(out, "ab\x9B\x01"), 2);
  EXPECT_EQ(out[2], 0u);
  EXPECT_TRUE(errors.saw("Incomplete multibyte character"));
}

// The whole text takes 1 + 4 + 4 = 9 bytes. The terminator is written just when a byte is left
// over: limit 6 has one behind the 5 bytes used, limits 5 and 9 are filled exactly and get none. A
// caller with a tight limit has to go by the returned count.
TEST(XcsWide, WideArraysToStringsStopBeforeACharacterThatDoesNotFit) {
  const XcsWChar wide[] = {'A', kV1, kV2, 0};
  struct Case {
    int limit;
    int chars;  // -1: XCSwcstombs_n
    std::string expected;
    bool terminated;
  } cases[] = {
      {6, -1, "A" + kE1, true},  // the second escape would need 9 bytes
      {5, -1, "A" + kE1, false},
      {4, -1, "A", true},
      {9, -1, "A" + kE1 + kE2, false},
      {10, -1, "A" + kE1 + kE2, true},
      {0, -1, "", false},
      {100, 2, "A" + kE1, true},
      {100, 0, "", true},
      {3, 3, "A", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + "/" + std::to_string(c.chars));
    char buffer[16];
    // The filler tells a byte left alone from a terminator written at that place.
    std::memset(buffer, '#', sizeof buffer);
    int n = c.chars < 0 ? XCSwcstombs_n(buffer, wide, c.limit)
                        : XCSwcstombs_nc(buffer, wide, c.limit, c.chars);
    ASSERT_EQ(n, static_cast<int>(c.expected.size()));
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), c.expected);
    EXPECT_EQ(buffer[n], c.terminated ? '\0' : '#');
  }
  char buffer[16];
  EXPECT_EQ(XCSwcstombs(buffer, wide), 9);
  EXPECT_EQ(std::string(buffer), "A" + kE1 + kE2);
  EXPECT_EQ(XCSwctomb(buffer, 0xFF), 1);
  EXPECT_EQ(XCSwctomb(buffer, kV2), 4);
  EXPECT_EQ(std::string(buffer, 4), kE2);
}

TEST(XcsWide, ArrayHelpers) {
  const XcsWChar wide[] = {'a', 255, kV1, 'b', 0};
  EXPECT_EQ(XCSwcslen(wide), 4);
  // 255 counts as one byte: the size depends on the escape and not on the high bit.
  EXPECT_EQ(XCSwcsmblen(wide), 1 + 1 + 4 + 1);
  EXPECT_EQ(XCSwcschr(wide, kV1), wide + 2);
  EXPECT_EQ(XCSwcschr(wide, 'z'), nullptr);
  XcsWChar copy[5] = {9, 9, 9, 9, 9};
  EXPECT_EQ(XCSwcscpy(copy, wide), copy);
  // The size covers all five entries, so the terminating 0 is compared too.
  EXPECT_EQ(std::memcmp(copy, wide, sizeof wide), 0);
}

// Both limits hold at once and the one reached first decides. The trimmed form drops blanks at the
// end of the measured part, not those in front of a later character: without limits the two blanks
// before "c" stay and the last two go, 11 bytes to 9. With 4 characters the part is "ab", the
// escape and one blank, 7 bytes, and trims to 6.
TEST(XcsMeasure, SizeWithinBytesAndCharactersNeverSplitsAnEscape) {
  const std::string text = "ab" + kE1 + "  c  ";  // 2 + 4 + 5 bytes, 8 characters
  struct Case {
    int bytes, chars;
    int size, counted;            // XCSmbsize
    int trim_size, trim_counted;  // XCSmbsize_trim
  } cases[] = {
      {100, 100, 11, 8, 9, 6},
      {5, 100, 2, 2, 2, 2},  // the escape does not fit in 5
      {6, 100, 6, 3, 6, 3},
      {8, 100, 8, 5, 6, 3},  // "ab" E and two blanks: no non-blank follows within 8
      {100, 4, 7, 4, 6, 3},
      {0, 100, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + "/" + std::to_string(c.chars));
    int counted = -1;
    EXPECT_EQ(XCSmbsize(text.c_str(), c.bytes, c.chars, &counted), c.size);
    EXPECT_EQ(counted, c.counted);
    EXPECT_EQ(XCSmbsize_trim(text.c_str(), c.bytes, c.chars, &counted), c.trim_size);
    EXPECT_EQ(counted, c.trim_counted);
  }
}

// The result is the number of bytes that n characters take, or -1 when they exceed the budget or a
// character is incomplete. Characters past the end of the text count against the budget as well,
// so an empty text with no bytes available fails for n = 1.
TEST(XcsMeasure, BytesForCharactersWithinABudget) {
  struct Case {
    int available;
    std::string text;
    int n;
    int bytes;
  } cases[] = {
      {10, "abc", 0, 0},
      {0, "abc", 0, 0},
      {10, "abc", 2, 2},
      {10, "ab", 4, 4},  // two missing characters count one byte each
      {4, "abcd", 4, 4},
      {3, "abcd", 4, -1},
      {10, "a" + kE1, 2, 5},
      {5, "a" + kE1, 2, 5},
      {4, "a" + kE1, 2, -1},  // the escape does not fit the budget
      {10, std::string("a\x9B\x01", 3), 2, -1},
      {0, "", 1, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(XCSbytes_for_chars(c.available, c.text.c_str(), c.n), c.bytes)
        << c.available << " " << testing::PrintToString(c.text) << " " << c.n;
}

TEST(XcsSearch, WholeCharactersOnly) {
  // The literal is split because "abc" are hexadecimal digits and would otherwise become part of
  // the \x9B escape sequence. The escaped character takes offsets 1 to 4, so the first real "b" is
  // at 5, and there is no real "c".
  const std::string text =
      "a\x9B"
      "abc"
      "b";  // the escape's bytes look like "abc"
  const char* s = text.c_str();
  EXPECT_EQ(XCSstrwchr(s, 'b'), s + 5);
  EXPECT_EQ(XCSstrwchr(s, 'c'), nullptr);
  EXPECT_EQ(XCSstrwchr(s, 0x9B616263u), s + 1);
  EXPECT_EQ(XCSstrchr(s,
                      "\x9B"
                      "abc"),
            s + 1);
  EXPECT_EQ(XCSstrchr(s, "a"), s);
  EXPECT_EQ(XCSstrchr(s, ""), nullptr);
}

// A length of 10 holds two groups of four and two blanks. With a length of 3 no group fits and all
// of it becomes blank, so a filled buffer does not end in half a character. The byte behind the
// length stays untouched: no terminator is written.
TEST(XcsFill, EscapesInFourByteGroupsAndBlanksForTheRest) {
  struct Case {
    XcsWChar value;
    int length;
    std::string expected;
  } cases[] = {
      {kV2, 10, kE2 + kE2 + "  "},
      {kV2, 8, kE2 + kE2},
      {kV2, 3, "   "},
      {'x', 3, "xxx"},
      {kV2, 0, ""},
  };
  for (const Case& c : cases) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    XCSfill(buffer, c.length, c.value);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(c.length)), c.expected);
    EXPECT_EQ(buffer[c.length], '#');
  }
}

TEST(XcsUltim, KindsOfTheDefaultLocaleAndAnUnknownFlag) {
  // No locale has been set in this program: the built-in defaults hold.
  // Multibyte and single-byte maxima (database, forms), then the minima.
  const unsigned char expected[8] = {255, 122, 255, 122, 1, 32, 1, 32};
  for (int kind = 0; kind < 8; ++kind) {
    char buffer[4] = {'#', '#', '#', '#'};
    // The length is one less than the buffer, so the last "#" shows that the call stays within it.
    XcsStringSetUltim(buffer, 3, kind);
    EXPECT_EQ(std::string(buffer, 4), std::string(3, static_cast<char>(expected[kind])) + "#")
        << kind;
  }
  // One below and one above the valid kinds. The message goes to stderr, and the buffer is filled
  // with NUL bytes for its given length instead of being left as it was.
  for (int kind : {-1, 8}) {
    char buffer[4] = {'#', '#', '#', '#'};
    testing::internal::CaptureStderr();
    XcsStringSetUltim(buffer, 3, kind);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown flag\n");
    EXPECT_EQ(std::string(buffer, 4), std::string("\0\0\0#", 4));
  }
}

TEST(XcsReplaceHighest, OnlyWholeHighestCharactersByAnEscapedOne) {
  // The middle character differs from the highest one in its last byte alone and must survive. The
  // replacement is made in place, which works because both characters have four bytes.
  std::string text = "a" + kHighest + "\x9B\xBF\xFF\xF7" + kHighest;
  EXPECT_EQ(XCSreplace_highest(text.data(), kV2), 2);
  EXPECT_EQ(text, "a" + kE2 + "\x9B\xBF\xFF\xF7" + kE2);
  // A single-byte replacement would change the length: nothing happens.
  std::string same = "a" + kHighest;
  EXPECT_EQ(XCSreplace_highest(same.data(), 'z'), 0);
  EXPECT_EQ(same, "a" + kHighest);
}

// Direction 1 turns each "%" inside an escaped character into the byte 0x01, and direction 0 turns
// it back. The same bytes outside an escape are left alone. The size includes the terminator: with
// 3 the output is 0x9B, 0x01 and the NUL, so one change is counted.
TEST(XcsProtectPercent, OnlyInsideEscapedCharacters) {
  struct Case {
    std::string in;
    int size;
    int direction;
    std::string out;
    int changed;
  } cases[] = {
      {"%d \x9B%%% %", 64, 1, "%d \x9B\x01\x01\x01 %", 3},
      {"%d \x9B\x01\x01\x01 %", 64, 0, "%d \x9B%%% %", 3},
      {"\x01 %s", 64, 0, "\x01 %s", 0},
      {"\x01 %s", 64, 1, "\x01 %s", 0},
      {"\x9B\x21%\x22", 64, 1, "\x9B\x21\x01\x22", 1},
      {"\x9B%%%", 3, 1, "\x9B\x01", 1},
  };
  for (const Case& c : cases) {
    char out[64];
    EXPECT_EQ(XCSprotect_percent(out, c.in.c_str(), c.size, c.direction), c.changed);
    EXPECT_EQ(std::string(out), c.out) << testing::PrintToString(c.in);
  }
  char untouched = '#';
  // With a size of 0 there is no room even for the terminator, so nothing is written.
  EXPECT_EQ(XCSprotect_percent(&untouched, "%", 0, 1), 0);
  EXPECT_EQ(untouched, '#');
}

}  // namespace
