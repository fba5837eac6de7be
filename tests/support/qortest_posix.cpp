// Child processes on POSIX systems.
#include "qortest.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace qortest {

unsigned long current_pid() { return static_cast<unsigned long>(getpid()); }

void set_env(const char* name, const std::string& value) {
  if (value.empty())
    unsetenv(name);
  else
    setenv(name, value.c_str(), 1);
}

void unset_env(const char* name) { unsetenv(name); }

ChildProcess start_child(const std::string& name, const std::vector<std::string>& args) {
  ChildProcess child;
  std::vector<std::string> argv_s = {"/proc/self/exe", "--qortest-child", name};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argv_s, which must stay unchanged until execv has used them.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return child;
  if (pid == 0) {
    execv("/proc/self/exe", argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which later sees 127.
    _exit(127);
  }
  child.handle_ = pid;
  return child;
}

int ChildProcess::wait(int timeout_ms) {
  if (!handle_) return exit_code_;
  pid_t pid = static_cast<pid_t>(handle_);
  int status = 0;
  // Polls every 10 ms, since waitpid has no timeout. With a timeout of 0, as the destructor
  // passes, a child still running is killed at the first look.
  for (int waited = 0;; waited += 10) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 || waited >= timeout_ms) {
      kill(pid, SIGKILL);
      // Collects the killed child, so that no zombie stays behind.
      waitpid(pid, &status, 0);
      handle_ = 0;
      return exit_code_ = kChildTimedOut;
    }
    struct timespec ts = {0, 10 * 1000 * 1000};
    nanosleep(&ts, nullptr);
  }
  handle_ = 0;
  if (WIFEXITED(status)) return exit_code_ = WEXITSTATUS(status);
  // A child ended by a signal gives 128 plus the signal's number: SIGKILL, 9, gives 137.
  return exit_code_ = 128 + WTERMSIG(status);
}

}  // namespace qortest
