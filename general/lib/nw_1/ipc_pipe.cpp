// The named pipe's name and the started server's arguments.
#include <cstdio>

#include "ipc_pipe.h"

namespace {
int g_pipe_counter = 0;
}

std::string ipc_pipe_name(unsigned long pid, int counter) {
  char name[64];
  // For process 4660 and counter 7 this gives \\.\pipe\TolmX1234.007. Three digits are a minimum,
  // so counter 1000 prints in full.
  std::snprintf(name, sizeof name, "\\\\.\\pipe\\TolmX%lx.%03d", pid, counter);
  return name;
}

int ipc_pipe_next_counter() { return ++g_pipe_counter; }

std::vector<std::string> ipc_pipe_arguments(const char* server, const char* login, int pid,
                                            const char* ident, std::uint32_t flags, int counter,
                                            int argc, const char* const* argv) {
  std::string description = std::string(server) + "+(" + login + ":" + std::to_string(pid) +
                            "/PIPE" + (ident && *ident ? "<" + std::string(ident) + ">" : "") + ")";
  // ipc_pipe_server_attach finds the process id at index 1 and the counter at index 3, so this
  // order is part of the protocol.
  std::vector<std::string> args = {description, std::to_string(pid), std::to_string(flags),
                                   std::to_string(counter), "0"};
  // A null argument becomes an empty string, so those after it keep their positions.
  for (int i = 0; i < argc; ++i) args.push_back(argv && argv[i] ? argv[i] : "");
  return args;
}
