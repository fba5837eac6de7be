// The fake server shell for the local Windows target: installed in
// <base>\bin as ntqorshell.exe or qorshell_inst.exe, it does what
// tests/peers/fakeshell/qorshell.sh does on a Unix target. It records every
// argument as the program received it ("arg <hex>" lines) and QOR,
// LIBPATH, SHLIB_PATH, LD_LIBRARY_PATH and FAKE_VAR to
// <base>\fakeshell\record, and answers the action from the scenario files
// ACTION.err, ACTION.out, ACTION.exit and ACTION.delay there; "-v" alone
// prints the scenario file "version".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string hex(const std::string& s) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool slurp(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // "--spew N": N bytes on each output stream, for the pipe tests.
  if (argc == 3 && std::string(argv[1]) == "--spew") {
    std::string chunk(4096, 'x');
    for (long left = std::atol(argv[2]); left > 0; left -= 4096) {
      std::size_t k = left < 4096 ? static_cast<std::size_t>(left) : 4096;
      std::fwrite(chunk.data(), 1, k, stdout);
      std::fwrite(chunk.data(), 1, k, stderr);
    }
    return 0;
  }
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  // "--leave N": starts itself with "--linger N", handing on its output
  // streams, prints that process's id and ends at once: a program that
  // leaves a process behind holding its caller's pipe open for N seconds.
  if (argc == 3 && std::string(argv[1]) == "--leave") {
    std::string line = "\"" + std::string(self, n) + "\" --linger " + argv[2];
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, text.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
      return 3;
    // The process left behind, for the test to end it.
    std::printf("%lu\n", static_cast<unsigned long>(pi.dwProcessId));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
  }
  // "--wait N": prints its own process id and sleeps N seconds, a program
  // still running when its caller gives up on it.
  if (argc == 3 && std::string(argv[1]) == "--wait") {
    std::printf("%lu\n", static_cast<unsigned long>(GetCurrentProcessId()));
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--linger") {
    Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
    return 0;
  }
  std::string base(self, n);
  for (int i = 0; i < 2; ++i) base = base.substr(0, base.find_last_of("\\/"));
  std::string dir = base + "\\fakeshell";
  CreateDirectoryA(dir.c_str(), nullptr);
  {
    std::ofstream rec(dir + "\\record", std::ios::binary | std::ios::app);
    rec << "call\n";
    for (int i = 1; i < argc; ++i) rec << "arg " << hex(argv[i]) << "\n";
    for (const char* v : {"QOR", "LIBPATH", "SHLIB_PATH", "LD_LIBRARY_PATH", "FAKE_VAR"})
      if (const char* val = std::getenv(v)) rec << "env " << v << " " << hex(val) << "\n";
    rec << "end\n";
  }
  if (argc == 1) return 0;  // run as an installation script: the record is all
  // "-v": the version answer is the scenario file "version".
  if (argc == 2 && std::string(argv[1]) == "-v") {
    std::string text;
    if (slurp(dir + "\\version", &text)) std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  if (argc < 5) return 2;
  std::string err = argv[argc - 1], out = argv[argc - 2], action = argv[argc - 4];
  if (action.empty() || action.find_first_of("\\/.") != std::string::npos) return 3;
  std::string scen = dir + "\\" + action, text;
  if (slurp(scen + ".delay", &text)) Sleep(static_cast<DWORD>(std::atoi(text.c_str())) * 1000);
  {
    std::ofstream e(err, std::ios::binary | std::ios::trunc);
    e << (slurp(scen + ".err", &text) ? text : std::string("QAP_OK\n"));
  }
  if (slurp(scen + ".out", &text)) std::ofstream(out, std::ios::binary | std::ios::trunc) << text;
  return slurp(scen + ".exit", &text) ? std::atoi(text.c_str()) : 0;
}
