// The socket layer's listener and connection records in the IO table: the
// records themselves and the select mode are the same on every platform;
// the handle-waiting mode's accept and connection events are the
// platform's (the sock_sys_* steps of ipc_sock_sys.h).
#include "al_alloc.h"
#include "ipc_sock_sys.h"
#include "nw_iotable.h"
#include "nw_sock.h"

namespace {

constexpr const char* kTag = "general/lib/nw_1/ipc_sock_sys";

// Adapts the IO table's callback to the listener's own; the user data registered with the table is
// the listener itself.
void listener_ready(std::intptr_t, void* user_data) {
  auto* l = static_cast<SockListener*>(user_data);
  if (l->callback) l->callback(l, l->user_data);
}

void connection_readable(std::intptr_t, void* user_data) {
  auto* c = static_cast<SockConnection*>(user_data);
  if ((c->callback_flags & SOCK_WATCH_READ) && c->read_callback) c->read_callback(c, c->user_data);
}

// Unlike the read side this gets the connection directly, as the output dispatch installed by
// SockConnectionWatch.
void connection_writable(SockConnection* c) {
  if (c && (c->callback_flags & SOCK_WATCH_WRITE) && c->write_callback)
    c->write_callback(c, c->user_data);
}

}  // namespace

// ---- Listeners ----------------------------------------------------------------------------------

SockListener* SockServerCreate(int* port, const char* service, int flags, int* error_out) {
  std::intptr_t s = SockListen(service, port, flags, 10, error_out);
  if (s == -1) return nullptr;
  auto* l = static_cast<SockListener*>(
      mal_malloc(sizeof(SockListener), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!l) {
    sock_sys_close(s);
    return nullptr;
  }
  l->socket = s;
  // Only the handle-waiting mode needs accept state. Should its allocation fail, the listener is
  // still returned: IpcSockAccept then takes the plain path, and the Windows watch gives -1.
  if (!IpcSelectEnabled()) l->state = sock_sys_listener_state();
  return l;
}

void SockListenerFree(SockListener* listener) {
  if (!listener) return;
  // Must come before the close, as stopping uses the socket to find its table entry or to cancel
  // the accept.
  IpcSockAcceptStop(listener);
  if (listener->socket != -1) sock_sys_close(listener->socket);
  mal_free(listener, kTag);
}

std::intptr_t IpcSockAccept(int flags, SockListener* listener, int seconds) {
  if (!listener->state || IpcSelectEnabled())
    return SockAcceptTimeout(listener->socket, flags, seconds);
  return sock_sys_accept_pending(flags, listener, seconds);
}

// On Windows the handle-waiting branch also frees the accept state, so a later IpcSockAccept on
// this listener goes through SockAcceptTimeout.
void IpcSockAcceptStop(SockListener* listener) {
  if (IpcSelectEnabled()) {
    IpcRemoveInputFd(listener->socket);
    return;
  }
  sock_sys_accept_stop(listener);
}

int SockListenerWatch(SockListener* listener, SockAcceptCallback callback, void* user_data) {
  // Set before the registration, because listener_ready reads both fields when it is called.
  listener->callback = callback;
  listener->user_data = user_data;
  if (IpcSelectEnabled()) return IpcAddInputFd(listener->socket, listener_ready, listener);
  return sock_sys_listener_watch(listener, listener_ready);
}

// ---- Connections --------------------------------------------------------------------------------

SockConnection* SockConnectionNew(std::intptr_t socket) {
  auto* c = static_cast<SockConnection*>(
      mal_malloc(sizeof(SockConnection), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (c) c->socket = socket;
  return c;
}

// Flags choose the directions; a callback whose flag is missing isn't called even if it is given.
// A new call overwrites the callbacks, user data and flags of the previous one.
int SockConnectionWatch(int flags, SockConnection* c, SockReadCallback read,
                        SockWriteCallback write, void* user_data) {
  c->read_callback = read;
  c->write_callback = write;
  c->user_data = user_data;
  c->callback_flags = flags;
  if (IpcSelectEnabled()) {
    ipc_set_output_dispatch(connection_writable);
    if ((flags & SOCK_WATCH_READ) && IpcAddInputFd(c->socket, connection_readable, c) != 0)
      return -1;
    if ((flags & SOCK_WATCH_WRITE) && IpcAddOutputFd(c->socket, c) != 0) return -1;
    return 0;
  }
  return sock_sys_connection_watch(c, connection_readable);
}

// Both directions are removed whatever the flags were. The connection and its socket stay usable.
void SockConnectionUnwatch(SockConnection* c) {
  if (IpcSelectEnabled()) {
    IpcRemoveInputFd(c->socket);
    IpcRemoveOutputFd(c->socket);
    return;
  }
  sock_sys_connection_unwatch(c);
}

// The watch has to end while the socket is still open, and the event is released after it has left
// the table. The release inside SockConnectionFree then finds no state and does nothing. The
// record is gone on return.
void SockConnectionClose(SockConnection* c, bool drain) {
  SockConnectionUnwatch(c);
  sock_sys_connection_release(c);
  if (drain)
    SockDrainClose(c->socket);
  else
    SockClose(c->socket);
  c->socket = -1;
  SockConnectionFree(c);
}

// Neither closes the socket nor removes a watch. A connection that is still watched must go
// through SockConnectionUnwatch first, or the table keeps a pointer to freed memory.
void SockConnectionFree(SockConnection* c) {
  if (!c) return;
  sock_sys_connection_release(c);
  mal_free(c, kTag);
}
