/*
 * Builds and writes the frames that go to the shell. Replies and external events share one pending
 * message, g_out: a begin call opens it, DsSetAttribute adds rows, and the matching send call
 * writes header and rows through write_message and closes it. Reply errors, fatal errors, events
 * and signals bypass g_out and are written at once, so they leave a pending message untouched.
 * Attribute rows go out in the layout that the request reader's read_attribute takes in. Traces
 * follow the request or event setting, depending on the frame.
 */
#include "ds_send.h"

#include <cstring>

#include "ds_error.h"
#include "ds_proto_int.h"
#include "ds_trace.h"
#include "ds_trace_proto.h"
#include "ds_vocab.h"

namespace {

constexpr const char* kSource = "ui/lib/ds_1/ds_sreq";

// The outgoing message; type -1 when none is pending.
struct Outgoing {
  // The frame kind decides which send call may finish the message: DsSendReply refuses an external
  // event and DsSendExtEvent refuses a reply, and the message stays pending.
  int kind = 0;
  int type = -1;
  int32_t process = 0;
  int32_t object = 0;
  // String, data and array rows hold the caller's pointers, not copies, so that memory must stay
  // valid until the message is written.
  DsAttributeEntry rows[kDsAttributeRows] = {};
  int count = 0;
};
Outgoing g_out;

// Writes the id and then the value in the form its type calls for. The type comes from the id, not
// from the row, so the receiver needs the same id-to-type table to find where the value ends.
void put_attribute(DsFrameWriter& w, const DsAttributeEntry* row) {
  w.u16(row->id);
  const DsDataType type = DsDataTypeOfAttribute(row->id);
  const int32_t n = row->length < 0 ? 0 : row->length;
  switch (type) {
    case DS_INT:
    case DS_LONG:
      w.u32(static_cast<int32_t>(row->value));
      break;
    case DS_STRING: {
      const char* text = reinterpret_cast<const char*>(row->value);
      // Strings carry no length: the terminating zero ends them, and row->length is not used. A
      // null pointer sends just the zero, which reads back as an empty string.
      if (text) w.bytes(text, std::strlen(text));
      w.u8(0);
      break;
    }
    case DS_DATA:
      // A null value announces length 0 whatever the row says, so that the announced length and
      // the bytes that follow agree.
      w.u32(row->value ? n : 0);
      if (row->value) w.bytes(reinterpret_cast<const void*>(row->value), static_cast<size_t>(n));
      break;
    case DS_SHORTARRAY: {
      const auto* a = reinterpret_cast<const int16_t*>(row->value);
      // For arrays the length counts elements, not bytes: three shorts go out as the count 3 and
      // then three 16-bit values.
      w.u32(a ? n : 0);
      for (int32_t i = 0; a && i < n; ++i) w.u16(a[i]);
      break;
    }
    case DS_LONGARRAY:
    case DS_POINTARRAY: {
      const auto* a = reinterpret_cast<const int32_t*>(row->value);
      w.u32(a ? n : 0);
      for (int32_t i = 0; a && i < n; ++i) w.u32(a[i]);
      break;
    }
    default:
      ds_report(kSource, __LINE__, "DsWriteAttribute", DS_SEVERITY_ERROR, DS_UNKNOWNDATA,
                static_cast<int>(type));
      break;
  }
}

// The order and widths must stay those of read_header: a 16-bit type, then process, object and
// count in 32 bits each.
void put_header(DsFrameWriter& w, int type, int32_t process, int32_t object, int32_t count) {
  w.u16(type);
  w.u32(process);
  w.u32(object);
  w.u32(count);
}

void trace_timestamp() { DsTrace(DsCatalogText(DS_TIMESTAMP), DsTimeStamp()); }

// A message still pending is dropped unsent. The presence marks are cleared with it, so duplicate
// ids are judged within one message only.
void begin_message(int kind, int type, int32_t process, int32_t object) {
  for (int i = 0; i < g_out.count; ++i) g_out.rows[i] = DsAttributeEntry{};
  g_out.kind = kind;
  g_out.type = type;
  g_out.process = process;
  g_out.object = object;
  g_out.count = 0;
  ds_presence_clear(ds_message_presence);
}

// Writes the pending message with its rows; TRACE dumps each row.
bool write_message(const char* function, bool trace) {
  STREAM* out = DsServerOutputStream();
  DsFrameWriter w(out);
  const bool ok = ds_begin_frame(w, out, g_out.kind, function);
  if (ok) {
    put_header(w, g_out.type, g_out.process, g_out.object, g_out.count);
    // Worked out once over all rows before the first is dumped, since ds_trace_attribute takes the
    // result for each row.
    const int secret =
        trace ? ds_secret_rows(g_out.rows, g_out.count, g_out.process, g_out.object) : 0;
    for (int i = 0; i < g_out.count; ++i) {
      put_attribute(w, &g_out.rows[i]);
      if (trace) ds_trace_attribute(&g_out.rows[i], secret);
    }
  }
  // The message is closed even when the frame could not be begun or written, so a retry has to
  // start again with a begin call and set its attributes anew.
  g_out.type = -1;
  g_out.count = 0;
  return ok && w.spill();
}

bool flush_output() { return sflush(DsServerOutputStream()) == 0; }

}  // namespace

// Returns 0 on success and -1 on failure, unlike the DsSend calls, where 1 is success.
int DsWriteAttribute(STREAM* stream, const DsAttributeEntry* row) {
  DsFrameWriter w(stream);
  put_attribute(w, row);
  return w.spill() ? 0 : -1;
}

// Writes the header fields alone, without ds_begin_frame. The caller must then write exactly COUNT
// attributes, or the receiver falls out of step.
int DsWriteReplyHeader(STREAM* stream, int type, int32_t process, int32_t object, int32_t count) {
  DsFrameWriter w(stream);
  put_header(w, type, process, object, count);
  return w.spill() ? 0 : -1;
}

// The trace line appears when the reply is begun; its rows are traced later, as write_message puts
// them out.
void DsBeginReply(int type, int32_t process, int32_t object) {
  begin_message(DS_FRAME_REPLY, type, process, object);
  if (DsGetRequestTrace()) {
    DsTrace("** Reply %s sent for process %d, object %d\n", DsMessageName(type),
            static_cast<int>(process), static_cast<int>(object));
    trace_timestamp();
  }
}

void DsBeginExtEvent(int type, int32_t process, int32_t object) {
  begin_message(DS_FRAME_EXT_EVENT, type, process, object);
  if (DsGetEventTrace()) {
    DsTrace(DsCatalogText(DS_SENDEXTEVENT), DsEventTypeName(type), static_cast<int>(process),
            static_cast<int>(object));
    trace_timestamp();
  }
}

// Fills a row the caller supplies and marks the id in the presence set of the current message. A
// duplicate id is reported, but the row is filled all the same. LENGTH matters only for data and
// arrays; integers get 4 and strings are measured here.
int DsSetMessageAttribute(DsAttributeEntry* row, int id, intptr_t value, int32_t length) {
  if (ds_presence_test(ds_message_presence, id))
    ds_report(kSource, __LINE__, "DsSetMessageAttribute", DS_SEVERITY_FATAL, DS_DUPLICATEATTR,
              DsAttributeName(id));
  ds_presence_mark(ds_message_presence, id);
  *row = DsAttributeEntry{};
  row->id = id;
  switch (DsDataTypeOfAttribute(id)) {
    case DS_INT:
    case DS_LONG:
      // Narrowed to 32 bits here, so the row holds the same value that put_attribute sends.
      row->value = static_cast<int32_t>(value);
      row->length = 4;
      break;
    case DS_STRING: {
      const char* text = reinterpret_cast<const char*>(value);
      row->value = value;
      row->length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
      break;
    }
    case DS_DATA:
    case DS_SHORTARRAY:
    case DS_LONGARRAY:
    case DS_POINTARRAY:
      row->value = value;
      row->length = length;
      break;
    default:
      ds_report(kSource, __LINE__, "DsSetMessageAttribute", DS_SEVERITY_ERROR, DS_UNKNOWNDATA,
                static_cast<int>(DsDataTypeOfAttribute(id)));
      return 0;
  }
  return 1;
}

int DsSetAttribute(int id, intptr_t value, int32_t length) {
  // Attributes are accepted only between a begin call and its send, because write_message sets the
  // type back to -1.
  if (g_out.type == -1) {
    ds_report(kSource, __LINE__, "DsSetAttribute", DS_SEVERITY_ERROR, DS_REPLYNOTSET);
    return 0;
  }
  if (g_out.count >= kDsAttributeRows) {
    ds_report(kSource, __LINE__, "DsSetAttribute", DS_SEVERITY_ERROR, DS_INTERR);
    return 0;
  }
  DsAttributeEntry* row = &g_out.rows[g_out.count++];
  return DsSetMessageAttribute(row, id, value, length);
}

// The result tells whether the message was written. The flush depends on DsGetFlushAfterReply and
// does not change the result.
int DsSendReply() {
  if (g_out.type == -1 || g_out.kind != DS_FRAME_REPLY) {
    ds_report(kSource, __LINE__, "DsSendReply", DS_SEVERITY_ERROR, DS_REPLYNOTSET);
    return 0;
  }
  const bool ok = write_message("DsSendReply", DsGetRequestTrace() != 0);
  if (ok && DsGetFlushAfterReply()) flush_output();
  return ok ? 1 : 0;
}

// Without FLUSH the event is left in the output stream for a later flush. With it, a failed flush
// makes the result 0 although the message has been closed.
int DsSendExtEvent(int flush) {
  if (g_out.type == -1 || g_out.kind != DS_FRAME_EXT_EVENT) {
    ds_report(kSource, __LINE__, "DsSendExtEvent", DS_SEVERITY_ERROR, DS_REPLYNOTSET);
    return 0;
  }
  if (!write_message("DsSendExtEvent", DsGetEventTrace() != 0)) return 0;
  if (flush) {
    if (!flush_output()) return 0;
    if (DsGetEventTrace()) DsTrace("**FLUSH**\n");
  }
  return 1;
}

// The count is 0 because this frame carries no attributes. It is flushed whatever
// DsGetFlushAfterReply says.
int DsSendReplyError(int type, int32_t process, int32_t object) {
  STREAM* out = DsServerOutputStream();
  DsFrameWriter w(out);
  if (!ds_begin_frame(w, out, DS_FRAME_REPLY_ERROR, "DsSendReplyError")) return 0;
  put_header(w, type, process, object, 0);
  if (DsGetRequestTrace()) {
    DsTrace("** DsSendReplyError %s sent for process %d, object %d\n", DsMessageName(type),
            static_cast<int>(process), static_cast<int>(object));
    trace_timestamp();
  }
  return w.spill() && flush_output() ? 1 : 0;
}

int DsSendMulFatalError() {
  STREAM* out = DsServerOutputStream();
  DsFrameWriter w(out);
  // Reported under the reply-error sender's name, as the shell's logs know it.
  if (!ds_begin_frame(w, out, DS_FRAME_MUL_FATAL_ERROR, "DsSendReplyError")) return 0;
  const int32_t process = DsCurrentProcess();
  // The body is just the process and a zero, without the type and count that put_header would
  // write.
  w.u32(process);
  w.u32(0);
  if (DsGetRequestTrace()) {
    DsTrace("** DsSendMulFatalError %s sent for process %d, object %d\n", DsMessageName(0),
            static_cast<int>(process), 0);
    trace_timestamp();
  }
  return w.spill() && flush_output() ? 1 : 0;
}

// Writes type, process and object, then the fields of that event type. A null event is turned down
// before the frame is begun, so nothing of it reaches the stream.
int DsSendEvent(const DsEvent* e, int flush) {
  STREAM* out = DsServerOutputStream();
  DsFrameWriter w(out);
  if (!e || !ds_begin_frame(w, out, DS_FRAME_EVENT, nullptr)) return 0;
  w.u16(e->type);
  w.u32(e->process);
  w.u32(e->object);
  // No length is sent, so the receiver knows the layout from the type alone; a changed order or
  // width puts it out of step with all that follows. A key press, for example, adds a 32-bit key
  // and a 16-bit state.
  switch (e->type) {
    case DsNbuttonPress:
    case DsNbuttonRelease:
    case DsNbuttonDPress:
      w.u16(e->x), w.u16(e->y), w.u32(e->button), w.u32(e->state);
      w.u16(e->root_x), w.u16(e->root_y);
      break;
    case DsNmotionNotify:
      w.u16(e->x), w.u16(e->y), w.u32(e->state), w.u16(e->root_x), w.u16(e->root_y);
      break;
    case DsNkeyPress:
      w.u32(e->key), w.u16(e->state);
      break;
    case DsNmoveWindow:
      w.u16(e->column), w.u16(e->row), w.u16(e->x), w.u16(e->y);
      break;
    case DsNresizeWindow:
      w.u16(e->columns), w.u16(e->rows), w.u16(e->width), w.u16(e->height);
      break;
    case DsNenterNotify:
    case DsNleaveNotify:
      w.u16(e->x), w.u16(e->y), w.u16(e->root_x), w.u16(e->root_y);
      break;
    case DsNmenuSelect:
    case DsNtabSelect:
      w.u16(e->button);
      // An old server gets a field more here, while for the button events below it gets one less.
      if (DsIsOldServer()) w.u16(e->state);
      break;
    // These carry nothing beyond the common fields; listing them keeps them from being reported as
    // unknown.
    case DsNfieldSelect:
    case DsNsetFocus:
    case DsNtimerEvent:
    case DsNDLLEvent:
      break;
    case DsNscrollbarSelect:
    case DsNsliderSelect:
      w.u16(e->action), w.u32(e->value);
      break;
    case DsNbuttonSelect:
    case DsNarmButton:
    case DsNdisarmButton:
      w.u16(e->button), w.u16(e->state);
      if (!DsIsOldServer()) w.u16(e->control);
      break;
    case DsNchangeFocus:
      w.u32(e->key);
      break;
    case DsNlistBoxSelect:
    case DsNtreeSelect:
      w.u32(e->item_id), w.u32(e->selCount), w.u16(e->reason);
      break;
    case DsNoleEvent:
      w.u32(e->event), w.u32(e->size), w.u32(e->status), w.u32(e->subobj);
      break;
    case DsNhelpEvent:
      w.u32(e->returnVal), w.u32(e->row), w.u32(e->column), w.u32(e->reason);
      break;
    case DsNtermination:
      w.u32(e->reason), w.u32(e->exitcode);
      break;
    case DsNgridEvent:
      w.u32(e->row), w.u32(e->column), w.u32(e->width), w.u32(e->height);
      w.u32(e->left), w.u32(e->top), w.u32(e->right), w.u32(e->bottom);
      w.u16(e->selMark), w.u16(e->reason);
      break;
    default:
      ds_report(kSource, __LINE__, "DsSendEvent", DS_SEVERITY_ERROR, DS_UNKNOWNEVENT,
                static_cast<int>(e->type));
      break;
  }
  if (DsGetEventTrace()) DsPrintEvent(e);
  // The flush is tried only after the writer's spill has succeeded.
  if (!w.spill()) return 0;
  if (flush) {
    if (!flush_output()) return 0;
    if (DsGetEventTrace()) DsTrace("**FLUSH**\n");
  }
  return 1;
}

// A fixed body of a 16-bit signal and 32-bit process and value, flushed at once.
int DsSendSignal(int signal, int32_t process, int32_t value) {
  STREAM* out = DsServerOutputStream();
  DsFrameWriter w(out);
  if (!ds_begin_frame(w, out, DS_FRAME_SIGNAL, "DsSendSignal")) return 0;
  w.u16(signal);
  w.u32(process);
  w.u32(value);
  if (DsGetEventTrace()) {
    DsTrace(DsCatalogText(DS_SENDSIGNAL), DsSignalName(signal));
    trace_timestamp();
    DsTrace(DsCatalogText(DS_RECEIVER), static_cast<int>(process));
    DsTrace(DsCatalogText(DS_VALUE), static_cast<int>(value));
  }
  return w.spill() && flush_output() ? 1 : 0;
}

// Sends the same bare frame with which DsNextRequest answers a synchronise frame from the shell.
int DsSendSynchronise() { return ds_send_bare_frame(DS_FRAME_SYNCHRONISE, "DsSendMessage"); }
