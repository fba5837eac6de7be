// The client wide string: conversions both ways, the failed flag, reports
// and display widths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "al_log.h"
#include "mbxlate.h"
#include "xcs.h"
#include "xcscstring.h"

namespace {

// Checks XcsCString's conversions to code-page bytes and to and from XCS, with its failed flag,
// reports and display widths. The fixture routes log lines and XCS errors into g_lines and
// g_xcs_errors and lets g_unicode decide the text mode, so a test sets that flag before it
// converts and then looks at what was collected. Set-up empties the lists and selects CP1252;
// tear-down puts back the mask, mode handler and converter it saved and removes the two hooks.
struct Line {
  std::string file;
  int line;
  std::string text;
};
std::vector<Line> g_lines;
std::vector<std::string> g_xcs_errors;
bool g_unicode = false;

class XcsCStringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_lines.clear();
    g_xcs_errors.clear();
    old_mask_ = log_set_mask(0x40);
    log_set_message_hook([](const char* file, int line, const char*, int, const char* text) {
      // A std::string must not be built from a null pointer, so a null file or text is stored as
      // empty.
      g_lines.push_back({file ? file : "", line, text ? text : ""});
      return 0;
    });
    xcs_set_error_callback([](int, const char* text) {
      g_xcs_errors.push_back(text);
      return 0;
    });
    old_mode_ = XcsSetUtftModeHandler([] { return g_unicode ? 1 : 0; });
    old_converter_ = XcsGetCurrentConverterIndex();
    useCodePage("CP1252");
    // The flag outlives a test, and a report made in an earlier one would suppress the line a
    // later one expects.
    XcsCString::ResetXcsErrorReported();
  }
  void TearDown() override {
    log_set_message_hook(nullptr);
    log_set_mask(old_mask_);
    xcs_set_error_callback(nullptr);
    XcsSetUtftModeHandler(old_mode_);
    XcsSetCurrentConverterIndex(old_converter_);
    g_unicode = false;
  }
  static void useCodePage(const char* name) {
    int index = XcsFindConverter(name);
    // A fatal assertion leaves only this helper: with an unknown name the former converter stays
    // selected and the test runs on, already marked as failed.
    ASSERT_GE(index, 0) << name;
    XcsSetCurrentConverterIndex(index);
  }
  int old_mask_ = 0, old_converter_ = 0;
  XcsUtftModeHandler old_mode_ = nullptr;
};

TEST_F(XcsCStringTest, GetStringBufferRules) {
  // A result is the converted length, negative in two cases: the text was cut, as "Abc" in 2 bytes
  // gives -2, or a character had no native form, as the one replaced by '?' gives -3. Only the
  // second sets the flag and logs a line.
  struct Case {
    std::u16string text;
    std::size_t size;
    int result;
    std::string buffer;
    bool failed;
  } cases[] = {
      {u"Abc", 10, 3, "Abc", false},
      {u"Abc", 3, 3, "Ab", false},  // exactly the converted length: the NUL wins
      {u"Abc", 2, -2, "A", false},
      {u"\u00e9t\u00e9", 8, 3, "\xe9t\xe9", false},
      {u"a\u3042b", 8, -3, "a?b", true},
      {u"", 4, 0, "", false},
  };
  for (const Case& c : cases) {
    g_lines.clear();
    XcsCString s(c.text);
    char buffer[16];
    // Without a terminator the filler would show up in the comparison of the buffer.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(s.GetString(buffer, c.size), c.result) << c.buffer;
    EXPECT_EQ(std::string(buffer), c.buffer);
    EXPECT_EQ(s.ConversionFailed(), c.failed);
    if (c.failed) {
      ASSERT_EQ(g_lines.size(), 1u);
      EXPECT_EQ(g_lines[0].file, "xcscstring");
      EXPECT_EQ(g_lines[0].line, 330);
      EXPECT_EQ(g_lines[0].text,
                "GetString(char *, size_t): error in conversion of string, characters are not "
                "available in the current locale");
    } else {
      EXPECT_TRUE(g_lines.empty());
    }
  }
  // The flag is cleared by the next conversion.
  XcsCString s(u"\u3042");
  char buffer[8];
  s.GetString(buffer, sizeof buffer);
  EXPECT_TRUE(s.ConversionFailed());
  s.text() = u"ok";
  s.GetString(buffer, sizeof buffer);
  EXPECT_FALSE(s.ConversionFailed());
}

TEST_F(XcsCStringTest, XcsBothWaysInUnicodeMode) {
  g_unicode = true;
  XcsCString s(u"A\u00e9\u200e");
  char buffer[32];
  // One byte for A and four for each of the other two characters make 9.
  EXPECT_EQ(s.GetXcsString(buffer, sizeof buffer), 9);
  EXPECT_EQ(std::string(buffer), "A\x9B\xBC\x81\xE9\x9B\xBC\xC0\x8E");
  EXPECT_FALSE(s.ConversionFailed());
  XcsCString back(buffer);
  EXPECT_EQ(back.text(), u"A\u00e9\u200e");
  // A null or empty text changes nothing.
  back.SetXcsString("");
  back.SetXcsString(nullptr);
  EXPECT_EQ(back.text(), u"A\u00e9\u200e");
  // A character beyond the basic plane has no XCS form: it is replaced and
  // reported by its first unit.
  XcsCString bad(u"x\U0001F600y");
  // The surrogate pair becomes a single four-byte replacement: 1 + 4 + 1 = 6.
  EXPECT_EQ(bad.GetXcsString(buffer, sizeof buffer), 6);
  EXPECT_EQ(std::string(buffer), "x\x9B\xBF\xFF\xFDy");
  EXPECT_TRUE(bad.ConversionFailed());
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0].line, 432);
  EXPECT_EQ(g_lines[0].text,
            "Error in conversion to XCS string. First failing Unicode character: 0xD83D");
}

// The new XCS buffer holds the widest characters whole.
TEST_F(XcsCStringTest, NewMultiByteHoldsTheWidestCharacters) {
  g_unicode = true;
  XcsCString s(std::u16string(8, u'\u200e') + u"A\u00e9");
  char expected[64];
  // Eight characters of four bytes, then one byte and four more: 32 + 1 + 4 = 37.
  ASSERT_EQ(s.GetXcsString(expected, sizeof expected), 37);
  char* got = s.newMultiByte();
  EXPECT_STREQ(got, expected);
  // The caller owns the array and frees it with delete[], also for an empty string, which yields
  // an allocated "" and not null.
  delete[] got;
  XcsCString empty;
  got = empty.newMultiByte();
  EXPECT_STREQ(got, "");
  delete[] got;
}

TEST_F(XcsCStringTest, XcsOfCharactersTheCodePageLacks) {
  XcsCString s(u"a\u3042");
  char buffer[16];
  // In native mode the missing character takes a single byte, so the length is 2, where the
  // replacement in Unicode mode takes four.
  EXPECT_EQ(s.GetXcsString(buffer, sizeof buffer), 2);
  EXPECT_TRUE(s.ConversionFailed());
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0].text,
            "Error in conversion to XCS string. First failing Unicode character: 0x3042");
  // A buffer of exactly the converted length keeps its NUL.
  XcsCString t(u"abcd");
  EXPECT_EQ(t.GetXcsString(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer), "abc");
  // With no room at all, not even a terminator can be stored, and the result is negative.
  EXPECT_EQ(t.GetXcsString(buffer, 0), -2);
}

TEST_F(XcsCStringTest, XcsErrorsAreReportedOncePerProcess) {
  // In native mode an escape of Unicode form has no meaning.
  XcsCString s("ok\x9B\xBC\x81\xE9");
  // The constructor itself converts, so the flag is set before any other call.
  EXPECT_TRUE(s.ConversionFailed());
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0].line, 389);
  EXPECT_EQ(g_lines[0].text,
            "Error in conversion of XCS string. First failing XCS character: 0x9BBC81E9");
  EXPECT_TRUE(XcsCString::XcsErrorReported());
  XcsCString again("\x9B\xBC\x81\xE9");
  // The second failure still sets the object's own flag; only the log line is held back, which the
  // unchanged count shows.
  EXPECT_TRUE(again.ConversionFailed());
  EXPECT_EQ(g_lines.size(), 1u);
  // A dangling escape byte is the XCS layer's truncation error.
  XcsCString::ReportXcsConversionError("ab\x9B");
  ASSERT_EQ(g_xcs_errors.size(), 1u);
  // XCSmbs2wc passes its own name to the error report, and that goes to the callback, not to the
  // log, whose count stays at 1.
  EXPECT_NE(g_xcs_errors[0].find("XCSmbs2wc"), std::string::npos) << g_xcs_errors[0];
  EXPECT_EQ(g_lines.size(), 1u);
  // Nothing fails: nothing is reported.
  XcsCString::ReportXcsConversionError("plain");
  EXPECT_EQ(g_lines.size(), 1u);
}

TEST_F(XcsCStringTest, DisplayWidths) {
  struct Case {
    std::u16string text;
    int width;
  } cases[] = {
      {u"A", 1},
      {u"\u3042", 2},
      {u"\u0301", 0},
      {u"\u200f", 0},
      {u"\u200e", 0},
      {u"a\tb\u007f", 2},
      {u"\u65e5\u672c", 4},
      {u"\u30ab\u30ca", 4},
      {u"\uff76\uff85", 2},
      {u"e\u0301", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(XcsCString(c.text).GetDisplayWidth(), c.width);
}

TEST_F(XcsCStringTest, AmbiguousWidthFollowsTheCodePage) {
  // The white circle is one byte nowhere in Western code pages and two in
  // the Japanese one, whose ambiguous characters take two columns.
  XcsCString circle(u"\u25cb");
  EXPECT_EQ(circle.GetDisplayWidth(), 1);
  useCodePage("CP932");
  EXPECT_EQ(XcsGetWidthOfAmbiguousEastAsianWidth(), 2);
  EXPECT_TRUE(XcsCString::IsDoubleWidthXcsCharacter(u'\u25cb'));
  EXPECT_FALSE(XcsCString::IsDoubleWidthXcsCharacter(u'A'));
  // The same object now gives 2 where it gave 1 under CP1252: the width follows the converter
  // selected at the time of the call.
  EXPECT_EQ(circle.GetDisplayWidth(), 2);
  char buffer[8];
  // Under CP932 this character has a two-byte form, so it is not replaced by '?' as it is under
  // CP1252.
  EXPECT_EQ(XcsCString(u"\u3042").GetString(buffer, sizeof buffer), 2);
  EXPECT_EQ(std::string(buffer), "\x82\xa0");
}

}  // namespace
