/*
 * Implements the receive and the wait with recv and poll, keeping errno's "would block" codes
 * apart from real errors.
 */
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "rlaunch_int.h"

long rlaunch_sys_recv(std::intptr_t socket, char* buffer, int size, bool* would_block) {
  *would_block = false;
  long n = recv(static_cast<int>(socket), buffer, static_cast<std::size_t>(size), 0);
  if (n >= 0) return n;
  *would_block = errno == EAGAIN || errno == EWOULDBLOCK;
  return -1;
}

int rlaunch_sys_wait(std::intptr_t socket, bool read, bool write, int seconds) {
  pollfd p{static_cast<int>(socket), static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0)),
           0};
  int n;
  // A signal ends poll early with EINTR; the wait then starts again with the full time.
  do n = poll(&p, 1, seconds * 1000);
  while (n < 0 && errno == EINTR);
  return n;
}
