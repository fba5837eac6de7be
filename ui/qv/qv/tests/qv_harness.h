// The widget test harness under Wine and the test display: widgets are
// made and driven through the toolkit, their windows are real, and what
// the windows show is read back with plain messages. It brings
// - a shell widget of its own with a top-level window shown without
//   activation (a managed window would wait for a window manager),
// - the message pump with a bound, and the pointer parked off the windows,
// - the read-back helpers (style bits, text, control id, rectangle in the
//   parent's client area),
// - the seams of what the display cannot vary (palette capability, screen
//   height, beep), reset when the fixture ends,
// - the callback recorder and the error-stream capture of the portable
//   half (ts_harness.h, ts_capture.h), and screenshots.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "qv_core.h"
#include "qv_test_windows.h"
#include "ts_capture.h"
#include "ts_harness.h"
#include "ts_widget_classes.h"

namespace qvharness {

// The bounded message pump of this layer's window tests.
using qvtest::pumpPending;
using qvtest::pumpUntil;

HWND hwndOf(const TsObjectRec* widget);
DWORD styleOf(const TsObjectRec* widget);
DWORD exStyleOf(const TsObjectRec* widget);
std::wstring textOf(const TsObjectRec* widget);
int controlIdOf(const TsObjectRec* widget);
// The window's rectangle in its parent's client coordinates.
RECT rectInParent(const TsObjectRec* widget);
// The extent of TEXT in the Windows font FONT.
SIZE textExtent(void* font, const std::wstring& text);

// A shell with a real top-level popup window (no caption: the display has
// no window manager), mapped without activation.
class ShellRec : public tswtest::ShellRec {
 public:
  using tswtest::ShellRec::ShellRec;
  ShellRec(const ShellRec&) = default;
  TS_OBJECT_CLONE(ShellRec)
  void createWindow(void*) override;
  void map() override;
};
extern tswtest::Class<ShellRec> shellClass;

// What the seams answered and counted.
struct SeamLog {
  bool nonPalette = true;
  int screenHeight = 600;
  int beeps = 0;
  int paletteQuestions = 0;
};

class WidgetTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A shell at 40, 40 of WIDTH x HEIGHT, realized and mapped.
  ShellRec* makeShell(int width, int height);
  template <typename Rec>
  Rec* make(const char* name, TsObjectClassRec* cls, TsObjectRec* parent,
            std::vector<TsArg> args = {}) {
    return static_cast<Rec*>(
        tsCreateObject(name, cls, parent, args.data(), static_cast<Cardinal>(args.size())));
  }
  // Saves the screen as NAME.png in the build tree's screenshot folder.
  void screenshot(const wchar_t* name);

  SeamLog seams;
  TsLogCapture errors;
  TsCallbackRecorder callbacks;
  ShellRec* shell = nullptr;
};

}  // namespace qvharness
