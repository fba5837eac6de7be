// The automation test host (see qv_autohost.h).
#include "qv_autohost.h"

#include <oleauto.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "fw_automation.h"
#include "qv_automation_win32.h"
#include "ds_error.h"
#include "qv_config.h"

const wchar_t kQvTestSessionProgId[] = L"Tolm.Application.QorAutoTest";
const wchar_t kQvTestSessionClsid[] = L"{6F0A7C21-5B1E-4C2A-9D3E-2A61B0C0E240}";
// {6F0A7C21-5B1E-4C2A-9D3E-2A61B0C0E241}
const CLSID kQvTestBareClsid = {0x6f0a7c21, 0x5b1e, 0x4c2a,
                                {0x9d, 0x3e, 0x2a, 0x61, 0xb0, 0xc0, 0xe2, 0x41}};

namespace {

constexpr UINT kMsgDestroyBridge = WM_APP + 1;
constexpr UINT_PTR kTimerAttach = 1, kTimerLeft = 2;

FILE* g_log = nullptr;
// Keeps lines whole when several threads log at once.
std::mutex g_logLock;

void logLine(const std::string& line) {
  std::lock_guard<std::mutex> hold(g_logLock);
  if (!g_log) return;
  std::fprintf(g_log, "%s\n", line.c_str());
  // Flushed for each line, because the tests poll the file while the host is still running.
  std::fflush(g_log);
}

std::string narrow(const std::wstring& w) { return fw::narrow(w); }

// The client trace of the calls: one log line per trace text.
void traceSink(const char* text) {
  std::string line = text ? text : "";
  while (!line.empty() && line.back() == '\n') line.pop_back();
  logLine("trace " + line);
}

// Makes a new BSTR on each call, with the length given so that NULs survive; the receiver has to
// free it.
BSTR bstrOf(const std::wstring& s) {
  return SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
}

QvAutomationApp* g_app = nullptr;
HWND g_main = nullptr;

// The toolkit's automation bridge object as a double.
class BridgeDouble : public QvAutoBridge {
 public:
  BridgeDouble() : window_(new QvCNotifyWnd(this, g_main)) {
    thread_ = QvStartAutomationThread(g_app, this, window_);
    // Without a thread tid_ stays 0 and no "thread" line is logged, so later code tests thread_
    // before using it.
    if (thread_) {
      tid_ = thread_->threadId();
      logLine("thread " + std::to_string(tid_));
    }
  }
  void setDllName(const wchar_t* name) override {
    std::lock_guard<std::mutex> hold(lock_);
    dll_ = name ? name : L"";
  }
  void setFunctionCall(const wchar_t* call) override {
    std::lock_guard<std::mutex> hold(lock_);
    call_ = call ? call : L"";
  }
  BSTR getReturnString() override {
    std::lock_guard<std::mutex> hold(lock_);
    return bstrOf(returnString_);
  }
  BSTR getReturnCall() override {
    std::lock_guard<std::mutex> hold(lock_);
    return bstrOf(returnCall_);
  }
  BSTR getFunctionCall() override {
    std::lock_guard<std::mutex> hold(lock_);
    return bstrOf(call_);
  }
  std::int32_t error() override { return error_; }
  bool binaryMode() override { return binary_; }
  void setBinaryMode(bool on) override { binary_ = on; }

  void notify(int code) override {
    // Only the library and call texts are cleared; the last answer stays.
    if (code == kQvNotifyReleased) {
      logLine("released " + std::to_string(tid_));
      std::lock_guard<std::mutex> hold(lock_);
      dll_.clear();
      call_.clear();
      return;
    }
    if (code != kQvNotifyCall) return;
    std::wstring call, dll;
    {
      // Copied so that logging and signalling below run without lock_ held.
      std::lock_guard<std::mutex> hold(lock_);
      call = call_;
      dll = dll_;
    }
    logLine("call " + std::to_string(tid_) + " " + narrow(dll) + "|" + narrow(call));
    // rfind with position 0 looks only at the start of the text, which makes it a prefix test.
    auto starts = [&](const wchar_t* p) { return call.rfind(p, 0) == 0; };
    // The event is never signalled, so the caller stays in its wait until the time-out or the stop
    // ends it.
    if (starts(L"noanswer")) return;
    if (starts(L"destroy")) {
      // Destroyed once the call's request returned, as the server would.
      PostMessageW(g_main, kMsgDestroyBridge, 0, reinterpret_cast<LPARAM>(this));
      return;
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (starts(L"error")) {
        // The return call and return string are left alone, so after f(1) an error() still reports
        // f(1) as its return call.
        error_ = 7;
      } else if (starts(L"swap")) {
        error_ = 0;
        returnCall_ = L"swap(\"x,y\",3)";
        returnString_ = L"swapped";
      } else {
        error_ = 0;
        returnCall_ = call;
        // Library "orders" and call "f()" give "orders:f()", which lets a test see both parts
        // arrive.
        returnString_ = dll + L":" + call;
      }
    }
    // Comes last, since the waiting side may read the answer as soon as it is signalled.
    if (thread_) thread_->signalCall();
  }

  // The server destroyed the bridge object.
  void destroy() {
    logLine("destroyed " + std::to_string(tid_));
    // The thread is told first, so that it stops using the bridge before the window and this
    // object go. Nothing may touch a member after the delete.
    if (thread_) thread_->bridgeDestroyed();
    thread_ = nullptr;
    window_->destroy();
    watchLeft(tid_);
    delete this;
  }

  static void watchLeft(DWORD tid) {
    leftWatch().push_back(tid);
    // Setting a timer again under the same id restarts it, so several destroyed bridges share one
    // 50 ms poll. The list needs no lock, because destroy() and the timer both run in mainProc on
    // the GUI thread.
    SetTimer(g_main, kTimerLeft, 50, nullptr);
  }
  static std::vector<DWORD>& leftWatch() {
    static std::vector<DWORD> ids;
    return ids;
  }

 private:
  std::mutex lock_;
  QvCNotifyWnd* window_;
  QvCAutomationThread* thread_ = nullptr;
  DWORD tid_ = 0;
  std::wstring dll_, call_, returnString_, returnCall_;
  // Read and set without lock_, hence atomic; lock_ guards the strings.
  std::atomic<std::int32_t> error_{0};
  std::atomic<bool> binary_{false};
};

// The toolkit's class-factory object as a double: a request for an object
// makes a bridge object (the server's answer to the request).
class FactoryDouble : public QvNotifyOwner {
 public:
  FactoryDouble() : window_(new QvCNotifyWnd(this, g_main)) {}
  // Apart from the constructor, so that the attach can come at once, later by timer, or not at
  // all.
  void attach() {
    logLine("attach");
    g_app->attach(window_);
  }
  void notify(int code) override {
    if (code != kQvNotifyRequestObject) return;
    logLine("request");
    // No one keeps the pointer: the bridge lives until its destroy() deletes it or the process
    // ends.
    new BridgeDouble;
  }

 private:
  QvCNotifyWnd* window_;
};

FactoryDouble* g_factory = nullptr;

// A bare object for the benchmark: one method of no work.
class BareObject : public fw::AutomationTarget {
 protected:
  const fw::DispatchEntry* dispatchMap(std::size_t* count) const override {
    static const fw::DispatchEntry map[] = {{L"Nop", 1, fw::DispatchKind::kMethod, VT_I4, {}}};
    *count = 1;
    return map;
  }
  HRESULT callMethod(DISPID, VARIANT*, unsigned, VARIANT* result) override {
    result->vt = VT_I4;
    result->lVal = 0;
    return S_OK;
  }
};

class BareFactory : public fw::OleObjectFactory {
 public:
  BareFactory() : fw::OleObjectFactory(kQvTestBareClsid, L"QorTest.Bare") {}

 protected:
  fw::AutomationTarget* onCreateObject() override { return new BareObject; }
};

LRESULT CALLBACK mainProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kMsgDestroyBridge) {
    reinterpret_cast<BridgeDouble*>(lp)->destroy();
    return 0;
  }
  if (msg == WM_TIMER && wp == kTimerAttach) {
    // A window timer repeats until it is killed, so this makes the attach happen once.
    KillTimer(hwnd, kTimerAttach);
    g_factory->attach();
    return 0;
  }
  if (msg == WM_TIMER && wp == kTimerLeft) {
    auto& ids = BridgeDouble::leftWatch();
    const std::vector<DWORD> running = g_app->threadIds();
    for (auto it = ids.begin(); it != ids.end();) {
      if (std::find(running.begin(), running.end(), *it) == running.end()) {
        logLine("left " + std::to_string(*it));
        // erase gives the next element, so only the other branch steps on.
        it = ids.erase(it);
      } else {
        ++it;
      }
    }
    if (ids.empty()) KillTimer(hwnd, kTimerLeft);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

// Never returns: it ends in ExitProcess(0), so the exit code says nothing about threads left over.
// The "exit" line does.
int qvAutoHostMain(const std::vector<std::string>& args) {
  std::map<std::string, std::string> opt;
  for (const auto& a : args) {
    // Splits at the first '=', so a value may contain more of them. An argument without one is
    // ignored, and the last of two equal keys wins.
    auto eq = a.find('=');
    if (eq != std::string::npos) opt[a.substr(0, eq)] = a.substr(eq + 1);
  }
  // The fallback is for a missing key only; a value that is not a number reads as 0.
  auto number = [&](const char* key, long fallback) {
    auto it = opt.find(key);
    return it == opt.end() ? fallback : std::strtol(it->second.c_str(), nullptr, 10);
  };
  if (opt.count("log")) g_log = std::fopen(opt["log"].c_str(), "ab");
  OleInitialize(nullptr);

  WNDCLASSW wc{};
  wc.lpfnWndProc = mainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvAutoHostMain";
  RegisterClassW(&wc);
  g_main = CreateWindowExW(0, wc.lpszClassName, L"automation host", WS_OVERLAPPEDWINDOW, 0, 0, 10,
                           10, nullptr, nullptr, wc.hInstance, nullptr);

  QvAutomationApp app;
  g_app = &app;
  app.setMainWindow(g_main);
  app.setAutomationMode(number("automation", 1) != 0);
  app.setSessionClass(opt.count("session") ? fw::widen(opt["session"]) : kQvTestSessionProgId,
                      opt.count("session_clsid") ? fw::widen(opt["session_clsid"])
                                                 : kQvTestSessionClsid);
  app.creationWaitMs = static_cast<DWORD>(number("wait_ms", 30000));
  app.traceOn = number("trace", 0) != 0;
  if (app.traceOn) DsSetOutputSink(traceSink);
  // The mode, session class, wait bound and trace are set above, so they are in place before any
  // thread runs.
  app.start();
  if (app.factoryThread()) logLine("factory " + std::to_string(app.factoryThread()->threadId()));
  g_factory = new FactoryDouble;
  BareFactory bare;
  if (number("bare", 0)) bare.registerClass();
  QvCFactoryThread* f = app.factoryThread();
  // The tests wait for this line before they create objects. It comes before the attach, so a
  // client can ask for an object while the attach is still due.
  logLine(std::string("ready session=") + (f && f->sessionRegistered() ? "1" : "0") +
          " application=" + (f && f->applicationRegistered() ? "1" : "0"));
  const long attachMs = number("attach_ms", 0);
  if (attachMs == 0)
    g_factory->attach();
  else if (attachMs > 0)
    SetTimer(g_main, kTimerAttach, static_cast<UINT>(attachMs), nullptr);

  // Without a stop event (a start by COM from a registration a test left)
  // the host ends at once.
  HANDLE stop = opt.count("stop") ? OpenEventW(SYNCHRONIZE, FALSE, fw::widen(opt["stop"]).c_str())
                                  : nullptr;
  for (;;) {
    if (!stop) break;
    // Returns for the stop event, for new input, or after 100 ms. It reports only input that is
    // new, so the inner loop has to empty the queue each time.
    DWORD r = MsgWaitForMultipleObjects(1, &stop, FALSE, 100, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  bare.revoke();
  const ULONGLONG t0 = GetTickCount64();
  const int left = app.stop();
  std::string late;
  for (DWORD id : app.notEnded()) late += " " + std::to_string(id);
  logLine("exit left=" + std::to_string(left) +
          " ms=" + std::to_string(GetTickCount64() - t0) + late);
  if (stop) CloseHandle(stop);
  if (g_log) std::fclose(g_log);
  // The doubles of bridges still alive stay: their threads are gone.
  ExitProcess(0);
}

// The classes go to the classes root of the test prefix: Wine's classes
// root does not show the user's own classes, and a script finds a ProgID
// only there.
bool qvAutoHostRegister(const std::wstring& args, const wchar_t* tlb) {
  HKEY classes = HKEY_CLASSES_ROOT;
  // The leading space separates the arguments from the quoted program path in front of them.
  const std::wstring tail = L" " + args;
  CLSID session;
  CLSIDFromString(kQvTestSessionClsid, &session);
  bool ok = true;
  const struct {
    const CLSID* clsid;
    const wchar_t* progId;
  } rows[] = {{&kQvClsidApplication, L"Tolm.Application"},
              {&session, kQvTestSessionProgId},
              {&kQvTestBareClsid, L"QorTest.Bare"}};
  // The registration stands left of "&& ok", so a failed row does not keep the others from being
  // tried, yet the result stays false.
  for (const auto& row : rows)
    ok = fw::registerServerClass(*row.clsid, row.progId, L"Tolm Application",
                                 {{L"CLSID\\%1\\LocalServer32", L"\"%3\"", tail.c_str()},
                                  {L"CLSID\\%1\\ProgID", L"%2"},
                                  {L"%2\\CLSID", L"%1"}},
                                 classes) &&
         ok;
  // Also on the left, so the type library is registered even when a class failed.
  return QvRegisterTypeLibrary(nullptr, tlb) && ok;
}

void qvAutoHostUnregister() {
  HKEY classes = HKEY_CLASSES_ROOT;
  wchar_t id[64];
  StringFromGUID2(kQvClsidApplication, id, 64);
  fw::unregisterServerClass(id, L"Tolm.Application", classes);
  fw::unregisterServerClass(kQvTestSessionClsid, kQvTestSessionProgId, classes);
  StringFromGUID2(kQvTestBareClsid, id, 64);
  fw::unregisterServerClass(id, L"QorTest.Bare", classes);
}
