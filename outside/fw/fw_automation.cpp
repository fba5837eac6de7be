// Automation targets (IDispatch over a dispatch map, nested interfaces, the
// interface hook, disconnect and final release) and multi-use local-server
// class factories.
#include "fw_automation.h"

#include <oleauto.h>

#include "fw_internal.h"

namespace fw {

// Objects are exposed to automation clients through a table of members, and class factories hand
// such objects out to other processes. GetIDsOfNames turns a name into an id; Invoke looks the id
// up, converts the arguments to the entry's declared types, calls getProperty, putProperty or
// callMethod, and converts the answer back. When the reference count reaches zero, onFinalRelease
// decides what becomes of the object. A factory is offered to COM between registerClass and
// revoke, and each CreateInstance asks onCreateObject for a target.
AutomationTarget::AutomationTarget() = default;
AutomationTarget::~AutomationTarget() = default;

STDMETHODIMP AutomationTarget::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  return detail::guarded("AutomationTarget::QueryInterface", E_UNEXPECTED, [&]() -> HRESULT {
    // The hook is asked first, even for IUnknown. Its pointer goes out without an AddRef here, so
    // the reference the caller later releases must come from the hook.
    if (IUnknown* hooked = interfaceHook(iid)) {
      *out = hooked;
      return S_OK;
    }
    void* p = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch))
      p = static_cast<IDispatch*>(this);
    else
      p = findInterface(iid);
    if (!p) return E_NOINTERFACE;
    // This raises the target's own count, so an interface returned by findInterface must forward
    // its Release to this object.
    AddRef();
    *out = p;
    return S_OK;
  });
}

STDMETHODIMP_(ULONG) AutomationTarget::AddRef() { return ++refs_; }

STDMETHODIMP_(ULONG) AutomationTarget::Release() {
  // The count is kept in a local because onFinalRelease may delete the object, after which refs_
  // can no longer be read.
  ULONG n = --refs_;
  if (n == 0) detail::guarded("AutomationTarget::onFinalRelease", 0, [this] {
      onFinalRelease();
      return 0;
    });
  return n;
}

STDMETHODIMP AutomationTarget::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP AutomationTarget::GetTypeInfo(UINT, LCID, ITypeInfo** out) {
  if (out) *out = nullptr;
  // Matches the count of zero above: no index is valid.
  return DISP_E_BADINDEX;
}

STDMETHODIMP AutomationTarget::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                             DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  if (count == 0) return S_OK;
  std::size_t n = 0;
  const DispatchEntry* map = dispatchMap(&n);
  HRESULT hr = S_OK;
  // Only the member's name is known; argument names are not.
  ids[0] = DISPID_UNKNOWN;
  // Names compare without regard to case. The loop runs to the end, so of two entries with the
  // same name the later one wins.
  for (std::size_t i = 0; i < n; ++i)
    if (names[0] && lstrcmpiW(names[0], map[i].name) == 0) ids[0] = map[i].id;
  if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  // Asking for argument names makes the call fail even when the member was found, but ids[0] still
  // holds the member's id.
  for (UINT i = 1; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

const DispatchEntry* AutomationTarget::findEntry(DISPID id) const {
  std::size_t n = 0;
  const DispatchEntry* map = dispatchMap(&n);
  for (std::size_t i = 0; i < n; ++i)
    if (map[i].id == id) return &map[i];
  return nullptr;
}

STDMETHODIMP AutomationTarget::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                      VARIANT* result, EXCEPINFO*, UINT* argError) {
  return detail::guarded("AutomationTarget::Invoke", E_UNEXPECTED, [&]() -> HRESULT {
    const DispatchEntry* e = findEntry(id);
    if (!e) return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none{};
    if (!params) params = &none;
    if (params->cArgs > 0 && !params->rgvarg) return E_INVALIDARG;
    if (e->kind == DispatchKind::kProperty) {
      // Assignment by reference is handled like assignment by value. The new value is the single
      // argument, and cNamedArgs is not checked here because clients pass that value as a named
      // argument.
      if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        VARIANT v;
        VariantInit(&v);
        HRESULT hr = VariantChangeType(&v, &params->rgvarg[0], 0, e->type);
        if (FAILED(hr)) {
          if (argError) *argError = 0;
          return DISP_E_TYPEMISMATCH;
        }
        hr = putProperty(id, v);
        VariantClear(&v);
        return hr;
      }
      if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
      if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
      VARIANT v;
      VariantInit(&v);
      HRESULT hr = getProperty(id, &v);
      if (FAILED(hr)) {
        VariantClear(&v);
        return hr;
      }
      if (result) {
        // The caller's result is an out parameter that may hold garbage, so it is initialized
        // rather than cleared.
        VariantInit(result);
        hr = VariantChangeType(result, &v, 0, e->type);
      }
      VariantClear(&v);
      return hr;
    }
    // A method; a script may call it as a property get too.
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
    // VT_EMPTY ends the parameter list, which holds at most four types. The argument count must
    // match exactly; there are no optional arguments.
    unsigned wanted = 0;
    while (wanted < 4 && e->params[wanted] != VT_EMPTY) ++wanted;
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    if (params->cArgs != wanted) return DISP_E_BADPARAMCOUNT;
    VARIANT args[4];
    // All four are initialized, so the clearing loop below is valid even when a conversion stops
    // early.
    for (auto& a : args) VariantInit(&a);
    HRESULT hr = S_OK;
    for (unsigned i = 0; i < wanted && SUCCEEDED(hr); ++i) {
      // The arguments come last to first.
      hr = VariantChangeType(&args[i], &params->rgvarg[wanted - 1 - i], 0, e->params[i]);
      if (FAILED(hr)) {
        // Reported as the position in rgvarg, not in the declaration: with three parameters, a bad
        // first one gives 2.
        if (argError) *argError = wanted - 1 - i;
        hr = DISP_E_TYPEMISMATCH;
      }
    }
    VARIANT r;
    VariantInit(&r);
    if (SUCCEEDED(hr)) hr = callMethod(id, args, wanted, &r);
    for (auto& a : args) VariantClear(&a);
    if (SUCCEEDED(hr) && result && e->type != VT_EMPTY) {
      VariantInit(result);
      hr = VariantChangeType(result, &r, 0, e->type);
    }
    VariantClear(&r);
    return hr;
  });
}

void AutomationTarget::externalDisconnect() {
  // Held across the call: the disconnect may release the last outside
  // reference, and the final release must not run inside it.
  AddRef();
  CoDisconnectObject(static_cast<IDispatch*>(this), 0);
  // This may be the last reference, so no member may be touched after it.
  Release();
}

const DispatchEntry* AutomationTarget::dispatchMap(std::size_t* count) const {
  *count = 0;
  return nullptr;
}
// These defaults answer for a class that lists a member in its map but does not override the
// matching call.
HRESULT AutomationTarget::getProperty(DISPID, VARIANT*) { return DISP_E_MEMBERNOTFOUND; }
HRESULT AutomationTarget::putProperty(DISPID, const VARIANT&) { return DISP_E_MEMBERNOTFOUND; }
HRESULT AutomationTarget::callMethod(DISPID, VARIANT*, unsigned, VARIANT*) {
  return DISP_E_MEMBERNOTFOUND;
}
void* AutomationTarget::findInterface(REFIID) { return nullptr; }
IUnknown* AutomationTarget::interfaceHook(REFIID) { return nullptr; }
// The default requires an object made with new; a class with another owner must override this.
void AutomationTarget::onFinalRelease() { delete this; }

// ---- Class factories ---------------------------------------------------------------

OleObjectFactory::OleObjectFactory(const CLSID& clsid, const String& progId)
    : clsid_(clsid), progId_(progId) {}

OleObjectFactory::~OleObjectFactory() { revoke(); }

STDMETHODIMP OleObjectFactory::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
  *out = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) OleObjectFactory::AddRef() { return ++refs_; }
// Reaching zero deletes nothing: the factory's lifetime belongs to whoever created it, not to COM
// clients.
STDMETHODIMP_(ULONG) OleObjectFactory::Release() { return --refs_; }

STDMETHODIMP OleObjectFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return detail::guarded("OleObjectFactory::CreateInstance", E_UNEXPECTED, [&]() -> HRESULT {
    AutomationTarget* target = onCreateObject();
    if (!target) return E_FAIL;  // no object could be made
    HRESULT hr = target->QueryInterface(iid, out);
    // On success the caller's reference remains, the count going from 1 to 2 and back to 1. If the
    // interface was refused, this drops the only reference and the object goes away.
    target->Release();  // the creation's own reference
    return hr;
  });
}

STDMETHODIMP OleObjectFactory::LockServer(BOOL lock) {
  // The lock is an external reference held by COM on the factory; the last argument lets the final
  // unlock release it completely.
  return CoLockObjectExternal(static_cast<IClassFactory*>(this), lock, TRUE);
}

// A nonzero cookie_ means registered. A repeated call then succeeds at once and leaves result
// untouched.
bool OleObjectFactory::registerClass(HRESULT* result) {
  if (cookie_) return true;
  HRESULT hr = CoRegisterClassObject(clsid_, static_cast<IClassFactory*>(this),
                                     CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
  if (result) *result = hr;
  if (FAILED(hr)) cookie_ = 0;
  return SUCCEEDED(hr);
}

void OleObjectFactory::revoke() {
  if (!cookie_) return;
  CoRevokeClassObject(cookie_);
  // Clearing the cookie makes a second revoke harmless, such as the destructor's after an explicit
  // one, and allows registering again.
  cookie_ = 0;
}

}  // namespace fw
