// File system helpers: copy, move and remove, directory listings through
// numbered handles, the walk, drive data. The system calls come through the
// runtime core's local file operations.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "al_explode.h"
#include "al_logsys.h"
#include "al_stream_int.h"
#include "hal_fileio.h"
#include "hal_int.h"

namespace {

constexpr long kCopyBlock = 4096;
bool g_cross_device = false;  // the seam of hal_move_file

// The copy's work file beside TARGET.
std::string work_name(const char* target) {
  return std::string(target) + ".~hal" + std::to_string(log_sys_pid());
}

// Copies the open descriptor IN to a new file NAME: 0, or the error.
int copy_into(int in, const char* name) {
  int out = stream_open_path(name, SO_WRONLY | SO_CREAT | SO_TRUNC | SO_BINARY);
  if (out < 0) return errno ? errno : EIO;
  char block[kCopyBlock];
  int err = 0;
  for (;;) {
    long n = stream_fd_read(in, block, sizeof block);
    if (n == 0) break;
    if (n < 0) {
      err = errno ? errno : EIO;
      break;
    }
    for (long done = 0; done < n;) {
      long w = stream_fd_write(out, block + done, n - done);
      if (w <= 0) {
        err = w < 0 && errno ? errno : ENOSPC;
        break;
      }
      done += w;
    }
    if (err) break;
  }
  if (stream_fd_close(out) != 0 && !err) err = errno ? errno : EIO;
  if (err) stream_local_remove(name);
  return err;
}

int fail(int err) {
  stream_set_errno(err);
  return -1;
}

// Copies SOURCE to the work file of TARGET; the work file's name in *WORK.
int copy_to_work(const char* source, const char* target, std::string* work) {
  int in = stream_open_path(source, SO_RDONLY | SO_BINARY);
  if (in < 0) return -1;
  al_stat_t st;
  if (al_fstat(in, &st) == 0 && (st.st_mode & S_IFMT) == S_IFDIR) {
    stream_fd_close(in);
    return fail(EISDIR);
  }
  // Another spelling of the source (case, separators, a relative name)
  // would otherwise be emptied.
  if (stream_local_same_file(source, target)) {
    stream_fd_close(in);
    return fail(EPERM);
  }
  *work = work_name(target);
  int err = copy_into(in, work->c_str());
  stream_fd_close(in);
  if (err) return fail(err);
  return 0;
}

}  // namespace

int hal_access(const char* path, int mode) {
  if (!path) return fail(EINVAL);
  return hal_crt_access(path, mode & HAL_ACCESS_READ_WRITE);
}

int hal_copy_file(const char* source, const char* target) {
  if (!source || !target || !*source || !*target) return fail(EINVAL);
  std::string work;
  if (copy_to_work(source, target, &work) != 0) return -1;
  if (stream_local_rename(work.c_str(), target) != 0) {
    int err = errno;
    stream_local_remove(work.c_str());
    return fail(err);
  }
  return 0;
}

int hal_move_file(const char* source, const char* target) {
  if (!source || !target || !*source || !*target) return fail(EINVAL);
  if (std::strcmp(source, target) == 0 || stream_local_same_file(source, target))
    return fail(EPERM);
  if (stream_local_access(source, HAL_ACCESS_WRITE) != 0) return -1;
  // One rename that replaces the target: it is never removed before the
  // source has taken its place.
  if (!g_cross_device && stream_local_rename(source, target) == 0) return 0;
  if (!g_cross_device && errno != EXDEV) return -1;
  // Across devices: the copy beside the target takes the target's place,
  // then the source is removed. Until the copy is in place the source is
  // kept, so a failed rename loses nothing and leaves no work file.
  std::string work;
  if (copy_to_work(source, target, &work) != 0) return -1;
  if (stream_local_rename(work.c_str(), target) != 0) {
    int err = errno;
    stream_local_remove(work.c_str());
    return fail(err);
  }
  // The data is at the target now; a source that cannot be removed is
  // reported and stays as it was.
  if (stream_local_remove(source) != 0) return -1;
  return 0;
}

int hal_rmdir(const char* path) { return path ? stream_local_rmdir(path) : fail(EINVAL); }
int hal_remove(const char* path) { return path ? stream_local_remove(path) : fail(EINVAL); }

int hal_is_dir(const char* path) {
  al_stat_t st;
  return path && al_stat64(path, &st) == 0 && (st.st_mode & S_IFMT) == S_IFDIR ? 1 : 0;
}

void hal_seam_cross_device(bool on) { g_cross_device = on; }

int hal_drive_info(const char* root, int* type, char* volume_name, unsigned long size,
                   unsigned long* serial) {
  if (!root) return fail(EINVAL);
  return stream_local_driveinfo(root, type, volume_name, size, serial);
}

// ---- listings ---------------------------------------------------------------------

namespace {

struct Listing {
  std::vector<HalDirEntry> entries;  // name order without case
  std::size_t cursor = 0;
  ~Listing() {
    for (HalDirEntry& e : entries) std::free(e.name);
  }
};

std::map<int, Listing*>& handles() {
  static std::map<int, Listing*> map;
  return map;
}

int compare_without_case(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int x = std::tolower(static_cast<unsigned char>(*a));
    int y = std::tolower(static_cast<unsigned char>(*b));
    if (x != y || !x) return x - y;
  }
}

// Adds an entry in its place; a name already there (without case) is left out.
void add_sorted(Listing* list, const char* name, int type, unsigned long size, int mode) {
  auto at = std::lower_bound(
      list->entries.begin(), list->entries.end(), name,
      [](const HalDirEntry& e, const char* n) { return compare_without_case(e.name, n) < 0; });
  if (at != list->entries.end() && compare_without_case(at->name, name) == 0) return;
  char* copy = static_cast<char*>(std::malloc(std::strlen(name) + 1));
  if (!copy) return;
  std::strcpy(copy, name);
  list->entries.insert(at, HalDirEntry{type, size, mode, copy});
}

// Executable by its name: the text from the first "." is a command suffix.
bool runs(const char* name) {
  const char* dot = std::strchr(name, '.');
  if (!dot || std::strlen(dot) != 4) return false;
  static const char* const kSuffixes[] = {".exe", ".cmd", ".bat", ".com"};
  for (const char* s : kSuffixes)
    if (compare_without_case(dot, s) == 0) return true;
  return false;
}

int new_handle() {
  auto& map = handles();
  int number = map.empty() ? 0 : map.rbegin()->first + 1;
  Listing* list = new (std::nothrow) Listing;
  if (!list) return -1;
  map[number] = list;
  return number;
}

Listing* find(int handle) {
  auto it = handles().find(handle);
  return it == handles().end() ? nullptr : it->second;
}

struct AddContext {
  Listing* list;
  int mask;
  const std::string* prefix;       // the walk's "<path>/", else null
  std::vector<std::string>* dirs;  // the walk's subdirectories
};

void add_entry(void* context, const char* name, bool is_dir, long size, bool read_only) {
  auto* c = static_cast<AddContext*>(context);
  int type = is_dir ? HAL_TYPE_DIR : HAL_TYPE_FILE;
  int mode = HAL_MODE_READ | HAL_MODE_WRITE;
  if (!is_dir && read_only) mode = HAL_MODE_READ;
  if (!is_dir && runs(name)) mode |= HAL_MODE_EXEC;
  std::string full = c->prefix ? *c->prefix + name : name;
  if (is_dir && c->dirs) c->dirs->push_back(full);
  if (c->mask && !(c->mask & type)) return;
  add_sorted(c->list, full.c_str(), type, is_dir ? 0 : static_cast<unsigned long>(size), mode);
}

void drop(int handle) {
  auto it = handles().find(handle);
  if (it == handles().end()) return;
  delete it->second;
  handles().erase(it);
}

}  // namespace

int hal_opendir(const char* path, int type_mask) {
  int handle = new_handle();
  if (handle < 0) return fail(EMFILE);
  AddContext c{find(handle), type_mask, nullptr, nullptr};
  bool drives = path && std::strcmp(path, "\\\\.") == 0;
  if (stream_local_list(path ? path : "", add_entry, &c) != 0) {
    int err = errno;
    drop(handle);
    stream_set_errno(err);
    return drives ? -1 : -2;
  }
  return handle;
}

const HalDirEntry* hal_readdir(int handle, int type_mask) {
  if (type_mask < 0 || type_mask > 6) {
    stream_set_errno(EINVAL);
    return nullptr;
  }
  Listing* list = find(handle);
  if (!list) return nullptr;
  while (list->cursor < list->entries.size()) {
    const HalDirEntry& e = list->entries[list->cursor++];
    if (!type_mask || (type_mask & e.type)) return &e;
  }
  return nullptr;
}

int hal_rewinddir(int handle) {
  Listing* list = find(handle);
  if (!list) return -3;
  list->cursor = 0;
  return 0;
}

int hal_closedir(int handle) {
  if (!find(handle)) return -3;
  drop(handle);
  return 0;
}

int hal_walkdir(const char* path, int depth, int type_mask, bool expand, int handle) {
  if (depth < 1) return -4;
  if (!path) return fail(EINVAL);
  char expanded[1024];
  if (expand) {
    if (!expand_path_vars(expanded, path, sizeof expanded, 0, nullptr)) return -1;
    path = expanded;
  }
  bool created = handle < 0;
  if (created) {
    handle = new_handle();
    if (handle < 0) return fail(EMFILE);
  }
  Listing* result = find(handle);
  if (!result) return -3;
  std::string prefix = path;
  if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
  std::vector<std::string> dirs;
  AddContext c{result, type_mask, &prefix, &dirs};
  if (stream_local_list(path, add_entry, &c) != 0) {
    int err = errno;
    if (created) drop(handle);
    stream_set_errno(err);
    return -2;
  }
  if (depth > 1)
    for (const std::string& d : dirs) hal_walkdir(d.c_str(), depth - 1, type_mask, false, handle);
  return handle;
}

int hal_walk(const char* path, int depth, int type_mask, bool expand) {
  if (depth == 0) depth = 256;
  if (depth < 0 || depth > 256) return fail(EINVAL);
  int r = hal_walkdir(path, depth, type_mask, expand, -1);
  return r < 0 ? -1 : r;
}
