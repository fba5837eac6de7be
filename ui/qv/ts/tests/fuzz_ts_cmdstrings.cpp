// The command strings as the server sends them: the decoder with and
// without an object name, and the merge into a table, on any bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ts_cmdstrings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<TsCommandString> entries, table;
  // The first byte picks the object name's shape, a marker inside included.
  static const std::u16string names[] = {u"Order", u"%s%1$s", u""};
  const std::u16string* name = size ? &names[data[0] % 3] : nullptr;
  if (size && data[0] % 4 == 3) name = nullptr;
  tsDecodeCommandStrings(data, size, name, &entries);
  for (TsCommandString& e : entries) tsMergeCommandString(&table, e);
  for (const TsCommandString& e : table) {
    if (e.commandId < kTsCommandIdBase && e.commandId > 0xFFFF) return 0;
  }
  return 0;
}
