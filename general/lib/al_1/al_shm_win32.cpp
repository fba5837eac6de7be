// Shared memory segments on Windows: named page-file mappings created
// reserved and committed piecewise, the data segment mapped at the fixed
// address the base records, the main mutex and the two command semaphores
// of the service's mailbox.
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "al_log.h"
#include "al_secattr.h"
#include "al_shm.h"
#include "al_shm_int.h"
#include "al_system.h"

// Creates, maps, shares and removes the base and data segments, and keeps this process's view of
// them in the one record g. A creator makes the sync objects, then the base, then a data segment
// whose address and number it writes into the base; a linking process reads these from the base to
// map the data segment at the same address. Allocation moves a free pointer in the data header
// under the main mutex. Commands travel through two base fields guarded by a pair of semaphores.
// Linking is counted, and the last unlink drops views and handles.
static_assert(sizeof(void*) == 4, "the segments hold 32-bit addresses");

namespace {

constexpr int kKwSync = LOG_KW_ERRNO;  // mutex, semaphore and segment errors
constexpr int kKwNote = LOG_KW_INFO;   // the notes of creating
constexpr DWORD kCreateBit = 0x200;
constexpr DWORD kPermissions = 0x1B6;

// The process's whole attachment. With the one-segment layout of old key versions base and data
// are the same pointer, so code that unmaps both must compare them first.
struct ShmProcess {
  ShmHeader* base = nullptr;
  ShmHeader* data = nullptr;
  HANDLE base_map = nullptr;
  HANDLE data_map = nullptr;
  HANDLE mutex = nullptr;
  HANDLE sem1 = nullptr;  // the mailbox slot is free
  HANDLE sem2 = nullptr;  // a command is posted
  // Counts users of the attachment, not mappings: three nested links still share the same two
  // views.
  int links = 0;
  // Raised by own_shmat and lowered by unmap. shm_os_link reports a value above 0 when it starts
  // to attach, since nothing should be mapped then.
  int views = 0;
  bool create_failed = false;
  ShmNoSpaceFn nospace = nullptr;
  int64_t key = 0;
  bool creator = false;  // names as the creator forms them (key version 10)
};
ShmProcess g;

// Together with ptr_of this loses no bits, because pointers are asserted to be 4 bytes wide.
uint32_t addr32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }
void* ptr_of(uint32_t a) { return reinterpret_cast<void*>(static_cast<uintptr_t>(a)); }

// The name of an object of this process's key, as the creator or as an
// attacher of the current key version forms it.
bool object_name(int kind, unsigned n, char* out, size_t len) {
  // A creator names its objects in the new form even if this process had stepped down to an older
  // key version; an attacher follows the current version, so it can find objects made under old
  // names. False means that the name did not fit.
  int r = g.creator ? shm_object_name_for(kind, out, len, g.key, n, false, shm_config_path())
                    : shm_object_name(kind, out, len, g.key, n);
  return r == 0;
}

// Takes the handle by reference and nulls it, so cleanup paths may run twice or on handles never
// opened.
void close_handle(HANDLE& h) {
  if (h) CloseHandle(h);
  h = nullptr;
}

void close_sync() {
  close_handle(g.mutex);
  close_handle(g.sem1);
  close_handle(g.sem2);
}

bool unmap(void* view) {
  // Null counts as success, which lets failure paths unmap whatever they did or did not get.
  if (!view) return true;
  if (!UnmapViewOfFile(view)) return false;
  if (g.views > 0) --g.views;
  return true;
}

// Opens an existing mapping when a key comes without the create bit. Otherwise it creates one,
// unnamed if the key is 0. Creating under a name in use makes Windows return the existing object,
// so a new data segment needs a number of its own.
HANDLE own_shmget(DWORD size, DWORD flags, int64_t key, unsigned n) {
  char name[64];
  if (!object_name(SHM_NAME_MAPPING, n, name, sizeof name)) return nullptr;
  if (key != 0 && !(flags & kCreateBit))
    return OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name);
  AlSecurityAttributes sec;
  if (!init_restricted_security_attributes(&sec)) return nullptr;
  // SEC_RESERVE sets aside address range without usable storage: a page must be committed before
  // it is touched. shm_get_segment does this for the header and shm_os_brk for each block.
  HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, &sec.sa, PAGE_READWRITE | SEC_RESERVE, 0,
                                size, key != 0 ? name : nullptr);
  if (!h)
    log_mesg(__FILE__, __LINE__, "shm", kKwSync,
             "CreateFileMapping for object \"%s\" failed: error %lu", name, GetLastError());
  return h;
}

// Maps HANDLE whole at ADDRESS (anywhere without one). On a failure at a
// given address *PROBE gets an address where the system could map it.
void* own_shmat(HANDLE handle, void* address, void** probe) {
  if (probe) *probe = nullptr;
  if (!handle) {
    log_mesg(__FILE__, __LINE__, "shm", kKwSync,
             "shmat: No shared memory segment has been created for id=%p so far", handle);
    return nullptr;
  }
  void* view = MapViewOfFileEx(handle, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0, address);
  if (!view) {
    if (!address) return nullptr;
    log_mesg(__FILE__, __LINE__, "shm", kKwSync,
             "Attaching shared memory to address %p failed. The windows error is: %lu.", address,
             GetLastError());
    // A trial mapping without an address tells whether only the wanted range is the obstacle. It
    // is undone at once, so the probe result is an address to note, not memory to use.
    void* anywhere = MapViewOfFileEx(handle, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0, nullptr);
    if (anywhere) {
      log_mesg(__FILE__, __LINE__, "shm", kKwSync,
               "Attaching to address %p failed, but calling MapViewOfFileEx with NULL succeeds, "
               "mapping to: %p.",
               address, anywhere);
      UnmapViewOfFile(anywhere);
      if (probe) *probe = anywhere;
    }
    return nullptr;
  }
  if (address && view != address) {
    log_mesg(__FILE__, __LINE__, "shm", kKwSync,
             "Shared memory mapped to wrong address (0x%p requested, 0x%p assigned). Change shared "
             "memory attach address in the management snap-in.",
             address, view);
    // Pointers stored in the segment hold at the requested address only, so a view elsewhere is
    // given up. It is not counted in g.views yet, hence the direct call instead of unmap.
    UnmapViewOfFile(view);
    return nullptr;
  }
  ++g.views;
  return view;
}

bool destroy_shm(HANDLE h) {
  if (!h) return true;
  if (!CloseHandle(h)) {
    log_mesg(__FILE__, __LINE__, "shm", kKwSync,
             "tolm_shmunget: closing handle (%p) failed. The error is: %lu", h, GetLastError());
    return false;
  }
  return true;
}

bool commit(void* at, DWORD size) {
  return VirtualAlloc(at, size, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

// Creates (KEY non-zero) or opens segment NUMBER and maps it at ADDRESS with
// its header committed.
ShmHeader* shm_get_segment(unsigned number, void* address, int64_t key, DWORD size, HANDLE* out) {
  *out = nullptr;
  HANDLE h = own_shmget(size, kPermissions | (key != 0 ? kCreateBit : 0), key, number);
  if (!h) {
    log_mesg(__FILE__, __LINE__, "shm", kKwSync, "own_shmget failed");
    return nullptr;
  }
  void* probe = nullptr;
  void* view = own_shmat(h, address, &probe);
  if (!view) {
    log_mesg(__FILE__, __LINE__, "shm", kKwSync,
             "own_shmat failed. The used key is %#010llx. The used segment ID is %d.",
             static_cast<unsigned long long>(key), static_cast<int>(number));
    if (!destroy_shm(h)) log_mesg(__FILE__, __LINE__, "shm", kKwSync, "destroy_shm failed");
    return nullptr;
  }
  // The header's pages are only reserved until now; writing a field before this commit would
  // fault.
  if (!commit(view, SHM_HEADER_SIZE)) {
    log_mesg(__FILE__, __LINE__, "shm", kKwSync, "Failed to commit memory at address %p.", view);
    unmap(view);
    destroy_shm(h);
    return nullptr;
  }
  *out = h;
  return static_cast<ShmHeader*>(view);
}

HANDLE open_segment(unsigned n) {
  char name[64];
  if (!object_name(SHM_NAME_MAPPING, n, name, sizeof name)) return nullptr;
  return OpenFileMappingA(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, name);
}

// Makes data segment NUMBER and points the base at it. g.base must be mapped and SIZE at least the
// header size, or free_bytes would wrap; shm_create_segments raises smaller sizes first.
bool create_data(unsigned number, void* address, DWORD size, DWORD count, uint32_t user_value) {
  HANDLE h = nullptr;
  ShmHeader* d = shm_get_segment(number, address, g.key, size, &h);
  if (!d) return false;
  uint32_t at = addr32(d);
  d->mapped_at = at;
  // Allocation starts right behind the header: a segment of 4096 bytes at 0x20000000 starts with
  // next_free 0x20000318 and 3304 free bytes.
  d->next_free = at + SHM_HEADER_SIZE;
  d->free_bytes = size - SHM_HEADER_SIZE;
  d->number = number;
  d->size = size;
  d->count = count;
  d->user_value = user_value;
  d->self = at;
  // Slot values below 792 are offsets from the slots array, not from the header: 140 - 48 = 92.
  d->slots[SHM_SLOT_FLAGS] = offsetof(ShmHeader, flags_version) - offsetof(ShmHeader, slots);
  d->flags_version = SHM_FLAGS_VERSION;
  d->flags = 0;
  // Attachers reach the data segment through these three fields, so they are set after the header
  // they lead to is filled.
  g.base->data_address = at;
  g.base->data_size = size;
  g.base->data_number = number;
  g.data = d;
  g.data_map = h;
  return true;
}

HANDLE create_sync(bool mutex, LONG initial, LONG maximum, unsigned n, AlSecurityAttributes* sec) {
  char name[1024];
  if (!object_name(SHM_NAME_SEM, n, name, sizeof name)) return nullptr;
  HANDLE h = mutex ? CreateMutexA(&sec->sa, FALSE, name)
                   : CreateSemaphoreA(&sec->sa, initial, maximum, name);
  if (!h)
    log_mesg(__FILE__, __LINE__, "shm", kKwSync, "Creating \"%s\" failed: error %lu", name,
             GetLastError());
  return h;
}

HANDLE open_sem(unsigned n) {
  char name[1024];
  if (!object_name(SHM_NAME_SEM, n, name, sizeof name)) return nullptr;
  return OpenSemaphoreA(SEMAPHORE_MODIFY_STATE | SYNCHRONIZE, FALSE, name);
}

// Waits without limit. Windows ties ownership to the thread, so the same thread must call
// give_mutex once for each successful take.
bool take_mutex() {
  if (!g.mutex) return false;
  DWORD w = WaitForSingleObject(g.mutex, INFINITE);
  // An abandoned mutex is ours now: a process died holding it.
  if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) return true;
  log_mesg(__FILE__, __LINE__, "shm", kKwSync, "get semid %d failed, error %lu",
           static_cast<int>(reinterpret_cast<intptr_t>(g.mutex)), GetLastError());
  return false;
}

bool give_mutex() {
  if (!g.mutex) return false;
  if (ReleaseMutex(g.mutex)) return true;
  log_mesg(__FILE__, __LINE__, "shm", kKwSync, "ReleaseMutex( %d ) failed, error %lu",
           static_cast<int>(reinterpret_cast<intptr_t>(g.mutex)), GetLastError());
  return false;
}

// Maps the base and the data segment of the current key version.
bool attach_segments() {
  HANDLE h1 = open_segment(1);
  if (!h1) return false;
  ShmHeader* base = nullptr;
  ShmHeader* data = nullptr;
  HANDLE h2 = nullptr;
  auto fail = [&]() {
    // In the one-segment layout both pointers name one view, which must be unmapped only once.
    if (data && data != base) unmap(data);
    unmap(base);
    close_handle(h2);
    close_handle(h1);
    return false;
  };
  auto* first = static_cast<ShmHeader*>(own_shmat(h1, nullptr, nullptr));
  if (!first) return fail();
  // Key versions 1 to 7 have no second segment: h2 stays null and base and data become the same
  // view.
  if (!shm_key_is_new()) {
    // One segment, mapped where its creator mapped it.
    void* at = ptr_of(first->mapped_at);
    unmap(first);
    base = data = static_cast<ShmHeader*>(own_shmat(h1, at, nullptr));
    if (!base) return fail();
  } else {
    // The base is mapped just long enough to copy these fields.
    unsigned number = first->data_number;
    void* at = ptr_of(first->data_address);
    uint32_t hint = first->attach_hint;
    // An address of 0 means that the base has no current data segment, as after shm_detach_all
    // without the base, and linking fails.
    h2 = at ? open_segment(number) : nullptr;
    // Unmapped before the data segment is mapped: the system chose this view's place, and it could
    // lie in the very range the data segment needs. The base is mapped again afterwards, wherever
    // there is room.
    unmap(first);
    if (!h2) return fail();
    void* probe = nullptr;
    data = static_cast<ShmHeader*>(own_shmat(h2, at, &probe));
    if (!data) {
      // Record a higher free address for the next creation.
      if (probe && addr32(probe) > hint) {
        if (auto* b = static_cast<ShmHeader*>(own_shmat(h1, nullptr, nullptr))) {
          b->attach_hint = addr32(probe);
          unmap(b);
        }
      }
      return fail();
    }
    base = static_cast<ShmHeader*>(own_shmat(h1, nullptr, nullptr));
    if (!base) return fail();
  }
  // The segment records its own address. If it differs from the view's, the pointers stored inside
  // would lead elsewhere, so the link is refused.
  if (data->self != addr32(data)) return fail();
  close_handle(g.base_map);
  close_handle(g.data_map);
  g.base = base;
  g.data = data;
  g.base_map = h1;
  g.data_map = h2;
  return true;
}

}  // namespace

// ---- the key's file identity ------------------------------------------------------------

int shm_file_identity(const char* path, ShmFileIdentity* out) {
  // An access mask of 0 asks for the file's attributes only, and the full sharing flags keep this
  // open from getting in the way of others that read, write or delete the file.
  HANDLE f = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return -1;
  BY_HANDLE_FILE_INFORMATION info{};
  BOOL ok = GetFileInformationByHandle(f, &info);
  CloseHandle(f);
  if (!ok) return -1;
  out->index_high = info.nFileIndexHigh;
  out->index_low = info.nFileIndexLow;
  out->volume_serial = info.dwVolumeSerialNumber;
  return 0;
}

bool shm_file_exists(const char* path) {
  // True for a directory of that name as well.
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

int shm_mapped_views() { return g.views; }

// ---- creating ---------------------------------------------------------------------------

bool shm_create_segments(void* address, unsigned long size, unsigned long count,
                         uint32_t user_value) {
  errno = 0;
  SetLastError(0);
  // The argument 1 lets a missing shm_config be made, since the key comes from that file's
  // identity.
  int64_t key = ShmGetKey(1);
  if (key == -1) {
    log_mesg(__FILE__, __LINE__, "shm", kKwSync, "ShmGetKey failed");
    g.create_failed = true;
    return false;
  }
  g.key = key;
  // Set before the first create_sync or open_segment, because object_name chooses the form of the
  // names by it.
  g.creator = true;
  AlSecurityAttributes sec;
  if (!init_restricted_security_attributes(&sec)) {
    g.create_failed = true;
    return false;
  }
  // Handles from an earlier call are kept, so creating again goes on with the same mutex and
  // semaphores.
  if (!g.mutex) g.mutex = create_sync(true, 0, 0, 0, &sec);
  // The first semaphore starts at 1 (mailbox free) and the second at 0 (nothing posted). The
  // maximum of 1 limits the mailbox to one command at a time.
  if (!g.sem1) g.sem1 = create_sync(false, 1, 1, 1, &sec);
  if (!g.sem2) g.sem2 = create_sync(false, 0, 1, 2, &sec);
  if (!g.mutex || !g.sem1 || !g.sem2) {
    close_sync();
    g.create_failed = true;
    return false;
  }
  unsigned number = 2;
  // Looks for a base left by another process only if this one has none mapped.
  if (HANDLE existing = g.base ? nullptr : open_segment(1)) {
    g.base = static_cast<ShmHeader*>(own_shmat(existing, nullptr, nullptr));
    if (g.base) {
      g.base_map = existing;
    } else {
      CloseHandle(existing);
    }
  }
  if (g.base) {
    log_mesg(__FILE__, __LINE__, "shm", kKwNote,
             "Note: Base shared memory was already created before (attached at: %p) and will be "
             "reused.",
             static_cast<void*>(g.base));
    // The old view must go first, as the new segment may be asked for at the same address.
    // Clearing g.data also makes this process count as not linked should the creation below fail.
    if (g.data && g.data != g.base) unmap(g.data);
    g.data = nullptr;
    close_handle(g.data_map);
    // The old segment lives on under its name while any process holds it, so the next one takes a
    // new number: after 2 comes 3.
    number = g.base->data_number + 1;
  } else {
    HANDLE h = nullptr;
    ShmHeader* b = shm_get_segment(1, nullptr, key, SHM_HEADER_SIZE, &h);
    if (!b) {
      g.create_failed = true;
      return false;
    }
    b->size = SHM_HEADER_SIZE;
    b->free_bytes = 0;
    b->number = 1;
    // Offsets counted from the slots array at 48: 92 leads to the flags version at 140, 144 to the
    // shell record at 192, 120 to the audit record at 168 and 104 to the timer record at 152.
    b->slots[SHM_SLOT_FLAGS] = 92;
    b->slots[SHM_SLOT_SHELL_CMD] = 144;
    b->slots[SHM_SLOT_AUDIT] = 120;
    b->slots[SHM_SLOT_TIMER] = 104;
    b->flags_version = SHM_FLAGS_VERSION;
    b->flags = 0;
    b->timer.pid = 0;
    b->audit.version = 0;
    b->data_number = 2;
    g.base = b;
    g.base_map = h;
  }
  // At exactly 792 bytes the segment is valid but has 0 bytes to allocate.
  if (size < SHM_HEADER_SIZE) {
    log_mesg(__FILE__, __LINE__, "shm", kKwNote,
             "Requested size (%lu bytes) of a shared memory segment is too small, set to %lu bytes",
             size, static_cast<unsigned long>(SHM_HEADER_SIZE));
    size = SHM_HEADER_SIZE;
  }
  if (!create_data(number, address, size, count, user_value)) {
    g.create_failed = true;
    return false;
  }
  log_mesg(__FILE__, __LINE__, "shm", kKwNote,
           "Created base shared memory segment: id=%d, key=%#010llx, start address=%p, size=%lu\n"
           "Created data shared memory segment: id=%d, key=%#010x, start address=%p, size=%lu\n",
           1, static_cast<unsigned long long>(key), static_cast<void*>(g.base),
           static_cast<unsigned long>(SHM_HEADER_SIZE), static_cast<int>(number), 0u,
           static_cast<void*>(g.data), size);
  // The creator holds its views as one link, so that its own allocations
  // and the dump need no second attachment.
  if (g.links == 0) g.links = 1;
  return g.data != nullptr;
}

// Replaces the data segment by an empty one with the same address, size, count and user value
// under the next number. Its old contents are not copied, so pointers into them lose their
// meaning.
int shm_recreate_data() {
  if (shm_link(nullptr) != 0) return -1;
  // Everything needed from the old header is copied before its view is unmapped; reading it later
  // would fault.
  void* address = ptr_of(g.data->self);
  DWORD size = g.data->size, count = g.data->count;
  uint32_t user_value = g.data->user_value;
  unsigned number = g.base->data_number + 1;
  if (g.data != g.base) unmap(g.data);
  g.data = nullptr;
  close_handle(g.data_map);
  bool ok = create_data(number, address, size, count, user_value);
  unlink_shm();
  return ok ? 0 : -1;
}

// ---- linking --------------------------------------------------------------------------

int shm_os_link(ShmPrintFn) {
  // Both conditions matter: after a failed creation links can be above 0 with no data segment, and
  // then a real attach is needed.
  if (g.links > 0 && g.data) {
    ++g.links;
    return 0;
  }
  if (g.views > 0)
    log_mesg(__FILE__, __LINE__, "shm", 0,
             "Expected no segments, but found %d segment(s) while linking to SHM\n", g.views);
  // With 0 a missing shm_config is not created: an attacher only joins what a creator has set up.
  int64_t key = ShmGetKey(0);
  if (key == -1) {
    log_mesg(__FILE__, __LINE__, "shm", 0, "Cannot link to shared memory (errno %d).", errno);
    return 1;
  }
  g.key = key;
  g.creator = false;
  char name[1024];
  if (!g.mutex && object_name(SHM_NAME_SEM, 0, name, sizeof name)) {
    // The mutex comes before the segments. Failing to open it gives -1, while every other failure
    // here gives 1.
    g.mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name);
    if (!g.mutex) {
      log_mesg(__FILE__, __LINE__, "shm", kKwSync, "OpenMutex( '%s' ) failed (error %lu).", name,
               GetLastError());
      return -1;
    }
  }
  if (!attach_segments()) {
    log_mesg(__FILE__, __LINE__, "shm", 0, "Cannot link to shared memory (errno %d).", errno);
    close_sync();
    return 1;
  }
  g.links = 1;
  return 0;
}

int shm_os_unlink() {
  if (g.links == 0 || !g.data) {
    log_mesg(__FILE__, __LINE__, "shm", 0, "unlink_shm: Shared memory not attached\n");
    return 1;
  }
  // Earlier users still rely on the views, so they stay until the count reaches 0.
  if (--g.links > 0) return 1;
  if (g.data != g.base && !unmap(g.data))
    log_mesg(__FILE__, __LINE__, "shm", kKwSync,
             "Detaching from data shared memory attached at %p (id=%d) failed",
             static_cast<void*>(g.data), static_cast<int>(g.data->number));
  if (!unmap(g.base))
    log_mesg(__FILE__, __LINE__, "shm", kKwSync,
             "Detaching from base shared memory attached at %p (id=%d) failed",
             static_cast<void*>(g.base), 1);
  g.data = g.base = nullptr;
  close_handle(g.data_map);
  close_handle(g.base_map);
  close_sync();
  return 0;
}

// Drops the views without regard to the link count, under the main mutex; without the mutex
// nothing is changed. Callers that still count as linked are then told otherwise by
// shm_os_not_linked, as g.data is null.
int shm_detach_all(int with_base) {
  if (!take_mutex()) return -1;
  int result = 0;
  // Kept for the comparison below, since g.data is cleared in between.
  uint32_t old = addr32(g.data);
  if (g.data && g.data != g.base && !unmap(g.data)) result = -1;
  if (g.data == g.base && with_base) {
    g.base = nullptr;
  }
  g.data = nullptr;
  close_handle(g.data_map);
  if (with_base) {
    if (g.base && !unmap(g.base)) result = -1;
    g.base = nullptr;
    close_handle(g.base_map);
  } else if (g.base && g.base->data_address == old) {
    // Cleared only if the base still names the segment just detached; a newer one recorded
    // meanwhile stays reachable. With 0 here attach_segments refuses new links.
    g.base->data_address = 0;
  }
  if (!give_mutex()) result = -1;
  return result;
}

void shm_destroy(ShmPrintFn print) {
  // Detaching needs the mutex and the mapped segments, so an unlinked process links first; if that
  // fails there is nothing to take down.
  if (shm_os_not_linked() && shm_os_link(print) != 0) return;
  shm_detach_all(1);
  if (g.links > 0) --g.links;
  close_sync();
}

int shm_os_link_count() { return g.links; }
int shm_os_not_linked() { return (!g.data || g.links == 0) ? 1 : 0; }
void* shm_os_data_segment() { return g.data; }
ShmHeader* shm_os_base() { return g.base; }

// Tests for the base under a version 10 name by opening and closing its mapping. It neither links
// nor touches g, and it does not see segments under older names.
int shm_exists() {
  const char* path = shm_config_path();
  ShmFileIdentity id{};
  if (!*path || shm_file_identity(path, &id) != 0) return 0;
  int64_t key = shm_key_of(10, id.index_high, id.index_low, id.volume_serial);
  char name[64];
  if (shm_object_name_for(SHM_NAME_MAPPING, name, sizeof name, key, 1, false, path) != 0) return 0;
  HANDLE h = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
  if (!h) return 0;
  CloseHandle(h);
  return 1;
}

int shm_os_info(void** base, unsigned long* total, unsigned long* free_bytes) {
  if (shm_os_not_linked()) {
    if (base) *base = nullptr;
    if (total) *total = 0;
    if (free_bytes) *free_bytes = 0;
    return -1;
  }
  // The recorded address equals the view's: attach_segments refuses any other and create_data
  // writes it from the view.
  if (base) *base = ptr_of(g.data->self);
  if (total) *total = static_cast<unsigned long>(g.data->count) * g.data->size;
  if (free_bytes) *free_bytes = g.data->free_bytes;
  return 0;
}

int shm_os_lock() { return take_mutex() ? 0 : -1; }
int shm_os_unlock() { return give_mutex() ? 0 : -1; }

// ---- allocation -------------------------------------------------------------------------

ShmNoSpaceFn shm_os_set_nospace_callback(ShmNoSpaceFn fn) {
  ShmNoSpaceFn old = g.nospace;
  g.nospace = fn;
  return old;
}

void* shm_os_brk(size_t size, const char*) {
  // Keeps the rounding from wrapping: 0xFFFFFFFD + 7 would overflow to 4 and round down to 0,
  // whereas the capped value stays 0xFFFFFFF0 and is rejected below.
  if (size > 0xFFFFFFF0u) size = 0xFFFFFFF0u;  // still above any segment
  size = (size + 7) & ~static_cast<size_t>(7);
  // A link made here is not undone, because the returned block is usable only while the segment
  // stays mapped.
  if (shm_os_not_linked() && shm_os_link(nullptr) != 0) return nullptr;
  // Compares with the whole segment, header included. In a segment of 4096 bytes a request for
  // 4000 passes here and then fails the free-space test, as at most 3304 bytes were ever free.
  if (size > g.data->size) {
    errno = EDOM;
    SetLastError(33);
    log_mesg(__FILE__, __LINE__, "shm", 0, "Requested size > buffersize: %lu > %lu",
             static_cast<unsigned long>(size), static_cast<unsigned long>(g.data->size));
    return nullptr;
  }
  if (!take_mutex()) return nullptr;
  if (g.data->free_bytes < size) {
    // The mutex is released before the callback or the stop, so other processes are not kept
    // waiting meanwhile.
    give_mutex();
    if (g.nospace && g.nospace(size)) return nullptr;
    log_mesg(__FILE__, __LINE__, "shm", 0,
             "shm_brk errno: most possible no more shared memory space.");
    al_fatal_stop();
    return nullptr;
  }
  void* p = ptr_of(g.data->next_free);
  // Blocks often share a page with their predecessor; committing a page again is allowed and keeps
  // its contents.
  if (!commit(p, static_cast<DWORD>(size))) {
    give_mutex();
    log_mesg(__FILE__, __LINE__, "shm", 0,
             "shm_brk errno: Failed to commit memory of size %lu on address %p.",
             static_cast<unsigned long>(size), p);
    al_fatal_stop();
    return nullptr;
  }
  // Both counters move under the mutex and only after the commit succeeded, so a failed commit
  // uses up no space.
  g.data->next_free += static_cast<uint32_t>(size);
  g.data->free_bytes -= static_cast<uint32_t>(size);
  give_mutex();
  // Clearing can follow the release, since next_free has already moved past this block and no
  // other allocation can receive it.
  std::memset(p, 0, size);
  return p;
}

// ---- the command mailbox --------------------------------------------------------------

int shm_send_command(uint32_t arg) {
  HANDLE s1 = nullptr, s2 = nullptr;
  bool linked_here = false;
  if (shm_os_not_linked()) {
    if (shm_os_link(nullptr) != 0) {
      log_mesg(__FILE__, __LINE__, "shm", kKwSync, "Failed to send command %d, arg %d to MEMHUB",
               SHM_COMMAND_SERVICE, static_cast<int>(arg));
      return -1;
    }
    linked_here = true;
  }
  int result = -1;
  s1 = open_sem(1);
  s2 = open_sem(2);
  if (s1 && s2) {
    // Taking the first semaphore claims the slot. On a timeout the earlier command has not been
    // read yet, and it stays untouched.
    DWORD w = WaitForSingleObject(s1, static_cast<DWORD>(shm_mailbox_wait_ms()));
    if (w == WAIT_OBJECT_0) {
      g.base->command = SHM_COMMAND_SERVICE;
      g.base->command_arg = arg;
      // Released only after both fields are written, because this wakes the service to read them.
      ReleaseSemaphore(s2, 1, nullptr);
      result = 0;
    }
  }
  if (result != 0)
    log_mesg(__FILE__, __LINE__, "shm", kKwSync, "Failed to send command %d, arg %d to MEMHUB",
             SHM_COMMAND_SERVICE, static_cast<int>(arg));
  close_handle(s1);
  close_handle(s2);
  // Undoes only the link made by this call; a caller's own link keeps its count.
  if (linked_here) shm_os_unlink();
  return result;
}

void* shm_command_sem() { return g.sem2; }

// To be called after a successful wait on shm_command_sem, as nothing here checks that a command
// was posted.
int shm_get_command(uint32_t* command, uint32_t* arg) {
  if (!g.sem1 || !g.base) {
    log_mesg(__FILE__, __LINE__, "shm", kKwSync, "Failed to get command for MEMHUB");
    return -1;
  }
  if (command) *command = g.base->command;
  if (arg) *arg = g.base->command_arg;
  // Frees the slot last: from here on the next sender may overwrite both fields.
  ReleaseSemaphore(g.sem1, 1, nullptr);
  return 0;
}
