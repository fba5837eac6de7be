// The few socket calls that differ between the platforms, one function
// each (ipc_sock_sys_win32.cpp, ipc_sock_sys_posix.cpp).
#pragma once

#include <cstdint>

// The last socket error, and whether it is one of these kinds.
int sock_sys_error();
void sock_sys_set_error(int error);
bool sock_sys_refused(int error);
bool sock_sys_in_progress(int error);  // would block or in progress
bool sock_sys_interrupted(int error);
bool sock_sys_is_connected(int error);
// Blocking mode of SOCKET. 0 or -1.
int sock_sys_set_nonblocking(std::intptr_t socket, bool on);
int sock_sys_close(std::intptr_t socket);
int sock_sys_set_inherit(std::intptr_t socket, bool on);
// The system's text of a socket error into BUFFER.
const char* sock_sys_error_text(int error, char* buffer, int size);
// The overlapped accept and the connection events of the handle-waiting
// mode, the send with a time-out.
long sock_sys_send(const void* data, std::intptr_t socket, long count, int seconds, int* timed_out);
void sock_sys_sleep_ms(int milliseconds);
