// The tool bar's lists from random images, string array, command, type and
// state lists: nothing is read outside them, every button maps to a
// position and back, and an entry is applied at most once per update.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ts_toollist.h"

namespace {
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;
  std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
  std::vector<std::int32_t> longs() {
    std::vector<std::int32_t> out(byte() % 24);
    for (std::int32_t& v : out) {
      std::uint8_t b = byte();
      // Mostly small numbers, sometimes anything.
      v = (b & 0x80) ? static_cast<std::int32_t>(0x80000000u | (b << 8) | byte()) : b % 12;
    }
    return out;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader r{data, size};
  std::vector<bool> bitmaps(r.byte() % 16);
  for (std::size_t i = 0; i < bitmaps.size(); ++i) bitmaps[i] = r.byte() & 1;
  std::vector<char> strings(r.byte() % 40);
  for (char& c : strings) c = (r.byte() & 3) ? 'a' : 0;
  std::vector<std::int32_t> commands = r.longs(), types = r.longs();

  TsToolLists l;
  std::vector<TsToolProblem> problems;
  l.assign(bitmaps, tsToolSplitStrings(strings.data(), strings.size()), commands.data(),
           commands.size(), types.data(), types.size(), &problems);
  if (l.invalid() == problems.empty()) __builtin_trap();
  for (std::uint32_t n = 1; n <= l.buttonCount(); ++n) {
    std::int32_t p = l.positionOf(n);
    if (p < 0 || l.positions()[static_cast<std::size_t>(p)].button != n) __builtin_trap();
  }
  TsToolStates s;
  while (r.pos < r.size) {
    std::uint8_t op = r.byte();
    std::vector<std::int32_t> pairs = r.longs();
    if (op & 1)
      s.updateAll(pairs.data(), pairs.size(), l.commandCount(), &problems);
    else
      s.applyCommandStates(pairs.data(), pairs.size(), l, &problems);
    for (const TsToolStateEntry& e : s.entries())
      if (e.button > l.commandCount()) __builtin_trap();
    s.takePending();
    if (!s.takePending().empty() || s.hasPending()) __builtin_trap();
  }
  return 0;
}
