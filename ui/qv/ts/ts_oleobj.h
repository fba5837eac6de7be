// The OLE objects' shared parts: what they ask of the native layer (the
// hidden notification window, the automation thread, the class factories)
// and the record of calls an automation object shares with its automation
// thread.
//
// The automation object lives on the GUI thread; its automation thread
// hands over the call texts and reads the results only through its
// TsOleCallState, under that record's lock, never through the object's
// fields. Each call has a number. The server's answer (a set-values naming
// "error") completes only the call still open: a call that timed out is
// closed by the next call's texts, so a late answer is kept (the next
// getters read it, as before) but wakes no later call.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

class TsOleObjectRec;
class TsOleAutomationRec;
class TsOleServerRec;

// What the OLE objects ask of the native layer; none is installed natively
// (the objects then have no window and no thread).
class TsOleNativeLayer {
 public:
  virtual ~TsOleNativeLayer() = default;
  // The hidden window whose notifications reach OWNER->notify on the GUI
  // thread; null when none could be made.
  virtual void* createNotifyWindow(TsOleObjectRec* owner) = 0;
  virtual void destroyNotifyWindow(void* window) = 0;
  // Starts the automation thread of OBJECT (its notification window is
  // made); null when none could be started.
  virtual void* startAutomationThread(TsOleAutomationRec* object) = 0;
  // Wakes the call waiting on THREAD.
  virtual void signalCall(void* thread) = 0;
  // Cuts THREAD off from its object (it answers -11 from then on), wakes a
  // waiting call and ends the thread. When this returns the thread no
  // longer reads the object's call record.
  virtual void endAutomationThread(void* thread) = 0;
  // Hands WINDOW to the client's class factories and wakes a creation
  // waiting for it (the class factory object); the detach takes it back
  // when WINDOW is still the attached one.
  virtual void attachClassFactories(void* window) = 0;
  virtual void detachClassFactories(void* window) = 0;
};

void tsSetOleNativeLayer(TsOleNativeLayer* layer);
TsOleNativeLayer* tsOleNativeLayer();

// What the OLE server object asks of the native layer: its COM part. The
// part reads the record's fields on the GUI thread while the record lives;
// cut off, it answers its container without them.
class TsOleServerNative {
 public:
  virtual ~TsOleServerNative() = default;
  // The COM part of OBJECT (its class id looked up from "progId", its
  // native format registered under "name"); null when none could be made.
  virtual void* makeServerPart(TsOleServerRec* object) = 0;
  // "name" or "progId" changed: the format and class id again.
  virtual void serverNamesChanged(void* part) = 0;
  // The server's "oleNotify" VALUE, carried out once.
  virtual void serverNotify(void* part, int value) = 0;
  // The record goes: the part's clients are disconnected, the part is cut
  // off from the record and released (it ends at its last release).
  virtual void endServerPart(void* part) = 0;
};

void tsSetOleServerNative(TsOleServerNative* native);
TsOleServerNative* tsOleServerNative();

// The automation results that end a bridge: the object was destroyed.
constexpr std::int32_t kTsOleBridgeGone = -11;

class TsOleCallState {
 public:
  // ---- The automation thread ----
  // The texts of a new call (wide). A call still open (one that timed out)
  // is closed: its answer, if it comes, wakes nobody.
  void setDllName(const std::u16string& name);
  void setFunctionCall(const std::u16string& call);
  std::u16string functionCall();
  // The results of the last answer: the return string as internal text,
  // the return call's bytes up to the first NUL, the error.
  std::string returnString();
  std::string returnCall();
  std::int32_t error();
  bool binaryMode();
  void setBinaryMode(bool on);

  // ---- The GUI thread ----
  // A call notification: the texts handed over, the call opened. Answers
  // the call's number.
  std::uint32_t openCall(std::u16string* dllName, std::u16string* functionCall);
  // The server's answer. Answers true when it completes the open call
  // (the caller then signals it).
  bool answer(const char* returnString, const void* returnCall, std::size_t returnCallLength,
              std::int32_t error, bool namesError);
  // The results changed without an answer (no "error" named).
  void keepResults(const char* returnString, const void* returnCall,
                   std::size_t returnCallLength);
  // The release: the texts emptied.
  void clearTexts();
  // The object goes: error -11, no call open.
  void end();
  std::uint32_t callNumber();
  bool callOpen();

 private:
  void storeResults(const char* returnString, const void* returnCall, std::size_t length);
  std::mutex lock_;
  std::u16string dllName_, functionCall_;
  std::string returnString_, returnCall_;
  std::int32_t error_ = 0;
  bool binary_ = false;
  std::uint32_t number_ = 0;
  bool open_ = false;
};
