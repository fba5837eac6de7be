// Names, splits and file readers of the import steps and the runtime
// installation tree (see qap_import.h).
#include "qap_import.h"

#include <cctype>
#include <climits>

namespace qap::imp {

namespace {

// The contents up to their first zero byte, which ends a C reader's text.
std::string_view c_text(std::string_view contents) {
  // Every reader built on lines() gets its end of text from this one place, so "ready", a zero
  // byte and further bytes are read as plain "ready".
  std::size_t nul = contents.find('\0');
  return nul == std::string_view::npos ? contents : contents.substr(0, nul);
}

// Calls FN with each line of CONTENTS (without "\n" and a "\r" before it)
// until it returns false.
template <typename Fn>
void lines(std::string_view contents, Fn&& fn) {
  std::string_view text = c_text(contents);
  std::size_t pos = 0;
  // A final "\n" moves pos to the size and ends the loop, so "a\n" gives one line and not a second
  // empty one; empty lines in between are still handed to FN.
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!fn(line)) return;
    pos = end + 1;
  }
}

std::string_view trim_end(std::string_view line) {
  while (!line.empty() &&
         (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\n'))
    line.remove_suffix(1);
  return line;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  // substr clamps its length to the text, so a text shorter than PREFIX compares unequal instead
  // of being read past its end.
  return text.substr(0, prefix.size()) == prefix;
}

bool ends_with_nocase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  std::string_view tail = text.substr(text.size() - suffix.size());
  // Only the text is lowered, so SUFFIX has to be given in lower case. The cast matters because
  // tolower is undefined for the negative values that bytes above 0x7f can have as plain char.
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != suffix[i]) return false;
  return true;
}

void replace_first(std::string& text, std::string_view what, std::string_view with) {
  std::size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
}

// A part of a path that names the parent directory: "..", and on Windows
// also "...", ".. " and the like, whose trailing dots and blanks the file
// system drops.
bool climbs(std::string_view part) {
  std::size_t dots = 0;
  for (char c : part) {
    if (c == '.')
      ++dots;
    else if (c != ' ')
      return false;
  }
  // Blanks are passed over wherever they stand, so ". ." climbs as well as ".. "; a single "."
  // counts 1 and an empty part 0, and both are let through.
  return dots >= 2;
}

}  // namespace

const std::vector<std::string>& tools_objects() {
  // Built on the first call and kept until the program ends, so the reference handed out stays
  // valid for callers that iterate over it.
  static const std::vector<std::string> names = {"oiex1287",    "ostpmess",  "odllvrchandl",
                                                 "odllinstall", "odlltable", "odllfilehand"};
  return names;
}

std::string tools_object_dir(std::string_view name) {
  if (name.size() < 4) return {};
  std::string dir(1, name[0]);
  dir += "tt";
  dir += name.substr(1, 3);
  return dir;
}

std::string tools_companion(std::string_view name) {
  // substr(1) of an empty name would throw std::out_of_range; a name of one character is still
  // fine and gives "p0".
  if (name.empty()) return {};
  std::string out = "p";
  out += name.substr(1);
  out += '0';
  return out;
}

std::string tools_version(std::string_view value) {
  // Without a "/" find gives npos and the whole value is kept. "7.1 a/x" is cut to "7.1 a" and
  // then becomes "7.1_a".
  std::string out(value.substr(0, value.find('/')));
  for (char& c : out)
    if (c == ' ') c = '_';
  return out;
}

LtsName split_lts_name(std::string_view name) {
  LtsName out;
  std::size_t us = name.find('_');
  if (us == std::string_view::npos) {
    if (ends_with_nocase(name, ".xml")) name.remove_suffix(4);
    out.lang = std::string(name.substr(0, 5));
    return out;
  }
  out.lang = std::string(name.substr(0, us < 5 ? us : 5));
  std::string_view rest = name.substr(us + 1);
  // The extension has to go before the cut to 12 characters, or a piece of it could stay in the
  // VRC: "en_ABCDEFGHIJ_.xml" gives "ABCDEFGHIJ", while cutting first would leave "ABCDEFGHIJ_.".
  if (ends_with_nocase(rest, ".xml")) rest.remove_suffix(4);
  rest = rest.substr(0, 12);
  while (!rest.empty() && rest.back() == '_') rest.remove_suffix(1);
  out.vrc = std::string(rest);
  return out;
}

bool tools_dir_from_pacc_file(std::string_view contents, std::string_view qor_path,
                              std::string* dir) {
  bool found = false;
  lines(contents, [&](std::string_view line) {
    line = trim_end(line);
    if (!starts_with(line, "ott:")) return true;
    std::string_view rest = line.substr(4);
    std::size_t pos = 0;
    // pos may equal the size, which is the empty element after a final ":". Once end is the size,
    // pos becomes size + 1 and the loop is over.
    while (pos <= rest.size()) {
      std::size_t end = rest.find(':', pos);
      if (end == std::string_view::npos) end = rest.size();
      // "C:" at the start of an element is a drive letter, not a separator.
      if (end - pos == 1 && end < rest.size() &&
          std::isalpha(static_cast<unsigned char>(rest[pos]))) {
        // In "C:\tools:D:\x" end first lands on index 1; searching on behind it finds index 8, so
        // the element is "C:\tools".
        end = rest.find(':', end + 1);
        if (end == std::string_view::npos) end = rest.size();
      }
      std::string_view element = rest.substr(pos, end - pos);
      if (!element.empty() && element.find("SCM") == std::string_view::npos &&
          element.find("DYN_PATH_ELEMS") == std::string_view::npos) {
        std::string out(element);
        // The closing brace keeps the two names apart: "${QOR}" does not match inside "${QOR_LL}",
        // so this replacement leaves the other for the next line.
        replace_first(out, "${QOR}", qor_path);
        replace_first(out, "${QOR_LL}", qor_path);
        *dir = std::move(out);
        found = true;
        return false;
      }
      pos = end + 1;
    }
    // This line had no usable element, so the search goes on with the next "ott:" line.
    return true;
  });
  return found;
}

bool user_pacc(std::string_view contents, std::string* pacc) {
  bool found = false;
  lines(contents, [&](std::string_view line) {
    line = trim_end(line);
    if (!starts_with(line, "pacc:")) return true;
    *pacc = std::string(line.substr(5));
    found = true;
    return false;
  });
  return found;
}

std::string set_unix_user(std::string_view contents, std::string_view user) {
  // Zero bytes stay: the file is copied whole, only the matching lines
  // change.
  std::string out;
  out.reserve(contents.size() + user.size());
  std::size_t pos = 0;
  while (pos < contents.size()) {
    std::size_t end = contents.find('\n', pos);
    // next lies behind the line feed, so LINE carries its own line end and unmatched lines are
    // copied byte for byte, "\r\n" included. A replaced line ends in a bare "\n", even when it was
    // the last one and had none.
    std::size_t next = end == std::string_view::npos ? contents.size() : end + 1;
    std::string_view line = contents.substr(pos, next - pos);
    if (line.find("unixuser:") != std::string_view::npos) {
      out += "unixuser:";
      out += user;
      out += '\n';
    } else {
      out += line;
    }
    pos = next;
  }
  return out;
}

std::string short_user_name(std::string_view user) {
  // A name of exactly 8 characters needs no short form; "longusername" gives "longuse~", which is
  // 8 characters again.
  if (user.size() <= 8) return {};
  std::string out(user.substr(0, 7));
  out += '~';
  return out;
}

Release release_of_version(std::string_view text) {
  text = c_text(text);
  // The order decides: a text holding both numbers counts as "6.1". Note that a text with "7.1"
  // yields the release "6.2", not "7.1".
  if (text.find("6.1") != std::string_view::npos) return {"6.1", 1, 1};
  if (text.find("7.1") != std::string_view::npos) return {"6.2", 1, 2};
  return {"6.2", 0, kKeep};
}

std::string shell_version(std::string_view contents) {
  std::string version;
  lines(contents, [&](std::string_view line) {
    if (starts_with(line, "Product version") || starts_with(line, "Porting set") ||
        starts_with(line, "Portingset") || starts_with(line, "Product ver")) {
      // A matching line with neither number leaves VERSION as an earlier line set it, since the
      // scan runs on to the end and only a number overwrites it.
      if (line.find("6.1") != std::string_view::npos)
        version = "6.1";
      else if (line.find("7.1") != std::string_view::npos)
        version = "7.1";
    }
    return true;
  });
  return version;
}

std::string first_line(std::string_view contents, std::size_t max) {
  std::string_view first;
  lines(contents, [&](std::string_view line) {
    first = line;
    return false;
  });
  // The cut comes before the trimming, so blanks that the cut exposes at the end are dropped too.
  // Without any line FIRST is still an empty view and the result is empty.
  first = trim_end(first.substr(0, max));
  return std::string(first);
}

int iex1287_state(std::string_view contents) {
  std::string line = first_line(contents, 64);
  if (starts_with(line, "ready")) return 0;
  if (starts_with(line, "restart")) return 3;
  return -1;
}

int iex1288_state(std::string_view contents) {
  // An empty file counts as ready here, the opposite of iex1287_state, where it gives -1.
  return starts_with(first_line(contents, 64), "notready") ? -1 : 0;
}

bool leading_decimal(std::string_view contents, int* value) {
  std::string_view text = c_text(contents);
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10 + (text[i] - '0');
    // One past INT_MAX is let through because "-2147483648" needs it; the same digits without the
    // sign are refused by the range test after the loop. Leaving early also keeps a long run of
    // digits from overflowing v.
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT_MAX || v < INT_MIN) return false;
  *value = static_cast<int>(v);
  return true;
}

SolutionParts split_solution_name(std::string_view name) {
  SolutionParts out;
  std::size_t pos = 0;
  for (int k = 0; k < 3 && pos <= name.size(); ++k) {
    std::size_t end = name.find_first_of("_ ", pos);
    if (end == std::string_view::npos) end = name.size();
    // "ABCDE_F G" gives "ABCD", "F" and "G". With a trailing separator pos equals the size, where
    // substr still returns an empty part instead of throwing.
    out.part[k] = std::string(name.substr(pos, end - pos < 4 ? end - pos : 4));
    pos = end + 1;
  }
  return out;
}

bool pmc_name_ok(std::string_view name) {
  if (name.empty() || name.size() > 50) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  std::size_t start = 0;
  // The index runs one past the last character so that the last part, which no separator follows,
  // is checked too: in "a/.." the ".." is tested at i = 4.
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size()) {
      unsigned char c = static_cast<unsigned char>(name[i]);
      if (c < 0x20 || c == 0x7f || c == ':') return false;
      if (c != '/' && c != '\\') continue;
    }
    if (climbs(name.substr(start, i - start))) return false;
    start = i + 1;
  }
  return true;
}

int object_config_kind(std::string_view qor_rel, int prereger, int tolm_version) {
  // The release "6.1" wins over PREREGER. A TOLM_VERSION outside 1 to 3 is passed on unchanged and
  // then gets an empty list from object_config_files.
  if (qor_rel == "6.1") return 1;
  if (prereger == 1) return 2;
  return tolm_version == -1 ? 3 : tolm_version;
}

std::vector<ConfigFile> object_config_files(int kind) {
  if (kind < 1 || kind > 3) return {};
  const char* base = kind == 1 ? "vm/Tolm4/" : kind == 2 ? "vm/Tolm5/" : "vm/";
  std::vector<ConfigFile> out;
  for (const char* name : {"oiexqap", "odllinstall", "opmcdllinst"}) {
    std::string_view n(name);
    // Only kind 3 includes opmcdllinst, so kinds 1 and 2 give two files and kind 3 gives three.
    if (kind != 3 && n == "opmcdllinst") continue;
    out.push_back({std::string(base) + name, "ott" + std::string(n.substr(1, 3)), name});
  }
  return out;
}

std::vector<VmLibFile> vm_lib_files(std::string_view qor_rel) {
  const std::string rel(qor_rel);
  return {{"xcs_c" + rel, "lib", "xcs_c" + rel, 0},
          {"xcs_locale" + rel, "lib", "xcs_locale" + rel, 0},
          {"ipc_info.nt", "lib", "ipc_info", 1},
          {"ipc_info.unix", "lib", "ipc_info", 2},
          {"fd" + rel + ".Install", "lib", "fd" + rel + ".Install", 0},
          {"ISO-8859-1", "lib/locale", "ISO-8859-1", 0},
          {"ISO88591.N2U", "lib/unicode", "ISO88591.N2U", 0},
          {"ISO88591.U2N", "lib/unicode", "ISO88591.U2N", 0},
          {"utolm", "lib/user", "", 0}};
}

bool is_vm_lib_file(std::string_view name, std::string_view qor_rel) {
  // The names on the media are compared, so "ipc_info.nt" is found but the server name "ipc_info"
  // is not.
  for (const VmLibFile& f : vm_lib_files(qor_rel))
    if (f.name == name) return true;
  return false;
}

std::string tools_version_of_dir(std::string_view dir, bool remote) {
  const char sep = remote ? '/' : '\\', other = remote ? '\\' : '/';
  std::string d(dir);
  for (char& c : d)
    if (c == other) c = sep;
  while (!d.empty() && (d.back() == sep || d.back() == '\n' || d.back() == '\r')) d.pop_back();
  std::size_t s = d.rfind(sep);
  std::string last = s == std::string::npos ? d : d.substr(s + 1);
  // A last part of two characters or fewer has nothing behind its prefix and gives an empty
  // version.
  return last.size() > 2 ? last.substr(2) : std::string();
}

bool pacc_name_ok(std::string_view pacc) {
  if (pacc.empty() || pacc.find("..") != std::string_view::npos) return false;
  for (char c : pacc)
    if (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\' || c == ':') return false;
  return true;
}

std::string help_file_vrc(std::string_view name) {
  if (ends_with_nocase(name, ".chm")) name.remove_suffix(4);
  name = name.substr(0, 12);
  while (!name.empty() && name.back() == '_') name.remove_suffix(1);
  return std::string(name);
}

bool pvrc_line_hit(std::string_view line, std::string_view vrc) {
  std::string l(line.substr(0, 13));
  while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
  for (char& c : l)
    if (c == ' ') c = '_';
  // An empty VRC would be a prefix of any line, so it never hits. Only the beginning is compared:
  // "AB" also hits the line "AB 100", which reads "AB_100" here.
  return !vrc.empty() && starts_with(l, vrc);
}

}  // namespace qap::imp
