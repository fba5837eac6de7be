// The compress tool's command line, file rules and directory recursion.
// Files are read and written through the runtime's streams; error texts go
// to the runtime reporter, notices and statistics to standard error.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "al_log.h"
#include "al_resource.h"
#include "al_stream.h"
#include "al_version.h"
#include "compress.h"
#include "compress_sys.h"
#include "lzw.h"

namespace {

// A name, with an appended ".Z" counted in, may not be longer than this. g_output has one byte
// more for the terminating zero.
constexpr std::size_t kNameMax = 1023;  // characters of a file name

// Filled once by parse and only read afterwards. maxbits and block_mode matter for compression
// only, since expansion takes both from the header of its input.
struct Options {
  int maxbits = LZW_MAX_BITS;
  bool block_mode = true;
  // Statistics are off unless -v is given. Of several -q, -s and -v the last one wins.
  bool quiet = true;
  bool force = false;
  bool to_stdout = false;
  bool recursive = false;
  bool decompress = false;
  bool version = false;
};

Options g_opt;
// The output that a failure or a signal removes.
char g_output[kNameMax + 1];
// Nonzero while g_output names a file that is not finished. on_signal reads it between any two
// steps of the normal code, hence the volatile sig_atomic_t.
volatile std::sig_atomic_t g_remove_output = 0;
// Set by compress_main when SIGINT was not ignored at the start. may_overwrite asks its question
// only then.
bool g_foreground = false;

// A macro and not a function, so that file, line and function are those of the place that reports.
#define REPORT(...) log_mesg(__FILE__, __LINE__, __func__, 0, __VA_ARGS__)

void notice(const char* format, ...) __attribute__((format(printf, 1, 2)));
void notice(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
}

constexpr const char* kOptionLines[] = {
    "-b\t\tParameter limits the max number of bits/code.\n",
    "-c\t\tWrite output on stdout, don't remove original.\n",
    "-C\t\tTurn off block compress.\n",
    "-d\t\tDecompress compressed input.\n",
    "-f\t\tForces output file to be generated, even if the file already\n",
    "\t\texists, and even if no space is saved by compressing.\n",
    "\t\tIf -f is not used, the user will be prompted for overwrite,\n",
    "\t\totherwise, the output file will not be overwritten.\n",
    "-q\t\tQuiet. No compression statistics.\n",
    "-r\t\tRecursive. If a filename is a directory, descend\n",
    "\t\tinto it and compress everything in it.\n",
    "-s\t\tSilent. Don't tell about errors.\n",
    "-v\t\tWrite compression statistics.\n",
    "-V\t\tVersion information.\n",
    "\nfile ...:\tFiles to be compressed. If none specified, stdin is used.\n",
    "\nOutputs:\n",
    "file.Z\t\tCompressed form of file with same mode, owner, and utimes\n",
    "\t\tor stdout if stdin used as input or -c flag specified\n",
};

void usage(const char* program, bool with_options) {
  std::fprintf(stderr, "Usage: %s [-b maxbits] [-cCdfqrsvV] [file ...]\n", program);
  if (with_options)
    for (const char* line : kOptionLines) std::fputs(line, stderr);
  std::fflush(stderr);
}

// Reads the options into g_opt; file names stay in ARGV (their indexes in
// FILES). 0, or the exit code of a command-line error with MESSAGE set.
int parse(int argc, char** argv, int* files, int* nfiles, std::string* message) {
  *nfiles = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-') {
      files[(*nfiles)++] = i;
      continue;
    }
    for (const char* p = arg + 1; *p; ++p) {
      switch (*p) {
        case 'b':
          // The number is the next argument, not the rest of this one: "-vb 12" sets 12 bits,
          // while "-bv 12" also sets 12 but drops the v. Values outside the codec's range are
          // clamped, not refused.
          if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') {
            g_opt.maxbits = lzw_clamp_bits(std::atoi(argv[++i]));
            p = " ";  // the rest of the group is ignored
            break;
          }
          *message = "Missing maxbits value\n";
          return COMPRESS_USAGE;
        case 'c':
          g_opt.to_stdout = true;
          break;
        case 'C':
          g_opt.block_mode = false;
          break;
        case 'd':
          g_opt.decompress = true;
          break;
        case 'f':
        case 'F':
          g_opt.force = true;
          break;
        case 'q':
        case 's':
          g_opt.quiet = true;
          break;
        case 'v':
          g_opt.quiet = false;
          break;
        case 'r':
        case 'R':
          g_opt.recursive = true;
          break;
        case 'V':
          g_opt.version = true;
          // Returns at once, so later arguments are neither read nor checked.
          return 0;
        default: {
          char text[32];
          std::snprintf(text, sizeof text, "Unknown flag: '%c'; ", *p);
          *message = text;
          return COMPRESS_USAGE;
        }
      }
      // Leaves the group after -b, whose case pointed p at a blank. A real blank in a group cannot
      // get here, because the default case has already returned.
      if (*p == ' ') break;
    }
  }
  return 0;
}

void on_signal(int sig) {
  if (g_remove_output) {
    char text[kNameMax + 64];
    int n = std::snprintf(text, sizeof text, "Received signal %d: file %s will be removed\n", sig,
                          g_output);
    if (n > 0) std::fwrite(text, 1, static_cast<std::size_t>(n), stderr);
    std::remove(g_output);
  }
  // Ends the process without exit handlers and without flushing the streams, so the interrupted
  // code does not run on.
  std::_Exit(COMPRESS_SIGNAL);
}

// Names the output to be removed on failure. The name is stored before the flag is set, because
// on_signal uses g_output as soon as it sees the flag.
void mark_output(const char* name) {
  std::snprintf(g_output, sizeof g_output, "%s", name);
  g_remove_output = 1;
}
void unmark_output() { g_remove_output = 0; }
// Does nothing when no output is marked, as with -c, so process_file can call it after every
// failed run.
void remove_marked_output() {
  if (g_remove_output) {
    sremove(g_output);
    g_remove_output = 0;
  }
}

// The overwrite question: "y" or "Y" as the first byte of the answer lets
// the output be replaced. Without a terminal the answer is "n".
bool may_overwrite(const char* name) {
  notice("%s already exists;", name);
  if (!g_foreground || !compress_stdin_is_tty()) return false;
  notice("Do you wish to overwrite %s (y or n)? ", name);
  int first = -1;
  // Reads the whole line although only its first byte counts: the rest would otherwise answer the
  // question for the next file. End of input before any byte leaves first at -1, which means no.
  for (;;) {
    int c = std::fgetc(stdin);
    if (c == EOF) {
      if (std::ferror(stdin)) REPORT("Failed to read the answer from standard input.\n");
      break;
    }
    if (first < 0) first = c;
    if (c == '\n') break;
  }
  return first == 'y' || first == 'Y';
}

// The codec reads from one stream and writes to another.
struct StreamPair {
  STREAM* in;
  STREAM* out;
};
long pair_read(void* user, unsigned char* buffer, long length) {
  STREAM* s = static_cast<StreamPair*>(user)->in;
  long n = sread(buffer, length, s);
  // A short count is normal at the end of the input, so the error flag tells a failure from the
  // end. The codec takes 0 as the end and a negative value as a read error.
  if (n < 0 || (n < length && (s->flags & SF_ERR))) return -1;
  return n;
}
long pair_write(void* user, const unsigned char* buffer, long length) {
  // The codec compares the count with the length it asked for, so a partial write counts as a
  // failure.
  return swrite(buffer, length, static_cast<StreamPair*>(user)->out);
}

// Runs the codec from IN to OUT and reports a failure under NAME; the exit
// code, and the byte counts in STATS.
int run_codec(STREAM* in, STREAM* out, const char* name, LzwStats* stats) {
  StreamPair pair{in, out};
  LzwIo io{&pair, pair_read, pair_write};
  *stats = LzwStats{};
  if (!g_opt.decompress) {
    switch (lzw_compress(&io, g_opt.maxbits, g_opt.block_mode, stats)) {
      case LZW_OK:
        return COMPRESS_OK;
      case LZW_READ_ERROR:
        REPORT("Error while reading from %s.\n", name);
        return COMPRESS_READ;
      case LZW_WRITE_ERROR:
        REPORT("Error while writing to output stream.\n");
        return COMPRESS_OUTPUT;
      // What remains here is the codec's failure to get its work memory.
      default:
        REPORT("Out of memory compressing %s.\n", name);
        return COMPRESS_OUTPUT;
    }
  }
  // Zeroed because lzw_expand can answer LZW_CORRUPT_CODE without filling in the details, and the
  // report below prints them in either case.
  LzwCorruptDetail d{};
  switch (lzw_expand(&io, stats, &d)) {
    case LZW_OK:
      return COMPRESS_OK;
    case LZW_READ_ERROR:
      REPORT("Read error on '%s'\n", name);
      return COMPRESS_READ;
    case LZW_WRITE_ERROR:
      REPORT("Error while writing to output stream.\n");
      return COMPRESS_OUTPUT;
    case LZW_NOT_COMPRESSED:
      REPORT("%s: not in compressed format\n", name);
      return COMPRESS_READ;
    case LZW_TOO_MANY_BITS:
      REPORT("%s: compressed with %d bits, can only handle %d bits\n", name, stats->header_bits,
             LZW_MAX_BITS);
      return COMPRESS_BITS;
    case LZW_CORRUPT_CODE:
      REPORT("insize:%ld posbits:%d inbuf:%02X %02X %02X %02X %02X (%d)\nCorrupt input from '%s'\n",
             d.insize, d.posbits, d.bytes[0], d.bytes[1], d.bytes[2], d.bytes[3], d.bytes[4],
             d.posbits & 7, name);
      return COMPRESS_CORRUPT;
    case LZW_CORRUPT_FIRST:
    case LZW_TRUNCATED:
      REPORT("Corrupt input from '%s'\n", name);
      return COMPRESS_CORRUPT;
    default:
      REPORT("Out of memory expanding %s.\n", name);
      return COMPRESS_OUTPUT;
  }
}

bool ends_with_z(const std::string& name) {
  return name.size() >= 2 && name.compare(name.size() - 2, 2, ".Z") == 0;
}

// Declared ahead because it and process_directory call each other: a directory inside a directory
// comes back through process_file.
int process_file(const char* given);

// Every entry of the directory DIR, as one file each; their results are
// not passed on.
int process_directory(const std::string& dir) {
  SDIR* d = sopendir(dir.c_str());
  if (!d) {
    REPORT("Failed to read directory '%s'\n", dir.c_str());
    return COMPRESS_READ_DIR;
  }
  int result = COMPRESS_OK;
  char sep = compress_separator();
  while (const char* entry = sreaddir(d, 0, nullptr, nullptr, nullptr)) {
    // The 1 is for the separator. An entry that is too long is skipped and the others are still
    // processed, but the directory then answers an error.
    if (dir.size() + 1 + std::strlen(entry) > kNameMax - 1) {
      REPORT("Pathname too long: %s%c%s\n", dir.c_str(), sep, entry);
      result = COMPRESS_USAGE;
      continue;
    }
    std::string path = dir;
    path += sep;
    path += entry;
    process_file(path.c_str());
  }
  sclosedir(d);
  return result;
}

// One file: the rules of names, suffixes, links and overwriting, then the
// codec. The exit code of the file.
int process_file(const char* given) {
  std::string name = given;
  // Strips one pair of enclosing quotes. The size test keeps a name that is a single quote
  // character from counting as a pair.
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  if (name.size() > kNameMax) name.resize(kNameMax);

  al_stat_t st;
  if (stream_stat(name.c_str(), &st, 0) != 0) {
    // When expanding, the suffix may be left out: "a" is tried as "a.Z" if no "a" exists. The
    // second stat refills st, which later supplies the times and the mode of the output.
    if (g_opt.decompress && !ends_with_z(name)) {
      if (name.size() + 2 > kNameMax) {
        REPORT("Filename %s too long\n", name.c_str());
        return COMPRESS_NAME_TOO_LONG;
      }
      name += ".Z";
      if (stream_stat(name.c_str(), &st, 0) != 0) {
        REPORT("Unable to open %s\n", name.c_str());
        return COMPRESS_OPEN_INPUT;
      }
      // Only a regular file is accepted under the added suffix; a directory "a.Z" is an error
      // here, not something to descend into.
      if (!S_ISREG(st.st_mode)) {
        REPORT("%s: Not a regular file.\n", name.c_str());
        return COMPRESS_OPEN_INPUT;
      }
    } else {
      REPORT("Unable to open %s\n", name.c_str());
      return COMPRESS_OPEN_INPUT;
    }
  }
  char sep = compress_separator();
  for (char& c : name)
    if (c == '/' || c == '\\') c = sep;

  // Without -r a directory is skipped with COMPRESS_OK, because any other code would stop
  // compress_main before the remaining names.
  if (S_ISDIR(st.st_mode)) {
    if (g_opt.recursive) return process_directory(name);
    if (!g_opt.quiet) notice("%s is a directory -- ignored\n", name.c_str());
    return COMPRESS_OK;
  }
  if (!S_ISREG(st.st_mode)) {
    REPORT("%s is not a directory or a regular file - ignored\n", name.c_str());
    return COMPRESS_OK;
  }

  std::string output;
  // Expansion drops the last two characters, "a.txt.Z" to "a.txt". With -c no output name is
  // needed, so the suffix is not required and output stays empty.
  if (g_opt.decompress) {
    if (!g_opt.to_stdout) {
      if (!ends_with_z(name)) {
        if (!g_opt.quiet) notice("%s - no .Z suffix\n", name.c_str());
        return COMPRESS_NO_SUFFIX;
      }
      output = name.substr(0, name.size() - 2);
    }
  } else {
    if (ends_with_z(name)) {
      REPORT("%s: already has .Z suffix -- no change\n", name.c_str());
      return COMPRESS_HAS_SUFFIX;
    }
    // The runtime's status of the file counts its names on both systems.
    unsigned long long links = st.st_nlink > 0 ? static_cast<unsigned long long>(st.st_nlink) : 1;
    // The original name is removed at the end, which would leave the other names on the
    // uncompressed data. A count of 3 is reported as 2 other links. The test applies with -c too.
    if (links > 1 && !g_opt.force) {
      REPORT("%s has %llu other links: unchanged\n", name.c_str(), links - 1);
      return COMPRESS_LINKS;
    }
    if (name.size() + 2 > kNameMax) {
      REPORT("Filename %s too long\n", name.c_str());
      return COMPRESS_NAME_TOO_LONG;
    }
    output = name + ".Z";
  }

  STREAM* in = sopen(name.c_str(), "rb", 0);
  if (!in) {
    REPORT("Could not open %s\n", name.c_str());
    return COMPRESS_OPEN_INPUT;
  }
  STREAM* out = nullptr;
  if (g_opt.to_stdout) {
    out = sfdopen(1, "wb");
    if (!out) {
      sclose(in);
      REPORT("Failed to open input stream stdout.\n");
      return COMPRESS_OPEN_INPUT;
    }
  } else {
    al_stat_t ost;
    if (stream_stat(output.c_str(), &ost, 0) == 0) {
      // With -f the question is skipped. Either way an existing output is removed before the new
      // one is opened.
      if (!g_opt.force && !may_overwrite(output.c_str())) {
        sclose(in);
        REPORT("%s not overwritten\n", output.c_str());
        return COMPRESS_NOT_OVERWRITTEN;
      }
      if (sremove(output.c_str()) != 0) {
        sclose(in);
        REPORT("Can't remove old output file '%s'\n", output.c_str());
        return COMPRESS_REMOVE_OLD;
      }
    }
    out = sopen(output.c_str(), "wb", 0);
    if (!out) {
      sclose(in);
      REPORT("Could not open %s. Skipping file\n", output.c_str());
      return COMPRESS_OUTPUT;
    }
    if (!g_opt.quiet) notice("%s: ", name.c_str());
    // Marked only once the output has been opened by this run, so a refused overwrite or a failed
    // open never leads to the removal of a file that was there before.
    mark_output(output.c_str());
  }

  LzwStats stats;
  int result = run_codec(in, out, name.c_str(), &stats);
  sclose(in);
  // Closing can fail although every write succeeded. It is reported only after a successful run,
  // so that an earlier error keeps its own code.
  if (sclose(out) != 0 && result == COMPRESS_OK) {
    REPORT("Failed to close stream.\n");
    result = COMPRESS_OUTPUT;
  }
  if (result != COMPRESS_OK) {
    remove_marked_output();
    return result;
  }
  if (g_opt.to_stdout) return COMPRESS_OK;

  // Empty input still produces the three header bytes, so this test must come before the next one,
  // which would answer COMPRESS_NO_GAIN. Here the file is left alone and the run goes on.
  if (!g_opt.decompress && stats.bytes_in == 0 && !g_opt.force) {
    if (!g_opt.quiet) notice("No compression -- %s unchanged\n", name.c_str());
    unmark_output();
    if (sremove(output.c_str()) != 0) {
      REPORT("Failed to remove '%s'.\n", output.c_str());
      return COMPRESS_REMOVE_EMPTY;
    }
    return COMPRESS_OK;
  }
  // Equal size counts as no gain: 500 bytes in and 500 out keep the original. The code returned
  // ends the loop in compress_main, so later names are not processed. With -f the output replaces
  // the original even if it is larger.
  if (!g_opt.decompress && stats.bytes_out >= stats.bytes_in && !g_opt.force) {
    if (!g_opt.quiet) notice("No compression -- %s unchanged\n", name.c_str());
    unmark_output();
    if (sremove(output.c_str()) != 0) notice("stream_unlink error (ignored) ");
    return COMPRESS_NO_GAIN;
  }
  if (!g_opt.quiet) {
    notice(" -- replaced with %s", output.c_str());
    if (!g_opt.decompress)
      notice(" Compression: %s", compress_ratio_text(static_cast<std::int64_t>(stats.bytes_in),
                                                     static_cast<std::int64_t>(stats.bytes_out))
                                     .c_str());
    notice("\n");
  }
  // Access and modification times, then the permission bits, are carried over from the original. A
  // failure of either is reported but does not stop the replacement.
  struct utimbuf times;
  times.actime = st.st_atime;
  times.modtime = st.st_mtime;
  if (stream_utime(output.c_str(), &times) != 0)
    REPORT("Failed to set file modification time of '%s'.\n", output.c_str());
  if (stream_chmod(output.c_str(), static_cast<int>(st.st_mode & 07777)) != 0)
    REPORT("Failed to set file permissions of '%s'.\n", output.c_str());
  // Must come before the original is removed: after that the output is the only copy, and a signal
  // must not delete it.
  unmark_output();
  if (sremove(name.c_str()) != 0) REPORT("Failed to remove '%s'.\n", name.c_str());
  return COMPRESS_OK;
}

// No file names: standard input to standard output.
int process_stdin() {
  STREAM* in = sfdopen(0, "rb");
  if (!in) {
    REPORT("Failed to open input stream stdin.\n");
    return COMPRESS_OPEN_INPUT;
  }
  STREAM* out = sfdopen(1, "wb");
  if (!out) {
    sclose(in);
    REPORT("Failed to open input stream stdout.\n");
    return COMPRESS_OPEN_INPUT;
  }
  LzwStats stats;
  int result = run_codec(in, out, "sdtin", &stats);
  sclose(in);
  if (sclose(out) != 0 && result == COMPRESS_OK) {
    REPORT("Failed to close stream.\n");
    result = COMPRESS_OUTPUT;
  }
  // Expansion has no notion of gain, so its result is final here.
  if (result != COMPRESS_OK || g_opt.decompress) return result;
  if (!g_opt.quiet && !g_opt.to_stdout)
    notice("Compression: %s\n", compress_ratio_text(static_cast<std::int64_t>(stats.bytes_in),
                                                    static_cast<std::int64_t>(stats.bytes_out))
                                    .c_str());
  // The compressed data has already gone to standard output; only the exit code tells that it is
  // not smaller.
  if (!g_opt.force && stats.bytes_out >= stats.bytes_in) return COMPRESS_NO_GAIN;
  return COMPRESS_OK;
}

}  // namespace

// 1000 bytes in and 400 out save 600, so q is 600 * 10000 / 1000 = 6000 and the text "60.00%". 100
// in and 150 out give q = -5000 and "-50.00%". Empty input counts as 100.00%.
std::string compress_ratio_text(std::int64_t bytes_in, std::int64_t bytes_out) {
  std::int64_t n = bytes_in;
  std::int64_t s = bytes_in - bytes_out;
  std::int64_t q;
  if (n == 0)
    q = 10000;
  else if (s > 214748)
    q = s / (n / 10000);
  else
    q = s * 10000 / n;
  std::string text;
  // The sign is written separately because the division would lose it for small values: -5 / 100
  // is 0, yet the text has to be "-0.05%".
  if (q < 0) {
    text = "-";
    q = -q;
  }
  char digits[48];
  std::snprintf(digits, sizeof digits, "%lld.%02lld%%", static_cast<long long>(q / 100),
                static_cast<long long>(q % 100));
  return text + digits;
}

int compress_main(int argc, char** argv) {
  const char* program = argc > 0 && argv[0] ? argv[0] : "compress";
  log_set_progname(program, LOG_KW_LOG | LOG_KW_STDERR, 2, 1);
  load_default_resources(0);

  // Covers all arguments, options included, before any is used, so a name that is too long stops
  // the run before a file is touched.
  for (int i = 1; i < argc; ++i) {
    if (std::strlen(argv[i]) >= kNameMax + 1) {
      REPORT("Filename %s too long\n", argv[i]);
      return COMPRESS_NAME_TOO_LONG;
    }
  }
  int* files = new int[static_cast<std::size_t>(argc > 0 ? argc : 1)];
  int nfiles = 0;
  std::string message;
  int code = parse(argc, argv, files, &nfiles, &message);
  if (code != 0) {
    std::fputs(message.c_str(), stderr);
    usage(program, true);
    delete[] files;
    return code;
  }
  if (g_opt.version) {
    print_version_info(version_ident_texts());
    delete[] files;
    return COMPRESS_OK;
  }
  // Asking for the old handler means setting SIG_IGN first. If the signal was already ignored, as
  // for a background job, it stays so and no handler is installed; otherwise both signals go to
  // on_signal.
  if (std::signal(SIGINT, SIG_IGN) != SIG_IGN) {
    g_foreground = true;
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
  }

  // Compressed data on standard input or output (no file names, or -c)
  // must pass unchanged.
  compress_binary_std();
  int result = COMPRESS_OK;
  if (nfiles == 0) {
    result = process_stdin();
  } else {
    // Stops at the first file that does not answer COMPRESS_OK, and that code becomes the exit
    // code.
    for (int k = 0; k < nfiles && result == COMPRESS_OK; ++k) result = process_file(argv[files[k]]);
  }
  delete[] files;
  return result;
}
