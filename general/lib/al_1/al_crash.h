// Crash reports on Windows: the stack trace and the minidump written
// through DbgHelp, the exception line, and the handler of invalid
// parameters that the C run-time library detects.
#pragma once

#ifdef _WIN32
#include "al_log.h"

struct _EXCEPTION_POINTERS;

// Loads DBGHELP.DLL by name and resolves its entry points: true when every
// one was found. unload_dbghelp lets it go again.
bool load_dbghelp();
void unload_dbghelp();

// "Exception %08X (%s)\n" with the exception's code and name into BLOCK.
void exception_line(LogRecord block, _EXCEPTION_POINTERS* pointers);

// The stack of the exception's context into BLOCK, at most 100 frames, one
// line each: "0x%08llX [module:section:0x%08X]", a tab when that is shorter
// than 35 characters, then "\t<symbol>+0x<displacement>\n" or "\tunknown
// symbol in <module>\n". With WITH_DUMP a minidump is written first, to
// "<temp>/<program>.<host>.<pid>.<n>.dmp", readable by this user only.
// Returns the number of frames written, -1 without DbgHelp.
int write_stack_trace(_EXCEPTION_POINTERS* pointers, LogRecord block, bool with_dump);

// The minidump type: 7 unless MINIDUMP_TYPE (read when the crash handling
// is installed) or al_set_minidump_type gave one in the form "0x%x"; a text
// in another form leaves it unchanged.
void al_set_minidump_type(const char* text);
int al_minidump_type();
// The file the last minidump went to ("" before).
const char* al_last_minidump();

// Switches the runtime's handler of invalid parameters on or off; the
// first call installs it. Returns the previous mode. The handler reports an
// "Invalid Parameter" block with the expression, function, file and line
// and a stack trace without dump; the run-time function then returns its
// error to its caller.
bool al_set_invalid_parameter_mode(bool on);
void set_invalid_param_handler();
#endif
