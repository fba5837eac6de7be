// The automation server under Wine's COM: in this process the server
// object without bridge, its dispatch map and the factory's hook; through
// the test host (this program again, as a local server) a C++ client on
// the dual interface and the dispatch interface, Wine's script host with
// JScript, the time-out, a bridge destroyed during a call, two clients,
// a creation waiting for the attach and one that never gets it, and the
// stop of every thread.
#include <gtest/gtest.h>

#include <initguid.h>

#include "qv_auto.h"

#include <objbase.h>
#include <oleauto.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qortest.h"
#include "qv_autohost.h"
#include "qv_automation_win32.h"

// Tests the automation server at two levels. The first tests build the server object and the
// factory's hook directly in this process, without a bridge. The others start this same program
// again as a child, which this line turns into the COM host, and act as its clients. The fixture
// registers the classes once, starts a host per test, and follows it through the log file it
// writes. An object may be created only after the host's "ready" line, and the host ends when the
// fixture sets a named event.
QORTEST_CHILD(autohost) { return qvAutoHostMain(args); }

namespace {

using Clock = std::chrono::steady_clock;
// GetIDsOfNames and Invoke reserve their interface id parameter, which has to be all zero.
const IID kNoIid = {};

long msSince(Clock::time_point t) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Takes over the BSTR and frees it, so the caller must not use it again; null reads as the empty
// text.
std::wstring text(BSTR b) {
  std::wstring s = b ? std::wstring(b, SysStringLen(b)) : std::wstring();
  SysFreeString(b);
  return s;
}

// Holds a string passed as an input argument, which by COM's rules the caller still owns after the
// call.
struct Bstr {
  explicit Bstr(const wchar_t* s) : b(SysAllocString(s)) {}
  ~Bstr() { SysFreeString(b); }
  BSTR b;
};

// ---- In this process -------------------------------------------------------------

TEST(QvAutomationServerTest, WithoutBridgeEveryCallIsFatalAndEveryValueEmpty) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  auto* server = new QvCOleAutomationServer(nullptr);
  IDualQvCOleAutomationServer* dual = nullptr;
  ASSERT_EQ(S_OK, server->QueryInterface(IID_IDualQvCOleAutomationServer,
                                         reinterpret_cast<void**>(&dual)));
  // From here on only dual holds the object, so the last Release of the test has to return 0; any
  // other count means that a reference was left over.
  server->Release();
  LONG n = 0;
  EXPECT_EQ(S_OK, dual->get_Error(&n));
  EXPECT_EQ(-11, n);
  BSTR b = nullptr;
  EXPECT_EQ(S_OK, dual->get_ReturnValue(&b));
  EXPECT_EQ(L"", text(b));
  EXPECT_EQ(S_OK, dual->get_ReturnCall(&b));
  EXPECT_EQ(L"", text(b));
  // Starts at 9 so that the 0 below is known to have been written by get_Binary.
  unsigned char binary = 9;
  // The put succeeds although no bridge can keep the value, and the get then reads 0.
  EXPECT_EQ(S_OK, dual->put_Binary(1));
  EXPECT_EQ(S_OK, dual->get_Binary(&binary));
  EXPECT_EQ(0, binary);
  Bstr lib(L"lib"), call(L"f()");
  EXPECT_EQ(S_OK, dual->ParseExecFunction(lib.b, call.b, &n));
  EXPECT_EQ(-11, n);
  // The read-only properties refuse a put through the dual interface.
  EXPECT_EQ(E_NOTIMPL, dual->put_Error(1));
  EXPECT_EQ(E_NOTIMPL, dual->put_ReturnValue(lib.b));
  EXPECT_EQ(E_NOTIMPL, dual->put_ReturnCall(lib.b));
  EXPECT_EQ(E_NOTIMPL, dual->put_FunctionCall(lib.b));
  // Timeout: 0 is unlimited and reads 0; a huge count clamps, never wraps.
  const struct {
    LONG put, get;
  } timeouts[] = {{0, 0}, {5, 5}, {2147483, 2147483}, {2147484, 2147483}, {-5, -5}};
  for (const auto& t : timeouts) {
    EXPECT_EQ(S_OK, dual->put_Timeout(t.put));
    EXPECT_EQ(S_OK, dual->get_Timeout(&n));
    EXPECT_EQ(t.get, n) << t.put;
  }
  EXPECT_EQ(0u, dual->Release());
  OleUninitialize();
}

// The names are given in mixed case, such as "error" and "RETURNCALL", to show that the lookup
// ignores case as automation clients expect. The ids are fixed numbers, because clients may call
// by id without asking for the name.
TEST(QvAutomationServerTest, TheDispatchMapAnswersByNameAndDispid) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  auto* server = new QvCOleAutomationServer(nullptr);
  IDispatch* d = server;
  const struct {
    const wchar_t* name;
    DISPID id;
  } names[] = {{L"Timeout", 1},      {L"error", 2},        {L"ReturnValue", 3},
               {L"RETURNCALL", 4},   {L"FunctionCall", 5}, {L"Binary", 6},
               {L"Quit", 7},         {L"ParseExecFunction", 8}};
  for (const auto& row : names) {
    LPOLESTR name = const_cast<LPOLESTR>(row.name);
    DISPID id = 0;
    EXPECT_EQ(S_OK, d->GetIDsOfNames(kNoIid, &name, 1, 0, &id)) << row.name;
    EXPECT_EQ(row.id, id) << row.name;
  }
  LPOLESTR unknown = const_cast<LPOLESTR>(L"CallFunction");  // the dual interface's only
  DISPID id = 0;
  EXPECT_EQ(DISP_E_UNKNOWNNAME, d->GetIDsOfNames(kNoIid, &unknown, 1, 0, &id));

  // A put of Timeout as text converts; a put of Error is ignored.
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(L"3");
  // A property put has to pass its value as a named argument with this id.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS one{&v, &put, 1, 1};
  EXPECT_EQ(S_OK, d->Invoke(1, kNoIid, 0, DISPATCH_PROPERTYPUT, &one, nullptr, nullptr, nullptr));
  // The same text "3" goes to Error. The call reports success, but the get further down still
  // reads -11, not 3.
  EXPECT_EQ(S_OK, d->Invoke(2, kNoIid, 0, DISPATCH_PROPERTYPUT, &one, nullptr, nullptr, nullptr));
  VariantClear(&v);
  VARIANT r;
  VariantInit(&r);
  DISPPARAMS none{};
  // r is reused without a clear, since the numbers and booleans it receives own no memory.
  EXPECT_EQ(S_OK, d->Invoke(1, kNoIid, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr));
  EXPECT_EQ(VT_I4, r.vt);
  EXPECT_EQ(3, r.lVal);
  EXPECT_EQ(S_OK, d->Invoke(2, kNoIid, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr));
  EXPECT_EQ(-11, r.lVal);
  EXPECT_EQ(S_OK, d->Invoke(6, kNoIid, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr));
  EXPECT_EQ(VT_BOOL, r.vt);
  EXPECT_EQ(VARIANT_FALSE, r.boolVal);
  // ParseExecFunction: two texts (last first), -11 without bridge; a
  // wrong count or type is refused.
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  args[0].vt = VT_BSTR;
  args[0].bstrVal = SysAllocString(L"f()");
  args[1].vt = VT_BSTR;
  args[1].bstrVal = SysAllocString(L"lib");
  DISPPARAMS two{args, nullptr, 2, 0};
  EXPECT_EQ(S_OK, d->Invoke(8, kNoIid, 0, DISPATCH_METHOD, &two, &r, nullptr, nullptr));
  EXPECT_EQ(-11, r.lVal);
  // Passes the same array with a count of 1, so the library name in args[1] is out of reach.
  DISPPARAMS short1{args, nullptr, 1, 0};
  EXPECT_EQ(DISP_E_BADPARAMCOUNT,
            d->Invoke(8, kNoIid, 0, DISPATCH_METHOD, &short1, &r, nullptr, nullptr));
  VariantClear(&args[0]);
  VariantClear(&args[1]);
  // two still points at args, so it now carries an object pointer where the call text belongs.
  args[0].vt = VT_DISPATCH;
  args[0].pdispVal = nullptr;
  args[1].vt = VT_BSTR;
  args[1].bstrVal = SysAllocString(L"lib");
  UINT bad = 99;
  EXPECT_EQ(DISP_E_TYPEMISMATCH,
            d->Invoke(8, kNoIid, 0, DISPATCH_METHOD, &two, &r, nullptr, &bad));
  // The index counts in the reversed argument array, so 0 is the last parameter, the call text.
  // Starting at 99 shows that it was set.
  EXPECT_EQ(0u, bad);
  VariantClear(&args[1]);
  // One past the last id of the map.
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
            d->Invoke(9, kNoIid, 0, DISPATCH_METHOD, &none, &r, nullptr, nullptr));
  EXPECT_EQ(0u, d->Release());
  OleUninitialize();
}

TEST(QvAutomationServerTest, TheHookAnswersOnlyTheObjectsInterfacesFromTheHeldPointer) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  auto* server = new QvCOleAutomationServer(nullptr);
  auto* hook = new QvCObjectHook;
  hook->setInterface(server);
  // The hook took a reference of its own in setInterface, so the server stays alive after this and
  // can still be queried below.
  server->Release();
  IUnknown* serverUnknown = nullptr;
  ASSERT_EQ(S_OK, server->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&serverUnknown)));
  const IID* answered[] = {&IID_IUnknown, &IID_IDispatch, &kQvIidDispatch, &kQvIidDual};
  for (const IID* iid : answered) {
    IUnknown* p = nullptr;
    ASSERT_EQ(S_OK, hook->QueryInterface(*iid, reinterpret_cast<void**>(&p)));
    // COM requires one IUnknown pointer for an object whichever interface is asked, so comparing
    // these pointers tells whose object answered.
    IUnknown* identity = nullptr;
    p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    EXPECT_EQ(serverUnknown, identity);  // the held object's, not the hook's
    identity->Release();
    p->Release();
  }
  // What COM asks while marshalling gets no pointer of another type.
  const IID* refused[] = {&IID_IMarshal, &IID_IExternalConnection, &IID_IStdMarshalInfo,
                          &IID_IClassFactory, &IID_IPersist};
  for (const IID* iid : refused) {
    // Starts as a non-null pointer, so the check shows that a refusal also clears the output.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, hook->QueryInterface(*iid, &p));
    EXPECT_EQ(nullptr, p);
  }
  serverUnknown->Release();
  EXPECT_EQ(0u, hook->Release());  // the server goes with the hook
  OleUninitialize();
}

// ---- Through the test host ---------------------------------------------------------

class QvAutomationHostTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The command line registered for the classes runs this program with the child name from the
    // top of the file. One registration serves the whole suite.
    ASSERT_TRUE(qvAutoHostRegister(L"--qortest-child autohost", QV_REAL_TLB));
  }
  static void TearDownTestSuite() { qvAutoHostUnregister(); }

  void SetUp() override {
    // The client's calls come from more than one thread: the client is in
    // the multithreaded apartment.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    log_ = (dir_.path() / "host.log").string();
    // The process id and a serial number keep the event apart from those of other runs and other
    // tests.
    stopName_ = "QvAutoHostStop_" + std::to_string(GetCurrentProcessId()) + "_" +
                std::to_string(++serial_);
    // Manual reset: once set it stays set, until startHost resets it.
    stop_ = CreateEventA(nullptr, TRUE, FALSE, stopName_.c_str());
  }
  void TearDown() override {
    // Before the handle is closed, because stopping the host needs the event.
    stopHost();
    CloseHandle(stop_);
    CoUninitialize();
  }

  // Starts the host with OPTIONS and waits for its "ready" line.
  void startHost(std::vector<std::string> options) {
    options.push_back("log=" + log_);
    options.push_back("stop=" + stopName_);
    // A test may start a second host on the same event; if it were still set, that host would end
    // at once.
    ResetEvent(stop_);
    host_ = qortest::start_child("autohost", options);
    ASSERT_TRUE(host_.started());
    // Before this line the classes may not be served yet, and COM would then start another copy
    // from the registration, which has no stop event and ends at once.
    ASSERT_TRUE(waitForLine("ready", 20000)) << log();
  }
  int stopHost() {
    // Without a host there is nothing to stop. TearDown calls this as well, so a test stops the
    // host itself only when it wants the exit code or the final log lines.
    if (!host_.started()) return exitCode_;
    SetEvent(stop_);
    exitCode_ = host_.wait(30000);
    return exitCode_;
  }
  // Read anew each time, since the host keeps appending.
  std::string log() const { return qortest::read_file(log_); }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(log());
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // Looks every 20 ms and at least once, even with a wait of 0. Lines already in the log count
  // too, so a prefix seen earlier matches at once.
  bool waitForLine(const std::string& prefix, int ms) const {
    const auto t0 = Clock::now();
    do {
      for (const auto& l : lines())
        if (l.rfind(prefix, 0) == 0) return true;
      Sleep(20);
    } while (msSince(t0) < ms);
    return false;
  }
  std::vector<std::string> linesStarting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : lines())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  HRESULT create(const CLSID& clsid, IDualQvCOleAutomationServer** out) {
    // Only a local server is allowed, so the calls cross the process border and go through the
    // marshaller.
    return CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDualQvCOleAutomationServer,
                            reinterpret_cast<void**>(out));
  }
  static LONG call(IDualQvCOleAutomationServer* o, const wchar_t* lib, const wchar_t* text,
                   HRESULT* hr = nullptr) {
    Bstr l(lib), c(text);
    // A value that the double never answers with, so a call that failed without setting a result
    // cannot pass for a real one.
    LONG r = 12345;
    HRESULT h = o->ParseExecFunction(l.b, c.b, &r);
    if (hr) *hr = h;
    return r;
  }

  qortest::TempDir dir_;
  std::string log_, stopName_;
  HANDLE stop_ = nullptr;
  qortest::ChildProcess host_;
  int exitCode_ = qortest::kChildNotStarted;
  // Static because Google Test makes a new fixture object for each test.
  static inline int serial_ = 0;
};

// The session's class is created in both modes, while the ready line shows whether the
// application's class is served as well.
TEST_F(QvAutomationHostTest, AutomationModeServesBothClassesANormalStartOnlyTheSessions) {
  CLSID session;
  ASSERT_EQ(S_OK, CLSIDFromString(kQvTestSessionClsid, &session));
  const struct {
    const char* mode;
    const char* ready;
  } rows[] = {{"automation=1", "ready session=1 application=1"},
              {"automation=0", "ready session=1 application=0"}};
  for (const auto& row : rows) {
    startHost({row.mode});
    EXPECT_EQ(1u, linesStarting(row.ready).size()) << log();
    IDualQvCOleAutomationServer* o = nullptr;
    ASSERT_EQ(S_OK, create(session, &o)) << row.mode;
    EXPECT_EQ(0, call(o, L"lib", L"f(1)"));
    o->Release();
    EXPECT_EQ(0, stopHost());
    // The second round needs a fresh host and an empty log; with the old log its wait would be met
    // by the first host's "ready" line.
    host_ = qortest::ChildProcess();
    qortest::write_file(log_, "");
  }
}

TEST_F(QvAutomationHostTest, TheDualInterfaceCallsAndReadsTheBridgesValues) {
  startHost({});
  IDualQvCOleAutomationServer* o = nullptr;
  ASSERT_EQ(S_OK, create(kQvClsidApplication, &o));
  LONG n = -1;
  EXPECT_EQ(S_OK, o->get_Timeout(&n));
  EXPECT_EQ(0, n);  // unlimited at first
  EXPECT_EQ(0, call(o, L"orders", L"total(\"a\",2)"));
  BSTR b = nullptr;
  o->get_ReturnValue(&b);
  EXPECT_EQ(L"orders:total(\"a\",2)", text(b));
  o->get_ReturnCall(&b);
  EXPECT_EQ(L"total(\"a\",2)", text(b));
  o->get_FunctionCall(&b);
  EXPECT_EQ(L"total(\"a\",2)", text(b));
  o->get_Error(&n);
  EXPECT_EQ(0, n);
  // The error number is both the result of the call and what Error reads afterwards.
  EXPECT_EQ(7, call(o, L"orders", L"error()"));
  o->get_Error(&n);
  EXPECT_EQ(7, n);
  unsigned char binary = 9;
  o->get_Binary(&binary);
  EXPECT_EQ(0, binary);
  o->put_Binary(1);
  o->get_Binary(&binary);
  EXPECT_EQ(1, binary);

  // CallFunction: a text with a quote inside, a 64-bit float, and two
  // by-reference elements that the return call swap("x,y",3) fills.
  SAFEARRAYBOUND bound{4, 0};
  // Elements 0 and 1 refer to the locals refText and refLong, which have to live through the call.
  // Elements 2 and 3 are by value and only go out.
  SAFEARRAY* args = SafeArrayCreate(VT_VARIANT, 1, &bound);
  VARIANT* v = nullptr;
  SafeArrayAccessData(args, reinterpret_cast<void**>(&v));
  BSTR refText = SysAllocString(L"old");
  LONG refLong = 1;
  v[0].vt = VT_BSTR | VT_BYREF;
  v[0].pbstrVal = &refText;
  v[1].vt = VT_I4 | VT_BYREF;
  v[1].plVal = &refLong;
  v[2].vt = VT_BSTR;
  v[2].bstrVal = SysAllocString(L"a\"b");
  v[3].vt = VT_R8;
  v[3].dblVal = 2.5;
  SafeArrayUnaccessData(args);
  Bstr lib(L"orders"), name(L"swap");
  BSTR result = nullptr;
  // The array goes by pointer to pointer, so the marshaller can bring it back; its data is
  // therefore accessed anew below instead of through the old v.
  ASSERT_EQ(S_OK, o->CallFunction(lib.b, name.b, &args, &result));
  EXPECT_EQ(L"swapped", text(result));
  // The array came back through the marshaller: its by-reference elements
  // hold the values now.
  SafeArrayAccessData(args, reinterpret_cast<void**>(&v));
  ASSERT_EQ(VT_BSTR | VT_BYREF, v[0].vt);
  EXPECT_EQ(L"x,y", std::wstring(*v[0].pbstrVal));
  ASSERT_EQ(VT_I4 | VT_BYREF, v[1].vt);
  EXPECT_EQ(3, *v[1].plVal);
  SafeArrayUnaccessData(args);
  SafeArrayDestroy(args);
  SysFreeString(refText);
  // No array: name().
  Bstr empty(L"f");
  // A null array is allowed and gives a call without arguments.
  SAFEARRAY* none = nullptr;
  ASSERT_EQ(S_OK, o->CallFunction(lib.b, empty.b, &none, &result));
  EXPECT_EQ(L"orders:f()", text(result));
  EXPECT_EQ(S_OK, o->Quit());
  o->Release();
  EXPECT_TRUE(waitForLine("released", 10000)) << log();
  const auto calls = linesStarting("call ");
  ASSERT_EQ(4u, calls.size()) << log();
  // The calls come in order: total, error, swap, f. The swap shows how the four elements became
  // text, with old values sent along and the inner quote doubled.
  EXPECT_NE(std::string::npos, calls[2].find("orders|swap(\"old\",1,\"a\"\"b\",2.5)")) << calls[2];
  EXPECT_NE(std::string::npos, calls[3].find("orders|f()")) << calls[3];
}

// Arrays through the type-library marshaller: an empty one gives "f()",
// 100,000 elements a call text of their full length, each element once.
TEST_F(QvAutomationHostTest, EmptyAndHugeArraysCrossWhole) {
  startHost({});
  IDualQvCOleAutomationServer* o = nullptr;
  ASSERT_EQ(S_OK, create(kQvClsidApplication, &o));
  Bstr lib(L"lib"), name(L"f");
  for (ULONG count : {0ul, 100000ul}) {
    SAFEARRAYBOUND bound{count, 0};
    SAFEARRAY* args = SafeArrayCreate(VT_VARIANT, 1, &bound);
    VARIANT* v = nullptr;
    SafeArrayAccessData(args, reinterpret_cast<void**>(&v));
    // The double returns the library, a colon and the call text, so the full text comes back for
    // comparison.
    std::wstring expected = L"lib:f(";
    for (ULONG i = 0; i < count; ++i) {
      v[i].vt = VT_I4;
      // One digit for each element keeps the length easy to check: 100,000 digits and 99,999
      // commas, with "lib:f(" and ")" around them, make 200,006 characters.
      v[i].lVal = static_cast<LONG>(i % 10);
      expected += (i ? L"," : L"") + std::to_wstring(i % 10);
    }
    expected += L")";
    SafeArrayUnaccessData(args);
    BSTR result = nullptr;
    ASSERT_EQ(S_OK, o->CallFunction(lib.b, name.b, &args, &result)) << count;
    EXPECT_EQ(expected, text(result)) << count;
    SafeArrayDestroy(args);
  }
  o->Release();
}

// With the client trace on, a call and its return are traced; a call text
// past 193 characters is cut to 190 and "...".
TEST_F(QvAutomationHostTest, TheTraceShowsTheCallAndItsReturnCut) {
  startHost({"trace=1"});
  IDualQvCOleAutomationServer* o = nullptr;
  ASSERT_EQ(S_OK, create(kQvClsidApplication, &o));
  // The text has 3 + 200 + 2 = 205 characters, above the limit of 193.
  const std::wstring longCall = L"f(\"" + std::wstring(200, L'x') + L"\")";
  EXPECT_EQ(0, call(o, L"orders", longCall.c_str()));
  EXPECT_EQ(7, call(o, L"orders", L"error()"));
  o->Release();
  // The 190 characters kept are f(" and 187 of the x's.
  const std::string cut = "f(\"" + std::string(187, 'x') + "...";
  const auto traces = linesStarting("trace ");
  // Two calls with two lines each, one before the call and one after it.
  ASSERT_EQ(4u, traces.size()) << log();
  EXPECT_EQ("trace ** Automation Call ParseExecFunction(orders, " + cut + ")", traces[0]);
  EXPECT_EQ("trace ** ParseExecFunction(orders, " + cut + ") returns 0", traces[1]);
  EXPECT_EQ("trace ** Automation Call ParseExecFunction(orders, error())", traces[2]);
  // The bridge keeps its last return call when the server answers with an error.
  EXPECT_EQ("trace ** ParseExecFunction(orders, " + cut + ") returns 7", traces[3]);
}

TEST_F(QvAutomationHostTest, AnUnansweredCallTimesOutAndADestroyedBridgeEndsItsThread) {
  startHost({});
  IDualQvCOleAutomationServer* o = nullptr;
  ASSERT_EQ(S_OK, create(kQvClsidApplication, &o));
  ASSERT_EQ(S_OK, o->put_Timeout(1));
  auto t0 = Clock::now();
  EXPECT_EQ(-10, call(o, L"lib", L"noanswer()"));
  // Slightly less than the second that was set, to allow for coarse timers.
  EXPECT_GE(msSince(t0), 900);
  // The bridge object goes during the call: -11, the object is cut off,
  // its thread ends and leaves the list.
  ASSERT_EQ(S_OK, o->put_Timeout(0));
  EXPECT_EQ(-11, call(o, L"lib", L"destroy()"));
  // Starts as success, so the failure checked below has to come from the call itself.
  HRESULT hr = S_OK;
  call(o, L"lib", L"f()", &hr);
  EXPECT_TRUE(FAILED(hr));
  o->Release();
  ASSERT_TRUE(waitForLine("left ", 10000)) << log();
  const auto threads = linesStarting("thread ");
  ASSERT_EQ(1u, threads.size());
  // Behind "thread ", 7 characters, stands the thread id; the line that reports the end has to
  // name the same one.
  EXPECT_EQ("left " + threads[0].substr(7), linesStarting("left ")[0]);
}

TEST_F(QvAutomationHostTest, TwoClientsGetTwoThreadsEachCallOnItsOwn) {
  startHost({});
  IDualQvCOleAutomationServer* a = nullptr;
  IDualQvCOleAutomationServer* b = nullptr;
  ASSERT_EQ(S_OK, create(kQvClsidApplication, &a));
  ASSERT_EQ(S_OK, create(kQvClsidApplication, &b));
  // A's call waits unanswered on its own event while B's is answered.
  a->put_Timeout(2);
  std::thread waiting([&] {
    // Each thread has to join COM itself. As all of them are in the multithreaded apartment, the
    // pointer a can be used here without being marshalled.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(-10, call(a, L"lib", L"noanswer()"));
    CoUninitialize();
  });
  // Gives A's call time to reach its wait, which lasts 2 s, so B's call falls inside it.
  Sleep(300);
  EXPECT_EQ(0, call(b, L"lib", L"g()"));
  waiting.join();
  a->Release();
  b->Release();
  const auto threads = linesStarting("thread ");
  ASSERT_EQ(2u, threads.size()) << log();
  EXPECT_NE(threads[0], threads[1]);
  std::set<std::string> callers;
  // Cuts the thread id out of "call TID LIB|CALL". Two different ids mean that each client was
  // served by its own thread.
  for (const auto& l : linesStarting("call ")) callers.insert(l.substr(5, l.find(' ', 5) - 5));
  EXPECT_EQ(2u, callers.size()) << log();
}

TEST_F(QvAutomationHostTest, ACreationBeforeTheAttachWaitsThenGoesOn) {
  startHost({"attach_ms=1500"});
  auto t0 = Clock::now();
  IDualQvCOleAutomationServer* o = nullptr;
  ASSERT_EQ(S_OK, create(kQvClsidApplication, &o));
  // Less than the 1500 ms set, because the host's timer starts around the time its "ready" line is
  // seen, a little before t0.
  EXPECT_GE(msSince(t0), 1000);
  EXPECT_EQ(0, call(o, L"lib", L"f()"));
  o->Release();
  const auto l = lines();
  const auto attach = std::find(l.begin(), l.end(), "attach");
  const auto request = std::find(l.begin(), l.end(), "request");
  ASSERT_NE(l.end(), request) << log();
  // If no "attach" line was logged, attach is the end of the list and this fails too.
  EXPECT_LT(attach, request) << log();
}

// Two creations at once, both waiting for the attach: they are made one
// after the other, each with its own object and thread.
TEST_F(QvAutomationHostTest, TwoCreationsAtOnceAreMadeInTurn) {
  startHost({"attach_ms=800"});
  // Starts as failures, so a creation that never reports back cannot pass.
  HRESULT results[2] = {E_FAIL, E_FAIL};
  LONG answers[2] = {-1, -1};
  std::vector<std::thread> clients;
  for (int i = 0; i < 2; ++i)
    clients.emplace_back([&, i] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      IDualQvCOleAutomationServer* o = nullptr;
      // Each thread writes only its own slot, and the slots are read after the joins, so no lock
      // is needed.
      results[i] = create(kQvClsidApplication, &o);
      if (o) {
        answers[i] = call(o, L"lib", L"f()");
        o->Release();
      }
      CoUninitialize();
    });
  for (auto& c : clients) c.join();
  EXPECT_EQ(S_OK, results[0]);
  EXPECT_EQ(S_OK, results[1]);
  EXPECT_EQ(0, answers[0]);
  EXPECT_EQ(0, answers[1]);
  EXPECT_EQ(2u, linesStarting("request").size()) << log();
  EXPECT_EQ(2u, linesStarting("thread ").size()) << log();
}

TEST_F(QvAutomationHostTest, ACreationThatNeverGetsTheAttachFailsWithinItsBound) {
  // No attach ever comes, so the creation can end only by the wait bound, set here to 1 s.
  startHost({"attach_ms=-1", "wait_ms=1000"});
  auto t0 = Clock::now();
  IDualQvCOleAutomationServer* o = nullptr;
  EXPECT_TRUE(FAILED(create(kQvClsidApplication, &o)));
  EXPECT_EQ(nullptr, o);
  // Well above the 1 s to allow for a slow start, but below the host's default of 30 s, so the
  // option has to have taken effect.
  EXPECT_LT(msSince(t0), 20000);
  EXPECT_TRUE(linesStarting("request").empty());
  // The factory thread is free again: the stop ends it at once.
  EXPECT_EQ(0, stopHost());
  EXPECT_EQ(1u, linesStarting("exit left=0").size()) << log();
}

TEST_F(QvAutomationHostTest, TheStopEndsEveryThreadWithinItsWait) {
  startHost({});
  IDualQvCOleAutomationServer* a = nullptr;
  IDualQvCOleAutomationServer* b = nullptr;
  ASSERT_EQ(S_OK, create(kQvClsidApplication, &a));
  ASSERT_EQ(S_OK, create(kQvClsidApplication, &b));
  EXPECT_EQ(0, call(b, L"lib", L"f()"));
  // A waits without limit for an answer that never comes when the stop comes.
  HRESULT hr = S_OK;
  LONG r = 0;
  std::thread waiting([&] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // hr and r are set on this thread and read only after the join.
    r = call(a, L"lib", L"noanswer()", &hr);
    CoUninitialize();
  });
  ASSERT_TRUE(waitForLine("call ", 10000));
  Sleep(300);
  EXPECT_EQ(0, stopHost());
  waiting.join();
  // The stop may reach the client as a broken COM call or as an ordinary time-out result, and both
  // are accepted. What matters is that the waiting call returns.
  EXPECT_TRUE(FAILED(hr) || r == -10) << std::hex << hr << " " << r;
  const auto exits = linesStarting("exit ");
  ASSERT_EQ(1u, exits.size()) << log();
  EXPECT_EQ(0u, exits[0].find("exit left=0 ")) << log();
  a->Release();
  b->Release();
}

TEST_F(QvAutomationHostTest, WinesScriptHostCallsThroughTheDispatchInterface) {
  startHost({});
  const auto script = dir_.path() / "call.js";
  const auto out = dir_.path() / "out.txt";
  // The script knows the objects only by ProgID and member name, so each access goes through the
  // dispatch map. It runs the same steps for both classes.
  qortest::write_file(script.string(),
                      "var names = ['Tolm.Application', 'Tolm.Application.QorAutoTest'];\n"
                      "for (var i = 0; i < names.length; ++i) {\n"
                      "  var o = new ActiveXObject(names[i]);\n"
                      "  o.Timeout = 2;\n"
                      "  var r = o.ParseExecFunction('lib', 'g(\"a\"\"b\")');\n"
                      "  WScript.Echo(o.Timeout + ' ' + r + ' ' + o.Error + ' [' + o.ReturnValue +\n"
                      "               '] [' + o.ReturnCall + '] ' + o.Binary);\n"
                      "  o.Binary = true;\n"
                      "  WScript.Echo('binary ' + o.Binary + ' ' + o.ParseExecFunction('lib', 'error()'));\n"
                      "  o.Quit();\n"
                      "}\n");
  // The script host's output goes to a file: its standard handles.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Made inheritable, as the script host can write to the file only through a handle it inherits.
  HANDLE file = CreateFileW(out.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                            CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  std::wstring cmd = L"cscript.exe //nologo \"" + script.wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = file;
  si.hStdInput = nullptr;
  PROCESS_INFORMATION pi{};
  // The command line is passed as a writable buffer, which CreateProcessW requires.
  const BOOL started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  // The child holds its own inherited copy, so this one is no longer needed.
  CloseHandle(file);
  ASSERT_TRUE(started);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 60000));
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // The first line shows Timeout, the result and Error, then the return value, the return call and
  // Binary. The second shows Binary after the put and the result 7 of error().
  const std::string expected =
      "2 0 0 [lib:g(\"a\"\"b\")] [g(\"a\"\"b\")] false\r\nbinary true 7\r\n";
  // Twice, because both ProgIDs have to behave the same.
  EXPECT_EQ(expected + expected, qortest::read_file(out.string()));
  EXPECT_EQ(0u, code);
  EXPECT_TRUE(waitForLine("released", 10000)) << log();
}

}  // namespace
