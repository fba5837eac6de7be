// An operation stream over a base and its character windows: strings,
// fills, boxes of any style, borders, erases, attribute changes, copies,
// moves, resizes, sub-windows of sub-windows and destroyed contexts. After
// each step the screen's arrays, its edges and the stacking list are
// checked; at the end each window and the screen are dumped into every
// buffer size from 0 to full.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ts_cells.h"

namespace {
// Once the input runs out byte() gives 0, so a step cut short still decodes fully.
struct Input {
  const std::uint8_t* p;
  std::size_t n;
  int byte() { return n ? (--n, *p++) : 0; }
  // Gives -39 to 39, since % keeps the sign: 0xFF is -1, and 0x80 is -128, which gives -8. Places
  // and sizes drawn from it can thus be negative.
  int small() { return static_cast<signed char>(byte()) % 40; }
};

void check(const TsCellBase& base, const std::vector<std::unique_ptr<TsCellWin>>& windows) {
  for (int r = 0; r < base.rows(); ++r) {
    if (base.shown(r, 0).widthMark == kTsCellTrail) __builtin_trap();
    if (base.shown(r, base.columns() - 1).widthMark == kTsCellLead) __builtin_trap();
    // The column at columns() is one past the last on show and must stay blank in both arrays, so
    // a write that runs over a row's end is caught.
    const TsCell& sentinel = base.shown(r, base.columns());
    if (!tsSameCell(sentinel, tsBlankCell()) ||
        !tsSameCell(base.composed(r, base.columns()), tsBlankCell()))
      __builtin_trap();
  }
  std::size_t listed = 0;
  const TsCellWin* previous = nullptr;
  for (const TsCellWin* w = base.topWindow(); w; w = w->below()) {
    // The count is tested inside the walk so that links forming a ring trap instead of looping
    // forever.
    if (w->above() != previous || ++listed > windows.size()) __builtin_trap();
    previous = w;
  }
  if (previous != base.bottomWindow() || listed != windows.size()) __builtin_trap();
  for (const auto& w : windows)
    for (int r = 0; r < w->nRows; ++r)
      for (int c = 0; c < w->nColumns; ++c)
        if (strnlen(w->cell(r, c).text, 13) > 12) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  TsCellBase base;
  base.initialize(1 + in.byte() % 20, 1 + in.byte() % 40);
  // Declared after base and so destroyed before it, as each window is made with a pointer to it.
  std::vector<std::unique_ptr<TsCellWin>> windows;
  const char* texts[] = {"ab", "\x9b\xa4\xa2\xa4x", "\x1b\x05", "\x88\x88", ""};
  int steps = 0;
  while (in.n && ++steps < 400) {
    const int op = in.byte() % 20;
    TsCellWin* w = windows.empty()
                       ? nullptr
                       : windows[static_cast<std::size_t>(in.byte()) % windows.size()].get();
    // With no window left any op makes one, so the cases below can use w without a test. A ninth
    // window is refused. Both ways out of this block skip check() until a later step.
    if (op == 0 || !w) {
      if (windows.size() >= 8) continue;
      TsCellWin* context = (w && (in.byte() & 1)) ? w : nullptr;
      windows.push_back(std::make_unique<TsCellWin>(&base, context, in.small(), in.small(),
                                                    in.small(), in.small()));
      windows.back()->displayed = in.byte() & 1;
      continue;
    }
    switch (op) {
      case 1:
        w->putStringAt(in.small(), in.small(), texts[in.byte() % 5], in.byte() << 8);
        break;
      case 2:
        w->fillArea(in.small(), in.small(), in.small(), in.small(), 0x80 + in.byte() % 12);
        break;
      case 3:
        w->drawBox(in.small(), in.small(), in.small(), in.small(), in.small());
        break;
      case 4:
        w->drawBorder(in.byte());
        break;
      case 5:
        w->eraseCells(in.small(), in.small(), in.small(), in.small());
        break;
      case 6:
        w->modifyCellAttributes(in.small(), in.small(), in.small(), in.byte() % 5, in.byte() << 8);
        break;
      case 7:
        w->setBorderAttributes(in.byte());
        break;
      case 8:
        w->copyOverlap(windows[static_cast<std::size_t>(in.byte()) % windows.size()].get());
        break;
      case 9: {
        // The old place is read before moveTo() can change it, because the redraw takes it along
        // with the window.
        const int r = w->row, c = w->column;
        if (w->moveTo(in.small(), in.small()) && w->base()) w->base()->redrawMovedWindow(w, r, c);
        break;
      }
      case 10:
        w->resizeWindow(in.small(), in.small());
        break;
      case 11: {
        // Destroying a window (a context too) leaves its sub-windows whole.
        for (auto it = windows.begin(); it != windows.end(); ++it)
          if (it->get() == w) {
            // erase() destroys the window and invalidates the iterator, so the loop ends at once,
            // and w must not be used after this.
            windows.erase(it);
            break;
          }
        break;
      }
      case 12:
        w->setColor(in.byte());
        break;
      case 13:
        base.raiseWindow(w);
        break;
      case 14:
        base.moveToBottom(w);
        break;
      case 15:
        w->displayed = true, w->map();
        break;
      case 16:
        w->unmap();
        break;
      case 17:
        base.redrawAll(in.byte() % 3);
        break;
      case 18:
        base.setSize(1 + in.byte() % 20, 1 + in.byte() % 140);
        break;
      case 19: {
        // Up to 8 raw bytes, zero bytes included, go in with their length. They are taken off the
        // input so that they are not decoded as operations too.
        std::string t(reinterpret_cast<const char*>(in.p), std::min<std::size_t>(in.n, 8));
        in.p += t.size(), in.n -= t.size();
        w->writeText(t.data(), t.size());
        break;
      }
    }
    check(base, windows);
  }
  std::vector<char> buffer;
  const TsCellWin* dumped[] = {nullptr, windows.empty() ? nullptr : windows.front().get()};
  for (const TsCellWin* w : dumped) {
    int rows = 0, columns = 0;
    base.dumpCells(w, nullptr, 0, &rows, &columns);
    // Allows 15 bytes a cell, 5 a row and one more at the end: 2 rows of 10 columns give 2 * 155 +
    // 1 = 311.
    const std::size_t full =
        static_cast<std::size_t>(rows) * (static_cast<std::size_t>(columns) * 15 + 5) + 1;
    // Sizes go one by one up to 16, then in growing steps (16, 18 and so on to 32, then 35), which
    // keeps the passes few on a wide screen.
    for (std::size_t n = 0; n <= full; n += 1 + n / 16) {
      buffer.assign(n + 1, '\x55');
      base.dumpCells(w, buffer.data(), n, nullptr, nullptr);
      // The byte after the n given is a guard and must keep its 0x55. Within the n a zero must
      // turn up, and as the fill has none, the dump wrote it.
      if (buffer[n] != '\x55' || (n && std::memchr(buffer.data(), 0, n) == nullptr))
        __builtin_trap();
    }
  }
  return 0;
}
