// The explode's option and alternative parser, the DYN_PATH_ELEMS grammar
// and the definition-file parser over any input: candidates fit the
// caller's buffer, their number stays bounded, nothing reads or writes out
// of bounds. Input: the DYN_PATH_ELEMS value, a newline, the name, a
// newline, the text of a definition file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "al_explode.h"
#include "al_explode_int.h"
#include "al_log.h"

namespace {
std::string g_dyn;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    log_set_message_hook([](const char*, int, const char*, int, const char*) { return 0; });
    set_dyn_path_callback([] { return g_dyn.c_str(); });
    return true;
  }();
  (void)once;
  std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t a = input.find('\n');
  g_dyn = input.substr(0, a);
  std::string name = a == std::string::npos ? std::string() : input.substr(a + 1);
  std::size_t b = name.find('\n');
  std::string defs = b == std::string::npos ? std::string() : name.substr(b + 1);
  if (b != std::string::npos) name.resize(b);
  g_dyn.resize(std::strlen(g_dyn.c_str()));
  name.resize(std::strlen(name.c_str()));

  std::vector<FnDefEntry> entries;
  std::vector<std::string> paths;
  explode_parse_definitions(defs, (size & 1) != 0, "fuzz", &entries, &paths);
  for (std::size_t i = 1; i < entries.size(); ++i)
    if (entries[i - 1].key > entries[i].key) std::abort();
  for (const FnDefEntry& e : entries) {
    if (e.path >= paths.size()) std::abort();
    char elements[256];
    if (get_dynamic_path_elements(e.key.c_str(), elements, sizeof elements) &&
        std::strlen(elements) >= sizeof elements)
      std::abort();
    char out[512];
    if (expand_dynamic_path(paths[e.path].c_str(), elements, out, sizeof out) &&
        std::strlen(out) >= sizeof out)
      std::abort();
  }

  const std::size_t out_size = 1 + (size % 200);
  std::vector<char> out(out_size + 1, 'Z');
  ExplodeState st;
  std::memset(&st, 0, sizeof st);
  int count = 0;
  for (int next = 0; _explode_fname(&st, name.c_str(), "fuzz", out.data(), out_size, next);
       next = 1) {
    if (std::strlen(out.data()) >= out_size || out[out_size] != 'Z') std::abort();
    if (++count > 4096) std::abort();  // the alternatives of a name this long are fewer
  }
  char vars[128];
  int r = expand_path_vars(vars, name.c_str(), sizeof vars, static_cast<int>(size & 3), nullptr);
  if (r && std::strlen(vars) >= sizeof vars) std::abort();
  return 0;
}
