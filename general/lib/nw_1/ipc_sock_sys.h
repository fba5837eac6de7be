// The few socket calls that differ between the platforms, one function
// each (ipc_sock_sys_win32.cpp, ipc_sock_sys_posix.cpp).
#pragma once

#include <cstdint>

#include "nw_iotable.h"

struct SockListener;
struct SockListenerState;
struct SockConnection;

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

// ---- The handle-waiting mode of listeners and connections (ipc_sock_watch.cpp holds the rest)
// A new listener's accept state, or null where the platform keeps none.
SockListenerState* sock_sys_listener_state();
// The accept of a listener that has an accept state: the accepted socket or -1.
std::intptr_t sock_sys_accept_pending(int flags, SockListener* listener, int seconds);
// Takes the listener out of the table and ends its accept state.
void sock_sys_accept_stop(SockListener* listener);
// Puts the listener into the table; READY runs when a connection waits. 0 or -1.
int sock_sys_listener_watch(SockListener* listener, IpcCallback ready);
// Puts the connection into the table for its callback flags; READABLE runs
// when it can be read where the platform waits for the socket itself. 0 or -1.
int sock_sys_connection_watch(SockConnection* connection, IpcCallback readable);
void sock_sys_connection_unwatch(SockConnection* connection);
// Frees the connection's wait state, if any.
void sock_sys_connection_release(SockConnection* connection);
