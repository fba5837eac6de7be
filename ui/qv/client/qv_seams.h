// The client's start-up reaches the display manager, the toolkit object
// and the configuration object through these named functions. Each runs
// the function installed with qvSetClientSeams, else its default: the steps that
// need a later piece fail or do nothing by default, so the start-up runs
// (and is tested) without them.
#pragma once

#include <cstdint>

struct STREAM;

struct QvClientSeams {
  // Toolkit object: start (TsToolkitStart) and the locale (TsSetLocale).
  bool (*toolkitStart)();
  bool (*setLocale)(const char* locale);
  // Display manager: DmInit, DmClose, the reset of a reconnect, the server
  // input registered with the toolkit (an id, 0 when none) and its removal,
  // whether a server request is being handled.
  bool (*dmInit)();
  void (*dmClose)();
  void (*dmReset)();
  std::intptr_t (*addServerInput)();
  void (*removeServerInput)(std::intptr_t id);
  bool (*requestInProgress)();
  // Protocol layer: the connect to the shell with its argument vector; the
  // server streams on success.
  bool (*connectToQorshell)(int argc, char** argv, STREAM** in, STREAM** out);
  // Toolkit idle work: the thread synchronizer's jobs, then one work
  // procedure (true when one was pending).
  void (*runThreadJobs)();
  bool (*runWorkProc)();
  // Configuration object: the property pages (true when changed).
  bool (*showProperties)();
};

// Installs SEAMS (null members keep their defaults).
void qvSetClientSeams(const QvClientSeams& seams);

bool QvSeamToolkitStart();
bool QvSeamSetLocale(const char* locale);
bool QvSeamDmInit();
void QvSeamDmClose();
void QvSeamDmReset();
std::intptr_t QvSeamAddServerInput();
void QvSeamRemoveServerInput(std::intptr_t id);
bool QvSeamRequestInProgress();
bool QvSeamConnectToQorshell(int argc, char** argv, STREAM** in, STREAM** out);
void QvSeamRunThreadJobs();
bool QvSeamRunWorkProc();
bool QvSeamShowProperties();
