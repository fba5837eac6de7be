// Menu data from the server with random state changes and inserts: after
// every edit the item table equals a fresh decode of the edited blob, and
// building the menu reads nothing outside it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ts_menudata.h"

namespace {
std::u16string widen(const std::string& xcs) { return std::u16string(xcs.begin(), xcs.end()); }

void check(const TsMenuData& d) {
  if (d.table() != tsMenuDecodeTable(d.bytes().data(), d.bytes().size())) __builtin_trap();
}
}  // namespace

// The input: a 2-byte length of the menu's blob, the blob, then edits. An
// edit's first byte picks it: state pairs (by index or value), command
// states, or an insert of a blob that follows with its own 2-byte length.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t n = std::min<std::size_t>((data[0] << 8) | data[1], size - 2);
  // Exact-size copies, so that a read past the end is caught.
  std::vector<std::uint8_t> first(data + 2, data + 2 + n);
  TsMenuData d(first.data(), first.size());
  check(d);
  std::size_t pos = 2 + n;
  auto take32 = [&](std::int32_t* out) {
    if (size - pos < 4) return false;
    *out = static_cast<std::int32_t>((std::uint32_t{data[pos]} << 24) | (data[pos + 1] << 16) |
                                     (data[pos + 2] << 8) | data[pos + 3]);
    pos += 4;
    return true;
  };
  while (pos < size) {
    std::uint8_t op = data[pos++];
    if (op % 3 < 2) {
      std::vector<std::int32_t> pairs;
      std::int32_t v = 0;
      for (int k = 0; k < (op >> 2) % 8 && take32(&v); ++k) pairs.push_back(v);
      if (op % 3 == 0)
        d.applyItemStates(pairs.data(), pairs.size(), (op & 0x80) != 0);
      else
        d.applyCommandStates(pairs.data(), pairs.size());
    } else {
      if (size - pos < 2) break;
      std::size_t m = std::min<std::size_t>((data[pos] << 8) | data[pos + 1], size - pos - 2);
      pos += 2;
      std::vector<std::uint8_t> more(data + pos, data + pos + m);
      pos += m;
      std::int32_t position = 0;
      take32(&position);
      d.insert(more.data(), more.size(), position, (op >> 2) & 1, (op & 0x80) != 0);
    }
    check(d);
    std::vector<TsMenuProblem> problems;
    tsMenuBuild(d, u"N", widen, &problems);
    check(d);
  }
  return 0;
}
