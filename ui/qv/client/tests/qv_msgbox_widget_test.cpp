// The message box widget with its dialog under Wine: the buttons as
// commands 0x8000 + code with their labels, Escape and the close command
// by the cancel code, the owner disabled while the box is up and enabled
// after it, help for code 10, the beep by symbol, a symbol outside -3..0
// reported, centred on the owner or the desktop.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "qv_core.h"
#include "qv_msgbox.h"
#include "qv_test_windows.h"
#include "ts_callback.h"
#include "ts_calldata.h"
#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_quark.h"
#include "ts_widget_classes.h"

namespace {

using qvtest::hwndOf;
using qvtest::pumpPending;

// The owner: a shell in a plain popup window (the test display has no
// window manager), shown without activation.
class OwnerWnd : public QvCWnd {
 public:
  using QvCWnd::QvCWnd;
};
class OwnerRec : public tswtest::ShellRec {
 public:
  using tswtest::ShellRec::ShellRec;
  OwnerRec(const OwnerRec&) = default;
  TS_OBJECT_CLONE(OwnerRec)
  void createWindow(void*) override {
    static const wchar_t* cls = fw::Window::registerClass(0, LoadCursorW(nullptr, IDC_ARROW));
    auto* wnd = new OwnerWnd(this);
    RECT r{x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
    if (!wnd->createEx(0, cls, L"owner", WS_POPUP | WS_BORDER, r, nullptr, 0)) {
      delete wnd;
      return;
    }
    nativeWindow = static_cast<QvCCore*>(wnd);
  }
  void map() override {
    ShowWindow(hwndOf(this), SW_SHOWNOACTIVATE);
    visible = 1;
  }
};
tswtest::Class<OwnerRec> ownerClass(&tswtest::shellClass, "TestBoxOwnerClassRec", nullptr, 0);

std::vector<std::string> g_calls;
int recordSelect(TsObjectRec*, TsPointer, TsPointer code) {
  g_calls.push_back("select " + std::to_string(reinterpret_cast<std::intptr_t>(code)));
  return 0;
}
int recordHelp(TsObjectRec*, TsPointer, TsPointer data) {
  auto* h = static_cast<TsHelpCallData*>(data);
  g_calls.push_back("help {" + std::to_string(h->returnValue) + ", " + std::to_string(h->row) +
                    ", " + std::to_string(h->column) + ", " + std::to_string(h->reason) + "}");
  return 0;
}

std::wstring textOf(HWND w) {
  wchar_t text[128] = {};
  GetWindowTextW(w, text, 128);
  return text;
}
POINT centreOf(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
bool hasClose(HWND box) {
  return GetMenuState(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND) != static_cast<UINT>(-1);
}
TsArgVal val(const void* p) { return reinterpret_cast<TsArgVal>(p); }

class QvMessageBoxWidget : public testing::Test {
 protected:
  void SetUp() override {
    qvInstallWindowSystem();
    qvInstallMessageBoxWindows();
    TsDisplay::instance().initialize();
    qvSeams().messageBeep = [this](unsigned type) { beeps.push_back(type); };
    g_calls.clear();
    TsArg geo[] = {{TsN_x, 100}, {TsN_y, 80}, {TsN_width, 500}, {TsN_height, 400}};
    owner = static_cast<OwnerRec*>(tsCreateShell("owner", &ownerClass, &ownerClass, geo, 4));
    owner->topRealize();
    ASSERT_TRUE(owner->isRealized());
    owner->map();
  }
  void TearDown() override {
    qvSeams().messageBeep = nullptr;
    if (tsObjectIsLive(owner)) owner->destroy();
    pumpPending();
  }
  // A box on PARENT (null: a shell of its own) from these values.
  TsMessageBoxWidgetRec* make(TsObjectRec* parent, std::vector<TsArg> args) {
    TsMessageBoxWidgetRec* box;
    if (parent)
      box = static_cast<TsMessageBoxWidgetRec*>(tsCreateObject(
          "ask", &tsMessageBoxClassRec, parent, args.data(), static_cast<Cardinal>(args.size())));
    else
      box = static_cast<TsMessageBoxWidgetRec*>(
          tsCreateShell("ask", &tsMessageBoxClassRec, &tsShellClassRec, args.data(),
                        static_cast<Cardinal>(args.size())));
    box->addCallback(tsQuark("selectCallback"), new TsFunctionCallback(box, recordSelect, nullptr));
    box->addCallback(tsQuark("helpEvent"), new TsFunctionCallback(box, recordHelp, nullptr));
    box->topRealize();  // realized and, being managed, mapped
    pumpPending();
    return box;
  }
  OwnerRec* owner = nullptr;
  std::vector<unsigned> beeps;
};

}  // namespace

TEST_F(QvMessageBoxWidget, QuestionOnItsOwner) {
  std::int32_t codes[] = {104};  // 2, 3 and 7
  TsLongArray list{1, codes};
  char title[] = "Question", message[] = "Save & close?\\nYes saves.";
  char names[] = "Yes\\nNo\\nCancel";
  auto* box = make(owner, {{"buttons", val(&list)},
                           {"title", val(title)},
                           {"string", val(message)},
                           {"buttonNames", val(names)},
                           {"defaultButton", 3},
                           {"pixmap", -1}});
  ASSERT_TRUE(box->isRealized());
  HWND h = hwndOf(box);
  ASSERT_TRUE(IsWindow(h));
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(textOf(h), L"Question");
  EXPECT_EQ(textOf(GetDlgItem(h, 0xFFFF)), L"Save && close?\nYes saves.");
  const std::pair<int, const wchar_t*> buttons[] = {{2, L"Yes"}, {3, L"No"}, {7, L"Cancel"}};
  for (const auto& [code, label] : buttons) {
    HWND b = GetDlgItem(h, 0x8000 + code);
    ASSERT_NE(b, nullptr) << code;
    EXPECT_EQ(textOf(b), label) << code;
  }
  EXPECT_EQ(SendMessageW(h, DM_GETDEFID, 0, 0) & 0xFFFF, 0x8003);
  // Modal for its owner, centred on it, beeping the warning.
  EXPECT_FALSE(IsWindowEnabled(hwndOf(owner)));
  const POINT a = centreOf(h), b = centreOf(hwndOf(owner));
  EXPECT_LE(std::abs(a.x - b.x), 1);
  EXPECT_LE(std::abs(a.y - b.y), 1);
  EXPECT_EQ(beeps, std::vector<unsigned>{0x30});
  EXPECT_TRUE(hasClose(h));

  SendMessageW(h, WM_COMMAND, 0x8002, 0);
  SendMessageW(h, WM_COMMAND, IDCANCEL, 0);  // Escape: the cancel code
  EXPECT_EQ(g_calls, (std::vector<std::string>{"select 2", "select 7"}));
  EXPECT_TRUE(IsWindow(h));  // the box waits for its server to destroy it

  box->destroy();
  pumpPending();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_TRUE(IsWindowEnabled(hwndOf(owner)));
}

TEST_F(QvMessageBoxWidget, WithoutCancelOrOwner) {
  std::int32_t codes[] = {2, 3, 10};
  TsLongArray list{3, codes};
  char message[] = "Go on?";
  char names[] = "Yes\\nNo\\nHelp";
  TsLogCapture capture;
  auto* box = make(nullptr, {{"buttons", val(&list)},
                             {"string", val(message)},
                             {"buttonNames", val(names)},
                             {"pixmap", 5}});
  HWND h = hwndOf(box);
  ASSERT_TRUE(IsWindow(h));
  // A symbol outside -3..0: reported, none shown, the default beep.
  EXPECT_EQ(TsLogCapture::texts(),
            std::vector<std::string>{"The given graphical symbol is undefined."});
  EXPECT_EQ(beeps, std::vector<unsigned>{0});
  // No cancel code: no close command, Escape does nothing; help runs the
  // help event and selects nothing.
  EXPECT_FALSE(hasClose(h));
  SendMessageW(h, WM_COMMAND, IDCANCEL, 0);
  SendMessageW(h, WM_COMMAND, 0x800A, 0);
  EXPECT_EQ(g_calls, std::vector<std::string>{"help {-1, -1, -1, 0}"});
  // Centred on the desktop.
  const POINT a = centreOf(h), d = centreOf(GetDesktopWindow());
  EXPECT_LE(std::abs(a.x - d.x), 1);
  EXPECT_LE(std::abs(a.y - d.y), 1);
  EXPECT_TRUE(IsWindowEnabled(hwndOf(owner)));
  box->destroy();
  pumpPending();
  EXPECT_FALSE(IsWindow(h));
}
