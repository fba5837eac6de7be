// The logo window under Wine: one per process, the picture's size, the
// start-up view before the connect and the about view after it, the
// "System Info ..." button by tools version, the host details, toggled
// menu items, the log-off question, Exit through the application.
#include <gtest/gtest.h>

#include <winsock2.h>
// (winsock2.h before windows.h)
#include "qv_app.h"

#include <deque>
#include <string>

#include "ds_trace.h"
#include "qortest.h"
#include "qv_logo.h"

namespace {

std::deque<int> g_answers;
std::string g_last;
int answer(const std::string& text, unsigned) {
  g_last = text;
  if (g_answers.empty()) return IDNO;
  const int a = g_answers.front();
  g_answers.pop_front();
  return a;
}

}  // namespace

TEST(QvLogo, ViewsMenuAndQuestions) {
  QvCWinApp app;
  QvCWinApp::setMessageBox(answer);
  QvCStartupLogo* logo = QvCreateStartupLogo();
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(QvCreateStartupLogo(), nullptr);  // one per process
  EXPECT_EQ(logo->pictureSize().cx, 440);
  EXPECT_EQ(logo->pictureSize().cy, 320);
  EXPECT_EQ(logo->versionText(), L"6.2.0.0 (Unicode)");

  // Before the connect: the start-up picture without controls.
  logo->ShowCentered();
  EXPECT_TRUE(IsWindowVisible(logo->handle()));
  EXPECT_FALSE(logo->showingAbout());
  EXPECT_FALSE(IsWindowVisible(logo->okButton()));
  // The start-up picture, drawn from its resource: its palette's colours
  // where the picture has them.
  EXPECT_EQ(logo->picture().BitsPerPixel(), 8);
  {
    HDC dc = GetDC(logo->handle());
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(192, 192, 192));
    EXPECT_EQ(GetPixel(dc, 50, 50), RGB(0, 64, 128));
    EXPECT_EQ(GetPixel(dc, 10, 310), RGB(0, 128, 192));
    ReleaseDC(logo->handle(), dc);
  }
  qortest::save_screenshot(L"qv_logo_startup");
  RECT r;
  GetWindowRect(logo->handle(), &r);
  EXPECT_EQ(r.right - r.left, 440);

  qvCopySetting(qvStartupSettings().hostName, "srv1");
  const std::wstring text = logo->BuildText();
  EXPECT_NE(text.find(L"Tarvex QV 6.2.0.0 (Unicode)\r\n\r\nHost information:\r\n"),
            std::wstring::npos);
  EXPECT_NE(text.find(L"Hostname:\tsrv1\r\n"), std::wstring::npos);
  EXPECT_EQ(text.find(L"Locale:"), std::wstring::npos);  // not connected

  // Show Events twice: on, then off again.
  const int before = DsGetEventTrace();
  logo->sendMessage(WM_COMMAND, 2024);
  EXPECT_EQ(GetMenuState(logo->trayMenu(), 2024, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_NE(DsGetEventTrace(), before);
  logo->sendMessage(WM_COMMAND, 2024);
  EXPECT_EQ(GetMenuState(logo->trayMenu(), 2024, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_EQ(DsGetEventTrace(), before);
  // The message window options are radio items, Auto Show first.
  EXPECT_EQ(GetMenuState(logo->trayMenu(), 2037, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  logo->sendMessage(WM_COMMAND, 2038);
  EXPECT_EQ(GetMenuState(logo->trayMenu(), 2037, MF_BYCOMMAND) & MF_CHECKED, 0u);

  // Logging off: declined keeps Windows from logging off.
  g_answers = {IDNO};
  EXPECT_EQ(logo->sendMessage(WM_QUERYENDSESSION), FALSE);
  EXPECT_EQ(g_last, "QV session still active. Shutdown ?");
  g_answers = {IDYES};
  EXPECT_EQ(logo->sendMessage(WM_QUERYENDSESSION), TRUE);

  // Enter hides it.
  logo->sendMessage(WM_CHAR, 13);
  EXPECT_FALSE(IsWindowVisible(logo->handle()));

  // Exit asks, then stops the application with exit code 0.
  g_answers = {IDYES};
  logo->sendMessage(WM_COMMAND, 2036);
  EXPECT_EQ(g_last, "Do you want to exit QV without saving data?");
  EXPECT_TRUE(app.quitting());
  MSG m;
  EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

  logo->destroyWindow();
  EXPECT_EQ(QvCStartupLogo::instance(), nullptr);
}
