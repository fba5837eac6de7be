// What the library start's portable code, its platform files and its tests
// share: the program-text rules, the platform steps and the seams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// ---- Program text -----------------------------------------------------------
// Room for the program text, name and path, NUL included.
constexpr int AL_PROGRAM_MAX = 1024;
// Room for the identity text, NUL included.
constexpr int AL_IDENTITY_MAX = 128;

// The program name of TEXT (already cut at "+") into OUT.
void al_program_name_of(const char* text, char* out, std::size_t size);
// The program path of TEXT (already cut at "+") into OUT; "" when TEXT
// does not name a file.
void al_program_path_of(const char* text, char* out, std::size_t size);
// The text between the first "<" and the ">" after it, when it holds "@" or
// ":", into OUT; false (OUT untouched) otherwise.
bool al_identity_override(const char* text, char* out, std::size_t size);
// "%s%s%s:%d" of USER ("" for none), "@" when there is a user, HOST and PID.
void al_identity_format(const char* user, const char* host, int pid, char* out, std::size_t size);

// The canonical name of HOST for the address-family mode FAMILY_MODE (0
// IPv4, -1 IPv6, any other value both) into OUT; false when the lookup
// gives none.
bool al_canonical_host(const char* host, int family_mode, char* out, std::size_t size);
// The name lookup behind it: HOST asked for its canonical name with the
// socket family FAMILY (AF_INET, AF_INET6 or AF_UNSPEC) and stream sockets.
using AlCanonicalLookup = bool (*)(const char* host, int family, char* out, std::size_t size);
// Tests replace the lookup (the build machines have no name service); null
// restores it.
void al_seam_set_canonical_lookup(AlCanonicalLookup lookup);

// ---- Platform steps ---------------------------------------------------------------
// The start steps before the crash handling: on Windows the error mode,
// Winsock (a failure ends the process with -1), the token and, with FLAGS
// bit 1, the program file's affinity; nothing elsewhere.
void al_sys_start(int flags);
// Installs the crash handling where there is one: its result, else 0.
int al_sys_install_crash_handling();
// Whether the runtime's crash filter is the unhandled-exception filter
// (Windows).
bool al_crash_filter_installed();
// The host name for the identity text, or "unknown_host".
const char* al_sys_host_name(char* buffer, std::size_t size);
// The canonical-name lookup of the platform's name service.
bool al_sys_canonical_lookup(const char* host, int family, char* out, std::size_t size);
// The platform clock (al_proctimes_*.cpp, on the lowest floor): seconds
// since 1970, or -1 with errno set when the clock fails.
int64_t al_sys_time();
// T broken down in local time or in UTC; false when it cannot be.
bool al_sys_break_down(int64_t t, bool utc, std::tm* out);
void al_sys_sleep_us(long long microseconds);

// ---- Floating-point recovery ---------------------------------------------------------
// Whether the program asked for the jump buffer, and its SIGFPE handler.
bool al_fpe_jump_is_armed();
using AlFpeProgramHandler = int (*)(int signal, int code);
AlFpeProgramHandler al_fpe_program_handler();

// ---- Seams -------------------------------------------------------------------------
// The clock behind al_time and al_getdate (null restores the real one).
void al_seam_set_clock(int64_t (*clock)());
// Empties every emergency slot and allows the emergency exit to run again.
void al_seam_reset_emergency();
