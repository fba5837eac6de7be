// The environment in the Windows registry and its services: qap drives
// the registration library, the cluster library and the login service
// library and adds the traces, error numbers, waits and the choice of
// registry view; also the registry trees between the views, the global
// directories and the Application Service Manager's program.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "al_reg.h"
#include "clucfg_api.h"
#include "qap_cmd.h"
#include "qap_int.h"
#include "qap_remote.h"
#include "qap_svc.h"
#include "qap_sys.h"
#include "qap_ui.h"
#include "rlaunchcfg_api.h"
#include "tolmreg_api.h"

using namespace qap;

namespace {

// Service ids as the registration library takes them. QapCloseTolmERP passes 3 and 4 as plain
// numbers, so a change here has to be made there too.
constexpr int kLogic = 1;
constexpr int kJobDaemon = 3;
constexpr int kSharedMemory = 4;
const char* const kNone = nullptr;

// The file and line in the trace are those of this helper, so the text itself has to say which
// function is at work.
void trace(QapData* ctx, unsigned bits, const std::string& text) {
  QapDebug(bits, __FILE__, __LINE__, text.c_str(), ctx);
}
void trace(QapData* ctx, const std::string& text) { trace(ctx, QAP_DBG_SERVICES, text); }

// The registration library's text of its last failure.
std::string last_text() {
  // Read this directly after the failed call, before another library call can replace the text.
  // The last byte is forced to NUL so that the conversion to a string stops inside the buffer.
  char text[1024] = "";
  GetTolmRegErrorDesc(text, sizeof text);
  text[sizeof text - 1] = '\0';
  return text;
}

// A code without a text is shown as its number, because a std::string must not be built from a
// null pointer.
std::string cluster_text(int code) {
  const char* text = TolmReturnValueToString(code);
  return text ? text : "return value " + std::to_string(code);
}

// True for an id the registration library knows; *NEEDS: the service
// belongs to one environment.
bool known(int id, bool* needs) {
  // needs is written only when the id is known, so callers set it to false beforehand.
  int required = 0;
  if (!TolmErpServiceRequiresQorName(id, &required)) return false;
  *needs = required != 0;
  return true;
}

// A service that does not belong to one environment is addressed with a null name, whatever
// environment the caller passed.
const char* env_arg(bool needs, const char* env) { return needs ? env : nullptr; }

// "<what> <id> for <env>", or without the environment.
std::string about(const char* what, int id, bool needs, const char* env) {
  std::string t = std::string(what) + " " + std::to_string(id);
  if (needs) t += std::string(" for ") + (env ? env : "");
  return t;
}

std::string environment(const QapData* ctx) { return text_of(ctx->Environment); }

// The wait between two state reads: the window messages stay served.
void pause() {
  // The unsigned difference of two tick counts stays right when the counter wraps around to zero.
  // Sleeping in slices of at most 50 ms lets pump() run in between: a wait of 120 ms sleeps about
  // 50, 50 and 20.
  const DWORD start = GetTickCount();
  const DWORD total = static_cast<DWORD>(svc::wait_ms());
  for (;;) {
    pump();
    const DWORD spent = GetTickCount() - start;
    if (spent >= total) break;
    Sleep(total - spent < 50 ? total - spent : 50);
  }
}

// Used for messages, so it has to yield some text: the library's display name if there is one,
// else the environment's name for a service that needs one, else the id.
std::string display_name(int id, const char* env, QapData* ctx) {
  char name[260] = "", display[260] = "";
  if (QapGetTolmERPServiceName(id, env, name, sizeof name, display, sizeof display, ctx) == 1)
    return display;
  bool needs = false;
  if (known(id, &needs) && needs && env) return std::string("for QOR ") + env;
  return std::to_string(id);
}

// The callers read 1 as stopped, 5 as not registered and -1 as a state that could not be read; 2,
// 3 and 4 count as running in QapIsTolmERPServiceRunning.
int status_of(int id, const char* env, QapData* ctx) {
  bool needs = false;
  if (!known(id, &needs)) return fail(ctx, -1700, last_text().c_str());
  trace(ctx, about("QapStatusTolmERPService", id, needs, env));
  const int status = StatusTolmERPService(id, env_arg(needs, env));
  trace(ctx, "QapStatusTolmERPService returns " + std::to_string(status));
  return status;
}

// Registers a service only if it is absent, so a repeated call succeeds without touching the
// existing one. Only the logic service gets an account from the context.
int register_service(int id, int flag, QapData* ctx) {
  bool needs = false;
  if (!known(id, &needs)) return fail(ctx, -1700, last_text().c_str());
  const std::string env = environment(ctx);
  trace(ctx, about("QapRegisterTolmERPService", id, needs, env.c_str()));
  const int status = status_of(id, env.c_str(), ctx);
  // A state that cannot be read is no sign that the service exists.
  if (status == -1) return fail(ctx, -1700, last_text().c_str());
  // Every state but 5 means that the service exists; it keeps the account and settings it has.
  if (status != 5) return 0;
  const std::string account = id == kLogic ? text_of(ctx->LogicServiceAccount) : "";
  std::string password = id == kLogic ? text_of(ctx->LogicServicePasswd) : "";
  // A flag of 0 passes 2 to the library, any other flag passes 0. Without an account the password
  // is withheld as well, since it means nothing alone.
  const int rc = RegisterTolmERPService(id, env_arg(needs, env.c_str()), flag == 0 ? 2 : 0,
                                        account.empty() ? nullptr : account.c_str(),
                                        account.empty() ? nullptr : password.c_str(),
                                        svc::view_of(ctx));
  // The copy is wiped before the result is tested, so the failure path does not leave it in
  // memory. SecureZeroMemory is used because the compiler may drop a plain memset on a buffer that
  // is not read again.
  SecureZeroMemory(password.data(), password.size());
  if (rc != 0) return fail(ctx, -1700, last_text().c_str());
  // The logic service accepts rexec, login and single sign-on logins on
  // the rexec port: the installer's non-secure remote path relies on it.
  if (id == kLogic) QapTolmLoginSetParameters(1, 1, 1, 512, ctx);
  return 0;
}

// The service has to be stopped by the caller first; nothing here stops it. An absent service
// counts as success, while an unreadable state still leads to an attempt to unregister.
int unregister_service(int id, QapData* ctx) {
  bool needs = false;
  if (!known(id, &needs)) return fail(ctx, -1700, last_text().c_str());
  const std::string env = environment(ctx);
  trace(ctx, about("QapUnRegisterTolmERPService", id, needs, env.c_str()));
  if (status_of(id, env.c_str(), ctx) == 5) return 0;
  if (UnRegisterTolmERPService(id, env_arg(needs, env.c_str())) != 0)
    return fail(ctx, -1701, last_text().c_str());
  return 0;
}

// The root is fetched only to learn whether the environment is registered. If it is not, there is
// nothing to do and the result is 0, so a second call is harmless.
int unregister_environment(QapData* ctx) {
  const std::string env = environment(ctx);
  char root[260];
  if (QapGetTolmERPEnvPathname(env.c_str(), root, ctx) != 0) return 0;
  if (UnRegisterTolmERPEnv(env.c_str()) != 0)
    return fail(ctx, -1701, last_text().c_str(), env.c_str());
  return 0;
}

// A name of one key under SOFTWARE\Tolm: never empty, never a path.
bool plain_key_name(const std::string& name) {
  return !name.empty() && name.find('\\') == std::string::npos && name.size() < 256;
}

// Copies a key's tree under the local machine from the other registry view into the view of this
// installation, and with move set deletes the source afterwards. The result is 0 or -1.
int copy_tree(QapData* ctx, const std::string& key, bool env_tree, int move, int option) {
  // View 2 is the 64-bit one and 4 the 32-bit one, as in the view64 choices below. If the
  // context's view is 2 the source is 4, otherwise the source is 2.
  const int to = svc::view_of(ctx), from = to == 2 ? 4 : 2;
  // A missing source is no error: there is nothing to bring over.
  if (!al_reg_key_exists(HKEY_LOCAL_MACHINE, key.c_str(), from)) return 0;
  if (!al_reg_copy_tree(HKEY_LOCAL_MACHINE, key.c_str(), HKEY_LOCAL_MACHINE, key.c_str(), from, to,
                        option != 0)) {
    QapLogfileWrite(QAP_ERROR, 0, ctx, ("registry copy failed: " + key).c_str(), kNone);
    return -1;
  }
  // The shared memory's address belongs to the programs of one view.
  if (env_tree)
    al_reg_delete_value(text_of(ctx->Environment).c_str(), "SharedMemory", "StartAddress", to);
  // The source goes only after the whole copy succeeded, so a failed copy still has its original.
  // If this deletion fails the result is -1 although the copy is already in place.
  if (move && !al_reg_delete_tree(HKEY_LOCAL_MACHINE, key.c_str(), from)) {
    QapLogfileWrite(QAP_ERROR, 0, ctx, ("registry source not deleted: " + key).c_str(), kNone);
    return -1;
  }
  return 0;
}

// The five fields of the context that name a target.
struct Target {
  // The array sizes must equal those in the context and in its ASMLogin block, because the fields
  // are copied with memcpy by size and not by text length.
  char QorPath[500];
  char Hostname[80];
  int32_t SecureFtpRexec;
  char User[321];
  char Passwd[65];
};
// Exchanges the context's target with t. A second call with the same t restores the first state,
// which is how AsmTarget puts the context back.
void swap_target(QapData* ctx, Target* t) {
  Target mine;
  std::memcpy(mine.QorPath, ctx->QorPath, sizeof mine.QorPath);
  std::memcpy(mine.Hostname, ctx->Hostname, sizeof mine.Hostname);
  mine.SecureFtpRexec = ctx->SecureFtpRexec;
  std::memcpy(mine.User, ctx->User, sizeof mine.User);
  std::memcpy(mine.Passwd, ctx->Passwd, sizeof mine.Passwd);
  std::memcpy(ctx->QorPath, t->QorPath, sizeof mine.QorPath);
  std::memcpy(ctx->Hostname, t->Hostname, sizeof mine.Hostname);
  ctx->SecureFtpRexec = t->SecureFtpRexec;
  std::memcpy(ctx->User, t->User, sizeof mine.User);
  std::memcpy(ctx->Passwd, t->Passwd, sizeof mine.Passwd);
  *t = mine;
  // The exchange left a copy of the context's password on the stack.
  SecureZeroMemory(mine.Passwd, sizeof mine.Passwd);
}
// The ASMLogin block's target in the context while it lives.
class AsmTarget {
 public:
  // From here until the destructor runs, functions that take host, path and login from the context
  // work on the ASMLogin target. The context must outlive this object.
  explicit AsmTarget(QapData* ctx) : ctx_(ctx) {
    std::memcpy(t_.QorPath, ctx->ASMLogin.QorPath, sizeof t_.QorPath);
    std::memcpy(t_.Hostname, ctx->ASMLogin.Hostname, sizeof t_.Hostname);
    t_.SecureFtpRexec = ctx->ASMLogin.SecureFtpRexec;
    std::memcpy(t_.User, ctx->ASMLogin.User, sizeof t_.User);
    std::memcpy(t_.Passwd, ctx->ASMLogin.Passwd, sizeof t_.Passwd);
    swap_target(ctx_, &t_);
  }
  // Runs on whichever return leaves the scope. Changes made meanwhile to the swapped fields of the
  // context are dropped with t_, whose password is wiped because it now holds the ASMLogin one.
  ~AsmTarget() {
    swap_target(ctx_, &t_);
    SecureZeroMemory(t_.Passwd, sizeof t_.Passwd);
  }
  // The end of a copy would give the context its own target back while the first object is still
  // in use.
  AsmTarget(const AsmTarget&) = delete;
  AsmTarget& operator=(const AsmTarget&) = delete;

 private:
  QapData* ctx_;
  Target t_;
};

// option is appended to the command unquoted, so it must be a fixed word such as the "-start" and
// "-stop" of the callers.
int start_stop_asm(QapData* ctx, const char* option) {
  const std::string host = text_of(ctx->ASMLogin.Hostname);
  const std::string qor = text_of(ctx->ASMLogin.QorPath);
  if (QapIsLocalHost(host.c_str(), ctx) == 1) {
    trace(ctx, QAP_DBG_ENTRY, "QapStartStopLocalService");
    // A path never holds a quote: one would end the program's name.
    if (qor.find('"') != std::string::npos)
      return fail(ctx, -104, ("QorPath holds a quote: " + qor).c_str());
    // The quotes keep a path with blanks in one piece: the path D:\My Qor gives "D:\My
    // Qor\bin\Appmgr.exe" -start.
    const std::string command = "\"" + qor + "\\bin\\Appmgr.exe\" " + option;
    unsigned long code = 0;
    return QapCreateProcess(command.c_str(), 0, 1, "", &code, ctx) == 0 ? 0 : -1;
  }
  trace(ctx, QAP_DBG_ENTRY, "start QapStartStopRemoteService");
  // Backslashes are turned into slashes before the quoting, so D:\qor becomes D:/qor/bin/Appmgr
  // for the remote shell.
  std::string program = qor + "/bin/Appmgr";
  for (char& c : program)
    if (c == '\\') c = '/';
  const std::string command = cmd::shell_quote(program) + " " + option;
  std::string out, err;
  std::string password = text_of(ctx->ASMLogin.Passwd);
  const int rc = remote::run(host.c_str(), ctx->ASMLogin.SecureFtpRexec,
                             text_of(ctx->ASMLogin.User).c_str(), password.c_str(), command, &out,
                             &err, 30, true, ctx);
  // Wiped before the result is looked at, so success and failure both pass here.
  SecureZeroMemory(password.data(), password.size());
  trace(ctx, QAP_DBG_ENTRY, "end QapStartStopRemoteService");
  return rc == 0 ? 0 : -1;
}

}  // namespace

// ---- services of the environment

QAP_API int QapEnableSystemServices(QapData* ctx, int flag) {
  if (!ctx) return -1;
  trace(ctx, "Start QapEnableSystemServices");
  int rc = register_service(kLogic, flag, ctx);
  // This step also runs when the service existed before, because register_service returns 0 then.
  // The 2 is the same value that selects the 64-bit view elsewhere.
  if (rc == 0 && ctx->InstallableUnitIs64Bit && ChangeTolmERPServiceBinPath(kLogic, nullptr, 2) != 0)
    rc = fail(ctx, -1700, last_text().c_str());
  trace(ctx, "End QapEnableSystemServices");
  return rc;
}

// The service is unregistered only after it has stopped; a failed stop leaves it registered and
// returns that error.
QAP_API int QapDisableSystemServices(QapData* ctx) {
  if (!ctx) return -1;
  const std::string env = environment(ctx);
  int rc = QapStopTolmERPService(kLogic, env.c_str(), ctx);
  // A service left registered is a failure too, not only one left running.
  if (rc == 0) rc = unregister_service(kLogic, ctx);
  return rc;
}

// Only the shared memory service is registered here. QapRemoveTolmERPServices also handles the job
// daemon, which passes without error when absent, since state 5 counts as stopped and as
// unregistered.
QAP_API int QapInstallTolmERPServices(QapData* ctx, int flag) {
  if (!ctx) return -1;
  return register_service(kSharedMemory, flag, ctx);
}

QAP_API int QapRemoveTolmERPServices(QapData* ctx) {
  if (!ctx) return -1;
  const std::string env = environment(ctx);
  char root[260];
  const int found = QapGetTolmERPEnvPathname(env.c_str(), root, ctx);
  // 2 means that the environment is not registered, which is taken as already removed.
  if (found == 2) return 0;
  if (found != 0) return -1;
  int first = 0;
  // Keeps the first failure and lets the later steps run all the same: if the second and the
  // fourth step fail, the caller gets the result of the second.
  auto step = [&first](int rc) {
    if (rc != 0 && first == 0) first = rc;
  };
  // Each service is stopped before it is unregistered, and the environment's own entry comes last.
  step(QapStopTolmERPService(kJobDaemon, env.c_str(), ctx));
  step(unregister_service(kJobDaemon, ctx));
  step(QapStopTolmERPService(kSharedMemory, env.c_str(), ctx));
  step(unregister_service(kSharedMemory, ctx));
  step(unregister_environment(ctx));
  return first;
}

QAP_API int QapRegisterTolmERPEnvironment(int, int view64, QapData* ctx) {
  if (!ctx) return -1;
  const std::string env = environment(ctx);
  char root[260];
  // An older entry under this name is removed first, so that its root, type and user do not
  // survive. If it cannot be removed, nothing new is registered.
  if (QapGetTolmERPEnvPathname(env.c_str(), root, ctx) == 0) {
    trace(ctx, "Cleanup environment");
    if (unregister_environment(ctx) != 0) return -1;
  }
  if (RegisterTolmERPEnv(env.c_str(), text_of(ctx->QorPath).c_str(),
                         QapSetupType2InstallType(ctx->SetupType), text_of(ctx->User).c_str(),
                         view64 ? 2 : 4) != 0)
    return fail(ctx, -1700, last_text().c_str(), env.c_str());
  return 0;
}

// A result of 0 does not prove that the service runs: it is also returned for an unregistered
// service, an unregistered environment and a missing user file. QapIsTolmERPServiceRunning gives
// the actual state.
QAP_API int QapStartTolmERPService(int id, const char* env, QapData* ctx) {
  if (!ctx) return -1;
  bool needs = false;
  if (!known(id, &needs)) return fail(ctx, -1700, last_text().c_str());
  trace(ctx, about("QapStartTolmERPService", id, needs, env));
  const int status = status_of(id, env, ctx);
  if (status == 5 || status == 3) return 0;
  const std::string display = display_name(id, env, ctx);
  // On a cluster the environment is brought online as a whole, and this replaces the direct start
  // of the single service.
  if (IsQorInstalledOnCluster(env, ctx->InstallableUnitIs64Bit ? 1 : 0, nullptr)) {
    const int rc = TakeQorOnLine(env);
    if (rc == 0) return 0;
    return fail(ctx, -1702, display.c_str(), cluster_text(rc).c_str());
  }
  if (needs) {
    char root[260] = "";
    if (QapGetTolmERPEnvPathname(env, root, ctx) != 0) {
      QapLogfileWrite(QAP_INFO, 0, ctx,
                      ("service " + display + " not started: the environment's root is not "
                       "registered").c_str(),
                      kNone);
      return 0;
    }
    const std::string qor = text_of(ctx->QorPath), user = text_of(ctx->User);
    // The user file is asked for only when the registered root is exactly this context's QorPath;
    // with another root the start goes ahead. For user abc either uabc or rabc is enough.
    if (qor == root) {
      const std::string dir = qor + "\\lib\\user\\";
      if (!QapIsFile((dir + "u" + user).c_str()) && !QapIsFile((dir + "r" + user).c_str())) {
        trace(ctx, "no user file for " + user + ": " + display + " not started");
        return 0;
      }
    }
  }
  if (StartTolmERPService(id, env_arg(needs, env)) != 0)
    return fail(ctx, -1702, display.c_str(), last_text().c_str());
  return 0;
}

// Success means state 1 or 5, so an absent service counts as stopped. The call blocks through the
// waits of pause(), which serves window messages meanwhile.
QAP_API int QapStopTolmERPService(int id, const char* env, QapData* ctx) {
  if (!ctx) return -1;
  bool needs = false;
  if (!known(id, &needs)) return fail(ctx, -1700, last_text().c_str());
  trace(ctx, about("QapStopTolmERPService", id, needs, env));
  const std::string display = display_name(id, env, ctx);
  int status = status_of(id, env, ctx);
  // State 4 is given up to 20 waits to change before the first stop request. If it lasts longer,
  // the loop below sends the request anyway.
  for (int i = 0; status == 4 && i < 20; ++i) {
    pause();
    status = status_of(id, env, ctx);
  }
  const bool cluster = IsQorInstalledOnCluster(env, ctx->InstallableUnitIs64Bit ? 1 : 0, nullptr) != 0;
  // A service already in state 1 or 5 gets no request at all. Otherwise there are up to 40 rounds
  // of request, wait and new state.
  for (int attempt = 0; attempt < 40 && status != 1 && status != 5; ++attempt) {
    if (cluster) {
      // The cluster is told first, because it may restart a service that is stopped behind its
      // back.
      const int rc = TakeQorOffLine(env);
      if (rc != 0) return fail(ctx, -1703, display.c_str(), cluster_text(rc).c_str());
    }
    // The logic service gets a second stop request from the second attempt on.
    if (attempt > 0 && id == kLogic) StopTolmERPService(kLogic, nullptr);
    if (StopTolmERPService(id, env_arg(needs, env)) != 0)
      return fail(ctx, -1703, display.c_str(), last_text().c_str());
    pause();
    status = status_of(id, env, ctx);
  }
  // The loop also ends when its attempts run out, so the last state has to be tested again.
  if (status != 1 && status != 5)
    return fail(ctx, -1703, display.c_str(), "the service did not stop");
  return 0;
}

// Returns 1 for a service that is present and not stopped, 2 for one that is not registered, and 0
// for a stopped one or an unreadable state. A caller that tests for nonzero would take an absent
// service for a running one.
QAP_API int QapIsTolmERPServiceRunning(int id, const char* env, QapData* ctx) {
  if (!ctx) return 0;
  const int status = status_of(id, env, ctx);
  if (status == 2 || status == 3 || status == 4) return 1;
  return status == 5 ? 2 : 0;
}

// An unknown id gives 0 and leaves both buffers untouched; otherwise the library's result is
// passed on, and display_name takes 1 as success. The context is not used and may be null.
QAP_API int QapGetTolmERPServiceName(int id, const char* env, char* name, unsigned long size,
                                     char* display, unsigned long display_size, QapData*) {
  bool needs = false;
  if (!known(id, &needs)) return 0;
  return GetTolmERPServiceName(id, env_arg(needs, env), name, size, display, display_size);
}

// Lists the registered environments: call it with index 0, 1, 2 and so on until it returns
// something other than 0. The context serves only the traces and may be null.
QAP_API int QapGetTolmERPEnvironment(int index, char* name, char* root, int* install_type,
                                     QapData* ctx) {
  if (!name || !root || !install_type) return 2;
  if (GetRegisterTolmERPEnv(name, root, install_type, index) != 0) return 2;
  if (ctx) {
    trace(ctx, std::string("name = ") + name);
    trace(ctx, std::string("root = ") + root);
    trace(ctx, "install type = " + std::to_string(*install_type));
  }
  return 0;
}

// root must hold 260 bytes, like the buffers of the callers here. It is emptied first, so it is an
// empty string when the environment is not found and the result is 2.
QAP_API int QapGetTolmERPEnvPathname(const char* env, char* root, QapData* ctx) {
  if (!root) return 2;
  root[0] = '\0';
  if (env) {
    char name[260], found[260];
    int type = 0;
    // Bounded: the registry cannot hold more keys than this walk takes.
    for (int i = 0; i < 1000000 && GetRegisterTolmERPEnv(name, found, &type, i) == 0; ++i) {
      // Registry key names do not depend on case, so Prod finds an entry PROD.
      if (lstrcmpiA(name, env) == 0) {
        std::memcpy(root, found, std::strlen(found) + 1);
        return 0;
      }
    }
  }
  if (ctx) trace(ctx, "environment not found");
  return 2;
}

// ---- login service

QAP_API int QapTolmLoginSetParameters(int rexec, int login, int sspi, int port, QapData* ctx) {
  if (!ctx) return -1;
  // In this mode the parameters stay as they are, and the caller still gets success.
  if (ctx->Maintenance == 1) return 0;
  trace(ctx, "TolmLoginSetParameters");
  TolmLoginParameters p{};
  // The present values are read first because the whole structure is written back: fields not set
  // below keep what they had. The zero initialisation gives them a defined value if nothing could
  // be read.
  TolmLoginGetParametersEx("TolmLogicService", &p, svc::view_of(ctx));
  p.RexecEnabled = rexec;
  p.TolmLoginEnabled = login;
  p.SSPIEnabled = sspi;
  p.ListeningPort = port;
  if (TolmLoginSetParametersEx("TolmLogicService", &p, svc::view_of(ctx)) != 1)
    return fail(ctx, -1700, "login service parameters not written", "TolmLogicService");
  return 0;
}

// Each output may be null and is then skipped. The values start from zero, and a failed read is
// not reported to the caller.
QAP_API int QapTolmLoginGetParameters(int* rexec, int* login, int* sspi, int* port, QapData* ctx) {
  if (!ctx) return -1;
  TolmLoginParameters p{};
  TolmLoginGetParametersEx("TolmLogicService", &p, svc::view_of(ctx));
  if (rexec) *rexec = p.RexecEnabled;
  if (login) *login = p.TolmLoginEnabled;
  if (sspi) *sspi = p.SSPIEnabled;
  if (port) *port = p.ListeningPort;
  return 0;
}

// ---- registry trees

QAP_API int QapCopyQvPrintRegistry(QapData* ctx, int move, int option) {
  if (!ctx) return -1;
  // The false says that this is no environment's tree, so no shared memory address is deleted
  // after the copy.
  return copy_tree(ctx, "SOFTWARE\\Tolm\\QvPrint", false, move, option);
}

QAP_API int QapCopyQorRegistry(QapData* ctx, int move, int option) {
  if (!ctx) return -1;
  const std::string env = environment(ctx);
  // An empty name or a path would copy, and move, other environments' keys.
  if (!plain_key_name(env))
    return fail(ctx, -1700, "not an environment name", env.c_str(), false);
  // For environment PROD the tree is SOFTWARE\Tolm\PROD, and true has the copied StartAddress
  // deleted in the target view.
  return copy_tree(ctx, "SOFTWARE\\Tolm\\" + env, true, move, option);
}

// ---- global directories

QAP_API int QapGetGlobalTolmDirectory(char* buffer, int size, char* error_text, int error_size) {
  // The short form stands for kind 0 and the 32-bit view.
  return QapGetGlobalTolmDirectoryEx(0, buffer, size, error_text, error_size, 0);
}

QAP_API int QapGetGlobalTolmDirectoryEx(int kind, char* buffer, int size, char* error_text,
                                        int error_size, int view64) {
  if (!buffer || size <= 0) return -1;
  // The error text is optional for callers. This small buffer takes its place, so the library gets
  // a real address and size in either case.
  char spare[2];
  if (!error_text || error_size <= 0) {
    error_text = spare;
    error_size = sizeof spare;
  }
  return GetGlobalTolmDirectory(kind == 1 ? 1 : 0, buffer, static_cast<std::size_t>(size),
                                error_text, static_cast<std::size_t>(error_size),
                                view64 ? 2 : 4)
             ? 0
             : -1;
}

QAP_API int QapSetGlobalTolmDirectory(const char* path) {
  return QapSetGlobalTolmDirectoryEx(0, path, 0, 0, 0);
}

// The two unnamed numbers have no effect. Any kind other than 1 is treated as 0, and the library's
// nonzero success becomes 0 here.
QAP_API int QapSetGlobalTolmDirectoryEx(int kind, const char* path, int, int, int view64) {
  if (!path) return -1;
  return SetGlobalTolmDirectoryEx(kind == 1 ? 1 : 0, path, view64 ? 2 : 4) ? 0 : -1;
}

// ---- the Application Service Manager's program

QAP_API int QapAsmServerPresent(QapData* ctx) {
  if (!ctx) return 0;
  // This has to come before the reads below: from here QorPath and Hostname are those of the
  // ASMLogin block, and QapDirOrFilePresent looks on that host.
  AsmTarget target(ctx);
  const std::string qor = text_of(ctx->QorPath);
  const bool local = QapIsLocalHost(text_of(ctx->Hostname).c_str(), ctx) == 1;
  const std::string bin = qor + (local ? "\\bin" : "/bin");
  return QapDirOrFilePresent(bin.c_str(), "Appmgr.exe", ctx) == 1 ? 1 : 0;
}

// No AsmTarget is needed here, since start_stop_asm reads the ASMLogin block itself.
QAP_API int QapStartAsm(QapData* ctx) { return ctx ? start_stop_asm(ctx, "-start") : -1; }
QAP_API int QapStopAsm(QapData* ctx) { return ctx ? start_stop_asm(ctx, "-stop") : -1; }

// Returns the Windows service state and not a yes or no: 4 is running and 1 is stopped. 0 means
// that the service or its manager could not be opened, -1 that the query failed. These numbers
// differ from those of status_of, where 5 stands for an absent service.
QAP_API int QapIsServiceRunning(const char* service, const char* machine) {
  if (!service) return 0;
  // A null machine means the local one. Only the rights to connect and to query are requested, so
  // the call needs no administrator.
  SC_HANDLE manager = OpenSCManagerA(machine, nullptr, SC_MANAGER_CONNECT);
  if (!manager) return 0;
  SC_HANDLE s = OpenServiceA(manager, service, SERVICE_QUERY_STATUS);
  int state = 0;
  if (s) {
    SERVICE_STATUS status;
    state = QueryServiceStatus(s, &status) ? static_cast<int>(status.dwCurrentState) : -1;
    CloseServiceHandle(s);
  }
  CloseServiceHandle(manager);
  return state;
}
