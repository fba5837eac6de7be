// qv.exe: the client program. The one application object is built before
// the program starts; its start-up and message loop run from here.
#include <winsock2.h>
// (winsock2.h before windows.h)
#include "qv_app.h"
#include "qv_session.h"
#include "qv_testbridge_win32.h"

namespace {
QvCWinApp g_app;
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  try {
    qvInstallSessionSeams();
    // The test tool's bridge, only when the environment asks for it.
    if (QvTestBridgeEnabled()) QvStartTestBridge();
    return g_app.runMain(instance, showCommand);
  } catch (...) {
    return 1;
  }
}
