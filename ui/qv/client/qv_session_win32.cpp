// The client program's session: the toolkit's start with the client's
// settings, the display manager's start, stop and reset, the server input
// as a toolkit input source read by the display manager's input procedure,
// the connect to the shell through the socket transport, and the idle work.
#include <winsock2.h>
// (winsock2.h before windows.h)
#include "qv_session.h"

#include "dm_callback.h"
#include "dm_client.h"
#include "dm_init.h"
#include "dm_mwin.h"
#include "dm_object.h"
#include "ds_connect.h"
#include "ds_request.h"
#include "ds_wire.h"
#include "qv_app.h"
#include "qv_attributes.h"
#include "qv_core.h"
#include "qv_msgbox.h"
#include "qv_error.h"
#include "qv_logo.h"
#include "qv_seams.h"
#include "qv_sockdata.h"
#include "qv_startup.h"
#include "ts_eventsrc.h"
#include "ts_toolkit.h"

namespace {

void hideLogo() {
  if (QvCStartupLogo* logo = QvCStartupLogo::instance()) logo->Hide();
}
// Hiding the logo stops its timer as well.
int stopLogoTimer() { return 0; }
const QvLogoHooks kLogoHooks{hideLogo, stopLogoTimer};

// The toolkit's start before each connect: the native window layer, the
// font settings of the start-up settings, the logo window as the main
// window. The locale step is left to the shell's start-up data, which
// names the character set (TsSetLocale takes the locale on its first call
// only).
bool toolkitStart() {
  const QvStartupSettings& s = qvStartupSettings();
  static const char* database[10];
  const QvFontSettings* fonts[2] = {&s.font80, &s.font132};
  for (int i = 0; i < 2; ++i) {
    database[i * 5 + 0] = fonts[i]->name;
    database[i * 5 + 1] = fonts[i]->width;
    database[i * 5 + 2] = fonts[i]->height;
    database[i * 5 + 3] = fonts[i]->weight;
    database[i * 5 + 4] = fonts[i]->italic;
  }
  static TsApplicationFontSettings application;
  application = TsApplicationFontSettings{
      s.font80.name,   s.font80.width,   s.font80.height,   s.font80.italic,   s.font80.weight,
      s.fontData.name, s.fontData.width, s.fontData.height, s.fontData.italic, s.fontData.weight};
  qvInstallWindowSystem();
  qvInstallMessageBoxWindows();
  TsSetToolkitFontSettings(database);
  tsSetApplicationFontSettings(&application);
  TsXcs::setRaiseMessageWindow(QvRaiseMessageWindow);
  qvSetLogoHooks(&kLogoHooks);
  QvCStartupLogo* logo = QvCStartupLogo::instance();
  TsThreadSynchronizer::setMainWindow(logo ? logo->handle() : nullptr);
  return TsToolkitStart() != 0;
}

bool setLocale(const char*) { return TsSetLocale() != 0; }

bool dmInit() { return DmInit() == 1; }

// The server input: the toolkit input source whose procedure is the
// display manager's input procedure.
void serverInput(TsPointer, std::int32_t*, TsInputId) { DmServerInputProc(); }
std::intptr_t addServerInput() {
  return reinterpret_cast<std::intptr_t>(new TsInputIdRec(0, 1, serverInput, nullptr));
}
void removeServerInput(std::intptr_t id) { TsInputIdRec::remove(reinterpret_cast<TsInputId>(id)); }

// The transport reports input waiting (1) and its end (2) to the toolkit's
// dispatch function with the input id as client data.
void transportInput(STREAM*, int event, int code, void* id) { tsDispatchInput(0, event, code, id); }

// The connect's attach step: the socket transport on the channel's input
// stream. ARGUMENT2 is the input id, USER_DATA the connection-lost procedure.
int attach(const char* server, STREAM* channel[2], void*, void* argument2, void* userData) {
  return WS_AttachProcess(server, channel[0], transportInput, argument2,
                          reinterpret_cast<QvLostProc>(userData));
}

bool connectToQorshell(int argc, char** argv, STREAM** in, STREAM** out) {
  QvCWinApp* app = QvCWinApp::current();
  if (!app) return false;
  const std::intptr_t id = app->inputId();
  if (!DsConnectToQorshell(argc, argv, DS_APPLICATION_SERVER, attach,
                           reinterpret_cast<void*>(&tsDispatchInput), reinterpret_cast<void*>(id),
                           reinterpret_cast<void*>(&QvCWinApp::OnConnectionLost)))
    return false;
  *in = DsServerInputStream();
  *out = DsServerOutputStream();
  return *in && *out;
}

void runThreadJobs() { TsThreadSynchronizer::runPending(); }
bool runWorkProc() { return TsRunWorkProc() != 0; }

void quit() {
  if (QvCWinApp* app = QvCWinApp::current()) app->Quit(0);
}
bool startupInfo(const char* data, int length) {
  QvCWinApp* app = QvCWinApp::current();
  return !app || app->OnServerStartupInfo(data, length > 0 ? static_cast<std::size_t>(length) : 0);
}
void errorSink(int severity, const char* message, const char* report) {
  QvErrorCallback(severity, message, report);
}

// The server input cannot be read on (a frame whose end is unknown): the
// transport goes, and the program takes the connection as lost.
void inputLost() {
  SocketData::deleteCurrent();
  QvCWinApp::OnConnectionLost();
}

}  // namespace

int QvSendCloseEvent(TsObjectRec* widget, TsPointer client, TsPointer call) {
  auto* entry = static_cast<DmObjectEntry*>(client);
  if (!DmEventsRunning() || !entry || entry->type != DsCmwindow) return 0;
  if (static_cast<DmMainWindowEntry*>(entry)->process == 0) return 0;
  return DmMWinCloseCallback(widget, client, call);
}

void qvInstallSessionSeams() {
  QvClientSeams seams{};
  seams.toolkitStart = toolkitStart;
  seams.setLocale = setLocale;
  seams.dmInit = dmInit;
  seams.dmClose = DmClose;
  seams.dmReset = DmClose;
  seams.addServerInput = addServerInput;
  seams.removeServerInput = removeServerInput;
  seams.requestInProgress = DmInRequest;
  seams.connectToQorshell = connectToQorshell;
  seams.runThreadJobs = runThreadJobs;
  seams.runWorkProc = runWorkProc;
  qvSetClientSeams(seams);
  DmClientServices services{};
  services.error_sink = errorSink;
  services.output_sink = QvOutputCallback;
  services.quit = quit;
  services.startup_info = startupInfo;
  services.close_callback = QvSendCloseEvent;
  DmSetClientServices(&services);
  DsSetInputLostHook(inputLost);
}
