// Fuzzes one graphics window with an operation stream decoded from the
// input: parts of any type code created next to any reference, grouped
// (with ids of themselves, their groups, duplicates and unknown ones),
// ungrouped, restacked, moved, resized, given points and states, deleted,
// searched at points and in rectangles, and drawn into a canvas that draws
// nothing. After each step every part is in exactly one list, no list has a
// cycle, and after a full pass no snapshot is left.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "ts_capture.h"
#include "ts_gwin.h"
#include "ts_object.h"
#include "ts_toolkit.h"

namespace {

// Feeds fuzzer bytes to a graphics window created for each input and aborts when its part lists
// stop agreeing. The entry point decodes an operation and its operands through Input, finds the
// parts it names by id, calls the toolkit, then has check walk the whole tree before the next
// step. Drawing steps go through NullCanvas, whose overrides discard their arguments, so the
// window's drawing code runs without a device.
class NullCanvas : public TsGCanvas {
 public:
  void drawLine(const TsGCRec&, const TsGRect*, int, int, int, int) override {}
  void drawRectangle(const TsGCRec&, const TsGRect*, int, int, int, int) override {}
  void fillRectangle(const TsGCRec&, const TsGRect*, int, int, int, int) override {}
  void drawLines(const TsGCRec&, const TsGRect*, const TsPoint*, int) override {}
  void drawPolygon(const TsGCRec&, const TsGRect*, const TsPoint*, int) override {}
  void fillPolygon(const TsGCRec&, const TsGRect*, const TsPoint*, int) override {}
  void drawArc(const TsGCRec&, const TsGRect*, int, int, int, int, int, int) override {}
  void drawPie(const TsGCRec&, const TsGRect*, int, int, int, int, int, int) override {}
  void fillPie(const TsGCRec&, const TsGRect*, int, int, int, int, int, int) override {}
  void fillEllipse(const TsGCRec&, const TsGRect*, int, int, int, int) override {}
};

struct Input {
  const std::uint8_t* p;
  std::size_t n;
  bool empty() const { return n == 0; }
  // Yields 0 once the input is used up, so a step cut short by the end still decodes, with zeros
  // for its missing operands.
  std::uint8_t byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  std::int32_t word() {
    std::uint32_t v = 0;
    // Takes the high byte first and shifts an unsigned value, so the bytes 80 00 00 00 become the
    // lowest 32-bit integer without signed overflow.
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return static_cast<std::int32_t>(v);
  }
  // Mostly small values, now and then the 32-bit extremes.
  std::int32_t coordinate() {
    std::uint8_t b = byte();
    if (b == 0xFF) return word();
    // Bytes 0 to 254 map to -64 to 190: 0 gives -64 and 64 gives 0. 0xFF uses up four more bytes
    // instead.
    return static_cast<std::int32_t>(b) - 64;
  }
};

// Walks LIST and its groups: every part once, links consistent, parents
// right.
void check(const TsGPartList& list, const TsGPartRec* parent, std::set<const TsGPartRec*>* seen) {
  const TsGPartRec* previous = nullptr;
  for (const TsGPartRec* p = list.first; p; p = p->next) {
    // The failed insert on a second visit also stops a cyclic list from looping or recursing
    // forever, so it has to be tested before descending.
    if (!seen->insert(p).second || p->previous != previous || p->parent != parent) std::abort();
    if (auto* g = const_cast<TsGPartRec*>(p)->members()) check(*g, p, seen);
    previous = p;
  }
  // For an empty list previous is still null, so last must be null too.
  if (list.last != previous) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = [] { return TsToolkitStart(); }();
  if (!ready) return 0;
  TsLogCapture quiet;
  auto* g = dynamic_cast<TsGWinWidget*>(
      tsCreateObject("gwin", &tsGWinWidgetClassRec, nullptr, nullptr, 0));
  if (!g) return 0;
  g->width = 300;
  g->height = 200;
  NullCanvas canvas;
  Input in{data, size};
  int steps = 0;
  // At most 399 steps run per input, which bounds the cost of a long one, as each step rechecks
  // every part.
  while (!in.empty() && ++steps < 400) {
    const int op = in.byte() % 14;
    const int id = in.byte() % 16;
    // Both parts are looked up anew in each step, so no pointer is kept across a deletion. Either
    // may be null when no part has the id.
    TsGPartRec* part = tsToolkit->gwinFindPart(g, id);
    TsGPartRec* other = tsToolkit->gwinFindPart(g, in.byte() % 16);
    switch (op) {
      case 0:
        tsToolkit->gwinCreatePart(g, in.byte() % 14, id, in.byte() % 5, other);
        break;
      case 1: {
        int ids[6];
        // At most six ids, the size of the array. Values reach 17 while ids given to new parts
        // stop at 15, so 16 and 17 name none of those.
        const int count = in.byte() % 7;
        for (int i = 0; i < count; ++i) ids[i] = in.byte() % 18;
        tsToolkit->gwinSetGroupMembers(g, part, count, ids);
        break;
      }
      case 2:
        tsToolkit->gwinUngroupPart(g, part);
        break;
      case 3:
        switch (in.byte() % 4) {
          case 0:
            tsToolkit->gwinRaisePart(g, part);
            break;
          case 1:
            tsToolkit->gwinLowerPart(g, part);
            break;
          case 2:
            tsToolkit->gwinPlacePartAbove(g, part, other);
            break;
          default:
            tsToolkit->gwinPlacePartBelow(g, part, other);
        }
        break;
      case 4:
        tsToolkit->gpartMoveTo(g, part, in.coordinate(), in.coordinate());
        break;
      case 5:
        tsToolkit->gpartMoveBoxTo(g, part, in.coordinate(), in.coordinate());
        break;
      case 6:
        tsToolkit->gpartResize(g, part, in.coordinate(), in.coordinate());
        break;
      case 7: {
        // Zero to eight points; with none, data() may be null and the count passed is 0.
        std::vector<TsPoint> points(in.byte() % 9);
        for (TsPoint& q : points) q = TsPoint{in.coordinate(), in.coordinate()};
        tsToolkit->gpartSetPoints(g, part, static_cast<int>(points.size()), points.data());
        break;
      }
      case 8:
        tsToolkit->gpartSetState(g, part, in.byte() % 4);
        break;
      case 9:
        tsToolkit->gwinDeletePart(g, part);
        break;
      case 10:
        tsToolkit->gwinFindPartAt(g, in.coordinate(), in.coordinate());
        break;
      case 11: {
        int ids[4];
        int count = 0;
        const int x = in.coordinate(), y = in.coordinate(), w = in.coordinate(),
                  h = in.coordinate();
        // The value before ids runs from -1 to 4, so it never exceeds the array's four slots.
        tsToolkit->gwinFindPartsInRect(g, x, y, w, h, in.byte() % 6 - 1, ids, &count);
        break;
      }
      case 12: {
        TsGCValues v{};
        v.lineWidth = in.coordinate();
        v.fillStyle = in.byte() % 13;
        TsGCRec gc(0xFFFF, &v);
        tsToolkit->gpartSetGC(g, part, &gc);
        break;
      }
      default: {
        const bool full = in.byte() & 1;
        g->addToUpdateRect(in.coordinate(), in.coordinate(), in.coordinate(), in.coordinate());
        g->drawContents(&canvas, full);
        // Checked only after a full pass; a partial one may leave snapshots behind.
        if (full && g->eraseList.first) std::abort();
      }
    }
    // Starts empty in each step and must be filled by check before the loop below, which uses it
    // to prove that no snapshot, recognised by id 0, is also a live part.
    std::set<const TsGPartRec*> seen;
    check(g->parts, nullptr, &seen);
    for (const TsGPartRec* s = g->eraseList.first; s; s = s->next)
      if (s->id != 0 || seen.count(s)) std::abort();
  }
  g->destroy();
  return 0;
}
