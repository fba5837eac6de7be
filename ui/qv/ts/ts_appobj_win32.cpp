// What the application objects ask of Windows: the reference values of
// paths and the help engines (HTML Help loaded by name from hhctrl).
#include <shlobj.h>
#include <windows.h>

#include <string>

#include "al_envpath.h"
#include "ts_appobj.h"

namespace {

// Supplies the path references and help calls from Windows, in UTF-16. tsRuntimePathLookup bundles
// the functions that answer each kind of reference, and a value that cannot be found comes back as
// an empty text, not as an error. Text from the runtime arrives in the ANSI code page and passes
// through fromNative.
std::u16string fromNative(const char* text) {
  std::u16string out;
  if (!text || !*text) return out;
  // With length -1 the count includes the NUL: "C:\tmp" gives 7, and the text is cut to 6 below. 0
  // means failure and 1 an empty text.
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 1) return out;
  out.resize(std::size_t(n));
  MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(out.data()), n);
  out.resize(std::size_t(n - 1));
  return out;
}

std::u16string environmentValue(std::u16string_view name) {
  const std::wstring key(name.begin(), name.end());
  if (key.empty() || key.find(L'=') != std::wstring::npos) return {};
  // This first call answers the size with the NUL, the second the length without it, so the resize
  // drops the NUL. On 0 the runtime's own environment is asked.
  DWORD n = GetEnvironmentVariableW(key.c_str(), nullptr, 0);
  if (n == 0) return fromNative(al_getenv(std::string(key.begin(), key.end()).c_str()));
  std::wstring value(n, L'\0');
  n = GetEnvironmentVariableW(key.c_str(), value.data(), n);
  value.resize(n);
  return std::u16string(value.begin(), value.end());
}

std::u16string desktopFolder() {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path)))
    return {};
  return std::u16string(reinterpret_cast<const char16_t*>(path));
}

int systemWinHelp(void* window, const char16_t* file, std::uint32_t command, std::uintptr_t data) {
  return WinHelpW(static_cast<HWND>(window), reinterpret_cast<const wchar_t*>(file), command, data);
}

using HtmlHelpFn = HWND(WINAPI*)(HWND, const wchar_t*, UINT, DWORD_PTR);

void* systemHtmlHelp(void* window, const char16_t* file, std::uint32_t command,
                     std::uintptr_t data) {
  // Loaded on the first call only, and a failure is remembered too. The module is never freed,
  // because fn points into it.
  static HtmlHelpFn fn = [] {
    HMODULE module = LoadLibraryW(L"hhctrl.ocx");
    return module ? reinterpret_cast<HtmlHelpFn>(
                        reinterpret_cast<void*>(GetProcAddress(module, "HtmlHelpW")))
                  : nullptr;
  }();
  if (!fn) return nullptr;
  return fn(static_cast<HWND>(window), reinterpret_cast<const wchar_t*>(file), command, data);
}

const TsHelpEngineCalls kSystemCalls = {systemWinHelp, systemHtmlHelp};

}  // namespace

TsPathLookup tsRuntimePathLookup() {
  TsPathLookup l;
  l.root = [] { return fromNative(get_qor_root(0)); };
  l.temporary = [] { return fromNative(get_qor_tmp_dir()); };
  l.desktop = desktopFolder;
  l.environment = environmentValue;
  return l;
}

const TsHelpEngineCalls* tsSystemHelpEngineCalls() { return &kSystemCalls; }
