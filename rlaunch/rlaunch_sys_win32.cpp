/*
 * Implements the receive and the wait with Winsock's recv and select, mapping SOCKET_ERROR to -1.
 */
#include <winsock2.h>

#include "rlaunch_int.h"

long rlaunch_sys_recv(std::intptr_t socket, char* buffer, int size, bool* would_block) {
  *would_block = false;
  int n = recv(static_cast<SOCKET>(socket), buffer, size, 0);
  if (n != SOCKET_ERROR) return n;
  *would_block = WSAGetLastError() == WSAEWOULDBLOCK;
  return -1;
}

int rlaunch_sys_wait(std::intptr_t socket, bool read, bool write, int seconds) {
  fd_set readable, writable;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  if (read) FD_SET(static_cast<SOCKET>(socket), &readable);
  if (write) FD_SET(static_cast<SOCKET>(socket), &writable);
  timeval wait{seconds, 0};
  // Winsock ignores the first argument, so 0 serves. select overwrites both sets, but just its
  // count is used here.
  int n = select(0, &readable, &writable, nullptr, &wait);
  return n == SOCKET_ERROR ? -1 : n;
}
