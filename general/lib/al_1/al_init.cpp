// Library start, the program's identity, the runtime modes, the time
// and the signal texts (the emergency exit is in al_emergency.cpp): the parts that are the same on
// every system. The platform's own steps are in al_init_win32.cpp and
// al_init_posix.cpp.
#include "al_init.h"
#include "al_amt.h"
#include "al_shm.h"
#include "al_tz.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <direct.h>
#include <winsock2.h>
#define getcwd _getcwd
#else
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "al_abort_quiet.h"
#include "al_envpath.h"
#include "al_errtext.h"
#include "al_init_int.h"
#include "al_log.h"
#include "al_log_internal.h"
#include "al_logsys.h"
#include "al_resource.h"
#include "al_system.h"
#include "al_textinf.h"

namespace {

// Start-up turns the program text into a name, a path and an identity held in static buffers, and
// the getters return pointers into them. al_init does its work once; an identity asked for before
// that is built from user, host and process number. Time calls go through one checked clock read
// that stops the program on failure, and a caught signal is logged before the program is stopped.
// The floating-point state at the end is shared between the program and the signal texts.
char g_program_text[AL_PROGRAM_MAX];
char g_program_name[AL_PROGRAM_MAX];
char g_program_path[AL_PROGRAM_MAX];
char g_identity[AL_IDENTITY_MAX];
bool g_started = false;
int g_start_result = 0;

AlCanonicalLookup g_canonical_lookup = nullptr;
int64_t (*g_clock)() = nullptr;

// The address-family mode of the name lookups (socket_ipv6_mode; both
// families until the resources say otherwise).
int family_mode() {
  // Without the resource or its value the mode is 1, which al_canonical_host maps to both address
  // families.
  const Resource* row = res_find("socket_ipv6_mode", 0, nullptr, 0);
  return row && row->value ? *static_cast<const int32_t*>(row->value) : 1;
}

// An identity written in the program text wins; otherwise it is put together from the system's
// user, host and process number. The user "unknown" is treated as no user, so the result is
// "host:pid" without an "@".
void build_identity(const char* program_text) {
  if (program_text && al_identity_override(program_text, g_identity, sizeof g_identity)) return;
  char user[256], host[1026];
  const char* u = log_sys_os_user(user, sizeof user);
  if (std::strcmp(u, "unknown") == 0) u = "";
  const char* h = al_sys_host_name(host, sizeof host);
  char canonical[1026];
  // The canonical name is looked up only in embedded mode, and the plain host name stays in place
  // when the lookup fails.
  if (al_embedded_mode() && al_canonical_host(h, family_mode(), canonical, sizeof canonical))
    h = canonical;
  al_identity_format(u, h, log_sys_pid(), g_identity, sizeof g_identity);
}

int64_t now_or_stop() {
  int64_t t = g_clock ? g_clock() : al_sys_time();
  // -1 is the failure mark, also for a clock set through the seam, so such a clock must not return
  // it as a time.
  if (t == -1) {
    log_mesg(__FILE__, __LINE__, "al_getdate", 0, "Fatal error getting current time (error %d)",
             errno);
    al_fatal_stop();
    al_platform_abort();  // an abort function that returned
  }
  return t;
}

std::tm broken_down(bool utc) {
  std::tm out{};
  // Local dates follow the chooser: the user's zone or the platform's time.
  int64_t now = now_or_stop();
  if (!(utc ? al_gmtime(now, &out) : al_localtime(now, &out))) std::memset(&out, 0, sizeof out);
  // Callers get months counted from 1, so the result must not go to mktime or strftime unchanged.
  // After a failed conversion all fields are 0 except the month, which is 1.
  out.tm_mon += 1;
  return out;
}

}  // namespace

// ---- Program text -----------------------------------------------------------

void al_program_name_of(const char* text, char* out, std::size_t size) {
  if (size == 0) return;
  const char* base = text ? text : "";
  // Drops a prefix up to the first "!", then the directories, then everything from the first dot:
  // "box!/opt/run.old.exe" gives "run". Both slash kinds separate directories on every system.
  if (const char* bang = std::strchr(base, '!')) base = bang + 1;
  for (const char* p = base; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  std::size_t n = std::strcspn(base, ".");
  if (n > AL_PROGRAM_MAX - 1) n = AL_PROGRAM_MAX - 1;
  if (n > size - 1) n = size - 1;
  std::memcpy(out, base, n);
  out[n] = '\0';
}

void al_program_path_of(const char* text, char* out, std::size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  // The search starts at the third character so that a drive colon passes: "C:\app\run.exe" is
  // kept, while "joe@box:7" leaves the path empty. Texts of one or two characters leave it empty
  // as well.
  if (!text || std::strlen(text) <= 2 || std::strpbrk(text + 2, "@:")) return;
  std::snprintf(out, size, "%s", text);
}

// Takes the text between the first "<" and the next ">", but only if it contains "@" or ":".
// "run<joe@box:7>" gives "joe@box:7", while "run<test>" is refused and leaves the output
// untouched. A text too long for the output is cut.
bool al_identity_override(const char* text, char* out, std::size_t size) {
  const char* open = text ? std::strchr(text, '<') : nullptr;
  const char* close = open ? std::strchr(open + 1, '>') : nullptr;
  if (!close || size == 0) return false;
  std::size_t n = static_cast<std::size_t>(close - open - 1);
  const char* inner = open + 1;
  if (!std::memchr(inner, '@', n) && !std::memchr(inner, ':', n)) return false;
  if (n > size - 1) n = size - 1;
  std::memcpy(out, inner, n);
  out[n] = '\0';
  return true;
}

// User "joe", host "box" and process 7 give "joe@box:7"; without a user it is "box:7", and a
// missing host becomes "unknown_host".
void al_identity_format(const char* user, const char* host, int pid, char* out, std::size_t size) {
  const char* u = user ? user : "";
  std::snprintf(out, size, "%s%s%s:%d", u, *u ? "@" : "", host && *host ? host : "unknown_host",
                pid);
}

bool al_canonical_host(const char* host, int family_mode, char* out, std::size_t size) {
  if (!host || !*host || size == 0) return false;
  // 0 asks for IPv4 only, -1 for IPv6 only, and other values for both.
  int family = family_mode == 0 ? AF_INET : family_mode == -1 ? AF_INET6 : AF_UNSPEC;
  AlCanonicalLookup lookup = g_canonical_lookup ? g_canonical_lookup : al_sys_canonical_lookup;
  // A lookup that reports success but leaves an empty name counts as failed.
  return lookup(host, family, out, size) && out[0];
}

void al_seam_set_canonical_lookup(AlCanonicalLookup lookup) { g_canonical_lookup = lookup; }

// ---- Start ---------------------------------------------------------------------

int al_init(const char* program_text, int flags) {
  if (g_started) return g_start_result;
  // Set before the work begins, so a call made during the start returns at once instead of
  // starting again. Later calls get the first result, and their program text is ignored.
  g_started = true;
  AlErrorKeeper keep;
  al_sys_start(flags);
  // When CORE is set, its number becomes the start result and no crash handling is installed; a
  // text that is no number gives 0.
  if (const char* core = std::getenv("CORE"))
    g_start_result = static_cast<int>(std::strtol(core, nullptr, 10));
  else
    g_start_result = al_sys_install_crash_handling();
  if (program_text) {
    std::snprintf(g_program_text, sizeof g_program_text, "%s", program_text);
    // The identity comes before the cut at "+", so it can stand behind the plus: "run+<joe@box:7>"
    // gives that identity and the name "run".
    build_identity(g_program_text);
    if (char* plus = std::strchr(g_program_text, '+')) *plus = '\0';
    al_program_name_of(g_program_text, g_program_name, sizeof g_program_name);
    al_program_path_of(g_program_text, g_program_path, sizeof g_program_path);
  }
  return g_start_result;
}

int al_init_program(const char* program_text) { return al_init(program_text, 1); }

const char* al_program_name() { return g_program_name; }
const char* al_program_path() { return g_program_path; }
void al_set_program_path(const char* path) {
  std::snprintf(g_program_path, sizeof g_program_path, "%s", path ? path : "");
}

// Built on first use when the start has not set it, then kept. The pointer stays valid, but a
// later al_init with a program text rewrites the buffer behind it.
const char* al_identity() {
  if (!g_identity[0]) {
    AlErrorKeeper keep;
    build_identity(nullptr);
  }
  return g_identity;
}

// ---- Language texts ------------------------------------------------------------

int al_set_text_language(int language) {
  // Kept apart from the number because language 0 is also the initial value; without it a first
  // request for 0 would load nothing.
  static bool known = false;
  static int current = 0;
  if (known && language == current) return 0;
  altext_init();
  int result = altext_load(language);
  known = true;
  current = language;
  return result;
}

// ---- Time ------------------------------------------------------------------------------

int64_t al_time() { return now_or_stop(); }

// The environment's shared time: the timer record of shared memory while a
// timer process keeps it (its process id set), looked up once; else ours.
int64_t al_time_shared() {
  // The record pointer is fetched on the first call only, but its process id is tested on each
  // call, so the time source can change while the program runs.
  static const ShmTimerRecord* record = shm_not_linked() ? nullptr : shm_timer_record();
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  if (record && record->pid != 0)
    return static_cast<int64_t>(static_cast<uint64_t>(record->time_high) << 32 | record->time_low);
  return al_time();
}

// Local time is the platform's local time; the user's own zone takes its
// place once the zone files are read.
std::tm al_getdate() { return broken_down(false); }
std::tm al_getdate_utc() { return broken_down(true); }

void al_seam_set_clock(int64_t (*clock)()) { g_clock = clock; }

// ---- Sleeps ------------------------------------------------------------------------------

void al_sleep_ms(long milliseconds) {
  // Widened before the multiplication: where long has 32 bits, anything above 2147483 ms would
  // overflow. Zero and negative times return at once.
  if (milliseconds > 0) al_sys_sleep_us(static_cast<long long>(milliseconds) * 1000);
}

void al_sleep_us(long long microseconds) {
  if (microseconds > 0) al_sys_sleep_us(microseconds);
}

// ---- Signals ----------------------------------------------------------------------------------

namespace {
void core_dumped_handler(int signal) { core_dumped(signal); }
}  // namespace

void al_catch_signal(int signal) { std::signal(signal, core_dumped_handler); }

void core_dumped(int signal) {
  // Back to the default action first, so the same signal raised again during the report ends the
  // program instead of re-entering this function.
  std::signal(signal, SIG_DFL);
  do_emergency();
  char cwd[1024];
  if (!getcwd(cwd, sizeof cwd)) std::snprintf(cwd, sizeof cwd, "unknown");
  log_mesg(__FILE__, __LINE__, "CORE DUMPED", 0, "core_dumped() signal %d cwd: '%s'", signal, cwd);
  al_fatal_stop();
  al_platform_abort();  // an abort function that returned
}

namespace {

struct CodeName {
  // Unsigned because the exception codes from 0xC000008D up do not fit a signed 32-bit value.
  unsigned long code;
  const char* name;
};

const CodeName kSignalNames[] = {
    {SIGINT, "SIGINT"},   {SIGILL, "SIGILL"},   {SIGFPE, "SIGFPE"},
    {SIGSEGV, "SIGSEGV"}, {SIGTERM, "SIGTERM"}, {SIGABRT, "SIGABRT"},
};

const CodeName kFpeNames[] = {
    {AL_FPE_INVALID, "_FPE_INVALID"},
    {AL_FPE_DENORMAL, "_FPE_DENORMAL"},
    {AL_FPE_ZERODIVIDE, "_FPE_ZERODIVIDE"},
    {AL_FPE_OVERFLOW, "_FPE_OVERFLOW"},
    {AL_FPE_UNDERFLOW, "_FPE_UNDERFLOW"},
    {AL_FPE_INEXACT, "_FPE_INEXACT"},
    {AL_FPE_UNEMULATED, "_FPE_UNEMULATED"},
    {AL_FPE_SQRTNEG, "_FPE_SQRTNEG"},
    {AL_FPE_STACKOVERFLOW, "_FPE_STACKOVERFLOW"},
    {AL_FPE_STACKUNDERFLOW, "_FPE_STACKUNDERFLOW"},
};

// Exception codes of the explicitly generated SIGFPE.
const CodeName kExceptionNames[] = {
    {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND"}, {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT"},   {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091, "EXCEPTION_FLT_OVERFLOW"},         {0xC0000092, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093, "EXCEPTION_FLT_UNDERFLOW"},        {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "EXCEPTION_INT_OVERFLOW"},         {0xC00002B4, "STATUS_FLOAT_MULTIPLE_FAULTS"},
    {0xC00002B5, "STATUS_FLOAT_MULTIPLE_TRAPS"},
};

// The array size is deduced from the table, so a row can be added without changing a count. NULL
// lets the caller fall back to another text.
template <std::size_t N>
const char* find_name(const CodeName (&table)[N], unsigned long code) {
  for (const CodeName& row : table)
    if (row.code == code) return row.name;
  return nullptr;
}

AlFpeHandler g_fpe_handler = nullptr;
std::jmp_buf g_fpe_jump;
unsigned long g_fpe_code = 0;
// The recovery needs to know whether the program asked for the buffer:
// jumping to one never armed would go anywhere.
bool g_fpe_jump_armed = false;

}  // namespace

// Names what the tables know and prints the rest as numbers: SIGSEGV with code 0 gives "Signal
// SIGSEGV raised, code 0". The text is in a static buffer, so the next call overwrites it.
const char* al_signal_text(int signal, int code) {
  static char text[128];
  char signal_number[16], code_number[16];
  const char* signal_name = find_name(kSignalNames, static_cast<unsigned long>(signal));
  if (!signal_name) {
    std::snprintf(signal_number, sizeof signal_number, "%d", signal);
    signal_name = signal_number;
  }
  const char* code_name = nullptr;
  if (signal == SIGFPE) {
    // An explicitly generated SIGFPE carries no cause in its code, so the cause is taken from the
    // stored exception code, which must be set before this call. With 0xC0000094 stored, the text
    // ends in EXCEPTION_INT_DIVIDE_BY_ZERO.
    if (code == AL_FPE_EXPLICITGEN) {
      code_name = find_name(kExceptionNames, g_fpe_code);
      if (!code_name) code_name = "_FPE_EXPLICITGEN";
    } else {
      code_name = find_name(kFpeNames, static_cast<unsigned long>(code));
    }
  }
  if (!code_name) {
    std::snprintf(code_number, sizeof code_number, "%d", code);
    code_name = code_number;
  }
  std::snprintf(text, sizeof text, "Signal %s raised, code %s", signal_name, code_name);
  return text;
}

// ---- Floating-point exception state ---------------------------------------------------------

AlFpeHandler al_set_fpe_handler(AlFpeHandler handler) {
  // The old handler is returned so that a caller can put it back afterwards.
  AlFpeHandler previous = g_fpe_handler;
  g_fpe_handler = handler;
  return previous;
}
void al_clear_fpe_handler() { g_fpe_handler = nullptr; }
unsigned long al_fpe_code() { return g_fpe_code; }
unsigned long al_set_fpe_code(unsigned long code) {
  unsigned long previous = g_fpe_code;
  g_fpe_code = code;
  return previous;
}
void al_clear_fpe_code() { g_fpe_code = 0; }

// Asking for the buffer is what arms it, so the caller must fill it with setjmp straight away and
// stay in that function while a jump is possible.
std::jmp_buf* al_fpe_jump_buffer() {
  g_fpe_jump_armed = true;
  return &g_fpe_jump;
}
bool al_fpe_jump_is_armed() { return g_fpe_jump_armed; }
AlFpeHandler al_fpe_program_handler() { return g_fpe_handler; }

// The reporter's records name the process by its identity; the library
// start installs it there before main, and the runtime's link keeps this
// file in every program (al_keep_identity).
namespace {
// The comma expression turns the call into an initialiser that runs during static initialisation.
// It passes the function, not a text, so the identity can be built later, when it is first needed.
[[maybe_unused]] const bool g_identity_installed = (log_set_identity(al_identity), true);
}  // namespace
extern "C" void al_keep_identity() {}
