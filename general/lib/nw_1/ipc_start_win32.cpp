// Starting a local server program on Windows.
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "al_envpath.h"
#include "ipc_start.h"

int ipc_start_server(const char* path, const char* set_info, const std::vector<std::string>& args,
                     IpcStartedProcess* process) {
  *process = {};
  al_setenv("PROCESS_SET_INFO", set_info, true);
  // CreateProcessA below gets a null environment and so hands the child this process's block; the
  // variable has to be in it before the start.
  SetEnvironmentVariableA("PROCESS_SET_INFO", set_info);
  std::string line = ipc_start_command_line(set_info, args);
  // CreateProcessA takes a non-const command line, hence the writable copy with its own
  // terminator.
  std::vector<char> command(line.begin(), line.end());
  command.push_back('\0');
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(path, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                      nullptr, &si, &pi)) {
    process->error = static_cast<int>(GetLastError());
    return -1;
  }
  process->process = reinterpret_cast<std::intptr_t>(pi.hProcess);
  process->thread = reinterpret_cast<std::intptr_t>(pi.hThread);
  return 0;
}

// Closing the handles does not end the server. Zeroing both fields makes a second call harmless,
// and a failed start leaves them zero too.
void ipc_start_release(IpcStartedProcess* process) {
  if (process->process) CloseHandle(reinterpret_cast<HANDLE>(process->process));
  if (process->thread) CloseHandle(reinterpret_cast<HANDLE>(process->thread));
  process->process = process->thread = 0;
}
