// The error-hook command: a program started for every message with eleven
// fields as its arguments, each one exactly one argument whatever it holds.
#pragma once

#include <cstddef>

// The longest command line the hook gets; a longer one loses the end of
// the message field.
constexpr std::size_t kLogHookCommandMax = 16463;

// Appends ARG (LENGTH bytes) to OUT quoted by the rules the C runtime and
// CommandLineToArgvW read arguments with; OUT has room for CAPACITY bytes
// including the final NUL. Returns the length of OUT afterwards, or
// CAPACITY when it does not fit (OUT then unchanged).
std::size_t log_quote_argument(const char* arg, std::size_t length, char* out, std::size_t used,
                               std::size_t capacity);
// The length ARG takes once quoted.
std::size_t log_quoted_length(const char* arg, std::size_t length);

// Room for the text of a hook problem, NUL included.
constexpr std::size_t kLogHookProblemMax = 1400;

// Runs COMMAND with the fields of one message, in order: program name,
// source file, line, function name, user name, 0, process id, user-and-host
// text, errno, database error number, the message. When the hook is not run
// (refused, the fields do not fit, or it does not start), PROBLEM
// (kLogHookProblemMax bytes) receives the report text; else it is emptied.
void log_run_error_hook(const char* command, const char* file, int line, const char* function,
                        int error_number, const char* text, char* problem);
// Reports PROBLEM as a message of its own, without the hook, once per text:
// the same problem comes back with every message.
void log_report_hook_problem(const char* problem);
// Test support: forgets the problems reported.
void log_hook_forget_problems();
