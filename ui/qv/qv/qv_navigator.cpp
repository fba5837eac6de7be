// The navigator control's wrapper and the navigator widget's window.
#include "qv_navigator.h"

#include <oleauto.h>

#include "fw_dispatch.h"
#include "ts_classes_views.h"
#include "ts_navigator.h"

// Hosts an OLE control found by its class id and links it to a toolkit widget in both directions.
// Going out, QvNavigatorWindows::create makes the window and setProperty writes a text through the
// control's dispatch interface, turning a thrown fw::OleError into false. Coming back,
// onControlEvent unpacks event 1 and calls g_eventHandler, and toWidget passes the code and texts
// on to the widget. qvInstallNavigatorWindows sets up both ends; while no handler is set, events
// are dropped.
const CLSID kQvNavigatorClsid = {0x8e64c025, 0x80c6, 0x11d0,
                                 {0x92, 0x63, 0x00, 0xc0, 0xd1, 0x57, 0x00, 0xea}};

namespace {
QvNavigatorEventFn g_eventHandler = nullptr;

// The text of an event argument (by reference or not); empty for another type.
std::wstring argumentText(const VARIANT& v) {
  // The conversion writes to a separate VARIANT, so the caller's argument stays as it was. Numbers
  // convert as well: a VT_I4 of 5 gives "5". The text stays empty when the conversion fails or
  // yields a null BSTR.
  VARIANT copy;
  VariantInit(&copy);
  std::wstring text;
  if (SUCCEEDED(VariantChangeType(&copy, const_cast<VARIANT*>(&v), 0, VT_BSTR)) && copy.bstrVal)
    text.assign(copy.bstrVal, SysStringLen(copy.bstrVal));
  VariantClear(&copy);
  return text;
}
}  // namespace

void qvSetNavigatorEventHandler(QvNavigatorEventFn fn) { g_eventHandler = fn; }

bool CNavigator::Create(const wchar_t* windowName, DWORD style, const RECT& rect, HWND parent,
                        UINT controlId, HRESULT* result) {
  return createControl(kQvNavigatorClsid, windowName, style, rect, parent, controlId, result);
}

std::wstring CNavigator::GetProperty(DISPID id) {
  if (!dispatch()) throw fw::OleError(E_POINTER);
  fw::DispatchDriver d(dispatch());
  return d.getText(id);
}

void CNavigator::SetProperty(DISPID id, const std::wstring& value) {
  if (!dispatch()) throw fw::OleError(E_POINTER);
  fw::DispatchDriver d(dispatch());
  d.putText(id, value);
}

void CNavigator::Invoke6(const VARIANT& argument) {
  if (!dispatch()) throw fw::OleError(E_POINTER);
  fw::DispatchDriver d(dispatch());
  d.invoke(6, DISPATCH_METHOD, VT_EMPTY, nullptr, {argument});
}

void QvCNavigator::onControlEvent(DISPID id, DISPPARAMS* args) {
  // Event 1: (16-bit code, text, text), last first in the arguments.
  if (id != 1 || !args || args->cArgs != 3 || !widget || !g_eventHandler) return;
  VARIANT code;
  VariantInit(&code);
  // Converting accepts other integer types and references. A value outside 16 bits, such as 40000,
  // fails and the event is dropped.
  if (FAILED(VariantChangeType(&code, &args->rgvarg[2], 0, VT_I2))) return;
  g_eventHandler(widget, code.iVal, argumentText(args->rgvarg[1]), argumentText(args->rgvarg[0]));
}

// ---- The navigator windows of the toolkit's widget ----
namespace {

class QvNavigatorWindows : public TsNavigatorWindows {
 public:
  void* create(TsWidgetRec* widget, void* parent, int x, int y, int width, int height,
               int controlId) override {
    fw::Window* parentWindow = parent ? static_cast<QvCCore*>(parent)->nativeWindow() : nullptr;
    if (!parentWindow || !parentWindow->handle()) return nullptr;
    auto* nav = new QvCNavigator(widget);
    const RECT rect{x, y, x + width, y + height};
    if (!nav->Create(nullptr, 0, rect, parentWindow->handle(), static_cast<UINT>(controlId))) {
      // Who frees nav depends on how far creation got: with a handle, postNcDestroy deletes it
      // during destruction; without one, that call never comes.
      if (nav->handle()) {
        nav->destroyWindow();  // deletes the window object
      } else {
        delete nav;
      }
      return nullptr;
    }
    // The pointer leaves as a QvCCore because setProperty casts the void pointer back to exactly
    // that base; another base could have a different address.
    return static_cast<void*>(static_cast<QvCCore*>(nav));
  }
  bool setProperty(void* window, int dispid, const std::u16string& value) override {
    auto* nav = window ? dynamic_cast<QvCNavigator*>(static_cast<QvCCore*>(window)) : nullptr;
    if (!nav) return false;
    try {
      nav->SetProperty(dispid, std::wstring(value.begin(), value.end()));
      return true;
    } catch (const fw::OleError&) {
      return false;
    }
  }
};

void toWidget(TsWidgetRec* widget, short code, const std::wstring& text1,
              const std::wstring& text2) {
  if (auto* n = dynamic_cast<TsNavigatorWidgetRec*>(widget))
    n->navigatorEvent(code, std::u16string(text1.begin(), text1.end()),
                      std::u16string(text2.begin(), text2.end()));
}

}  // namespace

void qvInstallNavigatorWindows() {
  // Static, so the pointer given to install stays valid after this function returns.
  static QvNavigatorWindows windows;
  TsNavigatorWindows::install(&windows);
  qvSetNavigatorEventHandler(toWidget);
}
