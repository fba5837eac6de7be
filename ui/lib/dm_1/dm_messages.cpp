/*
 * Hands the rows of dm_messages to the language text layer and formats reports from the text each
 * row currently holds. The slots carry the address of each row's current text, so DmOpenMessages
 * can change texts in place and DmReportMessage then reads the new ones.
 */
#include "dm_messages.h"

#include <cstdarg>
#include <vector>

#include "ds_error.h"
#include "ds_langtext.h"

namespace {

char g_mode = 0;        // the text mode loaded last
bool g_loaded = false;  // whether any mode has been loaded

std::vector<DsTextSlot>& slots() {
  static std::vector<DsTextSlot> rows;
  return rows;
}

}  // namespace

// Makes the table known to the language text layer (once).
void DmLoadMessages() {
  if (!slots().empty()) return;
  for (DmMessageRow* row = dm_messages; row->tag; ++row)
    slots().push_back({row->tag, &row->current, row->builtin});
}

void DmOpenMessages(char mode) {
  // g_mode starts at 0, so without g_loaded a first call with mode 0 would be taken as already
  // done.
  if (g_loaded && g_mode == mode) return;
  DmLoadMessages();
  DsLoadLanguageTexts("dm", mode, slots().data(), slots().size());
  g_loaded = true;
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
  // An index such as -1 or 38 is reported as row 1.
  if (index < 0 || index >= DM_MESSAGE_COUNT) index = DM_INTERR;
  va_list ap;
  va_start(ap, index);
  const char* text = DsVFormatMessage(dm_messages[index].current, ap);
  va_end(ap);
  DsReportError(file, line, function, severity, dm_messages[index].tag, text);
}
