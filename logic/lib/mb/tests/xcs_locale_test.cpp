// The locale file reader on fixture files, switching locales, the
// ultimate characters by mode, and the embedded-mode synthetic locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "al_env.h"
#include "al_envpath.h"
#include "al_log.h"
#include "al_logenv.h"
#include "al_resource.h"
#include "al_stream.h"
#include "al_trace.h"
#include "mbxlate.h"
#include "qortest.h"
#include "xcs.h"
#include "xcs_test_util.h"

namespace {

using xcstest::CaptureErrors;

// An environment root with the files of the layer.
class Root {
 public:
  // The parent directories come first because an ofstream does not create them. Binary mode keeps
  // the line ends, "\r\n" and NUL bytes of a fixture exactly as the test spells them.
  void write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories((dir_.path() / name).parent_path());
    std::ofstream(dir_.path() / name, std::ios::binary) << text;
  }
  // The root is process-wide and nothing in this class puts the old one back, so a test that uses
  // its own Root goes back with g_base->use() before that Root is destroyed.
  void use() const { set_qor_root(dir_.path().string().c_str()); }
  std::string locale_file() const { return dir_.path().string() + "/lib/xcs_locale6.2"; }

 private:
  qortest::TempDir dir_;
};

// The root every test returns to: the locales the switching tests use.
Root* g_base = nullptr;
// After the character set and the NLS name come up to eight ultimate characters, then bidi,
// internal factor and external factor. A 0 for an ultimate character leaves the default. So nl_NL
// changes nothing but its factors, to 2 and 3, and maxfe sets just the sixth number, the
// single-byte database maximum, to 0xFE.
constexpr const char* kBaseLocales =
    "# Locales of the tests\n"
    "en_US: ISO-8859-1, NULL\n"
    "nl_NL: ISO88591, NULL, 0,0,0,0, 0,0,0,0, 0, 2, 3\n"
    "XL: ISO88595, NULL\n"
    "w1252: CP1252, NULL\n"
    "ja_JP: CP932, NULL, 0x20, 0x7E, 0x20, 0x7E, 0x20, 0x7E, 0x20, 0x7E\n"
    "maxfe: ISO88591, NULL, 0, 0, 0, 0, 0, 0xFE, 0, 0\n"
    "nls_c: ISO88591, C\n"
    "nls_bad: ISO88591, no_such_nls_locale\n"
#ifdef _WIN32
    "nls_win: CP1252, English_United States.1252\n"
#endif
    ;

// Runs once, before the first test of the program, and builds the state that the switching tests
// take for granted: the base root, one resource and an initialised layer.
class BaseRoot : public testing::Environment {
 public:
  void SetUp() override {
    g_base = new Root;
    g_base->write("lib/xcs_locale6.2", kBaseLocales);
    // The root has to be in use before XCSinitialize runs, since the locale file is looked up
    // below the current root.
    g_base->use();
    // The maximally collating point of ISO 8859-1, from the resources.
    res_set_by_name("maximallycollatingiso88591point", nullptr, "0xFE", 0, 1, 1);
    // The capture shows that every line of the base file is accepted without a report. It ends
    // with SetUp, so each test brings its own.
    CaptureErrors errors;
    ASSERT_EQ(XCSinitialize(nullptr), 0);
    EXPECT_TRUE(errors.all().empty());
  }
  void TearDown() override {
    delete g_base;
    g_base = nullptr;
  }
};
// The initialiser registers the environment during static initialisation, ahead of the test run.
// Google Test takes ownership of the object, so nothing here deletes it, and the variable itself
// is not read.
[[maybe_unused]] testing::Environment* const g_env =
    testing::AddGlobalTestEnvironment(new BaseRoot);

// Reads TEXT as the locale file of a root of its own.
int read_fixture(const std::string& text, Root* root) {
  root->write("lib/xcs_locale6.2", text);
  root->use();
  // The result is kept until the base root is back. The locales read stay in the process-wide
  // table after the fixture's root is gone, and a later read does not replace them, so every
  // fixture line needs a locale name that no other test uses.
  int result = XCSread_locales(0, 0);
  g_base->use();
  return result;
}

// Copies the eight values into a vector, so that a test can compare them in one EXPECT_EQ and a
// failure prints them all.
std::vector<XcsWChar> xcs_ultim(const XcsLocale* l) {
  return std::vector<XcsWChar>(l->xcs_ultim, l->xcs_ultim + 8);
}

// In the order of the file: database minimum and maximum, then forms minimum and maximum, first
// for multibyte and then for single-byte strings. XcsUltimChar numbers its kinds in another order,
// maxima first.
const std::vector<XcsWChar> kDefaults = {1, 255, 32, 122, 1, 255, 32, 122};

// Each group of four numbers is taken as a whole or not at all, and a 0 inside a group keeps the
// default. In f4 the first group 0x21, 0xFE, 0, 0 becomes 0x21, 254, 32, 122 and the absent second
// group stays 1, 255, 32, 122. In f3 the thirteenth field completes the line, so bidi 1 and the
// factors 2 and 3 count.
TEST(XcsLocaleFile, FieldsFactorsAndUltimateCharacters) {
  struct Case {
    const char* line;  // locale "<case>", character set ISO 8859-1
    int ifactor, efactor, bidi;
    std::vector<XcsWChar> ultim;
  } cases[] = {
      {"f1: ISO88591, NULL", 1, 1, 0, kDefaults},
      // Twelve fields: a twelfth alone sets no factor.
      {"f2: ISO88591, NULL, 1, 255, 32, 122, 2, 250, 33, 121, 0, 5",
       1,
       1,
       0,
       {1, 255, 32, 122, 2, 250, 33, 121}},
      {"f3: ISO88591, NULL, 0,0,0,0, 0,0,0,0, 1, 2, 3", 2, 3, 1, kDefaults},
      {"f4: ISO88591 ; NULL : 0x21 , 0xFE ,\t0 , 0",
       1,
       1,
       0,
       {0x21, 0xFE, 32, 122, 1, 255, 32, 122}},
      // Five fields are too few for the multibyte group: it stays default.
      {"f5: ISO88591, NULL, 7, 8, 9", 1, 1, 0, kDefaults},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Root root;
    CaptureErrors errors;
    ASSERT_EQ(read_fixture(std::string(c.line) + "\n", &root), 0);
    EXPECT_TRUE(errors.all().empty());
    // The name ends at the first colon. The f4 line has a second one, which is a mere separator
    // there.
    std::string name(c.line, static_cast<size_t>(std::strchr(c.line, ':') - c.line));
    const XcsLocale* l = XCSfind_locale(name.c_str());
    ASSERT_NE(l, nullptr);
    EXPECT_STREQ(l->charset, "ISO88591");
    EXPECT_STREQ(l->nls, "NULL");
    // The file says "ISO88591" and the code is asked for "ISO-8859-1": both spellings lead to the
    // same converter, while the record keeps the spelling of the file.
    EXPECT_EQ(l->converter, XcsConverterCode("ISO-8859-1"));
    EXPECT_EQ(l->ifactor, c.ifactor);
    EXPECT_EQ(l->efactor, c.efactor);
    EXPECT_EQ(l->bidi, c.bidi);
    EXPECT_EQ(xcs_ultim(l), c.ultim);
  }
}

// Two kinds of failure are told apart. An unknown character set or a malformed line costs that
// line alone and the read returns 0. A factor below 1 ends the read with -1: of b2a, b2b and b2c
// the first stays loaded, the second is refused and the third is not reached.
TEST(XcsLocaleFile, BadLinesAreSkippedAndBadFactorsFailTheRead) {
  // 20 characters and 300 blanks exceed the 255 characters the reader takes of a line. The line is
  // reported as bad, its tail is not taken for a new line, and the line behind it still loads.
  const std::string long_line = "b9a: ISO88591, NULL," + std::string(300, ' ') + "\n";
  // A NUL byte read from the file does not end a line: the text behind it
  // is no line of its own.
  const std::string nul_line =
      std::string("b10a: ISO88591, NULL\0", 21) + std::string(235, 'y') + "b10b: ISO88591, NULL\n";
  // Leading blanks in front of an overlong line.
  const std::string indented_long_line =
      "\t\t  b8a: ISO88591, NULL," + std::string(300, 'x') + "\n";
  // The other two fixtures depend on exact lengths. In the NUL line the count 21 keeps the NUL in
  // the string, and 21 + 235 bytes put "b10b" at offset 256 of the same line. In the indented line
  // the 255 characters kept are 4 leading blanks, the 20 of "b8a: ISO88591, NULL," and 231
  // fillers, hence 255 - 24 in the expected report, which drops the blanks.
  struct Case {
    std::string text;
    int result;
    // A loaded name must be found after the read and an absent one must not, whatever the result
    // was. A read that fails does not take back the locales it had already added.
    std::vector<const char*> loaded, absent;
    std::string error;  // the text of one report, "%f" the file's path
  } cases[] = {
      {"b1a: NOSUCHSET, NULL\nb1b: ISO88591, NULL\n",
       0,
       {"b1b"},
       {"b1a"},
       "*** Error in XCSread_locales:\nCan't find XCS characterset 'NOSUCHSET' for locale 'b1a'\n"},
      {"b2a: ISO88591, NULL\nb2b: ISO88591, NULL, 0,0,0,0, 0,0,0,0, 0, 0, 1\nb2c: ISO88591, NULL\n",
       -1,
       {"b2a"},
       {"b2b", "b2c"},
       "Invalid internal factor: 0\n"},
      {"b3a: ISO88591, NULL, 0,0,0,0, 0,0,0,0, 0, 1, -1\n",
       -1,
       {},
       {"b3a"},
       "Invalid external factor: -1\n"},
      {"b7a: ISO88591, NULL, 0,0,0,0, 0,0,0,0, 0, 99999999999, 1\n",
       -1,
       {},
       {"b7a"},
       "Invalid internal factor: 0\n"},
      {"b4a: ISO88591\nb4b: ISO88591, NULL\n",
       0,
       {"b4b"},
       {"b4a"},
       "Bad line in %f (b4a: ISO88591)\n"},
      {"b5a: ISO88591, NULL, zz, 1, 1, 1\n",
       0,
       {},
       {"b5a"},
       "Bad line in %f (b5a: ISO88591, NULL, zz"},
      {"  # comment\n! also\n\nno colon here\n\t b6a : ISO88591 ; NULL\n", 0, {"b6a"}, {}, ""},
      {long_line + "b9b: ISO88591, NULL\n", 0, {"b9b"}, {"b9a"}, "Bad line in %f (b9a: ISO88591"},
      {nul_line + "b10c: ISO88591, NULL\n",
       0,
       {"b10c"},
       {"b10a", "b10b"},
       "Bad line in %f (b10a: ISO88591, NULL)\n"},
      {indented_long_line + "b8b: ISO88591, NULL\n",
       0,
       {"b8b"},
       {"b8a"},
       "Bad line in %f (b8a: ISO88591, NULL," + std::string(255 - 24, 'x') + ")\n"},
  };
  for (const Case& c : cases) {
    // Forty characters are enough to tell the cases apart, and they keep the overlong fixtures out
    // of the failure messages.
    SCOPED_TRACE(c.text.substr(0, 40));
    Root root;
    CaptureErrors errors;
    EXPECT_EQ(read_fixture(c.text, &root), c.result);
    for (const char* name : c.loaded) EXPECT_NE(XCSfind_locale(name), nullptr) << name;
    for (const char* name : c.absent) EXPECT_EQ(XCSfind_locale(name), nullptr) << name;
    std::string error = c.error;
    // The path is known at run time only, as each case has a temporary directory of its own.
    if (auto at = error.find("%f"); at != std::string::npos)
      error.replace(at, 2, root.locale_file());
    // An empty error means that no report at all may arrive. Otherwise one report has to match,
    // and the expected text can be just a part of it, as in the b5a case, which stops after "zz".
    // The message guards against an empty list before it takes the first report.
    if (error.empty())
      EXPECT_TRUE(errors.all().empty());
    else
      EXPECT_TRUE(errors.saw(error)) << (errors.all().empty() ? "" : errors.all()[0].text);
  }
}

// The first fixture holds the name twice, the second repeats it with another character set. Both
// times the record loaded first stays as it was, and no report is made about the repeated name.
TEST(XcsLocaleFile, TheFirstLineOfANameWinsAndAMissingFileIsAnError) {
  Root root;
  CaptureErrors errors;
  ASSERT_EQ(read_fixture("d1: ISO88591, NULL\nd1: ISO88595, NULL\n", &root), 0);
  EXPECT_STREQ(XCSfind_locale("d1")->charset, "ISO88591");
  // Reading again adds only new names.
  ASSERT_EQ(read_fixture("d1: ISO88595, NULL\nd2: ISO88595, NULL\n", &root), 0);
  EXPECT_STREQ(XCSfind_locale("d1")->charset, "ISO88591");
  EXPECT_STREQ(XCSfind_locale("d2")->charset, "ISO88595");
  EXPECT_TRUE(errors.all().empty());

  // Nothing is written below this root, so it has no lib directory and the open fails. The report
  // gives the full path that was tried.
  Root empty;
  empty.use();
  EXPECT_EQ(XCSread_locales(0, 0), -1);
  EXPECT_TRUE(errors.saw("Can't open " + empty.locale_file() + "\n"));
  g_base->use();
  // A nonzero first argument is refused with a plain line on stderr and not through the error
  // callback, which is why stderr is captured here.
  testing::internal::CaptureStderr();
  EXPECT_EQ(XCSread_locales(1, 0), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "XCS: no shared memory\n");
}

// The external half shows the eight numbers as the file has them, zeros included. The xcs half
// shows them after the defaults are filled in: the multibyte database maximum is 0x0 above and
// 0xff below, while the given 0x21 is the same in both. The last fields 1, 2, 3 come out as BIDI,
// internal and database factor.
TEST(XcsLocaleFile, DumpOfARecord) {
  Root root;
  ASSERT_EQ(read_fixture("dump1: ISO88591, NULL, 0x21, 0, 0, 0, 0, 0, 0, 0x7A, 1, 2, 3\n", &root),
            0);
  testing::internal::CaptureStdout();
  XCSdump_locale(XCSfind_locale("dump1"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "XCS locale         : dump1\n"
            "XCS characterset   : ISO88591\n"
            "NLS locale         : NULL\n"
            "Internal Factor    : 2\n"
            "Database Factor    : 3\n"
            "Multi byte strings (external):\n"
            " Database min.     : 0x21\n Database max.     : 0x0\n"
            " Forms min.        : 0x0\n Forms max.        : 0x0\n"
            "Single byte strings (external):\n"
            " Database min.     : 0x0\n Database max.     : 0x0\n"
            " Forms min.        : 0x0\n Forms max.        : 0x7a\n"
            "Multi byte strings (xcs):\n"
            " Database min.     : 0x21\n Database max.     : 0xff\n"
            " Forms min.        : 0x20\n Forms max.        : 0x7a\n"
            "Single byte strings (xcs):\n"
            " Database min.     : 0x1\n Database max.     : 0xff\n"
            " Forms min.        : 0x20\n Forms max.        : 0x7a\n"
            " BIDI              : 1\n" +
                std::string(48, '-') + "\n");
}

// Native mode for the switching tests (the base root has no mode file).
class XcsSwitch : public testing::Test {
 protected:
  // After a reset the mode is open until XcsGetMode looks for a mode file below the root in use.
  // The base root must therefore be in place before the call, which then settles Native mode for
  // the test.
  void SetUp() override {
    xcs_mode_reset();
    g_base->use();
    ASSERT_EQ(XcsGetMode(), XCS_MODE_NATIVE);
  }
  // A test may end in Unicode mode or with its own locale current, and both are process-wide. The
  // mode is dropped first, because the factors of the default locale are too small for Unicode
  // mode.
  void TearDown() override {
    xcs_mode_reset();
    XCSset_default_locale();
  }
  // Google Test makes a new fixture object for each test, so reports do not carry over from one
  // test to the next. Within a test they add up.
  CaptureErrors errors_;
};

TEST_F(XcsSwitch, NamedUnknownAndDefaultLocales) {
  ASSERT_EQ(XCSsetlocale("nl_NL", nullptr), 0);
  ASSERT_NE(XCScurrent_locale(), nullptr);
  EXPECT_STREQ(XCScurrent_locale()->name, "nl_NL");
  EXPECT_EQ(XCSget_ifactor(), 2);
  EXPECT_EQ(XCSget_efactor(), 3);
  // Errors now name the current locale.
  xcs_error("XCSfoo", 2, 0);
  EXPECT_EQ(errors_.all().back().text, "(nl_NL) *** Error in XCSfoo:\nError 0");

  // A failed switch does not keep the old locale: nl_NL is gone, there is no current locale and
  // the internal factor falls from 2 back to 1. The report still carries the requested name in
  // front, although no such locale exists.
  EXPECT_EQ(XCSsetlocale("no_such_locale", nullptr), -1);
  EXPECT_EQ(XCScurrent_locale(), nullptr);
  EXPECT_EQ(XCSget_ifactor(), 1);
  EXPECT_TRUE(
      errors_.saw("(no_such_locale) *** Error in XCSsetlocale:\n"
                  "Can't find locale 'no_such_locale' in lib/xcs_locale6.2\n"));

  ASSERT_EQ(XCSsetlocale("en_US", nullptr), 0);
  ASSERT_EQ(XCSsetlocale(nullptr, nullptr), 0);
  EXPECT_EQ(XCScurrent_locale(), nullptr);
  // By kind: the multibyte and the single-byte maxima, database before forms, then the minima in
  // the same order.
  const XcsWChar defaults[8] = {255, 122, 255, 122, 1, 32, 1, 32};
  for (int kind = 0; kind < 8; ++kind) EXPECT_EQ(XcsUltimChar(kind), defaults[kind]) << kind;
}

// A locale's NLS name is passed on to the run-time library and to the LANG variable. If the
// library refuses the name, the switch returns -1 and reports it.
TEST_F(XcsSwitch, RunTimeLibraryLocaleFromTheNlsName) {
  struct Case {
    const char* locale;
    int result;
    const char* lang;   // LANG afterwards, null: not checked
    const char* error;  // a report, null: none
  } cases[] = {
      {"nls_c", 0, "C", nullptr},
      {"nls_bad", -1, nullptr, "Can't set NLS locale 'no_such_nls_locale'\n"},
#ifdef _WIN32
      // The run-time library's names under Windows are language_country.codepage.
      {"nls_win", 0, "English_United States.1252", nullptr},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // The cases share the capture of the fixture, so the reports of the previous case have to go
    // first. Otherwise the check for no reports could fail on an old one.
    xcstest::reports().clear();
    EXPECT_EQ(XCSsetlocale(c.locale, nullptr), c.result);
    if (c.lang) {
      const char* lang = std::getenv("LANG");
      ASSERT_NE(lang, nullptr);
      EXPECT_STREQ(lang, c.lang);
    }
    if (c.error)
      EXPECT_TRUE(errors_.saw(c.error));
    else
      EXPECT_TRUE(errors_.all().empty());
    // Numbers are always formatted in the "C" way.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  }
#ifdef _WIN32
  ASSERT_EQ(XCSsetlocale("nls_win", nullptr), 0);
  EXPECT_NE(std::string(std::setlocale(LC_CTYPE, nullptr)).find("English"), std::string::npos);
#endif
  // The run-time locale is process-wide and TearDown resets just the layer's own, so the test puts
  // back "C" for those that follow.
  std::setlocale(LC_ALL, "C");
}

TEST_F(XcsSwitch, UltimateCharactersByMode) {
  constexpr XcsWChar kHighest = XCS_HIGHEST;
  // The code point is spread over groups of seven bits, each with its high bit set: 0xFE gives 1
  // and 0x7E, so the last bytes are 0x81 and 0xFE behind 0x9B 0xBC.
  constexpr XcsWChar kThorn = 0x9BBC81FEu;  // U+00FE, the collating point 0xFE in Unicode mode
  // The forms and database values of single-byte strings in Unicode mode come from the maximally
  // collating point. en_US has one, 0xFE, from the resource that BaseRoot sets for iso88591, while
  // XL uses ISO 8859-5 and falls back to 90. All the minima are 32 in that mode, where Native mode
  // has 1 for the database.
  struct Case {
    int mode;
    const char* locale;
    std::vector<XcsWChar> kinds;  // XcsUltimChar(0..7)
  } cases[] = {
      {XCS_MODE_NATIVE, "en_US", {255, 122, 255, 122, 1, 32, 1, 32}},
      // Not high-ASCII compatible: the database range opens to 1..255.
      {XCS_MODE_NATIVE, "ja_JP", {255, 0x7E, 255, 0x7E, 1, 0x20, 1, 0x20}},
      {XCS_MODE_UNICODE, "en_US", {kHighest, kHighest, kThorn, kThorn, 32, 32, 32, 32}},
      // No maximally collating point: 90.
      {XCS_MODE_UNICODE, "XL", {kHighest, kHighest, 90, 90, 32, 32, 32, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(XcsModeName(c.mode)) + " " + c.locale);
    // The mode goes first, so that the switch of locale already runs in the mode of the case.
    XcsSetMode(c.mode);
    ASSERT_EQ(XCSsetlocale(c.locale, nullptr), 0);
    std::vector<XcsWChar> kinds;
    for (int kind = 0; kind < 8; ++kind) kinds.push_back(XcsUltimChar(kind));
    EXPECT_EQ(kinds, c.kinds);
  }
  // An escaped maximum fills whole four-byte groups and blanks.
  char buffer[10];
  // The last case has left Unicode mode on. Ten bytes hold two characters of four bytes, and two
  // blanks fill the rest. No terminator is written, so the comparison passes the size.
  XcsStringSetUltim(buffer, sizeof buffer, XCS_ULT_MB_DB_MAX);
  EXPECT_EQ(std::string(buffer, sizeof buffer), "\x9B\xBF\xFF\xF8\x9B\xBF\xFF\xF8  ");
}

// In Unicode mode at level 0 a named locale has its factors raised to 4, though en_US gives none
// in the file. The default locale is not raised: it keeps 1, and the switch to it fails.
TEST_F(XcsSwitch, UnicodeModeNeedsFactorsOfAtLeastFour) {
  XcsSetMode(XCS_MODE_UNICODE);
  std::vector<std::string> reported;
  // This message goes to the log and not to the error callback. The hook picks out those of
  // XCSsetlocale and hands them to the same capture, so that errors_ can look for them.
  log_set_message_hook([](const char*, int, const char* function, int, const char* text) {
    if (function && std::strcmp(function, "XCSsetlocale") == 0) xcstest::capture(9, text);
    return 0;
  });
  EXPECT_EQ(XCSsetlocale("en_US", nullptr), 0);
  EXPECT_EQ(XCSget_ifactor(), 4);
  EXPECT_EQ(XCSsetlocale(nullptr, nullptr), -1);  // the default locale has factors 1
  log_set_message_hook(nullptr);
  EXPECT_TRUE(errors_.saw("Wrong MB factor for Unicode mode: ifactor = 1, efactor = 1"));
}

// The two values are worked out from the character set name of the current locale, so they change
// with each switch: "CP1252" names a code page and gives 0 and 9.
TEST_F(XcsSwitch, CurrentCodePageFollowsTheLocale) {
  ASSERT_EQ(XCSsetlocale("w1252", nullptr), 0);
  EXPECT_EQ(CurrentCodePageCharset(), 0);
  EXPECT_EQ(CurrentCodePageLanguage(), 9);
  ASSERT_EQ(XCSsetlocale("en_US", nullptr), 0);  // "ISO88591": not a code page name
  EXPECT_EQ(CurrentCodePageCharset(), 1);
  EXPECT_EQ(CurrentCodePageLanguage(), 0);
}

// The visitor gets its target through the untyped data pointer, since a plain function pointer
// cannot carry a capture. The test asks just that the base locales are among the names, because
// locales from other tests' fixtures may be in the table as well.
TEST_F(XcsSwitch, IterateVisitsEveryLocale) {
  std::vector<std::string> names;
  XCSlocale_iterate(
      [](const XcsLocale* l, void* data) {
        static_cast<std::vector<std::string>*>(data)->push_back(l->name);
        return 0;
      },
      &names);
  for (const char* name : {"en_US", "nl_NL", "XL", "w1252", "ja_JP"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

// The mode file, one case per first line: mode, level, names and the
// factors a locale of factors 2 and 3 gets.
TEST_F(XcsSwitch, ModeFileTable) {
  // The level is held to the range 0 to 6, so 9 becomes 6 and -3 becomes 0. In Unicode mode both
  // factors are at least 4 * (level + 1): level 2 gives 12, level 6 gives 28. In Native mode the
  // level is kept but the locale's own 2 and 3 hold, as "*:3" shows.
  struct Case {
    const char* line;  // null: no mode file
    int mode, level;
    // The charset name stays as the mode file spells it, while the converter is resolved from it:
    // "XL_WIN32" leads to ISO88595, the character set of the base locale XL.
    const char* charset;
    const char* converter;
    int ifactor, efactor;
  } cases[] = {
      {"UTF-T:2\n", XCS_MODE_UNICODE, 2, "ISO-8859-1", "ISO-8859-1", 12, 12},
      {"UTF-T:9\n", XCS_MODE_UNICODE, 6, "ISO-8859-1", "ISO-8859-1", 28, 28},
      {"UTF-T:-3\n", XCS_MODE_UNICODE, 0, "ISO-8859-1", "ISO-8859-1", 4, 4},
      {"UTF-T\n", XCS_MODE_UNICODE, 0, "ISO-8859-1", "ISO-8859-1", 4, 4},
      {"*:3\n", XCS_MODE_NATIVE, 3, "ISO-8859-1", "ISO-8859-1", 2, 3},
      {nullptr, XCS_MODE_NATIVE, 0, "ISO-8859-1", "ISO-8859-1", 2, 3},
      {"native please\n", XCS_MODE_NATIVE, 0, "ISO-8859-1", "ISO-8859-1", 2, 3},
      {"UTF-T:2:ISO88591_WIN32\n", XCS_MODE_UNICODE, 2, "ISO88591_WIN32", "ISO88591", 12, 12},
      {"UTF-T:1:XL_WIN32\r\n", XCS_MODE_UNICODE, 1, "XL_WIN32", "ISO88595", 8, 8},
      {"UTF-T:1:CP1252\n", XCS_MODE_UNICODE, 1, "CP1252", "CP1252", 8, 8},
      // The character-set name needs the ':' two places after the first.
      {"UTF-T:12:CP1252\n", XCS_MODE_UNICODE, 6, "ISO-8859-1", "ISO-8859-1", 28, 28},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "(no file)");
    Root root;
    if (c.line) root.write("lib/xcs_mbstore6.2", c.line);
    // The order matters: the reset forgets the last case, the root brings in the new mode file,
    // and the first XcsGetMode reads it. After that the base root can return, as level and names
    // are already settled.
    xcs_mode_reset();
    root.use();
    EXPECT_EQ(XcsGetMode(), c.mode);
    g_base->use();
    EXPECT_EQ(XcsGetLevel(), c.level);
    EXPECT_STREQ(XcsGetCharsetName(), c.charset);
    EXPECT_STREQ(XcsGetConverterName(), c.converter);
    ASSERT_EQ(XCSsetlocale("nl_NL", nullptr), 0);
    EXPECT_EQ(XCSget_ifactor(), c.ifactor);
    EXPECT_EQ(XCSget_efactor(), c.efactor);
    // Back in Native mode the locale's own factors hold again.
    EXPECT_EQ(XcsSetMode(XCS_MODE_NATIVE), c.mode);
    // The change of mode alone brings the factors back. The locale is not set again in between.
    EXPECT_EQ(XCSget_ifactor(), 2);
    EXPECT_EQ(XCSget_efactor(), 3);
  }
}

TEST_F(XcsSwitch, ModeNamesAndTraces) {
  const char* names[] = {"Unknown", "Native", "Unicode", "Illegal Value"};
  // The last round passes 3, one past the valid modes, and so covers the upper bound of the name
  // table as the -1 below covers the lower.
  for (int mode = 0; mode < 4; ++mode) EXPECT_STREQ(XcsModeName(mode), names[mode]);
  EXPECT_STREQ(XcsModeName(-1), "Illegal Value");
  EXPECT_EQ(XcsSetMode(7), XCS_MODE_NATIVE);  // not a mode: nothing changes
  EXPECT_EQ(XcsGetMode(), XCS_MODE_NATIVE);

  Root root;
  root.write("lib/xcs_mbstore6.2", "UTF-T:2\n");
  // The locale is set before the reset and before tracing starts. So the trace holds mode messages
  // alone, and there is a current locale whose factors the mode can change.
  ASSERT_EQ(XCSsetlocale("nl_NL", nullptr), 0);
  xcs_mode_reset();
  root.use();
  unsigned long mask = al_debug_mask();
  al_set_debug_mask(mask | XCS_TRACE_BIT);
  testing::internal::CaptureStderr();
  XcsGetMode();
  XcsSetMode(XCS_MODE_UNICODE);
  XcsSetMode(XCS_MODE_NATIVE);
  std::string trace = testing::internal::GetCapturedStderr();
  al_set_debug_mask(mask);
  g_base->use();
  // XcsGetMode finds Unicode mode but does not touch the factors of nl_NL. The first XcsSetMode
  // reports a change although the mode is the same, because it applies the new factors to the
  // locale. The second one takes them back.
  EXPECT_EQ(trace,
            "XCS mode initialization (XcsMode=0), found UTF_T setup, XcsMode set to 2 from "
            "xcs_mbstore\n"
            "XcsGetMode: mode Unicode\n"
            "XcsSetMode: mode Unicode\n"
            "XcsSetMode: effective MB factor changed.\n"
            "XcsSetMode: mode Native\n"
            "XcsSetMode: effective MB factor changed.\n");
}

std::vector<std::string> g_converter_reports;
// The hook is a plain function and cannot capture, so it collects into a global. Messages of other
// functions are let through unrecorded, and the function name is checked for null before it is
// compared.
int converter_hook(const char*, int, const char* function, int, const char* text) {
  if (function && std::strcmp(function, "XcsGetConverter") == 0)
    g_converter_reports.push_back(text);
  return 0;
}

TEST_F(XcsSwitch, ConverterCodesAndTheUnsupportedLocaleReport) {
  g_converter_reports.clear();
  log_set_message_hook(converter_hook);
  const int iso1 = XcsConverterCode("ISO-8859-1");
  ASSERT_GE(iso1, 0);
  EXPECT_EQ(XcsConverterCode("NOSUCHSET"), -1);

  // XcsSetCharsetName returns the previous name, which is still the default one here.
  EXPECT_STREQ(XcsSetCharsetName("NOLOCALE"), "ISO-8859-1");
  EXPECT_EQ(XcsGetConverter(), 0);
  EXPECT_EQ(XcsGetConverter(), 0);  // cached: reported once
  EXPECT_EQ(g_converter_reports,
            std::vector<std::string>{
                "Unsupported locale defined (NOLOCALE), default converter selected"});
  // A new name drops the cached converter, so the next call resolves it again.
  XcsSetCharsetName("en_US");
  EXPECT_EQ(XcsGetConverter(), iso1);

  EXPECT_EQ(XcsGetConverterForLocale("XL"), XcsConverterCode("ISO88595"));
  // Unlike XcsGetConverter this lookup caches no failure: two calls make two reports, which with
  // the one from above gives the 3 checked below.
  EXPECT_EQ(XcsGetConverterForLocale("NOLOC"), 0);
  EXPECT_EQ(XcsGetConverterForLocale("NOLOC"), 0);
  EXPECT_EQ(g_converter_reports.size(), 3u);
  EXPECT_EQ(XcsGetConverterNameCode(), iso1);
  log_set_message_hook(nullptr);

  const char* name = nullptr;
  const char* description = nullptr;
  EXPECT_TRUE(XcsConverterInfo(iso1, &name, &description));
  EXPECT_EQ(XcsConverterCode(name), iso1);
  EXPECT_NE(description, nullptr);
  EXPECT_FALSE(XcsConverterInfo(-1, &name, &description));
  EXPECT_FALSE(XcsConverterInfo(100000, &name, &description));
}

TEST_F(XcsSwitch, HandlersTellTheLibraryTheModeAndReportReplacements) {
  ASSERT_EQ(XCSsetlocale("en_US", nullptr), 0);
  // The capacity goes in as the room in the buffer and comes back as the number of bytes written,
  // so the result is cut to it.
  auto utf8_to_xcs = [](const char* in) {
    char out[16] = {};
    MbxlateControl c{-1, -1, static_cast<int>(sizeof out) - 1, 0, 0, 0};
    int n = MbxlateUtf8ToXcs(in, out, &c);
    return n < 0 ? std::string("error") : std::string(out, static_cast<size_t>(c.capacity));
  };
  EXPECT_EQ(utf8_to_xcs("\xC3\xA9"), "\xE9");
  XcsSetMode(XCS_MODE_UNICODE);
  EXPECT_EQ(utf8_to_xcs("\xC3\xA9"), "\x9B\xBC\x81\xE9");

  // U+200E has no ISO 8859-1 form: the library reports it through error 21.
  char out[16];
  MbxlateControl c{-1, -1, static_cast<int>(sizeof out) - 1, 0, 0, 0};
  EXPECT_EQ(MbxlateXcsToNative("a\x9B\xBC\xC0\x8E", out, &c), -3);
  // Asserted, because the checks below index the first report. The prefix is tested by an rfind
  // limited to position 0, and the hexadecimal number is the four bytes of the character read as
  // one value.
  ASSERT_EQ(errors_.all().size(), 1u);
  EXPECT_EQ(errors_.all()[0].text.rfind("(en_US) *** Error in MbxlateXcsToNative:\n", 0), 0u)
      << errors_.all()[0].text;
  EXPECT_NE(errors_.all()[0].text.find("0x9BBCC08E"), std::string::npos);
}

TEST_F(XcsSwitch, TheHighestCharacterBecomesTheNativeDatabaseMaximum) {
  auto to_native = [](const char* in) {
    char out[16] = {};
    MbxlateControl c{-1, -1, static_cast<int>(sizeof out) - 1, 0, 0, 0};
    MbxlateXcsToNative(in, out, &c);
    return std::string(out, static_cast<size_t>(c.capacity));
  };
  ASSERT_EQ(XCSsetlocale("en_US", nullptr), 0);
  EXPECT_EQ(to_native("a\x9B\xBF\xFF\xF8"), "a\xFF");
  // maxfe changes the single-byte database maximum and leaves the multibyte one at 255. The result
  // 0xFE thus shows which of the two replaces the highest character.
  ASSERT_EQ(XCSsetlocale("maxfe", nullptr), 0);
  EXPECT_EQ(to_native("a\x9B\xBF\xFF\xF8"), "a\xFE");
  // A native 0xFF stays the character it is.
  char out[16] = {};
  MbxlateControl c{-1, -1, static_cast<int>(sizeof out) - 1, 0, 0, 0};
  EXPECT_EQ(MbxlateNativeToXcs("\xFF", out, &c), 1);
  EXPECT_EQ(std::string(out), "\xFF");
}

// The resources are read at the first call and not again, so both must be set before it. Strict
// mode is read as 1 but shows as 0 until the tolerance is on. The setter returns the old value,
// and the later change of the resource to "1" has no effect.
TEST_F(XcsSwitch, HighAsciiToleranceFromTheResources) {
  res_set_by_name("high_ascii_tolerance", nullptr, "0", 0, 1, 1);
  res_set_by_name("high_ascii_tolerance_strict_mode", nullptr, "1", 0, 1, 1);
  EXPECT_EQ(get_high_ascii_tolerance(), 0);  // read once, here
  EXPECT_EQ(get_high_ascii_strict(), 0);     // strict mode only with the tolerance on
  EXPECT_EQ(set_high_ascii_tolerance(1), 0);
  EXPECT_EQ(get_high_ascii_tolerance(), 1);
  EXPECT_EQ(get_high_ascii_strict(), 1);
  res_set_by_name("high_ascii_tolerance", nullptr, "1", 0, 1, 1);
  EXPECT_EQ(set_high_ascii_tolerance(0), 1);
  EXPECT_EQ(get_high_ascii_tolerance(), 0);  // not read again
}

// Embedded mode makes its one locale from the first name asked for.
QORTEST_CHILD(xcs_embedded_child) {
  // Embedded mode and its single locale apply to the whole process, so these checks run in a child
  // process. Each failing check returns a number of its own, which tells the parent where it
  // stopped.
  al_set_embedded_mode();
  xcs_set_error_callback(xcstest::capture);
  // Asking for a converter code makes no locale.
  if (XcsGetConverterForLocale("ISO88595") != 0) return 10;
  // A name without a character set must fail without using up the one locale: "ISO" below still
  // gets to make it.
  if (XCSfind_locale("NOSUCHSET") != nullptr) return 2;
  if (!xcstest::reports().at(0).text.ends_with(
          "Can't find XCS characterset 'NOSUCHSET' for locale 'NOSUCHSET'\n"))
    return 3;
  const XcsLocale* l = XCSfind_locale("ISO");
  if (!l || std::strcmp(l->name, "ISO") || std::strcmp(l->charset, "ISO88591") ||
      std::strcmp(l->nls, "NULL") || l->ifactor != 1 || l->efactor != 1)
    return 4;
  for (int i = 0; i < 8; ++i)
    if (l->xcs_ultim[i] != XCSdefault_ultim(i)) return 5;
  xcstest::reports().clear();
  // Once the locale exists, any other name yields the same record, but with a report that the name
  // was not found. The reports are cleared above so that exactly this one is counted.
  if (XCSfind_locale("ISO88595") != l) return 6;
  if (xcstest::reports().size() != 1 ||
      !xcstest::reports()[0].text.ends_with("Can't find locale 'ISO88595' in lib/xcs_locale6.2\n"))
    return 7;
  // No locale file is read: initialising needs no environment root.
  if (XCSsetlocale("ISO", nullptr) != 0 || XCScurrent_locale() != l) return 8;
  return 0;
}

TEST(XcsEmbedded, SyntheticLocale) { EXPECT_EQ(qortest::run_child("xcs_embedded_child"), 0); }

}  // namespace

namespace {

std::vector<std::string> g_logged;
int log_capture(const char*, int, const char*, int, const char* text) {
  g_logged.push_back(text);
  return 0;
}

// Once the layer has started, the runtime's reporter leaves a "%" inside a
// four-byte XCS character of its format alone.
TEST(XcsReporter, StartedLayerProtectsPercentInTheReportersFormats) {
  // The base environment has already initialised the layer, so this call also shows that a
  // repeated one returns 0.
  ASSERT_EQ(XCSinitialize(nullptr), 0);
  log_set_message_hook(log_capture);
  // The last two bytes of the escaped character are "%" and "d". Without the protection they would
  // be taken for a conversion and use up the 5 meant for the real "%d".
  const char* format = "\x9b\x21\x25\x64 value %d";
  log_mesg("logic/lib/mb/xcs_test", __LINE__, "test", LOG_KW_LOG, format, 5);
  // The hook is process-wide and is removed before the assertion, which would leave the test early
  // if it failed.
  log_set_message_hook(nullptr);
  ASSERT_EQ(g_logged.size(), 1u);
  EXPECT_EQ(g_logged[0], "\x9b\x21\x25\x64 value 5");
}

}  // namespace
