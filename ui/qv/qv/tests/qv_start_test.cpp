// The toolkit's start in the client: what it installs and hands in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <typeinfo>

#include "al_envpath.h"
#include "qortest.h"

#include "qv_attributes.h"
#include "qv_core.h"
#include "ts_binding.h"
#include "ts_eventsrc.h"
#include "ts_toolkit.h"

namespace {
// At namespace scope so that the hide lambda, which captures nothing, can count its calls.
int g_hides = 0;

// Needs a process in which no toolkit exists yet, and does not shut down the one it starts.
TEST(QvStart, InstallsTheWindowSystemAndStartsTheToolkit) {
  // An environment root whose locale file knows the default code page.
  qortest::TempDir root;
  std::filesystem::create_directories(root.path() / "lib");
  // The temporary stream closes at the end of this statement, so the line is on disk before the
  // start.
  std::ofstream(root.path() / "lib" / "xcs_locale6.2", std::ios::binary)
      << "CP1252: CP1252, NULL\n";
  set_qor_root(root.path().string().c_str());
  ASSERT_EQ(al_setenv("LOCALE", "", true), 0);
  HWND main =
      CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  const char* fonts[10] = {"Courier New", "0", "-13", "normal", "NO",
                           "Courier New", "0", "-9",  "normal", "NO"};
  QvLogoHooks logo{[] { ++g_hides; }, [] { return 0; }};
  QvToolkitSettings settings{fonts, nullptr, [] { return 0; }, &logo, main};
  ASSERT_FALSE(TsToolkitExists());
  EXPECT_TRUE(QvStartToolkit(settings));
  EXPECT_TRUE(TsToolkitExists());
  // On a polymorphic object typeid gives the dynamic type, so a difference means a derived window
  // system is installed.
  EXPECT_NE(typeid(TsWindowSystem::instance()), typeid(TsWindowSystem));
  EXPECT_TRUE(TsDisplay::instance().initialized());
  EXPECT_EQ(TsThreadSynchronizer::mainWindow(), main);
  ASSERT_NE(TsGetMainWindowHooks(), nullptr);
  // Calls through the installed hooks into the lambda above, taking g_hides from 0 to 1.
  TsGetMainWindowHooks()->hide();
  EXPECT_EQ(g_hides, 1);
  EXPECT_STREQ(TsDisplay::instance().values().fontName80, "Courier New");
  EXPECT_NE(TsDefaultFontSet80(), nullptr);
  // The hooks are a local of this test and the window is destroyed below, so both are unregistered
  // first.
  qvSetLogoHooks(nullptr);
  TsThreadSynchronizer::setMainWindow(nullptr);
  DestroyWindow(main);
}
}  // namespace
