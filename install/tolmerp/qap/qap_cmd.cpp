// The remote commands, URLs and text-mode converters of qap (see qap_cmd.h).
#include "qap_cmd.h"

#include <cstdio>
#include <cstring>

#include "al_argquote.h"

namespace qap::cmd {

// Turns paths and names into the texts sent to a target and converts line ends during text
// transfers. The command builders share one path: remote_path joins and normalizes, then the
// result is quoted for whoever reads it, by shell_quote for a shell or by backslashes for the SFTP
// command. The removing commands also pass unsafe_to_remove and may give no command at all. The
// two converters are the only code with state: each remembers a CR at the end of a read, so one
// object must serve one file, with its reads in order.
std::string shell_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += '\'';
  return out;
}

std::string windows_quote(std::string_view text) { return arg_quote(text, ARG_QUOTE_WHEN_NEEDED); }

// Quotes only switch whether blanks separate, so a"b c"d is the single argument ab cd, and ""
// gives an empty argument.
std::vector<std::string> windows_split(std::string_view cmd) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < cmd.size()) {
    while (i < cmd.size() && (cmd[i] == ' ' || cmd[i] == '\t')) ++i;
    if (i >= cmd.size()) break;
    std::string cur;
    bool quoted = false;
    while (i < cmd.size() && (quoted || (cmd[i] != ' ' && cmd[i] != '\t'))) {
      if (cmd[i] == '\\') {
        std::size_t n = 0;
        while (i < cmd.size() && cmd[i] == '\\') ++n, ++i;
        // Backslashes count as escapes only in front of a quote. Three of them and a quote give
        // one backslash and a literal quote; two and a quote give one backslash and switch
        // quoting. Elsewhere, as in C:\dir, they stay as they are.
        if (i < cmd.size() && cmd[i] == '"') {
          cur.append(n / 2, '\\');
          if (n % 2) cur += '"';
          else quoted = !quoted;
          ++i;
        } else {
          cur.append(n, '\\');
        }
        // The run, and a quote after it, has been consumed already, so the step at the end of the
        // loop must be skipped.
        continue;
      }
      if (cmd[i] == '"') quoted = !quoted;
      else cur += cmd[i];
      ++i;
    }
    out.push_back(cur);
  }
  return out;
}

std::string remote_path(std::string_view dir, std::string_view name) {
  std::string p(dir);
  if (!name.empty()) {
    p += '/';
    p += name;
  }
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

std::string local_path(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

// The asterisks have a fixed count, so the length of the password doesn't show either.
std::string mask_pass(std::string_view line) {
  std::size_t at = line.find("PASS");
  if (at == std::string_view::npos) return std::string(line);
  return std::string(line.substr(0, at + 4)) + " ***********";
}

bool unsafe_to_remove(std::string_view path) {
  if (path.size() <= 1) return true;
  return path.find_first_not_of("/.") == std::string_view::npos;
}

namespace {
// Keeps the permission bits and the three special bits above them and drops the rest, such as a
// file type: 0100644 gives "644".
std::string octal(int mode) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%o", static_cast<unsigned>(mode) & 07777u);
  return buf;
}
}  // namespace

std::string ls_d(std::string_view dir, std::string_view name) {
  return "ls -d -- " + shell_quote(remote_path(dir, name));
}

// The ";" lets chmod run whatever mkdir returned, so the exit status of the whole command is that
// of chmod.
std::string mkdir_chmod(std::string_view path, int mode) {
  std::string p = shell_quote(remote_path(path, ""));
  return "mkdir -p -- " + p + "; chmod " + octal(mode) + " -- " + p;
}

std::string mv(std::string_view dir, std::string_view old_name, std::string_view new_name) {
  return "mv -- " + shell_quote(remote_path(dir, old_name)) + " " +
         shell_quote(remote_path(dir, new_name));
}

std::string chmod(int mode, std::string_view dir, std::string_view name) {
  return "chmod " + octal(mode) + " -- " + shell_quote(remote_path(dir, name));
}

std::optional<std::string> rm(std::string_view dir, std::string_view name) {
  std::string p = remote_path(dir, name);
  // The test runs on the joined path, after "\" has become "/", so "\" spellings of the root are
  // caught too. An empty name is refused because the path would then be the directory itself.
  if (name.empty() || unsafe_to_remove(p)) return std::nullopt;
  return "rm -- " + shell_quote(p);
}

std::optional<std::string> rm_r(std::string_view path) {
  std::string p = remote_path(path, "");
  if (unsafe_to_remove(p)) return std::nullopt;
  return "rm -r -- " + shell_quote(p);
}

std::string sftp_chmod(int mode, std::string_view dir, std::string_view name) {
  std::string out = "chmod " + octal(mode) + " \"";
  for (char c : remote_path(dir, name)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string url_encode(std::string_view text, bool keep_slash) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    // A plain char may be negative, and shifting it would index outside hex; as unsigned, byte
    // 0xE9 gives "%E9".
    unsigned char c = static_cast<unsigned char>(ch);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || (keep_slash && c == '/');
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string transfer_url(bool secure, std::string_view host, std::string_view dir,
                         std::string_view name) {
  if (host.empty()) return {};
  for (char ch : host) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c <= ' ' || c >= 127 || ch == '/' || ch == '@' || ch == '?' || ch == '#' ||
        ch == '\\' || ch == '%')
      return {};
  }
  std::string url = secure ? "sftp://" : "ftp://";
  url += host;
  if (dir.empty() && name.empty()) return url;
  std::string d(dir), n(name);
  for (char& c : d)
    if (c == '\\') c = '/';
  for (char& c : n)
    if (c == '\\') c = '/';
  // Slashes of the directory stay separators, while one inside the name becomes "%2F" and keeps
  // the name a single path segment.
  url += "//" + url_encode(d, true) + "/" + url_encode(n, false);
  return url;
}

std::size_t CrLfToLf::convert(const char* in, std::size_t n, char* out) {
  // Runs without a CR are moved whole; memmove, since OUT may overlap IN.
  // Every write lands at or before the input byte last read, so converting
  // in place one byte ahead (OUT == IN - 1) is safe.
  std::size_t o = 0;
  // The held CR is decided by the first byte of this read: before an LF it is dropped, otherwise
  // it is written ahead of the data. An empty read leaves it held.
  if (held_cr_ && n > 0) {
    held_cr_ = false;
    if (in[0] != '\n') out[o++] = '\r';
  }
  std::size_t i = 0;
  while (i < n) {
    const void* cr = std::memchr(in + i, '\r', n - i);
    std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - in) : n;
    std::memmove(out + o, in + i, end - i);
    o += end - i;
    if (end == n) break;
    // A CR as the last byte can't be judged yet, so it waits for the next convert or for finish.
    if (end + 1 == n) {
      held_cr_ = true;
      break;
    }
    // The CR of a pair is dropped and its LF goes out with the next run.
    if (in[end + 1] != '\n') out[o++] = '\r';
    i = end + 1;
  }
  return o;
}

// Must be called after the last read; without it a file ending in a CR would lose that byte.
std::size_t CrLfToLf::finish(char* out) {
  if (!held_cr_) return 0;
  held_cr_ = false;
  out[0] = '\r';
  return 1;
}

std::size_t LfToCrLf::convert(const char* in, std::size_t n, char* out) {
  // Runs without an LF are copied whole.
  std::size_t o = 0;
  std::size_t i = 0;
  while (i < n) {
    const void* lf = std::memchr(in + i, '\n', n - i);
    std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - in) : n;
    std::memcpy(out + o, in + i, end - i);
    o += end - i;
    if (end == n) {
      // Remembers a CR at the end of the read, so that an LF opening the next one doesn't get a
      // second CR.
      last_cr_ = in[n - 1] == '\r';
      break;
    }
    // With an empty run the LF is either first in this read, where last_cr_ speaks for the
    // previous one, or follows another LF, which has reset last_cr_. So "\n\n" becomes two full CR
    // LF pairs.
    bool cr_before = end > i ? in[end - 1] == '\r' : last_cr_;
    if (!cr_before) out[o++] = '\r';
    out[o++] = '\n';
    last_cr_ = false;
    i = end + 1;
  }
  return o;
}

}  // namespace qap::cmd
