// The texts of the server actions (see qap_action.h).
#include "qap_action.h"

#include <cstring>

#include "qap_cmd.h"
#include "qap_int.h"

namespace qap::action {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A zero byte at the end stays: strchr also finds the terminator of CHARS, so without the last
// test a trailing '\0' would count as one of the characters to cut.
std::string_view trim_right(std::string_view s, const char* chars) {
  while (!s.empty() && std::strchr(chars, s.back()) && s.back() != '\0') s.remove_suffix(1);
  return s;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Calls FN(line, ended) for each line of CONTENTS, cut at kLineMax.
template <typename Fn>
void each_line(std::string_view contents, Fn&& fn) {
  // "a\nb" gives ("a", true) and ("b", false); "a\n" gives ("a", true) alone, and empty contents
  // give no call.
  std::size_t pos = 0;
  while (pos < contents.size()) {
    std::size_t end = contents.find('\n', pos);
    bool ended = end != std::string_view::npos;
    if (!ended) end = contents.size();
    std::string_view line = contents.substr(pos, end - pos);
    if (line.size() > kLineMax) line = line.substr(0, kLineMax);
    if (!fn(line, ended)) return;
    pos = end + 1;
  }
}

std::string num(int v) { return std::to_string(v); }

}  // namespace

// LINE and OVERLONG carry a line across the 4096-byte blocks, so where a block happens to end has
// no effect on the lines FN sees. They match what each_line gives for the same bytes.
void read_lines(std::FILE* file, const std::function<bool(std::string_view, bool)>& fn) {
  std::string line;
  bool overlong = false;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) {
    std::size_t pos = 0;
    while (pos < n) {
      const char* lf = static_cast<const char*>(std::memchr(buf + pos, '\n', n - pos));
      std::size_t end = lf ? static_cast<std::size_t>(lf - buf) : n;
      if (!overlong) {
        // Cannot wrap below zero, because LINE never grows beyond kLineMax.
        std::size_t room = kLineMax - line.size();
        std::size_t take = end - pos < room ? end - pos : room;
        line.append(buf + pos, take);
        // Set only when bytes were really left over: a line of exactly 1023 bytes is whole, while
        // a 1024th byte, even one that comes with the next block, marks it and is dropped.
        if (line.size() == kLineMax && end - pos > take) overlong = true;
      }
      // The line goes on in the next block, so LINE and OVERLONG must not be cleared on this path.
      if (!lf) break;
      if (!fn(line, true)) return;
      line.clear();
      overlong = false;
      pos = end + 1;
    }
  }
  if (!line.empty() || overlong) fn(line, false);
}

// ---- Rexec.err

bool parse_number(std::string_view line, int* value) {
  int32_t v = 0;
  // *VALUE is written only on success, so a refused line leaves the caller's number alone.
  if (!parse_decimal(line, false, &v) || v == 0) return false;
  *value = v;
  return true;
}

// Sorts each line into marker, number or text; the last number and the last text before the marker
// win. "-104", "disk full", "QAP_OK" leave number() -104, text() "disk full" and ok() true.
bool ErrReader::line(std::string_view text) {
  if (ok_) return false;
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text.size() > kLineMax) text = text.substr(0, kLineMax);
  if (text == "QAP_OK") {
    ok_ = true;
    return false;
  }
  int v = 0;
  if (parse_number(text, &v)) {
    have_number_ = true;
    number_ = v;
    return true;
  }
  // Must come before the assignment below, since the callback is to get the old text.
  if (have_text_ && replaced_) replaced_(text_);
  have_text_ = true;
  text_.assign(text.data(), text.size());
  return true;
}

void read_err(std::string_view contents, ErrReader* reader) {
  each_line(contents, [&](std::string_view line, bool ended) {
    return ended && reader->line(line);
  });
}

// ---- qor_vars

void PrefixBuilder::line(std::string_view text) {
  if (text.size() > kLineMax) text = text.substr(0, kLineMax);
  text = trim_right(text, "\r\n \t");
  if (text.empty() || text.front() == '#') return;
  std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) return;
  if (starts_with(text, "TOLM_WIN_TITLE=")) return;
  std::string piece;
  std::string_view name = text.substr(0, eq);
  // LIBPATH=/a/lib comes out as LIBPATH="${LIBPATH}":"/a/lib"; the shell on the target expands the
  // variable, not this program.
  if (name == "LIBPATH" || name == "SHLIB_PATH" || name == "LD_LIBRARY_PATH") {
    // The existing search path first, then the environment's own.
    piece.append(name).append("=\"${").append(name).append("}\":\"");
    piece.append(text.substr(eq + 1)).append("\"");
  } else {
    piece.assign(text);
  }
  // The blank parts this assignment from the next one, and the last one from the shell program
  // that unix_command appends directly.
  piece += ' ';
  // A piece ends in a blank and "${QOR}" holds none, so replacing piece by
  // piece is replacing in the whole prefix.
  static constexpr std::string_view kVar = "${QOR}";
  std::string expanded;
  std::size_t pos = 0;
  // The search runs over PIECE while the result grows in EXPANDED, so a base path that itself
  // holds "${QOR}" is not expanded again.
  for (std::size_t hit; (hit = piece.find(kVar, pos)) != std::string::npos;
       pos = hit + kVar.size()) {
    expanded.append(piece, pos, hit - pos).append(qor_path_);
    // Returning before prefix_ is touched drops the line whole, never leaving half an assignment,
    // and stops EXPANDED from growing on past the cap.
    if (prefix_.size() + expanded.size() >= kPrefixCap) return;
  }
  expanded.append(piece, pos, std::string::npos);
  // With 5000 bytes in the prefix a piece of 116 is taken (5116) and one of 117 is not; a shorter
  // line that comes later may still fit.
  if (prefix_.size() + expanded.size() >= kPrefixCap) return;
  prefix_ += expanded;
}

std::string build_prefix(std::string_view contents, std::string_view qor_path) {
  PrefixBuilder b(qor_path);
  // Unlike read_err, this uses a last line that has no line feed.
  each_line(contents, [&](std::string_view line, bool) {
    b.line(line);
    return true;
  });
  return b.finish();
}

// ---- disk.info

std::vector<std::string> section_lines(std::string_view contents, std::string_view header) {
  std::vector<std::string> out;
  bool inside = false;
  each_line(contents, [&](std::string_view line, bool) {
    line = trim_right(line, "\r");
    if (!inside) {
      inside = equal_nocase(trim(line), header);
      return true;
    }
    // Returning false ends the whole reading, so a second section of the same name is not read. A
    // line of blanks alone is not empty and is kept as an entry.
    if (line.empty() || line.find('[') != std::string_view::npos) return false;
    out.emplace_back(line);
    return true;
  });
  return out;
}

std::vector<std::string> portingset_entries(std::string_view contents) {
  std::vector<std::string> out;
  for (const std::string& line : section_lines(contents, "[PORTINGSET]")) {
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) out.push_back(line.substr(colon + 1));
  }
  return out;
}

std::vector<std::string> applfiles_entries(std::string_view contents) {
  return section_lines(contents, "[APPLFILES]");
}

bool global_archive_name(std::string_view contents, std::string* name) {
  for (const std::string& line : section_lines(contents, "[PORTINGSET]")) {
    std::size_t colon = line.find(':');
    if (line.find("Global.qpk") == std::string::npos || colon == std::string::npos) continue;
    // The ":" is looked for again after the cut, because the one found above may stand behind the
    // "="; in that case the name is empty and the result still true.
    std::string cut = line.substr(0, line.find('='));
    colon = cut.find(':');
    *name = colon == std::string::npos ? std::string() : cut.substr(colon + 1);
    return true;
  }
  return false;
}

void split_entry(std::string_view entry, std::string* archive, std::string* target) {
  std::size_t eq = entry.find('=');
  archive->assign(entry.substr(0, eq));
  if (eq == std::string_view::npos)
    target->clear();
  else
    target->assign(entry.substr(eq + 1));
}

// ---- package combination lists

void parse_pacc_line(std::string_view line, std::string* comb, std::string* desc) {
  line = trim_right(line, "\r\n");
  comb->assign(trim_right(line.substr(0, 8), " \t"));
  // Column nine is skipped. substr throws when its start lies beyond the end, hence the length
  // test; the combination starts at 0 and needs none.
  desc->assign(line.size() > 9 ? trim_right(line.substr(9, 30), "\r\n \t") : std::string_view());
}

void parse_comppacc_line(std::string_view line, std::string* company, std::string* comb) {
  line = trim_right(line, "\r\n \t");
  std::size_t colon = line.find(':');
  company->assign(line.substr(0, colon));
  comb->assign(colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1));
}

// ---- the shell's program and command line

std::string unix_program(std::string_view qor_rel, const std::function<bool(const char*)>& present) {
  if (!qor_rel.empty()) {
    std::string shell = "qorshell" + std::string(qor_rel);
    if (present(shell.c_str())) return shell;
    return "qorshell_inst" + std::string(qor_rel);
  }
  // The last name is returned without asking PRESENT, so a target that has none of them shows up
  // only when the command is run.
  for (const char* name : {"qorshell6.2", "qorshell_inst6.2", "qorshell6.1"})
    if (present(name)) return name;
  return "qorshell_inst6.1";
}

std::string windows_program(const std::function<bool(const char*)>& present) {
  return present("ntqorshell.exe") ? "ntqorshell.exe" : "qorshell_inst.exe";
}

// Each word is an element of its own because the command builders quote element by element; "-set
// QAP_DEBUG=1" as one element would reach the shell as a single argument.
std::vector<std::string> shell_params(bool debug, std::string_view package_comb) {
  std::vector<std::string> p;
  if (debug) p.insert(p.end(), {"-set", "QAP_DEBUG=1", "-keeplog"});
  if (!package_comb.empty()) {
    p.emplace_back("-set");
    p.push_back("PACKAGE_COMB=" + std::string(package_comb));
  }
  return p;
}

namespace {
template <typename Quote>
std::string command_tail(const Command& c, Quote quote) {
  std::string s = " -qor " + quote(c.base) + " -install -server";
  for (const std::string& p : c.params) s += " " + quote(p);
  if (!c.extra_params.empty()) s += " " + c.extra_params;
  s += " ottiexqap " + quote(c.action);
  s += " " + quote(c.args) + " " + quote(c.out_path) + " " + quote(c.err_path);
  return s;
}
}  // namespace

std::string windows_command(const Command& c) {
  // The Windows rules leave a word without blanks unquoted; the program,
  // the base and the files are quoted always, as the shell expects.
  auto always = [](const std::string& t) {
    std::string q = cmd::windows_quote(t);
    return q.empty() || q.front() != '"' ? "\"" + q + "\"" : q;
  };
  std::string s = always(c.base + c.sep + "bin" + c.sep + c.program);
  s += " -qor " + always(c.base) + " -install -server";
  for (const std::string& p : c.params) s += " " + cmd::windows_quote(p);
  if (!c.extra_params.empty()) s += " " + c.extra_params;
  s += " ottiexqap " + cmd::windows_quote(c.action);
  s += " " + always(c.args) + " " + always(c.out_path) + " " + always(c.err_path);
  return s;
}

std::string unix_command(std::string_view prefix, const Command& c) {
  std::string s(prefix);
  s += cmd::shell_quote(c.base + "/bin/" + c.program);
  s += command_tail(c, [](const std::string& t) { return cmd::shell_quote(t); });
  return s;
}

// An empty argument keeps its place: "a", "" and "b" give two separators in a row, so the
// arguments after it do not move up.
std::string join_args(const std::vector<std::string>& args) {
  std::string s;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) s += kArgSep;
    s += args[i];
  }
  return s;
}

// The values are told apart by position alone, so the fixed "" and "0" hold places and must stay.
// Maintenance goes out as 0 unless the porting set is installed.
std::string init_environment_args(const QapData& ctx) {
  return join_args({text_of(ctx.QorPath), text_of(ctx.HostnameMAS), text_of(ctx.UserMAS),
                    text_of(ctx.PasswdMAS), text_of(ctx.QorPathMAS),
                    num(ctx.PortingSetInstalled ? ctx.Maintenance : 0), "", text_of(ctx.DbType),
                    num(ctx.DbOptionSet), text_of(ctx.GroupID), "0", text_of(ctx.ERPUser),
                    num(ctx.SetupType == 2 ? 4 : 1)});
}

std::string init_asm_args(const QapData& ctx, std::string_view encoded_passwd) {
  return join_args({text_of(ctx.Hostname), text_of(ctx.QorPath), text_of(ctx.User),
                    std::string(encoded_passwd)});
}

// The 2 of the porting set never overlaps the 1, 4 or 0 chosen from SetupType, so each sum stays
// distinct: SetupType 2 with the porting set installed gives 4 + 2 = 6.
int unpack_flags(const QapData& ctx) {
  int flags = ctx.SetupType == 0 ? 1 : ctx.SetupType == 2 ? 4 : 0;
  if (ctx.PortingSetInstalled) flags += 2;
  return flags;
}

std::string unpack_files_args(const QapData& ctx, std::string_view target_dir,
                              std::string_view archive) {
  std::string qor = text_of(ctx.QorPath);
  return join_args({std::string(target_dir), qor + "/tmp", std::string(archive),
                    text_of(ctx.PlatformType), qor, num(unpack_flags(ctx))});
}

}  // namespace qap::action
