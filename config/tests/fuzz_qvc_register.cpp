// Fuzz target: the reading of a local server command, the class-name
// reduction and counter, the registration decision and the command line,
// over a registry whose one class runs the fuzzed command.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qvc_register.h"

namespace {

struct OneClassRegistry : QvcClassRegistry {
  std::string command;
  bool ProgIdClsid(const std::string& progId, std::string* clsid) override {
    if (progId.rfind(kQvcClientClassPrefix, 0) != 0) return false;
    *clsid = "{C}";
    return true;
  }
  bool ServerCommand(const std::string&, std::string* out) override {
    *out = command;
    return true;
  }
  bool FileExists(const std::string& path) override { return path.size() % 2 == 0; }
  std::string NewClsid() override { return "{N}"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  OneClassRegistry reg;
  reg.command = input;
  std::string file;
  qvcServerFileOfCommand(input, &file);
  std::string name;
  if (qvcMakeClientClassName(reg, input, &name)) {
    if (name.size() > kQvcClassNameMax + 4 || !qvcIsClientClassName(name)) __builtin_trap();
    (void)qvcClassDescription(name);
  }
  std::string clsid = "{C}";
  name = input.substr(0, 60);
  if (qvcCheckClientClass(reg, &clsid, &name, input, size & 1, size & 2) && clsid.empty())
    __builtin_trap();
  QvcCommandSources src;
  src.exists = [](const std::string&) { return true; };
  src.hostProgram = "C:\\q\\qv.exe";
  std::string command;
  if (qvcClientCommandLine(src, input, &command)) {
    if (!qvcServerFileOfCommand(command, &file) || file != input) __builtin_trap();
  }
  return 0;
}
