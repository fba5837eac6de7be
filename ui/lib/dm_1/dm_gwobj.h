// Graphics windows: the order of the graphic parts inside them as the
// shell moves it (the change handler of DsNfirstSubObject,
// DsNlastSubObject, DsNnextSubObject and DsNprevSubObject). GUI thread
// only.
#pragma once

#include "dm_rsrc.h"

// Makes the part the value names the window's first or last part, or
// places it directly after or before the part DsNrefSubObject names.
// Graphics windows only; an unknown part or reference is reported.
void DmChangeGWindowSubObject(int mode, const DmResourceRow* row, DmProcessEntry* process,
                              DmObjectEntry* entry, int index, TsArg* args, int* count,
                              DmReleaseSlot* slot);

// The class procedures of graphics windows: created unmapped unless the
// request sets state 3; the query of parts at a point, in a rectangle and
// in the part order; destroy releases the window's where-used links; the
// dump lists the parts.
void DmGWindowAddArgsProc(DmProcessEntry* process, DmObjectEntry* entry, TsArg* args, int* count,
                          int capacity);
int DmQueryGWindow(DmProcessEntry* process, DmObjectEntry* entry);
void DmDestroyGWindowProc(DmObjectEntry* entry);
void DmDumpGWindowProc(DmObjectEntry* entry);
// Puts them, and the part procedures, into the graphics window's row.
void DmInstallGWindowProcs();
