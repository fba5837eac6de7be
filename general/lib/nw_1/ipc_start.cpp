// The command line of a local start.
#include "ipc_start.h"

#include "al_argquote.h"

std::string ipc_start_command_line(const char* set_info, const std::vector<std::string>& args) {
  std::string line = set_info;
  for (std::size_t i = 1; i < args.size(); ++i) {
    line += ' ';
    arg_quote_append(&line, args[i], ARG_QUOTE_WHEN_NEEDED);
  }
  return line;
}
