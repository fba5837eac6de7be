// File and directory operations by name. Each name goes through the
// file-name explode like sopen's; local names act on the file system here,
// remote names belong to the file server of their host.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "al_errtext.h"
#include "al_explode.h"
#include "al_rf.h"
#include "al_stream_int.h"
#include "hal_fileio.h"

// The directory creation with missing levels (al_mkdirs), which the
// file-name layer installs before main.
namespace {
int (*g_mkdirs)(const char* path) = nullptr;
}  // namespace
void stream_install_mkdirs(int (*mkdirs)(const char* path)) { g_mkdirs = mkdirs; }

namespace {

constexpr std::size_t kPathMax = 1024;
constexpr long kCopyBlock = 4096;

enum class Where { kLocal, kRemote, kBad };

// Explodes NAME into its local path in OUT, or tells that it is remote. A
// name with logon data is exploded on the part after the last "@" of its
// logon part.
Where resolve(const char* name, char* out) {
  if (!name || !*name) {
    stream_set_errno(EINVAL);
    return Where::kBad;
  }
  const char* explode_name = stream_logon_host(name);
  if (!stream_explode_candidate(explode_name, "sopen", 0, out, kPathMax)) {
    stream_set_errno(EINVAL);
    return Where::kBad;
  }
  return std::strchr(out, '!') ? Where::kRemote : Where::kLocal;
}

// Runs REQUEST (session, remote path) for remote NAME; then reads the
// reply with REPLY (the session's input). -1 with errno when no session
// opens or either step fails.
template <typename Request, typename Reply>
int remote_call(const char* name, Request request, Reply reply) {
  RfTarget target;
  if (rf_resolve(name, &target) != 0) return -1;
  RfSession* s = target.session;
  if (rf_session_usable(s) != 0) return -1;
  int r = request(s->out, target.path);
  if (r == 0) r = reply(s->in);
  if (r != 0) {
    rf_session_check(s);
    return -1;
  }
  return 0;
}

// A path request whose reply is the error code alone.
template <typename Request>
int remote_status(const char* name, Request request) {
  return remote_call(name, request, [](STREAM* in) { return rf_get_status(in); });
}

// Copy or move through two streams, for names on different sides or hosts.
int stream_transfer(const char* from, const char* to, bool move) {
  STREAM* in = sopen(from, "r", 0);
  if (!in) return SCOPY_OPEN_FAILED;
  STREAM* out = sopen(to, "w", 0);
  if (!out) {
    int err = errno;
    sclose(in);
    stream_set_errno(err);
    return SCOPY_OPEN_FAILED;
  }
  char block[kCopyBlock];
  int result = 0;
  for (;;) {
    long n = sread(block, kCopyBlock, in);
    if (n > 0 && swrite(block, n, out) != n) {
      result = SCOPY_SHORT_WRITE;
      break;
    }
    if (in->flags & SF_ERR) {
      result = SCOPY_READ_ERROR;
      break;
    }
    if (n < kCopyBlock) break;  // end of the source
  }
  int err = errno;
  sclose(in);
  if (sclose(out) != 0 && result == 0) result = SCOPY_SHORT_WRITE;
  if (result != 0) {
    sremove(to);
    stream_set_errno(err);
    return result;
  }
  if (move && sremove(from) != 0) {
    err = errno;
    sremove(to);
    stream_set_errno(err);
    return SCOPY_SOURCE_KEPT;
  }
  return 0;
}

int transfer(const char* from, const char* to, bool move) {
  char a[kPathMax], b[kPathMax];
  Where wa = resolve(from, a);
  if (wa == Where::kBad) return -1;
  Where wb = resolve(to, b);
  if (wb == Where::kBad) return -1;
  if (wa == Where::kLocal && wb == Where::kLocal)
    return move ? hal_move_file(a, b) : hal_copy_file(a, b);
  if (wa == Where::kRemote && wb == Where::kRemote) {
    // Two names on one session are copied or moved by the file server itself.
    RfTarget source, destination;
    if (rf_resolve(from, &source) != 0) return SCOPY_OPEN_FAILED;
    if (rf_resolve(to, &destination) != 0) return SCOPY_OPEN_FAILED;
    if (source.session == destination.session) {
      RfSession* s = source.session;
      if (rf_session_usable(s) != 0) return SCOPY_SERVER_FAILED;
      int r = rf_put_two_paths(s->out, move ? RF_MOVE : RF_COPY, source.path, destination.path);
      if (r == 0) r = rf_get_status(s->in);
      if (r != 0) {
        rf_session_check(s);
        return SCOPY_SERVER_FAILED;
      }
      return 0;
    }
  }
  // One side local, or two sessions: through two streams. The local side
  // is the caller's own name; nothing the server answers names it.
  return stream_transfer(from, to, move);
}

// Runs LOCAL on the local path of NAME, or REMOTE on a remote NAME. A
// name that cannot be resolved fails (-1, errno set).
template <typename Local, typename Remote>
int on_name(const char* name, Local local, Remote remote) {
  char p[kPathMax];
  switch (resolve(name, p)) {
    case Where::kBad:
      return -1;
    case Where::kRemote:
      return remote();
    case Where::kLocal:
      break;
  }
  return local(p);
}

}  // namespace

int stream_stat(const char* name, al_stat_t* st, int link) {
  if (!st) {
    stream_set_errno(EINVAL);
    return -1;
  }
  return on_name(
      name, [&](const char* p) { return link ? stream_local_stat(p, st, 1) : system_stat(p, st); },
      [&] {
        return remote_call(
            name,
            [&](STREAM* out, const char* path) {
              return rf_put_path(out, link ? RF_LSTAT : RF_STAT, path);
            },
            [&](STREAM* in) { return rf_get_stat(in, st); });
      });
}

int stream_utime(const char* name, struct utimbuf* times) {
  return on_name(
      name,
      [&](const char* p) {
        if (al_utime(p, times) != 0) {
          stream_set_errno(errno);
          return -1;
        }
        return 0;
      },
      [&] {
        // No times: now, as the local call does.
        std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        std::int64_t access = times ? static_cast<std::int64_t>(times->actime) : now;
        std::int64_t modification = times ? static_cast<std::int64_t>(times->modtime) : now;
        return remote_status(name, [&](STREAM* out, const char* path) {
          return rf_put_utime(out, path, access, modification);
        });
      });
}

int stream_chmod(const char* name, int mode) {
  return on_name(
      name, [&](const char* p) { return stream_local_chmod(p, mode & 0xFFF); },
      [&] {
        return remote_status(name, [&](STREAM* out, const char* path) {
          return rf_put_path_short(out, RF_CHMOD, path, mode & 0xFFF);
        });
      });
}

namespace {

// A path request of code CODE with the path alone and the error code as reply.
int remote_path(const char* name, int code) {
  return remote_status(name,
                       [&](STREAM* out, const char* path) { return rf_put_path(out, code, path); });
}

}  // namespace

int sremove(const char* name) {
  return on_name(
      name, [&](const char* p) { return stream_local_remove(p); },
      [&] { return remote_path(name, RF_REMOVE); });
}

int srmdir(const char* name) {
  return on_name(
      name, [&](const char* p) { return stream_local_rmdir(p) == 0 ? 1 : -1; },
      [&] { return remote_path(name, RF_RMDIR) == 0 ? 1 : -1; });
}

int smkdir(const char* name) {
  return on_name(
      name, [&](const char* p) { return g_mkdirs ? g_mkdirs(p) : -1; },
      [&] { return remote_path(name, RF_MKDIR) == 0 ? 1 : -1; });
}

int saccess_write(const char* name) {
  return on_name(
      name, [&](const char* p) { return stream_local_access(p, 6); },
      [&] {
        return remote_status(name, [&](STREAM* out, const char* path) {
          return rf_put_path_short(out, RF_ACCESS, path, 6);
        });
      });
}

int scopy(const char* source, const char* destination) {
  return transfer(source, destination, false);
}

int smove(const char* source, const char* destination) {
  return transfer(source, destination, true);
}

// ---- directory listings ----

struct SdirEntry {
  std::string name;
  int type;
  long size;
  int mode;
};

struct SDIR {
  std::intptr_t handle;   // remote: the file server's directory handle
  std::intptr_t session;  // remote: its session; 0 for a local listing
  std::vector<SdirEntry>* entries;
  std::size_t cursor;
  char* name;  // remote: the last entry's name (RF_NAME_MAX bytes)
};

namespace {

SDIR* new_dir_record() {
  auto* d = static_cast<SDIR*>(mal_malloc(sizeof(SDIR), "general/lib/al_1/al_strm@2310",
                                          MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!d) stream_set_errno(ENOMEM);
  return d;
}

SDIR* open_remote_listing(const char* path, bool limited, long value) {
  RfTarget target;
  if (rf_resolve(path, &target) != 0) return nullptr;
  RfSession* s = target.session;
  if (rf_session_usable(s) != 0) return nullptr;
  // The request carries 32 bits: a larger value is refused, never cut.
  if (limited && (value < INT32_MIN || value > INT32_MAX)) {
    stream_set_errno(EOVERFLOW);
    return nullptr;
  }
  int handle = -1;
  int r = limited ? rf_put_path_long(s->out, RF_OPENDIR_LIMITED, target.path,
                                     static_cast<std::int32_t>(value))
                  : rf_put_path(s->out, RF_OPENDIR, target.path);
  if (r == 0) r = rf_get_short(s->in, &handle);
  if (r != 0) {
    rf_session_check(s);
    return nullptr;
  }
  char* name = new (std::nothrow) char[RF_NAME_MAX];
  SDIR* d = name ? new_dir_record() : nullptr;
  if (!d) {
    // The server's listing is given up again.
    if (rf_put_handle(s->out, RF_CLOSEDIR, handle) == 0 && rf_get_status(s->in) != 0)
      rf_session_check(s);
    delete[] name;
    stream_set_errno(ENOMEM);
    return nullptr;
  }
  name[0] = '\0';
  d->handle = handle;
  d->session = reinterpret_cast<std::intptr_t>(s);
  d->name = name;
  return d;
}

SDIR* open_listing(const char* path, bool limited, long value) {
  char p[kPathMax] = "";
  // An empty path lists the current directory.
  switch (path && !*path ? Where::kLocal : resolve(path, p)) {
    case Where::kBad:
      return nullptr;
    case Where::kRemote:
      return open_remote_listing(path, limited, value);
    case Where::kLocal:
      break;
  }
  if (limited && value < 0) {
    stream_set_errno(EINVAL);
    return nullptr;
  }
  auto* entries = new (std::nothrow) std::vector<SdirEntry>();
  if (!entries) {
    stream_set_errno(EMFILE);
    return nullptr;
  }
  // The file system helpers list, order and classify the entries.
  int handle = hal_opendir(p, 0);
  if (handle < 0) {
    int err = errno;
    delete entries;
    stream_set_errno(err);
    return nullptr;
  }
  while (const HalDirEntry* e = hal_readdir(handle, 0))
    entries->push_back({e->name, e->type, static_cast<long>(e->size), e->mode});
  hal_closedir(handle);
  SDIR* d = new_dir_record();
  if (!d) {
    delete entries;
    return nullptr;
  }
  d->entries = entries;
  return d;
}

RfSession* dir_session(SDIR* dir) { return reinterpret_cast<RfSession*>(dir->session); }

// A handle request on a remote listing with the error code as reply.
int remote_dir_request(SDIR* dir, int code) {
  RfSession* s = dir_session(dir);
  if (rf_session_usable(s) != 0) return -1;
  int r = rf_put_handle(s->out, code, static_cast<int>(dir->handle));
  if (r == 0) r = rf_get_status(s->in);
  if (r != 0) rf_session_check(s);
  return r;
}

void free_dir(SDIR* dir) {
  delete dir->entries;
  delete[] dir->name;
  dir->entries = nullptr;
  dir->name = nullptr;
  mal_free(dir, "general/lib/al_1/al_strm@2463");
}

}  // namespace

SDIR* sopendir(const char* path) { return open_listing(path, false, 0); }

SDIR* sopendir_limited(const char* path, long value) { return open_listing(path, true, value); }

const char* sreaddir(SDIR* dir, int type_mask, int* type, long* size, int* mode) {
  if (!dir || (!dir->entries && !dir->name)) {
    stream_set_errno(EBADF);
    return nullptr;
  }
  if (type_mask < 0 || type_mask > 6) {
    stream_set_errno(EINVAL);
    return nullptr;
  }
  if (dir->name) {
    RfSession* s = dir_session(dir);
    if (rf_session_usable(s) != 0) return nullptr;
    int t = 0;
    std::int32_t sz = 0, m = 0;
    int r = rf_put_readdir(s->out, static_cast<int>(dir->handle), type_mask);
    if (r == 0) r = rf_get_readdir(s->in, dir->name, RF_NAME_MAX, &t, &sz, &m);
    if (r < 0) rf_session_check(s);
    if (r != 1) return nullptr;
    if (type) *type = t;
    if (size) *size = sz;
    if (mode) *mode = m;
    return dir->name;
  }
  while (dir->cursor < dir->entries->size()) {
    const SdirEntry& e = (*dir->entries)[dir->cursor++];
    if (type_mask && !(e.type & type_mask)) continue;
    if (type) *type = e.type;
    if (size) *size = e.size;
    if (mode) *mode = e.mode;
    return e.name.c_str();
  }
  return nullptr;
}

int srewinddir(SDIR* dir) {
  if (!dir || (!dir->entries && !dir->name)) return -3;
  if (dir->name) return remote_dir_request(dir, RF_REWINDDIR) == 0 ? 0 : -1;
  dir->cursor = 0;
  return 0;
}

int sclosedir(SDIR* dir) {
  if (!dir || (!dir->entries && !dir->name)) return -3;
  int r = dir->name && remote_dir_request(dir, RF_CLOSEDIR) != 0 ? -1 : 0;
  AlErrorKeeper keep;
  free_dir(dir);
  return r;
}

int sdriveinfo(const char* root, int* type, char* volume, std::size_t size, unsigned long* serial) {
  return on_name(
      root, [&](const char* p) { return stream_local_driveinfo(p, type, volume, size, serial); },
      [&] {
        int t = 0;
        std::uint32_t number = 0;
        char scratch[RF_NAME_MAX];
        int r = remote_call(
            root,
            [&](STREAM* out, const char* path) { return rf_put_path(out, RF_DRIVEINFO, path); },
            [&](STREAM* in) {
              return volume ? rf_get_driveinfo(in, volume, size, &t, &number)
                            : rf_get_driveinfo(in, scratch, sizeof scratch, &t, &number);
            });
        if (r == 0) {
          if (type) *type = t;
          if (serial) *serial = number;
        }
        return r;
      });
}
