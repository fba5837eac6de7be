// The character window's text interpreter over arbitrary bytes: the first
// bytes choose the window's size, place, scroll and insert mode (1 x 1
// included), the rest is the text. Every byte does bounded work, so a loop
// shows as a timeout.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ts_cells.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int rows = 1 + data[0] % 12, columns = 1 + data[1] % 40;
  const bool scroll = data[2] & 1, insert = data[2] & 2, cursor = data[2] & 4;
  TsCellBase base;
  base.initialize(rows + 2, columns + 2);
  TsCellWin w(&base, nullptr, data[3] % 3 - 1, data[3] / 3 % 3 - 1, rows, columns);
  w.scrollMode = scroll;
  w.displayed = true;
  if (cursor) w.showCursor();
  std::string text;
  if (insert) text = "\x1b\x1b";
  text.append(reinterpret_cast<const char*>(data + 4), size - 4);
  w.writeText(text.data(), text.size());
  // The cells stay consistent: a lead is followed by its trail.
  for (int r = 0; r < w.nRows; ++r)
    for (int c = 0; c < w.nColumns; ++c)
      if (w.cell(r, c).widthMark == kTsCellLead && c + 1 < w.nColumns &&
          w.cell(r, c + 1).widthMark != kTsCellTrail)
        __builtin_trap();
  char dump[64];
  base.dumpCells(&w, dump, sizeof dump, nullptr, nullptr);
  return 0;
}
