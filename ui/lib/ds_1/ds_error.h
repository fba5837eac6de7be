// Errors and traces of the protocol layer: the tagged "ds" catalog, the
// formatter that remembers which catalog text it formatted, the reporter
// with its installable sinks, and the trace writer.
#pragma once

#include <cstdarg>

#include "ds_error_catalog.h"

enum DsSeverity : int {
  DS_SEVERITY_MESSAGE = 1,
  DS_SEVERITY_WARNING = 2,
  DS_SEVERITY_ERROR = 3,
  DS_SEVERITY_FATAL = 4,
};

// The error sink gets every report; the default writes the report text to
// standard error. The output sink gets every trace text; the default writes
// it to standard error. The error hook, when set, is called first by every
// report; it starts as a hand-over to the runtime's message reporter. Each
// setter returns what it replaced.
using DsErrorSink = void (*)(int severity, const char* message, const char* report);
using DsOutputSink = void (*)(const char* text);
using DsErrorHook = void (*)(const char* file, int line, const char* keyword, int zero,
                             const char* message);
DsErrorSink DsSetErrorSink(DsErrorSink sink);
DsOutputSink DsSetOutputSink(DsOutputSink sink);
DsErrorHook DsSetErrorHook(DsErrorHook hook);
// Identical reports (same file, line and keyword) reach the error hook at
// most 50 times a minute; the rest are counted, and the first one of the
// kind after the minute is preceded by a line "N more reports like the next
// one were held back". The sink gets every report. The bound reads its
// milliseconds from the clock set here (tests install their own; null
// restores the steady clock); setting it starts the bound afresh.
using DsReportClock = unsigned long long (*)();
DsReportClock DsSetReportClock(DsReportClock clock);

// The current text of catalog row INDEX.
const char* DsCatalogText(int index);

// Formats at most 255 characters into one static buffer (overwritten by the
// next call) and remembers the keyword of FORMAT when it is a catalog text.
const char* DsFormatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* DsVFormatMessage(const char* format, va_list args);

// Reports MESSAGE: a null KEYWORD becomes "DS_NOKEYWORD". The report text is
// DS_ERRORIN with FUNCTION, then DS_KEYWORDDEBUGMESS with the keyword (empty
// for "DS_NOKEYWORD"), FILE, LINE and MESSAGE, at most 512 characters.
void DsReportError(const char* file, int line, const char* function, int severity,
                   const char* keyword, const char* message);
// DsReportError at severity 3, with the keyword of MESSAGE: the formatter's
// last keyword when MESSAGE is its buffer, else that of the catalog row whose
// current text MESSAGE is, else none.
void DsError(const char* file, int line, const char* function, const char* message);
// Reports catalog text INDEX, formatted with the arguments, under FUNCTION
// with the row's keyword.
void ds_report(const char* source, int line, const char* function, int severity, int index, ...);

// Formats at most 255 characters and hands them to the output sink.
void DsTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
