// What the user does in a widget, turned into protocol events: the toolkit
// callbacks the display manager puts on its objects' widgets (client data:
// the object entry) and the senders they use. An event goes out only while
// the display manager runs, when the object's event mask has the event's
// bit and when its target process is not 0. GUI thread only.
#pragma once

#include <cstdint>

#include "ds_wire.h"
#include "ts_callback.h"

struct DmObjectEntry;
struct DmProcessEntry;

// The call-data records the widgets hand to these callbacks. Records that
// end in a send-now byte have the frame flushed at once when it is set.
struct DmResizeCallData {
  std::int32_t width, height;  // pixels
};
struct DmHelpCallData {
  std::int32_t return_value, row, column, reason;
};
struct DmButtonCallData {
  std::int32_t state;
  std::uint8_t send_now;
};
struct DmScrollCallData {
  std::int32_t action, value;
};
struct DmSelectionCallData {
  std::int32_t item, count;
  std::int16_t reason;
  std::uint8_t send_now;
};
struct DmGridCallData {
  std::int32_t row, column, column_width, row_height;
  std::int32_t top, left, bottom, right;  // the range
  std::int16_t selection_mark, reason;
  std::uint8_t send_now;
  const char* text;
};
struct DmTerminationCallData {
  std::int32_t exit_code, reason;
};
struct DmOleCallData {
  std::int32_t event, size, status, sub_object;
};
// The grid asks for the widget of another object: RESULT is set to it, or
// to null.
struct DmGetObjectCallData {
  DmProcessEntry* process;
  std::int32_t object;
  TsObjectRec* result;
};
struct DmToolBarCallData {
  std::int32_t button, state;
};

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

// Standard callbacks.
int DmChangeFocusCallback(TsObjectRec* widget, TsPointer entry, TsPointer key);
int DmSetFocusCallback(TsObjectRec* widget, TsPointer entry, TsPointer send_now);
int DmHelpCallback(TsObjectRec* widget, TsPointer entry, TsPointer help);
int DmResizeCallback(TsObjectRec* widget, TsPointer entry, TsPointer size);
int DmPopupCallback(TsObjectRec* widget, TsPointer entry, TsPointer index);
int DmSendExtGridEvent(TsObjectRec* widget, TsPointer entry, TsPointer grid);
int DmGetObjectCallback(TsObjectRec* widget, TsPointer entry, TsPointer request);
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
// OLE objects: to the process stored at their creation, without a mask
// test.
int DmOleCallback(TsObjectRec* widget, TsPointer entry, TsPointer ole);
// The OLE site's events: to the object's process, with the mask test.
int DmSendOleEvent(DmObjectEntry* entry, const DmOleCallData* ole);

// Registers the standard callbacks on WIDGET (null: the entry's widget)
// by its class and the object's type (client data: the entry).
void DmAddObjectCallbacks(DmObjectEntry* entry, TsObjectRec* widget);

// Puts the class callbacks into the rows of their classes (once, at start).
void DmInstallClassCallbacks();
