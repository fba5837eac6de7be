// The display manager's start and stop and the server input loop.
#include "dm_init.h"

#include <cstdlib>

#include "al_stream.h"
#include "dm_accel.h"
#include "dm_callback.h"
#include "dm_class.h"
#include "dm_clsq.h"
#include "dm_cgobj.h"
#include "dm_cmap.h"
#include "dm_client.h"
#include "dm_compound.h"
#include "dm_cwobj.h"
#include "dm_gpobj.h"
#include "dm_messages.h"
#include "dm_mwin.h"
#include "dm_pmap.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_server.h"
#include "dm_winobj.h"
#include "dm_wused.h"
#include "dm_ylo.h"
#include "ds_error.h"
#include "ds_langtext.h"
#include "ds_ptimer.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ds_wire.h"
#include "nw_iotable.h"
#include "ts_eventsrc.h"

namespace {

constexpr const char* kSource = "ui/lib/dm_1/dm_init";

bool g_initialised = false;
std::intptr_t g_time_out = 0;   // the pending timer wake-up
std::intptr_t g_work_proc = 0;  // the registered work procedure
int g_request_count = 0;
int g_current_type = -1;
// The re-entry guard: a handler that runs a modal loop (a colour or file
// dialog) lets window messages through, and with them the server input
// callback. Input seen then is only noted, and picked up at idle time once
// the handler has returned.
bool g_dispatching = false;
bool g_deferred = false;

bool buffered_input() {
  STREAM* in = DsServerInputStream();
  return in && in->rcnt > 0;
}

bool ipc_poll() {
  STREAM* in = DsServerInputStream();
  if (!in) return false;
  if (in->rcnt > 0) return true;
  if (IpcWait(0) <= 0) return false;
  return IpcStreamReady(in);
}
DmInputPoll g_poll = ipc_poll;

// The toolkit's work procedures and time-outs.
Boolean toolkit_work(TsPointer) { return DmRequestWorkProc(nullptr) ? 1 : 0; }
void toolkit_time_out(TsPointer, TsTimeOutId id) {
  DmTimerTimeoutProc(nullptr, reinterpret_cast<std::intptr_t>(id));
}
const DmLoopOps kToolkitLoop{
    [](DmWorkProc, void*) {
      return reinterpret_cast<std::intptr_t>(new TsWorkProcs(toolkit_work, nullptr));
    },
    [](std::intptr_t id) { TsWorkProcs::remove(reinterpret_cast<TsWorkProcs*>(id)); },
    [](unsigned long ms, DmTimeOutProc, void*) {
      return reinterpret_cast<std::intptr_t>(TsTimeOut::create(ms, toolkit_time_out, nullptr));
    },
    [](std::intptr_t id) { TsTimeOut::remove(reinterpret_cast<TsTimeOutId>(id)); },
};
DmLoopOps g_loop = kToolkitLoop;

void remove_time_out() {
  if (!g_time_out) return;
  if (g_loop.remove_time_out) g_loop.remove_time_out(g_time_out);
  g_time_out = 0;
}

void remove_work_proc() {
  if (!g_work_proc) return;
  if (g_loop.remove_work_proc) g_loop.remove_work_proc(g_work_proc);
  g_work_proc = 0;
}

void add_work_proc() {
  if (g_work_proc || !g_loop.add_work_proc) return;
  g_work_proc = g_loop.add_work_proc(DmRequestWorkProc, nullptr);
}

// Runs the handler of TYPE. True when server input arrived while the
// handler ran (a modal loop inside it): the caller keeps the loop going.
bool dispatch(int type, std::int32_t process, std::int32_t object) {
  DmRequestHandler handler =
      type >= 0 && type < g_request_count ? DmRequestTable[type].handler : nullptr;
  if (!handler) {
    DmIllegalFunction(type, process, object);
    return false;
  }
  DsSetCurrentRequest(process, object);
  g_current_type = type;
  g_dispatching = true;
  DmSetInRequest(true);
  handler(process, object);
  DmSetInRequest(false);
  g_dispatching = false;
  g_current_type = -1;
  DsSetCurrentRequest(0, 0);
  const bool deferred = g_deferred;
  g_deferred = false;
  return deferred;
}

}  // namespace

DmRequestRow DmRequestTable[DM_REQUEST_ROWS] = {
    {0, DmInitServer},
    {1, DmCreateProcess},
    {2, DmCreateCWindow},
    {3, DmChangeProcess},
    {4, nullptr},
    {5, nullptr},
    {6, nullptr},
    {7, DmDrawCPrim},
    {8, DmDestroyProcess},
    {9, DmLinkWinObject},
    {10, DmCloseServer},
    {11, DmSetStatusField},
    {12, DmGetServer},
    {13, DmPrintString},
    {14, DmChangeCWindow},
    {15, DmPrintPrimitive},
    {16, nullptr},
    {17, nullptr},
    {18, DmGetCWindowData},
    {19, DmChangeServer},
    {20, DmSendMessage},
    {21, nullptr},
    {22, DmPrintAux},
    {23, DmCreateWinObject},
    {24, DmChangeWinObject},
    {25, DmGetWinObject},
    {26, DmQueryWinObject},
    {27, DmDestroyWinObject},
    {28, DmCreateSubObject},
    {29, DmChangeSubObject},
    {30, DmGetSubObject},
    {31, DmQuerySubObject},
    {32, DmDestroySubObject},
    {33, nullptr},
    {34, DmQueryObjectClassList},
    {35, DmQueryObjectClass},
    {36, DmQuerySubObjectClass},
    {37, DmQueryResource},
    {38, nullptr},
    {39, DmQueryEventClass},
    {40, nullptr},
    {41, nullptr},
    {42, nullptr},
};

void DmSetLoopOps(const DmLoopOps* ops) { g_loop = ops ? *ops : kToolkitLoop; }

DmInputPoll DmSetInputPoll(DmInputPoll poll) {
  DmInputPoll old = g_poll;
  g_poll = poll ? poll : ipc_poll;
  return old;
}

int QvSetDebugLevel() {
  const char* text = std::getenv("DMDEBUGLEVEL");
  if (!text) text = std::getenv("ZQDEBUGLEVEL");
  if (!text) return 0;
  const int level = static_cast<int>(std::strtol(text, nullptr, 16));
  DsTrace("debug_level=%d\n", level);
  return level;
}

int DmCheckRequestRows(const DmRequestRow* rows, int count) {
  for (int i = 0; i < count; ++i)
    if (rows[i].type != i) {
      DsReportError(kSource, __LINE__, "DmInitAndCheckTables", 3, nullptr, "Internal error\n");
      return 0;
    }
  return 1;
}

int DmInitAndCheckTables() {
  g_request_count = DM_REQUEST_ROWS;
  return DmCheckRequestRows(DmRequestTable, g_request_count);
}

int DmInit() {
  QvSetDebugLevel();
  DmOpenProcessTable();
  // The client opened the protocol's catalog for its text-mode character
  // before the start; without one the built-in texts stay.
  if (const char mode = DsMessageCatalogMode()) DmOpenMessages(mode);
  const DmClientServices* services = DmClientServicesInForce();
  DsSetErrorSink(services->error_sink);
  DsSetOutputSink(services->output_sink);
  if (!DmInitAndCheckTables() || !DmInitAndCheckObjectClassTable() ||
      !DmCheckObjectResourceTable() || !DmInitObjectClassAttributes() ||
      !DmInitAndCheckGpartConvTypeTable() || !DmInitWhereUsedTable())
    return 0;
  // The class procedures of the window objects, then the compound ones
  // (main windows and sliders) over them.
  DmInstallWidgetProcs();
  DmInstallCompoundProcs();
  DmInstallTemplateAndAccelProcs();
  DmInstallYloClientProcs();
  DmInstallColormapProcs();
  DmInstallPixmapProcs();
  DmInstallClipboardAndGridProcs();
  DmInstallClassCallbacks();
  DmSetEventsRunning(true);
  g_initialised = true;
  return 1;
}

bool DmIsInitialised() { return g_initialised; }

void DmClose() {
  g_initialised = false;
  DmSetEventsRunning(false);
  remove_time_out();
  remove_work_proc();
  DmCloseServerState();
  DmCloseProcessTable();
}

void DmIllegalFunction(int type, std::int32_t process, std::int32_t object) {
  // The name comes from the vocabulary (an unknown type has its own text);
  // it is an argument of the format, never the format itself.
  DsReportError(
      kSource, __LINE__, "DmIllegalFunction", 3, nullptr,
      DsFormatMessage("illegal request type %s in process %d, object %d\n", DsMessageName(type),
                      static_cast<int>(process), static_cast<int>(object)));
}

int DmProcessServerInput() {
  remove_time_out();
  if (STREAM* out = DsServerOutputStream()) sflush(out);
  bool deferred = false;
  if (g_poll()) {
    int type = 0;
    std::int32_t process = 0, object = 0;
    // A fatal report while the request is read reaches the shell as one
    // while it is handled does: the client's sink sends the multiple-fatal-
    // error frame for the request's process.
    DmSetInRequest(true);
    const int got = DsNextRequest(&type, &process, &object);
    DmSetInRequest(false);
    if (got) deferred = dispatch(type, process, object);
  }
  const bool more = buffered_input() || deferred;
  if (DsActiveTimers()) {
    DsCheckTimers();
    const std::int32_t wait = DsTimerTimeout();
    if (wait > 0 && !more && g_loop.add_time_out)
      g_time_out =
          g_loop.add_time_out(static_cast<unsigned long>(wait), DmTimerTimeoutProc, nullptr);
  }
  return more ? 1 : 0;
}

void DmServerInputProc() {
  if (g_dispatching) {
    g_deferred = true;
    return;
  }
  const int more = DmProcessServerInput();
  if (more)
    add_work_proc();
  else
    remove_work_proc();
}

bool DmRequestWorkProc(void*) {
  if (g_dispatching) {
    // Called from a handler's modal loop: done for now; the pass that runs
    // the handler keeps the loop going when it returns.
    g_deferred = true;
    g_work_proc = 0;
    return true;
  }
  const std::intptr_t self = g_work_proc;
  const bool more = DmProcessServerInput() != 0;
  if (g_work_proc != self) {
    // A modal loop inside the handler ran this procedure and removed it:
    // a fresh registration carries on, and the answer leaves the loop's
    // records alone (this one is gone already).
    if (more) add_work_proc();
    return false;
  }
  if (more) return false;
  g_work_proc = 0;
  return true;
}

void DmTimerTimeoutProc(void*, std::intptr_t) {
  g_time_out = 0;
  DmServerInputProc();
}

int DmCurrentRequestType() { return g_current_type; }
std::intptr_t DmPendingTimeOut() { return g_time_out; }
std::intptr_t DmPendingWorkProc() { return g_work_proc; }
