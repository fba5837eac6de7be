// Internals of the application import, the solution transfer and the
// runtime installation tree: the names, splits and small file readers the
// steps use, as pure functions over texts so that they are tested and
// fuzzed natively. Every reader takes a file's whole contents; a line ends
// at "\n" (a "\r" before it is dropped) and, as the C readers of these
// files did, at a zero byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qap::imp {

// ---- tools objects

// The six tools objects of the media, in the order they are sent.
const std::vector<std::string>& tools_objects();
// The directory below tools/tt<version> of a tools object or companion:
// its first character, "tt" and its next three characters ("oiex1287"
// gives "ottiex", "piex12870" gives "pttiex"). Empty for a name shorter
// than four characters.
std::string tools_object_dir(std::string_view name);
// The companion of a tools object: "p" instead of its first character and
// "0" appended ("oiex1287" gives "piex12870"). Empty for an empty name.
std::string tools_companion(std::string_view name);
// The tools version of a "*toolsvrc" value: cut at the first "/", blanks
// become underscores.
std::string tools_version(std::string_view value);

// ---- language texts

struct LtsName {
  std::string lang;  // before the first "_", at most 5 characters
  std::string vrc;   // after it, without ".xml" and trailing "_", at most 12
};
// A language-text file name taken apart. A name without "_" is all
// language code (without ".xml") and has no VRC, so it is never sent.
LtsName split_lts_name(std::string_view name);

// ---- package combination and user files

// The tools directory of a package combination file: the first "ott:"
// line that yields one, split at ":" (a single letter followed by ":" at
// the start of an element is a drive letter and stays with it), the first
// non-empty element without "SCM" and "DYN_PATH_ELEMS", in which the
// first "${QOR}" and then the first "${QOR_LL}" become QOR_PATH. False
// when no line yields one.
bool tools_dir_from_pacc_file(std::string_view contents, std::string_view qor_path,
                              std::string* dir);
// The package combination of a user file: the text after "pacc:" of the
// first line that starts with it, the line without trailing line ends and
// blanks. False when there is none.
bool user_pacc(std::string_view contents, std::string* pacc);
// The user file with every line that contains "unixuser:" replaced by
// "unixuser:<USER>\n"; whole lines, however long, so that none is split.
std::string set_unix_user(std::string_view contents, std::string_view user);
// The short name of a user longer than 8 characters (first 7 and "~"),
// else empty.
std::string short_user_name(std::string_view user);

// ---- version texts and markers

// The context values a porting set or shell version text sets.
struct Release {
  std::string qor_rel;        // "6.1" or "6.2"
  int prereger_portingset;    // 1 or 0
  int tolm_version;           // 1, 2, or KEEP (left as it was)
};
constexpr int kKeep = -2;
Release release_of_version(std::string_view text);
// The version text of a shell's "-v" answer: "6.1" or "7.1" from the last
// line that starts with "Product version", "Porting set", "Portingset" or
// "Product ver" and holds one of them; empty without such a line.
std::string shell_version(std::string_view contents);

// The first line of a file without its line end and trailing blanks, at
// most MAX characters.
std::string first_line(std::string_view contents, std::size_t max);
// The readiness marker of tools generation 3: 0 "ready", 3 "restart", -1
// anything else (no line at all too).
int iex1287_state(std::string_view contents);
// The marker of older generations: -1 while its first line starts with
// "notready", else 0.
int iex1288_state(std::string_view contents);
// The decimal value at the start of the first line (blanks and a sign
// allowed before the digits, no digits 0). False when it does not fit an
// int.
bool leading_decimal(std::string_view contents, int* value);

// ---- solutions

struct SolutionParts {
  std::string part[3];
};
// A solution name split at underscores and blanks into three parts of at
// most 4 characters; missing parts empty, anything after the third part's
// separator dropped.
SolutionParts split_solution_name(std::string_view name);
// Whether a line of the server's scan list may name a file to send: a
// relative name of at most 50 characters (51 with its line feed), no ".."
// part (nor one of only dots and blanks that Windows reads as ".."), no
// drive letter or other ":", no leading separator (so no UNC
// name), no control character, not empty.
bool pmc_name_ok(std::string_view name);

// ---- object configuration files

// The kind of object configuration files for a release: 1 for "6.1",
// else 2 with PREREGER 1, else TOLM_VERSION (3 when it is -1).
int object_config_kind(std::string_view qor_rel, int prereger, int tolm_version);
struct ConfigFile {
  std::string source;      // below the source directory, "/"-separated
  std::string server_dir;  // below the server directory: ottiex, ottdll or ottpmc
  std::string name;
};
// The files of KIND in the order they are sent; empty for a kind other
// than 1 to 3.
std::vector<ConfigFile> object_config_files(int kind);

// ---- the runtime installation tree

// One library file of the media's vm directory.
struct VmLibFile {
  std::string name;        // on the media, QorRel filled in
  std::string server_dir;  // below <QorPath>/lib/install/vm
  std::string server_name;
  int target;              // 0 every target, 1 Windows only, 2 other targets only
};
// The nine library files for the release QOR_REL, in the order they are
// sent ("utolm"'s server name is left to the step: "u" and the user).
std::vector<VmLibFile> vm_lib_files(std::string_view qor_rel);
// True when NAME is one of those nine (left out of the bin directory).
bool is_vm_lib_file(std::string_view name, std::string_view qor_rel);
// The tools version of a tools directory ("/x/tools/tt7.1_a/" gives
// "7.1_a"): after turning "\" into "/" (REMOTE) or "/" into "\", its
// trailing separators and line ends dropped, the text after the last
// separator without its first two characters.
std::string tools_version_of_dir(std::string_view dir, bool remote);
// A package combination from a user file that may name a file: not empty,
// no separator, ":" , ".." or control character.
bool pacc_name_ok(std::string_view pacc);
// The VRC a help file is checked with: its name without ".chm", at most
// 12 characters, trailing underscores dropped.
std::string help_file_vrc(std::string_view name);
// Whether a line of the server's VRC list names VRC: the line (cut to 13
// characters, blanks as underscores) starts with it.
bool pvrc_line_hit(std::string_view line, std::string_view vrc);

}  // namespace qap::imp
