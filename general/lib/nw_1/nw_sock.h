// The runtime's socket layer and the starts of server processes over it.
//
// Sockets: service names with a process cache, connecting to a host over
// all of its addresses with retries and optional connection logging,
// listening on a given or an ephemeral port, accepting with a time-out (or,
// in the handle-waiting mode of the IO table, through an overlapped
// accept), option bits, and one send or receive with a time-out. Sockets
// travel as std::intptr_t (-1 for none).
//
// Starts: ls_attach (nw_ipc.h) starts a local server that connects back to
// an ephemeral port, or reaches a remote one through the boot program's
// handshake; ipc_sock_server_attach is the started server's side. The
// channel's read, write and close procedures turn a failed transfer into
// "Connection to server lost".
#pragma once

#include <cstddef>
#include <cstdint>

#include "nw_iotable.h"
#include "nw_ipc.h"

struct servent;

// ---- Option bits of SockSetOptions, SockTcpConnect and SockListen ---------------------------
enum : int {
  SOCK_OPT_RETRY = 0x2,         // connect: retry the whole list after a refusal
  SOCK_OPT_LINGER5 = 0x4,       // linger 5 seconds
  SOCK_OPT_NODELAY = 0x8,       // TCP_NODELAY
  SOCK_OPT_BLOCKING = 0x10,     // blocking mode
  SOCK_OPT_NONBLOCKING = 0x20,  // non-blocking mode
  SOCK_OPT_REUSEADDR = 0x40,
  SOCK_OPT_KEEPALIVE = 0x80,
  SOCK_OPT_V6ONLY = 0x100,    // IPv6-only as the family mode says
  SOCK_OPT_TIMEOUT = 0x200,   // accept: with the ipc_accept_timeout time-out
  SOCK_OPT_LOOPBACK = 0x400,  // listen: on the loopback address only
  SOCK_OPT_EXCLUSIVE = 0x800,
  SOCK_OPT_HARDCLOSE = 0x1000,  // linger on, 0 seconds
  SOCK_OPT_CANONICAL = 0x1      // connect: copy the canonical name back
};

// The cached service entry of NAME for "tcp"; null for an empty name or
// one that is not known (a failed name is not asked again; at most 64
// names are cached, further ones are asked every time).
const servent* sock_get_service(const char* name);
// The port of a service entry in host order.
int sock_service_port(const servent* entry);

// A socket connected to HOST (HOST_SIZE bytes, for the canonical name with
// SOCK_OPT_CANONICAL) on PORT (negative: its absolute value; 0 is refused),
// tried over every address; FLAGS then go to SockSetOptions. -1 on failure.
std::intptr_t SockTcpConnect(char* host, std::size_t host_size, int port, int flags);
// Connects SOCKET to ADDRESS; with SECONDS above 0 within that time.
// *REFUSED (when given) tells a refusal apart. 0, or -1 ("timed out" sets
// *TIMED_OUT when given).
struct sockaddr;
int SockConnect(std::intptr_t socket, const sockaddr* address, int length, int flags, int seconds,
                int* refused, int* timed_out = nullptr);
// The client's connect with a time-out (SockConnect): *STATE (when given)
// becomes 2 on a refusal, 1 when the time ran out, else 0. 0 on success
// with the last error 0, or -1.
int sock_connect_timeout(std::intptr_t socket, const sockaddr* address, int length, int flags,
                         int seconds, int* state);
// Listening sockets. SockListen: the service's port (stored back when it
// differs), else *PORT (negative: its absolute value); port 0 picks one and
// stores it back. -1 on failure with the socket error in *ERROR_OUT.
std::intptr_t SockListen(const char* service, int* port, int flags, int backlog, int* error_out);
std::intptr_t ListenUnique(int* port);  // all addresses, backlog 1
// The same by its other name: a listening TCP socket on every local
// address ("TCP bind() to port %d failed, error %d", "TCP listen() failed,
// error %d" reported on failure).
std::intptr_t SockTcpListen(const char* service, int* port, int flags, int backlog,
                            int* error_out);

// A listener with its overlapped accept (handle-waiting mode).
struct SockListenerState;
using SockAcceptCallback = void (*)(struct SockListener* listener, void* user_data);
struct SockListener {
  std::intptr_t socket;
  SockListenerState* state;  // the platform's accept state; null in select mode
  SockAcceptCallback callback;
  void* user_data;
};
SockListener* SockServerCreate(int* port, const char* service, int flags, int* error_out);
void SockListenerFree(SockListener* listener);

// Accepted socket or -1. SockAccept waits ipc_accept_timeout seconds with
// SOCK_OPT_TIMEOUT, else without limit.
std::intptr_t SockAccept(std::intptr_t listener, int flags);
std::intptr_t SockAcceptTimeout(std::intptr_t listener, int flags, int seconds);
std::intptr_t IpcSockAccept(int flags, SockListener* listener, int seconds);
bool IpcSockAcceptStart(SockListener* listener);
void IpcSockAcceptStop(SockListener* listener);
int SockListenerWatch(SockListener* listener, SockAcceptCallback callback, void* user_data);

// A connection record in the IO table.
using SockReadCallback = void (*)(SockConnection* connection, void* user_data);
struct SockConnectionState;
struct SockConnection {
  std::intptr_t socket;
  SockReadCallback read_callback;
  SockWriteCallback write_callback;
  void* user_data;
  int callback_flags;          // 0x2 read, 0x4 write
  SockConnectionState* state;  // the network event of the handle-waiting mode
};
enum : int { SOCK_WATCH_READ = 0x2, SOCK_WATCH_WRITE = 0x4 };
SockConnection* SockConnectionNew(std::intptr_t socket);
int SockConnectionWatch(int flags, SockConnection* connection, SockReadCallback read,
                        SockWriteCallback write, void* user_data);
void SockConnectionUnwatch(SockConnection* connection);
void SockConnectionClose(SockConnection* connection, bool drain);
void SockConnectionFree(SockConnection* connection);

// Options and the small socket calls. 0, or -1 (the socket error in
// *ERROR_OUT when given).
int SockSetOptions(std::intptr_t socket, int bits, int* error_out);
int SockSetLinger(std::intptr_t socket, int seconds, int* error_out);  // -1: linger off
int SockSetInherit(std::intptr_t socket, bool on);
// The numeric address of the peer into BUFFER: its length, or -1.
int SockPeerAddress(char* buffer, std::intptr_t socket, std::size_t size);
int SockShutdown(std::intptr_t socket, int how);  // how above 2 does nothing
int SockClose(std::intptr_t socket);
int SockDrainClose(std::intptr_t socket);
// Shuts the sending side (a socket already shut down or reset counts as
// done), drains what is left without blocking and closes: 0, or -1 when the
// socket could not be closed (-1 or not a socket).
int sock_close_graceful(std::intptr_t socket);

// One transfer within SECONDS (0 or less: without limit). The bytes moved
// or -1; *TIMED_OUT set when the time ran out.
long SockSend(const void* data, std::intptr_t socket, long count, int seconds, int* timed_out);
long SockRecv(std::intptr_t socket, void* buffer, long count, int seconds, int* timed_out);

// The connection logging level (NW_LOGMODE_LEVEL, read while it is set).
int NwLogModeLevel();

// The last socket error of this thread.
int sock_last_error();

// Tests: the pause between the connect passes (null: one second).
void sock_seam_set_retry_pause(void (*pause)());

// ---- Channels over sockets -------------------------------------------------------------
// The channel procedures of socket channels.
long ipc_fdio_read(IpcChannel* channel, void* buffer, long size);
long ipc_fdio_write(IpcChannel* channel, const void* data, long size);
int ipc_fdio_close(IpcChannel* channel);
void ipc_get_fdio_procedures(IpcReadProc* read, IpcWriteProc* write, IpcCloseProc* close);
// Replaces the plain recv and send of the procedures (select mode only).
using IpcMappedRead = long (*)(std::intptr_t socket, void* buffer, long size);
using IpcMappedWrite = long (*)(std::intptr_t socket, const void* data, long size);
int IpcSetMappedReadWrite(IpcMappedRead read, IpcMappedWrite write);
// Once per process: the local host's canonical name; with a channel stream
// it becomes the channel layer's local host name (cut at the first '.').
void ipc_init_local_host(STREAM* stream);

// The channel over connected SOCKET with the fdio procedures.
IpcChannel* ipc_socket_channel(std::uint32_t flags, std::intptr_t socket);

// The boot handshake on a logged-in connection (the login service started
// the boot program on it): the argument count and the arguments last
// first, "ipc_boot oke", "server oke", then the new hop path. HOST and
// SERVER form the hop. 0, or -1 (reported, class 4 for a wrong
// announcement); a connection lost after "ipc_boot oke" ends the process.
struct IpcBootContext {
  const char* login;  // local login name
  const char* user;   // remote user
  const char* host;
  const char* server;
  const char* directory;  // remote environment directory
  const char* boot;       // boot command
};
int ipc_boot_handshake(IpcChannel* channel, int argc, const char* const* argv,
                       const IpcBootContext* context);
// The hop path of this process ("" at first), and the loop check of a new
// hop: true when "HOST!SERVER" is a whole element of PATH.
const char* ipc_hop_path();
void ipc_set_hop_path(const char* path);
bool ipc_hop_is_loop(const char* path, const char* host, const char* server);

// A local start accepts only a peer at one of this host's own addresses
// (those of its name, and the loopback addresses 127.0.0.1 and ::1).
bool ipc_is_own_address(const char* address);
