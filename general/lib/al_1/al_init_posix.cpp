// The library start's steps on POSIX systems: there is no error mode,
// socket start, token or crash filter to set up; the host name, the clock
// and sleeps come from the C library.
#include <netdb.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "al_init_int.h"

void al_sys_start(int) {}

int al_sys_install_crash_handling() { return 0; }

const char* al_sys_host_name(char* buffer, std::size_t size) {
  if (size == 0) return buffer;
  if (gethostname(buffer, size) != 0 || !buffer[0]) std::snprintf(buffer, size, "unknown_host");
  buffer[size - 1] = '\0';
  return buffer;
}

bool al_sys_canonical_lookup(const char* host, int family, char* out, std::size_t size) {
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
  bool ok = found->ai_canonname && found->ai_canonname[0];
  if (ok) std::snprintf(out, size, "%s", found->ai_canonname);
  freeaddrinfo(found);
  return ok;
}

void al_sys_sleep_us(long long microseconds) {
  timeval tv;
  tv.tv_sec = static_cast<time_t>(microseconds / 1000000);
  tv.tv_usec = static_cast<suseconds_t>(microseconds % 1000000);
  // An interrupted wait goes on with the time that is left.
  while (select(0, nullptr, nullptr, nullptr, &tv) == -1 && errno == EINTR) {
  }
}
