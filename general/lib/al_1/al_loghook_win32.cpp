// Starting the error-hook program on Windows: CreateProcessW with every
// argument quoted, never through the command interpreter, so no field can
// end its argument, expand a variable or add a command.
#include <windows.h>

#include <cstring>
#include <string>

#include "al_argquote.h"
#include "al_loghook.h"
#include "al_logsys.h"

namespace {

// TEXT (ANSI code page) in UTF-16. The quoting below must see the
// characters the program will see: quoted byte by byte, a lead byte of a
// double-byte code page swallows the backslash that escapes a quote.
std::wstring wide(const char* text) {
  int length = static_cast<int>(std::strlen(text));
  if (length == 0) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, length, out.data(), n);
  return out;
}

bool ends_with_no_case(const std::string& text, const char* tail) {
  std::size_t n = std::strlen(tail);
  return text.size() >= n && _stricmp(text.c_str() + text.size() - n, tail) == 0;
}

}  // namespace

bool log_sys_hook_is_script(const char* command) {
  // Windows runs a .bat or .cmd file through cmd.exe whatever it is given,
  // and it drops trailing dots and blanks from a file name: "hook.bat. "
  // is the script too (and so is a name the setting put in quotes).
  std::string name = command;
  while (!name.empty() && (name.back() == '.' || name.back() == ' ' || name.back() == '"'))
    name.pop_back();
  return ends_with_no_case(name, ".bat") || ends_with_no_case(name, ".cmd");
}

int log_sys_run_hook(const char* command, const char* const* args, int argc) {
  std::wstring line;
  arg_quote_append(&line, wide(command), ARG_QUOTE_ALWAYS);
  for (int i = 0; i < argc; ++i) {
    line += L' ';
    arg_quote_append(&line, wide(args[i]), ARG_QUOTE_ALWAYS);
  }
  // The fields were cut to the limit by their bytes; a character is never
  // more UTF-16 units than bytes, so this holds unless the cut was wrong.
  if (line.size() > kLogHookCommandMax) return -1;

  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    DWORD error = GetLastError();
    return error ? static_cast<int>(error) : -1;
  }
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hProcess);
  return 0;
}
