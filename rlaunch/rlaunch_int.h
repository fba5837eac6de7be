// Inside rlaunch: the ports of the services, the platform's socket calls
// and the once-per-process start of the reporter.
#pragma once

#include <cstdint>

// The port of SERVICE ("exec", "ssh") for "tcp" from the services
// database, else FALLBACK.
int rlaunch_service_port(const char* service, int fallback);
// Tests of the static library: PORT stands for SERVICE's entry (0: the
// database again). The library itself has no such setting.
void rlaunch_seam_set_port(const char* service, int port);

// Sets the reporter's program name to "rlaunch.dll" the first time FLAG is
// seen clear (one flag per start function).
void rlaunch_announce(bool* flag);

// One receive on non-blocking SOCKET: the count (0 the peer closed), or -1
// with *WOULD_BLOCK telling a "would block" apart from an error.
long rlaunch_sys_recv(std::intptr_t socket, char* buffer, int size, bool* would_block);
// Waits at most SECONDS until SOCKET is readable (READ) and/or writable
// (WRITE): above 0 ready, 0 the time ran out, -1 an error.
int rlaunch_sys_wait(std::intptr_t socket, bool read, bool write, int seconds);
