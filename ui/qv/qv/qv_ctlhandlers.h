// The common control handlers that the list box and combo box windows
// share: the cursor rule, help, the widget's popup menu, its commands and
// the record-link text of the selected item. Each window's message map
// calls these with its own handle; what differs between the windows (which
// item is selected, which window the popup belongs to) is passed in.
#pragma once

#include <cstdint>
#include <string>

#include "qv_core.h"

// WM_SETCURSOR of WINDOW (CORE's window, or the window CORE stands for):
// the cursor rule, else the default handling of OWNER.
void qvControlSetCursor(QvCCore& core, fw::Window& owner, HWND window, fw::Message& m);
// WM_HELPHITTEST and WM_HELP: help only without Shift, Ctrl and Alt,
// always handled.
void qvControlHelpHitTest(QvCCore& core, HWND window, fw::Message& m);
void qvControlHelp(QvCCore& core, fw::Message& m);
// WM_CONTEXTMENU received by OWNER (WINDOW its handle) for WIDGET: the
// widget's popup menu, at the centre of WINDOW when the request came from
// the keyboard; without a popup menu the default handling.
void qvControlContextMenu(TsWidgetRec* widget, fw::Window& owner, HWND window, fw::Message& m);
// WM_COMMAND of a popup-menu id for WIDGET (see qvRunPopupCommand).
void qvControlCommand(TsWidgetRec* widget, fw::Message& m);

// The widget's popup menu at the message's screen point (the centre of
// SCREENRECT when the request came from the keyboard), owned by OWNER;
// false without a popup menu.
bool qvTrackWidgetPopupMenu(TsWidgetRec* widget, HWND owner, LPARAM point, const RECT& screenRect);
// A popup-menu command ID: the about box for 0xAFFF, else the widget's
// popup callbacks with ID - 0x8000.
void qvRunPopupCommand(TsWidgetRec* widget, UINT id);
// The record-link text of MODE of a list's selected item (null DATA: none)
// of WIDGET: the item's data as the value, the widget's drag names as the
// link names, the server's host.
bool qvItemLinkText(TsWidgetRec* widget, const std::int32_t* data, int mode,
                    std::u16string* text);
