// Shared memory of one environment: the named segments that the shared
// memory service creates and every runtime process links to, their keys and
// kernel-object names, allocation inside the data segment, the one-slot
// command mailbox of the service, the operations table through which an
// in-process driver library shares this process's attachment, and the dump.
//
// Segment 1 (the base) is always 792 bytes; data segments 2, 3, ... are
// mapped at the fixed address the base records, so pointers stored inside
// them hold in every process. All header fields are 32 bits: the segments
// are shared by 32-bit processes only. The key, name and dump helpers are
// portable; the segments exist on Windows only (elsewhere linking fails with
// ENOSYS and every process runs unlinked).
#pragma once

#include <cstddef>
#include <cstdint>

#include "al_stream.h"

// ---- the segment header ---------------------------------------------------------------
// The first 792 bytes of every segment. Offsets are a contract with every
// other process of the environment and with older runtimes.
struct ShmTimerRecord {  // slot 15
  uint32_t time_low;     // the shared time (seconds since 1970), low word
  uint32_t time_high;    // and high word
  uint32_t pid;          // the timer's process; 0 while no timer runs
  uint32_t reserved;
};
struct ShmAuditRecord {  // slot 12
  uint32_t version;
  uint32_t seq_low;  // 64-bit sequence number, low word first
  uint32_t seq_high;
  uint32_t reserved1;
  uint32_t side_id;
  uint32_t reserved2;
};
struct ShmShellCmdRecord {  // slot 11, to the end of the header
  uint32_t version;
  uint32_t pid;
  uint8_t reserved1[328];
  uint32_t command;  // record offset 336
  uint8_t reserved2[256];
  int32_t result;  // record offset 596
};
struct ShmHeader {
  uint32_t mapped_at;     // 0: where the creator mapped this segment
  uint32_t next_free;     // 4: data segment: next free address
  uint32_t free_bytes;    // 8: data segment: free bytes left; base: 0
  uint32_t number;        // 12: segment number
  uint32_t data_address;  // 16: base: current data segment (0 while none)
  uint32_t attach_hint;   // 20: base: requested attach address of data segments
  uint32_t data_size;     // 24: base: size of the current data segment
  uint32_t data_number;   // 28: base: number of the current data segment
  uint32_t reserved32[4];
  uint32_t slots[16];  // 48: empty, offset from here (< 792) or address
  uint32_t reserved112;
  uint32_t size;           // 116: size of this segment
  uint32_t count;          // 120: data segment: count given at creation
  uint32_t user_value;     // 124: data segment: user value
  uint32_t self;           // 128: data segment: its own address
  uint32_t command;        // 132: base: command for the service
  uint32_t command_arg;    // 136: base: its argument
  uint32_t flags_version;  // 140: flags record (slot 8): version
  uint32_t flags;          // 144: flags record: flags
  uint32_t reserved148;
  ShmTimerRecord timer;     // 152
  ShmAuditRecord audit;     // 168
  ShmShellCmdRecord shell;  // 192
};
static_assert(sizeof(ShmTimerRecord) == 16 && sizeof(ShmAuditRecord) == 24);
static_assert(sizeof(ShmShellCmdRecord) == 600 && sizeof(ShmHeader) == 792);
static_assert(offsetof(ShmHeader, slots) == 48 && offsetof(ShmHeader, size) == 116);
static_assert(offsetof(ShmHeader, flags_version) == 140 && offsetof(ShmHeader, timer) == 152);
static_assert(offsetof(ShmHeader, audit) == 168 && offsetof(ShmHeader, shell) == 192);
static_assert(offsetof(ShmHeader, shell) + offsetof(ShmShellCmdRecord, command) == 192 + 336);

enum : uint32_t {
  SHM_HEADER_SIZE = 792,
  SHM_FLAGS_VERSION = 0x0901010A,  // version of the flags record and the directories
  SHM_FLAG_COMPNR = 0x2,           // built with company numbers
  SHM_SLOT_OBJECTS = 1,
  SHM_SLOT_FLAGS = 8,
  SHM_SLOT_DATECURR = 9,
  SHM_SLOT_SHELL_CMD = 11,
  SHM_SLOT_AUDIT = 12,
  SHM_SLOT_TIMER = 15,
  SHM_COMMAND_SERVICE = 3,  // the command shm_send_command posts
};

// ---- keys and names (portable) ----------------------------------------------------------
// Fletcher-16 of LEN bytes: first sum modulo 255 in the low byte, second in
// the high byte ("abcde" gives 0xC8F0).
uint16_t shm_fletcher16(const void* data, size_t len);
// The key of version VERSION from the identity of shm_config: versions 8 to
// 10 the 64-bit form, 1 to 7 the 32-bit form.
int64_t shm_key_of(int version, uint32_t index_high, uint32_t index_low, uint32_t volume_serial);
// The checksum-mode key: Fletcher-16 of PATH with every character lower-cased.
int64_t shm_key_checksum(const char* path);

// The key version an attaching process uses (10 at start); a creator always
// uses 10. shm_key_fallback steps down 10, 9, 8, 7, 1, then checksum mode:
// 0, or -1 when checksum mode is already on. shm_key_reset goes back to 10.
int shm_key_version();
bool shm_key_is_new();  // version above 7
int shm_key_fallback();
void shm_key_reset();
int shm_key_checksum_mode();
// 1 when the mode changed.
int shm_set_key_checksum_mode(int on);

// The path of shm_config: "<root>\lib\shm_config"; empty without a root.
const char* shm_config_path();
// The key from shm_config; CREATE makes the file when it is absent (and uses
// version 10). -1 on failure or a key of 0.
int64_t ShmGetKey(int create);

// Kernel-object names: KIND 0 file mapping of segment N, 1 the main mutex
// (N = 0) or command semaphore N, 2 the audit semaphore. Old names (key
// version 1 or checksum mode) use CONFIG_PATH. 0, or -1 when it does not
// fit LEN.
enum : int { SHM_NAME_MAPPING = 0, SHM_NAME_SEM = 1, SHM_NAME_AUDIT = 2 };
int shm_object_name(int kind, char* buffer, size_t len, int64_t key, unsigned n);
int shm_object_name_for(int kind, char* buffer, size_t len, int64_t key, unsigned n, bool old_names,
                        const char* config_path);
// Command semaphore N, or the audit semaphore, into 1024 bytes.
void shm_sem_name(char* buffer, unsigned n);
void shm_audit_sem_name(char* buffer);

// ---- the objects' mode word -------------------------------------------------------------
// Computed once per process from SHMTYPE ("static", exactly, else dynamic),
// SHMSDS ("1": the directory service, else node arrays) and, with node
// arrays, SHMLINGER (seconds, positive).
enum : uint32_t { SHM_TYPE_STATIC = 1, SHM_TYPE_DYNAMIC = 2, SHM_TYPE_SDS = 4, SHM_TYPE_NODES = 8 };
uint32_t ShmGetType();
int shm_linger_seconds();
// The trace level from SHMTRACE (read once); shm_trace writes "shm: TEXT"
// to standard error when the level is at least LEVEL.
int shm_trace_level();
void shm_trace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---- linking (every process) ------------------------------------------------------------
using ShmPrintFn = int (*)(const char* format, ...);
// Links to the environment's shared memory (counting further links): 0, -1
// when the main mutex cannot be opened, 1 when not linked.
int shm_link(ShmPrintFn print);
// shm_link with the link-in-progress counter raised; the counter tells
// code that runs during a link (the reporter) not to link again.
int shm_link_guarded(ShmPrintFn print);
int shm_link_in_progress();
// Drops one link; the last one detaches. 0 at the last, 1 otherwise.
int unlink_shm();
void shm_destroy(ShmPrintFn print);
int shm_detach_all(int with_base);
int shm_link_count();
int shm_not_linked();
void* shm_data_segment();
void shm_set_user_value(uint32_t value);
bool shm_fits(size_t n);
int shm_exists();
// Base address, total size and free bytes of the data segment: 0, or -1
// (and zeros) when not linked.
int shm_info(void** base, unsigned long* total, unsigned long* free_bytes);
// Slot I resolved to an address (null when empty or not linked); slots 8,
// 11, 12 and 15 from the base, the others from the data segment.
void* shm_slot(int i);
void* shm_flags_record();
ShmTimerRecord* shm_timer_record();
ShmShellCmdRecord* shm_shell_cmd_record();
ShmAuditRecord* shm_audit_record();
// The main mutex: 0, or -1 when it cannot be taken or released.
int shm_lock();
int shm_unlock();

// ---- allocation -----------------------------------------------------------------------------
// SIZE bytes (rounded up to 8) of zeroed memory in the data segment, never
// given back. Above the segment size: null with errno EDOM. Out of space:
// the out-of-space callback decides (non-zero: null), else the process stops.
void* shm_brk(size_t size, const char* tag);
char* shm_strdup(const char* text);
using ShmNoSpaceFn = int (*)(size_t size);
ShmNoSpaceFn shm_set_nospace_callback(ShmNoSpaceFn fn);

// ---- creating (the shared memory service) ---------------------------------------------------
// Creates (or reuses) the base and creates a data segment at ADDRESS. True
// when a data segment is attached.
bool shm_create_segments(void* address, unsigned long size, unsigned long count,
                         uint32_t user_value);
int shm_recreate_data();

// ---- the command mailbox -------------------------------------------------------------------
// Posts command 3 with ARG to the service: 0, or -1 when a semaphore cannot
// be opened or the service does not free the slot within the mailbox wait.
int shm_send_command(uint32_t arg);
// The service's side: the handle of command semaphore 2 (to wait on), and
// reading the posted command, which frees the slot. 0 or -1.
void* shm_command_sem();
int shm_get_command(uint32_t* command, uint32_t* arg);
// The bound of shm_send_command's wait for a free slot, in milliseconds
// (setting shm_mailbox_wait_ms, default 5000).
long shm_mailbox_wait_ms();

// ---- operations table and delegation ------------------------------------------------------
struct AlShmOps {
  int (*info)(void**, unsigned long*, unsigned long*);
  void* (*brk)(size_t, const char*);
  int (*unlink)();
  int (*link_count)();
  int (*link)(ShmPrintFn);
  int (*link_guarded)(ShmPrintFn);
  int (*lock)();
  int (*unlock)();
  ShmNoSpaceFn (*set_nospace_callback)(ShmNoSpaceFn);
  void* (*data_segment)();
  int (*not_linked)();
  void* (*slot)(int);
};
// A table of this runtime's own 12 operations (the caller frees it with
// mal_free), for an in-process library's copy of the runtime.
AlShmOps* al_shm_ops_create();
// Switches this runtime into delegation: the operations call TABLE.
void al_shm_set_ops(const AlShmOps* table);
bool al_shm_delegating();
// The helper form: installs the 12 host functions and switches them on.
void shm_set_hooks(const AlShmOps* table);

// ---- diagnostics ---------------------------------------------------------------------------
// One line per slot to PRINT (standard error without one); links for the
// dump when needed.
void shm_dump(ShmPrintFn print, STREAM* stream);
// The dump of a base and a data header already mapped (the part of shm_dump
// that reads no kernel object). Slot values that are offsets resolve inside
// their header; MODE_TEXT describes slot 1's users ("static" or "dynamic"),
// SDS whether they use the directory service.
using ShmLineFn = void (*)(void* context, const char* line);
void shm_dump_headers(const ShmHeader* base, const ShmHeader* data, const char* mode_text, bool sds,
                      ShmLineFn out, void* context);
// The name of slot I ("Reserved", "Objects", ...).
const char* shm_slot_name(int i);
