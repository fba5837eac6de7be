// What the header bar asks of its native window: a one-line title bar with
// a text, a font, an alignment and colours, docked by the main frame or
// placed by a pseudo window (bar mode). WINDOW is the window object (its
// core) as the widget holds it; every call on a null WINDOW does nothing
// and answers the empty value. Without the native window layer (the
// portable build) nothing is created.
#pragma once

#include <cstdint>
#include <string>

class TsWidgetRec;

class TsHeaderBarWindows {
 public:
  virtual ~TsHeaderBarWindows() = default;
  // The header bar of WIDGET in PARENT with window STYLE (its bar bits
  // included), HEIGHT pixels high, named after the widget. A PARENT that is
  // a frame window docks the bar; any other window holds it where moveTo
  // places it. Null on failure.
  virtual void* create(TsWidgetRec* widget, void* parent, std::uint32_t style, int height);
  virtual void setTitle(void* window, const std::u16string& text);
  // COLORREF: a Windows colour (red in the low byte).
  virtual void setTextColor(void* window, std::uint32_t colorRef);
  virtual void setBackgroundColor(void* window, std::uint32_t colorRef);
  // ALIGNMENT 0 left, 1 centre, 2 right.
  virtual void setAlignment(void* window, int alignment);
  // FONT: the Windows font of a font set.
  virtual void setFont(void* window, void* font);
  // The frame shows or hides its docked bar at once.
  virtual void show(void* window, bool show);
  // Places the bar at X, Y of its parent, as wide as the parent's client
  // area and as high as the bar, and shows it.
  virtual void moveTo(void* window, int x, int y);
  // The sizes of the bar's window and of its client area; false (leaving
  // them) without window.
  virtual bool windowSize(void* window, int* width, int* height);
  virtual bool clientSize(void* window, int* width, int* height);

  static TsHeaderBarWindows& instance();
  // Installs WINDOWS (not owned; null: the one that creates nothing).
  static void install(TsHeaderBarWindows* windows);
};
