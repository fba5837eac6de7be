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
  // A new object of class CLSID in a new storage in memory, rendered for
  // drawing; the result of the creation (nothing held on failure).
  HRESULT createNew(REFCLSID clsid);
  // An object made from the file NAME (its class taken from the file),
  // rendered for drawing, in a new storage in memory.
  HRESULT createFromFile(const wchar_t* name);
  // The advise connections (object, data and view) once the object exists.
  void finishCreate();
  // Closes the object, saving it first when it is dirty (the object stays
  // held until release).
  void close();
  HRESULT run();
  // The content aspect's extent in HIMETRIC.
  HRESULT setExtent(SIZEL size);
  // VERB with no message and no site window, in RECT of WINDOW.
  HRESULT doVerb(LONG verb, HWND window, const RECT* rect);
  HRESULT setHostNames(const wchar_t* application, const wchar_t* object);
  // Draws the object's content aspect into RECT of DC.
  HRESULT draw(HDC dc, const RECT& rect);
  // Whether the object showed its own window (and has not hidden it).
  bool isOpen() const { return open_; }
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
  // A new storage on memory (the item's lock bytes and storage).
  HRESULT newStorage();
  // Takes OBJECT made in the item's storage: the advise connections.
  HRESULT adopt(HRESULT made, IOleObject* object);

  Site site_;
  IOleObject* object_ = nullptr;
  IStorage* storage_ = nullptr;
  ILockBytes* lockBytes_ = nullptr;
  DWORD objectAdvise_ = 0, dataAdvise_ = 0;
  bool viewAdvise_ = false;
  bool modified_ = false;
  bool open_ = false;
};

}  // namespace fw
