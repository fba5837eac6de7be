// The scripted test service: a service program of the environment that
// hands its command line to SvcMain. Copied under a program name of the
// service table (memhub.exe, taskrun.exe, loginhost.exe, appmgr.exe) it
// plays that service. Its behaviour comes from "<program>.script" beside
// it, lines of KEY=VALUE:
//   type=N       service type (default 1 for services that need an
//                environment, else 0)
//   flags=N      command flags (default 15)
//   init=N       the initialisation routine returns N (default 0)
//   inithang=MS  it first sleeps MS milliseconds
//   run=wait     the run routine waits for the stop event (default)
//   run=N        it returns N at once
//   ignore=MS    after the stop event it goes on for MS milliseconds
//   journal=PATH the Tolmmsg journal of the service's reports
//   record=PATH  what the routines saw is appended to PATH, one line each
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "svckit_api.h"

namespace {

struct Script {
  std::string name;
  std::string display;
  int type = -1;
  int flags = 15;
  DWORD init = 0;
  DWORD init_hang = 0;
  bool run_waits = true;
  DWORD run_result = 0;
  DWORD ignore = 0;
  std::string record;
};

Script g_script;

void record(const std::string& line) {
  if (g_script.record.empty()) return;
  HANDLE file = CreateFileA(g_script.record.c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

DWORD WINAPI init_body(void* arg) {
  auto* init = static_cast<SvcInitRecord*>(arg);
  std::string line = "init root=" + std::string(init->root ? init->root : "") +
                     " argc=" + std::to_string(init->argc) + " args=";
  for (int i = 0; i < init->argc; ++i) line += (i ? "|" : "") + std::string(init->argv[i]);
  char value[16] = "";
  GetEnvironmentVariableA("USE_LOGFILE", value, sizeof value);
  line += " USE_LOGFILE=" + std::string(value) + " thread=" + GetThreadName();
  char marker[64] = "";
  GetEnvironmentVariableA("SVCTEST_MARKER", marker, sizeof marker);
  line += " marker=" + std::string(marker);
  record(line);
  if (g_script.init_hang) Sleep(g_script.init_hang);
  return g_script.init;
}

DWORD WINAPI init_routine(void* arg) { return CallNamedSvcInitFun("svcinit", init_body, arg); }

DWORD WINAPI run_body(void* arg) {
  record(std::string("run thread=") + GetThreadName());
  if (!g_script.run_waits) return g_script.run_result;
  WaitForSingleObject(static_cast<HANDLE>(arg), INFINITE);
  record("stop seen");
  if (g_script.ignore) Sleep(g_script.ignore);
  return 0;
}

DWORD WINAPI run_routine(HANDLE stop) { return CallNamedSvcRunFun("svcrun", run_body, stop); }

void read_script() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  std::string program = path;
  std::size_t slash = program.find_last_of("\\/");
  std::string base = program.substr(slash == std::string::npos ? 0 : slash + 1);
  // The service this copy plays, by its program name.
  for (int id : {1, 3, 4, 6}) {
    const char *name, *display, *file;
    int required = 0;
    if (TolmSvcGetInfo(id, &name, &display, &file, &required) && _stricmp(file, base.c_str()) == 0) {
      g_script.name = name;
      g_script.display = display;
      g_script.type = required ? 1 : 0;
    }
  }
  std::size_t dot = program.find_last_of('.');
  std::string script = program.substr(0, dot) + ".script";
  std::FILE* f = std::fopen(script.c_str(), "r");
  if (!f) return;
  char line[1024];
  while (std::fgets(line, sizeof line, f)) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::size_t eq = text.find('=');
    if (eq == std::string::npos) continue;
    std::string key = text.substr(0, eq), value = text.substr(eq + 1);
    unsigned long number = std::strtoul(value.c_str(), nullptr, 10);
    if (key == "type") g_script.type = static_cast<int>(number);
    if (key == "flags") g_script.flags = static_cast<int>(number);
    if (key == "init") g_script.init = number;
    if (key == "inithang") g_script.init_hang = number;
    if (key == "run") {
      g_script.run_waits = value == "wait";
      g_script.run_result = number;
    }
    if (key == "ignore") g_script.ignore = number;
    if (key == "journal") SetEnvironmentVariableA("TOLMMSG_JOURNAL", value.c_str());
    if (key == "record") g_script.record = value;
  }
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  read_script();
  if (g_script.type < 0) g_script.type = 0;
  int rc = SvcMain(g_script.name.c_str(), g_script.display.c_str(), g_script.type, argc,
                   const_cast<const char**>(argv), init_routine, run_routine, g_script.flags);
  std::fflush(stdout);
  std::fflush(stderr);
  return rc;
}
