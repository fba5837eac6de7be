// The application's message and idle loops, and a user-interface thread.
#include <gtest/gtest.h>

#include <vector>

#include "fw.h"
#include "fw_frame.h"

namespace {

// Idle work: three items, one per idle call; a message then starts a second
// idle period, whose first call ends the program.
class IdleApp : public fw::Application {
 public:
  bool initInstance() override {
    ++inits;
    return initResult;
  }
  int exitInstance() override {
    ++exits;
    return fw::Application::exitInstance();
  }
  bool onIdle(long count) override {
    counts.push_back(count);
    bool base = fw::Application::onIdle(count);
    baseResults.push_back(base);
    if (periods == 0) {
      if (work > 0) {
        --work;
        return true;  // more work left
      }
      ++periods;
      // Done: nothing more until the next message.
      PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
      return false;
    }
    PostQuitMessage(7);
    return false;
  }
  bool preTranslateMessage(MSG& msg) override {
    if (msg.message == WM_APP && msg.hwnd == nullptr) ++appMessages;
    return fw::Application::preTranslateMessage(msg);
  }
  bool initResult = true;
  int inits = 0, exits = 0, work = 3, periods = 0, appMessages = 0;
  std::vector<long> counts;
  std::vector<bool> baseResults;
};

TEST(FwApplication, IdleRunsWhileTheQueueIsEmptyUntilTheWorkIsDone) {
  IdleApp app;
  EXPECT_EQ(fw::currentApp(), &app);
  EXPECT_EQ(app.runMain(GetModuleHandleW(nullptr), SW_SHOW), 7);
  EXPECT_EQ(app.inits, 1);
  EXPECT_EQ(app.exits, 1);
  EXPECT_EQ(app.appMessages, 1);
  // Counts 0..3 in the first period (three items, then "done"), 0 after the message.
  EXPECT_EQ(app.counts, (std::vector<long>{0, 1, 2, 3, 0}));
  // The framework's own answer: one more call after the first, then none.
  EXPECT_EQ(app.baseResults, (std::vector<bool>{true, false, false, false, true}));
  EXPECT_EQ(app.work, 0);
}

TEST(FwApplication, FailedInitRunsExitWithoutALoop) {
  IdleApp app;
  app.initResult = false;
  EXPECT_EQ(app.runMain(GetModuleHandleW(nullptr), SW_SHOW), 0);
  EXPECT_EQ(app.exits, 1);
  EXPECT_TRUE(app.counts.empty());
}

TEST(FwApplication, TheHelpCommandReachesWinHelp) {
  struct HelpApp : fw::Application {
    void winHelp(DWORD_PTR, UINT command) override { helpCommand = command; }
    UINT helpCommand = 0;
  } app;
  fw::Message m{nullptr, WM_COMMAND, fw::kIdHelp, 0};
  EXPECT_TRUE(app.routeCommand(fw::kIdHelp, 0, m));
  EXPECT_EQ(app.helpCommand, static_cast<UINT>(HELP_CONTENTS));
  EXPECT_FALSE(app.routeCommand(0x1234, 0, m));
}

// A user-interface thread with a window of its own, its own loop, a message
// from outside, and WM_QUIT to end it.
class WorkerThread : public fw::UiThread {
 public:
  WorkerThread() {
    ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    got = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~WorkerThread() override {
    CloseHandle(ready);
    CloseHandle(got);
  }
  bool initInstance() override {
    initThread = GetCurrentThreadId();
    isCurrent = fw::UiThread::current() == this;
    window = new fw::FrameWindow;
    if (!window->create(L"worker", WS_OVERLAPPEDWINDOW, RECT{0, 0, 200, 100})) return false;
    setMainWindow(window);
    windowHandle = window->handle();
    SetEvent(ready);
    return true;
  }
  bool preTranslateMessage(MSG& msg) override {
    if (msg.message == WM_APP && msg.hwnd == nullptr) {
      payload = static_cast<int>(msg.wParam);
      SetEvent(got);
      return true;
    }
    return fw::UiThread::preTranslateMessage(msg);
  }
  int exitInstance() override {
    // Windows of the thread go with it; the frame deletes itself.
    if (window && IsWindow(windowHandle)) DestroyWindow(windowHandle);
    mapAfter = fw::Window::mapSize();
    return fw::UiThread::exitInstance();
  }
  HANDLE ready, got;
  DWORD initThread = 0;
  bool isCurrent = false;
  fw::FrameWindow* window = nullptr;
  HWND windowHandle = nullptr;
  int payload = 0;
  std::size_t mapAfter = 99;
};

TEST(FwUiThread, StartedSuspendedRunsItsLoopAndEndsWithQuit) {
  WorkerThread t;
  ASSERT_TRUE(t.createThread(true));
  ASSERT_NE(t.handle(), nullptr);
  // Suspended: its init step has not run.
  EXPECT_EQ(WaitForSingleObject(t.ready, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(t.resume(), 1u);
  ASSERT_EQ(WaitForSingleObject(t.ready, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(t.initThread, t.threadId());
  EXPECT_NE(t.initThread, GetCurrentThreadId());
  EXPECT_TRUE(t.isCurrent);
  EXPECT_EQ(fw::Window::fromHandle(t.windowHandle), nullptr) << "the map is per thread";

  ASSERT_TRUE(t.postThreadMessage(WM_APP, 42));
  ASSERT_EQ(WaitForSingleObject(t.got, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(t.payload, 42);

  ASSERT_TRUE(t.postQuit(5));
  ASSERT_TRUE(t.waitForEnd(5000));
  EXPECT_EQ(t.exitCode(), 5u);
  EXPECT_EQ(t.mapAfter, 0u);
  EXPECT_FALSE(IsWindow(t.windowHandle));
}

TEST(FwUiThread, DestroyingTheMainWindowEndsTheLoop) {
  WorkerThread t;
  ASSERT_TRUE(t.createThread(false));
  ASSERT_EQ(WaitForSingleObject(t.ready, 10000), WAIT_OBJECT_0);
  // Closing the thread's main window posts its quit.
  PostMessageW(t.windowHandle, WM_CLOSE, 0, 0);
  ASSERT_TRUE(t.waitForEnd(5000));
  EXPECT_EQ(t.exitCode(), 0u);
  EXPECT_FALSE(IsWindow(t.windowHandle));
}

}  // namespace
