// What the message box widget asks of its native dialog. The client's
// window layer installs the implementation; BOX is the dialog's window
// object as the widget holds it. Without it (the portable build) no dialog
// is made and every call does nothing.
#pragma once

#include <cstdint>

class TsMessageBoxWidgetRec;

class TsMessageBoxWindows {
 public:
  virtual ~TsMessageBoxWindows() = default;
  // The empty dialog of BOX as a child of PARENT (a widget's window object;
  // null: the desktop); without CANCEL the close command leaves the system
  // menu; RIGHTTOLEFT adds the right-to-left layout style. Null on failure.
  virtual void* createBox(TsMessageBoxWidgetRec* box, void* parent, bool cancel, bool rightToLeft);
  // The box's contents from the widget's values (title, text, symbol or
  // bitmap, buttons 0x8000 + code), laid out, sized, shown, centred on the
  // owner (the top-level window of PARENT; null: the desktop), the focus on
  // the default button.
  virtual void fillBox(void* window, TsMessageBoxWidgetRec* box, void* parent);
  // The top-level window of PARENT enabled or disabled.
  virtual void enableOwner(void* parent, bool on);
  // The system beep of TYPE (0x10, 0x30, 0x40 or 0).
  virtual void beep(unsigned type);

  static TsMessageBoxWindows& instance();
  // Installs WINDOWS (not owned; null: the one that makes nothing).
  static void install(TsMessageBoxWindows* windows);
};
