// The client's automation server: the object an outside program gets when
// it creates the session's automation class or Tolm.Application
// (QvCOleAutomationServer), the factory thread with its class factories,
// one automation thread per object, the hidden notification windows that
// carry requests into the GUI thread, and the hook a factory returns.
//
// The toolkit's OLE objects (the class-factory object and the automation
// bridge object the server creates in the client) are reached only through
// the two small contracts below, QvNotifyOwner and QvAutoBridge.
//
// Threads: the GUI thread owns the notification windows and the bridge
// objects; the factory thread owns the class factories and makes the
// objects; each automation thread owns its server object, whose calls
// arrive there. The dispatch pointer crosses from an automation thread to
// the factory thread through the application's one marshal stream. Every
// wait across threads has a bound.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fw.h"
#include "fw_automation.h"
#include "qv_auto.h"

// The toolkit object that owns a notification window: its notification
// operation receives the window's WM_USER code (1 a client asks for an
// object, 11 the client released its object, 12 a call is waiting).
class QvNotifyOwner {
 public:
  virtual ~QvNotifyOwner() = default;
  virtual void notify(int code) = 0;
};

// What the automation server needs of the toolkit's bridge object. Every
// operation but notify may be called from the automation thread while the
// GUI thread runs; the bridge keeps its values consistent for that.
class QvAutoBridge : public QvNotifyOwner {
 public:
  // The library name and the call text of the next call.
  virtual void setDllName(const wchar_t* name) = 0;
  virtual void setFunctionCall(const wchar_t* call) = 0;
  // New strings the caller frees.
  virtual BSTR getReturnString() = 0;
  virtual BSTR getReturnCall() = 0;
  virtual BSTR getFunctionCall() = 0;
  // The server's error value of the last call.
  virtual std::int32_t error() = 0;
  virtual bool binaryMode() = 0;
  virtual void setBinaryMode(bool on) = 0;
};

constexpr UINT kQvNotifyRequestObject = 1;
constexpr UINT kQvNotifyReleased = 11;
constexpr UINT kQvNotifyCall = 12;

// The hidden notification window "QVAutoNotify" of a toolkit OLE object, a
// child of PARENT (a message-only window without one, or when PARENT is
// gone). WM_USER hands its
// first parameter to the owner's notify and answers 0. Made and destroyed
// on the GUI thread; the object deletes itself once its window is gone.
class QvCNotifyWnd {
 public:
  explicit QvCNotifyWnd(QvNotifyOwner* owner, HWND parent = nullptr);
  QvCNotifyWnd(const QvCNotifyWnd&) = delete;
  QvCNotifyWnd& operator=(const QvCNotifyWnd&) = delete;
  HWND hwnd() const { return hwnd_; }
  QvNotifyOwner* owner() const { return owner_; }
  // Destroys the window (and with it this object).
  void destroy();

 private:
  ~QvCNotifyWnd() = default;
  static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  QvNotifyOwner* owner_;
  HWND hwnd_ = nullptr;
};

class QvCAutomationThread;
class QvCFactoryThread;
class QvCOleObjectFactory;

// The application's members the automation side uses: the marshal stream,
// the list of running automation threads with its lock, the factory thread,
// the session's class, the automation mode and the main window. The client
// program has one (qvAutomation()); a test host makes its own.
class QvAutomationApp {
 public:
  QvAutomationApp();
  ~QvAutomationApp();
  QvAutomationApp(const QvAutomationApp&) = delete;
  QvAutomationApp& operator=(const QvAutomationApp&) = delete;

  // The session's automation class (ProgID and class id in registry form)
  // and whether the program was started for automation (then
  // Tolm.Application is served too). Set before start.
  void setSessionClass(const std::wstring& progId, const std::wstring& classId);
  void setAutomationMode(bool on) { automationMode_ = on; }
  bool automationMode() const { return automationMode_; }
  const std::wstring& sessionProgId() const { return progId_; }
  const std::wstring& sessionClassId() const { return classId_; }
  // The parent of the notification windows.
  void setMainWindow(HWND w) { mainWindow_ = w; }
  HWND mainWindow() const { return mainWindow_; }

  // Bounds of the waits across threads, in milliseconds: an object
  // creation's wait for the attach and for the object (each), a request
  // sent to the GUI thread, and the wait for each thread at the stop.
  DWORD creationWaitMs = 30000;
  DWORD sendWaitMs = 30000;
  DWORD exitWaitMs = 5000;
  // Calls are traced through the client trace while this is on.
  bool traceOn = false;

  // Makes the marshal stream and starts the factory thread; false when
  // either cannot be made (automation is then not offered).
  bool start();
  // The stop: the factory thread and then every automation thread are
  // asked to end and waited for (each within exitWaitMs); the stream goes.
  // Returns the number of threads that did not end in time; notEnded
  // names them.
  int stop();
  const std::vector<DWORD>& notEnded() const { return notEnded_; }

  // The toolkit's class-factory object attaches its notification window
  // to both factories (and wakes a creation waiting for it).
  void attach(QvCNotifyWnd* window);

  // The thread list, under its lock.
  void addThread(QvCAutomationThread* t);
  void removeThread(QvCAutomationThread* t);
  std::size_t threadCount();
  std::vector<DWORD> threadIds();

  QvCFactoryThread* factoryThread() const { return factory_; }

  // The busy counter: the automation calls under way (sent to the GUI
  // thread and not yet answered, timed out or ended), on any thread.
  void enterCall() { ++busy_; }
  void leaveCall() { --busy_; }
  int busyCount() const { return busy_.load(); }

  // The hand-over of a new object's dispatch pointer from its automation
  // thread to the factory thread waiting in a creation. offer marshals
  // DISP into the stream when a creation waits for an object and none was
  // handed over yet (true), else false (nobody takes it). take waits up to
  // the bound for the offer and unmarshals it; null when none came.
  void expectObject();
  bool offerObject(IDispatch* disp);
  IDispatch* takeObject(DWORD waitMs);

 private:
  std::wstring progId_, classId_;
  std::atomic<int> busy_{0};
  bool automationMode_ = false;
  HWND mainWindow_ = nullptr;
  IStream* stream_ = nullptr;
  QvCFactoryThread* factory_ = nullptr;
  std::mutex listLock_;
  std::vector<QvCAutomationThread*> threads_;
  std::mutex handoverLock_;
  bool expecting_ = false;
  bool offered_ = false;
  HANDLE objectReady_ = nullptr;
  std::vector<DWORD> notEnded_;
};

// The client program's automation members (those of its application object).
QvAutomationApp& qvAutomation();

// The object outside programs get; lives on its automation thread.
class QvCOleAutomationServer : public fw::AutomationTarget {
 public:
  explicit QvCOleAutomationServer(QvCAutomationThread* owner);
  ~QvCOleAutomationServer() override;

  void setBridge(QvAutoBridge* bridge, QvCNotifyWnd* window);
  void clearBridge() { setBridge(nullptr, nullptr); }
  bool hasBridge();
  // The call event (its thread's) the bridge signals when the server answered.
  HANDLE callEvent() const { return callEvent_; }

  // The members, for both interfaces.
  std::int32_t timeoutMs() const { return timeout_; }
  void putTimeout(std::int32_t seconds);
  std::int32_t getTimeout() const;
  std::int32_t getError();
  BSTR getReturnValue();
  BSTR getReturnCall();
  BSTR getFunctionCall();
  bool getBinary();
  void putBinary(bool on);
  void quit() { externalDisconnect(); }
  // DLL_NAME and CALL are BSTRs (null: empty).
  std::int32_t parseExecFunction(const wchar_t* dllName, const wchar_t* call);
  std::int32_t parseExecFunction(const std::u16string& library, const std::u16string& text);
  // CallFunction (BSTRs): the call text from ARGS, the call, the return call read
  // back into ARGS' by-reference elements; the return string.
  BSTR callFunction(const wchar_t* dllName, const wchar_t* functionName, SAFEARRAY* args);
  // The wait for the call event with the time-out while the thread's
  // messages are dispatched: WAIT_OBJECT_0 or WAIT_TIMEOUT.
  DWORD waitForCall();

 protected:
  const fw::DispatchEntry* dispatchMap(std::size_t* count) const override;
  HRESULT getProperty(DISPID id, VARIANT* result) override;
  HRESULT putProperty(DISPID id, const VARIANT& value) override;
  HRESULT callMethod(DISPID id, VARIANT* args, unsigned count, VARIANT* result) override;
  void* findInterface(REFIID iid) override;
  void onFinalRelease() override;

 private:
  struct Dual : IDualQvCOleAutomationServer {
    QvCOleAutomationServer* self = nullptr;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                               DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                        VARIANT* result, EXCEPINFO* info, UINT* argError) override;
    STDMETHODIMP put_Timeout(LONG seconds) override;
    STDMETHODIMP get_Timeout(LONG* seconds) override;
    STDMETHODIMP put_Error(LONG value) override;
    STDMETHODIMP get_Error(LONG* value) override;
    STDMETHODIMP put_ReturnValue(BSTR value) override;
    STDMETHODIMP get_ReturnValue(BSTR* value) override;
    STDMETHODIMP put_ReturnCall(BSTR value) override;
    STDMETHODIMP get_ReturnCall(BSTR* value) override;
    STDMETHODIMP put_FunctionCall(BSTR value) override;
    STDMETHODIMP get_FunctionCall(BSTR* value) override;
    STDMETHODIMP put_Binary(unsigned char value) override;
    STDMETHODIMP get_Binary(unsigned char* value) override;
    STDMETHODIMP Quit() override;
    STDMETHODIMP ParseExecFunction(BSTR dllName, BSTR callText, LONG* result) override;
    STDMETHODIMP CallFunction(BSTR dllName, BSTR functionName, SAFEARRAY** arguments,
                              BSTR* result) override;
  };

  Dual dual_;
  HANDLE callEvent_ = nullptr;
  std::mutex bridgeLock_;  // the bridge and window, read here and cleared by the GUI thread
  QvAutoBridge* bridge_ = nullptr;
  QvCNotifyWnd* window_ = nullptr;
  QvCAutomationThread* owner_;
  std::int32_t timeout_ = -1;
};

// A class factory of the factory thread: its creation asks the GUI thread
// (through the attached notification window) for an object and returns
// the automation thread's object.
class QvCOleObjectFactory : public fw::OleObjectFactory {
 public:
  QvCOleObjectFactory(QvAutomationApp* app, const CLSID& clsid, const fw::String& progId);
  ~QvCOleObjectFactory() override;
  // Gives the factory WINDOW and wakes a creation waiting for it.
  void attach(QvCNotifyWnd* window);

 protected:
  fw::AutomationTarget* onCreateObject() override;

 private:
  QvAutomationApp* app_;
  HANDLE attachEvent_ = nullptr;
  std::atomic<QvCNotifyWnd*> window_{nullptr};
  // The window's handle: a window destroyed meanwhile only fails the send.
  std::atomic<HWND> hwnd_{nullptr};
};

class QvCFactoryThread : public fw::UiThread {
 public:
  explicit QvCFactoryThread(QvAutomationApp* app) : app_(app) {}
  bool initInstance() override;
  int exitInstance() override;
  void attach(QvCNotifyWnd* window);
  // Whether each factory holds a registration (after the start).
  bool sessionRegistered() const;
  bool applicationRegistered() const;
  // Set once initInstance has registered the factories (or failed to).
  HANDLE readyEvent() const { return ready_; }
  ~QvCFactoryThread() override;

 private:
  QvAutomationApp* app_;
  std::unique_ptr<QvCOleObjectFactory> session_, application_;
  HANDLE ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

// One automation thread per object an outside client made.
class QvCAutomationThread : public fw::UiThread {
 public:
  QvCAutomationThread(QvAutomationApp* app, QvAutoBridge* bridge, QvCNotifyWnd* window);
  ~QvCAutomationThread() override;
  bool initInstance() override;
  int exitInstance() override;
  // The bridge object was destroyed (GUI thread): the server object loses
  // its bridge and window, its waiting call wakes, and the thread is asked
  // to end. The thread object deletes itself when it has ended.
  void bridgeDestroyed();
  // The bridge's answer to the waiting call.
  void signalCall();
  // The final release of the thread's server object.
  void forgetServer();
  HANDLE callEvent() const { return callEvent_; }
  QvAutomationApp* app() const { return app_; }

 private:
  QvAutomationApp* app_;
  std::mutex lock_;  // server_, the bridge fields and the two ends below
  // The object goes when both its thread has ended and its bridge is gone.
  bool ended_ = false;
  bool bridgeGone_ = false;
  QvCOleAutomationServer* server_ = nullptr;
  QvAutoBridge* bridge_;
  QvCNotifyWnd* window_;
  // The call event of this thread's object. Unnamed: only this process
  // may signal that a call is done.
  HANDLE callEvent_ = nullptr;
};

// Start of an automation thread for BRIDGE (done by the bridge object on
// the GUI thread): made suspended, put in the list, given the bridge and
// its window, resumed. Null when no thread could be started.
QvCAutomationThread* QvStartAutomationThread(QvAutomationApp* app, QvAutoBridge* bridge,
                                             QvCNotifyWnd* window);

// What a factory returns: it holds the automation object's dispatch
// pointer (a proxy into the automation thread's apartment) and answers
// IUnknown, IDispatch and the two interfaces of the class by asking that
// pointer; any other request is refused.
class QvCObjectHook : public fw::AutomationTarget {
 public:
  QvCObjectHook() = default;
  ~QvCObjectHook() override;
  void setInterface(IDispatch* disp);

 protected:
  IUnknown* interfaceHook(REFIID iid) override;

 private:
  IDispatch* held_ = nullptr;
};

// The class identifier of Tolm.Application and its two interfaces.
extern const CLSID kQvClsidApplication;
extern const IID kQvIidDispatch;
extern const IID kQvIidDual;
