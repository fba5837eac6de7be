// Local programs and the server actions: QapCreateProcess, the action
// routine that starts the server shell on the target and reads its result
// file, the actions built on it, and the small queries of this computer.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qap_action.h"
#include "qap_cmd.h"
#include "qap_int.h"
#include "qap_lists.h"
#include "qap_local.h"
#include "qap_remote.h"
#include "qap_sys.h"
#include "qap_transfer.h"
#include "tolm_crypt.h"

using namespace qap;

namespace {

// Turns a null pointer into an empty string, since building a std::string from null is undefined
// and the exported functions below accept null for optional texts.
std::string str(const char* s) { return s ? std::string(s) : std::string(); }

void trace(QapData* ctx, unsigned bits, const std::string& text) {
  QapDebug(bits, __FILE__, __LINE__, text.c_str(), ctx);
}

// The abort dialog's Cancel, served between the waits for a program.
bool cancelled() { return remote::cancel_requested(); }

bool target_is_windows(const QapData* ctx) { return ctx->OSType == 1; }

// DIR and NAME on the target joined by its separator (a Windows target is
// this computer).
std::string target_join(const QapData* ctx, const std::string& dir, const std::string& name) {
  return dir + (target_is_windows(ctx) ? sys::kSep : '/') + name;
}

// Ends the argument list of QapLogfileWrite. It is typed as a pointer because a bare 0 passed
// through an ellipsis would go as an int, which need not have the size of a pointer.
const char* const kNone = nullptr;

}  // namespace

// ---- local programs

QAP_API int QapCreateProcess(const char* command, int expected, int log_flag, const char* output,
                             unsigned long* exit_code_out, QapData* ctx) {
  // Runs COMMAND with its output going to a file, then judges the exit code. Success is 0. On
  // failure the captured lines go to the log first, then the failure, and ErrorNr becomes -104. A
  // failed start, a cancel reported by run_process and an unexpected exit code all end on that
  // same path.
  if (!ctx || !command) return -1;
  trace(ctx, QAP_DBG_ENTRY, "QapCreateProcess started");
  trace(ctx, QAP_DBG_ENTRY, command);
  char line[700];
  std::snprintf(line, sizeof line, "%lu, %d, %.600s", static_cast<unsigned long>(expected),
                log_flag, output ? output : "");
  trace(ctx, QAP_DBG_ENTRY, line);

  bool default_place = !output || !*output;
  std::string path = default_place ? text_of(ctx->SupportDir) + "CreateProcess.log" : output;
  // The file may fail to open; the sink then drops the output and the program still runs, so only
  // the captured lines are missing from a later failure report.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  auto sink = [&](const char* data, std::size_t n) {
    if (f) std::fwrite(data, 1, n, f);
  };
  unsigned long code = 0;
  std::string failure;
  bool ran = sys::run_process(command, sink, cancelled, &code, &failure);
  if (ran) {
    std::snprintf(line, sizeof line, "dwExitCode command %lu %lu", code,
                  static_cast<unsigned long>(expected));
    trace(ctx, QAP_DBG_ENTRY, line);
    // Handed out before the code is judged, so the caller gets the real exit code even when the
    // call then returns -1.
    if (exit_code_out) *exit_code_out = code;
    // An EXPECTED of -1 accepts every exit code. With 0 expected and 2 returned, the run is turned
    // into a failure here and takes the error path below.
    if (expected != -1 && code != static_cast<unsigned long>(expected)) {
      char text[1200];
      std::snprintf(text, sizeof text, "Exit code of command (%.1000s) not as expected: got %lu, expected %lu",
                    command, code, static_cast<unsigned long>(expected));
      failure = text;
      ran = false;
    }
  }
  // Has to be closed before the file is removed or read again: buffered output reaches the disk
  // only now, and Windows may refuse to delete an open file.
  if (f) std::fclose(f);
  if (ran) {
    // Only the default log is removed, and only after success; a file the caller named is a result
    // and stays.
    if (default_place) sys::remove_file(path);
    trace(ctx, QAP_DBG_ENTRY, "QapCreateProcess ended");
    return 0;
  }
  // The program's output, line by line, then the failure.
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    action::read_lines(in, [&](std::string_view l, bool) {
      while (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      // Empty lines are left out, so blank output of the program makes no empty error entries.
      if (!l.empty()) {
        std::string t(l);
        QapLogfileWrite(QAP_ERROR, -104, ctx, t.c_str(), kNone);
      }
      return true;
    });
    std::fclose(in);
  }
  if (log_flag)
    QapLogfileWrite(QAP_ERROR, -104, ctx, command, failure.c_str(), kNone);
  else
    QapLogfileWrite(QAP_ERROR, -104, ctx, kNone);
  set_error(-104, (std::string(command) + "," + failure).c_str(), ctx);
  ctx->ErrorNr = -104;
  return -1;
}

// ---- the server action routine

QAP_API int QapRexecDLLEx2(const char* action_name, const char* args, int base_flag, int log_flag,
                           int traced, int report, const char* output, const char* package_comb,
                           QapData* ctx) {
  // Runs one action of the server shell: builds the command, prepares Rexec.out and Rexec.err on
  // the target, runs the shell, fetches both files and reads the result from Rexec.err. A positive
  // number in that file is returned as it is and no number gives 0; a negative one goes to ErrorNr
  // and gives -1. Callers therefore test for a result below 0, not for a nonzero one.
  if (!ctx || !action_name) return -1;
  std::string action(action_name), arglist = str(args), out_path = str(output),
      comb = str(package_comb);
  trace(ctx, QAP_DBG_ENTRY, "QapRexecDLLEx2 started");
  trace(ctx, QAP_DBG_ENTRY, action + " " + arglist);  // passwords masked by the log
  char nums[64];
  std::snprintf(nums, sizeof nums, "%d:%d:%d:%d", base_flag, 0, log_flag, traced);
  trace(ctx, QAP_DBG_ENTRY, nums);
  if (!out_path.empty()) trace(ctx, QAP_DBG_ENTRY, "Filename = " + out_path);
  if (!comb.empty()) trace(ctx, QAP_DBG_ENTRY, "PackageComb = " + comb);
  trace(ctx, QAP_DBG_ENTRY, "QapRexecDLLEx2 end parameters");

  bool windows = target_is_windows(ctx);
  std::string qor = text_of(ctx->QorPath);
  // BASE_FLAG picks the environment itself; without it the action runs from lib/install/vm below
  // it. The bin and tmp directories used further down both follow from this choice.
  std::string base =
      base_flag ? qor : target_join(ctx, target_join(ctx, target_join(ctx, qor, "lib"), "install"), "vm");
  action::Command c;
  c.base = base;
  c.action = action;
  c.args = arglist;
  c.params = action::shell_params(QapDebugLevel(0x1000) != 0, comb);
  get_env("QAP_QORSHELLPARAMS", &c.extra_params);
  // The shell is told these two paths in the command, and the transfers below ask for the same
  // names in the same directory, so the two places have to change together.
  std::string tmp = target_join(ctx, base, "tmp");
  c.out_path = target_join(ctx, tmp, "Rexec.out");
  c.err_path = target_join(ctx, tmp, "Rexec.err");

  // The environment's own assignments before the shell on a Unix target.
  std::string prefix;
  // The prefix is optional. When qor_vars is absent, cannot be fetched or cannot be opened, it
  // stays empty and the action goes on without it. Actions that run from lib/install/vm do not get
  // one.
  if (base_flag && !windows) {
    std::string lib = qor + "/lib";
    if (QapDirOrFilePresent(lib.c_str(), "qor_vars", ctx) == 1) {
      std::string local = text_of(ctx->SupportDir) + sys::kSep + "qor_vars";
      if (QapGetFileFromServer(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                               text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(),
                               lib.c_str(), "qor_vars", local.c_str(), 'A', ctx) == 0) {
        action::PrefixBuilder b(qor);
        if (std::FILE* f = std::fopen(local.c_str(), "rb")) {
          action::read_lines(f, [&](std::string_view l, bool) {
            b.line(l);
            return true;
          });
          std::fclose(f);
        }
        prefix = b.finish();
      }
    }
  }

  // Done before the shell is started, so that an output path which cannot be created ends the call
  // while the action has not yet run on the target.
  if (!out_path.empty() && QapCreateEmptyLocalFile(out_path.c_str(), ctx) != 0) {
    if (report) QapLogfileWrite(QAP_ERROR, -700, ctx, out_path.c_str(), kNone);
    set_error(-700, out_path.c_str(), ctx);
    ctx->ErrorNr = -700;
    return -1;
  }
  // Made before the start, so that an action which writes nothing leaves an empty Rexec.err. That
  // shows below as -112 instead of as a failed transfer.
  if (QapCreateEmptyFile(tmp.c_str(), "Rexec.out", ctx) != 0 ||
      QapCreateEmptyFile(tmp.c_str(), "Rexec.err", ctx) != 0)
    return -1;

  std::string command;
  int ran;
  if (windows) {
    std::string bin = target_join(ctx, base, "bin");
    c.sep = sys::kSep;
    c.program = action::windows_program([&](const char* name) {
      return sys::file_exists(local::join(bin, name));
    });
    // Has to come before QapCreateProcess, because a program gets its environment when it is
    // started. On a Unix target the base reaches the shell through "-qor" and the prefix instead.
    sys::set_env("QOR", base.c_str());
    command = action::windows_command(c);
    trace(ctx, QAP_DBG_ACTIONS, command);
    unsigned long code = 0;
    // Exit code 0 is demanded here; what the action itself reports comes from Rexec.err and is
    // read only after this has succeeded.
    ran = QapCreateProcess(command.c_str(), 0, log_flag, "", &code, ctx);
  } else {
    std::string bin = base + "/bin";
    c.program = action::unix_program(text_of(ctx->QorRel), [&](const char* name) {
      return QapDirOrFilePresent(bin.c_str(), name, ctx) == 1;
    });
    command = action::unix_command(prefix, c);
    trace(ctx, QAP_DBG_ACTIONS, command);
    ran = QapRexecStartClose(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                             text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(),
                             command.c_str(), 600, 1, ctx);
  }
  // Leaves before the transfers, so after a failed run the result files stay in the tmp directory
  // of the target.
  if (ran != 0) return -1;

  // The result files come back and leave the target.
  std::string host = text_of(ctx->Hostname), user = text_of(ctx->User),
              pass = text_of(ctx->Passwd);
  std::string local_err = text_of(ctx->TmpDir) + sys::kSep + "Rexec.err";
  // Rexec.err decides the result, so a failed fetch ends the call. So does a failed delete, which
  // would leave the old result in the way of the next action.
  if (QapGetFileFromServer(host.c_str(), ctx->SecureFtpRexec, user.c_str(), pass.c_str(),
                           tmp.c_str(), "Rexec.err", local_err.c_str(), 'A', ctx) != 0 ||
      QapDeleteFile(tmp.c_str(), "Rexec.err", ctx) != 0)
    return -1;
  // A failed fetch of Rexec.out does not end the call: the file keeps its place on the target and
  // the result still comes from Rexec.err. Without an output path the file is just removed.
  if (!out_path.empty()) {
    if (QapGetFileFromServer(host.c_str(), ctx->SecureFtpRexec, user.c_str(), pass.c_str(),
                             tmp.c_str(), "Rexec.out", out_path.c_str(), 'A', ctx) == 0)
      QapDeleteFile(tmp.c_str(), "Rexec.out", ctx);
  } else if (QapDirOrFilePresent(tmp.c_str(), "Rexec.out", ctx) == 1) {
    QapDeleteFile(tmp.c_str(), "Rexec.out", ctx);
  }

  std::FILE* f = std::fopen(local_err.c_str(), "rb");
  if (!f) {
    if (report) QapLogfileWrite(QAP_INFO, -103, ctx, "(fopen error file)", kNone);
    ctx->ErrorNr = -103;
    return -1;
  }
  // Tells a file with no bytes at all from one that has lines but no number: the first is error
  // -112, the second gives result 0.
  bool any = false;
  // When the action wrote several texts, each one that a later one replaces is logged as
  // information; the last is kept for the message with the number.
  action::ErrReader reader([&](const std::string& earlier) {
    if (report) QapLogfileWrite(QAP_INFO, -1913, ctx, earlier.c_str(), kNone);
  });
  // Stops at a last line without a line feed or after "QAP_OK", so whatever follows the marker is
  // not read.
  action::read_lines(f, [&](std::string_view l, bool ended) {
    any = true;
    return ended && reader.line(l);
  });
  std::fclose(f);
  if (!any) {
    if (report) {
      QapLogfileWrite(QAP_INFO, -103, ctx, "(empty error file)", kNone);
      if (log_flag)
        QapLogfileWrite(QAP_ERROR, -112, ctx, command.c_str(), kNone);
      else
        QapLogfileWrite(QAP_ERROR, -112, ctx, kNone);
      set_error(-112, command.c_str(), ctx);
    }
    sys::remove_file(local_err);
    ctx->ErrorNr = -112;
    return -1;
  }
  // The number serves as the message number and the text as its argument: "-104" with "disk full"
  // logs message -104 about "disk full". A number without a text, or a text without a number,
  // makes no entry here.
  if (reader.have_number() && reader.have_text() && report) {
    QapLogfileWrite(QAP_ERROR, reader.number(), ctx, reader.text().c_str(), kNone);
  }
  sys::remove_file(local_err);
  int result = reader.have_number() ? reader.number() : 0;
  trace(ctx, QAP_DBG_ENTRY, "QapRexecDLLEx2 ended");
  // A result of 12 is returned as 12, while -104 is kept in ErrorNr and the caller sees -1.
  if (result < 0) {
    ctx->ErrorNr = result;
    return -1;
  }
  return result;
}

// ---- actions

QAP_API int QapInitializeEnv(QapData* ctx) {
  if (!ctx) return -1;
  std::string args = action::init_environment_args(*ctx);
  // Runs from lib/install/vm (base flag 0), so no qor_vars prefix is built. Any result from 0 up
  // counts as success and is folded to 0.
  return QapRexecDLLEx2("InitEnvironment", args.c_str(), 0, 0, 0, 1, "", "", ctx) < 0 ? -1 : 0;
}

QAP_API int QapInitializeEnvAsm(QapData* ctx) {
  if (!ctx) return -1;
  // Not needed is success: outside a new setup with AsmWanted 1 nothing is started and 0 comes
  // back.
  if (ctx->Maintenance != 0 || ctx->AsmWanted != 1) return 0;
  std::string plain = text_of(ctx->Passwd);
  char encoded[256] = "";
  if (crypt_find_method("$1X$") != nullptr) {
    if (tolm_encrypt(plain.c_str(), encoded, 254, 6, 0) < 0) encoded[0] = '\0';
  } else if (crypt_legacy_encode(plain.c_str(), encoded) < 0) {
    encoded[0] = '\0';
  }
  // Registered before the call below, because QapRexecDLLEx2 traces the whole argument list and
  // the log can mask only what it already knows.
  if (encoded[0]) add_secret(encoded);
  std::string args = action::init_asm_args(*ctx, encoded);
  std::memset(encoded, 0, sizeof encoded);
  return QapRexecDLLEx2("InitAsm", args.c_str(), 0, 0, 0, 1, "", "", ctx) < 0 ? -1 : 0;
}

namespace {

std::string support_file(const QapData* ctx, const char* name) {
  return text_of(ctx->SupportDir) + sys::kSep + name;
}

// The output of the action lands in FILE in the support directory, where QapGetPacc and
// QapGetCompPacc look for it under the same name. On failure -212 replaces the ErrorNr that the
// action routine had set.
int retrieve_list(const char* act, const char* file, QapData* ctx) {
  std::string path = support_file(ctx, file);
  if (QapRexecDLLEx2(act, "", 1, 1, 0, 1, path.c_str(), "", ctx) < 0) {
    QapLogfileWrite(QAP_ERROR, -212, ctx, path.c_str(), kNone);
    ctx->ErrorNr = -212;
    return -1;
  }
  return 0;
}

// Line N (from 1) of PATH in *LINE: 1 found, 0 no such line, -1 the file
// cannot be opened.
int nth_line(const std::string& path, int n, std::string* line) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  int at = 0, found = 0;
  action::read_lines(f, [&](std::string_view l, bool) {
    // Skips N - 1 lines, then takes one and stops: for N = 3 the counter reaches 1 and 2 and goes
    // on, and at 3 the line is copied. A last line without a line feed counts too.
    if (++at < n) return true;
    line->assign(l);
    found = 1;
    return false;
  });
  std::fclose(f);
  // With N below 1 the first line has already been taken by the reader, so the result is forced to
  // 0 here; *LINE has no meaning unless 1 is returned.
  return n >= 1 ? found : 0;
}

// Reads the system's last error when called, so it has to follow the failed open directly, before
// another call can change that error.
int file_error(QapData* ctx, int number, const std::string& path) {
  return fail(ctx, number, path.c_str(), sys::last_error_text().c_str());
}

}  // namespace

QAP_API int QapRetrievePaccsFromServer(QapData* ctx) {
  return ctx ? retrieve_list("GetPacc", "pacclist", ctx) : -1;
}
QAP_API int QapRetrieveCompPaccsFromServer(QapData* ctx) {
  return ctx ? retrieve_list("GetCompPacc", "comppacclist", ctx) : -1;
}

// Gives entry N, counted from 1, of the local list: 0 for an entry, 1 past the end, -1 on failure.
// A caller walks the list by raising N until 1 comes back. A missing list is fetched only if FETCH
// is set; an existing one is used as it is.
QAP_API int QapGetPacc(int n, int fetch, char* comb, char* desc, QapData* ctx) {
  if (!ctx) return -1;
  std::string path = support_file(ctx, "pacclist");
  if (!sys::file_exists(path) && (!fetch || QapRetrievePaccsFromServer(ctx) != 0)) return -1;
  std::string line;
  int r = nth_line(path, n, &line);
  if (r < 0) return file_error(ctx, -700, path);
  if (r == 0) return 1;
  std::string c, d;
  action::parse_pacc_line(line, &c, &d);
  // The sizes are the 8 and 30 columns of parse_pacc_line plus one for the terminating zero, so
  // COMB must have room for 9 bytes and DESC for 31.
  if (comb) copy_to(comb, 9, c);
  if (desc) copy_to(desc, 31, d);
  return 0;
}

// Works like QapGetPacc, but a missing list is always fetched, and COMPANY and COMB must each hold
// QAP_LIST_TEXT_MAX bytes.
QAP_API int QapGetCompPacc(int n, char* company, char* comb, QapData* ctx) {
  if (!ctx) return -1;
  std::string path = support_file(ctx, "comppacclist");
  if (!sys::file_exists(path) && QapRetrieveCompPaccsFromServer(ctx) != 0) return -1;
  std::string line;
  int r = nth_line(path, n, &line);
  if (r < 0) return file_error(ctx, -700, path);
  if (r == 0) {
    // Running past the end drops the local copy, so the next walk through the list fetches it
    // again from the target.
    sys::remove_file(path);
    return 1;
  }
  std::string co, cb;
  action::parse_comppacc_line(line, &co, &cb);
  if (company) copy_to(company, QAP_LIST_TEXT_MAX, co);
  if (comb) copy_to(comb, QAP_LIST_TEXT_MAX, cb);
  return 0;
}

QAP_API int QapGetSyslibPathEnvVar(char* text, QapData* ctx) {
  if (!text || !ctx) return 0;
  // Cleared first because 0 is returned in every case: an empty TEXT is the only sign that the
  // action failed or gave no line.
  text[0] = '\0';
  std::string path = support_file(ctx, "GetSyslibPathEnvVar.dat");
  if (QapRexecDLLEx2("GetSyslibPathEnvVar", "", 0, 1, 0, 1, path.c_str(), "", ctx) < 0) return 0;
  std::string line;
  if (nth_line(path, 1, &line) == 1) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    // TEXT must hold 1024 bytes, which fits the longest line read_lines gives: 1023 bytes and the
    // terminating zero.
    copy_to(text, 1024, line);
  }
  sys::remove_file(path);
  return 0;
}

QAP_API int QapHttpConnectionOK(const char* host, const char* user, const char* password,
                                const char* extra, QapData* ctx) {
  if (!ctx) return -1;
  // The password has to be known to the log before QapRexecDLLEx2 traces the argument list that
  // contains it.
  if (password && *password) add_secret(password);
  std::string args = action::join_args({str(host), str(user), str(password), str(extra)});
  return QapRexecDLLEx2("GetHTTPConnection", args.c_str(), 1, 1, 0, 1, "", "", ctx) < 0 ? -1 : 0;
}

// ---- this computer

QAP_API int QapGetHostname(char* buffer, unsigned long* size, QapData* ctx) {
  // *SIZE is the room in BUFFER on entry and the length without the terminating zero on return.
  // The name "host1" needs 6 and comes back with 5; on failure *SIZE keeps its value.
  if (!buffer || !size || *size == 0) return -1;
  std::string name;
  unsigned long error = 0;
  if (!sys::computer_name(&name, &error) || name.size() + 1 > *size) {
    buffer[0] = '\0';
    QapLogfileWrite(QAP_ERROR, QAP_E_COMPUTERNAME, ctx, std::to_string(error).c_str(), kNone);
    return -1;
  }
  copy_to(buffer, *size, name);
  *size = static_cast<unsigned long>(name.size());
  return 0;
}

namespace {
// Follows the size rules of QapGetHostname, but has no context and so logs nothing. An empty name
// is a failure as well, with BUFFER emptied.
int give_name(const std::string& name, char* buffer, unsigned long* size) {
  if (!buffer || !size || *size == 0) return -1;
  if (name.empty() || name.size() + 1 > *size) {
    buffer[0] = '\0';
    return -1;
  }
  copy_to(buffer, *size, name);
  *size = static_cast<unsigned long>(name.size());
  return 0;
}
}  // namespace

QAP_API int QapGetUserName(char* buffer, unsigned long* size) {
  return give_name(sys::user_lower(), buffer, size);
}
QAP_API int QapGetDomainUserName(char* buffer, unsigned long* size) {
  return give_name(sys::domain_user(), buffer, size);
}
QAP_API int QapGetAmountOfProcessors() { return sys::processor_count(); }
QAP_API int QapSuspend(int seconds) {
  // Zero and negative times become one second, so the call always waits.
  sys::sleep_seconds(seconds > 0 ? seconds : 1);
  return 0;
}
QAP_API void QapMessageBeep() { sys::beep(); }
QAP_API void QapRedrawWindow(QapWindow window) { sys::redraw(window); }
QAP_API int QapUpdateWindowsEnvironment() {
  sys::broadcast_environment();
  return 0;
}
QAP_API const char* QapGetProductVersion() { return "Tarvex Installation Wizard 15.6.3.1"; }

QAP_API int QapTolmEncrypt(const char* plain, char* out, int out_size, int flag) {
  if (!out || out_size <= 0) return -1;
  int r = tolm_encrypt(plain ? plain : "", out, out_size, flag ? 3 : 0, 0);
  // The plain text is registered even when the encryption fails; the encoded form is added only
  // after success, when OUT holds a usable text.
  if (plain && *plain) add_secret(plain);
  if (r < 0)
    out[0] = '\0';
  else
    add_secret(out);
  return r;
}

// ---- archives unpacked on this computer

namespace {

// Adds the quotes when windows_quote left a word without blanks bare, so the tools get each path
// in quotes.
std::string quoted(const std::string& path) {
  std::string q = cmd::windows_quote(path);
  return q.front() == '"' ? q : "\"" + q + "\"";
}

// A local directory made with its parents: -1 with ERROR line -600.
int make_local_dir(const std::string& dir, QapData* ctx) {
  if (QapCreateDirectory(dir.c_str(), ctx) == 0) return 0;
  QapLogfileWrite(QAP_ERROR, -600, ctx, dir.c_str(), text_of(ctx->Hostname).c_str(),
                  text_of(ctx->User).c_str(), kNone);
  return -1;
}

int copy_local(const std::string& from, const std::string& to, QapData* ctx) {
  unsigned long error = 0;
  // The directories must already exist when this is called; both users run make_local_dir first.
  // The numeric code from copy_file is logged beside the system's text.
  if (local::copy_file(from, to, &error) == 0) return 0;
  char detail[700];
  std::snprintf(detail, sizeof detail, "%.600s (error %lu)", sys::last_error_text().c_str(), error);
  QapLogfileWrite(QAP_ERROR, -503, ctx, from.c_str(), to.c_str(), detail, kNone);
  set_error(-503, (from + "," + to).c_str(), ctx);
  ctx->ErrorNr = -503;
  return -1;
}

// The tools of the support directory on ARCHIVE (its name without ".Z"):
// compress expands it, qpack unpacks it into INTO.
int expand_and_unpack(const std::string& archive, const std::string& into, bool force,
                      const char* trace_compress, const char* trace_qpack, QapData* ctx) {
  // ARCHIVE must already lie there in its compressed form. Both tools get the name without the
  // suffix: compress turns the packed file into ARCHIVE, and qpack then reads that. qpack is not
  // started unless compress ended with exit code 0.
  std::string support = text_of(ctx->SupportDir);
  // FORCE lets compress overwrite an ARCHIVE left from before. Without it the caller has to remove
  // the old one first, as QapInstallRuntime does.
  std::string c = quoted(support + "compress.exe") + (force ? " -f -d " : " -d ") + quoted(archive);
  trace(ctx, QAP_DBG_ENTRY, trace_compress);
  unsigned long code = 0;
  if (QapCreateProcess(c.c_str(), 0, 1, "", &code, ctx) != 0) return -1;
  std::string q = quoted(support + "qpack.exe") + " -f -u -i " + quoted(archive) + " -o " +
                  quoted(into);
  trace(ctx, QAP_DBG_ENTRY, trace_qpack);
  return QapCreateProcess(q.c_str(), 0, 1, "", &code, ctx);
}

}  // namespace

QAP_API int QapUnpackGlobalFiles(const char* target, QapData* ctx) {
  if (!ctx || !target) return -1;
  trace(ctx, QAP_DBG_ENTRY, "QapUnpackGlobalFiles started");
  std::string disk = local::join(text_of(ctx->CdDir), "disk.info");
  std::string contents;
  if (!read_file(disk, &contents)) {
    set_error(-700, disk.c_str(), ctx);
    ctx->ErrorNr = -700;
    return -1;
  }
  std::string name;
  action::global_archive_name(contents, &name);
  std::string source =
      local::join(local::join(text_of(ctx->CdDir), "portingset"), name + ".Z");
  std::string dir(target);
  if (make_local_dir(dir, ctx) != 0) return -1;
  // The local names are fixed whatever the archive is called on the media, so the steps after the
  // copy do not depend on the name in disk.info.
  std::string packed = local::join(dir, "Global.qpk.Z"), archive = local::join(dir, "Global.qpk");
  if (copy_local(source, packed, ctx) != 0) return -1;
  int r = expand_and_unpack(archive, dir, true, "QapUnpackGlobalFiles start compress -d",
                            "QapUnpackGlobalFiles start qpack", ctx);
  // Both working files go whether or not the unpacking succeeded; R keeps the result for the
  // caller.
  sys::remove_file(packed);
  sys::remove_file(archive);
  return r;
}

QAP_API int QapInstallRuntime(QapData* ctx) {
  if (!ctx) return -1;
  trace(ctx, QAP_DBG_ENTRY, "QapInstallRuntime started");
  std::string support = text_of(ctx->SupportDir);
  // Two passes over the same steps: first the Tolm4 package into qv4_import, only for TolmVersion
  // 1, then the usual one into qv_import for every version. A failure in the first pass ends the
  // call before the second.
  for (int older : {1, 0}) {
    if (older && ctx->TolmVersion != 1) continue;
    std::string dir = setup_dir();
    // Without a usable setup directory the Runtime directory is looked for below the support
    // directory.
    if (dir.empty() || !QapIsDirectory(dir.c_str())) dir = support;
    std::string runtime = local::join(dir, "Runtime");
    if (older) runtime = local::join(runtime, "Tolm4");
    std::string package = local::join(runtime, "qv_import.qpk.z");
    // The second name is not tested here; if neither file exists, copy_local fails and logs the
    // missing source.
    if (!sys::file_exists(package)) package = local::join(runtime, "qv_import.qpk");
    std::string work_name = older ? "qv4_import" : "qv_import";
    // QapRemoveUpDir changes a C string in place, so the path goes through a writable buffer. The
    // 4 extra bytes leave room for the separator and the terminating zero.
    std::vector<char> work_buf(support.size() + work_name.size() + 4);
    std::string work = local::join(support, work_name);
    std::snprintf(work_buf.data(), work_buf.size(), "%s", work.c_str());
    QapRemoveUpDir(work_buf.data());
    work = work_buf.data();
    if (make_local_dir(work, ctx) != 0 || make_local_dir(local::join(work, "tmp"), ctx) != 0)
      return -1;
    std::string packed = local::join(work, "qv_import.qpk.z"),
                archive = local::join(work, "qv_import.qpk");
    if (copy_local(package, packed, ctx) != 0) return -1;
    // An archive left by an earlier run has to go before the unpacking, since compress is called
    // without "-f" here.
    sys::remove_file(archive);
    int r = expand_and_unpack(archive, local::join(support, work_name), false,
                              "QapInstallRuntime start compress -d", "QapInstallRuntime start qpack",
                              ctx);
    // Removed before the result is looked at, so a failed unpacking does not leave the expanded
    // archive behind.
    sys::remove_file(archive);
    if (r != 0) return -1;
  }
  return 0;
}

// ---- manual actions

QAP_API int QapExecuteManualActions(int run, QapData* ctx) {
  if (!ctx) return -1;
  trace(ctx, QAP_DBG_ENTRY, "QapExecuteManualActions started");
  std::string qor = text_of(ctx->QorPath);
  std::string dir = qor + "/lib/install/vm/tmp";
  const char* name = "manual_action.log";
  // Makes an empty log when there is none, so the fetch below has a file to bring back even if the
  // program wrote nothing or was not run. An existing log is left as it is.
  if (QapDirOrFilePresent(dir.c_str(), name, ctx) != 1 && QapCreateEmptyFile(dir.c_str(), name, ctx) != 0)
    return -1;
  // With RUN 0 nothing is started and the call only judges the log already on the target.
  if (run) {
    // QOR set for the program, every value one shell word.
    std::string command = "QOR=" + cmd::shell_quote(qor) + ";" + cmd::shell_quote(qor + "/tmp/manual_action");
    // The program runs as SuperUser only when a password for it is set, else as User. The log is
    // fetched as User in both cases.
    bool super = ctx->SuperUserPasswd[0] != '\0';
    std::string user = super ? text_of(ctx->SuperUser) : text_of(ctx->User);
    std::string pass = super ? text_of(ctx->SuperUserPasswd) : text_of(ctx->Passwd);
    std::string out, err;
    if (remote::run(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec, user.c_str(), pass.c_str(),
                    command, &out, &err, 600, true, ctx) != 0)
      return -1;
  }
  std::string local = support_file(ctx, name);
  if (QapGetFileFromServer(text_of(ctx->Hostname).c_str(), ctx->SecureFtpRexec,
                           text_of(ctx->User).c_str(), text_of(ctx->Passwd).c_str(), dir.c_str(),
                           name, local.c_str(), 'A', ctx) != 0)
    return -1;
  // The log must leave the target before the call can succeed; one that stayed would still hold
  // the success line at the next call and could be taken for a new result.
  if (QapDeleteFile(dir.c_str(), name, ctx) != 0) {
    QapLogfileWrite(QAP_ERROR, -504, ctx, dir.c_str(), name, kNone);
    set_error(-504, (dir + "," + name).c_str(), ctx);
    ctx->ErrorNr = -504;
    return -1;
  }
  bool done = false;
  if (std::FILE* f = std::fopen(local.c_str(), "rb")) {
    action::read_lines(f, [&](std::string_view l, bool) {
      while (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      // The whole line has to match, apart from a trailing CR, so the sentence inside a longer
      // line does not count. Reading stops at the first match.
      if (l == "Manual Actions Executed Successfully") done = true;
      return !done;
    });
    std::fclose(f);
  }
  sys::remove_file(local);
  // A log that is empty, lacks the line or could not be opened gives -1; in these cases no error
  // is logged and ErrorNr is not set here.
  return done ? 0 : -1;
}
