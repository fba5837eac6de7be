// Feeds bytes from the cluster layer to the property-list and storage-data
// readers, and the disks found to the filters, sorting and fixed-buffer
// join. The first byte picks the flags and the buffer size.
#include <cstdint>
#include <cstring>
#include <vector>

#include "clucfg_core.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int flags = data[0];
  const std::uint8_t* body = data + 1;
  const std::size_t len = size - 1;
  // Copies so that reads past the end show under the sanitizers.
  std::vector<std::uint8_t> copy(body, body + len);
  std::u16string value;
  clu_proplist_find_text(copy.data(), copy.size(), kCluEnvProperty, &value);
  std::vector<std::vector<std::u16string>> disks;
  if (clu_storage_disks(copy.data(), copy.size(), &disks)) {
    std::vector<CluDriveEntry> entries;
    for (std::size_t d = 0; d < disks.size(); ++d) {
      CluDiskFacts facts;
      facts.online = d % 2;
      facts.group = d % 3 ? kCluAvailableStorage : u"G";
      facts.owner = u"N1";
      if (!clu_disk_selected(flags, facts, u"n1", u"G")) continue;
      for (const auto& p : disks[d]) entries.push_back({value, p});
    }
    clu_sort_drives(&entries, flags);
    std::vector<char> buf(flags % 17 + 1);
    const int n = clu_join_drives(entries, buf.data(), buf.size());
    if (std::strlen(buf.data()) >= buf.size()) __builtin_trap();
    if (n > static_cast<int>(entries.size())) __builtin_trap();
  }
  char16_t name[40];
  std::u16string env(value.substr(0, 64));
  clu_form_name(kCluGroupWord, env.c_str(), name, sizeof name / sizeof name[0]);
  return 0;
}
