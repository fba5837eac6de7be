// The texts of the server actions: the result file the server shell
// writes, the environment prefix from the target's qor_vars, the sections
// of the media's disk.info, the package combination lists, the choice of
// the shell program and the command lines for both kinds of target. Pure
// functions over texts, so that they are tested and fuzzed natively.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "qap.h"

namespace qap::action {

// Longest line of the files read here; the rest of a longer line is
// dropped, never taken as a line of its own.
constexpr std::size_t kLineMax = 1023;
// The environment prefix stays below this many bytes.
constexpr std::size_t kPrefixCap = 5117;
// The byte between the arguments of an action.
constexpr char kArgSep = '\x01';

// Reads FILE in lines of at most kLineMax bytes (the line feed cut, the
// rest of an overlong line dropped); FN(line, ended) gets each line and
// whether a line feed ended it, and stops the reading by returning false.
void read_lines(std::FILE* file, const std::function<bool(std::string_view, bool)>& fn);

// ---- Rexec.err

// A line is a message number only when it is one decimal integer (an
// optional "-" and digits, nothing else) in the range of a 32-bit int and
// not 0; "12 files", "+5", "-0" and "99999999999" are texts.
bool parse_number(std::string_view line, int* value);

// The state of reading a result file line by line.
class ErrReader {
 public:
  // Called with each earlier text a later one replaces.
  explicit ErrReader(std::function<void(const std::string&)> replaced = nullptr)
      : replaced_(std::move(replaced)) {}
  // One line without its line feed (a CR before it is cut too). False
  // once the marker "QAP_OK" was read: the reading ends there.
  bool line(std::string_view text);
  bool have_number() const { return have_number_; }
  int number() const { return number_; }
  bool have_text() const { return have_text_; }
  const std::string& text() const { return text_; }
  bool ok() const { return ok_; }

 private:
  std::function<void(const std::string&)> replaced_;
  bool have_number_ = false, have_text_ = false, ok_ = false;
  int number_ = 0;
  std::string text_;
};

// Reads a whole result file's contents (a last line without a line feed is
// ignored) into READER.
void read_err(std::string_view contents, ErrReader* reader);

// ---- qor_vars

// Builds the environment prefix of a Unix target from the lines of its
// qor_vars file, every "${QOR}" replaced by the environment's base path.
// The cap counts the prefix as it goes on the command line, after the
// replacement: a line that would make it kPrefixCap bytes or longer is
// left out, so that a line full of "${QOR}" cannot grow the command
// beyond it.
class PrefixBuilder {
 public:
  explicit PrefixBuilder(std::string_view qor_path) : qor_path_(qor_path) {}
  void line(std::string_view text);
  const std::string& finish() const { return prefix_; }

 private:
  std::string qor_path_;
  std::string prefix_;
};
std::string build_prefix(std::string_view contents, std::string_view qor_path);

// ---- disk.info

// The lines of section HEADER ("[PORTINGSET]"): the header is a line that
// equals it without regard to case (blanks and a CR around it aside); the
// section runs to the next line holding "[" or to an empty line. Lines are
// cut at kLineMax and lose a trailing CR.
std::vector<std::string> section_lines(std::string_view contents, std::string_view header);
// The entries of the porting set (the text after the first ":" of each line
// that has one) and of the application files (whole lines).
std::vector<std::string> portingset_entries(std::string_view contents);
std::vector<std::string> applfiles_entries(std::string_view contents);
// The global archive's name: in "[PORTINGSET]" the first line holding
// "Global.qpk" and a ":", cut at "=", the text after the first ":". False
// when there is none.
bool global_archive_name(std::string_view contents, std::string* name);
// The archive (before "=") and the target directory (after it) of an
// entry; the target is empty when the entry has no "=".
void split_entry(std::string_view entry, std::string* archive, std::string* target);

// ---- package combination lists

// A line of pacclist: columns 1 to 8 the package combination (trailing
// blanks cut), 30 columns from the tenth its description (trailing line
// feeds and blanks cut); a short line gives what it holds.
void parse_pacc_line(std::string_view line, std::string* comb, std::string* desc);
// A line of comppacclist: the company before the first ":", the package
// combination after it (trailing line feeds and blanks cut); without ":"
// the whole line is the company.
void parse_comppacc_line(std::string_view line, std::string* company, std::string* comb);

// ---- the shell's program and command line

// The program of a Unix target: qorshell<QorRel>, else qorshell_inst<QorRel>;
// with QorRel empty the first present of qorshell6.2, qorshell_inst6.2,
// qorshell6.1, else qorshell_inst6.1. PRESENT answers for a name in the bin
// directory.
std::string unix_program(std::string_view qor_rel, const std::function<bool(const char*)>& present);
// The program of the local Windows target: ntqorshell.exe, else
// qorshell_inst.exe.
std::string windows_program(const std::function<bool(const char*)>& present);

// What the shell is told beside the action.
struct Command {
  std::string base;     // the action's base directory
  std::string program;  // the program's name in <base>/bin
  std::vector<std::string> params;  // shell parameters, each one argument
  std::string extra_params;  // QAP_QORSHELLPARAMS: the operator's own words
  std::string action;
  std::string args;  // the argument list, joined by kArgSep
  std::string out_path, err_path;
  char sep = '\\';  // between the base, bin and the program (Windows)
};
// The shell parameters: "-set QAP_DEBUG=1 -keeplog" under DEBUG, then
// "-set PACKAGE_COMB=<comb>" for a package combination.
std::vector<std::string> shell_params(bool debug, std::string_view package_comb);
// The Windows command line: every part an argument by the Windows rules.
std::string windows_command(const Command& c);
// The Unix command: PREFIX (its own shell text, ending in a blank or
// empty) and every part a shell word standing for itself.
std::string unix_command(std::string_view prefix, const Command& c);

// The argument list of ARGS joined by kArgSep.
std::string join_args(const std::vector<std::string>& args);

// The argument lists of the actions, from the context.
std::string init_environment_args(const QapData& ctx);
std::string init_asm_args(const QapData& ctx, std::string_view encoded_passwd);
std::string unpack_files_args(const QapData& ctx, std::string_view target_dir,
                              std::string_view archive);
int unpack_flags(const QapData& ctx);

}  // namespace qap::action
