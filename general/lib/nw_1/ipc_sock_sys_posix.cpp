// The socket layer's platform part in the native build: errors from errno,
// descriptors, and listeners and connections waited for as descriptors in
// the handle-waiting mode of the IO table.
#include "nw_sockapi.h"
//
#include <fcntl.h>
#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "al_log.h"
#include "ipc_sock_sys.h"
#include "nw_iotable.h"
#include "nw_sock.h"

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

// ---- The handle-waiting mode: listeners and connections are waited for as descriptors -------

SockListenerState* sock_sys_listener_state() { return nullptr; }

bool IpcSockAcceptStart(SockListener* listener) {
  pollfd p{static_cast<int>(listener->socket), POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

std::intptr_t sock_sys_accept_pending(int flags, SockListener* listener, int seconds) {
  return SockAcceptTimeout(listener->socket, flags, seconds);
}

void sock_sys_accept_stop(SockListener* listener) { IpcRemoveObject(listener->socket); }

int sock_sys_listener_watch(SockListener* listener, IpcCallback ready) {
  return IpcAddObject(listener->socket, nullptr, ready, listener);
}

int sock_sys_connection_watch(SockConnection* c, IpcCallback readable) {
  return IpcAddObject(c->socket, nullptr, readable, c);
}

void sock_sys_connection_unwatch(SockConnection* c) { IpcRemoveObject(c->socket); }

void sock_sys_connection_release(SockConnection*) {}
