// Resources: typed values, the file grammar on fixtures under a temporary
// root, the environment override, update commands, the table limit, the
// listings and the runtime table's defaults.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "al_env.h"
#include "al_envpath.h"
#include "al_log.h"
#include "al_logenv.h"
#include "al_resource.h"
#include "log_test_util.h"
#include "qortest.h"

namespace {

namespace fs = std::filesystem;

// The variables behind the rows of test_table. Each row holds the address of one member, so a test
// can check the raw value here as well as the text from res_get_string. The small buffers have a
// purpose: buf has 6 bytes, so "abcdefgh" is kept as "abcde" and the closing NUL.
struct Values {
  char c;
  int16_t s;
  int32_t i, l, oct, hex, env_row, plain_row;
  float f;
  double d;
  char buf[6];
  char* str;
  char* raw;
  int8_t b;
  uint32_t ul, u;
  int64_t ll;
  char host[30];
  char empty_ok[8];
};
Values v;

int changes = 0;
// Returns the new count, a positive number, which res_update takes as consent. Compare
// refuse_change, whose -1 makes the update command fail.
int count_change(Resource*) { return ++changes; }
int refuse_change(Resource*) { return -1; }
std::string converted;
// Keeps the text for the tests to compare. The "conv" row has no variable of its own, so this
// function is the one place where its text arrives.
int convert_text(Resource*, const char* text) {
  converted = text;
  return 0;
}

// Fills the fields in their declared order. The two fields passed as nullptr at the end and after
// the default are not parameters; a row that needs a conversion function gets it by assignment
// afterwards, as "conv" does in test_table.
Resource make_row(const char* name, void* value, uint32_t flags, uint32_t size = 0,
                  const char* def = nullptr, const char* env = nullptr) {
  return Resource{name, value, flags, size, def, nullptr, env, nullptr};
}

// A fresh test table in static storage (the registry keeps the pointer).
Resource* test_table() {
  // Room for 24 rows, of which 22 are used, the closing one included. Raise the size when more
  // than two are added, as nothing checks n against it.
  static Resource t[24];
  // Clears the values left by the test before, because tests expect rows that have no default to
  // read as 0 or as an empty text.
  v = Values{};
  int n = 0;
  t[n++] = make_row("c", &v.c, RES_CHAR);
  t[n++] = make_row("s", &v.s, RES_SHORT);
  t[n++] = make_row("i", &v.i, RES_INT, 0, "7");
  t[n++] = make_row("l", &v.l, RES_LONG);
  // The variable name is given here, so RESTEST_OCT overrides this row and not OCT. The default
  // "017" is octal, that is 15.
  t[n++] = make_row("oct", &v.oct, RES_INT | RES_OCT | RES_ENV | RES_CHANGEABLE, 0, "017", "RESTEST_OCT");
  t[n++] = make_row("hex", &v.hex, RES_INT | RES_HEX | RES_CHANGEABLE, 0, "0x11");
  // Has RES_ENV but no variable name, so the upper-case row name ENV_ROW is used. The next row
  // lacks the flag and shows that PLAIN_ROW then has no effect.
  t[n++] = make_row("env_row", &v.env_row, RES_INT | RES_ENV);
  t[n++] = make_row("plain_row", &v.plain_row, RES_INT);
  t[n++] = make_row("f", &v.f, RES_FLOAT | RES_CHANGEABLE);
  t[n++] = make_row("d", &v.d, RES_DOUBLE);
  t[n++] = make_row("buf", &v.buf, RES_BUF | RES_CHANGEABLE, sizeof v.buf);
  t[n++] = make_row("str", &v.str, RES_STR);
  t[n++] = make_row("raw", &v.raw, RES_STR | RES_RAW);
  t[n++] = make_row("b", &v.b, RES_BYTE);
  t[n++] = make_row("ul", &v.ul, RES_ULONG);
  t[n++] = make_row("u", &v.u, RES_UINT);
  t[n++] = make_row("ll", &v.ll, RES_INT64);
  t[n++] = make_row("hostname", &v.host, RES_BUF, sizeof v.host);
  // The default "x" makes the empty text from a file visible: if the line "empty_ok:" were
  // dropped, the buffer would still hold "x".
  t[n++] = make_row("empty_ok", &v.empty_ok, RES_BUF | RES_EMPTY_OK, sizeof v.empty_ok, "x");
  t[n++] = make_row("conv", nullptr, RES_STR | RES_CONV | RES_CHANGEABLE);
  t[n - 1].convert = convert_text;
  // The single free place that res_add can take. AddUsesReservedRows depends on there being
  // exactly one: its first new row fits and its second is refused.
  t[n++] = make_row("spare", nullptr, RES_RESERVED);
  // The empty name ends the table, so this row must stay last.
  t[n++] = make_row("", nullptr, 0);
  return t;
}

class ResTest : public ::testing::Test {
 protected:
  // The variables are removed before the table is registered, since one left over would win over
  // the texts that the tests set. The registry is emptied first, so that the fixture's table is
  // the first of the five it may hold.
  void SetUp() override {
    res_reset_registry();
    saved_mask = log_set_mask(LOG_KW_STDERR);  // reports to standard error
    logtest::unset_env("RESTEST_OCT");
    logtest::unset_env("ENV_ROW");
    logtest::unset_env("PLAIN_ROW");
    table = test_table();
    ASSERT_EQ(res_register_table(table), 0);
    set_root_candidate(dir.path().string().c_str());
    // The path layer's root decides where res_load_file opens its files;
    // FilesOpenUnderThePathLayersRoot changes this one alone and gets the other file.
    set_qor_root(dir.path().string().c_str());
    fs::create_directories(dir.path() / "lib" / "defaults");
    // The program class made from this name is "qv": lower case, without the dot and the star. The
    // file lines with "qv." or "QV*" and the "qv." prefix of the defaults listing rely on it.
    res_set_program_name("Q.v*");
  }
  // Undoes what is shared by the whole process, namely the environment, the registry and the log
  // mask, so that the next test does not depend on the order in which tests run.
  void TearDown() override {
    logtest::unset_env("RESTEST_OCT");
    logtest::unset_env("ENV_ROW");
    logtest::unset_env("PLAIN_ROW");
    res_reset_registry();
    log_set_mask(saved_mask);
  }
  void write(const std::string& rel, const std::string& text) {
    logtest::write_file(dir.path() / rel, text);
  }
  std::string get(const char* name) {
    char buf[64];
    return res_get_string(name, buf, sizeof buf) == 1 ? buf : "<none>";
  }
  qortest::TempDir dir;
  Resource* table = nullptr;
  int saved_mask = 0;
};

TEST_F(ResTest, ValuesAreParsedByTypeAndPrintedAsText) {
  // Numbers are shown in decimal whatever base they were read in: "0777" in the octal row is 7*64
  // + 7*8 + 7 = 511, and "ff" in the hexadecimal row is 255 without a prefix. The words yes, no,
  // true and false become 1 or 0 in number and character rows but stay words in text rows. A
  // backslash sequence is decoded, so "\65" is the character with decimal code 65, unless the row
  // has RES_RAW.
  struct Case {
    const char* name;
    const char* text;
    const char* shown;
  } cases[] = {
      {"c", "xyz", "x"},
      {"c", "\\65", "A"},
      {"c", "yes", "1"},
      {"s", "-12", "-12"},
      {"s", "true", "1"},
      {"i", "no", "0"},
      {"i", "FALSE", "0"},
      {"i", " 42 ", "42"},
      {"l", "123456", "123456"},
      {"oct", "0777", "511"},
      {"hex", "ff", "255"},
      {"f", "1.5", "1.500000"},
      {"d", "2.25", "2.250000"},
      {"buf", "abcdefgh", "abcde"},
      {"buf", "yes", "yes"},
      {"str", "a\\tb", "a\tb"},
      {"str", "no", "no"},
      {"raw", "a\\tb", "a\\tb"},
      {"b", "100", "100"},
      {"ul", "4000000000", "4000000000"},
      {"u", "4000000000", "4000000000"},
      {"ll", "-9000000000", "-9000000000"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(res_set(res_find(c.name, 0, nullptr, 0), c.text, 1, 0), 0) << c.name;
    EXPECT_EQ(get(c.name), c.shown) << c.name << " <- " << c.text;
  }
  // "123456" needs seven bytes with its NUL. The call fails instead of giving a shortened number.
  char small[3];
  EXPECT_EQ(res_get_string("l", small, sizeof small), -1) << "does not fit";
  EXPECT_EQ(res_get_string("nosuch", small, sizeof small), -1);
}

// A number that does not fit its variable, or has more than blanks after
// it, would become another value without a word (a 16-bit company number
// of 70000, a size of "16M" read as 16): it is refused with a report and the
// row keeps the value it had.
TEST_F(ResTest, NumbersThatDoNotFitTheirRowAreRefused) {
  // The cases sit on both sides of each limit. A plain integer row reads decimal, so "0x10" is
  // refused there. In the octal row "037777777777" is 2^32 - 1, which fills all 32 bits and reads
  // back as -1 from the signed variable, while "040000000000" is 2^32 and one bit too long.
  struct Case {
    const char* name;
    const char* text;
    bool taken;
    const char* shown = nullptr;  // when taken
  } cases[] = {
      {"s", "32767", true, "32767"},
      {"s", "-32768", true, "-32768"},
      {"s", "70000", false},
      {"s", "-40000", false},
      {"i", "2147483647", true, "2147483647"},
      {"i", "2147483648", false},
      {"i", "99999999999999999999", false},
      {"i", "16M", false},
      {"i", "12 x", false},
      {"i", "abc", false},
      {"i", "0x10", false},
      {"i", "", false},
      {"b", "127", true, "127"},
      {"b", "200", false},
      {"b", "-129", false},
      {"u", "4294967295", true, "4294967295"},
      {"u", "4294967296", false},
      {"u", "-1", false},
      {"ul", "-5", false},
      {"ll", "9223372036854775808", false},
      // Bit masks in octal or hexadecimal may use all 32 bits.
      {"oct", "037777777777", true, "-1"},
      {"oct", "040000000000", false},
      {"oct", "8", false},
      {"hex", "ffffffff", true, "-1"},
      {"hex", "1ffffffff", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " <- '" + c.text + "'");
    Resource* row = res_find(c.name, 0, nullptr, 0);
    ASSERT_EQ(res_set(row, "1", 1, 0), 0);
    // Setting "1" may have marked the row as set. The mark is cleared here so that the check below
    // shows that a refused text does not bring it back.
    row->flags &= ~RES_SET;
    testing::internal::CaptureStderr();
    int result = res_set(row, c.text, 1, 0);
    std::string err = testing::internal::GetCapturedStderr();
    if (c.taken) {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(get(c.name), c.shown);
      // An accepted number must be silent; a report here would mean that a valid limit value is
      // complained about.
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(get(c.name), "1") << "the value stays";
      EXPECT_FALSE(row->flags & RES_SET);
      EXPECT_NE(err.find(std::string("Bad number '") + c.text + "' for resource '" + c.name),
                std::string::npos)
          << err;
    }
  }
  // A float row with text after its number would read 0.0: refused the same way.
  const struct {
    const char* name;
    const char* text;
    const char* shown;  // null: refused
  } floats[] = {
      {"f", "1.5abc", nullptr}, {"d", "2.5 x", nullptr},   {"d", "1e", nullptr},
      {"f", "x", nullptr},      {"d", " 2,5 ", "2.500000"}, {"f", "-2.5e1", "-25.000000"},
  };
  // A comma is taken as the decimal sign, so " 2,5 " with blanks around it reads as 2.5, whereas
  // "1e" is refused because its exponent has no digits. Each case starts from 1.5, which a refusal
  // must leave in place and which is shown as "1.500000".
  for (const auto& c : floats) {
    SCOPED_TRACE(std::string(c.name) + " <- '" + c.text + "'");
    Resource* row = res_find(c.name, 0, nullptr, 0);
    ASSERT_EQ(res_set(row, "1.5", 1, 0), 0);
    testing::internal::CaptureStderr();
    int result = res_set(row, c.text, 1, 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.shown ? 0 : -1);
    EXPECT_EQ(get(c.name), c.shown ? c.shown : "1.500000");
    if (!c.shown) {
      EXPECT_NE(err.find(std::string("Bad number '") + c.text + "' for resource '" + c.name),
                std::string::npos)
          << err;
    }
  }
  // The same for a number from the environment, as DS_MAX_VALUE_SIZE=16M
  // would be a 16-byte cap.
  Resource* env_row = res_find("env_row", 0, nullptr, 0);
  // 16777216 is 16 * 1024 * 1024. With this start value the final check can tell the three
  // outcomes apart: 16 would be the cut-off variable, 5 the text passed in, and 16777216 the value
  // kept.
  ASSERT_EQ(res_set(env_row, "16777216", 1, 0), 0);
  logtest::set_env("ENV_ROW", "16M");
  testing::internal::CaptureStderr();
  EXPECT_EQ(res_set(env_row, "5", 1, 0), -1);
  testing::internal::GetCapturedStderr();
  logtest::unset_env("ENV_ROW");
  EXPECT_EQ(v.env_row, 16777216);
  // The same for update commands and lines of a resource file.
  res_set(res_find("hex", 0, nullptr, 0), "2", 1, 0);
  // Both mask rows are moved off their defaults first, because an update with + or - clears a row
  // that is still at its default before it applies the bits.
  res_set(res_find("oct", 0, nullptr, 0), "2", 1, 0);
  testing::internal::CaptureStderr();
  // The first number has 33 bits and the second has digits that are not octal. Both commands stand
  // in one string, and the values checked below show that neither changed its row.
  EXPECT_EQ(res_update("HEX=1ffffffff OCT+99", nullptr), -1);
  write("lib/defaults/all", "s: 70000\ni: 16M\nl: 5\n");
  // The result counts the lines that set a row. Two of the three numbers are bad, so it is 1, and
  // "s" and "i" still hold the "1" they had after the last refused case above.
  EXPECT_EQ(res_load_file("lib/defaults/all", nullptr, 0, 0), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get("hex"), "2");
  EXPECT_EQ(get("oct"), "2");
  EXPECT_EQ(get("s"), "1");
  EXPECT_EQ(get("i"), "1");
  EXPECT_EQ(get("l"), "5");
  EXPECT_NE(err.find("Bad number '16M' for resource 'i'"), std::string::npos) << err;
}

// A line longer than the read limit is skipped to its end: its tail read
// as a line of its own could set any resource. A line with a NUL byte is
// skipped too, rather than read up to the NUL.
TEST_F(ResTest, OverlongAndNulLinesAreSkippedWhole) {
  std::string text = "i: 1\n";
  // "str: " and the filling make exactly RES_LINE_MAX characters, so the tail "s: 9" starts where
  // a reader that stops at the limit would go on. If the tail were taken as a new line, "s" would
  // become 9.
  text += "str: " + std::string(RES_LINE_MAX - 5, 'x') + "s: 9\n";
  // The length is passed because a string built from the bare literal would end at the first NUL.
  // The eight bytes are the seven written ones and the NUL that closes the literal.
  text += std::string("l: 5\0 6", 8) + "\n";
  text += "c: q\n";
  write("lib/defaults/all", text);
  testing::internal::CaptureStderr();
  // The lines for "i" and "c" count. Reading "c" after the two skipped lines also shows that the
  // reader found the start of the next line again.
  EXPECT_EQ(res_load_file("lib/defaults/all", nullptr, 0, 0), 2);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get("i"), "1");
  EXPECT_EQ(get("s"), "0") << "no tail of the long line";
  EXPECT_EQ(get("str"), "");
  EXPECT_EQ(get("l"), "0");
  EXPECT_EQ(get("c"), "q");
  EXPECT_NE(err.find("Line 2 of lib/defaults/all is longer than 1024 characters (ignored)"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("Line 3 of lib/defaults/all holds a NUL byte (ignored)"), std::string::npos)
      << err;
  // A line of exactly the limit is read.
  write("lib/defaults/all", "str: " + std::string(RES_LINE_MAX - 5, 'y') + "\n");
  // Five characters of "str: " and RES_LINE_MAX - 5 of filling give the limit itself, without the
  // newline. One more character would make the line be skipped.
  EXPECT_EQ(res_load_file("lib/defaults/all", nullptr, 0, 0), 1);
}

// Many undefined resources: each is found again by name, and the table
// grows by doubling, so loading N of them copies it a logarithmic number of
// times (seen in the trace of a high debug level) rather than every 32 rows.
TEST_F(ResTest, ManyUndefinedResourcesGrowTheTableByDoubling) {
  std::string text;
  const int count = 5000;
  for (int i = 0; i < count; ++i)
    text += "undef_" + std::to_string(i) + ": v" + std::to_string(i) + "\n";
  // Sets a name that exists by then. It adds one to the count of lines set but must not add a row.
  text += "undef_7: again\n";
  write("lib/defaults/all", text);
  int32_t saved = g_res.debug_level;
  // The growth and insert messages are written at this level alone, so the test reads the number
  // of copies from the trace. The old level is restored right after the load, as g_res is shared
  // by the tests.
  g_res.debug_level |= RES_DEBUG_TRACE;
  testing::internal::CaptureStderr();
  EXPECT_EQ(res_load_file("lib/defaults/all", nullptr, 0, 1), count + 1);
  g_res.debug_level = saved;
  std::string out = testing::internal::GetCapturedStderr();
  std::size_t grown = 0;
  // Counts the growth messages. Moving pos one further after each hit keeps find from returning
  // the same one again.
  for (std::size_t pos = 0; (pos = out.find("Created space for", pos)) != std::string::npos; ++pos)
    ++grown;
  // Growing by 32 rows at a time would take 157 steps for 5000 rows. Doubling from 32 would reach
  // 8192 in nine, so ten leaves room for one more.
  EXPECT_LE(grown, 10u);
  EXPECT_EQ(get("undef_0"), "v0");
  EXPECT_EQ(get("undef_4999"), "v4999");
  EXPECT_EQ(get("undef_7"), "again") << "the row found again, not a second one";
  // The search starts at the trace of the second setting, since the first one rightly inserted the
  // row.
  EXPECT_EQ(out.find("Inserted undefined resource 'undef_7'", out.find("Setting undef_7: again")),
            std::string::npos);
}

TEST_F(ResTest, DefaultsAreSetAtRegistrationAndOnlyOtherTextsMarkTheRow) {
  Resource* i = res_find("i", 0, nullptr, 0);
  // The table was registered in SetUp and no test code has set the row, so the 7 comes from its
  // default text. RES_SET stays off until a text other than the default arrives.
  EXPECT_EQ(v.i, 7);
  EXPECT_FALSE(i->flags & RES_SET);
  res_set(i, "7", 1, 0);
  EXPECT_FALSE(i->flags & RES_SET) << "the default text itself";
  res_set(i, "8", 1, 0);
  EXPECT_TRUE(i->flags & RES_SET);
  // Registering the same table again succeeds without doing it twice. A different table would take
  // another of the five places.
  EXPECT_EQ(res_register_table(table), 0) << "registered once only";
}

TEST_F(ResTest, ConversionFunctionGetsTheTextInsteadOfStoring) {
  converted.clear();
  // The row's variable is null, so storing the text in the normal way would have no target. The
  // result 0 is the one that convert_text returns.
  EXPECT_EQ(res_set_by_name("conv", nullptr, "abc", 1, 0, 0), 0);
  EXPECT_EQ(converted, "abc");
}

TEST_F(ResTest, EnvironmentOverridesByVariableNameOrUpperCaseName) {
  logtest::set_env("RESTEST_OCT", "4");
  logtest::set_env("ENV_ROW", "9");
  logtest::set_env("PLAIN_ROW", "9");
  char name[RES_ENV_NAME_MAX];
  // The result is the length of the variable name, 11 for RESTEST_OCT and 7 for ENV_ROW. It is 0
  // for a row that the environment may not override.
  EXPECT_EQ(res_env_name(res_find("oct", 0, nullptr, 0), name), 11);
  EXPECT_STREQ(name, "RESTEST_OCT");
  EXPECT_EQ(res_env_name(res_find("env_row", 0, nullptr, 0), name), 7);
  EXPECT_STREQ(name, "ENV_ROW");
  EXPECT_EQ(res_env_name(res_find("plain_row", 0, nullptr, 0), name), 0);
  // With 1 as its second argument res_find also matches the variable name of a row.
  EXPECT_EQ(res_find("RESTEST_OCT", 1, nullptr, 0), res_find("oct", 0, nullptr, 0));

  // The text passed in is "1", yet the row takes 4 from the environment: the override happens on
  // each setting and not just when files are loaded.
  EXPECT_EQ(res_set_by_name("oct", nullptr, "1", 1, 0, 0), 0);
  EXPECT_EQ(v.oct, 4);
  EXPECT_EQ(res_set_by_name("env_row", nullptr, "1", 1, 0, 0), 0);
  EXPECT_EQ(v.env_row, 9);
  EXPECT_EQ(res_set_by_name("plain_row", nullptr, "1", 1, 0, 0), 0);
  EXPECT_EQ(v.plain_row, 1) << "no 0x2000: no override";
  // The last argument turns the override off for this call, although ENV_ROW is still "9".
  EXPECT_EQ(res_set_by_name("env_row", nullptr, "1", 1, 0, 1), 0);
  EXPECT_EQ(v.env_row, 1) << "ignore_env";
  logtest::set_env("ENV_ROW", "");
  EXPECT_EQ(res_set_by_name("env_row", nullptr, "2", 1, 0, 0), 0);
  EXPECT_EQ(v.env_row, 2) << "an empty variable does not override";
}

TEST_F(ResTest, FileGrammarClassesCommentsAndErrors) {
  write("lib/defaults/all",
        "! comment\n"
        "# comment\n"
        "\n"
        "   i: 41   \n"
        "*hostname: srv1\n"
        "*.hostname: other\n"
        "qv.oct: 04000\n"
        "xx.oct: 01\n"
        "QV*s: 5\n"
        ".l: 6\n"
        "no colon here\n"
        "buf:\n"
        "empty_ok:   \n"
        "f:  yes \t\n"
        "unknown_one: kept\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(res_load_file("lib/defaults/all", nullptr, 0, 1), 8);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(v.i, 41);
  EXPECT_STREQ(v.host, "srv1") << "the empty class names no program";
  EXPECT_EQ(v.oct, 04000);
  EXPECT_EQ(v.s, 5) << "the class is lowered and compared with the program class";
  EXPECT_EQ(v.l, 6);
  EXPECT_STREQ(v.empty_ok, "");
  EXPECT_FLOAT_EQ(v.f, 1.0f);
  EXPECT_EQ(get("unknown_one"), "kept");
  EXPECT_NE(err.find("Missing ':' at line 11 of lib/defaults/all"), std::string::npos) << err;
  EXPECT_NE(err.find("Unexpected end of line at line 12 in file lib/defaults/all"), std::string::npos) << err;
  EXPECT_EQ(err.find("line 13"), std::string::npos) << err;

  write("lib/defaults/qv", "unknown_two: dropped\n");
  // With 0 as the last argument a name that no table has is dropped, and it does not count as set.
  EXPECT_EQ(res_load_file("lib/defaults/qv", nullptr, 0, 0), 0);
  EXPECT_EQ(get("unknown_two"), "<none>");
  EXPECT_EQ(res_load_file("lib/defaults/missing", nullptr, 0, 0), -1);
  // A leading "@" marks a path to be used as it is, not under the root. The result is 8 again even
  // without undefined resources being added, because unknown_one already has its row from the
  // first load.
  EXPECT_EQ(res_load_file(("@" + (dir.path() / "lib/defaults/all").string()).c_str(), nullptr, 0, 0), 8);
}

// Files are opened under the root the path layer resolves (the one a
// program sets, the remote root, the landlord's tree), not under the
// registry's candidate alone.
TEST_F(ResTest, FilesOpenUnderThePathLayersRoot) {
  // The same relative path holds 12 under one root and 99 under the other, so the value tells
  // which file was opened.
  qortest::TempDir other;
  fs::create_directories(other.path() / "lib" / "defaults");
  logtest::write_file(other.path() / "lib/defaults/all", "i: 12\n");
  write("lib/defaults/all", "i: 99\n");
  set_qor_root(other.path().string().c_str());
  EXPECT_EQ(res_load_file("lib/defaults/all", nullptr, 0, 0), 1);
  EXPECT_EQ(v.i, 12);
  // Puts the fixture's root back, so that the path layer does not keep the directory that goes
  // away with this scope.
  set_qor_root(dir.path().string().c_str());
}

TEST_F(ResTest, UndefinedResourcesGrowInSteps) {
  std::string text;
  for (int k = 0; k < 40; ++k) text += "undef" + std::to_string(k) + ": v" + std::to_string(k) + "\n";
  write("lib/defaults/all", text);
  EXPECT_EQ(res_load_file("lib/defaults/all", nullptr, 0, 1), 40);
  EXPECT_EQ(get("undef0"), "v0");
  EXPECT_EQ(get("undef39"), "v39");

  // A line without a name is reported and inserts nothing, so that the
  // undefined resources after it stay reachable.
  write("lib/defaults/qv", ": nameless\nqv.: nameless\nafter_nameless: v\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(res_load_file("lib/defaults/qv", nullptr, 0, 1), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(get("after_nameless"), "v");
  EXPECT_NE(err.find("Missing resource name at line 2 of lib/defaults/qv"), std::string::npos) << err;
  EXPECT_EQ(res_find("undef5", 0, nullptr, 0), nullptr) << "only with include_undefined";
}

TEST_F(ResTest, UpdateCommands) {
  // The cases run in order and each starts from the value the one before left. The default 017 is
  // cleared by the first +, which gives 010; - takes that bit away again; = sets 017 and the +
  // after the blanks adds 0100 to make 0117. The failing commands then leave the 1 from "yes" as
  // it is.
  struct Case {
    const char* command;
    int result;
    int oct;
  } cases[] = {
      {"RESTEST_OCT+010", 0, 010},  // at its default: cleared first
      {"RESTEST_OCT-010", 0, 0},
      {"RESTEST_OCT=017  RESTEST_OCT+0100", 0, 0117},
      {"RESTEST_OCT*5", 0, 0117},  // another operator keeps the value
      {"RESTEST_OCT=yes", 0, 1},
      {"NOSUCH=1", -1, 1},
      {"PLAIN_ROW=1", -1, 1},  // not changeable
      {"=1 RESTEST_OCT", 0, 1},        // not correct: ignored without failing
  };
  // Collects the reports of the whole run, so that the messages can be looked up after the loop
  // whichever case wrote them.
  std::string reports;
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(res_update(c.command, nullptr), c.result) << c.command;
    reports += testing::internal::GetCapturedStderr();
    EXPECT_EQ(v.oct, c.oct) << c.command;
  }
  for (const char* text : {"WARNING: Resource 'NOSUCH' was not found (ignored)",
                           "WARNING: Resource 'PLAIN_ROW' cannot be changed at run time (ignored)",
                           "Command \"NOSUCH=1\" failed. (ignored)", "Command \"=1\" not correct. (ignored)"})
    EXPECT_NE(reports.find(text), std::string::npos) << text << "\n" << reports;
  EXPECT_EQ(res_update("HEX+1", nullptr), 0);
  // Without the clearing the result would be 0x11, since bit 1 is already part of the default.
  EXPECT_EQ(v.hex, 1) << "hex row at its default is cleared too";
  // Quotes keep the blank inside one value; a blank outside them separates two commands. The
  // double quotes further down work in the same way.
  EXPECT_EQ(res_update("BUF='a b' F=2.5", nullptr), 0);
  EXPECT_STREQ(v.buf, "a b");
  EXPECT_FLOAT_EQ(v.f, 2.5f);
  testing::internal::CaptureStderr();
  // + and - change single bits, which has no meaning for a float row, so the command fails with
  // its own report.
  EXPECT_EQ(res_update("F+1", nullptr), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("No bitwise operators possible for f"), std::string::npos) << err;
  EXPECT_NE(err.find("Command \"F+1\" failed. (ignored)"), std::string::npos) << err;
  converted.clear();
  EXPECT_EQ(res_update("CONV=\"x y\"", nullptr), 0);
  EXPECT_EQ(converted, "x y");

  changes = 0;
  // Row "i" was registered without RES_CHANGEABLE. This call makes it changeable at run time and
  // gives it a function that is called on the change, as the counter shows.
  ASSERT_EQ(res_make_changeable("i", count_change, nullptr), 0);
  EXPECT_EQ(res_update("I=3", nullptr), 0);
  EXPECT_EQ(v.i, 3);
  EXPECT_EQ(changes, 1);
  // Puts another function in place of the first. Its -1 must reach the caller as a failed command.
  ASSERT_EQ(res_make_changeable("i", refuse_change, nullptr), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(res_update("I=4", nullptr), -1);
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  EXPECT_EQ(res_make_changeable("nosuch", nullptr, nullptr), -1);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Resource 'nosuch' not found"), std::string::npos) << err;
}

TEST_F(ResTest, AddUsesReservedRows) {
  // Static because the row that takes this address sits in the static test table, which outlives
  // the function.
  static int32_t added = 0;
  Resource nameless = make_row("", &added, RES_INT);
  EXPECT_EQ(res_add(&nameless, nullptr), -1) << "an empty name would end the table";
  Resource row = make_row("added", &added, RES_INT);
  EXPECT_EQ(res_add(&row, nullptr), 0);
  EXPECT_EQ(res_set_by_name("added", nullptr, "5", 1, 0, 0), 0);
  EXPECT_EQ(added, 5);
  testing::internal::CaptureStderr();
  // Adding a name that exists is reported but not a failure, so the result is 0 and the row stays.
  // Running out of reserved rows, tried next, is a failure.
  EXPECT_EQ(res_add(&row, nullptr), 0) << "exists: ignored";
  Resource other = make_row("other", &added, RES_INT);
  EXPECT_EQ(res_add(&other, nullptr), -1) << "no reserved row left";
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Resource 'added' already exists (ignored)"), std::string::npos) << err;
  EXPECT_NE(err.find("Resource 'other' could not be added (no reserved entries available)"), std::string::npos)
      << err;
}

TEST_F(ResTest, AtMostFiveTables) {
  // Five separate tables of one zeroed row each. They have to differ, because registering the same
  // address again returns 0 without using a place. The fixture's table is the first of five, so
  // four of these fit and the last is refused.
  static Resource extra[5][1] = {};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(res_register_table(extra[k]), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(res_register_table(extra[4]), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Can't add more resources. Limit is 5 arrays\n"), std::string::npos) << err;
}

TEST_F(ResTest, ListingFormats) {
  // One variable for each output format. The -1 in nl shows that a hexadecimal long is printed as
  // 32 bits, 0xffffffff.
  static int32_t o = 010, h = 0x1f, n = -3;
  static int32_t lo = 8, nl = -1;
  static float f = 1.5f;
  static double d = 2.5;
  static char t[8] = "ab";
  static char secret[8] = "pw";
  // This table is passed straight to res_print_table and is never registered. Row "n" has RES_SET
  // and so prints without the D, and "secret" is hidden and must not appear at all.
  static Resource list[] = {
      make_row("o", &o, RES_INT | RES_OCT), make_row("h", &h, RES_INT | RES_HEX),
      make_row("n", &n, RES_INT | RES_SET), make_row("lo", &lo, RES_LONG | RES_OCT),
      make_row("nl", &nl, RES_LONG | RES_HEX),
      make_row("f", &f, RES_FLOAT),        make_row("d", &d, RES_DOUBLE),
      make_row("t", &t, RES_BUF, 8),       make_row("secret", &secret, RES_BUF | RES_HIDDEN, 8),
      make_row("e", &n, RES_INT | RES_ENV, 0, nullptr, "RESTEST_OCT"),
      make_row("", nullptr, 0)};
  // Lets row "e" show its E mark. The listing reports that the variable exists but prints the
  // stored -3, as no setting has taken place. TearDown removes the variable.
  logtest::set_env("RESTEST_OCT", "1");
  testing::internal::CaptureStderr();
  res_print_table(list, "qv");
  std::string out = testing::internal::GetCapturedStderr();
  // The whole text is compared, column widths included, so a change of a width or mark in the
  // listing has to be made here too.
  std::string want = std::string("\nqv:\t(E = env, D = default )") +
                     "\n  o                                D    010 (oct)" +
                     "\n  h                                D    0x1f (hex)" +
                     "\n  n                                     -3" +
                     "\n  lo                               D    010 (oct)" +
                     "\n  nl                               D    0xffffffff (hex)" +
                     "\n  f                                D    <1.500000>" +
                     "\n  d                                D    <       2.50000000>" +
                     "\n  t                                D    \"ab\"" +
                     "\n  e                               ED    -3";
  EXPECT_EQ(out, want);

  testing::internal::CaptureStderr();
  // This listing goes through the registered tables and prints the default texts as written, hence
  // 017 and not 15, each with the program class in front.
  res_print_defaults();
  out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("qv.i                         : 7\n"), std::string::npos) << out;
  EXPECT_NE(out.find("qv.oct                       : 017\n"), std::string::npos) << out;
}

// A hidden row, or one whose name marks a password, never shows its value:
// not in the traces of a high debug level, not in the listings, not in the
// reports of bad values or commands.
TEST_F(ResTest, SecretsAreMaskedInTracesAndListings) {
  static char* hidden = nullptr;
  static char* db_password = nullptr;
  static int32_t passwd_len = 0;
  // The rows differ in what marks them: passwd has RES_HIDDEN, while db_password and passwd_len
  // have just their names. The file adds my_Password, an undefined row in mixed case. Each secret
  // text contains "SECRET", so one search of the output covers them all.
  static Resource secrets[] = {
      make_row("passwd", &hidden, RES_STR | RES_HIDDEN | RES_CHANGEABLE, 0, "$1S$DEFAULTSECRET"),
      make_row("db_password", &db_password, RES_STR | RES_CHANGEABLE),
      make_row("passwd_len", &passwd_len, RES_INT | RES_CHANGEABLE), make_row("", nullptr, 0)};
  ASSERT_EQ(res_register_table(secrets), 0);
  write("lib/defaults/all",
        "passwd: $1S$ENCODEDSECRET1\ndb_password: CLEARSECRET2\nmy_Password: UNDEFSECRET3\n"
        "passwd_len: SECRET4\ni: 3\n");
  int32_t saved = g_res.debug_level;
  g_res.debug_level |= RES_DEBUG_TRACE;
  testing::internal::CaptureStderr();
  // passwd, db_password, my_Password and i are set. "SECRET4" is no number, so passwd_len is
  // refused, and the report of that bad value must be masked too.
  EXPECT_EQ(res_load_file("lib/defaults/all", nullptr, 0, 1), 4);
  // "SECRET7" is no number either, which brings the failure report of an update command into the
  // output under test.
  res_update("DB_PASSWORD=SECRET5 PASSWD=SECRET6 PASSWD_LEN+SECRET7", nullptr);
  res_print_table(secrets, "qv");
  res_print_defaults();
  g_res.debug_level = saved;
  std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.find("SECRET"), std::string::npos) << out;
  EXPECT_NE(out.find("Setting db_password: ********"), std::string::npos) << out;
  EXPECT_NE(out.find("Setting my_Password: ********"), std::string::npos) << out;
  EXPECT_NE(out.find("Setting i: 3"), std::string::npos) << out;
  EXPECT_NE(out.find("db_password                           ********"), std::string::npos) << out;
  // Masking concerns the output alone; the variable holds the real text.
  EXPECT_STREQ(db_password, "SECRET5");
}

// The runtime table in a fresh process: its defaults, the default files and
// the environment override of debug_level.
QORTEST_CHILD(res_defaults) {
  set_root_candidate(args.at(0).c_str());
  // Chooses the class "qv", which decides that the "qv." line of lib/defaults/all applies and that
  // lib/defaults/qv is read.
  res_set_program_name("qv");
  // The variable is set even when the argument is empty. An empty variable does not override, so
  // the value from the file stands in that case.
  logtest::set_env("DEBUG_LEVEL", args.at(1));
  load_default_resources(1);
  int bad = 0;
  auto expect = [&](const char* name, const char* want) {
    char buf[64];
    if (res_get_string(name, buf, sizeof buf) != 1 || std::strcmp(buf, want)) {
      std::fprintf(stderr, "%s: '%s', want '%s'\n", name, buf, want);
      ++bad;
    }
  };
  expect("company", "Tarvex");
  expect("locale", "ISO-8859-1");
  expect("system_shell", "/bin/sh");
  expect("appl_server", "qorshell");
  expect("ipc_accept_timeout", "60");
  expect("log_size", "2048");
  expect("log_rotation_count", "5");
  expect("log_lock_retry_count", "200");
  expect("timezone", "__unspecified_timezone__");
  expect("dateformat", "YYMMDD");
  expect("endtime", "2400");
  expect("lockdelay", "-1");
  expect("datesep", "/");
  expect("radixchar", ",");
  expect("hostname", "srv1");
  expect("from_prog", "p");
  expect("debug_level", args.at(2).c_str());
  testing::internal::CaptureStderr();
  res_print_table(g_runtime_resources, "qv");
  std::string list = testing::internal::GetCapturedStderr();
  // The company check guards the other one: a listing that came out empty would contain no passwd
  // either.
  if (list.find("passwd") != std::string::npos || list.find("company") == std::string::npos) ++bad;
  return bad;
}

TEST(ResRuntimeTable, DefaultsFilesAndEnvironment) {
  qortest::TempDir dir;
  fs::create_directories(dir.path() / "lib" / "defaults");
  // 04000 is octal for 2048, the value expected without an override. The xx line belongs to
  // another program; if it were taken, debug_level would be 1.
  logtest::write_file(dir.path() / "lib/defaults/all", "*hostname: srv1\nqv.debug_level: 04000\nxx.debug_level: 1\n");
  logtest::write_file(dir.path() / "lib/defaults/qv", "from_prog: p\n");
  EXPECT_EQ(qortest::run_child("res_defaults", {dir.path().string(), "", "2048"}), 0);
  // The variable wins over the file, so 4 is expected where the file says 2048.
  EXPECT_EQ(qortest::run_child("res_defaults", {dir.path().string(), "4", "4"}), 0);
}

// The reporter's settings are resource rows: their defaults before the
// library start registers the runtime table, then the rows' values; the
// environment only where a row allows it.
TEST(ReporterSettings, ComeFromTheResourceRows) {
  // With an empty registry al_setting_int has to fall back on the defaults of the runtime table,
  // which the first loop checks.
  res_reset_registry();
  logtest::set_env("log_size", "1");             // no override of log_size
  logtest::set_env("IPC_ACCEPT_TIMEOUT", "30");  // the override of ipc_accept_timeout
  // -7 is the fallback handed to al_setting_int and comes back for a name without a row.
  // ipc_accept_timeout is 30 in both columns because its variable is set, and "010" for
  // debug_level is read as octal 8.
  const struct {
    const char* name;
    long before;  // the table's defaults
    long after;   // once lib/defaults/all is loaded
  } cases[] = {{"log_size", 2048, 64},
               {"log_rotation_count", 5, 5},
               {"log_lock_retry_count", 200, 200},
               {"use_extra_logging", 1, 0},
               {"ipc_accept_timeout", 30, 30},
               {"debug_level", 0, 8},  // octal
               {"no_such_setting", -7, -7}};
  for (const auto& c : cases) EXPECT_EQ(al_setting_int(c.name, -7), c.before) << c.name;
  // A row without a value gives a null pointer, not an empty text.
  EXPECT_EQ(al_setting_text("log_errorhook"), nullptr);
  EXPECT_STREQ(al_setting_text("company"), "Tarvex");

  qortest::TempDir dir;
  fs::create_directories(dir.path() / "lib" / "defaults");
  logtest::write_file(dir.path() / "lib/defaults/all",
                      "log_size: 64\nuse_extra_logging: no\ndebug_level: 010\n"
                      "log_errorhook: /bin/hook\nmy_setting: abc\n");
  set_root_candidate(dir.path().string().c_str());
  set_qor_root(dir.path().string().c_str());
  ASSERT_EQ(res_register_table(g_runtime_resources), 0);
  // All five lines count. my_setting is in no table and is kept because the last argument allows
  // undefined resources.
  EXPECT_EQ(res_load_file("lib/defaults/all", nullptr, 0, 1), 5);
  for (const auto& c : cases) EXPECT_EQ(al_setting_int(c.name, -7), c.after) << c.name;
  EXPECT_STREQ(al_setting_text("log_size"), "64");
  EXPECT_STREQ(al_setting_text("log_errorhook"), "/bin/hook");
  EXPECT_STREQ(al_setting_text("my_setting"), "abc");  // undefined in the tables

  // Numbers that do not fit their rows keep the values the rows have: a huge
  // log_size does not turn rotation off, a huge debug_level does not turn
  // every trace on, compnr 70000 is no other company.
  logtest::write_file(dir.path() / "lib/defaults/all",
                      "log_size: 99999999999\ndebug_level: 077777777777\ncompnr: 70000\n"
                      "log_rotation_count: 3x\n");
  testing::internal::CaptureStderr();
  // None of the four lines is taken: 077777777777 needs 33 bits, 70000 is too large for its row,
  // and "3x" has a letter after the number. The values checked next are those of the load before.
  EXPECT_EQ(res_load_file("lib/defaults/all", nullptr, 0, 1), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(al_setting_int("log_size", -7), 64);
  EXPECT_EQ(al_setting_int("debug_level", -7), 8);
  EXPECT_EQ(al_setting_int("compnr", -7), -7) << "never set";
  EXPECT_EQ(al_setting_int("log_rotation_count", -7), 5);
  // The row exists with the text "abc", but the number reader finds no number in it and returns
  // the fallback.
  EXPECT_EQ(al_setting_int("my_setting", -7), -7) << "a text that is no number";

  logtest::unset_env("log_size");
  logtest::unset_env("IPC_ACCEPT_TIMEOUT");
  // The rows of the runtime table belong to the whole process, so the values loaded here are taken
  // back before the registry is emptied.
  for (const char* n :
       {"log_size", "use_extra_logging", "debug_level", "log_errorhook", "ipc_accept_timeout"})
    logtest::reset_setting(n);
  res_reset_registry();
}

// Exits with the trap mask; 100 when another row of the file was taken.
QORTEST_CHILD(fpe_mask) {
  set_root_candidate(args.at(0).c_str());
  if (!args.at(1).empty()) logtest::set_env("FPE_STRICT_ENABLE", args.at(1));
  int32_t mask = al_fpe_strict_mask();
  // Looks among the undefined resources as well, so a hostname line kept in either way would be
  // found. Reading the mask must not load the other settings of the file.
  if (res_find("hostname", 0, nullptr, 1)) return 100;
  return mask;
}

TEST(FpeStrictEnable, OwnTableFromTheDefaultsOfAllPrograms) {
  qortest::TempDir with, without;
  fs::create_directories(with.path() / "lib" / "defaults");
  logtest::write_file(with.path() / "lib/defaults/all", "fpe_strict_enable: 05\nhostname: srv1\n");
  // 05 from the file gives 5, the variable gives 3 over the same file, and a root without a
  // defaults file leaves the built-in 017, that is 15.
  const struct {
    std::string root;
    const char* env;
    int mask;
  } cases[] = {{with.path().string(), "", 5},
               {with.path().string(), "3", 3},
               {without.path().string(), "", 017}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root + " " + c.env);
    EXPECT_EQ(qortest::run_child("fpe_mask", {c.root, c.env}), c.mask);
  }
}

// Exits with the reporter's enabled mask after the resource files.
QORTEST_CHILD(all_logs) {
  set_root_candidate(args.at(0).c_str());
  if (!args.at(1).empty()) logtest::set_env("ENABLE_ALL_LOGS", args.at(1));
  res_set_program_name("qv");
  // Starts with standard error alone, so any further bit in the result comes from the
  // enable_all_logs setting loaded next.
  log_set_mask(LOG_KW_STDERR);
  load_default_resources(0);
  return log_get_mask();
}

TEST(EnableAllLogs, SwitchesOnEverySinkOfTheReporter) {
  qortest::TempDir on, off;
  fs::create_directories(on.path() / "lib" / "defaults");
  fs::create_directories(off.path() / "lib" / "defaults");
  logtest::write_file(on.path() / "lib/defaults/all", "enable_all_logs: 1\n");
  logtest::write_file(off.path() / "lib/defaults/all", "enable_all_logs: 0\n");
  const int every = LOG_KW_LOG | LOG_KW_STDERR | LOG_KW_STDOUT | LOG_KW_HOST;
  // With the setting off the mask stays as the child set it. The last case shows that the variable
  // wins over the file's 0 and that a number other than 1 switches the sinks on too.
  const struct {
    std::string root;
    const char* env;
    int mask;
  } cases[] = {{on.path().string(), "", every},
               {off.path().string(), "", LOG_KW_STDERR},
               {off.path().string(), "2", every}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.root + " " + c.env);
    EXPECT_EQ(qortest::run_child("all_logs", {c.root, c.env}), c.mask);
  }
}

}  // namespace
