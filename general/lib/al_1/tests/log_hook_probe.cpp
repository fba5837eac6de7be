// The error hook of the reporter tests: appends its arguments to the file
// named by LOG_HOOK_OUT, each as "<length>:<bytes>\n", and a line "--\n"
// after the last.
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
  return 0;
}
