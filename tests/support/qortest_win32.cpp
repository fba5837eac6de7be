// Child processes and screenshots on Windows.
#include "qortest.h"

#include <windows.h>
// GDI+ needs the full Windows headers in front of it.
#include <gdiplus.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qortest {
namespace {

// Quotes one argument by the rules CommandLineToArgvW and the C runtime
// follow: backslashes are literal except before a quote.
std::wstring quote_arg(const std::wstring& arg) {
  // An empty argument needs its quotes, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
    } else if (c == L'"') {
      // Doubles the backslashes that lead up to the quote and adds one to escape the quote itself:
      // two backslashes and a quote become five backslashes and a quote.
      out.append(backslashes * 2 + 1, L'\\');
      out.push_back(c);
      backslashes = 0;
    } else {
      // This run of backslashes ended at an ordinary character, so it is written back at its own
      // length.
      out.append(backslashes, L'\\');
      out.push_back(c);
      backslashes = 0;
    }
  }
  // The closing quote comes next, so a trailing run is doubled: one backslash at the end becomes
  // two. Left single, it would turn the closing quote into a literal one.
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

std::wstring widen(const std::string& s) {
  if (s.empty()) return {};
  // The first call only measures. The length is passed explicitly, so n counts no terminator and w
  // gets exactly the converted characters.
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

}  // namespace

unsigned long current_pid() { return GetCurrentProcessId(); }

void set_env(const char* name, const std::string& value) {
  _putenv_s(name, value.c_str());
  // A null value removes the variable from the process block, just as _putenv_s removes it from
  // the run-time library's copy when given an empty string.
  SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
}

void unset_env(const char* name) { set_env(name, ""); }

ChildProcess start_child(const std::string& name, const std::vector<std::string>& args) {
  wchar_t self[MAX_PATH * 2];
  DWORD len = GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
  ChildProcess child;
  // A path that does not fit is cut off and reported as the full buffer size, so that case also
  // returns a child that never started.
  if (len == 0 || len >= std::size(self)) return child;
  std::wstring cmd = quote_arg(self) + L" --qortest-child " + quote_arg(widen(name));
  for (const auto& a : args) cmd += L" " + quote_arg(widen(a));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
  if (!CreateProcessW(self, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "qortest: CreateProcess failed (%lu)\n", GetLastError());
    return child;
  }
  // Only the process handle is needed later; wait() closes that one.
  CloseHandle(pi.hThread);
  child.handle_ = reinterpret_cast<std::intptr_t>(pi.hProcess);
  return child;
}

int ChildProcess::wait(int timeout_ms) {
  if (!handle_) return exit_code_;
  HANDLE h = reinterpret_cast<HANDLE>(handle_);
  if (WaitForSingleObject(h, static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0) {
    TerminateProcess(h, 1);
    // TerminateProcess returns before the process is really gone; this wait makes sure that it has
    // ended, and with it its hold on files and locks.
    WaitForSingleObject(h, INFINITE);
    exit_code_ = kChildTimedOut;
  } else {
    DWORD code = 0;
    GetExitCodeProcess(h, &code);
    exit_code_ = static_cast<int>(code);
  }
  CloseHandle(h);
  // With the handle cleared, a later wait() returns the stored code and the destructor does
  // nothing.
  handle_ = 0;
  return exit_code_;
}

std::wstring save_screenshot(const std::wstring& name) {
  const wchar_t* dir = _wgetenv(L"QOR_SCREENSHOT_DIR");
  if (!dir || !*dir) return {};
  std::wstring path = std::wstring(dir) + L"\\" + name + L".png";

  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return {};

  bool ok = false;
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  if (BitBlt(mem, 0, 0, w, h, screen, 0, 0, SRCCOPY)) {
    // GDI+ requires that a bitmap it wraps is not selected into a device context, so the old one
    // goes back first.
    SelectObject(mem, old);
    // The PNG encoder's class id, looked up by MIME type.
    UINT count = 0, size = 0;
    Gdiplus::GetImageEncodersSize(&count, &size);
    // The size is in bytes and covers the strings that the codec entries point to, so it is more
    // than count times the structure's size.
    std::vector<unsigned char> buf(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buf.data());
    if (size && Gdiplus::GetImageEncoders(count, size, codecs) == Gdiplus::Ok) {
      for (UINT i = 0; i < count; ++i) {
        if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
          // The image lives only in this block: it must be destroyed before bmp is deleted and
          // before GdiplusShutdown.
          Gdiplus::Bitmap image(bmp, nullptr);
          ok = image.Save(path.c_str(), &codecs[i].Clsid, nullptr) == Gdiplus::Ok;
          break;
        }
      }
    }
  } else {
    SelectObject(mem, old);
  }
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  Gdiplus::GdiplusShutdown(token);
  return ok ? path : std::wstring();
}

}  // namespace qortest
