// The qpack tool: ".qpk" archives packed, listed and unpacked from the
// command line (qpk_format.h holds the format).
#pragma once

// Exit codes of the tool.
enum : int {
  QPACK_OK = 0,
  QPACK_USAGE = 1,
  QPACK_FORMAT = 2,
  QPACK_READ = 3,
  QPACK_WRITE = 4,
  QPACK_OPEN_OUTPUT = 5,
  QPACK_ACCESS = 6,
  QPACK_EXISTS = 7,
  QPACK_NO_MEMORY = 8,
  QPACK_CWD = 9,
  QPACK_WRITE_ARCHIVE = 11,
  QPACK_UNKNOWN = -1,
};

// The whole program: parses ARGV, packs, lists or unpacks, answers the exit
// code. Called once per process.
int qpack_main(int argc, char** argv);
