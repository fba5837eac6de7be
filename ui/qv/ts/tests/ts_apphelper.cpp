// The program the launcher's tests start. Its arguments are commands, run
// in order:
//   code=N      exit with N at the end
//   cat         copy standard input to standard output
//   out=TEXT    write TEXT to standard output
//   err=TEXT    write TEXT to standard error
//   probe=HEX   write "HEX open" when the handle HEX is an inherited,
//               signalled event here (what the test made inheritable),
//               else "HEX closed"
//   sleep=MS    wait
//   mark=FILE   write the whole command line to FILE
//   clip        open the clipboard, write "held" to standard output and
//               keep the clipboard open until standard input ends
// An argument naming an existing file holds more commands, separated by
// blanks (the document a file association hands over).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

int gCode = 0;

void writeTo(DWORD which, const std::string& text) {
  HANDLE h = GetStdHandle(which);
  DWORD n = 0;
  if (h && h != INVALID_HANDLE_VALUE) WriteFile(h, text.data(), DWORD(text.size()), &n, nullptr);
}

std::string narrow(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(std::size_t(n > 0 ? n : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

void run(const std::wstring& command);

void runFile(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  std::string bytes(4096, '\0');
  DWORD n = 0;
  ReadFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
  CloseHandle(h);
  bytes.resize(n);
  std::istringstream words(bytes);
  std::string word;
  while (words >> word) run(std::wstring(word.begin(), word.end()));
}

void run(const std::wstring& command) {
  const std::size_t eq = command.find(L'=');
  const std::wstring name = command.substr(0, eq);
  const std::wstring value = eq == std::wstring::npos ? L"" : command.substr(eq + 1);
  if (name == L"code") {
    gCode = _wtoi(value.c_str());
  } else if (name == L"cat") {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) && n)
      writeTo(STD_OUTPUT_HANDLE, std::string(buffer, n));
  } else if (name == L"out") {
    writeTo(STD_OUTPUT_HANDLE, narrow(value));
  } else if (name == L"err") {
    writeTo(STD_ERROR_HANDLE, narrow(value));
  } else if (name == L"probe") {
    HANDLE h = reinterpret_cast<HANDLE>(std::wcstoul(value.c_str(), nullptr, 16));
    DWORD flags = 0;
    const bool open = GetHandleInformation(h, &flags) && (flags & HANDLE_FLAG_INHERIT) &&
                      WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    writeTo(STD_OUTPUT_HANDLE, narrow(value) + (open ? " open\n" : " closed\n"));
  } else if (name == L"sleep") {
    Sleep(DWORD(_wtoi(value.c_str())));
  } else if (name == L"clip") {
    HWND window = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
    if (window && OpenClipboard(window)) {
      writeTo(STD_OUTPUT_HANDLE, "held\n");
      char buffer[256];
      DWORD n = 0;
      while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &n, nullptr) && n) {
      }
      CloseClipboard();
    }
    if (window) DestroyWindow(window);
  } else if (name == L"mark") {
    HANDLE h = CreateFileW(value.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      const std::string line = narrow(GetCommandLineW());
      DWORD n = 0;
      WriteFile(h, line.data(), DWORD(line.size()), &n, nullptr);
      CloseHandle(h);
    }
  } else if (GetFileAttributesW(command.c_str()) != INVALID_FILE_ATTRIBUTES) {
    runFile(command);
  }
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; args && i < count; ++i) run(args[i]);
  if (args) LocalFree(args);
  return gCode;
}
