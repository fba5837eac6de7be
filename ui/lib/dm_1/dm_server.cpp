// The server requests and the sub-object multiplexer.
#include "dm_server.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "al_str.h"
#include "dm_class.h"
#include "dm_client.h"
#include "dm_fsobj.h"
#include "dm_gcobj.h"
#include "dm_messages.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "ds_connect.h"
#include "ds_error.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ds_wire.h"
#include "ts_display.h"

namespace {

constexpr const char* kServSource = "ui/lib/dm_1/dm_serv";
constexpr const char* kSubSource = "ui/lib/dm_1/dm_sobj";

// All members are null until DmSetServerServices runs, so each use below tests its member first
// and falls back when it is null.
DmServerServices g_services{};
DmProcessEntry* g_init_process = nullptr;

void flush_output() {
  if (STREAM* out = DsServerOutputStream()) sflush(out);
}

// The port set of the start-up data, or empty.
void port_set(const char* data, int length, char* buffer, std::size_t size) {
  // The buffer starts empty and a negative length is raised to 0, so a failed lookup yields ""
  // instead of old bytes. Passing size - 1 leaves one byte for the terminator.
  buffer[0] = 0;
  int found = 0;
  if (!rec_find("port_set", data, static_cast<std::size_t>(length), &found, buffer, size - 1))
    found = 0;
  if (found < 0) found = 0;
  buffer[found] = 0;
}

enum SubOperation { kCreate, kChange, kGet, kQuery, kDestroy };

// Shared body of the five sub-object handlers. It resolves the process, then the parent named in
// the request, then the parent's class; the first step that fails reports under NAME and ends the
// request. OBJECT is not looked up here, only handed on, since its meaning belongs to the parent's
// procedures.
void sub_object(SubOperation operation, const char* name, std::int32_t process,
                std::int32_t object) {
  DmProcessEntry* entry = DmFindProcess(process);
  if (!entry) {
    DmReportMessage(kSubSource, __LINE__, name, 4, DM_NOPROC, static_cast<int>(process));
    return;
  }
  intptr_t parent = 0;
  if (!DsGetAttribute(DsNparent, &parent)) {
    DmReportMessage(kSubSource, __LINE__, name, 4, DM_NOPARENT, static_cast<int>(object),
                    static_cast<int>(process));
    return;
  }
  DmObjectEntry* owner = DmFindObject(entry, static_cast<std::int32_t>(parent));
  if (!owner) {
    DmReportMessage(kSubSource, __LINE__, name, 4, DM_NOOBJ, static_cast<int>(parent),
                    static_cast<int>(process));
    return;
  }
  const DmObjectClassRec* row = DmClassOf(owner->type);
  const DmSubObjectProcs* procs = row && row->extension ? row->extension->sub_objects : nullptr;
  if (!procs) {
    DmReportMessage(kSubSource, __LINE__, name, 3, DM_WRONGOBJTYPE, static_cast<int>(parent),
                    DsObjectTypeName(owner->type));
    return;
  }
  DmSubObjectProc proc = nullptr;
  switch (operation) {
    case kCreate:
      proc = procs->create;
      break;
    case kChange:
      proc = procs->change;
      break;
    case kGet:
      proc = procs->get;
      break;
    case kQuery:
      proc = procs->query;
      break;
    case kDestroy:
      proc = procs->destroy;
      break;
  }
  // A class without a sub-object table is reported above, but a table that lacks just this
  // operation is passed over silently.
  if (proc) proc(entry, owner, object);
}

// The leading decimal number of *TEXT (at most nine digits are taken by
// value; longer runs compare by their length first). Moves *TEXT past it.
bool leading_number(const char** text, std::size_t* digits, long* value) {
  const char* p = *text;
  std::size_t n = 0;
  while (std::isdigit(static_cast<unsigned char>(p[n]))) ++n;
  // On false none of the three outputs has been written, so the caller must not read them.
  if (!n) return false;
  // Leading zeros do not make a number larger.
  std::size_t skip = 0;
  while (skip + 1 < n && p[skip] == '0') ++skip;
  *digits = n - skip;
  *value = 0;
  // Nine digits fit a 32-bit long (999999999 is below 2147483647), so the sum cannot overflow. For
  // "0012.5", n is 4 and skip is 2, giving two digits, the value 12 and *text at ".5"; "000" keeps
  // one zero and gives one digit with value 0.
  for (std::size_t i = skip; i < n && i < skip + 9; ++i) *value = *value * 10 + (p[i] - '0');
  *text = p + n;
  return true;
}

}  // namespace

// The structure is copied, but prog_id is copied as a pointer only, so its text must outlive its
// use in DmInitServer. Null puts the fallbacks back.
void DmSetServerServices(const DmServerServices* services) {
  g_services = services ? *services : DmServerServices{};
}

int DmCompareVersions(const char* a, const char* b) {
  const char* ra = a;
  const char* rb = b;
  std::size_t da = 0, db = 0;
  long va = 0, vb = 0;
  if (leading_number(&ra, &da, &va) && leading_number(&rb, &db, &vb)) {
    // The digit count decides first: "10.1" against "6.2a.02" has 2 digits against 1 and is the
    // larger, where a plain strcmp would put '1' before '6'.
    if (da != db) return da < db ? -1 : 1;
    if (va != vb) return va < vb ? -1 : 1;
    const int rest = std::strcmp(ra, rb);
    if (rest) return rest;
  }
  // Reached when a text has no leading digit, or when numbers and tails agree. "06.1" and "6.1"
  // still differ here by their bytes, so 0 means identical texts.
  return std::strcmp(a, b);
}

DmProcessEntry* DmInitServerProcess() { return g_init_process; }

void DmCloseServerState() {
  g_init_process = nullptr;
  DmForgetDefaultFontSet();
}

// Finds or makes the process entry, checks the start-up data, sets up fonts, graphics defaults and
// display, and only then answers, because the reply carries the display's values.
void DmInitServer(std::int32_t process, std::int32_t) {
  DmProcessEntry* entry = DmFindProcess(process);
  if (!entry) entry = DmNewProcessEntry(process, "init process");
  g_init_process = entry;

  intptr_t data = 0;
  if (DsGetAttribute(DsNdata, &data)) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const int length = DsRequestAttributeLength(DsNdata);
    const DmClientServices* client = DmClientServicesInForce();
    if (client->startup_info && !client->startup_info(bytes, length)) {
      // The error reply goes out before quit is called, so the shell gets its answer before the
      // client begins to end. Nothing of the set-up below is done.
      DsSendReplyError(0, process, 0);
      if (client->quit) client->quit();
      return;
    }
    char version[64];
    port_set(bytes, length, version, sizeof version);
    // The test for an empty text matters: "" would compare below any version and mark the shell as
    // old. A port set of "6.2a.01" has the same major 6, and its tail ".2a.01" sorts before
    // ".2a.02", so it counts as old.
    if (version[0] && DmCompareVersions(version, DM_OLD_PORT_SET) < 0) DsSetOldServer(1);
  }

  if (entry) DmCreateDefaultFontSet(entry);
  DmInitDefaultGCValues();

  TsDisplay& display = TsDisplay::instance();
  if (!display.initialized()) display.initialize();
  const TsDisplayValues& v = display.values();
  static std::int16_t screen[8];
  const std::int32_t values[8] = {v.width,     v.height, v.widthMM, v.heightMM,
                                  v.numColors, 1006,     4,         0};
  for (int i = 0; i < 8; ++i) screen[i] = static_cast<std::int16_t>(values[i]);
  static char address[64];
  address[0] = 0;
  // The two sources signal success differently, true for the service and 0 for
  // DsServerLocalAddress, hence the comparison. On failure the text is emptied again in case
  // something was written to it.
  const bool found = g_services.own_address ? g_services.own_address(address, sizeof address)
                                            : DsServerLocalAddress(address, sizeof address) == 0;
  if (!found) address[0] = 0;
  address[sizeof address - 1] = 0;

  DsBeginReply(0, process, 0);
  // The 8 is the element count of the array and must change together with screen and values.
  DsSetAttribute(DsNshortArray, reinterpret_cast<intptr_t>(screen), 8);
  DsSetAttribute(DsNserverType, 3);
  DsSetAttribute(DsNserverVersion, reinterpret_cast<intptr_t>("9.1a.01"));
  DsSetAttribute(DsNprogId,
                 reinterpret_cast<intptr_t>(g_services.prog_id ? g_services.prog_id : ""));
  DsSetAttribute(DsNflags, 0x2F);
  DsSetAttribute(DsNname, reinterpret_cast<intptr_t>(address));
  DsSendReply();
  flush_output();
}

void DmCloseServer(std::int32_t, std::int32_t) {
  const DmClientServices* client = DmClientServicesInForce();
  if (client->quit) client->quit();
}

// A request without a type leaves 0, which matches no case and is reported as an internal error.
// Only types 5 and 7 are answered; 1, 2, 6 and 11 are accepted without effect.
void DmChangeServer(std::int32_t process, std::int32_t object) {
  intptr_t type = 0;
  DsGetAttribute(DsNtype, &type);
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 11:
      break;
    case 5:
      DsBeginReply(19, process, object);
      DsSetAttribute(DsNdisplay, 0);
      DsSendReply();
      flush_output();
      break;
    case 7:
      DsSendReplyError(19, process, object);
      break;
    default:
      DmReportMessage(kServSource, __LINE__, "DmChangeServer", 3, DM_INTERR);
      break;
  }
}

void DmGetServer(std::int32_t process, std::int32_t object) {
  intptr_t type = 0;
  DsGetAttribute(DsNtype, &type);
  if (type == 10) {
    DsBeginReply(12, process, object);
    DsSendReply();
    flush_output();
    return;
  }
  DmReportMessage(kServSource, __LINE__, "DmGetServer", 3, DM_INTERR);
  // Besides the report, the requester gets an error reply of the same type 12 as the good answer.
  DsSendReplyError(12, process, object);
}

void DmPrintAux(std::int32_t process, std::int32_t object) {
  DsBeginReply(22, process, object);
  DsSetAttribute(DsNtype, -4);  // auxiliary printing is not available
  DsSendReply();
  flush_output();
}

void DmSendMessage(std::int32_t process, std::int32_t) {
  intptr_t text = 0, type = 0;
  DsGetAttribute(DsNstring, &text);
  DsGetAttribute(DsNtype, &type);
  // A missing or null string becomes "", so the service and the trace both receive a real text.
  const char* message = text ? reinterpret_cast<const char*>(text) : "";
  if (g_services.print_message)
    g_services.print_message(process, static_cast<int>(type), message);
  else
    DsTrace("%s\n", message);  // the shell's text is an argument, never a format
}

void DmCreateSubObject(std::int32_t p, std::int32_t o) {
  sub_object(kCreate, "DmCreateSubObject", p, o);
}
void DmChangeSubObject(std::int32_t p, std::int32_t o) {
  sub_object(kChange, "DmChangeSubObject", p, o);
}
void DmGetSubObject(std::int32_t p, std::int32_t o) { sub_object(kGet, "DmGetSubObject", p, o); }
void DmQuerySubObject(std::int32_t p, std::int32_t o) {
  sub_object(kQuery, "DmQuerySubObject", p, o);
}
void DmDestroySubObject(std::int32_t p, std::int32_t o) {
  sub_object(kDestroy, "DmDestroySubObject", p, o);
}

int DmProcessSubObjectArgs(int mode, DmProcessEntry* process, DmObjectEntry* entry,
                           const std::uint32_t* access, int count, TsArg* args, int* arg_count,
                           int capacity, DmReleaseSlot* slots, int slot_count) {
  if (mode < 0 || mode > 3 || !entry || !access || !args || !arg_count || !slots) return 0;
  const std::uint32_t wanted = mode == 0 ? DM_ACC_C : mode == 1 ? DM_ACC_S : DM_ACC_G;
  // A get handler collects one slot; the others append at most
  // DM_HANDLER_ARGS arguments.
  const int per_call = mode >= 2 ? 1 : DM_HANDLER_ARGS;
  int used = 0;
  for (int k = 0; k < count; ++k) {
    const int id = dm_access_attribute(access[k]);
    if (!(dm_access_bits(access[k]) & wanted)) continue;
    const int index = DsFindRequestAttribute(id);
    if (index < 0) continue;
    const DmResourceRow* row = DmResourceRowOf(id);
    DmResourceHandler h = !row        ? nullptr
                          : mode == 0 ? row->create
                          : mode == 1 ? row->change
                                      : row->get;
    if (!h) continue;
    // Room is checked before the handler runs, for the most it may append. In a get mode with
    // capacity 32, a count of 31 still passes and 32 stops the walk; what was collected so far
    // stays valid.
    if (*arg_count + per_call > capacity || used >= slot_count) {
      DmReportMessage(kSubSource, __LINE__, "DmProcessSubObjectArgs", 3, DM_INTERR);
      break;
    }
    DmReleaseSlot* slot = &slots[used++];
    // Slots are matched by position alone. Mode 3 therefore finds the values of mode 2 only if the
    // access table, the request and the slot array are the same in both calls.
    if (mode != 3) *slot = DmReleaseSlot{};
    h(mode, row, process, entry, index, args, arg_count, slot);
  }
  return used;
}
