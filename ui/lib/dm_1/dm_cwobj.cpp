// The character-window request handlers, their callback and dump.
#include "dm_cwobj.h"

#include <algorithm>
#include <cstdio>

#include "al_stream.h"
#include "dm_callback.h"
#include "dm_messages.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "ds_error.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ds_wire.h"
#include "ts_calldata.h"
#include "ts_classes_objects.h"
#include "ts_event.h"
#include "ts_toolkit.h"

namespace {

// Turns character-window requests into toolkit calls on the widget kept in the window's entry. A
// handler gets the process and object ids, reads the rest from the current request through
// attribute(), and looks up existing windows with find_window, which has already reported when it
// returns null. DmCreateCWindow builds the widget, ties it to a new entry and hangs
// DmCWindowCallback on it with that entry as client data; the callback later sends key presses to
// the shell and leaves other events to DmWindowCallback. Only DmGetCWindowData answers the shell,
// so it alone sends and flushes a reply.
constexpr const char* kSource = "ui/lib/dm_1/dm_cwobj";

// Null both when DmWindow yields no window for the entry and when the window's widget reference is
// empty, so callers need just one test.
TsObjectRec* widget_of(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  return w ? w->widget.get() : nullptr;
}

// A missing attribute yields the fallback, so a caller cannot tell it from the same value sent by
// the shell. Where that difference matters, the handlers call DsGetAttribute themselves.
std::int32_t attribute(int id, std::int32_t fallback = 0) {
  std::intptr_t value = 0;
  return DsGetAttribute(id, &value) ? static_cast<std::int32_t>(value) : fallback;
}

// The window named by PROCESS and OBJECT, or null after the report.
DmObjectEntry* find_window(std::int32_t process, std::int32_t object, const char* function,
                           DmProcessEntry** pe = nullptr) {
  // The process goes out through pe before any check, so the caller's pointer is null when the
  // process is unknown.
  DmProcessEntry* p = DmFindProcess(process);
  if (pe) *pe = p;
  if (!p) {
    DmReportMessage(kSource, __LINE__, function, 4, DM_NOPROC, process);
    return nullptr;
  }
  DmObjectEntry* e = DmFindObject(p, object);
  // The widget is tested before the type: an entry without a widget is reported as DM_NOOBJ
  // whatever its type, and only one that has a widget can reach the DM_NOCWIN report.
  if (!e || !widget_of(e)) {
    DmReportMessage(kSource, __LINE__, function, 4, DM_NOOBJ, object, process);
    return nullptr;
  }
  if (e->type != DsCcwindow) {
    DmReportMessage(kSource, __LINE__, function, 4, DM_NOCWIN, object, process);
    return nullptr;
  }
  return e;
}

void flush() {
  if (STREAM* out = DsServerOutputStream()) sflush(out);
}

// Positions and sizes from the shell, held where arithmetic on them cannot
// overflow; the window clips them to its cells, and anything beyond this
// bound lies outside it anyway.
std::int32_t bounded(std::int32_t value) {
  // For example, 2,000,000,000 becomes 1,048,576, and two such values add up to 2,097,152, far
  // inside 32 bits.
  constexpr std::int32_t kBound = 1 << 20;
  return std::clamp(value, -kBound, kBound);
}

}  // namespace

void DmCreateCWindow(std::int32_t process, std::int32_t object) {
  constexpr const char* kName = "DmCreateCWindow";
  DmProcessEntry* p = DmFindProcess(process);
  if (!p) {
    DmReportMessage(kSource, __LINE__, kName, 4, DM_NOPROC, process);
    return;
  }
  const std::int32_t parent_id = attribute(DsNparent);
  DmObjectEntry* parent = DmFindObject(p, parent_id);
  // The type is checked before the cast because base_widget is read through the derived entry. A
  // missing parent, a parent of another type and a main window without a base all end in the same
  // DM_NOOBJ report.
  auto* main =
      parent && parent->type == DsCmwindow ? static_cast<DmMainWindowEntry*>(parent) : nullptr;
  TsObjectRec* base = main ? main->base_widget.get() : nullptr;
  if (!base) {
    DmReportMessage(kSource, __LINE__, kName, 4, DM_NOOBJ, parent_id, process);
    return;
  }
  // The base is managed on demand, before the character window is created as its child.
  if (!base->isManaged()) base->manageChild();

  TsArg args[12];
  Cardinal n = 0;
  // The foreground is moved up four bits: foreground 7 gives 7 * 16 = 112, which is 0x70.
  args[n++] = TsArg{"attr", static_cast<TsArgVal>(attribute(DsNforeground) * 16)};
  TsPixel background = tsToolkit ? tsToolkit->blackPixel() : 0;
  std::intptr_t index = 0;
  // A bad index is reported but does not stop the creation, unlike bad rows or columns below.
  // Index 16, for instance, leaves the black pixel chosen above.
  if (DsGetAttribute(DsNbackground, &index)) {
    // A colour index outside the cell's nibble would read past the colour
    // table: it is refused, and black stays.
    if (index < 0 || index > 15)
      DmReportMessage(kSource, __LINE__, kName, 4, DM_BADVALUE, "DsNbackground",
                      static_cast<long>(index), 0L, 15L);
    else if (tsToolkit)
      background = tsToolkit->namedColorPixel(static_cast<int>(index));
  }
  args[n++] = TsArg{"background", static_cast<TsArgVal>(background)};
  const std::int32_t rows = attribute(DsNrows), columns = attribute(DsNcolumns);
  args[n++] = TsArg{"row", static_cast<TsArgVal>(bounded(attribute(DsNrow)))};
  args[n++] = TsArg{"column", static_cast<TsArgVal>(bounded(attribute(DsNcolumn)))};
  // Sizes are refused rather than clipped, so they need no bounded(). A missing attribute reads as
  // 0 and is refused as well.
  if (rows < 1 || rows > 500) {
    DmReportMessage(kSource, __LINE__, kName, 4, DM_BADVALUE, "DsNrows", static_cast<long>(rows),
                    1L, 500L);
    return;
  }
  if (columns < 1 || columns > 1000) {
    DmReportMessage(kSource, __LINE__, kName, 4, DM_BADVALUE, "DsNcolumns",
                    static_cast<long>(columns), 1L, 1000L);
    return;
  }
  args[n++] = TsArg{"rows", static_cast<TsArgVal>(rows)};
  args[n++] = TsArg{"columns", static_cast<TsArgVal>(columns)};
  const std::int32_t type = attribute(DsNtype);
  // The context must be a character window of the same process. find_window has reported if it is
  // not, and no widget exists yet, so returning leaves nothing to undo.
  if (type == 2) {
    DmObjectEntry* context = find_window(process, attribute(DsNcontext), kName);
    if (!context) return;
    args[n++] = TsArg{"context", reinterpret_cast<TsArgVal>(widget_of(context))};
  }
  args[n++] = TsArg{"process", static_cast<TsArgVal>(process)};
  args[n++] = TsArg{"object", static_cast<TsArgVal>(object)};
  TsObjectRec* widget = tsCreateObject("cwindow", &tsCWinWidgetClassRec, base, args, n);
  if (!widget) {
    DmReportMessage(kSource, __LINE__, kName, 3, DM_INTERR);
    return;
  }
  DmObjectRef* ref = DmCreateObjectRef(p, object, DsCcwindow, widget, widget, main);
  // Without an entry no handler could find the new widget again, so it is destroyed before the
  // failure is reported.
  if (!ref) {
    widget->destroy();
    DmReportMessage(kSource, __LINE__, kName, 3, DM_INTERR);
    return;
  }
  // The callback carries the entry as client data, so it can only be added once DmCreateObjectRef
  // has made that entry.
  widget->addCallback(tsQuark("callback"),
                      new TsFunctionCallback(widget, DmCWindowCallback, ref->entry));
  DmAddObjectCallbacks(ref->entry, widget);
}

void DmPrintString(std::int32_t process, std::int32_t object) {
  DmObjectEntry* e = find_window(process, object, "DmPrintString");
  if (!e || !tsToolkit) return;
  std::intptr_t text = 0;
  // A missing string or a null pointer draws nothing and is not reported.
  if (!DsGetAttribute(DsNstring, &text) || !text) return;
  // The vertical position comes first in this call, the reverse of the x, y order that DmDrawCPrim
  // passes.
  tsToolkit->cwinPutString(widget_of(e), bounded(attribute(DsNy)), bounded(attribute(DsNx)),
                           reinterpret_cast<const char*>(text), attribute(DsNattribute));
}

void DmPrintPrimitive(std::int32_t process, std::int32_t object) {
  DmObjectEntry* e = find_window(process, object, "DmPrintPrimitive");
  if (!e || !tsToolkit) return;
  std::intptr_t data = 0;
  if (!DsGetAttribute(DsNdata, &data) || !data) return;
  // The length comes from the request, not from a terminator, so a zero byte does not end the data
  // here.
  const std::int32_t length = DsRequestAttributeLength(DsNdata);
  if (length > 0)
    tsToolkit->cwinWriteText(widget_of(e), reinterpret_cast<const char*>(data), length);
}

void DmDrawCPrim(std::int32_t process, std::int32_t object) {
  constexpr const char* kName = "DmDrawCPrim";
  DmObjectEntry* e = find_window(process, object, kName);
  if (!e || !tsToolkit) return;
  TsObjectRec* w = widget_of(e);
  const std::int32_t type = attribute(DsNtype), value = attribute(DsNattribute);
  if (type == 20) {
    // The code sits above the low eight bits: 0x4100 gives 0x41. DsNattribute 1 draws the border
    // with it; another value, or none, sets the border's attributes.
    const std::int32_t code = attribute(DsNcodeFeature) >> 8;
    if (value == 1)
      tsToolkit->cwinDrawBorder(w, code);
    else
      tsToolkit->cwinSetBorderAttributes(w, code);
    // The border forms take no rectangle, so they finish before position and size are read.
    return;
  }
  const std::int32_t x = bounded(attribute(DsNx)), y = bounded(attribute(DsNy));
  const std::int32_t width = bounded(attribute(DsNwidth)), height = bounded(attribute(DsNheight));
  if (type == 2)
    tsToolkit->cwinFillArea(w, x, y, width, height, value);
  else if (type == 5)
    tsToolkit->cwinDrawBox(w, x, y, width, height, value);
  else
    DmReportMessage(kSource, __LINE__, kName, 3, DM_INTERR);
}

void DmChangeCWindow(std::int32_t process, std::int32_t object) {
  const std::int32_t type = attribute(DsNtype);
  // The type is part of the name so that a report from find_window tells which operation failed.
  // The longest text is 22 characters, 11 for -2147483648 and the bracket, 34 in all, which fits
  // with its terminator.
  char name[40];
  std::snprintf(name, sizeof name, "DmChangeCWindow (type %d)", static_cast<int>(type));
  DmProcessEntry* p = nullptr;
  DmObjectEntry* e = find_window(process, object, name, &p);
  if (!e || !tsToolkit) return;
  TsObjectRec* w = widget_of(e);
  // Read once for the whole switch, although a case uses only some of them; what the request
  // leaves out is 0.
  const std::int32_t row = bounded(attribute(DsNrow)), column = bounded(attribute(DsNcolumn));
  const std::int32_t rows = bounded(attribute(DsNrows)), columns = bounded(attribute(DsNcolumns));
  const std::int32_t attr = attribute(DsNattribute);
  switch (type) {
    case 2:
      tsToolkit->cwinErase(w, row, column, rows, columns);
      break;
    case 5:
      tsToolkit->cwinSetAttributeHigh(w, attribute(DsNforeground));
      break;
    case 6:
      tsToolkit->cwinSetColor(w, attribute(DsNbackground));
      break;
    case 7:
      tsToolkit->cwinHideCursor(w);
      break;
    case 8:
      tsToolkit->cwinShowCursor(w);
      break;
    case 9:
      tsToolkit->cwinSetCursorPosition(w, row, column);
      break;
    case 10:
      tsToolkit->cwinSetMark(w);
      break;
    case 12:
      tsToolkit->cwinSetCursorColumn(w, column);
      break;
    case 13:
      tsToolkit->cwinClearToLineEnd(w);
      break;
    case 14:
      tsToolkit->cwinSetAttributes(w, attr);
      break;
    case 15:
      tsToolkit->cwinClearAttributes(w, attr);
      break;
    case 16:
      tsToolkit->cwinReplaceAttributes(w, attr);
      break;
    case 17:
      tsToolkit->cwinSetAttributeLow(w, attr);
      break;
    case 19:
      tsToolkit->cwinClearToEnd(w);
      break;
    case 20:
      tsToolkit->cwinModifyCellAttributes(w, row, column, columns, attribute(DsNmode), attr);
      break;
    case 22:
      // The second window is looked up in the same process. A failed lookup has already been
      // reported, so nothing is copied and the case just ends.
      if (DmObjectEntry* other = find_window(process, attribute(DsNobject), name))
        tsToolkit->cwinCopyOverlap(w, widget_of(other));
      break;
    case 24:
      tsToolkit->cwinMove(w, row, column);
      break;
    case 25:
      tsToolkit->cwinResize(w, rows, columns);
      break;
    case 26:
      tsToolkit->cwinScrollOn(w);
      break;
    case 27:
      tsToolkit->cwinScrollOff(w);
      break;
    case 47: {
      // Mode 1 is the block cursor (drawn reverse), 2 the underline.
      const std::int32_t mode = attribute(DsNmode);
      // Mode 1 becomes toolkit style 0 and mode 2 becomes style 1; another mode, or none, leaves
      // the cursor style unchanged.
      if (mode == 1 || mode == 2) tsToolkit->cwinSetCursorStyle(w, mode == 1 ? 0 : 1);
      break;
    }
    default:
      break;
  }
}

void DmGetCWindowData(std::int32_t process, std::int32_t object) {
  DmObjectEntry* e = find_window(process, object, "DmGetCWindowData");
  if (!e || !tsToolkit) {
    // A missing toolkit gets the error reply too. It carries the same code, 18, as the good
    // answers below.
    DsSendReplyError(18, process, object);
    return;
  }
  const std::int32_t type = attribute(DsNtype);
  int a = 0, b = 0;
  if (type == 11) {
    tsToolkit->cwinCursorPosition(widget_of(e), &a, &b);
    DsBeginReply(18, process, object);
    DsSetAttribute(DsNrow, a);
    DsSetAttribute(DsNcolumn, b);
  } else if (type == 30) {
    tsToolkit->cwinSize(widget_of(e), &a, &b);
    DsBeginReply(18, process, object);
    DsSetAttribute(DsNrows, a);
    DsSetAttribute(DsNcolumns, b);
  } else {
    return;
  }
  DsSendReply();
  // Pushes the reply out of the output stream now instead of leaving it buffered.
  flush();
}

int DmCWindowCallback(TsObjectRec* widget, TsPointer client, TsPointer call) {
  const auto* d = static_cast<const TsCharPointerData*>(call);
  // Calls without event data are dropped, and so are events for a widget that is already being
  // destroyed.
  if (!d || !d->event || (widget && widget->beingDestroyed)) return 0;
  // Everything but a key press goes to the common window callback with its arguments unchanged.
  if (d->event->kind != kTsKeyPressed) return DmWindowCallback(widget, client, call);
  auto* e = static_cast<DmObjectEntry*>(client);
  // The entry's event mask decides whether the shell hears of the key at all.
  if (!e || !DmEventWanted(e, DsNkeyPress)) return 0;
  DsEvent ev{};
  ev.type = DsNkeyPress;
  ev.process = DmEventProcess(e);
  ev.object = e->id;
  DmSendEvent(&ev, 1);
  return 0;
}

void DmDumpCWindowProc(DmObjectEntry* entry) {
  DmWindowEntry* w = DmWindow(entry);
  if (!w) {
    DsTrace("\n");
    return;
  }
  // Pointers are cut to unsigned to match %x, so a 64-bit build shows only the low 32 bits.
  auto word = [](const TsObjectRef& r) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(r.record()));
  };
  DsTrace(", window=[widget=%x root=%x]", word(w->widget), word(w->root_widget));
  // These zeros are printed when there is no widget or toolkit, so the line keeps its form.
  int row = 0, column = 0, rows = 0, columns = 0;
  if (TsObjectRec* widget = w->widget.get(); widget && tsToolkit) {
    tsToolkit->cwinCursorPosition(widget, &row, &column);
    tsToolkit->cwinSize(widget, &rows, &columns);
  }
  DsTrace(",cwin=[row=%d,column=%d,rows=%d,columns=%d]\n", row, column, rows, columns);
}
