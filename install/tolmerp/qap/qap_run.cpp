// The run markers that keep a second installer run away from the same
// client or server environment, and the Windows temporary directory.
#include <cstring>
#include <string>

#include "qap_int.h"
#include "qap_sys.h"
#include "qap_target.h"

using namespace qap;

namespace {

// The copy ends at the first NUL or after size bytes, so an array filled to its last byte without
// a terminator is not read past its end.
std::string field(const char* text, std::size_t size) {
  return std::string(text, strnlen(text, size));
}

// A name that becomes one directory level: no separators, no drive, not
// "." or "..", so that a host's value cannot point the marker elsewhere.
bool is_plain_name(const std::string& name) {
  return name.find_first_of("\\/:") == std::string::npos && name != "." && name != "..";
}

bool make_level(const std::string& path) { return sys::make_dir(path) >= 0; }

// The size check keeps a path that is one lone separator; "C:\Temp\\" becomes "C:\Temp".
std::string without_sep(std::string path) {
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

// Creation and removal both get the name here, so they must pass the same answer about the host,
// or the removal looks for another spelling of the path.
std::string server_marker(const QapData* ctx, bool local) {
  std::string root = field(ctx->QorPath, sizeof ctx->QorPath);
  std::string name = field(ctx->ProductName, sizeof ctx->ProductName) + "Server.run";
  if (local) return root + sys::kSep + "lib" + sys::kSep + "install" + sys::kSep + name;
  return root + "/lib/install/" + name;
}

}  // namespace

// A null buffer makes this a mere test for a temporary directory; otherwise the buffer must hold
// 500 bytes.
QAP_API int QapWinTemp(char* buffer) {
  std::string dir;
  if (!sys::temp_dir(&dir)) return -1;
  if (buffer) copy_to(buffer, 500, dir);
  return 0;
}

// Both buffers must hold 500 bytes. dir is read as the setup directory unless the temporary one is
// used, and on success it receives the directory that holds the marker.
QAP_API int QapCheckSetRunning(char* dir, char* tempdir, QapData* ctx) {
  if (!ctx || !dir || !tempdir) return -1;
  QAP_TRACE(ctx, "QapCheckSetRunning");
  std::string temp;
  if (!sys::temp_dir(&temp)) {
    ctx->ErrorNr = QAP_E_NO_TEMP;
    return -1;
  }
  copy_to(tempdir, 500, temp);
  bool own = ctx->OwnSetupDir == 0 || ctx->ForceTempSetupDir != 0;
  if (own) copy_to(dir, 500, temp);
  std::size_t tl = std::strlen(tempdir);
  // Only tempdir loses its separator; dir was copied before this and keeps it for the joining
  // below.
  if (tl > 1 && (tempdir[tl - 1] == '\\' || tempdir[tl - 1] == '/')) tempdir[tl - 1] = '\0';

  std::string path(dir, strnlen(dir, 500));
  if (!make_level(without_sep(path))) return fail(ctx, QAP_E_MARKER_DIR, path.c_str());
  if (own) {
    std::string product = field(ctx->ProductName, sizeof ctx->ProductName);
    std::string env = field(ctx->Environment, sizeof ctx->Environment);
    // No separator is added after path, so it has to end with one: "C:\Temp\" with product P and
    // environment E gives "C:\Temp\P Setup\E".
    std::string setup = path + product + " Setup";
    std::string full = setup + sys::kSep + env;
    if (!is_plain_name(product) || !is_plain_name(env))
      return fail(ctx, QAP_E_MARKER_DIR, full.c_str());
    if (!make_level(setup)) return fail(ctx, QAP_E_MARKER_DIR, setup.c_str());
    if (!make_level(full)) return fail(ctx, QAP_E_MARKER_DIR, full.c_str());
    // dir takes 499 characters and the terminator. The test comes before the marker is created, so
    // a path that is too long leaves no marker behind.
    if (full.size() >= 500) return fail(ctx, QAP_E_MARKER_DIR, full.c_str());
    path = full;
  }
  std::string marker = without_sep(path) + sys::kSep +
                       field(ctx->ProductName, sizeof ctx->ProductName) + "Client.run";
  // Created only when absent, in one step, so that two runs starting at
  // once cannot both take it.
  int made = sys::create_new(marker);
  if (made == 1) {
    ctx->ErrorNr = QAP_E_RUNNING;
    return QAP_E_RUNNING;
  }
  if (made < 0) return fail(ctx, QAP_E_CLIENT_MARKER, marker.c_str());
  // QapRemoveRunning builds the marker's path from ctx->TmpDir, so it finds this marker only if
  // TmpDir names the directory handed back here.
  copy_to(dir, 500, path);
  return 0;
}

QAP_API int QapRemoveRunning(QapData* ctx) {
  if (!ctx || !ctx->TmpDir[0]) return 0;
  sys::remove_file(without_sep(field(ctx->TmpDir, sizeof ctx->TmpDir)) + sys::kSep +
                   field(ctx->ProductName, sizeof ctx->ProductName) + "Client.run");
  return 0;
}

QAP_API int QapCheckSetRunningServer(QapData* ctx) {
  if (!ctx) return -1;
  QAP_TRACE(ctx, "QapCheckSetRunningServer");
  int local = QapIsLocalHost(text_of(ctx->Hostname).c_str(), ctx);
  std::string marker = server_marker(ctx, local == 1);
  int made;
  if (local == 1) {
    made = sys::create_new(marker);
  } else {
    // On a remote target the test and the creation are two commands.
    int there = target::file_exists(ctx, marker);
    // An existing file gives 1, an absent one that could be created gives 0, and a failed test or
    // creation gives -1.
    made = there == 1 ? 1 : there == 0 && target::create_empty(ctx, marker) ? 0 : -1;
  }
  if (made == 1) {
    ctx->ErrorNr = QAP_E_RUNNING;
    return QAP_E_RUNNING;
  }
  if (made < 0) return fail(ctx, QAP_E_SERVER_MARKER, marker.c_str(), nullptr, false);
  // This flag records that the marker is this run's own. A run that was refused leaves it unset,
  // so QapRemoveRunningServer does not delete the other run's marker.
  ctx->SetRunningServer = 1;
  return 0;
}

QAP_API int QapRemoveRunningServer(QapData* ctx) {
  if (!ctx || ctx->SetRunningServer != 1) return 0;
  int local = QapIsLocalHost(text_of(ctx->Hostname).c_str(), ctx);
  std::string marker = server_marker(ctx, local == 1);
  if (local == 1 ? !sys::remove_file(marker) : !target::remove(ctx, marker))
    return fail(ctx, QAP_E_SERVER_MARKER_REMOVE, marker.c_str(), nullptr, false);
  // Cleared only after the removal succeeded; after a failure the call can be repeated.
  ctx->SetRunningServer = 0;
  return 0;
}
