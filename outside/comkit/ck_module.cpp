// The module, the object root and the class factories.
#include "comkit.h"

namespace ck {
namespace {

// Keeps the server's process-wide state and hands out class factories. get_class_object finds a
// class id in the caller's map and wraps the matching entry in a ClassFactory, whose
// CreateInstance runs the entry's create function. Live factories and ObjectRoot objects raise the
// counts that can_unload_now reads. ObjectRoot::Inner holds the object's own count and answers
// queries through find_interface. Module::attach comes first, since the type library is located
// through the instance it stores.
HINSTANCE g_instance = nullptr;
// Apartment-threaded servers, but the counts may be touched by the
// factories of several apartments: interlocked.
volatile LONG g_objects = 0;
volatile LONG g_locks = 0;
ITypeLib* g_typelib = nullptr;

class ClassFactory : public IClassFactory {
 public:
  explicit ClassFactory(const ClassEntry* entry) : entry_(entry) { Module::lock(); }
  virtual ~ClassFactory() { Module::unlock(); }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
  }
  STDMETHODIMP_(ULONG) Release() override {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    try {
      return entry_->create(outer, iid, out);
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    if (lock)
      Module::lock();
    else
      Module::unlock();
    return S_OK;
  }

 private:
  // Points into the map given to get_class_object, so that map must outlive the factory.
  const ClassEntry* entry_;
  volatile LONG refs_ = 0;
};

}  // namespace

void Module::attach(HINSTANCE instance) {
  g_instance = instance;
  DisableThreadLibraryCalls(instance);
}

void Module::detach() {
  // At process detach the loader lock is held: a type library still held
  // is left to the process's end rather than released into oleaut32.
  g_typelib = nullptr;
}

HINSTANCE Module::instance() { return g_instance; }
void Module::lock() { InterlockedIncrement(&g_locks); }
void Module::unlock() { InterlockedDecrement(&g_locks); }
void Module::object_born() { InterlockedIncrement(&g_objects); }
void Module::object_gone() { InterlockedDecrement(&g_objects); }
long Module::objects() { return g_objects; }
long Module::locks() { return g_locks; }

HRESULT Module::can_unload_now() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

HRESULT Module::type_info(REFGUID guid, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!g_typelib) {
    wchar_t path[MAX_PATH + 1];
    DWORD n = GetModuleFileNameW(g_instance, path, MAX_PATH);
    // A truncated path returns the full buffer size, so a path of MAX_PATH characters or more
    // fails here instead of being loaded under a cut name.
    if (n == 0 || n >= MAX_PATH) return TYPE_E_CANTLOADLIBRARY;
    path[n] = L'\0';
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadTypeLibEx(path, REGKIND_NONE, &lib);
    if (FAILED(hr)) return hr;
    g_typelib = lib;
  }
  return g_typelib->GetTypeInfoOfGuid(guid, out);
}

ObjectRoot::ObjectRoot(IUnknown* outer) : outer_(outer ? outer : &inner_), inner_(this) {
  Module::object_born();
}

ObjectRoot::~ObjectRoot() { Module::object_gone(); }

STDMETHODIMP ObjectRoot::Inner::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown)) {
    *out = static_cast<IUnknown*>(this);
  } else {
    *out = self->find_interface(iid);
    if (!*out) return E_NOINTERFACE;
  }
  // The reference is taken through the pointer handed out: an interface passes it on to outer_, so
  // an aggregated object's interfaces count on the aggregate, while the inner unknown counts on
  // refs_.
  static_cast<IUnknown*>(*out)->AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) ObjectRoot::Inner::AddRef() { return ++self->refs_; }

STDMETHODIMP_(ULONG) ObjectRoot::Inner::Release() {
  ULONG n = --self->refs_;
  if (n == 0) {
    // From 1, an AddRef and Release pair made during destruction goes 2, 1; from 0 it would return
    // to 0 and delete the object again.
    self->refs_ = 1;  // guards against a release from inside the destructor
    delete self;
  }
  return n;
}

HRESULT get_class_object(const ClassEntry* map, size_t count, REFCLSID clsid, REFIID iid,
                         void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (size_t i = 0; i < count; ++i) {
    if (!IsEqualCLSID(*map[i].clsid, clsid)) continue;
    ClassFactory* f = new (std::nothrow) ClassFactory(&map[i]);
    if (!f) return E_OUTOFMEMORY;
    // The factory starts at 0, and this temporary reference keeps it alive across the query. On
    // success the count goes 1, 2, 1 and the caller holds the last one; on failure the Release
    // below deletes the factory.
    f->AddRef();
    HRESULT hr = f->QueryInterface(iid, out);
    f->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace ck
