// The service manager's set-up and the checks of a server login: setup.cfg
// for the manager's installer (readable by the current user only, its
// values never logged), the ASMLogin block moved for the host's target
// dialogs, the password check by remote command and FTP login, the super
// user test and the group number of a user.
#include "qap_asm.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "qap_int.h"
#include "qap_remote.h"
#include "qap_sys.h"

#ifdef _WIN32
#include <windows.h>
// (the access-list helpers after windows.h)
#include <aclapi.h>

#include "al_useracct.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qap::asmcfg {

namespace {

// Builds the service manager's setup.cfg, shuttles its login block through the dialogs, and checks
// a login on a target host. QapCreateAsmCfg restricts a folder below TmpDir to the current user,
// formats the text through config_text and writes it only once the file itself is restricted. The
// two dialog steps work as a pair around the same copy: one fills it from the context, the other
// stores the edited values back and saves them. QapCheckPasswd and QapGetGroupName run a remote
// command and hand its output to the small parsers here, with ErrorNr in the context carrying the
// reason of a failed shell check.
bool has_break(std::string_view t) { return t.find_first_of("\r\n") != std::string_view::npos; }

template <std::size_t N>
bool empty_field(const char (&field)[N]) {
  return field[0] == '\0';
}
// N is deduced from both arrays, so fields of different length don't compile and the memcpy can't
// run past either one.
template <std::size_t N>
void copy_field(char (&dst)[N], const char (&src)[N]) {
  std::memcpy(dst, src, N);
}

}  // namespace

// Formats all lines into a local string and assigns TEXT only at the end, so a refused value
// leaves the caller's string as it was. Empty values still get their line, for example
// "RootLogon=".
bool config_text(const QapData& ctx, std::string_view package, std::string_view user_password,
                 std::string_view super_password, std::string* text) {
  const QapLogin& a = ctx.ASMLogin;
  struct Line {
    const char* key;
    std::string value;
  };
  const Line lines[] = {
      {"Version", "1.1"},
      {"Package", std::string(package)},
      {"TargetType", a.Location != 0 ? "Remote" : "Local"},
      {"TargetDirectory", text_of(a.QorPath)},
      {"TargetArchitecture", text_of(a.PlatformType)},
      {"TargetHostname", text_of(a.Hostname)},
      {"SecureFtpRexec", std::to_string(a.SecureFtpRexec)},
      {"UserLogon", text_of(a.User)},
      {"UserLogonPassword", std::string(user_password)},
      {"RootLogon", text_of(ctx.SuperUser)},
      {"RootLogonPassword", std::string(super_password)},
  };
  std::string out = "[ASM]\n";
  for (const Line& l : lines) {
    // A password such as "a\nPackage=x" would otherwise add a second Package line to the file.
    if (has_break(l.value)) return false;
    out += std::string(l.key) + "=" + l.value + "\n";
  }
  *text = std::move(out);
  return true;
}

// Starts from a byte copy of the whole context, then overlays the block. What counts as "no value"
// differs by field: -1 for Location, 0 for InstallerConfiguration and OSType, an empty string for
// the texts. In those cases the general value copied from CTX stays.
void move_into_copy(const QapData& ctx, QapData* copy) {
  std::memcpy(copy, &ctx, sizeof ctx);
  copy_to(copy->ProductName, "ASM");
  copy->LoginBlockKind = 2;
  const QapLogin& a = ctx.ASMLogin;
  if (a.Location != -1) copy->Location = a.Location;
  if (!empty_field(a.Hostname)) copy_field(copy->Hostname, a.Hostname);
  // Copied without a test, since 0 is a real setting here (non secure) and can't double as "not
  // set".
  copy->SecureFtpRexec = a.SecureFtpRexec;
  if (!empty_field(a.User)) copy_field(copy->User, a.User);
  if (!empty_field(a.Passwd)) copy_field(copy->Passwd, a.Passwd);
  if (a.InstallerConfiguration != 0) copy->InstallerConfiguration = a.InstallerConfiguration;
  if (!empty_field(a.PlatformDetected)) copy_field(copy->PlatformDetected, a.PlatformDetected);
  if (!empty_field(a.PlatformTypeDetected))
    copy_field(copy->PlatformTypeDetected, a.PlatformTypeDetected);
  if (!empty_field(a.PlatformTypeSelected))
    copy_field(copy->PlatformTypeSelected, a.PlatformTypeSelected);
  if (!empty_field(a.PlatformType)) copy_field(copy->PlatformType, a.PlatformType);
  if (a.OSType != 0) copy->OSType = a.OSType;
  // Also copied when empty, so the general path of the context never shows up as the manager's
  // directory.
  copy_to(copy->QorPath, text_of(a.QorPath));
  if (!empty_field(a.Reserved160)) copy_field(copy->Reserved160, a.Reserved160);
}

// Unlike move_into_copy this tests nothing: a field emptied in the dialogs is emptied in the block
// too. ProductName and LoginBlockKind, which were changed for the dialogs only, are not carried
// back.
void move_back(const QapData& copy, QapData* ctx) {
  QapLogin& a = ctx->ASMLogin;
  a.Location = copy.Location;
  copy_field(a.Hostname, copy.Hostname);
  a.SecureFtpRexec = copy.SecureFtpRexec;
  copy_field(a.User, copy.User);
  copy_field(a.Passwd, copy.Passwd);
  a.InstallerConfiguration = copy.InstallerConfiguration;
  copy_field(a.PlatformDetected, copy.PlatformDetected);
  copy_field(a.PlatformTypeDetected, copy.PlatformTypeDetected);
  copy_field(a.PlatformTypeSelected, copy.PlatformTypeSelected);
  copy_field(a.PlatformType, copy.PlatformType);
  a.OSType = copy.OSType;
  copy_to(a.QorPath, text_of(copy.QorPath));
  copy_field(a.Reserved160, copy.Reserved160);
}

std::string shell_of(std::string_view output) {
  while (!output.empty() && output.back() == '\n') output.remove_suffix(1);
  while (!output.empty() &&
         (output.back() == ' ' || output.back() == '\t' || output.back() == '\n' ||
          output.back() == '\r'))
    output.remove_suffix(1);
  return std::string(output);
}

// Compares the whole text, so a path such as "/bin/ksh" doesn't match. The forms with "-" are what
// $0 holds in a login shell.
bool accepted_shell(std::string_view shell) {
  for (const char* s : {"sh", "-sh", "bsh", "-bsh", "ksh", "-ksh", "bash", "-bash"})
    if (shell == s) return true;
  return false;
}

// For "uid=204(db) gid=203(grp)" the search stops at "gid=", the digits after it give 203 and "("
// ends the number. "gid=0(system)" gives an empty text, because 0 is below the range.
std::string group_of(std::string_view output) {
  std::size_t at = output.find("gid=");
  if (at == std::string_view::npos) at = output.find("gid =");
  if (at == std::string_view::npos) return {};
  // Searching for "=" again from the match serves both spellings, as the blank in "gid =" shifts
  // its position by one.
  std::size_t eq = output.find('=', at);
  std::size_t i = eq + 1;
  while (i < output.size() && (output[i] == ' ' || output[i] == '\t')) ++i;
  long long v = 0;
  std::size_t digits = 0;
  for (; i < output.size() && output[i] >= '0' && output[i] <= '9'; ++i) {
    if (++digits > 9) return {};  // past 99999999 whatever follows
    v = v * 10 + (output[i] - '0');
  }
  // Nine digits can still reach this test, so 100000000 is turned away here. Going through the
  // number also drops leading zeros: "007" comes back as "7".
  if (digits == 0 || v < 1 || v > 99999999) return {};
  return std::to_string(v);
}

}  // namespace qap::asmcfg

// ---- the exported steps

using namespace qap;

namespace {

// A typed null pointer that ends the variable argument lists of QapLogfileWrite; a plain 0 could
// be passed as an int of another size.
const char* const kNone = nullptr;
void (*g_restrict_seam)(const std::string&) = nullptr;

// Leaves PATH (a file or a folder) to the current user alone: on Windows
// an access list of one entry, for the user, inherited below a folder and
// no longer taking the parent's entries; elsewhere the owner's mode bits.
bool restrict_to_user(const std::string& path, bool folder) {
  if (g_restrict_seam) g_restrict_seam(path);
#ifdef _WIN32
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  // The first call is expected to fail and only reports the size needed; the second one fills the
  // buffer.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size ? size : 1, '\0');
  bool ok = GetTokenInformation(token, TokenUser, buffer.data(), size, &size) != FALSE;
  CloseHandle(token);
  if (!ok) return false;
  // The SID lies inside buffer, so buffer has to stay alive and unchanged until the access list
  // has been built from it.
  PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  EXPLICIT_ACCESS_A ea{};
  ea.grfAccessPermissions = GENERIC_ALL;
  ea.grfAccessMode = SET_ACCESS;
  ea.grfInheritance = folder ? SUB_CONTAINERS_AND_OBJECTS_INHERIT : NO_INHERITANCE;
  ea.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  ea.Trustee.TrusteeType = TRUSTEE_IS_USER;
  ea.Trustee.ptstrName = static_cast<LPSTR>(sid);
  PACL acl = nullptr;
  // No old list is passed in, so the new one holds the user's entry and nothing else.
  if (SetEntriesInAclA(1, &ea, nullptr, &acl) != ERROR_SUCCESS) return false;
  std::string p = path;
  // The PROTECTED flag cuts the inheritance from the parent; without it the parent's entries would
  // be merged back in. The path is copied first because the call takes a non-const string.
  DWORD r = SetNamedSecurityInfoA(p.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, acl, nullptr);
  LocalFree(acl);
  return r == ERROR_SUCCESS;
#else
  return ::chmod(path.c_str(), folder ? 0700 : 0600) == 0;
#endif
}

std::string secure_text(int secure) { return secure ? "(secure)" : "(non secure)"; }

// Proves the login by running a command with it, then looks at which shell answered. ErrorNr tells
// the two failures apart: -101 when the command didn't run, -218 when it ran under a shell that
// accepted_shell doesn't list.
int check_rexec(const char* host, int secure, const char* user, const char* password,
                QapData* ctx) {
  ctx->ErrorNr = 0;
  std::string out, err;
  if (remote::run(host, secure, user, password, "echo $0", &out, &err, 30, true, ctx) != 0) {
    ctx->ErrorNr = -101;
    return -1;
  }
  std::string shell = asmcfg::shell_of(out);
  QapDebug(QAP_DBG_ACTIONS, __FILE__, __LINE__,
           ("shell used by rexec: " + shell.substr(0, 200) + " " + err.substr(0, 200)).c_str(), ctx);
  if (asmcfg::accepted_shell(shell)) return 0;
  QapLogfileWrite(QAP_INFO, 0, ctx, "For user ", user, " detected shell started by rexec:",
                  shell.substr(0, kLineMax).c_str(), kNone);
  ctx->ErrorNr = -218;
  return -1;
}

}  // namespace

namespace qap::asmcfg {
void set_restrict_seam(void (*seen)(const std::string& path)) { g_restrict_seam = seen; }
}  // namespace qap::asmcfg

// Returns 0 once the file is written and closed. The order matters: secrets are registered before
// anything is logged, the folder is restricted before the file is created in it, and the text is
// complete before the file is opened, so a refused value leaves an earlier setup.cfg untouched.
QAP_API int QapCreateAsmCfg(const char* package, const char* user_password,
                            const char* super_password, QapData* ctx) {
  if (!ctx) return -1;
  QAP_TRACE(ctx, "QapCreateAsmCfg");
  std::string upw = user_password ? user_password : "", spw = super_password ? super_password : "";
  if (!upw.empty()) add_secret(upw);
  if (!spw.empty()) add_secret(spw);
  std::string dir = text_of(ctx->TmpDir) + sys::kSep + "ASM";
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir, ec))
      return fail(ctx, -600, dir.c_str(), nullptr, false);
  }
  // Done even when the folder already existed, since its rights may be wider. On Windows the entry
  // is inherited by files created below it.
  if (!restrict_to_user(dir, true)) return fail(ctx, -600, dir.c_str(), nullptr, false);
  std::string path = dir + sys::kSep + "setup.cfg";
  std::string text;
  if (!asmcfg::config_text(*ctx, package ? package : "", upw, spw, &text)) {
    QapLogfileWrite(QAP_ERROR, -702, ctx, path.c_str(), "a value holds a line break", kNone);
    ctx->ErrorNr = -1651;
    return -1;
  }
  // The file exists for the user alone before anything is written to it.
#ifdef _WIN32
  std::FILE* f = std::fopen(path.c_str(), "w");
#else
  // The mode 0600 applies only when open creates the file; an existing one keeps its old rights,
  // which is why restrict_to_user follows before the first write.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  // When fdopen fails no stream owns the descriptor, so it must be closed by hand.
  if (fd >= 0 && !f) ::close(fd);
#endif
  if (!f) return fail(ctx, -700, path.c_str(), sys::last_error_text().c_str());
  if (!restrict_to_user(path, false)) {
    std::fclose(f);
    std::remove(path.c_str());
    return fail(ctx, -700, path.c_str(), "access list");
  }
  bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  std::fill(text.begin(), text.end(), '\0');
  if (!written) {
    // Taken before fclose, which could replace the error of the failed write.
    std::string why = sys::last_error_text();
    std::fclose(f);
    QapLogfileWrite(QAP_ERROR, -702, ctx, path.c_str(), why.c_str(), kNone);
    ctx->ErrorNr = -1651;
    return -1;
  }
  // Buffered text may reach the disk only here, so a full disk can first show up as a failing
  // fclose.
  if (std::fclose(f) != 0) return fail(ctx, -701, path.c_str(), sys::last_error_text().c_str());
  return 0;
}

QAP_API void QapPreDialogsActionsForASM(QapData* ctx, QapData* copy) {
  if (ctx && copy && ctx != copy) asmcfg::move_into_copy(*ctx, copy);
}

// With CTX and COPY the same record there is nothing to move back, but the save still runs and its
// result is returned.
QAP_API int QapPostDialogsActionsForASM(QapData* ctx, QapData* copy) {
  if (!ctx || !copy) return -1;
  if (ctx != copy) asmcfg::move_back(*copy, ctx);
  return QapSaveInstInfo(0, ctx);
}

// Returns 0 when the login is accepted. A local host is accepted at once, with the password not
// tried. Otherwise the remote command comes first and FTP second, and root is done after the first
// step.
QAP_API int QapCheckPasswd(const char* host, int secure, const char* user, const char* password,
                           QapData* ctx) {
  if (!ctx || !host || !user) return -1;
  if (QapIsLocalHost(host, ctx) == 1) return 0;
  if (password && *password) add_secret(password);
  std::string s = secure_text(secure);
  QapLogfileWrite(QAP_INFO, -118, ctx, host, user, s.c_str(), kNone);
  if (check_rexec(host, secure, user, password ? password : "", ctx) != 0) {
    // The number logged is the one check_rexec left in ErrorNr, -101 or -218.
    QapLogfileWrite(QAP_WARNING, ctx->ErrorNr, ctx, kNone);
    return -1;
  }
  QapLogfileWrite(QAP_INFO, -119, ctx, kNone);
  if (std::strcmp(user, "root") == 0) return 0;
  QapLogfileWrite(QAP_INFO, -116, ctx, host, user, s.c_str(), kNone);
  if (QapFtpCheckPasswdEx("FTP", host, secure, user, password ? password : "", "", ctx) != 0)
    return -1;
  QapLogfileWrite(QAP_INFO, -117, ctx, kNone);
  return 0;
}

// With LOCAL equal to 1 the rights of the running process decide and USER is ignored; otherwise
// only the name "root" counts.
QAP_API int QapIsSuperUser(int local, const char* user) {
  if (local == 1) {
#ifdef _WIN32
    return hal_is_super_user();
#else
    return ::geteuid() == 0 ? 1 : 0;
#endif
  }
  return user && std::strcmp(user, "root") == 0 ? 1 : 0;
}

// Returns 0 on every path, so the caller has to look at GROUP: it is cleared first and stays empty
// when a parameter is missing, the command fails or no number in range is found.
QAP_API int QapGetGroupName(const char* host, int secure, const char* user, const char* password,
                            char* group, QapData* ctx) {
  if (group) group[0] = '\0';
  if (!ctx || !host || !user) return 0;
  ctx->ErrorNr = 0;
  if (password && *password) add_secret(password);
  std::string out, err;
  if (remote::run(host, secure, user, password ? password : "", "id", &out, &err, 30, true, ctx) !=
      0)
    return 0;
  // Nine bytes hold the largest number group_of returns, 99999999, and its terminator; GROUP must
  // have that room.
  if (group) copy_to(group, 9, asmcfg::group_of(out));
  return 0;
}
