// What the converter library answers about its converters and characters.
#include <gtest/gtest.h>

#include <string>

#include "mbx_test_util.h"

using mbxtest::Mode;

namespace {

// Checks the converter table and the converter settings through their public calls: names to
// indexes and back, the current and the XCS converter, the properties of single converters, and
// two text helpers that work by the current converter. The settings outlive a test, so each change
// has to be undone. Most tests do this with a Mode, whose destructor puts the text mode and
// converter back; others save the value a setter returns and set it again at the end.
TEST(MbxlateConverters, LookupByName) {
  struct Case {
    const char* asked;
    const char* found;  // nullptr: unknown
  };
  // Case, hyphens and underscores do not count, and a two-digit ISO 8859 part is found under its
  // hexadecimal digit: part 13 is ISO8859D and part 15 is ISO8859F.
  const Case cases[] = {
      {"ISO88591", "ISO88591"},    {"ISO-8859-1", "ISO88591"}, {"iso8859_5", "ISO88595"},
      {"ISO-8859-15", "ISO8859F"}, {"ISO8859B", "ISO8859B"},   {"ISO885913", "ISO8859D"},
      {"CP1252", "CP1252"},        {"cp932", "CP932"},         {"utf-8", "UTF8"},
      {"ISO885912", nullptr},      {"CP1234", nullptr},        {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    int index = mbxlate::XcsFindConverter(c.asked);
    if (c.found == nullptr) {
      EXPECT_EQ(index, -1);
    } else {
      ASSERT_GE(index, 0);
      EXPECT_STREQ(mbxlate::XcsGetConverterName(index), c.found);
    }
  }
  EXPECT_EQ(mbxlate::XcsFindConverter(nullptr), -1);
  const int count = mbxlate::XcsGetConverterCount();
  // The valid indexes run from 0 to count - 1, so count and -1 are the nearest ones outside and
  // must give null.
  EXPECT_EQ(mbxlate::XcsGetConverterName(count), nullptr);
  EXPECT_EQ(mbxlate::XcsGetConverterDescription(-1), nullptr);
  for (int i = 0; i < count; ++i) {
    // Fails if two converters share a name or if an earlier one answers to the name of a later
    // one.
    EXPECT_EQ(mbxlate::XcsFindConverter(mbxlate::XcsGetConverterName(i)), i);
    EXPECT_NE(mbxlate::XcsGetConverterDescription(i), nullptr);
  }
}

TEST(MbxlateConverters, CurrentAndXcsConverter) {
  const int latin1 = mbxlate::XcsFindConverter("ISO88591");
  const int greek = mbxlate::XcsFindConverter("ISO88597");
  const int cyrillic = mbxlate::XcsFindConverter("CP1251");
  const int before = mbxlate::XcsSetCurrentConverterIndex(greek);
  // A refused index returns -1 instead of the previous converter and leaves Greek in place, as the
  // next two checks confirm.
  EXPECT_EQ(mbxlate::XcsSetCurrentConverterIndex(-1), -1);
  EXPECT_EQ(mbxlate::XcsGetCurrentConverterIndex(), greek);
  EXPECT_STREQ(mbxlate::XcsGetCurrentConverterName(), "ISO88597");
  // While following, the XCS converter is the current one.
  EXPECT_EQ(mbxlate::XcsGetFollowCurrentConverter(), 1);
  EXPECT_EQ(mbxlate::XcsGetCurrentXcsConverterIndex(), greek);
  // The setter stores Cyrillic but returns and leaves visible the converter in effect, Greek. The
  // stored choice only shows once following is switched off below.
  EXPECT_EQ(mbxlate::XcsSetCurrentXcsConverterIndex(cyrillic), greek);
  EXPECT_EQ(mbxlate::XcsGetCurrentXcsConverterIndex(), greek);
  EXPECT_EQ(mbxlate::XcsSetFollowCurrentConverter(0), 1);
  EXPECT_EQ(mbxlate::XcsGetCurrentXcsConverterIndex(), cyrillic);
  {
    // XCS holds Cyrillic while the native text is Greek.
    Mode native(false, "ISO88597");
    char out[8];
    MbxlateControl ctl = {1, -1, 8, 0, 0, 0};
    EXPECT_EQ(mbxlate::MbxlateXcsToNative("\xC0", out, &ctl), -3);  // U+0410 is not Greek
    // A conversion writes its results into the control record, so it is filled afresh before the
    // next call.
    ctl = {1, -1, 8, 0, 0, 0};
    EXPECT_EQ(mbxlate::MbxlateNativeToXcs("\xC1", out, &ctl), -3);  // U+0391 is not Cyrillic
  }
  EXPECT_EQ(mbxlate::XcsSetFollowCurrentConverter(1), 0);
  mbxlate::XcsSetCurrentConverterIndex(before);
  EXPECT_GE(latin1, 0);
}

TEST(MbxlateConverters, Properties) {
  struct Case {
    const char* name;
    int multibyte, high_ascii, group, ambiguous;
  };
  // The columns are the name, multibyte, high ASCII, language group and the width of ambiguous
  // characters.
  const Case cases[] = {
      {"ISO88591", 0, 1, 1, 1}, {"ISO88598", 0, 1, 12, 1}, {"CP1256", 0, 1, 13, 1},
      {"CP932", 1, 0, 7, 2},    {"CP949", 1, 0, 8, 2},     {"UTF8", 1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two of the four queries take no index and answer for the current converter, so it has to be
    // switched as well.
    Mode mode(false, c.name);
    int index = mbxlate::XcsFindConverter(c.name);
    EXPECT_EQ(mbxlate::XcsIsMultibyte(), c.multibyte);
    EXPECT_EQ(mbxlate::XcsIsHighAsciiCompatible(index), c.high_ascii);
    EXPECT_EQ(mbxlate::XcsGetLanguageGroup(index), c.group);
    EXPECT_EQ(mbxlate::XcsGetWidthOfAmbiguousEastAsianWidth(), c.ambiguous);
  }
  EXPECT_EQ(mbxlate::XcsGetEbcdicCCSID(), 0);
  // An index outside the table gives group 0, the same answer as for UTF8.
  EXPECT_EQ(mbxlate::XcsGetLanguageGroup(999), 0);
  for (int set : {0x21, 0x22, 0x25, 0x26, 0x27, 0x28})
    EXPECT_EQ(mbxlate::XcsIsMultibyteSetno(set), 1);
  for (int set : {0x20, 0x23, 0x30, 0xBC}) EXPECT_EQ(mbxlate::XcsIsMultibyteSetno(set), 0);
}

TEST(MbxlateConverters, CollatingPointBelongsToEachConverter) {
  Mode latin1(false, "ISO88591");
  EXPECT_EQ(mbxlate::XcsSetMaximallyCollatingSingleByteXcsPoint(0xFE), 0u);
  {
    Mode latin2(false, "ISO88592");
    EXPECT_EQ(mbxlate::XcsGetMaximallyCollatingSingleByteXcsPoint(), 0u);
  }
  // The 0xFE set for ISO88591 has survived the switch to ISO88592 and back; setting 0 checks that
  // and cleans up in one call.
  EXPECT_EQ(mbxlate::XcsSetMaximallyCollatingSingleByteXcsPoint(0), 0xFEu);
}

TEST(MbxlateConverters, SwitchesReturnTheirPreviousValue) {
  EXPECT_EQ(mbxlate::XcsSetNormalizationIsEnabled(1), 0);
  EXPECT_EQ(mbxlate::XcsGetNormalizationIsEnabled(), 1);
  EXPECT_EQ(mbxlate::XcsSetNormalizationIsEnabled(0), 1);
  XcsUtftModeHandler h = mbxlate::XcsSetUtftModeHandler(mbxtest::unicode_mode_on);
  EXPECT_EQ(mbxlate::XcsGetUtftModeHandler(), mbxtest::unicode_mode_on);
  mbxlate::XcsSetUtftModeHandler(h);
}

TEST(MbxlateConverters, FindXcs) {
  const int cp1252 = mbxlate::XcsFindConverter("CP1252");
  // The second argument is the fallback for an unknown or null name and is handed back unchecked,
  // even as -1.
  EXPECT_EQ(mbxlate::XcsFindXcs("ISO-8859-2", cp1252), mbxlate::XcsFindConverter("ISO88592"));
  EXPECT_EQ(mbxlate::XcsFindXcs("unknown", cp1252), cp1252);
  EXPECT_EQ(mbxlate::XcsFindXcs(nullptr, cp1252), cp1252);
  EXPECT_EQ(mbxlate::XcsFindXcs("unknown", -1), -1);
}

TEST(MbxlateText, CleanNativeBlanksWhatCannotConvert) {
  struct Case {
    const char* converter;
    std::string text, cleaned;
    int count;
  };
  // The count is the number of bytes turned into blanks: in the first case 0x81 and 0x8D, so 2.
  // Some literals are split because a hex escape would otherwise take the following digit as its
  // own.
  const Case cases[] = {
      {"CP1252", "a\x81z\x8D", "a z ", 2},
      {"ISO88591", "\xE9t\xE9", "\xE9t\xE9", 0},
      {"CP932", "\x88\x9F\x88", "\x88\x9F ", 1},        // a lead byte at the end
      {"CP932", std::string("\x88\x0A", 2), " \n", 1},  // a lead byte without trail
      // A byte that can never be a trail byte stays: only the lead goes.
      {"CP932",
       "\x88"
       "1\x88:\x88?",
       " 1 : ?", 3},
      {"CP936",
       "\x81"
       "9\x81;",
       " 9 ;", 2},
      {"CP949",
       "\xB0[\xB0\\\xB0]\xB0{\xB0}\xB0"
       "0",
       " [ \\ ] { } 0", 6},
      {"CP950", "\xA4<\xA4=\xA4>", " < = >", 3},
      {"UTF8", "\xC3\xA9\xC3", "\xC3\xA9 ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.converter);
    Mode mode(false, c.converter);
    // Cleaning overwrites the text in place, so it works on a copy of the constant case.
    std::string text = c.text;
    EXPECT_EQ(mbxlate::XcsCleanNative(text.data(), static_cast<int>(text.size())), c.count);
    EXPECT_EQ(text, c.cleaned);
  }
}

TEST(MbxlateText, LegacyWidth) {
  struct Case {
    uint32_t c;
    int latin, east_asian;
  };
  const Case cases[] = {
      {'A', 1, 1},    {0x07, 0, 0},   {0x3042, 2, 2}, {0x0301, 0, 0}, {0x200F, 0, 0},
      {0x00B0, 1, 2}, {0x0416, 1, 2}, {0xFF21, 2, 2}, {0x00E9, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    {
      // The inner block ends this Mode before the next one starts, so each restores the converter
      // it found.
      Mode mode(false, "CP1252");
      EXPECT_EQ(mbxlate::XcsWcLegacyWidth(c.c), c.latin);
    }
    Mode mode(false, "CP936");
    EXPECT_EQ(mbxlate::XcsWcLegacyWidth(c.c), c.east_asian);
  }
}

}  // namespace
