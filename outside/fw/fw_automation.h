// fw automation targets and class factories.
//
// AutomationTarget is a reference-counted object that outside programs
// reach through IDispatch: a dispatch map (a table of members with their
// DISPIDs, kinds and types) answers GetIDsOfNames and Invoke, the derived
// class handles each member by DISPID. Further interfaces (nested parts
// such as a dual interface) come from findInterface; an interface hook,
// asked first, may answer requests with another object's pointer. The last
// release runs onFinalRelease (the base deletes the object);
// externalDisconnect cuts every outside reference.
//
// OleObjectFactory is a class factory registered for use by many clients at
// once as a local server; each creation asks onCreateObject for a target
// and answers the interface the client asked of it.
//
// No C++ exception leaves a COM method of these classes.
#pragma once

#include <ole2.h>
#include <windows.h>

#include <atomic>
#include <cstddef>

#include "fw.h"

namespace fw {

enum class DispatchKind : unsigned char { kProperty, kMethod };

// One member of a dispatch map. A property of TYPE is read and written; a
// method takes up to four arguments of the types in PARAMS (VT_EMPTY ends
// the list) and returns TYPE (VT_EMPTY: nothing).
struct DispatchEntry {
  const wchar_t* name;
  DISPID id;
  DispatchKind kind;
  VARTYPE type;
  VARTYPE params[4];
};

class AutomationTarget : public IDispatch {
 public:
  AutomationTarget();
  virtual ~AutomationTarget();
  AutomationTarget(const AutomationTarget&) = delete;
  AutomationTarget& operator=(const AutomationTarget&) = delete;

  // IUnknown: the hook first, then IUnknown and IDispatch, then findInterface.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IDispatch over the dispatch map; no type information.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) override;
  STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                             DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* info, UINT* argError) override;

  // The object's own counts, for nested parts and owners.
  ULONG internalAddRef() { return AddRef(); }
  ULONG internalRelease() { return Release(); }
  ULONG references() const { return refs_.load(); }
  // Cuts every outside reference (their proxies fail from then on).
  void externalDisconnect();

 protected:
  // The dispatch map; the base has none.
  virtual const DispatchEntry* dispatchMap(std::size_t* count) const;
  // A property get (RESULT gets a VARIANT of the entry's type or one
  // VariantChangeType turns into it), a put (VALUE already converted to the
  // entry's type), a method call (ARGS converted, in order). S_OK or an
  // error the caller gets.
  virtual HRESULT getProperty(DISPID id, VARIANT* result);
  virtual HRESULT putProperty(DISPID id, const VARIANT& value);
  virtual HRESULT callMethod(DISPID id, VARIANT* args, unsigned count, VARIANT* result);
  // A further interface of the object (not counted), or null.
  virtual void* findInterface(REFIID iid);
  // Asked before anything else: an interface pointer (counted) that
  // answers IID instead of this object, or null.
  virtual IUnknown* interfaceHook(REFIID iid);
  // The last reference went: the base deletes the object.
  virtual void onFinalRelease();

 private:
  const DispatchEntry* findEntry(DISPID id) const;
  std::atomic<ULONG> refs_{1};
};

class OleObjectFactory : public IClassFactory {
 public:
  OleObjectFactory(const CLSID& clsid, const String& progId);
  virtual ~OleObjectFactory();
  OleObjectFactory(const OleObjectFactory&) = delete;
  OleObjectFactory& operator=(const OleObjectFactory&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  // The factory belongs to its owner: the counts never delete it.
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  STDMETHODIMP LockServer(BOOL lock) override;

  // Registers the factory for use by many clients, as a local server, in
  // the calling thread's apartment; false (with the system's result in
  // RESULT) when it cannot be registered.
  bool registerClass(HRESULT* result = nullptr);
  // Withdraws the registration (on the thread that registered it).
  void revoke();
  bool isRegistered() const { return cookie_ != 0; }
  const CLSID& clsid() const { return clsid_; }
  const String& progId() const { return progId_; }

 protected:
  // A new object with one reference that the creation gives up, or null
  // when none can be made (the client's creation fails).
  virtual AutomationTarget* onCreateObject() = 0;

 private:
  CLSID clsid_;
  String progId_;
  DWORD cookie_ = 0;
  std::atomic<ULONG> refs_{1};
};

}  // namespace fw
