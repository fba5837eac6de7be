// What the display manager needs of the client program around it: the
// error and output sinks it installs into the protocol layer, the orderly
// stop, the close callback of main windows and the check of the shell's
// start-up data. The client program fills this record; tests fill their
// own. Members left null do nothing (the sinks: the protocol layer's
// defaults).
#pragma once

#include "ds_error.h"
#include "ts_callback.h"

struct DmClientServices {
  DsErrorSink error_sink;
  DsOutputSink output_sink;
  void (*quit)();
  TsCallbackProc close_callback;
  // The shell's start-up data: false refuses it (after the client's own
  // message).
  bool (*startup_info)(const char* data, int length);
};

// Takes a copy of SERVICES (null: none) and installs its sinks; returns
// the record in force.
const DmClientServices* DmSetClientServices(const DmClientServices* services);
const DmClientServices* DmClientServicesInForce();

// The request being handled: set by the input loop around each handler,
// read by the client's error sink (a fatal report during a request sends
// the multiple-fatal-error notice) and by the widget callbacks.
bool DmInRequest();
void DmSetInRequest(bool on);
