// Records of the reporter: log files with their lock file, numbering and
// rotation shared by every process of the environment, and the event of a
// record in event mode.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_errtext.h"
#include "al_lock.h"
#include "al_log.h"
#include "al_log_internal.h"
#include "al_logenv.h"

namespace {

// Event mode: the event of the record in progress, its texts in one block.
char g_event_area[40960];
// Bytes of g_event_area already taken, the NUL of each text included. The entries of
// g_event.params point into that area, so they hold only until the next event record sets this
// back to 0.
std::size_t g_event_used = 0;
LogEvent g_event;
// True from begin_event_record until log_end_record has handed the event over; event_param drops
// texts that come outside that span.
bool g_event_current = false;
void (*g_event_sink)(const LogEvent*) = nullptr;  // tests only
// The events module's hand-over, which it installs before main.
void (*g_event_delivery)(const LogEvent*) = nullptr;

// INFO is tested before WARNING, and flags with neither count as an error. The START and END lines
// both take their word from st.flags, so the two agree as long as the flags stay put during the
// record.
const char* kind_word(int flags) {
  return (flags & LOG_KW_INFO) ? "Information" : (flags & LOG_KW_WARNING) ? "Warning" : "Error";
}

// Failures of the log files go to standard error only.
void complain(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes past the reporter on purpose: a failure to open or lock a log file, reported as a
// message, would come back to the same file.
void complain(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
  std::fflush(stderr);
}

// The variable is read once per process, so a later change has no effect. Any non-empty value
// switches it on, "0" included.
bool smoke_test() {
  static int cached = -1;
  if (cached < 0) {
    const char* v = std::getenv("TOLM_SMOKETEST");
    cached = v && *v ? 1 : 0;
  }
  return cached == 1;
}

// A random pause of 0 to 99 ms between lock attempts, from a source seeded
// once with the process id.
int random_pause() {
  static std::uint32_t seed = 0;
  static bool seeded = false;
  if (!seeded) {
    seed = static_cast<std::uint32_t>(log_sys_pid());
    seeded = true;
  }
  // The unsigned arithmetic wraps at 32 bits, and the result is taken from the upper half because
  // the low bits of such a generator repeat quickly. Process id 1 gives 1103527590, shifted 16838,
  // so a pause of 38 ms. Seeding by process id keeps waiting processes from pausing in step.
  seed = seed * 1103515245u + 12345u;
  return static_cast<int>((seed >> 16) % 100);
}

// Locks (or unlocks) the whole file, retrying while another process holds
// it. 0, or -1 with the reason in TEXT.
int lock_whole(int fd, bool lock, char* text, std::size_t size) {
  // The default of 200 attempts with pauses of about 50 ms on average waits roughly ten seconds. A
  // negative setting waits without limit; 0 and 1 both mean a single attempt. Unlocking is tried
  // once.
  long retries = lock ? al_setting_int("log_lock_retry_count", 200) : 1;
  al_flock request{static_cast<short>(lock ? AL_F_WRLCK : AL_F_UNLCK), 0, 0, 0};
  for (long attempt = 1;; ++attempt) {
    text[0] = '\0';
    if (WinSetlk(fd, &request, AL_F_SETLK, text, size) == 0) return 0;
    int e = errno;
    // Error 13 is taken to mean that another process holds the lock, and is the one error worth
    // waiting for. When the attempts run out on it, nothing is printed here; the caller reports it
    // with the reason in TEXT.
    if (e == 13 && (retries < 0 || attempt < retries)) {
      log_sys_sleep_ms(random_pause());
      continue;
    }
    if (e != 13)
      complain("%s on fd %d (#try: %d), error: %s\n", lock ? "Lock" : "Unlock", fd,
               static_cast<int>(attempt), text);
    // Printing the complaint may have changed errno, so the lock's own error is put back for the
    // caller.
    errno = e;
    return -1;
  }
}

// Opens and locks one file of the log; -1 when either fails.
int open_locked(const char* path, bool lock_file, bool truncate) {
  int fd = lock_file ? log_sys_open_lock_file(path) : log_sys_open_log_file(path, false);
  if (fd < 0) {
    // Copied at once, because formatting and printing the complaint may overwrite errno.
    int e = errno;
    char text[512];
    if (lock_file)
      complain("Failed to open log lock file '%s'. The error is: %d (%s).\n", path, e,
               al_errno_text(e, text, sizeof text));
    else
      complain("Could not open logfile '%s'. The error is %d (%s).\n", path, e,
               al_errno_text(e, text, sizeof text));
    return -1;
  }
  char text[1024];
  if (lock_whole(fd, true, text, sizeof text) != 0) {
    complain("Failed to lock fd %d (%s). The error is: %s.\n", fd, path, text);
    al_close(fd);
    return -1;
  }
  // A file that starts a rotation is emptied only once it is held, so that
  // no record of another process is cut.
  if (truncate) log_sys_truncate(fd);
  return fd;
}

// Accepts -1, so log_end_record can pass both descriptors without knowing which were opened. The
// file is closed even when the unlock fails.
void unlock_close(int fd) {
  if (fd < 0) return;
  char text[1024];
  if (lock_whole(fd, false, text, sizeof text) != 0)
    complain("Failed to unlock fd %d. The error is: %s.\n", fd, text);
  al_close(fd);
}

void write_number(int fd, int number) {
  char text[16];
  int n = std::snprintf(text, sizeof text, "%03d\n", number);
  // The caller must hold the lock file. Reading has moved the position, hence the seek; the
  // truncation keeps digits of a longer old number from staying behind the new one.
  if (log_sys_seek_start(fd) == 0 && log_sys_truncate(fd) == 0)
    log_sys_write(fd, text, static_cast<std::size_t>(n));
}

// The current log file number from the lock file (held). With ADVANCE the
// next number, unless another process has moved it on already; *ADVANCED
// says whether this call moved it.
int file_number(int fd, int count, bool advance, bool* advanced) {
  LogState& st = log_state();
  *advanced = false;
  // Ordinary records use the number this process remembers and do not read the file. A rotation by
  // another process is therefore noticed only when this process finds its own log file full and
  // asks to advance.
  if (st.file_number > 0 && !advance) return st.file_number;
  if (log_sys_seek_start(fd) != 0) {
    int e = errno;
    char text[512];
    complain("Failed to seek to beginning of log lock file. The error is: %d (%s).\n", e,
             al_errno_text(e, text, sizeof text));
    // A number that is not positive makes the next call read the file again, and log_path answers
    // it with the unnumbered name.
    st.file_number = -1;
    return -1;
  }
  char buffer[101];
  int n = log_sys_read(fd, buffer, 100);
  buffer[n > 0 ? n : 0] = '\0';
  char* end = nullptr;
  long value = std::strtol(buffer, &end, 10);
  // An empty file, as on first use, or one without a usable number starts over at 1. The upper
  // bound keeps the value within an int.
  if (end == buffer || value <= 0 || value > 0x7FFFFFFF) {
    value = 1;
    write_number(fd, 1);
  }
  if (!advance) {
    // Folds a number left by a larger rotation count into 1 to COUNT: 7 with a count of 5 becomes
    // 2. The lock file itself is left as it is.
    value = (value - 1) % count + 1;
  } else if (value == st.file_number) {
    // Reached when the file still holds the number this process knows, so nobody has rotated
    // since. With a count of 5, 4 becomes 5 and 5 goes back to 1. If the number differs, another
    // process has rotated already, and its number is adopted below without advancing again.
    value = value % count + 1;
    write_number(fd, static_cast<int>(value));
    *advanced = true;
  }
  st.file_number = static_cast<int>(value);
  return st.file_number;
}

void log_path(char* path, std::size_t size, const char* dir, int number, int count) {
  // Without rotation NUMBER stays -1 and the plain name is used; with it, number 3 gives a name
  // ending in "-003.log".
  if (number <= 0 || number > count)
    std::snprintf(path, size, "%s/%s.log", dir, log_get_progname());
  else
    std::snprintf(path, size, "%s/%s-%03d.log", dir, log_get_progname(), number);
}

void record_line(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
void record_line(int fd, const char* format, ...) {
  char text[kLogTextMax + 1];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (n < 0) return;
  // vsnprintf returns the length the whole text would have needed, which for a cut text is more
  // than the buffer holds.
  if (n > kLogTextMax) n = kLogTextMax;
  log_record_text(fd, 1, text, n, true);
}

// The record's "Log message called from" line. The source file and the
// function come from the caller and may hold line ends: every further line
// starts with a tab, as the lines of a message do, so that none can pass
// for a record line of its own (a START or END line).
void called_from_line(int fd, int line, const char* file, const char* function) {
  LogState& st = log_state();
  char text[kLogTextMax + 1];
  int n = std::snprintf(text, sizeof text, "Log message called from %s: #%d keyword: %s\n",
                        file ? file : "", line, function ? function : "");
  if (n < 0) return;
  if (n > kLogTextMax) n = kLogTextMax;
  // The callback gets the text as formatted, without the tabs that are added for the file.
  if (st.record_text) st.record_text(text, n);
  if (!(st.flags & LOG_KW_LOG) || fd < 0) return;
  // Room for the worst case, in which every byte is a line end followed by a tab, plus the prefix
  // and the final newline.
  static char out[64 + 2 * kLogTextMax + 2];
  char prefix[64];
  std::size_t total = static_cast<std::size_t>(
      std::snprintf(out, sizeof out, "%s", log_record_prefix(st.flags, prefix)));
  std::size_t body = static_cast<std::size_t>(n);
  if (body > 0 && text[body - 1] == '\n') --body;
  for (std::size_t i = 0; i < body; ++i) {
    out[total++] = text[i];
    // A carriage return counts as a line end by itself, but not before a newline, so a CR LF pair
    // gets one tab, after the newline. "a\nb" is written as "a", then a tab and "b". Looking one
    // byte ahead is fine at the end too, since the terminating NUL is there.
    const bool line_end = text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n');
    if (line_end && i + 1 < body) out[total++] = '\t';
  }
  out[total++] = '\n';
  log_sys_write(fd, out, total);
}

// The extra information of the host, trailing newlines removed; empty when
// there is none or it is switched off.
void extra_info(char* buffer) {
  buffer[0] = '\0';
  LogState& st = log_state();
  if (!st.extra_info || al_setting_int("use_extra_logging", 1) == 0) return;
  // The callback is given no size, so BUFFER has to be 1024 bytes; the last one is then set to NUL
  // so that the length can be taken.
  st.extra_info(buffer);
  buffer[1023] = '\0';
  std::size_t n = std::strlen(buffer);
  while (n > 0 && buffer[n - 1] == '\n') buffer[--n] = '\0';
}

// The result brings its own leading blank and parentheses, so it can follow the error number
// directly and vanishes when there is no error.
const char* db_text_field(char* buffer, std::size_t size) {
  const char* t = al_db_errno() != 0 ? al_db_error_text() : "";
  if (t && *t)
    std::snprintf(buffer, size, " (%s)", t);
  else
    buffer[0] = '\0';
  return buffer;
}

// Takes the lock file first, then the log file, and leaves both locked in RECORD until
// log_end_record. That keeps the head, the message blocks and the END line of one record together
// when several processes write. If no log file could be opened, the head lines still reach the
// record_text callback.
void begin_file_record(LogRecord* record, const AlErrorKeeper& keep, int line, const char* file,
                       const char* function) {
  LogState& st = log_state();
  char dir[1024];
  int log_fd = -1, lock_fd = -1;
  if (!log_dir(dir)) {
    complain("Failed to get log directory. Check whether QOR and/or QOR_LOG has been set.\n");
  } else if (log_sys_make_dir(dir) != 0) {
    int e = errno;
    char text[512];
    complain("Failed to open/create log directory '%s'. The error is: %d (%s).\n", dir, e,
             al_errno_text(e, text, sizeof text));
  } else {
    long count = al_setting_int("log_rotation_count", 5);
    // Counts outside 1 to 999 fall back to 5; the file names have three digits for the number.
    if (count <= 0 || count >= 1000) count = 5;
    std::int64_t size_kb = al_setting_int("log_size", 2048);
    int number = -1;
    bool advanced = false;
    char path[1100];
    // Rotation needs at least two files and a size limit. Otherwise lock_fd stays -1, which also
    // keeps the loop below from running.
    if (count > 1 && size_kb > 0) {
      std::snprintf(path, sizeof path, "%s/%s.log.lock", dir, log_get_progname());
      lock_fd = open_locked(path, true, false);
      // Without the lock file the last known number serves, and nothing
      // rotates.
      number = lock_fd >= 0 ? file_number(lock_fd, static_cast<int>(count), false, &advanced)
                            : st.file_number;
    }
    log_path(path, sizeof path, dir, number, static_cast<int>(count));
    log_fd = open_locked(path, false, false);
    // Usually one turn is enough, since a file this process advances to is emptied. More are
    // needed when another process rotated first: knowing 2 while the lock file says 4, the first
    // turn adopts 4 as it is, and if 4 is full too, the second moves on to 5 and empties it.
    for (long turn = 0; lock_fd >= 0 && log_fd >= 0 && turn < count; ++turn) {
      std::int64_t end = log_sys_end_position(log_fd);
      if (end < size_kb * 1024) break;
      int next = file_number(lock_fd, static_cast<int>(count), true, &advanced);
      if (next < 0) break;
      log_path(path, sizeof path, dir, next, static_cast<int>(count));
      // The next file is opened before the current one is released, so if that fails the record
      // still goes to the full file.
      int fd = open_locked(path, false, advanced);
      if (fd < 0) break;
      unlock_close(log_fd);
      log_fd = fd;
    }
  }
  record->log_fd = log_fd;
  record->lock_fd = lock_fd;

  // The head of the record.
  char user[256], errtext[512], systext[512], dbtext[600], extra[1024];
  const AlUserEnv* env = al_user_env();
  const char* user_name = log_user_name();
  record_line(log_fd, "******* S T A R T of %s message *******\n", kind_word(st.flags));
  called_from_line(log_fd, line, file, function);
  record_line(log_fd, "Pid %d OSUser %s Pset %s\n", log_sys_pid(),
              log_sys_os_user(user, sizeof user), log_get_user_host());
  record_line(log_fd, "user_type %c language %c user_name %s locale %s/%s package_comb %s\n",
              env->user_type, env->language, user_name ? user_name : "", env->locale,
              env->data_locale, env->package_comb);
  extra_info(extra);
  if (extra[0]) log_record_text(log_fd, 1, extra, static_cast<int>(std::strlen(extra)), true);
  // The error numbers come from the keeper set up on entry to log_begin_record; opening, locking
  // and rotating the files may have changed the live values by now.
  int e = keep.saved_errno();
  db_text_field(dbtext, sizeof dbtext);
  if (e == 0)
    record_line(log_fd, "Errno %d bdb_errno %d%s\n", e, al_db_errno(), dbtext);
  else
    record_line(log_fd, "Errno %d (%s) bdb_errno %d%s\n", e,
                al_errno_text(e, errtext, sizeof errtext), al_db_errno(), dbtext);
  unsigned long last = keep.saved_last_error();
  record_line(log_fd, "Windows error %lu (%s)\n", last,
              al_syserr_text(last, systext, sizeof systext));
}

void event_param(const char* text) {
  if (!g_event_current || g_event.count >= kLogEventParams) return;
  std::size_t room = sizeof g_event_area - g_event_used;
  // Without this test, room - 1 would wrap round to a huge size. A text longer than the remaining
  // room is cut to fit, and texts after that are dropped.
  if (room == 0) return;
  char* slot = g_event_area + g_event_used;
  std::size_t n = strnlen(text, room - 1);
  std::memcpy(slot, text, n);
  slot[n] = '\0';
  g_event_used += n + 1;
  g_event.params[g_event.count++] = slot;
}

void begin_event_record(const AlErrorKeeper& keep, int line, const char* file,
                        const char* function) {
  g_event = LogEvent{};
  g_event_used = 0;
  g_event_current = true;
  g_event.program = log_get_progname();
  g_event.file = file;
  g_event.line = line;
  g_event.function = function;

  char systext[512], last_text[520], errtext[512], errno_field[520], dbtext[600], extra[1024];
  unsigned long last = keep.saved_last_error();
  std::snprintf(last_text, sizeof last_text, " (%s)", al_syserr_text(last, systext, 512));
  int e = keep.saved_errno();
  std::snprintf(errno_field, sizeof errno_field, " (%s)",
                al_errno_text(e, errtext, sizeof errtext));
  db_text_field(dbtext, sizeof dbtext);
  extra_info(extra);
  const AlUserEnv* env = al_user_env();
  const char* user_name = log_user_name();
  const char* root = al_env_root();
  static char head[8192];
  std::snprintf(
      head, sizeof head,
      "%s\t: %s (%s)\n%s\t: %s file %s # %d\n%s\t: %s\n%s\t: %s type:%c language:%c "
      "locale:%s/%s package_comb:%s\n%s\t: %d\n%s\t: %s\n%s\t: %lu%s\n%s\t: %d%s\n%s\t: "
      "%d%s\n%s\t: %s\n%s\t:",
      "Env", al_env_name(), root ? root : "", "Program", log_get_progname(), file ? file : "", line,
      "Keyword", function ? function : "", "User", user_name ? user_name : "", env->user_type,
      env->language, env->locale, env->data_locale, env->package_comb, "Process", log_sys_pid(),
      "Proc.Set", log_get_user_host(), "Lasterror", last, last_text, "Errno", e, errno_field,
      "Bdberrno", al_db_errno(), dbtext, "ExtraInfo", extra[0] ? extra : "N/A", "Message");
  // The whole head is one parameter, the first of the event. It ends with the label "Message" and
  // a colon, so the texts that log_block_vprintf adds next read as its value.
  event_param(head);
}

}  // namespace

void log_record_text(int fd, int kind, const char* text, int length, bool prefixed) {
  LogState& st = log_state();
  // KIND selects the receivers: 0 the file, 1 the file and the record_text callback, 2 the
  // callback alone. The callback gets the text even when no log file is open.
  if ((kind == 1 || kind == 2) && st.record_text) st.record_text(text, length);
  if ((kind != 0 && kind != 1) || !(st.flags & LOG_KW_LOG) || fd < 0) return;
  // Line by line; the text's own final newline ends its last line.
  std::size_t n = static_cast<std::size_t>(length);
  if (n > 0 && text[n - 1] == '\n') --n;
  static char out[64 + kLogTextMax + 2];
  char prefix[64];
  if (prefixed) log_record_prefix(st.flags, prefix);
  std::size_t pos = 0;
  for (;;) {
    const char* nl = static_cast<const char*>(std::memchr(text + pos, '\n', n - pos));
    std::size_t end = nl ? static_cast<std::size_t>(nl - text) : n;
    std::size_t used = 0;
    // Empty lines get no prefix. The END text shows it: of its two final newlines one is dropped
    // above, the other leaves an empty last line, and so a bare blank line separates the records.
    if (end > pos && prefixed) {
      used = std::strlen(prefix);
      std::memcpy(out, prefix, used);
    }
    std::size_t part = end - pos;
    // Each line is cut by itself, which keeps prefix, text and newline within the buffer.
    if (part > kLogTextMax) part = kLogTextMax;
    std::memcpy(out + used, text + pos, part);
    used += part;
    out[used++] = '\n';
    log_sys_write(fd, out, used);
    if (end >= n) break;
    pos = end + 1;
  }
}

void log_event_add_text(const char* text) { event_param(text); }

// A sink takes the place of the installed delivery in log_end_record; null brings the delivery
// back.
void log_seam_set_event_sink(void (*sink)(const LogEvent*)) { g_event_sink = sink; }
void log_set_event_delivery(void (*deliver)(const LogEvent*)) { g_event_delivery = deliver; }

// BUFFER must hold 1024 bytes. QOR_LOG wins over everything and is used as it stands; embedded
// mode without QOR uses the temporary directory; otherwise it is "log" below the environment root.
// Null means that no directory is known.
char* log_dir(char* buffer) {
  AlErrorKeeper keep;
  const char* v = std::getenv("QOR_LOG");
  if (v && *v) {
    std::snprintf(buffer, 1024, "%s", v);
    return buffer;
  }
  const char* q = std::getenv("QOR");
  if (al_embedded_mode() && (!q || !*q))
    return log_sys_windows_temp(buffer, 1024) ? buffer : nullptr;
  const char* root = al_env_root();
  if (!root) return nullptr;
  std::snprintf(buffer, 1024, "%s/log", root);
  return buffer;
}

// A record is begun here, filled by log_block_vprintf and closed by log_end_record. Its flags live
// in the shared log state rather than in the returned value, so one record must be ended before
// the next begins.
LogRecord log_begin_record(int keyword, int line, const char* file, const char* function) {
  AlErrorKeeper keep;
  LogRecord record{-1, -1};
  LogState& st = log_state();
  // The returned descriptors are both -1, which the later calls accept as "no file".
  if (st.suppress == 1) return record;
  LogBusyScope busy;
  // This replaces the mask in the shared state, so it stays in force after this record.
  if (smoke_test()) st.mask = LOG_KW_STDERR;
  st.raw_flags = keyword;
  st.flags = log_effective_flags(keyword, st.mask);
  if (st.record_start) {
    char prefix[64];
    st.record_start(log_record_prefix(st.flags, prefix));
  }
  if (st.flags & LOG_KW_LOG) {
    if (st.file_mode)
      begin_file_record(&record, keep, line, file, function);
    else
      begin_event_record(keep, line, file, function);
  }
  return record;
}

void log_block_vprintf(LogRecord record, const char* format, va_list args) {
  AlErrorKeeper keep;
  LogState& st = log_state();
  if (st.suppress == 1) return;
  LogBusyScope busy;
  char text[kLogTextMax + 1];
  int length = log_format_text(text, format, args);
  if (!st.file_mode) {
    // In event mode each block becomes one more text parameter, and this function writes nothing
    // to standard error or output.
    event_param(text);
  } else {
    if (st.flags & (LOG_KW_STDERR | LOG_KW_STDOUT)) {
      char line[kLogTextMax + 2];
      std::memcpy(line, text, static_cast<std::size_t>(length));
      // The newline and the NUL are the two extra bytes of the buffer; this relies on
      // log_format_text returning at most kLogTextMax.
      line[length] = '\n';
      line[length + 1] = '\0';
      if (st.flags & LOG_KW_STDERR) log_write_stderr(line, static_cast<std::size_t>(length) + 1);
      if (st.flags & LOG_KW_STDOUT) {
        std::fwrite(line, 1, static_cast<std::size_t>(length) + 1, stdout);
        std::fflush(stdout);
      }
    }
    // Kind 0, because the callback is served once for both modes at the end of this function; kind
    // 1 would give it the text twice.
    if (st.flags & LOG_KW_LOG) log_record_text(record.log_fd, 0, text, length, true);
  }
  if (st.record_text) st.record_text(text, length);
}

void log_block_printf(LogRecord record, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  log_block_vprintf(record, format, ap);
  va_end(ap);
}

// Must be called once for each begun record, and with the same st.file_mode as at its start, since
// the mode decides whether an event is delivered or the files are released.
void log_end_record(LogRecord record) {
  AlErrorKeeper keep;
  LogState& st = log_state();
  LogBusyScope busy;
  if (!st.file_mode) {
    if (g_event_current) {
      // Levels are 1 for information, 2 for a warning and 3 for anything else; WARNING is tested
      // first.
      g_event.level = (st.flags & LOG_KW_WARNING) ? 2 : (st.flags & LOG_KW_INFO) ? 1 : 3;
      if (g_event_sink)
        g_event_sink(&g_event);
      else if (g_event_delivery)
        g_event_delivery(&g_event);
      g_event_current = false;
    }
  } else {
    if (st.suppress != 1 && (st.flags & LOG_KW_LOG) && record.log_fd >= 0) {
      char text[80];
      int n = std::snprintf(text, sizeof text, "******* E N D of %s message *******\n\n",
                            kind_word(st.flags));
      log_record_text(record.log_fd, 0, text, n, true);
    }
    // The files are released even when the reporter fell silent meanwhile:
    // a lock left held would stop every other process of the environment.
    unlock_close(record.log_fd);
    // Released last, in the reverse order of opening, so the rotation number stays guarded until
    // the log file is free.
    unlock_close(record.lock_fd);
  }
  if (st.record_end) st.record_end();
  // Between records the flags equal the mask, so no keyword of the finished record carries over.
  st.flags = st.mask;
}
