// Fuzzes the graph widget: a sequence of set-values calls decoded from the
// input (counts, types, styles, data arrays, titles, label lists, legend
// places, draw modes) applied to a realized widget over the chart kit's
// model, each followed by a drawing pass into a recording canvas and a
// click at a decoded place.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chartkit.h"
#include "chartkit_record.h"
#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_fontset.h"
#include "ts_graph.h"
#include "ts_widget_classes.h"
#include "ts_widgets.h"

namespace {
// Serves the graph widget's windows: create() files a chart and the owning widget under the new
// window's handle, chart() finds that chart again, and sendButtonEvent() uses the owner to bring
// an event back to its widget.
struct Windows : TsGraphWindows {
  void* create(TsGraphWidgetRec* widget, void* parent, std::uint32_t style, int id, int x, int y,
               int w, int h) override {
    void* win =
        TsWindowSystem::instance().createWidgetWindow(widget, parent, u"", style, x, y, w, h, id);
    charts[win] = std::make_unique<CkChart>();
    owners[win] = widget;
    return win;
  }
  CkChart* chart(void* w) override {
    auto it = charts.find(w);
    return it == charts.end() ? nullptr : it->second.get();
  }
  bool copyToClipboard(void*) override { return true; }
  void sendButtonEvent(void* w, int kind, int serie, int point, int x, int y, std::uint32_t state,
                       std::uint32_t button) override {
    tsGraphButtonEvent(owners[w], kind, serie, point, x, y, state, button);
  }
  std::map<void*, std::unique_ptr<CkChart>> charts;
  std::map<void*, TsGraphWidgetRec*> owners;
};

struct Reader {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  std::uint32_t u32() {
    // High byte first: 00 00 01 00 is 256. Input that ends early leaves zeros in the low bytes.
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return v;
  }
  std::string bytes(std::size_t max) {
    // min() takes n by reference and compares after byte() has used up the length byte, so k stays
    // within what is left. With max 64 a length byte of 70 gives 70 % 65 = 5.
    std::size_t k = std::min<std::size_t>(byte() % (max + 1), n);
    std::string s(reinterpret_cast<const char*>(p), k);
    p += k;
    n -= k;
    return s;
  }
};

const char* const kCounts[] = {TsN_numSets,    TsN_numPoints, TsN_graphType,   TsN_graphStyle,
                               TsN_gridStyle,  TsN_legendPos, TsN_drawMode,    TsN_labels,
                               TsN_labelStyle, TsN_rotation,  TsN_perspective, TsN_legendSize};

// Small counts are likelier to build a chart; a few large ones test limits.
std::uint32_t count(Reader& r) {
  std::uint8_t k = r.byte();
  // 200 of the 256 byte values give 0 to 39 (45 gives 5); the other 56 read four more bytes for
  // any 32-bit number.
  if (k < 200) return k % 40;
  return r.u32();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Runs once per process, and later inputs reuse the display and its font sets. It captures the
  // log for itself because the capture below starts only afterwards.
  static bool ready = [] {
    TsLogCapture quiet;
    TsDisplay::instance().initialize();
    TsFontSetRec::createDefaultFontSets();
    return true;
  }();
  (void)ready;
  TsLogCapture quiet;
  tswtest::FakeWindows fake;
  Windows windows;
  // The installed pointer is to a local of this call, so it must be taken out again before
  // returning.
  TsGraphWindows::install(&windows);
  TsArg geo[] = {{TsN_width, 400}, {TsN_height, 300}};
  auto* shell = tsCreateShell("shell", &tswtest::shellClass, &tswtest::shellClass, geo, 2);
  shell->topRealize();
  TsArg box[] = {{TsN_width, 400}, {TsN_height, 300}};
  auto* g = static_cast<TsGraphWidgetRec*>(
      tsCreateObject("chart", &tsGraphWidgetClassRec, shell, box, 2));
  g->manageChild();
  Reader r{data, size};
  // These live outside the loop because the arguments carry bare pointers into them; the contents
  // hold until a later step decodes the same kind again.
  std::vector<std::int32_t> values;
  std::string list, title;
  for (int step = 0; step < 16 && r.n; ++step) {
    std::uint8_t op = r.byte();
    std::vector<TsArg> args;
    TsLongArray array{};
    TsCountedData texts{};
    switch (op % 4) {
      case 0:
        // A braced list is evaluated left to right, so the byte for the name is read before those
        // for the number, whatever the compiler.
        args.push_back({kCounts[r.byte() % std::size(kCounts)], static_cast<TsArgVal>(count(r))});
        break;
      case 1: {
        std::size_t k = r.byte() % 64;
        values.clear();
        for (std::size_t i = 0; i < k && r.n; ++i)
          values.push_back(static_cast<std::int32_t>(r.u32()));
        // The count may claim more than the values held: never past them.
        array = {static_cast<std::uint32_t>(values.size()),
                 values.empty() ? nullptr : values.data()};
        args.push_back({TsN_graphData, reinterpret_cast<TsArgVal>(&array)});
        break;
      }
      case 2: {
        list = r.bytes(64);
        texts = {static_cast<std::uint32_t>(list.size()), list.data()};
        static const char* const kLists[] = {TsN_labelText, TsN_yLabelText, TsN_zLabelText,
                                             TsN_legendText};
        args.push_back({kLists[r.byte() % 4], reinterpret_cast<TsArgVal>(&texts)});
        break;
      }
      default: {
        title = r.bytes(32);
        static const char* const kTitles[] = {TsN_graphTitle, TsN_bottomTitle, TsN_leftTitle};
        // Unlike the counted lists, a title goes in as a C string and so ends at its first zero
        // byte.
        args.push_back({kTitles[r.byte() % 3], reinterpret_cast<TsArgVal>(title.c_str())});
        break;
      }
    }
    g->setValues(args.data(), static_cast<Cardinal>(args.size()));
    if (CkChart* c = windows.chart(g->nativeWindow)) {
      CkRecordingCanvas canvas;
      c->draw(canvas, {0, 0, 400, 300});
      // Places run from 0 to 510 in even steps, so some clicks land outside the 400 by 300 area
      // just drawn.
      c->mouseEvent(r.byte() % 6, r.byte() * 2, r.byte() * 2);
    }
  }
  // Destroyed while the hook is still installed, so that a call into it during the teardown finds
  // the charts and owners in place.
  shell->destroy();
  TsGraphWindows::install(nullptr);
  return 0;
}
