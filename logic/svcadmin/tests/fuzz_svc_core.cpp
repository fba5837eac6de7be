// Fuzzes the argument scan, the install command-line builder, name forming
// and mapping, the group and dependency lists, the network-path text and
// the packing of dependent services into the caller's buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "svc_core.h"

namespace {

// Answers the drive lookup of svc_network_path with the text passed through user. Drive Z is
// refused, so both outcomes can occur, but remote is filled either way.
bool any_drive(void* user, const char* drive, std::string* remote) {
  *remote = *static_cast<const std::string*>(user);
  return drive[0] != 'Z';
}

}  // namespace

// The first byte picks types, flags and buffer sizes, the rest becomes the arguments. No result is
// compared: an input counts as bad only when a call crashes or a sanitizer stops it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int selector = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  // The input as arguments, split at NUL bytes.
  std::vector<std::string> parts;
  std::size_t at = 0;
  // The test is <= so that an empty text still gives one empty part, which the uses of parts[0]
  // rely on. A text ending in NUL gives a last empty part.
  while (at <= text.size()) {
    std::size_t end = text.find('\0', at);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  // The pointers lead into parts, which must not change from here on. The closing null is added
  // after argc is taken and is not counted.
  std::vector<const char*> argv;
  for (const std::string& p : parts) argv.push_back(p.c_str());
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);

  svc_action(argc, argv.data(), selector & 15);
  SvcEnvOptions env;
  std::string forbidden;
  svc_scan_env_options(selector % 5, argc, argv.data(), 1, &env, &forbidden);
  char line[2048];
  SvcInstallOptions options;
  // The room runs from 1 byte (selector 0) to 2041 (selector 255), so it is never zero and short
  // lines get cut off too.
  svc_install_command(parts[0].c_str(), argc, argv.data(), 1, line,
                      1 + (selector * 8) % sizeof line, &options);
  svc_usage_text(parts[0].c_str(), selector % 5, selector & 15);
  // svc_take_uselogfile edits the array and the count in place, so it works on copies.
  std::vector<const char*> copy(argv);
  int count = argc;
  svc_take_uselogfile(&count, copy.data());

  const char* first = parts[0].c_str();
  svc_map_name(first);
  char name[260], display[260];
  svc_form_name(selector & 7, parts.size() > 1 ? parts[1].c_str() : nullptr, name,
                1 + selector % sizeof name, display, sizeof display);
  std::string group, deps, error;
  svc_group_and_deps(first, &group, &deps, &error);
  char path[64];
  std::string remote = parts.size() > 1 ? parts[1] : "\\\\h\\s";
  svc_network_path(first, path, 1 + selector % sizeof path, any_drive, &remote);
  char quoted[1024];
  svc_quote_command_line(first, quoted, sizeof quoted);
  svc_program_root(first);
  std::vector<SvcDependent> dependents;
  // Parts are paired as name and display name; an odd last part is left out.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) dependents.push_back({parts[i], parts[i + 1]});
  char names[64], displays[64];
  // Different factors let one buffer run out before the other: selector 9 gives 9 and 63 bytes.
  // Zero room occurs as well.
  std::size_t names_size = selector % sizeof names, displays_size = (selector * 7) % sizeof displays;
  svc_pack_dependents(dependents.data(), dependents.size(), names, &names_size, displays,
                      &displays_size);
  char key[128];
  svc_cluster_key(selector & 1, first, key, sizeof key);
  return 0;
}
