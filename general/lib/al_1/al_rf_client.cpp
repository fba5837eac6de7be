// The file-server client: sessions with the file servers of other hosts
// and the remote file streams over them (see al_rf.h).
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "al_alloc.h"
#include "al_rf.h"
#include "al_stream_int.h"

// The variable lookup of the environment paths (al_getenv), which they
// install before main; the process environment until then.
namespace {
const char* (*g_variable_lookup)(const char* name) = nullptr;
const char* variable(const char* name) {
  return g_variable_lookup ? g_variable_lookup(name) : std::getenv(name);
}
}  // namespace
void rf_set_variable_lookup(const char* (*lookup)(const char* name)) { g_variable_lookup = lookup; }

namespace {

RfSession* g_sessions = nullptr;
RfChannelOpenFn g_channel_open = nullptr;

// What a remote name holds, taken apart without copying the password.
struct NameParts {
  const char* host = nullptr;  // the host text, HOST_LENGTH characters
  std::size_t host_length = 0;
  const char* user = nullptr;  // the user field of the logon form
  std::size_t user_length = 0;
  const char* head = nullptr;  // the logon part or the host: the session target's start
  std::size_t head_length = 0;
  const char* path = nullptr;  // after the host's "!"
};

bool has_control(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// Splits NAME: context prefixes in braces, then the plain form "host!path"
// or the logon form ":user:<password field>:env@host!path". 0, or -1 with
// errno: ENOENT without a "!", EINVAL for an empty host or one with control
// characters (or, in the plain form, an "@" or a leading ":": logon data
// without its host),
// ENAMETOOLONG for a host or logon name that does not fit.
int split_name(const char* name, NameParts* parts) {
  const char* p = name;
  while (*p == '{') {
    const char* close = std::strchr(p, '}');
    if (!close) break;
    p = close + 1;
  }
  const char* bang = std::strchr(p, '!');
  if (!bang) {
    stream_set_errno(ENOENT);
    return -1;
  }
  // The password field is taken by its length, so a "!" may stand in it.
  bool logon = *p == ':' && std::strchr(p, '@');
  const char* host = p;
  if (logon) {
    host = stream_logon_host(p);
    bang = std::strchr(host, '!');
    if (!bang) {
      stream_set_errno(ENOENT);
      return -1;
    }
    const char* user_end = std::strchr(p + 1, ':');
    if (!user_end || user_end > host) {
      stream_set_errno(EINVAL);
      return -1;
    }
    parts->user = p + 1;
    parts->user_length = static_cast<std::size_t>(user_end - p - 1);
    parts->head = p;
  }
  // The host is the text after the last "}" before its "!".
  for (const char* q = host; q < bang; ++q)
    if (*q == '}') host = q + 1;
  if (!logon) parts->head = host;
  parts->head_length = static_cast<std::size_t>(bang - parts->head);
  parts->host = host;
  parts->host_length = static_cast<std::size_t>(bang - host);
  parts->path = bang + 1;
  if (parts->host_length == 0 || has_control(host, parts->host_length) ||
      has_control(parts->user ? parts->user : "", parts->user_length) ||
      (!logon && (std::memchr(host, '@', parts->host_length) || *host == ':'))) {
    stream_set_errno(EINVAL);
    return -1;
  }
  if (parts->host_length > RF_HOST_MAX || parts->user_length > RF_LOGON_MAX) {
    stream_set_errno(ENAMETOOLONG);
    return -1;
  }
  return 0;
}

// NAME as traces may show it: the password field of a logon form masked.
struct Shown {
  char buffer[2048];
  const char* text;
  explicit Shown(const char* name) : text(stream_masked_name(name, buffer, sizeof buffer)) {}
};

RfSession* find_session(const char* host, const char* logon) {
  for (RfSession* s = g_sessions; s; s = s->next)
    if (std::strcmp(s->host, host) == 0 && std::strcmp(s->logon, logon) == 0) return s;
  return nullptr;
}

void free_session(RfSession* s, const char* tag) {
  std::memset(s, 0, sizeof *s);
  mal_free(s, tag);
}

}  // namespace

RfChannelOpenFn rf_set_channel_open(RfChannelOpenFn open) {
  RfChannelOpenFn old = g_channel_open;
  g_channel_open = open;
  return old;
}

const RfSession* rf_sessions() { return g_sessions; }

RfSession* host_node(const char* name) {
  if (!name) {
    stream_set_errno(EINVAL);
    return nullptr;
  }
  Shown shown(name);
  al_debug_trace(1024, "host_node(%s)\n", shown.text);
  NameParts parts;
  if (split_name(name, &parts) != 0) return nullptr;
  char host[RF_HOST_MAX + 1];
  char logon[RF_LOGON_MAX + 1];
  std::memcpy(host, parts.host, parts.host_length);
  host[parts.host_length] = '\0';
  std::memcpy(logon, parts.user ? parts.user : "", parts.user_length);
  logon[parts.user_length] = '\0';
  if (parts.user) {
    al_debug_trace(1024, "\t:user:passwd:qor format filename = '%s'\n", shown.text);
    al_debug_trace(1024, "\tlogon_name(%s)\n", logon);
  }
  al_debug_trace(1024, "\tfile '%s' host '%s'\n", parts.path, host);
  if (RfSession* s = find_session(host, logon)) return s;

  auto* s = static_cast<RfSession*>(mal_malloc(sizeof(RfSession), "general/lib/al_1/al_strm@3609",
                                               MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!s) {
    stream_set_errno(ENOMEM);
    return nullptr;
  }
  std::memcpy(s->host, host, sizeof host);
  std::memcpy(s->logon, logon, sizeof logon);
  const char* server = variable("FS_SERVER");
  if (!server || !*server) server = "fs";
  std::string target(parts.head, parts.head_length);
  target += '!';
  target += server;
  std::string scm;
  const char* argv[2] = {"-set", nullptr};
  int argc = 0;
  const char* group = variable("TOLM_SCM_GRP");
  if (group && *group) {
    scm = std::string("TOLM_SCM_GRP=") + group;
    argv[1] = scm.c_str();
    argc = 2;
  }
  Shown shown_target(target.c_str());
  al_debug_trace(1024, "attach_process(%s)\n", shown_target.text);
  STREAM* channel[2] = {nullptr, nullptr};
  if (!g_channel_open || g_channel_open(target.c_str(), channel, argc, argv) != 0 || !channel[0] ||
      !channel[1]) {
    // The target held the password field: it goes before the record does.
    std::fill(target.begin(), target.end(), '\0');
    al_debug_trace(1024, "\tattach_process failed\n");
    free_session(s, "general/lib/al_1/al_strm@3442");
    stream_set_errno(ENOENT);
    return nullptr;
  }
  std::fill(target.begin(), target.end(), '\0');
  al_debug_trace(1024, "\tattach_process oke\n");
  s->in = channel[0];
  s->out = channel[1];
  s->next = g_sessions;
  g_sessions = s;
  // The sessions end with the program.
  static const bool registered = std::atexit(sfs_close_all) == 0;
  (void)registered;
  return s;
}

namespace {

// The explode of a remote name: a name with logon data is exploded on the
// part after its last "@" and each candidate gets the logon part back.
// Calls TRY (candidate) until it answers true; the last candidate tried is
// remembered like sopen's. False when none did (errno set).
template <typename Try>
bool each_candidate(const char* name, Try try_candidate) {
  const char* explode_name = stream_logon_host(name);
  std::string prefix(name, static_cast<std::size_t>(explode_name - name));
  char candidate[1024];
  int err = ENOENT;
  bool tried = false;
  for (int i = 0; stream_explode_candidate(explode_name, "sopen", i, candidate, sizeof candidate);
       ++i) {
    std::string full = prefix + candidate;
    Shown shown_name(name);
    Shown shown_full(full.c_str());
    al_debug_trace(1024, "explode: %s, %s, %s\n", shown_name.text, "sopen", shown_full.text);
    tried = true;
    stream_remember_path(full.c_str());
    if (try_candidate(full.c_str())) return true;
    err = errno;
  }
  if (!tried) err = EINVAL;
  stream_set_errno(err);
  return false;
}

}  // namespace

int rf_resolve(const char* name, RfTarget* target) {
  if (!name || !target) {
    stream_set_errno(EINVAL);
    return -1;
  }
  target->session = nullptr;
  target->path[0] = '\0';
  Shown shown(name);
  bool found = each_candidate(name, [&](const char* candidate) {
    RfSession* s = host_node(candidate);
    if (!s) return false;
    NameParts parts;
    split_name(candidate, &parts);  // host_node took it apart already
    std::size_t n = std::strlen(parts.path);
    if (n >= sizeof target->path) {
      stream_set_errno(ENAMETOOLONG);
      return false;
    }
    std::memcpy(target->path, parts.path, n + 1);
    target->session = s;
    return true;
  });
  if (!found) {
    al_debug_trace(1024, "host_explode_node(%s), errno %d\n", shown.text, errno);
    return -1;
  }
  al_debug_trace(1024, "host_explode_node(%s) 0x%p\n", shown.text,
                 static_cast<void*>(target->session));
  al_debug_trace(0x80000, "host_explode_node %s\n", shown.text);
  return 0;
}

RfSession* host_explode_node(const char* name) {
  RfTarget target;
  return rf_resolve(name, &target) == 0 ? target.session : nullptr;
}

int rf_session_usable(RfSession* session) {
  // A stream or listing may outlive its session (sfs_close_all): only a
  // session still in the list takes requests.
  const RfSession* live = g_sessions;
  while (live && live != session) live = live->next;
  if (!session || !live) {
    stream_set_errno(EBADF);
    return -1;
  }
  if (session->broken) {
    stream_set_errno(EIO);
    return -1;
  }
  return 0;
}

void rf_session_check(RfSession* session) {
  if (!session) return;
  if ((session->in->flags & (SF_ERR | SF_EOF)) || (session->out->flags & SF_ERR))
    session->broken = 1;
}

void sfs_close_all() {
  while (RfSession* s = g_sessions) {
    g_sessions = s->next;
    if (!s->broken) rf_put_end(s->out);
    sclose(s->out);
    sclose(s->in);
    free_session(s, "general/lib/al_1/al_strm@3442");
  }
}

int sfs_request(int code, const char* path, const char* text1, const char* text2, int value) {
  // A local name is accepted without effect; one that cannot be expanded
  // fails.
  char candidate[1024];
  if (!path ||
      !stream_explode_candidate(stream_logon_host(path), "sopen", 0, candidate, sizeof candidate)) {
    stream_set_errno(EINVAL);
    return -1;
  }
  if (!std::strchr(candidate, '!')) return 0;
  RfTarget target;
  if (rf_resolve(path, &target) != 0) return -1;
  RfSession* s = target.session;
  if (rf_session_usable(s) != 0) return -1;
  int r;
  if (text1 || text2)
    r = rf_put_path_texts(s->out, code, target.path, text1, text2, value);
  else if (code == RF_ACCESS)
    r = rf_put_path_short(s->out, code, target.path, value);
  else
    r = rf_put_path(s->out, code, target.path);
  if (r == 0) r = rf_get_status(s->in);
  if (r != 0) rf_session_check(s);
  return r == 0 ? 0 : -1;
}

int r_remote_path_op(int operation, const char* name, const char* path1, const char* path2,
                     int value) {
  if (!path1) return sfs_request(operation, name, nullptr, nullptr, value);
  return sfs_request(operation, name, path1, path2 ? path2 : "", value);
}

// ---- remote file streams ----

namespace {

RfSession* stream_session(std::intptr_t handle) {
  auto* s = reinterpret_cast<STREAM*>(handle);
  auto* session = s ? reinterpret_cast<RfSession*>(s->session) : nullptr;
  return rf_session_usable(session) == 0 ? session : nullptr;
}

// The most one read or write request moves.
constexpr long kRequestMax = 65536;

}  // namespace

int stream_remote_open(STREAM* s, const char* full_name, const char* mode, char* resolved,
                       std::size_t size) {
  int open_flags = 0;
  unsigned long stream_flags = 0;
  if (stream_map_mode(mode, &open_flags, &stream_flags) != 0) return -1;
  RfSession* session = host_node(full_name);
  if (!session || rf_session_usable(session) != 0) return -1;
  NameParts parts;
  split_name(full_name, &parts);
  Shown shown(full_name);
  al_debug_trace(1024, "\nr_open( FILE = '%s', EXP_PATH = '%s' )", shown.text, parts.path);
  // The resolved path goes after "host!" of the name in the caller's buffer.
  std::size_t head = static_cast<std::size_t>(parts.path - full_name);
  if (head >= size) {
    stream_set_errno(ENAMETOOLONG);
    return -1;
  }
  std::memcpy(resolved, full_name, head);
  int handle = -1;
  int r = rf_put_open(session->out, parts.path, open_flags);
  if (r == 0) r = rf_get_open(session->in, resolved + head, size - head, &handle);
  if (r != 0) {
    int err = errno;
    rf_session_check(session);
    // A path too long for the buffer, on a file the server did open.
    if (handle >= 0 && !session->broken && rf_put_handle(session->out, RF_CLOSE, handle) == 0 &&
        rf_get_status(session->in) != 0)
      rf_session_check(session);
    resolved[0] = '\0';
    stream_set_errno(err);
    return -1;
  }
  s->session = reinterpret_cast<std::intptr_t>(session);
  s->remote_handle = handle;
  return 0;
}

bool stream_remote_query(STREAM* s) {
  if (!s) {
    stream_set_errno(EINVAL);
    return false;
  }
  if (s->flags & SF_CHANNEL) return false;
  if (s->flags & (SF_MEMORY | SF_CUSTOM)) return true;
  if (!(s->flags & SF_REMOTE)) return !(s->flags & SF_TEXT);
  // A remote stream asks its host; without a usable session the error is
  // that of the session (EBADF when there is none).
  RfSession* session = reinterpret_cast<RfSession*>(s->session);
  if (rf_session_usable(session) != 0) return false;
  int r = rf_put_handle(session->out, RF_QUERY, static_cast<int>(s->remote_handle));
  if (r == 0) r = rf_get_status(session->in);
  if (r != 0) {
    rf_session_check(session);
    return false;
  }
  return true;
}

int stream_remote_fstat(STREAM* s, al_stat_t* st) {
  RfSession* session = stream_session(reinterpret_cast<std::intptr_t>(s));
  if (!session) return -1;
  int r = rf_put_handle(session->out, RF_FSTAT, static_cast<int>(s->remote_handle));
  if (r == 0) r = rf_get_stat(session->in, st);
  if (r != 0) rf_session_check(session);
  return r == 0 ? 0 : -1;
}

long stream_remote_read(std::intptr_t handle, void* buffer, long length) {
  RfSession* session = stream_session(handle);
  if (!session) return -1;
  auto* s = reinterpret_cast<STREAM*>(handle);
  std::int32_t asked = static_cast<std::int32_t>(length < kRequestMax ? length : kRequestMax);
  std::int32_t count = 0;
  int r = rf_put_read(session->out, static_cast<int>(s->remote_handle), asked);
  if (r == 0) r = rf_get_read(session->in, buffer, asked, &count);
  if (r != 0) {
    rf_session_check(session);
    return -1;
  }
  return count;
}

long stream_remote_write(std::intptr_t handle, const void* buffer, long length) {
  RfSession* session = stream_session(handle);
  if (!session) return -1;
  auto* s = reinterpret_cast<STREAM*>(handle);
  std::int32_t asked = static_cast<std::int32_t>(length < kRequestMax ? length : kRequestMax);
  std::int32_t count = 0;
  int r = rf_put_write(session->out, static_cast<int>(s->remote_handle), buffer, asked);
  if (r == 0) r = rf_get_write(session->in, asked, &count);
  if (r != 0) {
    rf_session_check(session);
    return -1;
  }
  return count;
}

long stream_remote_seek(std::intptr_t handle, long offset, int whence) {
  RfSession* session = stream_session(handle);
  if (!session) return -1;
  auto* s = reinterpret_cast<STREAM*>(handle);
  // The request carries 32 bits: a farther offset is refused, never wrapped.
  if (offset < INT32_MIN || offset > INT32_MAX) {
    stream_set_errno(EOVERFLOW);
    return -1;
  }
  std::int32_t position = 0;
  int r = rf_put_seek(session->out, static_cast<int>(s->remote_handle),
                      static_cast<std::int32_t>(offset), whence);
  if (r == 0) r = rf_get_seek(session->in, &position);
  if (r != 0) {
    rf_session_check(session);
    return -1;
  }
  if (position < 0) {  // no position: the stream's own would go wrong
    stream_set_errno(EPROTO);
    return -1;
  }
  return position;
}

int stream_remote_close(std::intptr_t handle) {
  auto* s = reinterpret_cast<STREAM*>(handle);
  RfSession* session = stream_session(handle);
  if (!session) return errno ? errno : EBADF;
  int r = rf_put_handle(session->out, RF_CLOSE, static_cast<int>(s->remote_handle));
  if (r == 0) r = rf_get_status(session->in);
  if (r != 0) {
    rf_session_check(session);
    return errno ? errno : EIO;
  }
  s->session = 0;
  return 0;
}
