// Error printing and the trace file.
#include "qv_error.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "al_envpath.h"
#include "al_explode.h"
#include "al_log.h"
#include "ds_request.h"
#include "ds_send.h"
#include "qv_msgtext.h"
#include "qv_msgwin.h"
#include "qv_seams.h"

namespace {

// Routes error and output text to the log, the trace file, standard error and the message window.
// The error callback logs a formatted line first, then raises the window and marks the request as
// failed where the severity calls for it, and last writes the full text to the trace. The trace
// stream, the console flags, the window mode and the fatal switch are globals without a lock,
// shared by the callbacks and the open, close and set functions. Text arriving while no trace file
// is open is not kept for a later one.
constexpr const char kSource[] = "qverror";

std::FILE* g_trace = nullptr;
bool g_firstOpen = true;
bool g_consoleOpen = false;
bool g_consoleUnavailable = false;
bool g_errorsFatal = false;
int g_windowMode = 0;
unsigned g_options = 0;

// Claims only the console's close event; Ctrl+C and the others go on to the next handler.
BOOL WINAPI swallowClose(DWORD event) { return event == CTRL_CLOSE_EVENT ? TRUE : FALSE; }

void report(const std::string& line) {
  log_mesg(kSource, 141, "QvPrintErrorOnDialog", 6, "%s", line.c_str());
}

}  // namespace

void QvWriteStandardError(const char* text) {
  if (!text) return;
  HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

void QvWriteTrace(const char* text) {
  if (!text) return;
  if (g_trace) {
    std::fputs(text, g_trace);
    // Flushed after each text, so the file is complete up to the last message even if the program
    // ends abruptly.
    std::fflush(g_trace);
  }
  QvWriteStandardError(text);
}

int QvRaiseMessageWindow() {
  if (!QvHasMessageWindow()) return 0;
  switch (g_windowMode) {
    case 1:
      QvRaiseMessageWindowTop();
      break;
    case 2:
      QvRestoreMessageWindow();
      break;
    case 3:
      break;
    // Mode 0, the initial value, comes here, as does any number other than 1 to 3.
    default:
      QvRestoreAndRaiseMessageWindow();
      break;
  }
  return 1;
}

int QvErrorCallback(int severity, const char* message, const char* fullText) {
  report(qvErrorLine(severity, message));
  if (severity == 3 || severity == 4) QvRaiseMessageWindow();
  // While errors are fatal, even a severity 1 message sets the flag. The frame is sent only when a
  // request is being handled.
  if (severity == 4 || g_errorsFatal) {
    DsSetRequestError(1);
    if (QvSeamRequestInProgress()) DsSendMulFatalError();
  }
  QvWriteTrace(fullText);
  return 0;
}

void QvOutputCallback(const char* text) {
  if (!text) return;
  if (g_trace) {
    std::fputs(text, g_trace);
    std::fflush(g_trace);
  }
  // Unlike QvWriteTrace, ordinary output reaches standard error only while the console is open.
  if (g_consoleOpen) QvWriteStandardError(text);
}

int QvPrintErrorOnDialog(int process, int severity, const char* text) {
  report(qvProcessErrorLine(process, severity, text));
  if (severity == 3 || severity == 4) QvRaiseMessageWindow();
  return 0;
}

bool QvOpenTraceFile() {
  if (g_trace) return true;
  const std::string path = qvTraceFilePath(al_getenv_ex("QOR_U", false, nullptr));
  const std::size_t slash = path.find_last_of('\\');
  if (slash != std::string::npos && slash > 0) al_mkdirs(path.substr(0, slash).c_str());
  // Both modes empty the file, so reopening after a close discards the earlier trace.
  g_trace = std::fopen(path.c_str(), g_firstOpen ? "w" : "w+");
  g_firstOpen = false;
  return g_trace != nullptr;
}

void QvCloseTraceFile() {
  if (g_trace) std::fclose(g_trace);
  g_trace = nullptr;
}

bool QvIsTraceFileOpen() { return g_trace != nullptr; }

bool QvOpenConsole() {
  if (g_consoleOpen) return true;
  if (g_consoleUnavailable) return false;
  if (!AllocConsole()) {
    // The failure is remembered, and later calls return false without trying again.
    g_consoleUnavailable = true;
    return false;
  }
  SetConsoleCtrlHandler(swallowClose, TRUE);
  g_consoleOpen = true;
  return true;
}

void QvCloseConsole() {
  if (!g_consoleOpen) return;
  SetConsoleCtrlHandler(swallowClose, FALSE);
  FreeConsole();
  g_consoleOpen = false;
}

bool QvIsConsoleOpen() { return g_consoleOpen; }
bool QvGetErrorsFatal() { return g_errorsFatal; }
void QvSetErrorsFatal(bool on) { g_errorsFatal = on; }
int QvGetMessageWindowMode() { return g_windowMode; }
void QvSetMessageWindowMode(int mode) { g_windowMode = mode; }
void QvSetErrorOption(unsigned bits) { g_options |= bits; }
void QvClearErrorOption(unsigned bits) { g_options &= ~bits; }
unsigned QvGetErrorOptions() { return g_options; }
