// The archive reader on arbitrary bytes: header, entries, data skipped and
// copied, with the path rules applied to every name read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qpk_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string copy(reinterpret_cast<const char*>(data), size);
  STREAM* s = smemopen(copy.data(), static_cast<long>(copy.size()), "rb");
  if (!s) return 0;
  STREAM* sink = smemcreate("wb", 0, 0);
  QpkReader r(s, copy.size());
  int version = 0;
  std::uint64_t total = 0, count = 0;
  if (r.read_header(&version, &total, &count) == QPK_READ_OK) {
    if (count > size) std::abort();  // the count was checked against the data
    for (std::uint64_t counted = 0; counted < count;) {
      QpkEntry e;
      if (r.read_entry(&e) != QPK_READ_OK) break;
      if (e.path.size() > QPK_PATH_MAX || e.target.size() > QPK_PATH_MAX) std::abort();
      qpk_safe_path(e.path);
      // The selection shortens names before they are written; the check
      // applies to the shortened name as well.
      for (const char* pattern : {"lib", ".", "..."}) {
        std::string shortened;
        qpk_matches(pattern, e.path, &shortened);
        qpk_safe_path(shortened);
      }
      if (e.type == QPK_FILE) {
        if (e.size > r.remaining()) std::abort();
        if (r.copy_data(e.size, (counted & 1) ? sink : nullptr) != QPK_READ_OK) break;
      }
      if (version == 2 || e.type == QPK_FILE) ++counted;
    }
  }
  sclose(sink);
  sclose(s);
  return 0;
}
