// The remote command runner over the remote execution library, the host
// key store, and the file operations on the target built on them.
#include "qap_remote.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "qap_cmd.h"
#include "qap_int.h"
#include "qap_sys.h"
#include "qap_target.h"
#include "qap_ui.h"
#include "rlaunch.h"

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#else
#include "rlaunch_int.h"
#endif

namespace qap::remote {
namespace {

// The six exports of the remote execution library: linked in natively,
// bound by name from rlaunch.dll (beside the caller) on Windows.
struct Api {
  decltype(&RexecStart) start = nullptr;
  decltype(&RexecRead) read = nullptr;
  decltype(&RexecClose) close = nullptr;
  decltype(&RexecSecureSsh2PasswdStart) ssh_start = nullptr;
  decltype(&RexecSecureSsh2PasswdRead) ssh_read = nullptr;
  decltype(&RexecSecureSsh2PasswdClose) ssh_close = nullptr;
};

// Gives the table of entry points, or null unless all six are there, so run checks one pointer and
// may then call any of them.
const Api* api() {
#ifdef _WIN32
  // The static is filled once, on the first call. A failed load is kept too and not tried again in
  // this process, and the library stays loaded because the stored pointers lead into it.
  static Api a = [] {
    Api r;
    HMODULE lib = LoadLibraryA("rlaunch.dll");
    if (!lib) return r;
    // The casts go through void*, so the compiler cannot check that a name belongs to its cell.
    // Each pair below has to match by hand.
    auto bind = [lib](auto* cell, const char* name) {
      *cell = reinterpret_cast<std::remove_pointer_t<decltype(cell)>>(
          reinterpret_cast<void*>(GetProcAddress(lib, name)));
    };
    bind(&r.start, "RexecStart");
    bind(&r.read, "RexecRead");
    bind(&r.close, "RexecClose");
    bind(&r.ssh_start, "RexecSecureSsh2PasswdStart");
    bind(&r.ssh_read, "RexecSecureSsh2PasswdRead");
    bind(&r.ssh_close, "RexecSecureSsh2PasswdClose");
    return r;
  }();
  if (!a.start || !a.read || !a.close || !a.ssh_start || !a.ssh_read || !a.ssh_close)
    return nullptr;
  return &a;
#else
  // The values are positional and must follow the field order of Api.
  static const Api a{RexecStart, RexecRead, RexecClose, RexecSecureSsh2PasswdStart,
                     RexecSecureSsh2PasswdRead, RexecSecureSsh2PasswdClose};
  return &a;
#endif
}

bool (*g_cancel_seam)() = nullptr;

// Serves the window messages; true when the user cancelled.
bool cancelled() {
  // The seam is asked first: when it returns true, no window messages are served in this pass.
  if (g_cancel_seam && g_cancel_seam()) return true;
#ifdef _WIN32
  if (pump() == 0 || abort_requested()) return true;
#endif
  return false;
}

void trace(QapData* ctx, const std::string& text) {
  QapDebug(QAP_DBG_REMOTE, __FILE__, __LINE__, text.c_str(), ctx);
}

void warn(QapData* ctx, const std::string& text) {
  QapLogfileWrite(QAP_WARNING, -101, ctx, text.c_str(), static_cast<const char*>(nullptr));
}

}  // namespace

void log_lines(std::string_view text, int level, QapData* ctx) {
  for_each_line(text, kLineMax, [&](std::string_view line) {
    if (!line.empty()) {
      // The view need not end in a null character, so the line is copied before it is passed on as
      // a C string.
      std::string l(line);
      QapLogfileWrite(level, level == QAP_DEBUG ? 0 : -101, ctx, l.c_str(),
                      static_cast<const char*>(nullptr));
    }
    return true;
  });
}

namespace {

// Stops at the first null character or at SIZE, so a buffer filled to its last byte is read no
// further. An empty buffer gives an empty text, which check_host_key refuses.
std::string fingerprint_text(const char* buf, std::size_t size) {
  std::size_t n = 0;
  while (n < size && buf[n]) ++n;
  return std::string(buf, n);
}

}  // namespace

void set_cancel_seam(bool (*cancel)()) { g_cancel_seam = cancel; }
bool cancel_requested() { return cancelled(); }

int service_port(const char* name, int fallback) {
#ifdef _WIN32
  WSADATA data;
  int port = fallback;
  if (WSAStartup(MAKEWORD(2, 2), &data) == 0) {
    // s_port is in network byte order: port 22 would read as 5632 on a little-endian machine
    // without ntohs. The number is copied before WSACleanup, as the entry belongs to the socket
    // library.
    if (servent* s = getservbyname(name, "tcp")) port = ntohs(s->s_port);
    WSACleanup();
  }
  return port;
#else
  return rlaunch_service_port(name, fallback);
#endif
}

int ssh_port() { return service_port("ssh", 22); }

std::string known_hosts_path() {
  std::string path;
  // A setting that is present but empty counts as not set.
  if (sys::get_env("QAP_KNOWN_HOSTS", &path) && !path.empty()) return path;
  std::string home;
#ifdef _WIN32
  if (!sys::get_env("USERPROFILE", &home) || home.empty()) sys::get_env("APPDATA", &home);
#else
  sys::get_env("HOME", &home);
#endif
  // With no profile directory the path is empty, and check_host_key then refuses the host.
  if (home.empty()) return {};
  return home + sys::kSep + "qor_known_hosts";
}

int check_host_key(const std::string& host, int port, const std::string& fingerprint,
                   QapData* ctx) {
  // The host is compared as the caller wrote it, so a short name and a full name of one machine
  // are two entries.
  std::string key = host + ":" + std::to_string(port);
  std::string path = known_hosts_path();
  if (path.empty() || fingerprint.empty())
    return fail(ctx, -101, "no known-hosts store or no host key for", key.c_str());
  std::string file;
  if (read_file(path, &file)) {
    std::string known;
    for_each_line(file, 4096, [&](std::string_view line) {
      // The line is split at its first blank: "box:22 ab:cd" gives the key "box:22" and the
      // fingerprint "ab:cd". A line without a blank is passed over, and the first line with the
      // key decides.
      std::size_t blank = line.find(' ');
      if (blank != std::string_view::npos && line.substr(0, blank) == key) {
        known = std::string(line.substr(blank + 1));
        return false;
      }
      return true;
    });
    if (!known.empty()) {
      if (known == fingerprint) return 0;
      std::string text = "host key of " + key + " changed: recorded " + known + ", offered " +
                         fingerprint + " (store " + path + ")";
      return fail(ctx, -101, text.c_str());
    }
  }
  // Asked only after the lookup, so recorded hosts pass in strict mode as well. Only the exact
  // text "1" turns it on.
  std::string strict;
  if (sys::get_env("QAP_KNOWN_HOSTS_STRICT", &strict) && strict == "1") {
    std::string text = "host key of " + key + " is not in " + path + ": " + fingerprint;
    return fail(ctx, -101, text.c_str());
  }
  // Appending keeps the records of the other hosts. A key that cannot be recorded is refused,
  // since the next contact would have nothing to compare it with.
  if (!append_file(path, key + " " + fingerprint + "\n")) {
    std::string text = "cannot record the host key of " + key + " in " + path;
    return fail(ctx, -101, text.c_str());
  }
  warn(ctx, "first contact with " + key + ", host key recorded in " + path + ": " + fingerprint);
  return 0;
}

// Starts the command, polls both streams until they end or something stops it, closes the
// connection, and only then logs and judges the result. OUT and ERR must not be null.
int run(const char* host, int secure, const char* user, const char* password,
        const std::string& command, std::string* out, std::string* err, int retries, bool report,
        QapData* ctx) {
  trace(ctx, "Started QapRexecStartReadClose");
  trace(ctx, std::string("szHostname = ") + (host ? host : ""));
  trace(ctx, "iSecureFtpRexec = " + std::to_string(secure));
  trace(ctx, std::string("szUser = ") + (user ? user : ""));
  trace(ctx, "szCommand = " + command);
  trace(ctx, "iRetries = " + std::to_string(retries));
  // Cleared before the first step that can fail, so a caller reusing its strings never takes old
  // output for new.
  out->clear();
  err->clear();
  const Api* a = api();
  if (!a) return fail(ctx, -101, "(rlaunch.dll not loaded)");

  std::intptr_t sock = -1, err_sock = -1;
  _LIBSSH2_SESSION* session = nullptr;
  _LIBSSH2_CHANNEL* channel = nullptr;
  if (secure) {
    char fp[60] = {};
    char text[1024] = {};
    if (a->ssh_start(host, user, password, command.c_str(), &sock, &session, &channel, fp,
                     sizeof fp, text, sizeof text) != 1) {
      text[sizeof text - 1] = '\0';
      return fail(ctx, -101, text);
    }
    // The key is judged before anything of the command is read; a host
    // that is not the one met before gets nothing more.
    if (check_host_key(host ? host : "", ssh_port(), fingerprint_text(fp, sizeof fp), ctx) != 0) {
      // close_all is not defined yet at this point, so the session is closed here directly.
      a->ssh_close(sock, session, channel);
      return -1;
    }
  } else if (a->start(host, user, password, command.c_str(), &sock, &err_sock) != 1) {
    set_error(-101, "(see eventviewer for cause)", ctx);
    return fail(ctx, -101, "(starting)", nullptr, false);
  }

  auto close_all = [&] {
    if (secure) {
      a->ssh_close(sock, session, channel);
    } else {
      a->close(sock);
      a->close(err_sock);
    }
  };
  bool out_end = false, err_end = false;
  const char* failure = nullptr;
  const char* stopped = nullptr;
  // 200 pauses of 5 ms make one second: RETRIES 30 gives 6000 silent passes, about 30 seconds. A
  // negative number counts as 0, which stops at the first silent pass. The product is a long long
  // so that a large RETRIES cannot overflow an int.
  long long budget = 200LL * (retries > 0 ? retries : 0);
  long long passes = 0, idle = 0;
  char buf[1023];
  // Reads one chunk at most. The result -2 is a failure, -1 the end of the stream, 0 nothing
  // waiting, and a positive number the bytes read. After a failure the other stream is not read,
  // so the first cause is kept.
  auto read_one = [&](int stream, std::string* text, bool* ended) {
    if (*ended || failure) return;
    int n = secure ? a->ssh_read(session, channel, stream, buf, sizeof buf)
                   : a->read(stream == 1 ? sock : err_sock, buf, sizeof buf);
    if (n == -2) {
      failure = "(read)";
    } else if (n == -1) {
      *ended = true;
    } else if (n > 0) {
      // Checked before appending, for each stream by itself: a chunk that would pass the limit is
      // dropped whole.
      if (text->size() + static_cast<std::size_t>(n) > kOutputMax)
        failure = "(output too long)";
      else
        text->append(buf, static_cast<std::size_t>(n));
    }
  };
  // The budget counts the passes that found nothing waiting, each followed
  // by the pause: about RETRIES seconds of silence. Output that keeps
  // coming is read without pauses and bounded by kOutputMax.
  while (true) {
    std::size_t before = out->size() + err->size();
    // Both streams are read on every pass, as a command that has filled one of them could
    // otherwise wait forever.
    read_one(1, out, &out_end);
    read_one(2, err, &err_end);
    if (failure) break;
    ++passes;
    // Tested before the cancel, so a command whose streams have both ended counts as finished even
    // if the user cancels in the same pass.
    if (out_end && err_end) break;
    if (cancelled()) {
      stopped = "cancelled";
      break;
    }
    if (out->size() + err->size() != before) continue;
    // idle is not reset when output arrives, so the budget covers the silence of the whole run:
    // with RETRIES 30, two gaps of 20 seconds end it.
    if (++idle > budget) {
      stopped = "timed out";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  close_all();
  if (failure) return fail(ctx, -101, failure);

  if (QapDebugLevel(QAP_DBG_REMOTE)) {
    if (!out->empty()) {
      QapLogfileWrite(QAP_DEBUG, 0, ctx, "stdout:", static_cast<const char*>(nullptr));
      log_lines(*out, QAP_DEBUG, ctx);
    }
    if (!err->empty()) {
      QapLogfileWrite(QAP_DEBUG, 0, ctx, "stderr:", static_cast<const char*>(nullptr));
      log_lines(*err, QAP_DEBUG, ctx);
    }
  }
  // Comes after the debug lines, so the partial output is in the log before the error. The passes
  // named include those that brought data and can exceed the budget.
  if (stopped) {
    std::string text = std::string("command ") + stopped + " after " + std::to_string(passes) +
                       " passes";
    return fail(ctx, -101, text.c_str(), command.c_str());
  }
  int result = 0;
  // No exit status is read, so text on standard error is the only sign of a failed command.
  // Without REPORT the result stays 0 and the caller judges ERR itself.
  if (!err->empty() && report) {
    warn(ctx, "While issuing command:");
    warn(ctx, command);
    warn(ctx, "following error(s) occurred:");
    log_lines(*err, QAP_WARNING, ctx);
    result = -1;
  }
  QapDebug(QAP_DBG_ACTIONS, __FILE__, __LINE__,
           ("rexec read_bytes_stdout " + std::to_string(out->size() + 1)).c_str(), ctx);
  QapDebug(QAP_DBG_ACTIONS, __FILE__, __LINE__,
           ("rexec read_bytes_stderr " + std::to_string(err->size() + 1)).c_str(), ctx);
  trace(ctx, "Ended QapRexecStartReadClose (QAP_OK)");
  return result;
}

}  // namespace qap::remote

namespace qap::remote {

// REPORT is off because ls writes to standard error for a missing name, which is an ordinary
// answer here. A one-letter name and its line feed already make the two characters needed.
int present(QapData* ctx, const std::string& dir, const std::string& name) {
  std::string out, err;
  int r = run(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec, text_of(ctx->User).c_str(),
              text_of(ctx->Passwd).c_str(), cmd::ls_d(dir, name), &out, &err, 30, false, ctx);
  if (r != 0) return -1;
  return out.size() >= 2 ? 1 : 0;
}

int command(QapData* ctx, const std::string& text, int retries) {
  std::string out, err;
  int r = run(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec, text_of(ctx->User).c_str(),
              text_of(ctx->Passwd).c_str(), text, &out, &err, retries, true, ctx);
  // run leaves ErrorNr alone when the command only wrote to standard error. The number is filled
  // in here, but one already set is kept.
  if (r != 0 && ctx->ErrorNr == 0) ctx->ErrorNr = -101;
  return r;
}

int make_dir(QapData* ctx, const std::string& path, int mode) {
  return command(ctx, cmd::mkdir_chmod(path, mode), 30);
}

int rename(QapData* ctx, const std::string& dir, const std::string& from, const std::string& to) {
  return command(ctx, cmd::mv(dir, from, to), 30);
}

int remove_file(QapData* ctx, const std::string& dir, const std::string& name) {
  auto c = cmd::rm(dir, name);
  if (!c) return fail(ctx, -101, "refusing to remove", cmd::remote_path(dir, name).c_str());
  return command(ctx, *c, 30);
}

int remove_tree(QapData* ctx, const std::string& path) {
  auto c = cmd::rm_r(path);
  // Refused before the target is contacted, so not even the presence check runs for such a path.
  if (!c) return fail(ctx, -101, "refusing to remove", path.c_str());
  int there = present(ctx, path, "");
  // An absent tree gives 0, the same as a removed one; -1 means the check itself did not run.
  if (there <= 0) return there;
  // A large tree may be deleted without any output for long, hence 600: 120000 silent passes,
  // about ten minutes.
  return command(ctx, *c, 600);
}

}  // namespace qap::remote

using namespace qap;

QAP_API int QapRexecStartClose(const char* host, int secure, const char* user,
                               const char* password, const char* command, int retries,
                               int report, QapData* ctx) {
  std::string out, err;
  return remote::run(host, secure, user, password, command ? command : "", &out, &err, retries,
                     report != 0, ctx);
}

// Unlike remote::present, this gives 0 both for an absent name and for a run that failed, so 0
// does not prove absence.
QAP_API int QapRemoteDirOrFilePresent(const char* host, int secure, const char* user,
                                      const char* password, const char* dir, const char* name,
                                      QapData* ctx) {
  std::string out, err;
  int r = remote::run(host, secure, user, password, cmd::ls_d(dir ? dir : "", name ? name : ""),
                      &out, &err, 30, false, ctx);
  return r == 0 && out.size() >= 2 ? 1 : 0;
}

QAP_API void QapLogOutputLines(const char* text, int level, QapData* ctx) {
  // A null pointer must not reach the string_view, which would measure its length.
  if (text) remote::log_lines(text, level, ctx);
}
