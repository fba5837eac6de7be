// Error printing and the trace file (Windows): the protocol layer's error
// and output callbacks, severity prefixes, the message window's raise
// modes, the trace file QVTRACE.LOG and the console.
#pragma once

// Severity 1 message, 2 warning, 3 error, 4 fatal. The line is reported
// through the runtime's reporter (as the argument of "%s", never as a
// format), errors raise the message window, fatal ones (and every one
// while errors are fatal) set the request-error flag and send the
// fatal-error frame while a request is handled; FULL_TEXT goes to the
// trace file and standard error.
int QvErrorCallback(int severity, const char* message, const char* fullText);
void QvOutputCallback(const char* text);
int QvPrintErrorOnDialog(int process, int severity, const char* text);

// Opens "<QOR_U>\LOG\QVTRACE.LOG" (the folder made first), emptied; a
// second open keeps the first stream. True when open.
bool QvOpenTraceFile();
void QvCloseTraceFile();
bool QvIsTraceFileOpen();
bool QvOpenConsole();
void QvCloseConsole();
bool QvIsConsoleOpen();
void QvWriteStandardError(const char* text);
void QvWriteTrace(const char* text);
// By the message-window mode: 1 top, 2 restore, 3 nothing, else both.
int QvRaiseMessageWindow();

bool QvGetErrorsFatal();
void QvSetErrorsFatal(bool on);
int QvGetMessageWindowMode();
void QvSetMessageWindowMode(int mode);
// The option bits of error printing.
void QvSetErrorOption(unsigned bits);
void QvClearErrorOption(unsigned bits);
unsigned QvGetErrorOptions();
