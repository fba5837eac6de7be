// The client's application object (Windows): start-up in the mode without a
// configuration file (settings from the command line and the environment),
// the start-up state machine with at most three connect attempts, the
// connect with the "O.K." acknowledgement, the idle work, the orderly stop,
// the reconnect after a lost connection and the exit step.
//
// What needs the display manager, the toolkit object or the configuration
// object goes through the named functions of qv_seams.h. Message boxes go
// through one function (setMessageBox) so that tests answer them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fw.h"
#include "qv_config.h"
#include "qv_imm.h"
#include "qv_startup.h"

struct STREAM;

class QvCWinApp : public fw::Application, public QvStartupHost {
 public:
  QvCWinApp();
  ~QvCWinApp() override;

  // The application object (the framework's current application).
  static QvCWinApp* current();

  bool initInstance() override;
  int exitInstance() override;
  bool onIdle(long count) override;
  fw::Window* getMainWindow() override;
  // The reconnect request (thread message 0x8001) runs Reconnect; with
  // socket tracing on, socket events are traced with the time the loop
  // began to wait for them (pumpMessage takes it).
  bool preTranslateMessage(MSG& msg) override;
  bool pumpMessage() override;

  // The client's initialisation over COMMAND (the program's command line
  // without the program name); true when connected.
  bool Initialize(const std::string& command);
  bool ConnectToServer();
  void BuildServerArguments();
  // The server's start-up data of InitServer; false (after its message)
  // when the shell is not compatible.
  bool OnServerStartupInfo(const char* data, std::size_t length);
  void SetReadingOrder(const char* lang);
  // Once: closes the server streams, the display manager, the server input,
  // and posts the quit message with CODE.
  void Quit(int code);
  void Reconnect();
  // Runs the reconnect asked for, when it is due: not while a request's
  // handler runs. True when it ran.
  bool ReconnectWhenDue();
  // The socket transport's connection-lost procedure.
  static int OnConnectionLost();

  // A message box of TEXT with FLAGS (MB_*): the button chosen.
  using MessageBoxFn = int (*)(const std::string& text, unsigned flags);
  static void setMessageBox(MessageBoxFn fn);
  int messageBox(int id, unsigned flags, const char* argument = nullptr);

  bool connected() const { return connected_; }
  bool quitting() const { return quitting_; }
  bool startedForAutomation() override { return automation_; }
  bool startedEmbedded() const { return embedded_; }
  bool serverWindow() const { return serverWindow_; }
  bool rightToLeft() const { return rightToLeft_; }
  int toolsVersion() const { return toolsVersion_; }
  void setToolsVersion(int v) { toolsVersion_ = v; }
  int zeroWidth() const { return zeroWidth_; }
  void setZeroWidth(int v) { zeroWidth_ = v; }
  bool serverDate() const { return serverDate_; }
  void setServerDate(bool on) { serverDate_ = on; }
  std::wstring GetHostName() const { return hostName_; }
  std::wstring GetTrayTip() const { return configurationName_; }
  std::intptr_t inputId() const { return inputId_; }
  STREAM* serverInput() const { return serverIn_; }
  STREAM* serverOutput() const { return serverOut_; }
  const QvServerArguments& serverArguments() const { return arguments_; }
  // The input-method placement the character-cell screen uses.
  QvCIMM& imm() { return imm_; }

  // The start-up state machine's host.
  int runLoginDialog() override;
  bool showProperties() override;
  void applyConfiguration() override;
  bool perUser() override { return registration_.IsPerUser(); }
  bool ask(int id) override;
  void warn(int id) override;
  void error(int id) override;
  bool saveConfiguration() override;
  // Copies the configuration object's values into the start-up settings;
  // false (PROBLEM set) when it cannot be read or a value does not fit.
  bool ApplyConfiguration(std::string* problem);
  const QvPerUserRegistration& registration() const { return registration_; }
  bool toolkitStart() override;
  std::string windowsUserName() override;
  void buildServerArguments() override { BuildServerArguments(); }
  void showLogo() override;
  void hideLogo() override;
  bool connectToServer() override {
    connected_ = ConnectToServer();
    return connected_;
  }
  int lastFailureKind() override;
  void freeServerArguments() override { arguments_ = QvServerArguments{}; }
  void cleanupSockets() override;
  bool hasMessageWindow() override;
  void raiseMessageWindow() override;
  void modalMessageLoop() override;
  void releaseConfiguration() override {}
  void setLoginDialogOpen(bool open) override { loginDialogOpen_ = open; }

 private:
  void publishEmbeddedSettings();

  bool connected_ = false;
  bool automation_ = false;
  bool embedded_ = false;
  bool serverWindow_ = true;
  bool temporaryClass_ = false;
  QvServerArguments arguments_;
  std::intptr_t inputId_ = 0;
  bool loginDialogOpen_ = false;
  bool noqvc_ = false;
  std::wstring hostName_;
  int zeroWidth_ = 0;
  bool rightToLeft_ = false;
  int toolsVersion_ = 15;
  bool serverDate_ = false;
  bool quitting_ = false;
  QvPerUserRegistration registration_;
  CQvConfigurationDriver config_;
  std::string configFile_;
  std::string defaultFile_;
  std::string commandRest_;
  int ppi_ = 96;
  std::wstring configurationName_;
  STREAM* serverIn_ = nullptr;
  STREAM* serverOut_ = nullptr;
  bool lostRunning_ = false;
  // A reconnect the user asked for, done from the top of the message loop
  // once no request's handler runs (never nested inside one's modal box).
  bool reconnectPending_ = false;
  SYSTEMTIME pumpTime_{};
  ULONGLONG pumpTick_ = 0;
  QvCIMM imm_;
};

// The window class of the animation pane, registered once.
void QvRegisterWindowClasses();
// The emergency callback: the message window forward, string 160 or 161,
// and its modal loop.
void QvEmergencyCallback(long);
// Always no cursor (the display manager's graphic-context cursors).
inline HCURSOR QvDefaultCursor(int) { return nullptr; }
// The user's desktop folder; empty when it cannot be found.
std::wstring QvGetDesktopDirectory();
// Runs one pending toolkit work procedure as the idle step does.
bool QvRunWorkProc();
