// The IO table's handle-waiting mode on Windows: overlapped reads of the
// channels' input handles, events, and WaitForMultipleObjects over the
// pending reads and the registered objects.
#include <winsock2.h>

#include <windows.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "al_alloc.h"
#include "al_init.h"
#include "al_log.h"
#include "ipc_multi_int.h"
#include "ipc_report.h"
#include "ipc_sys.h"
#include "nw_ipc.h"

// Keeps one overlapped read per channel going into a private buffer, so that a wait can watch many
// channels at once. ipc_handle_wait starts the reads, serves channels that already have something
// to deliver, and otherwise waits on the events of pending reads and on registered objects.
// ipc_overlapped_read later collects what the wait left in this state: buffered bytes, an end mark
// or a stored failure. While pending is set, the system owns read and buffer, so neither may be
// moved, reused or freed.
struct IpcOverlapped {
  OVERLAPPED read;
  HANDLE event;  // manual reset, the read's
  bool pending;
  bool at_end;  // the last read found the end of the data
  bool failed;  // a read failed while the channel was muted
  DWORD error;  // of that read
  long count;   // bytes in the buffer
  long pos;     // next byte to hand out
  unsigned char buffer[4096];
};

// A macro, so that __LINE__ is the line of the reporting call.
#define report(...) ipc_report(IPC_MULTI_SOURCE, __LINE__, "IPC", 0, __VA_ARGS__)

namespace {

constexpr const char* kTag = "general/lib/nw_1/ipc_multi";

// Errors that mean the other side has gone; readers turn them into an end of data (0) instead of a
// failure.
bool is_end_error(DWORD e) { return e == ERROR_BROKEN_PIPE || e == ERROR_NETNAME_DELETED; }

// Creates the state on first use. On failure the channel keeps its null pointer, so a later call
// tries again. Apart from event, the fields rely on the zeroed allocation for their start values.
IpcOverlapped* state_of(IpcChannel* c) {
  if (c->overlapped) return c->overlapped;
  auto* o = static_cast<IpcOverlapped*>(
      mal_malloc(sizeof(IpcOverlapped), kTag, MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!o) return nullptr;
  o->event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!o->event) {
    mal_free(o, kTag);
    return nullptr;
  }
  c->overlapped = o;
  return o;
}

// Gives out at most size bytes and keeps the rest for the next call: with 10 bytes buffered and
// size 4, three calls return 4, 4 and 2. The last one sets both positions to 0, which marks the
// buffer empty.
long hand_out(IpcOverlapped* o, void* buffer, long size) {
  long n = o->count - o->pos;
  if (n > size) n = size;
  std::memcpy(buffer, o->buffer + o->pos, static_cast<std::size_t>(n));
  o->pos += n;
  if (o->pos >= o->count) o->pos = o->count = 0;
  return n;
}

// Starts a read into the buffer: 1 bytes arrived at once, 2 the data ended
// at once, 0 pending, -1 failed (*ERROR set).
int start_read(IpcChannel* c, IpcOverlapped* o, DWORD* error) {
  std::memset(&o->read, 0, sizeof o->read);
  // The event is manual reset and would otherwise still be signalled from the previous read,
  // waking the next wait at once.
  ResetEvent(o->event);
  o->read.hEvent = o->event;
  DWORD n = 0;
  // A read that completes at once leaves pending false, so the caller must use the result directly
  // and not wait for it.
  if (ReadFile(reinterpret_cast<HANDLE>(c->in_handle), o->buffer, sizeof o->buffer, &n, &o->read)) {
    o->count = static_cast<long>(n);
    o->pos = 0;
    return n ? 1 : 2;
  }
  DWORD e = GetLastError();
  if (e == ERROR_IO_PENDING) {
    o->pending = true;
    return 0;
  }
  *error = e;
  return -1;
}

}  // namespace

bool ipc_overlapped_has_bytes(const IpcChannel* channel) {
  const IpcOverlapped* o = channel->overlapped;
  // Looks only at existing state and creates none; a pending read does not count as bytes.
  return o && o->count > o->pos;
}

void ipc_overlapped_free(IpcChannel* channel) {
  IpcOverlapped* o = channel->overlapped;
  if (!o) return;
  if (o->pending) {
    // The system must be done with the buffer before it goes.
    HANDLE h = reinterpret_cast<HANDLE>(channel->in_handle);
    DWORD n = 0;
    // Cancelling is only a request; the blocking GetOverlappedResult after it returns once the
    // read has really ended, either way.
    CancelIoEx(h, &o->read);
    GetOverlappedResult(h, &o->read, &n, TRUE);
  }
  CloseHandle(o->event);
  mal_free(o, kTag);
  channel->overlapped = nullptr;
}

// Blocks until there is something to return. The order matters: buffered bytes go first, then an
// end or failure noted by ipc_handle_wait, and only then is a read started or a pending one
// finished. Returns 0 at the end of the data and -1 on failure.
long ipc_overlapped_read(IpcChannel* channel, void* buffer, long size) {
  if (size <= 0) return 0;
  IpcOverlapped* o = state_of(channel);
  if (!o) {
    errno = ENOMEM;
    return -1;
  }
  if (o->count > o->pos) return hand_out(o, buffer, size);
  if (o->at_end) {
    // The end is delivered once; the next call starts a fresh read.
    o->at_end = false;
    return 0;
  }
  if (o->failed) {
    o->failed = false;
    // Puts back the error of the earlier read, since other calls may have changed the thread's
    // last error since.
    SetLastError(o->error);
    return is_end_error(o->error) ? 0 : -1;
  }
  HANDLE h = reinterpret_cast<HANDLE>(channel->in_handle);
  if (!o->pending) {
    DWORD e = 0;
    switch (start_read(channel, o, &e)) {
      case 1:
        return hand_out(o, buffer, size);
      case 2:
        return 0;
      case -1:
        if (is_end_error(e)) return 0;
        report("ReadFile() failed, error %d\n", static_cast<int>(e));
        SetLastError(e);
        return -1;
      default:
        break;
    }
  }
  DWORD n = 0;
  BOOL ok = GetOverlappedResult(h, &o->read, &n, TRUE);
  // Cleared before the result is checked, because the read is over whether it succeeded or not,
  // and a flag left set would block the next start.
  o->pending = false;
  if (!ok) {
    DWORD e = GetLastError();
    if (is_end_error(e)) return 0;
    report("GetOverlappedResult() failed, error %d\n", static_cast<int>(e));
    SetLastError(e);
    return -1;
  }
  if (n == 0) return 0;
  o->count = static_cast<long>(n);
  o->pos = 0;
  return hand_out(o, buffer, size);
}

// Uses its own OVERLAPPED and event, so a write does not disturb the channel's pending read. It
// waits for completion before returning, because w lives on this stack frame and the data belongs
// to the caller.
long ipc_overlapped_write(IpcChannel* channel, const void* data, long size) {
  if (size <= 0) return 0;
  HANDLE h = reinterpret_cast<HANDLE>(channel->out_handle);
  OVERLAPPED w{};
  w.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!w.hEvent) return -1;
  DWORD n = 0;
  long result = -1;
  if (WriteFile(h, data, static_cast<DWORD>(size), &n, &w)) {
    result = static_cast<long>(n);
  } else {
    DWORD e = GetLastError();
    if (e == ERROR_IO_PENDING) {
      if (GetOverlappedResult(h, &w, &n, TRUE)) {
        result = static_cast<long>(n);
      } else {
        e = GetLastError();
        if (!is_end_error(e))
          report("GetOverlappedResult() for write failed, error %d\n", static_cast<int>(e));
        // Set again after the report, which may itself change the last error.
        SetLastError(e);
      }
    } else {
      if (!is_end_error(e)) report("WriteFile() failed, error %d\n", static_cast<int>(e));
      SetLastError(e);
    }
  }
  CloseHandle(w.hEvent);
  return result;
}

std::intptr_t IpcCreateEvent() {
  if (IpcSelectEnabled()) return -1;
  // Auto reset: a wait that returns for this event also clears it, so one signal is served once.
  HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  return h ? reinterpret_cast<std::intptr_t>(h) : -1;
}

void IpcSignal(std::intptr_t event) {
  if (event != -1) SetEvent(reinterpret_cast<HANDLE>(event));
}

void IpcCloseEvent(std::intptr_t event) {
  if (!IpcSelectEnabled() && event != -1) CloseHandle(reinterpret_cast<HANDLE>(event));
}

bool ipc_select_was_interrupted() { return WSAGetLastError() == WSAEINTR; }

// Works in three steps: start or check a read on each stream, serve whatever is ready without
// waiting, else wait for one handle. Returns 0 when nothing was served and -1 on failure.
int ipc_handle_wait(std::int32_t timeout_us) {
  IpcEntry* entries = ipc_table_entries();
  int size = ipc_table_size();
  // Ready entries of this pass, in table order; an entry changed by a
  // callback may count in both loops.
  int ready[2 * IPC_TABLE_MAX];
  int nready = 0;
  for (int i = 0; i < size; ++i) {
    // A lost callback may change the table: look it up each time.
    entries = ipc_table_entries();
    size = ipc_table_size();
    IpcEntry& e = entries[i];
    if (e.kind != IPC_ENTRY_STREAM) continue;
    IpcChannel* c = ipc_entry_channel(&e);
    if (!c) continue;
    IpcOverlapped* o = state_of(c);
    if (!o) continue;
    if (o->count > o->pos || o->at_end || o->failed) {
      ready[nready++] = i;
      continue;
    }
    // Still under way from an earlier pass; its event joins the wait below.
    if (o->pending) continue;
    DWORD err = 0;
    int r = start_read(c, o, &err);
    if (r == 1) {
      ready[nready++] = i;
    } else if (r == 2) {
      // Kept for ipc_overlapped_read, which would otherwise start another read and miss the end
      // found here.
      o->at_end = true;
      ready[nready++] = i;
    } else if (r == -1) {
      // Handled at once: a muted channel hands the failure to its reader.
      o->failed = true;
      o->error = err;
      // Called after the failure is stored, since the callback may run code that reads the
      // channel. The state is not touched again afterwards.
      ipc_channel_lost(c);
      ready[nready++] = i;
    }
  }
  nready = ipc_collect_prepared(ready, nready, 2 * IPC_TABLE_MAX);
  if (nready) return ipc_serve_ready(ready, nready);
  // Fetched again because callbacks run above may have changed the table.
  entries = ipc_table_entries();
  size = ipc_table_size();

  HANDLE handles[IPC_TABLE_MAX];
  int owners[IPC_TABLE_MAX];
  int n = 0;
  for (int i = 0; i < size; ++i) {
    IpcEntry& e = entries[i];
    if (e.kind == IPC_ENTRY_STREAM) {
      IpcChannel* c = ipc_entry_channel(&e);
      // Only a pending read has an event worth waiting for; streams whose state could not be
      // created are left out.
      if (c && c->overlapped && c->overlapped->pending) {
        handles[n] = c->overlapped->event;
        owners[n++] = i;
      }
    } else if (e.kind == IPC_ENTRY_OBJECT) {
      handles[n] = reinterpret_cast<HANDLE>(e.object);
      owners[n++] = i;
    }
  }
  if (n > MAXIMUM_WAIT_OBJECTS) {
    report(
        "Wait4MultipleObjects() can only handle %d objects (MAXIMUM_WAIT_OBJECTS as defined at OS "
        "level).\nCurrently %d objects have been registered. Abort.",
        MAXIMUM_WAIT_OBJECTS, n);
    return -1;
  }
  long long wait_ms = ipc_wait_ms(timeout_us);
  // -1 becomes INFINITE; a limit of 1500 microseconds arrives here as 2 milliseconds.
  DWORD ms = wait_ms < 0 ? INFINITE : static_cast<DWORD>(wait_ms);
  // WaitForMultipleObjects does not accept a count of 0, so the time is slept out instead.
  if (n == 0) {
    Sleep(ms);
    return 0;
  }
  // FALSE waits for any one handle. If several are signalled, the lowest position is returned, so
  // earlier table entries go first.
  DWORD r = WaitForMultipleObjects(static_cast<DWORD>(n), handles, FALSE, ms);
  if (r == WAIT_TIMEOUT) return 0;
  if (r == WAIT_FAILED) {
    report("WaitForMultipleObjects() failed: error %d", static_cast<int>(GetLastError()));
    return -1;
  }
  // A wait can end this way when a registered object is a mutex whose owning thread ended without
  // releasing it; nothing is served then.
  if (r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + static_cast<DWORD>(n)) {
    report("WaitForMultipleObjects(): Abandoned");
    return 0;
  }
  int k = static_cast<int>(r - WAIT_OBJECT_0);
  // Keeps an unexpected result from indexing outside owners.
  if (k < 0 || k >= n) return -1;
  return ipc_serve_signalled(owners[k], k);
}
