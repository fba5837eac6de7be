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

// A small help file compiled for the test (help/orders.chm beside the test
// program) opens in Wine's HTML Help: nothing is reported, the help window
// comes up showing the file's title; it goes when the test closes it.
TEST(TsHelpObjectWine, HtmlHelpOpensACompiledFile) {
  HWND window = CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  void* old = TsThreadSynchronizer::mainWindow();
  TsThreadSynchronizer::setMainWindow(window);
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string file = path;
  file = file.substr(0, file.find_last_of("\\/")) + "\\help\\orders.chm";
  ASSERT_NE(GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES) << file;
  TsLogCapture capture;
  TsArg args[] = {{TsN_fileName, reinterpret_cast<TsArgVal>(file.c_str())},
                  {TsN_helpType, 128},
                  {TsN_context, 0}};
  TsObjectRec* help = tsCreateObject("help", &tsHelpObjectClassRec, nullptr, args, 3);
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(TsLogCapture::texts().empty());
  HWND shown = nullptr;
  for (int i = 0; i < 200 && !shown; ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    shown = FindWindowW(L"HH Parent", nullptr);
    if (!shown) Sleep(10);
  }
  ASSERT_NE(shown, nullptr);
  wchar_t title[64] = {};
  GetWindowTextW(shown, title, 64);
  EXPECT_STREQ(title, L"Orders help");
  help->destroy();
  DestroyWindow(shown);
  EXPECT_EQ(FindWindowW(L"HH Parent", nullptr), nullptr);
  TsThreadSynchronizer::setMainWindow(old);
  DestroyWindow(window);
}

}  // namespace
