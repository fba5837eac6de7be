// Platform detection: the system name and platform type read from a
// target's "uname -a" through the table of known systems and its rule
// language, the porting set section of the media's disk.info, and the
// Windows version name of the local computer. Pure functions over texts,
// so that they are tested and fuzzed natively.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qap::platform {

// Word W (from 1; words are separated by single blanks) of TEXT from its
// character C (from 1), at most N characters (N < 0: to the word's end).
// False when TEXT has no word W; a start beyond the word's end gives an
// empty piece.
bool extract_word_part(std::string_view text, std::size_t word, std::size_t character, long n,
                       std::string* piece);
// Applies RULE (segments separated by ":"; "." adds "."; "w,c" and "w,c;n"
// add a part of a word; w or c 0 add nothing) to TEXT. False when a
// segment asks for a word TEXT does not have.
bool apply_rule(std::string_view text, std::string_view rule, std::string* pieces);
// "uname -a" OUTPUT (up to its first NUL) to the system name and the
// platform type (cut to 127 bytes): 0, or -200 when the output has no blank
// or its first word, every "/" removed, is no known system. A rule asking
// for a missing word gives 0 with an empty type.
int parse_uname(std::string_view output, std::string* system, std::string* type);
// The first 159 bytes of OUTPUT, cut at its first line feed.
std::string uname_text(std::string_view output);

// The items of each line of disk.info's porting set section: the section
// starts after the first line holding "[PORTINGSET]" (in any case) and
// ends before the next line starting with "["; each line (cut at 1023
// bytes) is cut at its first ":" and split at commas, empty items left
// out. Lines without items are left out.
std::vector<std::vector<std::string>> portingset_items(std::string_view contents);
// The porting set for TYPE: the first item of a line where another item
// equals TYPE (any case), the first item itself differing; later lines
// see the new value.
std::string switch_type(std::string_view contents, std::string type);
// The N-th item (from 1, names and aliases alike, file order) starting with
// PREFIX (any case); false when there is none.
bool nth_platform(std::string_view contents, int n, std::string_view prefix, std::string* item);
// True when NAME starts with PREFIX without regard to case.
bool starts_nocase(std::string_view name, std::string_view prefix);

// The Windows version name: AT_LEAST(minor) answers whether the system is
// at least version 6.minor with service pack 0.
std::string windows_version_name(const std::function<bool(int minor)>& at_least, bool workstation);
// Seam for the tests: the answers the version test gives (null: the
// system's own).
void set_version_seam(std::function<bool(int minor)> at_least, bool workstation);
// The name for the running system (or the seam's answers).
std::string running_windows_version_name();

}  // namespace qap::platform
