// Tolmmsg, the message-catalog library of the product family: finds the
// event category of a program and reports event texts. The runtime loads
// it by name at its first event report; the service utilities link it.
#pragma once

#ifdef TOLMMSG_BUILD
#define TOLMMSG_API extern "C" __declspec(dllexport)
#else
#define TOLMMSG_API extern "C" __declspec(dllimport)
#endif

// The event category of PROGRAM (its name, any case): the category of its
// family, 1 for any other program.
TOLMMSG_API int TolmMsgFindCategory(const char* program);
// Reports TEXT with CATEGORY and TYPE (1 error, 2 warning, 4 information)
// to the event log under the source "Tolmmsg". When the environment
// variable TOLMMSG_JOURNAL names a file, the report is also appended to it
// as the line "<category> <type> <length>" followed by the text and a
// newline. Non-zero when the report was taken.
TOLMMSG_API int TolmMsgReportEvent(int category, int type, const char* text);

// Reports TEXT as TolmMsgReportEvent does, with SEVERITY as its type, and
// names where it comes from: the event text is "PROGRAM (SOURCE:LINE): TEXT".
// A null PROGRAM or SOURCE counts as empty.
TOLMMSG_API int TolmMsgReportEventExtra(const char* program, const char* source, int line,
                                        int category, int severity, const char* text);
// The same for a service of an environment: the event text is
// "PROGRAM [ENV ROOT] (SOURCE:LINE): TEXT".
TOLMMSG_API int TolmMsgReportEventExtraWithEnv(const char* env, const char* root,
                                               const char* program, const char* source, int line,
                                               int category, int severity, const char* text);
