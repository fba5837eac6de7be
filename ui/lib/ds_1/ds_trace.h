// The protocol layer's trace switches, time stamps and debug printing.
#pragma once

// Switches (0 off). The request trace covers request headers, attribute
// dumps, replies and reply errors; the event trace events, extended events
// and signals; the time-stamp trace is read by the client's transport.
int DsGetRequestTrace();
int DsSetRequestTrace(int on);  // returns the previous value
int DsToggleRequestTrace();     // returns the new value
int DsGetEventTrace();
int DsSetEventTrace(int on);
int DsToggleEventTrace();
int DsGetTimeStampTrace();
int DsSetTimeStampTrace(int on);
int DsToggleTimeStampTrace();
int DsGetSyncMode();
int DsSetSyncMode(int on);
int DsGetFlushAfterReply();
int DsSetFlushAfterReply(int on);

// A local time to the millisecond.
struct DsLocalTime {
  int year, month, day, hour, minute, second, millisecond;
};
// Where time stamps take the time: the local time and the milliseconds
// since system start. Tests install their own; null restores the system's.
using DsClock = void (*)(DsLocalTime* now, unsigned long long* uptime_ms);
void DsSetClock(DsClock clock);

// "%04d/%02d/%02d %02d:%02d:%02d.%03d (U+%dd+%02d:%02d:%02d.%03d)": the time,
// then the uptime in days, hours, minutes, seconds and milliseconds. BUFFER
// holds at least 64 bytes; returns it.
char* DsFormatTimeStamp(char* buffer, const DsLocalTime* time, unsigned long long uptime_ms);
// The current time stamp, in a static buffer overwritten by the next call.
const char* DsTimeStamp();

// Traces "Synchronize on\n" or "Synchronize off\n" by the synchronise switch.
void DsPrintSyncMode();
// Writes "(%4d)%s:\t" (a running number from 1, TAG) and the formatted text
// to standard error.
void DsDebugPrint(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
