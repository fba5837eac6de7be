// The service table's exports, program paths, the global service
// directory of this or another computer, registry views of programs,
// cluster flags, renaming an environment key, network paths; the seams,
// the wait bound and the reports of the library.
#include <windows.h>
#include <winnetwk.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "al_env.h"
#include "al_image.h"
#include "al_reg.h"
#include "al_saas.h"
#include "svc_core.h"
#include "svc_seams.h"
#include "svckit_api.h"
#include "tolmmsg_api.h"

namespace {

constexpr int kCategory = 70;
constexpr DWORD kDefaultWaitLimitSeconds = 600;

bool empty(const char* text) { return !text || !*text; }

// The lookup that GetNetWorkPath hands to svc_network_path; its first parameter is the callback's
// context, which it does not use. A hook set in svc_seams() replaces the Windows call entirely,
// and *REMOTE is written here only after that call succeeds.
bool drive_connection(void*, const char* drive, std::string* remote) {
  if (svc_seams()->drive_connection) return svc_seams()->drive_connection(drive, remote);
  char name[1024];
  // In and out: the call reads the buffer's size from here. A remote name that does not fit is an
  // error, so the drive counts as having no connection.
  DWORD size = sizeof name;
  if (WNetGetConnectionA(drive, name, &size) != NO_ERROR) return false;
  *remote = name;
  return true;
}

// The global service directory of COMPUTER in VIEW; the reason in ERROR.
int service_dir(const char* computer, char* buffer, DWORD size, int view, char* error,
                std::size_t error_size) {
  // Handed over before each lookup, so a hook set or cleared in svc_seams() takes effect from the
  // next call on.
  al_reg_set_connect_hook(svc_seams()->connect_registry);
  return GetGlobalTolmDirectoryOn(empty(computer) ? nullptr : computer, buffer, size, error,
                                  error_size, view);
}

// True for an existing entry that is not a directory; a path whose attributes cannot be read
// counts as missing.
bool file_exists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool same_text(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
      return false;
  // The loop also ends when one text runs out, so equality needs both to be at their end: "QA" and
  // "QAS" stop at NUL against 'S' and differ.
  return *a == *b;
}

bool under_wow64() {
  BOOL wow = FALSE;
  // True only for a 32-bit process on 64-bit Windows; a failed query counts as no.
  return IsWow64Process(GetCurrentProcess(), &wow) && wow;
}

}  // namespace

SvcSeams* svc_seams() {
  // One instance for the whole process, made on the first call, so a hook put in through the
  // returned pointer is seen by every later caller.
  static SvcSeams seams;
  return &seams;
}

DWORD svc_wait_limit_ms() {
  char text[32];
  DWORD n = GetEnvironmentVariableA("SVCKIT_WAIT_LIMIT", text, sizeof text);
  // 0 means unset or empty. A value that does not fit returns the size it needs instead of a
  // length, and TEXT must not be read then.
  if (n == 0 || n >= sizeof text) return kDefaultWaitLimitSeconds * 1000;
  char* end = nullptr;
  unsigned long seconds = std::strtoul(text, &end, 10);
  // The whole text must be a number in range: "90" gives 90000 ms, while "90s" stops at the 's'
  // and falls back to 600000. The upper limit also keeps the product, at most 86400000, within a
  // DWORD.
  if (end == text || *end || seconds < 1 || seconds > 86400) return kDefaultWaitLimitSeconds * 1000;
  return static_cast<DWORD>(seconds * 1000);
}

void svc_report(const char* source, int line, const char* text) {
  TolmMsgReportEventExtra("svckit.dll", source, line, kCategory, 1, text);
}

void svc_reportf(const char* source, int line, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // Cuts the text at 1023 characters and still terminates it, so a long report is shortened.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  svc_report(source, line, text);
}

std::string svc_error_text(DWORD error) {
  char text[512];
  // Many system messages hold placeholders such as %1. No arguments are passed for them, so they
  // have to be left in the text unexpanded.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  if (n == 0) {
    std::snprintf(text, sizeof text,
                  "Retrieving system error message for error number '%lu' failed (system error "
                  "code: %lu).",
                  static_cast<unsigned long>(error), static_cast<unsigned long>(GetLastError()));
    return text;
  }
  std::string result(text, n < sizeof text ? n : sizeof text - 1);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

// ---- Table and names -------------------------------------------------------------

SVCKIT_API int TolmSvcGetInfo(int id, const char** name, const char** display,
                              const char** program, int* env_required) {
  const SvcRow* row = svc_row(id);
  // An unknown id leaves all the outputs untouched.
  if (!row) return 0;
  // Each output may be null when the caller does not want it. The texts belong to the table row
  // and are not the caller's to free.
  if (name) *name = row->name;
  if (display) *display = row->display;
  if (program) *program = row->program;
  if (env_required) *env_required = row->env_required ? 1 : 0;
  return 1;
}

SVCKIT_API int MapServiceNameToServiceId(const char* name) { return svc_map_name(name); }

SVCKIT_API int TolmSvcNameGet(int id, const char* env, char* name) {
  return svc_form_name(id, env, name, 260, nullptr, 0);
}

SVCKIT_API int TolmSvcNameGetEx(int id, const char* env, char* name, DWORD size, char* display,
                                DWORD display_size) {
  return svc_form_name(id, env, name, size, display, display_size);
}

// A service that needs an environment takes its directory from ENV and ignores COMPUTER; the
// others do the reverse. A failed directory lookup does not fail the call: the path is then formed
// from an empty directory and the result is still 1. 0 means an unknown id or no buffer.
SVCKIT_API int TolmSvcPathGetEx(int id, const char* env, char* buffer, DWORD size,
                                const char* computer, int view) {
  const SvcRow* row = svc_row(id);
  if (!row || !buffer || size == 0) return 0;
  char dir[AL_ENV_ROOT_MAX] = "";
  if (row->env_required) {
    // A view of 0 stands for the current default view here; the global directory lookup below gets
    // VIEW unchanged.
    if (!empty(env) && al_reg_get_env_root_ex(env, dir, sizeof dir, view ? view : al_reg_view())) {
      // A tenant's programs are its landlord's.
      auto tenant = std::make_unique<SaasTenant>();
      char error[256];
      // The root found above stays in place unless the landlord lookup succeeds and names one.
      if (saas_get_landlord_qor(tenant.get(), dir, error, sizeof error) && tenant->landlord[0])
        std::snprintf(dir, sizeof dir, "%s", tenant->landlord);
    } else {
      dir[0] = '\0';
    }
  } else {
    char error[512] = "";
    if (!service_dir(computer, dir, sizeof dir, view, error, sizeof error)) {
      SVC_REPORTF("Failed to get generic tolm directory. The error is: %s", error);
      dir[0] = '\0';
    }
  }
  svc_program_path(dir, row->program, buffer, size);
  return 1;
}

SVCKIT_API int TolmSvcPathGet(int id, const char* env, char* buffer, DWORD size) {
  return TolmSvcPathGetEx(id, env, buffer, size, nullptr, al_reg_view());
}

SVCKIT_API int GetTolmServiceDirEx(const char* computer, char* buffer, DWORD size, int view) {
  char error[512] = "";
  if (service_dir(computer, buffer, size, view, error, sizeof error)) return 1;
  SVC_REPORTF("Failed to get generic tolm directory. The error is: %s", error);
  return 0;
}

SVCKIT_API int GetTolmServiceDir(const char* computer, char* buffer, DWORD size) {
  return GetTolmServiceDirEx(computer, buffer, size, al_reg_view());
}

SVCKIT_API int TolmSvcGetQorRegPart(int id) {
  if (!svc_row(id)) return 0;
  char path[1024];
  // The path of the installed service comes first and settles the answer: for a machine type other
  // than these two the result is 0, without trying the directories below.
  if (GetServiceBinPath(id, nullptr, path, sizeof path)) {
    switch (get_image_machine(path)) {
      case IMAGE_FILE_MACHINE_I386: return AL_REG_VIEW32;
      case IMAGE_FILE_MACHINE_AMD64: return AL_REG_VIEW64;
      default: return 0;
    }
  }
  // Nothing is installed, so the view whose directory really holds the program decides. With a
  // copy in both, the 64-bit view wins because it is tried first.
  for (int view : {AL_REG_VIEW64, AL_REG_VIEW32})
    if (TolmSvcPathGetEx(id, nullptr, path, sizeof path, nullptr, view) && file_exists(path))
      return view;
  return 0;
}

// ---- Cluster flags --------------------------------------------------------------------

namespace {

int set_flag(bool nonqor, const char* env, BYTE enabled, int view) {
  char key[AL_REG_PATH_MAX];
  if (svc_cluster_key(nonqor, env, key, sizeof key) < 0) return 0;
  // Any non-zero byte is stored as 1, so 7 and 1 leave the same value.
  DWORD value = enabled ? 1 : 0;
  return al_reg_set_number(key, "Enabled", &value, 4, view | AL_REG_MACHINE) ? 1 : 0;
}

int get_flag(bool nonqor, const char* env, int view) {
  char key[AL_REG_PATH_MAX];
  if (svc_cluster_key(nonqor, env, key, sizeof key) < 0) return 0;
  DWORD value = 0;
  // A value that is missing or cannot be read gives 0, the same as a stored 0; callers cannot tell
  // these apart.
  return al_reg_query_value("Enabled", &value, sizeof value, view | AL_REG_MACHINE, key) && value
             ? 1
             : 0;
}

// Asks the cluster layer whether a cluster can be opened on this computer.
// The layer is loaded by name: without it the computer is no cluster node.
int cluster_present() {
  HMODULE layer = LoadLibraryA("qcluster.dll");
  if (!layer) return 0;
  using Open = void* (*)(const WCHAR*);
  using Close = BOOL (*)(void*);
  auto open = reinterpret_cast<Open>(reinterpret_cast<void*>(GetProcAddress(layer, "QcOpenCluster")));
  auto close = reinterpret_cast<Close>(reinterpret_cast<void*>(GetProcAddress(layer, "QcClose")));
  int present = 0;
  // Both functions are required before opening, since a cluster that was opened must also be
  // closed.
  if (open && close) {
    if (void* cluster = open(nullptr)) {
      present = 1;
      close(cluster);
    }
  }
  // Comes after the last call through OPEN and CLOSE, whose addresses are only good while the
  // layer is loaded.
  FreeLibrary(layer);
  return present;
}

// -1 until IsCluster has asked, then 0 or 1 for the life of the process; a cluster set up later is
// not noticed before a restart.
int g_cluster = -1;

}  // namespace

SVCKIT_API int IsCluster() {
  if (g_cluster < 0) g_cluster = cluster_present() ? 1 : 0;
  return g_cluster;
}

SVCKIT_API int SetNonQorServicesClusterEnabled(BYTE enabled, int view) {
  return set_flag(true, nullptr, enabled, view);
}

SVCKIT_API int GetNonQorServicesClusterEnabled(int view) { return get_flag(true, nullptr, view); }

SVCKIT_API int SetQorClusterEnabled(const char* env, BYTE enabled, int view) {
  return set_flag(false, env, enabled, view);
}

SVCKIT_API int GetQorClusterEnabled(const char* env, int view) {
  return get_flag(false, env, view);
}

// ---- Renaming an environment key --------------------------------------------------------

SVCKIT_API int RenameEnvRegEx(const char* old_name, const char* new_name, int view) {
  // Names are compared without case because registry key names are: "QA" and "qa" are one key, and
  // copying it onto itself and then deleting the source would lose it.
  if (!svc_env_name_ok(old_name) || !svc_env_name_ok(new_name) || same_text(old_name, new_name))
    return 0;
  char from[AL_REG_PATH_MAX], to[AL_REG_PATH_MAX];
  if (al_reg_key_path(from, sizeof from, old_name, nullptr) < 0 ||
      al_reg_key_path(to, sizeof to, new_name, nullptr) < 0)
    return 0;
  if ((under_wow64() && al_reg_key_exists(HKEY_LOCAL_MACHINE, to, AL_REG_VIEW64)) ||
      al_reg_key_exists(HKEY_LOCAL_MACHINE, to, AL_REG_VIEW32))
    return 0;
  // Source and target use the same view, so only that view's key is renamed. The old key is not
  // touched until the copy has succeeded.
  if (!al_reg_copy_tree(HKEY_LOCAL_MACHINE, from, HKEY_LOCAL_MACHINE, to, view, view, false)) {
    // The old key stays as it was; what the failed copy made of the new
    // one goes again.
    if (al_reg_key_exists(HKEY_LOCAL_MACHINE, to, view)) {
      al_reg_delete_tree(HKEY_LOCAL_MACHINE, to, view);
      RegDeleteKeyExA(HKEY_LOCAL_MACHINE, to, al_reg_view_access(view), 0);
    }
    return 0;
  }
  // On failure here the complete copy stays under the new name, although the result is 0.
  if (!al_reg_delete_tree(HKEY_LOCAL_MACHINE, from, view)) return 0;
  // The emptied key goes too: left behind it would keep the old name taken
  // and a rename back would be refused.
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, from, al_reg_view_access(view), 0);
  return 1;
}

SVCKIT_API int RenameEnvReg(const char* old_name, const char* new_name) {
  return RenameEnvRegEx(old_name, new_name, al_reg_view());
}

SVCKIT_API int GetNetWorkPath(const char* path, char* buffer, DWORD size) {
  // The drive lookup needs no state of its own, hence the null context.
  return svc_network_path(path, buffer, size, drive_connection, nullptr);
}
