// The toolkit's automation object with its real automation thread under
// Wine: a client thread takes the thread's server object and calls
// ParseExecFunction through COM; this (GUI) thread plays the server session
// in the object's callbacks and answers through set-values. Results
// arrive, a set-values without "error" wakes nobody (-10 at the time-out),
// a late answer is not the next call's, extended events go to their own
// list, the client's release empties the texts, and a destroy during a
// call answers -11 and ends the thread.
#include <gtest/gtest.h>

#include <objbase.h>
#include <oleauto.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "qv_automation_win32.h"
#include "qv_oleobjects_win32.h"
#include "ts_calldata.h"
#include "ts_callback.h"
#include "ts_classes.h"
#include "ts_names.h"
#include "ts_oleobj.h"

namespace {

constexpr DISPID kTimeout = 1, kReturnValue = 3, kReturnCall = 4, kParseExec = 8;

std::wstring getText(IDispatch* d, DISPID id) {
  DISPPARAMS none{};
  VARIANT out;
  VariantInit(&out);
  if (FAILED(d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &out, nullptr, nullptr)) ||
      out.vt != VT_BSTR)
    return L"<failed>";
  std::wstring s(out.bstrVal, SysStringLen(out.bstrVal));
  VariantClear(&out);
  return s;
}

void putTimeout(IDispatch* d, LONG seconds) {
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = seconds;
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS p{&v, &named, 1, 1};
  EXPECT_EQ(d->Invoke(kTimeout, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr),
            S_OK);
}

LONG parseExec(IDispatch* d, const wchar_t* library, const wchar_t* call) {
  VARIANT args[2];
  args[1].vt = VT_BSTR;  // arguments go in reverse order
  args[1].bstrVal = SysAllocString(library);
  args[0].vt = VT_BSTR;
  args[0].bstrVal = SysAllocString(call);
  DISPPARAMS p{args, nullptr, 2, 0};
  VARIANT out;
  VariantInit(&out);
  const HRESULT hr = d->Invoke(kParseExec, IID_NULL, 0, DISPATCH_METHOD, &p, &out, nullptr, nullptr);
  VariantClear(&args[0]);
  VariantClear(&args[1]);
  if (FAILED(hr)) return 0x7fffffff;
  VariantChangeType(&out, &out, 0, VT_I4);
  return out.lVal;
}

void pumpUntil(const std::function<bool()>& done, DWORD ms = 15000) {
  const DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < ms) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
}

class QvOleAutomationWine : public ::testing::Test {
 protected:
  void SetUp() override {
    OleInitialize(nullptr);
    app.sendWaitMs = 10000;
    ASSERT_TRUE(app.start());
    qvInstallOleNativeLayer(&app);
  }
  void TearDown() override {
    if (client.joinable()) {
      pumpUntil([&] { return clientDone.load(); });
      client.join();
    }
    if (a) a->destroy();
    pumpUntil([&] { return app.threadCount() == 0; });
    EXPECT_EQ(app.threadCount(), 0u);
    app.stop();
    tsSetOleNativeLayer(nullptr);
    OleUninitialize();
  }

  static int onNotify(TsObjectRec* w, TsPointer client, TsPointer call) {
    auto* self = static_cast<QvOleAutomationWine*>(client);
    auto* o = static_cast<TsOleAutomationRec*>(w);
    const int reason = static_cast<TsOleCallData*>(call)->event;
    self->reasons.push_back(reason);
    if (reason == 12) {
      self->calls.push_back(std::string(o->dllName) + "|" + o->functionCall);
      if (self->onCall) self->onCall(o);
    }
    return 0;
  }

  // Makes the object (its thread starts) and a client thread that takes
  // the thread's server object and runs BODY on it.
  void start(const std::function<void(IDispatch*)>& body, bool extended = false) {
    app.expectObject();
    TsArg args[] = {{TsN_extendedEvents, extended ? 1 : 0}};
    a = static_cast<TsOleAutomationRec*>(
        tsCreateObject("auto", &tsOleAutomationClassRec, nullptr, args, 1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->workerThread, nullptr);
    a->addCallback(extended ? TsN_extEventCallback : TsN_callback,
                   new TsFunctionCallback(a, onNotify, this));
    if (extended)
      a->addCallback(TsN_callback, new TsFunctionCallback(a, plainCallback, &plainCalls));
    client = std::thread([this, body] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      if (IDispatch* d = app.takeObject(10000)) {
        body(d);
        d->Release();
      } else {
        ADD_FAILURE() << "no object";
      }
      CoUninitialize();
      clientDone = true;
    });
  }
  static int plainCallback(TsObjectRec*, TsPointer client, TsPointer) {
    ++*static_cast<int*>(client);
    return 0;
  }
  static void answer(TsOleAutomationRec* o, const char* text, const char* bytes, int error) {
    TsCountedData data{bytes ? static_cast<std::uint32_t>(std::strlen(bytes)) : 0u,
                       const_cast<char*>(bytes)};
    TsArg args[] = {{TsN_returnString, reinterpret_cast<TsArgVal>(text)},
                    {TsN_returnCall, reinterpret_cast<TsArgVal>(&data)},
                    {TsN_error, error}};
    o->setValues(args, 3);
  }

  QvAutomationApp app;
  TsOleAutomationRec* a = nullptr;
  std::thread client;
  std::atomic<bool> clientDone{false};
  std::vector<int> reasons;
  std::vector<std::string> calls;
  std::function<void(TsOleAutomationRec*)> onCall;
  int plainCalls = 0;
};

TEST_F(QvOleAutomationWine, TheAnswerInOneRequestArrivesAndTheReleaseEmptiesTheTexts) {
  onCall = [](TsOleAutomationRec* o) { answer(o, "sum=3", "abc", 5); };
  LONG result = 0;
  std::wstring value, returned;
  start([&](IDispatch* d) {
    result = parseExec(d, L"orders", L"sum(1,2)");
    value = getText(d, kReturnValue);
    returned = getText(d, kReturnCall);
  });
  pumpUntil([&] { return clientDone.load() && reasons.size() >= 2; });
  EXPECT_EQ(result, 5);
  EXPECT_EQ(value, L"sum=3");
  EXPECT_EQ(returned, L"abc");
  ASSERT_EQ(calls, std::vector<std::string>{"orders|sum(1,2)"});
  EXPECT_EQ(a->returnCall.count, 4u);
  // The client released its object: reason 11, the texts emptied.
  EXPECT_EQ(reasons, (std::vector<int>{12, 11}));
  EXPECT_STREQ(a->dllName, "");
  EXPECT_STREQ(a->functionCall, "");
}

TEST_F(QvOleAutomationWine, NoErrorNamedTimesOutAndALateAnswerIsNotTheNextCalls) {
  std::atomic<int> step{0};
  onCall = [&](TsOleAutomationRec* o) {
    if (calls.size() == 1) {
      TsArg only[] = {{TsN_returnString, reinterpret_cast<TsArgVal>("partial")}};
      o->setValues(only, 1);
    } else {
      answer(o, "two", nullptr, 2);
    }
  };
  LONG first = 0, second = 0;
  std::wstring afterFirst, afterSecond;
  start([&](IDispatch* d) {
    putTimeout(d, 1);
    first = parseExec(d, L"l", L"one()");
    afterFirst = getText(d, kReturnValue);
    step = 1;
    while (step != 2) Sleep(5);
    second = parseExec(d, L"l", L"two()");
    afterSecond = getText(d, kReturnValue);
  });
  pumpUntil([&] { return step.load() == 1; });
  // The first call's answer, after its time-out.
  answer(a, "late", nullptr, 1);
  step = 2;
  pumpUntil([&] { return clientDone.load(); });
  EXPECT_EQ(first, -10);
  EXPECT_EQ(afterFirst, L"partial");
  EXPECT_EQ(second, 2);
  EXPECT_EQ(afterSecond, L"two");
}

TEST_F(QvOleAutomationWine, ExtendedEventsGoToTheExtendedList) {
  onCall = [](TsOleAutomationRec* o) { answer(o, "x", nullptr, 0); };
  LONG result = 1;
  start([&](IDispatch* d) { result = parseExec(d, L"l", L"f()"); }, true);
  pumpUntil([&] { return clientDone.load(); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(plainCalls, 0);
}

TEST_F(QvOleAutomationWine, ADestroyDuringACallAnswersMinusElevenAndEndsTheThread) {
  LONG result = 0;
  start([&](IDispatch* d) { result = parseExec(d, L"l", L"f()"); });
  pumpUntil([&] { return !calls.empty(); });
  ASSERT_EQ(calls.size(), 1u);
  a->destroy();
  a = nullptr;
  pumpUntil([&] { return clientDone.load() && app.threadCount() == 0; });
  EXPECT_EQ(result, -11);
  EXPECT_EQ(app.threadCount(), 0u);
}

}  // namespace
