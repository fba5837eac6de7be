// The application import: QapBeforeImport's preparation and transfers
// (tools objects, package line trees, demo data, the user template,
// language texts and help files checked against the server's VRC list)
// with their counting and transfer passes, the installation shell in the
// server's program table, and the checks of the markers the import
// leaves behind.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "qap_action.h"
#include "qap_import.h"
#include "qap_int.h"
#include "qap_local.h"
#include "qap_progress.h"
#include "qap_steps.h"
#include "qap_sys.h"

using namespace qap;

namespace {

const char* const kNone = nullptr;
// Building a std::string from a null pointer is undefined, so optional C arguments such as
// demo_model go through here and become empty.
std::string str(const char* s) { return s ? std::string(s) : std::string(); }
constexpr std::size_t kMarkerMax = 64 * 1024;  // what is read of a marker file

bool starts(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The regular files of the local directory DIR whose names end in SUFFIX
// (any case), sorted; false when DIR cannot be listed.
bool list_files(const std::string& dir, std::string_view suffix, std::vector<std::string>* out) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec), end;
  if (ec) return false;
  for (; it != end; it.increment(ec)) {
    if (ec) return false;
    if (!it->is_regular_file(ec)) continue;
    std::string name = it->path().filename().string();
    if (name.size() >= suffix.size() &&
        equal_nocase(std::string_view(name).substr(name.size() - suffix.size()), suffix))
      out->push_back(name);
  }
  // Directory order is unspecified; sorting gives the counting pass and the transfer pass the same
  // sequence of files.
  std::sort(out->begin(), out->end());
  return true;
}

// The first bytes of a fetched marker file, which is deleted: 0, or -1
// after the ERROR line -700 with the path.
int read_marker(QapData* ctx, const std::string& path, std::string* contents) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    // The error text is taken at once, before another call can replace the system's last error.
    std::string why = sys::last_error_text();
    return fail(ctx, -700, path.c_str(), why.c_str());
  }
  contents->resize(kMarkerMax);
  // The buffer is first made as large as the limit and then shrunk to what fread delivered, so an
  // empty file gives an empty string and anything past 64 KB is ignored.
  contents->resize(std::fread(contents->data(), 1, kMarkerMax, f));
  bool closed = std::fclose(f) == 0;
  // Removed before the close result is looked at, so the local copy goes in both cases and a later
  // fetch to the same path cannot be confused with this one.
  sys::remove_file(path);
  if (!closed) return fail(ctx, -701, path.c_str());
  return 0;
}

// write_marker and QapAfterImportCheckIex1287 both get their directory here; if they disagreed,
// the check would look for a marker in a place where none was written.
std::string marker_dir(const QapData* ctx, bool iex1287) {
  if (iex1287 || ctx->OSType == 1) return steps::in_qor(ctx, "lib/install");
  return steps::in_qor(ctx, "tmp/dictionary");
}

// The readiness marker: an empty iex1287.ready with tools generation 3,
// else iex1288.ready holding "notready".
int write_marker(QapData* ctx) {
  // Both markers start out as "not yet": the empty iex1287.ready reads as -1 in iex1287_state, and
  // "notready" reads as -1 in iex1288_state. The check after the import therefore fails until the
  // marker's content has changed.
  if (ctx->TolmVersion == 3)
    return local::create_file_with_line(marker_dir(ctx, true), "iex1287.ready", "", ctx);
  return local::create_file_with_line(marker_dir(ctx, false), "iex1288.ready", "notready", ctx);
}

// The state of one run over the files. total and done point to variables of QapBeforeImport that
// outlive both passes, so what the counting pass adds up is still there for the transfer pass.
struct Pass {
  int pass;
  double* total;
  double* done;
};

// One file to the target with progress (the upload makes its directory).
int send(QapData* ctx, const Pass& p, const std::string& local, const std::string& dir,
         const std::string& name, int mode, const std::string& status) {
  return QapTransferWithProgress(local.c_str(), dir.c_str(), name.c_str(), mode, status.c_str(),
                                 p.pass, p.total, p.done, ctx);
}

int transfer_tools_objects(QapData* ctx, const Pass& p) {
  // 13 characters of value and the terminating zero; the limit passed to QapReadInstallInfo has to
  // stay one below this size.
  char value[14] = "";
  const std::string info = local::join(text_of(ctx->CdDir), "install.info");
  // A missing entry and an empty value are treated alike, since without a version there is no
  // tools/tt directory to send to. The log line carries -902, while the caller finds -901 in
  // ErrorNr.
  if (QapReadInstallInfo(1, "*toolsvrc", 13, value, 0, nullptr, ctx) != 0 || !value[0]) {
    QapLogfileWrite(QAP_ERROR, -902, ctx, "*toolsvrc", info.c_str(), kNone);
    ctx->ErrorNr = -901;
    return -1;
  }
  const std::string version = imp::tools_version(value);
  const std::string media = local::join(text_of(ctx->CdDir), "dictionary");
  const std::string tools = steps::in_qor(ctx, "tools/tt" + version);
  for (const std::string& object : imp::tools_objects()) {
    std::string d = imp::tools_object_dir(object);
    if (send(ctx, p, local::join(media, object), tools + "/" + d, object, 'B', d + "/" + object) != 0) {
      ctx->ErrorNr = -1602;
      return -1;
    }
    std::string companion = imp::tools_companion(object);
    std::string source = local::join(media, companion);
    // A companion is optional and skipped when the media lacks it, whereas a tools object that
    // cannot be sent ends the step.
    if (!sys::file_exists(source)) continue;
    // Gives the same directory as tools_object_dir would for the companion: "ottiex" becomes
    // "pttiex".
    std::string pd = "p" + d.substr(1);
    if (send(ctx, p, source, tools + "/" + pd, companion, 'B', pd + "/" + companion) != 0) {
      ctx->ErrorNr = -1602;
      return -1;
    }
  }
  return 0;
}

// Columns of install.info lines are counted from 0: the key in 0-8, a
// colon in 9, the value from 10.
std::string line_key(std::string_view line) { return std::string(line.substr(0, 9)); }

int transfer_line_dir(QapData* ctx, std::string_view line, const Pass& p, bool update) {
  // Only the source differs for an update; the tree lands below tmp/dictionary on the target in
  // both cases, which is where unpack_patches_line_dir expects it.
  std::string root = local::join(text_of(ctx->CdDir), update ? "update" : "dictionary");
  return QapTransferTree(root.c_str(), line_key(line).c_str(), "tmp/dictionary", p.pass, p.total,
                         p.done, nullptr, ctx) == 0
             ? 0
             : -1;
}

int unpack_patches_line_dir(QapData* ctx, std::string_view line, const Pass& p) {
  // The unpacking works on the tree that transfer_line_dir has just sent, so the counting pass,
  // which has nothing on the target yet, leaves it out.
  if (p.pass != QAP_PASS_TRANSFER) return 0;
  const std::string key = line_key(line);
  // The name is cut from columns 10 to 21, and a line that ends before them gives an empty one
  // instead of an exception from substr. "line.0001:ABC_100" gives the key "line.0001" and the
  // name "ABC 100".
  std::string name(line.size() > 10 ? line.substr(10, 12) : std::string_view());
  for (char& c : name)
    if (c == '_') c = ' ';
  while (!name.empty() && (name.back() == ' ' || name.back() == '\n' || name.back() == '\r'))
    name.pop_back();
  const std::string dir = local::join(local::join(text_of(ctx->CdDir), "dictionary"), key);
  // A directory with a components file but no patch01 directory has nothing to unpack, so the
  // remote function is not called for it.
  if (QapIsFile(local::join(dir, "components").c_str()) == 1 &&
      QapIsDirectory(local::join(dir, "patch01").c_str()) != 1)
    return 0;
  std::string args = action::join_args({steps::in_qor(ctx, "tmp/dictionary/" + key + "/"), name});
  if (QapRexecDLLEx2("UnpackPatches", args.c_str(), 0, 1, 0, 1, "", "", ctx) < 0)
    return fail(ctx, -1604, args.c_str());
  return 0;
}

std::string without_line_end(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

int transfer_demo_tables(QapData* ctx, std::string_view line, const Pass& p, bool update) {
  // Nothing stands from column 25 on, so the line names no demo data; that counts as success and
  // the import goes on.
  if (line.size() <= 25) return 0;
  std::string_view field = line.substr(25);
  std::size_t slash = field.find('/');
  // The field splits at its first "/": "ADDON/data/x" gives the name "ADDON", at most 9 characters
  // long, and the path "data/x". Without a "/" the path is empty and npos falls to the limit of 9.
  std::string name(field.substr(0, slash < 9 ? slash : 9));
  std::string path = slash == std::string_view::npos ? std::string()
                                                     : without_line_end(field.substr(slash + 1));
  // An update reads from one fixed directory, so the name from the line is used only for the other
  // case.
  std::string root = update ? local::join(local::join(text_of(ctx->CdDir), "update"), "addon")
                            : local::join(local::join(text_of(ctx->CdDir), "commfunc"), name);
  return QapTransferTree(root.c_str(), path.c_str(), "", p.pass, p.total, p.done, nullptr, ctx) == 0
             ? 0
             : -1;
}

int transfer_demo_model(QapData* ctx, std::string_view line, const Pass& p) {
  std::string digits(line.size() > 10 ? line.substr(10, 4) : std::string_view());
  long number = std::strtol(digits.c_str(), nullptr, 10);
  // The path begins right behind the number, which takes three columns up to 999 and four
  // otherwise: "800/demo" from column 10 gives "/demo" with a start at 13, and "1000/demo" gives
  // the same with a start at 14.
  std::size_t from = number >= 1 && number <= 999 ? 13 : 14;
  std::string path(line.size() > from ? line.substr(from) : std::string_view());
  while (!path.empty() && (path.back() == ' ' || path.back() == '\n' || path.back() == '\r'))
    path.pop_back();
  return QapTransferTree(text_of(ctx->CdDir).c_str(), path.c_str(), "tmp/dictionary", p.pass,
                         p.total, p.done, nullptr, ctx) == 0
             ? 0
             : -1;
}

int transfer_user_template(QapData* ctx, const Pass& p) {
  std::string cd = text_of(ctx->CdDir);
  std::string source = ctx->ApplSetInstalled ? local::join(cd, "utolm")
                                             : local::join(local::join(cd, "dictionary"), "utolm");
  // With ApplSetInstalled the template may be absent and the step is skipped; otherwise a file
  // that cannot be opened is reported as an error below.
  if (ctx->ApplSetInstalled && !sys::file_exists(source)) return 0;
  std::string contents;
  bool read_error = false;
  if (!read_file(source, &contents, &read_error)) return fail(ctx, -700, source.c_str());
  if (read_error) return fail(ctx, -704, source.c_str());
  std::string out;
  std::size_t pos = 0;
  while (pos < contents.size()) {
    std::size_t end = contents.find('\n', pos);
    std::size_t next = end == std::string::npos ? contents.size() : end + 1;
    std::string_view line = std::string_view(contents).substr(pos, next - pos);
    // The whole line is replaced wherever "locale:" stands in it, so the template carries the
    // locale of this installation and not the one from the media. Other lines keep their own line
    // ends.
    if (line.find("locale:") != std::string_view::npos)
      out += "locale:" + text_of(ctx->Locale) + "\n";
    else
      out += line;
    pos = next;
  }
  // The changed text goes to a local copy, and the media stays untouched. The copy is written in
  // both passes, so the counting pass already works with the file that is sent later.
  const std::string copy = steps::in_support(ctx, "uedit_template");
  std::FILE* f = std::fopen(copy.c_str(), "wb");
  if (!f) return fail(ctx, -700, copy.c_str());
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose stands first in the condition so that the file is closed even after a short write. Its
  // result matters because buffered data may reach the disk only then.
  if (std::fclose(f) != 0 || !ok) return fail(ctx, -701, copy.c_str());
  if (QapTransferWithProgress(copy.c_str(), steps::in_qor(ctx, "lib/user").c_str(), "utolm_template",
                              'A', "lib/user/utolm_template", p.pass, p.total, p.done, ctx) != 0) {
    ctx->ErrorNr = -1602;
    return -1;
  }
  return 0;
}

int transfer_application_files(QapData* ctx, const Pass& p, bool tools, bool keep_all, bool update) {
  // An update sends no tools objects, even when the install info asks for them.
  if (!update && tools && transfer_tools_objects(ctx, p) != 0) return -1;
  // The support directory's install.info drives the rest, so QapPrepareInstallInfo has to run
  // before this step.
  const std::string info = steps::in_support(ctx, "install.info");
  std::string contents;
  bool read_error = false;
  if (!read_file(info, &contents, &read_error)) return fail(ctx, -700, info.c_str());
  if (read_error) return fail(ctx, -704, info.c_str());
  int result = 0;
  // The full size is given as the length limit so that no line is split, as the columns are
  // counted from the start of a line.
  for_each_line(contents, contents.size(), [&](std::string_view line) {
    local::serve();
    int r = 0;
    if (starts(line, "line.")) {
      r = transfer_line_dir(ctx, line, p, update);
      if (r == 0) r = unpack_patches_line_dir(ctx, line, p);
    } else if (starts(line, "*demotbls")) {
      if (!keep_all) r = transfer_demo_tables(ctx, line, p, update);
    } else if (starts(line, "*demmodel")) {
      r = transfer_demo_model(ctx, line, p);
    }
    result = r;
    // Returning false ends the scan at the first failure, which leaves that failure in result;
    // lines of other kinds give 0 and are passed over.
    return r == 0;
  });
  if (result != 0) return -1;
  return transfer_user_template(ctx, p);
}

int transfer_lts_files(QapData* ctx, const Pass& p) {
  const std::string dir = local::join(text_of(ctx->CdDir), "lts");
  std::vector<std::string> names;
  if (!list_files(dir, ".xml", &names)) return 0;  // no language texts on the media
  for (const std::string& name : names) {
    imp::LtsName parts = imp::split_lts_name(name);
    if (parts.vrc.empty()) continue;
    int listed = QapIsVrcInPvrcList(parts.vrc.c_str(), ctx);
    if (listed < 0) return -1;
    // 0 means that the server's list holds the VRC and 2 that it does not, so only texts for
    // listed VRCs are sent. A negative value means that the list itself could not be had and stops
    // the step.
    if (listed != 0) continue;
    if (send(ctx, p, local::join(dir, name), steps::in_qor(ctx, "tmp/lts"), name, 'B', name) != 0) {
      ctx->ErrorNr = -1602;
      return -1;
    }
  }
  return 0;
}

int transfer_help_files(QapData* ctx, const Pass& p) {
  char clan[8] = "";
  const std::string lts = text_of(ctx->Lts);
  // Without a language or a code for it there is no help directory to choose, and the import goes
  // on without help files instead of failing.
  if (lts.empty() || QapMessageGetClan(lts.c_str(), clan, ctx) != 0 || !clan[0]) return 0;
  const std::string dir = local::join(
      local::join(local::join(text_of(ctx->CdDir), "dictionary"), "htmlhelp"), clan);
  std::vector<std::string> names;
  if (!list_files(dir, ".chm", &names)) return 0;
  for (const std::string& name : names) {
    std::string vrc = imp::help_file_vrc(name);
    if (vrc.empty()) continue;
    int listed = QapIsVrcInPvrcList(vrc.c_str(), ctx);
    if (listed < 0) return -1;
    if (listed != 0) continue;
    if (send(ctx, p, local::join(dir, name), steps::in_qor(ctx, std::string("help/") + clan), name,
             'B', name) != 0) {
      ctx->ErrorNr = -1602;
      return -1;
    }
  }
  return 0;
}

int add_shell_inst_ipc_info(QapData* ctx) {
  const std::string lib = steps::in_qor(ctx, "lib");
  const std::string copy = steps::in_support(ctx, "ipc_info");
  // The server's current table is fetched, extended locally and sent back whole, so entries
  // already in it are kept.
  if (steps::get(ctx, lib, "ipc_info", copy, 'A') != 0) return -1;
  std::string contents;
  bool read_error = false;
  if (!read_file(copy, &contents, &read_error)) return fail(ctx, -700, copy.c_str());
  bool listed = false;
  for_each_line(contents, contents.size(), [&](std::string_view line) {
    listed = starts(line, "qorshell.inst");
    return !listed;
  });
  // The entry is already there, so a repeated import neither adds a second one nor sends the table
  // again.
  if (listed) return 0;
  // The entry begins with a line feed because the table's last line may lack one, and the entry
  // would otherwise be joined to it. Outside OSType 1 the program name ends in the release, as in
  // "qorshell_inst6.2".
  std::string entry = ctx->OSType == 1
                          ? std::string("\nqorshell.inst     s       ${QOR}\\bin\\qorshell_inst.exe\n")
                          : "\nqorshell.inst     s       ${QOR}/bin/qorshell_inst" +
                                text_of(ctx->QorRel) + "\n";
  if (!append_file(copy, entry)) return fail(ctx, -700, copy.c_str());
  return steps::put(ctx, copy, lib, "ipc_info", 'A', 0664) == 0 ? 0 : -1;
}

int run_before_import(QapData* ctx) {
  std::string qor = text_of(ctx->QorPath);
  if (QapRexecDLLEx2("BeforeImport", qor.c_str(), 0, 1, 0, 1, "", "", ctx) < 0) {
    ctx->ErrorNr = -1602;
    return -1;
  }
  // The result is not looked at, so a failing GetCompanies does not stop the import, unlike
  // BeforeImport above.
  if (ctx->ApplSetInstalled) QapRexecDLLEx2("GetCompanies", "", 1, 1, 0, 1, "", "", ctx);
  return 0;
}

}  // namespace

QAP_API int QapIsVrcInPvrcList(const char* vrc, QapData* ctx) {
  if (!ctx || !vrc) return -1;
  const std::string path = steps::in_support(ctx, "pvrclist");
  // The list is fetched only when no local copy exists, so the many checks of one import share a
  // single remote call. A copy that is already there is used as it stands.
  if (!sys::file_exists(path) &&
      QapRexecDLLEx2("GetPVRC", "", 1, 1, 0, 1, path.c_str(), "", ctx) < 0) {
    sys::remove_file(path);  // no partial list serves later checks
    return fail(ctx, -208, path.c_str());
  }
  std::string contents;
  bool read_error = false;
  if (!read_file(path, &contents, &read_error)) return fail(ctx, -700, path.c_str());
  if (read_error) return fail(ctx, -704, path.c_str());
  bool hit = false;
  // Whole lines: a long line is one line, never read as several.
  for_each_line(contents, contents.size(), [&](std::string_view line) {
    hit = imp::pvrc_line_hit(line, vrc);
    return !hit;
  });
  // Callers have to tell three results apart: 0 for listed, 2 for not listed and a negative value
  // for an error. Treating this as a truth value would turn the check around.
  return hit ? 0 : 2;
}

QAP_API int QapBeforeImport(int transfer, int keep_all, int demo, int update,
                            const char* demo_model, QapData* ctx) {
  if (!ctx) return -1;
  QAP_TRACE(ctx, "QapBeforeImport");
  int tools = 0;
  if (QapPrepareInstallInfo(&tools, keep_all, demo, update, str(demo_model).c_str(), ctx) != 0)
    return -1;
  // The marker is reset before anything is sent, so the state left by an earlier import cannot
  // pass for the result of this one.
  if (write_marker(ctx) != 0) return -1;
  double total = 0, done = 0;
  for (int pass : {QAP_PASS_COUNT, QAP_PASS_TRANSFER}) {
    Pass p{pass, &total, &done};
    // A demo import is handled like an update here: it skips the tools objects and reads the line
    // trees from the media's update directory.
    if (transfer && transfer_application_files(ctx, p, tools == 1, keep_all != 0,
                                               demo != 0 || update != 0) != 0)
      return -1;
    // Language texts and help files do not depend on TRANSFER and are sent even when it is 0.
    if (transfer_lts_files(ctx, p) != 0 || transfer_help_files(ctx, p) != 0) return -1;
  }
  if (add_shell_inst_ipc_info(ctx) != 0) return -1;
  // BeforeImport runs when PreRegerPortingSet is 0 or TolmVersion is 1; with the values 1 and 2,
  // for example, it is left out.
  if (!(ctx->PreRegerPortingSet != 0 && ctx->TolmVersion != 1) && run_before_import(ctx) != 0)
    return -1;
  progress::show(ctx, 0, "");
  return 0;
}

QAP_API int QapAfterImportCheckIex1287(QapData* ctx) {
  if (!ctx) return -1;
  QAP_TRACE(ctx, "QapAfterImportCheckIex1287");
  const bool gen3 = ctx->TolmVersion == 3;
  const std::string name = gen3 ? "iex1287.ready" : "iex1288.ready";
  const std::string dir = marker_dir(ctx, gen3);
  const std::string copy = steps::in_support(ctx, name);
  if (steps::get(ctx, dir, name, copy, 'A') != 0) return -1;
  std::string contents;
  if (read_marker(ctx, copy, &contents) != 0) return -1;
  if (!gen3) return imp::iex1288_state(contents);
  int state = imp::iex1287_state(contents);
  // A restart request is consumed by emptying the marker on the target, so the next check gives -1
  // until a new state has been written. The caller still gets the 3.
  if (state == 3 && local::create_file_with_line(dir, name, "", ctx) != 0) return -1;
  return state;
}

QAP_API int QapAfterImport(QapData* ctx) {
  if (!ctx) return -1;
  QAP_TRACE(ctx, "QapAfterImport");
  const std::string copy = steps::in_tmp(ctx, "log.error");
  if (steps::get(ctx, steps::in_qor(ctx, "log"), "log.error", copy, 'A') != 0) return -1;
  std::string contents;
  if (read_marker(ctx, copy, &contents) != 0) return -1;
  // Read before the marker check so that its first line is at hand for the error message if the
  // check fails.
  std::string error_text = imp::first_line(contents, 1023);
  int r = QapAfterImportCheckIex1287(ctx);
  // 3 asks for a restart and is no failure; it goes through the rest of the function and is
  // returned to the caller.
  if (r != 0 && r != 3) return fail(ctx, -1602, error_text.c_str());
  if (text_of(ctx->QorRel) == "6.2" && (ctx->TolmVersion == 1 || ctx->TolmVersion == 2)) {
    char dir[500] = "";
    std::string version;
    // If the tools directory cannot be determined, the version stays empty and AfterImport is
    // still called with it. The flag makes the split use "/" for a remote target and "\" for a
    // local one.
    if (QapGetToolsDirectory(dir, ctx) == 0) version = imp::tools_version_of_dir(dir, !steps::local_target(ctx));
    std::string args = action::join_args({version, text_of(ctx->QorPath)});
    if (QapRexecDLLEx2("AfterImport", args.c_str(), 1, 1, 0, 1, "", "", ctx) < 0) {
      ctx->ErrorNr = -1602;
      return -1;
    }
  }
  return r;
}

QAP_API int QapGetImportStatus(int* status, QapData* ctx) {
  if (!ctx || !status) return -1;
  const std::string dir = steps::in_qor(ctx, "tmp/dictionary");
  // Without the file there is no status to report, and the call ends with -1 before trying to
  // fetch anything.
  if (QapDirOrFilePresent(dir.c_str(), "restart.1287", ctx) != 1) return -1;
  const std::string copy = steps::in_support(ctx, "restart.1287");
  if (steps::get(ctx, dir, "restart.1287", copy, 'A') != 0) return -1;
  std::string contents;
  if (read_marker(ctx, copy, &contents) != 0) return -1;
  int value = 0;
  // Only a value outside the range of int fails here; a file without leading digits gives the
  // status 0. STATUS is written after this test, so a failed call leaves it unchanged.
  if (!imp::leading_decimal(contents, &value)) return fail(ctx, -704, copy.c_str());
  *status = value;
  return 0;
}

QAP_API int QapPMCBeforeImport(const char* local, QapData* ctx) {
  if (!ctx || !local) return -1;
  // The package list is put in place first, and the marker is reset only once that has worked.
  // Unlike QapBeforeImport, this sends LOCAL as it is and runs no passes.
  if (steps::put(ctx, local, steps::in_qor(ctx, "tmp/dictionary"), "install.info", 'A', 0664) != 0)
    return -1;
  return write_marker(ctx) == 0 ? 0 : -1;
}
