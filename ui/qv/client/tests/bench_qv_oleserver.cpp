// The OLE server object's Save and Load of 10 MB of native data under Wine
// against bare stream writes and reads of the same bytes (the length and
// the data) in the same kind of storage, in one run: each side's best of
// ROUNDS, both times and their ratio. The object's side times its Save and
// its Load (a second object's), not the making of the objects.
//
//   bench_qv_oleserver [ROUNDS]
#include <windows.h>

#include <objbase.h>
#include <ole2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qv_olehelp_win32.h"
#include "qv_oleserver_win32.h"
#include "ts_classes.h"
#include "ts_names.h"
#include "ts_olecontents.h"
#include "ts_oleobj.h"

namespace {

constexpr std::uint32_t kBytes = 10u * 1024u * 1024u;

double nowMs() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// The bare side: the length and the bytes written into a new CONTENTS
// stream, then read back into a buffer of the announced size.
bool bare(const std::string& data, std::string* back) {
  IStorage* s = QvCreateMemoryStorage();
  if (!s) return false;
  IStream* w = nullptr;
  bool ok = SUCCEEDED(
      s->CreateStream(L"CONTENTS", STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &w));
  const std::uint32_t n = static_cast<std::uint32_t>(data.size());
  ULONG done = 0;
  ok = ok && SUCCEEDED(w->Write(&n, 4, &done)) && done == 4 &&
       SUCCEEDED(w->Write(data.data(), n, &done)) && done == n;
  if (w) w->Release();
  IStream* r = nullptr;
  ok = ok &&
       SUCCEEDED(s->OpenStream(L"CONTENTS", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &r));
  std::uint32_t length = 0;
  ok = ok && SUCCEEDED(r->Read(&length, 4, &done)) && done == 4 && length == n;
  if (ok) {
    back->resize(length);
    ok = SUCCEEDED(r->Read(&(*back)[0], length, &done)) && done == length;
  }
  if (r) r->Release();
  s->Release();
  return ok;
}

// The object's side: Save of an object holding DATA into a new storage,
// Load of that storage by a second object.
double g_saveMs = 0, g_loadMs = 0;

bool server(const std::string& data, std::string* back) {
  TsCountedData native{static_cast<std::uint32_t>(data.size()), const_cast<char*>(data.data())};
  TsArg args[] = {{TsN_nativeData, reinterpret_cast<TsArgVal>(&native)}};
  auto* from =
      static_cast<TsOleServerRec*>(tsCreateObject("from", &tsOleServerClassRec, nullptr, args, 1));
  auto* to =
      static_cast<TsOleServerRec*>(tsCreateObject("to", &tsOleServerClassRec, nullptr, nullptr, 0));
  IStorage* s = QvCreateMemoryStorage();
  IPersistStorage *save = nullptr, *load = nullptr;
  IUnknown* u = qvOleServerUnknown(from);
  IUnknown* v = qvOleServerUnknown(to);
  bool ok = s && u && v &&
            SUCCEEDED(u->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&save))) &&
            SUCCEEDED(v->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&load)));
  double t0 = nowMs();
  ok = ok && save->Save(s, FALSE) == S_OK;
  g_saveMs = nowMs() - t0;
  t0 = nowMs();
  ok = ok && load->Load(s) == S_OK && to->nativeData.count == data.size();
  g_loadMs = nowMs() - t0;
  if (ok) back->assign(static_cast<char*>(to->nativeData.data), to->nativeData.count);
  if (load) load->HandsOffStorage();
  for (IUnknown* p : {static_cast<IUnknown*>(save), static_cast<IUnknown*>(load), u, v})
    if (p) p->Release();
  if (s) s->Release();
  from->destroy();
  to->destroy();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 5;
  if (FAILED(OleInitialize(nullptr))) return 1;
  qvInstallOleServerNative();
  std::string data(kBytes, '\0');
  for (std::uint32_t i = 0; i < kBytes; ++i) data[i] = static_cast<char>(i * 131u + (i >> 12));
  double bestBare = 1e18, bestServer = 1e18;
  for (int i = 0; i < rounds; ++i) {
    std::string a, b;
    double t0 = nowMs();
    if (!bare(data, &a) || a != data) {
      std::fprintf(stderr, "bench_qv_oleserver: the bare round trip failed\n");
      return 1;
    }
    bestBare = std::min(bestBare, nowMs() - t0);
    if (!server(data, &b) || b != data) {
      std::fprintf(stderr, "bench_qv_oleserver: the object's Save and Load failed\n");
      return 1;
    }
    bestServer = std::min(bestServer, g_saveMs + g_loadMs);
  }
  tsSetOleServerNative(nullptr);
  OleUninitialize();
  std::printf("ole_server_contents bytes=%u bare_ms=%.2f server_ms=%.2f ratio=%.3f (goal 1.2)\n",
              kBytes, bestBare, bestServer, bestServer / bestBare);
  return 0;
}
