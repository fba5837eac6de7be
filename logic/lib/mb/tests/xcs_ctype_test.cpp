// The character classes: built-in case tables, the case-insensitive and
// blank-tolerant comparisons, the string conversions, the validity table,
// the shift-table file and the native conversions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "al_envpath.h"
#include "al_resource.h"
#include "al_stream.h"
#include "mbxlate.h"
#include "qortest.h"
#include "xcs.h"
#include "xcs_ctype.h"
#include "xcs_ctype_int.h"
#include "xcs_test_util.h"

namespace {

using xcstest::CaptureErrors;

// The parts that the pairwise comparison below runs through. ISO88593 is left out because it has
// no built-in pairs, so folding would have little to show there.
constexpr const char* kParts[] = {"ISO88591", "ISO88592", "ISO88595", "ISO88596", "ISO88597",
                                  "ISO88598", "ISO88599", "ISO8859B", "ISO8859D"};

// Makes PART's built-in tables the locale's tables.
void use_part(const char* part) {
  unsigned char lower[256], upper[256];
  XCSinit_iso_tables(lower, upper, part);
  for (int c = 0; c < 256; ++c) {
    XCSset_lower(c, lower[c]);
    XCSset_upper(c, upper[c]);
  }
}

// Every test starts from the ISO-8859-1 tables and the default sets.
class Ctype : public testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  // Runs before and after each test because the tables and sets belong to the process, not to the
  // fixture. Both calls are needed: use_part rewrites the case mappings, while XCSinit_ctype_sets
  // drops added blanks and digits.
  static void reset() {
    use_part("ISO88591");
    XCSinit_ctype_sets();
  }
};

TEST_F(Ctype, BuiltInTablesByPart) {
  struct Case {
    const char* part;
    int c, lower, upper;
  };
  // Mappings need not be symmetric, so each row checks both directions. In ISO88599, 0xDD lowers
  // to 'i', yet 'i' uppers to 'I' and not back to 0xDD. In ISO88597, 0xF2 uppers to 0xD3, which
  // lowers to 0xF3, because two small letters share that capital.
  const Case cases[] = {
      {"ISO88595", 0xA1, 0xF1, 0xA1}, {"ISO88595", 0xF1, 0xF1, 0xA1},
      {"ISO88599", 0xDD, 'i', 0xDD},  {"ISO88599", 0xFD, 0xFD, 'I'},
      {"ISO88599", 'i', 'i', 'I'},    {"ISO88599", 'I', 'i', 'I'},
      {"ISO88597", 0xF2, 0xF2, 0xD3}, {"ISO88597", 0xD3, 0xF3, 0xD3},
      {"ISO88591", 0xC9, 0xE9, 0xC9}, {"ISO88591", 0xFF, 0xFF, 0xFF},
      {"ISO88598", 0xE0, 0xE0, 0xE0}, {"ISO88596", 'A', 'a', 'A'},
      {"ISO88593", 0xA1, 0xA1, 0xA1},  // a part without built-in pairs
      {nullptr, 0xC0, 0xE0, 0xC0},     // before a name is known: ISO-8859-1
  };
  for (const Case& c : cases) {
    use_part(c.part);
    EXPECT_EQ(XCStolower(c.c), c.lower) << (c.part ? c.part : "null") << " " << c.c;
    EXPECT_EQ(XCStoupper(c.c), c.upper) << (c.part ? c.part : "null") << " " << c.c;
  }
  use_part("ISO88599");
  // 0xFD counts as lower case although its capital is the plain ASCII 'I', and 0xDD as upper case
  // although it lowers to the ASCII 'i'.
  EXPECT_TRUE(XCSislower(0xFD));
  EXPECT_FALSE(XCSisupper(0xFD));
  EXPECT_TRUE(XCSisupper(0xDD));
  EXPECT_EQ(XCStolower(300), 300) << "values outside a byte stay";
}

// Both sides of XCSstrcasecmp go through the same lower function, so it
// agrees with the tables for every pair of single-byte characters, and
// swapping the sides only changes the sign.
TEST_F(Ctype, CaseInsensitiveComparisonAgreesWithTheTables) {
  for (const char* part : kParts) {
    SCOPED_TRACE(part);
    unsigned char lower[256], upper[256];
    XCSinit_iso_tables(lower, upper, part);
    use_part(part);
    int failures = 0;
    // Starts at 1 because a zero byte would end the string. The failure limit is looked at once
    // per value of a, so the inner loop still finishes its pass over b.
    for (int a = 1; a < 256 && failures < 5; ++a) {
      // The escape byte introduces a multi-byte character, so a string holding nothing else is no
      // ordinary single-byte case.
      if (a == XCS_ESCAPE) continue;
      const char sa[2] = {static_cast<char>(a), 0};
      for (int b = 1; b < 256; ++b) {
        if (b == XCS_ESCAPE) continue;
        const char sb[2] = {static_cast<char>(b), 0};
        // A zero table entry stands for the byte itself. With ISO88591, 'A' against 'b' gives 97 -
        // 98 = -1 and the swapped call 1, while 0xC9 against 0xE9 gives 233 - 233 = 0.
        int expected = (lower[a] ? lower[a] : a) - (lower[b] ? lower[b] : b);
        int forward = XCSstrcasecmp(sa, sb), backward = XCSstrcasecmp(sb, sa);
        if (forward != expected || backward != -expected) {
          ADD_FAILURE() << a << " " << b << ": " << forward << " " << backward;
          ++failures;
        }
      }
    }
  }
}

TEST_F(Ctype, Comparisons) {
  struct Case {
    const char* name;
    int result;
    int expected;
  };
  // The expected values are exact byte differences, not just signs. A string that ends first
  // supplies its NUL, so "ab" against "abc" gives 0 - 99. The blank-tolerant calls supply a blank
  // instead, so "ab" against "ab x" gives 32 - 120. In the nm calls each side has its own length:
  // with 4 and 3, the fourth byte 'd' meets an ended string and the result is 100.
  const Case cases[] = {
      {"strcmp equal", XCSstrcmp("abc", "abc"), 0},
      {"strcmp unsigned", XCSstrcmp("a\xE9", "a\x41"), 0xE9 - 0x41},
      {"strcmp shorter", XCSstrcmp("ab", "abc"), -'c'},
      {"strncmp stops", XCSstrncmp("abcX", "abcY", 3), 0},
      {"strncmp differs", XCSstrncmp("abcX", "abcY", 4), 'X' - 'Y'},
      {"strcasecmp latin", XCSstrcasecmp("\xC9t\xC9", "\xE9T\xE9"), 0},
      {"strcasecmp differs", XCSstrcasecmp("abd", "ABC"), 'd' - 'c'},
      {"blank trailing", XCSstrcmp_blank("ab", "ab  ", 10), 0},
      {"blank trailing left", XCSstrcmp_blank("ab  ", "ab", 10), 0},
      {"blank then letter", XCSstrcmp_blank("ab", "ab x", 10), ' ' - 'x'},
      {"blank then letter left", XCSstrcmp_blank("ab x", "ab", 10), 'x' - ' '},
      {"blank limit", XCSstrcmp_blank("ab", "ab  x", 4), 0},
      {"blank plain difference", XCSstrcmp_blank("abc", "abd", 10), 'c' - 'd'},
      {"blank case", XCSstrcasecmp_blank("AB", "ab  "), 0},
      {"blank case letter", XCSstrcasecmp_blank("AB", "ab Q"), ' ' - 'q'},
      {"nm equal prefixes", XCSstrncmp_nm("abcdef", "abcxyz", 3, 3), 0},
      {"nm shorter b", XCSstrncmp_nm("abcd", "abcx", 4, 3), 'd'},
      {"nm shorter a", XCSstrncmp_nm("abcd", "abcd", 2, 4), -'c'},
      {"nm case", XCSstrncasecmp_nm("ABCd", "abcD", 4, 4), 0},
      {"nm case shorter", XCSstrncasecmp_nm("ABC", "abcD", 3, 4), -'d'},
      // An escaped character compares by its bytes, never case-folded.
      {"escape kept",
       XCSstrcasecmp("\x9B"
                     "ABC",
                     "\x9B"
                     "abc"),
       'A' - 'a'},
      {"escape equal",
       XCSstrcasecmp("x\x9B"
                     "ABCy",
                     "X\x9B"
                     "ABCY"),
       0},
  };
  // The calls were already made while the table was being built, so this loop just compares, and
  // one wrong row doesn't hide the others.
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST_F(Ctype, StringConversionsLeaveEscapedCharactersAlone) {
  // The literal is split after \x9B because a hex escape takes in every hex digit that follows,
  // and A, B and C are hex digits. The escape byte and the three bytes after it form one
  // character, so ABC keeps its case while 0xC9 and the letters around it change.
  char s[] =
      "Ab\x9B"
      "ABC\xC9z";
  XCSstrlower(s);
  EXPECT_STREQ(s,
               "ab\x9B"
               "ABC\xE9z");
  XCSstrupper(s);
  EXPECT_STREQ(s,
               "AB\x9B"
               "ABC\xC9Z");
  char t[] = "abcdef";
  // The count limits how many bytes are changed: 3 gives "ABCdef", and lowering 2 of that result
  // gives "abCdef", with the C still upper from the first call.
  XCSstrnupper(t, 3);
  EXPECT_STREQ(t, "ABCdef");
  XCSstrnlower(t, 2);
  EXPECT_STREQ(t, "abCdef");
  // An escaped character needs three bytes after 0x9B and here one is left, so B is folded like
  // any other letter.
  char broken[] =
      "A\x9B"
      "B";  // a truncated escape is single bytes
  XCSstrlower(broken);
  EXPECT_STREQ(broken,
               "a\x9B"
               "b");
  // The length decides what is looked at: 3 stops just before the 0xE9, and 4 takes it in.
  EXPECT_TRUE(XCSis_ascii("abc\xE9", 3));
  EXPECT_FALSE(XCSis_ascii("abc\xE9", 4));
}

TEST_F(Ctype, SetsAndSetters) {
  EXPECT_TRUE(XCSisspace('\v'));
  EXPECT_FALSE(XCSisspace(0xA0));
  EXPECT_TRUE(XCSisdigit('7'));
  // These calls extend the process-wide sets, which is why the blank has to be gone again after
  // XCSinit_ctype_sets below.
  XCSadd_space(0xA0);
  XCSadd_digit(0xB2);
  EXPECT_TRUE(XCSisspace(0xA0));
  EXPECT_TRUE(XCSisdigit(0xB2));
  // Changes a single lower-case entry. The reset in TearDown rewrites the case tables, so the odd
  // mapping doesn't reach the next test.
  XCSset_lower('Q', 'z');
  EXPECT_EQ(XCStolower('Q'), 'z');
  XCSinit_ctype_sets();
  EXPECT_FALSE(XCSisspace(0xA0));
}

TEST_F(Ctype, ValidityFollowsTheCurrentConverter) {
  // The converter index outlives the test and isn't part of the fixture's reset, so it is saved
  // here and put back at the end.
  const int saved = XcsGetCurrentConverterIndex();
  struct Case {
    const char* part;
    const char* text;
    int length;
    bool valid;
  };
  // One bad byte makes the whole text invalid, as in "a\xAE". The length is explicit so that a NUL
  // can lie inside the text: "a\0b" with length 3 is refused because of its middle byte.
  const Case cases[] = {
      {"ISO88597", "\xAD", 1, true},     {"ISO88597", "a\xAE", 2, false},
      {"ISO88597", "\xFF", 1, false},    {"ISO88598", "\xE0\xFA", 2, true},
      {"ISO88598", "\xFB", 1, false},    {"ISO8859B", "\xDB", 1, false},
      {"ISO88596", "\xC1", 1, true},     {"ISO88596", "\xA1", 1, false},
      {"ISO88591", "\xAE\xFF", 2, true}, {"ISO88591", "a\0b", 3, false},
      {"ISO88593", "\xA5", 1, true},  // only the four sparse parts have gaps
  };
  for (const Case& c : cases) {
    // The validity check follows the converter, not the case tables, so use_part would have no
    // effect here. The assertion stops the test if the part can't be selected, since the check
    // would then answer for another part.
    ASSERT_GE(XcsSetCurrentConverterIndex(XcsFindConverter(c.part)), 0) << c.part;
    EXPECT_EQ(XCSvalid_bytes(c.text, c.length), c.valid) << c.part << " " << c.text;
  }
  XcsSetCurrentConverterIndex(saved);
}

// Reads TEXT as a shift-table file; what standard output got.
std::string read_shift(const std::string& text, bool preset = false) {
  // The stream reads from this writable copy, which has to live until sclose. The result is taken
  // after closing, so it holds everything printed while reading.
  std::string copy = text;
  STREAM* s = smemopen(copy.data(), static_cast<long>(copy.size()), "r");
  testing::internal::CaptureStdout();
  xcs_read_shift_stream(s, "xx_XX", "lib/nlsinf/xx_XX", preset);
  sclose(s);
  return testing::internal::GetCapturedStdout();
}

TEST_F(Ctype, ShiftTableLines) {
  CaptureErrors errors;
  std::string out = read_shift(
      "# comment\n"
      "\n"
      "   (debug on)\n"
      "(shift)\n"
      "\\0xE0 \\0xC0\n"
      "  a   \\65\n"
      "e e\n"
      "(end)\n"
      "(space)\n"
      "\\0xA0\n"
      "(end)\n"
      "(digit)\n"
      "\\178\n"
      "(end)\n"
      "(sort)\n"
      "anything at all\n"
      "(end)\n"
      "(debug off)\n");
  // The trace is printed between the two debug lines and shows codes in decimal, padded to three
  // places: 0xE0 and 0xC0 appear as 224 and 192.
  EXPECT_EQ(out,
            "Debug set on for xx_XX\n"
            "Reading shift table...\n"
            "L=224, U=192\n"
            "L= 97, U= 65\n"
            "L=101, U=101 (clearing entry)\n"
            "Reading space table...\n"
            "S=160\n"
            "Reading digit table...\n"
            "D=178\n"
            "Skipping sort table...\n"
            "Debug set off for xx_XX\n");
  EXPECT_TRUE(errors.all().empty());
  // One pair sets both directions: 0xE0 gets its capital and 0xC0 its small letter.
  EXPECT_EQ(XCStoupper(0xE0), 0xC0);
  EXPECT_EQ(XCStolower(0xC0), 0xE0);
  EXPECT_EQ(XCStoupper('e'), 'e') << "an equal pair clears the entry";
  EXPECT_TRUE(XCSisspace(0xA0));
  EXPECT_TRUE(XCSisdigit(0xB2));
}

TEST_F(Ctype, ShiftTableClearAndBadLines) {
  CaptureErrors errors;
  // A section may start without an (end) for the one before it, as (space) does here. Comments and
  // section lines are no errors, but they count as lines, so the bad ones are 3, 4, 5, 8, 10 and
  // 11.
  read_shift(
      "(shift)\n"
      "(clear)\n"
      "a\n"         // one entry in the shift section
      "ab A\n"      // not a single byte
      "\\0x00 A\n"  // the NUL byte is no character
      "(space)\n"
      "(clear)\n"
      "a b\n"  // two in the space section
      "(end)\n"
      "stray line\n"                    // outside a section
      + std::string(300, 'x') + "\n");  // longer than a line may be
  EXPECT_EQ(XCStoupper('a'), 'a') << "the case tables were cleared";
  EXPECT_FALSE(XCSisspace(' ')) << "the space set was cleared";
  // Six bad lines give six reports, so reading goes on after each error and even the last line is
  // reached.
  ASSERT_EQ(errors.all().size(), 6u);
  EXPECT_TRUE(errors.saw("Error at line 3 of lib/nlsinf/xx_XX"));
  EXPECT_TRUE(errors.saw("Error at line 11 of lib/nlsinf/xx_XX"));
  EXPECT_TRUE(errors.saw("*** Error in read_iso_tables:"));
}

TEST_F(Ctype, ShiftSectionPresetForTheSharedFile) {
  // The text has no section line, so without the preset this pair would be a stray line and an
  // error.
  read_shift("\\0xF0 \\0xD0\n", true);
  EXPECT_EQ(XCStoupper(0xF0), 0xD0);
}

TEST_F(Ctype, DumpFormat) {
  XCSadd_space(0xA0);
  testing::internal::CaptureStdout();
  XCSdump_case_tables();
  std::string out = testing::internal::GetCapturedStdout();
  // rfind with position 0 tests whether the output starts with this text. The row for 0 shows a
  // blank in the brackets, since the raw byte isn't printed.
  EXPECT_EQ(out.rfind("Final result after loading the tables:\n"
                      "----+---------+--------+---\n"
                      "CH# | LOWER   | UPPER  + SD\n"
                      "----+---------+--------+---\n"
                      "  0 |   0 ( ) |   0 ( ) |   \n",
                      0),
            0u);
  // The leading newline ties each match to the start of a row. The last column has two places, the
  // first for s (space) and the second for d (digit), so blanks count. Row 160 has its s from the
  // XCSadd_space call above.
  EXPECT_NE(out.find("\n 32 |  32 ( ) |  32 ( ) | s \n"), std::string::npos);
  EXPECT_NE(out.find("\n 53 |  53 (5) |  53 (5) |  d\n"), std::string::npos);
  EXPECT_NE(out.find("\n 65 |  97 (a) |  65 (A) |   \n"), std::string::npos);
  EXPECT_NE(out.find("\n160 | 160 ( ) | 160 ( ) | s \n"), std::string::npos);
}

// Loading a locale's tables from files under a root of its own.
class ShiftFiles : public Ctype {
 protected:
  // NAME is relative to the temporary root, and missing directories are made first. The unnamed
  // stream closes at the end of its statement, so the file is complete when the method returns.
  void write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories((dir_.path() / name).parent_path());
    std::ofstream(dir_.path() / name, std::ios::binary) << text;
  }
  void SetUp() override {
    Ctype::SetUp();
    saved_root_ = get_qor_root(0);
    // The locale file must exist and the root must point to it before the layer is started and the
    // locales are read. The tests rely on gr_GR using ISO88597 and tr_TR the Turkish part, here
    // spelled with hyphens.
    write("lib/xcs_locale6.2",
          "gr_GR: ISO88597, NULL\n"
          "tr_TR: ISO-8859-9, NULL\n"
          "..: ISO88591, NULL\n");
    set_qor_root(dir_.path().string().c_str());
    ASSERT_EQ(XCSinitialize(nullptr), 0);
    ASSERT_EQ(XCSreload_locales(0), 0);
  }
  // The old root comes back before the reload, so the locales no longer come from the temporary
  // directory. The base class goes last, so its reset overwrites whatever the test or the reload
  // left in the tables.
  void TearDown() override {
    set_qor_root(saved_root_.c_str());
    CaptureErrors quiet;  // no root, no locale file: reported, not fatal
    XCSreload_locales(0);
    qortest::unset_env("SH_TABLE");
    Ctype::TearDown();
  }
  qortest::TempDir dir_;
  std::string saved_root_;
};

TEST_F(ShiftFiles, LocaleFileThenSharedFile) {
  // A shared file holds bare pairs because its shift section is preset, while a locale's own file,
  // as for gr_GR below, needs its section lines.
  write("lib/nlsinf/shift.tab", "q Z\n");
  write("lib/nlsinf/own.tab", "w Y\n");
  write("lib/nlsinf/gr_GR", "(shift)\na \\0x42\n(end)\n");
  XCSload_case_tables("gr_GR");
  EXPECT_EQ(XCStoupper(0xF2), 0xD3) << "the part's own tables";
  EXPECT_EQ(XCStoupper('a'), 'B') << "the locale's shift-table file";
  EXPECT_EQ(XCStoupper('q'), 'Q') << "the shared file is not read";
  // tr_TR has no file of its own in this root, so the shared file is read after the part's tables
  // are loaded.
  XCSload_case_tables("tr_TR");
  EXPECT_EQ(XCStolower(0xDD), 'i');
  EXPECT_EQ(XCStoupper('a'), 'A') << "the tables start again from the part's";
  EXPECT_EQ(XCStoupper('q'), 'Z') << "shift.tab with the shift section preset";
  qortest::set_env("SH_TABLE", "own.tab");
  XCSload_case_tables("tr_TR");
  EXPECT_EQ(XCStoupper('w'), 'Y') << "SH_TABLE names the shared file";
  EXPECT_EQ(XCStoupper('q'), 'Q');
}

TEST_F(ShiftFiles, LocaleNamesAreNotPaths) {
  write("lib/nlsinf/shift.tab", "w Y\n");
  // Seen from lib/nlsinf, "../owned" would lead to this file and make q upper to Z. The checks
  // below show that it isn't read.
  write("lib/owned", "(shift)\nq Z\n");
  XCSload_case_tables("../owned");
  EXPECT_EQ(XCStoupper('q'), 'Q');
  EXPECT_EQ(XCStoupper('w'), 'Y') << "the shared file instead";
}

TEST_F(ShiftFiles, LocaleFileHelpers) {
  char name[32];
  EXPECT_STREQ(XCSlocale_file_name(name), "lib/xcs_locale6.2");
  // No explicit table load follows, so the 0xD3 below can come from the switch alone. A later
  // reload drops the current locale, but tr_TR can still be found.
  ASSERT_EQ(XCSsetlocale("gr_GR", nullptr), 0);
  EXPECT_NE(XCScurrent_locale(), nullptr);
  EXPECT_EQ(XCStoupper(0xF2), 0xD3) << "switching the locale loads its tables";
  EXPECT_EQ(XCSreload_locales(0), 0);
  EXPECT_EQ(XCScurrent_locale(), nullptr) << "the reload leaves the default locale";
  EXPECT_NE(XCSfind_locale("tr_TR"), nullptr);
}

// The resource files' keyword test lowers through the locale's mapping once
// the layer has started.
TEST_F(ShiftFiles, ResourceKeywordsUseTheLocaleMapping) {
  int32_t value = -1;
  Resource row[2] = {{"flag", &value, RES_INT, 0, nullptr, nullptr, nullptr, nullptr}, {}};
  ASSERT_EQ(res_set(&row[0], "TRUE", 0, 1), 0);
  EXPECT_EQ(value, 1);
  write("lib/nlsinf/gr_GR", "(shift)\nE E\n(end)\n");  // E no longer lowers
  XCSload_case_tables("gr_GR");
  // Set back to -1 so that the 1 from the first call can't be taken for a new result. "NO" still
  // works afterwards because it has no E in it.
  value = -1;
  testing::internal::CaptureStderr();
  res_set(&row[0], "TRUE", 0, 1);
  testing::internal::GetCapturedStderr();
  EXPECT_NE(value, 1) << "\"truE\" is no keyword";
  EXPECT_EQ(res_set(&row[0], "NO", 0, 1), 0);
  EXPECT_EQ(value, 0);
}

// Strict Unicode mode: the ISO-8859-1 pair serves whatever the locale.
TEST_F(ShiftFiles, StrictUnicodeModeUsesTheIsoPair) {
  // Mode, tolerance and the strict resource must be set before the load, because that is when the
  // tables are chosen. Turning the resource off and loading again brings back 0xFD to 'I', so the
  // setting, not the locale, made the difference.
  const int mode = XcsSetMode(XCS_MODE_UNICODE);
  const int tolerance = set_high_ascii_tolerance(1);
  res_set_by_name("high_ascii_tolerance_strict_mode", nullptr, "1", 0, 1, 1);
  XCSload_case_tables("tr_TR");
  for (int c = 0; c < 256; ++c) ASSERT_EQ(XCStoupper(c), XCSiso_toupper(c)) << c;
  EXPECT_NE(XCStoupper(0xFD), 'I') << "not the turkish dotless i";
  EXPECT_EQ(XCSislower(0xFD), XCSiso_islower(0xFD));
  res_set_by_name("high_ascii_tolerance_strict_mode", nullptr, "0", 0, 1, 1);
  XCSload_case_tables("tr_TR");
  EXPECT_EQ(XCStoupper(0xFD), 'I');
  set_high_ascii_tolerance(tolerance);
  XcsSetMode(mode);
}

TEST_F(Ctype, IsoPairLoadsOnce) {
  // Needs a process in which the pair hasn't been loaded yet, since loading works once and the
  // fixture's reset doesn't undo it. Until then the pair answers as ISO-8859-1: 0xF2 to 0xD2.
  EXPECT_EQ(XCSiso_toupper(0xF2), 0xD2);
  EXPECT_TRUE(XCSiso_isupper(0xD2));
  XCSload_iso_pair("ISO88597");
  EXPECT_EQ(XCSiso_toupper(0xF2), 0xD3);
  EXPECT_FALSE(XCSiso_islower(0xD3));
  XCSload_iso_pair("ISO88595");
  EXPECT_EQ(XCSiso_toupper(0xF2), 0xD3) << "only the first call loads";
}

TEST_F(Ctype, NativeConversions) {
  const int saved = XcsGetCurrentConverterIndex();
  XcsSetCurrentConverterIndex(XcsFindConverter("CP1252"));
  // Native 0x80 is escaped in XCS (set 0x20); 0xE9 is its own byte.
  EXPECT_EQ(XCSnative2wc(0x80), 0x9B202180u);
  // The wide value is the four escaped bytes in order: 0x9B, the set 0x20, then 0x21 and 0x80. The
  // string conversion below shrinks the same four bytes to one, so six bytes become three.
  EXPECT_EQ(XCSwc2native(0x9B202180u), 0x80u);
  EXPECT_EQ(XCSnative2wc(0xE9), 0xE9u);
  char out[32];
  EXPECT_EQ(XCSto_native(out, "a\x9B\x20\x21\x80z", 0), 3);
  EXPECT_STREQ(out, "a\x80z");
  EXPECT_EQ(XCSto_native(out, "a\x9B\xBF\xFF\xF8", 1), 2);
  EXPECT_STREQ(out, "a\xFF") << "the highest character: the single-byte maximum";
  EXPECT_EQ(XCSto_native(out, "a\x9B\x20", 0), -1) << "a truncated escape";
  EXPECT_EQ(XCSto_native(out, "a\x9B\x30\x21\xE0", 0), -1) << "a set CP1252 does not use";

  XcsSetCurrentConverterIndex(XcsFindConverter("ISO88597"));
  // The text is split after \xAE because b is a hex digit and would be taken into the escape. 0xAE
  // and 0xFF have no character in ISO88597, so both become blanks in place and the count is 2.
  char text[] =
      "a\xAE"
      "b\xE1\xFF";
  EXPECT_EQ(XCSnative_check(text, 5), 2);
  EXPECT_STREQ(text, "a b\xE1 ");
  char good[] = "\xE1\xE2";
  EXPECT_EQ(XCSnative_check(good, 2), 0);

  char xcs[8];
  EXPECT_GE(XCSfrom_utf8(xcs, "ab", sizeof xcs), 0);
  EXPECT_STREQ(xcs, "ab");
  XcsSetCurrentConverterIndex(saved);
}

TEST_F(Ctype, ProcessSwitches) {
  char text[8] = "abc";
  int needed = 0;
  EXPECT_EQ(xcs_external_convert(text, 3, 8, &needed), 3) << "no hook: the length stays";
  // Writes a capital copy behind the text. For "abc" in 8 bytes, 6 plus the NUL fits and 6 is
  // returned. For the resulting 6 bytes, 12 doesn't fit, so it reports 13 as needed and returns
  // -2. It captures nothing, so it converts to a plain function pointer and can be compared when
  // the hook is handed back.
  auto upper = [](char* t, int length, int size, int* need) {
    if (length * 2 >= size) {
      *need = length * 2 + 1;
      return -2;
    }
    for (int i = 0; i < length; ++i) t[length + i] = static_cast<char>(t[i] - 'a' + 'A');
    t[length * 2] = '\0';
    return length * 2;
  };
  EXPECT_EQ(xcs_set_external_converter(upper), nullptr);
  EXPECT_EQ(xcs_external_convert(text, 3, 8, &needed), 6);
  EXPECT_STREQ(text, "abcABC");
  EXPECT_EQ(xcs_external_convert(text, 6, 8, &needed), -2);
  EXPECT_EQ(needed, 13);
  // Setting a hook returns the one before it, so this both checks the installed hook and removes
  // it for later tests.
  EXPECT_EQ(xcs_set_external_converter(nullptr), upper);
  EXPECT_EQ(xcs_set_locale_file_flag(1), 0);
  EXPECT_EQ(xcs_locale_file_flag(), 1);
  xcs_set_locale_file_flag(0);
}

}  // namespace
