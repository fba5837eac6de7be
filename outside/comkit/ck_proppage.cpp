// ck::PropertyPage: the page's side of the property frame.
#include "ck_proppage.h"

#include <commctrl.h>

#include <cstring>

namespace ck {

// Presents a dialog resource as a COM property page: the frame's calls create, move and destroy a
// child dialog, and the dialog's messages reach the derived page through its on_ hooks. A non-null
// hwnd_ marks the active state, which Activate refuses and Show, Move and Deactivate require.
// Changes travel through set_dirty to the site, and a successful Apply clears the flag. While
// active, the page also listens on its parent window, so it can apply itself. Two free functions
// turn a dialog template's size into pixels and climb from a page to its frame.
PropertyPage::PropertyPage(IUnknown* outer, UINT dialog, UINT title, UINT doc)
    : ObjectRoot(outer), dialog_(dialog), title_(title), doc_(doc) {}

PropertyPage::~PropertyPage() {
  // The subclass goes first: it carries a raw pointer to this page, which parent_proc would follow
  // after the page is gone.
  if (parent_) RemoveWindowSubclass(parent_, parent_proc, 1);
  if (hwnd_) DestroyWindow(hwnd_);
  release_objects();
  if (site_) site_->Release();
}

void* PropertyPage::find_interface(REFIID iid) {
  if (IsEqualIID(iid, IID_IPropertyPage)) return static_cast<IPropertyPage*>(this);
  return nullptr;
}

void PropertyPage::release_objects() {
  for (IUnknown* o : objects_) o->Release();
  objects_.clear();
}

void PropertyPage::set_dirty(bool dirty) {
  dirty_ = dirty;
  // dirty_ is already set here, so a site that calls IsPageDirty from inside this notification
  // gets the new state.
  if (dirty && site_) site_->OnStatusChange(PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE);
}

STDMETHODIMP PropertyPage::SetPageSite(IPropertyPageSite* site) {
  // A new site is refused while one is held; the frame first clears the old one by passing null.
  if (site && site_) return E_UNEXPECTED;
  if (site_) site_->Release();
  site_ = site;
  if (site_) site_->AddRef();
  return S_OK;
}

// A frame that holds its pages in a property sheet hears of OK and Apply
// as the sheet's PSN_APPLY to the page's parent; some frames pass it on to
// no page. The parent's notification is watched, and a dirty page applies
// itself then (a frame that calls Apply first leaves it clean).
LRESULT CALLBACK PropertyPage::parent_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                           DWORD_PTR self_ptr) {
  auto* self = reinterpret_cast<PropertyPage*>(self_ptr);
  if (msg == WM_NOTIFY && lp && reinterpret_cast<NMHDR*>(lp)->code == static_cast<UINT>(PSN_APPLY) &&
      self->dirty_)
    self->Apply();
  // The message is passed on in either case, so the parent still handles its own notification.
  return DefSubclassProc(hwnd, msg, wp, lp);
}

STDMETHODIMP PropertyPage::Activate(HWND parent, LPCRECT rect, BOOL) {
  if (hwnd_) return E_UNEXPECTED;
  // The page travels as the creation parameter: dialog_proc receives it with WM_INITDIALOG and
  // sets hwnd_ before this call returns, so on_init_dialog can already use window().
  hwnd_ = CreateDialogParamW(Module::instance(), MAKEINTRESOURCEW(dialog_), parent, dialog_proc,
                             reinterpret_cast<LPARAM>(this));
  if (!hwnd_) return E_FAIL;
  // parent_ is set only when the subclass was installed, so it also tells Deactivate and the
  // destructor whether there is one to remove.
  if (parent && SetWindowSubclass(parent, parent_proc, 1, reinterpret_cast<DWORD_PTR>(this)))
    parent_ = parent;
  if (rect) Move(rect);
  return S_OK;
}

STDMETHODIMP PropertyPage::Deactivate() {
  if (!hwnd_) return E_UNEXPECTED;
  if (parent_) RemoveWindowSubclass(parent_, parent_proc, 1);
  parent_ = nullptr;
  // hwnd_ is cleared only after this call, because on_destroy runs inside it and may still need
  // window().
  DestroyWindow(hwnd_);
  hwnd_ = nullptr;
  return S_OK;
}

namespace {
// Copies a string resource into COM task memory, which the receiver frees. Gives null when the
// string is missing or empty, or when memory runs out; text beyond 255 characters is cut.
LPOLESTR task_string(UINT id) {
  wchar_t buffer[256] = {};
  int n = LoadStringW(Module::instance(), id, buffer, 256);
  if (n <= 0) return nullptr;
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((n + 1) * sizeof(wchar_t)));
  if (out) std::memcpy(out, buffer, (n + 1) * sizeof(wchar_t));
  return out;
}
}  // namespace

STDMETHODIMP PropertyPage::GetPageInfo(PROPPAGEINFO* info) {
  if (!info) return E_POINTER;
  SIZE size = {};
  // Measured before the strings are allocated, so a failure leaves the caller nothing to free.
  if (!dialog_size(Module::instance(), dialog_, &size)) return E_FAIL;
  info->cb = sizeof *info;
  info->pszTitle = task_string(title_);
  info->size = size;
  info->pszDocString = task_string(doc_);
  info->pszHelpFile = nullptr;
  info->dwHelpContext = 0;
  return S_OK;
}

STDMETHODIMP PropertyPage::SetObjects(ULONG count, IUnknown** objects) {
  if (count && !objects) return E_POINTER;
  release_objects();
  try {
    for (ULONG i = 0; i < count; ++i) {
      if (!objects[i]) continue;
      // Stored before AddRef: if push_back throws, no reference has been taken, and the list holds
      // only objects that release_objects may release.
      objects_.push_back(objects[i]);
      objects[i]->AddRef();
    }
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

STDMETHODIMP PropertyPage::Show(UINT cmd) {
  if (!hwnd_) return E_UNEXPECTED;
  ShowWindow(hwnd_, cmd);
  return S_OK;
}

STDMETHODIMP PropertyPage::Move(LPCRECT rect) {
  if (!rect) return E_POINTER;
  if (!hwnd_) return E_UNEXPECTED;
  MoveWindow(hwnd_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
             TRUE);
  return S_OK;
}

STDMETHODIMP PropertyPage::IsPageDirty() { return dirty_ ? S_OK : S_FALSE; }

STDMETHODIMP PropertyPage::Apply() {
  try {
    // If on_apply throws, the page stays dirty and the changes can be applied again.
    on_apply();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  dirty_ = false;
  return S_OK;
}

STDMETHODIMP PropertyPage::Help(LPCOLESTR) { return E_NOTIMPL; }

STDMETHODIMP PropertyPage::TranslateAccelerator(MSG* msg) {
  if (!msg) return E_POINTER;
  // S_FALSE tells the frame that the page did not use the key and the frame may handle it.
  return hwnd_ && IsDialogMessageW(hwnd_, msg) ? S_OK : S_FALSE;
}

INT_PTR CALLBACK PropertyPage::dialog_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until WM_INITDIALOG has stored the page, as some messages arrive earlier; hence the
  // checks on self below.
  auto* self = reinterpret_cast<PropertyPage*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  try {
    switch (msg) {
      case WM_INITDIALOG:
        self = reinterpret_cast<PropertyPage*>(lp);
        SetWindowLongPtrW(hwnd, DWLP_USER, lp);
        self->hwnd_ = hwnd;
        self->on_init_dialog();
        return TRUE;
      case WM_COMMAND:
        if (self) self->on_command(LOWORD(wp), HIWORD(wp));
        return TRUE;
      case WM_STYLECHANGING:
        // The frame changes the page's styles; tab and arrow keys reach
        // the page's controls only while it stays a control parent.
        if (wp == static_cast<WPARAM>(GWL_EXSTYLE))
          reinterpret_cast<STYLESTRUCT*>(lp)->styleNew |= WS_EX_CONTROLPARENT;
        return FALSE;
      case WM_DESTROY:
        if (self) self->on_destroy();
        return FALSE;
      default:
        return FALSE;
    }
  } catch (...) {
    return FALSE;
  }
}

bool dialog_size(HINSTANCE module, UINT id, SIZE* out) {
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), reinterpret_cast<LPCWSTR>(RT_DIALOG));
  if (!res) return false;
  HGLOBAL data = LoadResource(module, res);
  DWORD bytes = SizeofResource(module, res);
  const auto* p = static_cast<const BYTE*>(data ? LockResource(data) : nullptr);
  if (!p) return false;
  // An extended template starts with version 1 and signature 0xFFFF; the
  // size follows its style words and item count.
  WORD cx = 0, cy = 0;
  WORD ver = 0, sig = 0;
  if (bytes < 4) return false;
  std::memcpy(&ver, p, 2);
  std::memcpy(&sig, p + 2, 2);
  // Offset of the width: 22 bytes in an extended template (version, signature, help id, two style
  // words, item count, x, y), 14 in a plain one (two style words, item count, x, y).
  size_t at = (ver == 1 && sig == 0xFFFF) ? 2 + 2 + 4 + 4 + 4 + 2 + 2 + 2 : 4 + 4 + 2 + 2 + 2;
  if (bytes < at + 4) return false;
  std::memcpy(&cx, p + at, 2);
  std::memcpy(&cy, p + at + 2, 2);
  // Dialog units of an 8-point "MS Shell Dlg": a quarter of the average
  // character width across, an eighth of the character height down.
  HDC dc = GetDC(nullptr);
  LOGFONTW lf = {};
  // A negative height asks for the character height without internal leading. At 96 dpi, 8 points
  // give 8 * 96 / 72, rounded to 11, so -11.
  lf.lfHeight = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
  wcscpy(lf.lfFaceName, L"MS Shell Dlg");
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm = {};
  GetTextMetricsW(dc, &tm);
  SIZE abc = {};
  const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint32W(dc, letters, 52, &abc);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  // Average width of the 52 letters, rounded to the nearest pixel: a total of 338 gives 13, then
  // 14 / 2 = 7.
  int base_x = (abc.cx / 26 + 1) / 2, base_y = tm.tmHeight;
  if (base_x <= 0 || base_y <= 0) return false;
  // With base_x 6, a width of 200 units becomes 300 pixels.
  out->cx = MulDiv(cx, base_x, 4);
  out->cy = MulDiv(cy, base_y, 8);
  return true;
}

HWND frame_of(HWND page) {
  HWND w = page;
  while (w) {
    // GetParent would return the owner of a popup, so the style decides which link to follow. The
    // climb ends at a window with neither parent nor owner.
    HWND up = (GetWindowLongW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : GetWindow(w, GW_OWNER);
    if (!up) return w;
    w = up;
  }
  return nullptr;
}

}  // namespace ck
