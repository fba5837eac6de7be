// The automation server, its factory thread and class factories, the
// automation threads, the notification windows and the factory's hook.
#include "qv_automation_win32.h"

#include <oleauto.h>

#include <string>

#include "ds_error.h"
#include "qv_autocall.h"
#include "qv_autovariant_win32.h"

// Serves automation clients over COM: a factory thread registers the class factories, and
// automation threads each create a server object for a bridge object. A creation request goes
// through the attached notification window to its owner; the automation thread then marshals its
// server into one shared stream, and the factory thread takes it out and wraps it in a hook. A
// call stores its text in the bridge object, notifies the window and waits for the thread's call
// event. The application's start must precede attach, which otherwise has no factory to reach. A
// running automation thread's object goes once thread and bridge object are both finished.
const CLSID kQvClsidApplication = {0x00000000, 0x5000, 0x11ce,
                                   {0xaa, 0xa8, 0x00, 0x60, 0x8c, 0x50, 0xc5, 0x97}};
const IID kQvIidDispatch = {0x00000002, 0x5000, 0x11ce,
                            {0xaa, 0xa8, 0x00, 0x60, 0x8c, 0x50, 0xc5, 0x97}};
const IID kQvIidDual = {0x00000003, 0x5000, 0x11ce,
                        {0xaa, 0xa8, 0x00, 0x60, 0x8c, 0x50, 0xc5, 0x97}};

namespace {

// Waits up to MS (INFINITE: no limit) for EVENT while the thread's messages
// are dispatched (calls into this apartment among them). The bound holds
// however many messages arrive.
DWORD waitDispatching(HANDLE event, DWORD ms) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    DWORD remaining = INFINITE;
    if (ms != INFINITE) {
      const ULONGLONG spent = GetTickCount64() - start;
      // The zero wait still catches an event set at the last moment. A limit of 0 comes straight
      // here and dispatches nothing.
      if (spent >= ms) return WaitForSingleObject(event, 0);
      remaining = static_cast<DWORD>(ms - spent);
    }
    // Input already queued counts too, not only what arrives from now on.
    DWORD r = MsgWaitForMultipleObjectsEx(1, &event, remaining, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // With one handle, the index after it stands for message input. The call event is auto-reset,
    // so this return has already used up its signal.
    if (r == WAIT_OBJECT_0) return WAIT_OBJECT_0;
    if (r == WAIT_OBJECT_0 + 1) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          // Kept for the thread's own loop.
          PostQuitMessage(static_cast<int>(msg.wParam));
          // Waiting on would find the reposted WM_QUIT again and again, so the wait ends here. An
          // event that is already set still counts as success, anything else as a time-out.
          return WaitForSingleObject(event, 0) == WAIT_OBJECT_0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      // Back to the top, where the time spent dispatching is taken off the limit.
      continue;
    }
    if (r == WAIT_TIMEOUT) return WAIT_TIMEOUT;
    return WAIT_FAILED;
  }
}

// Waits up to MS for HANDLE while the messages other threads send to this
// one are handled (an automation thread's last release tells its window
// while the GUI thread waits for that thread); posted messages wait.
DWORD waitHandlingSent(HANDLE handle, DWORD ms) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    const ULONGLONG spent = GetTickCount64() - start;
    // Messages sent before the wait began are handled first: the wait
    // wakes only for new ones.
    MSG msg;
    // Peeking makes the system deliver pending sent messages inside the call. Its result is
    // ignored because posted messages are left in the queue.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    // Tested after the peek, so a limit of 0 still handles the sent messages once.
    if (spent >= ms) return WaitForSingleObject(handle, 0);
    DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, static_cast<DWORD>(ms - spent),
                                        QS_SENDMESSAGE);
    // Passes on the handle's signal, a time-out and a failure alike; another round follows just
    // for a sent message.
    if (r != WAIT_OBJECT_0 + 1) return r;
  }
}

// The length comes from the BSTR's own prefix, so inner NULs survive. The pointer must therefore
// be a real BSTR, not a plain wide string. Null gives empty text.
std::u16string fromBstr(const wchar_t* b) {
  if (!b) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(b), SysStringLen(const_cast<BSTR>(b)));
}

// Takes over the BSTR and frees it after copying; the caller must not use it again. Null is fine
// for SysFreeString and gives empty text.
std::u16string takeBstr(BSTR b) {
  std::u16string s = fromBstr(b);
  SysFreeString(b);
  return s;
}

std::string traceText(const std::u16string& s) {
  // Cut before the conversion, so the limit counts UTF-16 units and not converted bytes.
  std::u16string cut = qvAutoTraceCut(s);
  return fw::narrow(fw::String(cut.begin(), cut.end()));
}

// Returns 0 when there is no window, the send fails or the time runs out, and nonzero when the
// window procedure has handled the message. The procedure's own answer is 0 for each code and is
// therefore not looked at.
LRESULT notifyOwner(HWND window, UINT code, DWORD ms) {
  if (!window) return 0;
  DWORD_PTR answer = 0;
  return SendMessageTimeoutW(window, WM_USER, code, 0, SMTO_NORMAL, ms, &answer);
}

}  // namespace

// ---- Notification windows ------------------------------------------------------

QvCNotifyWnd::QvCNotifyWnd(QvNotifyOwner* owner, HWND parent) : owner_(owner) {
  // Registered once per process, when the first window is made; later windows reuse the class.
  static const ATOM klass = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &QvCNotifyWnd::proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvCNotifyWnd";
    return RegisterClassW(&wc);
  }();
  (void)klass;
  // A main window that is gone (or none) leaves a message-only window.
  if (parent && !IsWindow(parent)) parent = nullptr;
  // The last argument hands this object to proc in WM_NCCREATE. A child window is destroyed along
  // with its parent, and the object then goes with it.
  hwnd_ = CreateWindowExW(0, L"QvCNotifyWnd", L"QVAutoNotify", parent ? WS_CHILD : 0, 0, 0, 0, 0,
                          parent ? parent : HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), this);
}

// The object must come from new, and the pointer is dead afterwards: destroying the window brings
// WM_NCDESTROY, where the object deletes itself, and without a window it is deleted directly.
// DestroyWindow works just on the thread that created the window.
void QvCNotifyWnd::destroy() {
  if (hwnd_)
    DestroyWindow(hwnd_);
  else
    delete this;
}

LRESULT CALLBACK QvCNotifyWnd::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  // Null for messages that arrive before WM_NCCREATE and after the object has gone, hence the
  // checks on it below.
  auto* self = reinterpret_cast<QvCNotifyWnd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_USER) {
    if (self && self->owner_) self->owner_->notify(static_cast<int>(wp));
    return 0;
  }
  if (msg == WM_NCDESTROY && self) {
    // Cleared before the delete so that nothing can reach the object through the window.
    // WM_NCDESTROY is the last message a window gets, which makes this the place to let go.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    delete self;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// ---- The application's automation members -------------------------------------

QvAutomationApp::QvAutomationApp() : objectReady_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

QvAutomationApp::~QvAutomationApp() {
  // Before the event is closed, as an automation thread still running may set it in offerObject.
  stop();
  if (objectReady_) CloseHandle(objectReady_);
}

QvAutomationApp& qvAutomation() {
  static QvAutomationApp app;
  return app;
}

// Has to be called before start, because the factory thread reads both names while it begins and
// registers the session's class from them.
void QvAutomationApp::setSessionClass(const std::wstring& progId, const std::wstring& classId) {
  progId_ = progId;
  classId_ = classId;
}

bool QvAutomationApp::start() {
  if (factory_) return true;
  // The stream exists before the factory thread, since offerObject refuses an object without it.
  // TRUE frees its memory with the last release.
  if (!stream_ && FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream_))) {
    stream_ = nullptr;
    return false;
  }
  factory_ = new QvCFactoryThread(this);
  if (!factory_->createThread(false)) {
    delete factory_;
    factory_ = nullptr;
    return false;
  }
  // The factories exist before anyone may attach to them.
  WaitForSingleObject(factory_->readyEvent(), exitWaitMs);
  return true;
}

// Returns how many threads did not end in time and leaves their ids in notEnded_. Each thread gets
// the full exitWaitMs, so three stuck automation threads and a stuck factory thread take four
// times that. The factory thread goes first, so that no new objects are asked for meanwhile.
int QvAutomationApp::stop() {
  int left = 0;
  notEnded_.clear();
  if (factory_) {
    factory_->postQuit();
    if (waitHandlingSent(factory_->handle(), exitWaitMs) == WAIT_OBJECT_0) {
      delete factory_;
    } else {
      ++left;  // still running: its object cannot go
      notEnded_.push_back(factory_->threadId());
    }
    factory_ = nullptr;
  }
  // The threads leave the list as they end: wait on copies of their handles.
  std::vector<std::pair<HANDLE, DWORD>> handles;
  {
    // An ending thread needs this lock to leave the list, and it leaves before its object can be
    // deleted, so the pointers stay valid in the loop. The waits come after the lock is let go, or
    // no thread could leave.
    std::lock_guard<std::mutex> hold(listLock_);
    for (QvCAutomationThread* t : threads_) {
      HANDLE h = nullptr;
      if (DuplicateHandle(GetCurrentProcess(), t->handle(), GetCurrentProcess(), &h, SYNCHRONIZE,
                          FALSE, 0))
        handles.emplace_back(h, t->threadId());
      t->postQuit();
    }
  }
  for (auto [h, id] : handles) {
    if (waitHandlingSent(h, exitWaitMs) != WAIT_OBJECT_0) {
      ++left;
      notEnded_.push_back(id);
    }
    CloseHandle(h);
  }
  // Released after the waits, because the ending threads marshal through it.
  if (stream_) {
    stream_->Release();
    stream_ = nullptr;
  }
  return left;
}

void QvAutomationApp::attach(QvCNotifyWnd* window) {
  // Without a started factory thread the window is not remembered, so attaching has to be done
  // again after start.
  if (factory_) factory_->attach(window);
}

void QvAutomationApp::addThread(QvCAutomationThread* t) {
  std::lock_guard<std::mutex> hold(listLock_);
  threads_.push_back(t);
}

void QvAutomationApp::removeThread(QvCAutomationThread* t) {
  std::lock_guard<std::mutex> hold(listLock_);
  for (auto it = threads_.begin(); it != threads_.end(); ++it)
    if (*it == t) {
      threads_.erase(it);
      break;
    }
}

std::size_t QvAutomationApp::threadCount() {
  std::lock_guard<std::mutex> hold(listLock_);
  return threads_.size();
}

std::vector<DWORD> QvAutomationApp::threadIds() {
  std::lock_guard<std::mutex> hold(listLock_);
  std::vector<DWORD> ids;
  for (QvCAutomationThread* t : threads_) ids.push_back(t->threadId());
  return ids;
}

// Must run before the request is sent, or the new thread's offer finds nobody expecting it and is
// refused. The reset clears a signal that an earlier offer left behind.
void QvAutomationApp::expectObject() {
  std::lock_guard<std::mutex> hold(handoverLock_);
  expecting_ = true;
  offered_ = false;
  ResetEvent(objectReady_);
}

bool QvAutomationApp::offerObject(IDispatch* disp) {
  std::lock_guard<std::mutex> hold(handoverLock_);
  // One object per request: a second offer would overwrite the marshalled data before it is taken.
  if (!expecting_ || offered_ || !stream_) return false;
  LARGE_INTEGER zero{};
  // Rewinding reuses the one stream for each handover; takeObject rewinds it again to read from
  // the same place.
  if (FAILED(stream_->Seek(zero, STREAM_SEEK_SET, nullptr))) return false;
  if (FAILED(CoMarshalInterface(stream_, IID_IDispatch, disp, MSHCTX_INPROC, nullptr,
                                MSHLFLAGS_NORMAL)))
    return false;
  offered_ = true;
  SetEvent(objectReady_);
  return true;
}

IDispatch* QvAutomationApp::takeObject(DWORD waitMs) {
  // No messages are dispatched meanwhile: a second client's creation would
  // enter inside this one's wait and share the one stream; it waits for
  // its turn in the factory thread's queue instead.
  WaitForSingleObject(objectReady_, waitMs);
  std::lock_guard<std::mutex> hold(handoverLock_);
  // Past this point a late object finds nobody expecting it.
  expecting_ = false;
  // The flag decides, not the result of the wait: an object offered between the time-out and the
  // lock is still taken. The caller owns the returned reference.
  if (!offered_) return nullptr;
  offered_ = false;
  LARGE_INTEGER zero{};
  IDispatch* disp = nullptr;
  if (FAILED(stream_->Seek(zero, STREAM_SEEK_SET, nullptr))) return nullptr;
  if (FAILED(CoUnmarshalInterface(stream_, IID_IDispatch, reinterpret_cast<void**>(&disp)))) {
    // The reference the marshal held goes with its data.
    stream_->Seek(zero, STREAM_SEEK_SET, nullptr);
    CoReleaseMarshalData(stream_);
    return nullptr;
  }
  return disp;
}

// ---- The automation server -----------------------------------------------------

namespace {
// The ids are repeated as plain numbers in getProperty, putProperty and callMethod, and those read
// or fill the VARIANT member that the type here names (lVal for VT_I4, bstrVal for VT_BSTR). A
// changed id or type has to be changed there too.
const fw::DispatchEntry kServerMap[] = {
    {L"Timeout", 1, fw::DispatchKind::kProperty, VT_I4, {}},
    {L"Error", 2, fw::DispatchKind::kProperty, VT_I4, {}},
    {L"ReturnValue", 3, fw::DispatchKind::kProperty, VT_BSTR, {}},
    {L"ReturnCall", 4, fw::DispatchKind::kProperty, VT_BSTR, {}},
    {L"FunctionCall", 5, fw::DispatchKind::kProperty, VT_BSTR, {}},
    {L"Binary", 6, fw::DispatchKind::kProperty, VT_BOOL, {}},
    {L"Quit", 7, fw::DispatchKind::kMethod, VT_EMPTY, {}},
    {L"ParseExecFunction", 8, fw::DispatchKind::kMethod, VT_I4, {VT_BSTR, VT_BSTR}},
};
}  // namespace

QvCOleAutomationServer::QvCOleAutomationServer(QvCAutomationThread* owner)
    : callEvent_(owner ? owner->callEvent() : nullptr), owner_(owner) {
  // The dual interface is a member with its own method table and no reference count; it reaches
  // the server through this pointer.
  dual_.self = this;
}

QvCOleAutomationServer::~QvCOleAutomationServer() = default;

void QvCOleAutomationServer::setBridge(QvAutoBridge* bridge, QvCNotifyWnd* window) {
  // Bridge object and window change together under the lock, so a call cannot pair one bridge
  // object with another's window.
  std::lock_guard<std::mutex> hold(bridgeLock_);
  bridge_ = bridge;
  window_ = window;
}

bool QvCOleAutomationServer::hasBridge() {
  std::lock_guard<std::mutex> hold(bridgeLock_);
  return bridge_ != nullptr;
}

void QvCOleAutomationServer::putTimeout(std::int32_t seconds) {
  timeout_ = qvAutoTimeoutFromSeconds(seconds);
}

std::int32_t QvCOleAutomationServer::getTimeout() const { return qvAutoTimeoutToSeconds(timeout_); }

std::int32_t QvCOleAutomationServer::getError() {
  // Held while the bridge object answers, here and in the getters below, so setBridge cannot
  // replace it halfway.
  std::lock_guard<std::mutex> hold(bridgeLock_);
  return bridge_ ? bridge_->error() : kQvAutoFatal;
}

BSTR QvCOleAutomationServer::getReturnValue() {
  std::lock_guard<std::mutex> hold(bridgeLock_);
  // The caller owns the string. Without a bridge object it gets an empty one, not null.
  return bridge_ ? bridge_->getReturnString() : SysAllocString(L"");
}

BSTR QvCOleAutomationServer::getReturnCall() {
  std::lock_guard<std::mutex> hold(bridgeLock_);
  return bridge_ ? bridge_->getReturnCall() : SysAllocString(L"");
}

BSTR QvCOleAutomationServer::getFunctionCall() {
  std::lock_guard<std::mutex> hold(bridgeLock_);
  return bridge_ ? bridge_->getFunctionCall() : SysAllocString(L"");
}

bool QvCOleAutomationServer::getBinary() {
  std::lock_guard<std::mutex> hold(bridgeLock_);
  return bridge_ && bridge_->binaryMode();
}

void QvCOleAutomationServer::putBinary(bool on) {
  std::lock_guard<std::mutex> hold(bridgeLock_);
  if (bridge_) bridge_->setBinaryMode(on);
}

DWORD QvCOleAutomationServer::waitForCall() {
  if (!callEvent_) return WAIT_TIMEOUT;
  // Each negative time-out waits without limit, not just kQvAutoUnlimited: a put of -5 is stored
  // as -5000 and ends up here as INFINITE.
  return waitDispatching(callEvent_, timeout_ < 0 ? INFINITE : static_cast<DWORD>(timeout_));
}

std::int32_t QvCOleAutomationServer::parseExecFunction(const wchar_t* dllName,
                                                        const wchar_t* call) {
  return parseExecFunction(fromBstr(dllName), fromBstr(call));
}

// Returns the bridge object's error code, kQvAutoTimedOut when no signal came in time, or
// kQvAutoFatal when there was no bridge object or window to ask or it went during the call.
std::int32_t QvCOleAutomationServer::parseExecFunction(const std::u16string& library,
                                                        const std::u16string& text) {
  QvAutomationApp* app = owner_ ? owner_->app() : nullptr;
  const bool traceOn = app && app->traceOn;
  const std::string libraryText = traceOn ? traceText(library) : std::string();
  if (traceOn) DsTrace("%s", qvAutoTraceCallLine(libraryText, traceText(text)).c_str());
  std::int32_t result = kQvAutoFatal;
  HWND window = nullptr;
  {
    // Held just while the texts are stored. The send and the wait below run without it, as they
    // can last long and the result is read under the same non-recursive lock.
    std::lock_guard<std::mutex> hold(bridgeLock_);
    if (bridge_) {
      bridge_->setDllName(reinterpret_cast<const wchar_t*>(library.c_str()));
      bridge_->setFunctionCall(reinterpret_cast<const wchar_t*>(text.c_str()));
      window = window_ ? window_->hwnd() : nullptr;
    }
  }
  if (!window) {
    if (traceOn) {
      DsTrace("%s", kQvAutoTraceNoBridge);
      DsTrace("%s", qvAutoTraceReturnLine(libraryText, "", result).c_str());
    }
    return result;
  }
  // A call that timed out may be signalled later, and that leftover would end this wait at once
  // with an old result. The reset has to precede the send, since the answer can come while the
  // send is still running.
  if (callEvent_) ResetEvent(callEvent_);
  if (app) app->enterCall();
  const DWORD sendMs = app ? app->sendWaitMs : 30000;
  // From here on there is no early return, so enterCall is matched by leaveCall on each path.
  bool gone = notifyOwner(window, kQvNotifyCall, sendMs) == 0;
  if (!gone) {
    if (waitForCall() != WAIT_OBJECT_0) {
      result = kQvAutoTimedOut;
    } else {
      // The event alone proves nothing: bridgeDestroyed sets it too, to wake this wait, so the
      // bridge object is looked up again.
      std::lock_guard<std::mutex> hold(bridgeLock_);
      if (bridge_)
        result = bridge_->error();
      else
        gone = true;
    }
  }
  if (gone) {
    // The bridge object went during the call (or its window no longer
    // takes requests): the outside references go with it.
    if (traceOn) DsTrace("%s", kQvAutoTraceBridgeGone);
    result = kQvAutoFatal;
    externalDisconnect();
  }
  if (app) app->leaveCall();
  if (traceOn)
    DsTrace("%s",
            qvAutoTraceReturnLine(libraryText, traceText(takeBstr(getReturnCall())), result).c_str());
  return result;
}

// A nonzero result gives an empty string and leaves ARGS as they were. On 0 the return call is
// written back into ARGS first, then the return value is handed out. ARGS may be null.
BSTR QvCOleAutomationServer::callFunction(const wchar_t* dllName, const wchar_t* functionName,
                                          SAFEARRAY* args) {
  const std::u16string call = QvAutoCallText(fromBstr(functionName), args);
  const std::int32_t r = parseExecFunction(fromBstr(dllName), call);
  if (r != 0) return SysAllocString(L"");
  if (args) QvAutoApplyReturnCall(takeBstr(getReturnCall()), args);
  return getReturnValue();
}

const fw::DispatchEntry* QvCOleAutomationServer::dispatchMap(std::size_t* count) const {
  *count = sizeof kServerMap / sizeof kServerMap[0];
  return kServerMap;
}

HRESULT QvCOleAutomationServer::getProperty(DISPID id, VARIANT* result) {
  switch (id) {
    case 1:
      result->vt = VT_I4;
      result->lVal = getTimeout();
      return S_OK;
    case 2:
      result->vt = VT_I4;
      result->lVal = getError();
      return S_OK;
    case 3:
    case 4:
    case 5:
      // The new string belongs to the VARIANT, and clearing that frees it.
      result->vt = VT_BSTR;
      result->bstrVal = id == 3 ? getReturnValue() : id == 4 ? getReturnCall() : getFunctionCall();
      return S_OK;
    case 6:
      result->vt = VT_BOOL;
      result->boolVal = getBinary() ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT QvCOleAutomationServer::putProperty(DISPID id, const VARIANT& value) {
  if (id == 1) putTimeout(value.lVal);
  // VARIANT_TRUE is -1, not 1, so the test is against VARIANT_FALSE.
  if (id == 6) putBinary(value.boolVal != VARIANT_FALSE);
  // The read-only properties ignore a put.
  return S_OK;
}

HRESULT QvCOleAutomationServer::callMethod(DISPID id, VARIANT* args, unsigned, VARIANT* result) {
  if (id == 7) {
    quit();
    return S_OK;
  }
  if (id == 8) {
    result->vt = VT_I4;
    // The arguments are used in declared order, library first, not in the reversed order of
    // DISPPARAMS.
    result->lVal = parseExecFunction(args[0].bstrVal, args[1].bstrVal);
    return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

void* QvCOleAutomationServer::findInterface(REFIID iid) {
  // The dual interface is a separate member, so its address differs from the dispatch pointer
  // below. No reference is added here.
  if (IsEqualIID(iid, kQvIidDual)) return static_cast<IDualQvCOleAutomationServer*>(&dual_);
  if (IsEqualIID(iid, kQvIidDispatch)) return static_cast<IDispatch*>(this);
  return nullptr;
}

void QvCOleAutomationServer::onFinalRelease() {
  HWND window = nullptr;
  {
    std::lock_guard<std::mutex> hold(bridgeLock_);
    // The handle is copied out and the lock let go before the send, because the window's owner may
    // need the server's lock while it handles the message.
    window = window_ ? window_->hwnd() : nullptr;
  }
  QvAutomationApp* app = owner_ ? owner_->app() : nullptr;
  notifyOwner(window, kQvNotifyReleased, app ? app->sendWaitMs : 30000);
  // The thread must drop its pointer before the delete, or exitInstance would add a reference to
  // an object that is gone.
  if (owner_) owner_->forgetServer();
  delete this;
}

// The dual interface: the unknown and dispatch slots are the object's own.
STDMETHODIMP QvCOleAutomationServer::Dual::QueryInterface(REFIID iid, void** out) {
  return self->QueryInterface(iid, out);
}
// Both interfaces share the server's one count, so holding either keeps the whole object alive.
STDMETHODIMP_(ULONG) QvCOleAutomationServer::Dual::AddRef() { return self->AddRef(); }
STDMETHODIMP_(ULONG) QvCOleAutomationServer::Dual::Release() { return self->Release(); }
STDMETHODIMP QvCOleAutomationServer::Dual::GetTypeInfoCount(UINT* count) {
  return self->GetTypeInfoCount(count);
}
STDMETHODIMP QvCOleAutomationServer::Dual::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) {
  return self->GetTypeInfo(index, lcid, out);
}
STDMETHODIMP QvCOleAutomationServer::Dual::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count,
                                                         LCID lcid, DISPID* ids) {
  return self->GetIDsOfNames(iid, names, count, lcid, ids);
}
STDMETHODIMP QvCOleAutomationServer::Dual::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags,
                                                  DISPPARAMS* params, VARIANT* result,
                                                  EXCEPINFO* info, UINT* argError) {
  return self->Invoke(id, iid, lcid, flags, params, result, info, argError);
}
STDMETHODIMP QvCOleAutomationServer::Dual::put_Timeout(LONG seconds) {
  self->putTimeout(seconds);
  return S_OK;
}
STDMETHODIMP QvCOleAutomationServer::Dual::get_Timeout(LONG* seconds) {
  if (!seconds) return E_POINTER;
  *seconds = self->getTimeout();
  return S_OK;
}
// The read-only properties refuse a put here, while the same put through Invoke reaches
// putProperty, which ignores it and returns S_OK.
STDMETHODIMP QvCOleAutomationServer::Dual::put_Error(LONG) { return E_NOTIMPL; }
STDMETHODIMP QvCOleAutomationServer::Dual::get_Error(LONG* value) {
  if (!value) return E_POINTER;
  *value = self->getError();
  return S_OK;
}
STDMETHODIMP QvCOleAutomationServer::Dual::put_ReturnValue(BSTR) { return E_NOTIMPL; }
STDMETHODIMP QvCOleAutomationServer::Dual::get_ReturnValue(BSTR* value) {
  if (!value) return E_POINTER;
  *value = self->getReturnValue();
  return S_OK;
}
STDMETHODIMP QvCOleAutomationServer::Dual::put_ReturnCall(BSTR) { return E_NOTIMPL; }
STDMETHODIMP QvCOleAutomationServer::Dual::get_ReturnCall(BSTR* value) {
  if (!value) return E_POINTER;
  *value = self->getReturnCall();
  return S_OK;
}
STDMETHODIMP QvCOleAutomationServer::Dual::put_FunctionCall(BSTR) { return E_NOTIMPL; }
STDMETHODIMP QvCOleAutomationServer::Dual::get_FunctionCall(BSTR* value) {
  if (!value) return E_POINTER;
  *value = self->getFunctionCall();
  return S_OK;
}
STDMETHODIMP QvCOleAutomationServer::Dual::put_Binary(unsigned char value) {
  // Each nonzero byte counts as on; get_Binary gives back 1.
  self->putBinary(value != 0);
  return S_OK;
}
STDMETHODIMP QvCOleAutomationServer::Dual::get_Binary(unsigned char* value) {
  if (!value) return E_POINTER;
  *value = self->getBinary() ? 1 : 0;
  return S_OK;
}
STDMETHODIMP QvCOleAutomationServer::Dual::Quit() {
  self->quit();
  return S_OK;
}
STDMETHODIMP QvCOleAutomationServer::Dual::ParseExecFunction(BSTR dllName, BSTR callText,
                                                             LONG* result) {
  // Checked first: without a place for the result the call is not made at all.
  if (!result) return E_POINTER;
  *result = self->parseExecFunction(dllName, callText);
  return S_OK;
}
// Both the pointer to the array and the array itself may be null; either way the function is
// called without arguments.
STDMETHODIMP QvCOleAutomationServer::Dual::CallFunction(BSTR dllName, BSTR functionName,
                                                        SAFEARRAY** arguments, BSTR* result) {
  if (!result) return E_POINTER;
  *result = self->callFunction(dllName, functionName, arguments ? *arguments : nullptr);
  return S_OK;
}

// ---- Class factories and the factory thread ------------------------------------

QvCOleObjectFactory::QvCOleObjectFactory(QvAutomationApp* app, const CLSID& clsid,
                                         const fw::String& progId)
    : fw::OleObjectFactory(clsid, progId),
      app_(app),
      attachEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

QvCOleObjectFactory::~QvCOleObjectFactory() {
  if (attachEvent_) CloseHandle(attachEvent_);
}

// Runs on another thread than onCreateObject. The window's handle is stored before the event is
// set, so a creation woken by the event finds it.
void QvCOleObjectFactory::attach(QvCNotifyWnd* window) {
  window_.store(window);
  hwnd_.store(window ? window->hwnd() : nullptr);
  if (attachEvent_) SetEvent(attachEvent_);
}

// Returns null when no window is attached in time, the request is not taken or no object arrives.
// With nothing attached the waits add up: creationWaitMs for the window, sendWaitMs for the
// request and creationWaitMs again for the object.
fw::AutomationTarget* QvCOleObjectFactory::onCreateObject() {
  // As in takeObject, the wait dispatches nothing: one creation at a time.
  if (!hwnd_.load() && attachEvent_) WaitForSingleObject(attachEvent_, app_->creationWaitMs);
  HWND window = hwnd_.load();
  // The window may have been destroyed since it was attached.
  if (!window || !IsWindow(window)) return nullptr;
  // Comes before the request, as the new thread can offer its object before the send returns.
  app_->expectObject();
  // On the GUI thread the class-factory object reports the request to the
  // server, which creates a bridge object and with it an automation thread.
  if (!notifyOwner(window, kQvNotifyRequestObject, app_->sendWaitMs)) {
    app_->takeObject(0);
    return nullptr;
  }
  IDispatch* disp = app_->takeObject(app_->creationWaitMs);
  if (!disp) return nullptr;
  auto* hook = new QvCObjectHook;
  hook->setInterface(disp);
  // setInterface took its own reference, so the one from takeObject is given back and the hook
  // alone keeps the server alive.
  disp->Release();
  return hook;
}

QvCFactoryThread::~QvCFactoryThread() {
  if (ready_) CloseHandle(ready_);
}

bool QvCFactoryThread::initInstance() {
  // Makes this thread a single-threaded apartment; registering, creating and revoking all belong
  // to it.
  OleInitialize(nullptr);
  CLSID clsid;
  // No session factory without a ProgID or with a class id that is not valid CLSID text; the
  // application's factory below does not depend on it.
  if (!app_->sessionProgId().empty() &&
      SUCCEEDED(CLSIDFromString(app_->sessionClassId().c_str(), &clsid))) {
    session_ = std::make_unique<QvCOleObjectFactory>(app_, clsid, app_->sessionProgId());
    session_->registerClass();
  }
  // A session whose class is Tolm.Application itself serves it already.
  if (app_->automationMode() && !(session_ && IsEqualCLSID(session_->clsid(), kQvClsidApplication))) {
    application_ =
        std::make_unique<QvCOleObjectFactory>(app_, kQvClsidApplication, L"Tolm.Application");
    application_->registerClass();
  }
  // Set after the registrations and also when there was nothing to register, since start waits for
  // it.
  SetEvent(ready_);
  return true;
}

int QvCFactoryThread::exitInstance() {
  // Revoking comes first so that no client reaches a factory about to be deleted; COM is closed
  // after both are gone.
  for (auto* f : {session_.get(), application_.get()})
    if (f) f->revoke();
  session_.reset();
  application_.reset();
  OleUninitialize();
  return fw::UiThread::exitInstance();
}

void QvCFactoryThread::attach(QvCNotifyWnd* window) {
  for (auto* f : {session_.get(), application_.get()})
    if (f) f->attach(window);
}

bool QvCFactoryThread::sessionRegistered() const { return session_ && session_->isRegistered(); }
bool QvCFactoryThread::applicationRegistered() const {
  // The session's factory stands in for the application's when both have the same class, so its
  // state is the answer.
  if (session_ && IsEqualCLSID(session_->clsid(), kQvClsidApplication)) return sessionRegistered();
  return application_ && application_->isRegistered();
}

// ---- Automation threads ---------------------------------------------------------

QvCAutomationThread::QvCAutomationThread(QvAutomationApp* app, QvAutoBridge* bridge,
                                         QvCNotifyWnd* window)
    : app_(app), bridge_(bridge), window_(window),
      callEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

QvCAutomationThread::~QvCAutomationThread() {
  if (callEvent_) CloseHandle(callEvent_);
}

bool QvCAutomationThread::initInstance() {
  // The server is created on this thread so that it lives in this apartment and its calls run
  // here.
  OleInitialize(nullptr);
  auto* server = new QvCOleAutomationServer(this);
  {
    // With the same lock in bridgeDestroyed, either that finds the server and clears it, or it
    // came first and the server gets the null left in bridge_. lock_ is taken before the server's
    // own lock in both places; keep that order.
    std::lock_guard<std::mutex> hold(lock_);
    server_ = server;
    server->setBridge(bridge_, window_);
  }
  // Nobody waiting takes it: the own reference below is the last, and the
  // bridge object hears of the release.
  app_->offerObject(static_cast<IDispatch*>(server));
  server->Release();
  return true;
}

int QvCAutomationThread::exitInstance() {
  // What outside clients still hold is cut off first; the server object's
  // final release then runs here, before the apartment ends.
  QvCOleAutomationServer* server = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    server = server_;
    // The extra reference keeps the server alive through externalDisconnect, which may drop the
    // last outside one. The release follows outside the lock, because the final release calls
    // forgetServer, which takes it again.
    if (server) server->AddRef();
  }
  if (server) {
    server->externalDisconnect();
    server->Release();
  }
  OleUninitialize();
  const int code = fw::UiThread::exitInstance();
  // Off the list before the object can be deleted, so stop and threadIds never meet a dead
  // pointer.
  app_->removeThread(this);
  bool last = false;
  {
    // The thread's end and bridgeDestroyed each set their own flag and read the other's under this
    // lock. Whichever comes second sees both set and deletes the object, so it is deleted once in
    // either order.
    std::lock_guard<std::mutex> hold(lock_);
    ended_ = true;
    last = bridgeGone_;
  }
  if (last) delete this;
  return code;
}

// The caller must not use the pointer afterwards, as the object may be deleted here or soon after
// by its own thread.
void QvCAutomationThread::bridgeDestroyed() {
  bool last = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (server_) server_->clearBridge();
    bridge_ = nullptr;
    window_ = nullptr;
    bridgeGone_ = true;
    last = ended_;
  }
  if (last) {
    delete this;
    return;
  }
  // Wakes a call still waiting in parseExecFunction, which then finds no bridge object and returns
  // kQvAutoFatal instead of waiting out its time.
  signalCall();
  postQuit();
}

void QvCAutomationThread::signalCall() {
  if (callEvent_) SetEvent(callEvent_);
}

// Must not be called with lock_ held by the same thread, as the mutex is not recursive.
void QvCAutomationThread::forgetServer() {
  std::lock_guard<std::mutex> hold(lock_);
  server_ = nullptr;
}

QvCAutomationThread* QvStartAutomationThread(QvAutomationApp* app, QvAutoBridge* bridge,
                                             QvCNotifyWnd* window) {
  auto* t = new QvCAutomationThread(app, bridge, window);
  // The thread is held back until resume, so it is on the list before it runs. Started at once, it
  // could end and leave the list before being added, and a dead entry would stay there.
  if (!t->createThread(true)) {
    delete t;
    return nullptr;
  }
  app->addThread(t);
  t->resume();
  return t;
}

// ---- The factory's hook -------------------------------------------------------

QvCObjectHook::~QvCObjectHook() {
  if (held_) held_->Release();
}

void QvCObjectHook::setInterface(IDispatch* disp) {
  // Added before the old one is released, so setting the same pointer again cannot drop its last
  // reference. Null just lets go of the held one.
  if (disp) disp->AddRef();
  if (held_) held_->Release();
  held_ = disp;
}

IUnknown* QvCObjectHook::interfaceHook(REFIID iid) {
  if (!held_) return nullptr;
  // IUnknown is among them so that a client gets the server's own identity and not the hook's.
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch) &&
      !IsEqualIID(iid, kQvIidDispatch) && !IsEqualIID(iid, kQvIidDual))
    return nullptr;
  IUnknown* p = nullptr;
  if (FAILED(held_->QueryInterface(iid, reinterpret_cast<void**>(&p)))) return nullptr;
  // Typed as IUnknown but really the interface asked for, and it carries the reference
  // QueryInterface added.
  return p;
}
