// The socket layer's platform part in the native build: errors from errno,
// descriptors, and the listener and connection records waited for as
// descriptors.
#include "nw_sockapi.h"
//
#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "al_alloc.h"
#include "al_log.h"
#include "ipc_sock_sys.h"
#include "nw_sock.h"

namespace {
constexpr const char* kTag = "general/lib/nw_1/ipc_sock_sys";
}

int sock_sys_error() { return errno; }
void sock_sys_set_error(int error) { errno = error; }
bool sock_sys_refused(int error) { return error == ECONNREFUSED; }
bool sock_sys_in_progress(int error) {
  return error == EINPROGRESS || error == EWOULDBLOCK || error == EAGAIN;
}
bool sock_sys_interrupted(int error) { return error == EINTR; }
bool sock_sys_is_connected(int error) { return error == EISCONN; }

int sock_sys_set_nonblocking(std::intptr_t socket, bool on) {
  int fd = static_cast<int>(socket);
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  return fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0 ? 0 : -1;
}

int sock_sys_close(std::intptr_t socket) { return close(static_cast<int>(socket)); }

int sock_sys_set_inherit(std::intptr_t socket, bool on) {
  int fd = static_cast<int>(socket);
  int flags = fcntl(fd, F_GETFD);
  if (flags < 0) return -1;
  return fcntl(fd, F_SETFD, on ? flags & ~FD_CLOEXEC : flags | FD_CLOEXEC) == 0 ? 0 : -1;
}

const char* sock_sys_error_text(int error, char* buffer, int size) {
  std::snprintf(buffer, static_cast<std::size_t>(size), "%s", std::strerror(error));
  return buffer;
}

void sock_sys_sleep_ms(int milliseconds) {
  timespec t{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

long sock_sys_send(const void* data, std::intptr_t socket, long count, int seconds,
                   int* timed_out) {
  int fd = static_cast<int>(socket);
  if (seconds > 0) {
    pollfd p{fd, POLLOUT, 0};
    int n = poll(&p, 1, seconds * 1000);
    if (n == 0) {
      if (timed_out) *timed_out = 1;
      log_mesg("general/lib/nw_1/ipc_socket", __LINE__, "socket", 0,
               "SockSend: timeout after %d seconds.", seconds);
      close(fd);
      return -1;
    }
  }
  ssize_t n;
  do n = send(fd, data, static_cast<std::size_t>(count), MSG_NOSIGNAL);
  while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

// ---- Listener and connection records ------------------------------------------------------

SockListener* SockServerCreate(int* port, const char* service, int flags, int* error_out) {
  std::intptr_t s = SockListen(service, port, flags, 10, error_out);
  if (s == -1) return nullptr;
  auto* l = static_cast<SockListener*>(
      mal_malloc(sizeof(SockListener), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!l) {
    close(static_cast<int>(s));
    return nullptr;
  }
  l->socket = s;
  return l;
}

void SockListenerFree(SockListener* listener) {
  if (!listener) return;
  IpcSockAcceptStop(listener);
  if (listener->socket != -1) close(static_cast<int>(listener->socket));
  mal_free(listener, kTag);
}

bool IpcSockAcceptStart(SockListener* listener) {
  pollfd p{static_cast<int>(listener->socket), POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

void IpcSockAcceptStop(SockListener* listener) {
  if (IpcSelectEnabled())
    IpcRemoveInputFd(listener->socket);
  else
    IpcRemoveObject(listener->socket);
}

std::intptr_t IpcSockAccept(int flags, SockListener* listener, int seconds) {
  return SockAcceptTimeout(listener->socket, flags, seconds);
}

namespace {
void listener_ready(std::intptr_t, void* user_data) {
  auto* l = static_cast<SockListener*>(user_data);
  if (l->callback) l->callback(l, l->user_data);
}
void connection_ready(std::intptr_t, void* user_data) {
  auto* c = static_cast<SockConnection*>(user_data);
  if ((c->callback_flags & SOCK_WATCH_READ) && c->read_callback) c->read_callback(c, c->user_data);
}
void connection_writable(SockConnection* c) {
  if (c && (c->callback_flags & SOCK_WATCH_WRITE) && c->write_callback)
    c->write_callback(c, c->user_data);
}
}  // namespace

int SockListenerWatch(SockListener* listener, SockAcceptCallback callback, void* user_data) {
  listener->callback = callback;
  listener->user_data = user_data;
  if (IpcSelectEnabled()) return IpcAddInputFd(listener->socket, listener_ready, listener);
  return IpcAddObject(listener->socket, nullptr, listener_ready, listener);
}

SockConnection* SockConnectionNew(std::intptr_t socket) {
  auto* c = static_cast<SockConnection*>(
      mal_malloc(sizeof(SockConnection), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (c) c->socket = socket;
  return c;
}

int SockConnectionWatch(int flags, SockConnection* c, SockReadCallback read,
                        SockWriteCallback write, void* user_data) {
  c->read_callback = read;
  c->write_callback = write;
  c->user_data = user_data;
  c->callback_flags = flags;
  ipc_set_output_dispatch(connection_writable);
  if (IpcSelectEnabled()) {
    if ((flags & SOCK_WATCH_READ) && IpcAddInputFd(c->socket, connection_ready, c) != 0) return -1;
    if ((flags & SOCK_WATCH_WRITE) && IpcAddOutputFd(c->socket, c) != 0) return -1;
    return 0;
  }
  return IpcAddObject(c->socket, nullptr, connection_ready, c);
}

void SockConnectionUnwatch(SockConnection* c) {
  if (IpcSelectEnabled()) {
    IpcRemoveInputFd(c->socket);
    IpcRemoveOutputFd(c->socket);
  } else {
    IpcRemoveObject(c->socket);
  }
}

void SockConnectionClose(SockConnection* c, bool drain) {
  SockConnectionUnwatch(c);
  if (drain)
    SockDrainClose(c->socket);
  else
    SockClose(c->socket);
  c->socket = -1;
  SockConnectionFree(c);
}

void SockConnectionFree(SockConnection* c) {
  if (c) mal_free(c, kTag);
}
