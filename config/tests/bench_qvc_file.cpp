// Benchmark of the configuration file under Wine: Load and Save of a full
// .qvc through the configuration object against the same number of bare
// profile reads and writes of the same keys, in one run. Rounds alternate
// between the two sides; the best round of each is compared.
//
//   bench_qvc_file [ROUNDS [OPERATIONS]]    (5 rounds of 40 loads and saves)
//
// Prints one line a round and "qvc_file ratio=R (goal 1.5)"; exit status 1
// when a load or save failed.
#include <ole2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "qvc_file.h"
#include "qvc_object.h"

namespace {

double now_ms() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

bool is_read(const QvcKey& k) { return std::string(k.key).rfind("fontWidth", 0) != 0; }
bool is_written(const QvcKey& k) {
  return std::string(k.key) != "password64" && std::string(k.key) != "password";
}

// A full configuration: every key the writer has, the data font included.
bool fill(IQvConfiguration* c) {
  auto put = [](HRESULT (STDMETHODCALLTYPE IQvConfiguration::*f)(BSTR), IQvConfiguration* c,
                const wchar_t* v) {
    BSTR b = SysAllocString(v);
    HRESULT hr = (c->*f)(b);
    SysFreeString(b);
    return SUCCEEDED(hr);
  };
  FONTDESC fd = {
      sizeof fd, const_cast<LPOLESTR>(L"DejaVu Sans"), {}, 700, DEFAULT_CHARSET, FALSE, FALSE,
      FALSE};
  fd.cySize.int64 = 100000;
  IFontDisp* font = nullptr;
  if (FAILED(OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void**>(&font))))
    return false;
  c->put_FontData(font);
  font->Release();
  return put(&IQvConfiguration::put_ServerQOR, c, L"/qor/env@1") &&
         put(&IQvConfiguration::put_Qorshell, c, L"qorshell") &&
         put(&IQvConfiguration::put_Command, c, L"run menu") &&
         put(&IQvConfiguration::put_Protocol, c, L"TolmLogin") &&
         put(&IQvConfiguration::put_Hostname, c, L"server.example") &&
         put(&IQvConfiguration::put_Username, c, L"ann") &&
         put(&IQvConfiguration::put_Domain, c, L"CORP") &&
         put(&IQvConfiguration::put_LoginDialog, c, L"NO") &&
         put(&IQvConfiguration::put_Password, c, L"secret") &&
         put(&IQvConfiguration::put_Locale, c, L"GREEK") && SUCCEEDED(c->put_Portnumber(7200));
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  int ops = argc > 2 ? std::atoi(argv[2]) : 40;
  if (rounds < 1 || ops < 1) return 2;
  if (FAILED(OleInitialize(nullptr))) return 1;
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string file =
      std::string(dir) + "qvc_bench_" + std::to_string(GetCurrentProcessId()) + ".qvc";
  const std::string bare = file + ".bare.qvc";
  const std::wstring wfile(file.begin(), file.end());
  BSTR name = SysAllocString(wfile.c_str());

  IQvConfiguration* c = nullptr;
  if (FAILED(CQvConfig::Create(nullptr, IID_IQvConfiguration, reinterpret_cast<void**>(&c))) ||
      !fill(c))
    return 1;
  BOOL ok = 0;
  c->Save(name, &ok);
  if (!ok) return 1;
  CopyFileA(file.c_str(), bare.c_str(), FALSE);

  double best_object = 1e30, best_bare = 1e30;
  int failures = 0;
  for (int r = 0; r < rounds; ++r) {
    double t0 = now_ms();
    for (int i = 0; i < ops; ++i) {
      c->Load(name, &ok);
      failures += !ok;
      c->Save(name, &ok);
      failures += !ok;
    }
    double t1 = now_ms();
    char buffer[1024];
    for (int i = 0; i < ops; ++i) {
      for (size_t k = 0; k < kQvcKeyCount; ++k)
        if (is_read(kQvcKeys[k]))
          GetPrivateProfileStringA(kQvcKeys[k].section, kQvcKeys[k].key, kQvcKeys[k].reader_default,
                                   buffer, kQvcKeys[k].buffer, bare.c_str());
      for (size_t k = 0; k < kQvcKeyCount; ++k)
        if (is_written(kQvcKeys[k]))
          failures += !WritePrivateProfileStringA(
              kQvcKeys[k].section, kQvcKeys[k].key,
              kQvcKeys[k].reader_default[0] ? kQvcKeys[k].reader_default : "x", bare.c_str());
    }
    double t2 = now_ms();
    std::printf("round %d: object %.2f ms, bare %.2f ms\n", r + 1, t1 - t0, t2 - t1);
    if (t1 - t0 < best_object) best_object = t1 - t0;
    if (t2 - t1 < best_bare) best_bare = t2 - t1;
  }
  std::printf("qvc_file loads_and_saves=%d object_ms=%.2f bare_ms=%.2f ratio=%.2f (goal 1.5)\n",
              ops, best_object, best_bare, best_bare > 0 ? best_object / best_bare : 0.0);
  c->Release();
  SysFreeString(name);
  DeleteFileA(file.c_str());
  DeleteFileA(bare.c_str());
  OleUninitialize();
  return failures ? 1 : 0;
}
