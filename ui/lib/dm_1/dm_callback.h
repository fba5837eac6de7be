// What the user does in a widget, turned into protocol events: the toolkit
// callbacks the display manager puts on its objects' widgets (client data:
// the object entry) and the senders they use. An event goes out only while
// the display manager runs, when the object's event mask has the event's
// bit and when its target process is not 0. GUI thread only.
#pragma once

#include <cstdint>

#include "ds_wire.h"
#include "ts_callback.h"
#include "ts_calldata.h"

struct DmObjectEntry;
struct DmProcessEntry;

// The widgets hand the call-data records of ts_calldata.h (and the simple
// widgets' TsNotifyData, the list box's TsListSelectionData); a callback
// run on a widget that is being destroyed does nothing (its entry may be
// gone already).

// Whether the display manager is running (set by its start and cleared by
// its close); no event goes out otherwise.
void DmSetEventsRunning(bool on);
bool DmEventsRunning();

// The process an object's events go to: its pseudo window's process, else
// its main window's process group (0: nobody).
std::int32_t DmEventProcess(DmObjectEntry* entry);
// Whether ENTRY's event mask lets events of TYPE through.
bool DmEventWanted(DmObjectEntry* entry, int type);
// Sends EVENT when running and its process is not 0; SEND_NOW flushes.
int DmSendEvent(const DsEvent* event, int send_now);
// An extended event of TYPE for ENTRY, carrying the COUNT attributes of
// IDS as their get handlers answer them from the entry's widget; to
// PROCESS, or to the object's process when PROCESS is 0. Sent only with
// the mask bit, while running, to a process that is not 0 and exists (an
// unknown one is reported). 1 when sent.
int DmSendExtEvent(std::int32_t process, DmObjectEntry* entry, int type, const int* ids, int count,
                   int send_now);
// A key of ENTRY's widgets: the accelerator's event when the key is one of
// its main window's current accelerators (without a mask test), else a key
// press with the modifiers as its state. Sent now; 1 when sent.
int DmSendKeyEvent(DmObjectEntry* entry, std::uint32_t key, std::uint32_t modifiers);

// Standard callbacks.
int DmChangeFocusCallback(TsObjectRec* widget, TsPointer entry, TsPointer key);
int DmSetFocusCallback(TsObjectRec* widget, TsPointer entry, TsPointer send_now);
int DmHelpCallback(TsObjectRec* widget, TsPointer entry, TsPointer help);
// "keypressEvent": key-pressed and character events go on as keys.
int DmKeypressCallback(TsObjectRec* widget, TsPointer entry, TsPointer event);
int DmResizeCallback(TsObjectRec* widget, TsPointer entry, TsPointer size);
int DmPopupCallback(TsObjectRec* widget, TsPointer entry, TsPointer index);
int DmSendExtGridEvent(TsObjectRec* widget, TsPointer entry, TsPointer grid);
int DmGetObjectCallback(TsObjectRec* widget, TsPointer entry, TsPointer request);
// A field's value before an action: an extended field select with the
// value as data or as text.
int DmFieldExtEventCallback(TsObjectRec* widget, TsPointer entry, TsPointer field);
// An OLE automation call: an extended OLE event to the stored process.
int DmOleAutomationCallback(TsObjectRec* widget, TsPointer entry, TsPointer call);
// Class callbacks.
int DmActivateCallback(TsObjectRec* widget, TsPointer entry, TsPointer button);
int DmMessageBoxCallback(TsObjectRec* widget, TsPointer entry, TsPointer chosen);
int DmScrollbarCallback(TsObjectRec* widget, TsPointer entry, TsPointer scroll);
int DmTreeCallback(TsObjectRec* widget, TsPointer entry, TsPointer selection);
int DmSelectionCallback(TsObjectRec* widget, TsPointer entry, TsPointer selection);
int DmApplicationCallback(TsObjectRec* widget, TsPointer entry, TsPointer termination);
int DmGridCallback(TsObjectRec* widget, TsPointer entry, TsPointer grid);
int DmTabFrameCallback(TsObjectRec* widget, TsPointer entry, TsPointer page);
int DmToolBarCallback(TsObjectRec* widget, TsPointer entry, TsPointer button);
int DmMenuCallback(TsObjectRec* widget, TsPointer entry, TsPointer index);
int DmFieldCallback(TsObjectRec* widget, TsPointer entry, TsPointer send_now);
int DmNavigatorCallback(TsObjectRec* widget, TsPointer entry, TsPointer send_now);
// Mouse actions in character windows, graphics windows and graphs.
int DmWindowCallback(TsObjectRec* widget, TsPointer entry, TsPointer window);
// OLE objects: to the process stored at their creation, without a mask
// test.
int DmOleCallback(TsObjectRec* widget, TsPointer entry, TsPointer ole);
// The OLE site's events: to the object's process, with the mask test.
int DmSendOleEvent(DmObjectEntry* entry, const TsOleCallData* ole);

// Registers the standard callbacks on WIDGET (null: the entry's widget)
// by its class and the object's type (client data: the entry).
void DmAddObjectCallbacks(DmObjectEntry* entry, TsObjectRec* widget);

// Puts the class callbacks into the rows of their classes (once, at start).
void DmInstallClassCallbacks();
