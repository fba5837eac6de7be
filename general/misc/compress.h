// The compress tool: ".Z" files from the command line, file by file (with
// -r through directories) or from standard input to standard output.
#pragma once

#include <cstdint>
#include <string>

// Exit codes of the tool.
enum : int {
  COMPRESS_OK = 0,
  COMPRESS_USAGE = 1,
  COMPRESS_NO_GAIN = 2,
  COMPRESS_HAS_SUFFIX = 3,
  COMPRESS_NO_SUFFIX = 4,
  COMPRESS_OPEN_INPUT = 5,
  COMPRESS_REMOVE_OLD = 6,
  COMPRESS_OUTPUT = 7,
  COMPRESS_READ = 8,
  COMPRESS_BITS = 9,
  COMPRESS_NOT_OVERWRITTEN = 10,
  COMPRESS_SIGNAL = 11,
  COMPRESS_LINKS = 13,
  COMPRESS_CORRUPT = 14,
  COMPRESS_NAME_TOO_LONG = 15,
  COMPRESS_REMOVE_EMPTY = 16,
  COMPRESS_READ_DIR = 17,
};

// The ratio text of a run that read BYTES_IN and wrote BYTES_OUT bytes:
// "%d.%02d%%" of the saved share in hundredths of a percent, "-" first when
// the output grew.
std::string compress_ratio_text(std::int64_t bytes_in, std::int64_t bytes_out);

// The whole program: parses ARGV, processes the files, answers the exit code.
// Called once per process (it sets up the reporter and the signal handlers).
int compress_main(int argc, char** argv);
