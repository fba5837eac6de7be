// The client program's session: what joins its start-up (qv_app.h) to the
// toolkit, the display manager and the protocol connect. qv.exe installs
// it before its start; the application object's tests install their own.
#pragma once

#include "ts_types.h"

class TsObjectRec;

// Fills the start-up's named functions (qv_seams.h) with the real ones and
// gives the display manager the client's services (sinks, orderly stop,
// the shell's start-up data, the close callback of server windows).
void qvInstallSessionSeams();

// The "closeCallback" the display manager gives a server window: while the
// display manager runs and the window belongs to a server process, the
// shell gets the window's close key (0x403, state 0x800).
int QvSendCloseEvent(TsObjectRec* widget, TsPointer client, TsPointer call);
