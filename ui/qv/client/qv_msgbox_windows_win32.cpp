// The message box widget's dialog: a QvCMessageBox per box, speaking to
// its widget through a small owner object, deleted with its window.
#include <windows.h>

#include <string>
#include <vector>

#include "qv_core.h"
#include "qv_msgbox.h"
#include "ts_classes_shells.h"
#include "ts_msgbox.h"
#include "ts_msgboxwin.h"
#include "xcscstring.h"

namespace {

HWND hwndOf(void* window) {
  return window ? static_cast<QvCCore*>(window)->coreHandle() : nullptr;
}

std::wstring wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

// The widget as the dialog sees it: the window's own widget pointer, which
// the toolkit clears when the widget lets go of its window, so that a late
// command reaches no freed widget.
class WidgetOwner : public QvMessageBoxOwner {
 public:
  TsWidgetRec* widget() override { return core ? core->widget : nullptr; }
  void callSelectCallback(int code) override {
    if (TsMessageBoxWidgetRec* b = box()) b->callSelectCallback(code);
  }
  void askHelp() override {
    if (TsMessageBoxWidgetRec* b = box()) b->askHelp();
  }
  int cancelButton() override { return box() ? box()->cancelCode : 0; }
  std::u16string messageText() override { return box() ? box()->messageText : u""; }
  std::vector<int> buttonOrder() override {
    std::vector<int> order;
    if (TsMessageBoxWidgetRec* b = box())
      for (std::uint32_t i = 0; i < b->buttons.count; ++i)
        order.push_back(static_cast<int>(b->buttons.values[i]));
    return order;
  }
  QvCCore* core = nullptr;

 private:
  TsMessageBoxWidgetRec* box() { return dynamic_cast<TsMessageBoxWidgetRec*>(widget()); }
};

// The owner comes first so that it exists when the dialog is built on it.
struct OwnerHolder {
  WidgetOwner owner;
};

class BoxWindow : private OwnerHolder, public QvCMessageBox {
 public:
  explicit BoxWindow(TsMessageBoxWidgetRec* box) : QvCMessageBox(&owner) {
    widget = box;
    owner.core = this;
  }
  void postNcDestroy() override { delete this; }
};

class QvMessageBoxWindows : public TsMessageBoxWindows {
 public:
  void* createBox(TsMessageBoxWidgetRec* box, void* parent, bool cancel,
                  bool rightToLeft) override {
    auto* w = new BoxWindow(box);
    if (!w->create(hwndOf(parent))) {
      delete w;
      return nullptr;
    }
    HWND h = w->handle();
    if (!cancel)
      if (HMENU menu = GetSystemMenu(h, FALSE)) DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND);
    if (rightToLeft)
      SetWindowLongW(h, GWL_EXSTYLE, GetWindowLongW(h, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
    return static_cast<QvCCore*>(w);
  }

  void fillBox(void* window, TsMessageBoxWidgetRec* box, void* parent) override {
    auto* w = dynamic_cast<BoxWindow*>(static_cast<QvCCore*>(window));
    if (!w || !w->handle()) return;
    HWND h = w->handle();
    XcsCString title;
    title.SetXcsString(box->titleText ? box->titleText : "");
    SetWindowTextW(h, wide(title.text()).c_str());
    w->CreateText(box->messageText);
    XcsCString names;
    names.SetXcsString(box->buttonNames ? box->buttonNames : "");
    std::vector<int> codes;
    for (std::uint32_t i = 0; i < box->buttons.count; ++i)
      codes.push_back(static_cast<int>(box->buttons.values[i]));
    w->CreateButtons(static_cast<int>(codes.size()), codes.data(), tsSplitBoxNames(names.text()));
    if (box->image)
      w->CreatePixmap(static_cast<HBITMAP>(box->symbolBitmap), true);
    else
      w->CreatePixmap(box->pixmap);
    w->CalculateLayout();
    w->RepositionControls();
    // The layout's size and 10 pixels each way as the client area.
    RECT r{0, 0, w->layout().client.cx + 10, w->layout().client.cy + 10};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(h, GWL_EXSTYLE)));
    const int width = r.right - r.left, height = r.bottom - r.top;
    // Centred on the owner, or on the desktop without one.
    HWND owner = parent ? GetAncestor(hwndOf(parent), GA_ROOT) : nullptr;
    RECT around;
    if (!owner || !GetWindowRect(owner, &around)) GetWindowRect(GetDesktopWindow(), &around);
    const int x = around.left + (around.right - around.left - width) / 2;
    const int y = around.top + (around.bottom - around.top - height) / 2;
    SetWindowPos(h, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(h, SW_SHOW);
    w->SetDefaultButton(box->defaultButton);
  }

  void enableOwner(void* parent, bool on) override {
    if (HWND owner = GetAncestor(hwndOf(parent), GA_ROOT)) EnableWindow(owner, on ? TRUE : FALSE);
  }

  void beep(unsigned type) override {
    if (qvSeams().messageBeep) return qvSeams().messageBeep(type);
    MessageBeep(type);
  }
};

}  // namespace

void qvInstallMessageBoxWindows() {
  static QvMessageBoxWindows boxes;
  TsMessageBoxWindows::install(&boxes);
}
