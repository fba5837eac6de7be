// A C++ automation client on the dual interface for the end-to-end run
// against the fake shell's automation session (tests/peers/qvauto.py): the
// same course as the script there, the same lines on standard output.
//
//   qv_autoclient.exe PROGID [SECOND-PROGID]
//
// Exit status 0 when the objects were made (the results are the runner's
// to judge), 1 when they were not, 2 bad arguments.
#include <initguid.h>

#include "qv_auto.h"

#include <objbase.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

namespace {

struct Bstr {
  explicit Bstr(const wchar_t* s) : b(SysAllocString(s)) {}
  ~Bstr() { SysFreeString(b); }
  BSTR b;
};

std::string narrow(BSTR b) {
  const int n = b ? static_cast<int>(SysStringLen(b)) : 0;
  std::string out;
  if (n > 0) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, b, n, nullptr, 0, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, b, n, &out[0], size, nullptr, nullptr);
  }
  SysFreeString(b);
  return out;
}

IDualQvCOleAutomationServer* make(const wchar_t* progId) {
  CLSID id;
  if (FAILED(CLSIDFromProgID(progId, &id))) return nullptr;
  IDualQvCOleAutomationServer* o = nullptr;
  if (FAILED(CoCreateInstance(id, nullptr, CLSCTX_LOCAL_SERVER, IID_IDualQvCOleAutomationServer,
                              reinterpret_cast<void**>(&o))))
    return nullptr;
  return o;
}

// A call that fails at the COM level prints its HRESULT instead, as the
// script prints the error its step raised.
struct Call {
  LONG result = 12345;
  HRESULT hr = S_OK;
};

Call call(IDualQvCOleAutomationServer* o, const wchar_t* lib, const wchar_t* text) {
  Bstr l(lib), c(text);
  Call r;
  r.hr = o->ParseExecFunction(l.b, c.b, &r.result);
  return r;
}

void result(const char* tag, const Call& r) {
  if (FAILED(r.hr))
    std::printf("%s raised %lx\n", tag, static_cast<unsigned long>(r.hr));
  else
    std::printf("%s %ld\n", tag, static_cast<long>(r.result));
  std::fflush(stdout);
}

std::string value(IDualQvCOleAutomationServer* o) {
  BSTR b = nullptr;
  o->get_ReturnValue(&b);
  return narrow(b);
}

std::string returned(IDualQvCOleAutomationServer* o) {
  BSTR b = nullptr;
  o->get_ReturnCall(&b);
  return narrow(b);
}

void show(const char* tag, IDualQvCOleAutomationServer* o, const Call& r) {
  if (FAILED(r.hr)) return result(tag, r);
  std::printf("%s %ld [%s] [%s]\n", tag, static_cast<long>(r.result), value(o).c_str(),
              returned(o).c_str());
  std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qv_autoclient PROGID [SECOND-PROGID]\n");
    return 2;
  }
  if (FAILED(CoInitialize(nullptr))) return 1;
  IDualQvCOleAutomationServer* first = make(argv[1]);
  IDualQvCOleAutomationServer* second = first ? make(argc > 2 ? argv[2] : argv[1]) : nullptr;
  if (!first || !second) {
    std::fprintf(stderr, "qv_autoclient: the objects were not made\n");
    if (first) first->Release();
    CoUninitialize();
    return 1;
  }
  first->put_Timeout(5);
  second->put_Timeout(5);
  show("echo", first, call(first, L"orders", L"total(\"a\"\"b\", 2)"));
  show("second", second, call(second, L"stock", L"count(1)"));
  first->put_Timeout(1);
  result("late", call(first, L"orders", L"late()"));
  Sleep(3000);
  std::printf("late kept  [%s] [%s]\n", value(first).c_str(), returned(first).c_str());
  show("after", first, call(first, L"orders", L"after()"));
  show("never", first, call(first, L"orders", L"never()"));
  first->put_Timeout(5);
  const Call big = call(first, L"orders", L"big()");
  if (FAILED(big.hr)) {
    result("big", big);
  } else {
    BSTR b = nullptr;
    first->get_ReturnCall(&b);
    const unsigned length = b ? SysStringLen(b) : 0;
    SysFreeString(b);
    std::printf("big %ld [%s] %u\n", static_cast<long>(big.result), value(first).c_str(), length);
  }
  show("empty", first, call(first, L"orders", L"empty()"));
  result("gone", call(second, L"stock", L"gone()"));
  result("gone again", call(second, L"stock", L"again()"));
  first->Release();
  second->Release();
  CoUninitialize();
  return 0;
}
