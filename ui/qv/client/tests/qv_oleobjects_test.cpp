// The toolkit's automation object with its real automation thread under
// Wine: a client thread takes the thread's server object and calls
// ParseExecFunction through COM; this (GUI) thread plays the server session
// in the object's callbacks and answers through set-values. Results
// arrive, a set-values without "error" wakes nobody (-10 at the time-out),
// a late answer is not the next call's, extended events go to their own
// list, the client's release empties the texts, and a destroy during a
// call answers -11 and ends the thread. The class factory object on the
// client's real factories: two clients' creations of the session's class
// reach the server as reason 1 and get two automation objects.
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
  // The busy counter counts the call while the server has it.
  int busyDuringCall = -1;
  onCall = [&](TsOleAutomationRec* o) {
    busyDuringCall = app.busyCount();
    answer(o, "sum=3", "abc", 5);
  };
  LONG result = 0;
  std::wstring value, returned;
  start([&](IDispatch* d) {
    result = parseExec(d, L"orders", L"sum(1,2)");
    value = getText(d, kReturnValue);
    returned = getText(d, kReturnCall);
  });
  pumpUntil([&] { return clientDone.load() && reasons.size() >= 2; });
  EXPECT_EQ(result, 5);
  EXPECT_EQ(busyDuringCall, 1);
  EXPECT_EQ(app.busyCount(), 0);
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
  EXPECT_EQ(app.busyCount(), 0);  // the timed-out call was counted off too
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
  EXPECT_EQ(app.busyCount(), 0);
}

// The class factory object attaches its window to the client's factories:
// a client's creation of the session's class then comes to the server as
// reason 1, and the automation object the server makes in answer serves
// that client; two clients get two objects on two threads.
class QvOleClassFactoryWine : public ::testing::Test {
 protected:
  static constexpr const wchar_t* kClassId = L"{5A0C1E37-2B4D-4F61-8E29-7D3B9A64C150}";
  void SetUp() override {
    OleInitialize(nullptr);
    app.sendWaitMs = 10000;
    app.creationWaitMs = 10000;
    app.setSessionClass(L"Qor.OleObjectsTest", kClassId);
    ASSERT_TRUE(app.start());
    qvInstallOleNativeLayer(&app);
  }
  void TearDown() override {
    for (auto* o : objects) o->destroy();
    if (factory) factory->destroy();
    pumpUntil([&] { return app.threadCount() == 0; });
    app.stop();
    tsSetOleNativeLayer(nullptr);
    OleUninitialize();
  }
  static int onRequest(TsObjectRec*, TsPointer client, TsPointer call) {
    auto* self = static_cast<QvOleClassFactoryWine*>(client);
    if (static_cast<TsOleCallData*>(call)->event != 1) return 0;
    auto* o = static_cast<TsOleAutomationRec*>(
        tsCreateObject("auto", &tsOleAutomationClassRec, nullptr, nullptr, 0));
    o->addCallback(TsN_callback, new TsFunctionCallback(o, onCall, self));
    self->objects.push_back(o);
    return 0;
  }
  static int onCall(TsObjectRec* w, TsPointer, TsPointer call) {
    auto* o = static_cast<TsOleAutomationRec*>(w);
    if (static_cast<TsOleCallData*>(call)->event != 12) return 0;
    const std::string text = std::string("from ") + o->functionCall;
    TsArg args[] = {{TsN_returnString, reinterpret_cast<TsArgVal>(text.c_str())}, {TsN_error, 0}};
    o->setValues(args, 2);
    return 0;
  }
  QvAutomationApp app;
  TsOleClassFactoryRec* factory = nullptr;
  std::vector<TsOleAutomationRec*> objects;
};

TEST_F(QvOleClassFactoryWine, EachClientsCreationIsAnsweredByItsOwnAutomationObject) {
  TsArg args[] = {{TsN_progId, reinterpret_cast<TsArgVal>("Qor.OleObjectsTest")}};
  factory = static_cast<TsOleClassFactoryRec*>(
      tsCreateObject("factory", &tsOleClassFactoryClassRec, nullptr, args, 1));
  ASSERT_NE(factory, nullptr);
  factory->addCallback(TsN_callback, new TsFunctionCallback(factory, onRequest, this));
  CLSID clsid;
  ASSERT_EQ(CLSIDFromString(kClassId, &clsid), S_OK);
  std::atomic<int> done{0};
  std::wstring answers[2];
  HRESULT created[2] = {E_FAIL, E_FAIL};
  std::thread clients[2];
  for (int i = 0; i < 2; ++i)
    clients[i] = std::thread([&, i] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      IDispatch* d = nullptr;
      created[i] = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                    reinterpret_cast<void**>(&d));
      if (d) {
        const std::wstring call = i == 0 ? L"a()" : L"b()";
        if (parseExec(d, L"l", call.c_str()) == 0) answers[i] = getText(d, kReturnValue);
        d->Release();
      }
      CoUninitialize();
      ++done;
    });
  pumpUntil([&] { return done.load() == 2; }, 30000);
  for (auto& c : clients) c.join();
  EXPECT_EQ(created[0], S_OK);
  EXPECT_EQ(created[1], S_OK);
  EXPECT_EQ(answers[0], L"from a()");
  EXPECT_EQ(answers[1], L"from b()");
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_NE(objects[0]->workerThread, objects[1]->workerThread);
}

}  // namespace
