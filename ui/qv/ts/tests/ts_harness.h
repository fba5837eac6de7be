// The widget test harness's portable half: a callback recorder that hangs
// on any callback list and notes each call in order (widget, list, call
// data decoded to text), and the decoders of the call data the widgets
// pass. The error-stream capture is TsLogCapture (ts_capture.h); the
// windows are FakeWindows natively and real ones under Wine (qv_harness.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ts_object.h"

class TsCallbackRecorder {
 public:
  using Decoder = std::function<std::string(TsPointer callData)>;
  TsCallbackRecorder();
  ~TsCallbackRecorder();
  TsCallbackRecorder(const TsCallbackRecorder&) = delete;
  TsCallbackRecorder& operator=(const TsCallbackRecorder&) = delete;

  // Puts a recording callback on OBJECT's list LIST (it goes with the
  // object); DECODE turns the call data into text (none: no text).
  void attach(TsObjectRec* object, const char* list, Decoder decode = {});
  // "widget list" or "widget list data", in the order of the calls.
  std::vector<std::string> entries;
  // What a recorded call answers to the caller.
  int answer = 0;

  // Call data decoders.
  static std::string integer(TsPointer data);  // the pointer as an integer
  static std::string notify(TsPointer data);   // TsNotifyData: "{value,detail}"
  static std::string pair(TsPointer data);     // two 32-bit integers: "{a,b}"
  static std::string event(TsPointer data);    // TsEventRec: "kind=K key=V code=C"

 private:
  struct Hook {
    TsCallbackRecorder* recorder;
    std::string widget, list;
    Decoder decode;
  };
  static int record(TsObjectRec* widget, TsPointer clientData, TsPointer callData);
  std::vector<std::unique_ptr<Hook>> hooks_;
};
