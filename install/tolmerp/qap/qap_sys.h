// The platform under qap: time stamps, the user and computer names, the
// user's language, files and directories, the event report. One file per
// platform (qap_sys_win32.cpp, qap_sys_posix.cpp).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qap::sys {

// The path separator of local paths.
#ifdef _WIN32
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

// "<short date>[<24-hour time>(UTC+hh:mm)]" of now (qap::format_stamp):
// the zone's distance east of UTC, daylight saving time included, as in
// the runtime's own log records.
std::string log_stamp();
// "%04d%02d%02d%02d%02d%02d" of the local time now.
std::string file_stamp();
// The logged-on user in lower case, empty when unknown.
std::string user_lower();
// The local computer name; false when it cannot be read (*error: the
// system's error number).
bool computer_name(std::string* name, unsigned long* error);
// The user's default language id (LANGID).
unsigned user_lang_id();
// The process's text for the last error of the system.
std::string last_error_text();

// The Windows temporary directory with its trailing separator; false when
// neither TMP nor TEMP is set.
bool temp_dir(std::string* dir);
// A lead byte of a double-byte character in the process's code page.
bool is_lead_byte(unsigned char c);

bool file_exists(const std::string& path);
// 0 created, 1 existed, -1 failed.
int make_dir(const std::string& path);
// An empty file that must not exist yet: 0 created, 1 existed, -1 failed.
int create_new(const std::string& path);
bool remove_file(const std::string& path);
bool rename_file(const std::string& from, const std::string& to);
bool set_env(const char* name, const char* value);
bool get_env(const char* name, std::string* value);

// An ERROR line to the system's event log through the message library.
void report_error_event(const std::string& line);

// Runs the Windows command line COMMAND as a hidden program with both
// output streams on one pipe and no standard input, inheriting handles.
// SINK gets the output as it comes; STOP is asked between waits of
// 1000 ms and ends the waiting when it answers true (the program is not
// stopped). True with *EXIT_CODE when the program ended; false with the
// failing call's name in *FAILURE ("CreatePipe", "CreateProcess",
// "SetHandleInformation", "WaitForSingleObject", "GetExitCodeProcess,
// last error code %lu"). Natively the line is split by the same rules and
// its first word run directly.
bool run_process(const std::string& command, const std::function<void(const char*, std::size_t)>& sink,
                 const std::function<bool()>& stop, unsigned long* exit_code, std::string* failure);

// The logged-on user as domain, backslash, user; empty when unknown.
std::string domain_user();
// The number of processors, at least 1.
int processor_count();
void sleep_seconds(int seconds);
void beep();
void redraw(void* window);
// Tells every top-level window that the environment changed.
void broadcast_environment();

// Clears the abort dialog state; DESTROY also destroys a dialog still
// there (no dialog exists without a window system).
void abort_reset(bool destroy);

}  // namespace qap::sys
