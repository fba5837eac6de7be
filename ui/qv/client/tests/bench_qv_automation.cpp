// The automation round trip under Wine: 1,000 ParseExecFunction calls from
// this process through the dual interface to the test host (its bridge
// answering at once: the call crosses into the automation thread, from
// there to the GUI thread and back) against 1,000 calls of a method that
// does nothing on a bare local-server object of the same host. Prints
// both times and their ratio.
//
//   bench_qv_automation [CALLS]
#include <windows.h>

#include <oleauto.h>

#include <initguid.h>

#include "qv_auto.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qv_autohost.h"
#include "qv_automation_win32.h"

namespace {

// Times two loops of cross-process calls, with one executable playing both sides: started with
// --host it runs the server, otherwise it registers the classes, launches itself as the host and
// polls the host's log until a ready line appears. It then creates both objects and runs the loops
// one after the other. The stop event, whose name the host gets on its command line, is set once
// the objects are released. The measuring process returns 0 only when both objects were made and
// each timed call succeeded.
double nowMs() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  // Going to double before multiplying avoids integer overflow and keeps fractions: 25,000 ticks
  // at 10,000,000 per second give 2.5 ms.
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// Reopens the log on each poll, so a file that does not exist yet just counts as not ready.
bool hostReady(const std::string& log) {
  std::ifstream in(log);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("ready", 0) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the registration below, or the child would register and launch a host of its
  // own.
  if (argc >= 2 && std::strcmp(argv[1], "--host") == 0)
    return qvAutoHostMain(std::vector<std::string>(argv + 2, argv + argc));
  // Text that is not a number reads as 0 and is raised to one call.
  const int calls = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 1000;

  if (!qvAutoHostRegister(L"--host", QV_REAL_TLB)) {
    std::fprintf(stderr, "bench_qv_automation: the classes could not be registered\n");
    return 1;
  }
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string log = std::string(temp) + "bench_qv_automation_" +
                          std::to_string(GetCurrentProcessId()) + ".log";
  const std::string stopName = "BenchQvAutomationStop_" + std::to_string(GetCurrentProcessId());
  // Manual reset and created before the child starts, so the name already exists when the host
  // runs.
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, stopName.c_str());
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(self) + L"\" --host bare=1 \"log=" +
                     std::wstring(log.begin(), log.end()) + L"\" stop=" +
                     std::wstring(stopName.begin(), stopName.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  int code = 1;
  // CreateProcessW may write into its command line, hence the mutable buffer.
  if (CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    const ULONGLONG end = GetTickCount64() + 20000;
    while (!hostReady(log) && GetTickCount64() < end) Sleep(20);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IDualQvCOleAutomationServer* server = nullptr;
    IDispatch* bare = nullptr;
    HRESULT a = CoCreateInstance(kQvClsidApplication, nullptr, CLSCTX_LOCAL_SERVER,
                                 IID_IDualQvCOleAutomationServer,
                                 reinterpret_cast<void**>(&server));
    HRESULT b = CoCreateInstance(kQvTestBareClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                 reinterpret_cast<void**>(&bare));
    if (SUCCEEDED(a) && SUCCEEDED(b)) {
      BSTR lib = SysAllocString(L"lib"), call = SysAllocString(L"f()");
      LONG result = 0;
      bool ok = true;
      // One of each first: the proxies and stubs are made outside the timing.
      server->ParseExecFunction(lib, call, &result);
      DISPPARAMS none{};
      VARIANT r;
      VariantInit(&r);
      const IID noIid = {};
      bare->Invoke(1, noIid, 0, DISPATCH_METHOD, &none, &r, nullptr, nullptr);
      double t0 = nowMs();
      // The call stands before "ok" in the condition, so one failure sticks without cutting the
      // remaining calls short.
      for (int i = 0; i < calls; ++i)
        ok = SUCCEEDED(server->ParseExecFunction(lib, call, &result)) && result == 0 && ok;
      const double parseMs = nowMs() - t0;
      t0 = nowMs();
      for (int i = 0; i < calls; ++i)
        ok = SUCCEEDED(bare->Invoke(1, noIid, 0, DISPATCH_METHOD, &none, &r, nullptr, nullptr)) &&
             ok;
      const double bareMs = nowMs() - t0;
      SysFreeString(lib);
      SysFreeString(call);
      std::printf(
          "qv_automation calls=%d parse_exec_ms=%.3f bare_method_ms=%.3f ratio=%.2f "
          "(goal: within 2)\n",
          calls, parseMs, bareMs, bareMs > 0 ? parseMs / bareMs : 0.0);
      code = ok ? 0 : 1;
      if (!ok) std::fprintf(stderr, "bench_qv_automation: a call failed\n");
    } else {
      std::fprintf(stderr, "bench_qv_automation: objects not made (0x%08lx 0x%08lx)\n",
                   static_cast<unsigned long>(a), static_cast<unsigned long>(b));
    }
    // Interface pointers have to be released before CoUninitialize shuts COM down on this thread.
    if (server) server->Release();
    if (bare) bare->Release();
    CoUninitialize();
    SetEvent(stop);
    // A host that has not ended after 30 seconds is killed, so the run cannot hang here.
    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(stop);
  DeleteFileA(log.c_str());
  qvAutoHostUnregister();
  return code;
}
