// The help object on Wine's own HTML Help (hhctrl, loaded by name): a file
// that does not exist makes it answer 0, which the object reports with the
// name as held; WinHelp's calls go through the recording seam elsewhere, as
// no compiler for its help files is at hand.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_appobj.h"
#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_eventsrc.h"
#include "ts_names.h"

namespace {

TEST(TsHelpObjectWine, HtmlHelpOnAMissingFileIsReported) {
  HWND window = CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  void* old = TsThreadSynchronizer::mainWindow();
  TsThreadSynchronizer::setMainWindow(window);
  TsLogCapture capture;
  const char* file = "${QOR_TMP}\\no such help.chm";
  TsArg args[] = {{TsN_fileName, reinterpret_cast<TsArgVal>(file)},
                  {TsN_helpType, 200},
                  {TsN_context, 7}};
  TsObjectRec* help = tsCreateObject("help", &tsHelpObjectClassRec, nullptr, args, 3);
  ASSERT_NE(help, nullptr);
  const std::vector<std::string> texts = TsLogCapture::texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0],
            "HtmlHelp returned zero. Filename: \"${QOR_TMP}\\no such help.chm\". Command: "
            "HH_DISPLAY_TOPIC. Context: 7. Are these arguments correct? Is Html Help correctly "
            "installed?");
  EXPECT_EQ(tsCurrentWinHelpUser(), nullptr);
  help->destroy();
  TsThreadSynchronizer::setMainWindow(old);
  DestroyWindow(window);
}

}  // namespace
