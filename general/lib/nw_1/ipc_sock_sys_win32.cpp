// The socket layer's Windows part: Winsock errors, the overlapped send,
// the listener's overlapped accept and the connections' network events in
// the handle-waiting mode of the IO table.
#include "nw_sockapi.h"
//
#include <mswsock.h>
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "al_alloc.h"
#include "al_errtext.h"
#include "al_log.h"
#include "ipc_report.h"
#include "ipc_sock_sys.h"
#include "nw_addr.h"
#include "nw_sock.h"

// A macro and not a function, so that __LINE__ is the line of the call that reports.
#define report(...) ipc_report(kSource, __LINE__, "socket", 0, __VA_ARGS__)

namespace {

constexpr const char* kTag = "general/lib/nw_1/ipc_sock_sys";
constexpr const char* kSource = "general/lib/nw_1/ipc_socket";

// SOCKET is unsigned and INVALID_SOCKET is all ones, so the -1 that the portable code uses for "no
// socket" converts to INVALID_SOCKET and back.
SOCKET as_socket(std::intptr_t s) { return static_cast<SOCKET>(s); }

}  // namespace

int sock_sys_error() { return WSAGetLastError(); }
void sock_sys_set_error(int error) { WSASetLastError(error); }
bool sock_sys_refused(int error) { return error == WSAECONNREFUSED; }
bool sock_sys_in_progress(int error) { return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS; }
bool sock_sys_interrupted(int error) { return error == WSAEINTR; }
bool sock_sys_is_connected(int error) { return error == WSAEISCONN; }

// Winsock refuses to make a socket blocking while an event selection is active on it, so a watched
// connection must go through sock_sys_connection_unwatch before this is called with on = false.
int sock_sys_set_nonblocking(std::intptr_t socket, bool on) {
  u_long mode = on ? 1 : 0;
  return ioctlsocket(as_socket(socket), FIONBIO, &mode) == 0 ? 0 : -1;
}

int sock_sys_close(std::intptr_t socket) { return closesocket(as_socket(socket)) == 0 ? 0 : -1; }

int sock_sys_set_inherit(std::intptr_t socket, bool on) {
  return SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT,
                              on ? HANDLE_FLAG_INHERIT : 0)
             ? 0
             : -1;
}

const char* sock_sys_error_text(int error, char* buffer, int size) {
  return al_syserr_text(static_cast<unsigned long>(error), buffer, static_cast<std::size_t>(size));
}

void sock_sys_sleep_ms(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

// Sends through WriteFile with an OVERLAPPED so that the wait can be limited. Returns the bytes
// written, or -1. With seconds of zero or less it waits without limit; 5 gives a wait of 5000 ms.
// timed_out may be null and is written on a timeout alone, so the caller has to clear it first.
long sock_sys_send(const void* data, std::intptr_t socket, long count, int seconds,
                   int* timed_out) {
  HANDLE h = reinterpret_cast<HANDLE>(socket);
  OVERLAPPED w{};
  w.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!w.hEvent) return -1;
  DWORD n = 0;
  long result = -1;
  if (WriteFile(h, data, static_cast<DWORD>(count), &n, &w)) {
    result = static_cast<long>(n);
  } else {
    // Read at once, since the reporting calls below may change the thread's last error; the error
    // paths put it back with SetLastError for the caller.
    DWORD e = GetLastError();
    if (e == ERROR_IO_PENDING) {
      DWORD wait = WaitForSingleObject(w.hEvent,
                                       seconds > 0 ? static_cast<DWORD>(seconds) * 1000 : INFINITE);
      if (wait == WAIT_TIMEOUT) {
        if (timed_out) *timed_out = 1;
        report("SockSend: timeout after %d seconds.", seconds);
        // The OVERLAPPED lives on this stack frame and the system writes to it until the operation
        // ends. The cancel is a mere request, so the blocking GetOverlappedResult has to follow
        // before the function may return. The socket is closed as well: after a timeout the
        // caller's number no longer names an open socket, and the result stays -1 even if some
        // bytes went out.
        CancelIoEx(h, &w);
        GetOverlappedResult(h, &w, &n, TRUE);
        closesocket(as_socket(socket));
      } else if (GetOverlappedResult(h, &w, &n, TRUE)) {
        result = static_cast<long>(n);
      } else {
        e = GetLastError();
        // A peer that has gone away gives -1 without a report; the caller still finds the code in
        // the last error.
        if (e != ERROR_BROKEN_PIPE)
          report("GetOverlappedResult() for write failed, error %d\n", static_cast<int>(e));
        SetLastError(e);
      }
    } else {
      if (e != ERROR_BROKEN_PIPE) report("WriteFile() failed, error %d\n", static_cast<int>(e));
      SetLastError(e);
    }
  }
  CloseHandle(w.hEvent);
  return result;
}

// ---- The listener's overlapped accept ---------------------------------------------------------

struct SockListenerState {
  HANDLE event;
  SOCKET accepted;
  // AcceptEx wants each area at least 16 bytes larger than the biggest address: 128 for a
  // sockaddr_storage plus 16 is 144, and two of them make 288. The same 144 is passed in
  // IpcSockAcceptStart, so change them together.
  char addresses[288];  // two address areas of 144 bytes
  int pending;          // 0 idle, 1 pending, 2 completed
  OVERLAPPED overlapped;
  bool watched;
};

SockListenerState* sock_sys_listener_state() {
  auto* st = static_cast<SockListenerState*>(
      mal_malloc(sizeof(SockListenerState), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (st) {
    st->event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    st->accepted = INVALID_SOCKET;
  }
  return st;
}

// Keeps one accept outstanding for each listener and returns true when a connection can be picked
// up. It may be called repeatedly: in state 1 it just polls the event, in state 2 it returns at
// once, and only in state 0 does it make a new socket and call AcceptEx. A true from state 1
// leaves pending at 1; sock_sys_accept_pending collects the result.
bool IpcSockAcceptStart(SockListener* listener) {
  SockListenerState* st = listener->state;
  if (!st) return false;
  if (st->pending == 2) return true;
  if (st->pending == 1) return WaitForSingleObject(st->event, 0) == WAIT_OBJECT_0;
  int mode = ipc_family_mode();
  st->accepted = socket(mode != 0 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
  // AcceptEx needs a socket made beforehand, of the listener's family. Mode 1 falls back to IPv4
  // when no IPv6 socket can be made; another nonzero mode fails instead.
  if (st->accepted == INVALID_SOCKET && mode == 1)
    st->accepted = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (st->accepted == INVALID_SOCKET) {
    report("IpcSockAcceptStart: socket() failed: error %d", WSAGetLastError());
    return false;
  }
  // The event is a manual-reset one and still set from the previous accept; without the reset the
  // poll in state 1 would report a connection too early.
  ResetEvent(st->event);
  std::memset(&st->overlapped, 0, sizeof st->overlapped);
  st->overlapped.hEvent = st->event;
  DWORD n = 0;
  // The receive length of 0 makes the accept complete on the connection itself, without waiting
  // for the client's first data.
  if (AcceptEx(as_socket(listener->socket), st->accepted, st->addresses, 0, 144, 144, &n,
               &st->overlapped)) {
    st->pending = 2;
    return true;
  }
  int e = WSAGetLastError();
  if (e == ERROR_IO_PENDING) {
    st->pending = 1;
    return false;
  }
  report("IpcSockAcceptStart: AcceptEx() failed, error %d\n", e);
  closesocket(st->accepted);
  st->accepted = INVALID_SOCKET;
  return false;
}

// Takes the connection of the outstanding accept, starting one if none is there, and returns its
// socket or -1. With seconds of zero or less it blocks in GetOverlappedResult until a client
// comes. On success the state returns to idle, so the next accept begins with the next
// IpcSockAcceptStart.
std::intptr_t sock_sys_accept_pending(int flags, SockListener* listener, int seconds) {
  SockListenerState* st = listener->state;
  IpcSockAcceptStart(listener);
  if (st->pending == 0) return -1;
  if (st->pending == 1) {
    if (seconds > 0 &&
        WaitForSingleObject(st->event, static_cast<DWORD>(seconds) * 1000) == WAIT_TIMEOUT)
      return -1;  // still pending: a later call picks it up
    DWORD n = 0;
    if (!GetOverlappedResult(reinterpret_cast<HANDLE>(listener->socket), &st->overlapped, &n,
                             TRUE)) {
      report("IpcSockAccept: GetOverlappedResult() failed, error %d\n",
             static_cast<int>(GetLastError()));
      closesocket(st->accepted);
      st->accepted = INVALID_SOCKET;
      st->pending = 0;
      return -1;
    }
  }
  // Ownership moves to the local variable before anything can fail, so that sock_sys_accept_stop
  // can't close the same socket again.
  SOCKET a = st->accepted;
  st->accepted = INVALID_SOCKET;
  st->pending = 0;
  SOCKET l = as_socket(listener->socket);
  // A socket from AcceptEx doesn't take on the listener's properties by itself; until this option
  // is set, calls such as getpeername and shutdown fail on it.
  if (setsockopt(a, SOL_SOCKET, SO_UPDATE_ACCEPT_CONTEXT, reinterpret_cast<const char*>(&l),
                 sizeof l) != 0) {
    report("IpcSockAccept: setsockopt() failed: error %d", WSAGetLastError());
    closesocket(a);
    return -1;
  }
  std::intptr_t s = static_cast<std::intptr_t>(a);
  SockSetOptions(s,
                 flags & (SOCK_OPT_NODELAY | SOCK_OPT_KEEPALIVE | SOCK_OPT_LINGER5 |
                          SOCK_OPT_HARDCLOSE | SOCK_OPT_BLOCKING | SOCK_OPT_NONBLOCKING),
                 nullptr);
  return s;
}

// The event leaves the IO table before it is closed. A pending accept is cancelled and waited for,
// because the system may still write to the addresses and the OVERLAPPED inside the state; only
// then can the memory go. The listener's socket must still be open here.
void sock_sys_accept_stop(SockListener* listener) {
  SockListenerState* st = listener->state;
  if (!st) return;
  IpcRemoveObject(reinterpret_cast<std::intptr_t>(st->event));
  if (st->pending == 1) {
    CancelIoEx(reinterpret_cast<HANDLE>(listener->socket), &st->overlapped);
    DWORD n = 0;
    GetOverlappedResult(reinterpret_cast<HANDLE>(listener->socket), &st->overlapped, &n, TRUE);
  }
  if (st->accepted != INVALID_SOCKET) closesocket(st->accepted);
  st->accepted = INVALID_SOCKET;
  st->pending = 0;
  CloseHandle(st->event);
  mal_free(st, kTag);
  listener->state = nullptr;
}

namespace {

bool listener_prepare(std::intptr_t, void* user_data) {
  return IpcSockAcceptStart(static_cast<SockListener*>(user_data));
}

}  // namespace

// The table waits on the accept's event, and listener_prepare starts the next accept or tells that
// one is ready. Fails when the listener has no state.
int sock_sys_listener_watch(SockListener* listener, IpcCallback ready) {
  if (!listener->state) return -1;
  return IpcAddObject(reinterpret_cast<std::intptr_t>(listener->state->event), listener_prepare,
                      ready, listener);
}

// ---- Connections --------------------------------------------------------------------------------

struct SockConnectionState {
  WSAEVENT event;
  long mask;
};

namespace {

void connection_event(std::intptr_t, void* user_data) {
  auto* c = static_cast<SockConnection*>(user_data);
  WSANETWORKEVENTS ev{};
  // Fetches the recorded events, clears them and resets the event object in one step. A separate
  // reset could lose an event that arrives in between.
  if (WSAEnumNetworkEvents(as_socket(c->socket), c->state->event, &ev) != 0) return;
  if ((ev.lNetworkEvents & FD_READ) && ev.iErrorCode[FD_READ_BIT] == 0 && c->read_callback &&
      (c->callback_flags & SOCK_WATCH_READ))
    c->read_callback(c, c->user_data);
  // A finished connect can report FD_CONNECT together with FD_WRITE; if the connect failed, the
  // write callback is held back.
  if ((ev.lNetworkEvents & FD_WRITE) && ev.iErrorCode[FD_WRITE_BIT] == 0 &&
      ((ev.lNetworkEvents & FD_CONNECT) == 0 || ev.iErrorCode[FD_CONNECT_BIT] == 0) &&
      c->write_callback && (c->callback_flags & SOCK_WATCH_WRITE))
    c->write_callback(c, c->user_data);
}

}  // namespace

// The portable callback goes unused, since the Winsock events must first be decoded by
// connection_event. State and event are made on the first watch and reused by later ones.
int sock_sys_connection_watch(SockConnection* c, IpcCallback) {
  int flags = c->callback_flags;
  if (!c->state) {
    c->state = static_cast<SockConnectionState*>(mal_malloc(
        sizeof(SockConnectionState), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
    if (!c->state) return -1;
    c->state->event = WSACreateEvent();
  }
  long mask = FD_CLOSE | FD_CONNECT;
  if (flags & SOCK_WATCH_READ) mask |= FD_READ;
  if (flags & SOCK_WATCH_WRITE) mask |= FD_WRITE;
  c->state->mask = mask;
  // Replaces an earlier selection on this socket and also switches the socket to nonblocking.
  if (WSAEventSelect(as_socket(c->socket), c->state->event, mask) != 0) return -1;
  return IpcAddObject(reinterpret_cast<std::intptr_t>(c->state->event), nullptr, connection_event,
                      c);
}

// Ends the notifications but keeps the event and the state for another watch;
// sock_sys_connection_release frees them. The socket stays nonblocking.
void sock_sys_connection_unwatch(SockConnection* c) {
  if (!c->state) return;
  IpcRemoveObject(reinterpret_cast<std::intptr_t>(c->state->event));
  WSAEventSelect(as_socket(c->socket), nullptr, 0);
}

void sock_sys_connection_release(SockConnection* c) {
  if (!c->state) return;
  WSACloseEvent(c->state->event);
  mal_free(c->state, kTag);
  c->state = nullptr;
}
