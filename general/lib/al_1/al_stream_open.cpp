// Opening streams by name and over descriptors.
#include <cerrno>
#include <cstring>

#include "al_stream_int.h"

namespace {

char g_last_path[1024];  // the path the last sopen resolved

void remember_path(const char* path) {
  std::size_t n = al_strnlen(path, sizeof g_last_path - 1);
  std::memcpy(g_last_path, path, n);
  g_last_path[n] = '\0';
  for (char* p = g_last_path; *p; ++p)
    if (*p == '\\') *p = '/';
}

// The end of the password field of the logon form whose user field starts
// at USER (after the leading ":"): the field is 32 characters, or runs on
// to the next ":" when none follows them. Null when there is no user field.
const char* password_end(const char* user) {
  const char* user_end = std::strchr(user, ':');
  if (!user_end) return nullptr;
  const char* field = user_end + 1;
  const char* end = field + al_strnlen(field, 32);
  if (*end && *end != ':') {
    const char* colon = std::strchr(end, ':');
    end = colon ? colon : end + std::strlen(end);
  }
  return end;
}

// NAME with the password field of the logon form (":user:<32 characters>
// :env@host!path", after any "{...}" context prefixes) shown as 32
// asterisks, for traces and the remembered path: the field never leaves the
// name in the clear.
const char* masked_name(const char* name, char* out, std::size_t size) {
  const char* logon = name;
  while (*logon == '{') {
    const char* close = std::strchr(logon, '}');
    if (!close) return name;
    logon = close + 1;
  }
  // A name that starts like a logon is masked even when its "@" is
  // missing (it is refused then, and traced as refused).
  if (logon[0] != ':') return name;
  const char* end = password_end(logon + 1);
  if (!end) return name;
  const char* field = std::strchr(logon + 1, ':') + 1;
  al_snprintf(out, size, "%.*s%s%s", static_cast<int>(field - name), name,
              "********************************", end);
  return out;
}

StreamExplodeFn g_explode = nullptr;  // a test's explode
StreamExplodeFn g_runtime_explode = nullptr;  // the explode module's, installed before main

}  // namespace

const char* stream_masked_name(const char* name, char* out, std::size_t size) {
  return masked_name(name, out, size);
}

const char* stream_logon_host(const char* name) {
  if (name[0] != ':' || !std::strchr(name, '@')) return name;
  // The environment name after the password field may hold "@" (it is a
  // directory), and so may the path after the "!": the host follows the
  // last "@" before the "!" that starts the path.
  const char* from = password_end(name + 1);
  if (!from) from = name;
  const char* bang = std::strchr(from, '!');
  const char* at = nullptr;
  for (const char* p = from; *p && p != bang; ++p)
    if (*p == '@') at = p;
  if (!at) at = std::strrchr(name, '@');  // an "@" inside the password field
  return at + 1;
}

void stream_remember_path(const char* name) {
  char shown[1024];
  remember_path(masked_name(name, shown, sizeof shown));
}

StreamExplodeFn stream_set_explode(StreamExplodeFn explode) {
  StreamExplodeFn old = g_explode;
  g_explode = explode;
  return old;
}

void stream_install_explode(StreamExplodeFn explode) { g_runtime_explode = explode; }

// The runtime's file-name explode, unless a test installed another one.
bool stream_explode_candidate(const char* name, const char* context, int index, char* out,
                              std::size_t size) {
  if (g_explode) return g_explode(name, context, index, out, size);
  return g_runtime_explode && g_runtime_explode(name, context, index, out, size);
}

STREAM* sopen(const char* name, const char* mode, int /*flags*/) {
  int oflags = 0;
  unsigned long sflags = 0;
  if (!name || stream_map_mode(mode, &oflags, &sflags) != 0) {
    if (!name) stream_set_errno(EINVAL);
    return nullptr;
  }
  // A remote name with logon data: the explode works on what follows the
  // last "@" of its logon part, the remote open gets the whole name.
  const char* explode_name = stream_logon_host(name);
  char shown[1024];
  const char* shown_name = masked_name(name, shown, sizeof shown);
  remember_path(shown_name);
  STREAM* s = nullptr;
  int err = ENOENT;
  char candidate[1024];
  // A candidate may hold the logon form too (behind context prefixes).
  char shown_buffer[1024];
  auto shown_candidate = [&] { return masked_name(candidate, shown_buffer, sizeof shown_buffer); };
  for (int i = 0; stream_explode_candidate(explode_name, "sopen", i, candidate, sizeof candidate);
       ++i) {
    if (std::strchr(candidate, '!')) {
      s = stream_new(0, sflags | SF_REMOTE, STREAM_REMOTE_BUFSIZE, stream_remote_read,
                     stream_remote_write, stream_remote_seek, stream_remote_close);
      if (!s) return nullptr;
      s->handle = reinterpret_cast<std::intptr_t>(s);
      // The logon part goes back in front of the candidate; a name too long
      // for that is refused, never cut.
      char full[2048];
      std::size_t prefix = static_cast<std::size_t>(explode_name - name);
      std::size_t rest = std::strlen(candidate);
      char resolved[1024] = "";
      int r = -1;
      if (prefix + rest >= sizeof full) {
        stream_set_errno(ENAMETOOLONG);
      } else {
        std::memcpy(full, name, prefix);
        std::memcpy(full + prefix, candidate, rest + 1);
        r = stream_remote_open(s, full, mode, resolved, sizeof resolved);
      }
      err = errno;
      std::memset(full, 0, sizeof full);
      al_debug_trace(1024, "r_open(%s, \"%-3.3s\"), fd %d errno %d\n", shown_candidate(), mode, r,
                     r < 0 ? err : 0);
      if (r < 0) {
        s->handle = 0;  // nothing to close
        sclose(s);
        s = nullptr;
      } else {
        al_debug_trace(0x80000, "r_open (\"%-3.3s\") %s\n", mode, shown_candidate());
        // What the server resolved is remembered, after the "host!" of the name.
        stream_remember_path(resolved);
        break;
      }
    } else {
      s = stream_new(-1, sflags, STREAM_BUFSIZE, stream_fd_read, stream_fd_write, stream_fd_seek,
                     stream_fd_close);
      if (!s) return nullptr;
      int fd = stream_open_path(candidate, oflags);
      err = errno;
      al_debug_trace(1024, "open(%s,\"%-3.3s\"), fd %d errno %d\n", shown_candidate(), mode, fd,
                     fd < 0 ? err : 0);
      if (fd < 0) {
        sclose(s);
        s = nullptr;
      } else {
        s->handle = fd;
        al_debug_trace(0x80000, "open (\"%-3.3s\")  %s\n", mode, shown_candidate());
      }
    }
    if (s) {
      remember_path(shown_candidate());
      break;
    }
    if (err == EACCES && std::strchr(mode, 'w')) {
      remember_path(shown_candidate());
      break;
    }
  }
  if (!s) stream_set_errno(err);
  al_debug_trace(1024, "sopen(%s, \"%-3.3s\") 0x%p\n", shown_name, mode, static_cast<void*>(s));
  return s;
}

char* sopen_last_path(char* buffer, std::size_t size) {
  if (buffer && size > 0) al_snprintf(buffer, size, "%s", g_last_path);
  return buffer;
}

const char* sopen_last_path_text() { return g_last_path; }

STREAM* sfdopen(int fd, const char* mode) {
  return screate(fd, mode, 0, STREAM_BUFSIZE, stream_fd_read, stream_fd_write, stream_fd_seek,
                 stream_fd_close, nullptr);
}

STREAM* screate_fd(int fd, const char* mode, unsigned long extra_flags, long bufsize,
                   int* crt_flags) {
  int oflags = 0;
  STREAM* s = screate(fd, mode, extra_flags, bufsize, stream_fd_read, stream_fd_write,
                      stream_fd_seek, stream_fd_close, &oflags);
  if (s && crt_flags) *crt_flags = stream_crt_flags(oflags);
  return s;
}

STREAM* sreopen(STREAM* s, const char* name, const char* mode) {
  int oflags = 0;
  unsigned long sflags = 0;
  if (!s || (s->flags & SF_KINDS) || stream_map_mode(mode, &oflags, &sflags) != 0) return nullptr;
  // What the old file still owes it gets before the descriptor goes.
  if ((s->flags & SF_WDATA) && sflush(s) != 0) return nullptr;
  if (!stream_no_handle(s) && s->close) s->close(s->handle);
  s->handle = -1;
  s->flags = sflags;
  s->rcnt = s->wcnt = 0;
  s->pos = 0;
  s->ptr = s->base;
  char candidate[1024];
  if (!stream_explode_candidate(name, "sopen", 0, candidate, sizeof candidate)) {
    stream_set_errno(ENOENT);
    return nullptr;
  }
  int fd = stream_open_path(candidate, oflags);
  if (fd < 0) return nullptr;
  s->handle = fd;
  return s;
}

namespace {
StreamChannelDescriptorFn g_channel_descriptor = nullptr;
}  // namespace

void stream_set_channel_descriptor_hook(StreamChannelDescriptorFn hook) {
  g_channel_descriptor = hook;
}

int sfileno(STREAM* s) {
  if (s->flags & (SF_REMOTE | SF_MEMORY | SF_CUSTOM)) return -1;
  // A channel's record belongs to the channel layer, which answers for it.
  if (s->flags & SF_CHANNEL) return g_channel_descriptor ? g_channel_descriptor(s) : -1;
  return static_cast<int>(s->handle);
}
