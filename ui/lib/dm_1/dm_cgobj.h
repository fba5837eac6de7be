// The clipboard and grid objects' queries, and the two helpers that apply
// and answer a fixed list of the request's attributes on an object's
// widget (the file object's query uses them too). GUI thread only.
#pragma once

#include <cstdint>

struct DmProcessEntry;
struct DmObjectEntry;

// Clipboard query: with DsNformat, the transfer (format, DsNaction or 0)
// through the toolkit's clipboard object, then DsNformat, DsNaction, DsNsize
// and DsNerror; without, an empty reply. Without widget a reply error.
int DmQueryClipboardProc(DmProcessEntry* process, DmObjectEntry* entry);
// Grid query: DsNrange, DsNrow and DsNcolumn are applied first; then the
// cell attributes when the request has both DsNrow and DsNcolumn, else the
// sheet attributes, are answered. Without widget a reply error.
int DmQueryGridProc(DmProcessEntry* process, DmObjectEntry* entry);

// For each of the COUNT attribute ids of LIST that the current request
// carries and whose resource row has a change handler: the handler in
// change mode; then one set-values call on the entry's widget. Answers the
// number of attributes applied (0 without widget).
int DmGridSetAttributes(DmProcessEntry* process, DmObjectEntry* entry, const std::int32_t* list,
                        int count);
// For each listed attribute the request carries with a get handler: one
// collect pass, one get-values call, the answer pass into the pending
// reply; then the reply is sent and flushed.
int DmGridGetAttributes(DmProcessEntry* process, DmObjectEntry* entry, const std::int32_t* list,
                        int count);

// The fixed lists of the grid query, in order.
extern const std::int32_t DmGridPositionList[3];
extern const std::int32_t DmGridCellList[14];
extern const std::int32_t DmGridSheetList[3];

// Sets the query procedures of the clipboard and grid classes.
void DmInstallClipboardAndGridProcs();
