// Fuzzes the grid widget's server blobs: the readers alone, then a grid
// over the kit's model with the grid window's decisions, given fuzzed
// counts, a fuzzed working range and the fuzzed bytes as stringArray,
// enumArray and objectList, then read back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "qv_gridlink.h"
#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_fake_device.h"
#include "ts_fontset.h"
#include "ts_grid.h"
#include "ts_widget_classes.h"

namespace {
// Stands in for the grid window factory: each window made for a grid gets its own link and logic,
// kept here under the window pointer that later lookups pass in. The constructor installs the
// object and the destructor installs null.
struct GridWindows : TsGridWindows {
  GridWindows() { install(this); }
  ~GridWindows() override { install(nullptr); }
  void* create(TsGridWidgetRec* widget, void* parent, std::uint32_t gridType, std::uint32_t style,
               int id, int x, int y, int width, int height) override {
    void* w = TsWindowSystem::instance().createWidgetWindow(widget, parent, u"", style, x, y, width,
                                                            height, id);
    auto& h = held[w];
    // The order matters: the logic is built on the raw link pointer, the link is then given the
    // logic, and only with both ends joined does the initial update run.
    h.link = std::make_unique<QvGridLink>(widget);
    h.logic = std::make_unique<QvGridLogic>(h.link.get(), gridType);
    h.link->attach(h.logic.get());
    h.logic->onInitialUpdate();
    return w;
  }
  TsGridWindow* window(void* w) override {
    // A find, not operator[], so that asking for an unknown window yields null without adding an
    // empty entry.
    auto it = held.find(w);
    return it == held.end() ? nullptr : it->second.link.get();
  }
  // Members are destroyed in reverse order, so the logic goes before the link it points to.
  struct Held {
    std::unique_ptr<QvGridLink> link;
    std::unique_ptr<QvGridLogic> logic;
  };
  std::map<void*, Held> held;
};

// Takes four bytes in host order and advances the caller's pointer and count. With fewer than four
// left it returns 0 and consumes nothing, so those bytes still reach the blob.
std::uint32_t word(const std::uint8_t*& p, std::size_t& n) {
  std::uint32_t v = 0;
  if (n >= 4) {
    std::memcpy(&v, p, 4);
    p += 4;
    n -= 4;
  }
  return v;
}
TsArgVal ptr(const void* p) { return reinterpret_cast<TsArgVal>(p); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> copy(data, data + size);  // exactly the bytes: no NUL after
  bool missing = false;
  tsGridTexts(copy.data(), static_cast<std::uint32_t>(size));
  tsGridEnumPairs(copy.data(), static_cast<std::uint32_t>(size), &missing);
  tsGridObjectList(copy.data(), static_cast<std::uint32_t>(size));

  // The statics are built on the first input and reused by later ones, in this order because the
  // screen needs the device and the shell is created last.
  static TsLogCapture capture;
  static FakeDevice device;
  static FakeScreen screen(device);
  static tswtest::FakeWindows fakeWindows;
  static GridWindows windows;
  static tswtest::ShellRec* shell = [] {
    TsDisplay::instance().initialize();
    TsFontSetRec::createDefaultFontSets();
    TsArg geo[] = {{TsN_width, 640}, {TsN_height, 480}};
    auto* s = static_cast<tswtest::ShellRec*>(
        tsCreateShell("shell", &tswtest::shellClass, &tswtest::shellClass, geo, 2));
    s->topRealize();
    return s;
  }();
  capture.lines().clear();
  const std::uint8_t* p = data;
  std::size_t n = size;
  std::uint32_t rows = word(p, n) % 300, columns = word(p, n) % 40;
  // Braced initializers run left to right, so the words are read in input order. The range is left
  // unreduced and may lie outside the grid.
  TsRange range{{word(p, n), word(p, n), word(p, n), word(p, n)}};
  std::uint32_t type = word(p, n) % 5;
  // Seven words, 28 bytes, come before the blob: a 30-byte input leaves 2 bytes here, a 28-byte
  // one a null pointer with count 0.
  std::vector<char> rest(p, p + n);
  TsCountedData blob{static_cast<std::uint32_t>(rest.size()), rest.empty() ? nullptr : rest.data()};
  TsArg args[] = {{TsN_rows, static_cast<TsArgVal>(rows)},
                  {TsN_columns, static_cast<TsArgVal>(columns)},
                  {TsN_gridType, static_cast<TsArgVal>(type)},
                  {TsN_width, 300},
                  {TsN_height, 200}};
  auto* g =
      static_cast<TsGridWidgetRec*>(tsCreateObject("grid", &tsGridWidgetClassRec, shell, args, 5));
  g->manageChild();
  TsArg data1[] = {{TsN_range, ptr(&range)}, {TsN_stringArray, ptr(&blob)}};
  g->setValues(data1, 2);
  TsArg data2[] = {{TsN_range, ptr(&range)},
                   {TsN_enumArray, ptr(&blob)},
                   {TsN_control, 3},
                   {TsN_objectList, ptr(&blob)}};
  g->setValues(data2, 4);
  g->getFilterText(1);
  TsCountedData got{};
  TsArg read[] = {{TsN_stringArray, ptr(&got)}};
  TsArg pos[] = {{TsN_range, ptr(&range)}};
  g->setValues(pos, 1);
  g->getValues(read, 1);
  // The shell outlives this call, so the grid made for this input is destroyed here.
  g->destroy();
  return 0;
}
