// The process IO table: everything one process waits for (channel input
// streams, input and output sockets, waitable objects), each with a
// callback and user data, and the one wait over all of them that also runs
// the runtime's due timers.
//
// The table works in one of two modes, chosen once per process: the
// handle-waiting mode (the start), in which channel input is read by
// overlapped reads and everything is waited for as handles (at most 64),
// and the select mode (EnableSelect), in which sockets are waited for with
// the runtime's select. It holds at most 512 entries; one more ends the
// process with exit code 1. The table is unlocked: registration and
// waiting happen on the thread that owns the connections.
#pragma once

#include <cstdint>

struct STREAM;
struct IpcChannel;
struct SockConnection;

// Entry kinds.
enum : int {
  IPC_ENTRY_FREE = 0,
  IPC_ENTRY_STREAM = 1,
  IPC_ENTRY_INPUT_FD = 2,
  IPC_ENTRY_OUTPUT_FD = 3,
  IPC_ENTRY_OBJECT = 4
};
constexpr int IPC_TABLE_MAX = 512;
constexpr int IPC_MAX_WAIT_HANDLES = 64;

// Called with the entry's object (the stream, socket or handle) and its
// user data when the entry is ready.
using IpcCallback = void (*)(std::intptr_t object, void* user_data);
// Called before each wait for an object entry; true counts it as ready.
using IpcPrepare = bool (*)(std::intptr_t object, void* user_data);

// The write callback of a connection record, as output entries call it.
using SockWriteCallback = void (*)(SockConnection* connection, void* user_data);

void EnableSelect();
bool IpcSelectEnabled();

// A channel stream (refused with a report for any other stream); a stream
// already in the table only gets the new callback and user data. 0 or -1.
int IpcAddInputStream(IpcCallback callback, STREAM* stream, void* user_data);
// Select mode only: a socket to read from, and a connection's socket to
// write to (its write callback is called). 0 or -1.
int IpcAddInputFd(std::intptr_t socket, IpcCallback callback, void* user_data);
int IpcAddOutputFd(std::intptr_t socket, SockConnection* connection);
// Handle-waiting mode only: a waitable object (-1 is ignored). 0 or -1.
int IpcAddObject(std::intptr_t handle, IpcPrepare prepare, IpcCallback callback, void* user_data);
// Free the matching entry (the socket removals also drop the socket from
// the pending select results).
void IpcRemoveInputStream(STREAM* stream);
void IpcRemoveInputFd(std::intptr_t socket);
void IpcRemoveOutputFd(std::intptr_t socket);
void IpcRemoveObject(std::intptr_t handle);
void IpcClearTable();
// The number of entries in use.
int IpcTableCount();

// Events of the handle-waiting mode (auto-reset); -1 in select mode.
std::intptr_t IpcCreateEvent();
void IpcSignal(std::intptr_t event);
void IpcCloseEvent(std::intptr_t event);

// Waits up to TIMEOUT_US microseconds (-1: no limit) and serves what
// became ready: buffered channel input first, without waiting. Returns the
// number of entries served (or, after a handle wait, the signalled index
// plus 1), 0 on time-out, -1 on failure. Due timers run after the wait.
int IpcWait(std::int32_t timeout_us);
// Whether STREAM has input to read now: buffered bytes, bytes of its
// channel's overlapped read, the object just signalled, or (select mode)
// its socket in the read result, which is then cleared.
bool IpcStreamReady(STREAM* stream);

// An outside provider of the select sets (called before each select, after
// the table's sockets are in the registry, to add its own with
// sel_add_read_fd and the like) and a function called with the registry
// after each select.
struct AlSelectRegistry;
using IpcSelectProvider = void (*)();
using IpcSelectAfter = void (*)(const AlSelectRegistry* registry);
void IpcSetSelectHooks(IpcSelectProvider provider, IpcSelectAfter after);
// An interrupted select then makes IpcWait return 0 once instead of
// retrying.
void IpcSetInterruptible();

// Overlapped transfers of a channel's handles (handle-waiting mode):
// bytes read (0 at end of data), bytes written, or -1.
long ipc_overlapped_read(IpcChannel* channel, void* buffer, long size);
long ipc_overlapped_write(IpcChannel* channel, const void* data, long size);

// The stream layer's adaptors: add or remove the descriptor of RECORD (a
// stream) as an input socket. 0.
int ipc_add_object_cb(void* record);
int ipc_remove_object_cb(void* record);

// Where output entries go when their socket is writable: the socket
// layer's dispatch to the connection's write callback.
void ipc_set_output_dispatch(void (*dispatch)(SockConnection* connection));

// The wait IpcWait last asked of the platform, in microseconds after the
// timer clip (-1: none), for tests.
std::int32_t ipc_last_wait_us();
