// Platform detection and the porting set directories of the media: the
// target's system read from "uname -a" (or the local Windows version), the
// porting set disk.info names for a platform type, the platforms the media
// offer and the directory below <CdDir>\vm that holds the porting set.
#include "qap_platform.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "qap_int.h"
#include "qap_local.h"
#include "qap_remote.h"
#include "qap_sys.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qap::platform {

namespace {

// One known system. parse_uname compares name with the first word of the "uname -a" output and
// lets apply_rule pick the version pieces that rule describes; name and pieces together form the
// platform type.
struct System {
  const char* name;
  const char* rule;
};
// A rule has segments separated by colons: "word,character" with an optional ";count", or "." for
// a dot. For "AIX host 2 5" the rule "4,1:.:3,1" takes word 4, a dot and word 3, giving "AIX5.2".
// "3,1;3" takes three characters of word 3, so "5.4.0" gives "Linux5.4". Character 0, as in "1,0",
// adds nothing and leaves the bare name.
constexpr System kSystems[] = {
    {"HP-UX", "3,3"},         {"AIX", "4,1:.:3,1"}, {"OSF1", "3,1"},
    {"DYNIXptx", "4,1"},      {"SunOS", "3,1"},     {"OS400", "4,1:.:3,1"},
    {"OS390", "1,0"},         {"ReliantUNIX-N", "3,1"}, {"Linux", "3,1;3"},
    {"Windows", "1,1"},
};
// With the terminator this fills the 128 bytes that platform types and names are copied into.
constexpr std::size_t kTypeMax = 127;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// A number of a rule segment (at most 9 digits, so it cannot overflow);
// false for anything else.
bool rule_number(std::string_view text, long* value) {
  if (text.empty() || text.size() > 9) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

// An empty function means that the real system is asked. As a local static it is built on first
// use, whatever the order in which other static objects are set up.
std::function<bool(int)>& seam_at_least() {
  static std::function<bool(int)> f;
  return f;
}
// Read only while a function is set in seam_at_least.
bool g_seam_workstation = true;

}  // namespace

// An empty prefix matches every name; QapGetPlatform uses this when its prefix is null.
bool starts_nocase(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && equal_nocase(name.substr(0, prefix.size()), prefix);
}

// Words and characters count from 1, and a negative n takes the rest of the word. False means that
// the text has no such word; a character position beyond the word is still true, with an empty
// piece.
bool extract_word_part(std::string_view text, std::size_t word, std::size_t character, long n,
                       std::string* piece) {
  piece->clear();
  if (word == 0) return false;
  std::size_t start = 0;
  for (std::size_t w = 1; w < word; ++w) {
    // Each blank ends a word, so two blanks in a row enclose an empty word that is counted.
    std::size_t blank = text.find(' ', start);
    if (blank == std::string_view::npos) return false;
    start = blank + 1;
  }
  std::size_t end = text.find(' ', start);
  std::string_view w = text.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                        : end - start);
  if (character == 0 || character > w.size()) return true;
  std::string_view rest = w.substr(character - 1);
  if (n >= 0 && static_cast<std::size_t>(n) < rest.size()) rest = rest.substr(0, n);
  piece->assign(rest);
  return true;
}

// Returns false only when a segment asks for a word the text lacks. A segment that can't be parsed
// adds nothing and the next one is tried.
bool apply_rule(std::string_view text, std::string_view rule, std::string* pieces) {
  pieces->clear();
  std::size_t pos = 0;
  for (;;) {
    std::size_t colon = rule.find(':', pos);
    std::string_view seg =
        rule.substr(pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos);
    if (seg.find('.') != std::string_view::npos) {
      *pieces += '.';
    } else {
      std::size_t comma = seg.find(',');
      // The count stays -1, meaning up to the end of the word, unless the segment has a ";".
      long w = 0, c = 0, n = -1;
      if (comma != std::string_view::npos && rule_number(seg.substr(0, comma), &w)) {
        std::string_view rest = seg.substr(comma + 1);
        std::size_t semi = rest.find(';');
        bool ok = rule_number(rest.substr(0, semi), &c);
        if (ok && semi != std::string_view::npos) ok = rule_number(rest.substr(semi + 1), &n);
        if (ok && w != 0 && c != 0) {
          std::string piece;
          if (!extract_word_part(text, static_cast<std::size_t>(w), static_cast<std::size_t>(c), n,
                                 &piece))
            return false;
          *pieces += piece;
          if (pieces->size() > kTypeMax) pieces->resize(kTypeMax);
        }
      }
    }
    if (colon == std::string_view::npos) return true;
    pos = colon + 1;
  }
}

// Returns -200 when the first word is no known system. A known system whose version word is absent
// still returns 0, with *type left empty.
int parse_uname(std::string_view output, std::string* system, std::string* type) {
  type->clear();
  std::size_t nul = output.find('\0');
  if (nul != std::string_view::npos) output = output.substr(0, nul);
  std::string copy;
  copy.reserve(output.size());
  // Slashes are removed before the comparison, so that "OS/390" matches the table's "OS390".
  for (char c : output)
    if (c != '/') copy += c;
  std::size_t blank = copy.find(' ');
  if (blank == std::string::npos) return -200;
  // A view into copy, which must therefore stay unchanged while the table is searched.
  std::string_view first(copy.data(), blank);
  for (const System& s : kSystems) {
    if (first != s.name) continue;
    system->assign(s.name);
    std::string pieces;
    if (!apply_rule(copy, s.rule, &pieces)) return 0;
    *type = std::string(s.name) + pieces;
    if (type->size() > kTypeMax) type->resize(kTypeMax);
    return 0;
  }
  return -200;
}

// The first line, cut to 159 characters, fits with its terminator into the 160-byte text of
// QapDetectPlatformType.
std::string uname_text(std::string_view output) {
  std::size_t lf = output.find('\n');
  if (lf != std::string_view::npos) output = output.substr(0, lf);
  return std::string(output.substr(0, 159));
}

// Returns one list per line of the [PORTINGSET] section: the part before the first colon, split at
// commas. "a,,b:rest" gives "a" and "b". Lines without items are left out, so each list has a
// first item, which switch_type relies on.
std::vector<std::vector<std::string>> portingset_items(std::string_view contents) {
  std::vector<std::vector<std::string>> lines;
  bool in = false;
  for_each_line(contents, kLineMax, [&](std::string_view line) {
    if (!in) {
      // The heading is recognised in any case and anywhere in a line.
      std::string up(line);
      for (char& c : up) c = upper(c);
      in = up.find("[PORTINGSET]") != std::string::npos;
      return true;
    }
    // The next heading ends the walk, so a second section of the same name would not be read.
    if (!line.empty() && line[0] == '[') return false;
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) line = line.substr(0, colon);
    std::vector<std::string> items;
    std::size_t pos = 0;
    for (;;) {
      std::size_t comma = line.find(',', pos);
      std::string_view item =
          line.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
      if (!item.empty()) items.emplace_back(item);
      if (comma == std::string_view::npos) break;
      pos = comma + 1;
    }
    if (!items.empty()) lines.push_back(std::move(items));
    return true;
  });
  return lines;
}

// The first item of a line is the porting set and the others are the types it also serves. A type
// found among the others is replaced by the first; a type found nowhere is returned as it came.
std::string switch_type(std::string_view contents, std::string type) {
  for (const auto& items : portingset_items(contents)) {
    if (equal_nocase(items[0], type)) continue;
    // The walk goes on with the replaced type, so a later line can map it again: with "B,A"
    // followed by "C,B", type A ends as C.
    for (std::size_t i = 1; i < items.size(); ++i)
      if (equal_nocase(items[i], type)) {
        type = items[0];
        break;
      }
  }
  return type;
}

// Counts from 1 through the items of all lines, in file order, and only those with the prefix
// advance the count.
bool nth_platform(std::string_view contents, int n, std::string_view prefix, std::string* item) {
  if (n < 1) return false;
  int seen = 0;
  for (const auto& items : portingset_items(contents))
    for (const std::string& i : items)
      if (starts_nocase(i, prefix) && ++seen == n) {
        *item = i;
        return true;
      }
  return false;
}

// The first column is for workstations, the second for servers.
std::string windows_version_name(const std::function<bool(int minor)>& at_least, bool workstation) {
  static const char* const kNames[][2] = {{"Windows8.1", "Windows2012R2"},
                                          {"Windows8", "Windows2012"},
                                          {"Windows7", "Windows2008R2"},
                                          {"WindowsVista", "Windows2008"}};
  // The newest version must be asked first: at_least also holds for every older one, so starting
  // at 0 would end there on each system. Minor 3 selects row 0, minor 0 row 3.
  for (int minor = 3; minor >= 0; --minor)
    if (at_least(minor)) return kNames[3 - minor][workstation ? 0 : 1];
  return "Unsupported Windows version";
}

// Puts a given answer in place of the system query. Passing an empty function brings the real
// query back.
void set_version_seam(std::function<bool(int minor)> at_least, bool workstation) {
  seam_at_least() = std::move(at_least);
  g_seam_workstation = workstation;
}

std::string running_windows_version_name() {
  if (seam_at_least()) return windows_version_name(seam_at_least(), g_seam_workstation);
#ifdef _WIN32
  auto at_least = [](int minor) {
    OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof v;
    v.dwMajorVersion = 6;
    v.dwMinorVersion = static_cast<DWORD>(minor);
    v.wServicePackMajor = 0;
    // Each field compared needs its own condition in the mask, and the same fields must be named
    // again in the call.
    DWORDLONG mask = 0;
    mask = VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&v, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                              mask) != FALSE;
  };
  OSVERSIONINFOEXW w{};
  w.dwOSVersionInfoSize = sizeof w;
  w.wProductType = VER_NT_WORKSTATION;
  bool workstation = VerifyVersionInfoW(&w, VER_PRODUCT_TYPE,
                                        VerSetConditionMask(0, VER_PRODUCT_TYPE, VER_EQUAL)) != FALSE;
  return windows_version_name(at_least, workstation);
#else
  // No version is reported as reached here, so the result is the text for an unsupported version.
  return windows_version_name([](int) { return false; }, true);
#endif
}

}  // namespace qap::platform

// ---- the exported steps

using namespace qap;

namespace {

// A typed null pointer keeps pointer type in any argument list, where a bare 0 could be passed as
// an integer.
const char* const kNone = nullptr;

void trace(QapData* ctx, unsigned bits, const std::string& text) {
  QapDebug(bits, __FILE__, __LINE__, text.c_str(), ctx);
}

std::string disk_info(const QapData* ctx) { return local::join(text_of(ctx->CdDir), "disk.info"); }

// Runs "uname -a" on the target. A command that fails sets ErrorNr to -101; an answer that
// parse_uname does not know returns -1 too, but leaves both output streams in the trace.
int detect_one(std::string* system, std::string* type, std::string* text, QapData* ctx) {
  ctx->ErrorNr = 0;
  std::string out, err;
  if (remote::run(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec, text_of(ctx->User).c_str(),
                  text_of(ctx->Passwd).c_str(), "uname -a", &out, &err, 30, true, ctx) != 0) {
    ctx->ErrorNr = -101;
    return -1;
  }
  *text = platform::uname_text(out);
  if (platform::parse_uname(out, system, type) != 0) {
    trace(ctx, QAP_DBG_ACTIONS, out.substr(0, kLineMax));
    trace(ctx, QAP_DBG_ACTIONS, err.substr(0, kLineMax));
    return -1;
  }
  return 0;
}

bool holds_program(const std::filesystem::path& dir, const std::string& program) {
  // With an error code the test gives false for a path that can't be examined instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(dir / program, ec);
}

}  // namespace

namespace {
// The porting set disk.info names for TYPE (in place, 128 bytes): 0, or
// -1 (ErrorNr -700) when the media have no disk.info.
int switch_platform_type(char* type, QapData* ctx) {
  if (!ctx || !type) return -1;
  std::string contents;
  std::string path = disk_info(ctx);
  if (!read_file(path, &contents)) {
    set_error(-700, path.c_str(), ctx);
    ctx->ErrorNr = -700;
    return -1;
  }
  // At most 128 bytes are read, even if the caller's array has no terminator.
  std::string t(type, strnlen(type, 128));
  copy_to(type, 128, platform::switch_type(contents, t));
  return 0;
}
}  // namespace

// A local host is taken as Windows_NT without running a command; any other host is asked through
// detect_one. The switch to the porting set of disk.info, and with it switch_flag, applies to the
// local case. If remote detection fails, the platform fields and the text keep their values.
QAP_API int QapDetectPlatformType(int switch_flag, char* text, QapData* ctx) {
  if (!ctx) return -1;
  QAP_TRACE(ctx, "QapDetectPlatformType");
  if (QapIsLocalHost(text_of(ctx->Hostname).c_str(), ctx) == 1) {
    copy_to(ctx->PlatformType, "Windows_NT");
    copy_to(ctx->PlatformTypeDetected, "Windows_NT");
    copy_to(ctx->PlatformDetected, "Windows");
    if (text) copy_to(text, 160, platform::running_windows_version_name());
    QapLogfileWrite(QAP_INFO, 0, ctx, "Detected Platformtype:", text_of(ctx->PlatformType).c_str(),
                    kNone);
    // PlatformType alone is switched; PlatformTypeDetected keeps what was detected. If the switch
    // fails, OSType has not been set yet.
    if (ctx->Maintenance != 3 && switch_flag &&
        switch_platform_type(ctx->PlatformType, ctx) != 0)
      return -1;
    ctx->OSType = 1;
    return 0;
  }
  std::string system, type, out;
  if (detect_one(&system, &type, &out, ctx) != 0) return fail(ctx, -200, kNone);
  if (text) copy_to(text, 160, out);
  QapLogfileWrite(QAP_INFO, 0, ctx, "Detected Platform:", system.c_str(), kNone);
  QapLogfileWrite(QAP_INFO, 0, ctx, "Detected Platformtype:", type.c_str(), kNone);
  copy_to(ctx->PlatformDetected, system);
  copy_to(ctx->PlatformTypeDetected, type);
  copy_to(ctx->PlatformType, type);
  ctx->OSType = 3;
  return 0;
}

// Callers count n up from 1 until the result is 0. A readable disk.info decides alone: when it has
// no nth match, the directories are not consulted.
QAP_API int QapGetPlatform(int n, const char* prefix, char* name, QapData* ctx) {
  if (!ctx) return 0;
  std::string p = prefix ? prefix : "";
  std::string contents;
  if (read_file(disk_info(ctx), &contents)) {
    std::string item;
    if (!platform::nth_platform(contents, n, p, &item)) return 0;
    if (name) copy_to(name, 128, item);
    return 1;
  }
  // Without disk.info the porting set directories themselves are counted.
  std::filesystem::path dir = local::native_path(text_of(ctx->PortingSetDir));
  std::error_code ec;
  if (text_of(ctx->PortingSetDir).empty() || !std::filesystem::is_directory(dir, ec)) return 0;
  std::filesystem::directory_iterator it(dir, ec), end;
  if (ec) {
    std::printf("Invalid File Handle. Get Last Error reports %d\n", ec.value());
    return 0;
  }
  int seen = 0;
  // The numbering follows the order in which the file system lists the entries, which is not
  // defined to be sorted.
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::string entry = it->path().filename().string();
    // A separate error code, so that a failed test of one entry does not overwrite the ec that the
    // loop checks.
    std::error_code e2;
    if (entry.empty() || entry[0] == '.' || !it->is_directory(e2)) continue;
    if (platform::starts_nocase(entry, p) && ++seen == n) {
      if (name) copy_to(name, 128, entry);
      return 1;
    }
  }
  return 0;
}

// Looks for the directory that holds the shell program, first in the one named after the platform
// type, then in vm itself, then in each directory below it. An unreadable vm is reported as -707;
// when the program is in none of them, the result is a plain -1.
QAP_API int QapGetCdVmPortDir(char* dir, QapData* ctx) {
  if (!ctx) return -1;
  // QapDetectPlatformType sets OSType 3 for a remote target; it decides both the program name and
  // the directory tried first.
  bool unix_target = ctx->OSType == 3;
  std::string program = unix_target ? "qorshell6.2" : "ntqorshell.exe";
  std::string platform_dir = unix_target ? text_of(ctx->PlatformType) : "Windows_NT";
  std::filesystem::path vm = std::filesystem::path(local::native_path(text_of(ctx->CdDir))) / "vm";
  // The caller's buffer must hold 500 bytes; null is accepted when only the result code matters.
  auto found = [&](const std::filesystem::path& p) {
    if (dir) copy_to(dir, 500, p.string());
    return 0;
  };
  std::error_code ec;
  // A type that is no single directory name is never looked up as one.
  bool plain = !platform_dir.empty() && platform_dir != "." && platform_dir != ".." &&
               platform_dir.find_first_of("/\\:") == std::string::npos;
  if (plain && std::filesystem::is_directory(vm / platform_dir, ec) &&
      holds_program(vm / platform_dir, program))
    return found(vm / platform_dir);
  local::serve();
  if (holds_program(vm, program)) return found(vm);
  local::serve();
  std::filesystem::directory_iterator it(vm, ec), end;
  if (ec) {
    std::string pattern = local::join(text_of(ctx->CdDir), "vm") + sys::kSep + "*";
    return fail(ctx, -707, pattern.c_str());
  }
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::error_code e2;
    if (it->is_directory(e2) && holds_program(it->path(), program)) return found(it->path());
  }
  return -1;
}
