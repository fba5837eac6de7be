// fw control container: a windowed ActiveX control hosted as a child
// window.
//
// ControlWindow::createControl makes the control of a class, activates it
// in place in a rectangle of its parent window, gives the control's window
// the child id and style asked for and attaches this window object to it
// (so the object lives and ends with that window). The site answers the
// control's questions (its window, the in-place frame, ambient properties)
// and sinks the control's default event interface: each event arrives at
// onControlEvent. The control's members are reached through its IDispatch
// (dispatch()).
#pragma once

#include <ocidl.h>
#include <ole2.h>
#include <windows.h>

#include "fw.h"

namespace fw {

class ControlWindow : public Window {
 public:
  ControlWindow();
  ~ControlWindow() override;

  // False (nothing left) when the control cannot be made or activated; the
  // system's result in RESULT.
  bool createControl(const CLSID& clsid, const wchar_t* windowName, DWORD style, const RECT& rect,
                     HWND parent, UINT id, HRESULT* result = nullptr);
  // The control's automation interface (not counted), or null.
  IDispatch* dispatch() const { return dispatch_; }

 protected:
  // An event of the control's default event interface; ARGS as the
  // control gave them (last first).
  virtual void onControlEvent(DISPID id, DISPPARAMS* args);

 private:
  class Site;
  void releaseControl();
  Site* site_ = nullptr;
  IOleObject* object_ = nullptr;
  IDispatch* dispatch_ = nullptr;
  IConnectionPoint* events_ = nullptr;
  DWORD eventCookie_ = 0;
  friend class Site;
};

}  // namespace fw
