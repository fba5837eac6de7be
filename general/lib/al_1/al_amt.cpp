// The allocation trace: settings, record writers, header and data files.
//
// Nothing here allocates through the allocator it traces: the location
// table's nodes and the files' buffers come from the platform heap.
#include "al_amt.h"

#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_alloc_int.h"

#ifdef _WIN32
#include <process.h>
#define amt_getpid _getpid
#else
#include <unistd.h>
#define amt_getpid getpid
#endif

// Below zero the settings are not applied yet, 0 is off, 1 writes binary records and 2 writes
// text. The writers test for a value above zero, so records are dropped until amt_init has chosen
// a form.
int amt_level = -1;

// The directory creation of the file-name layer (al_mkdirs), which that
// layer installs before main: the trace sits below it.
namespace {
// While this is null, amt_init treats the trace directory as impossible to create and switches the
// trace off, so the hook has to be installed before amt_init runs.
int (*g_mkdirs)(const char* path) = nullptr;
}  // namespace
void amt_set_mkdirs(int (*mkdirs)(const char* path)) { g_mkdirs = mkdirs; }

namespace {

// Bounds a record in both forms; the binary form stores its payload length in two bytes, so this
// has to stay well under 64 KB.
constexpr int kRecordMax = 4096;
constexpr int kBuckets = 911;
// The size limit is looked at once in this many records, so a data file can grow somewhat past it
// between two checks.
constexpr int kCheckEvery = 32;
constexpr int kStampEvery = 1024;
constexpr long kRotateSlack = 512;

// The format text drives everything: the text form prints with it, the binary form walks its
// conversions, and the header derives its element list from it. Each format starts with its tag
// and ends in a blank and a newline, and the field names follow the conversions in order, one
// each. Changing a row means changing the matching emit call too.
const AmtType kTypes[] = {
    {'H', "amt_e_hashloc", "C/C++ source location", "H %p %s \n", "location source_line"},
    {'a', "amt_e_malloc_wf", "Malloc with free", "a %u %d %p %p %u %u %p \n",
     "id color addr addr_realloc size tot_size location"},
    {'n', "amt_e_malloc_nf", "Malloc no free", "n %u %d %p %u %u %p \n",
     "id color addr size tot_size location"},
    {'f', "amt_e_free", "Free memory", "f %u %d %p %p \n", "id color addr location"},
    {'r', "amt_e_free_realloc", "Realloc memory", "r %u %d %p %p %u %u %p \n",
     "id color addr addr_free size tot_size location"},
    {'S', "amt_e_sbrk", "Request heap memory", "S %p %u \n", "addr size"},
    {'G', "amt_e_sbrk_gap", "Gaps between sbrk", "G %p %p \n", "l_sbrk c_sbrk"},
    {'R', "amt_e_reserve_id", "Reserve Memory ID", "R %u %u %p %d %s \n",
     "id default_size location nr_colors reserve_type"},
    {'c', "amt_e_reserve_id_colors", "Color description", "c %d %s \n", "color colorname"},
    {'F', "amt_e_free_id", "Free malloc ID", "F %d %p %d %d \n",
     "id location tot_size_wf tot_size_nf"},
    {'Z', "amt_e_reset_id", "Reset malloc ID", "Z %d %p %d %d \n",
     "id location tot_size_wf tot_size_nf"},
    {'I', "amt_e_flow_in", "3GL function entry", "I %u %d %u %d \n",
     "parent_id parent_funnr child_id child_funnr"},
    {'O', "amt_e_flow_out", "3GL function exit", "O \n", ""},
    {'s', "amt_e_schedule", "Process schedule", "s %d %d \n", "curr_pid new_pid"},
    {'P', "amt_e_process_start", "Start 3GL process", "P %d %d %s \n", "pid parent session_name"},
    {'X', "amt_e_process_end", "End 3GL process", "X %d \n", "pid"},
    {'B', "amt_e_process_special_load", "Process Special Context functions", "B %u %d %s \n",
     "pid funnr funcname"},
    {'L', "amt_e_object_load", "Load 3GL object", "L %u \n", "id_of_obj"},
    {'p', "amt_e_object_link", "Link 3GL object to process", "p %d %u \n", "pid id_of_obj"},
    {'l', "amt_e_object_function_load", "3GL function name", "l %u %d %s \n",
     "id_of_obj funnr funcname"},
    {'b', "amt_e_object_global_load", "Qorshell function name", "b %u %d %s \n",
     "id_of_obj funnr funcname"},
    {'i', "amt_e_qorshell_flow_in", "Qorshell call flow in", "i %u %d %d %p %s \n",
     "id_of_obj fun3glnr funnr sym args"},
    {'o', "amt_e_qorshell_flow_out", "Qorshell call flow out", "o %u %d %d %s \n",
     "id_of_obj fun3glnr funnr args"},
    {'Q', "amt_e_query_in", "SQL Operation entry", "Q %d %d %s \n", "qid type query"},
    {'q', "amt_e_query_out", "SQL Operation exit", "q %d %d \n", "qid linked_qid"},
    {'C', "amt_e_marker", "User marker", "C %s \n", "text"},
    {'T', "amt_e_timestamp", "Time stamp", "T %d %d \n", "tv_secs tv_nsecs"},
    {'M', "amt_e_mallinfo", "Native Malloc Information", "M %u %u %u \n", "arena used freed"},
    {'y', "amt_e_symbol_alloc", "3GL Symbol Storage Allocation", "y %p %u %u %s \n",
     "sym flags size name"},
    {'D', "amt_e_symbol_dims", "3GL Symbol Dimenstions", "D %p %u %u %u %u %u \n",
     "sym nrdims dim0 dim1 dim2 dim3"},
    {'Y', "amt_e_symbol_dd_name", "3GL Symbol Data Dictionary Type Info", "Y %p %s \n",
     "sym dd_name"},
    {'d', "amt_e_symbol_new_sym", "3GL New Symbol", "d %p %d %d \n", "sym symnr sym_type"},
};
constexpr int kTypeCount = sizeof kTypes / sizeof kTypes[0];
const AmtType kUnknown = {'?', "unknown", "Unknown type", "? \n", ""};

// ---- settings ------------------------------------------------------------------------

struct Settings {
  // Keeps the environment from being read twice; amt_restart and amt_test_reset clear it to force
  // a fresh read.
  bool parsed;
  char level[16];
  char dir[1024];
  // In kilobytes; amt_init turns it into the byte limit.
  long size;
  char name[256];
  char runid[16];
  char bufmode[16];
};
Settings g_set;

// Field N (0-based) of the comma-separated AMT_TRACE text into OUT.
void trace_field(int n, char* out, size_t cap) {
  // Cleared first, so that a missing variable or too few commas leave an empty text, which callers
  // take as "not given".
  out[0] = 0;
  const char* t = std::getenv("AMT_TRACE");
  if (!t) return;
  for (int i = 0; i < n; ++i) {
    t = std::strchr(t, ',');
    if (!t) return;
    ++t;
  }
  // Empty fields count: in "2,/tmp,,x" field 2 is empty and field 3 is "x". A field that does not
  // fit is cut to leave room for the terminator.
  size_t len = std::strcspn(t, ",");
  if (len >= cap) len = cap - 1;
  std::memcpy(out, t, len);
  out[len] = 0;
}

void copy(char* out, size_t cap, const char* in) { std::snprintf(out, cap, "%s", in ? in : ""); }

const char* nonempty(const char* s) { return s && *s ? s : nullptr; }

// The run id and the name prefix name a directory and files inside the
// trace directory, and stand in the header: anything but letters, digits,
// '_', '-' and '.' (and a leading '.') becomes '_', so that neither can
// lead outside the directory nor break the header's markup.
void plain_name(char* name) {
  for (char* c = name; *c; ++c) {
    // The cast matters because isalnum is undefined for negative char values. As an example,
    // "../x" becomes "_._x".
    bool plain = std::isalnum(static_cast<unsigned char>(*c)) || *c == '_' || *c == '-' ||
                 (*c == '.' && c != name);
    if (!plain) *c = '_';
  }
}

void parse_settings() {
  // Precedence differs by setting. For level, size and buffer mode the separate variable wins over
  // the AMT_TRACE field; for directory and run id the field wins; the name prefix comes from the
  // field alone.
  if (g_set.parsed) return;
  g_set.parsed = true;
  char field[1024];
  trace_field(0, field, sizeof field);
  copy(g_set.level, sizeof g_set.level,
       nonempty(std::getenv("AMT_LEVEL")) ? std::getenv("AMT_LEVEL") : field);
  trace_field(1, field, sizeof field);
  if (*field) {
    copy(g_set.dir, sizeof g_set.dir, field);
  } else if (const char* d = nonempty(std::getenv("AMT_DIR"))) {
    copy(g_set.dir, sizeof g_set.dir, d);
  } else if (const char* t = nonempty(std::getenv("QOR_TMP"))) {
    copy(g_set.dir, sizeof g_set.dir, t);
  } else if (const char* q = nonempty(std::getenv("QOR"))) {
    std::snprintf(g_set.dir, sizeof g_set.dir, "%s/tmp", q);
  } else {
    g_set.dir[0] = 0;
  }
  trace_field(2, field, sizeof field);
  const char* size = nonempty(std::getenv("AMT_SIZE")) ? std::getenv("AMT_SIZE") : field;
  // Text that does not begin with a number gives 0 and so falls back to 4096. The largest accepted
  // value, 2097151, is 2147482624 bytes, which still fits a signed 32-bit long when amt_init
  // multiplies it.
  long kb = std::strtol(size, nullptr, 10);
  // A limit beyond what a 32-bit count holds is taken as the default.
  g_set.size = kb > 0 && kb < 2 * 1024 * 1024 ? kb : 4096;
  trace_field(3, field, sizeof field);
  copy(g_set.name, sizeof g_set.name, *field ? field : "amt");
  plain_name(g_set.name);
  trace_field(4, field, sizeof field);
  // This may point into field, so the run id has to be copied out before the next trace_field call
  // overwrites that buffer.
  const char* runid = *field ? field : nonempty(std::getenv("AMT_RUNID"));
  char pid[16];
  if (!runid) {
    std::snprintf(pid, sizeof pid, "%d", static_cast<int>(amt_getpid()));
    runid = pid;
  }
  // At most nine characters are kept, with the terminator filling the tenth byte.
  std::snprintf(g_set.runid, 10, "%.9s", runid);
  plain_name(g_set.runid);
  // The cleaned run id goes back into the environment, so child processes that inherit it share
  // the run directory, and a reread after amt_restart finds the same id.
  const char* have = std::getenv("AMT_RUNID");
  if (!have || std::strcmp(have, g_set.runid) != 0) {
    // POSIX putenv keeps the pointer instead of copying the text, so the buffer must outlive this
    // call.
    static char put[32];
    std::snprintf(put, sizeof put, "%s=%s", "AMT_RUNID", g_set.runid);
    putenv(put);
  }
  trace_field(5, field, sizeof field);
  copy(g_set.bufmode, sizeof g_set.bufmode,
       nonempty(std::getenv("AMT_BUFMODE")) ? std::getenv("AMT_BUFMODE") : field);
}

// ---- state ---------------------------------------------------------------------------

struct Loc {
  // Compared by address, never by text; the pointer is kept as it is, without a copy of the
  // string.
  const char* tag;
  Loc* next;
};

// All zeros is the valid starting state, which amt_test_reset restores with memset; new members
// must be able to start from zero as well.
struct Trace {
  FILE* header;
  FILE* data;
  int file_number;
  long bytes;  // of the current data file
  long limit;
  int count;
  int pid;
  bool writing;  // a record is being written (the time stamp inside a check)
  // Set by amt_close and final: neither amt_init nor amt_restart brings the trace back afterwards,
  // only amt_test_reset.
  bool closed;
  // Old address left by amt_set_realloc_old for the next "a" record; used at most once.
  const void* realloc_old;
  // A small ring of the latest tags, asked before the hash table.
  const char* recent[3];
  int recent_next;
  Loc* table[kBuckets];
  long start_secs, start_nsecs;
  char data_name[1200];
};
Trace g_t;

void now(long* secs, long* nsecs) {
  auto d = std::chrono::system_clock::now().time_since_epoch();
  // The whole seconds are split off first, so the second value is just the remainder: 5.25 s gives
  // 5 and 250000000.
  auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  *secs = static_cast<long>(s.count());
  *nsecs = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(d - s).count());
}

// Writes to the header without testing it, so it may be called only while the header is open. The
// element name is not escaped, just the value.
void value_line(const char* name, const char* value) {
  std::fprintf(g_t.header, "%*.*s<%s value=\"", 1, 1, "", name);
  // The value sits inside an attribute: markup characters are escaped.
  for (const char* c = value; *c; ++c) {
    switch (*c) {
      case '<':
        std::fputs("&lt;", g_t.header);
        break;
      case '>':
        std::fputs("&gt;", g_t.header);
        break;
      case '&':
        std::fputs("&amp;", g_t.header);
        break;
      case '"':
        std::fputs("&quot;", g_t.header);
        break;
      default:
        std::fputc(*c, g_t.header);
    }
  }
  std::fputs("\" />\n", g_t.header);
}

// The relative form starts at the trace directory, not at the run directory that holds the header,
// so header entries stay right when the whole tree is moved. Run id 77, prefix amt, process 1234
// and number 0 give "./77/amt.1234.000.amtdat".
void file_name(char* out, size_t cap, bool relative, int number) {
  std::snprintf(out, cap, "%s/%s/%s.%d.%03d.amtdat", relative ? "." : g_set.dir, g_set.runid,
                g_set.name, g_t.pid, number);
}

// Opens the data file of the current number. A failure at the start is
// noted in the header and the trace goes on without a data file; ROTATING
// callers report their own failure.
bool open_data(bool rotating) {
  file_name(g_t.data_name, sizeof g_t.data_name, false, g_t.file_number);
  g_t.bytes = 0;
  // Binary mode prevents newline translation, so the byte count kept in g_t.bytes matches what is
  // written. An existing file of the same name is emptied.
  g_t.data = std::fopen(g_t.data_name, "wb");
  if (!g_t.data) {
    if (!rotating) {
      char text[1400];
      std::snprintf(text, sizeof text, "cammot open AMT trace file %s", g_t.data_name);
      value_line("error", text);
    }
    return false;
  }
  // Binary data is fully buffered whatever the buffer mode says; in text form a mode starting with
  // 'l' buffers by line and one starting with 'n' not at all. setvbuf has to come before the first
  // write to the stream.
  if (amt_level == 1 || (g_set.bufmode[0] != 'l' && g_set.bufmode[0] != 'n'))
    std::setvbuf(g_t.data, nullptr, _IOFBF, 4096);
  else if (g_set.bufmode[0] == 'l')
    std::setvbuf(g_t.data, nullptr, _IOLBF, 4096);
  else
    std::setvbuf(g_t.data, nullptr, _IONBF, 0);
  return true;
}

// Closes the data file and lists it in the header. It uses the current file number, so it must run
// before that number is advanced; with no data file open it does nothing, which makes a second
// call harmless.
void finish_data() {
  if (!g_t.data) return;
  std::fclose(g_t.data);
  g_t.data = nullptr;
  char rel[1200], size[32];
  file_name(rel, sizeof rel, true, g_t.file_number);
  std::snprintf(size, sizeof size, "%ld", g_t.bytes);
  std::fputs("<amtfile>\n", g_t.header);
  value_line("file", rel);
  value_line("size", size);
  std::fputs("</amtfile>\n", g_t.header);
}

// Goes through the normal writer, so outside a running check a time stamp is counted like other
// records and can itself trigger a rotation.
void write_stamp() {
  long s, ns;
  now(&s, &ns);
  amt_rec_timestamp(static_cast<int>(s), static_cast<int>(ns));
}

// The rotation and time-stamp checks before a record.
void check() {
  if (++g_t.count % kCheckEvery != 0) return;
  // With the default 4096 KB the limit is 4194304 bytes, and a check that finds 4193792 or more
  // rotates. Without a data file there is nothing to rotate.
  if (g_t.data && g_t.bytes >= g_t.limit - kRotateSlack) {
    finish_data();
    ++g_t.file_number;
    if (!open_data(true)) {
      char text[64];
      std::snprintf(text, sizeof text, "cannot open trace file %d", g_t.file_number);
      value_line("error", text);
      value_line("trace", "AMT has been stopped");
      // Sets the level to 0 with no data file open; vwrite looks at both after the check and drops
      // the record it was about to write.
      amt_close();
      return;
    }
    write_stamp();
  }
  // Reached only at multiples of 32, so a count above 1024 is first seen at 1056. The stamp
  // written here is not counted, because the nested record skips the check.
  if (g_t.count > kStampEvery) {
    g_t.count = 0;
    write_stamp();
  }
}

// Lowest byte first, as the header's 'l' entry announces: 300 in two bytes becomes 0x2C 0x01.
void put_le(unsigned char* at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// One record of type TYPE from ARGS, in the level's form.
void vwrite(const AmtType& type, va_list args) {
  if (amt_level <= 0 || g_t.closed) return;
  // A check can write a time stamp, which comes back into this function. The flag lets that inner
  // record go straight to the output instead of starting another check.
  if (!g_t.writing) {
    g_t.writing = true;
    check();
    g_t.writing = false;
    if (amt_level <= 0 || !g_t.data) return;
  }
  if (!g_t.data) return;
  if (amt_level == 2) {
    char text[kRecordMax];
    int n = std::vsnprintf(text, sizeof text, type.format, args);
    if (n < 0) return;
    // vsnprintf returns the length it wanted. A cut record keeps 4095 bytes, the last replaced by
    // a newline so that the next record still starts on its own line.
    if (n >= static_cast<int>(sizeof text)) {
      n = sizeof text - 1;
      text[n - 1] = '\n';
    }
    std::fwrite(text, 1, static_cast<size_t>(n), g_t.data);
    g_t.bytes += n;
    return;
  }
  unsigned char rec[kRecordMax];
  // Byte 0 is the tag and bytes 1 and 2 the payload length, filled in at the end; the payload
  // starts at 3.
  int at = 3;
  rec[0] = static_cast<unsigned char>(type.tag);
  for (const char* f = type.format + 1; *f; ++f) {
    if (*f != '%') continue;
    ++f;
    if (*f == 'l') ++f;
    if (*f == 's') {
      const char* s = va_arg(args, const char*);
      if (!s) s = "";
      // One byte stays reserved for the terminator, and a longer string is cut. The formats in
      // kTypes have at most one %s and have it last; this keeps the room from going below zero, so
      // a new format should follow that pattern.
      size_t room = static_cast<size_t>(kRecordMax - at - 1);
      size_t len = std::strlen(s);
      if (len > room) len = room;
      std::memcpy(rec + at, s, len);
      at += static_cast<int>(len);
      rec[at++] = 0;
      continue;
    }
    if (at + 4 > kRecordMax) break;
    // Numbers and pointers alike take four bytes, so a 64-bit address keeps its low half:
    // 0x7f0012345678 is stored as 0x12345678.
    uint32_t v;
    if (*f == 'p')
      v = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(va_arg(args, const void*)));
    else
      v = static_cast<uint32_t>(va_arg(args, unsigned));
    put_le(rec + at, v, 4);
    at += 4;
  }
  // The length leaves out the three leading bytes. An "f" record has four fields, so it stores 16
  // and takes 19 bytes in the file.
  put_le(rec + 1, static_cast<uint32_t>(at - 3), 2);
  std::fwrite(rec, 1, static_cast<size_t>(at), g_t.data);
  g_t.bytes += at;
}

// The tag is an int because va_start must not be given a parameter that default promotion changes,
// as it would a char. The remaining arguments are read by the type's format, so their order and
// types have to match it.
void emit(int tag, ...) {
  va_list args;
  va_start(args, tag);
  vwrite(*amt_type_of(static_cast<char>(tag)), args);
  va_end(args);
}

// Hashes the address, not the text; the low three bits are dropped, so tags within the same
// aligned 8 bytes share a bucket.
unsigned bucket_of(const char* tag) {
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(tag) >> 3) % kBuckets;
}

// Makes sure an "H" record for TAG has been written.
void note_location(const char* tag) {
  if (!tag || amt_level <= 0 || g_t.closed) return;
  // Later records name a location by its address alone. The same text at two addresses therefore
  // gets two "H" records, and a tag repeated from the last three costs no table lookup.
  for (const char* r : g_t.recent)
    if (r == tag) return;
  g_t.recent[g_t.recent_next] = tag;
  g_t.recent_next = (g_t.recent_next + 1) % 3;
  Loc** head = &g_t.table[bucket_of(tag)];
  for (Loc* l = *head; l; l = l->next)
    if (l->tag == tag) return;
  Loc* l = static_cast<Loc*>(std::malloc(sizeof(Loc)));
  if (!l) return;
  l->tag = tag;
  l->next = *head;
  *head = l;
  // The tag serves as both key and text. The table survives a rotation, so the record is not
  // repeated in later data files and a reader needs the earlier ones to resolve locations.
  amt_rec_hashloc(tag, tag);
}

void free_table() {
  // Iterating by reference leaves the heads themselves null, so the table is empty and ready for
  // use again.
  for (Loc*& head : g_t.table) {
    while (head) {
      Loc* next = head->next;
      std::free(head);
      head = next;
    }
  }
}

void write_header_start() {
  FILE* h = g_t.header;
  std::fputs("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", h);
  // Stays open until write_header_end; finish_data adds its file entries in between, so the header
  // is complete XML only after amt_close.
  std::fputs("<amt>\n", h);
  std::fprintf(h, " <version type=\"%d\" />\n", 1);
  std::fprintf(h, " <filetype type=\"%s\" />\n", amt_level == 1 ? "bin" : "asc");
  std::fprintf(h, " <endianess values=\"%c\" />\n", 'l');
  std::fprintf(h, " <pid value=\"%d\" />\n", g_t.pid);
  std::fprintf(h, " <runid value=\"%s\" />\n", g_set.runid);
  std::fputs(" <al_alloc>\n", h);
  std::fprintf(h, "  <m_entry size=\"%lu\" />\n", 16ul);
  std::fprintf(h, "  <mem_block size=\"%lu\" />\n", 8ul);
  std::fprintf(h, "  <m_group size=\"%lu\" />\n", 96ul);
  std::fputs(" </al_alloc>\n", h);
  std::fputs(" <entries>\n", h);
  for (const AmtType& t : kTypes) {
    std::fprintf(h, "  <entry tag=\"%c\" name=\"%s\" desc=\"%s\" >\n", t.tag, t.name, t.desc);
    const char* names = t.fields;
    // Walks conversions and field names side by side. "f %u %d %p %p" yields id, color, addr and
    // location with size 4 each; size 0 marks a zero-terminated string of varying length.
    for (const char* f = t.format + 1; *f; ++f) {
      if (*f != '%') continue;
      while (*names == ' ') ++names;
      int len = static_cast<int>(std::strcspn(names, " "));
      char name[64];
      std::snprintf(name, sizeof name, "%.*s", len, names);
      names += len;
      const char* conv = f + 1;
      if (*conv == 'l') ++conv;
      std::fprintf(h, "   <elem name=\"%s\" size=\"%lu\" />\n", name, *conv == 's' ? 0ul : 4ul);
    }
    // Two characters fewer drops the closing blank and newline, so "O \n" appears as "O".
    std::fprintf(h, "   <format fmt=\"%.*s\" />\n", static_cast<int>(std::strlen(t.format) - 2),
                 t.format);
    std::fputs("  </entry>\n", h);
  }
  std::fputs(" </entries>\n", h);
}

void write_header_end() {
  FILE* h = g_t.header;
  long s, ns;
  now(&s, &ns);
  std::fprintf(h, "<time_start secs=\"%ld\" nsecs=\"%ld\" />\n", g_t.start_secs, g_t.start_nsecs);
  std::fprintf(h, "<time_end secs=\"%ld\" nsecs=\"%ld\" />\n", s, ns);
  std::fprintf(h, "<progname name=\"");
  for (const char* c = mal_progname(); c && *c; ++c) {
    if (*c == '"' || *c == '<' || *c == '&')
      std::fprintf(h, "&#%d;", *c);
    else
      std::fputc(*c, h);
  }
  std::fputs("\" />\n", h);
  const char* user =
      nonempty(std::getenv("USERNAME")) ? std::getenv("USERNAME") : std::getenv("USER");
  value_line("user", user ? user : "");
  value_line("qor", std::getenv("QOR") ? std::getenv("QOR") : "");
  value_line("pacc", std::getenv("QOR_PACC") ? std::getenv("QOR_PACC") : "");
  const char* host = nonempty(std::getenv("COMPUTERNAME")) ? std::getenv("COMPUTERNAME")
                                                           : nonempty(std::getenv("HOSTNAME"));
  // Unlike the user and the two entries after it, which are written even when empty, the host is
  // left out if neither variable gives one.
  if (host) value_line("hostname", host);
  std::fputs("</amt>\n", h);
}

// Harmless after an explicit amt_close, which leaves no header behind.
void at_exit() { amt_close(); }

}  // namespace

const AmtType* amt_types(int* count) {
  if (count) *count = kTypeCount;
  return kTypes;
}

// Never returns null: an unknown tag gets a type without conversions, whose arguments are ignored.
const AmtType* amt_type_of(char tag) {
  for (const AmtType& t : kTypes)
    if (t.tag == tag) return &t;
  return &kUnknown;
}

// These readers parse on first use. The texts lie in g_set itself, so a parse after amt_restart
// changes what an earlier returned pointer shows.
const char* amt_level_text() { return parse_settings(), g_set.level; }
const char* amt_dir() { return parse_settings(), g_set.dir; }
long amt_size() { return parse_settings(), g_set.size; }
const char* amt_name() { return parse_settings(), g_set.name; }
const char* amt_runid() { return parse_settings(), g_set.runid; }
const char* amt_bufmode() { return parse_settings(), g_set.bufmode; }

void amt_init() {
  if (g_t.closed) {
    amt_level = 0;
    return;
  }
  parse_settings();
  const char* l = g_set.level;
  // Only a single character selects a form; "10" or "bin" leaves the trace off.
  bool one = l[0] && !l[1];
  amt_level = one && (*l == '1' || *l == 'B' || *l == 'b')   ? 1
              : one && (*l == '2' || *l == 'A' || *l == 'a') ? 2
                                                             : 0;
  if (amt_level == 0) return;
  // Forgets tags noted before an amt_stop and amt_restart, so that their "H" records are written
  // again for the new start.
  free_table();
  g_t.recent[0] = g_t.recent[1] = g_t.recent[2] = nullptr;
  if (!g_set.dir[0]) {
    amt_level = 0;
    return;
  }
  // The block is requested from the platform heap and given back at once. Values of zero or less
  // and from 1 GiB upwards are ignored.
  if (const char* pre = std::getenv("AMT_PRE_ALLOC")) {
    long n = std::strtol(pre, nullptr, 10);
    if (n > 0 && n < 1024L * 1024 * 1024) std::free(std::malloc(static_cast<size_t>(n)));
  }
  // Merely being set counts, even to an empty text. File names then carry 0, so a later start with
  // the same run id and prefix overwrites the earlier files.
  g_t.pid = std::getenv("AMT_NOPID") ? 0 : static_cast<int>(amt_getpid());
  char path[1200];
  std::snprintf(path, sizeof path, "%s/%s", g_set.dir, g_set.runid);
  if (!g_mkdirs || g_mkdirs(path) < 0) {
    std::fprintf(stderr, "cannot create AMT trace dir %s\n", path);
    amt_level = 0;
    return;
  }
  std::snprintf(path, sizeof path, "%s/%s/%s.%d.amthdr", g_set.dir, g_set.runid, g_set.name,
                g_t.pid);
  g_t.header = std::fopen(path, "wb");
  if (!g_t.header) {
    std::fprintf(stderr, "cannot open AMT header file %s\n", path);
    amt_level = 0;
    return;
  }
  // Unbuffered, so what has been noted in the header reaches the file even if the process ends
  // without amt_close.
  std::setvbuf(g_t.header, nullptr, _IONBF, 0);
  write_header_start();
  now(&g_t.start_secs, &g_t.start_nsecs);
  g_t.limit = g_set.size * 1024;
  g_t.file_number = 0;
  g_t.count = 0;
  // The result is ignored on purpose of the flow here: a failure is already noted in the header,
  // and later records find no data file and are dropped.
  open_data(false);
  // Outlives amt_test_reset, so repeated starts register the exit handler once.
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(at_exit);
  }
  write_stamp();
}

void amt_close() {
  // Nothing was opened. An undecided level of -1 is kept, so a later amt_init can still start the
  // trace.
  if (!g_t.header) {
    if (amt_level > 0) amt_level = 0;
    return;
  }
  // The data file is finished first because its entry belongs in the still open header. The level
  // and the closed flag are set before the end of the header is written, so a record caused by
  // that work is dropped.
  finish_data();
  amt_level = 0;
  g_t.closed = true;
  write_header_end();
  std::fclose(g_t.header);
  g_t.header = nullptr;
  free_table();
}

// Leaves the files open; the exit handler or an amt_close call still completes them.
void amt_stop() { amt_level = 0; }

void amt_restart() {
  // Takes effect only on a trace that is off but not closed. The level goes back to undecided, and
  // the next amt_init reads the environment again.
  if (amt_level == 0 && !g_t.closed) {
    g_set.parsed = false;
    amt_level = -1;
  }
}

void amt_set_realloc_old(const void* address) { g_t.realloc_old = address; }

void amt_rec_hashloc(const void* location, const char* source_line) {
  emit('H', location, source_line);
}
void amt_rec_malloc_wf(unsigned id, int colour, const void* addr, const void* addr_realloc,
                       unsigned size, unsigned tot_size, const char* location) {
  // The location goes first, here and in the other writers that take one, so that its "H" record
  // precedes the record that refers to it.
  note_location(location);
  // An address passed by the caller wins over the parked one; the parked one is cleared either
  // way, so it cannot leak into a later allocation.
  if (!addr_realloc) addr_realloc = g_t.realloc_old;
  g_t.realloc_old = nullptr;
  emit('a', id, colour, addr, addr_realloc, size, tot_size, location);
}
void amt_rec_malloc_nf(unsigned id, int colour, const void* addr, unsigned size, unsigned tot_size,
                       const char* location) {
  note_location(location);
  emit('n', id, colour, addr, size, tot_size, location);
}
void amt_rec_free(unsigned id, int colour, const void* addr, const char* location) {
  note_location(location);
  emit('f', id, colour, addr, location);
}
void amt_rec_realloc(unsigned id, int colour, const void* addr, const void* addr_free,
                     unsigned size, unsigned tot_size, const char* location) {
  note_location(location);
  emit('r', id, colour, addr, addr_free, size, tot_size, location);
}
void amt_rec_sbrk(const void* addr, unsigned size) { emit('S', addr, size); }
void amt_rec_sbrk_gap(const void* last_sbrk, const void* this_sbrk) {
  emit('G', last_sbrk, this_sbrk);
}
void amt_rec_reserve_id(unsigned id, unsigned default_size, const char* location, int colours,
                        const char* reserve_type) {
  note_location(location);
  write_stamp();
  emit('R', id, default_size, location, colours, reserve_type);
}
void amt_rec_color(int colour, const char* colour_name) { emit('c', colour, colour_name); }
void amt_rec_free_id(int id, const char* location, int tot_size_wf, int tot_size_nf) {
  note_location(location);
  write_stamp();
  emit('F', id, location, tot_size_wf, tot_size_nf);
}
void amt_rec_reset_id(int id, const char* location, int tot_size_wf, int tot_size_nf) {
  note_location(location);
  emit('Z', id, location, tot_size_wf, tot_size_nf);
}
void amt_rec_flow_in(unsigned parent_id, int parent_funnr, unsigned child_id, int child_funnr) {
  emit('I', parent_id, parent_funnr, child_id, child_funnr);
}
void amt_rec_flow_out() { emit('O'); }
void amt_rec_schedule(int curr_pid, int new_pid) {
  write_stamp();
  emit('s', curr_pid, new_pid);
}
void amt_rec_process_start(int pid, int parent, const char* session_name) {
  write_stamp();
  emit('P', pid, parent, session_name);
}
void amt_rec_process_end(int pid) {
  write_stamp();
  emit('X', pid);
}
void amt_rec_process_special_load(unsigned pid, int funnr, const char* funcname) {
  emit('B', pid, funnr, funcname);
}
void amt_rec_object_load(unsigned id_of_obj) { emit('L', id_of_obj); }
void amt_rec_object_link(int pid, unsigned id_of_obj) { emit('p', pid, id_of_obj); }
void amt_rec_object_function_load(unsigned id_of_obj, int funnr, const char* funcname) {
  emit('l', id_of_obj, funnr, funcname);
}
void amt_rec_object_global_load(unsigned id_of_obj, int funnr, const char* funcname) {
  emit('b', id_of_obj, funnr, funcname);
}
void amt_rec_qorshell_flow_in(unsigned id_of_obj, int fun3glnr, int funnr, const void* sym,
                              const char* args) {
  emit('i', id_of_obj, fun3glnr, funnr, sym, args);
}
void amt_rec_qorshell_flow_out(unsigned id_of_obj, int fun3glnr, int funnr, const char* args) {
  emit('o', id_of_obj, fun3glnr, funnr, args);
}
void amt_rec_query_in(int qid, int type, const char* query) { emit('Q', qid, type, query); }
void amt_rec_query_out(int qid, int linked_qid) { emit('q', qid, linked_qid); }
void amt_rec_marker(const char* text) {
  write_stamp();
  emit('C', text);
}
void amt_rec_timestamp(int secs, int nsecs) { emit('T', secs, nsecs); }
void amt_rec_mallinfo(unsigned arena, unsigned used, unsigned freed) {
  emit('M', arena, used, freed);
}
void amt_rec_symbol_alloc(const void* sym, unsigned flags, unsigned size, const char* name) {
  emit('y', sym, flags, size, name);
}
void amt_rec_symbol_dims(const void* sym, unsigned nrdims, unsigned dim0, unsigned dim1,
                         unsigned dim2, unsigned dim3) {
  emit('D', sym, nrdims, dim0, dim1, dim2, dim3);
}
void amt_rec_symbol_dd_name(const void* sym, const char* dd_name) { emit('Y', sym, dd_name); }
void amt_rec_symbol_new_sym(const void* sym, int symnr, int sym_type) {
  emit('d', sym, symnr, sym_type);
}

void amt_marker(const char* format, ...) {
  // Checked before formatting, so a marker costs almost nothing while the trace is off.
  if (amt_level <= 0) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // A text record is one line, so line breaks inside the marker would split it. Binary strings end
  // at their zero byte and keep them.
  if (amt_level == 2)
    for (char* c = text; *c; ++c)
      if (*c == '\n' || *c == '\r') *c = ' ';
  amt_rec_marker(text);
}

void amt_test_reset() {
  // Closing comes first because it still needs the settings and the open files; the table is freed
  // before memset, which would otherwise lose the list heads.
  if (g_t.header) amt_close();
  free_table();
  std::memset(&g_t, 0, sizeof g_t);
  std::memset(&g_set, 0, sizeof g_set);
  amt_level = -1;
}
