// Compound objects: one CreateObject builds several toolkit widgets, the
// internal widgets of the class's extension record, each with its own
// argument list; the request's attributes are distributed among them by
// each internal widget's access bitmaps. Main windows and sliders are made
// so. GUI thread only; the argument lists live in the class's table and
// serve one request at a time.
#pragma once

#include <cstdint>

#include "dm_class.h"

struct DmProcessEntry;
struct DmObjectEntry;

// The class procedures of compound classes.
int DmCreateCompoundWidgetProc(DmProcessEntry* process, std::int32_t object,
                               const DmObjectClassRec* row);
int DmChangeCompoundWidgetProc(DmProcessEntry* process, DmObjectEntry* entry);
int DmGetCompoundWidgetProc(DmProcessEntry* process, DmObjectEntry* entry);

// The steps: the fixed arguments of each internal widget; the request's
// attributes in MODE (0 create, 1 change, 2 get collect, 3 get answer);
// the widgets (0 after a report: none of them is left); one set-values or
// get-values call per internal widget that received arguments; the
// argument lists emptied and their owned values freed.
int DmInitArgListsInternWidgets(DmProcessEntry* process, DmObjectEntry* entry,
                                const DmObjectClassRec* row);
void DmProcessArgListsInternWidgets(int mode, DmProcessEntry* process, DmObjectEntry* entry);
int DmCreateInternWidgets(DmProcessEntry* process, DmObjectEntry* entry,
                          const DmObjectClassRec* row);
void DmSetValuesArgListInternWidgets(DmObjectEntry* entry);
void DmGetValuesArgListInternWidgets(DmObjectEntry* entry);
void DmFreeArgListsInternWidgets(const DmObjectClassRec* row);

// The toolkit widget an internal widget's field of ENTRY holds (FIELD: a
// byte position in the entry, or DM_FIELD_NONE: null).
TsObjectRec* DmInternWidgetAt(DmObjectEntry* entry, int field);

// The slider's internal widgets: the fixed arguments of its three labels
// (each with its "mirror" value) and of its track bar, and the labels' and
// track bar's post-create function (the standard callbacks on each label;
// the track bar, the entry's widget, gets them when the create ends).
void DmSliderLabelArgs(DmProcessEntry* process, DmObjectEntry* entry, const DmObjectClassRec* row,
                       int* count, TsArg* args);
void DmSliderTrackbarArgs(DmProcessEntry* process, DmObjectEntry* entry,
                          const DmObjectClassRec* row, int* count, TsArg* args);
void DmSliderPostCreate(DmProcessEntry* process, DmObjectEntry* entry, TsObjectRec* widget);

// Puts the compound procedures and the main window's into their class
// rows (once, at start; after DmInstallWidgetProcs).
void DmInstallCompoundProcs();
