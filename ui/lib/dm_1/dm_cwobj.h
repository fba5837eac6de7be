// Character windows: the request handlers that create, change, query and
// draw into the character windows stacked on a main window's
// character-session base, the callback that reports pointer and key input
// on them, and their dump. The cells, stacking and painting are the
// toolkit's; every handler finds its window first (an unknown process,
// object or an object of another type is reported and nothing changes).
// GUI thread only.
#pragma once

#include <cstdint>

#include "ts_types.h"

struct DmObjectEntry;
class TsObjectRec;

// CreateCWindow: DsNparent names the main window; rows must lie in 1..500
// and columns in 1..1000 (rows checked first), a background index in
// 0..15 (black otherwise); DsNtype 2 makes a sub-window of DsNcontext. No
// reply.
void DmCreateCWindow(std::int32_t process, std::int32_t object);
// ChangeCWindow: one operation chosen by DsNtype.
void DmChangeCWindow(std::int32_t process, std::int32_t object);
// GetCWindow: DsNtype 11 answers the cursor (DsNrow, DsNcolumn), 30 the
// size (DsNrows, DsNcolumns); an unknown window gets a reply error.
void DmGetCWindowData(std::int32_t process, std::int32_t object);
// PrintString: DsNstring at (DsNy, DsNx) with DsNattribute, the cursor
// and current attributes kept.
void DmPrintString(std::int32_t process, std::int32_t object);
// PrintPrimitive: DsNdata written at the cursor through the interpreter.
void DmPrintPrimitive(std::int32_t process, std::int32_t object);
// DrawCPrim: DsNtype 2 fills, 5 draws a box, 20 the border or its
// attributes.
void DmDrawCPrim(std::int32_t process, std::int32_t object);

// The windows' "callback": button press, release, double press and motion
// with the cell in the window and on the base (both 1-based), key press
// with key and state 0; each only when the entry's event mask wants it.
int DmCWindowCallback(TsObjectRec* widget, TsPointer entry, TsPointer call);
// The class dump: the widgets, then the cursor and the size.
void DmDumpCWindowProc(DmObjectEntry* entry);
