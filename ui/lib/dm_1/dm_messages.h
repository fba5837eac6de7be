// The display manager's message table: every error and warning it reports
// is one tagged text, formatted with the protocol layer's formatter and
// reported through its reporter.
#pragma once

struct DmMessageRow {
  const char* tag;
  const char* current;
  const char* builtin;
};

// The table, ended by a row of nulls.
extern DmMessageRow dm_messages[];

enum DmMessageIndex : int {
  DM_WARNTYPE = 0,
  DM_INTERR = 1,
  DM_NODISP = 2,
  DM_NOPROC = 3,
  DM_NOOBJ = 4,
  DM_NOGC = 5,
  DM_NOGCATTR = 6,
  DM_NOWID = 7,
  DM_NOGPART = 8,
  DM_NOOBJTYPE = 9,
  DM_WRONGOBJTYPE = 10,
  DM_NOTEMPLATE = 11,
  DM_NOMWIN = 12,
  DM_NOCHANGE = 13,
  DM_NOCWIN = 14,
  DM_NOCOMP = 15,
  DM_NODESTROY = 16,
  DM_NONLS = 17,
  DM_NOIMAGE = 18,
  DM_WRONGPARENT = 19,
  DM_NOOBJSTATE = 20,
  DM_WRONGGCDPY = 21,
  DM_BADVALUE = 22,
  DM_NOCOLORMAP = 23,
  DM_NOGEOMETRY = 24,
  DM_NOPIXMAP = 25,
  DM_NOPARENT = 26,
  DM_WRONGPARENTTYPE = 27,
  DM_NOREFSUBOBJ = 28,
  DM_WRONGRESOURCE = 29,
  DM_DUPLACCEL = 30,
  DM_NOOBJCHANGE = 31,
  DM_WRONGGUI = 32,
  DM_NOOBJECT = 33,
  DM_NOCOMMANDS = 34,
  DM_DUPSTATUSBAR = 35,
  DM_NOPOPUPMENU = 36,
  DM_WRONGGIF = 37,
  DM_MESSAGE_COUNT = 38,
};

// Makes the table ready for use (once per run).
void DmLoadMessages();
// Loads the texts of text mode MODE, unless MODE was the last one loaded.
void DmOpenMessages(char mode);
// The tag of the row whose built-in text is TEXT itself, or null.
const char* DmMessageTag(const char* text);
// Traces every row as "%-15s \"%s\"\n" (tag, current text).
void DmPrintMessages();

// Formats message INDEX with the arguments and reports it under its tag
// with the given source, line, function and severity (3 or 4).
void DmReportMessage(const char* file, int line, const char* function, int severity, int index,
                     ...);
