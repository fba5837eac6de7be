#include "dm_messages.h"

#include <cstdarg>

#include "ds_error.h"

namespace {

char g_mode = 0;  // none loaded yet

}  // namespace

// The table is registered with the language text layer once that layer
// exists; the built-in texts need no loading.
void DmLoadMessages() {}

void DmOpenMessages(char mode) {
  if (g_mode == mode) return;
  DmLoadMessages();
  // The texts of the mode come from the language text files; until that
  // layer exists, the built-in texts stay current.
  g_mode = mode;
}

const char* DmMessageTag(const char* text) {
  for (const DmMessageRow* row = dm_messages; row->tag; ++row)
    if (row->builtin == text) return row->tag;
  return nullptr;
}

void DmPrintMessages() {
  for (const DmMessageRow* row = dm_messages; row->tag; ++row)
    DsTrace("%-15s \"%s\"\n", row->tag, row->current);
}

void DmReportMessage(const char* file, int line, const char* function, int severity, int index,
                     ...) {
  if (index < 0 || index >= DM_MESSAGE_COUNT) index = DM_INTERR;
  va_list ap;
  va_start(ap, index);
  const char* text = DsVFormatMessage(dm_messages[index].current, ap);
  va_end(ap);
  DsReportError(file, line, function, severity, dm_messages[index].tag, text);
}
