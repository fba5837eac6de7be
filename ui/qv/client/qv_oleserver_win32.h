// The COM part of the toolkit's OLE server object: IOleObject,
// IPersistStorage and IDataObject written by hand over the object's record
// (ts_classes_objects.h, TsOleServerRec), installed as the toolkit's
// TsOleServerNative.
//
// The part is reference counted on its own. The record holds one
// reference; each container's reference comes on top, and when the last of
// those goes the record's "callback" hears reason 11. Destroying the record
// disconnects the part's clients, cuts the part off from the record and
// lets the record's reference go: a container still holding the part
// reaches it, never the freed record (it then answers E_UNEXPECTED, or
// what it can answer without the record).
#pragma once

#include <windows.h>

#include <objidl.h>
#include <ole2.h>

#include <functional>

class TsOleServerRec;

// Installs the COM part maker in the toolkit (none natively).
void qvInstallOleServerNative();

// The part's IUnknown with a reference added, for a container to start
// from (our container harness and the OLE site); null without a part.
IUnknown* qvOleServerUnknown(TsOleServerRec* object);

// The answer to Close's prompt on a modified object: IDYES, IDNO or
// IDCANCEL. The default asks in a message box; tests answer themselves.
void qvSetOleServerPrompt(std::function<int()> prompt);
