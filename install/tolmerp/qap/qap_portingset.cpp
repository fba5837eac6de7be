// The porting set and the application files: sized, transferred to the
// target with progress and unpacked there by the action "UnpackFiles";
// the transfers with progress and of whole trees these steps share.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "qap_action.h"
#include "qap_int.h"
#include "qap_local.h"
#include "qap_progress.h"
#include "qap_sys.h"

using namespace qap;

namespace qap::progress {
namespace {
// Null unless a test sets it; show() calls it in addition to the normal output, not in its place.
void (*g_seam)(int, const char*) = nullptr;
}
void set_seam(void (*seen)(int position, const char* text)) { g_seam = seen; }
// Callers use position -1 to change the text alone and a null text to move the bar alone. Outside
// Windows there is no bar: the text goes to the log and a call without text leaves no trace.
void show(QapData* ctx, int position, const char* text) {
  if (g_seam) g_seam(position, text);
#ifdef _WIN32
  QapUpdateProgressBar(position, text, ctx);
#else
  if (text && *text) QapLogfileWrite(QAP_INFO, 0, ctx, text, static_cast<const char*>(nullptr));
#endif
}
// Percentage from 0 to 100, rounded down: 999 of 1000 gives 99, so 100 appears only when DONE
// reaches TOTAL. A total of 0 gives 0 instead of a division by zero, and a DONE beyond the total
// is held at 100.
int position(double done, double total) {
  if (total <= 0) return 0;
  double p = done * 100.0 / total;
  return p >= 100 ? 100 : static_cast<int>(p);
}
}  // namespace qap::progress

namespace {

// Ends the text arguments of the log calls. It is a typed pointer because a plain 0 in a variable
// argument list may not have a pointer's size.
const char* const kNone = nullptr;
std::string str(const char* s) { return s ? std::string(s) : std::string(); }

// If the message cannot be read, the fill text alone is returned, so the user still sees the file
// or directory concerned.
std::string message(QapData* ctx, const char* key, const std::string& fill) {
  char buf[1024];
  copy_to(buf, sizeof buf, key);
  if (QapMessageRead(buf, ctx) != 0) return fill;
  QapMessageReplace(buf, fill.c_str(), "");
  return buf;
}

// Copies one local file to DIR/NAME on the target with the context's host and login; the callers
// pass 'B' or 'A' as MODE. 0 means success.
int put(QapData* ctx, const std::string& local, const std::string& dir, const std::string& name,
        int mode) {
  return QapPutFileToServer(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                            text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(),
                            local.c_str(), dir.c_str(), name.c_str(), mode, 0664, ctx);
}

// A null or empty listing name means that no listing is wanted.
void append_line(const char* listing, const std::string& line) {
  if (listing && *listing) append_file(listing, line);
}

std::string base_name(const std::string& path) {
  std::size_t s = path.find_last_of("/\\");
  return s == std::string::npos ? path : path.substr(s + 1);
}

}  // namespace

// Called twice per file with the same TOTAL and DONE: the counting pass adds the size to TOTAL and
// sends nothing, the transfer pass sends the file and adds the size to DONE. All files must be
// counted before the first transfer, or the percentage starts too high.
QAP_API int QapTransferWithProgress(const char* local, const char* server_dir,
                                    const char* server_name, int mode, const char* status,
                                    int pass, double* total, double* done, QapData* ctx) {
  if (!ctx || !local || !total || !done) return -1;
  double size = static_cast<double>(local::file_size(local));
  if (pass == QAP_PASS_COUNT) {
    *total += size;
    return 0;
  }
  progress::show(ctx, -1, status);
  // DONE grows only after a successful transfer, so a failed file does not move the bar.
  if (put(ctx, local, str(server_dir), str(server_name), mode) != 0) return -1;
  *done += size;
  progress::show(ctx, progress::position(*done, *total), nullptr);
  return 0;
}

QAP_API int QapTransferTreeFile(const char* root, const char* path, const char* name,
                                const char* subdir, const char* listing, int pass, double* total,
                                double* done, int mode, QapData* ctx) {
  if (!ctx || !root || !name || !total || !done) return -1;
  std::string p = str(path), file = local::join(local::join(root, p), name);
  // Written in either pass; a caller running both with the same listing gets each line twice.
  append_line(listing, "file:" + p + "/" + name + "\n");
  if (pass == QAP_PASS_COUNT) {
    // Checked while counting, so a missing file is reported before anything of the tree has been
    // sent.
    if (!sys::file_exists(file)) return fail(ctx, -700, file.c_str());
    *total += static_cast<double>(local::file_size(file));
    return 0;
  }
  std::string dir = text_of(ctx->QorPath);
  // Empty parts are skipped to avoid doubled slashes: "/q", "a" and "b/c" give "/q/a/b/c", while
  // an empty SUBDIR gives "/q/b/c".
  for (const std::string& part : {str(subdir), p})
    if (!part.empty()) dir += "/" + part;
  std::string status = p.empty() ? std::string(name) : p + "/" + name;
  progress::show(ctx, -1, status.c_str());
  // The directory is requested for every file, so files may come in any order and no separate pass
  // has to build the tree.
  if (QapCreateDir(dir.c_str(), 0775, ctx) != 0 || put(ctx, file, dir, name, mode) != 0) return -1;
  *done += static_cast<double>(local::file_size(file));
  progress::show(ctx, progress::position(*done, *total), nullptr);
  return 0;
}

// Walks the directory ROOT/PATH and calls itself for subdirectories, with PATH growing relative to
// ROOT. Target directories are made by QapTransferTreeFile, so an empty directory appears in the
// listing but is not created on the target. The first failing entry ends the walk with its result.
QAP_API int QapTransferTree(const char* root, const char* path, const char* subdir, int pass,
                            double* total, double* done, const char* listing, QapData* ctx) {
  if (!ctx || !root || !total || !done) return -1;
  std::string p = str(path);
  std::string dir = local::join(root, p);
  // Serves the error messages alone; the iterator below takes every entry, with or without a dot
  // in its name.
  std::string pattern = local::join(dir, "*.*");
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec), end;
  if (ec) return fail(ctx, -707, pattern.c_str());
  // The directory is read to its end before the first entry is handled, so a read error shows up
  // before any file of this level is sent.
  std::vector<std::pair<std::string, bool>> entries;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    entries.emplace_back(it->path().filename().string(), it->is_directory(ec));
  }
  // A failed increment turns the iterator into the end iterator and leaves the loop normally;
  // without this test a half-read directory would pass for a complete one.
  if (ec) {
    std::string n = std::to_string(ec.value());
    QapLogfileWrite(QAP_ERROR, -708, ctx, pattern.c_str(), n.c_str(), kNone);
    ctx->ErrorNr = -708;
    return -1;
  }
  for (const auto& [name, is_dir] : entries) {
    int r;
    if (is_dir) {
      std::string sub = p.empty() ? name : p + "/" + name;
      append_line(listing, "dir:" + sub + "\n");
      r = QapTransferTree(root, sub.c_str(), subdir, pass, total, done, listing, ctx);
    } else {
      r = QapTransferTreeFile(root, p.c_str(), name.c_str(), subdir, listing, pass, total, done,
                              'B', ctx);
    }
    if (r != 0) return r;
  }
  return 0;
}

namespace {

// The entries of SECTION ("[PORTINGSET]" or "[APPLFILES]") of disk.info.
int list_entries(QapData* ctx, bool portingset, std::vector<std::string>* entries) {
  std::string disk = local::join(text_of(ctx->CdDir), "disk.info");
  std::string contents;
  // A missing or unreadable disk.info is an error, unlike a section without entries, which gives 0
  // and an empty list.
  if (!read_file(disk, &contents)) return fail(ctx, -700, disk.c_str());
  *entries = portingset ? action::portingset_entries(contents) : action::applfiles_entries(contents);
  return 0;
}

// One entry of disk.info, prepared by size_pass for transfer_pass. LOCAL is the path on the media,
// NAME the file name on the target, TARGET the directory below QorPath. TREE, the path relative to
// the source directory, is set for directories alone.
struct Archive {
  std::string local, name, target, tree;
  bool directory = false;
};

// The size pass: every archive present, 3.2 times its size counted; a
// directory counted by the tree's counting pass.
int size_pass(QapData* ctx, bool portingset, const std::vector<std::string>& entries,
              std::vector<Archive>* archives, double* total) {
  std::string src = local::join(text_of(ctx->CdDir), portingset ? "portingset" : "applfiles");
  for (const std::string& e : entries) {
    Archive a;
    std::string name;
    action::split_entry(e, &name, &a.target);
    // The media's lists may use backslashes; later steps join and strip with "/".
    for (char& ch : name)
      if (ch == '\\') ch = '/';
    for (char& ch : a.target)
      if (ch == '\\') ch = '/';
    a.local = local::join(src, name);
    a.name = base_name(name);
    if (QapIsDirectory(a.local.c_str())) {
      a.directory = true;
      a.tree = name;
      // The tree function insists on a DONE pointer, although its counting pass adds nothing to
      // it.
      double done = 0;
      if (QapTransferTree(src.c_str(), name.c_str(), a.target.c_str(), QAP_PASS_COUNT, total, &done,
                          nullptr, ctx) != 0)
        return -1;
    } else {
      // Falls back to the name with ".Z". NAME changes along with LOCAL, because the unpack step
      // must ask for the file under the name it was sent with.
      if (!sys::file_exists(a.local)) {
        a.local += ".Z";
        a.name += ".Z";
      }
      if (!sys::file_exists(a.local)) return fail(ctx, -700, a.local.c_str());
      *total += 3.2 * static_cast<double>(local::file_size(a.local));
    }
    // Reached only for entries found on the media, so transfer_pass starts with a complete list or
    // not at all.
    archives->push_back(a);
  }
  return 0;
}

// Sends each archive to QorPath/tmp and has it unpacked on the target before the next one is sent;
// directories are copied file by file instead. Stops at the first failure; what was already
// unpacked stays.
int transfer_pass(QapData* ctx, const std::vector<Archive>& archives, double total, double* done) {
  std::string qor = text_of(ctx->QorPath), tmp = qor + "/tmp";
  for (const Archive& a : archives) {
    // "/" stands for QorPath itself. Other targets are appended as they are and bring their own
    // leading slash.
    std::string target = a.target == "/" ? qor : qor + a.target;
    if (a.directory) {
      // A directory goes file by file to <QorPath><target>/<name>/...
      std::string sub = a.target;
      while (!sub.empty() && sub.front() == '/') sub.erase(0, 1);
      // The leading slashes were stripped because the tree functions put a "/" before each part
      // themselves.
      if (QapTransferTree(local::join(text_of(ctx->CdDir), "applfiles").c_str(), a.tree.c_str(),
                          sub.c_str(), QAP_PASS_TRANSFER, &total, done, nullptr, ctx) != 0)
        return -1;
      continue;
    }
    std::string xfer = message(ctx, "ttqap.xfer", a.name);
    QapLogfileWrite(QAP_INFO, 0, ctx, xfer.c_str(), kNone);
    progress::show(ctx, -1, xfer.c_str());
    if (put(ctx, a.local, tmp, a.name, 'B') != 0) {
      std::string err = message(ctx, "ttqap.xfer.err", tmp);
      QapLogfileWrite(QAP_ERROR, -304, ctx, err.c_str(), kNone);
      ctx->ErrorNr = -304;
      return -1;
    }
    // An archive counts once for the transfer and twice for unpacking. One of 100 bytes has a
    // total of 320 from size_pass: the bar stands at 31 after the transfer (100 of 320) and at 93
    // after unpacking (300 of 320).
    double size = static_cast<double>(local::file_size(a.local));
    *done += size;
    progress::show(ctx, progress::position(*done, total), nullptr);
    std::string unpack = message(ctx, "ttqap.unpack", a.name);
    QapLogfileWrite(QAP_INFO, 0, ctx, unpack.c_str(), kNone);
    progress::show(ctx, -1, unpack.c_str());
    std::string args = action::unpack_files_args(*ctx, target, a.name);
    // Only a negative result counts as a failure here.
    if (QapRexecDLLEx2("UnpackFiles", args.c_str(), 0, 1, 0, 1, "", "", ctx) < 0) return -1;
    *done += 2 * size;
    progress::show(ctx, progress::position(*done, total), nullptr);
  }
  return 0;
}

std::string description_file(QapData* ctx) {
  std::string cd = text_of(ctx->CdDir);
  if (ctx->SetupType == 2) return local::join(cd, "psetdb.info");
  std::string p = local::join(cd, "pset.info");
  return sys::file_exists(p) ? p : local::join(cd, "as.info");
}

}  // namespace

// 1 when the section has entries, otherwise 0 with a warning; an unreadable disk.info also ends in
// 0, not in an error code.
QAP_API int QapPortingsetExists(QapData* ctx) {
  if (!ctx) return -1;
  std::vector<std::string> entries;
  if (list_entries(ctx, true, &entries) == 0 && !entries.empty()) return 1;
  QapLogfileWrite(QAP_WARNING, -201, ctx, text_of(ctx->PlatformType).c_str(), kNone);
  return 0;
}

// Restartable through InstallStatus: from 600 on there is nothing to do, from 500 on the files are
// not sent again but the sizes are still counted and the milestones saved, below 500 everything
// runs.
QAP_API int QapInstallPortingset(QapData* ctx) {
  if (!ctx) return -1;
  QapDebug(QAP_DBG_ENTRY, __FILE__, __LINE__, "QapInstallPortingset started", ctx);
  if (ctx->InstallStatus >= 600) return 0;
  if (ctx->OSType == 1) {
    std::string isa = local::join(local::join(text_of(ctx->QorPath), "tmp"), "isa_install");
    std::string exe = local::join(isa, "install.exe");
    // isa_install is the directory QapCopyIsaToServer fills. It is removed after the program was
    // started successfully, so a later call does not start it again.
    if (sys::file_exists(exe)) {
      QapDebug(QAP_DBG_ENTRY, __FILE__, __LINE__, "Start ISA install.exe", ctx);
      // The inner quotes keep a path with blanks together as one command.
      std::string command = "cmd /c \"" + exe + "\"";
      unsigned long code = 0;
      if (QapCreateProcess(command.c_str(), 0, 1, "", &code, ctx) != 0) return -1;
      QapRemoveDirAndFiles(isa.c_str());
    }
  }
  std::vector<std::string> entries;
  if (list_entries(ctx, true, &entries) != 0) return -1;
  std::vector<Archive> archives;
  double total = 0, done = 0;
  if (size_pass(ctx, true, entries, &archives, &total) != 0) return -1;
  std::string desc = description_file(ctx);
  // Counts the description file into the total before the first transfer; its result is not
  // needed, as the file is optional and tested again below.
  QapTransferWithProgress(desc.c_str(), "", "", 'A', "", QAP_PASS_COUNT, &total, &done, ctx);
  if (ctx->InstallStatus < 500) {
    if (transfer_pass(ctx, archives, total, &done) != 0) return -1;
    if (sys::file_exists(desc)) {
      std::string xfer = message(ctx, "ttqap.xfer", base_name(desc));
      std::string tmp = text_of(ctx->QorPath) + "/tmp";
      if (QapTransferWithProgress(desc.c_str(), tmp.c_str(), base_name(desc).c_str(), 'A',
                                  xfer.c_str(), QAP_PASS_TRANSFER, &total, &done, ctx) != 0)
        return -1;
    }
  }
  // Both milestones are saved one after the other, each before the next is set. If saving fails,
  // InstallStatus in memory already holds the new value.
  for (int milestone : {500, 600}) {
    ctx->InstallStatus = milestone;
    if (QapSaveInstInfo(1, ctx) != 0) {
      ctx->ErrorNr = -1801;
      return -1;
    }
  }
  return 0;
}

// Same two passes as for the porting set, but without milestones: a repeated call sends all files
// again.
QAP_API int QapInstallApplFiles(QapData* ctx) {
  if (!ctx) return -1;
  std::vector<std::string> entries;
  if (list_entries(ctx, false, &entries) != 0) return -1;
  std::vector<Archive> archives;
  double total = 0, done = 0;
  if (size_pass(ctx, false, entries, &archives, &total) != 0) return -1;
  int r = transfer_pass(ctx, archives, total, &done);
  // Runs after a failure too, so the bar goes back to 0 in either case.
  progress::show(ctx, 0, nullptr);
  return r;
}

// A missing list means nothing to remove and gives 0. The list is sent under the fixed name
// deprecated.info, whatever it is called locally, and the action on the target gets that path.
QAP_API int QapRemoveDeprecatedPSFiles(const char* file, QapData* ctx) {
  if (!ctx || !file || !sys::file_exists(file)) return 0;
  std::string tmp = text_of(ctx->QorPath) + "/tmp";
  if (put(ctx, file, tmp, "deprecated.info", 'A') != 0) return -1;
  std::string path = tmp + "/deprecated.info";
  return QapRexecDLLEx2("RemoveOldPSFiles", path.c_str(), 0, 1, 0, 1, "", "", ctx) < 0 ? -1 : 0;
}

// ---- installation scripts, option files and help files

namespace {
// The regular files of the local directory DIR whose names begin with
// PREFIX, sorted.
std::vector<std::string> files_in(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  std::error_code ec;
  // An error ends the loop and the names gathered so far are returned. A missing directory
  // therefore gives an empty list, and the callers copy nothing.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    // The comparison respects case; an empty prefix takes every regular file.
    if (it->is_regular_file(ec) && n.compare(0, prefix.size(), prefix) == 0) names.push_back(n);
  }
  // Directory order is unspecified; sorting makes the order of the transfers repeatable.
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

// Looks KEY up in the mapping section and sends the one file named there. The first matching line
// decides; without one the result is -1 and no error is recorded here.
QAP_API int QapCopyIsaToServer(const char* key, QapData* ctx) {
  if (!ctx || !key) return -1;
  std::string map = local::join(text_of(ctx->CdDir), "MapWithPset.info");
  std::string contents;
  if (!read_file(map, &contents)) {
    set_error(-700, map.c_str(), ctx);
    ctx->ErrorNr = -700;
    return -1;
  }
  for (const std::string& line : action::section_lines(contents, "[MAPPING]")) {
    std::size_t eq = line.find('=');
    // The whole text before "=" must equal KEY, case included; blanks around it are not removed at
    // this point.
    if (eq == std::string::npos || line.compare(0, eq, key) != 0 || std::strlen(key) != eq)
      continue;
    std::string rel = line.substr(eq + 1);
    // The first directory of the mapped path is dropped on the target: "a\b\c.exe" is read from a,
    // b, c.exe below CdDir and sent as "b/c.exe" into tmp/isa_install.
    std::size_t slash = rel.find('\\');
    std::string name = slash == std::string::npos ? rel : rel.substr(slash + 1);
    for (char& ch : name)
      if (ch == '\\') ch = '/';
    std::string dir = text_of(ctx->QorPath) + "/tmp/isa_install";
    for (char& ch : rel)
      if (ch == '\\') ch = sys::kSep;  // the media's path, read on this computer
    return put(ctx, local::join(text_of(ctx->CdDir), rel), dir, name, 'B');
  }
  return -1;
}

// Failures do not stop the work: each file is tried, and the result is 0 whenever there is a
// context.
QAP_API int QapInstallDtoptFiles(QapData* ctx) {
  if (!ctx) return -1;
  std::string src = local::join(local::join(local::join(text_of(ctx->CdDir), "update"), "addon"), "lib");
  std::string lib = text_of(ctx->QorPath) + "/lib";
  for (const std::string& name : files_in(src, "dtopt")) {
    // Checked inside the loop, so lib is not created when there are no files to copy.
    if (QapDirOrFilePresent(lib.c_str(), "", ctx) != 1 && QapCreateDir(lib.c_str(), 0775, ctx) != 0) {
      fail(ctx, -913, lib.c_str());
      continue;
    }
    put(ctx, local::join(src, name), lib, name, 'B');
  }
  return 0;
}

QAP_API int QapCopyHelpFilesToServer(QapData* ctx) {
  if (!ctx) return -1;
  std::string help = text_of(ctx->QorPath) + "/help";
  // Without the target directory no file could arrive, so this failure ends the call, whereas the
  // result of a single copy below is not checked.
  if (QapCreateDir(help.c_str(), 0775, ctx) != 0) {
    ctx->ErrorNr = -303;
    return -1;
  }
  // The help files lie two levels above CdDir, in a directory shared by the media below it; if it
  // is missing, nothing is copied and the result is 0.
  std::string src = local::join(local::join(local::join(text_of(ctx->CdDir), ".."), ".."), "Help");
  for (const std::string& name : files_in(src, "")) put(ctx, local::join(src, name), help, name, 'B');
  return 0;
}
