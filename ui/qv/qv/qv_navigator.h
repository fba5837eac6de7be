// The navigator view's windows: CNavigator hosts the navigator control (a
// control supplied from outside the system, under its class id) and
// speaks to it by DISPID; QvCNavigator is the navigator widget's window,
// which receives the control's event for the widget.
#pragma once

#include <windows.h>

#include <string>

#include "fw_control.h"
#include "qv_core.h"

class TsWidgetRec;

// {8E64C025-80C6-11D0-9263-00C0D15700EA}
extern const CLSID kQvNavigatorClsid;

class CNavigator : public fw::ControlWindow {
 public:
  // Makes the control in RECT of PARENT as child CONTROL_ID (no
  // persistence data, no licence key); false when it cannot be made.
  bool Create(const wchar_t* windowName, DWORD style, const RECT& rect, HWND parent, UINT controlId,
              HRESULT* result = nullptr);
  // Properties 1 to 5 (texts) and method 6 (one VARIANT, no result), each
  // one dispatch call. A failed call throws fw::OleError.
  std::wstring GetProperty(DISPID id);
  void SetProperty(DISPID id, const std::wstring& value);
  void Invoke6(const VARIANT& argument);
};

// What the navigator widget does with the control's event 1 (code, text
// 1, text 2): the widget's navigator event. Set by the toolkit; none at
// first.
using QvNavigatorEventFn = void (*)(TsWidgetRec* widget, short code, const std::wstring& text1,
                                    const std::wstring& text2);
void qvSetNavigatorEventHandler(QvNavigatorEventFn fn);
// Installs the toolkit navigator widget's windows (ts_navigator.h) and
// the handler that hands the control's event to the widget.
void qvInstallNavigatorWindows();

class QvCNavigator : public CNavigator, public QvCCore {
 public:
  explicit QvCNavigator(TsWidgetRec* widget) : QvCCore(widget, true) {}
  // Its handlers answer nothing of the window's creation.
  bool seesCreationMessages() const override { return false; }
  void postNcDestroy() override { delete this; }

 protected:
  void onControlEvent(DISPID id, DISPPARAMS* args) override;
};
