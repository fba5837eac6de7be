// The toolkit's start in the client.
#include "qv_attributes.h"
#include "qv_core.h"
#include "ts_eventsrc.h"
#include "ts_toolkit.h"

// Hands the settings over in a fixed order before starting the toolkit, passing the database fonts
// only when they are given; the answer tells only whether the closing locale call returned
// non-zero.
bool QvStartToolkit(const QvToolkitSettings& s) {
  qvInstallWindowSystem();
  if (s.databaseFonts) TsSetToolkitFontSettings(s.databaseFonts);
  tsSetApplicationFontSettings(s.fonts);
  TsXcs::setRaiseMessageWindow(s.raiseMessageWindow);
  qvSetLogoHooks(s.logo);
  TsThreadSynchronizer::setMainWindow(s.mainWindow);
  TsToolkitStart();
  return TsSetLocale() != 0;
}
