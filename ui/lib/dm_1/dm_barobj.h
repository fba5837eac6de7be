// The query procedures of the tool bar and the status bar objects: the
// state of one tool-bar button, the text of one status-bar pane.
#pragma once

#include <cstdint>

#include "ts_callback.h"

struct TsArg;
struct DmObjectClassRec;

struct DmProcessEntry;
struct DmObjectEntry;

// QueryObject of a tool bar: with DsNbutton, DsNbuttonState of that button
// (0 for a number outside the bar, which the tool bar reports).
int DmQueryToolBarProc(DmProcessEntry* process, DmObjectEntry* entry);
// QueryObject of a status bar: with DsNstatusPane, DsNstatusText of that
// pane, "" when it has none or is outside the bar.
int DmQueryStatusBarProc(DmProcessEntry* process, DmObjectEntry* entry);
// Whether the request may create tool bar OBJECT of PROCESS: it needs
// DsNcommandList (else DM_NOCOMMANDS) and DsNimageList or DsNstringArray
// (else DM_NOIMAGE), checked in that order and reported.
bool DmInitToolBarObject(DmProcessEntry* process, std::int32_t object);

// The speed bar: a row of push buttons the shell makes one by one as
// sub-objects (type 26, ids of the shell's choosing, kept in the bar's
// list). Requests for an id the bar does not hold do nothing.
void DmSpeedBarAddArgsProc(DmProcessEntry* process, DmObjectEntry* entry, TsArg* args,
                           int* count, int capacity);
void DmSpeedBarPostCreateProc(DmProcessEntry* process, DmObjectEntry* entry,
                              const DmObjectClassRec* row);
// Destroys the buttons with the bar (one in use by others is only marked).
void DmDestroySpeedBarObjectProc(DmObjectEntry* entry);
int DmCreateSpeedBarItem(DmProcessEntry* process, DmObjectEntry* bar, std::int32_t id);
int DmChangeSpeedBarItem(DmProcessEntry* process, DmObjectEntry* bar, std::int32_t id);
// Replies with the button's attributes as a GetObject (25).
int DmGetSpeedBarItem(DmProcessEntry* process, DmObjectEntry* bar, std::int32_t id);
// A reply error: buttons answer no query.
int DmQuerySpeedBarItem(DmProcessEntry* process, DmObjectEntry* bar, std::int32_t id);
int DmDestroySpeedBarItem(DmProcessEntry* process, DmObjectEntry* bar, std::int32_t id);
// "activateCallback" of a button (client data: its entry): the button
// select event now to the main window's process group, button = the
// return value, state = 26; the keyboard focus back to the main window.
int DmSpeedBarButtonCallback(TsObjectRec* widget, TsPointer entry, TsPointer call);
// The number of buttons of speed bar ENTRY (0 for anything else).
int DmSpeedBarButtonCount(DmObjectEntry* entry);
// Its button at INDEX, in the order they were made; null outside.
DmObjectEntry* DmSpeedBarButtonAt(DmObjectEntry* entry, int index);

void DmInstallBarProcs();
