// The toolkit OLE objects' native layer: each object's QvCNotifyWnd, and
// for an automation object its automation thread with the bridge that
// reads and writes the object's call record only (never the object's
// fields, which belong to the GUI thread).
#include "qv_oleobjects_win32.h"

#include <memory>
#include <string>

#include "ts_classes_objects.h"
#include "ts_oleobj.h"
#include "xcscstring.h"

namespace {

BSTR bstrOf(const std::u16string& s) {
  return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), static_cast<UINT>(s.size()));
}

std::u16string fromWide(const wchar_t* text) {
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

std::u16string fromXcs(const std::string& text) {
  if (text.empty()) return std::u16string();
  return XcsCString(text.c_str()).text();
}

std::u16string fromAnsi(const std::string& text) {
  if (text.empty()) return std::u16string();
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::u16string();
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                      reinterpret_cast<wchar_t*>(&out[0]), n);
  return out;
}

// Hands the window's notifications to the toolkit object.
class NotifyOwner : public QvNotifyOwner {
 public:
  explicit NotifyOwner(TsOleObjectRec* object) : object_(object) {}
  void notify(int code) override { object_->notify(code); }

 private:
  TsOleObjectRec* object_;
};

// The bridge an automation thread's server object calls: the call record
// only, whose lock keeps the two threads apart. notify runs on the GUI
// thread (through the window).
class Bridge : public QvAutoBridge {
 public:
  Bridge(TsOleAutomationRec* object, TsOleCallState* state) : object_(object), state_(state) {}
  void notify(int code) override { object_->notify(code); }
  void setDllName(const wchar_t* name) override { state_->setDllName(fromWide(name)); }
  void setFunctionCall(const wchar_t* call) override { state_->setFunctionCall(fromWide(call)); }
  BSTR getReturnString() override { return bstrOf(fromXcs(state_->returnString())); }
  BSTR getReturnCall() override {
    const std::string bytes = state_->returnCall();
    return bstrOf(state_->binaryMode() ? fromAnsi(bytes) : fromXcs(bytes));
  }
  BSTR getFunctionCall() override { return bstrOf(state_->functionCall()); }
  std::int32_t error() override { return state_->error(); }
  bool binaryMode() override { return state_->binaryMode(); }
  void setBinaryMode(bool on) override { state_->setBinaryMode(on); }

 private:
  TsOleAutomationRec* object_;
  TsOleCallState* state_;
};

// One notification window: its owner lives as long as the window (the
// window deletes itself when destroyed).
struct Window {
  std::unique_ptr<QvNotifyOwner> owner;
  QvCNotifyWnd* wnd = nullptr;
};

struct Worker {
  std::unique_ptr<Bridge> bridge;
  Window* window = nullptr;
  QvCAutomationThread* thread = nullptr;
};

class Layer : public TsOleNativeLayer {
 public:
  explicit Layer(QvAutomationApp* app) : app_(app) {}

  void* createNotifyWindow(TsOleObjectRec* owner) override {
    auto* w = new Window;
    // An automation object's window talks to its bridge, made here so
    // that the thread and the window share one owner.
    if (auto* a = dynamic_cast<TsOleAutomationRec*>(owner)) {
      if (!a->callState) a->callState = new TsOleCallState();
      w->owner = std::make_unique<Bridge>(a, a->callState);
    } else {
      w->owner = std::make_unique<NotifyOwner>(owner);
    }
    w->wnd = new QvCNotifyWnd(w->owner.get(), app_->mainWindow());
    if (!w->wnd->hwnd()) {
      w->wnd->destroy();
      delete w;
      return nullptr;
    }
    return w;
  }

  void destroyNotifyWindow(void* window) override {
    auto* w = static_cast<Window*>(window);
    if (!w) return;
    if (w->wnd) w->wnd->destroy();
    delete w;
  }

  void* startAutomationThread(TsOleAutomationRec* object) override {
    auto* w = static_cast<Window*>(object->notifyWindow);
    if (!w) return nullptr;
    auto* bridge = dynamic_cast<Bridge*>(w->owner.get());
    if (!bridge) return nullptr;
    QvCAutomationThread* t = QvStartAutomationThread(app_, bridge, w->wnd);
    if (!t) return nullptr;
    auto* worker = new Worker;
    worker->window = w;
    worker->thread = t;
    return worker;
  }

  void signalCall(void* thread) override {
    if (auto* worker = static_cast<Worker*>(thread)) worker->thread->signalCall();
  }

  void endAutomationThread(void* thread) override {
    auto* worker = static_cast<Worker*>(thread);
    if (!worker) return;
    // After this the thread's server object holds neither the bridge nor
    // the window; the thread ends (and deletes itself) on its own.
    worker->thread->bridgeDestroyed();
    delete worker;
  }

  void attachClassFactories(void* window) override {
    attached_ = window;
    auto* w = static_cast<Window*>(window);
    app_->attach(w ? w->wnd : nullptr);
  }

  void detachClassFactories(void* window) override {
    if (window != attached_) return;
    attached_ = nullptr;
    app_->attach(nullptr);
  }

 private:
  QvAutomationApp* app_;
  void* attached_ = nullptr;
};

}  // namespace

TsOleNativeLayer* qvOleNativeLayer(QvAutomationApp* app) {
  static Layer* layer = nullptr;
  static QvAutomationApp* layerApp = nullptr;
  if (!app) return nullptr;
  if (layerApp != app) {
    delete layer;
    layer = new Layer(app);
    layerApp = app;
  }
  return layer;
}

void qvInstallOleNativeLayer(QvAutomationApp* app) { tsSetOleNativeLayer(qvOleNativeLayer(app)); }
