// The date and currency formats of lib/datecurr: one table per machine in
// shared memory when the process is linked to it (else one of its own),
// sections by entry type and lookups of a line's fields by key.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "al_envpath.h"
#include "al_init.h"
#include "al_log.h"
#include "al_logenv.h"
#include "al_resource.h"
#include "al_shm.h"
#include "al_stream.h"
#include "al_user.h"

namespace {

// Loads the format file into a table whose text stays as it was read, with offsets marking the
// section of each entry type. A load first tries the table in shared memory, guarded by a lock and
// a slot that is empty, busy or holds an address, and falls back to a private copy. Lookups then
// find a line by tag and key within its section and cut out one field. The date, time and currency
// getters take a missing key from the company's definition line, so they go through the lookup
// twice.
constexpr int kTypes = 10;  // indexed by type number 1..9
// Has the same value as kBusy but another place: this one stands in a table's offsets, kBusy in
// the shared slot.
constexpr uint32_t kNoSection = 0xFFFFFFFFu;
constexpr uint32_t kBusy = 0xFFFFFFFFu;  // the slot's marker while a process loads
constexpr size_t kMaxFile = 16u << 20;

// The table as it is kept, in shared memory or the process's own memory:
// the file's time, the text with a NUL after each section, and where each
// type's section starts and ends.
struct DcTable {
  int64_t mtime;
  uint32_t size;
  uint32_t start[kTypes];
  uint32_t end[kTypes];
  // The text runs on past the struct. Allocating sizeof(DcTable) plus the text size leaves room
  // for the closing NUL because this one byte is already counted.
  char text[1];
};

// TABLE is what lookups read; OWN is set only for a private table and is the one pointer the reset
// frees. A shared table is never freed here.
struct DcState {
  const DcTable* table = nullptr;
  DcTable* own = nullptr;
  bool shared = false;
  // For each type, the offset of the line found last; valid only for the current table and while
  // cursor_set is true.
  uint32_t cursor[kTypes] = {};
  bool cursor_set[kTypes] = {};
};
DcState g;

// The 0 for other numbers also serves as the test for an unknown type.
char tag_of(int type) {
  switch (type) {
    case UDF_COMPANY_DEF:
      return 'A';
    case UDF_CURRENCY:
      return 'C';
    case UDF_DATE:
      return 'D';
    case UDF_TIME:
      return 'T';
    case UDF_UTC_TIME:
      return 'U';
    default:
      return 0;
  }
}

int type_of(char tag) {
  for (int t : {UDF_COMPANY_DEF, UDF_CURRENCY, UDF_DATE, UDF_TIME, UDF_UTC_TIME})
    if (tag_of(t) == tag) return t;
  return 0;
}

// Fills TABLE (whose text holds SIZE bytes and a NUL) with its sections.
void build_sections(DcTable* t) {
  // A type without lines keeps kNoSection, which callers must check before they use the offsets.
  for (int i = 0; i < kTypes; ++i) t->start[i] = t->end[i] = kNoSection;
  uint32_t pos = 0;
  int open = 0;  // the type whose section runs
  while (pos < t->size) {
    uint32_t line = pos;
    while (pos < t->size && (t->text[pos] == ' ' || t->text[pos] == '\t')) ++pos;
    uint32_t first = pos;
    while (pos < t->size && t->text[pos] != '\n') ++pos;
    uint32_t next = pos < t->size ? pos + 1 : pos;
    if (first < pos && t->text[first] != '\r') {
      char tag = t->text[first];
      int type = type_of(tag);
      if (!type) {
        log_mesg(__FILE__, __LINE__, "datecurr", 0, "Invalid tag in datecurr (%c)", tag);
      } else if (t->start[type] == kNoSection) {
        if (open) t->end[open] = line;
        t->start[type] = line;
        open = type;
      }
    }
    pos = next;
  }
  if (open) t->end[open] = t->size;
}

DcTable* new_private(const std::string& text, int64_t mtime) {
  auto* t = static_cast<DcTable*>(std::calloc(1, sizeof(DcTable) + text.size()));
  if (!t) return nullptr;
  t->mtime = mtime;
  t->size = static_cast<uint32_t>(text.size());
  std::memcpy(t->text, text.data(), text.size());
  t->text[text.size()] = '\0';
  build_sections(t);
  return t;
}

void use(const DcTable* t, bool shared) {
  g.table = t;
  g.shared = shared;
  // The cursors are offsets into the former table and mean nothing in the new one.
  std::memset(g.cursor_set, 0, sizeof g.cursor_set);
}

int refuse_space(size_t) { return 1; }

// The shared table for TEXT: the one published when it has the file's
// time, else this process loads and publishes it. Null when the process
// must keep a private table.
const DcTable* shared_table(const std::string& text, int64_t mtime) {
  if (shm_not_linked()) return nullptr;
  auto* d = static_cast<ShmHeader*>(shm_data_segment());
  if (!d) return nullptr;
  long bound = al_datecurr_wait_ms();
  long waited = 0;
  uint32_t previous = 0;
  for (;;) {
    // Each pass reads the slot under the lock and releases the lock before it sleeps, so that the
    // loading process can publish.
    if (shm_lock() != 0) return nullptr;
    uint32_t v = d->slots[SHM_SLOT_DATECURR];
    if (v == kBusy) {
      shm_unlock();
      if (waited >= bound) {
        // The loader died or failed before publishing: free the slot for
        // the next process and go on with a private table.
        if (shm_lock() == 0) {
          // Checked again under the new lock, because the loader may have published since the last
          // look.
          if (d->slots[SHM_SLOT_DATECURR] == kBusy) d->slots[SHM_SLOT_DATECURR] = 0;
          shm_unlock();
        }
        log_mesg(__FILE__, __LINE__, "datecurr", 0,
                 "The shared date/currency table was not published within %ld ms; using a "
                 "private copy",
                 bound);
        return nullptr;
      }
      al_sleep_ms(10);
      waited += 10;
      continue;
    }
    if (v != 0) {
      // The slot holds a plain address, so the segment must be mapped at the same place in every
      // process that reads it.
      const auto* t = reinterpret_cast<const DcTable*>(static_cast<uintptr_t>(v));
      // Only the file time is compared, not the text. A table with another time is replaced by a
      // new one.
      if (t->mtime == mtime) {
        shm_unlock();
        return t;
      }
    }
    previous = v;
    // Claims the load while the lock is held; the table is then built without the lock, and other
    // processes wait on the marker.
    d->slots[SHM_SLOT_DATECURR] = kBusy;
    shm_unlock();
    break;
  }
  // Out of space gives no table rather than stopping the process.
  ShmNoSpaceFn old = shm_set_nospace_callback(refuse_space);
  auto* t = static_cast<DcTable*>(shm_brk(sizeof(DcTable) + text.size(), "datecurr"));
  shm_set_nospace_callback(old);
  uintptr_t address = reinterpret_cast<uintptr_t>(t);
  if (t && address > 0xFFFFFFFFu) t = nullptr;  // a slot holds a 32-bit address
  if (t) {
    t->mtime = mtime;
    t->size = static_cast<uint32_t>(text.size());
    std::memcpy(t->text, text.data(), text.size());
    t->text[text.size()] = '\0';
    build_sections(t);
  }
  if (shm_lock() == 0) {
    // The address is stored only after the sections are built, so no reader meets a half-filled
    // table. A failed allocation puts the former value back, and the null result sends the caller
    // to a private table.
    d->slots[SHM_SLOT_DATECURR] = t ? static_cast<uint32_t>(address) : previous;
    shm_unlock();
  }
  return t;
}

// Line LINE (at the start of a line) when it is "<tag>|<key>|": the
// position after the key's "|", else -1.
long match_line(const DcTable* t, uint32_t line, uint32_t end, char tag, const char* key) {
  uint32_t p = line;
  while (p < end && (t->text[p] == ' ' || t->text[p] == '\t')) ++p;
  uint32_t e = p;
  while (e < end && t->text[e] != '\n' && t->text[e] != '\r') ++e;
  size_t n = std::strlen(key);
  // The first test makes sure that the "|" after the key still lies within the line. For "C|USD|x"
  // at offset 0, n is 3 and the result is 6, the position of the "x".
  if (p + 2 + n >= e || t->text[p] != tag || t->text[p + 1] != '|') return -1;
  if (std::strncmp(t->text + p + 2, key, n) != 0 || t->text[p + 2 + n] != '|') return -1;
  return static_cast<long>(p + 3 + n);
}

uint32_t line_end(const DcTable* t, uint32_t p, uint32_t end) {
  while (p < end && t->text[p] != '\n' && t->text[p] != '\r') ++p;
  return p;
}

// The line of KEY in the section of TYPE: its fields' start, or -1.
long find_line(int type, const char* key) {
  const DcTable* t = g.table;
  char tag = tag_of(type);
  uint32_t start = t->start[type], end = t->end[type];
  // Repeated lookups of one key are answered from the cursor. With another key the match fails and
  // the scan starts at the section's beginning, where the first matching line wins.
  if (g.cursor_set[type]) {
    long at = match_line(t, g.cursor[type], end, tag, key);
    if (at >= 0) return at;
  }
  for (uint32_t line = start; line < end;) {
    long at = match_line(t, line, end, tag, key);
    if (at >= 0) {
      g.cursor[type] = line;
      g.cursor_set[type] = true;
      return at;
    }
    uint32_t e = line;
    while (e < end && t->text[e] != '\n') ++e;
    line = e + 1;
  }
  return -1;
}

// Compares just the first three characters of KEY, so "USD1" counts as known when some line begins
// with "C|USD".
bool currency_code_known(const char* key) {
  const DcTable* t = g.table;
  uint32_t start = t->start[UDF_CURRENCY], end = t->end[UDF_CURRENCY];
  if (start == kNoSection) return false;
  for (uint32_t line = start; line < end;) {
    uint32_t p = line;
    while (p < end && (t->text[p] == ' ' || t->text[p] == '\t')) ++p;
    if (p + 5 <= end && t->text[p] == 'C' && t->text[p + 1] == '|' &&
        std::strncmp(t->text + p + 2, key, 3) == 0)
      return true;
    uint32_t e = p;
    while (e < end && t->text[e] != '\n') ++e;
    line = e + 1;
  }
  return false;
}

// Field FIELD of the definition line of COMPANY.
int company_entry(char* out, int company, int field) {
  char code[8];
  // Companies are keyed with at least three digits: 7 is looked up as "007".
  std::snprintf(code, sizeof code, "%03d", company);
  return get_format_entry(UDF_COMPANY_DEF, field, code, out);
}

// The key of TYPE from field FIELD of the company's definition when none
// is given; false when there is none.
bool key_for(int company, int field, const char* given, char* key) {
  // A given key takes precedence; the company's definition is read only for a null or empty one.
  if (given && *given) {
    std::snprintf(key, AL_FORMAT_FIELD_MAX, "%s", given);
    return true;
  }
  return company_entry(key, company, field) == 0;
}

int typed_format(int type, int company, int company_field, int field, const char* key, char* out,
                 char* out2) {
  char use[AL_FORMAT_FIELD_MAX];
  // The outputs are emptied before KEY is read, so KEY must not point into either of them.
  if (out) out[0] = '\0';
  if (out2) out2[0] = '\0';
  if (!key_for(company, company_field, key, use)) return 1;
  // The key used is handed back even when the lookup of its format then fails.
  if (out2) std::snprintf(out2, AL_FORMAT_FIELD_MAX, "%s", use);
  char value[AL_FORMAT_FIELD_MAX];
  int result = get_format_entry(type, field, use, value);
  if (out) std::snprintf(out, AL_FORMAT_FIELD_MAX, "%s", value);
  return result;
}

}  // namespace

const char* udf_type_name(int type) {
  switch (type) {
    case UDF_COMPANY_DEF:
      return "UDF_COMPANY_DEF";
    case UDF_CURRENCY:
      return "UDF_CURRENCY";
    case UDF_DATE:
      return "UDF_DATE";
    case UDF_TIME:
      return "UDF_TIME";
    case UDF_UTC_TIME:
      return "UDF_UTC_TIME";
    default:
      return "UDF_UNKNOWN";
  }
}

long al_datecurr_wait_ms() {
  static long value = 0;
  // Zero means not yet read. The environment is consulted once, so later changes have no effect
  // and a bad value is logged a single time.
  if (value) return value;
  value = 5000;
  const char* text = std::getenv("DATECURR_WAIT_MS");
  if (text && *text) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // The whole text must be a number in the range; "500ms" leaves the default of 5000.
    if (*end == '\0' && v >= 1 && v <= 600000)
      value = v;
    else
      log_mesg(__FILE__, __LINE__, "datecurr", 0,
               "Invalid DATECURR_WAIT_MS '%s' (1 to 600000); using %ld", text, value);
  }
  return value;
}

void al_datecurr_reset() {
  std::free(g.own);
  g = DcState();
}

bool al_datecurr_shared() { return g.shared; }

int al_datecurr_set_text(const char* text, size_t length) {
  al_datecurr_reset();
  g.own = new_private(std::string(text, length), 0);
  if (!g.own) return -1;
  use(g.own, false);
  return 0;
}

int al_datecurr_load() {
  STREAM* s = open_qor_file_mode("%s", "r", QOR_FILE_TENANT, "lib/datecurr");
  if (!s) return -1;
  al_stat_t st{};
  // The time identifies the shared table; it is 0 when the file's status cannot be read.
  int64_t mtime = stream_fstat(s, &st) == 0 ? static_cast<int64_t>(st.st_mtime) : 0;
  std::string text;
  char buffer[8192];
  for (long n; (n = sread(buffer, sizeof buffer, s)) > 0;) {
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxFile) break;
  }
  sclose(s);
  if (text.size() > kMaxFile) {
    log_mesg(__FILE__, __LINE__, "datecurr", 0, "lib/datecurr is larger than %lu bytes",
             static_cast<unsigned long>(kMaxFile));
    return -1;
  }
  // Comes after the file is read and its size accepted, so an earlier failure leaves the former
  // table in use.
  al_datecurr_reset();
  if (const DcTable* t = shared_table(text, mtime)) {
    use(t, true);
    return 0;
  }
  g.own = new_private(text, mtime);
  if (!g.own) return -1;
  use(g.own, false);
  return 0;
}

// ENTRY counts the fields after the key from 0: in "D|1|ab|cd", key "1" with entry 1 gives "cd".
// OUT needs AL_FORMAT_FIELD_MAX bytes and always ends up a valid string. The result is 0 only for
// a non-empty field.
int get_format_entry(int type, int entry, const char* key, char* out) {
  out[0] = '\0';
  if (!key) key = "";
  // The range test comes first, since TYPE also indexes the section offsets.
  bool known = type >= 1 && type < kTypes && tag_of(type);
  if (!g.table || !known || g.table->start[type] == kNoSection) {
    log_mesg(__FILE__, __LINE__, "datecurr", 0, "date/currency code %s %s not filled",
             udf_type_name(type), key);
    return 1;
  }
  long at = find_line(type, key);
  if (at < 0) {
    // With the errors hidden, a missing pattern is still logged if it is a currency whose
    // three-letter code has no line at all.
    if (!g_res.hide_format_errors) {
      log_mesg(__FILE__, __LINE__, "get_format_entry", 0,
               "get_format_entry pattern %s '%s' entry %d not found\n", udf_type_name(type), key,
               entry);
    } else if (type == UDF_CURRENCY && !currency_code_known(key)) {
      char code[4];
      std::snprintf(code, sizeof code, "%s", key);
      log_mesg(__FILE__, __LINE__, "get_format_entry", 0,
               "get_format_entry pattern %s '%s' entry %d, format code %s not found\n",
               udf_type_name(type), key, entry, code);
    }
    return 1;
  }
  const DcTable* t = g.table;
  uint32_t end = line_end(t, static_cast<uint32_t>(at), t->end[type]);
  uint32_t p = static_cast<uint32_t>(at);
  for (int i = 0; i < entry && p <= end; ++i) {
    while (p < end && t->text[p] != '|') ++p;
    // The line has fewer fields than asked for.
    if (p >= end) return 1;
    ++p;
  }
  if (entry < 0) return 1;
  uint32_t q = p;
  while (q < end && t->text[q] != '|') ++q;
  size_t n = q - p;
  // A longer field is cut to fit, without an error.
  if (n >= static_cast<size_t>(AL_FORMAT_FIELD_MAX)) n = AL_FORMAT_FIELD_MAX - 1;
  std::memcpy(out, t->text + p, n);
  out[n] = '\0';
  return n ? 0 : 1;
}

// Fields 0 to 3 of the company line hold the keys for currency, date, time and UTC time; the typed
// getters below pass the same numbers.
int get_company_format_entry(char* out, int company) { return company_entry(out, company, 0); }
int get_company_date_entry(char* out, int company) { return company_entry(out, company, 1); }
int get_company_time_entry(char* out, int company) { return company_entry(out, company, 2); }
int get_company_utc_entry(char* out, int company) { return company_entry(out, company, 3); }

int get_currency_format(int company, int field, const char* currency, char* code_out,
                        char* format_out) {
  int result = typed_format(UDF_CURRENCY, company, 0, field, currency, format_out, code_out);
  const char* force = al_setting_text("force_point_as_currency_decimal_point");
  // The setting counts as on for any non-empty text except "0" and "no", and it changes only a
  // format that was found.
  if (result == 0 && format_out && force && *force && std::strcmp(force, "0") &&
      std::strcmp(force, "no"))
    al_force_point(format_out);
  return result;
}

int get_date_format(int company, int field, const char* key, char* out, char* out2) {
  return typed_format(UDF_DATE, company, 1, field, key, out, out2);
}
int get_time_format(int company, int field, const char* key, char* out, char* out2) {
  return typed_format(UDF_TIME, company, 2, field, key, out, out2);
}
int get_utc_time_format(int company, int field, const char* key, char* out, char* out2) {
  return typed_format(UDF_UTC_TIME, company, 3, field, key, out, out2);
}

// Rewrites the format in place around its first "V"; without one it stays as it is. "ZZZTZZZV,99"
// becomes "ZZZ,ZZZV.99", and "Z.ZZ9,V99" becomes "Z,ZZ9.V99".
void al_force_point(char* format) {
  char* v = std::strchr(format, 'V');
  if (!v) return;
  auto mark = [](char c) { return c == '.' || c == ',' || c == 'D'; };
  // Must run before the decimal mark is set, because it also turns a point directly before the "V"
  // into a comma.
  for (char* p = format; p < v; ++p)
    if (*p == ',' || *p == '.' || *p == 'T') *p = ',';
  if (mark(v[1]))
    v[1] = '.';
  else if (v > format && mark(v[-1]))
    v[-1] = '.';
}
