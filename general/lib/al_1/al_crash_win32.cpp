// Crash handling on Windows: the runtime's unhandled-exception filter, the
// exception report and the abort function that hands every fatal stop to
// the filter.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_crash.h"
#include "al_init.h"
#include "al_init_int.h"
#include "al_log.h"
#include "al_system.h"

namespace {

// Writes one log record for the first unhandled exception, runs the emergency functions and ends
// the process. Installing saves the filter that was active before, so that restoring can put it
// back, and a flag turns a repeated install or restore into a no-op. The report is made inside the
// failing process: code and name first, then the stack trace.
LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;
bool g_filter_installed = false;
// Goes from 0 to 1 at the first crash and is not set back afterwards, so a process reports once.
volatile LONG g_filter_entered = 0;

struct ExceptionName {
  DWORD code;
  const char* name;
};

// Names of the common exceptions; others come from NTDLL's message table.
const ExceptionName kExceptionNames[] = {
    {0xC0000005, "Access violation"},
    {0x80000002, "Datatype misalignment"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0xC000008C, "Array bounds exceeded"},
    {0xC000008D, "Float denormal operand"},
    {0xC000008E, "Float divide by zero"},
    {0xC000008F, "Float inexact result"},
    {0xC0000090, "Float invalid operation"},
    {0xC0000091, "Float overflow"},
    {0xC0000092, "Float stack check"},
    {0xC0000093, "Float underflow"},
    {0xC0000094, "Integer divide by zero"},
    {0xC0000095, "Integer overflow"},
    {0xC0000096, "Privileged instruction"},
    {0xC0000006, "In page error"},
    {0xC000001D, "Illegal instruction"},
    {0xC0000025, "Noncontinuable exception"},
    {0xC00000FD, "Stack overflow"},
    {0xC0000026, "Invalid disposition"},
    {0x80000001, "Guard page"},
    {0xC0000008, "Invalid handle"},
};

// Returns a string of the table or BUFFER itself, so the buffer must live as long as the name is
// used. A code found in neither place gives an empty name.
const char* exception_name(DWORD code, char* buffer, DWORD size) {
  for (const ExceptionName& row : kExceptionNames)
    if (row.code == code) return row.name;
  buffer[0] = '\0';
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  // Inserts are ignored because no arguments are passed for a message's placeholders.
  DWORD n = ntdll ? FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   ntdll, code, 0, buffer, size, nullptr)
                  : 0;
  while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) buffer[--n] = '\0';
  return buffer;
}

// Only the first exception is reported; one raised while the report or
// the clean-up runs goes on to the system.
LONG WINAPI crash_filter(EXCEPTION_POINTERS* pointers) {
  // The exchange is atomic: of two threads that crash together, exactly one sees 0 and reports.
  if (InterlockedExchange(&g_filter_entered, 1) != 0) return EXCEPTION_CONTINUE_SEARCH;
  report_exception(pointers);
  // Runs after the report, so the record is already ended when the emergency functions start.
  do_emergency();
  ExitProcess(static_cast<UINT>(-1));
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void exception_line(LogRecord block, EXCEPTION_POINTERS* pointers) {
  // Missing pointers count as code 0, so the line is written in any case.
  DWORD code = pointers && pointers->ExceptionRecord ? pointers->ExceptionRecord->ExceptionCode : 0;
  char name[512];
  log_block_printf(block, "Exception %08lX (%s)\n", static_cast<unsigned long>(code),
                   exception_name(code, name, sizeof name));
}

void report_exception(EXCEPTION_POINTERS* pointers) {
  LogRecord record = log_begin_record(0, __LINE__, __FILE__, "Stack trace");
  exception_line(record, pointers);
  write_stack_trace(pointers, record, true);
  log_end_record(record);
}

void al_raise_access_violation() { RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr); }

bool al_crash_filter_installed() { return g_filter_installed; }

void al_install_exception_filter() {
  // A second install would save crash_filter itself as the previous filter and lose the real one.
  if (g_filter_installed) return;
  g_previous_filter = SetUnhandledExceptionFilter(crash_filter);
  g_filter_installed = true;
}

void al_restore_exception_filter() {
  if (!g_filter_installed) return;
  SetUnhandledExceptionFilter(g_previous_filter);
  g_filter_installed = false;
}

int al_install_crash_handling() {
  al_set_minidump_type(std::getenv("MINIDUMP_TYPE"));
  al_install_exception_filter();
  al_use_crash_abort();
  return 0;
}
