// The two log files of a run: the line builder, the secret filter, the
// writer with its opening and closing lines, and the debug mask.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "qap_int.h"
#include "qap_sys.h"
#include "qap_target.h"

namespace qap {
namespace {

// Builds log lines and appends each to a client and a server log. QapLogfileWrite collects its
// arguments, looks up the message text by number, has fill_line insert the arguments, masks the
// secrets, adds the prefix and passes the line to write_both. Between a successful QapLogfileOpen
// and QapLogfileClose the lines go to files in TmpDir; at other times they go to the directory in
// QAP_DIRLOGFILE, or nowhere when that is unset. The list of secrets and the two test seams belong
// to the process, not to a context.
std::string_view cut_at_break(std::string_view s) {
  std::size_t p = s.find_first_of("\r\n");
  return p == std::string_view::npos ? s : s.substr(0, p);
}

void cut(std::string& s, std::size_t n) {
  if (s.size() > n) s.resize(n);
}

// The sign is dropped, so 912 and -912 share the key ttqap.000912.
std::string key_of(int number) {
  char key[32];
  std::snprintf(key, sizeof key, "ttqap.%06d", number < 0 ? -number : number);
  return key;
}

// The search goes on behind the inserted text, so a replacement that contains WHAT is not replaced
// again. An empty WHAT would match at every position and the loop would not end.
void replace_all(std::string& s, std::string_view what, std::string_view with) {
  if (what.empty()) return;
  std::size_t p = 0;
  while ((p = s.find(what, p)) != std::string::npos) {
    s.replace(p, what.size(), with);
    p += with.size();
  }
}

// When set, these take the place of the clock and the user name, so that a test gets the same line
// each time.
std::optional<std::string> g_stamp_seam, g_user_seam;
std::vector<std::string> g_secrets;

// Gives stamp:E:user: for an error. An unknown level leaves out the letter but keeps both colons,
// so the number of fields stays the same.
std::string prefix(int level) {
  std::string p = g_stamp_seam ? *g_stamp_seam : sys::log_stamp();
  p += ':';
  if (char c = level_letter(level)) p += c;
  p += ':';
  p += g_user_seam ? *g_user_seam : sys::user_lower();
  p += ':';
  return p;
}

void wipe(std::string& s) {
  // Writes through a volatile pointer may not be optimised away, although the string is cleared
  // right afterwards.
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

// Compares the host with this computer's name, ignoring ASCII case. Another form of the name, such
// as an address or a full domain name, gives false.
bool is_local_quiet(const QapData* ctx) {
  std::string name;
  unsigned long err = 0;
  if (!ctx || !sys::computer_name(&name, &err)) return false;
  std::string host = text_of(ctx->Hostname);
  std::string_view h(host);
  if (h.size() != name.size()) return false;
  for (std::size_t i = 0; i < h.size(); ++i) {
    char a = h[i], b = name[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    if (a != b) return false;
  }
  return true;
}

// Gives false when QAP_DEBUG is unset, empty or not plain hexadecimal; "0x10" fails on the x.
// TEXT, when asked for, is filled even if the value is then refused.
bool debug_value(unsigned long* value, std::string* text) {
  std::string v;
  if (!get_env("QAP_DEBUG", &v) || v.empty()) return false;
  if (text) *text = v;
  // Hexadecimal digits only, and no more than the mask holds.
  std::size_t digits = 0;
  for (char c : v) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
    // Leading zeros do not count: 0000000001 has one digit and passes, 100000000 has nine and is
    // refused below.
    if (digits || c != '0') ++digits;
  }
  if (digits > 8) return false;
  unsigned long n = std::strtoul(v.c_str(), nullptr, 16);
  *value = n;
  return true;
}

}  // namespace

// Debug has no key of its own, so QapLogfileWrite keeps the word from level_default for it.
const char* level_key(int level) {
  switch (level) {
    case QAP_ERROR: return "ttqap.error";
    case QAP_WARNING: return "ttqap.warning";
    case QAP_INFO: return "ttqap.info";
    default: return nullptr;
  }
}

const char* level_default(int level) {
  switch (level) {
    case QAP_ERROR: return "ERROR";
    case QAP_WARNING: return "WARNING";
    case QAP_INFO: return "INFO";
    case QAP_DEBUG: return "DEBUG";
    default: return "";
  }
}

char level_letter(int level) {
  switch (level) {
    case QAP_ERROR: return 'E';
    case QAP_WARNING: return 'W';
    case QAP_INFO: return 'I';
    case QAP_DEBUG: return 'D';
    default: return '\0';
  }
}

// Builds the part of the line behind the level word. Number 701 with the text "Cannot open %1$s:
// %2$s" and the arguments a.txt and denied gives "ttqap.000701: Cannot open a.txt: denied ". The
// arguments end at the first null or empty one, and each is cut at its first line break.
std::string fill_line(int number, std::string_view text, const char* const* args, int nargs) {
  std::vector<std::string_view> a;
  for (int i = 0; i < nargs && i < kMaxLogArgs && args[i] && *args[i]; ++i)
    a.push_back(cut_at_break(args[i]));
  std::string line;
  // A single plain "%s" switches the whole text to arguments in order; numbered placeholders in it
  // then stay as text.
  if (text.find("%s") != std::string_view::npos) {
    // Each "%s" in turn takes the next argument; the search goes on behind
    // the inserted text, so an argument holding "%s" stays as it is.
    std::string filled;
    std::size_t used = 0, pos = 0;
    while (used < a.size()) {
      std::size_t p = text.find("%s", pos);
      if (p == std::string_view::npos) break;
      filled.append(text.substr(pos, p - pos));
      filled.append(a[used++]);
      pos = p + 2;
    }
    // When the arguments run out first, the remaining "%s" stay visible in the line.
    filled.append(text.substr(pos));
    cut(filled, kLineMax);
    line = key_of(number) + ": " + filled + " ";
    // Arguments without a placeholder are not lost but follow the text, separated by spaces.
    for (std::size_t i = used; i < a.size(); ++i) line.append(a[i]).append(" ");
  } else {
    // Numbered placeholders: the first "%n$s" of each n (1 to 8) takes
    // argument n; positions come from the message text alone.
    struct Slot {
      std::size_t pos, len;
      int n;
    };
    std::vector<Slot> slots;
    int highest = 0;
    for (int n = 1; n <= kMaxLogArgs; ++n) {
      char ph[8];
      std::snprintf(ph, sizeof ph, "%%%d$s", n);
      std::size_t p = text.find(ph);
      // A placeholder whose argument was not passed stays in the text as it is.
      if (p == std::string_view::npos || n > static_cast<int>(a.size())) continue;
      slots.push_back({p, std::strlen(ph), n});
      highest = std::max(highest, n);
    }
    // The slots were found in order of n, but the text is copied from left to right: in "%2$s in
    // %1$s" the second argument comes first.
    std::sort(slots.begin(), slots.end(), [](const Slot& x, const Slot& y) { return x.pos < y.pos; });
    std::string filled;
    std::size_t pos = 0;
    for (const Slot& s : slots) {
      filled.append(text.substr(pos, s.pos - pos));
      filled.append(a[s.n - 1]);
      pos = s.pos + s.len;
    }
    filled.append(text.substr(pos));
    cut(filled, kLineMax);
    // Number 0 means no message, so the line starts empty and consists of the arguments alone.
    if (number != 0) line = filled.empty() ? key_of(number) + ": " : key_of(number) + ": " + filled + " ";
    // Counts from the highest number used, not from how many were used: with only "%2$s" in the
    // text and three arguments, the third is appended.
    for (std::size_t i = static_cast<std::size_t>(highest); i < a.size(); ++i)
      line.append(a[i]).append(" ");
  }
  cut(line, kLineMax);
  // The message text may hold line breaks of its own; an entry must stay on one line.
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::replace(line.begin(), line.end(), '\r', ' ');
  return line;
}

std::string format_stamp(std::string_view date, std::string_view time, int offset_minutes) {
  // The sign is taken off first, because / and % would give two negative parts: -330 becomes 330,
  // then 5 and 30, and prints as "(UTC-05:30)]".
  int a = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  char zone[32];
  std::snprintf(zone, sizeof zone, "(UTC%c%02d:%02d)]", offset_minutes < 0 ? '-' : '+', a / 60,
                a % 60);
  std::string out(date);
  out += '[';
  out.append(time);
  out += zone;
  return out;
}

void set_line_seams(const char* stamp, const char* user) {
  g_stamp_seam = stamp ? std::optional<std::string>(stamp) : std::nullopt;
  g_user_seam = user ? std::optional<std::string>(user) : std::nullopt;
}

// The list holds each secret once, and it is masked for every context until clear_secrets.
void add_secret(std::string_view secret) {
  if (secret.empty()) return;
  for (const std::string& s : g_secrets)
    if (s == secret) return;
  g_secrets.emplace_back(secret);
}

void clear_secrets() {
  for (std::string& s : g_secrets) wipe(s);
  g_secrets.clear();
}

void mask_secrets(std::string& line, const QapData* ctx) {
  // Longest first, so that a password holding a shorter one is masked whole.
  std::vector<std::string_view> list;
  auto take = [&](const char* field, std::size_t size) {
    // strnlen stops at the end of the field, so one filled to its last byte without a closing zero
    // is not read past.
    std::string_view s(field, strnlen(field, size));
    if (!s.empty()) list.push_back(s);
  };
  if (ctx) {
    take(ctx->Passwd, sizeof ctx->Passwd);
    take(ctx->PasswdMAS, sizeof ctx->PasswdMAS);
    take(ctx->SuperUserPasswd, sizeof ctx->SuperUserPasswd);
    take(ctx->Reserved65, sizeof ctx->Reserved65);
    take(ctx->LogicServicePasswd, sizeof ctx->LogicServicePasswd);
    take(ctx->ASMLogin.Passwd, sizeof ctx->ASMLogin.Passwd);
  }
  // These are views into the context and g_secrets, so no further copies of the passwords are left
  // in memory.
  for (const std::string& s : g_secrets) list.push_back(s);
  if (list.empty()) return;
  std::sort(list.begin(), list.end(),
            [](std::string_view x, std::string_view y) { return x.size() > y.size(); });
  for (std::string_view s : list) replace_all(line, s, kMask);
}

// An empty result means that no log is wanted; QapLogfileWrite then returns at once. CTX may be
// null only when OPEN is false.
std::string client_log_path(const QapData* ctx, bool open) {
  if (open) return text_of(ctx->TmpDir) + sys::kSep + text_of(ctx->ProductName) + "Client.log";
  std::string dir;
  if (!get_env("QAP_DIRLOGFILE", &dir) || dir.empty()) return {};
  return dir + sys::kSep + "Client.log";
}

std::string server_log_path(const QapData* ctx, bool open) {
  if (open) return text_of(ctx->TmpDir) + sys::kSep + text_of(ctx->ProductName) + "Server.log";
  std::string dir;
  if (!get_env("QAP_DIRLOGFILE", &dir) || dir.empty()) return {};
  return dir + sys::kSep + "Server.log";
}

// Uploads the stamped server log to <QorPath>/lib/install on the target
// (ASCII, mode 0664). When the upload fails the stamped copy stays in
// TmpDir rather than being lost.
static bool upload_server_log(const std::string& local, const std::string& name,
                              QapData* ctx) {
  // Without QorPath there is no environment to put it in (and not the
  // root of a drive).
  if (text_of(ctx->QorPath).empty()) return false;
  return target::upload_ascii(ctx, local, text_of(ctx->QorPath) + "/lib/install", name, 0664);
}

}  // namespace qap

using namespace qap;

namespace {

// Appends TEXT to both files, each opened and closed again; ERROR_NR when
// a file cannot be opened or written.
int write_both(QapData* ctx, const std::string& client, const std::string& server,
               const std::string& text_client, const std::string& text_server) {
  std::FILE* fc = std::fopen(client.c_str(), "ab");
  // Opened only once the client file is open, so a failure there does not leave an empty server
  // log behind.
  std::FILE* fs = fc ? std::fopen(server.c_str(), "ab") : nullptr;
  if (!fc || !fs) {
    if (fc) std::fclose(fc);
    if (ctx) ctx->ErrorNr = QAP_E_LOG_OPEN;
    return -1;
  }
  bool ok = std::fwrite(text_client.data(), 1, text_client.size(), fc) == text_client.size();
  // "&& ok" stands last so that the second write happens even when the first failed. The two
  // closes below follow the same pattern, or a file would stay open.
  ok = std::fwrite(text_server.data(), 1, text_server.size(), fs) == text_server.size() && ok;
  bool closed = std::fclose(fc) == 0;
  closed = std::fclose(fs) == 0 && closed;
  if (!ok || !closed) {
    if (ctx) ctx->ErrorNr = ok ? QAP_E_LOG_CLOSE : QAP_E_LOG_WRITE;
    return -1;
  }
  return 0;
}

}  // namespace

// The arguments are strings ended by a null or empty one, so an empty string in the middle hides
// those behind it. At most kMaxLogArgs are read. Returns 0 without writing when there is no place
// for a log.
QAP_API int QapLogfileWrite(int level, int number, QapData* ctx, ...) {
  bool open = ctx && ctx->LogfileOpen == 1;
  std::string client = open ? client_log_path(ctx, true) : client_log_path(ctx, false);
  std::string server = open ? server_log_path(ctx, true) : server_log_path(ctx, false);
  if (client.empty()) return 0;

  const char* args[kMaxLogArgs] = {};
  int nargs = 0;
  va_list ap;
  va_start(ap, ctx);
  while (nargs < kMaxLogArgs) {
    const char* a = va_arg(ap, const char*);
    if (!a || !*a) break;
    args[nargs++] = a;
  }
  va_end(ap);

  std::string word = level_default(level);
  std::string text;
  int err = 0;
  if (ctx) {
    // A failed lookup is not reported: the built-in level word stays, and the entry still shows
    // its number and arguments.
    if (const char* key = level_key(level)) {
      std::string found;
      if (message_lookup(ctx, key, &found, &err)) word = found;
    }
    if (number != 0) message_lookup(ctx, key_of(number), &text, &err);
  }
  std::string body = fill_line(number, text, args, nargs);
  mask_secrets(body, ctx);
  cut(body, kLineMax);
  std::string line = prefix(level) + " " + word + " - " + body;
  // The prefix and the level word are new text, so the whole line is masked once more.
  mask_secrets(line, ctx);
  cut(line, kLineMax);
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::replace(line.begin(), line.end(), '\r', ' ');

  // The event gets the masked line, before the line feed is added, and only for errors on a target
  // that is this computer.
  if (level == QAP_ERROR && is_local_quiet(ctx)) sys::report_error_event(line);
  line += '\n';
  return write_both(ctx, client, server, line, line);
}

// LogfileOpen becomes 1 only after both opening lines are written and closed, because that flag
// makes QapLogfileWrite choose the files in TmpDir.
QAP_API int QapLogfileOpen(QapData* ctx) {
  if (!ctx) return -1;
  std::string client = client_log_path(ctx, true), server = server_log_path(ctx, true);
  std::string debug;
  bool has_debug = get_env("QAP_DEBUG", &debug) && !debug.empty();
  auto opening = [&](const std::string& path) {
    std::string s = "\n" + prefix(QAP_INFO) + " logfile " + path + " opened";
    if (has_debug) s += " (debug level " + debug + ")";
    mask_secrets(s, ctx);
    cut(s, kLineMax + 1);  // the leading line feed and a line of 1023 bytes
    // Starts behind the leading line feed, which separates this run from earlier ones in the same
    // file; line feeds from the path or from QAP_DEBUG become spaces.
    std::replace(s.begin() + 1, s.end(), '\n', ' ');
    std::replace(s.begin(), s.end(), '\r', ' ');
    s += "\n";
    return s;
  };
  std::FILE* fc = std::fopen(client.c_str(), "ab");
  if (fc) sys::set_env("USE_LOGFILE", "1");
  std::FILE* fs = fc ? std::fopen(server.c_str(), "ab") : nullptr;
  if (!fc || !fs) {
    if (fc) std::fclose(fc);
    ctx->ErrorNr = QAP_E_LOG_OPEN;
    return -1;
  }
  sys::set_env("USE_LOGFILE", "1");
  std::string a = opening(client), b = opening(server);
  bool ok = std::fwrite(a.data(), 1, a.size(), fc) == a.size();
  ok = std::fwrite(b.data(), 1, b.size(), fs) == b.size() && ok;
  bool closed = std::fclose(fc) == 0;
  closed = std::fclose(fs) == 0 && closed;
  if (!ok || !closed) {
    ctx->ErrorNr = ok ? QAP_E_LOG_CLOSE : QAP_E_LOG_WRITE;
    return -1;
  }
  ctx->LogfileOpen = 1;
  return 0;
}

// Closing a log that is not open counts as success. The client log stays in TmpDir in every case.
QAP_API int QapLogfileClose(int copy, QapData* ctx) {
  if (!ctx || ctx->LogfileOpen == 0) return 0;
  std::string client = client_log_path(ctx, true), server = server_log_path(ctx, true);
  auto closing = [&](const std::string& path) {
    std::string s = prefix(QAP_INFO) + " logfile " + path + " closed";
    mask_secrets(s, ctx);
    return s + "\n\n";
  };
  // On failure LogfileOpen stays 1, so the close can be called again.
  if (write_both(ctx, client, server, closing(client), closing(server)) != 0) return -1;
  ctx->LogfileOpen = 0;
  // When one of these conditions does not hold, the server log is deleted below without an upload.
  if (copy && ctx->Maintenance != 3 && ctx->ClusterInstallationMode != 1) {
    std::string name = text_of(ctx->ProductName) + "Server_" + sys::file_stamp() + ".log";
    std::string stamped = text_of(ctx->TmpDir) + sys::kSep + name;
    // Renaming first frees the usual name, so the next run starts a new server log even if this
    // upload fails.
    if (sys::rename_file(server, stamped)) {
      if (upload_server_log(stamped, name, ctx)) sys::remove_file(stamped);
      return 0;
    }
  }
  sys::remove_file(server);
  return 0;
}

// Gives 1 when at least one of BITS is set: with QAP_DEBUG=6 the bits 2 and 4 give 1, and bit 1
// gives 0. The variable is read on each call, so a change takes effect at once.
QAP_API int QapDebugLevel(unsigned bits) {
  unsigned long value = 0;
  return debug_value(&value, nullptr) && (value & bits) ? 1 : 0;
}

QAP_API int QapDebug(unsigned bits, const char* source, int line, const char* text,
                     QapData* ctx) {
  if (!QapDebugLevel(bits)) return 0;
  // Keeps what stands behind the last slash of either kind, so src\qap\a.cpp is logged as a.cpp.
  const char* base = source ? source : "";
  for (const char* p = base; *p; ++p)
    if (*p == '\\' || *p == '/') base = p + 1;
  char num[16];
  std::snprintf(num, sizeof num, "%d", line);
  // Number 0 skips the message lookup; the body is the text followed by the source name and the
  // line.
  return QapLogfileWrite(QAP_DEBUG, 0, ctx, text, base, num, static_cast<const char*>(nullptr));
}
