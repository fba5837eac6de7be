// The text formats of the channel layer: lib/ipc_info lines, remote host
// file lines, remote connection strings and the started server's leading
// arguments.
#include "ipc_parse.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tolm_crypt.h"

namespace {

// Turns configuration text, connection strings and arguments into fixed-size structures without
// opening a file. The two file searches share one path: ipc_copy_line cuts a line into a local
// buffer, ipc_split_fields breaks it up in place, and the first usable line for the wanted name
// fills the result. Connection strings are taken apart by pointer ranges, and copies go through
// ipc_copy_text, which cuts to the target's size and terminates it. Encoded passwords from both
// sources pass through decode_password.
void report(const IpcParseSink* sink, const char* keyword, int warning, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Without a sink the message is dropped before any formatting. Texts longer than 1023 characters
// are cut.
void report(const IpcParseSink* sink, const char* keyword, int warning, const char* format, ...) {
  if (!sink || !sink->report) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  sink->report(sink->context, keyword, warning, text);
}

// The loop stops at the shorter text's end, so the final comparison is true only when both ended
// together: "TOLM" and "TOL" differ. The casts matter because tolower is undefined for negative
// char values.
bool equal_nocase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

// Compares the lengths first, so a need not be terminated and a mere prefix does not match.
bool equal_nocase_n(const char* a, std::size_t length, const char* b) {
  return std::strlen(b) == length && [&] {
    for (std::size_t i = 0; i < length; ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) !=
          std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  }();
}

const char* find_in(const char* start, const char* end, char c) {
  for (const char* p = start; p < end; ++p)
    if (*p == c) return p;
  return nullptr;
}

// Searches backwards over [start, end); p stands one past the character tested, so the pointer
// never goes below start.
const char* find_last_in(const char* start, const char* end, char c) {
  for (const char* p = end; p > start; --p)
    if (p[-1] == c) return p - 1;
  return nullptr;
}

// Decodes an encoded password into OUT; a text that does not decode leaves
// OUT empty. The decoder's own buffers are its business; ours is wiped on
// failure so no part of a password stays behind.
void decode_password(const char* encoded, std::size_t length, char* out, std::size_t size) {
  char text[IPC_PATH_SIZE];
  ipc_copy_text(text, sizeof text, encoded, length);
  int n = tolm_decrypt(text, out, static_cast<int>(size), 0);
  // A result that fills or exceeds the buffer is treated like a failed decode, so a cut password
  // is never handed on.
  if (n < 0 || static_cast<std::size_t>(n) >= size) std::memset(out, 0, size);
  // volatile keeps the compiler from dropping writes to a buffer that is about to go out of scope.
  volatile char* wipe = text;
  for (std::size_t i = 0; i < sizeof text; ++i) wipe[i] = 0;
}

}  // namespace

// Terminates the result whenever size is not 0: with size 4, "abcdef" becomes "abc". start is not
// read when nothing is to be copied.
void ipc_copy_text(char* out, std::size_t size, const char* start, std::size_t length) {
  if (size == 0) return;
  std::size_t n = length < size - 1 ? length : size - 1;
  if (n) std::memcpy(out, start, n);
  out[n] = '\0';
}

// Callers loop until null. With "  ab\r\ncd" the first call yields "ab" and a pointer to "cd", the
// second yields "cd" and a pointer to the final null character, and the third returns null. An
// empty line gives an empty buffer but a non-null return, so it still counts as a line.
const char* ipc_copy_line(const char* text, char* buffer, std::size_t size) {
  if (size) buffer[0] = '\0';
  if (!text || !*text) return nullptr;
  while (*text == ' ' || *text == '\t') ++text;
  const char* end = std::strchr(text, '\n');
  std::size_t length = end ? static_cast<std::size_t>(end - text) : std::strlen(text);
  std::size_t kept = length;
  if (kept && text[kept - 1] == '\r') --kept;
  // Only the copy is cut; the return value uses the full length, so the tail of an overlong line
  // is not taken for a new one.
  ipc_copy_text(buffer, size, text, kept);
  return end ? end + 1 : text + length;
}

// The fields point into line, which must outlive them and is changed by the split. Runs of blanks
// make no empty fields, and text after the last allowed field is ignored.
int ipc_split_fields(char* line, char* fields[IPC_MAX_FIELDS]) {
  int n = 0;
  char* p = line;
  while (*p && n < IPC_MAX_FIELDS) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    fields[n++] = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
    if (*p) *p++ = '\0';
  }
  return n;
}

int ipc_protocol_word(const char* word) {
  if (equal_nocase(word, "EXEC")) return IPC_LOGIN_EXEC;
  if (equal_nocase(word, "TOLM")) return IPC_LOGIN_TOLM;
  if (equal_nocase(word, "SSPI")) return IPC_LOGIN_SSPI;
  return -1;
}

// ---- Connection strings ------------------------------------------------------------

namespace {

// Host, '!', server name; the host may stand in brackets.
void parse_plain(const char* name, const char* bang, IpcServerInfo* info) {
  const char* host = name;
  const char* host_end = bang;
  if (*host == '[') {
    ++host;
    // A closing bracket is dropped only if an opening one was seen: "[h]!s" gives host "h" and
    // name "s".
    if (host_end > host && host_end[-1] == ']') --host_end;
  }
  ipc_copy_text(info->host, sizeof info->host, host, static_cast<std::size_t>(host_end - host));
  ipc_copy_text(info->name, sizeof info->name, bang + 1, std::strlen(bang + 1));
}

// ':' user ':' password ':' directory '@' [P ':' port ':'] host '!' server.
// False when the text breaks that order.
bool parse_logon(const char* name, IpcServerInfo* info) {
  const char* end = name + std::strlen(name);
  const char* user = name + 1;
  // All separators are located before info is written, so a text that breaks the order leaves info
  // untouched.
  const char* user_end = std::strchr(user, ':');
  if (!user_end) return false;
  const char* password = user_end + 1;
  // A password of exactly 32 characters may itself hold ':'; look ahead
  // only where the text is long enough.
  const char* password_end;
  // With more than 32 characters left, a ':' at offset 32 ends the password, even if an earlier
  // ':' stands inside it. Otherwise the first ':' ends it.
  if (static_cast<std::size_t>(end - password) > 32 && password[32] == ':')
    password_end = password + 32;
  else
    password_end = std::strchr(password, ':');
  if (!password_end) return false;
  const char* directory = password_end + 1;
  const char* at = std::strchr(directory, '@');
  if (!at) return false;
  const char* segment = at + 1;
  const char* bang = std::strchr(segment, '!');
  if (!bang) return false;

  ipc_copy_text(info->user, sizeof info->user, user, static_cast<std::size_t>(user_end - user));
  decode_password(password, static_cast<std::size_t>(password_end - password), info->password,
                  sizeof info->password);
  ipc_copy_text(info->directory, sizeof info->directory, directory,
                static_cast<std::size_t>(at - directory));

  const char* host_start;
  const char* host;
  const char* host_end;
  // Brackets let a host contain ':' itself. Without them the last ':' before '!' starts the host:
  // "1:700:h!s" gives host "h", while "h!s" has no ':' and the whole segment is the host.
  if (const char* open = find_in(segment, bang, '[')) {
    host_start = open;
    host = open + 1;
    const char* close = find_in(host, bang, ']');
    host_end = close ? close : bang;
  } else {
    const char* last = find_last_in(segment, bang, ':');
    host_start = host = last ? last + 1 : segment;
    host_end = bang;
  }
  ipc_copy_text(info->host, sizeof info->host, host, static_cast<std::size_t>(host_end - host));
  // Searches only the text before the host. For "1:700:h" the port is "700" and the protocol 1;
  // for "1:h" there is no second ':', so the port is empty but the protocol is still set.
  if (const char* colon = find_in(segment, host_start, ':')) {
    const char* port = colon + 1;
    const char* port_end = find_in(port, host_start, ':');
    if (!port_end) port_end = host_start;
    ipc_copy_text(info->port, sizeof info->port, port, static_cast<std::size_t>(port_end - port));
    // Any other first character leaves the caller's protocol value in place.
    if (segment[0] >= '0' && segment[0] <= '2') info->protocol = segment[0] - '0';
  }
  ipc_copy_text(info->name, sizeof info->name, bang + 1, static_cast<std::size_t>(end - bang - 1));
  return true;
}

}  // namespace

// Returns -1 for a text that has '!', starts with ':' and holds '@' but does not follow the logon
// order. The plain form writes just host and name, so the other members keep what the caller put
// there.
int ipc_parse_connection(const char* name, IpcServerInfo* info) {
  const char* bang = std::strchr(name, '!');
  if (!bang) return 0;
  if (name[0] == ':' && std::strchr(name, '@')) return parse_logon(name, info) ? 1 : -1;
  parse_plain(name, bang, info);
  return 1;
}

// ---- lib/ipc_info ------------------------------------------------------------------

void ipc_expand_path(const char* path, const char* root, const char* bin, char* out,
                     std::size_t size) {
  if (size == 0) return;
  std::size_t n = 0;
  auto put = [&](const char* text, std::size_t length) {
    // Stops one short of size to leave room for the terminator; text beyond that is dropped
    // silently.
    for (std::size_t i = 0; i < length && n + 1 < size; ++i) out[n++] = text[i];
  };
  static constexpr char kRoot[] = "${QOR}";
  static constexpr char kBin[] = "${QOR_BIN}";
  for (const char* p = path; *p;) {
    // The two names cannot be confused: they differ at the sixth character, '}' against '_'. A
    // null root or bin replaces its name by nothing.
    if (std::strncmp(p, kRoot, sizeof kRoot - 1) == 0) {
      put(root ? root : "", root ? std::strlen(root) : 0);
      p += sizeof kRoot - 1;
    } else if (std::strncmp(p, kBin, sizeof kBin - 1) == 0) {
      put(bin ? bin : "", bin ? std::strlen(bin) : 0);
      p += sizeof kBin - 1;
    } else {
      put(p++, 1);
    }
  }
  out[n] = '\0';
}

// Takes the first usable line, so order in the file matters. The server name is compared with
// case, unlike the host in ipc_remote_find.
int ipc_info_find(const char* text, const char* file_name, const char* server, int open_flags,
                  bool driver_in_use, bool stderr_warning, const char* root, const char* bin,
                  IpcInfoEntry* entry, const IpcParseSink* sink) {
  char line[IPC_INFO_LINE_MAX + 1];
  int number = 0;
  for (const char* p = text; p;) {
    p = ipc_copy_line(p, line, sizeof line);
    if (!p) break;
    // Counted before comments and empty lines are skipped, so reports give the real line number in
    // the file.
    ++number;
    if (!line[0] || line[0] == '#') continue;
    char* fields[IPC_MAX_FIELDS];
    int n = ipc_split_fields(line, fields);
    if (n == 0 || std::strcmp(fields[0], server) != 0) continue;
    if (n != 3 && n != 6) {
      report(sink, "ipc_info", 0,
             "File %s, line %d, tag \"%s\" - Unexpected number of entries (%d).\n", file_name,
             number, fields[0], n);
      continue;
    }
    // Two layouts are accepted: name, protocol, path; or six fields with the protocol fifth and
    // the path sixth.
    const char* protocol = n == 3 ? fields[1] : fields[4];
    const char* path = n == 3 ? fields[2] : fields[5];
    char letter = protocol[0];
    bool driver = letter == 'd' || letter == 'D';
    // Skipping instead of failing lets a later line with the same name supply a stand-alone
    // server.
    if (driver && (open_flags & IPC_OPEN_NO_DRIVER)) continue;
    if (driver && driver_in_use) {
      if (stderr_warning)
        std::fprintf(stderr,
                     "Attempt to start more than one shared library: %s. Fall back to standalone "
                     "driver with same logical name (see %s)\n",
                     server, file_name);
      continue;
    }
    std::uint32_t flags;
    switch (letter) {
      case 'd':
      case 'D':
        flags = IPC_DRIVER;
        break;
      case 'm':
      case 'M':
      case 'p':
      case 'P':
        flags = IPC_PIPE;
        break;
      case 's':
      case 'S':
        flags = IPC_SOCKET;
        break;
      default:
        report(sink, "ipc_info", 0, "Unknown protocol '%c'.", letter);
        return -1;
    }
    // Applied after the switch, so an unknown letter is still an error. It changes the flags
    // alone; entry->protocol keeps the letter from the file.
    if (open_flags & IPC_OPEN_FORCE_SOCK) flags = IPC_SOCKET;
    entry->flags = flags;
    entry->protocol = letter;
    ipc_expand_path(path, root, bin, entry->path, sizeof entry->path);
    return 1;
  }
  return 0;
}

// ---- The remote host file ---------------------------------------------------------------

int ipc_remote_find(const char* text, const char* file_name, const char* host, const char* login,
                    int default_protocol, IpcRemoteInfo* remote, const IpcParseSink* sink) {
  // Filled anew for each line; the fields point into it, so whatever is kept must be copied out
  // before the next pass.
  char line[IPC_REMOTE_LINE_MAX + 1];
  int number = 0;
  for (const char* p = text; p;) {
    p = ipc_copy_line(p, line, sizeof line);
    if (!p) break;
    ++number;
    if (!line[0] || line[0] == '#') continue;
    char* fields[IPC_MAX_FIELDS];
    int n = ipc_split_fields(line, fields);
    if (n == 0 || !equal_nocase(fields[0], host)) continue;

    // Built in a local and copied to *remote only on success, so the caller's structure stays
    // unchanged while lines are rejected.
    IpcRemoteInfo r{};
    ipc_copy_text(r.host, sizeof r.host, fields[0], std::strlen(fields[0]));
    r.protocol = default_protocol;
    ipc_copy_text(r.user, sizeof r.user, login, std::strlen(login));
    if (n >= 2) {
      const char* field = fields[1];
      const char* directory = field;
      // The second field is [word[:port]!]directory. "TOLM:700!work" gives the protocol of TOLM,
      // port "700" and directory "work"; plain "work" is just a directory and keeps the default
      // protocol.
      if (const char* bang = std::strchr(field, '!')) {
        const char* colon = find_in(field, bang, ':');
        const char* word_end = colon ? colon : bang;
        // The position in this array becomes the protocol number, which is compared with
        // IPC_LOGIN_SSPI below, so its order must agree with the IPC_LOGIN_ constants. An unknown
        // word leaves the default.
        static constexpr const char* kWords[] = {"EXEC", "TOLM", "SSPI"};
        for (int i = 0; i < 3; ++i)
          if (equal_nocase_n(field, static_cast<std::size_t>(word_end - field), kWords[i]))
            r.protocol = i;
        if (colon)
          ipc_copy_text(r.port, sizeof r.port, colon + 1,
                        static_cast<std::size_t>(bang - colon - 1));
        directory = bang + 1;
      }
      ipc_copy_text(r.directory, sizeof r.directory, directory, std::strlen(directory));
    }
    bool found = false;
    // The number of fields decides how the rest is read. Counts without a case, and two fields
    // without SSPI, leave found false and are reported below.
    switch (n) {
      case 2:
        found = r.protocol == IPC_LOGIN_SSPI;
        break;
      case 3:
        // Length tells the two uses of the third field apart: 32 characters or more are an encoded
        // password, anything shorter must be a protocol mark.
        if (std::strlen(fields[2]) > 31) {
          decode_password(fields[2], std::strlen(fields[2]), r.password, sizeof r.password);
          found = true;
        } else if (equal_nocase(fields[2], "NP") || std::strcmp(fields[2], "*") == 0) {
          report(sink, "remote info", 1, "File %s: %s%s%s", file_name,
                 "\nThe used protocol is Unified Logon. This protocol is obsolete\n",
                 "and is automatically converted to the SPPI protocol.\n",
                 "To avoid this warning, please change the protocol to SSPI.\n");
          r.protocol = IPC_LOGIN_SSPI;
          ipc_copy_text(r.port, sizeof r.port, "512", 3);
          found = true;
        } else {
          report(sink, "remote info file", 0, "File %s, line %d: Unexpected protocol '%s'.\n",
                 file_name, number, fields[2]);
          // Goes on to the next line of the file, passing by the general report below, as this
          // line has already been reported.
          continue;
        }
        break;
      case 4:
        if (std::strchr(fields[2], '\\')) {
          ipc_copy_text(r.user, sizeof r.user, fields[2], std::strlen(fields[2]));
        } else {
          std::snprintf(r.user, sizeof r.user, "%.*s\\%s", static_cast<int>(IPC_USER_SIZE - 1),
                        fields[2], login);
        }
        decode_password(fields[3], std::strlen(fields[3]), r.password, sizeof r.password);
        found = true;
        break;
      case 6:
        ipc_copy_text(r.user, sizeof r.user, fields[2], std::strlen(fields[2]));
        decode_password(fields[3], std::strlen(fields[3]), r.password, sizeof r.password);
        // The two options are read only for a user other than the current login; for the same user
        // they stay 0.
        if (std::strcmp(r.user, login) != 0) {
          r.option1 = equal_nocase(fields[4], "yes") ? 1 : 0;
          r.option2 = equal_nocase(fields[5], "yes") ? 1 : 0;
        }
        found = true;
        break;
      default:
        break;
    }
    if (!found) {
      report(sink, "remote info file", 0,
             "File %s, line %d, tag \"%s\" - Unexpected number of entries (%d).\n", file_name,
             number, fields[0], n);
      // r may hold a decoded password by now, so it is cleared here as well as after the
      // successful copy.
      ipc_remote_info_clear(&r);
      continue;
    }
    *remote = r;
    ipc_remote_info_clear(&r);
    return 1;
  }
  return 0;
}

// ---- Arguments ---------------------------------------------------------------------------

bool ipc_is_number(const char* text) {
  if (!text) return false;
  if (*text == '+' || *text == '-') ++text;
  if (!*text) return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

const char* const* ipc_skip_args(const char* const* argv, int argc, int* argc_out, int* skipped) {
  *argc_out = argc;
  *skipped = 0;
  // The count is tested first, so argv[0] and argv[1] are read only when there are at least five
  // arguments.
  if (argc <= 4 || !ipc_is_number(argv[0]) || !ipc_is_number(argv[1])) return argv;
  long flags = std::strtol(argv[1], nullptr, 10);
  // Two leading numbers alone are not enough; without one of these bits the arguments are the
  // program's own and none is skipped.
  if (!(flags & (IPC_SOCKET | IPC_PIPE))) return argv;
  *argc_out = argc - 4;
  *skipped = 4;
  return argv + 4;
}
