// Small helpers of the reporter and lock tests: the process environment,
// the reporter's settings, files, and the folder of the running test program.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "al_resource.h"
#include "qortest.h"

namespace logtest {

using qortest::set_env;
using qortest::unset_env;

// Sets NAME of the runtime's resource table to VALUE, as a resource file
// holding VALUE with its backslashes escaped does; reset_setting gives it
// its default again.
inline void set_setting(const char* name, const std::string& value) {
  std::string escaped;
  for (char c : value) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  res_register_table(g_runtime_resources);
  res_set_by_name(name, g_runtime_resources, escaped.c_str(), 1, 0, 1);
}

inline void reset_setting(const char* name) {
  Resource* r = res_find(name, 0, g_runtime_resources, 0);
  if (!r) return;
  res_set(r, r->default_text ? r->default_text : "", 1, 1);
  r->flags &= ~RES_SET;
}

// The file's bytes as they are.
inline std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The file's text with the platform's line ends read as "\n".
inline std::string read_text(const std::filesystem::path& path) {
  std::string b = read_bytes(path), out;
  for (std::size_t i = 0; i < b.size(); ++i)
    if (!(b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n')) out.push_back(b[i]);
  return out;
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Waits up to TIMEOUT_MS for PATH to exist.
inline bool wait_for_file(const std::filesystem::path& path, int timeout_ms = 30000) {
  for (int waited = 0; waited < timeout_ms; waited += 10) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

inline std::filesystem::path exe_dir() {
#ifdef _WIN32
  char self[MAX_PATH * 2];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  return std::filesystem::path(std::string(self, n)).parent_path();
#else
  return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}

// A plain read-write descriptor of PATH, created when missing.
inline int open_rw(const std::filesystem::path& path) {
#ifdef _WIN32
  return _open(path.string().c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
  return open(path.string().c_str(), O_RDWR | O_CREAT, 0666);
#endif
}

}  // namespace logtest
