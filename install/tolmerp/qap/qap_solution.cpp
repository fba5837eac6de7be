// The solution transfer and the questions and orders to an existing
// environment: the scan list of a solution and its files, the update
// VRCs, the installed check, the solution and porting set versions, the
// server shell's rename, the object configuration files, closing and
// removing an environment, and the client's working directory.
#include <cstdio>
#include <string>
#include <vector>

#include "qap_action.h"
#include "qap_cmd.h"
#include "qap_import.h"
#include "qap_int.h"
#include "qap_local.h"
#include "qap_progress.h"
#include "qap_steps.h"
#include "qap_svc.h"
#include "qap_sys.h"

using namespace qap;

namespace {

const char* const kNone = nullptr;
// Building a std::string from a null pointer is undefined, so null becomes the empty string.
std::string str(const char* s) { return s ? std::string(s) : std::string(); }

// Runs one named action for the environment. Most callers here take a negative result as failure;
// output is empty unless the answer is wanted in a file.
int run_action(QapData* ctx, const char* action, const std::string& args, int base_root,
               int report, const std::string& output) {
  return QapRexecDLLEx2(action, args.c_str(), base_root, 1, 0, report, output.c_str(), "", ctx);
}

// The remote directory of NAME's parent below DIR ("a/b" of "a/b/c").
std::string parent_of(const std::string& dir, const std::string& name) {
  std::size_t s = name.rfind('/');
  return s == std::string::npos ? dir : dir + "/" + name.substr(0, s);
}

bool has_dot_part(const std::string& path) {
  std::size_t start = 0;
  // The loop runs one step past the end so that the last part is tested too, even without a
  // separator behind it. "/opt/.. /x" is caught at its second part, while "a.b" passes because it
  // has other characters.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    // Windows drops trailing dots and blanks: "...", ". ." are dot parts too.
    std::string part = path.substr(start, i - start);
    if (part.find('.') != std::string::npos && part.find_first_not_of(". ") == std::string::npos)
      return true;
    start = i + 1;
  }
  return false;
}

}  // namespace

// local is the list file that is sent up. The server answers with the names of the files it wants,
// and these are then sent from the solution's directory on the media.
QAP_API int QapTransferPMCs(const char* solution_name, const char* local, QapData* ctx) {
  if (!ctx || !solution_name || !local) return -1;
  QAP_TRACE(ctx, "QapTransferPMCs");
  const std::string solution(solution_name), in_path(local);
  if (!in_path.empty()) {
    QapLogfileWrite(QAP_INFO, 0, ctx, in_path.c_str(), kNone);
    if (ctx->ProgressWindow) {
      progress::show(ctx, -1, in_path.c_str());
      QapRedrawWindow(ctx->ProgressWindow);
    }
  }
  const std::string tmp = steps::in_qor(ctx, "tmp");
  if (steps::put(ctx, in_path, tmp, "PMCsIn.Info", 'A', 0660) != 0) return -1;
  imp::SolutionParts parts = imp::split_solution_name(solution);
  // The order is fixed by the action: the three parts of the solution's name, then the list to
  // read and the list to write.
  std::string args = action::join_args({parts.part[0], parts.part[1], parts.part[2],
                                        tmp + "/PMCsIn.Info", tmp + "/PMCsOut.Info"});
  if (run_action(ctx, "GetScanList", args, 1, 1, "") < 0) {
    ctx->ErrorNr = -1606;
    return -1;
  }
  const std::string out = steps::in_tmp(ctx, "PMCsOut.Info");
  progress::show(ctx, -1, out.c_str());
  if (steps::get(ctx, tmp, "PMCsOut.Info", out, 'A') != 0) {
    ctx->ErrorNr = -1606;
    return -1;
  }
  const std::string pmc = steps::in_qor(ctx, "tmp/dictionary/pmc");
  const std::string dest = pmc + "/" + solution;
  // The upper directory has to exist before the solution's own one can be made in it.
  if (QapCreateDir(pmc.c_str(), 0775, ctx) != 0 || QapCreateDir(dest.c_str(), 0775, ctx) != 0)
    return -1;
  std::string contents;
  bool read_error = false;
  // A file that cannot be read at all gives -700, one that broke off during reading gives -704.
  // The local copy is deleted before the second test, so it does not stay behind after a broken
  // read.
  if (!read_file(out, &contents, &read_error)) return fail(ctx, -700, out.c_str());
  sys::remove_file(out);
  if (read_error) return fail(ctx, -704, out.c_str());

  // The names come from the server: only relative names inside the
  // solution's directory are sent. A refused name stops the step before
  // anything is sent, so that the server never gets a part of a list.
  std::vector<std::string> names;
  bool refused = false;
  for_each_line(contents, contents.size(), [&](std::string_view line) {
    if (line.empty()) return true;
    if (!imp::pmc_name_ok(line)) {
      // The name goes into the log, so it is cut to 200 characters and control characters become
      // '?'; a line break inside it could otherwise forge a log line. Without the cast, bytes from
      // 0x80 up would be negative where char is signed and would be replaced too.
      std::string shown(line.substr(0, 200));
      for (char& ch : shown)
        if (static_cast<unsigned char>(ch) < 0x20) ch = '?';
      QapLogfileWrite(QAP_ERROR, -1606, ctx, shown.c_str(), kNone);
      // The scan goes on after a refused name, so that all of them reach the log before the step
      // fails.
      refused = true;
      return true;
    }
    std::string name(line);
    // parent_of and the split into directory and base name look for '/' alone.
    for (char& ch : name)
      if (ch == '\\') ch = '/';
    names.push_back(std::move(name));
    return true;
  });
  if (refused) {
    set_error(-1606, out.c_str(), ctx);
    ctx->ErrorNr = -1606;
    return -1;
  }
  const std::string media = local::join(text_of(ctx->CdDir), solution);
  double total = 0, done = 0;
  // The sizes are added up before sending so that progress is a share of the bytes: with files of
  // 100 and 300 bytes, the first one done gives position(100, 400).
  for (const std::string& n : names) total += static_cast<double>(local::file_size(local::join(media, n)));
  if (!names.empty()) progress::show(ctx, -1, names.front().c_str());
  for (const std::string& n : names) {
    local::serve();
    std::string file = local::join(media, n);
    std::string dir = parent_of(dest, n);
    // For "a/b/c" the directory ends in a/b and the base is c. Without a slash rfind gives npos,
    // and npos + 1 is 0, so the whole name is the base.
    std::string base = n.substr(n.rfind('/') + 1);
    if (QapCreateDir(dir.c_str(), 0775, ctx) != 0 || steps::put(ctx, file, dir, base, 'B', 0660) != 0)
      return -1;
    done += static_cast<double>(local::file_size(file));
    progress::show(ctx, progress::position(done, total), nullptr);
  }
  return 0;
}

// Returns 0 with both answer files in the local temporary directory, 2 when there was no base VRC
// to ask about, and -1 on failure. For key K the files are K_in.info and K_out.info.
QAP_API int QapGetUpdateVRCsForBaseVRC(const char* pmc_key, QapData* ctx) {
  if (!ctx || !pmc_key) return -1;
  QAP_TRACE(ctx, "QapGetUpdateVRCsForBaseVRC");
  const std::string key(pmc_key), in_name = key + "_in.info", out_name = key + "_out.info";
  const std::string in_path = steps::in_tmp(ctx, in_name);
  int wrote = QapCreateBaseVRCsInfoFile(in_path.c_str(), pmc_key, ctx);
  if (wrote < 0) return -1;
  const bool nothing = wrote == 2;
  // The action reads its input file in any case, so an empty one is sent when there is nothing to
  // list.
  if (nothing && QapCreateEmptyLocalFile(in_path.c_str(), ctx) != 0) return -1;
  const std::string tmp = steps::in_qor(ctx, "tmp");
  if (steps::put(ctx, in_path, tmp, in_name, 'A', 0664) != 0) return -1;
  std::string args = action::join_args(
      {tmp + "/" + in_name, tmp + "/" + out_name, key == "PMC_Core_Tools" ? "0" : "1"});
  // With an empty input a failed action is not an error: the caller gets the same 2 as after a
  // successful one.
  if (run_action(ctx, "GetPMCData", args, 1, 1, "") < 0) return nothing ? 2 : -1;
  for (const std::string& name : {out_name, std::string("AllUpdateVRCs.info")})
    if (steps::get(ctx, tmp, name, steps::in_tmp(ctx, name), 'A') != 0) return -1;
  return nothing ? 2 : 0;
}

QAP_API int QapGetUpdateVRCsForBaseVRCOldStyle(const char* vrc, const char* args, QapData* ctx) {
  if (!ctx || !vrc) return -1;
  QAP_TRACE(ctx, "QapGetUpdateVRCsForBaseVRCOldStyle");
  const std::string name = std::string(vrc) + ".info", tmp = steps::in_qor(ctx, "tmp");
  // A null args still takes its place as an empty first argument, so the output path stays the
  // second.
  if (run_action(ctx, "GetUpdateVRCs", action::join_args({str(args), tmp + "/" + name}), 1, 1, "") < 0)
    return -1;
  return steps::get(ctx, tmp, name, steps::in_tmp(ctx, name), 'A') == 0 ? 0 : -1;
}

QAP_API int QapGetAllUpdateVRCs(QapData* ctx) {
  if (!ctx) return -1;
  QAP_TRACE(ctx, "QapGetAllUpdateVRCs");
  const std::string tmp = steps::in_qor(ctx, "tmp");
  // The file has the same name as the one QapGetUpdateVRCsForBaseVRC fetches, so whichever call
  // comes later replaces the local copy.
  if (run_action(ctx, "GetAllUpdateVRCs", tmp + "/AllUpdateVRCs.info", 1, 1, "") < 0) return -1;
  return steps::get(ctx, tmp, "AllUpdateVRCs.info", steps::in_tmp(ctx, "AllUpdateVRCs.info"), 'A') == 0
             ? 0
             : -1;
}

// Returns 1 for installed, 0 for not installed and -1 when the question could not be answered, so
// the result must not be used as a plain truth value. The names are joined in reverse: first "100"
// and second "B61" ask for "B61_100".
QAP_API int QapIsPMCSolutionInstalledForVRC(const char* first, const char* second, QapData* ctx) {
  if (!ctx || !first || !second) return -1;
  QAP_TRACE(ctx, "QapIsPMCSolutionInstalledForVRC");
  const std::string path = steps::in_support(ctx, "PMCsInstalled.info");
  if (run_action(ctx, "IsPMCSolutionInstalledForBaseVRC", std::string(second) + "_" + first, 1, 1,
                 path) < 0)
    return -1;
  std::string contents;
  if (steps::read_answer(ctx, path, &contents) != 0) return -1;
  return imp::first_line(contents, 1) == "1" ? 1 : 0;
}

// The action writes its answer to a file in the server's tmp, which is fetched and cut to its
// first line. out is changed only on success.
int QapQueryServerValue(std::string* out, const char* action, const char* name, std::size_t max,
                        int base_root, int report, QapData* ctx) {
  if (!out || !action || !name || !ctx) return -1;
  const std::string server_tmp = steps::in_qor(ctx, "tmp");
  if (run_action(ctx, action, server_tmp + "/" + name, base_root, report, "") < 0) return -1;
  const std::string local = steps::in_tmp(ctx, name);
  if (steps::get(ctx, server_tmp, name, local, 'A') != 0) return -1;
  std::string contents;
  if (steps::read_answer(ctx, local, &contents) != 0) return -1;
  *out = imp::first_line(contents, max);
  return 0;
}

QAP_API int QapGetPMCVersion(int* number, QapData* ctx) {
  if (!ctx || !number) return -1;
  QAP_TRACE(ctx, "QapGetPMCVersion");
  std::string text;
  if (QapQueryServerValue(&text, "GetPMCVersion", "PMCVersion.info", 3, 1, 1, ctx) != 0) return -1;
  int value = 0;
  // A text that does not begin with a number counts as version 0 and not as an error.
  if (!imp::leading_decimal(text, &value)) value = 0;
  *number = value;
  return 0;
}

// text must hold 26 bytes, 25 characters and the terminator. It is emptied first, so it is an
// empty string after a failure.
QAP_API int QapGetPortingsetVersion(char* text, QapData* ctx) {
  if (!ctx || !text) return -1;
  QAP_TRACE(ctx, "QapGetPortingsetVersion");
  text[0] = '\0';
  std::string value;
  if (QapQueryServerValue(&value, "GetPortingsetVersion", "PortingsetVersion.info", 25, 0, 0, ctx) != 0)
    return -1;
  copy_to(text, 26, value);
  QapDeleteFile(steps::in_qor(ctx, "tmp").c_str(), "PortingsetVersion.info", ctx);
  return 0;
}

// Direction 0 renames the shell to its inst name, any other value renames it back. Without a host,
// or in a tenant environment, nothing is done and the result is 0.
QAP_API int QapRenameTheQorshell(QapData* ctx, int direction) {
  if (!ctx) return -1;
  QAP_TRACE(ctx, "QapRenameTheQorshell");
  if (text_of(ctx->Hostname).empty()) return 0;
  int tenant = 0;
  if (QapIsTenantEnvironment(&tenant, ctx) != 0) return -1;
  if (tenant) return 0;
  std::string shell, inst;
  if (ctx->OSType == 1) {
    shell = "ntqorshell.exe";
    inst = "qorshell_inst.exe";
  } else {
    shell = "qorshell" + text_of(ctx->QorRel);
    inst = "qorshell_inst" + text_of(ctx->QorRel);
  }
  const std::string& from = direction == 0 ? shell : inst;
  const std::string& to = direction == 0 ? inst : shell;
  const std::string bin = steps::in_qor(ctx, "bin");
  // If the source name is absent there is nothing to rename, so repeating a call in the same
  // direction succeeds.
  if (QapDirOrFilePresent(bin.c_str(), from.c_str(), ctx) != 1) return 0;
  // A file already under the new name is deleted first to free the name. If that fails the rename
  // is not tried, and the source stays where it is.
  if ((QapDirOrFilePresent(bin.c_str(), to.c_str(), ctx) == 1 &&
       QapDeleteFile(bin.c_str(), to.c_str(), ctx) != 0) ||
      local::rename_file(bin, from, to, ctx) != 0) {
    ctx->ErrorNr = -1602;
    return -1;
  }
  return 0;
}

QAP_API int QapDoInstallTolmObjectConfigFiles(int kind, QapData* ctx, const char* server_dir) {
  if (!ctx || !server_dir) return -1;
  QAP_TRACE(ctx, "QapDoInstallTolmObjectConfigFiles");
  std::vector<imp::ConfigFile> files = imp::object_config_files(kind);
  // A kind without files is an error, so a wrong number is not taken for a finished installation.
  if (files.empty()) return fail(ctx, -1, std::to_string(kind).c_str());
  std::string source = setup_dir();
  // The setup directory comes first; the support directory is used when it is unknown or does not
  // exist.
  if (source.empty() || QapIsDirectory(source.c_str()) != 1) source = text_of(ctx->SupportDir);
  for (const imp::ConfigFile& f : files) {
    std::string dir = std::string(server_dir) + "/" + f.server_dir;
    if (steps::put(ctx, local::join(source, f.source), dir, f.name, 'B', 0664) != 0) return -1;
  }
  return 0;
}

QAP_API int QapInstallTolmObjectConfigFiles(QapData* ctx, const char* server_dir) {
  if (!ctx) return -1;
  // The kind follows from the release, the porting set and the version in the context. A null
  // server_dir is caught by the function called below.
  int kind = imp::object_config_kind(text_of(ctx->QorRel), ctx->PreRegerPortingSet, ctx->TolmVersion);
  return QapDoInstallTolmObjectConfigFiles(kind, ctx, server_dir);
}

QAP_API int QapCloseTolmERP(QapData* ctx) {
  if (!ctx) return -1;
  QAP_TRACE(ctx, "QapCloseTolmERP");
  if (steps::local_target(ctx)) {
#ifdef _WIN32
    const std::string env = text_of(ctx->Environment);
    QapStopTolmERPService(3, env.c_str(), ctx);
    // The return value tells only about service 4; that of service 3 is not passed on.
    return QapStopTolmERPService(4, env.c_str(), ctx);
#else
    return fail(ctx, -1700, "services");  // no services on this platform
#endif
  }
  ctx->InstallStatus = 5100;
  // The action's result is returned unchanged, so unlike in the functions above a failure need not
  // be exactly -1.
  return run_action(ctx, "CloseEnvironment",
                    action::join_args({text_of(ctx->QorPath), text_of(ctx->HostnameMAS),
                                       text_of(ctx->GroupID)}),
                    0, 1, "");
}

QAP_API int QapRemoveTolmERP(QapData* ctx) {
  if (!ctx) return -1;
  QAP_TRACE(ctx, "QapRemoveTolmERP");
  const std::string qor = text_of(ctx->QorPath);
  // The environment's whole tree goes: never the root, an empty path or
  // one of a single character, nor a path with a "." or ".." part, which
  // can name the root or a drive's root by another spelling.
  if (cmd::unsafe_to_remove(qor) || has_dot_part(qor))
    return fail(ctx, -1, qor.empty() ? "QorPath" : qor.c_str());
  ctx->Maintenance = 3;
  ctx->InstallStatus = 5300;
  if (steps::local_target(ctx)) {
#ifdef _WIN32
    // The services go before the files, because Windows does not delete the program file of a
    // running process.
    if (QapRemoveTolmERPServices(ctx) != 0) return -1;
#endif
    int r = QapRemoveDirAndFiles(qor.c_str());
    if (r != 0) {
      ctx->ErrorNr = r;
      return -1;
    }
  } else {
    // The "--" ends the options, so a path beginning with a dash is still taken as a path, and the
    // quoting keeps blanks and shell characters in it literal.
    std::string command = "rm -rf -- " + cmd::shell_quote(qor);
    if (QapRexecStartClose(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                           text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(),
                           command.c_str(), 600, 0, ctx) != 0)
      return -1;
  }
  // The server marker lay in lib/install below QorPath and went with the tree. With the flag still
  // set, QapRemoveRunningServer would try to delete it again.
  ctx->SetRunningServer = 0;
  return 0;
}

// QapRemoveRunning looks for the client marker in this same directory, so a marker still there
// goes with it.
QAP_API int QapCleanUpTemp(QapData* ctx) {
  if (!ctx) return -1;
  return QapRemoveDirAndFiles(text_of(ctx->TmpDir).c_str());
}
