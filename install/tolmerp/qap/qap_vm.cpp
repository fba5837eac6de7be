// The runtime installation tree <QorPath>/lib/install/vm that server
// actions run in before an environment exists, and what the library finds
// out about an existing environment: its tools generation, its tools
// directory and its tools VRC.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "qap_action.h"
#include "qap_cmd.h"
#include "qap_import.h"
#include "qap_int.h"
#include "qap_local.h"
#include "qap_remote.h"
#include "qap_steps.h"
#include "qap_sys.h"

using namespace qap;

namespace {

// Builds and inspects an installation tree on a target that may be this computer or a remote one.
// QapInstallVm creates the directories, then sends the bin, shlib and lib files through
// steps::put, stopping at the first failure. The query functions get a small file or a command's
// answer as a local copy, parse it with the imp functions and store the result in the context or
// the caller's buffer. An answer of 2 means that no server shell was found, which is kept apart
// from a failure.
const char* const kNone = nullptr;

// An empty REL gives the root of the tree without a trailing slash; "bin" gives
// <QorPath>/lib/install/vm/bin.
std::string vm_dir(const QapData* ctx, std::string_view rel = {}) {
  std::string d = steps::in_qor(ctx, "lib/install/vm");
  if (!rel.empty()) d += "/" + std::string(rel);
  return d;
}

// The regular files of a local directory, sorted; false when it cannot be
// listed.
bool list_files(const std::string& dir, std::vector<std::string>* out) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec), end;
  if (ec) return false;
  for (; it != end; it.increment(ec)) {
    if (ec) return false;
    // A separate error code: an entry whose type cannot be read is left out without ending the
    // listing.
    std::error_code e2;
    if (it->is_regular_file(e2)) out->push_back(it->path().filename().string());
  }
  // Directory order is unspecified; sorting makes the files go over in the same order on each run.
  std::sort(out->begin(), out->end());
  return true;
}

// Each file of the local directory SOURCE (but the library files) to the
// tree's directory DEST, an older one there removed first.
int send_dir(QapData* ctx, const std::string& source, const std::string& dest, bool skip_lib) {
  std::vector<std::string> names;
  if (!list_files(source, &names)) {
    std::string pattern = local::join(source, "*.*");
    // The log gets -707 with the pattern that was searched, while the caller finds -1804 in the
    // context.
    QapLogfileWrite(QAP_ERROR, -707, ctx, pattern.c_str(), kNone);
    ctx->ErrorNr = -1804;
    return -1;
  }
  for (const std::string& name : names) {
    local::serve();
    if (skip_lib && imp::is_vm_lib_file(name, text_of(ctx->QorRel))) continue;
    // Only an answer of 1 means present. A file that cannot be removed ends the run before the new
    // one is sent.
    if (QapDirOrFilePresent(dest.c_str(), name.c_str(), ctx) == 1 &&
        QapDeleteFile(dest.c_str(), name.c_str(), ctx) != 0)
      return -1;
    if (steps::put(ctx, local::join(source, name), dest, name, 'B', 0775) != 0) return -1;
  }
  return 0;
}

// The result is -1 in every case, so callers can return it directly. ErrorNr is set last, after
// the log and set_error calls, so that -503 is what stays.
int copy_error(QapData* ctx, const std::string& from, const std::string& to, unsigned long error) {
  std::string number = std::to_string(error);
  QapLogfileWrite(QAP_ERROR, -503, ctx, from.c_str(), to.c_str(), number.c_str(), kNone);
  set_error(-503, (from + "," + to).c_str(), ctx);
  ctx->ErrorNr = -503;
  return -1;
}

int install_vm_bin_files(QapData* ctx) {
  char port[500] = "";
  if (QapGetCdVmPortDir(port, ctx) != 0) return -1;
  // The call can succeed and still give no port directory; an empty text is reported as -900.
  if (!port[0]) {
    ctx->ErrorNr = -900;
    return -1;
  }
  // Files of the lib list are skipped here, because install_vm_lib_files sends that list itself.
  return send_dir(ctx, port, vm_dir(ctx, "bin"), true);
}

int install_vm_shlib_files(QapData* ctx) {
  char port[500] = "";
  if (QapGetCdVmPortDir(port, ctx) != 0 || !port[0]) return -1;
  std::string shlib = local::join(port, "shlib");
  // A port without a shlib directory is normal and counts as done.
  if (QapIsDirectory(shlib.c_str()) != 1) return 0;
  return send_dir(ctx, shlib, vm_dir(ctx, "shlib"), false);
}

}  // namespace

// The user file PATH with the line naming the system user set to USER.
int QapSetUnixUser(const std::string& path, const std::string& user, QapData* ctx) {
  std::string contents;
  bool read_error = false;
  if (!read_file(path, &contents, &read_error)) {
    std::string why = sys::last_error_text();
    return fail(ctx, -700, path.c_str(), why.c_str());
  }
  // The file was opened but reading broke off: stop here, or shortened contents would be written
  // back over the user file.
  if (read_error) return fail(ctx, -704, path.c_str());
  // The new contents go to <path>.new first, so a failed write leaves PATH as it was.
  const std::string fresh = path + ".new";
  std::string out = imp::set_unix_user(contents, user);
  std::FILE* f = std::fopen(fresh.c_str(), "wb");
  if (!f) {
    std::string why = sys::last_error_text();
    return fail(ctx, -700, fresh.c_str(), why.c_str());
  }
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose stands first in the test, so the file is closed even after a short write; it also
  // reports data that could not be flushed.
  if (std::fclose(f) != 0 || !ok) {
    sys::remove_file(fresh);
    return fail(ctx, -701, fresh.c_str());
  }
  unsigned long error = 0;
  int r = local::copy_file(fresh, path, &error);
  // The copy's error is already held in ERROR, so removing the temporary file cannot change what
  // copy_error reports.
  sys::remove_file(fresh);
  return r == 0 ? 0 : copy_error(ctx, fresh, path, error);
}

// The short user file and its pointer of a long user name on this
// computer.
int QapCopyLongUserFile(const std::string& path, QapData* ctx) {
  const std::string user = text_of(ctx->User);
  // Remote targets and names of up to 8 characters need no short file, which counts as success.
  if (!steps::local_target(ctx) || user.size() <= 8) return 0;
  const std::string short_name = imp::short_user_name(user);
  const std::string dir = local::native_path(vm_dir(ctx, "lib/user"));
  const std::string cdir = local::join(dir, "c");
  // The outer directory comes first, as c lies inside it.
  if (QapCreateDirectory(dir.c_str(), ctx) != 0 || QapCreateDirectory(cdir.c_str(), ctx) != 0)
    return -1;
  unsigned long error = 0;
  // For a long name LONG with the short form SHORT this makes lib/user/uSHORT, a copy of PATH, and
  // lib/user/c/cLONG holding "tolmuser: SHORT", which leads from the long name to the file.
  const std::string target = local::join(dir, "u" + short_name);
  if (local::copy_file(path, target, &error) != 0) return copy_error(ctx, path, target, error);
  const std::string pointer = local::join(cdir, "c" + user);
  std::FILE* f = std::fopen(pointer.c_str(), "wb");
  if (!f) return fail(ctx, -700, pointer.c_str());
  std::string text = "tolmuser: " + short_name;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok) return fail(ctx, -700, pointer.c_str());
  return 0;
}

namespace {

int install_vm_lib_files(QapData* ctx) {
  const std::string rel = text_of(ctx->QorRel);
  const std::string media = local::join(text_of(ctx->CdDir), "vm");
  const bool windows = ctx->OSType == 1;
  for (const imp::VmLibFile& f : imp::vm_lib_files(rel)) {
    local::serve();
    // Target 1 means Windows only and 2 the other systems only; a file with another value goes to
    // both.
    if ((f.target == 1 && !windows) || (f.target == 2 && windows)) continue;
    std::string source = local::join(media, f.name);
    std::string server_name = f.server_name;
    // utolm serves as a template: it is copied to the support directory as u<User> and changed
    // there, so the media stays untouched. For the user ann the tree gets uann instead of utolm.
    if (f.name == "utolm") {
      if (QapIsFile(source.c_str()) != 1) continue;
      const std::string user = text_of(ctx->User);
      std::string copy = steps::in_support(ctx, "u" + user);
      unsigned long error = 0;
      if (local::copy_file(source, copy, &error) != 0) return copy_error(ctx, source, copy, error);
      if (QapSetUnixUser(copy, user, ctx) != 0) {
        // The caller sees -1804 here whichever step of QapSetUnixUser failed.
        ctx->ErrorNr = -1804;
        return -1;
      }
      source = copy;
      server_name = "u" + user;
      if (QapCopyLongUserFile(copy, ctx) != 0) return -1;
    }
    // A listed file that the media lacks is skipped, not an error.
    if (QapIsFile(source.c_str()) != 1) continue;
    const std::string dest = vm_dir(ctx, f.server_dir);
    if (steps::put(ctx, source, dest, server_name, 'B', 0664) != 0) return -1;
    // The same contents go over a second time, so the tree has the file under its 6.1 name too.
    if (f.name == "fd6.2.Install" && steps::put(ctx, source, dest, "fd6.1.Install", 'B', 0664) != 0)
      return -1;
  }
  const std::string lib = vm_dir(ctx, "lib");
  // The tree keeps one of two tabledef files: with TolmVersion 1 tabledef6.2 is deleted and
  // tabledef6.1 kept, otherwise the other way round. The kept one is created empty if absent; one
  // already there is not touched.
  const bool v1 = ctx->TolmVersion == 1;
  const char* gone = v1 ? "tabledef6.2" : "tabledef6.1";
  const char* kept = v1 ? "tabledef6.1" : "tabledef6.2";
  if (QapDirOrFilePresent(lib.c_str(), gone, ctx) == 1 && QapDeleteFile(lib.c_str(), gone, ctx) != 0)
    return -1;
  if (QapDirOrFilePresent(lib.c_str(), kept, ctx) != 1 && QapCreateEmptyFile(lib.c_str(), kept, ctx) != 0)
    return -1;
  return 0;
}

// The user's package combination from u<User> on the target.
int read_user_pacc(std::string* pacc, QapData* ctx) {
  const std::string user = "u" + text_of(ctx->User);
  std::string dir = steps::in_qor(ctx, "lib/user");
  // The user file lies in lib/user or, failing that, in lib/user/u. The second place is not tested
  // first; a missing file shows when the get fails.
  if (QapDirOrFilePresent(dir.c_str(), user.c_str(), ctx) != 1) dir += "/u";
  const std::string copy = steps::in_support(ctx, user);
  if (steps::get(ctx, dir, user, copy, 'A') != 0) return -1;
  std::string contents;
  if (steps::read_answer(ctx, copy, &contents) != 0) return -1;
  // The name becomes a file name on both sides: one plain name only.
  if (!imp::user_pacc(contents, pacc) || !imp::pacc_name_ok(*pacc)) {
    std::string why = sys::last_error_text();
    QapLogfileWrite(QAP_ERROR, -906, ctx, dir.c_str(), user.c_str(), why.c_str(), kNone);
    ctx->ErrorNr = -906;
    return -1;
  }
  return 0;
}

// Finds the tools directory through the file of the package combination. For PACC std it looks for
// fd6.2.std, then fd6.1.std, fetches the first one present and parses it together with the
// QorPath.
int get_server_tools(std::string* dir, const std::string& pacc, QapData* ctx) {
  const std::string lib = steps::in_qor(ctx, "lib");
  std::string name = "fd6.2." + pacc;
  if (QapDirOrFilePresent(lib.c_str(), name.c_str(), ctx) != 1) {
    name = "fd6.1." + pacc;
    if (QapDirOrFilePresent(lib.c_str(), name.c_str(), ctx) != 1) return -1;
  }
  const std::string copy = steps::in_support(ctx, name);
  if (steps::get(ctx, lib, name, copy, 'A') != 0) return -1;
  std::string contents;
  if (steps::read_answer(ctx, copy, &contents) != 0) return -1;
  if (!imp::tools_dir_from_pacc_file(contents, text_of(ctx->QorPath), dir)) {
    QapLogfileWrite(QAP_ERROR, -907, ctx, "", name.c_str(), kNone);
    ctx->ErrorNr = -907;
    return -1;
  }
  return 0;
}

}  // namespace

// The version text of the server shell's "-v" answer: 0, 2 (no shell, the
// text left empty) or -1.
int QapProbeShellVersion(QapData* ctx, std::string* version) {
  version->clear();
  const std::string answer = steps::in_tmp(ctx, "version.info");
  const std::string qor = text_of(ctx->QorPath);
  // A local shell is started directly, a remote one by a command whose answer file is then
  // fetched. Either way ANSWER ends up as a local file for the common parsing below.
  if (steps::local_target(ctx)) {
    std::string bin = local::join(qor, "bin");
    std::string program = action::windows_program(
        [&](const char* name) { return sys::file_exists(local::join(bin, name)); });
    // The chosen name is checked on disk as well, so an absent program gives 2 instead of a failed
    // start.
    if (program.empty() || !sys::file_exists(local::join(bin, program))) return 2;
    // The shell finds QOR in the environment it inherits, so this must precede the start of the
    // process.
    sys::set_env("QOR", qor.c_str());
    std::string command = cmd::windows_quote(local::join(bin, program)) + " -v";
    unsigned long code = 0;
    if (QapCreateProcess(command.c_str(), -1, 1, answer.c_str(), &code, ctx) != 0) return -1;
  } else {
    const std::string bin = qor + "/bin";
    std::string program;
    // Tried in this order, and the first one present wins, so qorshell6.2 is preferred where
    // several shells are installed.
    for (const std::string& name : {std::string("qorshell6.2"), "qorshell_inst" + text_of(ctx->QorRel),
                                    std::string("qorshell6.1"), std::string("qorshell_inst6.1")}) {
      if (QapDirOrFilePresent(bin.c_str(), name.c_str(), ctx) == 1) {
        program = name;
        break;
      }
    }
    if (program.empty()) return 2;
    // Every path a word of its own, whatever the environment's root holds.
    std::string command = "QOR=" + cmd::shell_quote(qor) + " " + cmd::shell_quote(bin + "/" + program) +
                          " -v 1>" + cmd::shell_quote(qor + "/tmp/version.info") + " 2>&1";
    if (QapRexecStartClose(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                           text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(), command.c_str(),
                           30, 0, ctx) != 0)
      return -1;
    if (steps::get(ctx, qor + "/tmp", "version.info", answer, 'A') != 0) return -1;
  }
  std::string contents;
  if (steps::read_answer(ctx, answer, &contents) != 0) return -1;
  *version = imp::shell_version(contents);
  return 0;
}

QAP_API int QapInstallVm(QapData* ctx) {
  if (!ctx) return -1;
  QAP_TRACE(ctx, "QapInstallVm");
  // The empty name creates the root itself, which must exist before its subdirectories.
  for (const char* rel : {"", "log", "tmp", "shlib"}) {
    local::serve();
    if (QapCreateDir(vm_dir(ctx, rel).c_str(), 0775, ctx) != 0) return -1;
  }
  // The files follow the directories; the chain stops at the first step that fails.
  if (install_vm_bin_files(ctx) != 0 || install_vm_shlib_files(ctx) != 0 ||
      install_vm_lib_files(ctx) != 0)
    return -1;
  return 0;
}

// Works in two hops: the user file names the package combination, and the file of that combination
// names the tools directory. DIR must hold 500 characters, terminator included.
QAP_API int QapGetToolsDirectory(char* dir, QapData* ctx) {
  if (!ctx || !dir) return -1;
  QAP_TRACE(ctx, "QapGetToolsDirectory");
  std::string pacc, tools;
  if (read_user_pacc(&pacc, ctx) != 0 || get_server_tools(&tools, pacc, ctx) != 0) return -1;
  copy_to(dir, 500, tools);
  return 0;
}

// Works out the release of the environment and stores it in QorRel, PreRegerPortingSet and
// possibly TolmVersion. It answers 2 and leaves these alone when no server shell is found, and -1
// when the probe for its version fails.
QAP_API int QapSetPreRegerValue(QapData* ctx) {
  if (!ctx) return -1;
  QAP_TRACE(ctx, "QapSetPreRegerValue");
  const std::string qor = text_of(ctx->QorPath);
  bool found = false;
  if (steps::local_target(ctx)) {
    std::string bin = local::join(qor, "bin");
    found = sys::file_exists(local::join(bin, "ntqorshell.exe")) ||
            sys::file_exists(local::join(bin, "qorshell_inst.exe"));
  } else {
    std::string out, err;
    // Only the directory is quoted, so the remote shell still expands the asterisks; the -- keeps
    // the path from being read as an option.
    std::string command = "ls -d -- " + cmd::shell_quote(qor + "/bin") + "/*qorshell*";
    // Found needs both a successful run and at least two characters of output.
    found = remote::run(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                        text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(), command, &out,
                        &err, 30, false, ctx) == 0 &&
            out.size() >= 2;
  }
  if (!found) return 2;
  char text[26] = "";
  std::string version;
  // The porting set is asked first, and the shell is run only when that fails. A probe that
  // answers 2 goes on with an empty version.
  if (QapGetPortingsetVersion(text, ctx) == 0) {
    version = text;
  } else if (QapProbeShellVersion(ctx, &version) < 0) {
    return -1;
  }
  imp::Release rel = imp::release_of_version(version);
  copy_to(ctx->QorRel, rel.qor_rel);
  ctx->PreRegerPortingSet = rel.prereger_portingset;
  // kKeep leaves the value that the context already holds.
  if (rel.tolm_version != imp::kKeep) ctx->TolmVersion = rel.tolm_version;
  // Here -1 stands for still undecided; the presence of tools/tt7.1_a then settles it as 2.
  if (ctx->TolmVersion == -1 &&
      QapDirOrFilePresent(steps::in_qor(ctx, "tools").c_str(), "tt7.1_a", ctx) == 1)
    ctx->TolmVersion = 2;
  return 0;
}

QAP_API int QapGetToolsVRC(char* text, QapData* ctx) {
  if (!ctx || !text) return -1;
  QAP_TRACE(ctx, "QapGetToolsVRC");
  const std::string path = steps::in_support(ctx, "ToolsVRC.dat");
  if (QapRexecDLLEx2("GetToolsVRC", "", 1, 1, 0, 1, path.c_str(), "", ctx) < 0) {
    // Removes what a failed call may have left behind, so that it cannot be taken for an answer
    // later.
    sys::remove_file(path);
    return fail(ctx, -208, path.c_str());
  }
  std::string contents;
  if (steps::read_answer(ctx, path, &contents) != 0) return -1;
  // 499 characters and the terminator fill the 500 that TEXT must hold.
  copy_to(text, 500, imp::first_line(contents, 499));
  return 0;
}
