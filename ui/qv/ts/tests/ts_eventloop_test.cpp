// The event sources on a real message loop under Wine: one-shot system
// timers, work procedures one step per idle pass, jobs of two threads woken
// by the wake-up message, and the number separators of two locales. The
// loop is the application's in small: messages first, then the idle step
// (the jobs, then one work procedure). Every wait is bounded.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ts_eventsrc.h"
#include "ts_toolkit.h"

namespace {

int g_wakeUps = 0;

LRESULT CALLBACK mainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(w, m, wp, lp);
}

class TsEventLoopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(TsToolkitStart());
    WNDCLASSW wc{};
    wc.lpfnWndProc = mainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TsEventLoopMain";
    RegisterClassW(&wc);
    // A message-only window stands for the main window: never shown.
    main_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            wc.hInstance, nullptr);
    ASSERT_NE(main_, nullptr);
    TsThreadSynchronizer::setMainWindow(main_);
  }
  static void TearDownTestSuite() {
    TsThreadSynchronizer::setMainWindow(nullptr);
    DestroyWindow(main_);
  }

  // Runs the loop until DONE holds or BOUND milliseconds passed; each idle
  // pass (the queue empty) runs the jobs, then one work procedure, and
  // counts. Answers whether DONE held.
  bool loop(const std::function<bool()>& done, DWORD bound = 5000) {
    DWORD start = GetTickCount();
    while (!done()) {
      if (GetTickCount() - start > bound) return false;
      MSG m;
      bool any = false;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        if (m.message == kTsWakeUpMessage && m.hwnd == main_) ++g_wakeUps;
        DispatchMessageW(&m);
      }
      if (any || idleWanted_) {
        TsThreadSynchronizer::runPending();
        TsRunWorkProc();
        ++idlePasses_;
        idleWanted_ = false;
      }
      if (!done())
        idleWanted_ = MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT) == WAIT_TIMEOUT;
    }
    return true;
  }

  static inline HWND main_ = nullptr;
  int idlePasses_ = 0;
  bool idleWanted_ = true;
};

std::vector<std::string> g_trace;

void fired(TsPointer data, TsTimeOutId) { g_trace.push_back(static_cast<const char*>(data)); }

TEST_F(TsEventLoopTest, TimeOutsFireOnceOnTheLoop) {
  g_trace.clear();
  TsTimeOutId zero = tsToolkit->addTimeOut(0, fired, const_cast<char*>("zero"));
  TsTimeOutId removed = tsToolkit->addTimeOut(10, fired, const_cast<char*>("removed"));
  ASSERT_NE(zero, nullptr);
  ASSERT_NE(removed, nullptr);
  tsToolkit->removeTimeOut(removed);
  tsToolkit->addTimeOut(40, fired, const_cast<char*>("later"));
  ASSERT_TRUE(loop([] { return g_trace.size() >= 2; }));
  // A further stretch of the loop: neither fires again.
  tsToolkit->addTimeOut(60, fired, const_cast<char*>("end"));
  ASSERT_TRUE(loop([] { return g_trace.size() >= 3; }));
  EXPECT_EQ(g_trace, (std::vector<std::string>{"zero", "later", "end"}));
  EXPECT_FALSE(TsTimeOut::isPending(zero));
  tsToolkit->removeTimeOut(zero);  // stale: nothing
}

struct Step {
  const char* name;
  int doneAt;
  int calls = 0;
};
Boolean step(TsPointer data) {
  auto* s = static_cast<Step*>(data);
  g_trace.push_back(s->name);
  return ++s->calls >= s->doneAt ? 1 : 0;
}

TEST_F(TsEventLoopTest, WorkProceduresRunNewestFirstOneStepPerIdlePass) {
  g_trace.clear();
  Step a{"A", 1}, b{"B", 3};
  tsToolkit->addWorkProc(step, &a);
  tsToolkit->addWorkProc(step, &b);
  idlePasses_ = 0;
  ASSERT_TRUE(loop([] { return g_trace.size() >= 4; }));
  EXPECT_EQ(g_trace, (std::vector<std::string>{"B", "B", "B", "A"}));
  EXPECT_EQ(idlePasses_, 4);
  EXPECT_FALSE(TsRunWorkProc());
}

struct Job : TsThreadSynchronizer {
  explicit Job(std::string n) : name(std::move(n)) {}
  void run() override { g_trace.push_back(name); }
  std::string name;
};

TEST_F(TsEventLoopTest, JobsOfTwoThreadsRunInPostingOrderWhenWoken) {
  g_trace.clear();
  g_wakeUps = 0;
  // The threads take turns through two events so that the posting order is
  // J1 (first thread), J2 (second), J3 (first); the loop waits meanwhile.
  HANDLE turnA = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  HANDLE turnB = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::thread first([&] {
    WaitForSingleObject(turnA, 5000);
    TsThreadSynchronizer::post(new Job("J1"));
    SetEvent(turnB);
    WaitForSingleObject(turnA, 5000);
    TsThreadSynchronizer::post(new Job("J3"));
    Job* late = new Job("cancelled");
    TsThreadSynchronizer::post(late);
    late->active = 0;
  });
  std::thread second([&] {
    WaitForSingleObject(turnB, 5000);
    TsThreadSynchronizer::post(new Job("J2"));
    SetEvent(turnA);
  });
  first.join();
  second.join();
  CloseHandle(turnA);
  CloseHandle(turnB);
  idleWanted_ = false;  // only the wake-up brings the idle pass
  ASSERT_TRUE(loop([] { return g_trace.size() >= 3; }));
  EXPECT_EQ(g_trace, (std::vector<std::string>{"J1", "J2", "J3"}));
  EXPECT_GE(g_wakeUps, 1);
  EXPECT_FALSE(TsThreadSynchronizer::pending());
}

TEST_F(TsEventLoopTest, NumericSeparatorsOfTheLocale) {
  TsSetNumericSeparatorLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT));
  EXPECT_STREQ(tsToolkit->numericSeparators(), ",.");
  TsSetNumericSeparatorLocale(MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT));
  EXPECT_STREQ(tsToolkit->numericSeparators(), ".,");
  TsSetNumericSeparatorLocale(0);
  wchar_t d[5] = {}, t[5] = {};
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, d, 5);
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, t, 5);
  std::string expected;
  for (const wchar_t* p : {d, t})
    for (; *p; ++p) expected += static_cast<char>(*p);
  EXPECT_EQ(tsToolkit->numericSeparators(), expected);
}

// The colour dialog cancelled: the colour given comes back. The dialog is
// cancelled as it is created and never activated; a timer cancels it too,
// should the hook miss it, so the call cannot hang.
HHOOK g_hook = nullptr;
bool isDialog(HWND w) {
  wchar_t name[16] = {};
  GetClassNameW(w, name, 16);
  return std::wstring(name) == L"#32770";
}
LRESULT CALLBACK cancelDialogs(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND && isDialog(reinterpret_cast<HWND>(wp)))
    PostMessageW(reinterpret_cast<HWND>(wp), WM_COMMAND, IDCANCEL, 0);
  if (code == HCBT_ACTIVATE && isDialog(reinterpret_cast<HWND>(wp))) return 1;
  return CallNextHookEx(g_hook, code, wp, lp);
}
BOOL CALLBACK cancelOne(HWND w, LPARAM) {
  if (isDialog(w)) PostMessageW(w, WM_COMMAND, IDCANCEL, 0);
  return TRUE;
}
void CALLBACK cancelLate(HWND, UINT, UINT_PTR, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), cancelOne, 0);
}

TEST_F(TsEventLoopTest, ChooseColorCancelledAnswersTheGivenColour) {
  g_hook = SetWindowsHookExW(WH_CBT, cancelDialogs, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_hook, nullptr);
  UINT_PTR timer = SetTimer(nullptr, 0, 3000, cancelLate);
  EXPECT_EQ(tsToolkit->chooseColor(0x00FF00), 0x00FF00u);
  KillTimer(nullptr, timer);
  UnhookWindowsHookEx(g_hook);
}

}  // namespace
