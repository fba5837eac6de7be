// The platform side of the reporter: process, user, clock, files and the
// error-hook process (al_logsys_win32.cpp, al_logsys_posix.cpp and the
// al_loghook_* files).
#pragma once

#include <cstddef>
#include <cstdint>

// Local broken-down time with the offset of local time from UTC.
struct LogClock {
  int year, month, day;  // month 1 to 12
  int hour, minute, second;
  int utc_offset_minutes;
};
void log_sys_local_time(LogClock* clock);

int log_sys_pid();
// The operating system's name of the user running the process, or
// "unknown".
const char* log_sys_os_user(char* buffer, std::size_t size);
// The host name, or "unknown_host".
const char* log_sys_host_name(char* buffer, std::size_t size);
void log_sys_sleep_ms(int milliseconds);
void log_sys_debug_output(const char* text);
// "%s\\temp" under the Windows directory; false where there is none.
bool log_sys_windows_temp(char* buffer, std::size_t size);
// Creates the folder PATH with its missing parents; 0, or -1 with errno.
int log_sys_make_dir(const char* path);

// Files of the log: all read-write, created when missing (mode 0666), not
// inherited by child processes. Lock files are binary; log files text files
// opened for appending, truncated when TRUNCATE is set.
int log_sys_open_lock_file(const char* path);
int log_sys_open_log_file(const char* path, bool truncate);
std::int64_t log_sys_end_position(int fd);  // -1 on failure
int log_sys_seek_start(int fd);             // 0 or -1
int log_sys_truncate(int fd);               // to 0 bytes; 0 or -1
int log_sys_read(int fd, char* buffer, int size);
int log_sys_write(int fd, const char* data, std::size_t length);

// Runs the error-hook program COMMAND with ARGC arguments and waits for it.
// Each argument reaches the program as exactly one argument. 0, or the
// system's error number when it could not be started (-1 when there is
// none).
int log_sys_run_hook(const char* command, const char* const* args, int argc);
// True when the system would run COMMAND through its command interpreter
// (a command script), whatever arguments it is given: report texts must
// never reach it.
bool log_sys_hook_is_script(const char* command);
