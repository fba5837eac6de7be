// The texts qap sends to a target: the shell commands of the remote file
// operations, the transfer URLs, and the line-end converters of text-mode
// transfers. Pure functions over texts, so that they are tested and fuzzed
// natively.
//
// Every value that goes into a remote command goes through shell_quote:
// inside POSIX single quotes nothing is special to the shell, and a quote
// of the value is written as '\''. A path that may begin with "-" follows
// "--", so that no command takes it for an option.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qap::cmd {

// One shell word that stands for TEXT exactly.
std::string shell_quote(std::string_view text);
// One argument of a Windows command line that the usual argument rules
// (backslashes before a quote doubled, a quote as \") read back as TEXT.
std::string windows_quote(std::string_view text);
// The arguments a program gets from a Windows command line, by the same
// rules (the inverse of windows_quote).
std::vector<std::string> windows_split(std::string_view command);

// A remote path: DIR and NAME joined by "/" (DIR alone when NAME is empty),
// with every "\" turned into "/".
std::string remote_path(std::string_view dir, std::string_view name);
// A local path: every "/" turned into "\".
std::string local_path(std::string_view path);

// A path that "rm" must not be given: empty, one character, or nothing but
// "/" and "." (the root, however it is written).
bool unsafe_to_remove(std::string_view path);

// The remote commands of the file operations.
std::string ls_d(std::string_view dir, std::string_view name);
std::string mkdir_chmod(std::string_view path, int mode);
std::string mv(std::string_view dir, std::string_view old_name, std::string_view new_name);
std::string chmod(int mode, std::string_view dir, std::string_view name);
// Empty (refused) when the path is unsafe_to_remove.
std::optional<std::string> rm(std::string_view dir, std::string_view name);
std::optional<std::string> rm_r(std::string_view path);

// The SFTP quote command that sets the mode of an uploaded file; the
// transfer engine reads a path in double quotes, with "\" and '"' escaped.
std::string sftp_chmod(int mode, std::string_view dir, std::string_view name);

// Percent-encodes TEXT for the path of a URL: everything but letters,
// digits, "-", ".", "_", "~" (and "/" when KEEP_SLASH) becomes %XX.
std::string url_encode(std::string_view text, bool keep_slash);
// "ftp://HOST//DIR/NAME" or "sftp://..." (SECURE), with the directory and
// the name percent-encoded and "\" turned into "/"; "ftp://HOST" for a
// check (both DIR and NAME empty). Empty when HOST holds characters that
// would change what the URL names (blanks, "/", "@", "?", "#", controls).
std::string transfer_url(bool secure, std::string_view host, std::string_view dir,
                         std::string_view name);

// A line of the transfer trace with the FTP password hidden: in a line
// holding "PASS", what follows "PASS" and a blank becomes eleven asterisks
// and the line ends there. Other lines come back unchanged.
std::string mask_pass(std::string_view line);

// Text-mode upload: every CR LF pair becomes LF, also when the pair is
// split between two reads. convert writes at most N + 1 bytes to OUT (a CR
// held back from the previous read comes first); finish gives a CR still
// held at the end of the file. OUT may also be IN - 1: the file read one
// byte into the engine's buffer and converted where it lies.
class CrLfToLf {
 public:
  std::size_t convert(const char* in, std::size_t n, char* out);
  std::size_t finish(char* out);
  bool holding() const { return held_cr_; }

 private:
  bool held_cr_ = false;
};

// Text-mode download: a CR goes before every LF that has none before it
// (in this read or at the end of the previous one). convert writes at most
// 2 N bytes to OUT.
class LfToCrLf {
 public:
  std::size_t convert(const char* in, std::size_t n, char* out);

 private:
  bool last_cr_ = false;
};

}  // namespace qap::cmd
