// The navigator widget's window on the control container, under Wine with
// real windows: a small control of the test's own stands under the
// navigator's class id (served in this process; the real control lies
// outside the system, and the prefix has no browser engine). Creation as
// child 1001, properties 1 to 5 put and read, method 6, event 1 from a
// click sent with SendInput reaching the widget's handler, a screenshot,
// and the creation failure when no control is there.
#include <gtest/gtest.h>

#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "qortest.h"
#include "qv_navigator.h"
#include "qv_navigator_control.h"
#include "ts_widget.h"

using qortest_navigator::TestControl;
using qortest_navigator::TestFactory;

namespace {

struct Event {
  TsWidgetRec* widget;
  short code;
  std::wstring text1, text2;
};
std::vector<Event> g_events;

void recordEvent(TsWidgetRec* w, short code, const std::wstring& t1, const std::wstring& t2) {
  g_events.push_back({w, code, t1, t2});
}

void pump(int ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  } while (GetTickCount64() < end);
}

void clickAt(POINT p) {
  SetCursorPos(p.x, p.y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

class QvNavigatorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"QvNavigatorTestParent";
    RegisterClassW(&wc);
    parent_ = CreateWindowExW(0, wc.lpszClassName, L"navigator", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              40, 40, 420, 300, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, parent_);
    qvSetNavigatorEventHandler(recordEvent);
    g_events.clear();
  }
  void TearDown() override {
    qvSetNavigatorEventHandler(nullptr);
    if (cookie_) CoRevokeClassObject(cookie_);
    DestroyWindow(parent_);
    OleUninitialize();
  }
  void serveControl() {
    ASSERT_EQ(S_OK, CoRegisterClassObject(kQvNavigatorClsid, &factory_, CLSCTX_INPROC_SERVER,
                                          REGCLS_MULTIPLEUSE, &cookie_));
  }
  HWND parent_ = nullptr;
  TestFactory factory_;
  DWORD cookie_ = 0;
};

TEST_F(QvNavigatorTest, TheControlIsMadePropertiesGoBothWaysAndItsEventReachesTheWidget) {
  serveControl();
  EXPECT_TRUE(IsEqualCLSID(kQvNavigatorClsid, qortest_navigator::kControlClsid));
  TsWidgetRec widget("navigator", &tsWidgetClassRec, nullptr);
  auto* nav = new QvCNavigator(&widget);
  const RECT rect{10, 10, 390, 240};
  HRESULT hr = E_FAIL;
  ASSERT_TRUE(nav->Create(L"nav", WS_CHILD | WS_VISIBLE, rect, parent_, 1001, &hr)) << std::hex << hr;
  const HWND control = nav->handle();
  ASSERT_NE(nullptr, control);
  EXPECT_EQ(parent_, GetParent(control));
  EXPECT_EQ(1001, GetDlgCtrlID(control));
  EXPECT_EQ(nav, fw::Window::fromHandle(control));

  // Properties 1 to 5 as the widget sets them, read back; method 6.
  const struct {
    DISPID id;
    std::wstring value;
  } rows[] = {{1, L"http://host1/toolbar.hrdc"}, {2, L"two"}, {3, L"Desktop"},
              {4, L"quote \" and , comma"},      {5, L"joe"}};
  for (const auto& row : rows) nav->SetProperty(row.id, row.value);
  for (const auto& row : rows) EXPECT_EQ(row.value, nav->GetProperty(row.id)) << row.id;
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_I4;
  arg.lVal = 77;
  nav->Invoke6(arg);
  ASSERT_NE(nullptr, TestControl::last);
  EXPECT_EQ(L"77", TestControl::last->method6);
  EXPECT_THROW(nav->GetProperty(9), fw::OleError);

  // A real click in the control: event 1 with its code and two texts.
  InvalidateRect(control, nullptr, TRUE);
  pump(200);
  POINT centre{200, 125};
  ClientToScreen(parent_, &centre);
  SetForegroundWindow(parent_);
  clickAt(centre);
  const ULONGLONG end = GetTickCount64() + 5000;
  while (g_events.empty() && GetTickCount64() < end) pump(20);
  ASSERT_EQ(1u, g_events.size());
  EXPECT_EQ(&widget, g_events[0].widget);
  EXPECT_EQ(3, g_events[0].code);
  EXPECT_EQ(L"joe;Desktop", g_events[0].text1);
  EXPECT_EQ(L"http://host1/toolbar.hrdc", g_events[0].text2);
  qortest::save_screenshot(L"qv_navigator");

  // The window's end takes the object and the control with it.
  DestroyWindow(control);
  pump(50);
  EXPECT_EQ(nullptr, TestControl::last);
}

TEST_F(QvNavigatorTest, WithoutTheControlTheCreationFails) {
  TsWidgetRec widget("navigator", &tsWidgetClassRec, nullptr);
  auto* nav = new QvCNavigator(&widget);
  HRESULT hr = S_OK;
  EXPECT_FALSE(nav->Create(L"nav", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, parent_, 1001, &hr));
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(nullptr, nav->handle());
  EXPECT_EQ(nullptr, GetDlgItem(parent_, 1001));
  EXPECT_THROW(nav->GetProperty(1), fw::OleError);
  delete nav;
}

}  // namespace
