// The info file (see qap_info.h) and the steps over it: saving the client
// file and its server copy, reading both back, taking over the server's
// state, the environment's directories and the list of installed units.
#include "qap_info.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qap_action.h"
#include "qap_int.h"
#include "qap_lists.h"
#include "qap_sys.h"
#include "qap_vrc.h"

namespace qap::info {

namespace {

// Tells write and read_line how to treat the bytes at a field's offset: as one int32_t, or as a
// character array bounded by the field's size.
enum Kind { kInt, kText };

// One row of the table that maps a key of the file to a place in QapData. Writer and reader both
// work from these rows, so a new row reaches both. A row with read set to false is written but
// skipped by read_line, which then leaves the context's own value standing.
struct Field {
  const char* key;
  std::size_t offset;
  std::size_t size;  // of a text field
  Kind kind;
  bool read;  // read back by the reader
};

// The key is the member's own name turned into text, so renaming a member also renames its key,
// and files written before would no longer match it. The size stays 0 because the number helpers
// work with the size of an int32_t instead.
#define QAP_I(name, rd) {#name, offsetof(QapData, name), 0, kInt, rd}
#define QAP_T(name, rd) {#name, offsetof(QapData, name), sizeof(QapData::name), kText, rd}
// For members of the nested login block the two offsets add up to one offset from the start of
// QapData. The prefix is part of the key, so "ASMLogin.Hostname" and "Hostname" are separate rows.
#define QAP_LI(name) \
  {"ASMLogin." #name, offsetof(QapData, ASMLogin) + offsetof(QapLogin, name), 0, kInt, true}
#define QAP_LT(name)                                                                    \
  {"ASMLogin." #name, offsetof(QapData, ASMLogin) + offsetof(QapLogin, name), \
   sizeof(QapLogin::name), kText, true}

// The keys in the order written; passwords are not among them.
const Field kFields[] = {
    QAP_T(Clan, false), QAP_T(BClan, false), QAP_T(Locale_Qv, false), QAP_T(FontId, false),
    QAP_I(FontSize, false), QAP_T(Environment, true), QAP_I(Location, true),
    QAP_I(LogfileOpen, false), QAP_I(SetRunningServer, false), QAP_T(ProductName, false),
    QAP_T(CdDir, false), QAP_T(TmpDir, false), QAP_T(WTmpDir, false), QAP_T(SupportDir, false),
    QAP_T(IUPath, true), QAP_T(Hostname, true), QAP_I(SecureFtpRexec, true), QAP_T(User, true),
    QAP_T(SuperUser, false), QAP_T(QorPath, true), QAP_T(PlatformDetected, true),
    QAP_T(PlatformTypeDetected, true), QAP_T(PlatformTypeSelected, true),
    QAP_T(PlatformType, true), QAP_I(OSType, false), QAP_T(QorRel, true),
    QAP_T(GlobalPath, false), QAP_I(PreRegerApps, true), QAP_I(TolmVersion, true),
    QAP_I(PreRegerPortingSet, true), QAP_T(FolderName, true), QAP_T(LogicServiceAccount, true),
    QAP_I(AsmWanted, true), QAP_T(GroupID, false), QAP_T(DbType, true), QAP_I(DbOptionSet, true),
    QAP_T(Locale, true), QAP_I(PaccCheckSum, true), QAP_T(PaccSel, true), QAP_I(NProc, true),
    QAP_T(QvProtocol, true), QAP_I(QvPortnumber, true), QAP_I(Maintenance, true),
    QAP_I(PortingSet, true), QAP_I(InstallableUnitIs64Bit, true), QAP_I(ApplSet, true),
    QAP_T(Lts, true), QAP_I(ClusterInstallationMode, true), QAP_I(TolmMAS, true),
    QAP_I(SetupType, true), QAP_T(HostnameMAS, true), QAP_T(UserMAS, true),
    QAP_T(SuperUserMAS, false), QAP_T(QorPathMAS, true), QAP_T(PlatformTypeMAS, false),
    QAP_T(ERPUser, true), QAP_I(InstallStatus, true), QAP_T(IUStatus, true),
    QAP_I(PortingSetInstalled, true), QAP_I(ApplSetInstalled, true), QAP_I(ErrorNr, false),
    QAP_LI(Location), QAP_LT(Hostname), QAP_LI(SecureFtpRexec), QAP_LT(User),
    QAP_LI(InstallerConfiguration), QAP_LT(PlatformDetected), QAP_LT(PlatformTypeDetected),
    QAP_LT(PlatformTypeSelected), QAP_LT(PlatformType), QAP_LI(OSType), QAP_LT(QorPath),
};

#undef QAP_I
#undef QAP_T
#undef QAP_LI
#undef QAP_LT

int32_t* int_at(QapData* ctx, const Field& f) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(ctx) + f.offset);
}
char* text_at(QapData* ctx, const Field& f) { return reinterpret_cast<char*>(ctx) + f.offset; }
// Copies the bytes out instead of reading through a cast pointer, so the read does not depend on
// alignment or on the type the compiler sees at that place.
int32_t int_of(const QapData& ctx, const Field& f) {
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(&ctx) + f.offset, sizeof v);
  return v;
}
// Stops at the first zero byte or at the field's size, so a field filled to its last byte is not
// read beyond its end. The view points into ctx and is valid only while ctx lives and stays
// unchanged.
std::string_view text_of_field(const QapData& ctx, const Field& f) {
  const char* p = reinterpret_cast<const char*>(&ctx) + f.offset;
  std::size_t n = 0;
  while (n < f.size && p[n]) ++n;
  return {p, n};
}
void set_int(QapData* ctx, const Field& f, int32_t v) { std::memcpy(int_at(ctx, f), &v, sizeof v); }

// One decimal integer in the range of int32 (blanks around it allowed).
bool parse_int(std::string_view value, int32_t* out) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return parse_decimal(value, true, out);
}

// Compares the entire key, case included. A null result makes read_line pass over the line, so a
// file with additional keys can still be read.
const Field* find_field(std::string_view key) {
  for (const Field& f : kFields)
    if (key == f.key) return &f;
  return nullptr;
}

// Without a line break find_first_of gives npos and substr returns the text whole. A value
// "a\nUser=b" is written as "a", so it cannot bring in a second User line.
std::string_view first_line(std::string_view v) { return v.substr(0, v.find_first_of("\r\n")); }

}  // namespace

void write_version_lines(const QapData&, std::string* out) { vrc::write_vrcs(out); }
void write_demo_company_lines(const QapData&, std::string* out) { vrc::write_mvx_comps(out); }
void write_demo_company2_lines(const QapData&, std::string* out) { vrc::write_demo_comps(out); }

// Walks kFields from top to bottom, which fixes the order of the lines. That order matters to
// read_line, where TolmMAS is followed by SetupType and PreRegerApps by TolmVersion, and the later
// line has the last word.
std::string write(const QapData& ctx, std::string_view keys) {
  std::string out;
  for (const Field& f : kFields) {
    out += f.key;
    out += '=';
    if (f.kind == kInt)
      out += std::to_string(int_of(ctx, f));
    else
      out += first_line(text_of_field(ctx, f));
    out += '\n';
  }
  out += "GenParams.szSelectedKeys=";
  out += first_line(keys);
  out += '\n';
  write_version_lines(ctx, &out);
  write_demo_company_lines(ctx, &out);
  write_demo_company2_lines(ctx, &out);
  out += '\n';
  return out;
}

// Splits at the first equals sign, so "User=a=b" gives the key "User" and the value "a=b". A line
// without one, such as the closing empty line, is ignored. Blanks around the key are not removed,
// so "User =a" matches no field.
void read_line(std::string_view line, QapData* ctx) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
  // This key has no row in kFields and serves as a second name for InstallableUnitIs64Bit. It
  // counts only while that field is still 0, so a non-zero value read earlier is kept, and a later
  // InstallableUnitIs64Bit line replaces what was set here.
  if (key == "PortingSetIs64Bit") {
    int32_t v;
    if (ctx->InstallableUnitIs64Bit == 0 && parse_int(value, &v)) ctx->InstallableUnitIs64Bit = v;
    return;
  }
  const Field* f = find_field(key);
  if (!f || !f->read) return;
  if (f->kind == kText) {
    // Environment is the one text that loses its outer blanks; other texts keep theirs as read.
    if (key == "Environment") {
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    }
    copy_to(text_at(ctx, *f), f->size, value);
    return;
  }
  int32_t v;
  // A value that is not a number leaves the field as it was, so the caller's reset value stays in
  // force.
  if (!parse_int(value, &v)) return;
  // The number goes into SetupType, not into TolmMAS. QapSaveInstInfo writes a SetupType of 2 as
  // "TolmMAS=0" followed by "SetupType=2", so the first line sets 0 and the second restores 2. A
  // file with only the TolmMAS line still yields a SetupType.
  if (key == "TolmMAS") {
    ctx->SetupType = v;  // the older name of the same field
    return;
  }
  set_int(ctx, *f, v);
  // Derives the version for a file that has not given one so far: "PreRegerApps=0" turns a
  // TolmVersion of -1 into 3, the reverse of the mapping in QapSaveInstInfo. "PreRegerApps=1"
  // leaves -1, since both 1 and 2 are saved that way. A TolmVersion line further down overrides
  // the guess.
  if (key == "PreRegerApps" && ctx->TolmVersion == -1 && v < 1) ctx->TolmVersion = 3;
}

void read(std::string_view contents, QapData* ctx) {
  for_each_line(contents, action::kLineMax, [&](std::string_view line) {
    read_line(line, ctx);
    return true;
  });
}

// The scan runs on after a match, so a later line replaces an earlier one. When no line matches,
// the caller's string is left untouched.
bool selected_keys(std::string_view contents, std::string* value) {
  static constexpr std::string_view kKey = "GenParams.szSelectedKeys=";
  bool found = false;
  for_each_line(contents, action::kLineMax, [&](std::string_view line) {
    if (line.substr(0, kKey.size()) == kKey) {
      value->assign(line.substr(kKey.size()));
      found = true;
    }
    return true;
  });
  return found;
}

int takeover_kind(int install_status) {
  if (install_status == 0) return 20;
  if (install_status == 2000 || install_status == 4000) return 30;
  return 10;
}

// Kind 20, like any kind but 10 and 30, returns before anything is copied. Kind 30 keeps the
// client's own PortingSet, InstallableUnitIs64Bit and Location; Maintenance comes over in both
// kinds through the assignment further down.
void take_over(int kind, const QapData& s, QapData* c) {
  if (kind != 10 && kind != 30) return;
  if (kind == 10) {
    c->Maintenance = s.Maintenance;
    c->PortingSet = s.PortingSet;
    c->InstallableUnitIs64Bit = s.InstallableUnitIs64Bit;
    c->Location = s.Location;
  }
  // Whole arrays are copied, terminator included. Source and target are the same member of the
  // same type, so the sizes agree.
  std::memcpy(c->DbType, s.DbType, sizeof c->DbType);
  c->DbOptionSet = s.DbOptionSet;
  std::memcpy(c->Locale, s.Locale, sizeof c->Locale);
  c->PaccCheckSum = s.PaccCheckSum;
  std::memcpy(c->PaccSel, s.PaccSel, sizeof c->PaccSel);
  c->NProc = s.NProc;
  std::memcpy(c->QvProtocol, s.QvProtocol, sizeof c->QvProtocol);
  c->QvPortnumber = s.QvPortnumber;
  c->Maintenance = s.Maintenance;
  c->ClusterInstallationMode = s.ClusterInstallationMode;
  c->SetupType = s.SetupType;
  c->PreRegerApps = s.PreRegerApps;
  c->TolmVersion = s.TolmVersion;
  std::memcpy(c->HostnameMAS, s.HostnameMAS, sizeof c->HostnameMAS);
  std::memcpy(c->UserMAS, s.UserMAS, sizeof c->UserMAS);
  std::memcpy(c->QorPathMAS, s.QorPathMAS, sizeof c->QorPathMAS);
  std::memcpy(c->ERPUser, s.ERPUser, sizeof c->ERPUser);
  c->InstallStatus = s.InstallStatus;
  std::memcpy(c->IUStatus, s.IUStatus, sizeof c->IUStatus);
  c->PortingSetInstalled = s.PortingSetInstalled;
  c->ApplSetInstalled = s.ApplSetInstalled;
  std::memcpy(c->Lts, s.Lts, sizeof c->Lts);
  // The login block without its password, which the server copy never has.
  char passwd[sizeof c->ASMLogin.Passwd];
  std::memcpy(passwd, c->ASMLogin.Passwd, sizeof passwd);
  c->ASMLogin = s.ASMLogin;
  std::memcpy(c->ASMLogin.Passwd, passwd, sizeof passwd);
}

}  // namespace qap::info

using namespace qap;

namespace {

// A ProductName of "X" gives "XClient.info" in TmpDir, while server_info_name gives
// "XServer.info". The two names let the client's file and the fetched server copy lie side by side
// in that directory.
std::string client_info_path(const QapData* ctx) {
  return text_of(ctx->TmpDir) + sys::kSep + text_of(ctx->ProductName) + "Client.info";
}
std::string server_info_name(const QapData* ctx) {
  return text_of(ctx->ProductName) + "Server.info";
}
// Uses forward slashes whatever the client's separator is. With an empty QorPath the result would
// be "/lib/install", so the callers test QorPath first.
std::string remote_install_dir(const QapData* ctx) { return text_of(ctx->QorPath) + "/lib/install"; }

void trace(QapData* ctx, unsigned bits, const char* text) {
  QapDebug(bits, __FILE__, __LINE__, text, ctx);
}

// Reads the file PATH in bounded lines into FN; false when it cannot be
// opened.
bool read_file_lines(const std::string& path, const std::function<void(std::string_view)>& fn) {
  // Binary mode leaves line ends untranslated, so a carriage return can still be on the line. Both
  // users of this helper strip it themselves.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  action::read_lines(f, [&](std::string_view line, bool) {
    fn(line);
    return true;
  });
  std::fclose(f);
  return true;
}

}  // namespace

// Brings the derived fields into line, writes the client file and, when copy is set, sends that
// same file to the server under its server name. The derived fields stay changed in ctx even when
// the writing fails.
QAP_API int QapSaveInstInfo(int copy, QapData* ctx) {
  if (!ctx) return -1;
  trace(ctx, QAP_DBG_ENTRY, "QapSaveInstInfo started");
  char line[64];
  std::snprintf(line, sizeof line, "SetupType = %i", static_cast<int>(ctx->SetupType));
  trace(ctx, QAP_DBG_ENTRY, line);
  // PreRegerApps follows from the version: 1 and 2 give 1, and 3 gives 0. With any other version,
  // such as -1, the value already in ctx is saved.
  if (ctx->TolmVersion == 1 || ctx->TolmVersion == 2)
    ctx->PreRegerApps = 1;
  else if (ctx->TolmVersion == 3)
    ctx->PreRegerApps = 0;
  ctx->TolmMAS = ctx->SetupType == 1 ? 1 : 0;

  std::string path = client_info_path(ctx);
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return fail(ctx, -700, path.c_str(), sys::last_error_text().c_str());
  std::string keys = lists::selected_key(0);
  std::string text = info::write(*ctx, keys);
  // The flush belongs to the test because fwrite may only fill the buffer; a full disk can show up
  // first when the buffer is written out.
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
  if (!ok) {
    // The error text is fetched before fclose, which could replace the system's last error.
    std::string err = sys::last_error_text();
    std::fclose(f);
    QapLogfileWrite(QAP_ERROR, -702, ctx, path.c_str(), err.c_str(),
                    static_cast<const char*>(nullptr));
    ctx->ErrorNr = -1800;
    return -1;
  }
  // Closing comes before the transfer so that the file is complete on disk when it is sent. The
  // stream is gone after fclose even if that reports an error, so it is not closed again.
  if (std::fclose(f) != 0) return fail(ctx, -701, path.c_str(), sys::last_error_text().c_str());

  // Without a host name, or with a ClusterInstallationMode of 1, the local file is the whole
  // result and the call succeeds.
  if (copy && ctx->Hostname[0] && ctx->ClusterInstallationMode != 1) {
    // An empty QorPath would name the root of the target's drive.
    int rc = ctx->QorPath[0] ? QapPutFileToServer(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                                                  text_of(ctx->User).c_str(),
                                                  text_of(ctx->Passwd).c_str(), path.c_str(),
                                                  remote_install_dir(ctx).c_str(),
                                                  server_info_name(ctx).c_str(), 'A', 0664, ctx)
                             : -1;
    if (rc != 0) {
      ctx->ErrorNr = -1800;
      return -1;
    }
  }
  return 0;
}

// The result 0 says only that both arguments were given: a file that cannot be opened also yields
// 0 and leaves the record alone. Keys missing from the file keep their values too, so the record
// must be reset beforehand.
QAP_API int QapGetInstInfo(const char* path, QapData* record) {
  if (!path || !record) return -1;
  read_file_lines(path, [&](std::string_view line) { info::read_line(line, record); });
  return 0;
}

// The last matching line fills the slot. If the file cannot be opened or has no such line, the
// slot is left as it was and the result is 0.
QAP_API int QapGetSelectedKeysFromFile(const char* path, int slot, QapData* ctx) {
  if (!path) return -1;
  std::string value;
  bool found = false;
  static constexpr std::string_view kKey = "GenParams.szSelectedKeys=";
  read_file_lines(path, [&](std::string_view line) {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, kKey.size()) == kKey) {
      value.assign(line.substr(kKey.size()));
      found = true;
    }
  });
  if (found) return QapSetSelectedKeys(slot, value.c_str(), ctx);
  return 0;
}

// Fetches the server copy into TmpDir and fills the record from it. The selected keys do not go
// into the record but into slot 0, the slot QapSaveInstInfo writes from.
QAP_API int QapGetServerInstInfo(QapData* record, QapData* ctx) {
  if (!record || !ctx) return -1;
  trace(ctx, QAP_DBG_ENTRY, "QapGetServerInstInfo started");
  std::string local = text_of(ctx->TmpDir) + sys::kSep + server_info_name(ctx);
  if (!ctx->QorPath[0] ||
      QapGetFileFromServer(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                           text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(),
                           remote_install_dir(ctx).c_str(), server_info_name(ctx).c_str(),
                           local.c_str(), 'A', ctx) != 0) {
    ctx->ErrorNr = -1802;
    return -1;
  }
  // The reset waits until the transfer has succeeded, so a failed fetch leaves the record
  // unchanged. It must precede the reading, which sets only the fields the file names.
  QapInitInstInfo(record);
  QapGetInstInfo(local.c_str(), record);
  QapGetSelectedKeysFromFile(local.c_str(), 0, ctx);
  return 0;
}

// Returns -1 on failure, otherwise the kind of takeover: 10, 20 or 30. If the installation on the
// server belongs to another user, nothing of the record is taken over and that user's name is
// handed back.
QAP_API int QapGetInstInfoFromServer(char* user, QapData* ctx) {
  if (!ctx) return -1;
  trace(ctx, QAP_DBG_ENTRY, "QapGetInstInfoFromServer started");
  QapData* server = static_cast<QapData*>(std::calloc(1, sizeof(QapData)));
  if (!server) return fail(ctx, QAP_E_MEMORY, "QapGetInstInfoFromServer");
  // The branches below set result instead of returning, so that all of them reach the one free of
  // the record.
  int result;
  if (QapGetServerInstInfo(server, ctx) != 0) {
    result = -1;
  } else if (ctx->OSType != 1 && server->User[0] &&
             std::strncmp(server->User, ctx->User, sizeof ctx->User) != 0) {
    // The caller's buffer must have room for as many bytes as the User field of QapData.
    if (user) copy_to(user, sizeof server->User, text_of(server->User));
    std::string both = text_of(server->User) + "," + text_of(ctx->User);
    set_error(-1423, both.c_str(), ctx);
    ctx->ErrorNr = -1423;
    result = -1;
  } else {
    // An InstallStatus of 0 gives 20 and copies nothing, 4000 gives 30, and 1000 gives 10, the
    // fullest takeover.
    result = info::takeover_kind(server->InstallStatus);
    info::take_over(result, *server, ctx);
  }
  std::free(server);
  return result;
}

// Clears the progress marks. Once this state has been saved to the server, the InstallStatus of 0
// makes takeover_kind answer 20, so a later run takes over nothing from it.
QAP_API int QapUpdateInstallInfoForNewInstallation(QapData* ctx) {
  if (!ctx) return -1;
  ctx->InstallStatus = 0;
  ctx->PortingSetInstalled = 0;
  ctx->ApplSetInstalled = 0;
  ctx->Maintenance = 0;
  return 0;
}

// Marks an existing installation as present. An InstallStatus of 0 becomes 4000, which
// takeover_kind maps to 30; any other status is kept.
QAP_API int QapUpdateInstallInfoForPreRegerVersion(QapData* ctx) {
  if (!ctx) return -1;
  if (ctx->InstallStatus == 0) ctx->InstallStatus = 4000;
  ctx->PortingSetInstalled = 1;
  ctx->SetupType = 0;
  // Only the answer 1 counts as present, so a failed check is treated like a missing "tools" and
  // SetupType stays 0. ApplSetInstalled then keeps its earlier value.
  if (QapDirOrFilePresent(text_of(ctx->QorPath).c_str(), "tools", ctx) == 1) {
    ctx->SetupType = 1;
    ctx->ApplSetInstalled = 1;
  }
  return 0;
}

// Stops at the first directory that cannot be made and leaves those already created in place.
QAP_API int QapCreateInstallDirectories(QapData* ctx) {
  if (!ctx) return -1;
  trace(ctx, QAP_DBG_ENTRY, "QapCreateInstallDirectories started");
  std::string root = text_of(ctx->QorPath);
  // An empty root would turn the paths below into "/lib/install" and the like, at the top of the
  // file system.
  if (root.empty()) {
    ctx->ErrorNr = -303;
    return -1;
  }
  for (const char* dir : {"lib/install", "lib/defaults", "lib/labels", "lib/user", "log", "tmp",
                          "proc", "audit", "bin"}) {
    if (ctx->SetupType == 2 && std::strcmp(dir, "lib/labels") == 0) continue;
    std::string path = root + "/" + dir;
    if (QapCreateDir(path.c_str(), 0775, ctx) != 0) {
      ctx->ErrorNr = -303;
      return -1;
    }
  }
  return 0;
}

namespace {
bool target_is_local(QapData* ctx) {
  return QapIsLocalHost(text_of(ctx->Hostname).c_str(), ctx) == 1;
}
// On the local machine the path takes this platform's separator; for a remote target it takes
// forward slashes. Any answer but 1 from the host check counts as remote.
std::string install_dir(QapData* ctx) {
  if (!target_is_local(ctx)) return text_of(ctx->QorPath) + "/lib/install";
  return text_of(ctx->QorPath) + sys::kSep + "lib" + sys::kSep + "install";
}
}  // namespace

QAP_API int QapPutExistingIUs(QapData* ctx) {
  if (!ctx) return -1;
  std::string local = text_of(ctx->TmpDir) + sys::kSep + "ExistingIUs.info";
  return QapPutFileToServer(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                            text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(), local.c_str(),
                            install_dir(ctx).c_str(), "ExistingIUs.info", 'A', 0664, ctx);
}

// A missing list on the server is no error: the result is 0 and the local file is not touched. So
// 0 alone does not prove that a list was fetched.
QAP_API int QapGetExistingIUs(QapData* ctx) {
  if (!ctx) return -1;
  std::string dir = install_dir(ctx);
  if (QapDirOrFilePresent(dir.c_str(), "ExistingIUs.info", ctx) != 1) return 0;
  std::string local = text_of(ctx->TmpDir) + sys::kSep + "ExistingIUs.info";
  return QapGetFileFromServer(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                              text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(), dir.c_str(),
                              "ExistingIUs.info", local.c_str(), 'A', ctx);
}
