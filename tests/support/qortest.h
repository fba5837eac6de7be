// Test support shared by every test program of both builds.
//
// A test program can run itself again as a named child process (for tests
// that need a second process: locks, named kernel objects, shared files).
// The child's body is declared with QORTEST_CHILD and returns the child's
// exit code; the parent starts it with start_child or run_child.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qortest {

using ChildFn = int (*)(const std::vector<std::string>& args);

struct ChildRegistrar {
  ChildRegistrar(const char* name, ChildFn fn);
};

#define QORTEST_CHILD(name)                                                               \
  static int qortest_child_##name(const std::vector<std::string>& args);                  \
  static ::qortest::ChildRegistrar qortest_registrar_##name(#name, qortest_child_##name); \
  static int qortest_child_##name([[maybe_unused]] const std::vector<std::string>& args)

// Exit codes that wait() reports for a child that did not end by itself.
constexpr int kChildTimedOut = -2;
constexpr int kChildNotStarted = -1;

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();  // kills a child still running

  bool started() const { return handle_ != 0; }
  // The child's exit code; kChildTimedOut (after killing it) when it is
  // still running after timeout_ms.
  int wait(int timeout_ms = 60000);

 private:
  friend ChildProcess start_child(const std::string& name, const std::vector<std::string>& args);
  std::intptr_t handle_ = 0;  // process handle (win32) or pid (posix)
  int exit_code_ = kChildNotStarted;
};

// Starts this program again as the child NAME with ARGS.
ChildProcess start_child(const std::string& name, const std::vector<std::string>& args = {});
// start_child, then wait: the child's exit code.
int run_child(const std::string& name, const std::vector<std::string>& args = {},
              int timeout_ms = 60000);

// A fresh empty folder, removed with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The whole file at PATH, bytes as they are; empty when it cannot be read.
std::string read_file(const std::string& path);
// Replaces the file at PATH with TEXT, bytes as they are; false when it
// cannot be written.
bool write_file(const std::string& path, const std::string& text);

// This process's id.
unsigned long current_pid();

// Sets NAME in this process's environment (both the run-time library's
// copy and, on Windows, the process block that children inherit); an
// empty VALUE removes it, as on Windows, so both builds behave alike.
void set_env(const char* name, const std::string& value);
void unset_env(const char* name);

// Dispatches "--qortest-child NAME ARGS..." to the registered child; returns
// true and sets *exit_code when argv asked for a child.
bool run_child_if_asked(int argc, char** argv, int* exit_code);

#ifdef _WIN32
// Saves the whole screen as NAME.png in the build tree's screenshot folder
// (QOR_SCREENSHOT_DIR, set by the Wine runner); returns the file's path, or
// an empty string on failure.
std::wstring save_screenshot(const std::wstring& name);
#endif

}  // namespace qortest
