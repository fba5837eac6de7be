// The client's OLE helpers on Windows, under the names the toolkit uses.
#pragma once

#include <windows.h>

#include <objidl.h>

#include "qv_olehelp.h"

// Each value times 2540 divided by the screen's logical pixels per inch of
// its axis (MulDiv), and the inverse.
SIZE QvPixelsToHimetric(SIZE pixels);
SIZE QvHimetricToPixels(SIZE himetric);
// A new compound-file storage on global memory freed with it (create,
// exclusive, read-write); null on failure. The storage holds the only
// reference to its lock bytes.
IStorage* QvCreateMemoryStorage();
// The object descriptor in shared, movable global memory (the caller owns
// it); null when it cannot be allocated. Null names as above.
HGLOBAL QvCreateObjectDescriptor(REFCLSID classId, LONG cx, LONG cy, LONG x, LONG y,
                                 LPCWSTR fullUserTypeName, LPCWSTR sourceOfCopy);
