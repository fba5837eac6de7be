// The display manager's start and stop, its request table, and the server
// input loop: the toolkit calls the input procedure when the server stream
// has data; one pass reads one request, dispatches it, fires the due
// protocol timers and arranges the next call, at idle time while input is
// buffered, else after the next timer's delay. GUI thread only.
#pragma once

#include <cstdint>

// A request handler: process and object of the request.
using DmRequestHandler = void (*)(std::int32_t process, std::int32_t object);

struct DmRequestRow {
  std::int32_t type;
  DmRequestHandler handler;  // null: the type is not handled by the client
};

constexpr int DM_REQUEST_ROWS = 43;
extern DmRequestRow DmRequestTable[DM_REQUEST_ROWS];

// The work procedures and time-outs the input loop uses: the toolkit's
// (its work-procedure list and time-outs) unless a test installs its own.
// Members left null do nothing (ids are then 0).
using DmWorkProc = bool (*)(void* data);                       // true: done, remove
using DmTimeOutProc = void (*)(void* data, std::intptr_t id);  // fires once
struct DmLoopOps {
  std::intptr_t (*add_work_proc)(DmWorkProc procedure, void* data);
  void (*remove_work_proc)(std::intptr_t id);
  std::intptr_t (*add_time_out)(unsigned long milliseconds, DmTimeOutProc procedure, void* data);
  void (*remove_time_out)(std::intptr_t id);
};
// Takes a copy of OPS (null: the toolkit's again).
void DmSetLoopOps(const DmLoopOps* ops);

// Whether the server input stream has a request to read now. The default
// asks the IPC layer (buffered bytes first, then a poll of the process IO
// table without waiting). Null restores it.
using DmInputPoll = bool (*)();
DmInputPoll DmSetInputPoll(DmInputPoll poll);

// Starts the display manager: the debug level, the process table, the
// messages, the protocol sinks, then the table checks, stopping at the
// first that fails. 1, or 0 after a failed check.
int DmInit();
// Whether DmInit succeeded and DmClose has not run since.
bool DmIsInitialised();
// Stops it: removes a pending time-out and work procedure and destroys the
// process table. A second call finds nothing to remove.
void DmClose();
// 1 when row i holds message type i for every row, else a report and 0.
int DmInitAndCheckTables();
int DmCheckRequestRows(const DmRequestRow* rows, int count);
// Reads DMDEBUGLEVEL, else ZQDEBUGLEVEL, as a hexadecimal number; traces
// it when set. Returns it (0 when neither is set).
int QvSetDebugLevel();

// The toolkit's input callback for the server stream.
void DmServerInputProc();
// The idle-time work procedure: true when no buffered input is left.
bool DmRequestWorkProc(void* data);
// The time-out of the next protocol timer.
void DmTimerTimeoutProc(void* data, std::intptr_t id);
// One pass: 1 when the server input stream still holds buffered bytes.
int DmProcessServerInput();
// Reports a request type the client does not handle.
void DmIllegalFunction(int type, std::int32_t process, std::int32_t object);

// The message type of the request being handled (-1 outside a request).
int DmCurrentRequestType();
// The kept ids of the pending time-out and work procedure (0: none).
std::intptr_t DmPendingTimeOut();
std::intptr_t DmPendingWorkProc();
