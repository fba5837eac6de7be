// Starting the error-hook program on Windows: CreateProcess with every
// argument quoted, never through the command interpreter, so no field can
// end its argument, expand a variable or add a command.
#include <windows.h>

#include <cstring>

#include "al_loghook.h"
#include "al_logsys.h"

int log_sys_run_hook(const char* command, const char* const* args, int argc) {
  static char line[kLogHookCommandMax + 1];
  std::size_t used = log_quote_argument(command, std::strlen(command), line, 0, sizeof line);
  for (int i = 0; i < argc && used < sizeof line; ++i) {
    if (used + 2 > sizeof line) {
      used = sizeof line;
      break;
    }
    line[used++] = ' ';
    used = log_quote_argument(args[i], std::strlen(args[i]), line, used, sizeof line);
  }
  if (used >= sizeof line) return -1;

  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hProcess);
  return 0;
}
