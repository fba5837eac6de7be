// The user environment: the names of the user, the user file with its
// access checks, the set-up of a program's user environment, the values
// derived from the user's resources and the process variables it guards.
#include "al_user.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_explode.h"
#include "al_init.h"
#include "al_log.h"
#include "al_logenv.h"
#include "al_porting.h"
#include "al_resource.h"
#include "al_saas.h"
#include "al_shmobj.h"
#include "al_textinf.h"
#include "al_tz.h"
#include "al_user_int.h"

namespace {

// Works out who is running the process, loads that user's resource file and keeps what follows
// from it in one static state, g. initUserEnvironment drives this in a fixed order: names, process
// variables, file mask and folder, default resources, user file, then the checks on language and
// OS user. The conversion functions are registered before main and fill parts of g while resource
// rows are being read. The accessors mostly just read g, so their answers mean little before the
// set-up. The date codec and the environment helpers at the end stand largely apart from it.
struct UserState {
  char os_user[321] = "";
  // Empty when the last attempt to find a name was refused.
  char tolm_user[AL_TOLM_USER_MAX + 1] = "";
  char file_user[AL_TOLM_USER_MAX + 1] = "";
  char terminal[AL_TERMINAL_NAME_SIZE] = "";
  // Set at the start of the set-up, so it says that one was begun, not that it succeeded.
  bool initialised = false;
  bool ready = false;  // the set-up succeeded
  // Derived from the resources.
  int exec_perms = 0;
  int termauth = 1;
  // One bit for each company from 0 to 999, filled by al_conv_compauth.
  unsigned char companies[1000 / 8 + 1] = {};
  // 0 means not set yet; the first n_vrc_path or vrc_path row fixes it.
  int vrc_capacity = 0;
  std::vector<std::string> vrc_paths;
  // In the order al_date_pattern numbers them: compact, two-digit year, four-digit year. These
  // values stand until a dateformat of six characters is seen.
  char patterns[3][16] = {"YYYYMMDD", "YY/MM/DD", "YYYY/MM/DD"};
  // Null means the system clock.
  int64_t (*clock)() = nullptr;
  AlSamNameFn translator = nullptr;
};
UserState g;

bool blank(char c) { return c == ' ' || c == '\t'; }

// Lowers in place. The cast matters, since tolower is undefined for negative char values.
void lower(char* s) {
  for (; *s; ++s) *s = static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
}

// A user name that names a file of its own: no folder, drive or stream
// separators and not a folder's own names.
bool safe_file_name(const char* name) {
  if (!*name || !std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
  // Both kinds of slash and the colon are refused on every platform, so a name is judged alike
  // everywhere.
  return !std::strpbrk(name, "/\\:*?\"<>|");
}

// The part after the last "\" of the SAM-compatible form of NAME (NAME
// itself when it has no such form).
void sam_short_name(const char* name, char* out, size_t size) {
  char sam[1024];
  AlSamNameFn translate = g.translator ? g.translator : al_user_sys_sam_name;
  const char* use = name;
  // When the translation fails NAME itself is cut, so "DOMAIN\anna" still gives "anna".
  if (translate(name, sam, sizeof sam)) use = sam;
  const char* last = std::strrchr(use, '\\');
  std::snprintf(out, size, "%s", last ? last + 1 : use);
}

// The highest company number, not a count; the extended_company_range setting decides it.
int company_max() { return al_extended_company_range() > 0 ? 9999 : 999; }

// The company count the object directories ask for.
int company_count() { return al_max_company(); }

// The date patterns from dateformat and datesep.
void derive_date_patterns() {
  const char* format = g_res.dateformat;
  char sep = g_res.datesep;
  // The format is three pairs. "DDMMYY" with "-" gives "DDMMYYYY", "DD-MM-YY" and "DD-MM-YYYY".
  // Another length leaves the patterns as they are.
  if (std::strlen(format) != 6) return;
  std::string compact, two, four;
  for (int i = 0; i < 3; ++i) {
    std::string pair(format + 2 * i, 2);
    bool year = pair == "YY" || pair == "yy";
    compact += year ? pair + pair : pair;
    if (i) {
      two += sep;
      four += sep;
    }
    two += pair;
    four += year ? pair + pair : pair;
  }
  std::snprintf(g.patterns[0], sizeof g.patterns[0], "%s", compact.c_str());
  std::snprintf(g.patterns[1], sizeof g.patterns[1], "%s", two.c_str());
  std::snprintf(g.patterns[2], sizeof g.patterns[2], "%s", four.c_str());
}

// Returns 1 when the terminal is in a list separated by spaces or tabs, or when there is no list
// at all. Case counts.
int compute_termauth(const char* list) {
  if (!list || !*list) return 1;
  std::string words(list);
  size_t i = 0;
  while (i < words.size()) {
    while (i < words.size() && blank(words[i])) ++i;
    size_t j = i;
    while (j < words.size() && !blank(words[j])) ++j;
    // The whole word must be equal: "tty1" in the list does not admit "tty10".
    if (j > i && words.compare(i, j - i, g.terminal) == 0 && std::strlen(g.terminal) == j - i)
      return 1;
    i = j;
  }
  return 0;
}

// Times are hhmm numbers and both ends belong to the window. From 2200 to 600, 2330 is inside and
// 1200 is not. Equal start and end take the second form, which is true at any time.
bool within_hours(int now, int start, int end) {
  if (start < end) return now >= start && now <= end;
  return now >= start || now <= end;  // the window runs past midnight
}

// The OS-user list check of the set-up: true when the OS user may work.
bool os_user_listed() {
  const char* list = g_res.text[3];
  // Unlike the terminal list, a missing list here admits nobody.
  if (!list || !*list) return false;
  std::string entry;
  std::string all(list);
  // The added separator makes the loop handle the last entry like the others.
  all += ',';
  for (char c : all) {
    // Blanks are dropped wherever they stand and do not separate entries.
    if (blank(c)) continue;
    if (c != ':' && c != ';' && c != ',') {
      entry += c;
      continue;
    }
    if (entry.empty()) continue;
    if (entry == "*") return true;
    char name[1024];
    // Only names with a domain part are translated; a plain name is compared as written.
    if (entry.find_first_of("@\\") != std::string::npos)
      sam_short_name(entry.c_str(), name, sizeof name);
    else
      std::snprintf(name, sizeof name, "%s", entry.c_str());
    entry.clear();
#ifdef _WIN32
    bool same = _stricmp(name, g.os_user) == 0;
#else
    bool same = strcasecmp(name, g.os_user) == 0;
#endif
    if (same) {
      // The match ignores case. When the spelling differs, the stored OS name is turned to lower
      // case, so later readers of al_os_user see another text than before the check.
      if (std::strcmp(name, g.os_user)) lower(g.os_user);
      return true;
    }
  }
  return false;
}

}  // namespace

// ---- names ------------------------------------------------------------------------------

const char* al_os_user() { return g.os_user; }
const char* al_tolm_user() { return g.tolm_user; }
const char* al_file_user() { return g.file_user; }
// Hands out the buffer itself for the caller to fill, at most AL_TERMINAL_NAME_SIZE bytes with the
// closing zero. The name has to be there before load_user_file compares it with the terminal list.
char* al_terminal_name() { return g.terminal; }
void al_user_set_sam_translator(AlSamNameFn fn) { g.translator = fn; }

// On failure the name is left empty, so no half-written name remains.
bool initOSUserName(bool report) {
  if (al_user_sys_os_name(g.os_user, sizeof g.os_user) && g.os_user[0]) return true;
  g.os_user[0] = '\0';
  if (report) log_mesg(__FILE__, __LINE__, "initOSUserName", 0, "Getting OS user failed");
  return false;
}

// The name comes from QOR_USER, then USER, both taken as written. Failing these, the boot user or
// OS user is used: its short name in lower case, unless a file for that user gives a tolmuser. A
// refused name empties g.tolm_user and returns false; REPORT only decides about logging.
bool initTolmUserName(bool report) {
  char name[1024] = "";
  const char* env = std::getenv("QOR_USER");
  if (!env || !*env) env = std::getenv("USER");
  if (env && *env) {
    std::snprintf(name, sizeof name, "%s", env);
  } else {
    const char* boot = std::getenv("IPC_BOOT_USER");
    if (!boot || !*boot) boot = g.os_user;
    char boot_name[1024];
    sam_short_name(boot, boot_name, sizeof boot_name);
    std::snprintf(name, sizeof name, "%s", boot_name);
    lower(name);
    // The file is looked up under the short name in its own case, not the lowered copy.
    std::string c_file = std::string("lib/user/c/c") + boot_name;
    if (safe_file_name(boot_name)) {
      res_register_table(g_user_resources);
      // Cleared first, so a value from an earlier load is not taken for one from this file.
      g_res_user.tolmuser[0] = '\0';
      if (res_load_file(c_file.c_str(), g_user_resources, QOR_FILE_LOCAL | QOR_FILE_TENANT, 1) >=
          0) {
        if (g_res_user.tolmuser[0]) {
          std::snprintf(name, sizeof name, "%s", g_res_user.tolmuser);
        } else if (report) {
          log_mesg(__FILE__, __LINE__, "initTolmUserName", 0,
                   "tolmuser resource not found in resource file '%s'", c_file.c_str());
        }
      }
    }
  }
  // Checked before the copy below, because a name cut to fit could be that of another user.
  if (std::strlen(name) > static_cast<size_t>(AL_TOLM_USER_MAX)) {
    if (report)
      log_mesg(__FILE__, __LINE__, "initTolmUserName", 0,
               "Current user '%s' is not a valid Tolm user: name is too long (exceeds %d "
               "characters)",
               name, AL_TOLM_USER_MAX);
    g.tolm_user[0] = '\0';
    return false;
  }
  // The runtime user names the user's files.
  if (!safe_file_name(name)) {
    if (report)
      log_mesg(__FILE__, __LINE__, "initTolmUserName", 0,
               "Current user '%s' is not a valid Tolm user: the name holds a path character", name);
    g.tolm_user[0] = '\0';
    return false;
  }
  std::snprintf(g.tolm_user, sizeof g.tolm_user, "%s", name);
  return true;
}

bool al_init_users(bool report) {
  if (!initOSUserName(report)) return false;
  // In these two modes the OS name is enough, and the other names stay as they were.
  if (al_embedded_mode() || al_registry_env_mode()) return true;
  if (!initTolmUserName(report)) return false;
  std::snprintf(g.file_user, sizeof g.file_user, "%s", g.tolm_user);
  return true;
}

// ---- the user file ------------------------------------------------------------------------

int load_user_file(int insert_undefined) {
  // Repeats what al_init_users did, so that the file name follows g.tolm_user even when this is
  // called on its own.
  std::snprintf(g.file_user, sizeof g.file_user, "%s", g.tolm_user);
  if (al_embedded_mode() || al_registry_env_mode()) return AL_USER_OK;
  if (!res_program_name()) {
    log_mesg(__FILE__, __LINE__, "user", 0, "Program error: progname unknown");
    return AL_USER_CONFIG_ERROR;
  }
  std::string first = std::string("lib/user/u/u") + g.file_user;
  std::string second = std::string("lib/user/u") + g.file_user;
  // The name goes into a path, so it is checked before either place is tried. The second place is
  // read only when the first load fails.
  bool loaded = safe_file_name(g.file_user) &&
                (res_load_file(first.c_str(), nullptr, QOR_FILE_TENANT, insert_undefined) >= 0 ||
                 res_load_file(second.c_str(), nullptr, QOR_FILE_TENANT, insert_undefined) >= 0);
  if (!loaded) {
    const char* root = al_env_root();
    std::string last = root ? std::string(root) + "/" + second : second;
    log_mesg(__FILE__, __LINE__, "user", 0,
             "User file for user '%s' does not exist. Last searched location '%s'", g.file_user,
             last.c_str());
    return AL_USER_INVALID;
  }
  derive_date_patterns();

  // The marker text means that no zone was configured; then the fixed zone is stored as a resource
  // and set in its place.
  if (std::strcmp(g_res.timezone, "__unspecified_timezone__") != 0) {
    tz_set_user_zone(g_res.timezone);
  } else {
    res_set_by_name("timezone", g_runtime_resources, "Europe/Amsterdam", 1, 0, 1);
    tz_set_zone_name(g_res.timezone);
  }

  // A super user skips the terminal and hours checks. The type is a resource, so this can be asked
  // only after the user file is read. The zone is set before this point because the hours are
  // compared with local time.
  if (!al_super_user()) {
    g.termauth = compute_termauth(g_res.text[6]);
    if (!g.termauth) return AL_USER_TERMINAL;
    if (!within_hours(al_current_hhmm(), g_res.starttime, g_res.endtime)) return AL_USER_HOURS;
  }

  const char* pacc = std::getenv("PACKAGE_COMB");
  if (pacc && *pacc) {
    // At most 15 characters of PACKAGE_COMB are used; the rest is cut off.
    char cut[16];
    std::snprintf(cut, sizeof cut, "%s", pacc);
    res_set_by_name("pacc", g_runtime_resources, cut, 1, 0, 1);
  }

  const char* compnr = std::getenv("QOR_COMPNR");
  if (compnr && *compnr) {
    // Up to 4 characters, a number and nothing else: a longer text or one
    // with other characters would be read as another company.
    std::size_t n = std::strlen(compnr);
    bool number = n <= 4;
    // A leading minus passes here, so "-5" reaches the range check below and is logged as a
    // number.
    for (std::size_t i = compnr[0] == '-' ? 1 : 0; number && i < n; ++i)
      number = compnr[i] >= '0' && compnr[i] <= '9';
    if (!number || (compnr[0] == '-' && n == 1)) {
      log_mesg(__FILE__, __LINE__, "user", 0, "Invalid QOR_COMPNR = %.16s", compnr);
      return AL_USER_CONFIG_ERROR;
    }
    // With at most four characters the value cannot overflow, and the result also fits the 16-bit
    // resource.
    int value = std::atoi(compnr);
    if (value < 0 || value > company_max()) {
      log_mesg(__FILE__, __LINE__, "user", 0, "Invalid QOR_COMPNR = %d", value);
      return AL_USER_CONFIG_ERROR;
    }
    g_res.compnr = static_cast<int16_t>(value);
  }
  return AL_USER_OK;
}

// Sets the file mask, then the working folder. Returns false only when changing folder fails; the
// mask has been set by then. ERROR_TEXT may be null, otherwise it must hold 1100 bytes.
bool al_set_umask_and_cwd(bool tenant_mode, char* error_text) {
  auto octal = [](const char* name, int fallback) {
    const char* text = al_getenv_ex(name, false, nullptr);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    long value = std::strtol(text, &end, 8);
    // Text that does not start with an octal number counts as unset. Characters after the number
    // are ignored, and only the nine permission bits are kept.
    return end == text ? fallback : static_cast<int>(value & 0777);
  };
  int bmask = octal("BMASK", 6);
  // An absolute mask replaces the current one. Otherwise bits are only added, and 6 is always
  // among them, so others get no read or write access: a current 022 with BMASK unset becomes 026.
  if (octal("USE_BMASK_AS_ABSOLUTE", 0))
    al_user_sys_umask(bmask);
  else
    al_user_sys_umask(al_user_sys_current_umask() | bmask | 6);
  char dir[1100] = "";
  if (tenant_mode) {
    const char* root = al_env_root();
    std::snprintf(dir, sizeof dir, "%s\\appdata", root ? root : "");
  } else {
    const char* cwd = std::getenv("GETCWD");
    if (cwd) std::snprintf(dir, 1024, "%s", cwd);
  }
  // With no folder to go to, the process stays where it is, and that counts as success.
  if (!dir[0]) return true;
  int err = al_user_sys_chdir(dir);
  if (err == 0) return true;
  if (error_text)
    std::snprintf(error_text, 1100, "Changing to directory '%s' failed. The error is: %d", dir,
                  err);
  return false;
}

// ---- the set-up ------------------------------------------------------------------------------

namespace {
// Null until a check is installed, which counts as the feature being off.
int (*g_feature_check)(int id) = nullptr;
}  // namespace

void al_user_set_feature_check(int (*enabled)(int id)) { g_feature_check = enabled; }

// Returns an AL_USER_ code. Outside embedded mode only the first call does the work and later ones
// return AL_USER_OK at once; al_user_env_ready tells whether a set-up has succeeded.
int initUserEnvironment(int flags) {
  if (g.initialised && !al_embedded_mode()) return AL_USER_OK;
  g.initialised = true;
  ps_localtime_undecided();
  if (!al_init_users(true)) return AL_USER_INVALID;

  al_user_putenv("USERNAME", g.os_user);
  al_user_putenv("LOGNAME", g.os_user);
  {
    char text[2600];
    if (saas_init_process(text, sizeof text) < 0) {
      log_mesg(__FILE__, __LINE__, "SaaS", 0, "%s", text);
      return AL_USER_INVALID;
    }
  }

  if (!(flags & AL_USER_INSERT)) {
    char error[1100] = "";
    // A failed change of directory leaves the process where it is; say so.
    if (!al_set_umask_and_cwd(al_tenant_mode(), error))
      log_mesg(__FILE__, __LINE__, "user", LOG_KW_WARNING, "%s", error);
  }
  load_default_resources(flags & AL_USER_INSERT);
  // An existing value is kept; only a missing one is filled with the user's name.
  const char* scm = al_getenv_ex("TOLM_SCM_GRP", false, nullptr);
  if (!scm) al_user_putenv("TOLM_SCM_GRP", g.tolm_user);
  if (flags & AL_USER_DATALANGS) al_read_data_langs();

  // The result is held back, because the steps below still run and may return an error of their
  // own first.
  int result = load_user_file(flags & AL_USER_INSERT);
  // A tenant works in the package combination its landlord gave it.
  const char* tenant_pacc = saas_tenant_record()->properties.package_combination;
  // Comes after load_user_file, so it replaces a combination taken from PACKAGE_COMB.
  if (al_tenant_mode() && tenant_pacc[0])
    res_set_by_name("pacc", g_runtime_resources, tenant_pacc, 1, 0, 1);
  if (g_feature_check && g_feature_check(0))
    res_set_by_name("utc40", g_runtime_resources, "yes", 1, 0, 1);

  // A language set for the user must be among the loaded ones. An empty setting skips the check
  // and leaves the current language alone.
  if ((flags & AL_USER_DATALANGS) && g_res.datalang[0] && data_lang_count() > 0) {
    char code[6];
    al_datalang_normalise(g_res.datalang, code);
    int index = data_lang_index(code);
    if (index < 0 || index >= data_lang_count()) {
      log_mesg(__FILE__, __LINE__, "user", 0, "data language [%s] not found or not fully available",
               code);
      return AL_USER_CONFIG_ERROR;
    }
    data_lang_set_current(index);
  }
  if (data_lang_count() > 0 && xcs_text_mode() == 0) {
    log_mesg(__FILE__, __LINE__, "user", 0, "Using multiple data languages requires Unicode mode");
    return AL_USER_CONFIG_ERROR;
  }

  if (flags & AL_USER_NO_OSCHECK) {
    if (result == AL_USER_INVALID) {
      log_mesg(__FILE__, __LINE__, "user", 0, "Current user is not a valid Tolm user.\n");
      return AL_USER_INVALID;
    }
  } else {
    if (flags & AL_USER_INSERT) al_user_putenv("USER", g.tolm_user);
    // Runs before the held result is returned, so an OS user who is not listed gets
    // AL_USER_INVALID whatever the user file gave.
    if (!os_user_listed()) return AL_USER_INVALID;
  }
  // Terminal, hours and configuration refusals leave here, before the state is marked ready.
  if (result != AL_USER_OK) return result;

  ps_localtime_deciding();
  ps_set_package_combination(g_res.pacc);
  if (!al_embedded_mode()) {
    if (!ps_determined()) determine_DT_version(ps_determine(), false);
    // The extended range comes with the newest tools generation.
    if (!ps_flag_76()) res_set_by_name("extended_company_range", g_runtime_resources, "0", 1, 0, 1);
  }
  // The function is passed, not a number, so the count reflects the setting at the time it is
  // asked for.
  shm_obj_set_company_count(company_count);
  g.ready = true;
  al_user_env_load();
  return AL_USER_OK;
}

int al_user_init_program() { return initUserEnvironment(6); }
int al_user_init_shell() { return initUserEnvironment(5); }
int al_user_init_tool() { return initUserEnvironment(2); }

// ---- derived values --------------------------------------------------------------------------

bool al_user_env_ready() { return g.ready; }

// Only the first letter counts, and it must be a capital S.
bool al_super_user() {
  const char* type = g_res.text[4];
  return type && type[0] == 'S';
}

int al_exec_perms() { return g.exec_perms; }
// Worked out afresh on each call, since the caller can change the terminal name through
// al_terminal_name; the stored value is updated too.
int al_termauth() { return g.termauth = compute_termauth(g_res.text[6]); }

bool al_company_allowed(int company) {
  if (al_super_user()) return true;
  // The bit map ends at 999, so higher companies are open only to a super user, even with the
  // extended range.
  if (company < 0 || company > 999) return false;
  // Company 13 is bit 5 of byte 1.
  return (g.companies[company / 8] >> (company % 8)) & 1;
}

int al_max_company() { return company_max(); }
const char* al_max_company_text() { return company_max() == 9999 ? "9999" : "999"; }

int al_extended_company_range() {
  long value = al_setting_int("extended_company_range", 0);
  return value > 0 ? static_cast<int>(value) : 0;
}

bool al_package_comb_from_env() {
  const char* pacc = std::getenv("PACKAGE_COMB");
  return pacc && *pacc;
}

// A kind outside 0 to 2 gives the compact pattern.
const char* al_date_pattern(int kind) { return g.patterns[kind < 0 || kind > 2 ? 0 : kind]; }
int al_vrc_path_capacity() { return g.vrc_capacity; }
int al_vrc_path_count() { return static_cast<int>(g.vrc_paths.size()); }
const char* al_vrc_path(int i) {
  return i >= 0 && i < al_vrc_path_count() ? g.vrc_paths[static_cast<size_t>(i)].c_str() : nullptr;
}

void al_user_set_clock(int64_t (*now)()) { g.clock = now; }

// The local time as hhmm, so 14:05 is 1405. When the time cannot be broken down the answer is 0,
// the same as midnight.
int al_current_hhmm() {
  int64_t now = g.clock ? g.clock() : static_cast<int64_t>(std::time(nullptr));
  std::tm tm{};
  if (!al_localtime(now, &tm)) return 0;
  return tm.tm_hour * 100 + tm.tm_min;
}

// ---- conversion functions --------------------------------------------------------------------

int al_conv_exec_perms(Resource* row, const char* text) {
  // The first character gives 0, 1 or 2, a "1" in second place adds 4 and a "1" in third place
  // adds 8: "211" is 2 + 4 + 8 = 14.
  int value = text[0] == '1' ? 1 : text[0] == '2' ? 2 : 0;
  if (text[0] && text[1] == '1') value += 4;
  // The characters before are tested first, so a short text is not read past its end.
  if (text[0] && text[1] && text[2] == '1') value += 8;
  *static_cast<int8_t*>(row->value) = static_cast<int8_t>(value);
  g.exec_perms = value;
  return 0;
}

int al_conv_termauth(Resource* row, const char* text) {
  int result = res_set(row, text, 0, 1);
  // The list is read back from the row, so the answer follows what the row holds after the call.
  g.termauth = compute_termauth(*static_cast<char**>(row->value));
  return result;
}

int al_conv_compauth(Resource* row, const char* text) {
  int result = res_set(row, text, 0, 1);
  // Each new text replaces the whole set; permissions from an earlier row are not kept.
  std::memset(g.companies, 0, sizeof g.companies);
  const char* s = *static_cast<char**>(row->value);
  for (const char* p = s; p && *p; p += 3) {
    // A group cut short by the end of the text counts as invalid too.
    bool digits = true;
    // Stops at the first character that is no digit, which includes the closing zero, so nothing
    // after the end is read.
    for (int i = 0; i < 3 && digits; ++i)
      if (!std::isdigit(static_cast<unsigned char>(p[i]))) digits = false;
    // Groups before the bad one stay allowed; it and everything after it are ignored.
    if (!digits) {
      log_mesg(__FILE__, __LINE__, "user", 0, "resource compauth ('%s') is invalid", s);
      break;
    }
    // Three digits give at most 999, which fits the bit map: "001013" allows companies 1 and 13.
    int company = (p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0');
    g.companies[company / 8] |= static_cast<unsigned char>(1u << (company % 8));
  }
  return result;
}

int al_conv_n_vrc_path(Resource* row, const char* text) {
  int result = res_set(row, text, 0, 1);
  // Only the first usable count is taken, and values outside 1 to 9999 leave it unset. With
  // PACKAGE_COMB in the environment the row is stored but has no further effect here.
  if (!al_package_comb_from_env() && g.vrc_capacity == 0) {
    long n = std::strtol(text, nullptr, 10);
    g.vrc_capacity = n > 0 && n < 10000 ? static_cast<int>(n) : 0;
  }
  return result;
}

int al_conv_vrc_path(Resource* row, const char* text) {
  int result = res_set(row, text, 0, 1);
  if (al_package_comb_from_env()) return result;
  // A path before any usable n_vrc_path fixes the room at 20, and an n_vrc_path after it no longer
  // changes that; so the count belongs first in the file.
  if (g.vrc_capacity == 0) {
    log_mesg(__FILE__, __LINE__, "user", 0, "%s", AL_VRCN);
    g.vrc_capacity = 20;
  }
  // A path seen before is skipped quietly and takes no room. One beyond the capacity is logged and
  // dropped.
  for (const std::string& p : g.vrc_paths)
    if (p == text) return result;
  if (al_vrc_path_count() >= g.vrc_capacity) {
    log_mesg(__FILE__, __LINE__, "user", 0, AL_MAXVRC, g.vrc_capacity);
    return result;
  }
  g.vrc_paths.emplace_back(text);
  return result;
}

int al_conv_utc40(Resource* row, const char* text) {
  char* end = nullptr;
  // A text starting with a number other than 0 stores 1, and any other text stores 0.
  long value = std::strtol(text, &end, 10);
  *static_cast<int8_t*>(row->value) = static_cast<int8_t>(end != text && value != 0);
  return 0;
}

void al_check_high_ascii_strict_mode() {
  // A reference into the resource itself, so the reset below is what later readers see.
  int32_t& mode = g_res_user.high_ascii_tolerance_strict_mode;
  if (mode == 0 || mode == 1) return;
  log_mesg(__FILE__, __LINE__, "high_ascii_tolerance_strict_mode", 0,
           "Illegal value for resource high_ascii_tolerance_strict_mode: %d; value is reset to %d",
           mode, 1);
  mode = 1;
}

namespace {

// The user module's rows of the runtime table go through its conversion
// functions, and the defaults' load ends with its strict-mode check: both
// are registered here, before main, so that the resource files call
// nothing of this module themselves; the explode gets the file user the
// same way.
bool register_user_rows() {
  static constexpr struct {
    const char* name;
    ResConvert convert;
  } kRows[] = {
      {"exec_perms", al_conv_exec_perms}, {"termauth", al_conv_termauth},
      {"compauth", al_conv_compauth},     {"n_vrc_path", al_conv_n_vrc_path},
      {"vrc_path", al_conv_vrc_path},     {"utc40", al_conv_utc40},
  };
  for (const auto& row : kRows) res_set_convert(g_runtime_resources, row.name, row.convert);
  res_set_defaults_check(al_check_high_ascii_strict_mode);
  al_explode_set_file_user(al_file_user);
  return true;
}
// The initialiser is what matters here: it makes the registration run during static
// initialisation. The value itself is not read.
[[maybe_unused]] const bool g_user_rows_registered = register_user_rows();

}  // namespace

// The runtime's link keeps this file in every program (al_keep_user_rows),
// so that its rows are registered wherever the resource files are read.
extern "C" void al_keep_user_rows() {}

// ---- the date codec ---------------------------------------------------------------------------

int al_date_width() { return g_res.utc40 ? 5 : 4; }

// The low 32 bits come first, highest byte first, and the upper bits follow, so the first four
// bytes are the same in each width. With width 5, 253402214400 is stored as FF F2 F0 00 3A. Width
// 4 drops the upper bits. OUT must hold WIDTH bytes.
void al_encode_date(unsigned char* out, int width, int64_t value) {
  uint64_t v = static_cast<uint64_t>(value);
  uint32_t low = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(low >> (24 - 8 * i));
  if (width == 5) {
    out[4] = static_cast<unsigned char>(v >> 32);
  } else if (width == 8) {
    uint32_t high = static_cast<uint32_t>(v >> 32);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<unsigned char>(high >> (24 - 8 * i));
  }
}

// Reads back the layout of al_encode_date. Widths 4 and 8 return negative values as such, while
// width 5 is read as an unsigned 40-bit number. A width other than 5 or 8 is treated as 4.
int64_t al_decode_date(const unsigned char* in, int width) {
  uint32_t low = 0;
  for (int i = 0; i < 4; ++i) low = (low << 8) | in[i];
  if (width == 5) return static_cast<int64_t>((static_cast<uint64_t>(in[4]) << 32) | low);
  if (width == 8) {
    uint32_t high = 0;
    for (int i = 0; i < 4; ++i) high = (high << 8) | in[4 + i];
    return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
  }
  return static_cast<int32_t>(low);
}

// The upper limit for the width in use: the largest signed 32-bit value, or one that needs the
// fifth byte.
int64_t al_max_date() { return al_date_width() == 4 ? 0x7FFFFFFF : 253402214400LL; }

// ---- protected and user variables -------------------------------------------------------------

namespace {
// Compares the name part of "NAME=value" or a bare "NAME" without regard to case. NAME must be
// given in capitals, since only the other side is converted.
bool name_is(const char* assignment, const char* name) {
  size_t n = std::strlen(name);
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(assignment[i])) != name[i]) return false;
  // The name must end here, so "QOR_LOG=x" does not match "QOR".
  return assignment[n] == '=' || assignment[n] == '\0';
}
}  // namespace

bool al_env_is_protected_var(const char* assignment, bool include_root_vars) {
  if (!assignment) return false;
  if (name_is(assignment, "QOR_USER_SSO_CONTEXT_LOGIN") || name_is(assignment, "IPC_BOOT_USER"))
    return true;
  return include_root_vars && (name_is(assignment, "QOR") || name_is(assignment, "QOR_LOG") ||
                               name_is(assignment, "QOR_TMP"));
}

void al_clear_protected_vars() {
  // Variables that are present are overwritten with empty text; missing ones are not created.
  for (const char* name : {"QOR_USER_SSO_CONTEXT_LOGIN", "IPC_BOOT_USER"})
    if (std::getenv(name)) al_user_putenv(name, "");
}

void al_clear_user_vars() {
  al_user_putenv("USER", "");
  al_user_putenv("QOR_USER", "");
}

void al_export_user_vars() {
  for (const char* name : {"USER", "QOR_USER"}) {
    const char* value = al_getenv_ex(name, true, nullptr);
    // The value is copied first, because it may point into the environment that the call is about
    // to change.
    if (value) al_user_putenv(name, std::string(value).c_str());
  }
}

bool al_sso_context_login() {
  // Decided at the first call and kept for the life of the process. Setting or clearing the
  // variable afterwards does not change the answer, so a first call made after
  // al_clear_protected_vars answers false.
  static int decided = -1;
  if (decided < 0) {
    const char* v = std::getenv("QOR_USER_SSO_CONTEXT_LOGIN");
    decided = v && *v ? 1 : 0;
  }
  return decided == 1;
}

void al_set_sso_context_login() { al_user_putenv("QOR_USER_SSO_CONTEXT_LOGIN", "true"); }

// The one way this code writes process variables. A null value is written as empty text, and an
// existing value is replaced.
int al_user_putenv(const char* name, const char* value) {
  // The environment keeps its own copy on both platforms.
  return al_setenv(name, value ? value : "", true);
}
