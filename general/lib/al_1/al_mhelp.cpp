// The memory report (m_help), memory errors and the stop path.
//
// Report lines go to m_help.<pid>.mlog (in QOR_LOG, else the log folder of
// the environment root, else the working directory) and to the two error
// sinks.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "al_abort_quiet.h"
#include "al_alloc_int.h"
#include "al_sbrk.h"
#include "al_system.h"

// Writes the allocator's state as text, and handles memory errors up to stopping the process.
// m_help opens the report file, prints totals, then each memory id and, if asked, a map of
// addresses, and closes the file; its lines all pass through mal_report_line, which also feeds the
// sinks. mal_memory_error writes its message the same way and may then run m_help, call the
// reporter and stop. The open file, its path and the installed hooks are plain globals without a
// lock here.
#define AL_TAG(n) "general/lib/al_1/al_alloc@" #n

namespace {

// Null while no report is open; lines then reach only the sinks.
std::FILE* g_file;
// Keeps the last path built even after the file is closed, which mal_memory_error relies on.
char g_path[1100];
MalStopHook g_exit_hook = nullptr;  // the reporter installs the emergency exit
// Held as a pointer, not a copy, so the caller's table must outlive its use. Both it and each
// callback in it may be null.
const MalReporter* g_reporter = nullptr;
// Starts at 0, so the first map shows its whole gap total as an increase.
uintptr_t g_prev_gaps;  // gap total of the previous report

bool is_dir(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && (st.st_mode & S_IFMT) == S_IFDIR;
}

// Builds the report's name in out. The folder "/tmp" with process 42 gives "/tmp/m_help.42.mlog";
// a null or empty folder gives the bare name, which is relative to the working directory. A
// separator is added only where the folder does not end in one.
void local_name(char* out, size_t n, const char* dir) {
  size_t len = dir ? std::strlen(dir) : 0;
  const char* slash = len && (dir[len - 1] == '/' || dir[len - 1] == '\\') ? "" : "/";
  if (len)
    std::snprintf(out, n, "%s%s%s.%lu.%s", dir, slash, "m_help", al_vm_pid(), "mlog");
  else
    std::snprintf(out, n, "%s.%lu.%s", "m_help", al_vm_pid(), "mlog");
#ifdef _WIN32
  for (char* p = out; *p; ++p)
    if (*p == '/') *p = '\\';
#endif
}

// The report's folder: QOR_LOG, else <root>/log. The environment root is
// not known to this layer yet, so the QOR variable stands for it.
const char* report_dir(char* buf, size_t n) {
  // QOR_LOG is taken without a look at the disk; if it cannot be used, the failed open in
  // mal_report_open leads to the working directory. The result points into the environment or into
  // buf, so buf must live as long as the result is used.
  const char* dir = std::getenv("QOR_LOG");
  if (dir && *dir) return dir;
  const char* root = std::getenv("QOR");
  if (root && *root) {
    std::snprintf(buf, n, "%s/log", root);
    if (is_dir(buf)) return buf;
  }
  return nullptr;
}

unsigned long kb(uintptr_t n) { return static_cast<unsigned long>(n / 1024); }
// The cast gives the exact type that "%lu" reads, as a variable argument list converts nothing.
unsigned long ul(uintptr_t n) { return static_cast<unsigned long>(n); }

// Walks stop at a link that does not point back, and after this many
// blocks, so that a damaged list cannot hold the report forever.
constexpr unsigned long kWalkLimit = 1000000;
// A ring whose back links all agree passes this test, so callers must also count against
// kWalkLimit.
__attribute__((no_sanitize("address"))) MemEntry* walk_next(const MemEntry* e) {
  MemEntry* n = e->next;
  return n && n->prev != e ? nullptr : n;
}

// The report also runs after a memory error, when a list may be damaged:
// its walks read headers without the address checks of the sanitizer build.
__attribute__((no_sanitize("address"))) void id_report(MemId* r, int flags, const char* tag) {
  size_t hdr = mal_entry_size();
  uint32_t total = mal_area_bytes(r);
  // What is in use is found by subtraction: 4096 bytes of areas with 1000 left at the top and 96
  // in the free chains leave 3000.
  uint32_t free = r->top_left + mal_free_chain_bytes(r);
  uint32_t in_use = total - free;
  // The report is not read-only: it stores these figures in the id, and puts 0 in in_use although
  // the computed value is printed.
  r->total = total;
  r->free = free;
  r->in_use = 0;
  MemStats* st = r->stats;
  mal_report_line(
      "Details of group:%4d [%-43s] Blocksize:%9lu : curr:%9lu  tot:%9lu free:%9lu prev:%9lu  "
      "tot:%9lu free:%9lu\n",
      static_cast<int>(r->id), r->name, ul(r->chunk_size), ul(in_use), ul(total), ul(free),
      ul(st->prev_in_use), ul(st->prev_total), ul(st->prev_free));
  // Saved only after the line above has printed the older values, so that the next report can show
  // both.
  st->prev_in_use = in_use;
  st->prev_total = total;
  st->prev_free = free;
  if (flags & (MH_USED | MH_FREE)) {
    char line[1024] = "";
    size_t at = 0;
    if (flags & MH_USED) {
      unsigned long n = 0, bytes = 0;
      for (MemEntry* e = r->used_head; e && n < kWalkLimit; e = walk_next(e)) ++n, bytes += e->size;
      at += static_cast<size_t>(std::snprintf(line + at, sizeof line - at,
                                              "  used_list (%p:%8lu:%8luK) ",
                                              static_cast<void*>(r->used_head), n, bytes / 1024));
    }
    // snprintf returns the length it wanted, which may exceed the buffer; without this test the
    // remaining size would wrap around.
    if ((flags & MH_FREE) && at < sizeof line) {
      unsigned long n = 0, bytes = 0;
      for (MemEntry* e = r->free_head[0]; e && n < kWalkLimit; e = walk_next(e))
        ++n, bytes += e->size;
      std::snprintf(line + at, sizeof line - at,
                    "free_list (%p:%8lu:%8luK) free_base (%p:%lu:%luK)",
                    static_cast<void*>(r->free_head[0]), n, bytes / 1024,
                    static_cast<void*>(r->top), ul(r->top_left), kb(r->top_left));
    }
    mal_report_line("%s\n", line);
  }
  if (flags & MH_AREAS) {
    mal_report_line(" Block info for group %4d (%-20s)\n", static_cast<int>(r->id), r->name);
    uintptr_t sum = 0;
    for (MemArea* a = r->areas; a; a = a->next) {
      sum += a->size;
      mal_report_line("   (%p-%p:%6luK) next (%p) sum %6luK\n", static_cast<void*>(a),
                      static_cast<void*>(reinterpret_cast<char*>(a) + a->size), kb(a->size),
                      static_cast<void*>(a->next), kb(sum));
    }
  }
  if (r->areas) {
    mal_report_line("  Color Details for id %d (%s)\n", static_cast<int>(r->id), r->name);
    char head[256];
    // The returned length includes the line break, so the 102 characters here call for a rule of
    // 101 dashes.
    int n = std::snprintf(head, sizeof head,
                          "   %-20.20s : %-28.28s [%-6.6s/%-6.6s] : %-18.18s [realloc]\n", "",
                          "allocated memory", "n-free", "w-free", "peak usage");
    mal_report_line("%s", head);
    char rule[256];
    // The upper bound leaves two places in rule for the line break and the closing zero, and the
    // lower one covers a failed snprintf.
    int w = std::max(0, std::min(n - 1, static_cast<int>(sizeof rule) - 2));
    std::memset(rule, '-', static_cast<size_t>(w));
    rule[w] = '\n';
    rule[w + 1] = 0;
    mal_report_line("%s", rule);
    for (uint32_t i = 0; i < r->colours; ++i) {
      const MemColour& c = st->colours[i];
      // A colour with no permanent allocations and no current blocks is left out, even if it once
      // had a peak.
      if (!c.perm_count && !c.blocks) continue;
      const char* name = mal_colour_name(r, static_cast<int>(i));
      uintptr_t bytes = uintptr_t{c.freeable} + c.permanent;
      // The second figure takes 16 bytes off for each counted block: 1000 freeable and 200
      // permanent bytes in 5 blocks show as 1200 and 1120.
      mal_report_line("%-2.2d %-20.20s | %5luK (%luu/%lu) [%6lu/%6lu] | %5luK (%9lu) [%6lu]\n",
                      static_cast<int>(i), name ? name : "", kb(bytes), ul(bytes),
                      ul(bytes - uintptr_t{16} * c.blocks), ul(c.perm_count), ul(c.blocks),
                      kb(c.peak), ul(c.peak), ul(c.reallocs));
    }
  }
  if (flags & MH_USED) {
    mal_report_line(" Used memory for group %4d (%-20s)\n", static_cast<int>(r->id), r->name);
    unsigned long n = 0;
    // The range starts at the entry's header, while "adrs" lies hdr bytes further on. The colour
    // sits above the low 28 bits of idc: 0x30000005 gives 3.
    for (MemEntry* e = r->used_head; e && n < kWalkLimit; e = walk_next(e), ++n)
      mal_report_line(
          "used (%p-%p:%8lu:%8luK) adrs (%p) next (%p) prev (%p) color %d\n", static_cast<void*>(e),
          static_cast<void*>(reinterpret_cast<char*>(e) + e->size), ul(e->size), kb(e->size),
          static_cast<void*>(reinterpret_cast<char*>(e) + hdr), static_cast<void*>(e->next),
          static_cast<void*>(e->prev), static_cast<int>(e->idc >> 28));
  }
  if (flags & MH_FREE) {
    mal_report_line(" Free memory for group %4d (%-20s) at %-16s\n", static_cast<int>(r->id),
                    r->name, tag);
    unsigned long n = 0;
    // Repeats the walk of the summary with the same two stops, now with a line for each entry.
    for (MemEntry* e = r->free_head[0]; e && n < kWalkLimit; e = walk_next(e), ++n)
      mal_report_line(
          "free (%p-%p:%8lu:%8luK) adrs (%p) next (%p) prev (%p) color %d\n", static_cast<void*>(e),
          static_cast<void*>(reinterpret_cast<char*>(e) + e->size), ul(e->size), kb(e->size),
          static_cast<void*>(reinterpret_cast<char*>(e) + hdr), static_cast<void*>(e->next),
          static_cast<void*>(e->prev), static_cast<int>(e->idc >> 28));
  }
  mal_report_line("\n");
}

// One area in the address map. The owner is only borrowed, and rows live no longer than one call
// of address_map.
struct MapRow {
  char* start;
  uintptr_t size;
  const MemId* owner;  // NULL for a global free area
};

// Gathers the areas of the global free list, the two base ids and the hashed ids, sorts them by
// address and prints them with the holes between neighbours. The sort is essential, as a hole is
// found only by comparing a row with the one before it.
void address_map() {
  std::vector<MapRow> rows;
  for (MemArea* a = mal_g.free_areas; a; a = a->next)
    rows.push_back({reinterpret_cast<char*>(a), a->size, nullptr});
  auto add = [&](const MemId* r) {
    for (MemArea* a = r->areas; a; a = a->next)
      rows.push_back({reinterpret_cast<char*>(a), a->size, r});
  };
  add(&mal_base0);
  add(&mal_base1);
  for (MemId* h : mal_g.hash)
    for (MemId* r = h; r; r = r->hash_next) add(r);
  std::sort(rows.begin(), rows.end(),
            [](const MapRow& x, const MapRow& y) { return x.start < y.start; });
  uintptr_t gaps = 0;
  unsigned long ngaps = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const MapRow& m = rows[i];
    if (i > 0) {
      char* prev_end = rows[i - 1].start + rows[i - 1].size;
      // Areas that touch leave no gap. If one ends at 0x5000 and the next starts at 0x7000, the
      // hole is 0x2000 bytes, printed as 8K.
      if (m.start > prev_end) {
        uintptr_t hole = static_cast<uintptr_t>(m.start - prev_end);
        gaps += hole;
        ++ngaps;
        mal_report_line("     (%p-%p) %8luK id %5d %s\n", static_cast<void*>(prev_end),
                        static_cast<void*>(m.start), kb(hole), -1, "<<GAP>>");
      }
    }
    mal_report_line("     (%p-%p) %8luK id %5d %s\n", static_cast<void*>(m.start),
                    static_cast<void*>(m.start + m.size), kb(m.size),
                    m.owner ? static_cast<int>(m.owner->id) : 0,
                    m.owner ? m.owner->name : "Free Block");
  }
  // Both totals become signed before the subtraction, as the gaps may shrink: from 300K to 200K
  // gives -100, printed as "decrease" with 100K.
  long diff = static_cast<long>(kb(gaps)) - static_cast<long>(kb(g_prev_gaps));
  mal_report_line("   GAP Total: %8luK %screase %8ldK nr of gaps: %8lu previous %8luK\n", kb(gaps),
                  diff < 0 ? "de" : "in", diff < 0 ? -diff : diff, ngaps, kb(g_prev_gaps));
  g_prev_gaps = gaps;
}

}  // namespace

// Works out the path afresh from the environment and stores it in g_path. The returned text is
// that shared buffer, so the next call overwrites it.
const char* mal_report_path() {
  char buf[1024];
  local_name(g_path, sizeof g_path, report_dir(buf, sizeof buf));
  return g_path;
}

// Opens the report file for appending and writes a heading with program and time; later reports of
// the process add to the same file. If it is already open, nothing is written and the call
// succeeds. On false, mal_report_line can still serve the sinks.
bool mal_report_open() {
  if (g_file) return true;
  g_file = std::fopen(mal_report_path(), "ab");
  if (!g_file) {
    // Neither folder is usable: the working directory takes the report.
    local_name(g_path, sizeof g_path, nullptr);
    g_file = std::fopen(g_path, "ab");
  }
  if (!g_file) return false;
  std::time_t now = std::time(nullptr);
  const char* when = std::ctime(&now);
  // ctime ends its text with a line break, which is cut off here to let the colon follow; a null
  // result prints as nothing.
  int len = when ? static_cast<int>(std::strcspn(when, "\n")) : 0;
  mal_report_line("%s %.*s:\n", mal_progname(), len, when ? when : "");
  return true;
}

// May be called with no file open; clearing g_file lets the next report open it again.
void mal_report_close() {
  if (g_file) std::fclose(g_file);
  g_file = nullptr;
}

// Formats one piece of text and sends it to the file and the sinks. Text beyond 1022 characters is
// cut, and with no receiver the formatting is skipped.
void mal_report_line(const char* format, ...) {
  if (!g_file && !mal_g.sink1 && !mal_g.sink2) return;
  char line[1023];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  if (g_file) {
    std::fputs(line, g_file);
    // Flushed each time, so that the lines already written are out of the process's buffer if it
    // stops next.
    std::fflush(g_file);
  }
  // When both sinks are the same function, only the second call is made and the text does not
  // appear twice.
  if (mal_g.sink1 && mal_g.sink1 != mal_g.sink2) mal_g.sink1(line);
  if (mal_g.sink2) mal_g.sink2(line);
}

// Prints the whole report, with flags choosing the optional sections. It closes the report file at
// the end even if the caller had opened it.
void m_help(int flags, const char* tag, const char* event_format, ...) {
  char event[1024] = "";
  if (event_format) {
    va_list ap;
    va_start(ap, event_format);
    std::vsnprintf(event, sizeof event, event_format, ap);
    va_end(ap);
  }
  if (!tag) tag = "";
  // The result is not needed: without a file the report still goes to the sinks.
  mal_report_open();
  unsigned long now = al_vm_in_use();
  // Before the allocator has started there is no first size, so the present one is used and the
  // growth is 0. A process that has shrunk also shows 0 instead of a wrapped value.
  unsigned long first = mal_g.started ? mal_g.first_vm : now;
  unsigned long growth = now > first ? (now - first) / 1024 : 0;
  mal_report_line(
      "*** m_help called from '%s' with flags 0%3.3o, sbrk mem %7luK (curr VM %lu first VM %lu) \n",
      mal_progname(), static_cast<unsigned>(flags), growth, now, first);
  mal_report_line("*** m_help start: %-30s Event: %s\n", tag, event);
  mal_report_line("Native mallinfo \n");
  mal_report_line("  private use:         %7dK\n", static_cast<int>(al_vm_private() / 1024));
  if (flags & MH_TOTALS)
    mal_report_line("total %9lu current %9lu free %9lu VM %luK)\n", ul(mal_g.handed_peak),
                    ul(mal_g.handed), ul(mal_g.free_area_bytes), growth);
  if (flags & MH_AREAS) {
    mal_report_line("Global free blocks:\n");
    uintptr_t sum = 0;
    for (MemArea* a = mal_g.free_areas; a; a = a->next) {
      sum += a->size;
      mal_report_line("     (%p-%p:%lu3K) next (%p) sum %3luK\n", static_cast<void*>(a),
                      static_cast<void*>(reinterpret_cast<char*>(a) + a->size), kb(a->size),
                      static_cast<void*>(a->next), kb(sum));
    }
  }
  id_report(&mal_base0, flags, tag);
  id_report(&mal_base1, flags, tag);
  for (MemId* h : mal_g.hash)
    for (MemId* r = h; r; r = r->hash_next) id_report(r, flags, tag);
  // Either flag brings the map, which covers all ids together and therefore follows their separate
  // reports.
  if (flags & (MH_AREAS | MH_MAP)) address_map();
  mal_report_line("*** m_help end:   %-30s Event %s\n", tag, event);
  mal_report_line("\n");
  mal_report_line("\n");
  mal_report_close();
}

// Returns the earlier table so that a caller can put it back; null removes the reporter.
const MalReporter* mal_set_reporter(const MalReporter* reporter) {
  const MalReporter* old = g_reporter;
  g_reporter = reporter;
  return old;
}

// Delivers the message to the reporter, or to stderr when there is no fatal callback. It does not
// stop the process itself: mal_memory_error calls mal_stop afterwards.
void mal_fatal(const char* file, int line, const char* format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (g_reporter && g_reporter->fatal) {
    g_reporter->fatal(file, line, text);
  } else {
    std::fprintf(stderr, "%s: %s\n", mal_progname(), text);
    std::fflush(stderr);
  }
}

void mal_notice(const char* file, int line, const char* function, const char* text) {
  // Without a notice callback the text is dropped, unlike a fatal message.
  if (g_reporter && g_reporter->notice) g_reporter->notice(file, line, function, text);
}

const char* mal_progname() {
  // A missing reporter, a missing callback and a null answer all end as "UNKNOWN", so callers can
  // print the result unchecked.
  const char* name = g_reporter && g_reporter->progname ? g_reporter->progname() : nullptr;
  return name ? name : "UNKNOWN";
}

// Writes the message to the report file, then acts on two bits of flags: 2 adds a full report and
// 1 raises the fatal message and stops. With 3 the report comes first, since nothing runs after
// mal_stop; with 0 the function just returns.
void mal_memory_error(const char* tag, int flags, const char* format, ...) {
  char message[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(message, sizeof message, format, ap);
  va_end(ap);
  if (!tag) tag = "";
  mal_report_open();
  mal_report_line("%s ERROR:%s", tag, message);
  mal_report_close();
  // The file that took the report, which is the working directory's when
  // neither folder was usable.
  char where[sizeof g_path];
  // Copied before m_help runs, because opening its report rebuilds g_path.
  std::memcpy(where, g_path, sizeof where);
  // With the allocation trace on, "Memory error - see %s" and "Memory
  // error - %s" would go to the trace here.
  if (flags & 2) m_help(7, AL_TAG(3387), "called from m_help");
  if (flags & 1) {
    mal_fatal(__FILE__, __LINE__, "Memory error - more information is in file \"%s\"", where);
    mal_stop();
  }
}

// The runtime's exit hook (its emergency exit, which also closes the
// allocation trace), then the runtime's fatal stop: the pre-abort hook, the
// abort hook (the crash-dump writer) or a quiet abort.
void mal_stop() {
  // The hook may return, in which case the stop goes on with the next step.
  if (g_exit_hook) g_exit_hook();
  al_fatal_stop();
  al_platform_abort();  // an abort hook that returned
}

// An ordinary exit with status 1: exit handlers and static destructors run, and the hook of
// mal_stop is not called from here.
void mal_exit1() { std::exit(1); }

// Null removes the hook; the old one is returned so that it can be restored or chained.
MalStopHook mal_set_exit_hook(MalStopHook hook) {
  MalStopHook old = g_exit_hook;
  g_exit_hook = hook;
  return old;
}
