// Remote names on hostile text: the session lookup takes every name apart
// (context prefixes, logon data, hosts) and the channel hook sees only
// targets whose host fits; traces are formatted with the password masked.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "al_rf.h"
#include "al_stream_int.h"
#include "al_trace.h"

namespace {

void check(bool cond, int line) {
  if (!cond) {
    std::fprintf(stderr, "check failed line %d\n", line);
    std::abort();
  }
}

int g_opens = 0;

int refuse(const char* target, STREAM* [2], int, const char* const*) {
  ++g_opens;
  std::size_t n = std::strlen(target);
  check(n >= 3 && std::strcmp(target + n - 3, "!fs") == 0, __LINE__);
  return -1;  // no session: every lookup starts afresh
}

bool same_name(const char* name, const char*, int index, char* out, std::size_t size) {
  if (index > 0) return false;
  std::snprintf(out, size, "%s", name);
  return true;
}

void drop(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    rf_set_channel_open(refuse);
    stream_set_explode(same_name);
    al_set_debug_trace_sink(drop);
    al_set_debug_mask(~0ul);
    return true;
  }();
  (void)ready;
  std::string name(reinterpret_cast<const char*>(data), size);
  name = name.c_str();  // up to the first NUL
  g_opens = 0;
  check(host_node(name.c_str()) == nullptr, __LINE__);
  RfTarget target;
  check(rf_resolve(name.c_str(), &target) == -1, __LINE__);
  check(rf_sessions() == nullptr, __LINE__);
  char masked[64];
  stream_masked_name(name.c_str(), masked, sizeof masked);
  return 0;
}
