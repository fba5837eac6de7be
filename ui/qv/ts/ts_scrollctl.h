// What the scroll bar, track bar and tab frame widgets ask of their native
// controls: the native window layer installs the controls that make and
// drive them. WINDOW is the window object as the widget holds it; every
// call on a null WINDOW does nothing and answers the empty value. Without
// the native window layer (the portable build) nothing is created.
#pragma once

#include <cstdint>
#include <string>

class TsWidgetRec;

class TsScrollControls {
 public:
  enum class Kind { kScrollBar, kTrackBar, kTabControl };
  virtual ~TsScrollControls() = default;
  // Makes the control of KIND for WIDGET as a child of PARENT at X, Y of
  // WIDTH x HEIGHT. Null on failure.
  virtual void* create(Kind kind, TsWidgetRec* widget, void* parent, std::uint32_t style, int x,
                       int y, int width, int height, int id);
  // The system's height of a vertical scroll bar's thumb.
  virtual int verticalThumbHeight();

  // Scroll bars: the range 0 to SPAN, the position, the page size.
  virtual void setScrollRange(void* window, std::int64_t span);
  virtual void setScrollPosition(void* window, std::int64_t position);
  virtual void setScrollPage(void* window, std::uint32_t page);
  // Track bars: the range 0 to SPAN (without redraw), the position (with
  // redraw), the ticks (FREQUENCY below 1 clears them).
  virtual void setTrackRange(void* window, std::int64_t span);
  virtual void setTrackPosition(void* window, std::int64_t position);
  virtual void setTickFrequency(void* window, std::int32_t frequency);

  // Tab controls: INDEX counts from 0; DATA is the tab's enabled flag.
  virtual void removeTabs(void* window);
  virtual void addTab(void* window, int index, const std::u16string& text, std::intptr_t data);
  virtual void setTabData(void* window, int index, std::intptr_t data);
  virtual int tabCount(void* window);
  virtual void selectTab(void* window, int index);
  virtual int selectedTab(void* window);
  // The window rectangle that shows a display area of WIDTH x HEIGHT, and
  // the display area's offset inside it.
  virtual void tabWindowSize(void* window, int width, int height, int* windowWidth,
                             int* windowHeight, int* areaX, int* areaY);

  // Scrolled windows: BAR 0 the horizontal, 1 the vertical window bar.
  virtual void showWindowBar(void* window, int bar, bool show);
  virtual void setWindowBarRange(void* window, int bar, int maximum);
  virtual void setWindowBarPosition(void* window, int bar, int position);
  // The client size of WINDOW (0 x 0 without).
  virtual void clientSize(void* window, int* width, int* height);

  static TsScrollControls& instance();
  // Installs CONTROLS (not owned; null: the one that creates nothing).
  static void install(TsScrollControls* controls);
};
