// The native layer of the toolkit's OLE objects (ts_oleobj.h) over the
// client's automation side: their notification windows, one automation
// thread per automation object with the bridge the thread's server object
// calls, and the class factories' attachment.
#pragma once

#include "qv_automation_win32.h"

class TsOleNativeLayer;

// The layer over APP (the client program's automation members, or a test
// host's); installed with tsSetOleNativeLayer.
TsOleNativeLayer* qvOleNativeLayer(QvAutomationApp* app);
// Installs the layer over APP (null: none).
void qvInstallOleNativeLayer(QvAutomationApp* app);
