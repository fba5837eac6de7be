// The command line of a local start.
#include "ipc_start.h"

namespace {

// An argument as the run-time library's command-line parser gives it back.
std::string quoted(const std::string& a) {
  if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"')
      out.append(backslashes * 2 + 1, '\\');
    else
      out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

}  // namespace

std::string ipc_start_command_line(const char* set_info, const std::vector<std::string>& args) {
  std::string line = set_info;
  for (std::size_t i = 1; i < args.size(); ++i) line += " " + quoted(args[i]);
  return line;
}
