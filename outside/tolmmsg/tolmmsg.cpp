// Tolmmsg.dll: categories by program family, reports to the event log and
// to an optional journal file.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "tolmmsg_api.h"

namespace {

// Maps program names to event categories and reports event texts to the Windows event log and, on
// request, to a journal file. The two longer entry points only put the origin in front of the text
// and pass it to TolmMsgReportEvent, which writes the journal first and the log second. The result
// tells about the event log alone; a journal failure stays silent. The functions that build
// strings catch all exceptions, so none crosses the C interface.
struct Family {
  const char* program;
  int category;
};
// The categories of the product family's programs.
constexpr Family kFamilies[] = {
    {"qv", 2},      {"qvc", 2},        {"qap", 3},     {"svckit", 4}, {"clucfg", 4},
    {"rlaunch", 5}, {"rlaunchcfg", 5}, {"tolmreg", 6}, {"qpack", 7},  {"compress", 7},
};

// The loop ends at the shorter name, and the last comparison holds only if both ended there: "qv"
// against "qvc" compares the terminator with 'c' and fails.
bool same_name(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) !=
        std::tolower(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

void journal(int category, int type, const char* text) {
  char path[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("TOLMMSG_JOURNAL", path, sizeof path);
  // 0 means the variable is unset or empty; a value of at least the buffer size means the path did
  // not fit. Either way there is no journal.
  if (n == 0 || n >= sizeof path) return;
  // One writer at a time across processes: the journal is opened for
  // appending and written in one call.
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  std::size_t length = std::strlen(text);
  char head[64];
  // The length in bytes lets a reader take texts that contain line breaks: category 2, type 1 and
  // "hello" give the line "2 1 5".
  int h = std::snprintf(head, sizeof head, "%d %d %lu\n", category, type,
                        static_cast<unsigned long>(length));
  // Building the entry can run out of memory; catching that here makes sure the handle is still
  // closed.
  try {
    std::string entry(head, static_cast<std::size_t>(h));
    entry.append(text, length);
    entry += '\n';
    DWORD written = 0;
    WriteFile(file, entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr);
  } catch (...) {
  }
  CloseHandle(file);
}

}  // namespace

TOLMMSG_API int TolmMsgFindCategory(const char* program) {
  if (!program) return 1;
  for (const Family& f : kFamilies)
    if (same_name(f.program, program)) return f.category;
  return 1;
}

TOLMMSG_API int TolmMsgReportEvent(int category, int type, const char* text) {
  if (!text) text = "";
  journal(category, type, text);
  HANDLE log = RegisterEventSourceA(nullptr, "Tolmmsg");
  // The journal entry may already be written at this point, yet the report counts as failed.
  if (!log) return 0;
  const char* strings[1] = {text};
  BOOL ok = ReportEventA(log, static_cast<WORD>(type), static_cast<WORD>(category), 1, nullptr, 1,
                         0, strings, nullptr);
  DeregisterEventSource(log);
  return ok ? 1 : 0;
}

namespace {

std::string origin(const char* program, const char* source, int line) {
  std::string text = program ? program : "";
  text += " (";
  text += source ? source : "";
  text += ':';
  text += std::to_string(line);
  text += "): ";
  return text;
}

}  // namespace

TOLMMSG_API int TolmMsgReportEventExtra(const char* program, const char* source, int line,
                                        int category, int severity, const char* text) {
  try {
    std::string event = origin(program, source, line);
    event += text ? text : "";
    return TolmMsgReportEvent(category, severity, event.c_str());
  } catch (...) {
    return 0;
  }
}

TOLMMSG_API int TolmMsgReportEventExtraWithEnv(const char* env, const char* root,
                                               const char* program, const char* source, int line,
                                               int category, int severity, const char* text) {
  try {
    std::string event = program ? program : "";
    event += " [";
    event += env ? env : "";
    event += ' ';
    event += root ? root : "";
    event += "]";
    // The program name already stands before the bracket, so origin gets an empty one and adds
    // only the source and line.
    event += origin("", source, line);  // " (SOURCE:LINE): "
    event += text ? text : "";
    return TolmMsgReportEvent(category, severity, event.c_str());
  } catch (...) {
    return 0;
  }
}
