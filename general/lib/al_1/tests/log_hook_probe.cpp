// The error hook of the reporter tests: appends its arguments to the file
// named by LOG_HOOK_OUT, each as "<length>:<bytes>\n", and a line "--\n"
// after the last; the value of QOR_IN_ERRORHOOK goes to LOG_HOOK_OUT.mark.
// On Windows the arguments are the characters the program got (its UTF-16
// command line split as the C runtime splits it), written in UTF-8.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>
#endif

std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> out;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  for (int i = 1; wide && i < n; ++i) {
    int length = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string text(length > 0 ? length : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), length, nullptr, nullptr);
    text.resize(text.size() - 1);
    out.push_back(text);
  }
  LocalFree(wide);
#else
  for (int i = 1; i < argc; ++i) out.push_back(argv[i]);
#endif
  return out;
}

int main(int argc, char** argv) {
  const char* out = std::getenv("LOG_HOOK_OUT");
  if (!out || !*out) return 2;
  FILE* f = std::fopen(out, "ab");
  if (!f) return 3;
  for (const std::string& arg : arguments(argc, argv)) {
    std::fprintf(f, "%zu:", arg.size());
    std::fwrite(arg.data(), 1, arg.size(), f);
    std::fputc('\n', f);
  }
  std::fputs("--\n", f);
  std::fclose(f);
  // What the reporter marked the hook's environment with, beside the file.
  std::string mark_path = std::string(out) + ".mark";
  if (FILE* m = std::fopen(mark_path.c_str(), "wb")) {
    const char* mark = std::getenv("QOR_IN_ERRORHOOK");
    std::fputs(mark ? mark : "", m);
    std::fclose(m);
  }
  return 0;
}
