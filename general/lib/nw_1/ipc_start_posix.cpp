// Starting a local server program in the native build.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "ipc_start.h"

extern char** environ;

int ipc_start_server(const char* path, const char* set_info, const std::vector<std::string>& args,
                     IpcStartedProcess* process) {
  *process = {};
  setenv("PROCESS_SET_INFO", set_info, 1);
  std::vector<char*> argv;
  std::string first = set_info;
  argv.push_back(first.data());
  std::vector<std::string> copies(args.begin() + (args.empty() ? 0 : 1), args.end());
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int e = posix_spawn(&pid, path, nullptr, nullptr, argv.data(), environ);
  if (e != 0) {
    process->error = e;
    return -1;
  }
  process->process = pid;
  return 0;
}

void ipc_start_release(IpcStartedProcess* process) {
  // The server runs on by itself; collect it once it has ended.
  if (process->process > 0) waitpid(static_cast<pid_t>(process->process), nullptr, WNOHANG);
  process->process = 0;
}
