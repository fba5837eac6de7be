// What the IO table's portable part and its platform parts share.
#pragma once

#include <cstdint>

#include "nw_iotable.h"

struct IpcEntry {
  int kind;
  IpcCallback callback;
  std::intptr_t object;
  IpcPrepare prepare;
  void* user_data;
};

constexpr const char* IPC_MULTI_SOURCE = "general/lib/nw_1/ipc_multi";

// The table: entries [0, count) of which some are free.
IpcEntry* ipc_table_entries();
int ipc_table_size();
// The channel of an entry of kind 1 (its stream's channel), or null.
IpcChannel* ipc_entry_channel(const IpcEntry* entry);
// The stream handle-waiting mode signalled last (null for none).
void ipc_set_last_signalled(STREAM* stream);
// Serves entry I (its callback, with the current object and user data).
void ipc_serve_entry(int index);

// The steps that every platform's handle-waiting wait takes alike:
// appends to READY (holding NREADY, room for CAPACITY) the object entries
// whose prepare hook finds them ready and returns the new count; serves
// the entries of READY in order and returns their count; serves entry
// INDEX found signalled at POSITION of the wait (a stream becomes the
// last signalled) and returns POSITION + 1; the wait's milliseconds for
// TIMEOUT_US, rounded up, -1 for no limit.
int ipc_collect_prepared(int* ready, int nready, int capacity);
int ipc_serve_ready(const int* ready, int nready);
int ipc_serve_signalled(int index, int position);
long long ipc_wait_ms(std::int32_t timeout_us);

// The handle-waiting mode's wait (steps after the buffered input).
int ipc_handle_wait(std::int32_t timeout_us);
// Whether the channel's overlapped reader still holds bytes.
bool ipc_overlapped_has_bytes(const IpcChannel* channel);
// Whether the last failed select was interrupted.
bool ipc_select_was_interrupted();
