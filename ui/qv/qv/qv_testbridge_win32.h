// The test-tool bridge: a hidden window that answers an outside GUI test
// tool's requests about the grids of this process (cell values, the
// current cell, counts, positions, colours, the dump of a whole grid)
// through a registered message and a 4096-byte shared block.
//
// It runs only when switched on (QV_TEST_BRIDGE=1 in the environment; off
// by default), answers only for windows of this process, and reads every
// text of the shared block within the block.
#pragma once

#include <windows.h>

class QvCGrid;

inline constexpr wchar_t kQvBridgeMappingName[] = L"ST2WR_IO_PARAM";
inline constexpr wchar_t kQvBridgeMessageName[] = L"WR_ST_SVC_MSG_STR";
inline constexpr wchar_t kQvBridgeClassName[] = L"YesodGridiLAtzanHalonot";
inline constexpr DWORD kQvBridgeBlockSize = 4096;

// Whether the environment switches the bridge on.
bool QvTestBridgeEnabled();
// Creates the mapping, the class, the window and the message once; any
// failure undoes what was done and answers false. Later calls answer the
// first result.
bool QvStartTestBridge();
// The registered message (registered on first use).
UINT QvTestBridgeMessage();
// The bridge's window (null before a successful start).
HWND QvTestBridgeWindow();
// The grid behind WINDOW: the grid window itself, or the grid child
// (control id 1234) of a window that holds one; only windows of this
// process.
bool QvFindGrid(HWND window, QvCGrid** grid);
LRESULT CALLBACK QvTestBridgeWindowProc(HWND window, UINT message, WPARAM code, LPARAM target);
