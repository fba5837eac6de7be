// File and directory operations by name. Each name goes through the
// file-name explode like sopen's; local names act on the file system here,
// remote names belong to the file server of their host.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "al_explode.h"
#include "al_stream_int.h"
#include "hal_fileio.h"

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

// Remote names need the file-server client, which is not linked in yet.
int remote_refused() {
  stream_set_errno(ENOSYS);
  return -1;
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
  // Two names on one session are copied or moved by the file server
  // itself; until its client is linked in no session opens, and the
  // streams below fail to open the remote side.
  return stream_transfer(from, to, move);
}

// Runs LOCAL on the local path of NAME. A name that cannot be resolved
// fails (-1, errno set); a remote name is refused until the file-server
// client exists.
template <typename Local>
int on_local_name(const char* name, Local local) {
  char p[kPathMax];
  switch (resolve(name, p)) {
    case Where::kBad:
      return -1;
    case Where::kRemote:
      return remote_refused();
    case Where::kLocal:
      break;
  }
  return local(p);
}

}  // namespace

int stream_stat(const char* name, al_stat_t* st, int link) {
  return on_local_name(name, [&](const char* p) {
    if (!st) {
      stream_set_errno(EINVAL);
      return -1;
    }
    return link ? stream_local_stat(p, st, 1) : system_stat(p, st);
  });
}

int stream_utime(const char* name, struct utimbuf* times) {
  return on_local_name(name, [&](const char* p) {
    if (al_utime(p, times) != 0) {
      stream_set_errno(errno);
      return -1;
    }
    return 0;
  });
}

int stream_chmod(const char* name, int mode) {
  return on_local_name(name, [&](const char* p) { return stream_local_chmod(p, mode & 0xFFF); });
}

int sremove(const char* name) {
  return on_local_name(name, [&](const char* p) { return stream_local_remove(p); });
}

int srmdir(const char* name) {
  return on_local_name(name, [&](const char* p) { return stream_local_rmdir(p) == 0 ? 1 : -1; });
}

int smkdir(const char* name) {
  return on_local_name(name, [&](const char* p) { return al_mkdirs(p); });
}

int saccess_write(const char* name) {
  return on_local_name(name, [&](const char* p) { return stream_local_access(p, 6); });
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
};

namespace {

SDIR* open_listing(const char* path) {
  char p[kPathMax] = "";
  // An empty path lists the current directory.
  switch (path && !*path ? Where::kLocal : resolve(path, p)) {
    case Where::kBad:
      return nullptr;
    case Where::kRemote:
      remote_refused();
      return nullptr;
    case Where::kLocal:
      break;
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
  auto* d = static_cast<SDIR*>(mal_malloc(sizeof(SDIR), "general/lib/al_1/al_strm@2310",
                                          MAL_BASE1 | MAL_FREEABLE | MAL_ZERO, 0, nullptr));
  if (!d) {
    delete entries;
    stream_set_errno(ENOMEM);
    return nullptr;
  }
  d->entries = entries;
  return d;
}

}  // namespace

SDIR* sopendir(const char* path) { return open_listing(path); }

SDIR* sopendir_limited(const char* path, long value) {
  if (value < 0) {
    stream_set_errno(EINVAL);
    return nullptr;
  }
  return open_listing(path);
}

const char* sreaddir(SDIR* dir, int type_mask, int* type, long* size, int* mode) {
  if (!dir || !dir->entries) {
    stream_set_errno(EBADF);
    return nullptr;
  }
  if (type_mask < 0 || type_mask > 6) {
    stream_set_errno(EINVAL);
    return nullptr;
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
  if (!dir || !dir->entries) return -3;
  dir->cursor = 0;
  return 0;
}

int sclosedir(SDIR* dir) {
  if (!dir || !dir->entries) return -3;
  delete dir->entries;
  dir->entries = nullptr;
  mal_free(dir, "general/lib/al_1/al_strm@2463");
  return 0;
}

int sdriveinfo(const char* root, int* type, char* volume, std::size_t size, unsigned long* serial) {
  return on_local_name(
      root, [&](const char* p) { return stream_local_driveinfo(p, type, volume, size, serial); });
}
