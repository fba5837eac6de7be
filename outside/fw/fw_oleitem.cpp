// OLE client items: loading, the client site, the advise sink, release.
#include "fw_oleitem.h"

#include "fw_internal.h"

namespace fw {

// The site reaches the item through this pointer. The item can't be copied, so it stays valid as
// long as site_ does.
OleClientItem::OleClientItem() { site_.item = this; }

OleClientItem::~OleClientItem() { release(); }

HRESULT OleClientItem::loadFromStorage(ILockBytes* lockBytes, IStorage* storage) {
  // Drops any earlier object first, because the members set below would otherwise overwrite
  // references still held.
  release();
  lockBytes_ = lockBytes;
  storage_ = storage;
  IOleObject* object = nullptr;
  HRESULT hr = OleLoad(storage_, IID_IOleObject, static_cast<IOleClientSite*>(&site_),
                       reinterpret_cast<void**>(&object));
  if (FAILED(hr) || !object) {
    if (object) object->Release();
    // object_ is still null here, so this gives up only the storage and lock bytes just taken. The
    // caller must not release them after a failure either.
    release();
    return FAILED(hr) ? hr : E_FAIL;
  }
  object_ = object;
  finishCreate();
  return hr;
}

HRESULT OleClientItem::newStorage() {
  release();
  // Null asks for a fresh memory block, and TRUE lets the lock bytes free it on their last
  // release.
  HRESULT hr = CreateILockBytesOnHGlobal(nullptr, TRUE, &lockBytes_);
  if (FAILED(hr)) return hr;
  hr = StgCreateDocfileOnILockBytes(lockBytes_, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                    0, &storage_);
  if (FAILED(hr)) release();
  return hr;
}

// Shared end of createNew and createFromFile. The object becomes the item's only when the creation
// succeeded and gave a pointer; otherwise the new storage is released too, and success without an
// object turns into E_FAIL.
HRESULT OleClientItem::adopt(HRESULT made, IOleObject* object) {
  if (FAILED(made) || !object) {
    if (object) object->Release();
    release();
    return FAILED(made) ? made : E_FAIL;
  }
  object_ = object;
  finishCreate();
  return made;
}

HRESULT OleClientItem::createNew(REFCLSID clsid) {
  HRESULT hr = newStorage();
  if (FAILED(hr)) return hr;
  IOleObject* object = nullptr;
  hr = OleCreate(clsid, IID_IOleObject, OLERENDER_DRAW, nullptr,
                 static_cast<IOleClientSite*>(&site_), storage_, reinterpret_cast<void**>(&object));
  return adopt(hr, object);
}

HRESULT OleClientItem::createFromFile(const wchar_t* name) {
  if (!name) return E_POINTER;
  HRESULT hr = newStorage();
  if (FAILED(hr)) return hr;
  IOleObject* object = nullptr;
  hr = OleCreateFromFile(CLSID_NULL, name, IID_IOleObject, OLERENDER_DRAW, nullptr,
                         static_cast<IOleClientSite*>(&site_), storage_,
                         reinterpret_cast<void**>(&object));
  return adopt(hr, object);
}

void OleClientItem::close() {
  if (!object_) return;
  // A dirty object saves itself by calling back into Site::SaveObject, which needs object_ and
  // storage_ still set.
  object_->Close(OLECLOSE_SAVEIFDIRTY);
  open_ = false;
}

HRESULT OleClientItem::run() { return object_ ? OleRun(object_) : E_UNEXPECTED; }

HRESULT OleClientItem::setExtent(SIZEL size) {
  return object_ ? object_->SetExtent(DVASPECT_CONTENT, &size) : E_UNEXPECTED;
}

HRESULT OleClientItem::doVerb(LONG verb, HWND window, const RECT* rect) {
  if (!object_) return E_UNEXPECTED;
  return object_->DoVerb(verb, nullptr, static_cast<IOleClientSite*>(&site_), 0, window, rect);
}

HRESULT OleClientItem::setHostNames(const wchar_t* application, const wchar_t* object) {
  return object_ ? object_->SetHostNames(application, object) : E_UNEXPECTED;
}

HRESULT OleClientItem::draw(HDC dc, const RECT& rect) {
  if (!object_ || !dc) return E_UNEXPECTED;
  return OleDraw(object_, DVASPECT_CONTENT, dc, &rect);
}

// Connections already made are skipped, so a repeated call doesn't register the sink twice.
void OleClientItem::finishCreate() {
  if (!object_) return;
  IAdviseSink* sink = static_cast<IAdviseSink*>(&site_);
  if (!objectAdvise_) object_->Advise(sink, &objectAdvise_);
  IDataObject* data = nullptr;
  if (!dataAdvise_ &&
      SUCCEEDED(object_->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data)))) {
    FORMATETC any{0, nullptr, DVASPECT_CONTENT, -1, TYMED_NULL};
    // ADVF_NODATA asks for the notification without the data, which fits OnDataChange ignoring its
    // arguments.
    data->DAdvise(&any, ADVF_NODATA, sink, &dataAdvise_);
    data->Release();
  }
  IViewObject* view = nullptr;
  if (!viewAdvise_ &&
      SUCCEEDED(object_->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)))) {
    // SetAdvise gives no connection number, so a flag records it, and release() disconnects by
    // setting a null sink.
    viewAdvise_ = SUCCEEDED(view->SetAdvise(DVASPECT_CONTENT, 0, sink));
    view->Release();
  }
}

// Takes things down in reverse: advise connections, then the object, then the storage it lives in,
// then the lock bytes below. Each part is checked for null, so it also serves half-built items and
// repeated calls. When run from the destructor, notifications reach only the base onChange.
void OleClientItem::release() {
  if (object_) {
    IOleObject* object = object_;
    object_ = nullptr;  // notifications during the close find no object
    if (dataAdvise_) {
      IDataObject* data = nullptr;
      if (SUCCEEDED(object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data)))) {
        data->DUnadvise(dataAdvise_);
        data->Release();
      }
    }
    if (viewAdvise_) {
      IViewObject* view = nullptr;
      if (SUCCEEDED(object->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)))) {
        view->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
        view->Release();
      }
    }
    if (objectAdvise_) object->Unadvise(objectAdvise_);
    object->Close(OLECLOSE_NOSAVE);
    // The site is part of the item and its reference count is fixed, so the object must let go of
    // it before the item can go away.
    object->SetClientSite(nullptr);
    object->Release();
  }
  dataAdvise_ = objectAdvise_ = 0;
  viewAdvise_ = false;
  open_ = false;
  if (storage_) storage_->Release();
  if (lockBytes_) lockBytes_->Release();
  storage_ = nullptr;
  lockBytes_ = nullptr;
}

void OleClientItem::onChange(Notification, DWORD) { modified_ = true; }

// The sink methods are called from COM, which exceptions must not cross, so whatever an onChange
// override throws ends here. The 0 only gives guarded a result type.
void OleClientItem::notify(Notification what, DWORD param) {
  detail::guarded("OleClientItem::onChange", 0, [&] {
    onChange(what, param);
    return 0;
  });
}

STDMETHODIMP OleClientItem::Site::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // Both bases derive from IUnknown, so a request for it always gets the IOleClientSite one, as
  // COM identity requires. No AddRef is needed, since the count is fixed.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
    *out = static_cast<IOleClientSite*>(this);
  else if (IsEqualIID(iid, IID_IAdviseSink))
    *out = static_cast<IAdviseSink*>(this);
  else
    *out = nullptr;
  return *out ? S_OK : E_NOINTERFACE;
}

STDMETHODIMP OleClientItem::Site::SaveObject() {
  // During release() object_ is already null, so a save request from the closing object is
  // refused.
  if (!item->object_ || !item->storage_) return E_FAIL;
  IPersistStorage* persist = nullptr;
  HRESULT hr = item->object_->QueryInterface(IID_IPersistStorage,
                                             reinterpret_cast<void**>(&persist));
  if (FAILED(hr)) return hr;
  // TRUE says the storage is the one the object was loaded from or created in.
  hr = OleSave(persist, item->storage_, TRUE);
  // Ends the no-scribble state that the save began, and is needed even when OleSave failed. Null
  // means the object keeps its current storage.
  persist->SaveCompleted(nullptr);
  persist->Release();
  return hr;
}

STDMETHODIMP OleClientItem::Site::GetMoniker(DWORD, DWORD, IMoniker** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP OleClientItem::Site::GetContainer(IOleContainer** out) {
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP OleClientItem::Site::OnShowWindow(BOOL show) {
  // Set before notify, so that an onChange override calling isOpen() sees the new state.
  item->open_ = show != FALSE;
  item->notify(kStateChanged, 0);
  return S_OK;
}

STDMETHODIMP_(void) OleClientItem::Site::OnDataChange(FORMATETC*, STGMEDIUM*) {
  item->notify(kChanged, DVASPECT_CONTENT);
}
STDMETHODIMP_(void) OleClientItem::Site::OnViewChange(DWORD aspect, LONG) {
  item->notify(kChanged, aspect);
}
STDMETHODIMP_(void) OleClientItem::Site::OnRename(IMoniker*) { item->notify(kRenamed, 0); }
STDMETHODIMP_(void) OleClientItem::Site::OnSave() { item->notify(kSaved, 0); }
STDMETHODIMP_(void) OleClientItem::Site::OnClose() {
  item->open_ = false;
  item->notify(kClosed, 0);
}

}  // namespace fw
