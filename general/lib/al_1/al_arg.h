// The option-table parser of the console tools: each row names an option,
// how its argument is taken and where it goes. Options are looked up in
// the program's table, then in the common table (-set VAR=VALUE).
#pragma once

#include <cstddef>

enum ArgKind : int {
  ARG_CHAR = 1,        // the first character of the next argument, into a char
  ARG_SHORT = 2,       // a signed 16-bit number, into a short
  ARG_USHORT = 3,      // an unsigned 16-bit number
  ARG_INT = 4,         // a signed 32-bit number, into an int
  ARG_UINT = 5,        // an unsigned 32-bit number
  ARG_LONG = 6,        // a signed 32-bit number, into a long
  ARG_ULONG = 7,       // an unsigned 32-bit number
  ARG_TEXT = 8,        // the next argument copied into a buffer of SIZE bytes
  ARG_POINTER = 9,     // a pointer to the next argument, into a const char*
  ARG_FLAG = 10,       // VALUE ORed into an unsigned 32-bit word; no argument
  ARG_CALL = 11,       // calls the routine; with a non-zero VALUE the process ends with 0
  ARG_CALL_WITH = 12,  // the same, with the next argument
  ARG_SETENV = 13,     // VAR=VALUE into the process environment
};

using ArgRoutine = int (*)(const char* argument);

struct ArgRow {
  const char* name;  // the option without its "-"; null ends the table
  int kind;
  void* target;  // the variable, or the ArgRoutine for kinds 11 and 12
  long value;    // kind 10: the bits; 11 and 12: end the process; 8: the buffer size
};

enum : int {
  ARG_ERROR = -1,      // a message was reported
  ARG_PROTECTED = -2,  // -set named a variable a child process must not inherit
};

// Parses ARGV from the second argument on while arguments begin with "-";
// an argument beginning with "--" ends the options. Answers the index of
// the first argument that is not an option, or a negative code.
int arg_parse(int argc, char** argv, const ArgRow* table);

// 1 when the name of the assignment TEXT (or TEXT itself) is one of the
// variables a child process must not inherit, compared without case.
int arg_is_protected_var(const char* text);
