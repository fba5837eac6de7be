// Reports of the IPC layer: the text is formatted once and handed to the
// reporter under the module's source name and keyword, and, for the
// failures callers show, kept as the last channel message with its class.
#pragma once

#include <cstdarg>

void ipc_report(const char* source, int line, const char* keyword, int flags, const char* format,
                ...) __attribute__((format(printf, 5, 6)));
void ipc_report_message(const char* source, int line, const char* keyword, int message_class,
                        const char* format, ...) __attribute__((format(printf, 5, 6)));
