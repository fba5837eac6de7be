// The query procedures of the tool bar and the status bar objects: the
// state of one tool-bar button, the text of one status-bar pane.
#pragma once

#include <cstdint>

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
void DmInstallBarProcs();
