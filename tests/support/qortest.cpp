/*
 * Lets one test program play two roles: the test runner, or a named child process that a test
 * started from the same executable. Child bodies enter a shared table through static registrars
 * before main runs, and main looks there before Google Mock handles the arguments. The rest gives
 * a child's handle a single owner, and offers tests temporary folders and whole-file reading and
 * writing.
 */
#include "qortest.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace qortest {
namespace {

// Function-local, so the table is built on first use: registrars in other source files run during
// static initialisation, in no fixed order between files, and might find a plain global not yet
// constructed.
std::map<std::string, ChildFn>& children() {
  static std::map<std::string, ChildFn> table;
  return table;
}

}  // namespace

ChildRegistrar::ChildRegistrar(const char* name, ChildFn fn) { children()[name] = fn; }

bool run_child_if_asked(int argc, char** argv, int* exit_code) {
  if (argc < 3 || std::strcmp(argv[1], "--qortest-child") != 0) return false;
  auto it = children().find(argv[2]);
  if (it == children().end()) {
    std::fprintf(stderr, "qortest: no child named '%s'\n", argv[2]);
    *exit_code = 125;
    return true;
  }
  // Drops the program name, the flag and the child's name, so "prog --qortest-child probe a b"
  // hands the body {a, b}.
  std::vector<std::string> args(argv + 3, argv + argc);
  *exit_code = it->second(args);
  return true;
}

int run_child(const std::string& name, const std::vector<std::string>& args, int timeout_ms) {
  ChildProcess child = start_child(name, args);
  return child.wait(timeout_ms);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : handle_(other.handle_), exit_code_(other.exit_code_) {
  // Zero means no process, so the source's destructor leaves the child to its new owner.
  other.handle_ = 0;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (handle_) wait(0);
    handle_ = other.handle_;
    exit_code_ = other.exit_code_;
    other.handle_ = 0;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (handle_) wait(0);
}

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("qortest-" + std::to_string(current_pid()) + "-" +
                             std::to_string(counter.fetch_add(1)));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
    // A folder that already exists makes create_directory return false with no error; the loop
    // then tries the next number.
    if (ec) throw std::system_error(ec, "qortest: cannot make a temporary folder");
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so a write that fails only at that point still makes the result
  // false.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace qortest

int main(int argc, char** argv) {
  int code = 0;
  if (qortest::run_child_if_asked(argc, argv, &code)) return code;
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
