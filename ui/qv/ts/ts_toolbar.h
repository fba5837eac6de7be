// What the tool bar asks of its native window: a bar of buttons built once
// from records, docked by the main frame or placed in a pseudo window (bar
// mode), whose button states change later. WINDOW is the window object as
// the widget holds it; a call on a null WINDOW does nothing and answers the
// empty value. Without the native window layer (the portable build) no
// window is created, and an image stands for its own bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TsWidgetRec;

// One position of the bar: a separator has neither bitmap nor text.
struct TsToolRecord {
  void* bitmap = nullptr;
  std::u16string text;
  std::uint32_t commandId = 0;  // the command value + 0x8000
  std::int32_t type = 0;        // 1: check button
};

struct TsToolBarCreate {
  void* parent = nullptr;
  bool barMode = false;
  bool textMode = false;
  bool dockable = true;
  std::uint32_t gravity = 0;   // 0 top, 1 bottom, 2 left, 3 right, 4 floating, 5 hidden
  void* followBar = nullptr;   // the window of the bar this one follows
  std::int32_t buttonWidth = -1;  // -1: the bar's own (100)
};

class TsToolBarWindows {
 public:
  virtual ~TsToolBarWindows() = default;
  // The bitmap of IMAGE (a TsImageRec) against the button face; null for a
  // null image, and null with FAILED set when the conversion failed.
  virtual void* makeBitmap(void* image, bool* failed);
  // The shared blank bitmap (1 x 16 of the button face) of text buttons.
  virtual void* blankBitmap();
  virtual void freeBitmap(void* bitmap);
  // The bar of WIDGET with RECORDS; null on failure.
  virtual void* create(TsWidgetRec* widget, const TsToolBarCreate& how,
                       const std::vector<TsToolRecord>& records);
  virtual void setTitle(void* window, const std::u16string& text);
  // BUTTON counts from 1; STATE 0x01 enabled, 0x02 checked.
  virtual void setButtonState(void* window, std::uint32_t button, std::uint32_t state);
  // False for a button outside the bar.
  virtual bool buttonState(void* window, std::uint32_t button, std::uint32_t* state);
  // The position code as read back (5 hidden, 4 floating).
  virtual std::uint32_t position(void* window);
  // The frame shows or hides its bar at once; a docked bar commits its
  // layout again.
  virtual void show(void* window, bool show);
  // Bar mode: places the bar at X, Y of its parent and shows it.
  virtual void moveTo(void* window, int x, int y);
  virtual bool windowSize(void* window, int* width, int* height);
  virtual bool clientSize(void* window, int* width, int* height);

  static TsToolBarWindows& instance();
  // Installs WINDOWS (not owned; null: the one that creates nothing).
  static void install(TsToolBarWindows* windows);
};
