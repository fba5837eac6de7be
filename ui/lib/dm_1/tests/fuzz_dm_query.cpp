// Frames of the class-definition queries and of the object requests on
// colormaps, pixmaps, grids, clipboards, colour cells, the external
// messaging client, graphics windows with their graphic parts and speed
// bars with their buttons (the sub-object requests), tool bars and status
// bars go through the display manager's own handlers on the real toolkit
// without crashing, leaking or reading past their data.
// Each input runs in a fresh process that holds one object of each kind.
#include <cstdint>
#include <cstring>
#include <vector>

#include "al_stream.h"
#include "dm_accel.h"
#include "dm_cgobj.h"
#include "dm_class.h"
#include "dm_client.h"
#include "dm_cmap.h"
#include "dm_compound.h"
#include "dm_gwobj.h"
#include "dm_init.h"
#include "dm_pmap.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_winobj.h"
#include "dm_wused.h"
#include "dm_ylo.h"
#include "ds_error.h"
#include "ds_ptimer.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ts_toolkit.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kP = 7;

void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}

// One request frame with integer attributes and at most one data or long
// array value.
struct Frame {
  Bytes attributes;
  std::uint32_t count = 0;
  Frame& integer(int id, std::uint32_t v) {
    put16(attributes, static_cast<std::uint32_t>(id));
    put32(attributes, v);
    ++count;
    return *this;
  }
  Frame& text(int id, const char* v) {
    put16(attributes, static_cast<std::uint32_t>(id));
    attributes.insert(attributes.end(), v, v + std::strlen(v) + 1);
    ++count;
    return *this;
  }
  Frame& data(int id, const Bytes& v) {
    put16(attributes, static_cast<std::uint32_t>(id));
    put32(attributes, static_cast<std::uint32_t>(v.size()));
    attributes.insert(attributes.end(), v.begin(), v.end());
    ++count;
    return *this;
  }
  Frame& longs(int id, const std::vector<std::uint32_t>& v) {
    put16(attributes, static_cast<std::uint32_t>(id));
    put32(attributes, static_cast<std::uint32_t>(v.size()));
    for (std::uint32_t x : v) put32(attributes, x);
    ++count;
    return *this;
  }
  void write(Bytes& out, int type, std::uint32_t object) const {
    out.insert(out.end(), {0x9A, 0xEA});
    put16(out, count ? 1 : 2);
    put16(out, static_cast<std::uint32_t>(type));
    put32(out, kP);
    put32(out, object);
    put32(out, count);
    out.insert(out.end(), attributes.begin(), attributes.end());
  }
};

long discard(std::intptr_t, const void*, long length) { return length; }
bool g_input_ended = false;
void quiet_error(int severity, const char*, const char* report) {
  // As the client's sink: a fatal report marks the request.
  if (severity == 4) DsSetRequestError(1);
  if (report && std::strstr(report, "DsReadMessageNumber")) g_input_ended = true;
}
void quiet_output(const char*) {}

STREAM* g_out = nullptr;

// The objects each input finds: a main window 1, a colormap 2, a pixmap 3
// of 4 x 4 on it, a grid 4, a clipboard 5, a colour cell 6, a messaging
// client 8, a drawn button 9 showing the pixmap, a graphics window 10.
Bytes prologue() {
  Bytes b;
  Frame().text(DsNname, "fuzz").write(b, 1, 0);
  Frame().integer(DsNobjectType, DsCmwindow).write(b, 23, 1);
  Frame()
      .integer(DsNobjectType, DsCcolormap)
      .integer(DsNparent, 1)
      .longs(DsNcolorTable, {0xFF0000, 0x00FF00, 0x0000FF, 0x808080})
      .write(b, 23, 2);
  Frame()
      .integer(DsNobjectType, DsCpixmap)
      .integer(DsNparent, 1)
      .integer(DsNwidth, 4)
      .integer(DsNheight, 4)
      .integer(DsNcolormap, 2)
      .data(DsNdata, Bytes(16, 1))
      .write(b, 23, 3);
  Frame().integer(DsNobjectType, DsCgrid).integer(DsNparent, 1).write(b, 23, 4);
  Frame().integer(DsNobjectType, DsCclipboard).write(b, 23, 5);
  Frame().integer(DsNobjectType, DsCcolorCell).integer(DsNparent, 1).write(b, 23, 6);
  Frame().integer(DsNobjectType, DsCyloClient).write(b, 23, 8);
  Frame()
      .integer(DsNobjectType, DsCdrawnButton)
      .integer(DsNparent, 1)
      .integer(DsNpixmap, 3)
      .write(b, 23, 9);
  Frame().integer(DsNobjectType, DsCgwindow).integer(DsNparent, 1).write(b, 23, 10);
  return b;
}

bool handled(int type) {
  switch (type) {
    case 1:
    case 8:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
    case 34:
    case 35:
    case 36:
    case 37:
    case 39:
      return true;
    default:
      return false;
  }
}

void run(const Bytes& input) {
  STREAM* in =
      smemopen(const_cast<std::uint8_t*>(input.data()), static_cast<long>(input.size()), "r");
  if (!in) return;
  DsSetServerStreams(in, g_out);
  for (int call = 0; call < 100000; ++call) {
    int type = 0;
    std::int32_t process = 0, object = 0;
    g_input_ended = false;
    if (!DsNextRequest(&type, &process, &object)) {
      // The end of the input, reported, or a frame that waits for bytes
      // that never come.
      if (g_input_ended || (in->flags & SF_EOF)) break;
      continue;
    }
    // Every request speaks for the fuzzed process.
    if (!handled(type) || process != static_cast<std::int32_t>(kP)) continue;
    DsSetCurrentRequest(process, object);
    DmSetInRequest(true);
    DmRequestTable[type].handler(process, object);
    DmSetInRequest(false);
    DsSetCurrentRequest(0, 0);
  }
  DsClearRequest();
  DsSetServerStreams(nullptr, g_out);
  sclose(in);
}

bool setup() {
  DsSetErrorHook(nullptr);
  DmClientServices services{};
  services.error_sink = quiet_error;
  services.output_sink = quiet_output;
  DmSetClientServices(&services);
  DsSetErrorSink(quiet_error);
  DsSetOutputSink(quiet_output);
  DsCheckMessageTypeTable();
  DsCheckAttributeTypeTable();
  DsCheckObjectTypeTable();
  DsCheckEventMaskTable();
  DsInitTimers();
  DsSetMaxValueSize(1 << 16);
  DsSetMaxFrameSize(1 << 18);
  if (!DmInitAndCheckObjectClassTable() || !DmCheckObjectResourceTable() ||
      !DmInitObjectClassAttributes() || !DmOpenProcessTable() || !DmInitWhereUsedTable())
    return false;
  TsToolkitStart();
  DmInstallWidgetProcs();
  DmInstallCompoundProcs();
  DmInstallTemplateAndAccelProcs();
  DmInstallYloClientProcs();
  DmInstallColormapProcs();
  DmInstallPixmapProcs();
  DmInstallClipboardAndGridProcs();
  DmInstallGWindowProcs();
  g_out = screate(0, "w", 0, -1, nullptr, discard, nullptr, nullptr, nullptr);
  return g_out != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = setup();
  if (!ready) return 0;
  static const Bytes head = prologue();
  Bytes input = head;
  input.insert(input.end(), data, data + size);
  run(input);
  // The process goes, and everything it held with it. On a stream of its
  // own: a value announced longer than the input takes all that follows.
  Bytes end;
  Frame().write(end, 8, 0);
  run(end);
  return 0;
}
