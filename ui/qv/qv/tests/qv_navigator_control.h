// A small navigator control of the tests' own under the navigator's class
// id (the real control lies outside the system, and the Wine prefix has no
// browser engine): the navigator test serves it in its own process, and
// the library qv_testnavctl.dll serves it to qv.exe once registered in the
// prefix as an in-process server.
#pragma once

#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include <map>
#include <string>

namespace qortest_navigator {

// The navigator control's class id, {8E64C025-80C6-11D0-9263-00C0D15700EA}.
inline const CLSID kControlClsid = {0x8e64c025, 0x80c6, 0x11d0,
                                    {0x92, 0x63, 0x00, 0xc0, 0xd1, 0x57, 0x00, 0xea}};

// The module holding this code: the window class belongs to it.
inline HINSTANCE thisModule() {
  HMODULE module = nullptr;
  // FROM_ADDRESS finds the module that contains the given address, so the same header yields the
  // test process's own module or the library's, whichever it was compiled into. UNCHANGED_REFCOUNT
  // takes no reference, so nothing has to be freed.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&thisModule), &module);
  return module;
}

// {6F0A7C21-5B1E-4C2A-9D3E-2A61B0C0E243}: the test control's events.
inline const IID kTestEventsIid = {0x6f0a7c21, 0x5b1e, 0x4c2a,
                            {0x9d, 0x3e, 0x2a, 0x61, 0xb0, 0xc0, 0xe2, 0x43}};

// The test control: a windowed control with five text properties, a
// method 6 that keeps its argument, and event 1 on a left click: code 3,
// "USER;MODE" (properties 5 and 3), the address (property 1); on a right
// click code -2 and two long texts. Its window shows properties 1 and 3.
class TestControl : public IOleObject,
                    public IOleInPlaceObject,
                    public IDispatch,
                    public IConnectionPointContainer,
                    public IProvideClassInfo2 {
 public:
  // The most recently constructed control, held without a reference. It turns null when that
  // control dies, even if older ones are still alive.
  static TestControl* last;
  // Keyed by dispatch id. Invoke admits only 1 to 5, and reading an id that was never set adds an
  // empty string for it.
  std::map<DISPID, std::wstring> props;
  std::wstring method6;
  // Null until DoVerb creates the window, and null again once the window is gone.
  HWND hwnd = nullptr;

  TestControl() {
    last = this;
    // The point forwards its reference counting to the control, so this must be set before
    // FindConnectionPoint hands the point out.
    point_.control = this;
  }
  virtual ~TestControl() {
    if (last == this) last = nullptr;
    if (sink_) sink_->Release();
    if (site_) site_->Release();
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    // IUnknown is answered with the IOleObject base every time, because COM compares IUnknown
    // pointers to tell whether two interfaces belong to one object. Several bases derive from
    // IUnknown, so each branch must name the base whose method table the caller expects.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleObject))
      *out = static_cast<IOleObject*>(this);
    else if (IsEqualIID(iid, IID_IOleInPlaceObject) || IsEqualIID(iid, IID_IOleWindow))
      *out = static_cast<IOleInPlaceObject*>(this);
    else if (IsEqualIID(iid, IID_IDispatch))
      *out = static_cast<IDispatch*>(this);
    else if (IsEqualIID(iid, IID_IConnectionPointContainer))
      *out = static_cast<IConnectionPointContainer*>(this);
    else if (IsEqualIID(iid, IID_IProvideClassInfo2) || IsEqualIID(iid, IID_IProvideClassInfo))
      *out = static_cast<IProvideClassInfo2*>(this);
    else
      *out = nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The new count is copied first, since refs_ no longer exists after the delete.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) override {
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot drop its last reference. A null site just lets go of the old one.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  STDMETHODIMP GetClientSite(IOleClientSite** out) override {
    *out = site_;
    if (site_) site_->AddRef();
    return S_OK;
  }
  STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP Close(DWORD) override { return S_OK; }
  STDMETHODIMP SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent,
                      LPCRECT rect) override {
    // Once there is a window, every verb succeeds without doing anything. Without one, only
    // in-place activation goes on, and any other verb gives E_NOTIMPL.
    if (verb != OLEIVERB_INPLACEACTIVATE || hwnd) return hwnd ? S_OK : E_NOTIMPL;
    IOleInPlaceSite* inPlace = nullptr;
    if (!site || FAILED(site->QueryInterface(IID_IOleInPlaceSite,
                                             reinterpret_cast<void**>(&inPlace))))
      return E_UNEXPECTED;
    HWND window = nullptr;
    // The parent window comes from the in-place site passed with this call; the parent argument is
    // not used.
    inPlace->GetWindow(&window);
    inPlace->OnInPlaceActivate();
    inPlace->Release();
    // A function-local static, so the class is registered on the first activation only and later
    // controls reuse it.
    static const ATOM klass = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &TestControl::proc;
      // The control's own pointer lives in the window's extra bytes: the
      // user data belongs to the host, which writes the widget's name there.
      wc.cbWndExtra = sizeof(LONG_PTR);
      wc.hInstance = thisModule();
      wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
      wc.hbrBackground = CreateSolidBrush(RGB(40, 110, 180));
      wc.lpszClassName = L"QorTestNavigatorControl";
      return RegisterClassW(&wc);
    }();
    (void)klass;
    (void)parent;
    // The last argument travels to proc in the WM_NCCREATE data, which is how the window learns
    // its control. The rectangle holds edges, while the call wants a size: left 10 and right 210
    // give a width of 200.
    hwnd = CreateWindowExW(0, L"QorTestNavigatorControl", L"", WS_CHILD | WS_VISIBLE, rect->left,
                           rect->top, rect->right - rect->left, rect->bottom - rect->top, window,
                           nullptr, thisModule(), this);
    return hwnd ? S_OK : E_FAIL;
  }
  STDMETHODIMP EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHODIMP Update() override { return S_OK; }
  STDMETHODIMP IsUpToDate() override { return S_OK; }
  STDMETHODIMP GetUserClassID(CLSID* id) override {
    *id = kControlClsid;
    return S_OK;
  }
  STDMETHODIMP GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHODIMP SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHODIMP Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP Unadvise(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  // The flag asks the host to call SetClientSite before it initialises the control.
  STDMETHODIMP GetMiscStatus(DWORD, DWORD* s) override {
    *s = OLEMISC_SETCLIENTSITEFIRST;
    return S_OK;
  }
  STDMETHODIMP SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }
  // IOleInPlaceObject
  STDMETHODIMP GetWindow(HWND* out) override {
    *out = hwnd;
    return hwnd ? S_OK : E_FAIL;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP InPlaceDeactivate() override {
    // DestroyWindow delivers WM_NCDESTROY before it returns, so proc has normally cleared hwnd
    // already. The handle is checked first because the window may have gone with its parent.
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
    hwnd = nullptr;
    return S_OK;
  }
  STDMETHODIMP UIDeactivate() override { return S_OK; }
  STDMETHODIMP SetObjectRects(LPCRECT, LPCRECT) override { return S_OK; }
  STDMETHODIMP ReactivateAndUndo() override { return E_NOTIMPL; }
  // IDispatch: properties 1 to 5, method 6.
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // No names are resolved, so callers have to use the numeric ids.
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result,
                      EXCEPINFO*, UINT*) override {
    if (id >= 1 && id <= 5 && (flags & DISPATCH_PROPERTYPUT)) {
      // Nothing is converted here: a number passed to a property is refused, unlike the argument
      // of method 6.
      if (p->cArgs != 1 || p->rgvarg[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
      props[id] = p->rgvarg[0].bstrVal;
      return S_OK;
    }
    if (id >= 1 && id <= 5 && (flags & DISPATCH_PROPERTYGET)) {
      // The result is initialised, not cleared, so the caller must not pass a variant that still
      // owns something. The caller also frees the returned string.
      VariantInit(result);
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocString(props[id].c_str());
      return S_OK;
    }
    if (id == 6 && (flags & DISPATCH_METHOD)) {
      if (p->cArgs != 1) return DISP_E_BADPARAMCOUNT;
      VARIANT text;
      VariantInit(&text);
      // The conversion goes into a separate variant, which leaves the caller's argument untouched.
      // An integer 42 is kept as the text "42".
      VariantChangeType(&text, &p->rgvarg[0], 0, VT_BSTR);
      method6 = text.bstrVal ? text.bstrVal : L"";
      VariantClear(&text);
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
  // IConnectionPointContainer with the one point of the events.
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
    *out = IsEqualIID(iid, kTestEventsIid) ? &point_ : nullptr;
    if (!*out) return CONNECT_E_NOCONNECTION;
    // The point is a member of the control, so the reference that goes with it is counted on the
    // control.
    AddRef();
    return S_OK;
  }
  // IProvideClassInfo2
  STDMETHODIMP GetClassInfo(ITypeInfo** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP GetGUID(DWORD kind, GUID* out) override {
    // With no type information from GetClassInfo, this is where a host learns which event
    // interface to ask FindConnectionPoint for.
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *out = kTestEventsIid;
    return S_OK;
  }

  // With property 5 "BOB" and property 3 "VIEW" the first text is "BOB;VIEW"; with both unset it
  // is just ";".
  void fire() { fire(3, props[5] + L";" + props[3], props[1]); }
  // A right click's event: code -2 with long texts (4,000 and 10,000
  // characters), as a control may send them.
  void fireLong() { fire(-2, std::wstring(4000, L'S'), std::wstring(10000, L'Q')); }
  void fire(short code, const std::wstring& first, const std::wstring& second) {
    if (!sink_) return;
    VARIANT args[3];
    // Dispatch arguments are stored last to first, so the code, which is the event's first
    // parameter, sits at index 2 and the second text at index 0.
    args[2].vt = VT_I2;
    args[2].iVal = code;
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(first.c_str());
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocString(second.c_str());
    DISPPARAMS p{args, nullptr, 3, 0};
    const IID none = {};
    sink_->Invoke(1, none, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
    // The strings stay the sender's property during the call and are freed here. The short in
    // args[2] owns nothing and needs no clearing.
    VariantClear(&args[0]);
    VariantClear(&args[1]);
  }

 private:
  static LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    // The extra bytes start as zero, so until this message has stored the pointer self is null,
    // and the branches below check for that.
    if (msg == WM_NCCREATE)
      SetWindowLongPtrW(h, 0,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<TestControl*>(GetWindowLongPtrW(h, 0));
    if (msg == WM_LBUTTONDOWN && self) {
      self->fire();
      return 0;
    }
    if (msg == WM_RBUTTONDOWN && self) {
      self->fireLong();
      return 0;
    }
    if (msg == WM_PAINT) {
      PAINTSTRUCT ps;
      // BeginPaint also marks the window as painted; without it Windows would keep sending
      // WM_PAINT.
      HDC dc = BeginPaint(h, &ps);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(255, 255, 255));
      RECT r;
      GetClientRect(h, &r);
      std::wstring text = self ? L"navigator " + self->props[1] + L" " + self->props[3] : L"";
      DrawTextW(dc, text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      EndPaint(h, &ps);
      return 0;
    }
    // This also covers a window destroyed along with its parent: the control forgets the dead
    // handle, and a later DoVerb can create a new window.
    if (msg == WM_NCDESTROY && self) self->hwnd = nullptr;
    return DefWindowProcW(h, msg, wp, lp);
  }

  // The one connection point, of the events.
  struct Point : IConnectionPoint {
    // A plain back pointer to the enclosing control; a counted one would keep the control alive
    // forever.
    TestControl* control = nullptr;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
      *out = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IConnectionPoint) ? this : nullptr;
      // The point answers IUnknown with itself and does not offer the control's interfaces; those
      // are reached through GetConnectionPointContainer.
      if (!*out) return E_NOINTERFACE;
      AddRef();
      return S_OK;
    }
    // Sharing the control's count keeps the control alive while a client holds nothing but the
    // point.
    STDMETHODIMP_(ULONG) AddRef() override { return control->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return control->Release(); }
    STDMETHODIMP GetConnectionInterface(IID* iid) override {
      *iid = kTestEventsIid;
      return S_OK;
    }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override {
      *out = control;
      AddRef();
      return S_OK;
    }
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override {
      // There is room for one sink, so a second Advise fails until Unadvise has been called.
      if (control->sink_) return CONNECT_E_ADVISELIMIT;
      // The sink must answer to the event interface itself. The reference gained by the query is
      // the one sink_ keeps, given back in Unadvise or in the control's destructor.
      if (FAILED(sink->QueryInterface(kTestEventsIid, reinterpret_cast<void**>(&control->sink_))))
        return CONNECT_E_CANNOTCONNECT;
      *cookie = 1;
      return S_OK;
    }
    STDMETHODIMP Unadvise(DWORD) override {
      // The cookie is not looked at, since Advise gives out no other value than 1 and there is at
      // most one sink.
      if (control->sink_) control->sink_->Release();
      control->sink_ = nullptr;
      return S_OK;
    }
    STDMETHODIMP EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }
  };

  // Starts at 1 for whoever constructs the control, who must release that reference.
  ULONG refs_ = 1;
  IOleClientSite* site_ = nullptr;
  IDispatch* sink_ = nullptr;
  Point point_;
};
inline TestControl* TestControl::last = nullptr;

class TestFactory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    *out = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory) ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  // The counts are fixed and nothing here deletes the factory, so its owner decides how long it
  // lives. For the same reason QueryInterface adds no reference.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* c = new TestControl;
    HRESULT hr = c->QueryInterface(iid, out);
    // Drops the construction reference. After a successful query the count goes 1, 2, 1 and the
    // caller holds the only one; after a failed query it falls to 0 and the control is deleted.
    c->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

}  // namespace qortest_navigator
