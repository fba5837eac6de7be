// The conversions of the converter library: the control record's contract,
// the XCS encoding of both modes, round trips and the handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mbx_test_util.h"

using mbxtest::bytes;
using mbxtest::convert;
using mbxtest::Mode;
using mbxtest::Outcome;

namespace {

using Fn = int (*)(const char*, char*, MbxlateControl*);

// One row of the contract table. capacity and limit go into the control record, with a limit of -1
// for no limit. result is the return value, while out, consumed and converted describe the text
// handled up to the point where the conversion ended, so they matter for failing rows too.
struct ContractCase {
  const char* what;
  Fn fn;
  bool unicode;
  const char* converter;
  std::string in;
  int capacity, limit;
  unsigned flags;
  int result;
  std::string out;
  int consumed, converted;
};

TEST(MbxlateContract, ResultsCountsAndOutput) {
  // U+00E9 as a Unicode-mode escape: 0xBC + (0xE9 >> 14) = 0xBC, 0x80 + (0xE9 >> 7) = 0x81 and
  // 0x80 + (0xE9 & 0x7F) = 0xE9, after the lead byte 0x9B.
  const std::string e_acute = bytes({0x9B, 0xBC, 0x81, 0xE9});
  // U+FFFD in the same form, which stands in for a character that XCS cannot hold in Unicode mode.
  // In Native mode the rows expect a plain '?' instead.
  const std::string replacement_xcs = bytes({0x9B, 0xBF, 0xFF, 0xFD});
  const std::string grin = bytes({0xF0, 0x9F, 0x98, 0x80});  // U+1F600
  // A result of zero or more is the output length. -1 means malformed input or a bad argument, -2
  // no room, -3 that at least one character was replaced but the conversion went on. With capacity
  // 4, "a" leaves 3 bytes, too few for the four-byte escape, so the call returns -2 with one byte
  // written and one consumed. A replacement that does not fit gives -2 as well, not -3. Inputs
  // with an embedded NUL pass their length, because a plain literal would end there.
  const ContractCase cases[] = {
      {"utf8 to xcs", mbxlate::MbxlateUtf8ToXcs, true, "ISO88591", "a\xC3\xA9", 16, -1, 0, 5,
       "a" + e_acute, 3, 2},
      {"output exactly full", mbxlate::MbxlateUtf8ToXcs, true, "ISO88591", "a\xC3\xA9", 5, -1, 0, 5,
       "a" + e_acute, 3, 2},
      {"short output keeps whole characters", mbxlate::MbxlateUtf8ToXcs, true, "ISO88591",
       "a\xC3\xA9", 4, -1, 0, -2, "a", 1, 1},
      {"no room at all", mbxlate::MbxlateUtf8ToXcs, true, "ISO88591", "a", 0, -1, 0, -2, "", 0, 0},
      {"empty input", mbxlate::MbxlateUtf8ToXcs, true, "ISO88591", "", 0, -1, 0, 0, "", 0, 0},
      {"character limit", mbxlate::MbxlateUtf8ToXcs, true, "ISO88591", "a\xC3\xA9z", 16, 2, 0, 5,
       "a" + e_acute, 3, 2},
      {"beyond the basic plane is replaced", mbxlate::MbxlateUtf8ToXcs, true, "ISO88591",
       "x" + grin + "y", 16, -1, 0, -3, "x" + replacement_xcs + "y", 6, 3},
      {"replacement needs room too", mbxlate::MbxlateUtf8ToXcs, true, "ISO88591", "x" + grin, 4, -1,
       0, -2, "x", 1, 1},
      {"truncated utf8", mbxlate::MbxlateUtf8ToXcs, true, "ISO88591", "a\xC3", 16, -1, 0, -1, "a",
       1, 1},
      {"overlong utf8", mbxlate::MbxlateUtf8ToXcs, true, "ISO88591", "\xC0\xAF", 16, -1, 0, -1, "",
       0, 0},
      {"utf8 surrogate", mbxlate::MbxlateUtf8ToXcs, true, "ISO88591", "\xED\xA0\x80", 16, -1, 0, -1,
       "", 0, 0},
      {"nul ends the input with flag 4", mbxlate::MbxlateUtf8ToXcs, true, "ISO88591",
       std::string("ab\0cd", 5), 16, -1, MBXLATE_STOP_AT_NUL, 2, "ab", 2, 2},
      {"nul is a character without flag 4", mbxlate::MbxlateUtf8ToXcs, true, "ISO88591",
       std::string("ab\0cd", 5), 16, -1, 0, 5, std::string("ab\0cd", 5), 5, 5},
      {"modified utf8 nul does not end the input", mbxlate::MbxlateUtf8ToXcs, true, "ISO88591",
       "a\xC0\x80z", 16, -1, MBXLATE_STOP_AT_NUL | MBXLATE_MODIFIED_UTF8, 3, std::string("a\0z", 3),
       4, 3},
      {"xcs to utf8", mbxlate::MbxlateXcsToUtf8, true, "ISO88591", "a" + e_acute, 16, -1,
       MBXLATE_MODIFIED_UTF8, 3, "a\xC3\xA9", 5, 2},
      {"modified utf8 writes nul as C0 80", mbxlate::MbxlateXcsToUtf8, true, "ISO88591",
       std::string("a\0", 2), 16, -1, MBXLATE_MODIFIED_UTF8, 3, "a\xC0\x80", 2, 2},
      {"truncated escape", mbxlate::MbxlateXcsToUtf8, true, "ISO88591", "a\x9B\xBC", 16, -1, 0, -1,
       "a", 1, 1},
      {"escape with a nul byte", mbxlate::MbxlateXcsToUtf8, true, "ISO88591",
       std::string("\x9B\xBC\0\x81", 4), 16, -1, 0, -1, "", 0, 0},
      {"native set in unicode mode", mbxlate::MbxlateXcsToUtf8, true, "ISO88591",
       "\x9B\x21\x30\x21", 16, -1, 0, -3, "\xEF\xBF\xBD", 4, 1},
      {"high byte read as latin 1", mbxlate::MbxlateXcsToUtf8, true, "ISO88591", "\xE9", 16, -1, 0,
       2, "\xC3\xA9", 1, 1},
      {"native mode: high bytes are the code page", mbxlate::MbxlateXcsToUtf8, false, "CP1251",
       "\xC0", 16, -1, 0, 2, "\xD0\x90", 1, 1},
      {"native mode: upper control set", mbxlate::MbxlateNativeToXcs, false, "CP1252",
       "\x80\x9B\x9C", 16, -1, 0, 9, bytes({0x9B, 0x20, 0x21, 0x80, 0x9B, 0x20, 0x21, 0x9B, 0x9C}),
       3, 3},
      {"native mode: euro from the upper control set", mbxlate::MbxlateXcsToUtf8, false, "CP1252",
       bytes({0x9B, 0x20, 0x21, 0x80}), 16, -1, 0, 3, "\xE2\x82\xAC", 4, 1},
      {"native mode: missing character", mbxlate::MbxlateUtf8ToXcs, false, "ISO88591",
       "a\xE2\x82\xAC", 16, -1, 0, -3, "a?", 4, 2},
      {"native mode: the highest character", mbxlate::MbxlateXcsToUtf8, false, "ISO88591",
       bytes({0x9B, 0xBF, 0xFF, 0xF8}), 16, -1, 0, 3, "\xEF\xBF\xB8", 4, 1},
      {"native mode: hebrew letter set", mbxlate::MbxlateXcsToUtf8, false, "ISO88591",
       bytes({0x9B, 0x30, 0x21, 0xE0}), 16, -1, 0, 2, "\xD7\x90", 4, 1},
      {"native mode: unicode form has no meaning", mbxlate::MbxlateXcsToNative, false, "ISO88591",
       e_acute, 16, -1, 0, -3, "?", 4, 1},
      {"native undefined byte", mbxlate::MbxlateNativeToUtf8, false, "CP1252", "a\x81", 16, -1, 0,
       -3, "a\xEF\xBF\xBD", 2, 2},
      {"utf8 as the native code page", mbxlate::MbxlateNativeToXcs, true, "UTF8", "\xC3\xA9", 16,
       -1, 0, 4, e_acute, 2, 1},
  };
  for (const ContractCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The mode and converter must be chosen before the call, since the same bytes convert
    // differently under each: 0xE9 is Latin 1 in Unicode mode, but a code page byte in Native
    // mode.
    Mode mode(c.unicode, c.converter);
    Outcome o = convert(c.fn, c.in, c.capacity, c.limit, c.flags);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.out, c.out);
    // The capacity field goes in as the room available and comes back as the amount written, on
    // failure too: the short output row passes 4 and gets 1 back.
    EXPECT_EQ(o.ctl.capacity, static_cast<int>(c.out.size()));
    EXPECT_EQ(o.ctl.consumed, c.consumed);
    EXPECT_EQ(o.ctl.converted, c.converted);
  }
}

// The fields of the record are length, character limit, capacity, flags, consumed and converted.
// Two characters in a capacity of 3 leave one place for the NUL, and the 'x' in out[3] shows that
// nothing past the capacity is touched.
TEST(MbxlateContract, NulWrittenOnlyWhenRoomIsLeft) {
  Mode mode(true);
  char out[4] = {'x', 'x', 'x', 'x'};
  MbxlateControl ctl = {2, -1, 3, 0, 0, 0};
  EXPECT_EQ(mbxlate::MbxlateUtf8ToXcs("ab", out, &ctl), 2);
  EXPECT_EQ(std::string(out, 4), std::string("ab\0x", 4));
  // The record is filled again before each call because the last one overwrote its capacity and
  // counts.
  ctl = {2, -1, 2, 0, 0, 0};
  // The first call put its NUL here, so the marker has to be restored before the exactly full case
  // can prove that no NUL is written.
  out[2] = 'x';
  EXPECT_EQ(mbxlate::MbxlateUtf8ToXcs("ab", out, &ctl), 2);
  EXPECT_EQ(out[2], 'x');
  // Length -1: up to the NUL.
  ctl = {-1, -1, 4, 0, 0, 0};
  EXPECT_EQ(mbxlate::MbxlateUtf8ToXcs("abc", out, &ctl), 3);
  // The terminator found through length -1 is not counted as consumed.
  EXPECT_EQ(ctl.consumed, 3);
}

// A null record, null input, negative capacity and null output with a positive capacity each
// return -1. The other arguments are valid in each call, so only one fault can cause the failure.
TEST(MbxlateContract, BadArgumentsFail) {
  Mode mode(true);
  char out[8];
  MbxlateControl ctl = {1, -1, 8, 0, 0, 0};
  EXPECT_EQ(mbxlate::MbxlateUtf8ToXcs("a", out, nullptr), -1);
  EXPECT_EQ(mbxlate::MbxlateUtf8ToXcs(nullptr, out, &ctl), -1);
  ctl = {1, -1, -5, 0, 0, 0};
  EXPECT_EQ(mbxlate::MbxlateUtf8ToXcs("a", out, &ctl), -1);
  ctl = {1, -1, 8, 0, 0, 0};
  EXPECT_EQ(mbxlate::MbxlateUtf8ToXcs("a", nullptr, &ctl), -1);
}

TEST(MbxlateContract, Utf16SidesCountUnits) {
  Mode mode(true);
  // Four UTF-16 units but three characters, as U+1F600 takes a surrogate pair. This makes consumed
  // (4) differ from converted (3).
  const std::u16string text = u"a\u00E9\U0001F600";
  Outcome o = convert(mbxlate::MbxlateUtf16ToXcs, text, 16);
  EXPECT_EQ(o.result, -3);  // the pair has no XCS form
  EXPECT_EQ(o.ctl.consumed, 4);
  EXPECT_EQ(o.ctl.converted, 3);
  EXPECT_EQ(o.out, "a" + bytes({0x9B, 0xBC, 0x81, 0xE9, 0x9B, 0xBF, 0xFF, 0xFD}));

  o = convert(mbxlate::MbxlateUtf8ToUtf16, std::string("a\xF0\x9F\x98\x80"), 3);
  EXPECT_EQ(o.result, 3);
  EXPECT_EQ(o.ctl.capacity, 3);  // units
  // The helper returns UTF-16 output as raw bytes, so three units compare as six bytes in the
  // machine's own byte order.
  EXPECT_EQ(o.out, std::string(reinterpret_cast<const char*>(u"a\U0001F600"), 6));
  // After 'a' one unit is left, and the pair needs two. The call stops before it with capacity 1
  // instead of writing half a character.
  o = convert(mbxlate::MbxlateUtf8ToUtf16, std::string("a\xF0\x9F\x98\x80"), 2);
  EXPECT_EQ(o.result, -2);  // a pair is not split
  EXPECT_EQ(o.ctl.capacity, 1);

  // A low surrogate with no high one before it, and below a high one at the end of the text, are
  // malformed input (-1), not characters to be replaced (-3).
  const std::u16string lone = u"a\xDC00";
  EXPECT_EQ(convert(mbxlate::MbxlateUtf16ToUtf8, lone).result, -1);
  const std::u16string high_at_end = u"a\xD83D";
  EXPECT_EQ(convert(mbxlate::MbxlateUtf16ToUtf8, high_at_end).result, -1);

  // The bytes forms carry little-endian UTF-16 and count bytes.
  o = convert(mbxlate::MbxlateUtf8ToUtf16Bytes, std::string("\xC3\xA9z"));
  EXPECT_EQ(o.result, 4);
  EXPECT_EQ(o.out, bytes({0xE9, 0x00, 0x7A, 0x00}));
  // Three bytes hold one whole unit and a stray byte. The whole unit is still converted, and
  // consumed stops at 2, in bytes.
  o = convert(mbxlate::MbxlateUtf16BytesToUtf8, bytes({0xE9, 0x00, 0x7A}));
  EXPECT_EQ(o.result, -1);  // half a unit
  EXPECT_EQ(o.out, "\xC3\xA9");
  EXPECT_EQ(o.ctl.consumed, 2);
}

// Every character of the basic plane goes UTF-8 -> XCS -> UTF-16 and UTF-16
// -> XCS -> UTF-8 unchanged, and its XCS form is the Unicode-mode escape.
TEST(MbxlateRoundTrip, EveryBasicPlaneCharacterInUnicodeMode) {
  Mode mode(true);
  std::string utf8;
  std::u16string utf16;
  std::string xcs_expected;
  // NUL is left out here and has its own rows in the contract table.
  for (uint32_t cp = 1; cp < 0x10000; ++cp) {
    // Surrogates are not characters, and a lone one would end the conversion with -1. What remains
    // is 63487 characters of one unit each, so the size of utf16 is also the character count.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    utf16 += static_cast<char16_t>(cp);
    if (cp < 0x80) {
      utf8 += static_cast<char>(cp);
      xcs_expected += static_cast<char>(cp);
      continue;
    }
    // Two bytes up to U+07FF, three above. U+00E9 gives 0xC0 | 3 = 0xC3 and then 0x80 | 0x29 =
    // 0xA9.
    if (cp < 0x800) {
      utf8 += static_cast<char>(0xC0 | cp >> 6);
    } else {
      utf8 += static_cast<char>(0xE0 | cp >> 12);
      utf8 += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    }
    utf8 += static_cast<char>(0x80 | (cp & 0x3F));
    // The 16 bits are split 2 + 7 + 7, and the added bases keep each byte after the lead at 0x80
    // or above. U+20AC becomes 9B BC C1 AC.
    xcs_expected += bytes({0x9B, 0xBC + (cp >> 14), 0x80 + (cp >> 7 & 0x7F), 0x80 + (cp & 0x7F)});
  }
  const int chars = static_cast<int>(utf16.size());
  // One place more than the expected text leaves room for the closing NUL, which the resize after
  // the call cuts off again.
  std::string xcs(xcs_expected.size() + 1, '\0');
  MbxlateControl ctl = {static_cast<int>(utf8.size()), -1, static_cast<int>(xcs.size()), 0, 0, 0};
  // An ASSERT, because the later steps feed on this output and would only repeat the failure.
  ASSERT_EQ(mbxlate::MbxlateUtf8ToXcs(utf8.data(), xcs.data(), &ctl),
            static_cast<int>(xcs_expected.size()));
  EXPECT_EQ(ctl.converted, chars);
  xcs.resize(xcs_expected.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of a quarter of a
  // million bytes.
  EXPECT_TRUE(xcs == xcs_expected);

  std::u16string back16(utf16.size() + 1, u'\0');
  ctl = {static_cast<int>(xcs.size()), -1, static_cast<int>(back16.size()), 0, 0, 0};
  ASSERT_EQ(mbxlate::MbxlateXcsToUtf16(xcs.data(), back16.data(), &ctl), chars);
  back16.resize(utf16.size());
  EXPECT_TRUE(back16 == utf16);

  std::string xcs2(xcs.size() + 1, '\0');
  // chars serves as the input length because each character here is exactly one unit.
  ctl = {chars, -1, static_cast<int>(xcs2.size()), 0, 0, 0};
  ASSERT_EQ(mbxlate::MbxlateUtf16ToXcs(utf16.data(), xcs2.data(), &ctl),
            static_cast<int>(xcs.size()));
  xcs2.resize(xcs.size());
  EXPECT_TRUE(xcs2 == xcs);

  std::string back8(utf8.size() + 1, '\0');
  // The text holds no NUL, so the modified form must give the same bytes as ordinary UTF-8.
  ctl = {static_cast<int>(xcs2.size()), -1, static_cast<int>(back8.size()),
         MBXLATE_MODIFIED_UTF8,         0,  0};
  ASSERT_EQ(mbxlate::MbxlateXcsToUtf8(xcs2.data(), back8.data(), &ctl),
            static_cast<int>(utf8.size()));
  back8.resize(utf8.size());
  EXPECT_TRUE(back8 == utf8);
}

// In Native mode every character of a code page goes native -> XCS ->
// UTF-16 -> XCS -> native unchanged.
TEST(MbxlateRoundTrip, EveryCharacterOfEachCodePageInNativeMode) {
  for (int index = 0; index < mbxlate::XcsGetConverterCount(); ++index) {
    const char* name = mbxlate::XcsGetConverterName(index);
    // UTF-8 characters can take more than two bytes, which the scan of single and double bytes
    // below would not reach.
    if (std::string(name) == "UTF8") continue;
    SCOPED_TRACE(name);
    Mode mode(false, name);
    std::string native;
    for (int b = 1; b < 0x100; ++b) {
      char one[2] = {static_cast<char>(b), 0};
      char16_t u[4];
      MbxlateControl ctl = {1, -1, 4, 0, 0, 0};
      // Keeps only bytes that are a character by themselves. An undefined byte such as 0x81 in
      // CP1252 returns -3, and a lead byte without its trail returns -1.
      if (mbxlate::MbxlateNativeToUtf16(one, u, &ctl) == 1) native += static_cast<char>(b);
    }
    if (mbxlate::XcsIsMultibyte()) {
      for (int lead = 0x81; lead < 0xFF; ++lead)
        for (int trail = 0x40; trail < 0xFF; ++trail) {
          char two[3] = {static_cast<char>(lead), static_cast<char>(trail), 0};
          char16_t u[4];
          MbxlateControl ctl = {2, -1, 4, 0, 0, 0};
          // One unit from two bytes means that the pair is a single character. In CP932 the bytes
          // B1 41 are a half-width katakana and 'A', which gives two units and is passed over.
          if (mbxlate::MbxlateNativeToUtf16(two, u, &ctl) == 1 && ctl.consumed == 2) {
            // Several codes of a vendor extension can stand for one
            // character; only the one the encoder chooses comes back.
            char again[4];
            MbxlateControl back = {1, -1, 4, 0, 0, 0};
            if (mbxlate::MbxlateUtf16ToNative(u, again, &back) == 2 && again[0] == two[0] &&
                again[1] == two[1])
              native += std::string(two, 2);
          }
        }
    }
    // An XCS character takes at most four bytes and comes from at least one native byte, so this
    // fits the longest result and its NUL.
    std::string xcs(native.size() * 4 + 1, '\0');
    MbxlateControl ctl = {
        static_cast<int>(native.size()), -1, static_cast<int>(xcs.size()), 0, 0, 0};
    int n = mbxlate::MbxlateNativeToXcs(native.data(), xcs.data(), &ctl);
    // Failures are negative, and resize would take a negative n as an enormous size, so the test
    // must stop here.
    ASSERT_GT(n, 0);
    xcs.resize(n);
    // Each collected character decodes to one unit, so there cannot be more units than native
    // bytes.
    std::u16string u(native.size() + 1, u'\0');
    ctl = {n, -1, static_cast<int>(u.size()), 0, 0, 0};
    int units = mbxlate::MbxlateXcsToUtf16(xcs.data(), u.data(), &ctl);
    ASSERT_GT(units, 0);
    std::string xcs2(xcs.size() + 1, '\0');
    ctl = {units, -1, static_cast<int>(xcs2.size()), 0, 0, 0};
    // The way back through UTF-16 must choose the same sets as the direct native encoding did,
    // hence the same length n and, below, the same bytes.
    ASSERT_EQ(mbxlate::MbxlateUtf16ToXcs(u.data(), xcs2.data(), &ctl), n);
    xcs2.resize(n);
    EXPECT_TRUE(xcs2 == xcs);
    std::string back(native.size() + 1, '\0');
    ctl = {n, -1, static_cast<int>(back.size()), 0, 0, 0};
    ASSERT_EQ(mbxlate::MbxlateXcsToNative(xcs.data(), back.data(), &ctl),
              static_cast<int>(native.size()));
    back.resize(native.size());
    EXPECT_TRUE(back == native);
  }
}

// Both builds convert the double-byte code pages as the Windows conversion
// does: a few codes that another converter maps otherwise, in both ways.
TEST(MbxlateDoubleByte, MappingsOfTheWindowsConversion) {
  const struct {
    const char* converter;
    std::string native;
    char16_t unit;
  } cases[] = {
      {"CP932", "\x80", u'\u0080'},      {"CP932", "\x88\x9F", u'\u4E9C'},
      {"CP1361", "\x84\x42", u'\u11A8'},  // a conjoining jamo, not U+3131
      {"CP1361", "\x88\x61", u'\uAC00'}, {"CP936", "\x80", u'\u20AC'},
  };
  for (const auto& c : cases) {
    // The trace shows the first native byte in decimal, 136 for 0x88. The inner parentheses make a
    // std::string first, as two character pointers cannot be added.
    SCOPED_TRACE(c.converter + (" " + std::to_string(static_cast<unsigned char>(c.native[0]))));
    Mode mode(false, c.converter);
    char16_t u[4] = {};
    MbxlateControl ctl = {static_cast<int>(c.native.size()), -1, 4, 0, 0, 0};
    EXPECT_EQ(mbxlate::MbxlateNativeToUtf16(c.native.c_str(), u, &ctl), 1);
    EXPECT_EQ(u[0], c.unit);
    char16_t in[2] = {c.unit, 0};
    char back[4] = {};
    MbxlateControl bctl = {1, -1, 4, 0, 0, 0};
    // The way back returns the byte count, so a character that came from one byte must not return
    // as two.
    EXPECT_EQ(mbxlate::MbxlateUtf16ToNative(in, back, &bctl), static_cast<int>(c.native.size()));
    EXPECT_EQ(std::string(back, c.native.size()), c.native);
  }
}

// The double bytes of the East Asian code pages land in the sets that the
// runtime's range tables expect.
TEST(MbxlateNativeSets, DoubleBytesUseTheirSets) {
  struct Case {
    const char* converter;
    std::string native;
    std::string xcs;
  };
  // The byte after 0x9B names the set. In these rows set 0x21 holds the JIS code, so 88 9F becomes
  // 30 21, while the other double bytes keep their native values. The single byte B1 has the fixed
  // byte 0x21 put before it to fill the four-byte form.
  const Case cases[] = {
      {"CP932", "\x88\x9F", bytes({0x9B, 0x21, 0x30, 0x21})},  // U+4E9C, JIS 0x3021
      {"CP932", "\x81\x40", bytes({0x9B, 0x21, 0x21, 0x21})},  // ideographic space
      {"CP932", "\xB1", bytes({0x9B, 0x23, 0x21, 0xB1})},      // half-width katakana
      {"CP932", "\xFA\x40", bytes({0x9B, 0x22, 0xFA, 0x40})},  // vendor extension
      {"CP936", "\xB0\xA1", bytes({0x9B, 0x25, 0xB0, 0xA1})},  // U+554A
      {"CP936", "\x81\x40", bytes({0x9B, 0x26, 0x81, 0x40})},  // GBK extension
      {"CP949", "\xB0\xA1", bytes({0x9B, 0x25, 0xB0, 0xA1})},  // U+AC00
      {"CP950", "\xA4\x40", bytes({0x9B, 0x27, 0xA4, 0x40})},  // U+4E00
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.converter + (" " + std::to_string(static_cast<unsigned char>(c.native[0]))));
    Mode mode(false, c.converter);
    Outcome o = convert(mbxlate::MbxlateNativeToXcs, c.native);
    EXPECT_EQ(o.result, static_cast<int>(c.xcs.size()));
    EXPECT_EQ(o.out, c.xcs);
    o = convert(mbxlate::MbxlateXcsToNative, c.xcs);
    EXPECT_EQ(o.out, c.native);
  }
  // A set of another code page has no meaning here.
  Mode mode(false, "CP936");
  // Set 0x27 belongs to CP950, so under CP936 the whole escape becomes one '?'.
  Outcome o = convert(mbxlate::MbxlateXcsToNative, bytes({0x9B, 0x27, 0xA4, 0x40}));
  EXPECT_EQ(o.result, -3);
  EXPECT_EQ(o.out, "?");
  // A lead byte without its trail at the end of native text is malformed.
  o = convert(mbxlate::MbxlateNativeToXcs, std::string("a\xB0"));
  // The end of the input makes this malformed rather than lossy: 'a' is converted and the lone
  // lead byte is not consumed.
  EXPECT_EQ(o.result, -1);
  EXPECT_EQ(o.ctl.consumed, 1);
  // A lead byte before a byte that is never a trail byte is lost alone; the
  // digit or delimiter after it stays.
  const struct {
    const char* converter;
    // The first text is written as two literals because a hex escape takes in every hex digit that
    // follows, so the '1' would become part of it.
    std::string native, after;
  } broken[] = {{"CP932",
                 "\x88"
                 "1",
                 "1"},
                {"CP936", "\x81:", ":"},
                {"CP950", "\xA4?", "?"},
                {"CP949", "\xB0\\", "\\"},
                {"CP949", "\xB0{", "{"}};
  for (const auto& b : broken) {
    SCOPED_TRACE(b.converter + (" " + b.after));
    Mode m(false, b.converter);
    o = convert(mbxlate::MbxlateNativeToXcs, b.native);
    // Guards the substr below, whose start position would wrap around on an empty output.
    ASSERT_GE(o.out.size(), 1u);
    EXPECT_EQ(o.out.substr(o.out.size() - 1), b.after);
    EXPECT_EQ(o.ctl.consumed, 2);
  }
}

// Every character of the East Asian code pages gets an XCS form whose set
// and bytes lie in the ranges that the set table promises.
TEST(MbxlateNativeSets, EveryDoubleByteFitsItsSetRanges) {
  // A set with the inclusive ranges of the two bytes that follow it in the escape.
  struct Range {
    unsigned set, b2_from, b2_to, b3_from, b3_to;
  };
  // Sets 0x20 and 0x23 carry single bytes, so their second byte is fixed at 0x21. Set 0x20 ends at
  // 0x9B, the escape lead itself; the contract table shows 0x9C staying a single byte.
  const Range ranges[] = {
      {0x20, 0x21, 0x21, 0x80, 0x9B}, {0x21, 0x21, 0x7E, 0x21, 0x7E},
      {0x22, 0x81, 0xFC, 0x40, 0xFC}, {0x23, 0x21, 0x21, 0xA1, 0xDF},
      {0x25, 0xA1, 0xFE, 0xA1, 0xFE}, {0x26, 0x81, 0xFE, 0x31, 0xFE},
      {0x27, 0xA1, 0xF9, 0x40, 0xFE}, {0x28, 0x81, 0xFE, 0x40, 0xFE},
  };
  struct Case {
    const char* converter;
    std::vector<unsigned> sets;
  };
  const Case cases[] = {
      {"CP932", {0x20, 0x21, 0x22, 0x23}},
      {"CP936", {0x20, 0x25, 0x26}},
      {"CP949", {0x20, 0x25, 0x26}},
      {"CP950", {0x20, 0x27, 0x28}},
      {"CP1361", {0x20, 0x26}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.converter);
    Mode mode(false, c.converter);
    int escaped = 0, misplaced = 0;
    // Codes below 0x100 are tried as one byte and the rest as lead and trail.
    for (int code = 0x80; code < 0x10000; ++code) {
      std::string native =
          code < 0x100
              ? std::string(1, static_cast<char>(code))
              : bytes({static_cast<unsigned>(code >> 8), static_cast<unsigned>(code & 0xFF)});
      if (code >= 0x100 && (code & 0xFF) < 0x30) continue;
      Outcome o = convert(mbxlate::MbxlateNativeToXcs, native);
      // Four bytes from the whole input can only be one escape. A pair that is really two
      // characters gives another length, such as 5 for 41 B1 in CP932, and a replacement gives -3.
      if (o.result != 4 || o.ctl.consumed != static_cast<int>(native.size())) continue;
      ++escaped;
      // The cast goes through unsigned char because a signed char would turn 0xB0 into a huge
      // unsigned value.
      const unsigned set = static_cast<unsigned char>(o.out[1]);
      const unsigned b2 = static_cast<unsigned char>(o.out[2]);
      const unsigned b3 = static_cast<unsigned char>(o.out[3]);
      bool fits = false;
      for (const Range& r : ranges)
        fits = fits || (r.set == set && b2 >= r.b2_from && b2 <= r.b2_to && b3 >= r.b3_from &&
                        b3 <= r.b3_to);
      bool ours = false;
      for (unsigned s : c.sets) ours = ours || s == set;
      // Both checks are needed: an escape can fit the ranges of a set that belongs to another code
      // page.
      if (!fits || !ours) ++misplaced;
    }
    // Without this floor a converter that rejected everything would pass with nothing misplaced.
    EXPECT_GT(escaped, 5000);
    EXPECT_EQ(misplaced, 0);
  }
}

// Holds copies of both texts, so a report does not depend on the handler's pointers after the
// call.
struct Report {
  std::string function, message;
};
// The handler is a plain function pointer and cannot capture anything, so its reports are
// collected in this shared list, which a test has to clear first.
std::vector<Report> reports;
void record(const char* function, const char* message) { reports.push_back({function, message}); }

TEST(MbxlateHandlers, ConversionErrorHandlerHearsOfEachReplacement) {
  Mode mode(false, "ISO88591");
  reports.clear();
  // The setter returns the handler it replaces; null shows that none was installed.
  EXPECT_EQ(mbxlate::XcsSetConversionErrorHandler(record), nullptr);
  Outcome o = convert(mbxlate::MbxlateUtf8ToXcs, std::string("\xE2\x82\xAC-\xE2\x80\xA0"));
  EXPECT_EQ(o.result, -3);
  // Two of the three characters are missing from ISO88591 and the '-' passes without a report. The
  // ASSERT protects the indexing below.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].function, "MbxlateUtf8ToXcs");
  EXPECT_EQ(reports[0].message, "Character U+20AC has no equivalent in XCS");
  // In the other direction the message shows the four escape bytes as one number, lead byte first.
  o = convert(mbxlate::MbxlateXcsToUtf8, bytes({0x9B, 0x21, 0x30, 0x21}));
  EXPECT_EQ(o.result, -3);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[2].message, "XCS character 0x9B213021 has no equivalent in UTF-8");
  // NULL removes it: the result still tells of the replacement.
  EXPECT_EQ(mbxlate::XcsSetConversionErrorHandler(nullptr), record);
  EXPECT_EQ(convert(mbxlate::MbxlateUtf8ToXcs, std::string("\xE2\x82\xAC")).result, -3);
  EXPECT_EQ(reports.size(), 3u);
}

uint32_t native_max(uint32_t) { return 0xFF; }
// The escape 9B BF FF F8, the XCS form of U+FFF8, packed with its lead byte highest.
uint32_t xcs_max(uint32_t) { return 0x9BBFFFF8u; }

TEST(MbxlateHandlers, MetaMaxHandlersMapTheHighestCharacter) {
  Mode mode(false, "ISO88591");
  const std::string highest = bytes({0x9B, 0xBF, 0xFF, 0xF8});
  // The behaviour without handlers comes first: the highest XCS character is lost and 0xFF stays
  // an ordinary byte.
  EXPECT_EQ(convert(mbxlate::MbxlateXcsToNative, highest).result, -3);
  EXPECT_EQ(convert(mbxlate::MbxlateNativeToXcs, std::string("\xFF")).out, "\xFF");

  EXPECT_EQ(mbxlate::XcsSetSingleByteMetaMaxToNativeHandler(native_max), nullptr);
  EXPECT_EQ(mbxlate::XcsSetSingleByteMetaMaxToXcsHandler(xcs_max), nullptr);
  Outcome o = convert(mbxlate::MbxlateXcsToNative, "a" + highest);
  EXPECT_EQ(o.result, 2);
  EXPECT_EQ(o.out, "a\xFF");
  EXPECT_EQ(convert(mbxlate::MbxlateNativeToXcs, std::string("\xFF")).out, highest);
  // The multibyte handlers serve only multibyte converters.
  {
    Mode cjk(false, "CP932");
    // The single-byte handlers are still installed here, yet the character is lost until the
    // multibyte one is set.
    EXPECT_EQ(convert(mbxlate::MbxlateXcsToNative, highest).result, -3);
    EXPECT_EQ(mbxlate::XcsSetMetaMaxToNativeHandler(native_max), nullptr);
    EXPECT_EQ(convert(mbxlate::MbxlateXcsToNative, highest).out, "\xFF");
    // Handlers outlive the Mode object, so each is removed by hand, and the returned pointer
    // confirms which one was active.
    EXPECT_EQ(mbxlate::XcsSetMetaMaxToNativeHandler(nullptr), native_max);
  }
  EXPECT_EQ(mbxlate::XcsSetSingleByteMetaMaxToNativeHandler(nullptr), native_max);
  EXPECT_EQ(mbxlate::XcsSetSingleByteMetaMaxToXcsHandler(nullptr), xcs_max);
}

TEST(MbxlateIterator, YieldsUnitsAndInputCharacters) {
  Mode mode(true);
  // One plain byte and two escapes, nine bytes in all. The last escape names a native set, which
  // has no meaning in Unicode mode and comes out as U+FFFD.
  const std::string xcs = "a" + bytes({0x9B, 0xBC, 0x81, 0xE9, 0x9B, 0x21, 0x21, 0x21});
  XcsIterator it;
  ASSERT_EQ(mbxlate::XcsIteratorXcsToUtf16_Initialize(&it, xcs.c_str(), -1), 0);
  std::vector<uint32_t> units;
  while (mbxlate::XcsIteratorXcsToUtf16_HasNext(&it))
    units.push_back(mbxlate::XcsIteratorXcsToUtf16_GetNext(&it));
  EXPECT_EQ(units, (std::vector<uint32_t>{'a', 0xE9, 0xFFFD}));
  EXPECT_EQ(mbxlate::XcsIteratorXcsToUtf16_GetCurrent(&it), 0u);
  int consumed = 0;
  EXPECT_EQ(mbxlate::XcsIteratorXcsToUtf16_Finalize(&it, &consumed), 1);
  EXPECT_EQ(consumed, 9);

  // Length 5 ends the text after the first escape. The input unit calls return the XCS character
  // itself, packed into one number, and share one position with the decoded calls, so after 'a' is
  // taken both kinds see U+00E9.
  ASSERT_EQ(mbxlate::XcsIteratorXcsToUtf32_Initialize(&it, xcs.c_str(), 5), 0);
  EXPECT_EQ(mbxlate::XcsIteratorXcsToUtf32_GetNextInputUnit(&it), 'a');
  EXPECT_EQ(mbxlate::XcsIteratorXcsToUtf32_GetCurrent(&it), 0xE9u);
  EXPECT_EQ(mbxlate::XcsIteratorXcsToUtf32_GetCurrentInputUnit(&it), 0x9BBC81E9u);
  EXPECT_EQ(mbxlate::XcsIteratorXcsToUtf32_SkipCurrentInputUnit(&it), 1);
  EXPECT_EQ(mbxlate::XcsIteratorXcsToUtf32_HasNextInputUnit(&it), 0);
  // Reset goes back to the start of the same text, so 'a' can be read again without another
  // Initialize.
  EXPECT_EQ(mbxlate::XcsIteratorXcsToUtf32_Reset(&it), 0);
  EXPECT_EQ(mbxlate::XcsIteratorXcsToUtf32_GetCurrent(&it), 'a');

  // A truncated escape ends the text as one lost character.
  ASSERT_EQ(mbxlate::XcsIteratorXcsToUtf32_Initialize(&it, "b\x9B\xBC", -1), 0);
  EXPECT_EQ(mbxlate::XcsIteratorXcsToUtf32_GetNext(&it), 'b');
  EXPECT_EQ(mbxlate::XcsIteratorXcsToUtf32_GetNext(&it), 0xFFFDu);
  EXPECT_EQ(mbxlate::XcsIteratorXcsToUtf32_HasNext(&it), 0);
  EXPECT_EQ(mbxlate::XcsIteratorXcsToUtf32_Finalize(&it, &consumed), 1);
  // The two bytes of the broken escape count as consumed, unlike in MbxlateXcsToUtf8, which
  // returns -1 and stops before them.
  EXPECT_EQ(consumed, 3);
  EXPECT_EQ(mbxlate::XcsIteratorXcsToUtf16_Initialize(nullptr, "x", 1), -1);
}

}  // namespace
