// The client program's session: what joins its start-up (qv_app.h) to the
// toolkit, the display manager and the protocol connect. qv.exe installs
// it before its start; the application object's tests install their own.
#pragma once

// Fills the start-up's named functions (qv_seams.h) with the real ones and
// gives the display manager the client's services (sinks, orderly stop,
// the shell's start-up data).
void qvInstallSessionSeams();
