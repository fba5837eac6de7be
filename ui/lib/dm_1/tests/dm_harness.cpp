/*
 * Drives the display manager's request handlers in one process and collects what they send, report
 * and trace. Requests are encoded to bytes, laid end to end in a memory stream, read back by the
 * protocol layer and dispatched one at a time, so the reader is exercised as well as the handlers.
 * Output returns through a stream whose write function appends to wire_, and frames turns the new
 * part of it into text lines. The sinks are plain functions without context and find the running
 * fixture through current_. Time stands still unless a test moves it, so time-outs come due
 * predictably.
 */
#include "dm_harness.h"

#include "al_alloc.h"
#include "dm_class.h"
#include "dm_client.h"
#include "dm_cwobj.h"
#include "dm_init.h"
#include "dm_messages.h"
#include "dm_mwin.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_server.h"
#include "dm_winobj.h"
#include "dm_wused.h"
#include "ds_error.h"
#include "ds_ptimer.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ds_wire.h"
#include "ts_classes.h"
#include "ts_names.h"
#include "ts_toolkit.h"
#include "ts_widget_classes.h"

namespace dmtest {

// Set first in SetUp and cleared last in TearDown, so reports and traces made while the tables
// open or close still reach the fixture.
DmHarness* DmHarness::current_ = nullptr;

MemUsage mem_usage() {
  MalIdUsage u;
  mal_id_usage(1, &u);
  return {u.blocks, u.permanent};
}

namespace {

// Keeps the low 16 bits of the value and drops the rest, high byte first. put32 relies on this:
// 0x00012345 is split into 0x0001 and 0x2345 and goes out as 00 01 23 45.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}

// The handle is the address of wire_ that SetUp gave to screate. Returning the full length tells
// the stream that everything was taken, so no write is ever short.
long wire_write(std::intptr_t handle, const void* data, long length) {
  auto* wire = reinterpret_cast<Bytes*>(handle);
  const auto* p = static_cast<const std::uint8_t*>(data);
  wire->insert(wire->end(), p, p + length);
  return length;
}

// Every widget has the one name, so that what the toolkit keeps of names
// for the program is made once, before the allocator's totals are taken.
constexpr const char* kWidgetName = "widget";

// What the toolkit makes once for the program: the names, the classes'
// resource maps, the destroy callback's kind.
void warm_up_toolkit() {
  // The toolkit object, as the client starts it before the display
  // manager: the native layer's map and unmap go through it.
  TsToolkitStart();
  TsObjectRec* shell =
      tsCreateShell(kWidgetName, &tswtest::shellClass, &tswtest::shellClass, nullptr, 0);
  TsObjectRec* box = tsCreateObject(kWidgetName, &tswtest::boxClass, shell, nullptr, 0);
  box->addCallback(TsN_destroyCallback, new TsFunctionCallback(box, nullptr, nullptr));
  shell->destroy();
  // The resource maps of the classes the tests create, built once.
  for (const DmObjectClassRec& row : DmObjectClassTable)
    if (row.widget_class) row.widget_class->resourceMap();
}

// Shared by all tests of the program, which is why SetUp puts it back to 0 before the timers are
// initialised.
std::uint64_t g_now = 0;
std::uint64_t fake_clock() { return g_now; }

}  // namespace

// Writes a 16-bit id and a 32-bit value. Like the other attribute writers it must raise count_ by
// one, because bytes puts that count in the header, and it returns the request so that calls can
// be chained.
Request& Request::integer(int id, std::uint32_t value) {
  put16(attributes_, static_cast<std::uint32_t>(id));
  put32(attributes_, value);
  ++count_;
  return *this;
}

// No length is written: the zero byte is the only mark of the end. An empty string is thus the id
// and one zero byte.
Request& Request::text(int id, const std::string& value) {
  put16(attributes_, static_cast<std::uint32_t>(id));
  attributes_.insert(attributes_.end(), value.begin(), value.end());
  attributes_.push_back(0);
  ++count_;
  return *this;
}

// The 32-bit length in front lets the value hold zero bytes, which text cannot carry.
Request& Request::data(int id, const Bytes& value) {
  put16(attributes_, static_cast<std::uint32_t>(id));
  put32(attributes_, static_cast<std::uint32_t>(value.size()));
  attributes_.insert(attributes_.end(), value.begin(), value.end());
  ++count_;
  return *this;
}

// The number in front counts values and not bytes: two values write a 2 and then eight bytes.
// Negative values go out in two's complement, -1 as FF FF FF FF.
Request& Request::longs(int id, const std::vector<std::int32_t>& values) {
  put16(attributes_, static_cast<std::uint32_t>(id));
  put32(attributes_, static_cast<std::uint32_t>(values.size()));
  for (std::int32_t v : values) put32(attributes_, static_cast<std::uint32_t>(v));
  ++count_;
  return *this;
}

// The header takes 18 bytes: marker 2, kind 2, type 2, then process, object and attribute count at
// 4 each. The count is written even when it is 0. Destroying process 5 gives 9A EA 00 02 00 08 00
// 00 00 05 followed by eight zero bytes.
Bytes Request::bytes() const {
  Bytes b{0x9A, 0xEA};
  put16(b, count_ ? 1 : 2);  // with attributes, or the header alone
  put16(b, static_cast<std::uint32_t>(type_));
  put32(b, process_);
  put32(b, object_);
  put32(b, static_cast<std::uint32_t>(count_));
  b.insert(b.end(), attributes_.begin(), attributes_.end());
  return b;
}

Request DmHarness::create_process(std::uint32_t p, const std::string& name) {
  return Request(1, p, 0).text(DsNname, name);
}
Request DmHarness::destroy_process(std::uint32_t p) { return Request(8, p, 0); }
Request DmHarness::create_object(std::uint32_t p, std::uint32_t o, int type, std::uint32_t parent) {
  Request r(23, p, o);
  r.integer(DsNobjectType, static_cast<std::uint32_t>(type));
  // A parent of 0 means none, so the attribute is left out of the frame and not sent as 0.
  if (parent) r.integer(DsNparent, parent);
  return r;
}
Request DmHarness::destroy_object(std::uint32_t p, std::uint32_t o) { return Request(27, p, o); }
// Process p gains the object and from is the process that already has it; the object keeps the
// same number in both.
Request DmHarness::link_object(std::uint32_t p, std::uint32_t o, std::uint32_t from) {
  return Request(9, p, o).integer(DsNprocess, from);
}

void DmHarness::error_sink(int severity, const char* message, const char* report) {
  // As the client's sink does: a fatal report during a request marks the
  // request and tells the shell.
  if (severity == 4) {
    // Done before the test for a fixture below, so a fatal report marks the request whether or not
    // a test is there to record it.
    DsSetRequestError(1);
    if (DmInRequest()) DsSendMulFatalError();
  }
  if (!current_) return;
  // Cuts the report down to the function's name: "** Error in function DmFoo" with more lines
  // after it becomes "DmFoo". The head is removed only at the very start, and a report without a
  // newline is kept to its end. send compares this name to recognise the end of the input.
  std::string function(report);
  const std::string head = "** Error in function ";
  if (function.rfind(head, 0) == 0) function = function.substr(head.size());
  function = function.substr(0, function.find('\n'));
  current_->reports_.push_back({severity, function, message});
}

void DmHarness::output_sink(const char* text) {
  if (current_) current_->traces_ += text;
}

void DmHarness::SetUp() {
  current_ = this;
  DsSetErrorHook(nullptr);
  DmClientServices services{};
  services.error_sink = error_sink;
  services.output_sink = output_sink;
  DmSetClientServices(&services);
  DsCheckMessageTypeTable();
  DsCheckAttributeTypeTable();
  DsCheckObjectTypeTable();
  DsCheckEventMaskTable();
  g_now = 0;
  DsSetTimerClock(fake_clock);
  DsInitTimers();
  ASSERT_EQ(DmInitAndCheckObjectClassTable(), 1);
  ASSERT_EQ(DmInitObjectClassAttributes(), 1);
  ASSERT_EQ(DmOpenProcessTable(), 1);
  ASSERT_EQ(DmInitWhereUsedTable(), 1);
  // The stream keeps the address of wire_ as its handle, so the fixture must stay where it is
  // until TearDown closes the stream.
  out_ = screate(reinterpret_cast<std::intptr_t>(&wire_), "w", 0, -1, nullptr, wire_write, nullptr,
                 nullptr, nullptr);
  ASSERT_NE(out_, nullptr);
  // The stream's buffer comes with its first write: before the totals.
  swrite("", 1, out_);
  sflush(out_);
  // Removes the one byte written to bring the buffer into being, so that frames and wire start
  // with the client's first real byte.
  wire_.clear();
  DsSetServerStreams(nullptr, out_);
  DsSetRequestError(0);
  warm_up_toolkit();
  // Taken last, once the tables, the output stream and the toolkit's lasting data exist; anything
  // allocated above and kept would otherwise look like a leak of the test.
  usage_at_start_ = mem_usage();
}

// Tables are closed while the sinks and the output stream are still in place, and the streams are
// detached from the protocol layer before they are closed. gtest calls this even when an assertion
// stopped SetUp, hence the null tests. The static shell_class_ and window_objects_ are not reset
// here: a value set by one test lasts until something changes it.
void DmHarness::TearDown() {
  DmCloseProcessTable();
  DmCloseWhereUsedTable();
  DsClearRequest();
  DsSetServerStreams(nullptr, nullptr);
  if (in_) sclose(in_);
  if (out_) sclose(out_);
  in_ = out_ = nullptr;
  DsSetTimerClock(nullptr);
  DmSetClientServices(nullptr);
  current_ = nullptr;
}

// Replaces the input of the previous call. The new stream stays open after the last request, until
// the next send, close_input or TearDown. The loop is bounded, so a reader that never reports the
// end cannot hang the test.
void DmHarness::send(const std::vector<Request>& requests) {
  input_.clear();
  for (const Request& r : requests) {
    Bytes b = r.bytes();
    input_.insert(input_.end(), b.begin(), b.end());
  }
  if (in_) sclose(in_);
  in_ = smemopen(input_.data(), static_cast<long>(input_.size()), "r");
  ASSERT_NE(in_, nullptr);
  DsSetServerStreams(in_, out_);
  // Until the input is used up: the reader then says it found no message,
  // which is no report of the test's.
  for (int call = 0; call < 10000; ++call) {
    int type = 0;
    std::int32_t process = 0, object = 0;
    // Remembered so that a report left from an earlier request is not taken for the one that ends
    // the input.
    const std::size_t before = reports_.size();
    if (DsNextRequest(&type, &process, &object)) {
      handle(type, process, object);
      continue;
    }
    // Only the end-of-input report is removed. When the reader fails for another reason its report
    // stays for the test to see, and reading goes on with the next call.
    if (reports_.size() > before && reports_.back().function == "DsReadMessageNumber") {
      reports_.pop_back();
      break;
    }
  }
  DsClearRequest();
}

// The request state set at the top is undone after the switch, so a case must leave with break and
// not return; otherwise the next request would start with stale state and the timers would not be
// checked.
void DmHarness::handle(int type, std::int32_t process, std::int32_t object) {
  DsSetCurrentRequest(process, object);
  DmSetInRequest(true);
  DmProcessEntry* pe = DmFindProcess(process);
  auto no_process = [&] {
    DmReportMessage("dm_harness", __LINE__, "harness", 4, DM_NOPROC, process);
  };
  const bool own = window_objects_ && (type == 23 || type == 24 || type == 25 || type == 26 ||
                                       type == 27 || type == 9);
  switch (own ? -type : type) {
    case -23:
      DmCreateWinObject(process, object);
      break;
    case -24:
      DmChangeWinObject(process, object);
      break;
    case -25:
      DmGetWinObject(process, object);
      break;
    case -26:
      DmQueryWinObject(process, object);
      break;
    case -27:
      DmDestroyWinObject(process, object);
      break;
    case -9:
      DmLinkWinObject(process, object);
      break;
    case 1:
      DmCreateProcess(process, object);
      break;
    case 3:
      DmChangeProcess(process, object);
      break;
    case 8:
      DmDestroyProcess(process, object);
      break;
    case 11:  // SetStatusField
      DmSetStatusField(process, object);
      break;
    case 28:
      DmCreateSubObject(process, object);
      break;
    case 29:
      DmChangeSubObject(process, object);
      break;
    case 30:
      DmGetSubObject(process, object);
      break;
    case 31:
      DmQuerySubObject(process, object);
      break;
    case 32:
      DmDestroySubObject(process, object);
      break;
    case 23: {  // CreateObject
      if (!pe) {
        no_process();
        break;
      }
      intptr_t kind = 0, parent = 0, password = 0;
      DsGetAttribute(DsNobjectType, &kind);
      DsGetAttribute(DsNparent, &parent);
      DsGetAttribute(DsNpasswordField, &password);
      DmObjectEntry* owner = parent ? DmFindObject(pe, static_cast<std::int32_t>(parent)) : nullptr;
      const DmObjectClassRec* row = DmClassOf(static_cast<std::int32_t>(kind));
      TsObjectRec* widget = nullptr;
      if (row && (row->flags & DM_CLASS_WINDOW)) {
        // The class's own toolkit class; a compound class (made of its
        // internal widgets) gets a composite of the toolkit tests' own, and
        // an object without parent a shell.
        DmWindowEntry* ow = DmWindow(owner);
        // Null when the owner has no window entry or the entry holds no widget; the new object
        // then gets a shell.
        TsObjectRec* pw = ow ? ow->widget.get() : nullptr;
        // This class counts under a parent widget, or without one when it is itself a shell class.
        // A shell_class_ set by the test goes ahead of that second case, and a class that is no
        // shell gets the default test shell.
        TsObjectClassRec* cls = row->widget_class ? row->widget_class : &tswtest::boxClass;
        if (pw)
          widget = tsCreateObject(kWidgetName, cls, pw, nullptr, 0);
        else if (shell_class_)
          widget = tsCreateShell(kWidgetName, shell_class_, shell_class_, nullptr, 0);
        else if (cls->isSubclassOf(&tsShellClassRec))
          widget = tsCreateShell(kWidgetName, cls, &tsShellClassRec, nullptr, 0);
        else
          widget =
              tsCreateShell(kWidgetName, &tswtest::shellClass, &tswtest::shellClass, nullptr, 0);
      }
      // The widget is still null here for a kind without a class row or without the window flag;
      // such an object is entered without one.
      DmObjectRef* ref =
          DmCreateObjectRef(pe, object, static_cast<std::int32_t>(kind), widget, widget, owner);
      // The type test is what makes the cast below valid, since only a field's entry has
      // password_field.
      if (ref && ref->entry->type == DsCfield)
        static_cast<DmFieldEntry*>(ref->entry)->password_field = password != 0;
      break;
    }
    case 27: {  // DestroyObject
      if (!pe) {
        no_process();
        break;
      }
      DmObjectRef* ref = DmFindObjectRef(pe, object);
      if (!ref)
        DmReportMessage("dm_harness", __LINE__, "harness", 4, DM_NOOBJ, object, process);
      else
        DmDestroyObjectRef(pe, ref);
      break;
    }
    case 24:  // ChangeObject: read (and traced) only, until its handler exists
      break;
    case 9: {  // LinkObject
      intptr_t from = 0;
      DsGetAttribute(DsNprocess, &from);
      DmProcessEntry* other = DmFindProcess(static_cast<std::int32_t>(from));
      if (!pe || !other) {
        no_process();
        break;
      }
      DmObjectEntry* e = DmFindObject(other, object);
      if (!e) {
        DmReportMessage("dm_harness", __LINE__, "harness", 4, DM_NOOBJ, object,
                        static_cast<int>(from));
        break;
      }
      // An object the process already has is left as it is, with neither a second reference nor
      // another call of the class's link function.
      if (DmFindObject(pe, object)) break;
      DmLinkObjectRef(pe, e);
      if (const DmObjectClassRec* row = DmClassOf(e->type); row->link) row->link(pe, e, other);
      break;
    }
    // The character-window requests go to their own handlers.
    case 2:
      DmCreateCWindow(process, object);
      break;
    case 7:
      DmDrawCPrim(process, object);
      break;
    case 13:
      DmPrintString(process, object);
      break;
    case 14:
      DmChangeCWindow(process, object);
      break;
    case 15:
      DmPrintPrimitive(process, object);
      break;
    case 18:
      DmGetCWindowData(process, object);
      break;
    default:
      // The rest as the client's request table has them.
      if (type >= 0 && type < DM_REQUEST_ROWS && DmRequestTable[type].handler)
        DmRequestTable[type].handler(process, object);
      else
        ADD_FAILURE() << "the harness does not dispatch request type " << type;
  }
  // Cleared before the timers are checked, so a fatal report from a time-out does not count as
  // made during a request and error_sink sends nothing for it.
  DmSetInRequest(false);
  DsSetCurrentRequest(0, 0);
  DsCheckTimers();
}

// Flushes first, since bytes still in the stream's buffer are not in wire_ yet. The reference is
// to the live buffer, which grows with later output.
const Bytes& DmHarness::wire() {
  sflush(out_);
  return wire_;
}

// The request is dropped and the stream detached before it is closed, while output stays
// connected. A second call does no harm, as in_ is null by then.
void DmHarness::close_input() {
  DsClearRequest();
  DsSetServerStreams(nullptr, out_);
  if (in_) sclose(in_);
  in_ = nullptr;
}

std::vector<std::string> DmHarness::frames() {
  sflush(out_);
  std::vector<std::string> out;
  const Bytes& b = wire_;
  auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(b[at] << 8 | b[at + 1]); };
  auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  std::size_t at = read_;
  while (at + 4 <= b.size()) {
    // Without the marker the start of the next frame cannot be found, so decoding stops; the rest
    // is also skipped for later calls, because read_ moves to the end.
    if (b[at] != 0x9A || b[at + 1] != 0xEA) {
      out.push_back("garbage");
      break;
    }
    const std::uint32_t kind = u16(at + 2);
    at += 4;
    std::string line;
    switch (kind) {
      // The body is type 2, process 4 and object 4, which makes the step of 10. A signal has the
      // same shape: 9A EA 00 06 00 03 00 00 00 05 00 00 00 07 reads as "signal 3 p=5 v=7".
      case 4:  // only the events with a header alone are decoded here
        line = "event " + std::to_string(u16(at)) + " p=" + std::to_string(u32(at + 2)) +
               " o=" + std::to_string(u32(at + 6));
        at += 10;
        break;
      case 5:
        line = "reply-error " + std::to_string(u16(at)) + " p=" + std::to_string(u32(at + 2)) +
               " o=" + std::to_string(u32(at + 6));
        // Four bytes more than are printed: the last field of the body is stepped over, as it is
        // for the fatal frame below.
        at += 14;
        break;
      case 6:
        line = "signal " + std::to_string(u16(at)) + " p=" + std::to_string(u32(at + 2)) +
               " v=" + std::to_string(u32(at + 6));
        at += 10;
        break;
      case 8:
        line = "fatal p=" + std::to_string(u32(at));
        at += 8;
        break;
      default:
        line = "kind " + std::to_string(kind);
        // The length of an unknown kind is not known here, so whatever follows it is given up.
        at = b.size();
        break;
    }
    out.push_back(line);
  }
  read_ = b.size();
  return out;
}

std::vector<std::string> DmHarness::reports() const {
  std::vector<std::string> r;
  for (const Report& x : reports_)
    r.push_back(x.function + ": " + x.message + "/" + std::to_string(x.severity));
  return r;
}

// Empties the store, unlike reports, which keeps its entries until clear_reports.
std::string DmHarness::traces() {
  std::string t = traces_;
  traces_.clear();
  return t;
}

TsObjectRec* DmHarness::widget_of(std::uint32_t p, std::uint32_t o) {
  DmWindowEntry* w = DmWindow(
      DmFindObject(DmFindProcess(static_cast<std::int32_t>(p)), static_cast<std::int32_t>(o)));
  return w ? w->widget.get() : nullptr;
}

// Moves the clock and fires nothing by itself; a time-out that has come due runs at the check
// after the next handled request.
void DmHarness::set_time(std::uint64_t ms) { g_now = ms; }

}  // namespace dmtest
