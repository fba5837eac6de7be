// The process IO table: registration, the buffered-first serving, the timer
// clip around each wait and the select mode. The handle-waiting mode's wait
// is the platform's (ipc_multi_win32.cpp).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_alloc.h"
#include "al_envpath.h"
#include "al_errtext.h"
#include "al_init.h"
#include "al_log.h"
#include "al_misc.h"
#include "al_selct.h"
#include "al_stream.h"
#include "al_timer.h"
#include "ipc_multi_int.h"
#include "ipc_report.h"
#include "ipc_sys.h"
#include "nw_ipc.h"

// Keeps a table of streams, sockets and handles with their callbacks, and serves those that are
// ready. IpcWait first serves streams that already hold bytes; only when there are none does it
// wait, by select or by the platform's handle wait. EnableSelect switches the mode for the whole
// process and must come before IpcAddInputFd and IpcAddOutputFd, while IpcAddObject is refused
// after it. A callback may register entries and so move the table, which is why entries are passed
// by index rather than by pointer.
#define report(...) ipc_report(IPC_MULTI_SOURCE, __LINE__, "IPC", 0, __VA_ARGS__)

namespace {

constexpr const char* kTag = "general/lib/nw_1/ipc_multi";

IpcEntry* g_entries = nullptr;
int g_size = 0;  // entries in use or freed, [0, g_size)
int g_capacity = 0;
bool g_select = false;
// Set just before a signalled stream is served and used up by IpcStreamReady.
STREAM* g_last_signalled = nullptr;
IpcSelectProvider g_provider = nullptr;
IpcSelectAfter g_after = nullptr;
bool g_interruptible = false;
// The time-out of the last wait entered, after clipping to the timers; a call of IpcWait that
// finds buffered bytes leaves it alone.
std::int32_t g_last_wait = -1;
void (*g_output_dispatch)(SockConnection*) = nullptr;

// A free entry, or a new one; more than IPC_TABLE_MAX ends the process:
// nothing the caller waits for could be served any more.
IpcEntry* new_entry(const char* who) {
  // Freed slots are used first. g_size does not shrink on removal, so a walk over the table meets
  // free entries too.
  for (int i = 0; i < g_size; ++i)
    if (g_entries[i].kind == IPC_ENTRY_FREE) return &g_entries[i];
  if (g_size >= IPC_TABLE_MAX) {
    report("%s - IO table overflow, abort", who);
    do_emergency();
    std::fflush(nullptr);
    std::exit(1);
  }
  if (g_size == g_capacity) {
    int capacity = g_capacity ? g_capacity * 2 : 16;
    if (capacity > IPC_TABLE_MAX) capacity = IPC_TABLE_MAX;
    // The table may move here, which makes entry pointers taken earlier stale. When this fails,
    // g_entries and g_capacity keep their old values.
    void* p = mal_realloc(g_entries, static_cast<long>(sizeof(IpcEntry)) * capacity, kTag);
    if (!p) return nullptr;
    g_entries = static_cast<IpcEntry*>(p);
    std::memset(g_entries + g_capacity, 0, sizeof(IpcEntry) * (capacity - g_capacity));
    g_capacity = capacity;
  }
  return &g_entries[g_size++];
}

IpcEntry* find(int kind, std::intptr_t object) {
  for (int i = 0; i < g_size; ++i)
    if (g_entries[i].kind == kind && g_entries[i].object == object) return &g_entries[i];
  return nullptr;
}

void free_entry(IpcEntry* e) {
  // Accepts null, so removing something that was not registered does nothing. The slot is emptied
  // in place, and the other entries keep their indexes.
  if (e) *e = IpcEntry{};
}

bool buffered(const IpcEntry& e) {
  STREAM* s = reinterpret_cast<STREAM*>(e.object);
  if (s->rcnt > 0) return true;
  IpcChannel* c = ipc_entry_channel(&e);
  return c && !g_select && ipc_overlapped_has_bytes(c);
}

int select_wait(std::int32_t timeout_us) {
  // The sets are built anew for each wait, because the table may have changed since the last one.
  sel_init();
  for (int i = 0; i < g_size; ++i) {
    const IpcEntry& e = g_entries[i];
    if (e.kind == IPC_ENTRY_STREAM) {
      if (IpcChannel* c = ipc_entry_channel(&e))
        sel_add_read_fd(static_cast<std::uintptr_t>(c->in_handle));
    } else if (e.kind == IPC_ENTRY_INPUT_FD) {
      sel_add_read_fd(static_cast<std::uintptr_t>(e.object));
    } else if (e.kind == IPC_ENTRY_OUTPUT_FD) {
      sel_add_write_fd(static_cast<std::uintptr_t>(e.object));
    }
  }
  if (g_provider) g_provider();
  int n;
  for (;;) {
    n = al_select(timeout_us);
    if (n >= 0) break;
    if (!ipc_select_was_interrupted()) {
      report("al_select() failed: error %d", static_cast<int>(al_get_last_error()));
      return -1;
    }
    // An interruption ends the wait only after IpcSetInterruptible, and then looks like a wait
    // that served nothing; otherwise select is called again with the same time-out.
    if (g_interruptible) return 0;
  }
  // Runs after a time-out as well, but not after a failure or an interruption that ended the wait.
  if (g_after) g_after(sel_registry());
  if (n == 0) return 0;
  int served = 0;
  for (int i = 0; i < g_size; ++i) {
    // Taken afresh on each pass and not used once a callback has run, since the callback may have
    // moved the table.
    IpcEntry& e = g_entries[i];
    if (e.kind == IPC_ENTRY_OUTPUT_FD) {
      std::uintptr_t s = static_cast<std::uintptr_t>(e.object);
      if (!sel_is_writable(s)) continue;
      // Cleared before the dispatch, so that one result is served once.
      sel_clear_write_result(s);
      ++served;
      if (g_output_dispatch) g_output_dispatch(static_cast<SockConnection*>(e.user_data));
    } else if (e.kind == IPC_ENTRY_STREAM || e.kind == IPC_ENTRY_INPUT_FD) {
      std::uintptr_t s = static_cast<std::uintptr_t>(e.object);
      if (e.kind == IPC_ENTRY_STREAM) {
        IpcChannel* c = ipc_entry_channel(&e);
        if (!c) continue;
        s = static_cast<std::uintptr_t>(c->in_handle);
      }
      if (!sel_is_readable(s)) continue;
      // The read result stays set here: IpcStreamReady looks for it when the callback asks about
      // its stream, and clears it then.
      ++served;
      ipc_serve_entry(i);
    }
  }
  return served;
}

}  // namespace

// ---- Shared with the platform part ----------------------------------------------------

IpcEntry* ipc_table_entries() { return g_entries; }
int ipc_table_size() { return g_size; }

IpcChannel* ipc_entry_channel(const IpcEntry* entry) {
  if (entry->kind != IPC_ENTRY_STREAM) return nullptr;
  return ipc_stream_channel(reinterpret_cast<STREAM*>(entry->object));
}

void ipc_set_last_signalled(STREAM* stream) { g_last_signalled = stream; }

void ipc_serve_entry(int index) {
  // The callback may change the table (and move it): copy the entry first.
  IpcEntry e = g_entries[index];
  if (e.callback) e.callback(e.object, e.user_data);
}

// Appends to the nready indexes already in the array and returns the new total; once capacity is
// reached, further objects are not asked.
int ipc_collect_prepared(int* ready, int nready, int capacity) {
  for (int i = 0; i < g_size && nready < capacity; ++i) {
    IpcEntry& e = g_entries[i];
    if (e.kind == IPC_ENTRY_OBJECT && e.prepare && e.prepare(e.object, e.user_data))
      ready[nready++] = i;
  }
  return nready;
}

int ipc_serve_ready(const int* ready, int nready) {
  // An entry freed by an earlier callback of the same batch has no callback left and is passed
  // over, though the result still counts it.
  for (int k = 0; k < nready; ++k) ipc_serve_entry(ready[k]);
  return nready;
}

int ipc_serve_signalled(int index, int position) {
  // Noted before the callback runs, so that its call of IpcStreamReady finds the stream.
  if (g_entries[index].kind == IPC_ENTRY_STREAM)
    ipc_set_last_signalled(reinterpret_cast<STREAM*>(g_entries[index].object));
  ipc_serve_entry(index);
  return position + 1;
}

long long ipc_wait_ms(std::int32_t timeout_us) {
  // Rounded up, so that a short wait does not turn into a poll: 1 gives 1 ms, 1500 gives 2, and 0
  // stays 0. The value is widened first because adding 999 could overflow 32 bits.
  return timeout_us < 0 ? -1 : (static_cast<long long>(timeout_us) + 999) / 1000;
}

void ipc_table_forget_stream(STREAM* stream) {
  if (!stream) return;
  // A later stream at the same address would otherwise pass for signalled.
  if (g_last_signalled == stream) g_last_signalled = nullptr;
  free_entry(find(IPC_ENTRY_STREAM, reinterpret_cast<std::intptr_t>(stream)));
}

// ---- Modes ---------------------------------------------------------------------------------

void EnableSelect() { g_select = true; }
bool IpcSelectEnabled() { return g_select; }
void IpcSetSelectHooks(IpcSelectProvider provider, IpcSelectAfter after) {
  g_provider = provider;
  g_after = after;
}
void IpcSetInterruptible() { g_interruptible = true; }
void ipc_set_output_dispatch(void (*dispatch)(SockConnection*)) { g_output_dispatch = dispatch; }
std::int32_t ipc_last_wait_us() { return g_last_wait; }

// ---- Registration -----------------------------------------------------------------------

int IpcAddInputStream(IpcCallback callback, STREAM* stream, void* user_data) {
  if (!ipc_stream_channel(stream)) {
    report("IpcAddInputStream() called for non-ipc stream");
    return -1;
  }
  // Registering a stream again replaces its callback and data in the same slot.
  IpcEntry* e = find(IPC_ENTRY_STREAM, reinterpret_cast<std::intptr_t>(stream));
  if (!e) e = new_entry("IpcAddInputStream()");
  if (!e) return -1;
  *e = {IPC_ENTRY_STREAM, callback, reinterpret_cast<std::intptr_t>(stream), nullptr, user_data};
  return 0;
}

int IpcAddInputFd(std::intptr_t socket, IpcCallback callback, void* user_data) {
  if (!g_select) {
    report("Invalid to use IpcAddInputFd() without calling EnableSelect()");
    return -1;
  }
  IpcEntry* e = find(IPC_ENTRY_INPUT_FD, socket);
  if (!e) e = new_entry("IpcAddInputFd()");
  if (!e) return -1;
  *e = {IPC_ENTRY_INPUT_FD, callback, socket, nullptr, user_data};
  return 0;
}

int IpcAddOutputFd(std::intptr_t socket, SockConnection* connection) {
  if (!g_select) {
    report("Invalid to use IpcAddOutputFd() without calling EnableSelect()");
    return -1;
  }
  IpcEntry* e = find(IPC_ENTRY_OUTPUT_FD, socket);
  if (!e) e = new_entry("IpcAddOutputFd()");
  if (!e) return -1;
  *e = {IPC_ENTRY_OUTPUT_FD, nullptr, socket, nullptr, connection};
  return 0;
}

int IpcAddObject(std::intptr_t handle, IpcPrepare prepare, IpcCallback callback, void* user_data) {
  if (g_select) {
    report("Invalid to use IpcAddObject() after calling EnableSelect()");
    return -1;
  }
  // A handle of -1 is accepted as success, with nothing registered.
  if (handle == -1) return 0;
  // There is no search for an existing entry: a handle added twice holds two slots, and each
  // IpcRemoveObject frees one.
  IpcEntry* e = new_entry("IpcAddObject()");
  if (!e) return -1;
  *e = {IPC_ENTRY_OBJECT, callback, handle, prepare, user_data};
  return 0;
}

void IpcRemoveInputStream(STREAM* stream) {
  if (g_select) {
    // A result left set could make a later stream on the same socket look readable before any
    // wait.
    if (IpcChannel* c = ipc_stream_channel(stream))
      sel_clear_read_result(static_cast<std::uintptr_t>(c->in_handle));
  }
  ipc_table_forget_stream(stream);
}

void IpcRemoveInputFd(std::intptr_t socket) {
  free_entry(find(IPC_ENTRY_INPUT_FD, socket));
  sel_clear_read_result(static_cast<std::uintptr_t>(socket));
}

void IpcRemoveOutputFd(std::intptr_t socket) {
  free_entry(find(IPC_ENTRY_OUTPUT_FD, socket));
  sel_clear_write_result(static_cast<std::uintptr_t>(socket));
}

void IpcRemoveObject(std::intptr_t handle) { free_entry(find(IPC_ENTRY_OBJECT, handle)); }

void IpcClearTable() {
  // g_size stays as it is, so a walk in progress goes on over free entries.
  for (int i = 0; i < g_size; ++i) g_entries[i] = IpcEntry{};
  g_last_signalled = nullptr;
}

int IpcTableCount() {
  int n = 0;
  for (int i = 0; i < g_size; ++i)
    if (g_entries[i].kind != IPC_ENTRY_FREE) ++n;
  return n;
}

int ipc_add_object_cb(void* record) {
  int fd = stream_descriptor(static_cast<STREAM*>(record));
  // Registered without a callback: the descriptor wakes the wait and counts as served, but nothing
  // is called.
  if (g_select && fd > 0) IpcAddInputFd(fd, nullptr, record);
  return 0;
}

int ipc_remove_object_cb(void* record) {
  int fd = stream_descriptor(static_cast<STREAM*>(record));
  if (fd > 0) IpcRemoveInputFd(fd);
  return 0;
}

// ---- Waiting ----------------------------------------------------------------------------

bool IpcStreamReady(STREAM* stream) {
  if (!stream) return false;
  if (stream->rcnt > 0) return true;
  IpcChannel* c = ipc_stream_channel(stream);
  if (!c) return false;
  if (g_select) {
    std::uintptr_t s = static_cast<std::uintptr_t>(c->in_handle);
    if (!sel_is_readable(s)) return false;
    // One answer per select: a second question before the next wait gets false, so the caller does
    // not go into a read that might block.
    sel_clear_read_result(s);
    return true;
  }
  if (ipc_overlapped_has_bytes(c)) return true;
  if (g_last_signalled == stream) {
    // Once: the read that follows completes the signalled transfer.
    g_last_signalled = nullptr;
    return true;
  }
  return false;
}

int IpcWait(std::int32_t timeout_us) {
  int served = 0;
  for (int i = 0; i < g_size; ++i) {
    // Bytes already taken off the handle may not signal it again, so waiting first could sleep on
    // data that is at hand.
    if (g_entries[i].kind == IPC_ENTRY_STREAM && buffered(g_entries[i])) {
      ++served;
      ipc_serve_entry(i);
    }
  }
  // Returns without touching the timers; they are expired only after a real wait.
  if (served) return served;
  bool timers = !al_embedded_mode();
  // Clipped so that the wait ends in time for the next timer, which timer_expire then runs. In
  // embedded mode the timers are left alone and the caller's time-out holds.
  std::int32_t t = timers ? timer_clip_wait(timeout_us) : timeout_us;
  g_last_wait = t;
  int result = g_select ? select_wait(t) : ipc_handle_wait(t);
  if (timers) timer_expire();
  return result;
}
