// File transfer between the installer's machine and the target: FTP and
// SFTP through libcurl, the local copy when the target is this computer,
// the login checks and the write-and-read-back check.
#include "qap_transfer.h"

#include <curl/curl.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "qap_cmd.h"
#include "qap_int.h"
#include "qap_local.h"
#include "qap_remote.h"
#include "qap_sys.h"

namespace qap::transfer {
namespace {

void trace(QapData* ctx, unsigned bits, const std::string& text) {
  QapDebug(bits, __FILE__, __LINE__, text.c_str(), ctx);
}

// What one transfer's callbacks share.
struct Job {
  QapData* ctx = nullptr;
  std::FILE* local = nullptr;
  std::FILE* verbose = nullptr;
  bool text = false;
  cmd::CrLfToLf up;
  cmd::LfToCrLf down;
  std::string host_key_name;  // "HOST:PORT" for the known-hosts store
  bool host_key_refused = false;
  char buf[2 * CURL_MAX_WRITE_SIZE];
  char out[4 * CURL_MAX_WRITE_SIZE];  // stdio's buffer of a download
};

// Upload: in text mode each CR LF pair becomes LF, also across reads. The
// file is read straight into libcurl's buffer, one byte in, and converted
// in place: the converter may put a held-back CR first, so at most SIZE - 1
// bytes are read at once, and a full buffer goes out per call as in binary
// mode.
std::size_t read_cb(char* out, std::size_t size, std::size_t count, void* user) {
  auto* job = static_cast<Job*>(user);
  local::serve();
  std::size_t room = size * count;
  if (!job->text) return std::fread(out, 1, room, job->local);
  if (room < 2) return CURL_READFUNC_ABORT;
  while (true) {
    std::size_t n = std::fread(out + 1, 1, room - 1, job->local);
    if (n == 0) return job->up.finish(out);
    std::size_t m = job->up.convert(out + 1, n, out);
    // A read of one lone CR gives nothing yet: read on rather than end.
    if (m > 0) return m;
  }
}

// Download: in text mode a CR goes before every LF that has none.
std::size_t write_cb(char* in, std::size_t size, std::size_t count, void* user) {
  auto* job = static_cast<Job*>(user);
  local::serve();
  std::size_t n = size * count;
  if (!job->text) return std::fwrite(in, 1, n, job->local) == n ? n : 0;
  std::size_t done = 0;
  while (done < n) {
    std::size_t part = n - done;
    if (part > sizeof job->buf / 2) part = sizeof job->buf / 2;
    std::size_t m = job->down.convert(in + done, part, job->buf);
    if (std::fwrite(job->buf, 1, m, job->local) != m) return 0;
    done += part;
  }
  return n;
}

// The verbose trace goes to the trace file with the FTP password already
// masked, so that no file ever holds it.
int debug_cb(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  auto* job = static_cast<Job*>(user);
  if (!job->verbose) return 0;
  const char* mark = type == CURLINFO_TEXT         ? "* "
                     : type == CURLINFO_HEADER_IN  ? "< "
                     : type == CURLINFO_HEADER_OUT ? "> "
                                                   : nullptr;
  if (!mark) return 0;
  std::string_view rest(data, size);
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string masked = cmd::mask_pass(line);
    std::fprintf(job->verbose, "%s%s\n", mark, masked.c_str());
  }
  return 0;
}

// The host key as the remote commands see it: SHA-1 of the key's blob,
// "%02X" bytes joined by ":".
std::string fingerprint_of(const char* key, std::size_t size) {
  unsigned char hash[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(key), size, hash);
  std::string text;
  char hex[4];
  for (std::size_t i = 0; i < sizeof hash; ++i) {
    std::snprintf(hex, sizeof hex, i ? ":%02X" : "%02X", hash[i]);
    text += hex;
  }
  return text;
}

int host_key_cb(void* user, int, const char* key, std::size_t size) {
  auto* job = static_cast<Job*>(user);
  std::string name = job->host_key_name;
  std::size_t colon = name.rfind(':');
  int port = std::atoi(name.c_str() + colon + 1);
  if (remote::check_host_key(name.substr(0, colon), port, fingerprint_of(key, size), job->ctx) !=
      0) {
    job->host_key_refused = true;
    return CURLKHMATCH_MISMATCH;
  }
  return CURLKHMATCH_OK;
}

// Writes the trace file's lines to the log (ERROR after a failure, else
// INFO), "PASS" lines masked as they always were.
void log_trace(const std::string& path, int level, QapData* ctx) {
  std::string file;
  if (!read_file(path, &file)) return;
  for_each_line(file, kLineMax, [&](std::string_view line) {
    std::string masked = cmd::mask_pass(line);
    QapLogfileWrite(level, 0, ctx, masked.c_str(), static_cast<const char*>(nullptr));
    return true;
  });
}

}  // namespace

int run(Kind kind, const char* host, int secure, const char* user, const char* password,
        const std::string& local_file, const std::string& dir, const std::string& name, int mode,
        int file_mode, QapData* ctx) {
  static const char* const kKinds[] = {"put", "get", "check"};
  trace(ctx, QAP_DBG_TRANSFER, "Start QapTransfer");
  trace(ctx, QAP_DBG_TRANSFER, kKinds[kind]);
  local::serve();
  ctx->ErrorNr = 0;
  std::string h = host ? host : "";
  std::string u = user ? user : "";
  std::string p = password ? password : "";
  if (!p.empty()) add_secret(p);

  std::string url = kind == kCheck ? cmd::transfer_url(secure != 0, h, "", "")
                                   : cmd::transfer_url(secure != 0, h, dir, name);
  if (url.empty()) return fail(ctx, -100, "not a host name:", h.c_str());
  if (curl_global_init(CURL_GLOBAL_ALL) != 0) {
    set_error(-100, "Return value function curl_global_init non zero.", ctx);
    ctx->ErrorNr = -100;
    return -1;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    set_error(-100, "Return value function curl_easy_init is NULL.", ctx);
    ctx->ErrorNr = -100;
    curl_global_cleanup();
    return -1;
  }
  auto job = std::make_unique<Job>();
  job->ctx = ctx;
  job->text = mode == 'A';
  int port = secure ? remote::ssh_port() : remote::service_port("ftp", 21);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PORT, static_cast<long>(port));
  curl_easy_setopt(curl, CURLOPT_USERNAME, u.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, p.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, secure ? "sftp" : "ftp");

  auto cleanup = [&] {
    if (job->local) std::fclose(job->local);
    job->local = nullptr;
    if (job->verbose) std::fclose(job->verbose);
    job->verbose = nullptr;
    curl_easy_cleanup(curl);
    curl_global_cleanup();
  };

  std::string local_path = local::native_path(local_file);
  if (kind != kCheck) {
    job->local = std::fopen(local_path.c_str(), kind == kPut ? "rb" : "wb");
    if (!job->local) {
      std::string why = sys::last_error_text();
      cleanup();
      return fail(ctx, QAP_E_OPEN, local_path.c_str(), why.c_str());
    }
    // Uploads read whole buffers of libcurl's size, which the text mode
    // makes one byte short: unbuffered, each is one read of the file rather
    // than a copy out of stdio's buffer, a read past it and a refill.
    // Downloads come in pieces of libcurl's write size, which the text mode
    // makes a little longer: a buffer of several pieces writes the file in
    // few large writes either way.
    if (kind == kPut)
      std::setvbuf(job->local, nullptr, _IONBF, 0);
    else
      std::setvbuf(job->local, job->out, _IOFBF, sizeof job->out);
  }
  curl_slist* quote = nullptr;
  if (kind == kPut) {
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_cb);
    curl_easy_setopt(curl, CURLOPT_READDATA, job.get());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    if (secure) {
      quote = curl_slist_append(nullptr, cmd::sftp_chmod(file_mode, dir, name).c_str());
      curl_easy_setopt(curl, CURLOPT_POSTQUOTE, quote);
    }
  } else if (kind == kGet) {
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write_cb);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, job.get());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
  } else {
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  }
  std::string verbose_path = text_of(ctx->TmpDir);
  if (!verbose_path.empty() && verbose_path.back() != sys::kSep) verbose_path += sys::kSep;
  verbose_path += "curl_verbose.out";
  job->verbose = std::fopen(verbose_path.c_str(), "w");
  if (job->verbose) {
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, debug_cb);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, job.get());
  }
  curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(curl, CURLOPT_SSH_AUTH_TYPES,
                   static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
  if (secure) {
    job->host_key_name = h + ":" + std::to_string(port);
    curl_easy_setopt(curl, CURLOPT_SSH_HOSTKEYFUNCTION, host_key_cb);
    curl_easy_setopt(curl, CURLOPT_SSH_HOSTKEYDATA, job.get());
  }
  char error[CURL_ERROR_SIZE + 1];
  std::snprintf(error, sizeof error, "%s", "no specific error reported");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

  CURLcode code = curl_easy_perform(curl);
  error[CURL_ERROR_SIZE] = '\0';
  if (job->local && std::fclose(job->local) != 0 && code == CURLE_OK) code = CURLE_WRITE_ERROR;
  job->local = nullptr;
  if (job->verbose) std::fclose(job->verbose);
  job->verbose = nullptr;
  curl_slist_free_all(quote);
  if (code != CURLE_OK || QapDebugLevel(QAP_DBG_TRANSFER))
    log_trace(verbose_path, code != CURLE_OK ? QAP_ERROR : QAP_INFO, ctx);
  sys::remove_file(verbose_path);
  cleanup();
  local::serve();
  if (code != CURLE_OK) {
    std::string text = "User " + u + ": " + error + ".";
    set_error(-100, text.c_str(), ctx);
    // A refused host key leaves its own ERROR line and -101.
    ctx->ErrorNr = job->host_key_refused ? -101 : -100;
    return -1;
  }
  if (kind == kPut && !secure) {
    // Plain FTP sets no mode: the mode is changed over rexec.
    std::string out, err;
    int r = remote::run(h.c_str(), 0, u.c_str(), p.c_str(), cmd::chmod(file_mode, dir, name), &out,
                        &err, 30, true, ctx);
    if (r != 0 || !err.empty()) {
      if (!err.empty()) set_error(-101, err.c_str(), ctx);
      ctx->ErrorNr = -101;
      return -1;
    }
  }
  return 0;
}

}  // namespace qap::transfer

using namespace qap;

namespace {

bool is_local(const char* host, QapData* ctx) { return QapIsLocalHost(host, ctx) == 1; }

// The local copy of a transfer to or from this computer.
int copy(const std::string& from, const std::string& to, QapData* ctx) {
  unsigned long error = 0;
  if (local::copy_file(from, to, &error) == 0) return 0;
  std::string detail = to + " (error " + std::to_string(error) + ")";
  QapLogfileWrite(QAP_ERROR, -503, ctx, from.c_str(), to.c_str(), detail.c_str(),
                  static_cast<const char*>(nullptr));
  set_error(-503, (from + "," + to).c_str(), ctx);
  ctx->ErrorNr = -503;
  return -1;
}

std::string str(const char* s) { return s ? s : ""; }

// "QapFtpCheck" in QorPath: write LINE, read it back.
int check_round(const std::string& dir, const char* line, int write_fail, QapData* ctx) {
  static const char kName[] = "QapFtpCheck";
  auto fail_with = [&](int step, const char* got) {
    QapLogfileWrite(QAP_ERROR, -311, ctx, dir.c_str(), line, got,
                    static_cast<const char*>(nullptr));
    return step;
  };
  if (local::create_file_with_line(dir, kName, line, ctx) != 0)
    return fail_with(write_fail, "(nothing, file could not be written?)");
  std::string copy = text_of(ctx->TmpDir);
  if (!copy.empty() && copy.back() != sys::kSep) copy += sys::kSep;
  copy += "empty";
  char buf[10240] = {};
  bool got = QapGetFileFromServer(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                                  text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(),
                                  dir.c_str(), kName, copy.c_str(), 'A', ctx) == 0 &&
             QapReadOneLine(buf, copy.c_str(), 1) == 0;
  sys::remove_file(copy);
  if (!got) return fail_with(write_fail + 1, "(nothing)");
  if (std::strcmp(buf, line) != 0) return fail_with(write_fail + 2, buf);
  return 0;
}

}  // namespace

QAP_API int QapPutFileToServer(const char* host, int secure, const char* user, const char* password,
                               const char* local_path, const char* dir, const char* name, int mode,
                               int file_mode, QapData* ctx) {
  if (!ctx) return -1;
  transfer::trace(ctx, QAP_DBG_TRANSFER, "Start QapPutFileToServer");
  for (const char* t : {host, user, local_path, dir, name})
    transfer::trace(ctx, QAP_DBG_TRANSFER, str(t));
  if (QapDirOrFilePresent(dir, "", ctx) != 1 && QapCreateDir(dir, 0775, ctx) != 0)
    return fail(ctx, -913, str(dir).c_str());
  if (is_local(host, ctx))
    return copy(local::native_path(str(local_path)), local::join(str(dir), str(name)), ctx);
  return transfer::run(transfer::kPut, host, secure, user, password, str(local_path), str(dir),
                       str(name), mode, file_mode, ctx);
}

QAP_API int QapGetFileFromServer(const char* host, int secure, const char* user,
                                 const char* password, const char* dir, const char* name,
                                 const char* local_path, int mode, QapData* ctx) {
  if (!ctx) return -1;
  transfer::trace(ctx, QAP_DBG_TRANSFER, "Start QapGetFileFromServer");
  for (const char* t : {host, user, dir, name, local_path})
    transfer::trace(ctx, QAP_DBG_TRANSFER, str(t));
  if (is_local(host, ctx))
    return copy(local::join(str(dir), str(name)), local::native_path(str(local_path)), ctx);
  return transfer::run(transfer::kGet, host, secure, user, password, str(local_path), str(dir),
                       str(name), mode, 0, ctx);
}

QAP_API int QapFtpCheckPasswdEx(const char* mode, const char* host, int secure, const char* user,
                                const char* password, const char* extra, QapData* ctx) {
  if (!ctx || !mode) return 0;
  if (std::strcmp(mode, "FTP") == 0)
    return transfer::run(transfer::kCheck, host, secure, user, password, "", "", "", 0, 0, ctx);
  if (std::strcmp(mode, "HTTP") == 0)
    return transfer::http_connection_ok(host, user, password, extra, ctx);
  return 0;
}

QAP_API int QapFtpCheckPasswd(const char* host, int secure, const char* user, const char* password,
                              QapData* ctx) {
  return QapFtpCheckPasswdEx("FTP", host, secure, user, password, "", ctx);
}

QAP_API int QapFtpCheck(QapData* ctx) {
  if (!ctx) return -1;
  std::string dir = text_of(ctx->QorPath);
  transfer::trace(ctx, QAP_DBG_REMOTE, "Started QapFtpCheck");
  int step = 0;
  if (QapDirOrFilePresent(dir.c_str(), "QapFtpCheck", ctx) == 1 &&
      QapDeleteFile(dir.c_str(), "QapFtpCheck", ctx) != 0)
    step = 1;
  if (!step) step = check_round(dir, "QapFtpCheck1", 2, ctx);
  if (!step) step = check_round(dir, "QapFtpCheck2", 5, ctx);
  if (!step && QapDeleteFile(dir.c_str(), "QapFtpCheck", ctx) != 0) step = 8;
  if (step) {
    transfer::trace(ctx, QAP_DBG_REMOTE,
                    "Ended QapFtpCheck: not ok (" + std::to_string(step) + ")");
    return -1;
  }
  transfer::trace(ctx, QAP_DBG_REMOTE, "Ended QapFtpCheck: ok");
  return 0;
}

namespace qap::transfer {
int http_connection_ok(const char* host, const char* user, const char* password, const char* extra,
                       QapData* ctx) {
  return QapHttpConnectionOK(host, user, password, extra, ctx);
}
}  // namespace qap::transfer
