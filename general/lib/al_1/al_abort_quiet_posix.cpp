// The C library writes no abort message and has no fault report here.
#include <csignal>
#include <cstdlib>

#include "al_abort_quiet.h"

void al_quiet_platform_abort() {}

void al_platform_abort() {
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

void al_platform_crash_abort() { std::abort(); }
