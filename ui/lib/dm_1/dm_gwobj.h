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
