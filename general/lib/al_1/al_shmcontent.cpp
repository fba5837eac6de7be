// Objects in shared memory as the runtime calls them: the choice between
// the two directory forms, lookups and additions by file name, the
// tools-object test and the flags record.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "al_envpath.h"
#include "al_log.h"
#include "al_shm.h"
#include "al_shmobj.h"
#include "al_shmobj_int.h"

namespace {

// The default host: the environment's segments.
bool seg_linked() { return !shm_not_linked(); }
// The host reads and writes the same slot: shm_slot gives the head back as a pointer, and
// seg_set_objects stores it in the data segment's slot table, doing nothing when there is no data
// segment.
void* seg_get_objects() { return shm_slot(SHM_SLOT_OBJECTS); }
void seg_set_objects(void* head) {
  auto* d = static_cast<ShmHeader*>(shm_data_segment());
  if (d) d->slots[SHM_SLOT_OBJECTS] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(head));
}
uint32_t* seg_flags_record() { return static_cast<uint32_t*>(shm_flags_record()); }
// shm_change_flags compares g_host with this table's address to decide whether the segment lock is
// needed, so another host must not reuse this object.
constexpr ShmObjHost kSegmentHost{seg_linked, seg_get_objects, seg_set_objects, seg_flags_record};

// Null is replaced by kSegmentHost in shm_obj_set_host, so host() can dereference this without a
// test.
const ShmObjHost* g_host = &kSegmentHost;
// One allocator per directory form. Null means that nothing can be added in that form.
ShmAllocFn g_alloc_nodes = nullptr;
ShmAllocFn g_alloc_sds = nullptr;
int (*g_company_count)() = nullptr;
// Cached answer of ShmLoadPossible: -1 not yet worked out, otherwise 0 or 1. It must go back to -1
// whenever the allocator or the host changes.
int g_load_possible = -1;

// A zeroed al_stat_t counts as not yet filled. A caller that already has the file's status passes
// it in, and the stream is then not asked.
bool empty_status(const al_stat_t* st) {
  return st->st_ino == 0 && st->st_mtime == 0 && st->st_size == 0 && st->st_dev == 0;
}

// ROOT "/" NAME with backslashes as slashes: the node arrays' file name.
void root_name(const char* name, char* out, size_t size) {
  // A null root becomes an empty string, so NAME a\b gives /a/b.
  const char* root = get_qor_root(0);
  std::snprintf(out, size, "%s/%s", root ? root : "", name);
  for (char* p = out; *p; ++p)
    if (*p == '\\') *p = '/';
}

// Fills an empty ST from STREAM; false (stream closed) when that fails.
bool status_from_stream(const char* name, STREAM* stream, al_stat_t* st) {
  // A status that is already filled wins, so STREAM may be null in that case.
  if (!empty_status(st)) return true;
  if (stream && stream_fstat(stream, st) == 0) return true;
  log_mesg(__FILE__, __LINE__, "shm", 0, "stream_fstat on %s failed with errno %d\n", name, errno);
  // After a false result the stream is closed and must not be used again.
  if (stream) sclose(stream);
  return false;
}

// Compares just the first six characters, so longer names with this prefix match too. ShmGetObject
// looks these up without needing a file status.
bool internal_package(const char* name) { return std::strncmp(name, "d__.pd", 6) == 0; }

}  // namespace

namespace shmobj {

const ShmObjHost& host() { return *g_host; }
bool sds_mode() { return (ShmGetType() & SHM_TYPE_SDS) != 0; }
ShmAllocFn alloc_fn() { return sds_mode() ? g_alloc_sds : g_alloc_nodes; }
int company_count() { return g_company_count ? g_company_count() : 0; }

// With mtime_high, splits the 64-bit time into two 32-bit words. The cast to uint64_t comes before
// the shift, which keeps a shift by 32 valid even where st_mtime is only 32 bits wide.
uint32_t mtime_low(const al_stat_t* st) {
  return static_cast<uint32_t>(static_cast<uint64_t>(st->st_mtime));
}
uint32_t mtime_high(const al_stat_t* st) {
  return static_cast<uint32_t>(static_cast<uint64_t>(st->st_mtime) >> 32);
}

// Copies TEXT with its terminator into memory from the current form's allocator, so "abc" asks for
// 4 bytes. Gives null for null text, for no allocator and when the allocation fails.
char* copy_text(const char* text, const char* tag) {
  ShmAllocFn alloc = alloc_fn();
  if (!alloc || !text) return nullptr;
  size_t n = std::strlen(text) + 1;
  auto* p = static_cast<char*>(alloc(n, tag));
  if (p) std::memcpy(p, text, n);
  return p;
}

// Cuts TEXT to fit and always terminates it: with size 8, ten characters become seven plus the
// zero. SIZE must be at least 1.
void put_text(char* out, size_t size, const char* text) {
  size_t n = std::strlen(text);
  if (n >= size) n = size - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace shmobj

using namespace shmobj;

// Keeps the pointer without copying, so H must outlive its use here. The cached directory heads
// belong to the previous host and are dropped; ShmInitGlobals has to run again to find the new
// host's.
void shm_obj_set_host(const ShmObjHost* h) {
  g_host = h ? h : &kSegmentHost;
  set_node_global(nullptr);
  set_sds_head(nullptr);
  g_load_possible = -1;
}

void shm_obj_set_company_count(int (*count)()) { g_company_count = count; }

// The mode at the time of the call decides which allocator is set, so the type must be settled
// first. The other form's allocator stays as it was.
void shm_obj_set_alloc(ShmAllocFn alloc) {
  if (sds_mode())
    g_alloc_sds = alloc;
  else
    g_alloc_nodes = alloc;
  g_load_possible = -1;
}

// Clears the current form's allocator, after which ShmLoadPossible gives false until another one
// is set.
void ShmSetAlloc() { shm_obj_set_alloc(nullptr); }

bool ShmLoadPossible() {
  if (g_load_possible < 0) {
    g_load_possible = alloc_fn() != nullptr;
    shm_trace(1, sds_mode() ? "\tsds_load_possible returns %d\n" : "\tshmIamSrddInit returns %d\n",
              g_load_possible);
  }
  return g_load_possible != 0;
}

// ---- the flags record --------------------------------------------------------------------

int shm_compnr_flag() {
  // Word 1 of the record holds the flag bits. The result has three values: -1 for no record,
  // otherwise 0 or 1, so it must not be used as a plain truth value.
  uint32_t* rec = host().linked() ? host().flags_record() : nullptr;
  if (!rec) return -1;
  return (rec[1] & SHM_FLAG_COMPNR) ? 1 : 0;
}

// Sets or clears BITS: 0 when the word changed, -2 when it already had that value, -1 without a
// record or lock. With word 5 and bits 4, switching off gives 1 and result 0; doing it again gives
// -2.
int shm_change_flags(uint32_t bits, bool on) {
  uint32_t* rec = host().linked() ? host().flags_record() : nullptr;
  if (!rec) return -1;
  bool segment = g_host == &kSegmentHost;
  // The lock covers the whole read, change and write, so that a concurrent change to other bits is
  // not lost. It is taken only for the environment's segment; another host has to do its own
  // locking.
  if (segment && shm_lock() != 0) return -1;
  uint32_t now = on ? (rec[1] | bits) : (rec[1] & ~bits);
  int result = now == rec[1] ? -2 : 0;
  rec[1] = now;
  if (segment) shm_unlock();
  return result;
}

bool shm_compnr_agrees() {
  int flag = shm_compnr_flag();
  // A missing record (-1) counts as disagreement, which makes ShmInitGlobals refuse shared memory
  // too.
  return flag >= 0 && (company_count() > 0) == (flag == 1);
}

// ---- setting up ---------------------------------------------------------------------------

int ShmInitGlobals() {
  shm_trace(1, "ShmInitGlobals\n");
  if (!shm_compnr_agrees()) {
    shm_trace(1, "ShmInitGlobals: mismatch between compnr_max() and shared memory\n");
    shm_trace(1, "ShmInitGlobals: don't use shared memory for 3GL objects, dd's and table defs\n");
    return -1;
  }
  if (sds_mode()) {
    auto* head = static_cast<SdsDir*>(host().get_objects());
    // A directory of another version is treated as absent, but the result is still 0.
    // ShmGetVersion reports 0 when there is no head.
    set_sds_head(head && head->version == SHM_FLAGS_VERSION ? head : nullptr);
    return 0;
  }
  return nodes_init_globals();
}

int ShmInitNodes(STREAM* srddtab) {
  // The sds form has no node arrays to prepare, so the stream is not even looked at.
  if (sds_mode()) return 0;
  shm_trace(1, "ShmInitNodes\n");
  al_stat_t st{};
  if (!srddtab || stream_fstat(srddtab, &st) != 0) {
    shm_trace(1, "\tCan't stat srddtab\n");
    log_mesg(__FILE__, __LINE__, "shm", 0, "stream_fstat failed with errno %d\n", errno);
    return -1;
  }
  shm_trace(1, "\tcall srddInitNodeArrays(%d)\n", static_cast<int>(st.st_size));
  // Only the size of srddtab is used here; it is what the node arrays are set up from.
  return srddInitNodeArrays(static_cast<long>(st.st_size));
}

uint32_t ShmGetVersion() {
  uint32_t v = 0;
  if (sds_mode()) {
    if (SdsDir* head = sds_head()) v = head->version;
    shm_trace(1, "\tsds_get_version returns %x\n", v);
  } else {
    if (ShmNodeGlobal* g = node_global()) v = g->version;
    shm_trace(1, "\tshmGetVersion returns %x\n", v);
  }
  return v;
}

// ---- lookups ---------------------------------------------------------------------------------

void* ShmGetObject(const char* name, STREAM* stream, al_stat_t* st, const char* context) {
  // ST is both input and output: an empty one is filled from STREAM and then takes part in the
  // search.
  if (!name || !st) return nullptr;
  const char* slash = std::strrchr(name, '/');
  shm_trace(1, "ShmGetObject FN:'%s' SN:'%s' C:'%s'\n", name, slash ? slash + 1 : name,
            context ? context : "");
  if (!internal_package(name) && !status_from_stream(name, stream, st)) return nullptr;
  // Tools objects are searched without a context, whatever the caller passed.
  if (ShmIsObjectTT(name)) context = nullptr;
  // The sds directory is searched by the name as given, the node arrays by the name under the root
  // with forward slashes. Additions follow the same split, so both sides must change together.
  if (sds_mode()) return sds_search(st, name, context);
  char full[1024];
  root_name(name, full, sizeof full);
  return nodes_find(full, st, context);
}

void* ShmGetObjectByFN(const char* name, STREAM* stream, const char* context) {
  // The zeroed status reads as empty, which forces the lookup to take it from STREAM; it is
  // dropped afterwards.
  al_stat_t st{};
  return ShmGetObject(name, stream, &st, context);
}

void* ShmOpenAndGetObject(const char* path, STREAM** stream, al_stat_t* st, const char* context) {
  if (!path || !stream) return nullptr;
  // A stream that is already open is used as it is. Otherwise PATH is opened for reading and the
  // new stream is left in *stream for the caller.
  if (!*stream) {
    *stream = sopen(path, "r", 0);
    if (!*stream) {
      shm_trace(1, "ShmOpenAndGetObject: Can't open %s\n", path);
      return nullptr;
    }
  }
  void* object = ShmGetObject(path, *stream, st, context);
  return object;
}

void* ShmOpenAndGetObjectByFN(const char* path, STREAM** stream, const char* context) {
  al_stat_t st{};
  return ShmOpenAndGetObject(path, stream, &st, context);
}

// Differs from ShmGetObject in that it passes no context and lets no name skip the status step.
void* ShmSearchXcsObject(const char* path, STREAM* stream, al_stat_t* st) {
  if (!path || !st || !status_from_stream(path, stream, st)) return nullptr;
  if (sds_mode()) return sds_search(st, path, nullptr);
  char full[1024];
  root_name(path, full, sizeof full);
  return nodes_find(full, st, nullptr);
}

// ---- additions ------------------------------------------------------------------------------

int ShmAddObject(const char* name, void* object, const al_stat_t* st) {
  if (!name || !st) return -1;
  if (sds_mode()) return sds_add(name, st, object, nullptr);
  char full[1024];
  root_name(name, full, sizeof full);
  const char* slash = std::strrchr(full, '/');
  return shmAddObjectToShm("", slash ? slash + 1 : full, full, object, st);
}

int ShmAddOrReplaceObject(const char* name, void* object, const al_stat_t* st) {
  shm_trace(1, "ShmAddOrReplaceObject '%s' '%s'\n", name ? name : "", sds_mode() ? "sds" : "nodes");
  int r = ShmAddObject(name, object, st);
  // Only result 3 from the sds form, with the dynamic type and a name that is not an internal
  // package, leads to a replacement: 1 when it succeeds, -2 when it fails. Every other result of
  // ShmAddObject passes through unchanged.
  if (r == 3 && sds_mode() && (ShmGetType() & SHM_TYPE_DYNAMIC) && !internal_package(name))
    return sds_change(name, st, object, nullptr) == 0 ? 1 : -2;
  return r;
}

void ShmWalkObjects(ShmWalkFn fn, void* user) {
  if (!fn) return;
  if (sds_mode())
    sds_walk(fn, user);
  else
    nodes_walk(fn, user);
}

// ---- tools objects -----------------------------------------------------------------------------

bool ShmIsObjectTT(const char* name) {
  // Reduces NAME to a short text in TESTED and judges its first three characters: d, o or r,
  // followed by tt, tl or two underscores.
  if (!name) return false;
  char tested[8];
  const char* last = nullptr;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\') last = p;
  bool result = false;
  if (last) {
    // The directory component just before the last separator.
    const char* start = last;
    while (start > name && start[-1] != '/' && start[-1] != '\\') --start;
    size_t n = static_cast<size_t>(last - start);
    // Only a directory component of 6 or 7 characters can qualify, which also keeps it within the
    // 8 bytes of TESTED. For x/dttabc/y the component dttabc gives true.
    if (n == 6 || n == 7) {
      std::memcpy(tested, start, n);
      tested[n] = '\0';
      result = true;
    }
  } else if (name[0] && name[1] && (name[2] == '\0' || name[2] == '|')) {
    // A bare two-letter package code, alone or followed by a bar, gets a d in front: tt becomes
    // dtt and gives true.
    tested[0] = 'd', tested[1] = name[0], tested[2] = name[1], tested[3] = '\0';
    result = true;
  } else {
    put_text(tested, sizeof tested, name);
    result = true;
  }
  if (result) {
    bool kind = tested[0] == 'd' || tested[0] == 'o' || tested[0] == 'r';
    bool package = (tested[1] == 't' && (tested[2] == 't' || tested[2] == 'l')) ||
                   (tested[1] == '_' && tested[2] == '_');
    result = kind && package;
  }
  shm_trace(2, "ShmIsObjectTT(%s) returns %s\n", name, result ? "true" : "false");
  return result;
}
