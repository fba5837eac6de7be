// Starting the error-hook program on POSIX systems: posix_spawn with the
// fields as the argument vector, no shell in between.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "al_logsys.h"

extern char** environ;

int log_sys_run_hook(const char* command, const char* const* args, int argc) {
  char* argv[16];
  if (argc > 14) return -1;
  argv[0] = const_cast<char*>(command);
  for (int i = 0; i < argc; ++i) argv[i + 1] = const_cast<char*>(args[i]);
  argv[argc + 1] = nullptr;
  pid_t pid;
  if (int error = posix_spawnp(&pid, command, nullptr, nullptr, argv, environ)) return error;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return 0;
}

// posix_spawn starts what it is given with the argument vector as it
// stands; a script's interpreter gets the fields as arguments too.
bool log_sys_hook_is_script(const char*) { return false; }
