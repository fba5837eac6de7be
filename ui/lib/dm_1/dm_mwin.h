// Main windows: the top-level window of a server session, a compound of a
// frame shell, a speed-bar area, a status bar, a work area and the
// character-session base. The procedures of its class row, the fixed
// arguments of its internal widgets, the SetStatusField request and the
// realize and close steps. GUI thread only.
#pragma once

#include <cstdint>

#include "dm_class.h"
#include "ts_callback.h"

struct DmProcessEntry;
struct DmObjectEntry;
struct DmMainWindowEntry;

// The flags word at creation: both built-in bars hidden.
constexpr std::uint32_t DM_MWIN_FLAGS = 0xa06;
constexpr std::uint32_t DM_MWIN_NO_STATUS_BAR = 0x4;
constexpr std::uint32_t DM_MWIN_NO_SPEED_BAR = 0x200;
// What the user's close of a main window is reported as: a key press with
// this key and state.
constexpr std::int32_t DM_CLOSE_KEY = 0x403;
constexpr std::int32_t DM_CLOSE_STATE = 0x800;

void DmMWinAddArgsProc(DmProcessEntry* process, DmObjectEntry* entry, TsArg* args, int* count,
                       int capacity);
// The initialise functions of the frame shell, the speed-bar area, the
// status bar, the work area and the character-session base.
void DmMWinInitShellArgList(DmProcessEntry* process, DmObjectEntry* entry,
                            const DmObjectClassRec* row, int* count, TsArg* args);
void DmMWinInitSpeedBarArgList(DmProcessEntry* process, DmObjectEntry* entry,
                               const DmObjectClassRec* row, int* count, TsArg* args);
void DmMWinInitStatusBarArgList(DmProcessEntry* process, DmObjectEntry* entry,
                                const DmObjectClassRec* row, int* count, TsArg* args);
void DmMWinInitWorkAreaArgList(DmProcessEntry* process, DmObjectEntry* entry,
                               const DmObjectClassRec* row, int* count, TsArg* args);
void DmMWinInitBaseArgList(DmProcessEntry* process, DmObjectEntry* entry,
                           const DmObjectClassRec* row, int* count, TsArg* args);
void DmMWinPostCreateProc(DmProcessEntry* process, DmObjectEntry* entry,
                          const DmObjectClassRec* row);
// Manages or unmanages the speed-bar area and the status bar by the flags
// word.
void DmMWinShowBars(DmMainWindowEntry* window);
// Realizes the window, gives it the focus and puts the close callback on
// its shell.
void DmMWinRealize(DmMainWindowEntry* window);
void DmDestroyMWObjectProc(DmObjectEntry* entry);
// The SetStatusField request.
void DmSetStatusField(std::int32_t process, std::int32_t object);
// The close callback used when the client program gives none: the close
// goes to the window's process group (its own process without one) as a
// key press of DM_CLOSE_KEY with state DM_CLOSE_STATE. Client data: the
// main window entry.
int DmMWinCloseCallback(TsObjectRec* widget, TsPointer client, TsPointer call);
// The window's menu list: the bar and popup menus that belong to it, in
// the order they were added (the last bar menu added is the current one).
// Add answers 1, or 0 when WINDOW is no main window or memory is short;
// removing a menu that is not in the list does nothing. The window's
// destruction reports a list that is not empty and releases it.
int DmMWinAddMenu(DmObjectEntry* window, DmObjectEntry* menu);
void DmMWinRemoveMenu(DmObjectEntry* window, DmObjectEntry* menu);
int DmMWinMenuCount(DmObjectEntry* window);
// The last menu of TYPE in the list, or null.
DmObjectEntry* DmMWinLastMenu(DmObjectEntry* window, std::int32_t type);
// The window's flags word.
std::uint32_t DmMWinFlags(DmObjectEntry* window);

// Puts the procedures into the main window's class row and its internal
// widgets (DmInstallCompoundProcs calls it).
void DmInstallMainWindowProcs();
