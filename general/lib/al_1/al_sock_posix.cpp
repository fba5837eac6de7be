// Closing a socket after a graceful disconnect, on POSIX systems.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "al_sock.h"
#include "al_stream_int.h"

int sock_disconnect_close(std::intptr_t socket) {
  int fd = static_cast<int>(socket);
  ::shutdown(fd, SHUT_RDWR);  // a socket never connected has nothing to disconnect
  if (::close(fd) != 0) {
    stream_set_errno(errno);
    return -1;
  }
  return 0;
}
