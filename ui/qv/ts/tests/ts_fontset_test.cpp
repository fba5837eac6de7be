// The locale step with a character-set layer of the test's own, the error
// handler's reports, the one-character conversion and font requests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "ts_capture.h"
#include "ts_fontset.h"

namespace {
std::vector<std::string> g_asked;
int g_answer = 0;
int fakeSetLocale(const char* name, int (*handler)(int, const char*)) {
  g_asked.push_back(name);
  EXPECT_EQ(handler, &TsXcs::error_handler);
  return g_answer;
}

TEST(TsLocale, AliasesAndCodePages) {
  struct {
    const char* name;
    const char* alias;
    int number;  // of the alias's code page
  } cases[] = {
      {"ISO", "CP1252", 0},         {"ISO88591", "CP1252", 0},  {"ISO88592", "CP1250", 13},
      {"ISO8859B", "CP874", 12},    {"ISO8859D", "CP1257", 10}, {"BIG5", "CP950", 5},
      {"GB", "CP936", 4},           {"JOHAB", "CP1361", 3},     {"SJIS", "CP932", 1},
      {"KANJIEUC", "CP932", 1},     {"WANSUNG", "CP949", 2},    {"RUSSIAN", "CP1251", 11},
      {"VIETNAMESE", "CP1258", 14}, {"CP1256", "CP1256", 9},    {"CP1253", "CP1253", 6},
      {"TURKISH", "CP1254", 7},     {"HEBREW", "CP1255", 8},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(tsLocaleAlias(c.name), c.alias) << c.name;
    const TsCodePageRow* row = tsFindCodePage(c.alias);
    ASSERT_NE(row, nullptr) << c.alias;
    EXPECT_EQ(row->number, c.number) << c.alias;
  }
  // Exact names only: others stand for themselves and have no code page.
  for (const char* other : {"iso", "de_DE", "CP437", "", "ISO 8859-1"}) {
    EXPECT_STREQ(tsLocaleAlias(other), other);
    EXPECT_EQ(tsFindCodePage(other), nullptr) << other;
  }
}

// One test: the remembered code page lives for the process.
TEST(TsLocale, InitializeMapsTheSettingAndRemembersTheCodePage) {
  TsXcs::setLocaleFunction(fakeSetLocale);
  g_asked.clear();
  // Neither an alias nor a code page: the layer takes it, but no code page
  // has been remembered.
  ASSERT_EQ(al_setenv("LOCALE", "de_DE", true), 0);
  EXPECT_FALSE(TsXcs::initialize());
  EXPECT_EQ(TsXcs::codePage(), nullptr);
  // Unset: "ISO", which is CP1252.
  ASSERT_EQ(al_setenv("LOCALE", "", true), 0);
  EXPECT_TRUE(TsXcs::initialize());
  ASSERT_NE(TsXcs::codePage(), nullptr);
  EXPECT_STREQ(TsXcs::codePage()->name, "CP1252");
  // The layer refuses: the step fails, the row stays.
  ASSERT_EQ(al_setenv("LOCALE", "SJIS", true), 0);
  g_answer = -1;
  EXPECT_FALSE(TsXcs::initialize());
  EXPECT_STREQ(TsXcs::codePage()->name, "CP932");
  // An unknown name later keeps the remembered row.
  g_answer = 0;
  ASSERT_EQ(al_setenv("LOCALE", "de_DE", true), 0);
  EXPECT_TRUE(TsXcs::initialize());
  EXPECT_STREQ(TsXcs::codePage()->name, "CP932");
  EXPECT_EQ(g_asked, (std::vector<std::string>{"de_DE", "CP1252", "CP932", "de_DE"}));
  TsXcs::setLocaleFunction(nullptr);
  ASSERT_EQ(al_setenv("LOCALE", "", true), 0);
}

int g_raised = 0;
int raise() { return ++g_raised; }

TEST(TsLocale, ErrorHandlerReportsAndRaisesTheMessageWindow) {
  TsLogCapture capture;
  EXPECT_EQ(TsXcs::error_handler(1, "no table"), 0);
  TsXcs::setRaiseMessageWindow(raise);
  EXPECT_EQ(TsXcs::error_handler(2, "odd byte"), 1);
  EXPECT_EQ(TsXcs::error_handler(7, "%s%n"), 2);
  TsXcs::setRaiseMessageWindow(nullptr);
  EXPECT_EQ(capture.texts(),
            (std::vector<std::string>{"XCS FATAL ERROR: no table", "XCS WARNING: odd byte",
                                      "XCS UNKNOWN MESSAGE: %s%n"}));
  EXPECT_EQ(capture.lines()[0].function, "TsXcs::error_handler(int type, char *str)");
  EXPECT_EQ(capture.lines()[0].flags, TsLogCapture::kErrorFlags);
}

TEST(TsLocale, FirstCharacterAsWide) {
  EXPECT_EQ(TsMbCharToWide("Abc"), u'A');
  EXPECT_EQ(TsMbCharToWide(""), 0);
  EXPECT_EQ(TsMbCharToWide(nullptr), 0);
}

TEST(TsFontSpec, FromTexts) {
  struct {
    const char *width, *height, *italic, *weight, *kind;
    std::int32_t w, h, it, wt, pitch, family;
  } cases[] = {
      {"0", "-12", "NO", "normal", "fixed", 0, -12, 0, 400, kTsPitchFixed, kTsFamilyNone},
      {"7", "14", "YES", "bold", "variable", 7, 14, 1, 700, kTsPitchVariable, kTsFamilySwiss},
      {"", "x", "yes", "Bold", "Fixed", 0, 0, 0, 400, kTsPitchVariable, kTsFamilySwiss},
      {"3px", "-9", "YES ", "medium", "", 3, -9, 0, 500, kTsPitchVariable, kTsFamilySwiss},
      {"99999999999", "-99999999999", nullptr, nullptr, nullptr, 2147483647, -2147483647 - 1, 0,
       400, kTsPitchVariable, kTsFamilySwiss},
  };
  for (const auto& c : cases) {
    TsFontSpecRec spec;
    std::memset(&spec, 0x5A, sizeof spec);
    tsMakeFontSpec("Courier", c.width, c.height, c.italic, c.weight, c.kind, &spec);
    EXPECT_STREQ(spec.face, "Courier");
    EXPECT_EQ(spec.width, c.w) << c.width;
    EXPECT_EQ(spec.height, c.h) << c.height;
    EXPECT_EQ(spec.italic, c.it) << (c.italic ? c.italic : "null");
    EXPECT_EQ(spec.weight, c.wt) << (c.weight ? c.weight : "null");
    EXPECT_EQ(spec.pitch, c.pitch);
    EXPECT_EQ(spec.family, c.family);
    EXPECT_EQ(spec.charset, -1);
    // The rest of the face field is zero.
    for (std::size_t i = 8; i < sizeof spec.face; ++i) ASSERT_EQ(spec.face[i], 0);
  }
}

TEST(TsFontSpec, FaceIsCutTo31BytesOnACharacterBoundary) {
  TsFontSpecRec spec;
  std::string longFace(40, 'F');
  tsMakeFontSpec(longFace.c_str(), "0", "0", "NO", "normal", "fixed", &spec);
  EXPECT_EQ(std::string(spec.face), std::string(31, 'F'));
  // A four-byte XCS character that would straddle byte 31 is left out
  // whole; one that is cut off by the text's end too.
  std::string face = std::string(29, 'a') + "\x9B\x81\x82\x83" + "z";
  tsMakeFontSpec(face.c_str(), "0", "0", "NO", "normal", "fixed", &spec);
  EXPECT_EQ(std::string(spec.face), std::string(29, 'a'));
  face = std::string(27, 'a') + "\x9B\x81\x82\x83" + "z";
  tsMakeFontSpec(face.c_str(), "0", "0", "NO", "normal", "fixed", &spec);
  EXPECT_EQ(std::string(spec.face), std::string(27, 'a') + "\x9B\x81\x82\x83");
  tsMakeFontSpec("ab\x9B\x81", "0", "0", "NO", "normal", "fixed", &spec);
  EXPECT_STREQ(spec.face, "ab");
  tsMakeFontSpec(nullptr, "0", "0", "NO", "normal", "fixed", &spec);
  EXPECT_STREQ(spec.face, "");
}
}  // namespace
