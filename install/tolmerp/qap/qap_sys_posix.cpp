// The POSIX platform under qap, for the portable tests and fuzz targets.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "qap_int.h"
#include "qap_sys.h"
#include "qap_cmd.h"

namespace qap::sys {

// Implements the qap::sys interface with POSIX calls; event report, abort dialog, beep, redraw and
// broadcast do nothing here. Most functions stand alone and report failure by their result,
// leaving the cause in errno for last_error_text. run_process is the involved one: it forks, feeds
// the child's output to the sink until the pipe ends, then collects the exit status.
std::string log_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char date[32], time[32];
  std::strftime(date, sizeof date, "%m/%d/%Y", &tm);
  std::strftime(time, sizeof time, "%H:%M:%S", &tm);
  // tm_gmtoff is in seconds east of UTC with daylight saving time included, so 7200 becomes 120
  // minutes.
  return format_stamp(date, time, static_cast<int>(tm.tm_gmtoff / 60));
}

std::string file_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y%m%d%H%M%S", &tm);
  return out;
}

std::string user_lower() {
  const passwd* pw = getpwuid(getuid());
  std::string name = pw && pw->pw_name ? pw->pw_name : "";
  // Only ASCII letters are lowered; other bytes stay as they are.
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return name;
}

bool computer_name(std::string* name, unsigned long* error) {
  char buf[256] = "";
  // One byte is held back, so that the zeroed buffer stays terminated even if the name is cut.
  if (gethostname(buf, sizeof buf - 1) != 0) {
    *error = static_cast<unsigned long>(errno);
    return false;
  }
  *name = buf;
  return true;
}

// English (United States) unless QAP_TEST_LANGID names another id, so
// that the portable tests can choose the user's language.
unsigned user_lang_id() {
  const char* v = std::getenv("QAP_TEST_LANGID");
  // Read as hexadecimal, so "407" gives 0x0407.
  return v && *v ? static_cast<unsigned>(std::strtoul(v, nullptr, 16)) : 0x0409;
}

// Depends on errno, so it must be asked before another call changes it.
std::string last_error_text() { return std::strerror(errno); }

bool temp_dir(std::string* dir) {
  const char* v = std::getenv("TMP");
  // An empty TMP counts as unset and passes the choice to TEMP.
  if (!v || !*v) v = std::getenv("TEMP");
  if (!v || !*v) return false;
  *dir = v;
  if (dir->back() != '/') *dir += '/';
  return true;
}

bool is_lead_byte(unsigned char) { return false; }

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

int make_dir(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return 0;
  struct stat st{};
  // Something of that name that is not a directory is a failure, not "existed".
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : -1;
}

int create_new(const std::string& path) {
  // O_EXCL makes the check and the creation one step, so two callers cannot both get 0 for the
  // same path.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return errno == EEXIST ? 1 : -1;
  close(fd);
  return 0;
}

bool remove_file(const std::string& path) { return unlink(path.c_str()) == 0; }

bool rename_file(const std::string& from, const std::string& to) {
  // An existing target file is replaced here, whereas MoveFileA on Windows fails.
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool set_env(const char* name, const char* value) { return setenv(name, value, 1) == 0; }

bool get_env(const char* name, std::string* value) {
  const char* v = std::getenv(name);
  // A variable set to the empty string still counts as set.
  if (!v) return false;
  *value = v;
  return true;
}

void report_error_event(const std::string&) {}

void abort_reset(bool) {}

}  // namespace qap::sys

// ---- processes (the tests' stand-in for the Windows program start)

#include <poll.h>
#include <sys/wait.h>

#include <thread>

namespace qap::sys {

bool run_process(const std::string& command, const std::function<void(const char*, std::size_t)>& sink,
                 const std::function<bool()>& stop, unsigned long* exit_code, std::string* failure) {
  std::vector<std::string> words = cmd::windows_split(command);
  int fds[2];
  // A command without words is reported under the same name as a failed pipe.
  if (words.empty() || pipe(fds) != 0) {
    *failure = "CreatePipe";
    return false;
  }
  // The started program must not inherit the read end; the parent alone reads.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    *failure = "CreateProcess";
    return false;
  }
  if (pid == 0) {
    // Child side: input comes from the null device, and both output streams share the pipe, which
    // keeps their writes in order.
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv failed. _exit skips the exit handlers and stream buffers copied from
    // the parent. The caller sees a successful run with exit code 127, not a "CreateProcess"
    // failure.
    _exit(127);
  }
  // The parent's copy of the write end has to go, or read would never report the end of the
  // output.
  close(fds[1]);
  char buf[65536];
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    int r = poll(&p, 1, 1000);
    if (r > 0) {
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n > 0) {
        sink(buf, static_cast<std::size_t>(n));
        continue;
      }
      // Zero bytes means that every write end is closed, which normally comes with the end of the
      // program.
      if (n == 0) break;
      if (errno == EINTR) continue;
      break;
    }
    if (r < 0 && errno != EINTR) break;
    // Reached after a second without output or an interrupted poll; while output keeps coming,
    // stop is not asked.
    if (stop && stop()) {
      close(fds[0]);
      *failure = "WaitForSingleObject";
      return false;
    }
  }
  close(fds[0]);
  // A program ended by a signal has no exit status of its own and is given 255.
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) {
    *failure = "WaitForSingleObject";
    return false;
  }
  *exit_code = WIFEXITED(status) ? static_cast<unsigned long>(WEXITSTATUS(status)) : 255ul;
  return true;
}

std::string domain_user() {
  std::string u = user_lower();
  if (u.empty()) return {};
  char host[256] = "";
  // The host name takes the place of the domain.
  if (gethostname(host, sizeof host - 1) != 0) return {};
  return std::string(host) + "\\" + u;
}
int processor_count() {
  // The library may answer 0 when the number is unknown.
  unsigned n = std::thread::hardware_concurrency();
  return n ? static_cast<int>(n) : 1;
}
void sleep_seconds(int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }
void beep() {}
void redraw(void*) {}
void broadcast_environment() {}

}  // namespace qap::sys
