// clucfg.dll: an environment as a resource of the failover cluster, over
// the cluster layer (qcluster_api.h) and svckit.dll's cluster flags (see
// clucfg_api.h).
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "al_env.h"
#include "al_reg.h"
#include "clucfg_api.h"
#include "clucfg_core.h"
#include "qcluster_api.h"
#include "svckit_api.h"
#include "tolmmsg_api.h"

namespace {

// Callers take these codes as something other than plain failure. kPending starts a wait. kExists,
// kDepExists, kStored and kTypeNotFound mean that the wanted state is already there. kInvalidState
// and kNotOnline are let pass when a resource is taken off-line before its removal.
const DWORD kPending = 997, kExists = 183, kDepExists = 5003, kInvalidState = 5023;
const DWORD kStored = 5024, kNotOnline = 5038, kTypeNotFound = 5078;
// An environment name holds at most this many characters, like its
// registry key.
const int kEnvChars = 256;

// Copies unit by unit between the two string types. This keeps surrogate pairs intact because
// wchar_t has 16 bits on Windows, which the WCHAR casts of the char16_t constants below rely on
// too.
std::wstring w(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
std::u16string u(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }

// 8-bit text in the system code page for a UTF-16 name ("" when it cannot
// be converted).
std::string narrow(const std::wstring& s) {
  if (s.empty()) return {};
  // The explicit length makes the count leave out the terminator, so out gets exactly n bytes;
  // wide_acp below passes -1 instead and has to trim one.
  const int n = WideCharToMultiByte(CP_ACP, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, s.c_str(), static_cast<int>(s.size()), &out[0], n, nullptr,
                      nullptr);
  return out;
}

// ENV in UTF-16 into OUT; false when it is missing, empty, does not fit
// the buffer or cannot be converted (never cut).
bool env_wide(const char* env, WCHAR (&out)[kEnvChars]) {
  out[0] = 0;
  if (!env || !*env) return false;
  // Length -1 converts the terminator too, so it takes one of the 256 places and a name can have
  // at most 255 UTF-16 units. Bytes that are invalid in the code page make the call fail instead
  // of being replaced, so two different names cannot end up as the same one.
  const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, env, -1, out, kEnvChars);
  if (n <= 0) {
    out[0] = 0;
    return false;
  }
  return true;
}

// The name becomes one component of the key SOFTWARE\Tolm\ENV: a backslash would reach into a
// subkey, and a registry key name has at most 255 characters.
bool env_key_ok(const char* env) {
  return env && *env && std::strlen(env) <= 255 && !std::strchr(env, '\\');
}

// Joins the number and the system's text. The line break that system messages end with is stripped
// so the result can stand inside a report line; error 5 gives "The error number is 5: Access is
// denied." on an English system. Without a system text the number stands alone.
std::string error_text(DWORD error) {
  char text[512] = "";
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, text, sizeof text, nullptr);
  char out[640];
  if (n) {
    std::string t(text, n);
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r' || t.back() == ' ')) t.pop_back();
    std::snprintf(out, sizeof out, "The error number is %d: %s", static_cast<int>(error), t.c_str());
  } else {
    std::snprintf(out, sizeof out, "The error number is %d", static_cast<int>(error));
  }
  return out;
}

// Formats into a fixed buffer, so a report longer than 4095 characters is cut, and hands it to the
// message library with the caller's line.
void reportv(int line, int severity, const char* format, va_list args) {
  char text[4096];
  std::vsnprintf(text, sizeof text, format, args);
  TolmMsgReportEventExtra("clucfg.dll", __FILE__, line, 92, severity, text);
}
// The attribute lets the compiler check the arguments against the format; it stands on a separate
// declaration because GCC does not accept it in this place on a definition.
void report_at(int line, int severity, const char* format, ...) __attribute__((format(printf, 3, 4)));
void report_at(int line, int severity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  reportv(line, severity, format, args);
  va_end(args);
}
// These are macros so that __LINE__ is the line of the reporting statement and not one inside
// report_at. REPORT passes severity 1, WARN severity 2.
#define REPORT(...) report_at(__LINE__, 1, __VA_ARGS__)
#define WARN(...) report_at(__LINE__, 2, __VA_ARGS__)

void progress(const char* format, ...) __attribute__((format(printf, 1, 2)));
void progress(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  // Flushed at once so that the step is visible before a cluster call or a wait that may last
  // minutes.
  std::fflush(stderr);
}

// A handle of the cluster layer, closed at the end of its scope.
struct H {
  QCHANDLE h = nullptr;
  H() = default;
  explicit H(QCHANDLE x) : h(x) {}
  H(const H&) = delete;
  H& operator=(const H&) = delete;
  // The source gives up its handle, so exactly one object closes it.
  H(H&& o) noexcept : h(o.h) { o.h = nullptr; }
  H& operator=(H&& o) noexcept {
    reset(o.h);
    o.h = nullptr;
    return *this;
  }
  ~H() { reset(nullptr); }
  // Closes the held handle before taking over X, so X must not be the handle already held. With
  // nullptr it just closes.
  void reset(QCHANDLE x) {
    if (h) QcClose(h);
    h = x;
  }
  explicit operator bool() const { return h != nullptr; }
};

// Pause in milliseconds between two state reads in wait_state, shared by all waits in the process;
// clucfg_set_poll_ms changes it.
DWORD g_poll_ms = 500;

// The names of an enumeration; false when an item cannot be read. A name
// longer than the buffer is read again with the length the layer gives.
bool enum_names(QCHANDLE e, std::vector<std::wstring>* out, std::vector<DWORD>* kinds = nullptr) {
  out->clear();
  if (!e) return false;
  std::vector<WCHAR> buf(256);
  for (DWORD i = 0;; ++i) {
    // chars goes in as the buffer's capacity and comes back as the name's length, so it is set
    // anew for each item.
    DWORD kind = 0, chars = static_cast<DWORD>(buf.size());
    DWORD rc = QcEnumItem(e, i, &kind, buf.data(), &chars);
    if (rc == ERROR_MORE_DATA) {
      // A name of 300 characters answers ERROR_MORE_DATA with chars = 300; the buffer grows to 301
      // and the same index is read again. The larger buffer stays for the following items. The
      // bound of about a million characters keeps an absurd length from turning into a huge
      // allocation.
      if (chars >= (1u << 20)) return false;
      buf.resize(chars + 1);
      chars = static_cast<DWORD>(buf.size());
      rc = QcEnumItem(e, i, &kind, buf.data(), &chars);
    }
    if (rc == ERROR_NO_MORE_ITEMS) return true;
    // The names read before the error stay in OUT. Callers that ignore the result, such as
    // type_in_use, work with that partial list.
    if (rc != 0) return false;
    // The reported length is capped at one less than the buffer, so the string is never built from
    // memory past its end.
    out->emplace_back(buf.data(), chars < buf.size() ? chars : buf.size() - 1);
    if (kinds) kinds->push_back(kind);
  }
}

// The bytes of a resource control (or a type control when TYPE is given);
// an error code. Answers are bounded at 16 MiB.
DWORD control(QCHANDLE res, QCHANDLE cluster, const WCHAR* type, DWORD code,
              std::vector<BYTE>* out) {
  // Most of the work is finding the size: an answer of 2000 bytes fails on the first 512, sets got
  // to 2000, and is fetched in the second round. Up to four rounds are made because the answer may
  // grow between two calls.
  out->assign(512, 0);
  for (int round = 0; round < 4; ++round) {
    DWORD got = 0;
    const DWORD rc =
        type ? QcResourceTypeControl(cluster, type, code, nullptr, 0, out->data(),
                                     static_cast<DWORD>(out->size()), &got)
             : QcResourceControl(res, code, nullptr, 0, out->data(),
                                 static_cast<DWORD>(out->size()), &got);
    // A retry makes sense just when the wanted size is larger than the present buffer and within
    // the bound; otherwise ERROR_MORE_DATA falls through and is returned as the error.
    if (rc == ERROR_MORE_DATA && got > out->size() && got <= (16u << 20)) {
      out->assign(got, 0);
      continue;
    }
    if (rc != 0) return rc;
    // A success that claims more bytes than the buffer holds is refused; resizing to it would
    // append zeros that the layer never wrote.
    if (got > out->size()) return ERROR_INVALID_DATA;
    out->resize(got);
    return 0;
  }
  return ERROR_MORE_DATA;
}

// The type of a resource; empty when it cannot be read.
std::wstring resource_type(QCHANDLE res) {
  std::vector<BYTE> b;
  if (control(res, nullptr, nullptr, QC_CTL_GET_TYPE, &b) != 0) return {};
  std::wstring t;
  // Puts the UTF-16 units together from little-endian byte pairs, so 50 00 becomes "P". An odd
  // last byte is ignored, and text counts only once its terminator is seen.
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
    const WCHAR c = static_cast<WCHAR>(b[i] | b[i + 1] << 8);
    if (!c) return t;
    t.push_back(c);
  }
  return {};  // no terminator
}

// The property "Environment" of a resource; false when it has none or the
// list cannot be read.
bool resource_env(QCHANDLE res, std::wstring* env) {
  std::vector<BYTE> b;
  if (control(res, nullptr, nullptr, QC_CTL_GET_PRIVATE_PROPS, &b) != 0) return false;
  std::u16string v;
  // A missing property and a malformed list end the same way, so find_env_resource passes over
  // such a resource instead of failing.
  if (clu_proplist_find_text(b.data(), b.size(), kCluEnvProperty, &v) != 1) return false;
  *env = w(v);
  return true;
}

// The group of a resource, or empty.
std::wstring resource_group(QCHANDLE res, std::wstring* owner = nullptr, DWORD* state = nullptr) {
  std::vector<WCHAR> node(256), group(256);
  // The second round is for names longer than 255 characters: the first then fails with
  // ERROR_MORE_DATA and leaves the needed lengths in nc and gc.
  for (int round = 0; round < 2; ++round) {
    DWORD nc = static_cast<DWORD>(node.size()), gc = static_cast<DWORD>(group.size());
    const DWORD s = QcResourceState(res, node.data(), &nc, group.data(), &gc);
    if (s == static_cast<DWORD>(-1)) {
      // The state call signals failure by -1, with the reason in GetLastError. Any other error, or
      // an absurd length, ends in an empty group name, which drive_entries reads as "state not
      // readable".
      if (GetLastError() != ERROR_MORE_DATA || nc >= (1u << 20) || gc >= (1u << 20)) return {};
      node.resize(nc + 1 > node.size() ? nc + 1 : node.size());
      group.resize(gc + 1 > group.size() ? gc + 1 : group.size());
      continue;
    }
    // Owner and state are written on success only, so callers preset them.
    if (owner) *owner = node.data();
    if (state) *state = s;
    return group.data();
  }
  return {};
}

// The environment's resource and group: the resources of the two
// environment types whose property names ENV; found only when all of them
// have one type, the last one found counting.
bool find_env_resource(QCHANDLE cluster, const std::wstring& env, std::wstring* resource,
                       std::wstring* group) {
  bool seen[2] = {false, false};
  std::wstring last_res, last_group;
  const char16_t* types[2] = {kCluTypeName, kCluTypeNameOld};
  for (int t = 0; t < 2; ++t) {
    H e(QcOpenTypeEnum(cluster, reinterpret_cast<const WCHAR*>(types[t])));
    std::vector<std::wstring> names;
    // A type that cannot be listed counts as having no resources, so a cluster that knows just one
    // of the two types still gives a result.
    if (!enum_names(e.h, &names)) continue;
    for (const auto& name : names) {
      H r(QcOpenResource(cluster, name.c_str()));
      std::wstring value;
      // Resources that cannot be opened or have no readable property are passed over. The names
      // are compared without regard to ASCII case, so "Prod" finds "PROD".
      if (!r || !resource_env(r.h, &value) || !clu_same_text(u(value), u(env))) continue;
      seen[t] = true;
      last_res = name;
      last_group = resource_group(r.h);
    }
  }
  // Equal flags cover two cases at once: neither type has a match, or both have one and the choice
  // would be ambiguous. Either way the outputs stay untouched.
  if (seen[0] == seen[1]) return false;
  if (resource) *resource = last_res;
  if (group) *group = last_group;
  return true;
}

// The wait of an on-line or off-line that answered "pending": the state
// read every poll until TARGET, FAILED, an error or the overall bound.
template <class Read>
bool wait_state(Read read, DWORD target, DWORD failed) {
  // The limit is read once per wait, so a change of the environment variable takes effect from the
  // next wait.
  const DWORD limit = clucfg_wait_limit_ms();
  const DWORD start = GetTickCount();
  for (;;) {
    // The state is read before the first sleep, so a target already reached costs no pause, and
    // even the shortest limit allows one read.
    const DWORD s = read();
    if (s == target) return true;
    if (s == failed || s == static_cast<DWORD>(-1)) return false;
    // The unsigned difference stays right when the tick count wraps after about 49.7 days: from
    // 0xFFFFFF00 to 0x00000100 is 0x200, or 512 ms.
    if (GetTickCount() - start >= limit) return false;
    Sleep(g_poll_ms);
  }
}

// Passes no name buffers, since the wait needs just the state. False covers the failed state, a
// read error and the timeout alike.
bool wait_resource(QCHANDLE res, DWORD target) {
  return wait_state([&] { return QcResourceState(res, nullptr, nullptr, nullptr, nullptr); },
                    target, QC_RES_FAILED);
}
bool wait_group(QCHANDLE group, DWORD target) {
  return wait_state([&] { return QcGroupState(group, nullptr, nullptr); }, target,
                    QC_GROUP_FAILED);
}

// The global bin directory of this computer (32-bit view); false with the
// report made.
bool global_bin(std::string* bin, const char* prefix) {
  // PREFIX is the name of the exported function at work, put in front of the report so that it
  // shows which operation failed.
  char dir[MAX_PATH], err[512] = "";
  if (!GetGlobalTolmDirectory(0, dir, sizeof dir, err, sizeof err, AL_REG_VIEW32)) {
    REPORT("%sGetTolmSysDir: could not retrieve generic tolm directory (%s)", prefix, err);
    return false;
  }
  *bin = std::string(dir) + "\\bin";
  return true;
}

// The root of ENV in the local registry's VIEW; empty when not registered.
std::string env_root(const char* env, int view) {
  if (!env_key_ok(env)) return {};
  char root[1024];
  const std::string key = std::string("SOFTWARE\\Tolm\\") + env;
  // A value that is present but empty also leaves an empty root, and callers treat that as not
  // registered.
  if (!al_reg_query_string("QOR", root, sizeof root, view, key.c_str())) return {};
  return root;
}

// The cluster of this computer with its bin directory, the first step of
// registration and removal: 0, -1 or -3.
int open_tolm_cluster(H* cluster, std::string* bin, const char* prefix) {
  // A null name opens the cluster this computer belongs to. When the directory lookup below fails
  // with -3, the handle stays in CLUSTER and is closed by the caller's object.
  cluster->reset(QcOpenCluster(nullptr));
  if (!*cluster) {
    REPORT("%sOpenTolmCluster: could not open a handle to the cluster", prefix);
    return -1;
  }
  if (!global_bin(bin, prefix)) {
    REPORT("%sOpenTolmCluster: unable to retrieve tolm system directory on current node", prefix);
    return -3;
  }
  return 0;
}

std::wstring wide_acp(const std::string& s) {
  if (s.empty()) return {};
  // With length -1 the count n includes the terminator, which the resize to n - 1 takes off again.
  // Unlike env_wide, bytes that are invalid in the code page are not refused here.
  const int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &out[0], n);
  out.resize(n - 1);
  return out;
}

// The environment's disk: the first "Physical Disk" resource whose first
// partition is the drive of ROOT.
bool find_env_disk(QCHANDLE cluster, const std::wstring& root, std::wstring* disk,
                   std::wstring* group) {
  // A root such as "E:\tolm" gives "E:". A root without a drive letter, for instance a network
  // path, can have no disk here.
  const std::u16string drive = clu_root_drive(u(root));
  if (drive.empty()) return false;
  H e(QcOpenEnum(cluster, QC_ENUM_RESOURCE));
  std::vector<std::wstring> names;
  if (!enum_names(e.h, &names)) return false;
  for (const auto& name : names) {
    H r(QcOpenResource(cluster, name.c_str()));
    if (!r || !clu_same_text(u(resource_type(r.h)), kCluDiskType)) continue;
    std::vector<BYTE> b;
    std::vector<std::vector<std::u16string>> disks;
    // Disks whose storage data cannot be read or hold no named partition are passed over. The
    // emptiness tests also protect the access to disks[0][0] below.
    if (control(r.h, nullptr, nullptr, QC_CTL_GET_STORAGE, &b) != 0 ||
        !clu_storage_disks(b.data(), b.size(), &disks) || disks.empty() || disks[0].empty())
      continue;
    if (!clu_same_text(disks[0][0], drive)) continue;
    *disk = name;
    *group = resource_group(r.h);
    return true;
  }
  return false;
}

// Removes one resource of the environment's group: a disk goes back to
// "Available Storage", any other resource is deleted. 0, -14 or -29.
int remove_resource(QCHANDLE cluster, const std::wstring& name, const char* prefix) {
  const std::string n8 = narrow(name);
  progress("Removing cluster resource: %s\n", n8.c_str());
  H r(QcOpenResource(cluster, name.c_str()));
  if (!r) {
    REPORT("%sRemoveTolmResource: could not delete resource %s: %s", prefix, n8.c_str(),
           error_text(GetLastError()).c_str());
    return -14;
  }
  // The resource is taken off-line first, since it must not be running when it is moved or
  // deleted.
  DWORD rc = QcOfflineResource(r.h);
  // The result of the wait is not looked at: if the resource does not get off-line in time, the
  // move or delete below is still tried and its own error decides.
  if (rc == kPending) wait_resource(r.h, QC_RES_OFFLINE);
  // A resource that was not running in the first place is no obstacle, so those two codes pass.
  if (rc != 0 && rc != kPending && rc != kInvalidState && rc != kNotOnline) {
    REPORT("%sRemoveTolmResource: could not delete resource %s: %s", prefix, n8.c_str(),
           error_text(rc).c_str());
    return -29;
  }
  // Disks are kept in the cluster because they may hold data and can serve another group; deleting
  // the resource would take the disk out of the cluster's control.
  if (clu_same_text(u(resource_type(r.h)), kCluDiskType)) {
    H storage(QcOpenGroup(cluster, reinterpret_cast<const WCHAR*>(kCluAvailableStorage)));
    rc = storage ? QcMoveResource(r.h, storage.h) : GetLastError();
    // Bringing the disk back on-line is an extra. If it fails, the removal from the group still
    // counts as done.
    if (rc == 0) {
      const DWORD on = QcOnlineResource(r.h);
      if (on == kPending) wait_resource(r.h, QC_RES_ONLINE);
    }
  } else {
    rc = QcDeleteResource(r.h);
  }
  if (rc != 0) {
    REPORT("%sRemoveTolmResource: could not delete resource %s: %s", prefix, n8.c_str(),
           error_text(rc).c_str());
    return -14;
  }
  return 0;
}

// True when resources of TYPE remain; a cluster that cannot be opened
// here counts as none.
bool type_in_use(const char16_t* type, std::wstring* first) {
  // Opens a cluster handle of its own, independent of any the caller holds.
  H cluster(QcOpenCluster(nullptr));
  if (!cluster) {
    REPORT("ResourceTypeInUse: could not open a cluster handle");
    return false;
  }
  H e(QcOpenTypeEnum(cluster.h, reinterpret_cast<const WCHAR*>(type)));
  std::vector<std::wstring> names;
  // The result is ignored on purpose of the names: those read before an error still count, so a
  // single one is enough to report the type as in use.
  enum_names(e.h, &names);
  if (names.empty()) return false;
  if (first) *first = names.front();
  return true;
}

// Serves the four exported on-line and off-line calls. GROUP picks between the environment's whole
// group and its resource alone. The cluster is opened first, so without one the answer is -1 even
// for a bad name; an environment that cannot be found or opened gives -12.
int take(const char* env, bool group, bool online) {
  WCHAR wenv[kEnvChars];
  H cluster(QcOpenCluster(nullptr));
  if (!cluster) return -1;
  // One code per operation: -25 and -26 for a group going on-line and off-line, -19 and -20 for a
  // resource. It is returned for a refused request as well as for a wait that fails or times out.
  const int fail = group ? (online ? -25 : -26) : (online ? -19 : -20);
  std::wstring res, grp;
  if (!env_wide(env, wenv) || !find_env_resource(cluster.h, wenv, &res, &grp)) return -12;
  if (group) {
    H g(QcOpenGroup(cluster.h, grp.c_str()));
    if (!g) return -12;
    const DWORD rc = online ? QcOnlineGroup(g.h) : QcOfflineGroup(g.h);
    if (rc == 0) return 0;
    if (rc == kPending && wait_group(g.h, online ? QC_GROUP_ONLINE : QC_GROUP_OFFLINE)) return 0;
    return fail;
  }
  H r(QcOpenResource(cluster.h, res.c_str()));
  if (!r) return -12;
  const DWORD rc = online ? QcOnlineResource(r.h) : QcOfflineResource(r.h);
  if (rc == 0) return 0;
  if (rc == kPending && wait_resource(r.h, online ? QC_RES_ONLINE : QC_RES_OFFLINE)) return 0;
  return fail;
}

// The node names of the cluster; false when they cannot be listed.
bool node_names(QCHANDLE cluster, std::vector<std::wstring>* names) {
  H e(QcOpenEnum(cluster, QC_ENUM_NODE));
  return e && enum_names(e.h, names);
}

// Allocates with malloc because the copies end up in lists that the exported free functions
// release with free. Null when memory runs out.
WCHAR* dup_w(const std::wstring& s) {
  auto* p = static_cast<WCHAR*>(std::malloc((s.size() + 1) * sizeof(WCHAR)));
  if (p) std::memcpy(p, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
  return p;
}
char* dup_a(const std::string& s) {
  auto* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (p) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// The drive entries for FLAGS and the environment ENV (may be empty);
// false on any failure.
bool drive_entries(const std::wstring& env, int flags, std::vector<CluDriveEntry>* out) {
  out->clear();
  H cluster(QcOpenCluster(nullptr));
  if (!cluster) return false;
  // The two sources are independent bits. With both set, available disks are appended first and
  // resources after them; with neither, the result is an empty list and true.
  if (flags & CLU_DRIVES_AVAILABLE) {
    std::vector<BYTE> b;
    std::vector<std::vector<std::u16string>> disks;
    if (control(nullptr, cluster.h, reinterpret_cast<const WCHAR*>(kCluDiskType),
                QC_CTL_TYPE_AVAILABLE_DISKS, &b) != 0 ||
        !clu_storage_disks(b.data(), b.size(), &disks))
      return false;
    for (const auto& d : disks)
      for (const auto& p : d) out->push_back({kCluUnusedDisk, p});
  }
  if (flags & CLU_DRIVES_RESOURCES) {
    std::wstring env_group;
    // The result is not needed: when the environment has no resource, env_group stays empty, which
    // clu_disk_selected takes as "no group known".
    if (!env.empty()) find_env_resource(cluster.h, env, nullptr, &env_group);
    WCHAR local[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(local, &n)) local[0] = 0;
    H e(QcOpenEnum(cluster.h, QC_ENUM_RESOURCE));
    std::vector<std::wstring> names;
    if (!enum_names(e.h, &names)) return false;
    for (const auto& name : names) {
      H r(QcOpenResource(cluster.h, name.c_str()));
      // Unlike find_env_disk, one resource that cannot be read fails the whole call, so callers
      // never get a list that silently lacks a drive.
      if (!r) return false;
      if (!clu_same_text(u(resource_type(r.h)), kCluDiskType)) continue;
      CluDiskFacts facts;
      std::wstring owner;
      DWORD state = 0;
      const std::wstring group = resource_group(r.h, &owner, &state);
      if (group.empty()) return false;
      facts.online = state == QC_RES_ONLINE;
      facts.owner = u(owner);
      facts.group = u(group);
      // Filtering comes before the storage read, so a disk that is not wanted cannot fail the call
      // through unreadable storage data.
      if (!clu_disk_selected(flags, facts, u(local), u(env_group))) continue;
      std::vector<BYTE> b;
      std::vector<std::vector<std::u16string>> disks;
      if (control(r.h, nullptr, nullptr, QC_CTL_GET_STORAGE, &b) != 0 ||
          !clu_storage_disks(b.data(), b.size(), &disks))
        return false;
      for (const auto& d : disks)
        for (const auto& p : d) out->push_back({u(name), p});
    }
  }
  // Sorting comes last so that available disks and resources are ordered together.
  clu_sort_drives(out, flags);
  return true;
}

// Grows an array of T in steps of STEP; false when memory runs out.
template <class T>
bool grow(T** items, int* capacity, int count, int step) {
  // One step is enough because callers ask before each single element they add.
  if (count < *capacity) return true;
  // With a null array this allocates the first block. On failure the old block stays valid and
  // still belongs to the caller, who frees it.
  void* p = std::realloc(*items, sizeof(T) * static_cast<std::size_t>(*capacity + step));
  if (!p) return false;
  *items = static_cast<T*>(p);
  // New slots are zeroed: going from 10 to 20 clears slots 10 to 19. The free functions and the
  // nested arrays of the type list depend on unused pointers and counts being zero.
  std::memset(*items + *capacity, 0, sizeof(T) * static_cast<std::size_t>(step));
  *capacity += step;
  return true;
}

void (*g_admin_path_hook)(const char*, std::string*) = nullptr;

}  // namespace

// Upper bound for one wait, taken from CLUCFG_WAIT_LIMIT in seconds: "120" gives 120000 ms.
// Anything unusable falls back to ten minutes.
DWORD clucfg_wait_limit_ms() {
  char buf[32];
  const DWORD n = GetEnvironmentVariableA("CLUCFG_WAIT_LIMIT", buf, sizeof buf);
  // When the value does not fit, the call returns the size it needs, which is not below the buffer
  // size, so long values are rejected here.
  if (n && n < sizeof buf) {
    char* end;
    const long v = std::strtol(buf, &end, 10);
    // The whole text must be a number, so "10s" is refused. The top value of one day is 86400000
    // ms, well inside a DWORD.
    if (*end == 0 && v >= 1 && v <= 86400) return static_cast<DWORD>(v) * 1000;
  }
  return 600 * 1000;
}

// Zero selects the default again; a pause of 0 would make wait_state spin.
void clucfg_set_poll_ms(DWORD ms) { g_poll_ms = ms ? ms : 500; }

// Where a test puts the local directory that stands for a node's admin
// share (Wine reaches no other computer's shares).
void clucfg_set_admin_path_hook(void (*hook)(const char* unc, std::string* local)) {
  g_admin_path_hook = hook;
}

// Registers the environment in a fixed order: group, disk, resource type, resource, property,
// dependency, then the registry flags and the start. Each step uses what the earlier ones opened
// or created. The first failure returns its own negative code, and steps already done are not
// undone.
CLUCFG_API int RegisterQorOnCluster(const char* env) {
  const char* P = "RegisterQorOnClusterEx: ";
  H cluster;
  std::string bin;
  int rc = open_tolm_cluster(&cluster, &bin, P);
  if (rc) return rc;
  WCHAR wenv[kEnvChars];
  const std::string root = env_root(env, AL_REG_VIEW32);
  if (root.empty() || !env_wide(env, wenv)) return -8;
  // For an environment ABC the names are "Tarvex Halvane (ABC)" for the group and "Tarvex Halvane
  // Environment (ABC)" for the resource.
  const std::wstring group_name = w(clu_name(kCluGroupWord, u(wenv)));
  const std::wstring res_name = w(clu_name(kCluTypeName, u(wenv)));

  progress("Open cluster group for QOR (%s)\n", env);
  std::wstring found_res, found_group;
  const bool found = find_env_resource(cluster.h, wenv, &found_res, &found_group);
  H group;
  // An existing resource decides the group, whatever that group is called; a new group is made
  // only when the environment has no resource yet.
  if (found) {
    group.reset(QcOpenGroup(cluster.h, found_group.c_str()));
    if (!group) {
      REPORT("%sfailed to open QOR cluster group for QOR %s: %s", P, env,
             error_text(GetLastError()).c_str());
      return -30;
    }
    // Only a group that still bears the old standard name is renamed; a name chosen by an
    // administrator is kept.
    if (clu_same_text(u(found_group), clu_name(kCluGroupWordOld, u(wenv)))) {
      const DWORD e = QcRenameGroup(group.h, group_name.c_str());
      if (e) {
        REPORT("%sfailed to rename cluster group for QOR %s: %s", P, env, error_text(e).c_str());
        return -23;
      }
      // Must follow the rename, because the disk's group is read afterwards and compared with this
      // name. With the old name, a disk already in the right group would seem to be elsewhere.
      found_group = group_name;
    }
  } else {
    progress("Creating cluster group for QOR (%s)\n", env);
    group.reset(QcCreateGroup(cluster.h, group_name.c_str()));
    if (!group) {
      REPORT("%sunable to open/create cluster group for QOR %s: %s", P, env,
             error_text(GetLastError()).c_str());
      return -9;
    }
    found_group = group_name;
  }

  std::wstring disk_name, disk_group;
  if (!find_env_disk(cluster.h, wide_acp(root), &disk_name, &disk_group)) {
    REPORT("%sNo physical disk resource found for QOR %s (%s). Check whether the required cluster "
           "disk is online.",
           P, env, root.c_str());
    return -15;
  }
  const std::string disk8 = narrow(disk_name);
  H disk(QcOpenResource(cluster.h, disk_name.c_str()));
  if (!disk) {
    REPORT("%scould open cluster disk resource \"%s\": %s", P, disk8.c_str(),
           error_text(GetLastError()).c_str());
    return -16;
  }
  // Set when the disk would not go off-line. The move is still tried, but the function then
  // returns -28 before it touches the resource type or the resource.
  bool skip_resource = false;
  // The disk has to be in the environment's group because a cluster resource can depend only on
  // resources of its own group.
  if (!clu_same_text(u(disk_group), u(found_group))) {
    progress("Move disk resource \"%s\" from group \"%s\" to group \"%s\"\n", disk8.c_str(),
             narrow(disk_group).c_str(), narrow(found_group).c_str());
    // Stays 0 if the state cannot be read, since resource_group writes it on success only.
    DWORD state = 0;
    resource_group(disk.h, nullptr, &state);
    bool taken_off = false;
    // A disk that is running is taken off-line for the move, and taken_off remembers to start it
    // again. One that was already off-line is left that way.
    if (state == QC_RES_ONLINE) {
      const DWORD e = QcOfflineResource(disk.h);
      if (e != 0 && e != kPending) {
        WARN("%scould not take disk resource %s offline: %s", P, disk8.c_str(),
             error_text(e).c_str());
        rc = -28;
        skip_resource = true;
      } else if (e == kPending && !wait_resource(disk.h, QC_RES_OFFLINE)) {
        WARN("%scould not take disk resource %s offline: %s", P, disk8.c_str(),
             error_text(kPending).c_str());
        rc = -28;
        skip_resource = true;
      } else {
        taken_off = true;
      }
    }
    const DWORD e = QcMoveResource(disk.h, group.h);
    if (e) {
      REPORT("%scould not move disk \"%s\" to cluster group \"%s\": %s", P, disk8.c_str(),
             narrow(found_group).c_str(), error_text(e).c_str());
      return -21;
    }
    if (taken_off) {
      const DWORD on = QcOnlineResource(disk.h);
      if (on != 0 && on != kPending) {
        REPORT("%scould not take disk resource %s pmline: %s", P, disk8.c_str(),
               error_text(on).c_str());
        return -27;
      }
      // The wait only gives the disk time to come up; running into the limit does not end the
      // registration.
      if (on == kPending) wait_resource(disk.h, QC_RES_ONLINE);
    }
  }
  if (skip_resource) return rc;

  const std::string type8 = clu_narrow(kCluTypeName);
  progress("Open or create QOR cluster resource type '%s'\n", type8.c_str());
  // The monitor DLL is named by its full path in the global bin directory of this computer.
  const std::wstring dll = wide_acp(bin + "\\" + kCluResourceDll);
  DWORD e = QcCreateResourceType(cluster.h, reinterpret_cast<const WCHAR*>(kCluTypeName),
                                 reinterpret_cast<const WCHAR*>(kCluTypeName), dll.c_str(),
                                 CLU_LOOKS_ALIVE_MS, CLU_IS_ALIVE_MS);
  // The type is shared by all environments of the cluster, so finding it already there is the
  // normal case from the second registration on.
  if (e != 0 && e != kExists) {
    REPORT("%sCreateResType: unable to create resource type %s: %s", P, type8.c_str(),
           error_text(e).c_str());
    return -4;
  }

  progress("Open QOR resource\n");
  H res;
  if (found) {
    res.reset(QcOpenResource(cluster.h, found_res.c_str()));
    if (!res) {
      REPORT("%sfailed to open cluster resource for QOR %s: %s", P, env,
             error_text(GetLastError()).c_str());
      return -12;
    }
    // As with the group, only the old standard name is replaced. found_res need not follow,
    // because the steps below work through the handle.
    if (clu_same_text(u(found_res), clu_name(kCluTypeNameOld, u(wenv)))) {
      e = QcRenameResource(res.h, res_name.c_str());
      if (e) {
        REPORT("%sfailed to rename QOR resource for QOR '%s': %s", P, env, error_text(e).c_str());
        return -24;
      }
    }
    // An existing resource is stopped before its property and dependency are changed; it is
    // started again at the end.
    e = QcOfflineResource(res.h);
    // A failed wait has to stay apart from a finished one, as both begin with kPending. Adding
    // 0x10000 turns 997 into 66533, which escapes the reset to 0 on the next line; the mask in the
    // report brings back 997.
    if (e == kPending && !wait_resource(res.h, QC_RES_OFFLINE)) e = kPending + 0x10000;
    if (e == kPending) e = 0;
    if (e) {
      REPORT("%sunable to open/create tolm environment resource for QOR %s: %s", P, env,
             error_text(e & 0xFFFF).c_str());
      return -13;
    }
  } else {
    progress("Create QOR resource for QOR '%s'\n", env);
    res.reset(QcCreateResource(group.h, res_name.c_str(),
                               reinterpret_cast<const WCHAR*>(kCluTypeName), 0));
    if (!res) {
      REPORT("%sunable to open/create tolm environment resource for QOR %s: %s", P, env,
             error_text(GetLastError()).c_str());
      return -13;
    }
  }

  // This property ties the resource to its environment: find_env_resource recognises the resource
  // by it and not by the resource's name.
  const auto props = clu_proplist_text(kCluEnvProperty, u(wenv));
  DWORD got = 0;
  e = QcResourceControl(res.h, QC_CTL_SET_PRIVATE_PROPS, props.data(),
                        static_cast<DWORD>(props.size()), nullptr, 0, &got);
  // kStored counts as success, since the value has been saved.
  if (e != 0 && e != kStored) {
    REPORT("%sunable to set private properties of the tolm environment resource for QOR %s: %s", P,
           env, error_text(e).c_str());
    return -18;
  }

  progress("Add dependency to cluster disk resource\n");
  // The dependency makes the cluster bring the disk on-line before the environment and take it
  // off-line after it. An existing one is fine when the environment is registered again.
  e = QcAddDependency(res.h, disk.h);
  if (e != 0 && e != kDepExists) {
    REPORT("%sunable to set dependency on the %s resource for QOR %s: %s", P, disk8.c_str(), env,
           error_text(e).c_str());
    return -17;
  }

  // The flags are set only after the cluster objects are complete, so a failure above leaves them
  // unchanged. If the first call fails, the second is not made.
  if (!SetQorClusterEnabled(env, 1, AL_REG_VIEW32) ||
      !SetNonQorServicesClusterEnabled(1, AL_REG_VIEW32))
    return -10;
  // The registration stands whether or not the resource comes on-line;
  // a resource that does not is reported.
  e = QcOnlineResource(res.h);
  // A wait that fails leaves e at kPending, so a timeout is reported below with that number.
  if (e == kPending && wait_resource(res.h, QC_RES_ONLINE)) e = 0;
  if (e)
    REPORT("%sthe cluster resource for QOR %s did not come online: %s", P, env,
           error_text(e).c_str());
  return 0;
}

// Removes the environment's group with its contents, then the shared parts once no environment
// uses them. A null or empty ENV skips the first half and just clears up the resource type and the
// flag of the other services.
CLUCFG_API int UnregisterQorOnCluster(const char* env) {
  const char* P = "UnRegisterQorOnClusterEx: ";
  H cluster;
  std::string bin;
  int rc = open_tolm_cluster(&cluster, &bin, P);
  if (rc) return rc;
  if (env && *env) {
    WCHAR wenv[kEnvChars];
    if (env_root(env, AL_REG_VIEW32).empty() || !env_wide(env, wenv)) return -8;
    std::wstring res, grp;
    // An environment without a cluster resource is no error; its flag is still cleared below.
    if (find_env_resource(cluster.h, wenv, &res, &grp)) {
      const std::string g8 = narrow(grp);
      progress("Removing QOR cluster group: %s\n", g8.c_str());
      H group(QcOpenGroup(cluster.h, grp.c_str()));
      std::vector<std::wstring> names;
      if (group) {
        H e(QcOpenGroupEnum(group.h));
        enum_names(e.h, &names);
      }
      int removed = 0;
      // A resource that cannot be removed is reported by remove_resource and the loop goes on.
      // Whether the removal as a whole succeeded is decided by the deletion of the group, which
      // gives -22 on failure.
      for (const auto& n : names)
        if (remove_resource(cluster.h, n, P) == 0) ++removed;
      if (removed)
        progress("Removed %d (out of %d) items in Tolm cluster group %s\n", removed,
                 static_cast<int>(names.size()), g8.c_str());
      const DWORD e = group ? QcDeleteGroup(group.h) : GetLastError();
      if (e) {
        REPORT("%scould not remove cluster group: %s", P, error_text(e).c_str());
        return -22;
      }
    }
    progress("Disabling QOR '%s' for cluster use\n", env);
    if (!SetQorClusterEnabled(env, 0, AL_REG_VIEW32)) {
      REPORT("%sFailed to disable QOR for cluster use.", P);
      return -31;
    }
  }
  progress("Checking QOR resource type for being used by other QORs\n");
  std::wstring first;
  // Other environments still need the type, so it and the flag of the other services stay. The -6
  // is returned even though ENV itself has been removed by then.
  if (type_in_use(kCluTypeName, &first)) {
    REPORT("%sresource %s still in use.", P, narrow(first).c_str());
    return -6;
  }
  const std::string type8 = clu_narrow(kCluTypeName);
  progress("Removing cluster resource type '%s'\n", type8.c_str());
  DWORD e = QcDeleteResourceType(cluster.h, reinterpret_cast<const WCHAR*>(kCluTypeName));
  // A type that is already gone is as good as one deleted now.
  if (e != 0 && e != kTypeNotFound) {
    REPORT("%scould not remove cluster resource type %s: %s", P, type8.c_str(),
           error_text(e).c_str());
    return -11;
  }
  progress("Disabling non-QOR services for cluster use\n");
  // A failure here is remembered in rc but does not stop the removal of the old type below.
  if (!SetNonQorServicesClusterEnabled(0, AL_REG_VIEW32)) {
    REPORT("%sFailed to disable non-QOR services for cluster use.", P);
    rc = -31;
  }
  // The old type is removed when no resource has it. Its result is ignored, since many clusters
  // will not know this type.
  if (!type_in_use(kCluTypeNameOld, nullptr)) {
    progress("Removing cluster resource type '%s'\n", clu_narrow(kCluTypeNameOld).c_str());
    QcDeleteResourceType(cluster.h, reinterpret_cast<const WCHAR*>(kCluTypeNameOld));
  }
  return rc;
}

CLUCFG_API int TakeQorOnLine(const char* env) { return take(env, false, true); }
CLUCFG_API int TakeQorOffLine(const char* env) { return take(env, false, false); }
CLUCFG_API int TakeQorGroupOnLine(const char* env) { return take(env, true, true); }
CLUCFG_API int TakeQorGroupOffLine(const char* env) { return take(env, true, false); }

// Answers 1 when the environment is registered on a node and also belongs to the cluster, by its
// registry flag or by a cluster resource. The install type is filled in as soon as the
// registration is found, so it can be set even when the answer is 0.
CLUCFG_API int IsQorInstalledOnCluster(const char* env, int view64, int* install_type) {
  // Only the value 1 selects the 64-bit registry view; any other number means the 32-bit one.
  const int view = view64 == 1 ? AL_REG_VIEW64 : AL_REG_VIEW32;
  if (install_type) *install_type = 0;
  if (!env_key_ok(env)) return 0;
  const std::string key = std::string("SOFTWARE\\Tolm\\") + env;
  char root[1024], type[64];
  std::string where;  // the node that has it; "" for the local registry
  bool found = false;
  {
    H cluster(QcOpenCluster(nullptr));
    std::vector<std::wstring> nodes;
    if (cluster && node_names(cluster.h, &nodes)) {
      for (const auto& n : nodes) {
        const std::string n8 = narrow(n);
        // The first node that has the key ends the search. The local registry is asked only when
        // the nodes cannot be listed, not when none of them has the key.
        if (!n8.empty() && al_reg_query_string_on(n8.c_str(), "QOR", root, sizeof root, view,
                                                  key.c_str())) {
          where = n8;
          found = true;
          break;
        }
      }
    } else {
      found = al_reg_query_string("QOR", root, sizeof root, view, key.c_str());
    }
  }
  if (!found) return 0;
  if (install_type) {
    // Read from the same node that had the registration. A missing or non-numeric value gives 0.
    const bool got = where.empty()
                         ? al_reg_query_string("InstallType", type, sizeof type, view, key.c_str())
                         : al_reg_query_string_on(where.c_str(), "InstallType", type, sizeof type,
                                                  view, key.c_str());
    *install_type = got ? std::atoi(type) : 0;
  }
  // The flag is cheaper than the search through the cluster's resources, so it is asked first.
  if (GetQorClusterEnabled(env, view)) return 1;
  WCHAR wenv[kEnvChars];
  H cluster(QcOpenCluster(nullptr));
  std::wstring res;
  if (!cluster || !env_wide(env, wenv) || !find_env_resource(cluster.h, wenv, &res, nullptr))
    return 0;
  H r(QcOpenResource(cluster.h, res.c_str()));
  return r ? 1 : 0;
}

// Returns 1 with a table of 8-bit node names that the caller releases with FreeClusterNodes, or 0
// with count 0 and a null table. Nothing is handed out until the table is complete.
CLUCFG_API int GetClusterNodes(int* count, char*** nodes) {
  if (count) *count = 0;
  if (nodes) *nodes = nullptr;
  if (!count || !nodes) return 0;
  H cluster(QcOpenCluster(nullptr));
  std::vector<std::wstring> names;
  if (!cluster || !node_names(cluster.h, &names)) return 0;
  char** table = nullptr;
  int capacity = 0, n = 0;
  for (const auto& name : names) {
    if (!grow(&table, &capacity, n, 16)) {
      REPORT("GetClusterNodeNames: Could not allocate memory for node table");
      // n counts the finished names only, so the release does not touch the slot that failed.
      FreeClusterNodes(n, table);
      return 0;
    }
    table[n] = dup_a(narrow(name));
    if (!table[n]) {
      REPORT("GetClusterNodeNames: Could not allocate memory for cluster name");
      FreeClusterNodes(n, table);
      return 0;
    }
    ++n;
  }
  *count = n;
  *nodes = table;
  return 1;
}

// The table has no end mark, so COUNT must be the number GetClusterNodes gave.
CLUCFG_API void FreeClusterNodes(int count, char** nodes) {
  if (!nodes) return;
  for (int i = 0; i < count; ++i) std::free(nodes[i]);
  std::free(nodes);
}

// Passes on the state number of the cluster layer; -1 stands for a missing name, no cluster or a
// node that cannot be opened.
CLUCFG_API int GetStateOfClusterNode(const char* node) {
  if (!node || !*node) return -1;
  H cluster(QcOpenCluster(nullptr));
  if (!cluster) return -1;
  const std::wstring name = wide_acp(node);
  H n(QcOpenNode(cluster.h, name.c_str()));
  if (!n) return -1;
  return static_cast<int>(QcNodeState(n.h));
}

// Builds the network path of the bin directory on NODE and returns 1 when it exists or, with
// CREATE, could be made.
CLUCFG_API int TolmSysDirOnNode(const char* node, char* path, int size, int create) {
  if (!node || !*node || !path || size <= 0) return 0;
  path[0] = 0;
  char dir[MAX_PATH], err[512] = "";
  if (!GetGlobalTolmDirectoryOn(node, dir, sizeof dir, err, sizeof err, AL_REG_VIEW32)) {
    REPORT("GetTolmSysDirOnNode: could not retrieve generic tolm directory (%s)", err);
    return 0;
  }
  // Turns a drive into its administrative share: "C:\Tolm" on node N1 becomes "\\N1\C$\Tolm\bin".
  if (dir[0] && dir[1] == ':') dir[1] = '$';
  char unc[MAX_PATH * 2];
  const int n = std::snprintf(unc, sizeof unc, "\\\\%s\\%s%s", node, dir, "\\bin");
  // A path that does not fit is refused, never cut: a cut one names
  // another directory, which the create flag would make.
  if (n < 0 || n >= size || n >= static_cast<int>(sizeof unc)) return 0;
  // The path is handed out before the directory is checked, so the caller has it even when the
  // answer is 0 because the directory is absent.
  std::memcpy(path, unc, static_cast<std::size_t>(n) + 1);
  std::string local = unc;
  if (g_admin_path_hook) g_admin_path_hook(unc, &local);
  const DWORD attr = GetFileAttributesA(local.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) return 1;
  if (create) {
    // Makes the last component only; the directory above bin must exist.
    if (CreateDirectoryA(local.c_str(), nullptr)) return 1;
    REPORT("GetTolmSysDirOnNode: could not create directory %s", path);
    return 0;
  }
  REPORT("GetTolmSysDirOnNode: directory %s not existent", path);
  return 0;
}

// LIST is input and output: env is read, flags is stored, and the entries are replaced. Returns
// the number of entries, or -1 with the list emptied.
CLUCFG_API int GetClusterDriveLetters(DriveLetterList* list, int flags) {
  if (!list) return -1;
  // Releases the result of an earlier call, so a list must be zeroed before its first use.
  FreeClusterDriveLetters(list);
  list->flags = flags;
  std::vector<CluDriveEntry> entries;
  bool ok = drive_entries(list->env ? std::wstring(list->env) : std::wstring(), flags, &entries);
  for (std::size_t i = 0; ok && i < entries.size(); ++i) {
    if (!grow(&list->entries, &list->capacity, list->count, 10)) {
      ok = false;
      break;
    }
    DriveLetterEntry& e = list->entries[list->count];
    e.resource = dup_w(w(entries[i].resource));
    e.device = dup_w(w(entries[i].device));
    ++list->count;
    if (!e.resource || !e.device) ok = false;
  }
  if (!ok) {
    FreeClusterDriveLetters(list);
    // Set after the release, which resets the count to 0, so that a failure can be told from an
    // empty list.
    list->count = -1;
    return -1;
  }
  // Points just behind the last entry in use, or is null when there is none.
  list->next = list->entries ? list->entries + list->count : nullptr;
  list->ok = 1;
  return list->count;
}

CLUCFG_API void FreeClusterDriveLetters(DriveLetterList* list) {
  if (!list) return;
  // Runs over the capacity and not the count: unused slots are zero from grow, and freeing null
  // does nothing. env and flags are left alone, so the list can be filled again.
  for (int i = 0; list->entries && i < list->capacity; ++i) {
    std::free(list->entries[i].resource);
    std::free(list->entries[i].device);
  }
  std::free(list->entries);
  list->entries = list->next = nullptr;
  list->count = list->capacity = list->ok = 0;
}

CLUCFG_API int GetClusterDriveLettersWithFixedBuffer(const char* env, char* buffer, int flags,
                                                     int size) {
  if (!buffer || size <= 0) return -1;
  buffer[0] = 0;
  WCHAR wenv[kEnvChars] = L"";
  // A missing name means "no environment", but one that cannot be converted is an error, as the
  // filters would otherwise silently ignore it.
  if (env && *env && !env_wide(env, wenv)) return -1;
  std::vector<CluDriveEntry> entries;
  if (!drive_entries(wenv, flags, &entries)) return -1;
  // "E:" and "F:" need six bytes, "E:,F:" and the terminator. When this call gives -1, BUFFER
  // holds the drives that fitted; after the earlier failures it is empty.
  return clu_join_drives(entries, buffer, static_cast<std::size_t>(size));
}

// Returns how many resources the environment's group has, limited to TYPE if one is given, and
// optionally the group's name and a list of theirs. A caller who wants just the number can pass
// null for both.
CLUCFG_API int GetTolmClusterGroupResources(const char* env, const char* type, char* group,
                                            int group_size, char*** names) {
  if (names) *names = nullptr;
  if (group && group_size > 0) group[0] = 0;
  WCHAR wenv[kEnvChars];
  H cluster(QcOpenCluster(nullptr));
  std::wstring grp;
  if (!cluster || !env_wide(env, wenv) || !find_env_resource(cluster.h, wenv, nullptr, &grp))
    return -1;
  if (group && group_size > 0) {
    const std::string g8 = narrow(grp);
    if (g8.size() >= static_cast<std::size_t>(group_size)) return -1;  // never cut
    std::memcpy(group, g8.c_str(), g8.size() + 1);
  }
  H g(QcOpenGroup(cluster.h, grp.c_str()));
  // A group that cannot be opened gives a null enumeration, which enum_names refuses, so both
  // failures end in -1 below.
  H e(g ? QcOpenGroupEnum(g.h) : nullptr);
  std::vector<std::wstring> all;
  if (!enum_names(e.h, &all)) return -1;
  const std::wstring want = type ? wide_acp(type) : std::wstring();
  std::vector<std::string> picked;
  for (const auto& n : all) {
    if (!want.empty()) {
      H r(QcOpenResource(cluster.h, n.c_str()));
      // While filtering, a resource that cannot be opened is left out rather than failing the
      // call.
      if (!r || !clu_same_text(u(resource_type(r.h)), u(want))) continue;
    }
    picked.push_back(narrow(n));
  }
  if (names) {
    // One element more than needed stays null and marks the end. The zeroed array also lets the
    // free function stop at the right place when a copy fails halfway.
    auto** arr = static_cast<char**>(std::calloc(picked.size() + 1, sizeof(char*)));
    if (!arr) return -1;
    for (std::size_t i = 0; i < picked.size(); ++i) {
      arr[i] = dup_a(picked[i]);
      if (!arr[i]) {
        FreeTolmClusterGroupResources(arr);
        return -1;
      }
    }
    *names = arr;
  }
  return static_cast<int>(picked.size());
}

// Stops at the first null pointer, so it needs no count.
CLUCFG_API void FreeTolmClusterGroupResources(char** names) {
  if (!names) return;
  for (char** p = names; *p; ++p) std::free(*p);
  std::free(names);
}

// Gathers the environment resources of the cluster, grouped by type, each as a pair of resource
// name and environment. With env set in LIST, only that environment's resources are taken. As with
// the drive list, LIST must be zeroed before its first use.
CLUCFG_API int GetTolmClusterGroupResourceTypes(ResourceTypeList* list) {
  if (!list) return -1;
  FreeTolmClusterGroupResourceTypes(list);
  H cluster(QcOpenCluster(nullptr));
  if (!cluster) return -1;
  int pairs = 0;
  const char16_t* types[2] = {kCluTypeName, kCluTypeNameOld};
  for (const char16_t* type : types) {
    H e(QcOpenTypeEnum(cluster.h, reinterpret_cast<const WCHAR*>(type)));
    std::vector<std::wstring> names;
    enum_names(e.h, &names);
    for (const auto& n : names) {
      H r(QcOpenResource(cluster.h, n.c_str()));
      if (!r) continue;
      const std::wstring t = resource_type(r.h);
      std::wstring env;
      if (t.empty() || !resource_env(r.h, &env)) continue;
      if (list->env && !clu_same_text(u(env), u(list->env))) continue;
      // Looks for the type among the entries so far, ignoring case; k equal to the count means it
      // is new and gets an entry.
      int k = 0;
      while (k < list->count && !clu_same_text(u(list->entries[k].type), u(t))) ++k;
      if (k == list->count) {
        if (!grow(&list->entries, &list->capacity, list->count, 10)) return -1;
        list->entries[k].type = dup_w(t);
        ++list->count;
      }
      // Taken only after the array has grown, because growing may move it and leave an earlier
      // reference dangling.
      ResourceTypeEntry& entry = list->entries[k];
      if (!grow(&entry.pairs, &entry.capacity, entry.count, 10)) return -1;
      entry.pairs[entry.count].resource = dup_w(n);
      entry.pairs[entry.count].env = dup_w(env);
      ++entry.count;
      ++pairs;
    }
  }
  list->next = list->entries ? list->entries + list->count : nullptr;
  list->ok = 1;
  // Counts the pairs and not the types: two resources of one type and one of the other give 3,
  // while list->count is 2.
  return pairs;
}

CLUCFG_API void FreeTolmClusterGroupResourceTypes(ResourceTypeList* list) {
  if (!list) return;
  // Frees from the inside out: the texts of the pairs, the pair array, the type name, and at last
  // the entries that hold them.
  for (int i = 0; list->entries && i < list->count; ++i) {
    ResourceTypeEntry& e = list->entries[i];
    for (int k = 0; k < e.count; ++k) {
      std::free(e.pairs[k].resource);
      std::free(e.pairs[k].env);
    }
    std::free(e.pairs);
    std::free(e.type);
  }
  std::free(list->entries);
  list->entries = list->next = nullptr;
  list->count = list->capacity = list->ok = list->status = 0;
}

CLUCFG_API const char* TolmReturnValueToString(int code) { return clu_return_text(code); }
