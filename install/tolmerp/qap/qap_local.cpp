// Files and directories on the target: the local ways (Windows file
// functions; natively the POSIX ones, so that the steps are tested in both
// builds), the remote ways by remote command, and the family that picks
// one by the context.
#include "qap_local.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "qap_cmd.h"
#include "qap_int.h"
#include "qap_remote.h"
#include "qap_sys.h"

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#define SECURITY_WIN32
#include <security.h>
#include "qap_ui.h"
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qap {
#ifdef _WIN32
// Carries out the file and directory steps of an installation, on this computer or on the host
// named in the context. Most exported functions that take a context ask is_local first: the local
// branch goes through join, kind_of and the small per-platform wrappers, the other one hands the
// arguments to remote commands or an upload. Failures come back as a nonzero code, mostly with a
// number left in the context's ErrorNr or a log entry. The grant seam is the one variable that
// lives on between calls.
DWORD CALLBACK copy_progress(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                             DWORD, HANDLE, HANDLE, LPVOID);
#endif
}  // namespace qap

namespace qap::local {
namespace {

void (*g_grant_seam)(const std::string&, const std::string&) = nullptr;

void trace(QapData* ctx, const std::string& text) {
  QapDebug(QAP_DBG_REMOTE, __FILE__, __LINE__, text.c_str(), ctx);
}

// Only an answer of exactly 1 counts as local; whatever else QapIsLocalHost returns sends the
// callers down the remote way.
bool is_local(QapData* ctx) { return QapIsLocalHost(text_of(ctx->Hostname).c_str(), ctx) == 1; }

// Folds ASCII letters only, whatever the locale: 'A' (65) becomes 'a' (97), and bytes above 127
// stay as they are.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// kLink is a link that leads to a directory, kept apart from kDir so that remove_tree does not
// empty the place it points to. A link to a file is simply kFile.
enum class Kind { kNone, kFile, kDir, kLink };

Kind kind_of(const std::string& path) {
#ifdef _WIN32
  DWORD a = GetFileAttributesA(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return Kind::kNone;
  // Tested before the plain directory case, because a junction or directory link carries both
  // attributes and would otherwise come out as kDir.
  if ((a & FILE_ATTRIBUTE_REPARSE_POINT) && (a & FILE_ATTRIBUTE_DIRECTORY)) return Kind::kLink;
  return (a & FILE_ATTRIBUTE_DIRECTORY) ? Kind::kDir : Kind::kFile;
#else
  struct stat st;
  // lstat looks at the link itself; with stat a link to a directory could not be told from the
  // directory.
  if (lstat(path.c_str(), &st) != 0) return Kind::kNone;
  if (S_ISLNK(st.st_mode)) {
    struct stat target;
    // A dangling link makes stat fail and so counts as kFile: something is present, and unlink can
    // take it away.
    return stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode) ? Kind::kLink : Kind::kFile;
  }
  return S_ISDIR(st.st_mode) ? Kind::kDir : Kind::kFile;
#endif
}

bool make_one_dir(const std::string& path) {
#ifdef _WIN32
  return CreateDirectoryA(path.c_str(), nullptr) != 0;
#else
  // The process umask takes bits off this mode, so a umask of 022 leaves 0755.
  return mkdir(path.c_str(), 0777) == 0;
#endif
}

bool delete_file(const std::string& path) {
#ifdef _WIN32
  // DeleteFile refuses a file marked read-only, so the mark goes first. The result can be ignored:
  // for a missing file the deletion itself fails and reports it.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileA(path.c_str()) != 0;
#else
  return unlink(path.c_str()) == 0;
#endif
}

bool remove_dir(const std::string& path) {
#ifdef _WIN32
  return RemoveDirectoryA(path.c_str()) != 0;
#else
  return rmdir(path.c_str()) == 0;
#endif
}

// Call this directly after the step that failed, since later system calls may overwrite the value.
unsigned long last_error() {
#ifdef _WIN32
  return GetLastError();
#else
  return static_cast<unsigned long>(errno);
#endif
}

// Grants TRUSTEE all access to PATH, inherited by sub-directories and files,
// merged into the directory's access list.
int grant_all(const std::string& path, const std::string& trustee, QapData* ctx) {
  trace(ctx, "QapAddPermissionsToDir: " + path + " " + trustee);
  if (g_grant_seam) g_grant_seam(path, trustee);
  // Records which step failed, as in "C:\app\log GetNamedSecurityInfo 5", under -602 and returns
  // -1, so that a caller can return its result directly.
  auto failed = [&](const char* what, unsigned long error) {
    std::string text = path + " " + what + " " + std::to_string(error);
    set_error(-602, text.c_str(), ctx);
    ctx->ErrorNr = -602;
    return -1;
  };
#ifdef _WIN32
  PACL old_acl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  // old_acl points into the memory of sd. Only sd is freed, and not before SetEntriesInAclA has
  // merged the old entries into new_acl.
  DWORD r = GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &old_acl, nullptr, &sd);
  if (r != ERROR_SUCCESS) return failed("GetNamedSecurityInfo", r);
  EXPLICIT_ACCESS_A ea{};
  ea.grfAccessPermissions = GENERIC_ALL;
  // GRANT_ACCESS adds to the rights the trustee already has, where SET_ACCESS would replace them.
  ea.grfAccessMode = GRANT_ACCESS;
  ea.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  // The trustee structure keeps this pointer rather than a copy of the text, so the string must
  // live until SetEntriesInAclA has run.
  std::string name = trustee;
  BuildTrusteeWithNameA(&ea.Trustee, name.data());
  PACL new_acl = nullptr;
  r = SetEntriesInAclA(1, &ea, old_acl, &new_acl);
  if (r != ERROR_SUCCESS) {
    LocalFree(sd);
    return failed("SetEntriesInAcl", r);
  }
  std::string p = path;
  r = SetNamedSecurityInfoA(p.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            new_acl, nullptr);
  LocalFree(new_acl);
  LocalFree(sd);
  if (r != ERROR_SUCCESS) return failed("SetNamedSecurityInfo", r);
#else
  (void)failed;
#endif
  return 0;
}

// Makes missing parents first by calling itself: with only C:\a present, C:\a\b\c makes C:\a\b and
// then C:\a\b\c. An existing directory or directory link is success and its access rights stay
// untouched. When a parent fails, each level on the way out sets the error again with its own
// path, ending with the one the caller asked for.
int create_directory(std::string path, QapData* ctx) {
  // Either kind of slash becomes the local one, so that the search for the last separator works
  // however the caller wrote the path.
  for (char& c : path)
    if (c == '/' || c == '\\') c = sys::kSep;
  Kind k = kind_of(path);
  if (k == Kind::kDir || k == Kind::kLink) return 0;
  auto failed = [&](const char* why) {
    trace(ctx, why);
    set_error(-600, path.c_str(), ctx);
    ctx->ErrorNr = -600;
    return -1;
  };
  std::size_t sep = path.rfind(sys::kSep);
  // A bare name such as "data" has no parent to work from and is refused, unless the directory was
  // already found above.
  if (sep == std::string::npos) return failed("QapCreateDirectory: cannot find / or \\");
  std::string parent = path.substr(0, sep);
  while (!parent.empty() && parent.back() == sys::kSep) parent.pop_back();
  // Natively a path right under "/" has the root as its parent.
  if (!parent.empty() && create_directory(parent, ctx) != 0)
    return failed("QapCreateDirectory: cannot mkdir");
  // A failed mkdir is accepted when a directory is there by now, for instance because another
  // process made it. The same check covers a trailing separator: for a/log/ the parent step has
  // already made a/log and granted the rights.
  if (!make_one_dir(path) && kind_of(path) != Kind::kDir)
    return failed("QapCreateDirectory: cannot mkdir");
  // tail keeps its separator: for C:\app\log it is "\log", 4 characters, which is strlen("log") +
  // 1, and the comparison starts behind the separator. "log2" fails on the length, "Log" on the
  // case.
  std::string tail = path.substr(sep);
  for (const char* own : {"log", "tmp", "proc", "audit"}) {
    if (tail.size() == std::strlen(own) + 1 && tail.compare(1, std::string::npos, own) == 0)
      return grant_all(path, "Users", ctx);
  }
  return 0;
}

// Deletes the contents depth first, then the directory. Gives -1 for a refused path, otherwise 0
// or a system error number. A subdirectory that fails does not stop the loop: the other entries
// are still deleted, the last such error is returned and this directory is left standing.
int remove_tree(const std::string& path) {
  if (path.size() <= 3 || kind_of(path) != Kind::kDir) return -1;
  int result = 0;
  bool cancelled = false;
#ifdef _WIN32
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((path + "\\*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  do {
    std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    std::string entry = path + "\\" + name;
    bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // Recursion is for real directories only; following a link would delete files outside the
    // tree.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
      int r = remove_tree(entry);
      if (r != 0) result = r;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveDirectoryA(entry.c_str());  // a link to elsewhere: only the link goes
    } else if (!DeleteFileA(entry.c_str()) && GetLastError() == ERROR_ACCESS_DENIED) {
      // The usual cause of a denied deletion is the read-only mark, so it is cleared and the
      // deletion tried once more. A file that still stays makes the removal of the directory fail
      // at the end, which reports it.
      SetFileAttributesA(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(entry.c_str());
    }
    // Asked after each entry, so that the host's window stays responsive and the user can stop a
    // long deletion.
    if (pump() == 0 || abort_requested()) {
      cancelled = true;
      break;
    }
  } while (FindNextFileA(find, &data));
  // Read before FindClose, which may change it. ERROR_NO_MORE_FILES is the normal end of the
  // listing; another code means that it broke off.
  DWORD end = GetLastError();
  FindClose(find);
  if (!cancelled && end != ERROR_NO_MORE_FILES && result == 0) result = static_cast<int>(end);
#else
  DIR* d = opendir(path.c_str());
  if (!d) return errno;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string entry = path + "/" + name;
    struct stat st;
    // With lstat a symbolic link is not a directory, so it is unlinked below and its target stays
    // untouched.
    if (lstat(entry.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      int r = remove_tree(entry);
      if (r != 0) result = r;
    } else {
      unlink(entry.c_str());
    }
  }
  closedir(d);
#endif
  if (cancelled || result != 0) return result;
  return remove_dir(path) ? 0 : static_cast<int>(last_error());
}

std::string temp_file(QapData* ctx, const char* name) {
  std::string dir = text_of(ctx->TmpDir);
  if (!dir.empty() && dir.back() != sys::kSep) dir += sys::kSep;
  return dir + name;
}

// The file at PATH holding LINE and a line feed (nothing when LINE is
// empty).
bool write_line_file(const std::string& path, const std::string& line) {
  // Binary mode keeps the line feed a single byte on Windows.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = line.empty() || (std::fwrite(line.data(), 1, line.size(), f) == line.size() &&
                             std::fputc('\n', f) != EOF);
  // fclose stands first so that the file is closed even after a failed write. Its own result
  // counts, because buffered bytes may reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

void serve() {
#ifdef _WIN32
  pump();
#endif
}

std::string native_path(std::string_view path) {
  std::string p(path);
#ifdef _WIN32
  for (char& c : p)
    if (c == '/') c = '\\';
#endif
  return p;
}

std::string join(std::string_view dir, std::string_view name) {
  std::string p(dir);
  if (!name.empty()) {
    p += sys::kSep;
    p += name;
  }
  return native_path(p);
}

void set_grant_seam(void (*seen)(const std::string&, const std::string&)) { g_grant_seam = seen; }

int copy_file(const std::string& from, const std::string& to, unsigned long* error) {
  // Without this the POSIX way would empty the source when it opens the target for writing.
  if (from == to) return 0;
  // The match ignores case and looks at the whole path, so a directory of that name counts as
  // well.
  bool shell = lower(to).find("ntqorshell") != std::string::npos;
#ifdef _WIN32
  // CopyFileEx cannot overwrite a read-only file, and a "ntqorshell" target is left read-only by
  // the previous copy.
  if (GetFileAttributesA(to.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (shell) SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_ARCHIVE);
    SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  BOOL cancel = FALSE;
  if (!CopyFileExA(from.c_str(), to.c_str(), copy_progress, nullptr, &cancel,
                   COPY_FILE_RESTARTABLE)) {
    *error = GetLastError();
    return -1;
  }
  // CopyFileEx carries the attributes of the source over; setting them outright makes the result
  // independent of the source.
  SetFileAttributesA(to.c_str(), shell ? FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY
                                       : FILE_ATTRIBUTE_ARCHIVE);
  return 0;
#else
  (void)shell;
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) {
    *error = static_cast<unsigned long>(errno);
    return -1;
  }
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (!out) {
    *error = static_cast<unsigned long>(errno);
    std::fclose(in);
    return -1;
  }
  char buf[65536];
  bool ok = true;
  std::size_t n;
  while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = std::fwrite(buf, 1, n, out) == n;
  // fread gives 0 at the end of the file and on an error alike; ferror tells the two apart.
  ok = !std::ferror(in) && ok;
  std::fclose(in);
  if (std::fclose(out) != 0) ok = false;
  // errno may still be 0 here, so EIO takes its place and a failed copy does not report error 0.
  if (!ok) *error = static_cast<unsigned long>(errno ? errno : EIO);
  return ok ? 0 : -1;
#endif
}

long long file_size(const std::string& path) {
#ifdef _WIN32
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return 0;
  // The size comes in two 32-bit halves. The high one is widened before the shift: high 1 and low
  // 0 give 4294967296.
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
#else
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
  return static_cast<long long>(st.st_size);
#endif
}

int create_file_with_line(const std::string& dir, const std::string& name, const std::string& line,
                          QapData* ctx) {
  if (is_local(ctx)) {
    std::string path = join(dir, name);
    if (!write_line_file(path, line)) {
      // The system's text is fetched before fail does work of its own that could change the last
      // error.
      std::string why = sys::last_error_text();
      return fail(ctx, QAP_E_OPEN, path.c_str(), why.c_str());
    }
    return 0;
  }
  std::string tmp = temp_file(ctx, "empty");
  if (!write_line_file(tmp, line)) {
    std::string why = sys::last_error_text();
    return fail(ctx, QAP_E_OPEN, tmp.c_str(), why.c_str());
  }
  int r = QapPutFileToServer(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                             text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(), tmp.c_str(),
                             dir.c_str(), name.c_str(), 'A', 0664, ctx);
  // The temporary file goes whether or not the upload worked; r already holds the result.
  sys::remove_file(tmp);
  return r;
}

int rename_file(const std::string& dir, const std::string& from, const std::string& to,
                QapData* ctx) {
  if (!is_local(ctx)) return remote::rename(ctx, dir, from, to);
  std::string a = join(dir, from), b = join(dir, to);
  if (sys::rename_file(a, b)) return 0;
  // Code and text are both taken before logging, since the log writer opens files itself and would
  // overwrite them.
  unsigned long error = last_error();
  std::string why = sys::last_error_text();
  // The typed null ends the argument list; without it QapLogfileWrite would read on past the last
  // argument.
  QapLogfileWrite(QAP_ERROR, -715, ctx, a.c_str(), b.c_str(), std::to_string(error).c_str(),
                  static_cast<const char*>(nullptr));
  QapLogfileWrite(QAP_ERROR, 0, ctx, why.c_str(), static_cast<const char*>(nullptr));
  set_error(-715, (a + "," + b).c_str(), ctx);
  ctx->ErrorNr = -715;
  return -1;
}

}  // namespace qap::local

using namespace qap;

namespace {
std::string str(const char* s) { return s ? s : ""; }
}  // namespace

// A link to a directory counts as a directory; a null path gives 0.
QAP_API int QapIsDirectory(const char* path) {
  return path && local::kind_of(local::native_path(path)) != local::Kind::kNone &&
                 local::kind_of(local::native_path(path)) != local::Kind::kFile
             ? 1
             : 0;
}

// Whatever exists and is neither a directory nor a link to one counts as a file.
QAP_API int QapIsFile(const char* path) {
  return path && local::kind_of(local::native_path(path)) == local::Kind::kFile ? 1 : 0;
}

// With an empty NAME the question is about DIR itself, which is how QapRemoveAndRecreateDir uses
// it. Remotely, an answer other than 1 becomes 0.
QAP_API int QapDirOrFilePresent(const char* dir, const char* name, QapData* ctx) {
  if (!ctx) return 0;
  if (!local::is_local(ctx)) return remote::present(ctx, str(dir), str(name)) == 1 ? 1 : 0;
  return local::kind_of(local::join(str(dir), str(name))) != local::Kind::kNone ? 1 : 0;
}

// Works on this computer whatever host the context names; QapCreateDir is the one that chooses.
QAP_API int QapCreateDirectory(const char* path, QapData* ctx) {
  if (!ctx || !path) return -1;
  return local::create_directory(path, ctx);
}

// MODE reaches only the remote way. Locally the umask decides, or the inherited access rights on
// Windows.
QAP_API int QapCreateDir(const char* path, int mode, QapData* ctx) {
  if (!ctx || !path) return -1;
  if (!local::is_local(ctx)) {
    if (remote::make_dir(ctx, path, mode) == 0) return 0;
    ctx->ErrorNr = -101;
    return -1;
  }
  if (QapCreateDirectory(local::native_path(path).c_str(), ctx) == 0) return 0;
  // ErrorNr was set on the way down, to -600 for the directory or -602 for its access rights, and
  // picks the message.
  QapLogfileWrite(QAP_ERROR, ctx->ErrorNr, ctx, path, text_of(ctx->Hostname).c_str(),
                  text_of(ctx->User).c_str(), static_cast<const char*>(nullptr));
  return -1;
}

QAP_API int QapCreateEmptyFile(const char* dir, const char* name, QapData* ctx) {
  if (!ctx) return -1;
  return local::create_file_with_line(str(dir), str(name), "", ctx);
}

QAP_API int QapDeleteFile(const char* dir, const char* name, QapData* ctx) {
  if (!ctx) return -1;
  if (!local::is_local(ctx)) return remote::remove_file(ctx, str(dir), str(name));
  std::string path = local::join(str(dir), str(name));
  if (local::delete_file(path)) return 0;
  std::string detail = path + ", Win32: " + sys::last_error_text();
  QapLogfileWrite(QAP_ERROR, -504, ctx, path.c_str(), detail.c_str(),
                  static_cast<const char*>(nullptr));
  set_error(-504, path.c_str(), ctx);
  ctx->ErrorNr = -504;
  return -1;
}

QAP_API int QapRemoveDirAndFiles(const char* path) {
  return path ? local::remove_tree(local::native_path(path)) : -1;
}

// Unlike QapRemoveDirAndFiles, this takes a missing local directory as success and turns system
// error numbers into -1.
QAP_API int QapRemoveDirAndFilesEx(const char* path, QapData* ctx) {
  if (!ctx || !path) return -1;
  if (!local::is_local(ctx)) return remote::remove_tree(ctx, path) == 0 ? 0 : -1;
  std::string p = local::native_path(path);
  if (local::kind_of(p) == local::Kind::kNone) return 0;
  return QapRemoveDirAndFiles(p.c_str()) == 0 ? 0 : -1;
}

// The presence check lets a first run, with nothing to remove, go straight to creating. -912 means
// that removing failed, -913 creating. A local plain file of that name is not removed and ends
// with -912.
QAP_API int QapRemoveAndRecreateDir(const char* path, QapData* ctx) {
  if (!ctx || !path) return -1;
  std::string p = local::is_local(ctx) ? local::native_path(path) : cmd::remote_path(path, "");
  if (QapDirOrFilePresent(p.c_str(), "", ctx) == 1 && QapRemoveDirAndFilesEx(p.c_str(), ctx) != 0)
    return fail(ctx, -912, p.c_str());
  if (QapCreateDir(p.c_str(), 0775, ctx) != 0) return fail(ctx, -913, p.c_str());
  return 0;
}

QAP_API int QapAddWritePermissionToDir(const char* path, QapData* ctx) {
  if (!ctx || !path) return -1;
  return local::grant_all(local::native_path(path), "Users", ctx);
}

QAP_API int QapAddFullControlInstUser(const char* path, QapData* ctx) {
  if (!ctx || !path) return -1;
  std::string p = local::native_path(path);
#ifdef _WIN32
  char name[512];
  ULONG size = sizeof name;
  if (!GetUserNameExA(NameSamCompatible, name, &size)) {
    std::string text = p + " GetUserNameEx " + std::to_string(GetLastError());
    set_error(-602, text.c_str(), ctx);
    ctx->ErrorNr = -602;
    return -1;
  }
  return local::grant_all(p, name, ctx);
#else
  return local::grant_all(p, sys::user_lower(), ctx);
#endif
}

// An existing file is cut to 0 bytes. A failed open gives QAP_E_OPEN, a failed close -701.
QAP_API int QapCreateEmptyLocalFile(const char* path, QapData* ctx) {
  if (!ctx || !path) return -1;
  std::string p = local::native_path(path);
  std::FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) {
    std::string why = sys::last_error_text();
    return fail(ctx, QAP_E_OPEN, p.c_str(), why.c_str(), true, QAP_E_OPEN);
  }
  if (std::fclose(f) != 0) {
    std::string why = sys::last_error_text();
    return fail(ctx, -701, p.c_str(), why.c_str(), true, -701);
  }
  return 0;
}
