// The Windows platform under qap.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "qap_int.h"
#include "qap_sys.h"

namespace qap::sys {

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
  DWORD code = GetLastError();
  char buf[512] = "";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, buf, sizeof buf, nullptr);
  while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r' || buf[n - 1] == ' ')) buf[--n] = '\0';
  return buf;
}

bool temp_dir(std::string* dir) {
  char probe[4];
  if (!GetEnvironmentVariableA("TMP", probe, sizeof probe) &&
      !GetEnvironmentVariableA("TEMP", probe, sizeof probe))
    return false;
  char buf[MAX_PATH + 1] = "";
  DWORD n = GetTempPathA(sizeof buf, buf);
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
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? 1 : -1;
  }
  // A drive root answers "access denied" rather than "exists".
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? 1 : -1;
}

int create_new(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS ? 1 : -1;
  CloseHandle(h);
  return 0;
}

bool remove_file(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool rename_file(const std::string& from, const std::string& to) {
  return MoveFileA(from.c_str(), to.c_str()) != 0;
}

bool set_env(const char* name, const char* value) {
  // Both the process block (for child programs) and the C library's copy.
  std::string assignment = std::string(name) + "=" + value;
  _putenv(assignment.c_str());
  return SetEnvironmentVariableA(name, value) != 0;
}

bool get_env(const char* name, std::string* value) {
  char buf[1024];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    value->clear();
    return true;
  }
  if (n >= sizeof buf) {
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
    tried = true;
    if (HMODULE lib = LoadLibraryA("Tolmmsg.dll"))
      report = reinterpret_cast<ReportFn>(
          reinterpret_cast<void*>(GetProcAddress(lib, "TolmMsgReportEvent")));
  }
  if (report) report(14, 1, line.c_str());
}

}  // namespace qap::sys
