// The message window under Wine, fed by the runtime's reporter through the
// client's hooks: kept lines, the clipboard copy, closing that only hides,
// the modal loop; error printing into it and into the trace file.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "al_envpath.h"
#include "al_log.h"
#include "qortest.h"
#include "qv_error.h"
#include "qv_msgwin.h"

namespace {

// Gives an empty string both when the clipboard cannot be opened and when it holds no Unicode
// text. The handle stays the clipboard's, so it is unlocked but not freed, and the text is copied
// out before CloseClipboard.
std::wstring clipboardText(HWND owner) {
  std::wstring text;
  if (!OpenClipboard(owner)) return text;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const wchar_t*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return text;
}

// Binary mode keeps each CR LF as it is on disk, so a test can compare line ends. A file that
// cannot be opened also reads as an empty string.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The hooks, log mask and window style are set once for the suite, but the window goes after each
// test: one left over would make the next QvOpenMessageWindow return -1.
class MessageWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    al_set_embedded_mode();
    qvInstallMessageWindowHooks();
    log_set_mask(LOG_KW_LOG | LOG_KW_STDERR);  // the client's connected routing
    qvSetMessageWindowStyle(WS_POPUP | WS_BORDER);
  }
  void TearDown() override { qvDeleteMessageWindow(); }
};

TEST_F(MessageWindow, KeepsLinesCopiesAndHides) {
  ASSERT_EQ(QvOpenMessageWindow("QV Messages"), 0);
  EXPECT_EQ(QvOpenMessageWindow("again"), -1);
  HWND w = QvMessageWindowHandle();
  ASSERT_NE(w, nullptr);
  wchar_t cls[32];
  GetClassNameW(w, cls, 32);
  EXPECT_STREQ(cls, L"LogWindow");
  EXPECT_EQ(qvMessageWindowCapacityNow(), 1000);  // no MessageWindowSize value
  for (int i = 1; i <= 1001; ++i) QvWriteMessageWindow(("line " + std::to_string(i)).c_str());
  EXPECT_EQ(qvMessageWindowLineCount(), 1000);

  SendMessageW(w, WM_CHAR, 3, 0);  // Ctrl+C copies every kept line
  const std::wstring copied = clipboardText(w);
  EXPECT_EQ(copied.substr(0, 8), L"line 2\r\n");
  EXPECT_EQ(copied.substr(copied.size() - 11), L"line 1001\r\n");

  SendMessageW(w, WM_CLOSE, 0, 0);  // not modal: only hidden
  EXPECT_TRUE(IsWindow(w));
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_EQ(QvHasMessageWindow(), 1);
}

TEST_F(MessageWindow, ModalLoopEndsWhenClosed) {
  ASSERT_EQ(QvOpenMessageWindow("QV Messages"), 0);
  HWND w = QvMessageWindowHandle();
  // Posted rather than sent, so the close waits in the queue until the modal loop takes it. Sent
  // here, it would be handled before the loop runs and only hide the window.
  PostMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_EQ(QvModalMessageLoop(), 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(QvHasMessageWindow(), 0);
}

TEST_F(MessageWindow, ErrorPrintingReachesTheWindowAndTheTraceFile) {
  qortest::TempDir dir;
  qortest::set_env("QOR_U", dir.path().string());
  // The reporter opens the window on the first line.
  QvErrorCallback(2, "50% of %s done", "full text 1\n");
  ASSERT_EQ(QvHasMessageWindow(), 1);
  EXPECT_EQ(qvMessageWindowLineCount(), 1);
  QvPrintErrorOnDialog(7, 1, "from a process");
  EXPECT_EQ(qvMessageWindowLineCount(), 2);
  SendMessageW(QvMessageWindowHandle(), WM_CHAR, 3, 0);
  const std::wstring copied = clipboardText(QvMessageWindowHandle());
  // The "%s" arrives as written: message text is not used as a format. Severity 2 gives the
  // "Warning : " prefix.
  EXPECT_NE(copied.find(L"Warning : 50% of %s done"), std::wstring::npos) << copied.size();
  EXPECT_NE(copied.find(L"process 7 - Message : from a process"), std::wstring::npos);

  ASSERT_TRUE(QvOpenTraceFile());
  ASSERT_TRUE(QvOpenTraceFile());  // the first stream stays
  QvErrorCallback(1, "m", "full text 2\n");
  QvOutputCallback("trace line\n");
  const auto path = dir.path() / "LOG" / "QVTRACE.LOG";
  // Read while the trace stream is still open, so both lines must be on disk when the callbacks
  // return. The callback's third argument goes here, its second to the window.
  EXPECT_EQ(readFile(path), "full text 2\r\ntrace line\r\n");  // a text file
  QvCloseTraceFile();
  EXPECT_FALSE(QvIsTraceFileOpen());
  ASSERT_TRUE(QvOpenTraceFile());  // reopened: emptied
  QvCloseTraceFile();
  EXPECT_EQ(readFile(path), "");
  qortest::unset_env("QOR_U");
}

TEST_F(MessageWindow, RaiseModes) {
  ASSERT_EQ(QvOpenMessageWindow("QV Messages"), 0);
  HWND w = QvMessageWindowHandle();
  // Hidden first, so that what is visible afterwards comes from the raise alone: mode 3 leaves the
  // window hidden, mode 0 shows it.
  ShowWindow(w, SW_HIDE);
  QvSetMessageWindowMode(3);
  QvRaiseMessageWindow();
  EXPECT_FALSE(IsWindowVisible(w));
  QvSetMessageWindowMode(0);
  QvRaiseMessageWindow();
  EXPECT_TRUE(IsWindowVisible(w));
}

}  // namespace
