// The grid window's drag of selected rows: the press on a selected row,
// the wait until the pointer leaves the drag box, the OLE drag with a data
// object of our own (the record link at once, the dropped shortcut file on
// demand), and the whole-record grids' mapping of clicks to their record.
#include <shlobj.h>
#include <windowsx.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "qv_grid_win32.h"
#include "qv_richedit.h"

// The data object of a drag: the record link (owned global memory) under
// the registered link format, and the dropped-file list, rendered by the
// grid when a target asks for it. Any other format is refused. The grid
// detaches itself when the drag ends or the grid goes away; a target that
// keeps the object later gets the link only.
class QvCGrid::DragData final : public IDataObject {
 public:
  DragData(QvCGrid* grid, HGLOBAL link, bool files) : grid_(grid), link_(link), files_(files) {}
  DragData(const DragData&) = delete;
  DragData& operator=(const DragData&) = delete;
  void detach() { grid_ = nullptr; }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
      *out = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG n = --references_;
    if (n == 0) delete this;
    return n;
  }

  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    HGLOBAL block = nullptr;
    if (isLink(format->cfFormat)) {
      block = duplicate(link_);
    } else if (isFiles(format->cfFormat)) {
      if (!grid_ || !grid_->RenderDropFiles(&block)) block = nullptr;
    } else {
      return DV_E_FORMATETC;
    }
    if (!block) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  // The dropped-file list into the caller's block (which RenderDropFiles
  // checks against the list's size).
  STDMETHODIMP GetDataHere(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    if (!isFiles(format->cfFormat)) return DV_E_FORMATETC;
    if (medium->tymed != TYMED_HGLOBAL || !medium->hGlobal) return DV_E_TYMED;
    HGLOBAL block = medium->hGlobal;
    if (!grid_ || !grid_->RenderDropFiles(&block)) return STG_E_MEDIUMFULL;
    return S_OK;
  }
  STDMETHODIMP QueryGetData(FORMATETC* format) override {
    if (!format) return E_INVALIDARG;
    if (!isLink(format->cfFormat) && !isFiles(format->cfFormat)) return DV_E_FORMATETC;
    return format->tymed & TYMED_HGLOBAL ? S_OK : DV_E_TYMED;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    FORMATETC formats[2];
    UINT count = 0;
    if (link_) formats[count++] = {linkFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    if (files_) formats[count++] = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return SHCreateStdEnumFmtEtc(count, formats, out);
  }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

  static CLIPFORMAT linkFormat() {
    static const UINT format = RegisterClipboardFormatW(kQvRecordLinkFormat);
    return static_cast<CLIPFORMAT>(format);
  }

 private:
  ~DragData() {
    if (link_) GlobalFree(link_);
  }
  bool isLink(CLIPFORMAT f) const { return link_ && f == linkFormat(); }
  bool isFiles(CLIPFORMAT f) const { return files_ && f == CF_HDROP; }
  static HGLOBAL duplicate(HGLOBAL source) {
    SIZE_T size = GlobalSize(source);
    const void* from = GlobalLock(source);
    if (!from) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    void* to = copy ? GlobalLock(copy) : nullptr;
    if (to) {
      std::memcpy(to, from, size);
      GlobalUnlock(copy);
    } else if (copy) {
      GlobalFree(copy);
      copy = nullptr;
    }
    GlobalUnlock(source);
    return copy;
  }

  QvCGrid* grid_;
  HGLOBAL link_;
  bool files_;
  ULONG references_ = 1;
};

namespace {

bool held(int vk) { return GetKeyState(vk) < 0; }

// The drop source: Escape cancels, the left button's release drops.
class DropSource final : public IDropSource {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
      *out = static_cast<IDropSource*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the stack of the drag; the references only count.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
    return S_OK;
  }
  STDMETHODIMP GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

bool beyondDragBox(POINT from, POINT to) {
  return std::abs(to.x - from.x) > kQvDragThreshold || std::abs(to.y - from.y) > kQvDragThreshold;
}

// Holds the mouse for WINDOW until the pointer leaves the drag box round
// START (screen point) with the left button held: true. The button's
// release, another button, Escape, a lost capture or the window's end give
// false. Other messages are dispatched meanwhile. The button's state is
// read as well, so a release whose message never comes ends the wait too.
bool waitForDragStart(HWND window, POINT start) {
  SetCapture(window);
  bool started = false;
  for (;;) {
    if (!IsWindow(window) || GetCapture() != window) break;
    MSG msg;
    if (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      if (msg.message == WM_MOUSEMOVE) {
        if (beyondDragBox(start, msg.pt)) {
          started = true;
          break;
        }
        continue;
      }
      if (msg.message == WM_MOUSEWHEEL || msg.message == WM_MOUSEHWHEEL) continue;
      break;  // a button pressed or released
    }
    if (PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) &&
        msg.wParam == VK_ESCAPE) {
      PeekMessageW(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE);
      break;
    }
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
      continue;
    }
    if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000)) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  if (IsWindow(window) && GetCapture() == window) ReleaseCapture();
  return started;
}

}  // namespace

DWORD QvCGrid::StartDrag(const std::vector<GkRange>& selection, POINT click) {
  // The shortcut's name and text (nothing is dragged without text); the
  // previous drag's temporary file goes.
  if (!PrepareDrag(selection)) return DROPEFFECT_NONE;
  HWND self = handle();
  POINT start = click;
  ClientToScreen(self, &start);
  if (!waitForDragStart(self, start) || !IsWindow(self)) return DROPEFFECT_NONE;
  auto* data = new (std::nothrow) DragData(this, BuildRecordLink(selection), true);
  if (!data) return DROPEFFECT_NONE;
  dragData_ = data;
  DropSource source;
  DWORD effect = DROPEFFECT_NONE;
  HRESULT hr = DoDragDrop(data, &source, DROPEFFECT_COPY, &effect);
  // The grid may have gone during the drag: then it has detached the data
  // and nothing of it may be touched here.
  bool alive = IsWindow(self) && dragData_ == data;
  if (alive) {
    data->detach();
    dragData_ = nullptr;
  }
  data->Release();
  return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

void QvCGrid::detachDrag() {
  if (dragData_) dragData_->detach();
  dragData_ = nullptr;
}

void QvCGrid::mapToRecord(fw::Message& m) {
  GkHit hit = hitTest(GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam));
  if (hit.kind != kGkHitCell || hit.row < 1 || hit.column < 1) return;
  GkRect header = cellRect(hit.row, 0);
  m.lParam = MAKELPARAM((header.left + header.right) / 2, (header.top + header.bottom) / 2);
}

bool QvCGrid::onLeftButtonDown(fw::Message& m, POINT pointer) {
  HWND self = handle();
  GkHit hit = hitTest(GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam));
  bool onSelectedRow = hit.kind == kGkHitCell && hit.row > 0 && isRowSelected(hit.row);
  bool ctrl = held(VK_CONTROL) && !held(VK_MENU);
  if (!onSelectedRow || !events()) {
    ctrlSelect = ctrl;
  } else if (ctrl) {
    ctrlSelect = true;
  } else {
    std::vector<GkRange> rows = selection();
    DWORD effect = StartDrag(rows, pointer);
    if (!IsWindow(self)) return false;
    if (effect != DROPEFFECT_NONE) return false;
    POINT now{};
    GetCursorPos(&now);
    POINT from = pointer;
    ClientToScreen(self, &from);
    if (beyondDragBox(from, now)) return false;
    // Released within the box: the press is an ordinary click, whose
    // release the wait took.
    postMouse(WM_LBUTTONUP, static_cast<unsigned>(m.wParam), pointer.x, pointer.y);
    ctrlSelect = false;
  }
  edgeSelect = !selection().empty();
  return true;
}
