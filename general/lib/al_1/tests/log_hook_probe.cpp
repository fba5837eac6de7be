// The error hook of the reporter tests: appends its arguments to the file
// named by LOG_HOOK_OUT, each as "<length>:<bytes>\n", and a line "--\n"
// after the last; the value of QOR_IN_ERRORHOOK goes to LOG_HOOK_OUT.mark.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  const char* out = std::getenv("LOG_HOOK_OUT");
  if (!out || !*out) return 2;
  FILE* f = std::fopen(out, "ab");
  if (!f) return 3;
  for (int i = 1; i < argc; ++i) {
    std::fprintf(f, "%zu:", std::strlen(argv[i]));
    std::fwrite(argv[i], 1, std::strlen(argv[i]), f);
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
