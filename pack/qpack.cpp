// qpack: packs files and directory trees into one ".qpk" archive, lists an
// archive and unpacks it, whole or the part that matches (or does not
// match) a path. Progress goes to standard output, failures to standard
// error; the exit code says what failed.
#include "qpack.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "al_arg.h"
#include "al_explode.h"
#include "al_log.h"
#include "al_path.h"
#include "al_porting.h"
#include "al_stream.h"
#include "qpack_sys.h"
#include "qpk_format.h"
#include "xcs.h"

namespace {

// Runs one archive operation per process: qpack_main parses the options into globals, checks them,
// opens the archive and hands the stream to pack or unpack_or_list. Packing collects the full list
// of entries first, because the archive starts with the total size and the entry count. Each entry
// is then its path, size and type as text lines, with a file's bytes straight after. Unpacking and
// listing read that sequence through QpkReader and must consume the data of files they pass over.
// The first failure prints its message, ends the work and becomes the exit code.
enum : std::uint32_t { MODE_PACK = 1, MODE_UNPACK = 2, MODE_LIST = 4 };
constexpr int kMaxInputs = 32;

// Process-wide state of the one run.
std::uint32_t g_mode = 0;
// Lets packing replace an existing archive and unpacking replace existing files.
std::uint32_t g_force = 0;
// The files and directories to pack; for the other modes, exactly one entry, the archive.
std::vector<std::string> g_inputs;
// In this and the next two buffers an empty text means that the option was not given.
char g_output[QPK_PATH_MAX + 1];
char g_match[QPK_PATH_MAX + 1];
char g_skip[QPK_PATH_MAX + 1];
const char* g_program = "qpack";

int add_input(const char* path) {
  if (static_cast<int>(g_inputs.size()) >= kMaxInputs) {
    std::fprintf(stderr, "Error: Maximum number (%d) of input files/directories reached\n",
                 kMaxInputs);
    return 0;
  }
  if (!g_inputs.empty()) {
    const std::string& last = g_inputs.back();
    bool same = last.size() == std::strlen(path);
    for (std::size_t i = 0; same && i < last.size(); ++i)
      same = std::tolower(static_cast<unsigned char>(last[i])) ==
             std::tolower(static_cast<unsigned char>(path[i]));
    if (same) {
      std::fprintf(stderr, "Error: Duplicate entry (%s) specified in input list\n", path);
      return 0;
    }
  }
  g_inputs.emplace_back(path);
  return 0;
}

// The three mode options share g_mode, text options carry the size of their buffer, and the null
// row ends the table.
const ArgRow kOptions[] = {
    {"i", ARG_CALL_WITH, reinterpret_cast<void*>(&add_input), 0},
    {"o", ARG_TEXT, g_output, sizeof g_output},
    {"m", ARG_TEXT, g_match, sizeof g_match},
    {"s", ARG_TEXT, g_skip, sizeof g_skip},
    {"u", ARG_FLAG, &g_mode, MODE_UNPACK},
    {"l", ARG_FLAG, &g_mode, MODE_LIST},
    {"p", ARG_FLAG, &g_mode, MODE_PACK},
    {"f", ARG_FLAG, &g_force, 1},
    {nullptr, 0, nullptr, 0},
};

void usage() {
  const char* p = g_program;
  std::fprintf(stderr,
               "Usage:\t%s {[-f] -p -i <file>|<directory> [-i <file>|<directory] -o <archive>} |\n",
               p);
  std::fprintf(stderr, "\t%s {-u -i <archive> [-o <directory>] [-m|-s <file|directory>]} | \n", p);
  std::fprintf(stderr, "\t%s {-l -i <archive>}\n\n", p);
  std::fputs("-p\tpack\n", stderr);
  std::fputs("-u\tunpack. If -o is not specified, current directory is taken for output.\n",
             stderr);
  std::fputs("-l\tlist content\n", stderr);
  std::fputs("-i\tinput file\n", stderr);
  std::fputs("-o\toutput file or directory\n", stderr);
  std::fputs("-m\tunpack matching file or directory only (=match).\n", stderr);
  std::fputs("-s\tdo not unpack matching file or directory (=skip).\n", stderr);
  std::fputs("-f\tforce overwrite\n\n", stderr);
  std::fflush(stderr);
}

int usage_error() {
  usage();
  return QPACK_USAGE;
}

// The numbered messages: the file in single quotes with a full stop (or
// nothing), a line break before it when an entry's progress line is open.
int fail(int code, const char* format, const std::string* file, bool in_entry) {
  // Standard output is flushed first so that the progress line of an entry appears before the
  // error about it.
  std::fflush(stdout);
  std::fflush(stderr);
  // A file a.txt is inserted as 'a.txt'. with quotes and full stop; a null file inserts nothing,
  // but the format still needs its %s.
  std::string name = file ? "'" + *file + "'." : "";
  if (in_entry) std::fputc('\n', stderr);
  std::fprintf(stderr, format, name.c_str());
  std::fputc('\n', stderr);
  std::fflush(stderr);
  return code;
}

// The format must take the program name and then the path, and must bring its own line break;
// fail, in contrast, adds one.
int sys_error(int code, const char* format, const std::string& path) {
  std::fflush(stdout);
  std::fprintf(stderr, format, g_program, path.c_str());
  std::fflush(stderr);
  return code;
}

bool is_sep(char c) { return c == '/' || c == '\\'; }

// 0 when PATH can be examined, -1 otherwise.
int saccess_exists(const std::string& path) {
  al_stat_t st;
  return stream_stat(path.c_str(), &st, 0) == 0 ? 0 : -1;
}

// Removes a single leading "./" so that "./a.qpk" and "a.qpk" compare as the same path.
std::string without_dot_slash(const std::string& p) {
  return p.size() >= 2 && p[0] == '.' && is_sep(p[1]) ? p.substr(2) : p;
}

// Compares paths without regard to case or to the kind of separator: "Dir/A.qpk" equals
// "dir\a.qpk".
bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The cast matters for bytes above 0x7F: as negative values they would be outside the range
    // tolower accepts.
    char x = static_cast<char>(std::tolower(static_cast<unsigned char>(a[i])));
    char y = static_cast<char>(std::tolower(static_cast<unsigned char>(b[i])));
    if (x != y && !(is_sep(x) && is_sep(y))) return false;
  }
  return true;
}

// ---- packing ----

struct PackEntry {
  std::string path;
  // Taken when the list is built. It goes into the total and the entry's size line, and pack_file
  // copies exactly this many bytes.
  std::uint64_t size;
  // One of the QPK types, or 0 for something that is neither file, directory nor link.
  int type;
};

// Everything below DIR, in the order of the listing (names without case),
// each directory before its contents.
int walk(const std::string& dir, const std::string& archive, std::vector<PackEntry>* list,
         std::uint64_t* total) {
  SDIR* d = sopendir(dir.c_str());
  if (!d) return sys_error(QPACK_ACCESS, "%s: Could not open directory '%s'\n", dir);
  int result = QPACK_OK;
  while (const char* name = sreaddir(d, 0, nullptr, nullptr, nullptr)) {
    std::string path = dir;
    // An input given as "dir/" must not lead to "dir//name". DIR may not be empty, since its last
    // character is read.
    if (!is_sep(path.back())) path += '/';
    path += name;
    al_stat_t st;
    // Tested before anything else, so a link is listed as a link and the walk never descends
    // through it.
    if (qpack_is_link(path.c_str())) {
      list->push_back({path, 0, QPK_LINK});
      continue;
    }
    if (stream_stat(path.c_str(), &st, 0) != 0) {
      result = sys_error(QPACK_ACCESS, "%s: Could not access '%s'\n", path);
      break;
    }
    if (S_ISDIR(st.st_mode)) {
      list->push_back({path, 0, QPK_DIR});
      // Leaves the loop instead of returning, so that the directory handle is closed on failure
      // too.
      if ((result = walk(path, archive, list, total)) != QPACK_OK) break;
    } else if (S_ISREG(st.st_mode)) {
      // The archive is opened for writing before the walk starts, so it may already lie in the
      // tree; without this test it would be packed into itself.
      if (same_name(without_dot_slash(path), without_dot_slash(archive))) continue;
      list->push_back({path, static_cast<std::uint64_t>(st.st_size), QPK_FILE});
      *total += static_cast<std::uint64_t>(st.st_size);
    } else {
      // Type 0 makes pack stop at this entry with QPACK_UNKNOWN.
      list->push_back({path, 0, 0});
    }
  }
  sclosedir(d);
  return result;
}

int build_list(const std::string& archive, std::vector<PackEntry>* list, std::uint64_t* total) {
  list->reserve(128);
  for (const std::string& input : g_inputs) {
    // These directories go in ahead of the input, because a full unpack creates directories only
    // from their own entries.
    for (const std::string& dir : qpk_leading_dirs(input)) list->push_back({dir, 0, QPK_DIR});
    al_stat_t st;
    if (stream_stat(input.c_str(), &st, 0) != 0)
      return sys_error(QPACK_ACCESS, "%s: Could not access '%s'\n", input);
    if (S_ISDIR(st.st_mode)) {
      list->push_back({input, 0, QPK_DIR});
      int r = walk(input, archive, list, total);
      if (r != QPACK_OK) return r;
    } else {
      list->push_back({input, static_cast<std::uint64_t>(st.st_size), QPK_FILE});
      *total += static_cast<std::uint64_t>(st.st_size);
    }
  }
  return QPACK_OK;
}

bool put_line(STREAM* s, const std::string& text) {
  std::string line = text + "\n";
  // A short write counts as failure, since a line cut off would shift everything a reader takes
  // after it.
  return swrite(line.data(), static_cast<long>(line.size()), s) == static_cast<long>(line.size());
}

// Copies exactly the size recorded in the list, since that size has already been written to the
// archive. A file that has shrunk since then fails with QPACK_READ; bytes added since then are
// left out.
int pack_file(STREAM* archive, const PackEntry& e) {
  STREAM* in = sopen(e.path.c_str(), "rb", 0);
  if (!in) return fail(QPACK_OPEN_OUTPUT, "Error: failed to open output file %s", &e.path, true);
  // One buffer for all files, kept off the stack; files are packed one after the other.
  static unsigned char block[QPK_COPY_BLOCK];
  std::uint64_t left = e.size;
  int result = QPACK_OK;
  while (left > 0) {
    // The comparison is done in 64 bits before narrowing to long, which has only 32 bits on
    // Windows. A file of two and a half blocks goes over as two full blocks and a half one; an
    // empty file skips the loop.
    long want = left > static_cast<std::uint64_t>(QPK_COPY_BLOCK) ? QPK_COPY_BLOCK
                                                                  : static_cast<long>(left);
    if (sread(block, want, in) != want) {
      result = fail(QPACK_READ, "Error: failure during read from file %s", &e.path, true);
      break;
    }
    if (swrite(block, want, archive) != want) {
      result =
          fail(QPACK_WRITE_ARCHIVE, "Error: failed to write file %s to archive", &e.path, true);
      break;
    }
    left -= static_cast<std::uint64_t>(want);
  }
  sclose(in);
  return result;
}

// Writes the header, then the entries in list order. The total covers file bytes only, while the
// count covers all entries: one directory and one file of 5 bytes give total 5 and count 3 - 1 =
// 2.
int pack(STREAM* archive, const std::string& name) {
  std::vector<PackEntry> list;
  std::uint64_t total = 0;
  int result = build_list(name, &list, &total);
  if (result != QPACK_OK) return result;
  if (!put_line(archive, std::to_string(QPK_VERSION)) ||
      !put_line(archive, std::to_string(total)) || !put_line(archive, std::to_string(list.size())))
    return fail(QPACK_WRITE, "Error: failure during write to file %s", &name, false);
  for (const PackEntry& e : list) {
    if (e.type == QPK_DIR) {
      if (!put_line(archive, e.path) || !put_line(archive, "0") || !put_line(archive, "1"))
        result = fail(QPACK_WRITE, "Error: failure during write to file %s", &name, false);
    } else if (e.type == QPK_FILE) {
      // The line stays open until " packed" follows, which is why failures from here on pass true
      // to fail and start on a new line. Directories print no progress.
      std::printf("%-40s", e.path.c_str());
      if (!put_line(archive, e.path) || !put_line(archive, std::to_string(e.size)) ||
          !put_line(archive, "2"))
        result = fail(QPACK_WRITE, "Error: failure during write to file %s", &name, true);
      else if ((result = pack_file(archive, e)) == QPACK_OK)
        std::printf(" packed\n");
    } else {
      std::printf("%-40s", e.path.c_str());
      std::fflush(stdout);
      std::fprintf(stderr, "\nError: Type of %s is unknown\n", e.path.c_str());
      result = QPACK_UNKNOWN;
    }
    // The message about the cause is already out; this adds the archive's name, and no further
    // entry is written.
    if (result != QPACK_OK) {
      std::fprintf(stderr, "Error: failure packing archive %s\n", name.c_str());
      break;
    }
  }
  std::fflush(stdout);
  return result;
}

// ---- unpacking and listing ----

std::string native_path(std::string path) {
  // Archive paths may hold either separator; both become the one of the platform.
  char sep = qpack_separator();
  for (char& c : path)
    if (is_sep(c)) c = sep;
  return path;
}

// Writes the file entry E to TARGET: into a temporary file beside it that
// takes the target's name only when every byte is there.
int unpack_file(QpkReader* reader, const QpkEntry& e, const std::string& target) {
  if (target.size() > static_cast<std::size_t>(QPK_PATH_MAX))
    return fail(QPACK_OPEN_OUTPUT, "Error: failed to open output file %s", &target, true);
  al_stat_t st;
  // Without -f an existing target ends the unpacking here, before a temporary file is made.
  if (!g_force && stream_stat(target.c_str(), &st, 0) == 0)
    return fail(QPACK_EXISTS, "Error: Could not overwrite existent file %s", &target, true);
  // The temporary file is made new (never opened through a name that
  // exists, a link included) beside the target, so the rename stays on one
  // file system.
  std::string dir = path_dirname(target.c_str(), nullptr);
  std::string temp;
  STREAM* out = nullptr;
  // Mode "x" refuses a name that exists, so a leftover .qpk1234-0.tmp just moves process 1234 on
  // to .qpk1234-1.tmp. After 100 taken names it gives up.
  for (int k = 0; k < 100 && !out; ++k) {
    temp = dir + qpack_separator() + ".qpk" + std::to_string(qpack_pid()) + "-" +
           std::to_string(k) + ".tmp";
    out = sopen(temp.c_str(), "xb", 0);
  }
  if (!out) return fail(QPACK_OPEN_OUTPUT, "Error: failed to open output file %s", &target, true);
  int r = reader->copy_data(e.size, out);
  // Closing can still fail on buffered data, so its result counts. It also has to come before the
  // rename, as Windows does not normally rename an open file.
  bool closed = sclose(out) == 0;
  // A short read is blamed on the archive entry, anything else on the target. The conditions run
  // in order, so smove is reached only after a complete copy and a good close.
  int result = QPACK_OK;
  if (r == QPK_READ_SHORT)
    result = fail(QPACK_READ, "Error: failure during read from file %s", &e.path, true);
  else if (r != QPK_READ_OK || !closed || smove(temp.c_str(), target.c_str()) != 0)
    result = fail(QPACK_WRITE, "Error: failure during write to file %s", &target, true);
  // Until the rename the target itself is untouched, so a failed copy leaves only the temporary
  // file to remove.
  if (result != QPACK_OK) sremove(temp.c_str());
  return result;
}

int unpack_or_list(STREAM* archive, const std::string& name, std::uint64_t archive_size,
                   const std::string& outdir) {
  const bool unpack = g_mode == MODE_UNPACK;
  const char* verb = unpack ? "unpacking" : "reading";
  QpkReader reader(archive, archive_size);
  int version = 0;
  std::uint64_t total = 0, count = 0;
  int r = reader.read_header(&version, &total, &count);
  if (r == QPK_READ_FORMAT)
    return fail(QPACK_FORMAT, "Error: Unrecognized format of input file %s", &name, false);
  if (r != QPK_READ_OK)
    return fail(QPACK_READ, "Error: failure during read from file %s", &name, false);
  const bool selecting = *g_match || *g_skip;
  // At most one of the two is set, since qpack_main refuses -m together with -s.
  const std::string pattern = *g_match ? g_match : g_skip;
  int result = QPACK_OK;
  // The loop has no step of its own: counted grows only at entries that the header's count
  // includes.
  for (std::uint64_t counted = 0; counted < count && result == QPACK_OK;) {
    QpkEntry e;
    r = reader.read_entry(&e);
    if (r == QPK_READ_FORMAT) {
      result = fail(QPACK_FORMAT, "Error: Unrecognized format of input file %s", &name, false);
      break;
    }
    if (r != QPK_READ_OK) {
      result = fail(QPACK_READ, "Error: failure during read from file %s", &name, false);
      break;
    }
    // In version 2 the count covers every entry, otherwise files only: a directory with two files
    // counts 3 or 2. It is raised here, ahead of the branches that continue.
    if (version == 2 || e.type == QPK_FILE) ++counted;

    std::string shortened;
    bool selected = true;
    if (selecting) {
      bool match = qpk_matches(pattern, e.path, &shortened);
      // With -s the answer is turned round: entries that match are the ones left out.
      selected = *g_match ? match : !match;
    }
    // Takes listed entries as well as those the selection leaves out; only the listed ones are
    // printed.
    if (!selected || !unpack) {
      if (selected) {
        if (e.type == QPK_LINK)
          std::printf("%-40s symbolic link to %s\n", e.path.c_str(), e.target.c_str());
        else
          std::printf("%-40s\n", e.path.c_str());
      }
      // The next entry starts right behind the file's data, so the data is read and dropped even
      // for a file left out. Otherwise its content would be taken for entry lines.
      if (e.type == QPK_FILE && reader.copy_data(e.size, nullptr) != QPK_READ_OK)
        result = fail(QPACK_READ, "Error: failure during read from file %s", &name, false);
      continue;
    }

    std::printf("%-40s", e.path.c_str());
    // A link is reported and passed over without setting result, so the run goes on and can still
    // end with QPACK_OK.
    if (e.type == QPK_LINK) {
      std::fflush(stdout);
      std::fprintf(stderr, "Error: Symbolic links not supported for this platform\n");
      std::fflush(stderr);
      std::printf(" symbolic link to %s\n", e.target.c_str());
      continue;
    }
    // Nothing is written outside the output directory: the check holds for
    // the name as read and for the name that is written, after the
    // selection has shortened it.
    const std::string& written = selecting ? shortened : e.path;
    if (!qpk_safe_path(e.path) || !qpk_safe_path(written)) {
      result =
          fail(QPACK_FORMAT, "Error: Refused entry outside the output directory %s", &e.path, true);
      break;
    }
    // With "out" as directory and "a/b.txt" as entry, a backslash platform gets "out\a\b.txt".
    std::string target = native_path(outdir + qpack_separator() + written);
    // The selection may have left out the directory entry that would have created the parent, so
    // it is made here. Without a selection the earlier directory entries provide it.
    if (selecting) {
      std::string parent = path_dirname(target.c_str(), nullptr);
      if (saccess_exists(parent) != 0 && al_mkdirs(parent.c_str()) < 0) {
        result =
            sys_error(QPACK_ACCESS, "%s: Failed to create intermediate directory '%s'\n", parent);
        break;
      }
    }
    if (e.type == QPK_DIR) {
      // A directory that exists already is accepted, even without -f; the length limit applies
      // only to one that must be created.
      if (saccess_exists(target) != 0 && (target.size() > static_cast<std::size_t>(QPK_PATH_MAX) ||
                                          al_mkdirs(target.c_str()) < 0)) {
        std::printf("\n");
        result = sys_error(QPACK_ACCESS, "%s: Failed to create directory '%s'\n", target);
        break;
      }
    } else if ((result = unpack_file(&reader, e, target)) != QPACK_OK) {
      break;
    }
    std::printf(" unpacked\n");
  }
  // Names the archive after the more specific message that was printed where the failure occurred.
  if (result != QPACK_OK)
    std::fprintf(stderr, "Error: failure %s archive %s\n", verb, name.c_str());
  std::fflush(stdout);
  return result;
}

// The comparison respects case, so "a.QPK" does not pass.
bool has_qpk_extension(const std::string& name) {
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".qpk") == 0;
}

}  // namespace

// Returns the exit code of the process. The option globals are not reset, so it is meant to run
// once per process.
int qpack_main(int argc, char** argv) {
  g_program = argc > 0 && argv[0] ? argv[0] : "qpack";
  log_set_progname(g_program, LOG_KW_LOG | LOG_KW_STDERR, 2, 1);
  // Looks for -v ahead of the real parsing, so it works at any position and next to otherwise
  // invalid arguments.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-v") == 0) {
      print_version_info(version_ident_texts());
      return QPACK_OK;
    }
  }
  int first = arg_parse(argc, argv, kOptions);
  if (first < 0) return first;
  // Words left over after the options are not accepted; inputs have to come through -i.
  if (first < argc) return usage_error();

  if (g_mode == 0) g_mode = MODE_PACK;
  // The modes are single bits, so a combination such as 1 | 2 = 3 equals none of the three.
  if (g_mode != MODE_PACK && g_mode != MODE_UNPACK && g_mode != MODE_LIST) {
    std::fprintf(stderr, "Error: Conflicting arguments provided.\n");
    return usage_error();
  }
  if (g_inputs.empty() || (g_mode == MODE_PACK && !*g_output)) return usage_error();
  if (g_mode != MODE_PACK && g_inputs.size() > 1) {
    std::fprintf(stderr, "Error: more that one input file specified\n");
    return usage_error();
  }
  for (const std::string& input : g_inputs) {
    if (input.find_first_of("?*") != std::string::npos) {
      std::fprintf(stderr, "Error: wildcards are not allowed\n");
      return usage_error();
    }
    if (saccess_exists(input) != 0)
      return sys_error(QPACK_ACCESS, "%s: Could not access '%s'\n", input);
    // Stored names must be relative, so that they can be placed below any output directory. The
    // colon test also catches drive forms such as "C:x".
    if (g_mode == MODE_PACK && (is_sep(input[0]) || (input.size() > 1 && input[1] == ':'))) {
      std::fprintf(stderr, "Error: absolute paths (%s) are not allowed\n", input.c_str());
      return usage_error();
    }
  }

  std::string archive = g_mode == MODE_PACK ? g_output : g_inputs[0];
  std::string outdir;
  al_stat_t st;
  if (g_mode != MODE_PACK) {
    if (stream_stat(archive.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "Error: \"%s\" is not a file.\n", archive.c_str());
      return usage_error();
    }
  }
  if (g_mode == MODE_UNPACK) {
    if (*g_output) {
      outdir = g_output;
    } else {
      char cwd[PATH_TEXT_MAX];
      // An empty text in the buffer is the sign that the current directory could not be found.
      if (!*al_current_directory(cwd, sizeof cwd)) {
        std::fprintf(stderr, "Error: Unable to get current working directory\n");
        return QPACK_CWD;
      }
      outdir = cwd;
    }
    // The output directory must exist already; only directories below it are created.
    if (stream_stat(outdir.c_str(), &st, 0) != 0)
      return sys_error(QPACK_ACCESS, "%s: Could not access '%s'\n", outdir);
    if (!S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "Error: Could not unpack to file.\n");
      return usage_error();
    }
    while (outdir.size() > 1 && is_sep(outdir.back())) outdir.pop_back();
  }
  if (g_mode == MODE_PACK && !g_force && saccess_write(archive.c_str()) == 0) {
    std::fprintf(stderr, "File \"%s\" already exists.\n", archive.c_str());
    return QPACK_EXISTS;
  }
  if ((*g_match || *g_skip) && g_mode != MODE_UNPACK) {
    std::fprintf(stderr, "Illegal option -s or -m ignored.\n");
    return usage_error();
  }
  if (*g_match && *g_skip) {
    std::fprintf(stderr, "Options -s and -m are mutual exclusive.\n");
    return usage_error();
  }
  // Has to come before the open: mode "wb" empties an existing file, so a mistyped -o with another
  // extension is stopped here.
  if (!has_qpk_extension(archive)) {
    std::fprintf(stderr, "Error: File \"%s\" should have .qpk extension\n", archive.c_str());
    return usage_error();
  }

  STREAM* s = sopen(archive.c_str(), g_mode == MODE_PACK ? "wb" : "rb", 0);
  if (!s) {
    std::fprintf(stderr, "Could not open \"%s\"\n", archive.c_str());
    return QPACK_ACCESS;
  }
  int result;
  if (g_mode == MODE_PACK) {
    result = pack(s, archive);
    // The archive is closed in any case, but a close failure is reported only if packing went
    // well, so the first error keeps its code.
    if (sclose(s) != 0 && result == QPACK_OK)
      result = fail(QPACK_WRITE, "Error: failure during write to file %s", &archive, false);
  } else {
    std::uint64_t size =
        stream_stat(archive.c_str(), &st, 0) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    result = unpack_or_list(s, archive, size, outdir);
    sclose(s);
  }
  return result;
}
