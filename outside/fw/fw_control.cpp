// The control container: the site of a hosted control, its event sink, the
// control's creation and in-place activation, its release with the window.
#include "fw_control.h"

#include <olectl.h>

#include <atomic>

#include "fw_internal.h"

namespace fw {

// The control's site: client site, in-place site and frame (the parent
// window), ambient properties (none: the control's own defaults), and in
// a part of its own the sink of the control's events.
class ControlWindow::Site : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
 public:
  Site(ControlWindow* owner, HWND parent) : owner_(owner), parent_(parent) { sink_.site = this; }
  virtual ~Site() = default;
  // Called from releaseControl before the window object's reference is dropped. A control may
  // still hold the site, so later events must find a null owner_ instead of a dead window.
  void detach() { owner_ = nullptr; }
  IDispatch* sink() { return &sink_; }
  void setEventIid(const IID& iid) { eventIid_ = iid; }

  // Three bases each bring an IUnknown, so the cast chooses the right one. IUnknown is answered
  // through IOleClientSite so that the site has a single identity. IDispatch is refused here,
  // which leaves the control without ambient properties.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
      *out = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite))
      *out = static_cast<IOleInPlaceSite*>(this);
    else if (IsEqualIID(iid, IID_IOleInPlaceFrame) || IsEqualIID(iid, IID_IOleInPlaceUIWindow))
      *out = static_cast<IOleInPlaceFrame*>(this);
    else
      *out = nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // Out pointers are nulled even on refusal, so the control never reads a stale value.
  STDMETHODIMP GetContainer(IOleContainer** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }
  // IOleWindow (shared by the in-place site and frame): the parent.
  STDMETHODIMP GetWindow(HWND* out) override {
    if (!out) return E_POINTER;
    *out = parent_;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  // Tells the control where to activate. The frame is this same site and carries a reference the
  // control must release; a null document window means the frame serves as both. Position and
  // clipping are the same rectangle, so nothing is clipped beyond it.
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    if (frame) {
      *frame = this;
      AddRef();
    }
    if (doc) *doc = nullptr;
    if (pos) *pos = rect_;
    if (clip) *clip = rect_;
    if (info) {
      info->fMDIApp = FALSE;
      info->hwndFrame = parent_;
      info->haccel = nullptr;
      info->cAccelEntries = 0;
    }
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return S_OK; }
  STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
  // Only records the rectangle; a later GetWindowContext hands it out.
  STDMETHODIMP OnPosRectChange(LPCRECT r) override {
    if (r) rect_ = *r;
    return S_OK;
  }
  // IOleInPlaceUIWindow and IOleInPlaceFrame: no tool space, menus or
  // accelerators of the control.
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE tells the control that the key was not used here.
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // Set by createControl before activation, because the control may ask for it within DoVerb.
  RECT rect_{};

 private:
  // A separate object, so that its IUnknown and IDispatch stay apart from the site's identity. It
  // lives inside the site and has no count of its own.
  struct Sink : IDispatch {
    Site* site = nullptr;
    // The event interface is a dispinterface, called through IDispatch, so the same pointer
    // answers for both ids.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
      if (!out) return E_POINTER;
      *out = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
                     IsEqualIID(iid, site->eventIid_)
                 ? static_cast<IDispatch*>(this)
                 : nullptr;
      if (!*out) return E_NOINTERFACE;
      AddRef();
      return S_OK;
    }
    // Counting on the site keeps the whole site alive while a connection point holds only the
    // sink.
    STDMETHODIMP_(ULONG) AddRef() override { return site->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return site->Release(); }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
      if (n) *n = 0;
      return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
      if (out) *out = nullptr;
      return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
      return E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                        UINT*) override {
      // Once the site is detached, events are dropped but still answered with S_OK. A null PARAMS
      // is replaced by an empty argument list, so onControlEvent can read its counts without a
      // check.
      if (ControlWindow* owner = site->owner_) {
        DISPPARAMS none{};
        detail::guarded("ControlWindow::onControlEvent", 0, [&] {
          owner->onControlEvent(id, params ? params : &none);
          return 0;
        });
      }
      return S_OK;
    }
  };

  // Not counted; null after detach.
  ControlWindow* owner_;
  HWND parent_;
  Sink sink_;
  // Matches no event interface until setEventIid runs, which has to come before Advise.
  IID eventIid_ = IID_NULL;
  // Starts at 1 for the reference that ControlWindow keeps in site_.
  std::atomic<ULONG> refs_{1};
};

ControlWindow::ControlWindow() = default;

ControlWindow::~ControlWindow() { releaseControl(); }

namespace {

// The control's default event interface: from its class information, else
// the first of its connection points.
IConnectionPoint* defaultEvents(IOleObject* object, IID* iid) {
  IConnectionPointContainer* container = nullptr;
  if (FAILED(object->QueryInterface(IID_IConnectionPointContainer,
                                    reinterpret_cast<void**>(&container))))
    return nullptr;
  IConnectionPoint* point = nullptr;
  IProvideClassInfo2* info = nullptr;
  if (SUCCEEDED(object->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info)))) {
    // FindConnectionPoint may fail even when the class information names an interface; point then
    // stays null and the enumeration below takes over.
    if (SUCCEEDED(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, iid)))
      container->FindConnectionPoint(*iid, &point);
    info->Release();
  }
  if (!point) {
    IEnumConnectionPoints* all = nullptr;
    if (SUCCEEDED(container->EnumConnectionPoints(&all))) {
      ULONG got = 0;
      // The first point is taken whatever it is, and IID is overwritten with its interface. A
      // point that cannot name its interface is given up, since the sink could not answer for it.
      if (all->Next(1, &point, &got) != S_OK || got != 1) point = nullptr;
      if (point && FAILED(point->GetConnectionInterface(iid))) {
        point->Release();
        point = nullptr;
      }
      all->Release();
    }
  }
  container->Release();
  return point;
}

}  // namespace

bool ControlWindow::createControl(const CLSID& clsid, const wchar_t* windowName, DWORD style,
                                  const RECT& rect, HWND parent, UINT id, HRESULT* result) {
  HRESULT hr = E_FAIL;
  // Each failure goes through here. releaseControl checks every pointer, so it can undo a creation
  // that stopped at any step.
  auto fail = [&](HRESULT code) {
    releaseControl();
    if (result) *result = code;
    return false;
  };
  if (handle() || !parent) return fail(E_INVALIDARG);
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                        reinterpret_cast<void**>(&object_));
  if (FAILED(hr)) {
    // Keeps releaseControl from using a pointer that was never made.
    object_ = nullptr;
    return fail(hr);
  }
  // The site begins with one reference, which releaseControl gives back.
  site_ = new Site(this, parent);
  site_->rect_ = rect;
  DWORD misc = 0;
  object_->GetMiscStatus(DVASPECT_CONTENT, &misc);
  // Controls with this flag need their site while they initialize; the others get it after
  // InitNew. If GetMiscStatus fails, misc stays 0 and the later order applies.
  if (misc & OLEMISC_SETCLIENTSITEFIRST) object_->SetClientSite(site_);
  IPersistStreamInit* init = nullptr;
  if (SUCCEEDED(object_->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&init)))) {
    init->InitNew();  // no persistence data
    init->Release();
  }
  if (!(misc & OLEMISC_SETCLIENTSITEFIRST)) object_->SetClientSite(site_);
  // Optional: without IDispatch the control still works as a window and dispatch() returns null.
  object_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch_));
  IID eventIid = IID_NULL;
  events_ = defaultEvents(object_, &eventIid);
  if (events_) {
    // Has to precede Advise, because the connection point asks the sink for exactly this
    // interface. A failed Advise is no reason to give up: the cookie is 0, no events arrive and
    // creation goes on.
    site_->setEventIid(eventIid);
    if (FAILED(events_->Advise(site_->sink(), &eventCookie_))) eventCookie_ = 0;
  }
  RECT r = rect;
  // The control makes its window here, as a child of the parent given by the site's GetWindow. The
  // sink is already connected, so onControlEvent can be called before createControl returns.
  hr = object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, parent, &r);
  if (FAILED(hr)) return fail(hr);
  IOleInPlaceObject* inPlace = nullptr;
  HWND control = nullptr;
  if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
    inPlace->GetWindow(&control);
    inPlace->Release();
  }
  // DoVerb can report success without a window, for example with OLEOBJ_S_INVALIDVERB, so the
  // window itself is the test.
  if (!control || !IsWindow(control)) return fail(E_FAIL);
  SetWindowLongPtrW(control, GWLP_ID, static_cast<LONG_PTR>(id));
  if (windowName) SetWindowTextW(control, windowName);
  // WS_VISIBLE is the one bit of STYLE read here. SW_SHOWNA shows the window without activating
  // it.
  if (style & WS_VISIBLE) ShowWindow(control, SW_SHOWNA);
  if (!subclassWindow(control)) return fail(E_FAIL);
  if (result) *result = S_OK;
  return true;
}

// Can run repeatedly and on a half-made control, since each member is checked and then cleared.
// Events are cut first, so that closing the control does not call back into onControlEvent through
// this connection.
void ControlWindow::releaseControl() {
  if (events_) {
    if (eventCookie_) events_->Unadvise(eventCookie_);
    events_->Release();
  }
  events_ = nullptr;
  eventCookie_ = 0;
  if (dispatch_) dispatch_->Release();
  dispatch_ = nullptr;
  if (object_) {
    IOleObject* object = object_;
    // Cleared before the calls below, which may destroy the control's window; a nested
    // releaseControl then finds no object to close twice.
    object_ = nullptr;
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
      inPlace->InPlaceDeactivate();
      inPlace->Release();
    }
    object->Close(OLECLOSE_NOSAVE);
    // Makes the control give up its reference to the site before the window object's own goes.
    object->SetClientSite(nullptr);
    object->Release();
  }
  if (site_) {
    site_->detach();
    site_->Release();
    site_ = nullptr;
  }
}

// The default ignores events; a derived class overrides it to receive them.
void ControlWindow::onControlEvent(DISPID, DISPPARAMS*) {}

}  // namespace fw
