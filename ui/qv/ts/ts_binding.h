// The flat binding of the toolkit object: one plain function per operation
// (Ts + the operation's name with a capital first letter; cwin, gwin and
// gpart become CWin, GWin and GPart), each calling the process-wide toolkit
// object with the same arguments; plus argument lists from variadic
// (name, value) pairs, create-and-manage, and copies of resource values.
// Every binding function needs the toolkit object (TsToolkitStart has run);
// the value functions do not.
#pragma once

#include "ts_toolkit.h"

#define TS_DECLARE_BINDING(Binding, op, Ret, Params, Args) Ret Binding Params;
#define TS_NO_DECLARATION(Binding, op, Ret, Params, Args)
TS_TOOLKIT_OPERATIONS(TS_DECLARE_BINDING, TS_NO_DECLARATION)
#undef TS_DECLARE_BINDING
#undef TS_NO_DECLARATION

// The binding functions' names in the toolkit's order.
extern const char* const kTsBindingNames[];
extern const int kTsBindingCount;

// map, then the application's main window (the logo window) is hidden and
// its timer stopped when it runs; the answer is what stopping gave, else
// map's.
int TsMap(TsObjectRec* object);
// A realized WIDGET maps through TsMap (the logo hidden, the answer TsMap's);
// an unrealized one only gets mappedWhenManaged set, so that it maps when
// it is realized (answer 0). A null widget is ignored.
int TsMapWidget(TsWidgetRec* widget);
// A realized WIDGET is unmapped; an unrealized one gets mappedWhenManaged
// cleared. A null widget is ignored.
void TsUnmapWidget(TsWidgetRec* widget);
// The position of OBJECT's origin in its shell; answers y.
int TsTranslateToShell(TsObjectRec* object, int* x, int* y);
// Selects the whole text of a text widget (the one binding of
// textSetSelection, with 0 and -1).
void TsTextSelectAll(TsObjectRec* widget);

// The variadic forms take (name, value) pairs ended by a null name; each
// value is passed as a TsArgVal (for getValues the address that receives
// the value). The names must outlive the call only.
TsObjectRec* TsVaCreateWidget(const char* name, TsObjectClassRec* classRec, TsObjectRec* parent,
                              ...);
TsObjectRec* TsCreateManagedWidget(const char* name, TsObjectClassRec* classRec,
                                   TsObjectRec* parent, ArgList args, Cardinal count);
TsObjectRec* TsVaCreateManagedWidget(const char* name, TsObjectClassRec* classRec,
                                     TsObjectRec* parent, ...);
void TsVaGetValues(TsObjectRec* object, ...);
void TsVaSetValues(TsObjectRec* object, ...);
void TsCirculateChildrenUp(TsObjectRec* object);
void TsCirculateChildrenDown(TsObjectRec* object);

// ---- Resource value copies ----
struct TsLongArrayValue {
  Cardinal count;
  std::int32_t* values;
};
struct TsVoidValue {
  Cardinal size;
  void* data;
};
// A new copy of TEXT (null stays null); free it with TsFreeString.
char* TsDupString(const char* text);
void TsFreeString(char* text);
// A new array copy of the count values; {0, null} for a count of 0 or a
// null pointer.
TsLongArrayValue TsDupLongArray(TsLongArrayValue value);
// Frees the array and clears the value; a null pointer is left as it is.
void TsFreeLongArray(TsLongArrayValue* value);
TsVoidValue TsDupVoidValue(TsVoidValue value);
void TsFreeVoidValue(TsVoidValue* value);
