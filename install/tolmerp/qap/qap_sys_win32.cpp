// The Windows platform under qap.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "qap_int.h"
#include "qap_sys.h"

namespace qap::sys {

// Implements the qap::sys interface with the ANSI Windows calls. Most functions wrap one or two
// system calls and leave the cause of a failure in the thread's last error, which last_error_text
// turns into words. run_process joins three parties: the started program writes to a pipe, a
// reader thread hands that output to the sink, and the calling thread waits for the end or a
// cancel. report_error_event keeps its library lookup for the life of the process.
std::string log_stamp() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  char date[80] = "", time[80] = "";
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER, &st, nullptr,
                 time, sizeof time);
  TIME_ZONE_INFORMATION tz;
  DWORD kind = GetTimeZoneInformation(&tz);
  // The biases count minutes west of UTC; the stamp shows the distance
  // east, with daylight saving time in force counted in.
  long bias = tz.Bias;
  if (kind == TIME_ZONE_ID_DAYLIGHT) bias += tz.DaylightBias;
  else if (kind == TIME_ZONE_ID_STANDARD) bias += tz.StandardBias;
  // The sign is turned here: a Bias of -60 with a DaylightBias of -60 gives -120, passed on as 120
  // minutes east.
  return format_stamp(date, time, static_cast<int>(-bias));
}

std::string file_stamp() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  char out[32];
  std::snprintf(out, sizeof out, "%04d%02d%02d%02d%02d%02d", st.wYear, st.wMonth, st.wDay,
                st.wHour, st.wMinute, st.wSecond);
  return out;
}

std::string user_lower() {
  char name[257] = "";
  DWORD n = sizeof name;
  if (!GetUserNameA(name, &n)) return {};
  CharLowerA(name);
  return name;
}

bool computer_name(std::string* name, unsigned long* error) {
  char buf[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD n = sizeof buf;
  if (!GetComputerNameA(buf, &n)) {
    *error = GetLastError();
    return false;
  }
  *name = buf;
  return true;
}

unsigned user_lang_id() { return GetUserDefaultLangID(); }

std::string last_error_text() {
  // Read first, before another call can replace it.
  DWORD code = GetLastError();
  char buf[512] = "";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, buf, sizeof buf, nullptr);
  while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r' || buf[n - 1] == ' ')) buf[--n] = '\0';
  // System messages end in a line break, which is stripped above so that the text fits inside a
  // line; an unknown code gives an empty text.
  return buf;
}

bool temp_dir(std::string* dir) {
  char probe[4];
  // Only presence matters, so four bytes do: for a longer value the call returns the size needed,
  // which is not zero either. Without this test GetTempPathA would fall back to other directories.
  if (!GetEnvironmentVariableA("TMP", probe, sizeof probe) &&
      !GetEnvironmentVariableA("TEMP", probe, sizeof probe))
    return false;
  char buf[MAX_PATH + 1] = "";
  DWORD n = GetTempPathA(sizeof buf, buf);
  // A result of the buffer's size or more is the length needed, and the buffer then holds no
  // usable path.
  if (n == 0 || n >= sizeof buf) return false;
  *dir = buf;
  return true;
}

bool is_lead_byte(unsigned char c) { return IsDBCSLeadByte(c) != 0; }

bool file_exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int make_dir(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return 0;
  DWORD e = GetLastError();
  if (e == ERROR_ALREADY_EXISTS) {
    DWORD a = GetFileAttributesA(path.c_str());
    // A plain file of the same name also gives "already exists", so the attributes decide between
    // 1 and -1.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? 1 : -1;
  }
  // A drive root answers "access denied" rather than "exists".
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? 1 : -1;
}

int create_new(const std::string& path) {
  // CREATE_NEW lets the system check and create in one step, so an existing file is left
  // untouched.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS ? 1 : -1;
  CloseHandle(h);
  return 0;
}

bool remove_file(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool rename_file(const std::string& from, const std::string& to) {
  // Fails when the target already exists, so a caller that wants to replace a file must remove it
  // first.
  return MoveFileA(from.c_str(), to.c_str()) != 0;
}

bool set_env(const char* name, const char* value) {
  // Both the process block (for child programs) and the C library's copy.
  std::string assignment = std::string(name) + "=" + value;
  _putenv(assignment.c_str());
  // This call alone decides the result; that of _putenv is not looked at.
  return SetEnvironmentVariableA(name, value) != 0;
}

bool get_env(const char* name, std::string* value) {
  char buf[1024];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  // Zero stands for a missing variable or an empty one, and the last error tells them apart.
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    value->clear();
    return true;
  }
  if (n >= sizeof buf) {
    // When the buffer is too small, n counts the terminator, but the second call's m does not: a
    // value of 2000 characters gives n = 2001 and m = 2000, and the resize drops the extra byte.
    std::string big(n, '\0');
    DWORD m = GetEnvironmentVariableA(name, big.data(), n);
    big.resize(m);
    *value = big;
    return true;
  }
  value->assign(buf, n);
  return true;
}

void report_error_event(const std::string& line) {
  using ReportFn = int(__cdecl*)(int, int, const char*);
  static bool tried = false;
  static ReportFn report = nullptr;
  if (!tried) {
    // Set before the load, so a missing library is looked for once and later reports do nothing.
    // The library is not freed, as the function pointer stays in use.
    tried = true;
    if (HMODULE lib = LoadLibraryA("Tolmmsg.dll"))
      report = reinterpret_cast<ReportFn>(
          reinterpret_cast<void*>(GetProcAddress(lib, "TolmMsgReportEvent")));
  }
  if (report) report(14, 1, line.c_str());
}

}  // namespace qap::sys

// ---- processes

#include <vector>

namespace qap::sys {

namespace {
// Lives on the stack of run_process and points to the caller's sink, so the reader must be gone
// before that function returns.
struct Drain {
  HANDLE read;
  const std::function<void(const char*, std::size_t)>* sink;
};
// Runs on the reader thread, so the sink can be called while the calling thread is inside stop;
// data shared by the two needs its own protection. The loop ends when the last write end closes or
// the read is cancelled.
DWORD WINAPI drain_pipe(void* p) {
  Drain* d = static_cast<Drain*>(p);
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(d->read, buf, sizeof buf, &n, nullptr) && n > 0) (*d->sink)(buf, n);
  return 0;
}
}  // namespace

bool run_process(const std::string& command, const std::function<void(const char*, std::size_t)>& sink,
                 const std::function<bool()>& stop, unsigned long* exit_code, std::string* failure) {
  // Makes both pipe ends inheritable, which the program needs for the write end.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE rd = nullptr, wr = nullptr;
  if (!CreatePipe(&rd, &wr, &sa, 65536)) {
    *failure = "CreatePipe";
    return false;
  }
  // The read end is taken out of the inheritance again, so that the program does not hold it open.
  if (!SetHandleInformation(rd, HANDLE_FLAG_INHERIT, 0)) {
    CloseHandle(rd);
    CloseHandle(wr);
    *failure = "SetHandleInformation";
    return false;
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  si.hStdInput = nullptr;
  si.hStdOutput = wr;
  si.hStdError = wr;
  PROCESS_INFORMATION pi{};
  // CreateProcessA takes a writable command line, hence the terminated copy.
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &si, &pi);
  // Closed whether or not the start worked: while this copy is open, the reader would never see
  // the end of the pipe.
  CloseHandle(wr);
  if (!started) {
    CloseHandle(rd);
    *failure = "CreateProcess";
    return false;
  }
  // The pipe is drained on a thread of its own, so that a program writing
  // more than the pipe holds never waits for the 1000 ms waits below.
  Drain d{rd, &sink};
  HANDLE reader = CreateThread(nullptr, 0, drain_pipe, &d, 0, nullptr);
  // Without a thread the output is read right here, and stop is not asked until the pipe has
  // ended.
  if (!reader) drain_pipe(&d);
  bool ok = true;
  for (;;) {
    DWORD w = WaitForSingleObject(pi.hProcess, 1000);
    if (w == WAIT_OBJECT_0) break;
    // A cancel and a failed wait look the same to the caller: both give false and
    // "WaitForSingleObject". A null stop means waiting without limit.
    if (w != WAIT_TIMEOUT || (stop && stop())) {
      ok = false;
      *failure = "WaitForSingleObject";
      break;
    }
  }
  if (ok) {
    DWORD code = 0;
    // A failure here still passes through the cleanup below, so the handles are closed on this
    // path too.
    if (!GetExitCodeProcess(pi.hProcess, &code)) {
      char text[64];
      std::snprintf(text, sizeof text, "GetExitCodeProcess, last error code %lu", GetLastError());
      *failure = text;
      ok = false;
    } else {
      *exit_code = code;
    }
  }
  if (reader) {
    // What the ended program wrote is read to the end; but a process it
    // left behind can hold the pipe open for as long as it runs, and after
    // a cancel the program itself still may: the read is then cancelled
    // (at once after a cancel, past kReadAfterEndMs otherwise), as the sink
    // belongs to the caller.
    constexpr DWORD kReadAfterEndMs = 10000;
    if (WaitForSingleObject(reader, ok ? kReadAfterEndMs : 0) != WAIT_OBJECT_0) {
      CancelSynchronousIo(reader);
      // Ending the thread by force is the last resort after two more seconds, as d and the sink
      // must not be used once this function returns.
      if (WaitForSingleObject(reader, 2000) != WAIT_OBJECT_0) TerminateThread(reader, 1);
    }
    CloseHandle(reader);
  }
  // Closed only now, because the reader was using it until this point.
  CloseHandle(rd);
  CloseHandle(pi.hThread);
  // Closing the handle does not end the program, so after a cancel it may run on.
  CloseHandle(pi.hProcess);
  return ok;
}

std::string domain_user() {
  char user[257] = "", domain[257] = "";
  DWORD n = sizeof user;
  if (!GetUserNameA(user, &n)) return {};
  char sid[SECURITY_MAX_SID_SIZE];
  DWORD sid_size = sizeof sid, dn = sizeof domain;
  SID_NAME_USE use;
  // The SID itself is not used, but the lookup wants room for it along with the domain.
  if (!LookupAccountNameA(nullptr, user, sid, &sid_size, domain, &dn, &use)) return {};
  return std::string(domain) + "\\" + user;
}
int processor_count() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  return si.dwNumberOfProcessors ? static_cast<int>(si.dwNumberOfProcessors) : 1;
}
void sleep_seconds(int seconds) { Sleep(static_cast<DWORD>(seconds) * 1000); }
void beep() { MessageBeep(MB_OK); }
void redraw(void* window) {
  RedrawWindow(static_cast<HWND>(window), nullptr, nullptr,
               RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}
void broadcast_environment() {
  DWORD_PTR result = 0;
  // The text names the changed setting to the receivers. The limit of 4000 ms applies to each
  // window, and hung windows are passed over, so one of them cannot block the caller for good.
  SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                      reinterpret_cast<LPARAM>("Environment"), SMTO_ABORTIFHUNG, 4000, &result);
}

}  // namespace qap::sys
