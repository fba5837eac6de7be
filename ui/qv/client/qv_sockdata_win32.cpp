// The socket transport of the server connection.
#include "qv_sockdata.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "al_envpath.h"
#include "al_log.h"
#include "al_stream.h"
#include "ds_connect.h"
#include "nw_iotable.h"
#include "nw_ipc.h"
#include "nw_sock.h"
#include "qv_startup.h"
#include "qv_text.h"

namespace {

// Carries the byte stream between the client and its server over a Windows socket, with an unshown
// window that receives the socket's events. A read event first hands over what the stream already
// holds, then queues the waiting bytes and feeds the stream from that queue. Writes go straight to
// the socket until it refuses, and the rest waits for a write event. One record at most is
// current; the stream hooks find it by socket number and otherwise use the plain transfers. A
// receive can open a modal timeout box whose message loop runs event handlers inside the read.
// Winsock must be started before a record is made.
constexpr const char kSource[] = "sockdata";
constexpr const char kCtor[] =
    "SocketData::SocketData(const char * , STREAM * , WS_CALLBACK , long )";

// Defaults that do nothing keep each member of g_hooks callable, so the code below calls hooks
// without a null test.
bool noQuit() { return false; }
void noRaise() {}
bool noTracing() { return false; }
void noTrace(const char*) {}
QvSocketAppHooks g_hooks{noQuit, noRaise, noTracing, noTrace};
const wchar_t* g_appName = L"QV";

SocketData* g_current = nullptr;
// True from just before the timeout box opens until it has closed. The box dispatches messages in
// between, so the event handlers test this flag to learn that a recv is still on the stack.
bool g_timeoutBox = false;
bool g_classRegistered = false;
// Stays set after the thread has ended; the handle is closed when a later suspend query finds the
// thread finished.
HANDLE g_suspendThread = nullptr;

// The environment is read on the first call only, so a later change of QV_MAX_RETRIES does not
// alter the budget.
int retryBudget() {
  static const int budget = qvRetryBudget(al_getenv("QV_MAX_RETRIES"));
  return budget;
}

// The format must take the time stamp first, as a string, and one integer after it when bytes is
// zero or more. The default of -1 selects the form without a count, so a count of 0 is still
// printed.
void traceEvent(const char* format, long bytes = -1) {
  if (!g_hooks.socketTracing()) return;
  SYSTEMTIME t;
  GetLocalTime(&t);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", t.wHour, t.wMinute, t.wSecond,
                t.wMilliseconds);
  char line[256];
  if (bytes >= 0)
    std::snprintf(line, sizeof line, format, stamp, bytes);
  else
    std::snprintf(line, sizeof line, format, stamp);
  g_hooks.trace(line);
}

DWORD WINAPI suspendBoxThread(void*) {
  const char* text = qvText(kQvStrSuspendCancelled);
  wchar_t wide[128];
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 128);
  MessageBoxW(nullptr, wide, g_appName, MB_OK | MB_SYSTEMMODAL | MB_ICONASTERISK);
  return 0;
}

// The timeout box: its own window, known from its creation, and the socket
// whose data closes it. Another box of the program, whatever its title, is
// never touched.
HWND g_timeoutWindow = nullptr;
SOCKET g_timeoutSocket = INVALID_SOCKET;
HHOOK g_timeoutHook = nullptr;
// Replaces the pause between late retries in recv; null selects QvWaitRetryInterval.
void (*g_retryWait)() = nullptr;

// The first top-level window made on this thread while the box comes up is
// the box.
LRESULT CALLBACK noteTimeoutBox(int code, WPARAM wParam, LPARAM lParam) {
  // Only the first match counts: once the handle is set, windows created later are passed over.
  // The WS_CHILD test below keeps controls from being taken for the box.
  if (code == HCBT_CREATEWND && !g_timeoutWindow) {
    const auto* create = reinterpret_cast<CBT_CREATEWNDW*>(lParam);
    if (create && create->lpcs && !(create->lpcs->style & WS_CHILD))
      g_timeoutWindow = reinterpret_cast<HWND>(wParam);
  }
  return CallNextHookEx(g_timeoutHook, code, wParam, lParam);
}

// Ends the timeout box with Retry.
void endTimeoutBox() {
  // Posted rather than sent, so the current handler returns before the box acts on it. The command
  // makes MessageBoxW return IDRETRY, just as a click would.
  if (g_timeoutWindow && IsWindow(g_timeoutWindow))
    PostMessageW(g_timeoutWindow, WM_COMMAND, IDRETRY, 0);
}

bool dataWaiting(SOCKET s) {
  // MSG_PEEK leaves the byte in the socket for the read that follows. A closed connection gives 0
  // and an error gives SOCKET_ERROR, so neither counts as data.
  char byte;
  return s != INVALID_SOCKET && ::recv(s, &byte, 1, MSG_PEEK) == 1;
}

// While the box is up: data that arrives ends it (the transport's read
// events are off while it reads).
void CALLBACK pollTimeoutBox(HWND, UINT, UINT_PTR, DWORD) {
  if (dataWaiting(g_timeoutSocket)) endTimeoutBox();
}

}  // namespace

// A null member restores its default, so a partly filled structure is accepted and can also undo
// earlier hooks.
void qvSetSocketAppHooks(const QvSocketAppHooks& hooks) {
  g_hooks.quitting = hooks.quitting ? hooks.quitting : noQuit;
  g_hooks.raiseMessageWindow = hooks.raiseMessageWindow ? hooks.raiseMessageWindow : noRaise;
  g_hooks.socketTracing = hooks.socketTracing ? hooks.socketTracing : noTracing;
  g_hooks.trace = hooks.trace ? hooks.trace : noTrace;
}

// Keeps the pointer and does not copy the text, so the string must stay valid as long as boxes may
// be shown.
void qvSetSocketAppName(const wchar_t* name) { g_appName = name ? name : L"QV"; }

bool qvTimeoutBoxOpen() { return g_timeoutBox; }
// Can still be null while the box is open, until the hook has seen the window being created.
HWND qvTimeoutBoxWindow() { return g_timeoutBox ? g_timeoutWindow : nullptr; }
void qvSetRetryWait(void (*wait)()) { g_retryWait = wait; }

// True when no notice was started or its thread ended within ms; a timeout or a failed wait gives
// false. The handle stays open here.
bool qvWaitSuspendBox(DWORD ms) {
  return !g_suspendThread || WaitForSingleObject(g_suspendThread, ms) == WAIT_OBJECT_0;
}

// Gives -1 for a null stream, a missing channel, a handle not above zero or a channel not marked
// as a socket. Cast to SOCKET, that value equals INVALID_SOCKET, and findForStream compares
// against it too.
std::intptr_t qvStreamSocket(STREAM* stream) {
  IpcChannel* c = stream ? ipc_stream_channel(stream) : nullptr;
  if (!c || c->in_handle <= 0 || !(c->flags & IPC_SOCKET)) return -1;
  return c->in_handle;
}

// ---- Retries and the system -----------------------------------------------------------------

int QvGetMaxRetries() { return qvMaxRetriesValue(al_getenv("QV_MAX_RETRIES")); }

// The tick counter decides, not Sleep: if Sleep returns before 50 ms have passed on the counter,
// the loop sleeps again.
void QvWaitRetryInterval() {
  const ULONGLONG start = GetTickCount64();
  while (GetTickCount64() - start < 50) Sleep(50);
}

EXECUTION_STATE QvSetThreadExecutionState(EXECUTION_STATE flags) {
  using Fn = EXECUTION_STATE(WINAPI*)(EXECUTION_STATE);
  // Looked up once and kept. Without the entry point each call returns 0, which is also the system
  // function's answer on failure.
  static Fn fn = [] {
    HMODULE k = GetModuleHandleW(L"KERNEL32");
    return k ? reinterpret_cast<Fn>(
                   reinterpret_cast<void*>(GetProcAddress(k, "SetThreadExecutionState")))
             : nullptr;
  }();
  return fn ? fn(flags) : 0;
}

// Returns 0, or -2 when Winsock does not start. ES_CONTINUOUS keeps the request to stay awake in
// force until QvSocketsCleanup clears it; the request belongs to the calling thread, so both calls
// belong on the same thread.
int QvSocketsStartup() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return -2;
  QvSetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
  return 0;
}

// The record goes first because its destructor still calls WSAAsyncSelect, which needs Winsock
// running.
int QvSocketsCleanup() {
  SocketData::deleteCurrent();
  if (WSACleanup() != 0) return -1;
  QvSetThreadExecutionState(ES_CONTINUOUS);
  return 0;
}

// ---- Sources and sinks on the socket ---------------------------------------------------------

int SocketReader::take(const char* bytes, int count) {
  // May take fewer bytes than count, or none, because send stops at the first refusal.
  return SocketData::send(socket_, bytes, count);
}

// Answers 0 or 1 however much is waiting. As put loops until it has the full count, a request for
// the reported amount can be met by data already there. A failed query counts as nothing waiting.
int SocketWriter::amount() {
  u_long waiting = 0;
  if (ioctlsocket(socket_, FIONREAD, &waiting) != 0) {
    log_mesg(kSource, __LINE__, "SocketWriter::amount()", 2, "error=%d", WSAGetLastError());
    return 0;
  }
  return waiting > 0 ? 1 : 0;
}

// Loops because recv may deliver less than was asked. An error or a closed connection gives -1
// even if some bytes had already been stored.
int SocketWriter::put(char* buffer, int count) {
  int got = 0;
  while (got < count) {
    const int n = SocketData::recv(socket_, buffer + got, count - got);
    if (n <= 0) return -1;
    got += n;
  }
  return got;
}

// ---- Plain transfers -----------------------------------------------------------------------

int SocketData::recv(SOCKET s, char* buffer, int size) {
  if (size == 0) return 0;
  // One call moves at most 4096 bytes; a caller that needs more must loop, as SocketWriter::put
  // does.
  if (size > 4096) size = 4096;
  const int budget = retryBudget();
  int left = budget;
  int retries = 0;
  int result = -1;
  int error = 0;
  for (;;) {
    if (left <= 0) {
      // The flag and the socket are set before the box opens, since its message loop may run
      // onRead or the poll timer straight away.
      g_timeoutBox = true;
      g_timeoutWindow = nullptr;
      g_timeoutSocket = s;
      wchar_t text[64];
      MultiByteToWideChar(CP_ACP, 0, qvText(kQvStrTimeout), -1, text, 64);
      g_timeoutHook = SetWindowsHookExW(WH_CBT, noteTimeoutBox, nullptr, GetCurrentThreadId());
      // A timer without a window gets its id from the system, so KillTimer needs the value
      // returned here.
      const UINT_PTR poll = SetTimer(nullptr, 0, 100, pollTimeoutBox);
      const int answer = MessageBoxW(nullptr, text, g_appName, MB_RETRYCANCEL | MB_ICONWARNING);
      if (poll) KillTimer(nullptr, poll);
      if (g_timeoutHook) UnhookWindowsHookEx(g_timeoutHook);
      g_timeoutHook = nullptr;
      g_timeoutWindow = nullptr;
      g_timeoutSocket = INVALID_SOCKET;
      g_timeoutBox = false;
      // Cancel leaves with -1, and so does a box that could not be shown, as its answer is 0.
      // Retry restores the full budget and starts again with tries that do not pause.
      if (answer != IDRETRY) break;
      left = budget;
      retries = 0;
      continue;
    }
    result = ::recv(s, buffer, size, 0);
    // A result of 0 means that the peer closed the connection; it is passed on at once and not
    // retried.
    if (result >= 0) return result;
    error = WSAGetLastError();
    // A bad buffer address never heals by retrying: it fails at once.
    if (error != WSAEWOULDBLOCK) break;
    // With the default budget of 1600, failures 1 to 1001 are retried without a pause and the
    // other 599 wait at least 50 ms each, so the box appears after about 30 seconds.
    if (retries > 1000) {
      if (g_retryWait)
        g_retryWait();
      else
        QvWaitRetryInterval();
    }
    ++retries;
    --left;
  }
  log_mesg(kSource, __LINE__, "SocketData::recv(SOCKET , char * , int )", 3,
           "::recv(%d, 0x%x, %d) returned %d, retries=%d, errno=%d", static_cast<int>(s),
           static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(buffer)), size, result, retries,
           error);
  return -1;
}

// Returns how many bytes the socket took, from 0 to length, and never a negative value for an
// error. It does not wait for room: writeOutput queues the remainder.
int SocketData::send(SOCKET s, const char* data, int length) {
  int sent = 0;
  while (sent < length) {
    const int piece = length - sent < 1024 ? length - sent : 1024;
    const int n = ::send(s, data + sent, piece, 0);
    if (n == SOCKET_ERROR) {
      const int error = WSAGetLastError();
      // A full send buffer is normal on a non-blocking socket, so it ends the loop without a log
      // entry.
      if (error != WSAEWOULDBLOCK)
        log_mesg(kSource, __LINE__, "SocketData::send(SOCKET , const char * , int )", 1,
                 "::send(%d, 0x%x, %d) returned %d, error=%d", static_cast<int>(s),
                 static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(data)), length, n, error);
      break;
    }
    sent += n;
  }
  if (sent < length && g_hooks.socketTracing()) {
    // The byte count is printed first; the doubled percent sign leaves a plain "%s" in the result,
    // which traceEvent then fills with the time.
    char format[128];
    std::snprintf(format, sizeof format,
                  "%%s - SocketData::send(SOCKET, const char *, int), %d bytes could not be "
                  "written\n",
                  length - sent);
    traceEvent(format);
  }
  return sent;
}

// ---- The record ----------------------------------------------------------------------------

SocketData::SocketData(const char* serverName, STREAM* stream, WS_CALLBACK callback,
                       void* clientData, QvLostProc lost)
    : stream_(stream),
      socket_(static_cast<SOCKET>(qvStreamSocket(stream))),
      reader_(socket_),
      writer_(socket_),
      callback_(callback),
      clientData_(clientData),
      lost_(lost) {
  // A failure here or below sets destroyed_ and returns. The create method tests that flag, and
  // the destructor then skips the callback and the window.
  if (!g_classRegistered) {
    if (!registerWindowClass()) {
      log_mesg(kSource, __LINE__, kCtor, 2, "failed to register window class");
      destroyed_ = 1;
      return;
    }
    g_classRegistered = true;
  }
  // Any program can read a window's title: the name without its password.
  const std::string shown = DsServerNameForDisplay(serverName);
  wchar_t title[256];
  std::swprintf(title, 256, L"%hs (fd = %d)", shown.c_str(), static_cast<int>(socket_));
  window_ = CreateWindowExW(0, L"SocketProc", title, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  if (!window_) {
    log_mesg(kSource, __LINE__, kCtor, 2, "CreateWindow failed with error %d",
             static_cast<int>(GetLastError()));
    destroyed_ = 1;
    return;
  }
  // Must come before WSAAsyncSelect: windowProc drops socket messages as long as this pointer is
  // null.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // A close resets the connection.
  linger l{1, 0};
  if (setsockopt(socket_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l) != 0)
    log_mesg(kSource, __LINE__, kCtor, 2, "failed to set SO_LINGER mode, error %d",
             WSAGetLastError());
  // Each WSAAsyncSelect call replaces the whole earlier selection, so the wanted events are
  // gathered in mask_. The call also makes the socket non-blocking, which is why recv and send
  // meet WSAEWOULDBLOCK.
  mask_ |= FD_READ;
  if (WSAAsyncSelect(socket_, window_, kQvSocketMessage, mask_) != 0) {
    log_mesg(kSource, __LINE__, kCtor, 2,
             "failed to initialize network event notification, error %d", WSAGetLastError());
    DestroyWindow(window_);
    window_ = nullptr;
    destroyed_ = 1;
  }
}

SocketData::~SocketData() {
  // The callback may delete the record while onRead is running. Marking the open frames tells that
  // handler to leave without touching a member.
  for (Frame* f = frames_; f; f = f->outer) f->gone = true;
  if (!destroyed_) {
    mask_ = 0;
    selectEvents();
    destroyed_ = 1;
    // The callback gets 2 only here; input, errors and unknown events pass 1.
    if (callback_) callback_(stream_, 2, 0, clientData_);
    if (window_) {
      // Messages dispatched while the window is being destroyed then find a null pointer instead
      // of the dying record.
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      DestroyWindow(window_);
    }
    window_ = nullptr;
  }
  clearCurrent();
}

bool SocketData::registerWindowClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = windowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"SocketProc";
  return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Returns null when the window or the event selection failed. A new record becomes current only if
// no other one is.
SocketData* SocketData::create(const char* serverName, STREAM* stream, WS_CALLBACK callback,
                               void* clientData, QvLostProc lost) {
  SocketData* p = new SocketData(serverName, stream, callback, clientData, lost);
  if (p->destroyed_) {
    delete p;
    return nullptr;
  }
  setCurrent(p);
  return p;
}

SocketData* SocketData::current() { return g_current; }
// Never replaces a current record. As windowProc calls this for each socket message, a live record
// can take the place once it is vacant.
void SocketData::setCurrent(SocketData* p) {
  if (!g_current) g_current = p;
}
void SocketData::clearCurrent() {
  if (g_current == this) g_current = nullptr;
}
SocketData* SocketData::findForStream(std::intptr_t socket) {
  if (!g_current) return nullptr;
  const std::intptr_t own = static_cast<std::intptr_t>(g_current->socket_);
  if (own == socket) return g_current;
  // A request for -1 matches only when the current stream has no socket of its own any more.
  if (socket == -1 && qvStreamSocket(g_current->stream_) == -1) return g_current;
  return nullptr;
}
// The global is cleared first, so the callback run by the destructor cannot find the record
// through current(). With no record, nothing happens.
void SocketData::deleteCurrent() {
  SocketData* p = g_current;
  g_current = nullptr;
  delete p;
}

bool SocketData::selectEvents() {
  if (!window_) return false;
  return WSAAsyncSelect(socket_, window_, kQvSocketMessage, mask_) == 0;
}

// Queued bytes are older than those in the socket and go first; one call never mixes the two. With
// an empty queue the read may wait and open the timeout box.
int SocketData::readInput(char* buffer, int size) {
  if (!input_.empty()) {
    StreamReader r(buffer, size);
    return input_.drain(r);
  }
  return recv(socket_, buffer, size);
}

// Sends directly only while nothing is queued, or new bytes would overtake older ones. If the
// socket takes 1024 of 3000 bytes, the other 1976 are queued and 3000 is returned.
int SocketData::writeOutput(const char* data, int length) {
  int sent = 0;
  if (output_.empty()) {
    sent = send(socket_, data, length);
    if (sent < 0) sent = 0;
  }
  if (sent < length) {
    StreamWriter w(data + sent, length - sent);
    // What the queue refuses (past its ceiling, or no memory) is not sent:
    // say so, and the channel layer takes the connection as lost instead of
    // the shell reading a stream with a hole in it.
    const bool queued = output_.fill(w) >= 0;
    // Write events are asked for even after a refusal, because the queue may still hold earlier
    // bytes.
    mask_ |= FD_WRITE;
    selectEvents();
    if (!queued) return sent;
  }
  return length;
}

void SocketData::onWrite() {
  // Write events are dropped before the drain and asked for again only if bytes remain, so an
  // empty queue causes no further ones.
  mask_ &= ~FD_WRITE;
  selectEvents();
  if (!output_.empty()) output_.drain(reader_);
  if (!output_.empty()) {
    mask_ |= FD_WRITE;
    selectEvents();
  }
}

// Moves no data: it returns the number of bytes waiting in the socket, or 0 when the query fails.
int SocketData::bufferAllSocketData() {
  u_long waiting = 0;
  if (ioctlsocket(socket_, FIONREAD, &waiting) != 0) {
    log_mesg(kSource, __LINE__, "SocketData::bufferAllSocketData()", 2,
             "bufferAllSocketData: ioctlsocket(FIONREAD) failed (available=%d), error %d",
             static_cast<int>(waiting), WSAGetLastError());
    return 0;
  }
  return static_cast<int>(waiting);
}

// Calls the callback as long as it takes bytes from the stream's buffer. A call that leaves rcnt
// unchanged ends the loop, which would otherwise spin. False means that the record was deleted,
// and the caller must return at once.
bool SocketData::deliverInput(const Frame& frame) {
  while (stream_->rcnt > 0) {
    const long before = stream_->rcnt;
    if (callback_) callback_(stream_, 1, 0, clientData_);
    // Must come before stream_ is read again, since that pointer is a member of the deleted
    // record.
    if (frame.gone) return false;
    if (stream_->rcnt == before) break;
  }
  return true;
}

void SocketData::onRead(SOCKET) {
  if (reading_) {
    // The read under way shows the timeout box: data ends it.
    if (g_timeoutBox && dataWaiting(socket_)) endTimeoutBox();
    return;
  }
  // The callback may dispatch messages and get back here. Events off and reading_ set keep a
  // second read from starting inside the first.
  mask_ &= ~FD_READ;
  selectEvents();
  reading_ = 1;
  // Lives on the stack, so its gone flag can still be read after the record has been deleted.
  const Frame frame(this);
  if (g_timeoutBox) {
    if (dataWaiting(socket_)) endTimeoutBox();
  } else {
    if (!deliverInput(frame)) return;
    if (bufferAllSocketData() > 0 && input_.fill(writer_) > 0) {
      while (!input_.empty()) {
        // The refill returns a character, which is pushed back so that the callback finds it in
        // the stream with the rest.
        const int c = sfilbuf(stream_);
        if (c < 0) break;
        sungetc(c, stream_);
        if (!deliverInput(frame)) return;
      }
    }
  }
  // Selecting FD_READ again posts a new event if bytes are still waiting, so data that came in
  // during the handler is not missed.
  mask_ |= FD_READ;
  selectEvents();
  reading_ = 0;
}

void SocketData::processError(int error) {
  log_mesg(kSource, __LINE__, "SocketData::processError(int )", 1, "Windows Sockets error %d",
           error);
  // The lost procedure may stop the program, which deletes this record:
  // only copies are used after it.
  const WS_CALLBACK callback = callback_;
  STREAM* const stream = stream_;
  void* const clientData = clientData_;
  // While the box is open the user is already being asked about the connection, so lost_ is not
  // called; the callback still gets the error.
  if (!g_timeoutBox) {
    log_mesg(kSource, __LINE__, "SocketData::processError(int )", 1,
             "Connection with server broken");
    if (lost_) lost_();
  }
  if (callback) callback(stream, 1, error, clientData);
}

void SocketData::unexpectedEvent(int event) {
  log_mesg(kSource, __LINE__, "SocketData::unexpectedEvent(int )", 2, "received unknown event %d",
           event);
  if (callback_) callback_(stream_, 1, -1, clientData_);
}

LRESULT CALLBACK SocketData::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      return 0;
    case WM_POWERBROADCAST:
      if (wParam == PBT_APMQUERYSUSPEND) {
        // The box runs on a thread of its own so that the query is answered at
        // once; one box at a time, and a new one once the last was closed.
        if (g_suspendThread && WaitForSingleObject(g_suspendThread, 0) == WAIT_OBJECT_0) {
          CloseHandle(g_suspendThread);
          g_suspendThread = nullptr;
        }
        // Bit 0 of lParam says whether the user may be asked. Without it no box is shown, but the
        // suspend is refused all the same.
        if ((lParam & 1) && !g_suspendThread)
          g_suspendThread = CreateThread(nullptr, 0, suspendBoxThread, nullptr, 0, nullptr);
        return BROADCAST_QUERY_DENY;
      }
      break;
    case kQvSocketMessage: {
      SocketData* self = reinterpret_cast<SocketData*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
      if (!self) {
        log_mesg(kSource, __LINE__, "SocketData::windowProc", 2, "Socket data pointer not set");
        return 0;
      }
      setCurrent(self);
      const int error = WSAGETSELECTERROR(lParam);
      const int event = WSAGETSELECTEVENT(lParam);
      if (error != 0) {
        self->processError(error);
        return 0;
      }
      switch (event) {
        case FD_READ:
          traceEvent("%s - >> WS_SELECT_EVENT - FD_READ - %d bytes\n", self->bufferAllSocketData());
          self->onRead(static_cast<SOCKET>(wParam));
          traceEvent("%s - << WS_SELECT_EVENT - FD_READ\n");
          break;
        case FD_WRITE:
          traceEvent("%s - >> WS_SELECT_EVENT - FD_WRITE\n");
          // After FD_CLOSE the record can live on while the timeout box is open; queued output is
          // then no longer written.
          if (!self->closed_) self->onWrite();
          traceEvent("%s - << WS_SELECT_EVENT - FD_WRITE\n");
          break;
        case FD_CLOSE:
          traceEvent("%s - >> WS_SELECT_EVENT - FD_CLOSE\n");
          if (!g_hooks.quitting()) {
            self->closed_ = 1;
            // With the box open a recv is still on the stack, perhaps called through this record,
            // so the record is only marked closed and not deleted.
            if (!g_timeoutBox) {
              log_mesg(kSource, __LINE__, "SocketData::windowProc", 1,
                       "Connection with server lost");
              g_hooks.raiseMessageWindow();
              // The record goes first; only the copied procedure runs after it.
              const QvLostProc lost = self->lost_;
              delete self;
              if (lost) lost();
            }
          }
          traceEvent("%s - << WS_SELECT_EVENT - FD_CLOSE\n");
          break;
        default:
          self->unexpectedEvent(event);
          break;
      }
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// ---- The IPC layer's hooks and the attach ----------------------------------------------------

long QvStreamRecv(std::intptr_t socket, void* buffer, long size) {
  const int n = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
  // The record's own socket goes through its input queue; a socket that does not match is read
  // directly.
  if (SocketData* p = SocketData::findForStream(socket))
    return p->readInput(static_cast<char*>(buffer), n);
  return SocketData::recv(static_cast<SOCKET>(socket), static_cast<char*>(buffer), n);
}

long QvStreamSend(std::intptr_t socket, const void* data, long length) {
  const int n = length > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(length);
  // Through the record, queued bytes count as sent, so a short result means that the queue refused
  // the rest.
  if (SocketData* p = SocketData::findForStream(socket))
    return p->writeOutput(static_cast<const char*>(data), n);
  return SocketData::send(static_cast<SOCKET>(socket), static_cast<const char*>(data), n);
}

bool qvInstallStreamHooks() {
  EnableSelect();
  return IpcSetMappedReadWrite(QvStreamRecv, QvStreamSend) == 0;
}

// Returns 0 or -1 and no pointer: the record is reached later through SocketData::current() and
// its window.
int WS_AttachProcess(const char* serverName, STREAM* input, WS_CALLBACK callback, void* clientData,
                     QvLostProc lost) {
  if (!SocketData::create(serverName, input, callback, clientData, lost)) {
    log_mesg(kSource, 224, "WS_AttachProcess", 2, "Failed to create a socket window for server %s",
             DsServerNameForDisplay(serverName).c_str());
    return -1;
  }
  return 0;
}
