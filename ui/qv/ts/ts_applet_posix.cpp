// The launcher in the native build: no program of this machine is started
// for a server, so every start fails as the shell start fails (reason 4).
#include "ts_applet.h"
#include "ts_classes_objects.h"

int tsAppletWatchersRunning() { return 0; }

bool TsApplet::startProcess() {
  process_ = nullptr;
  owner_->reason = 4;
  return false;
}

bool TsApplet::startDocument(const std::u16string&, const std::u16string&, const std::u16string&) {
  return false;
}
bool TsApplet::startThroughShell(std::u16string, std::u16string) { return false; }
bool TsApplet::startWatcher(TsAppletSynchronizer*) { return false; }
void TsApplet::releaseWatcher() {}
void TsApplet::closeProcess() { process_ = nullptr; }
bool TsApplet::processEnded(std::uint32_t*) { return false; }
