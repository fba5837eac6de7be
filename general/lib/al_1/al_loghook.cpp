#include "al_loghook.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "al_argquote.h"
#include "al_log.h"
#include "al_log_internal.h"
#include "al_logenv.h"
#include "al_logsys.h"

std::size_t log_quoted_length(const char* arg, std::size_t length) {
  return arg_quoted_length(std::string_view(arg, length), ARG_QUOTE_ALWAYS);
}

std::size_t log_quote_argument(const char* arg, std::size_t length, char* out, std::size_t used,
                               std::size_t capacity) {
  if (used + log_quoted_length(arg, length) + 1 > capacity) return capacity;
  char* end = arg_quote_to(std::string_view(arg, length), ARG_QUOTE_ALWAYS, out + used);
  *end = '\0';
  return static_cast<std::size_t>(end - out);
}

namespace {

// Set in the environment of a running hook program.
constexpr const char* kHookMark = "QOR_IN_ERRORHOOK";

void set_hook_mark(bool on) {
#ifdef _WIN32
  // "NAME=" removes the variable; the run-time library passes both forms on
  // to the process environment that the hook inherits.
  _putenv(on ? "QOR_IN_ERRORHOOK=1" : "QOR_IN_ERRORHOOK=");
#else
  if (on)
    setenv(kHookMark, "1", 1);
  else
    unsetenv(kHookMark);
#endif
}

}  // namespace

namespace {

bool g_reporting_problem = false;  // a hook problem is being reported
constexpr int kProblemsKept = 8;
char g_problems[kProblemsKept][kLogHookProblemMax];
int g_problem_count = 0;

// COMMAND as a report shows it: control characters as "\ooo", at most 1024
// characters.
std::string shown_command(const char* command) {
  std::string out;
  for (const char* p = command; *p && out.size() < 1024; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool has_control_character(const char* text) {
  for (const char* p = text; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) return true;
  return false;
}

}  // namespace

void log_run_error_hook(const char* command, const char* file, int line, const char* function,
                        int error_number, const char* text, char* problem) {
  problem[0] = '\0';
  if (g_reporting_problem) return;
  if (const char* mark = std::getenv(kHookMark); mark && *mark) return;
  // A path whose backslashes a resource file decoded as escapes ("C:\tmp\new"
  // holds a tab and a newline) names no program the administrator meant.
  if (has_control_character(command)) {
    std::snprintf(problem, kLogHookProblemMax,
                  "The error hook \"%s\" holds control characters (a backslash in a resource "
                  "file starts an escape: write \\\\); it is not run",
                  shown_command(command).c_str());
    return;
  }
  if (log_sys_hook_is_script(command)) {
    std::snprintf(problem, kLogHookProblemMax,
                  "The error hook \"%s\" is a command script, which would run the report texts "
                  "as commands; it is not run (name a program)",
                  shown_command(command).c_str());
    return;
  }
  char line_text[16], pid_text[16], errno_text[16], db_text[16];
  std::snprintf(line_text, sizeof line_text, "%d", line);
  std::snprintf(pid_text, sizeof pid_text, "%d", log_sys_pid());
  std::snprintf(errno_text, sizeof errno_text, "%d", error_number);
  std::snprintf(db_text, sizeof db_text, "%d", al_db_errno());
  const char* user = log_user_name();
  const char* fields[11] = {log_get_progname(),
                            file ? file : "",
                            line_text,
                            function ? function : "",
                            user ? user : "",
                            "0",
                            pid_text,
                            log_get_user_host(),
                            errno_text,
                            db_text,
                            text};

  // The whole command line keeps within its limit; only the message gives
  // way, so the fields before it always arrive whole.
  std::size_t fixed = log_quoted_length(command, std::strlen(command));
  for (int i = 0; i < 10; ++i) fixed += 1 + log_quoted_length(fields[i], std::strlen(fields[i]));
  static char message[16384];
  std::size_t length = strnlen(text, sizeof message - 1);
  auto fits = [&](std::size_t n) {
    return fixed + 1 + log_quoted_length(text, n) <= kLogHookCommandMax;
  };
  if (!fits(length)) {
    if (fixed + 3 > kLogHookCommandMax) {
      std::snprintf(problem, kLogHookProblemMax,
                    "The error hook \"%s\" was not run for a message whose fields (a function or "
                    "file name) do not fit its command line of %d characters",
                    shown_command(command).c_str(), static_cast<int>(kLogHookCommandMax));
      return;
    }
    std::size_t lo = 0, hi = length;  // fits(lo) holds
    while (hi - lo > 1) {
      std::size_t mid = lo + (hi - lo) / 2;
      (fits(mid) ? lo : hi) = mid;
    }
    length = lo;
  }
  std::memcpy(message, text, length);
  message[length] = '\0';
  fields[10] = message;
  // The hook inherits a mark in its environment: a hook program that reports
  // through this runtime itself must not start the hook again, which would
  // go on without end.
  // COMMAND may live in the environment, which the mark rewrites: keep a copy.
  static char program[kLogHookCommandMax + 1];
  std::size_t command_length = strnlen(command, sizeof program);
  if (command_length == sizeof program) return;
  std::memcpy(program, command, command_length + 1);
  set_hook_mark(true);
  int error = log_sys_run_hook(program, fields, 11);
  set_hook_mark(false);
  if (error != 0)
    std::snprintf(problem, kLogHookProblemMax,
                  "The error hook \"%s\" could not be started (error %d)",
                  shown_command(program).c_str(), error);
}

void log_report_hook_problem(const char* problem) {
  for (int i = 0; i < g_problem_count && i < kProblemsKept; ++i)
    if (std::strcmp(g_problems[i], problem) == 0) return;
  std::snprintf(g_problems[g_problem_count++ % kProblemsKept], kLogHookProblemMax, "%s", problem);
  // The report itself does not start the hook: it would fail again.
  g_reporting_problem = true;
  log_mesg(__FILE__, __LINE__, "log_errorhook", 0, "%s", problem);
  g_reporting_problem = false;
}

void log_hook_forget_problems() { g_problem_count = 0; }
