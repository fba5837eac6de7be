// fw OLE client items: one embedded object held for its container.
//
// The item owns the object's interface, the storage the object lives in
// and the lock-bytes object under that storage. It is the object's client
// site and its advise sink; the object's notifications reach onChange as
// kChanged (its data or view changed, or it was saved), kClosed and
// kStateChanged. The owner loads the object (loadFromStorage) or gives it
// one made elsewhere, and releases everything with release().
#pragma once

#include <ole2.h>
#include <windows.h>

namespace fw {

class OleClientItem {
 public:
  enum Notification { kChanged = 1, kSaved, kClosed, kRenamed, kStateChanged };

  OleClientItem();
  virtual ~OleClientItem();
  OleClientItem(const OleClientItem&) = delete;
  OleClientItem& operator=(const OleClientItem&) = delete;

  // Takes LOCK_BYTES and STORAGE (one reference each, given up by the
  // caller) and loads the object from the storage with this item as its
  // client site. The result of the load; on failure nothing is held.
  HRESULT loadFromStorage(ILockBytes* lockBytes, IStorage* storage);
  // The advise connections (object, data and view) once the object exists.
  void finishCreate();
  // Closes the object and releases it, its storage and lock bytes.
  void release();

  IOleObject* object() const { return object_; }
  IStorage* storage() const { return storage_; }
  ILockBytes* lockBytes() const { return lockBytes_; }
  bool modified() const { return modified_; }
  void setModified(bool on) { modified_ = on; }

 protected:
  // The base marks the item modified on a change.
  virtual void onChange(Notification what, DWORD param);

 private:
  struct Site : IOleClientSite, IAdviseSink {
    OleClientItem* item = nullptr;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }   // lives with the item
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // IOleClientSite
    STDMETHODIMP SaveObject() override;
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override;
    STDMETHODIMP GetContainer(IOleContainer** out) override;
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override;
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
    // IAdviseSink
    STDMETHODIMP_(void) OnDataChange(FORMATETC*, STGMEDIUM*) override;
    STDMETHODIMP_(void) OnViewChange(DWORD, LONG) override;
    STDMETHODIMP_(void) OnRename(IMoniker*) override;
    STDMETHODIMP_(void) OnSave() override;
    STDMETHODIMP_(void) OnClose() override;
  };
  void notify(Notification what, DWORD param);

  Site site_;
  IOleObject* object_ = nullptr;
  IStorage* storage_ = nullptr;
  ILockBytes* lockBytes_ = nullptr;
  DWORD objectAdvise_ = 0, dataAdvise_ = 0;
  bool viewAdvise_ = false;
  bool modified_ = false;
};

}  // namespace fw
