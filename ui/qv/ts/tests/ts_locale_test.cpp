// The locale step with the real character-set layer over an environment
// root of the test's own: a known name becomes the layer's locale and its
// code page the font sets' character set; an unknown one fails, and the
// layer's own report reaches the toolkit through the step's error handler.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "al_envpath.h"
#include "qortest.h"
#include "ts_capture.h"
#include "ts_fontset.h"
#include "xcs.h"

namespace {
TEST(TsLocaleStep, WithTheCharacterSetLayer) {
  qortest::TempDir root;
  std::filesystem::create_directories(root.path() / "lib");
  std::ofstream(root.path() / "lib" / "xcs_locale6.2", std::ios::binary)
      << "CP1252: CP1252, NULL\nCP1251: CP1251, NULL\n";
  set_qor_root(root.path().string().c_str());
  TsLogCapture capture;

  ASSERT_EQ(al_setenv("LOCALE", "", true), 0);
  EXPECT_TRUE(TsXcs::initialize());
  EXPECT_STREQ(TsXcs::codePage()->name, "CP1252");
  ASSERT_NE(XCScurrent_locale(), nullptr);
  EXPECT_STREQ(XCScurrent_locale()->name, "CP1252");
  EXPECT_EQ(tsCurrentCharset(), 0);  // the Western set

  ASSERT_EQ(al_setenv("LOCALE", "RUSSIAN", true), 0);
  EXPECT_TRUE(TsXcs::initialize());
  EXPECT_STREQ(XCScurrent_locale()->name, "CP1251");
  EXPECT_EQ(tsCurrentCharset(), 204);  // the Cyrillic set
  EXPECT_TRUE(capture.lines().empty());

  // A supported code page the locale file does not have: the layer says
  // so through the handler and the step fails.
  ASSERT_EQ(al_setenv("LOCALE", "GREEK", true), 0);
  EXPECT_FALSE(TsXcs::initialize());
  ASSERT_FALSE(capture.lines().empty());
  EXPECT_EQ(capture.lines()[0].function, "TsXcs::error_handler(int type, char *str)");
  EXPECT_EQ(capture.lines()[0].text.rfind("XCS ", 0), 0u) << capture.lines()[0].text;
  EXPECT_NE(capture.lines()[0].text.find("CP1253"), std::string::npos) << capture.lines()[0].text;

  ASSERT_EQ(al_setenv("LOCALE", "", true), 0);
  XCSset_default_locale();
}
}  // namespace
