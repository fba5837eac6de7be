// List item pairs from the server: any bytes parse without reading past
// the blob, and the complete pairs counted agree with the items parsed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ts_listitems.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that a read past the end is caught.
  std::vector<char> blob(data, data + size);
  const char* p = blob.empty() ? nullptr : blob.data();
  std::vector<TsListItem> items = tsParseListItems(p, blob.size());
  std::uint32_t complete = 0;
  for (const TsListItem& i : items) complete += i.hasId ? 1 : 0;
  if (complete != tsCountListItems(p, blob.size())) __builtin_trap();
  if (items.size() > size / 2 + 1) __builtin_trap();
  return 0;
}
