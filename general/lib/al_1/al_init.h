// Library start: what every program of the system does once before it uses
// the runtime (error mode, Winsock, the process token, the processor
// affinity, the program's identity and the crash handling), the language
// of the runtime's texts, the current date and time, short sleeps, the emergency
// exit with its clean-up functions, signal handling with the names of
// signals and floating-point codes, and, on Windows, floating-point traps
// with recovery and the unhandled-exception filter.
#pragma once

#include <csetjmp>
#include <cstdint>
#include <ctime>

// ---- Start -----------------------------------------------------------------
// Starts the runtime for the program, once per process (later calls return
// the first call's result and change nothing): on Windows the error mode
// without fault dialogs, Winsock 2.2 (a failure ends the process with -1),
// UAC virtualisation off for the process token and, with FLAGS bit 1, the
// processor affinity registered for the program file; then the crash
// handling unless the environment variable CORE is set; then, with a
// PROGRAM_TEXT, the identity text, the program name and the program path.
// Returns CORE's value as a number when CORE is set (0 when it is no
// number), else the result of installing the crash handling (0).
int al_init(const char* program_text, int flags);
int al_init_program(const char* program_text);  // al_init with flags 1

// The program name: the base name of the program text (after a "!" and the
// last "/" or "\", cut at the first "." and at "+"); "" before al_init.
const char* al_program_name();
// The program text (cut at "+") when it names a file: longer than 2
// characters, no "@" or ":" from its third character on; "" otherwise.
const char* al_program_path();
void al_set_program_path(const char* path);
// The identity text of this process, at most 127 characters: "%s%s%s:%d"
// with the OS user, "@" when there is a user, the host name (or
// "unknown_host") and the process id. A program text holding <...@...> or
// <...:...> gives the text between the angle brackets instead (a started
// process carries its starter's identity). In client-embedded mode
// (al_envpath.h) the host is its canonical name.
const char* al_identity();

// ---- Language texts ----------------------------------------------------------
// Switches the runtime's own texts to LANGUAGE (a language code character)
// when it differs from the current one: the language text module's result
// (0, or -1 when the language file cannot be read); 0 when nothing changes.
int al_set_text_language(int language);

// ---- Time ------------------------------------------------------------------------
// The current local time, broken down, with tm_mon counted from 1 (January
// is 1). A clock that fails reports "Fatal error getting current time
// (error %d)" and ends the process through the fatal stop.
std::tm al_getdate();
// The same in UTC.
std::tm al_getdate_utc();
// Seconds since 1970.
int64_t al_time();
// The environment's shared time when there is one, else al_time.
int64_t al_time_shared();

// ---- Sleeps ------------------------------------------------------------------------
// Wait at least the given time; values of 0 or less return at once.
void al_sleep_ms(long milliseconds);
void al_sleep_us(long long microseconds);

// ---- Emergency exit -------------------------------------------------------------------
// Up to 8 clean-up functions, each called with its argument (0) by
// do_emergency in slot order. A function is added in the first free slot.
using AlEmergencyFn = void (*)(long argument);
constexpr int AL_EMERGENCY_SLOTS = 8;
// 0, or 1 when all slots are taken (or FUNCTION is null).
int al_add_emergency(AlEmergencyFn function);
// Empties the first slot holding FUNCTION: 0, or 1 when none holds it.
int al_remove_emergency(AlEmergencyFn function);
// Calls the registered functions in slot order. The emergency exit is the
// way out of a process; it runs at most once, so that the chained stops
// (a signal whose abort raises the crash filter, which also runs it) do not
// clean up twice.
void do_emergency();

// ---- Signals ------------------------------------------------------------------------------
// Routes SIGNAL to core_dumped.
void al_catch_signal(int signal);
// Ends the process after a fatal signal: resets the signal to its default,
// runs the emergency exit, reports "core_dumped() signal %d cwd: '%s'"
// (function name "CORE DUMPED"), then the fatal stop (pre-abort hook, then
// the abort function, else abort).
[[noreturn]] void core_dumped(int signal);
// "Signal %s raised, code %s" in a 128-byte static buffer: SIGINT, SIGILL,
// SIGFPE, SIGSEGV, SIGTERM and SIGABRT by name, other signals by number;
// for SIGFPE the floating-point subcode by name (the explicitly generated
// one by the remembered exception code), other codes by number.
const char* al_signal_text(int signal, int code);

// Floating-point subcodes the Windows run-time library passes with SIGFPE.
enum : int {
  AL_FPE_INVALID = 0x81,
  AL_FPE_DENORMAL = 0x82,
  AL_FPE_ZERODIVIDE = 0x83,
  AL_FPE_OVERFLOW = 0x84,
  AL_FPE_UNDERFLOW = 0x85,
  AL_FPE_INEXACT = 0x86,
  AL_FPE_UNEMULATED = 0x87,
  AL_FPE_SQRTNEG = 0x88,
  AL_FPE_STACKOVERFLOW = 0x8A,
  AL_FPE_STACKUNDERFLOW = 0x8B,
  AL_FPE_EXPLICITGEN = 0x8C,
};

// ---- Floating-point exception state -----------------------------------------------------------
// The program's SIGFPE handler: called with the signal and its subcode
// during recovery; 0 ends the handling there (no jump back).
using AlFpeHandler = int (*)(int signal, int code);
AlFpeHandler al_set_fpe_handler(AlFpeHandler handler);  // returns the previous one
void al_clear_fpe_handler();
// The buffer recovery jumps to with value 1 after a floating-point trap.
// Arm it with setjmp(*al_fpe_jump_buffer()) before the guarded work; a trap
// while it was never asked for ends the process with a report instead.
std::jmp_buf* al_fpe_jump_buffer();
// The exception code of the last floating-point exception (0: none).
unsigned long al_fpe_code();
unsigned long al_set_fpe_code(unsigned long code);  // returns the previous one
void al_clear_fpe_code();

#ifdef _WIN32
struct _EXCEPTION_POINTERS;

// Floating-point traps. On the first call al_fpe_enable reads the trap mask
// fpe_strict_enable (octal, default 017; bit 1 zero divide, 2 underflow, 4
// overflow, 8 invalid operation) from lib/defaults/all, and installs the
// recovery: a trap remembers its exception code, raises SIGFPE, and the
// SIGFPE handler re-enables the traps, asks the program's handler, clears
// the code and jumps to al_fpe_jump_buffer with 1. Each call resets the
// floating-point unit, clears its status and unmasks the selected
// exceptions. al_fpe_disable masks them all again when traps were on.
void al_fpe_enable();
void al_fpe_disable();
// The filter of floating-point exceptions (codes 0xC000008D to 0xC0000095
// and the multiple-fault and multiple-trap codes): remembers the code (and
// with WITH_POINTERS the exception pointers), raises SIGFPE and continues
// execution (-1); 0 for any other code. A trap the program declines to
// recover from continues with floating-point exceptions masked; an integer
// fault, which cannot continue, ends the process with the exception report
// and exit code 1.
long al_fpe_filter(unsigned long code, int with_pointers, _EXCEPTION_POINTERS* pointers);

// Crash handling: the runtime's unhandled-exception filter (the previous
// one remembered) and the abort function that raises an access violation,
// so that the filter reports every fatal stop. The filter handles only the
// first exception: the exception report, the emergency exit and
// ExitProcess(-1); a later exception is passed on. Returns 0.
int al_install_crash_handling();
void al_install_exception_filter();
void al_restore_exception_filter();
// The exception report: a "Stack trace" record with the line
// "Exception %08X (%s)" (the code and its name).
void report_exception(_EXCEPTION_POINTERS* pointers);
// Raises an access violation (the abort function of the crash handling).
void al_raise_access_violation();
// Switches UAC virtualisation off for the process token; true on success.
bool al_disable_virtualization();
#endif
