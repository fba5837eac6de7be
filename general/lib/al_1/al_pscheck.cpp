// The installation info file, the Development Tools version and its
// compatibility flags, the local-time callback and the porting identity.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_envpath.h"
#include "al_log.h"
#include "al_number.h"
#include "al_porting.h"
#include "al_stream.h"
#include "al_stream_int.h"

namespace {

// Decides which generation of the Development Tools the process runs with and answers the
// questions that depend on it. The first flag query takes the version from the package combination
// or the exploded tools object, and determine_DT_version turns that text, or else the info file's
// TolmVersion, into flags held in g_ps. legacy_tools_compat condenses them into one answer, which
// the deciding local-time callback then fixes as 1 or -1. The package combination must be set
// before the tools directory is looked up, since that lookup ends the process without it. The
// event configuration path and the identity strings are independent lookups.
constexpr size_t kLineLimit = 1024;

// ---- the info file ------------------------------------------------------------------

// The value of KEY on LINE, or null.
const char* match_key(const char* line, const char* key) {
  while (*line == ' ' || *line == '\t') ++line;
  size_t n = std::strlen(key);
  // A line shorter than KEY differs at its NUL, so the loop does not read past the end of the
  // line.
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) !=
        std::tolower(static_cast<unsigned char>(key[i])))
      return nullptr;
  line += n;
  while (*line == ' ' || *line == '\t') ++line;
  // This also rejects a longer key that merely begins with KEY: "TolmVersionX = 2" stops at the
  // "X".
  if (*line != '=') return nullptr;
  ++line;
  while (*line == ' ' || *line == '\t') ++line;
  return line;
}

STREAM* open_info(const char* root) {
  if (root && *root) {
    char path[1024];
    std::snprintf(path, sizeof path, "%s/lib/install/%s", root, "TolmERPServer.info");
    return sopen(path, "rt", 0);
  }
  return open_qor_file_mode("lib/install/%s", "rt", 0, "TolmERPServer.info");
}

// Reads the lines of S, calling FN(line) until it answers true.
template <class Fn>
bool each_line(STREAM* s, const char* name, Fn fn) {
  char line[kLineLimit + 2];
  int number = 0;
  for (;;) {
    size_t n = 0;
    int c = 0;
    bool overlong = false;
    // An overlong line is still consumed up to its newline, so the next round starts on a new line
    // instead of taking the remainder for one.
    while ((c = sgetc(s)) != -1 && c != '\n') {
      if (n < kLineLimit)
        line[n++] = static_cast<char>(c);
      else
        overlong = true;
    }
    // Only an end of file with nothing collected stops here; a last line without a newline still
    // reaches FN, and the check at the bottom ends the loop after it.
    if (c == -1 && n == 0 && !overlong) return false;
    ++number;
    while (n > 0 && line[n - 1] == '\r') --n;
    line[n] = '\0';
    if (overlong) {
      log_mesg(__FILE__, __LINE__, "ps_info", LOG_KW_WARNING,
               "Line %d of %s is longer than %d characters and is skipped", number, name,
               static_cast<int>(kLineLimit));
    } else if (fn(line, number)) {
      return true;
    }
    if (c == -1) return false;
  }
}

// READ is set even when no file could be opened, so a missing file is not looked for again until
// ps_forget_info.
struct InfoCache {
  bool read = false;
  int version = -1;
};
InfoCache g_info;

// ---- the compatibility state ----------------------------------------------------------

struct Compat {
  bool f71 = false, f73 = false, f76 = false, current = false;
  // Set after an invalid outcome too, so a failed determination is not repeated by each flag
  // query.
  bool determined = false;
  bool valid = false;
  char version[64] = "";
  bool version_kept = false;
  int legacy = -1;  // -1 until decided
  char pacc[16] = "";
  // Tells a null combination from an empty one; PACC is empty in both cases.
  bool has_pacc = false;
  bool (*in_legacy)() = nullptr;
  void (*switch_to_legacy)() = nullptr;
};
Compat g_ps;

int answer_always() { return 1; }
int answer_never() { return -1; }
int answer_undecided() { return 0; }
int answer_deciding();
PsLocaltimeFn g_localtime = answer_undecided;

// Takes the legacy answer and installs the matching constant callback in its own place, so later
// questions cost no decision. Legacy 0 gives -1 and leaves answer_never installed.
int answer_deciding() {
  int answer = legacy_tools_compat() ? 1 : -1;
  ps_set_localtime_callback(answer == 1 ? answer_always : answer_never);
  return answer;
}

void report(const char* format, const char* a, const char* b = nullptr) {
  log_mesg(__FILE__, __LINE__, "_determine_DT_version", 0, format, a, b);
}

// The two codes of the oldest tools generation: the first has the current
// tools of its time, the second none of the flags.
constexpr const char* kOldestCurrent = "ttc";
constexpr const char* kOldestBase = "ttb";

}  // namespace

// The first line with the key wins, even when its value is empty: "Environment =" gives true and
// "". Each call opens and searches the file again.
bool ps_info_value(const char* key, const char* root, char* out, size_t size) {
  if (size) out[0] = '\0';
  if (!key || !out || !size) return false;
  STREAM* s = open_info(root);
  if (!s) return false;
  bool found = each_line(s, "TolmERPServer.info", [&](const char* line, int) {
    const char* value = match_key(line, key);
    if (!value) return false;
    std::snprintf(out, size, "%s", value);
    return true;
  });
  sclose(s);
  return found;
}

// Both keys are looked up before the results are combined, so one missing key does not keep the
// other from being filled in. A value without leading digits, such as "yes", makes IS64 0.
bool ps_read_info(const char* root, char* environment, size_t size, int* is64) {
  char bits[32];
  bool env = ps_info_value("Environment", root, environment, size);
  bool b64 = ps_info_value("InstallableUnitIs64Bit", root, bits, sizeof bits);
  if (is64) *is64 = b64 && std::strtol(bits, nullptr, 10) != 0;
  return env && b64;
}

int ps_product_version() {
  if (g_info.read) return g_info.version;
  g_info.read = true;
  STREAM* s = open_qor_file_mode("lib/install/%s", "rt", 0, "TolmERPServer.info");
  if (!s) s = open_qor_file_mode("../%s", "rt", 0, "TolmERPServer.info");
  if (!s) return g_info.version = -1;
  g_info.version = 0;
  each_line(s, "TolmERPServer.info", [&](const char* line, int) {
    const char* value = match_key(line, "TolmVersion");
    if (!value) return false;
    char* end = nullptr;
    long v = std::strtol(value, &end, 10);
    // Only a blank or the end may follow the digits: "3 " gives 3, while "3a", "-1" and "1000" all
    // give 0.
    bool number = end != value && (*end == '\0' || *end == ' ' || *end == '\t');
    g_info.version = number && v >= 0 && v < 1000 ? static_cast<int>(v) : 0;
    return true;
  });
  sclose(s);
  return g_info.version;
}

void ps_forget_info() { g_info = InfoCache{}; }

void ps_set_package_combination(const char* pacc) {
  g_ps.has_pacc = pacc != nullptr;
  std::snprintf(g_ps.pacc, sizeof g_ps.pacc, "%s", pacc ? pacc : "");
}

void ps_set_legacy_mode_hooks(bool (*in_legacy)(), void (*switch_to_legacy)()) {
  g_ps.in_legacy = in_legacy;
  g_ps.switch_to_legacy = switch_to_legacy;
}

// The result is kept even when no candidate opens, so an empty string is also final for the
// process; reset_state does not clear it.
const char* determine_tools_pVRC() {
  static char vrc[256];
  static bool found = false;
  if (found) return vrc;
  if (!g_ps.has_pacc) {
    log_mesg(__FILE__, __LINE__, "determine_tools_pVRC", 0,
             "determine_tools_pVRC called but user_info.package_combination is not initialized (no "
             "or failed init_user() call).");
    std::exit(-1);
  }
  vrc[0] = '\0';
  char path[1024];
  for (int i = 0; stream_explode_candidate("F_OBJ:ottiex1287", nullptr, i, path, sizeof path);
       ++i) {
    STREAM* s = sopen(path, "r", 0);
    if (!s) continue;
    sclose(s);
    // The name of the version directory: the explode places the object in
    // a module directory ("ottiex") inside it.
    const char* dir = nullptr;
    // Cuts PATH one component at a time. For "/x/tt7.3_a/ottiex/ottiex1287" the first pass leaves
    // "ottiex" as the last name and the second leaves "tt7.3_a"; an object lying directly in the
    // version directory needs only the first pass.
    for (int level = 0; level < 2; ++level) {
      char* last = nullptr;
      for (char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') last = p;
      if (!last) break;
      *last = '\0';
      dir = path;
      for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') dir = p + 1;
      if (std::strcmp(dir, "ottiex") != 0) break;
    }
    if (!dir) break;
    std::snprintf(vrc, sizeof vrc, "%s", dir);
    break;
  }
  found = true;
  return vrc;
}

// Turns the version text into flags, checks them against each other, then against the release. An
// invalid outcome still leaves the flags set as computed, and they are what the queries return.
bool determine_DT_version(const char* version, bool keep) {
  if (!version) version = "";
  if (!keep && !g_ps.version_kept) {
    std::snprintf(g_ps.version, sizeof g_ps.version, "%s", version);
    g_ps.version_kept = true;
  }
  bool valid = true;
  bool unknown = false;
  Compat& c = g_ps;
  if (std::strcmp(version, "Install") != 0 && std::strncmp(version, "tt", 2) == 0) {
    char g1 = version[2], g2 = g1 ? version[3] : '\0';
    if (g1 == '7') {
      // Plain text comparison: "tt7.3_a" sorts at or after the first two bounds but before
      // "tt7.6_a", giving f71 and f73 without f76.
      c.f71 = std::strcmp(version, "tt7.1_a") >= 0;
      c.f73 = std::strcmp(version, "tt7.3_a") >= 0;
      c.f76 = std::strcmp(version, "tt7.6_a") >= 0;
      c.current = c.f71 || c.f73 || c.f76;
    } else if (g1 == '8' || (g1 == '1' && g2 >= '1' && g2 <= '9')) {
      c.f71 = c.f73 = c.f76 = c.current = true;
    } else if (std::isalpha(static_cast<unsigned char>(g1))) {
      if (std::strncmp(version, kOldestCurrent, 3) == 0) {
        c.f71 = c.f73 = c.f76 = false;
        c.current = true;
      } else if (std::strncmp(version, kOldestBase, 3) == 0) {
        c.f71 = c.f73 = c.f76 = c.current = false;
      } else {
        // The flags stay untouched here, and after a reset they are all false, which passes the
        // consistency test below; UNKNOWN is therefore needed to reject the version.
        unknown = true;
      }
    } else {
      unknown = true;
    }
  } else {
    // Also reached with an empty version, which is what ps_determine returns when the tools object
    // was not found. The release stands in for a missing or unusable TolmVersion: "6.1" counts as
    // generation 1, "6.2" as 3.
    int generation = ps_product_version();
    const char* release = get_release();
    if (generation <= 0 && release &&
        (std::strcmp(release, "6.1") == 0 || std::strcmp(release, "6.2") == 0))
      generation = std::strcmp(release, "6.1") == 0 ? 1 : 3;
    // Generation 1 sets nothing and relies on the flags being false already, as they are after
    // reset_state.
    if (generation == 1) {
    } else if (generation == 2) {
      c.f71 = c.f73 = c.current = true;
    } else if (generation == 3 || generation == 0) {
      c.f71 = c.f73 = c.f76 = c.current = true;
    } else {
      report(
          "No or invalid value for Tolm version found in TolmERPServer.info, while using "
          "Development Tools version '%s'",
          version);
      c.f71 = c.f73 = c.f76 = c.current = true;
      valid = false;
    }
  }
  // Step 6: the flags must be consistent (a later generation implies the
  // earlier ones, and any of them the current tools).
  bool consistent = (!c.f76 || c.f73) && (!c.f73 || c.f71) && (!c.f71 || c.current);
  if (valid && (unknown || !consistent)) {
    report("'%s' is an unknown Development Tools version", version);
    valid = false;
  }
  if (valid) {
    // Current tools belong to release "6.2", the others to "6.1"; generation 2 on a "6.1" release
    // is therefore invalid although its flags are consistent.
    const char* release = get_release();
    const char* want = c.current ? "6.2" : "6.1";
    if (!release || std::strcmp(release, want) != 0) {
      log_mesg(__FILE__, __LINE__, "_determine_DT_version", 0,
               "%s is an unexpected Development Tools version and does not match with the "
               "discovered %s release (flags %d%d%d%d%d)",
               version, release ? release : "", c.current, c.f71, c.f73, c.f76, c.determined);
      valid = false;
    }
  }
  c.determined = true;
  c.valid = valid;
  return valid;
}

const char* ps_determine() {
  if (g_ps.has_pacc && std::strcmp(g_ps.pacc, "Install") == 0) return "Install";
  const char* vrc = determine_tools_pVRC();
  if (!vrc || !*vrc) {
    log_mesg(__FILE__, __LINE__, "_determine_DT_version", 0,
             "Failed to determine Development Tools version (could not explode '%s')",
             "F_OBJ:ottiex1287");
    return "";
  }
  return vrc;
}

namespace {
// A flag query can end the process through this call when neither a version has been determined
// nor a package combination set.
void determine_once() {
  if (!g_ps.determined) determine_DT_version(ps_determine(), false);
}
// Drops the flags, the remembered version and the legacy answer, but carries over the package
// combination and the hooks, which are supplied from outside and could not be derived again.
void reset_state() {
  bool (*in_legacy)() = g_ps.in_legacy;
  void (*switch_to_legacy)() = g_ps.switch_to_legacy;
  Compat fresh;
  std::memcpy(fresh.pacc, g_ps.pacc, sizeof fresh.pacc);
  fresh.has_pacc = g_ps.has_pacc;
  g_ps = fresh;
  g_ps.in_legacy = in_legacy;
  g_ps.switch_to_legacy = switch_to_legacy;
}
}  // namespace

bool ps_reset_and_determine(const char* version) {
  reset_state();
  return determine_DT_version(version, false);
}

bool ps_reset_and_determine_keep(const char* version) {
  reset_state();
  // A constant callback fixed under the old flags would outlive the reset, so the deciding one is
  // put back to ask again.
  ps_localtime_deciding();
  return determine_DT_version(version, true);
}

int ps_flag_current_tools() {
  determine_once();
  return g_ps.current;
}
int ps_flag_71() {
  determine_once();
  return g_ps.f71;
}
int ps_flag_73() {
  determine_once();
  return g_ps.f73;
}
int ps_flag_76() {
  determine_once();
  return g_ps.f76;
}
bool ps_determined() { return g_ps.determined; }

// The answer is cached apart from the flags, so a later determine_DT_version without a reset does
// not change it.
int legacy_tools_compat() {
  if (g_ps.legacy >= 0) return g_ps.legacy;
  // These modes settle the answer without determining a version, so no package combination is
  // needed here.
  if (al_embedded_mode() || al_registry_env_mode()) return g_ps.legacy = 0;
  determine_once();
  // Stored before the warning and the switch, so a nested call from either returns at once instead
  // of deciding again.
  g_ps.legacy = g_ps.current ? 0 : 1;
  if (g_ps.legacy && g_ps.in_legacy && !g_ps.in_legacy()) {
    log_mesg(__FILE__, __LINE__, "user", LOG_KW_WARNING,
             "Development Tools version '%s' requires the legacy character set mode; switching to "
             "it",
             g_ps.version);
    if (g_ps.switch_to_legacy) g_ps.switch_to_legacy();
  }
  return g_ps.legacy;
}

// Only reads the cached answer and never triggers the decision: while it is undecided (-1) the
// result is 0, which can become 1 once legacy_tools_compat has run.
int ps_porting_set_check() { return g_ps.legacy > 0 ? 1 : 0; }

// ---- the local-time callback ----------------------------------------------------------

// The number helpers ask the same question for their legacy powers of ten.
PsLocaltimeFn ps_set_localtime_callback(PsLocaltimeFn fn) {
  PsLocaltimeFn old = g_localtime;
  g_localtime = fn;
  // Hands over ps_localtime_answer instead of FN, so the query follows whatever callback is
  // current, including the one answer_deciding installs.
  pow10_set_compat_query(fn ? ps_localtime_answer : nullptr);
  return old;
}
void ps_localtime_always() { ps_set_localtime_callback(answer_always); }
void ps_localtime_never() { ps_set_localtime_callback(answer_never); }
void ps_localtime_undecided() { ps_set_localtime_callback(answer_undecided); }
void ps_localtime_deciding() { ps_set_localtime_callback(answer_deciding); }
int ps_localtime_answer() { return g_localtime ? g_localtime() : 0; }

// ---- the event configuration file's name ----------------------------------------------

namespace {
char g_evconf_name[260] = "evconf";
}

void evconf_set_name(const char* name) {
  std::snprintf(g_evconf_name, sizeof g_evconf_name, "%s", name && *name ? name : "evconf");
}

const char* evconf_path(char* buffer, size_t size) {
  // The suffix is cut from a copy, leaving the configured name as it was set: "evconf.INI" becomes
  // "evconf" and the path ends in "/lib/evconf.ini".
  char name[260];
  std::snprintf(name, sizeof name, "%s", g_evconf_name);
  size_t n = std::strlen(name);
  bool ini = n >= 4 && name[n - 4] == '.' &&
             std::tolower(static_cast<unsigned char>(name[n - 3])) == 'i' &&
             std::tolower(static_cast<unsigned char>(name[n - 2])) == 'n' &&
             std::tolower(static_cast<unsigned char>(name[n - 1])) == 'i';
  if (ini) name[n - 4] = '\0';
  const char* root = get_qor_root(0);
  std::snprintf(buffer, size, "%s/lib/%s.ini", root ? root : "", name);
  return buffer;
}

// ---- the porting identity -------------------------------------------------------------

namespace {
// Marker, number, label, then the value from the 25th character on.
constexpr const char* kIdentity[] = {
    "@(#)01 Product version: 9.1a.01",  //
    "@(#)02 Build          : 1",          "@(#)03 Porting number : 9.1a.01",
    "@(#)04 Porting date   : 2026-12-01", "@(#)05 Build host     : build",
    "@(#)06 Machine        : Intel",      "@(#)07 OS release     : Windows",
    "@(#)08 Build flags    : -O2",        "@(#)09 DBMS version   : 1",
    "@(#)10 Build type     : release",
};
}  // namespace

const char* ps_identity(int n) {
  if (n < 0 || n >= static_cast<int>(sizeof kIdentity / sizeof kIdentity[0])) return "";
  // Skips the fixed-width label, 7 characters of marker and number plus 17 of text, so entry 0
  // gives "9.1a.01". A new entry must keep its value at that same column.
  return kIdentity[n] + 24;
}
