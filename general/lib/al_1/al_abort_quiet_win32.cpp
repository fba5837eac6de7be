// The C runtime's abort message and fault report are switched off through
// _set_abort_behavior where the loaded runtime has it (msvcrt.dll does not
// export it on every release), and the system's fault dialog is switched
// off in any case.
#include <windows.h>

#include <csignal>
#include <cstdlib>

#include "al_abort_quiet.h"
#include "al_init.h"
#include "al_init_int.h"

namespace {

using SetAbortBehavior = unsigned int(__cdecl*)(unsigned int, unsigned int);
constexpr unsigned int kWriteAbortMessage = 0x1;
constexpr unsigned int kCallReportFault = 0x2;

}  // namespace

void al_quiet_platform_abort() {
  HMODULE crt = GetModuleHandleA("msvcrt.dll");
  if (crt) {
    auto set_behavior = reinterpret_cast<SetAbortBehavior>(
        reinterpret_cast<void*>(GetProcAddress(crt, "_set_abort_behavior")));
    if (set_behavior) set_behavior(0, kWriteAbortMessage | kCallReportFault);
  }
  SetErrorMode(SetErrorMode(0) | SEM_NOGPFAULTERRORBOX);
}

// Raising the abort signal under its default action ends the process with
// exit code 3 and, unlike abort(), writes no message on any run-time
// library release.
void al_platform_abort() {
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
  _exit(3);
}

// Without the runtime's crash filter an access violation would end in the
// system's own fault handling (a debugger or a dialog): abort quietly then.
void al_platform_crash_abort() {
  if (al_crash_filter_installed()) al_raise_access_violation();
  al_platform_abort();
}
