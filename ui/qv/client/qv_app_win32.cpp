// The client's application object.
#include <winsock2.h>
// (winsock2.h before windows.h)
#include "qv_app.h"

#include <objbase.h>
#include <ole2.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "al_env.h"
#include "al_envpath.h"
#include "al_init.h"
#include "al_log.h"
#include "al_reg.h"
#include "al_stream.h"
#include "ds_error.h"
#include "ds_langtext.h"
#include "ds_ptimer.h"
#include "ds_trace.h"
#include "ds_vocab.h"
#include "ds_wire.h"
#include "fw_gdi.h"
#include "nw_ipc.h"
#include "dm_server.h"
#include "qv_automation_win32.h"
#include "qv_oleobjects_win32.h"
#include "qv_oleserver_win32.h"
#include "qv_olesite_win32.h"
#include "ts_navigator.h"
#include "qv_config.h"
#include "qv_datefield.h"
#include "qv_edit.h"
#include "qv_gridcontrols.h"
#include "qv_error.h"
#include "qv_grid_win32.h"
#include "qv_links.h"
#include "qv_login.h"
#include "qv_logo.h"
#include "qv_msgwin.h"
#include "qv_seams.h"
#include "qv_sockdata.h"
#include "qv_text.h"
#include "xcs.h"

namespace {

// Carries the client from process start through the connected session to its exit. initInstance
// prepares OLE and the logo window and calls Initialize, which fills the shared start-up settings
// from the environment or the configuration object and lets qvRunStartup drive the host methods up
// to ConnectToServer. From then on the stream pointers and the flags connected_, quitting_ and
// reconnectPending_ steer the idle step, Quit and Reconnect. A lost connection ends in Quit or in
// a reconnect deferred to the message loop, and exitInstance stops the automation threads before
// it closes sockets and OLE.
constexpr UINT kMsgReconnect = 0x8001;
// initInstance adds this atom and Quit finds and deletes it by the same string.
constexpr wchar_t kOptionMenuAtom[] = L"option menu atom";

// While null, messageBox shows a real box; a function set here answers in its place.
QvCWinApp::MessageBoxFn g_messageBox = nullptr;

bool appQuitting() {
  QvCWinApp* app = QvCWinApp::current();
  return app && app->quitting();
}
void appRaise() { QvRaiseMessageWindow(); }

// Registered with atexit. After an ordinary stop quitting_ is already set, so Quit returns at
// once; without an application object nothing happens.
void exitHandler() {
  if (QvCWinApp* app = QvCWinApp::current()) app->Quit(1);
}

void errorSink(int severity, const char* message, const char* report) {
  QvErrorCallback(severity, message, report);
}

// The command line without the program's name.
std::string commandTail() {
  const wchar_t* p = GetCommandLineW();
  // A quoted program path may contain blanks, so it ends at the closing quote and not at the first
  // blank: "C:\a b\qv.exe" /debug leaves " /debug", with the blank still in front.
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    // Without a closing quote the scan stops at the terminator, which must not be stepped over.
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  return fw::narrow(p);
}

}  // namespace

QvCWinApp::QvCWinApp() = default;
QvCWinApp::~QvCWinApp() = default;

// The cast yields null when there is no current application or it is of another class, hence the
// checks at the callers.
QvCWinApp* QvCWinApp::current() { return dynamic_cast<QvCWinApp*>(fw::currentApp()); }

void QvCWinApp::setMessageBox(MessageBoxFn fn) { g_messageBox = fn; }

int QvCWinApp::messageBox(int id, unsigned flags, const char* argument) {
  std::string text = qvText(id);
  if (argument) {
    // Just the first %1 is replaced, and a text without one stays as it is; callers may therefore
    // pass the file name with texts that do not mention it.
    const std::size_t at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, argument);
  }
  // Id 0 stands for a text that is not in the string table: the argument is then the whole
  // message.
  if (id == 0 && argument) text = argument;
  if (g_messageBox) return g_messageBox(text, flags);
  return MessageBoxW(nullptr, fw::widen(text).c_str(), L"QV", flags);
}

// The texts about the configuration file name it.
bool QvCWinApp::ask(int id) {
  return messageBox(id, MB_YESNO | MB_ICONQUESTION, configFile_.c_str()) == IDYES;
}
void QvCWinApp::warn(int id) { messageBox(id, MB_OK | MB_ICONWARNING, configFile_.c_str()); }
void QvCWinApp::error(int id) { messageBox(id, MB_OK | MB_ICONERROR, configFile_.c_str()); }

// ---- Start-up ---------------------------------------------------------------------------------

void QvRegisterWindowClasses() {
  WNDCLASSW wc{};
  // A class that is already registered ends the call here, so repeated calls do not reach the
  // throw below.
  if (GetClassInfoW(GetModuleHandleW(nullptr), L"X_WND_ANIMATE", &wc)) return;
  wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"X_WND_ANIMATE";
  if (!RegisterClassW(&wc)) throw fw::ResourceError();
}

bool QvCWinApp::initInstance() {
  // OleInitialize answers S_FALSE when OLE is already initialised on this thread; FAILED lets that
  // pass as a success.
  if (FAILED(OleInitialize(nullptr))) {
    error(kQvStrOleInit);
    return false;
  }
  al_set_embedded_mode();
  QvRegisterWindowClasses();
  // The grid's shortcut files name the connection's host, environment and
  // shell, and go to the user's desktop.
  qvGridExportHooks().connection = [this] {
    using D = CQvConfigurationDriver;
    // wchar_t and char16_t both have 16 bits on Windows, so copying unit by unit loses nothing.
    auto u16 = [](const std::wstring& w) { return std::u16string(w.begin(), w.end()); };
    QvShortcutConnection c;
    c.host = u16(hostName_);
    c.environment = u16(config_.GetText(D::kServerQOR));
    c.shell = u16(config_.GetText(D::kQorshell));
    return c;
  };
  qvGridExportHooks().desktopDirectory = [] { return QvGetDesktopDirectory(); };
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  QvCStartupLogo* logo = QvCreateStartupLogo();
  if (!logo) {
    error(kQvStrNoLogo);
    return false;
  }
  // Must come before Initialize, which passes the main window's handle on to the automation side.
  setMainWindow(logo);
  const bool ok = Initialize(commandTail());
  if (!ok) {
    logo->destroyWindow();
    setMainWindow(nullptr);
  }
  GlobalAddAtomW(kOptionMenuAtom);
  return ok;
}

// Copies the shared settings into the embedded values. It has to run again after each change to
// those settings, as the login dialog, the configuration and the server's start-up data do, or the
// embedded values go stale.
void QvCWinApp::publishEmbeddedSettings() {
  QvStartupSettings& s = qvStartupSettings();
  qvPublishRemoteStart(s);
  al_set_embedded_value("DS_AS", s.appServer);
  al_set_embedded_value("QOR_USER", s.serverUser);
  al_set_embedded_value("LOCALE", s.locale);
  al_set_embedded_value("RightToLeft", s.rightToLeft);
}

bool QvCWinApp::Initialize(const std::string& command) {
  QvSocketsStartup();  // a failed start shows later as a failed connect
  log_set_progname("QV", 1, 2, 0);
  qvInstallMessageWindowHooks();
  qvInstallStreamHooks();
  qvSetSocketAppHooks({appQuitting, appRaise, qvSocketTracing, QvWriteTrace});
  // Initialize may run more than once in a process; the exit and emergency handlers are registered
  // the first time only.
  static bool handlers = false;
  if (!handlers) {
    std::atexit(exitHandler);
    al_add_emergency(QvEmergencyCallback);
    handlers = true;
  }
  std::string cmd = command;
  if (qvTakeSwitch(cmd, "/debug")) {
    DsSetEventTrace(1);
    DsSetRequestTrace(1);
    QvOpenTraceFile();
    qvAutomation().traceOn = true;
  }
  // Per-user registration, then the configuration object, which exists in
  // every mode: the shell is told its class name.
  const char* programRoot = get_qor_root(0);
  registration_.Run(programRoot ? programRoot : "");
  // Released on every way out of the start-up, while OLE still runs.
  struct Release {
    CQvConfigurationDriver& c;
    ~Release() { c.release(); }
  } release{config_};
  HRESULT made = S_OK;
  // Needed even in the mode without a configuration file, so a failure here ends the start before
  // the command line is looked at.
  if (!config_.create(L"Tolm.Configuration", &made)) {
    error(kQvStrNoConfigObject);
    return false;
  }
  if (registration_.IsPerUser()) {
    try {
      config_.SetEditConfig(registration_.GetEditPolicy() ? 1 : 0);
      config_.SetPasswordPolicy(registration_.GetPasswordPolicy() ? 1 : 0);
    } catch (const fw::OleError&) {
      // An older object without the policies: its own defaults hold.
    }
  }
  QvCommandLine line;
  const int state = qvParseArguments(cmd, &line);
  noqvc_ = line.noqvc;
  QvStartupSettings& s = qvStartupSettings();
  // The vertical resolution of the screen, or 96 when no screen device context can be had.
  const int ppi = [] {
    fw::ClientDc screen(nullptr);
    return screen ? GetDeviceCaps(screen.handle(), LOGPIXELSY) : 96;
  }();
  ppi_ = ppi;
  // Kept because ApplyConfiguration applies the command line again whenever the configuration
  // object is read anew.
  commandRest_ = cmd;
  std::string problem;
  // Two sources of settings: here the command line and the environment alone, in the other branch
  // a configuration file loaded into the object. Both end with the settings in s.
  if (noqvc_) {
    const char* qor = std::getenv("QOR");
    if (!qor || !*qor) {
      messageBox(0, MB_OK | MB_ICONERROR,
                 "Required environment variable 'QOR' was not set or empty");
      return false;
    }
    set_qor_root(qor);
    char env[512];
    // The environment name is set only if the registry search finds one for this root.
    if (reg_find_env_for_root(env, qor, al_reg_view())) al_set_env_name(env);
    if (!qvApplyDefaultConfiguration(
            &s, line, state, cmd, ppi, [](const char* n) -> const char* { return std::getenv(n); },
            &problem)) {
      messageBox(0, MB_OK | MB_ICONERROR, problem.c_str());
      return false;
    }
  } else {
    const char* envName = al_get_env_name();
    const std::string env = envName ? envName : "";
    const char* root = get_qor_root(0);
    const char* qorU = al_getenv("QOR_U");
    // Remembered even if another file is chosen, since ApplyConfiguration compares the two names
    // to tell whether the default file is in use.
    defaultFile_ = qvGetDefaultConfigurationFile(env, root ? root : "");
    std::string file = qvResolveConfigurationFile(line.configFile, qvGetConfigurationStoragePath(env),
                                                  qorU ? qorU : "");
    if (file.empty()) file = defaultFile_;
    configFile_ = file;
    // The part after the last backslash. Without a backslash find_last_of gives npos, and npos + 1
    // wraps to 0, so the whole name is kept.
    configurationName_ = fw::widen(file.substr(file.find_last_of('\\') + 1));
    bool loaded = false;
    try {
      loaded = config_.Load(fw::widen(file));
    } catch (const fw::OleError&) {
      // An exception and a plain false from Load end in the same message below.
      loaded = false;
    }
    if (!loaded) {
      messageBox(kQvStrLoadFailed, MB_OK | MB_ICONERROR, file.c_str());
      return false;
    }
    // The command line's user goes into the object, which may refuse it
    // (quietly, as a put that changes nothing): what it holds afterwards
    // is checked, so the session never logs in as another user than asked.
    using D = CQvConfigurationDriver;
    std::string wantUser, wantDomain;
    bool putUser = false;
    // In the configure state a giveaway name takes precedence over the ordinary user and brings
    // its own fixed domain.
    if (state == kQvStateConfigure && !line.giveaway.empty()) {
      wantUser = line.giveaway;
      wantDomain = kQvGiveawayDomain;
      putUser = true;
    } else if (!line.user.empty()) {
      // DOM\ann gives the domain DOM and the user ann; plain ann leaves wantDomain empty, and the
      // domain in the configuration is then neither changed nor compared.
      const std::size_t slash = line.user.find('\\');
      wantUser = slash == std::string::npos ? line.user : line.user.substr(slash + 1);
      if (slash != std::string::npos) wantDomain = line.user.substr(0, slash);
      putUser = true;
    }
    if (putUser) {
      bool taken = false;
      try {
        config_.SetText(D::kUsername, fw::widen(wantUser));
        if (!wantDomain.empty()) config_.SetText(D::kDomain, fw::widen(wantDomain));
        taken = config_.GetText(D::kUsername) == fw::widen(wantUser) &&
                (wantDomain.empty() || config_.GetText(D::kDomain) == fw::widen(wantDomain));
      } catch (const fw::OleError&) {
        taken = false;
      }
      if (!taken) {
        messageBox(0, MB_OK | MB_ICONERROR,
                   "The user name of the command line cannot be used with this configuration");
        return false;
      }
    }
    // Runs after the user was put into the object, so the values read back from it already include
    // the command line's user.
    if (!ApplyConfiguration(&problem)) {
      messageBox(0, MB_OK | MB_ICONERROR, problem.c_str());
      return false;
    }
  }
  publishEmbeddedSettings();
  // temporaryClass_ stays set only if the registration succeeded; it tells Quit, or the failure
  // path below, that there is a class to remove.
  if (qvTakeSwitch(s.command, sizeof s.command, "/reg")) {
    temporaryClass_ = true;
    if (!qvRegisterTemporaryClass(&s, s.configFile)) temporaryClass_ = false;
  }
  // The automation side: the session's class, and Tolm.Application when
  // the program was started for automation, served by the factory thread.
  QvAutomationApp& automation = qvAutomation();
  automation.setSessionClass(fw::widen(s.className), fw::widen(s.classId));
  automation.setAutomationMode(qvCommandAsksAutomation(s.command));
  automation.setMainWindow(mainWindow() ? mainWindow()->handle() : nullptr);
  automation.start();
  qvInstallOleNativeLayer(&automation);
  qvInstallOleServerNative();
  qvInstallOleSiteNative();
  // Static because its address is handed to the display manager and must outlive this call.
  // prog_id is refreshed at each run.
  static DmServerServices services{};
  services.prog_id = s.className;
  DmSetServerServices(&services);
  // Drives this object through its QvStartupHost methods, so the login dialog, the logo and
  // ConnectToServer run inside this call.
  const bool connected = qvRunStartup(state, &s, *this);
  // A start that failed never reaches Quit: its temporary class goes here.
  if (!connected && temporaryClass_) {
    qvUnregisterTemporaryClass(s);
    temporaryClass_ = false;
  }
  return connected;
}

// Reads the whole object first and touches the settings only afterwards: if reading throws, they
// keep their earlier values and the problem text carries the error code in hexadecimal.
bool QvCWinApp::ApplyConfiguration(std::string* problem) {
  QvStartupSettings& s = qvStartupSettings();
  QvConfigurationValues values;
  try {
    values = qvReadConfiguration(config_);
  } catch (const fw::OleError& e) {
    char text[96];
    std::snprintf(text, sizeof text, "The configuration object could not be read (0x%08lX)",
                  static_cast<unsigned long>(e.code()));
    *problem = text;
    return false;
  }
  // File names on Windows ignore case, so the comparison does too.
  const bool isDefault = _stricmp(defaultFile_.c_str(), configFile_.c_str()) == 0;
  const bool ok = qvApplyConfiguration(
      &s, configFile_, values, commandRest_, isDefault, ppi_, false,
      [](const char* n) -> const char* { return std::getenv(n); }, problem);
  // Overwrites this copy of the password whether or not the values were accepted. SecureZeroMemory
  // is used since a compiler may drop a plain memset on memory that is not read again.
  SecureZeroMemory(values.password.data(), values.password.size());
  return ok;
}

// ---- The state machine's host --------------------------------------------------------------

int QvCWinApp::runLoginDialog() {
  const int r = QvRunLoginDialog(&qvStartupSettings());
  publishEmbeddedSettings();
  return r;
}

bool QvCWinApp::showProperties() {
  // Without a configuration object the request goes to the seam function instead.
  if (!config_) return QvSeamShowProperties();
  try {
    return config_.ShowProperties();
  } catch (const fw::OleError&) {
    return false;
  }
}

// A configuration that cannot be applied is reported, yet the settings are still published as they
// stand. In the mode without a file this step only publishes.
void QvCWinApp::applyConfiguration() {
  std::string problem;
  if (config_ && !noqvc_ && !ApplyConfiguration(&problem))
    messageBox(0, MB_OK | MB_ICONERROR, problem.c_str());
  publishEmbeddedSettings();
}

bool QvCWinApp::saveConfiguration() {
  if (!config_) return false;
  try {
    return config_.Save(fw::widen(configFile_));
  } catch (const fw::OleError&) {
    return false;
  }
}

bool QvCWinApp::toolkitStart() { return QvSeamToolkitStart(); }

std::string QvCWinApp::windowsUserName() {
  wchar_t name[322];
  DWORD size = 322;
  if (!GetUserNameW(name, &size)) return "";
  return fw::narrow(name);
}

void QvCWinApp::showLogo() {
  if (QvCStartupLogo* logo = QvCStartupLogo::instance()) logo->ShowCentered();
}

void QvCWinApp::hideLogo() {
  if (QvCStartupLogo* logo = QvCStartupLogo::instance()) logo->Hide();
}

int QvCWinApp::lastFailureKind() { return ipc_get_message_class(); }

void QvCWinApp::cleanupSockets() { QvSocketsCleanup(); }
bool QvCWinApp::hasMessageWindow() { return QvHasMessageWindow() != 0; }
void QvCWinApp::raiseMessageWindow() { QvRaiseMessageWindow(); }
void QvCWinApp::modalMessageLoop() { QvModalMessageLoop(); }

// Called for the start and for each pass of Reconnect, as arguments_ is emptied after use. The
// flags move one way: serverWindow_ is only cleared, embedded_ and automation_ are only set, so a
// later call cannot take back what an earlier one found.
void QvCWinApp::BuildServerArguments() {
  QvStartupSettings& s = qvStartupSettings();
  qvBuildServerArguments(s.command, sizeof s.command, s.serverShell, &arguments_);
  if (!arguments_.serverWindow) serverWindow_ = false;
  if (arguments_.embedded) embedded_ = true;
  if (arguments_.automation) automation_ = true;
  // The host and user the session's navigator widgets give their control.
  const fw::String host = fw::widen(s.hostName), user = fw::widen(s.userName);
  tsSetNavigatorSession(std::u16string(host.begin(), host.end()),
                        std::u16string(user.begin(), user.end()));
}

bool QvCWinApp::ConnectToServer() {
  // The client's sink shows every report: the protocol's own hook to the
  // reporter would show each one a second time.
  DsSetErrorHook(nullptr);
  DsSetErrorSink(nullptr);
  // Nothing has been opened yet at this point, so a failed table check can return without undoing
  // anything.
  if (!DsCheckMessageTypeTable() || !DsCheckAttributeTypeTable() || !DsCheckObjectTypeTable() ||
      !DsCheckEventMaskTable())
    return false;
  DsOpenMessageCatalog('g');
  DsInitTimers();
  if (!QvSeamDmInit()) return false;
  // The client's sinks, as the display manager's start-up installs them.
  DsSetErrorSink(errorSink);
  DsSetOutputSink(QvOutputCallback);
  log_set_mask(LOG_KW_LOG | LOG_KW_STDERR);
  // Added before the connect, which is why the failure path has to remove it again.
  inputId_ = QvSeamAddServerInput();
  STREAM* in = nullptr;
  STREAM* out = nullptr;
  // Success needs both streams; a connect that reports success with one of them null is treated as
  // a failure.
  if (QvSeamConnectToQorshell(arguments_.argc, arguments_.argv.data(), &in, &out) && in && out) {
    serverIn_ = in;
    serverOut_ = out;
    DsSetServerStreams(in, out);
    // The client's acknowledgement: "O.K." with its NUL.
    swrite("O.K.", 5, out);
    // Sends the acknowledgement now instead of leaving it in the stream's buffer.
    sflush(out);
    if (QvCStartupLogo* logo = QvCStartupLogo::instance()) logo->AddTrayIcon();
    return true;
  }
  // Undoes the input and the display manager in reverse order, so that a further attempt by the
  // start-up or by Reconnect can begin anew.
  QvSeamRemoveServerInput(inputId_);
  inputId_ = 0;
  QvSeamDmClose();
  return false;
}

bool QvCWinApp::OnServerStartupInfo(const char* data, std::size_t length) {
  const QvStartupInfo info = qvReadStartupInfo(data, length);
  // The host name is taken even from a shell that is refused just below.
  if (info.hasHost) {
    hostName_ = fw::widen(info.host);
    qvSetLinkHostName(std::u16string(hostName_.begin(), hostName_.end()));  // record links
  }
  if (!info.accepted) {
    messageBox(0, MB_OK, info.refusal.c_str());
    return false;
  }
  toolsVersion_ = info.toolsVersion;
  XcsSetMode(info.xcsMode);
  QvStartupSettings& s = qvStartupSettings();
  // The server's character set replaces the locale first; publishing and setting the locale below
  // then use the new value.
  if (info.hasCharset) qvCopySetting(s.locale, info.charset.c_str());
  if (info.hasZeroWidth) zeroWidth_ = info.zeroWidth;
  publishEmbeddedSettings();
  // A locale that cannot be set is reported but does not end the session.
  if (!QvSeamSetLocale(s.locale)) messageBox(0, MB_OK, "Setting the locale failed");
  // Must precede the next two calls, which pass rightToLeft_ on to the text fields and the grid.
  SetReadingOrder(info.lang.c_str());
  // A negative width counts as 0, since the cast would turn it into a very large unsigned number.
  qvSetTextFieldFlags(rightToLeft_, zeroWidth_ > 0 ? static_cast<std::uint32_t>(zeroWidth_) : 0u);
  qvSetGridRightToLeft(rightToLeft_);
  serverDate_ = info.serverDate;
  qvSetServerDate(serverDate_);
  return true;
}

void QvCWinApp::SetReadingOrder(const char* lang) {
  rightToLeft_ = qvReadingOrderRightToLeft(lang, qvStartupSettings().rightToLeft);
}

// ---- Running and stopping ---------------------------------------------------------------------

bool QvCWinApp::onIdle(long count) {
  // Catches a reconnect whose wake-up message was lost; normally there is none pending and the
  // call returns at once.
  ReconnectWhenDue();
  QvSeamRunThreadJobs();
  QvSeamRunWorkProc();
  return fw::Application::onIdle(count);
}

bool QvCWinApp::pumpMessage() {
  if (qvSocketTracing()) {
    // Taken before the base call, which may block waiting for a message, so the trace shows when
    // the wait began.
    GetLocalTime(&pumpTime_);
    pumpTick_ = GetTickCount64();
  }
  return fw::Application::pumpMessage();
}

bool QvCWinApp::preTranslateMessage(MSG& msg) {
  // A thread message has no window. The test on hwnd keeps a window's own message with the same
  // number from being swallowed here.
  if (!msg.hwnd && msg.message == kMsgReconnect) {
    ReconnectWhenDue();
    return true;
  }
  if (qvSocketTracing() && msg.message == kQvSocketMessage) {
    const DsLocalTime then{pumpTime_.wYear,        pumpTime_.wMonth,  pumpTime_.wDay,
                           pumpTime_.wHour,        pumpTime_.wMinute, pumpTime_.wSecond,
                           pumpTime_.wMilliseconds};
    char waited[64];
    DsFormatTimeStamp(waited, &then, pumpTick_);
    // Milliseconds since the system started, split into days, hours, minutes, seconds and the
    // rest: 90061001 prints as U+1d+01:01:01.001.
    const DWORD t = msg.time;
    char line[256];
    std::snprintf(line, sizeof line,
                  "<<%s, %s>> ::GetMessage msg:0x%04X hwnd:0x%08X (U+%dd+%02d:%02d:%02d.%03d)\n",
                  waited, DsTimeStamp(), msg.message,
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(msg.hwnd)),
                  static_cast<int>(t / 86400000), static_cast<int>(t / 3600000 % 24),
                  static_cast<int>(t / 60000 % 60), static_cast<int>(t / 1000 % 60),
                  static_cast<int>(t % 1000));
    QvOutputCallback(line);
  }
  return fw::Application::preTranslateMessage(msg);
}

std::wstring QvGetDesktopDirectory() {
  wchar_t path[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path)))
    return L"";
  return path;
}

bool QvRunWorkProc() { return QvSeamRunWorkProc(); }

fw::Window* QvCWinApp::getMainWindow() {
  // While the login dialog is open, callers are told that there is no main window.
  if (loginDialogOpen_) return nullptr;
  return fw::Application::getMainWindow();
}

void QvCWinApp::Quit(int code) {
  // Later calls, such as the one from the exit handler, stop here, so the streams are closed and
  // the quit message is posted once.
  if (quitting_) return;
  if (connected_) {
    // The transport goes before the streams it serves: the shell's
    // CloseServer arrives through its input callback, which returns into
    // the transport's read handler.
    SocketData::deleteCurrent();
    if (serverIn_) sclose(serverIn_);
    if (serverOut_) sclose(serverOut_);
    serverIn_ = serverOut_ = nullptr;
    DsSetServerStreams(nullptr, nullptr);
  }
  // The search gives 0 when the atom was never added, for instance when Quit runs before
  // initInstance has finished.
  if (ATOM atom = GlobalFindAtomW(kOptionMenuAtom)) GlobalDeleteAtom(atom);
  QvSeamDmClose();
  quitting_ = true;
  QvSeamRemoveServerInput(inputId_);
  inputId_ = 0;
  if (temporaryClass_) qvUnregisterTemporaryClass(qvStartupSettings());
  PostQuitMessage(code);
}

int QvCWinApp::OnConnectionLost() {
  QvCWinApp* app = current();
  // The message boxes below run their own message loop, so a second notice can arrive meanwhile;
  // lostRunning_ turns it away. Without a connection there is nothing to report.
  if (!app || app->lostRunning_ || !app->connected_) return 0;
  app->lostRunning_ = true;
  // The transport has deleted itself; its streams go with the connection.
  if (app->automation_) {
    // A session started for automation is not asked whether to reconnect: it reports the loss and
    // ends.
    app->error(kQvStrConnectionLost);
    app->Quit(0);
  } else if (app->messageBox(kQvStrReconnect, MB_YESNO | MB_ICONERROR) == IDYES) {
    // The box may have come up inside a request's handler (its own modal
    // box): the reconnect waits for the top of the loop. The message only
    // wakes the loop; the idle step catches a wake-up a modal loop dropped.
    app->connected_ = false;
    app->reconnectPending_ = true;
    PostThreadMessageW(GetCurrentThreadId(), kMsgReconnect, 0, 0);
  } else {
    app->Quit(0);
  }
  app->lostRunning_ = false;
  return 0;
}

bool QvCWinApp::ReconnectWhenDue() {
  // A request still in progress leaves reconnectPending_ set, so the next idle step tries again.
  if (!reconnectPending_ || quitting_ || QvSeamRequestInProgress()) return false;
  // Cleared before the reconnect starts, so a call that arrives while Reconnect shows a box does
  // not start a second one.
  reconnectPending_ = false;
  Reconnect();
  return true;
}

// Repeats the full teardown and connect until it succeeds or the user declines. It clears the old
// transport, display manager state, input and streams first, since ConnectToServer sets up new
// ones.
void QvCWinApp::Reconnect() {
  for (;;) {
    // A broken connection (an error rather than a close) leaves its
    // transport in place; the new one must be the current one.
    SocketData::deleteCurrent();
    QvSeamDmReset();
    QvSeamRemoveServerInput(inputId_);
    inputId_ = 0;
    if (serverIn_) sclose(serverIn_);
    if (serverOut_) sclose(serverOut_);
    // Set to null so that another pass after a failed connect does not close the same streams
    // twice.
    serverIn_ = serverOut_ = nullptr;
    // A failure is shown, but the connect is still tried.
    if (!QvSeamToolkitStart()) error(kQvStrInitFailed);
    BuildServerArguments();
    showLogo();
    const bool ok = ConnectToServer();
    // The arguments are needed for the connect alone; the next pass builds them again.
    freeServerArguments();
    if (ok) {
      connected_ = true;
      return;
    }
    hideLogo();
    // Declining ends the program: nothing is left to wait for.
    if (messageBox(kQvStrReconnect, MB_YESNO | MB_ICONERROR) != IDYES) {
      Quit(0);
      return;
    }
  }
}

// The order matters: the automation threads end while OLE still runs, and the transport goes
// before the socket library is shut down.
int QvCWinApp::exitInstance() {
  // The factory thread and every automation thread, each within its wait.
  qvAutomation().stop();
  if (QvCStartupLogo* logo = QvCStartupLogo::instance()) logo->destroyWindow();
  setMainWindow(nullptr);
  SocketData::deleteCurrent();
  // WSACleanup answers 0 on success. ES_CONTINUOUS on its own withdraws earlier requests to keep
  // the system awake.
  if (WSACleanup() == 0) QvSetThreadExecutionState(ES_CONTINUOUS);
  OleUninitialize();
  return fw::Application::exitInstance();
}

void QvEmergencyCallback(long) {
  QvRestoreAndRaiseMessageWindow();
  // Asked once and kept, so that the text chosen and the decision to run the modal loop agree even
  // if the window goes away while the box is open.
  const bool window = QvHasMessageWindow() != 0;
  if (QvCWinApp* app = QvCWinApp::current())
    app->messageBox(window ? kQvStrError : kQvStrErrorNoWindow, MB_OK | MB_ICONERROR);
  if (window) QvModalMessageLoop();
}
