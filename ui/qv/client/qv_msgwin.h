// The message window (Windows): the one scrolling text window of the
// process, of class "LogWindow", that keeps the last lines the runtime's
// reporter writes (MessageWindowSize, 1000 by default, at least 100),
// copies them all to the clipboard on Ctrl+C, and after a fatal error runs
// its own modal loop until the user closes it.
#pragma once

#include <windows.h>

// 0, or -1 when one exists already or creation fails. TITLE is XCS text.
int QvOpenMessageWindow(const char* title);
// Appends TEXT (XCS) as a line and repaints.
void QvWriteMessageWindow(const char* text);
int QvHasMessageWindow();
// The reporter's hooks: is there a window, open one, write a line.
void qvInstallMessageWindowHooks();
// Marks the window modal and runs the message loop until WM_QUIT; 0.
int QvModalMessageLoop();

void QvRestoreMessageWindow();
void QvRaiseMessageWindowTop();
void QvRestoreAndRaiseMessageWindow();
void QvHideMessageWindow();
void QvRepaintMessageWindow();
HWND QvMessageWindowHandle();

// Tests: the window style (WS_OVERLAPPEDWINDOW | WS_MINIMIZE by default;
// under Wine without a window manager a plain popup hides at once).
void qvSetMessageWindowStyle(DWORD style);
// Tests: the kept lines, the top line and the capacity.
int qvMessageWindowLineCount();
int qvMessageWindowCapacityNow();
// Tests: destroys the window and its lines (as at process exit).
void qvDeleteMessageWindow();
