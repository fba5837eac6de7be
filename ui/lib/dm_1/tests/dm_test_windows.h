// What the display manager's tests on real windows (under Wine) share: the
// window of a widget and running the thread's pending messages.
#pragma once

#include <windows.h>

#include "qv_core.h"
#include "ts_widget.h"

namespace dmtest {

inline HWND hwnd_of(TsObjectRec* w) {
  return w && w->window() ? static_cast<QvCCore*>(w->window())->coreHandle() : nullptr;
}

// Runs the thread's pending messages, a few rounds with short waits.
inline void pump() {
  for (int round = 0; round < 5; ++round) {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

}  // namespace dmtest
