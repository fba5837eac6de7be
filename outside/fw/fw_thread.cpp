// User-interface threads and the application: the message loop with
// pre-translation, the idle loop, the thread's start and end.
#include <process.h>

#include "fw.h"
#include "fw_internal.h"

namespace fw {

namespace {
// Each thread has its own value, set by bindToCurrentThread, so current() needs no lock and gives
// null on a thread that was not bound.
thread_local UiThread* t_current = nullptr;
Application* g_app = nullptr;
HINSTANCE g_resources = nullptr;
}  // namespace

UiThread::UiThread() = default;

// Closing the handle does not stop a running thread. t_current belongs to the calling thread, so
// it is reset here just when the object dies on the thread it is bound to.
UiThread::~UiThread() {
  if (t_current == this) t_current = nullptr;
  if (thread_) CloseHandle(thread_);
}

UiThread* UiThread::current() { return t_current; }

void UiThread::bindToCurrentThread() {
  t_current = this;
  threadId_ = GetCurrentThreadId();
}

// The thread is created suspended whatever the caller asked, so thread_, threadId_ and the
// priority are in place before threadEntry can run. While a handle is held a second call returns
// false.
bool UiThread::createThread(bool suspended, int priority) {
  if (thread_) return false;
  unsigned id = 0;
  auto h = _beginthreadex(nullptr, 0, &UiThread::threadEntry, this, CREATE_SUSPENDED, &id);
  if (h == 0) return false;
  thread_ = reinterpret_cast<HANDLE>(h);
  threadId_ = id;
  SetThreadPriority(thread_, priority);
  if (!suspended) resume();
  return true;
}

DWORD UiThread::resume() { return thread_ ? ResumeThread(thread_) : static_cast<DWORD>(-1); }

// Posting also fails while the target thread has no message queue; runThread makes the queue with
// its first PeekMessageW.
bool UiThread::postThreadMessage(UINT msg, WPARAM w, LPARAM l) const {
  return threadId_ != 0 && PostThreadMessageW(threadId_, msg, w, l) != 0;
}

bool UiThread::waitForEnd(DWORD ms) const {
  return thread_ && WaitForSingleObject(thread_, ms) == WAIT_OBJECT_0;
}

// STILL_ACTIVE comes back both while the thread runs and when no thread was created, so use
// waitForEnd to tell whether it has ended.
DWORD UiThread::exitCode() const {
  DWORD code = STILL_ACTIVE;
  if (thread_) GetExitCodeThread(thread_, &code);
  return code;
}

unsigned __stdcall UiThread::threadEntry(void* p) {
  auto* self = static_cast<UiThread*>(p);
  self->bindToCurrentThread();
  int code = self->runThread();
  t_current = nullptr;
  // Frees this thread's handle map and frame list, so it must come after runThread, whose window
  // code still looks objects up there.
  detail::releaseThreadState();
  return static_cast<unsigned>(code);
}

int UiThread::runThread() {
  return detail::guarded("thread", -1, [this] {
    // Make the thread's message queue before anyone posts to it.
    MSG peek;
    PeekMessageW(&peek, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    // If initInstance refuses, the loop is skipped but exitInstance is still called; run() calls
    // it itself when the loop ends.
    return initInstance() ? run() : exitInstance();
  });
}

// The code is the value given to PostQuitMessage, or the -1 that pumpMessage stores when
// GetMessageW fails.
int UiThread::exitInstance() { return msg_.message == WM_QUIT ? static_cast<int>(msg_.wParam) : 0; }

// Alternates between idle work on an empty queue and pumping until it is empty again. With the
// onIdle below, count 0 returns true and count 1 returns false, so a quiet period makes two idle
// calls and then blocks in GetMessageW.
int UiThread::run() {
  bool idle = true;
  long count = 0;
  MSG peek;
  for (;;) {
    // Idle work while the queue is empty, until the work says it is done.
    while (idle && !PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      long n = count++;
      if (!detail::guarded("onIdle", false, [&] { return onIdle(n); })) idle = false;
    }
    // The body runs at least once even with an empty queue: pumpMessage then waits for a message,
    // which keeps the outer loop from spinning.
    do {
      if (!pumpMessage()) return exitInstance();
      if (isIdleMessage(msg_)) {
        idle = true;
        count = 0;
      }
    } while (PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE));
  }
}

bool UiThread::pumpMessage() {
  BOOL got = GetMessageW(&msg_, nullptr, 0, 0);
  if (got == 0) return false;  // WM_QUIT
  if (got == -1) {
    // No message could be fetched: end the loop rather than spin.
    msg_.message = WM_QUIT;
    msg_.wParam = static_cast<WPARAM>(-1);
    return false;
  }
  // True means the message was consumed, so it is neither translated nor dispatched to its window.
  if (!detail::guarded("preTranslateMessage", false,
                       [this] { return preTranslateMessage(msg_); })) {
    TranslateMessage(&msg_);
    DispatchMessageW(&msg_);
  }
  return true;
}

bool UiThread::preTranslateMessage(MSG& msg) {
  if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
      (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK)) {
    // One tooltip per pointer position: the nearest window that has a tool there.
    for (HWND h = msg.hwnd; h; h = GetParent(h)) {
      Window* w = Window::fromHandle(h);
      if (w && w->relayToolTipEvent(msg)) break;
    }
  }
  // The walk below offers the message to each window object from the target up to and including
  // the main window. Without a main window it climbs until GetParent gives null.
  HWND stop = mainWindow_ ? mainWindow_->handle() : nullptr;
  for (HWND h = msg.hwnd; h; h = GetParent(h)) {
    if (Window* w = Window::fromHandle(h)) {
      if (w->preTranslateMessage(msg)) return true;
    }
    if (h == stop) break;
  }
  return false;
}

bool UiThread::isIdleMessage(const MSG& msg) {
  if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
    // A pointer that did not move is no reason for new idle work.
    if (msg.message == lastMouseMsg_ && msg.pt.x == lastMouse_.x && msg.pt.y == lastMouse_.y) {
      return false;
    }
    lastMouse_ = msg.pt;
    lastMouseMsg_ = msg.message;
    return true;
  }
  // Paints and the caret's blink timer come by themselves.
  return msg.message != WM_PAINT && msg.message != 0x0118;
}

// Only the first call of an idle period updates commands. Returning count < 1 asks for one more
// call after count 0 and ends the period at count 1.
bool UiThread::onIdle(long count) {
  if (count == 0) {
    // A copy: an update may make or destroy frames.
    std::vector<HWND> targets = detail::threadFrames();
    if (mainWindow_ && mainWindow_->handle()) targets.push_back(mainWindow_->handle());
    for (std::size_t i = 0; i < targets.size(); ++i) {
      HWND h = targets[i];
      bool seen = false;
      // The main window may be in the frame list too. For targets A, B, A the third is skipped
      // because targets[0] is already A.
      for (std::size_t j = 0; j < i; ++j) seen = seen || targets[j] == h;
      // An earlier update in this loop may have destroyed the window, so it is checked again just
      // before the send.
      if (!seen && IsWindow(h) && IsWindowVisible(h)) {
        SendMessageW(h, kMsgIdleUpdateCommands, TRUE, 0);
      }
    }
  }
  return count < 1;
}

// ---- The application ---------------------------------------------------------------------

Application::Application() { g_app = this; }

// If a later Application has taken over g_app, that one stays current.
Application::~Application() {
  if (g_app == this) g_app = nullptr;
}

Application* currentApp() { return g_app; }

HINSTANCE resourceHandle() { return g_resources ? g_resources : GetModuleHandleW(nullptr); }

void setResourceHandle(HINSTANCE module) { g_resources = module; }

const MessageMap* Application::staticMap() {
  static constexpr MapEntry entries[] = {
      onCommand<&Application::onHelp>(kIdHelp),
  };
  // The base link lets the map search go on in UiThread's map when no entry here takes the
  // command.
  static constexpr MessageMap map{&UiThread::staticMap, entries};
  return &map;
}

// The calling thread already runs, so it is bound here by hand; threadEntry does this for created
// threads.
int Application::runMain(HINSTANCE instance, int showCommand) {
  instance_ = instance;
  show_ = showCommand;
  bindToCurrentThread();
  return detail::guarded("application", -1,
                         [this] { return initInstance() ? run() : exitInstance(); });
}

void Application::winHelp(DWORD_PTR, UINT) {}

bool Application::onHelp(Message&) {
  winHelp(0, HELP_CONTENTS);
  return true;
}

}  // namespace fw
