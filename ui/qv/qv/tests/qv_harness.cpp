/*
 * Gives widget tests real windows to drive and reads back what those windows show. SetUp installs
 * the window system, display and font sets, then points the global seams at the fixture's own log.
 * makeShell creates, realizes and maps one shell, and the read-back helpers reach its window
 * through hwndOf. TearDown undoes this in turn and expects the window map to be empty.
 */
#include "qv_harness.h"

#include "qortest.h"
#include "ts_display.h"
#include "ts_fontset.h"

namespace qvharness {

// Null for a null widget or one without a window, so callers can pass the result on unchecked only
// where Windows accepts a null handle.
HWND hwndOf(const TsObjectRec* w) {
  void* window = w ? w->window() : nullptr;
  return window ? static_cast<QvCCore*>(window)->coreHandle() : nullptr;
}
DWORD styleOf(const TsObjectRec* w) {
  return static_cast<DWORD>(GetWindowLongPtrW(hwndOf(w), GWL_STYLE));
}
DWORD exStyleOf(const TsObjectRec* w) {
  return static_cast<DWORD>(GetWindowLongPtrW(hwndOf(w), GWL_EXSTYLE));
}
std::wstring textOf(const TsObjectRec* w) {
  // Room for 255 characters and the NUL; longer window text is cut.
  wchar_t text[256] = {};
  GetWindowTextW(hwndOf(w), text, 256);
  return text;
}
int controlIdOf(const TsObjectRec* w) { return GetDlgCtrlID(hwndOf(w)); }
RECT rectInParent(const TsObjectRec* w) {
  RECT r{};
  HWND h = hwndOf(w);
  GetWindowRect(h, &r);
  // Treats the RECT as two POINTs, top left and bottom right, hence the count of 2; the null
  // source window means screen coordinates.
  MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return r;
}
SIZE textExtent(void* font, const std::wstring& text) {
  SIZE s{};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(font));
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s);
  // The font must leave the DC before release, as the caller still owns it.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return s;
}

void ShellRec::createWindow(void*) {
  static const wchar_t* cls =
      fw::Window::registerClass(CS_DBLCLKS, LoadCursorW(nullptr, IDC_ARROW));
  auto* wnd = new QvCWnd(this);
  RECT r{x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
  std::u16string name = getWideName();
  std::wstring wide(name.begin(), name.end());
  if (!wnd->createEx(0, cls, wide.c_str(), WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, r, nullptr, 0)) {
    delete wnd;
    return;
  }
  // Stored as QvCCore* because hwndOf casts the untyped pointer back to exactly that type.
  nativeWindow = static_cast<QvCCore*>(wnd);
}

void ShellRec::map() {
  ShowWindow(hwndOf(this), SW_SHOWNOACTIVATE);
  visible = 1;
}

tswtest::Class<ShellRec> shellClass(&tswtest::shellClass, "HarnessShellClassRec", nullptr, 0);

void WidgetTest::SetUp() {
  qvInstallWindowSystem();
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  TsDisplay::instance().initialize();
  TsFontSetRec::createDefaultFontSets();
  QvDisplaySeams& s = qvSeams();
  s.nonPaletteDisplay = [this](HWND) {
    ++seams.paletteQuestions;
    return seams.nonPalette;
  };
  s.screenHeight = [this] { return seams.screenHeight; };
  s.beep = [this] { ++seams.beeps; };
}

void WidgetTest::TearDown() {
  if (shell && tsObjectIsLive(shell)) shell->destroy();
  pumpPending();
  // The seam lambdas hold this fixture's address, so they must go before the fixture does.
  qvSeams() = QvDisplaySeams{};
  EXPECT_EQ(fw::Window::mapSize(), 0u) << "windows left behind";
}

ShellRec* WidgetTest::makeShell(int w, int h) {
  TsArg geo[] = {{TsN_x, 40}, {TsN_y, 40}, {TsN_width, w}, {TsN_height, h}};
  shell = static_cast<ShellRec*>(tsCreateShell("shell", &shellClass, &shellClass, geo, 4));
  shell->topRealize();
  EXPECT_TRUE(shell->isRealized());
  shell->map();
  return shell;
}

void WidgetTest::screenshot(const wchar_t* name) {
  // Everything painted afresh: the plain widget window does not clip its
  // children, so a parent resized after them may have erased them.
  if (shell && shell->isRealized())
    RedrawWindow(hwndOf(shell), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  pumpPending();
  std::wstring path = qortest::save_screenshot(name);
  EXPECT_FALSE(path.empty()) << "no screenshot written";
}

}  // namespace qvharness
