// The call-data records the widgets hand to their callbacks, for the
// callbacks whose data is more than one value. The widgets fill them and
// the callers' callbacks (the display manager's, the tests') read them:
// both sides share these definitions. Records that end in a send-now byte
// ask for the resulting frame to be flushed at once when it is set.
//
// Kept elsewhere: the simple widgets' TsNotifyData (ts_notify.h: value is
// the button state or the tool bar's command, detail the send-now flag or
// the tool bar button's state) and the list box's TsListSelectionData
// (ts_classes_lists.h: last is the send-now flag). One-value
// callbacks pass the value itself as the call-data pointer: the key of
// "changeFocusCallback", the send-now flag of "setFocusCallback" and of a
// field's "callback", the index of "popupCallback", the page of a tab
// frame; "keypressEvent" passes the event record.
#pragma once

#include <cstdint>

class TsEventRec;
class TsObjectRec;

// "resizeCallback" of the drawing area: its new size in pixels.
struct TsResizeCallData {
  std::int32_t width, height;
};

// "helpEvent": the return value (-1: the object's own), row, column and
// reason.
struct TsHelpCallData {
  std::int32_t returnValue, row, column, reason;
};

// "scrollbarCallback" of scroll bars, sliders and track bars.
struct TsScrollCallData {
  std::int32_t action, value;
};

// The grid's "callback" and "extEventCallback"; -1 in a value means not
// given, a null text none.
struct TsGridCallData {
  std::int32_t row, column, columnWidth, rowHeight;
  std::int32_t top, left, bottom, right;  // the range
  std::int16_t selectionMark, reason;
  std::uint8_t sendNow;
  const char* text;
};

// The grid's "getObjectCallback": the widget of object OBJECT of the
// caller's process PROCESS goes into RESULT (null: none).
struct TsGetObjectCallData {
  void* process;
  std::int32_t object;
  TsObjectRec* result;
};

// "callback" of the application object: the program ended.
struct TsTerminationCallData {
  std::int32_t exitCode, reason;
};

// "callback" of the OLE objects, and what the OLE site reports.
struct TsOleCallData {
  std::int32_t event, size, status, subObject;
};

// "callback" of character windows (TsCharPointerData: the cell in the
// window and on the base, counted from 1), graphics windows
// (TsGWinCallData: the position in the window and on the screen) and graphs
// (the event, series, point, x and y): the toolkit event and four values,
// which the display manager reads as x, y, root x and root y.
struct TsCharPointerData {
  TsEventRec* event;
  std::int32_t x, y, rootX, rootY;
};
using TsGWinCallData = TsCharPointerData;

// "extEventCallback" of fields and date-time fields: whether the value is
// too long for a text (it travels as data), and the last-report flag (the
// send-now flag).
struct TsFieldExtCallData {
  std::uint8_t tooLong;
  std::uint8_t last;
};
