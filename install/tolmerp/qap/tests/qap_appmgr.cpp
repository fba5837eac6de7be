// Stands in for the Application Service Manager's program in the tests:
// appends its option to Appmgr.record beside it and ends with the number
// in Appmgr.exit there (0 without that file).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string dir(self, n);
  dir = dir.substr(0, dir.find_last_of('\\'));
  if (std::FILE* f = std::fopen((dir + "\\Appmgr.record").c_str(), "ab")) {
    std::fprintf(f, "%s\n", argc > 1 ? argv[1] : "");
    std::fclose(f);
  }
  int code = 0;
  if (std::FILE* f = std::fopen((dir + "\\Appmgr.exit").c_str(), "rb")) {
    if (std::fscanf(f, "%d", &code) != 1) code = 1;
    std::fclose(f);
  }
  return code;
}
