// Shared memory keys, kernel-object names and the dump of the segment
// headers: the parts of shared memory that need no kernel object, the same
// in both builds.
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "al_envpath.h"
#include "al_log.h"
#include "al_shm.h"
#include "al_shm_int.h"

namespace {

// Derives the shared memory key from the shm_config file, builds the kernel-object names that
// carry it and prints the header slots as text. The key version and checksum mode live in one
// static state: shm_key_fallback steps it towards older schemes, and both ShmGetKey and
// shm_object_name read it, so key and name stay matched. The same state holds the config path,
// which old semaphore names are made from, so ShmGetKey or shm_config_path must run before those
// names are built. The remaining functions read settings from the environment; the mode word and
// trace level are cached until shm_type_reset.
constexpr int kNewestVersion = 10;

struct KeyState {
  int version = kNewestVersion;
  int checksum_mode = 0;
  // Refilled on each call of shm_config_path, which returns a pointer to this buffer.
  char config_path[1024] = "";
};
KeyState g_key;

// "%#010llx" of the key, as every new name carries it.
int format_key(char* out, size_t len, const char* format, int64_t key, unsigned n) {
  // A name that does not fit is an error, since a cut name could match a different object. The
  // audit format has no place for N; printf ignores the surplus argument.
  int w = std::snprintf(out, len, format, static_cast<unsigned long long>(key), n);
  return (w < 0 || static_cast<size_t>(w) >= len) ? -1 : 0;
}

}  // namespace

// Both sums stay below 255, so each fits in one byte of the result. For "ab" sum1 goes 97, 195 and
// sum2 goes 97, 37, giving 0x25C3. Empty input gives 0.
uint16_t shm_fletcher16(const void* data, size_t len) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint32_t sum1 = 0, sum2 = 0;
  for (size_t i = 0; i < len; ++i) {
    sum1 = (sum1 + p[i]) % 255;
    sum2 = (sum2 + sum1) % 255;
  }
  return static_cast<uint16_t>((sum2 << 8) | sum1);
}

// From version 8 the key has the version in the top byte, 24 mixed bits below it and the whole low
// index: version 10, high 0x20000, low 0x1234, serial 0 gives 0x0A02000000001234. Lower versions
// all share one 32-bit layout.
int64_t shm_key_of(int version, uint32_t index_high, uint32_t index_low, uint32_t volume_serial) {
  if (version >= 8) {
    uint64_t key = (static_cast<uint64_t>(version & 0xFF) << 56) |
                   (static_cast<uint64_t>((index_high ^ volume_serial) & 0xFFFFFF) << 32) |
                   index_low;
    return static_cast<int64_t>(key);
  }
  // Adding 256 keeps the key from being zero, which ShmGetKey treats as failure. Serial
  // 0x12345678, low 0x1234 and high 1 give 0x01781235.
  uint32_t key = (((volume_serial & 0xFF) + 256u) << 16) | ((index_low ^ index_high) & 0xFFFF);
  return key;
}

// Lowercasing first makes the key independent of the case in which the path is written. At most
// 1024 bytes of the path count.
int64_t shm_key_checksum(const char* path) {
  char lowered[1024];
  size_t n = 0;
  for (; path[n] && n < sizeof lowered; ++n)
    lowered[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[n])));
  return shm_fletcher16(lowered, n);
}

int shm_key_version() { return g_key.version; }
// The limit matches the layout switch at version 8 in shm_key_of.
bool shm_key_is_new() { return g_key.version > 7; }
int shm_key_checksum_mode() { return g_key.checksum_mode; }

// Returns 1 when the mode really changed, 0 when it was already so.
int shm_set_key_checksum_mode(int on) {
  int was = g_key.checksum_mode;
  g_key.checksum_mode = on ? 1 : 0;
  return was != g_key.checksum_mode;
}

// Moves one step back: versions 10, 9, 8, 7, then 1, then checksum mode. Versions 7 and 1 give the
// same key but different object names. Gives -1 once checksum mode is on, so a caller that retries
// in a loop comes to an end.
int shm_key_fallback() {
  if (g_key.checksum_mode) return -1;
  if (g_key.version > 7)
    --g_key.version;  // 10 -> 9 -> 8 -> 7
  else if (g_key.version > 1)
    g_key.version = 1;
  else
    g_key.checksum_mode = 1;
  return 0;
}

void shm_key_reset() {
  g_key.version = kNewestVersion;
  g_key.checksum_mode = 0;
}

const char* shm_config_path() {
  const char* root = get_qor_root(0);
  // Without a root the path is an empty string, never null, and ShmGetKey takes that as failure.
  if (!root || !*root) {
    g_key.config_path[0] = '\0';
  } else {
    std::snprintf(g_key.config_path, sizeof g_key.config_path, "%s%clib%c%s", root, '\\', '\\',
                  "shm_config");
  }
  return g_key.config_path;
}

int64_t ShmGetKey(int create) {
  const char* path = shm_config_path();
  if (!*path) return -1;
  // The file must exist before its identity can be read. An existing file is left untouched,
  // because the key follows that identity.
  if (create && !shm_file_exists(path)) {
    if (shm_create_config(path, log_get_progname()) != 0) {
      log_mesg(__FILE__, __LINE__, "shm", LOG_KW_ERRNO, "Could not create required file '%s'",
               path);
      return -1;
    }
  }
  int64_t key;
  // Creating ignores any fallback: it uses the file's identity and the newest version. Only a
  // caller looking for existing memory follows g_key.
  if (!create && g_key.checksum_mode) {
    key = shm_key_checksum(path);
  } else {
    ShmFileIdentity id{};
    if (shm_file_identity(path, &id) != 0) return -1;
    key = shm_key_of(create ? kNewestVersion : g_key.version, id.index_high, id.index_low,
                     id.volume_serial);
  }
  return key == 0 ? -1 : key;
}

int shm_object_name_for(int kind, char* buffer, size_t len, int64_t key, unsigned n, bool old_names,
                        const char* config_path) {
  if (!buffer || len == 0) return -1;
  // Leaves an empty name for an unknown kind. After a result of -1 for lack of room the buffer can
  // hold a cut name, so the result has to be checked.
  buffer[0] = '\0';
  switch (kind) {
    case SHM_NAME_MAPPING:
      // Only mapping number 1 has an old name, the low 32 bits of the key in decimal: 0x01781235
      // gives Global\24646197. Other numbers use the new form even when old names are asked for.
      if (old_names && n == 1) {
        int w =
            std::snprintf(buffer, len, "Global\\%d", static_cast<int>(static_cast<uint32_t>(key)));
        return (w < 0 || static_cast<size_t>(w) >= len) ? -1 : 0;
      }
      return format_key(buffer, len, "Global\\tolm.shm.%#010llx_%u", key, n);
    case SHM_NAME_SEM: {
      if (!old_names) return format_key(buffer, len, "Global\\tolm.sem.%#010llx_%u", key, n);
      int w = std::snprintf(buffer, len, "Global\\%s.%u", config_path ? config_path : "", n);
      if (w < 0 || static_cast<size_t>(w) >= len) return -1;
      // Starts after the 7 characters of Global\, whose backslash must stay. The path
      // C:\x\lib\shm_config with number 2 becomes Global\c:_x_lib_shm_config.2.
      for (char* p = buffer + 7; *p; ++p) {
        if (*p == '/' || *p == '\\')
          *p = '_';
        else
          *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
      }
      return 0;
    }
    case SHM_NAME_AUDIT:
      return format_key(buffer, len, "Global\\tolm.aud_sem.%#010llx", key, 0);
    default:
      return -1;
  }
}

int shm_object_name(int kind, char* buffer, size_t len, int64_t key, unsigned n) {
  // Version 7 still uses the new names although its key has the old layout.
  bool old_names = g_key.checksum_mode || g_key.version == 1;
  return shm_object_name_for(kind, buffer, len, key, n, old_names, g_key.config_path);
}

// BUFFER must hold 1024 bytes. ShmGetKey runs as an argument, so the config path is refreshed
// before an old name is built from it. On failure the name is left empty.
void shm_sem_name(char* buffer, unsigned n) {
  if (shm_object_name(SHM_NAME_SEM, buffer, 1024, ShmGetKey(0), n) != 0) buffer[0] = '\0';
}

void shm_audit_sem_name(char* buffer) {
  if (shm_object_name(SHM_NAME_AUDIT, buffer, 1024, ShmGetKey(0), 0) != 0) buffer[0] = '\0';
}

// ---- the dump ----------------------------------------------------------------------

const char* shm_slot_name(int i) {
  // Indexed by slot number, so the order of the texts must follow the slot numbering.
  static constexpr const char* kNames[16] = {
      "Reserved",    "Objects",      "not used",  "not used",      "not used", "Security Files",
      "Compnrs",     "Db driver DD", "Shm Flags", "Date Currency", "not used", "Qorshell Cmd",
      "Audit SeqNr", "Options",      "not used",  "Shm Timer"};
  return (i >= 0 && i < 16) ? kNames[i] : "";
}

namespace {

// A slot's value resolved inside HEADER: an offset from the slot table, or
// an address.
const void* resolve(const ShmHeader* header, uint32_t value) {
  if (value == 0 || !header) return nullptr;
  // Small values are offsets counted from the slot table, not from the start of the header.
  // Anything from SHM_HEADER_SIZE up is taken as an address in this process.
  if (value < SHM_HEADER_SIZE)
    return reinterpret_cast<const unsigned char*>(header) + offsetof(ShmHeader, slots) + value;
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(value));
}

// Copies the bytes instead of casting the pointer, so P plus OFFSET need not be aligned.
uint32_t word_at(const void* p, size_t offset) {
  uint32_t w;
  std::memcpy(&w, static_cast<const unsigned char*>(p) + offset, sizeof w);
  return w;
}

// ctime text of a 64-bit time ("?\n" when it has none).
const char* time_text(int64_t t, char* buf, size_t len) {
  time_t tt = static_cast<time_t>(t);
  // The round trip catches times that a narrower time_t cannot hold. The text from ctime ends in a
  // newline, which is why the formats that print it have none of their own.
  const char* s = (static_cast<int64_t>(tt) == t) ? std::ctime(&tt) : nullptr;
  std::snprintf(buf, len, "%s", s ? s : "?\n");
  return buf;
}

}  // namespace

// These four slots are read from the base header and the other twelve from the data header; the
// dump and shm_resolve_slot both rely on this.
bool shm_slot_from_base(int i) {
  return i == SHM_SLOT_FLAGS || i == SHM_SLOT_SHELL_CMD || i == SHM_SLOT_AUDIT ||
         i == SHM_SLOT_TIMER;
}

const void* shm_resolve_slot(const ShmHeader* base, const ShmHeader* data, int i) {
  if (i < 0 || i > 15) return nullptr;
  const ShmHeader* h = shm_slot_from_base(i) ? base : data;
  return h ? resolve(h, h->slots[i]) : nullptr;
}

void shm_dump_headers(const ShmHeader* base, const ShmHeader* data, const char* mode_text, bool sds,
                      ShmLineFn out, void* context) {
  char line[512], when[64];
  for (int i = 0; i < 16; ++i) {
    // Either header may be null. Its slots are then printed with value 0 through the plain form at
    // the end.
    const ShmHeader* h = shm_slot_from_base(i) ? base : data;
    uint32_t value = h ? h->slots[i] : 0;
    const void* rec = h ? resolve(h, value) : nullptr;
    const char* name = shm_slot_name(i);
    // Slot 4 takes over the Objects label when the data header's regular Objects slot is empty.
    if (i == 4 && data && data->slots[SHM_SLOT_OBJECTS] == 0) name = "Objects";
    if (i == SHM_SLOT_OBJECTS && rec) {
      std::snprintf(
          line, sizeof line,
          sds ? "%-20s\t0x%08X version 0x%08x (caller is using %s shm directory service)\n"
              : "%-20s\t0x%08X version 0x%08x (caller is using %s shm nodes )\n",
          name, value, word_at(rec, 0), mode_text);
    } else if (i == SHM_SLOT_FLAGS && rec) {
      std::snprintf(line, sizeof line, "%-20s\t0x%08X version 0x%08x flags 0x%08x\n", name, value,
                    word_at(rec, 0), word_at(rec, 4));
    } else if (i == SHM_SLOT_DATECURR && rec) {
      // The time is stored as two 32-bit words, low word first.
      int64_t t =
          static_cast<int64_t>(word_at(rec, 0)) | (static_cast<int64_t>(word_at(rec, 4)) << 32);
      std::snprintf(line, sizeof line, "%-20s\t0x%08X mtime: %s", name, value,
                    time_text(t, when, sizeof when));
    } else if (i == SHM_SLOT_SHELL_CMD && rec) {
      std::snprintf(line, sizeof line, "%-20s\t0x%08X version 0x%08x pid %d cmd 0x%08x result %d\n",
                    name, value, word_at(rec, 0), static_cast<int>(word_at(rec, 4)),
                    word_at(rec, offsetof(ShmShellCmdRecord, command)),
                    static_cast<int>(word_at(rec, offsetof(ShmShellCmdRecord, result))));
    } else if (i == SHM_SLOT_AUDIT && rec) {
      // The word at offset 8 is printed before the one at offset 4, the reverse of their order in
      // the record.
      std::snprintf(line, sizeof line,
                    "%-20s\t0x%08X version 0x%08x current seq.nr 0x%08lx:%08lx side id 0x%08lx\n",
                    name, value, word_at(rec, 0), static_cast<unsigned long>(word_at(rec, 8)),
                    static_cast<unsigned long>(word_at(rec, 4)),
                    static_cast<unsigned long>(word_at(rec, 16)));
    } else if (i == SHM_SLOT_TIMER && rec) {
      uint32_t pid = word_at(rec, offsetof(ShmTimerRecord, pid));
      // A record with pid 0 means that no timer is running, so its time is not shown.
      if (pid) {
        int64_t t =
            static_cast<int64_t>(word_at(rec, 0)) | (static_cast<int64_t>(word_at(rec, 4)) << 32);
        std::snprintf(line, sizeof line, "%-20s\t0x%08X pid %d time: %s", name, value,
                      static_cast<int>(pid), time_text(t, when, sizeof when));
      } else {
        std::snprintf(line, sizeof line, "%-20s\t0x%08X - no shmtimer running\n", name, value);
      }
    } else {
      std::snprintf(line, sizeof line, "%-20s\t0x%08X\n", name, value);
    }
    out(context, line);
    // Sends a blank line after slots 3, 7, 11 and 15.
    if (i % 4 == 3) out(context, "\n");
  }
}

// ---- settings ----------------------------------------------------------------------

long shm_mailbox_wait_ms() {
  constexpr long kDefault = 5000, kMax = 600000;
  const char* text = al_getenv("SHM_MAILBOX_WAIT_MS");
  if (!text || !*text) return kDefault;
  // strtol sets errno on overflow but does not clear it on success, so an old value would look
  // like an error.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // The whole text must be a number from 1 to kMax: 250 is accepted, while 0, 250ms and 600001 are
  // logged and replaced by the default. An unset or empty variable gives the default without a
  // message.
  if (errno || end == text || *end || v <= 0 || v > kMax) {
    log_mesg(__FILE__, __LINE__, "shm", LOG_KW_WARNING,
             "SHM_MAILBOX_WAIT_MS '%s' is not a number of milliseconds from 1 to %ld; %ld is used",
             text, kMax, kDefault);
    return kDefault;
  }
  return v;
}

// ---- mode word and trace -------------------------------------------------------------

namespace {
// -1 in g_type and g_trace means that the environment has not been read yet.
int g_type = -1;
int g_linger = 0;
int g_trace = -1;
}  // namespace

int shm_trace_level() {
  if (g_trace < 0) {
    const char* t = al_getenv("SHMTRACE");
    long v = t ? std::strtol(t, nullptr, 10) : 0;
    // Levels outside 1 to 99 turn tracing off.
    g_trace = (v > 0 && v < 100) ? static_cast<int>(v) : 0;
  }
  return g_trace;
}

void shm_trace(int level, const char* format, ...) {
  // Checked before any formatting, so a message above the current level costs little. Text beyond
  // 4095 characters is cut.
  if (shm_trace_level() < level) return;
  char text[4096];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  std::fprintf(stderr, "shm: %s", text);
}

uint32_t ShmGetType() {
  if (g_type >= 0) return static_cast<uint32_t>(g_type);
  const char* type = al_getenv("SHMTYPE");
  const char* sds = al_getenv("SHMSDS");
  // Only the exact texts static and 1 select the other modes; anything else gives dynamic and
  // nodes.
  uint32_t mode = (type && std::strcmp(type, "static") == 0) ? SHM_TYPE_STATIC : SHM_TYPE_DYNAMIC;
  mode |= (sds && std::strcmp(sds, "1") == 0) ? SHM_TYPE_SDS : SHM_TYPE_NODES;
  g_linger = 0;
  // The linger time applies only to nodes; in sds mode it stays 0 whatever SHMLINGER says.
  if (mode & SHM_TYPE_NODES) {
    const char* linger = al_getenv("SHMLINGER");
    long v = linger ? std::strtol(linger, nullptr, 10) : 0;
    if (v > 0 && v <= 0x7FFFFFFF) g_linger = static_cast<int>(v);
  }
  g_type = static_cast<int>(mode);
  shm_trace(1, "ShmGetType is %s (default: dynamic) %s (default: %s) linger time %d\n",
            (mode & SHM_TYPE_STATIC) ? "static" : "dynamic",
            (mode & SHM_TYPE_SDS) ? "sds" : "nodes", "nodes", g_linger);
  return mode;
}

int shm_linger_seconds() {
  // Called for its side effect: it fills g_linger if the environment has not been read yet.
  ShmGetType();
  return g_linger;
}

// Makes the next calls read the environment again.
void shm_type_reset() {
  g_type = -1;
  g_trace = -1;
  g_linger = 0;
}
