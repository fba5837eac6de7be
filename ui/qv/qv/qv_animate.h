// The status bar's busy animation: a small window of the class
// "X_WND_ANIMATE" that shows the images of its image list one after the
// other, one step per tick of timer 1 (500 ms). A stop is honoured only at
// the end of a cycle: the tick after the last image draws the background
// alone and, when a stop was asked for, ends the animation and hides the
// window.
#pragma once

#include <windows.h>
// (commctrl.h wants windows.h before it)
#include <commctrl.h>

#include "fw.h"

class CXWndAnimate : public fw::Window {
 public:
  CXWndAnimate() = default;
  ~CXWndAnimate() override;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();

  // The window class, registered on first use.
  static const wchar_t* className();
  static constexpr UINT_PTR kTimerId = 1;
  static constexpr UINT kTickMs = 500;

  // Takes LIST (may be null) and deletes the previous one.
  void SetImageList(HIMAGELIST list);
  // Starts from before the first image; false without window.
  bool Start();
  void RequestStop() { stopRequested_ = true; }

  HIMAGELIST imageList() const { return images_; }
  int imageCount() const { return images_ ? ImageList_GetImageCount(images_) : 0; }
  // -1 before the first image of a cycle.
  int frame() const { return frame_; }
  bool running() const { return running_; }
  bool stopRequested() const { return stopRequested_; }
  // The running timer's id, (UINT_PTR)-1 when none.
  UINT_PTR timerId() const { return timerId_; }

  // What starts and ends the tick timer (tests put their own here, so
  // that only the ticks they send arrive).
  struct Timers {
    UINT_PTR (*set)(HWND window, UINT_PTR id, UINT ms);
    void (*kill)(HWND window, UINT_PTR id);
  };
  static void setTimers(const Timers& timers);

 private:
  bool onTimer(fw::Message& m);
  bool onPaint(fw::Message& m);
  bool onEraseBkgnd(fw::Message& m);
  // The background and the current image.
  void draw(HDC dc);

  HIMAGELIST images_ = nullptr;  // owned
  UINT_PTR timerId_ = static_cast<UINT_PTR>(-1);
  int frame_ = -1;
  bool stopRequested_ = false;
  bool running_ = false;
};
