// comkit: the pieces our in-process COM servers are made of.
//
// - ck::Module: the server's module: its instance, the count of live
//   objects and locks behind DllCanUnloadNow, and its type library
//   (resource TYPELIB 1 of the module), loaded on first need.
// - ck::ObjectRoot: a single-threaded reference count with an interface
//   lookup; aggregation is built in: the object's interfaces delegate their
//   IUnknown methods to the controlling unknown, which is the aggregate's
//   when there is one and the object's own inner unknown otherwise.
// - ck::create_instance<T>: the creation every class factory runs.
// - ck::ClassEntry and ck::get_class_object: the module's object map and
//   the class factory of each class, behind DllGetClassObject.
// - ck::Dispatch<I>: IDispatch for a dual interface I, driven by the type
//   library's type information of I (names and DISPIDs come from there).
// - ck::run_registry_script: the registry updater (ck_registry.cpp).
//
// Every COM method catches what it calls: no C++ exception leaves a method.
#pragma once

#include <ole2.h>
#include <olectl.h>
#include <windows.h>

#include <cstddef>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace ck {

class Module {
 public:
  // The library entry: process attach (thread notifications switched off)
  // and detach (the type library released).
  static void attach(HINSTANCE instance);
  static void detach();
  static HINSTANCE instance();
  // Locks: IClassFactory::LockServer and every live class factory.
  static void lock();
  static void unlock();
  // Objects: every ObjectRoot while it lives.
  static void object_born();
  static void object_gone();
  static long objects();
  static long locks();
  // S_OK when no object and no lock is alive, else S_FALSE.
  static HRESULT can_unload_now();
  // The type information of GUID in the module's type library.
  static HRESULT type_info(REFGUID guid, ITypeInfo** out);
};

class ObjectRoot {
 public:
  explicit ObjectRoot(IUnknown* outer);
  virtual ~ObjectRoot();
  ObjectRoot(const ObjectRoot&) = delete;
  ObjectRoot& operator=(const ObjectRoot&) = delete;
  // The non-delegating unknown (what an aggregate holds).
  IUnknown* inner_unknown() { return &inner_; }

 protected:
  // The interface pointer for IID (IUnknown excluded), or null.
  virtual void* find_interface(REFIID iid) = 0;
  // The controlling unknown every interface delegates to.
  IUnknown* outer_;

 private:
  struct Inner : IUnknown {
    ObjectRoot* self;
    explicit Inner(ObjectRoot* s) : self(s) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
  };
  Inner inner_;
  ULONG refs_ = 0;
};

// The IUnknown methods of an interface of an ObjectRoot.
#define CK_DELEGATING_UNKNOWN                                         \
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {      \
    return outer_->QueryInterface(iid, out);                          \
  }                                                                   \
  STDMETHODIMP_(ULONG) AddRef() override { return outer_->AddRef(); } \
  STDMETHODIMP_(ULONG) Release() override { return outer_->Release(); }

// Makes a T (an ObjectRoot constructed from the outer unknown) and answers
// its interface IID. With an outer unknown only IID_IUnknown may be asked.
template <class T>
HRESULT create_instance(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  T* object = nullptr;
  try {
    object = new (std::nothrow) T(outer);
  } catch (...) {
    object = nullptr;
  }
  if (!object) return E_OUTOFMEMORY;
  IUnknown* inner = object->inner_unknown();
  inner->AddRef();
  HRESULT hr = inner->QueryInterface(iid, out);
  inner->Release();  // the object goes when the query failed
  return hr;
}

struct ClassEntry {
  const CLSID* clsid;
  HRESULT (*create)(IUnknown* outer, REFIID iid, void** out);
};

// The class factory of CLSID in MAP, as its IID; CLASS_E_CLASSNOTAVAILABLE
// when the map has no such class.
HRESULT get_class_object(const ClassEntry* map, size_t count, REFCLSID clsid, REFIID iid,
                         void** out);

// IDispatch over the type information of interface I (a dual interface
// whose vtable the type information describes).
template <class I, const IID* Iid>
class Dispatch : public I {
 public:
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    return Module::type_info(*Iid, out);
  }
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = nullptr;
    HRESULT hr = Module::type_info(*Iid, &info);
    if (FAILED(hr)) return hr;
    hr = info->GetIDsOfNames(names, count, ids);
    info->Release();
    return hr;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excep, UINT* arg_err) override {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    ITypeInfo* info = nullptr;
    HRESULT hr = Module::type_info(*Iid, &info);
    if (FAILED(hr)) return hr;
    hr = info->Invoke(static_cast<I*>(this), id, flags, params, result, excep, arg_err);
    info->Release();
    return hr;
  }
};

// The registry updater: runs the script of resource ID (kind "REGISTRY")
// of the module, with each "%NAME%" replaced by the value of NAME in
// REPLACEMENTS (%MODULE% is always the module's path). REGISTER writes
// the keys; otherwise they are removed.
//
// The script, in tokens apart by blanks: "HKCR", "HKCU", "HKLM", "HKU" or
// their long names open a root; a key name (quoted with ' or bare, such as
// a class id in braces), optionally after "ForceRemove"
// (removed with its subkeys before it is written, and on removal) or
// "NoRemove" (never removed itself); "= s 'text'" or "= d 'number'" sets
// the key's default value; "val NAME = s 'text'" a named value; a "{ ...
// }" block holds the key's subkeys and values. On removal a key goes only
// when it is empty once the script's subkeys are gone.
using Replacements = std::vector<std::pair<std::wstring, std::wstring>>;
HRESULT run_registry_script(UINT id, bool do_register, const Replacements& replacements);
// The same for a script text (for tests and for scripts built in code).
HRESULT run_registry_text(const std::wstring& script, bool do_register,
                          const Replacements& replacements);

}  // namespace ck
