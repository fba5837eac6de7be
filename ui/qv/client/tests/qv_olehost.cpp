// The client program with an in-process OLE container of the tests' own:
// qv.exe's code unchanged (the same application object and start-up), plus
// a container that a thread timer of the GUI thread runs inside the
// client's message loop. Once the shell has created its OLE server object
// (object 310 of process 2, the widgetpeer.py "oleserver" session), the
// container reaches the object's COM part, as a container embedding it
// would, and runs its course:
//
//   1. client site, advise sinks, host names (reason 2), the native data
//      read through GetData, InitNew on a storage of its own, the show verb
//      (reason 3);
//   2. the shell's "oleNotify" values of every range (2, 4, 6, 7 and 8 each
//      with its notice, 0, 9, -1 and 2^31-1 with none), then its changed
//      data and "oleNotify" 1 and 5: the data-changed notice, the site's
//      SaveObject, which saves into the held storage; the container's
//      extent of 200 x 100 pixels;
//   3. the object handed off and loaded from a second storage holding
//      "from the container" (reason 5 with its length); the shell's data
//      of 1 MB and then of 0 bytes, each saved on its SaveObject;
//   4. the shell's "oleNotify" 3: SaveObject, the window-hidden notice, the
//      closed notice; then Close without saving (reason 7) and the
//      container's last release (reason 11).
//
// Each step is a line in the file QOR_OLE_CONTAINER_LOG names (a Windows
// path), which the runner (tests/peers/qvwidgets.py oleserver) checks.
#include <winsock2.h>
// (winsock2.h before windows.h)
#include <ole2.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dm_object.h"
#include "dm_proc.h"
#include "qv_app.h"
#include "qv_olehelp_win32.h"
#include "qv_oleserver_win32.h"
#include "qv_session.h"
#include "ts_classes_objects.h"

namespace {

QvCWinApp g_app;

constexpr std::int32_t kProcess = 2, kObject = 310;
const wchar_t kContents[] = L"CONTENTS";
const wchar_t kNativeName[] = L"Qor test data";
const char kContainerData[] = "from the container";

std::FILE* g_log = nullptr;

void say(const char* format, const std::string& text = std::string()) {
  if (!g_log) return;
  std::fprintf(g_log, format, text.c_str());
  std::fputc('\n', g_log);
  std::fflush(g_log);
}

std::string hex(const void* bytes, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char b = static_cast<const unsigned char*>(bytes)[i];
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Data as the log shows it: up to 64 bytes as hex, longer data as its
// length and its 32-bit FNV-1a hash.
std::string dataText(const void* bytes, std::size_t n) {
  if (n <= 64) return hex(bytes, n);
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= static_cast<const unsigned char*>(bytes)[i];
    h *= 16777619u;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%zu bytes fnv %08lx", n, static_cast<unsigned long>(h));
  return text;
}

std::string hr(HRESULT h) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(h));
  return text;
}

// The CONTENTS stream of STORAGE after its 4-byte length, as hex; "none"
// when it cannot be read or its length does not match.
std::string contentsOf(IStorage* storage) {
  IStream* s = nullptr;
  if (FAILED(storage->OpenStream(kContents, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s)))
    return "none";
  std::string out = "none";
  unsigned char head[4];
  ULONG got = 0;
  if (SUCCEEDED(s->Read(head, 4, &got)) && got == 4) {
    const ULONG n = head[0] | head[1] << 8 | head[2] << 16 | static_cast<ULONG>(head[3]) << 24;
    std::string data(n <= 4u << 20 ? n : 0, '\0');
    if (n <= 4u << 20 && (n == 0 || (SUCCEEDED(s->Read(&data[0], n, &got)) && got == n)))
      out = dataText(data.data(), n);
  }
  s->Release();
  return out;
}

class Container;
Container* g_container = nullptr;

// The container: its client site and its advise sink in one object, which
// lives as long as the program (the object's references to it end with
// the course).
class Container final : public IOleClientSite, public IAdviseSink {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
      *out = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(iid, IID_IAdviseSink))
      *out = static_cast<IAdviseSink*>(this);
    else
      *out = nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // IOleClientSite
  STDMETHODIMP SaveObject() override {
    say("site: SaveObject");
    if (!persist_ || !storage_) return E_FAIL;
    // Saved into the storage the object holds; the object lets it go while
    // the container reads the stream, and takes it back after.
    const HRESULT saved = persist_->Save(storage_, TRUE);
    persist_->HandsOffStorage();
    const std::string written = contentsOf(storage_);
    persist_->SaveCompleted(storage_);
    say(("container: saved " + hr(saved) + " %s").c_str(), written);
    ++saves_;
    return saved;
  }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetContainer(IOleContainer** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override {
    say("site: ShowObject");
    return S_OK;
  }
  STDMETHODIMP OnShowWindow(BOOL shown) override {
    say(shown ? "site: OnShowWindow 1" : "site: OnShowWindow 0");
    return S_OK;
  }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
  // IAdviseSink
  STDMETHODIMP_(void) OnDataChange(FORMATETC*, STGMEDIUM*) override { say("sink: OnDataChange"); }
  STDMETHODIMP_(void) OnViewChange(DWORD, LONG) override {}
  STDMETHODIMP_(void) OnRename(IMoniker*) override {}
  STDMETHODIMP_(void) OnSave() override { say("sink: OnSave"); }
  STDMETHODIMP_(void) OnClose() override {
    say("sink: OnClose");
    closed_ = true;
  }

  // One step of the course per tick of the timer.
  void tick() {
    switch (phase_) {
      case 0:
        if (embed()) phase_ = 1;
        break;
      case 1:
        if (saves_ >= 1) {
          load();
          phase_ = 2;
        }
        break;
      case 2:
        if (closed_) {
          finish();
          phase_ = 3;
        }
        break;
      default:
        break;
    }
  }

 private:
  // The shell's object, once it is there, embedded as a container does.
  bool embed() {
    DmProcessEntry* process = DmFindProcess(kProcess);
    DmWindowEntry* entry = process ? DmWindow(DmFindObject(process, kObject)) : nullptr;
    auto* record = entry ? dynamic_cast<TsOleServerRec*>(entry->widget.get()) : nullptr;
    // The shell sets the native data right after the creation.
    if (!record || !record->nativeData.count) return false;
    IUnknown* unknown = qvOleServerUnknown(record);
    if (!unknown) return false;
    say("container: found the object");
    unknown->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object_));
    unknown->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist_));
    unknown->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data_));
    unknown->Release();
    if (!object_ || !persist_ || !data_) {
      say("container: the object lacks an interface");
      return true;
    }
    object_->SetClientSite(this);
    DWORD cookie = 0;
    say(("container: advise " + hr(object_->Advise(this, &cookie))).c_str());
    FORMATETC native{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(kNativeName)), nullptr,
                     DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    say(("container: data advise " + hr(data_->DAdvise(&native, 0, this, &cookie))).c_str());
    object_->SetHostNames(L"Qor container", L"Orders");
    STGMEDIUM medium{};
    const HRESULT got = data_->GetData(&native, &medium);
    std::string bytes = "none";
    if (SUCCEEDED(got) && medium.tymed == TYMED_HGLOBAL) {
      if (const void* p = GlobalLock(medium.hGlobal)) {
        bytes = dataText(p, GlobalSize(medium.hGlobal));
        GlobalUnlock(medium.hGlobal);
      }
      ReleaseStgMedium(&medium);
    }
    say(("container: native " + hr(got) + " %s").c_str(), bytes);
    storage_ = QvCreateMemoryStorage();
    say(("container: init new " + hr(storage_ ? persist_->InitNew(storage_) : E_FAIL)).c_str());
    RECT r{0, 0, 100, 100};
    say(("container: show " + hr(object_->DoVerb(OLEIVERB_SHOW, nullptr, this, 0, nullptr, &r)))
            .c_str());
    // The container sizes the object to 200 x 100 pixels of the screen.
    HDC screen = GetDC(nullptr);
    SIZEL extent{MulDiv(200, 2540, GetDeviceCaps(screen, LOGPIXELSX)),
                 MulDiv(100, 2540, GetDeviceCaps(screen, LOGPIXELSY))};
    ReleaseDC(nullptr, screen);
    say(("container: extent " + hr(object_->SetExtent(DVASPECT_CONTENT, &extent))).c_str());
    return true;
  }

  // The object handed off and loaded from a storage of the container's.
  void load() {
    persist_->HandsOffStorage();
    if (storage_) storage_->Release();
    storage_ = QvCreateMemoryStorage();
    IStream* s = nullptr;
    HRESULT h = storage_ ? storage_->CreateStream(kContents, STGM_CREATE | STGM_READWRITE |
                                                                 STGM_SHARE_EXCLUSIVE,
                                                  0, 0, &s)
                         : E_FAIL;
    if (SUCCEEDED(h)) {
      const ULONG n = sizeof kContainerData - 1;
      const unsigned char head[4] = {static_cast<unsigned char>(n), 0, 0, 0};
      s->Write(head, 4, nullptr);
      s->Write(kContainerData, n, nullptr);
      s->Release();
      h = persist_->Load(storage_);
    }
    say(("container: loaded " + hr(h)).c_str());
  }

  // After the close sequence: Close without saving, then every reference
  // of the container goes.
  void finish() {
    say(("container: close " + hr(object_->Close(OLECLOSE_NOSAVE))).c_str());
    object_->SetClientSite(nullptr);
    persist_->HandsOffStorage();
    data_->Release();
    persist_->Release();
    object_->Release();
    data_ = nullptr;
    persist_ = nullptr;
    object_ = nullptr;
    if (storage_) storage_->Release();
    storage_ = nullptr;
    say("container: released");
  }

  int phase_ = 0;
  int saves_ = 0;
  bool closed_ = false;
  IOleObject* object_ = nullptr;
  IPersistStorage* persist_ = nullptr;
  IDataObject* data_ = nullptr;
  IStorage* storage_ = nullptr;
};

void CALLBACK onTick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_container) g_container->tick();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  try {
    if (const wchar_t* path = _wgetenv(L"QOR_OLE_CONTAINER_LOG")) g_log = _wfopen(path, L"w");
    static Container container;
    g_container = &container;
    SetTimer(nullptr, 0, 50, onTick);
    qvInstallSessionSeams();
    const int status = g_app.runMain(instance, showCommand);
    if (g_log) std::fclose(g_log);
    return status;
  } catch (...) {
    return 1;
  }
}
