// The rich-text field's window: keys, focus, changes, the popup menu and
// its edit commands, links, and the control's OLE callback with the data
// object that carries the record link.
#include "qv_richedit.h"

#include "qv_edit.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "al_reg.h"
#include "qv_links.h"
#include "qv_richtext.h"
#include "ts_callback.h"
#include "ts_classes_menus.h"
#include "ts_classes_shells.h"
#include "ts_classes_views.h"
#include "ts_error.h"
#include "ts_event.h"
#include "ts_gc.h"
#include "xcscstring.h"

namespace {
// Copies unit by unit; wchar_t has 16 bits on Windows, so surrogate pairs come through unchanged.
std::u16string u16(const std::wstring& s) { return std::u16string(s.begin(), s.end()); }
// The high bit of GetKeyState means held down; the low bit is only the toggle state, so it is
// masked off.
bool down(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

}  // namespace

std::string qvLinkSchemesSetting() {
  char text[512] = {};
  const int view = al_reg_view();
  // A nonzero view is kept, 0 becomes 4, and bit 1 is set in either case: 0 gives 5, 8 gives 9.
  // Only a failed read falls back to the default list; a text that was read is returned as it
  // stands.
  if (!al_reg_get_product_string(nullptr, "Configuration", kQvLinkSchemesValue, text, sizeof text,
                                 (view ? view : 4) | 1))
    return kQvDefaultLinkSchemes;
  return text;
}

namespace {
// A data object of our own: the formats copied from the control's data
// object, each in global memory, and the record link beside them.
class DataSource final : public IDataObject {
 public:
  DataSource() = default;
  virtual ~DataSource() {
    // Each entry owns its block. ReleaseStgMedium frees it because add leaves pUnkForRelease null.
    for (auto& e : entries_) ReleaseStgMedium(&e.medium);
  }
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;

  // Takes MEMORY (global memory) as the data of FORMAT.
  void add(CLIPFORMAT format, HGLOBAL memory) {
    // Ownership of the memory passes to this object here, so the caller must not free it
    // afterwards. The zeroed entry also leaves pUnkForRelease null, which the destructor relies
    // on.
    Entry e{};
    e.format = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    e.medium.tymed = TYMED_HGLOBAL;
    e.medium.hGlobal = memory;
    entries_.push_back(e);
  }
  std::size_t count() const { return entries_.size(); }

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
    // The count is kept in a local because references_ no longer exists once the object has
    // deleted itself.
    ULONG n = --references_;
    if (n == 0) delete this;
    return n;
  }
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    const Entry* e = find(format);
    if (!e) return DV_E_FORMATETC;
    // The caller gets its own copy and frees it with ReleaseStgMedium, so the stored block can
    // serve any number of requests.
    HGLOBAL copy = duplicate(e->medium.hGlobal);
    if (!copy) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = copy;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* format) override {
    return format && find(format) ? S_OK : DV_E_FORMATETC;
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
    std::vector<FORMATETC> formats;
    // Formats are listed in the order they were added, so the control's own come before the record
    // link.
    for (const auto& e : entries_) formats.push_back(e.format);
    return SHCreateStdEnumFmtEtc(static_cast<UINT>(formats.size()), formats.data(), out);
  }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

  static HGLOBAL duplicate(HGLOBAL source) {
    // The whole block is copied by its allocated size, which may be larger than the size first
    // asked for. The result is null when locking or allocating fails, and the source is unlocked
    // again in either case.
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

 private:
  struct Entry {
    FORMATETC format;
    STGMEDIUM medium;
  };
  const Entry* find(const FORMATETC* format) const {
    // tymed is a bit mask, so a caller that accepts global memory among other media still matches.
    // Beyond that only the clipboard format is compared; aspect and index are ignored.
    if (!(format->tymed & TYMED_HGLOBAL)) return nullptr;
    for (const auto& e : entries_)
      if (e.format.cfFormat == format->cfFormat) return &e;
    return nullptr;
  }
  std::vector<Entry> entries_;
  // Starts at 1 for the creator. GetClipboardData hands that first reference to its caller through
  // the out pointer, without another AddRef.
  ULONG references_ = 1;
};

// The record link as the internal multibyte text in zeroed global memory.
// The block is sized from the converted text (at least the two bytes per
// character and the terminator that readers of the format expect).
HGLOBAL recordLinkMemory(const std::u16string& text) {
  XcsCString wideText(text);
  // Work buffer of four bytes per UTF-16 unit plus four, zero-filled so that strnlen has an end to
  // find.
  std::vector<char> xcs(text.size() * 4 + 4, '\0');
  wideText.GetXcsString(xcs.data(), xcs.size());
  std::size_t length = strnlen(xcs.data(), xcs.size());
  // If 10 units convert to 10 bytes, the block is max(11, 22) = 22 bytes; if they convert to 30
  // bytes, it is max(31, 22) = 31.
  std::size_t size = std::max(length + 1, text.size() * 2 + 2);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!memory) return nullptr;
  if (char* to = static_cast<char*>(GlobalLock(memory))) {
    // Only the text is copied; its terminator comes from GMEM_ZEROINIT and the extra byte counted
    // in the size.
    std::memcpy(to, xcs.data(), length);
    GlobalUnlock(memory);
    return memory;
  }
  GlobalFree(memory);
  return nullptr;
}

// The company number of WIDGET's shell (the widget itself when it is one),
// 0 when there is none.
std::int32_t companyOf(TsWidgetRec* widget) {
  // The walk starts at the widget itself and goes up the parents, so the nearest shell decides.
  for (TsObjectRec* o = widget; o; o = o->parent)
    if (auto* shell = dynamic_cast<TsShellWidgetRec*>(o)) return shell->company;
  return 0;
}
}  // namespace

QvRichEditHooks& qvRichEditHooks() {
  // One set of hooks serves all rich-text windows. Handlers look the hooks up at the time of use,
  // so a hook set later also works for windows that already exist.
  static QvRichEditHooks hooks;
  return hooks;
}

// ---- The OLE callback ----
STDMETHODIMP QvCRichEdit::OleCallback::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IRichEditOleCallback)) {
    *out = static_cast<IRichEditOleCallback*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}
// The window owns the callback; the control's references only count.
STDMETHODIMP_(ULONG) QvCRichEdit::OleCallback::AddRef() { return ++references_; }
// Reaching zero deletes nothing, because the callback is a member of the window object. The count
// stops at 0 instead of wrapping round.
STDMETHODIMP_(ULONG) QvCRichEdit::OleCallback::Release() { return references_ ? --references_ : 0; }

STDMETHODIMP QvCRichEdit::OleCallback::QueryAcceptData(LPDATAOBJECT, CLIPFORMAT* format, DWORD,
                                                       BOOL, HGLOBAL) {
  // Naming CF_TEXT makes the control insert plain text, whatever richer formats the data object
  // offers.
  if (format) *format = CF_TEXT;
  return S_OK;
}

STDMETHODIMP QvCRichEdit::OleCallback::GetDragDropEffect(BOOL, DWORD, LPDWORD effect) {
  // Copy is the only effect offered, so a drop does not ask the source to remove its text.
  if (effect) *effect = DROPEFFECT_COPY;
  return S_OK;
}

STDMETHODIMP QvCRichEdit::OleCallback::GetClipboardData(CHARRANGE* range, DWORD operation,
                                                        LPDATAOBJECT* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // No exception may cross the COM boundary. E_NOTIMPL, used for each failure inside this block,
  // makes the control put its own data object on the clipboard, so copying still works without the
  // record link.
  try {
    IRichEditOle* ole = owner_->richEditOle_;
    IDataObject* own = nullptr;
    // The control builds the data object for the range first; its formats are then copied into a
    // DataSource, to which the link can be added.
    if (!ole || FAILED(ole->GetClipboardData(range, operation, &own)) || !own) return E_NOTIMPL;
    auto* source = new DataSource();
    IEnumFORMATETC* formats = nullptr;
    if (SUCCEEDED(own->EnumFormatEtc(DATADIR_GET, &formats)) && formats) {
      FORMATETC f;
      while (formats->Next(1, &f, nullptr) == S_OK) {
        // The enumerator allocates the target device and leaves freeing it to the caller. This has
        // to come before the continue below, or skipped formats would leak it.
        if (f.ptd) CoTaskMemFree(f.ptd);
        // Only formats the control hands out in global memory are copied.
        FORMATETC ask{f.cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        if (!(f.tymed & TYMED_HGLOBAL) || FAILED(own->GetData(&ask, &medium))) continue;
        if (medium.tymed == TYMED_HGLOBAL) {
          // The medium is released just below, so the DataSource needs a block of its own. When
          // duplicating fails, that one format is left out and the rest go on.
          if (HGLOBAL copy = DataSource::duplicate(medium.hGlobal)) source->add(f.cfFormat, copy);
        }
        ReleaseStgMedium(&medium);
      }
      formats->Release();
    }
    own->Release();
    std::u16string link;
    // Mode 0 for the selected part only. Without a link the data object still goes out with the
    // control's formats.
    if (owner_->GetLinkText(0, &link, true) && !link.empty()) {
      // Registered once per process; Windows returns the same id for the same name in every
      // process, which lets other programs find the format.
      static const UINT format = RegisterClipboardFormatW(kQvRecordLinkFormat);
      std::u16string text = qvRecordLinkClipText(link, companyOf(owner_->widget));
      if (HGLOBAL memory = recordLinkMemory(text))
        source->add(static_cast<CLIPFORMAT>(format), memory);
    }
    *out = source;
    return S_OK;
  } catch (...) {
    return E_NOTIMPL;
  }
}

// ---- The window ----
QvCRichEdit::QvCRichEdit(TsWidgetRec* widget) : QvCCore(widget, false) {}

QvCRichEdit::~QvCRichEdit() {
  // onDestroy normally releases this and sets it to null; the check here covers an object that
  // still holds the interface when it is deleted.
  if (richEditOle_) richEditOle_->Release();
  delete menuCursor_;
}

QvCCore* qvMakeRichEdit(TsTextWidgetRec* widget, HWND parent, DWORD style, DWORD exStyle,
                        const RECT& rect, UINT id) {
  QvCRichEdit* window = QvCRichEdit::Create(widget, parent, style, exStyle, rect, id);
  return window ? static_cast<QvCCore*>(window) : nullptr;
}

namespace {
// The field asks only about windows that qvMakeRichEdit made.
bool richLinkText(QvCCore* window, int mode, std::u16string* text) {
  return window && static_cast<QvCRichEdit*>(window)->GetLinkText(mode, text, false);
}
}  // namespace

void qvInstallRichEditWindows() { qvSetRichEditMaker(&qvMakeRichEdit, &richLinkText); }

QvCRichEdit* QvCRichEdit::Create(TsWidgetRec* widget, HWND parent, DWORD style, DWORD exStyle,
                                 const RECT& rect, UINT id) {
  // Loading the library registers the RichEdit20W window class, so it must come before createEx.
  // The static keeps the first outcome: the library stays loaded, and after a failed load later
  // calls return null without trying again.
  static HMODULE lib = LoadLibraryExW(L"riched20.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!lib) return nullptr;
  auto* window = new QvCRichEdit(widget);
  if (!window->createEx(exStyle, L"RichEdit20W", L"", style, rect, parent, id)) {
    delete window;
    return nullptr;
  }
  return window;
}

// Messages not listed here go on to the map of fw::RichEdit. A handler that returns true has dealt
// with the message and left its reply in m.result; onToolTip returns false to pass one on. The
// command range takes in both the field's own edit commands, 0xAFF9 to 0xAFFF, and the popup menu
// values below them.
const fw::MessageMap* QvCRichEdit::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onMessage<&QvCRichEdit::onCreate>(WM_CREATE),
      fw::onMessage<&QvCRichEdit::onDestroy>(WM_DESTROY),
      fw::onReflectCommand<&QvCRichEdit::onChange>(EN_CHANGE),
      fw::onReflectNotify<&QvCRichEdit::onLink>(EN_LINK),
      fw::onMessage<&QvCRichEdit::onFocus>(WM_SETFOCUS),
      fw::onMessage<&QvCRichEdit::onFocus>(WM_KILLFOCUS),
      fw::onMessage<&QvCRichEdit::onChar>(WM_CHAR),
      fw::onMessage<&QvCRichEdit::onKeyDown>(WM_KEYDOWN),
      fw::onMessage<&QvCRichEdit::onKeyUp>(WM_KEYUP),
      fw::onMessage<&QvCRichEdit::onSysKeyDown>(WM_SYSKEYDOWN),
      fw::onMessage<&QvCRichEdit::onSysKeyUp>(WM_SYSKEYUP),
      fw::onMessage<&QvCRichEdit::onSetCursor>(WM_SETCURSOR),
      fw::onMessage<&QvCRichEdit::onRButtonUp>(WM_RBUTTONUP),
      fw::onMessage<&QvCRichEdit::onPaste>(WM_PASTE),
      fw::onMessage<&QvCRichEdit::onHelp>(WM_HELP),
      fw::onMessage<&QvCRichEdit::onHelpHitTest>(fw::kMsgHelpHitTest),
      fw::onNotify<&QvCRichEdit::onToolTip>(TTN_NEEDTEXTW),
      fw::onNotify<&QvCRichEdit::onToolTip>(TTN_NEEDTEXTA),
      fw::onCommandRange<&QvCRichEdit::onCommand>(0x8000, 0xAFFF),
  };
  static constexpr fw::MessageMap map{&fw::RichEdit::staticMap, entries};
  return &map;
}

LRESULT QvCRichEdit::windowProc(fw::Message& m) {
  // The hold lasts until the message is finished, so it also spans the widget callbacks that the
  // handlers run.
  TsDestroyHold hold;
  return fw::RichEdit::windowProc(m);
}

bool QvCRichEdit::preCreateWindow(CREATESTRUCTW& cs) {
  SetWindowName(cs);
  return fw::RichEdit::preCreateWindow(cs);
}

TsTextWidgetRec* QvCRichEdit::textWidget() const { return dynamic_cast<TsTextWidgetRec*>(widget); }

bool QvCRichEdit::singleLine() const {
  auto* text = textWidget();
  // The widget's flag decides; the window style is asked only when there is no text widget.
  return text ? !text->multiLine : !(fw::Window::style() & ES_MULTILINE);
}

LONG QvCRichEdit::textLength() const {
  // Counts UTF-16 units exactly (code page 1200). Without GTL_USECRLF a paragraph mark counts as
  // one, which agrees with the character positions that textRange and the selection use.
  GETTEXTLENGTHEX gl{GTL_NUMCHARS | GTL_PRECISE, 1200};
  LRESULT n = sendMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&gl), 0);
  return n > 0 ? static_cast<LONG>(n) : 0;
}

std::u16string QvCRichEdit::wholeText() const { return u16(textRange(0, textLength())); }

bool QvCRichEdit::onCreate(fw::Message& m) {
  // The control has to finish its own creation before it can answer the messages below. A result
  // of -1 refuses the window, so nothing is set up then.
  m.result = callDefault(m);
  if (m.result == -1) return true;
  richEditOle_ = oleInterface();
  setOleCallback(&oleCallback_);
  // Changes and link clicks come to the parent, which hands them back.
  setEventMask(static_cast<DWORD>(sendMessage(EM_GETEVENTMASK)) | ENM_CHANGE | ENM_LINK);
  return true;
}

bool QvCRichEdit::onDestroy(fw::Message& m) {
  // The callback is detached first because its GetClipboardData uses richEditOle_, which is
  // released next. Both happen before the control tears itself down.
  setOleCallback(nullptr);
  if (richEditOle_) {
    richEditOle_->Release();
    richEditOle_ = nullptr;
  }
  m.result = callDefault(m);
  return true;
}

bool QvCRichEdit::onChange(fw::Message& m) {
  if (auto* text = textWidget()) {
    // contentChanged may run code that destroys the widget. The reference then answers null, and
    // both later steps check it before they use the raw pointer; the scroll bar update can matter
    // to the hook in the same way.
    TsObjectRef self(text);
    text->contentChanged();
    if (self.record()) qvUpdateFieldScrollBar(handle(), text);
    if (auto& hook = qvRichEditHooks().textChanged; hook && self.record()) hook(text);
  }
  m.result = 0;
  return true;
}

bool QvCRichEdit::onLink(fw::Message& m) {
  auto* link = reinterpret_cast<ENLINK*>(m.lParam);
  // The control reports other mouse messages over a link too; a result of 0 lets it handle them as
  // usual.
  if (link->msg != WM_LBUTTONDOWN) {
    m.result = 0;
    return true;
  }
  // A nonzero result tells the control to leave the press alone. It stands for a refused link as
  // well.
  m.result = 1;
  std::wstring target = textRange(link->chrg.cpMin, link->chrg.cpMax);
  const auto& hooks = qvRichEditHooks();
  // The list is fetched and parsed at each click, so a changed setting applies without making the
  // window again.
  std::vector<std::string> schemes =
      qvParseLinkSchemes(hooks.linkSchemes ? hooks.linkSchemes() : qvLinkSchemesSetting());
  // The target is taken from the field's own text, so its scheme is checked before either the hook
  // or the shell sees it. The report leaves the target out.
  if (!qvLinkAllowed(u16(target), schemes)) {
    tsReport(1, "QvCRichEdit", "OnLink(NMHDR*, LRESULT*)", __FILE__, __LINE__,
             "Link not opened: its scheme is not in the allowed list");
    return true;
  }
  if (hooks.openLink)
    hooks.openLink(fw::Window::handle(), target);
  else
    ShellExecuteW(fw::Window::handle(), L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return true;
}

bool QvCRichEdit::onFocus(fw::Message& m) {
  // The control handles the focus change first, so the widget is told once that is done.
  m.result = callDefault(m);
  if (widget) widget->focusChanged(m.msg == WM_SETFOCUS ? 8 : 9);
  return true;
}

bool QvCRichEdit::onChar(fw::Message& m) {
  const UINT ch = static_cast<UINT>(m.wParam);
  if (widget) {
    auto* field = textWidget();
    // A character passes three tests in turn: the widget's filter, the toolkit's key event, and
    // the width limit of a single-line field. Stopping at one means the control never sees it.
    if (field && !field->acceptsTypedCharacter(static_cast<char16_t>(ch))) {
      m.result = 0;
      return true;
    }
    if (SendKeyEvent(kTsCharacter, ch)) {
      m.result = 0;
      return true;
    }
    auto* text = textWidget();
    // Backspace (8) adds no width. With a selection the character replaces text, so measuring it
    // as an addition would be wrong.
    if (text && !text->multiLine && ch != 8 && sendMessage(EM_SELECTIONTYPE) == SEL_EMPTY) {
      // Only the total width counts, so the character is measured at the end wherever the caret
      // is. With a limit of 10 and 9 columns in use, a two-column character makes 11 and is
      // dropped, while a one-column character makes 10 and goes in.
      XcsCString after(wholeText() + static_cast<char16_t>(ch));
      if (after.GetDisplayWidth() > static_cast<int>(text->maxLength)) {
        m.result = 0;
        return true;
      }
    }
  }
  // The key event may have destroyed the window, so the handle is tested before the control is
  // called. The other key handlers do the same.
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCRichEdit::onKeyDown(fw::Message& m) {
  const UINT key = static_cast<UINT>(m.wParam);
  m.result = 0;
  // A key the toolkit took (traversal, a keypress for the server) does
  // not reach the control.
  if (SendKeyEvent(kTsKeyPressed, key) || !fw::Window::handle()) return true;
  // The toolkit has already seen Return by now; a single-line field just keeps it from the
  // control.
  if (key == VK_RETURN && textWidget() && singleLine()) return true;
  // Pastes from the keyboard take plain text as the paste command does.
  const bool shift = down(VK_SHIFT), control = down(VK_CONTROL);
  // Each shortcut needs its modifier alone. Ctrl+Shift+V therefore does not paste here and is
  // swallowed below.
  if ((control && !shift && key == 'V') || (shift && !control && key == VK_INSERT)) {
    pastePlainText();
    return true;
  }
  if (control) {
    // Ctrl with E, J, L or R would change the paragraph alignment, and Ctrl+Tab would insert a
    // tab. Keeping them from the control keeps the field free of typed formatting.
    if (key == VK_TAB || key == 'E' || key == 'J' || key == 'L' || key == 'R') return true;
    if (shift && (key == 'A' || key == 'C' || key == 'V' || key == 'X' || key == 'Z')) return true;
  }
  m.result = callDefault(m);
  return true;
}

bool QvCRichEdit::onKeyUp(fw::Message& m) {
  // The menu key carries no mouse position, so the menu opens at the window's top left corner. Its
  // release is not reported to the toolkit.
  if (m.wParam == VK_APPS)
    TrackContextMenu(POINT{0, 0});
  else
    SendKeyEvent(kTsKeyReleased, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCRichEdit::onSysKeyDown(fw::Message& m) {
  m.result = 0;
  if (SendKeyEvent(kTsKeyPressed, static_cast<UINT>(m.wParam))) return true;
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCRichEdit::onSysKeyUp(fw::Message& m) {
  // Unlike a press, a release goes on to the control whatever the toolkit answers.
  SendKeyEvent(kTsKeyReleased, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

// The control's own paste may keep the formatting of what is pasted (some
// controls never ask the OLE callback), so every paste of the window puts
// in the clipboard's plain text.
void QvCRichEdit::pastePlainText() {
  // EM_REPLACESEL changes a read-only control too, so the style must be tested here.
  if (fw::Window::style() & ES_READONLY) return;
  std::wstring text;
  if (!OpenClipboard(fw::Window::handle())) return;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* from = static_cast<const wchar_t*>(GlobalLock(data))) {
      // The length is bounded by the block size in case the text has no terminator. The text is
      // copied out so that the clipboard can be closed before the insertion sets off change
      // handling.
      text.assign(from, wcsnlen(from, GlobalSize(data) / sizeof(wchar_t)));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  // A single-line field takes the first line.
  if (singleLine()) text = text.substr(0, text.find_first_of(L"\r\n"));
  // In a single-line field "ab", a line break and "cd" insert just "ab". A text that starts with a
  // line break leaves nothing, and the selection then stays untouched. TRUE makes the insertion
  // undoable.
  if (!text.empty()) sendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

bool QvCRichEdit::onPaste(fw::Message& m) {
  // The default is not called, as it would paste a second time in the control's own way. The
  // menu's paste command also ends up here, through WM_PASTE.
  pastePlainText();
  m.result = 0;
  return true;
}

bool QvCRichEdit::onSetCursor(fw::Message& m) {
  // Set only while TrackContextMenu is tracking the menu; its cursor then takes precedence over
  // the widget's and the control's.
  if (menuCursor_ && menuCursor_->handle()) {
    SetCursor(static_cast<HCURSOR>(menuCursor_->handle()));
    m.result = TRUE;
    return true;
  }
  if (OnSetCursorMessage(fw::Window::handle(), m)) {
    m.result = TRUE;
    return true;
  }
  m.result = callDefault(m);
  return true;
}

bool QvCRichEdit::onRButtonUp(fw::Message& m) {
  // The casts to short keep the sign: a low word of 0xFFF6 is -10, not 65526.
  POINT p{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
  if (TrackContextMenu(p)) {
    m.result = 0;
    return true;
  }
  m.result = callDefault(m);
  return true;
}

bool QvCRichEdit::onHelp(fw::Message& m) {
  m.result = OnHelp(0);
  return true;
}

bool QvCRichEdit::onHelpHitTest(fw::Message& m) {
  m.result = OnHelpHitTest(fw::Window::handle(), m.lParam);
  return true;
}

bool QvCRichEdit::onToolTip(fw::Message& m) {
  auto* nm = reinterpret_cast<NMHDR*>(m.lParam);
  UINT flags = nm->code == TTN_NEEDTEXTW ? reinterpret_cast<NMTTDISPINFOW*>(nm)->uFlags
                                         : reinterpret_cast<NMTTDISPINFOA*>(nm)->uFlags;
  // Only tools identified by a window handle are answered here; false leaves the others to further
  // handling.
  if (!(flags & TTF_IDISHWND)) return false;
  return OnToolTipNeedText(fw::Window::handle(), nm, &m.result);
}

bool QvCRichEdit::onCommand(fw::Message& m) {
  m.result = 0;
  auto* text = textWidget();
  if (!text) return true;
  const UINT id = LOWORD(m.wParam);
  switch (id) {
    case kQvCmdUndo:
      sendMessage(EM_UNDO);
      break;
    case kQvCmdCut:
      sendMessage(WM_CUT);
      break;
    case kQvCmdCopy:
      sendMessage(WM_COPY);
      break;
    case kQvCmdPaste:
      sendMessage(WM_PASTE);
      break;
    case kQvCmdSelectAll:
      setSel(0, -1);
      break;
    case kQvCmdClear:
      sendMessage(WM_CLEAR);
      break;
    case kQvCmdAbout:
      if (auto& hook = qvRichEditHooks().showLogo) hook();
      break;
    default: {
      // The menu value is the offset from 0x8000: id 0x8005 gives 5. The highest id that gets here
      // is 0xAFF8, giving 12280, since the ids above it are the edit commands.
      const auto value = static_cast<std::int32_t>(id) - 0x8000;
      if (auto& hook = qvRichEditHooks().popupCallback)
        hook(text, value);
      else
        text->callPopupCallback(value);
    }
  }
  return true;
}

void QvCRichEdit::UpdateMenuStates(HMENU menu) {
  // TrackContextMenu calls this just before each showing, so the states match the selection and
  // clipboard of that moment. With 5 characters, a selection of 0 to 5 or 0 to 6 greys Select All.
  const CHARRANGE s = sel();
  const bool empty = s.cpMin == s.cpMax;
  // Selecting all may take in the control's final paragraph mark.
  const bool all = s.cpMin == 0 && (s.cpMax >= textLength() || s.cpMax == -1);
  auto state = [&](UINT id, bool grey) {
    EnableMenuItem(menu, id, MF_BYCOMMAND | (grey ? MF_DISABLED | MF_GRAYED : MF_ENABLED));
  };
  // A password never leaves the field.
  auto* field = textWidget();
  // For a password, cut and copy are greyed; clear stays available because it puts nothing on the
  // clipboard.
  const bool secret = field && field->passwordField;
  state(kQvCmdSelectAll, all);
  state(kQvCmdCut, empty || secret);
  state(kQvCmdCopy, empty || secret);
  state(kQvCmdClear, empty);
  // Tests the very format that pastePlainText reads. Windows derives it from CF_TEXT when a
  // program supplied only that.
  state(kQvCmdPaste, !IsClipboardFormatAvailable(CF_UNICODETEXT));
  state(kQvCmdUndo, sendMessage(EM_CANUNDO) == 0);
}

HMENU QvFieldPopupMenu(TsTextWidgetRec* field) {
  // The reference is live: a menu the shell destroyed first answers none.
  auto* menu = field ? dynamic_cast<TsBarMenuRec*>(field->menuRef.get()) : nullptr;
  if (!menu || menu->beingDestroyed) return nullptr;
  // The native menu exists only once the widget is realized, so this must come before nativeMenu.
  if (!menu->isRealized()) menu->realize();
  return static_cast<HMENU>(menu->nativeMenu());
}

bool QvCRichEdit::TrackContextMenu(POINT client) {
  auto* text = textWidget();
  if (!text) return false;
  auto& hook = qvRichEditHooks().popupMenu;
  HMENU menu = hook ? hook(text) : QvFieldPopupMenu(text);
  if (!menu) return false;
  HWND self = fw::Window::handle();
  SetFocus(self);
  UpdateMenuStates(menu);
  // TrackPopupMenu expects screen coordinates, while the callers pass a client point.
  ClientToScreen(self, &client);
  // The cursor lives exactly as long as the tracking call, which returns when the menu closes;
  // onSetCursor uses it meanwhile. The chosen command is posted to this window and reaches
  // onCommand afterwards.
  menuCursor_ = new TsCursorRec(2);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, client.x, client.y, 0, self, nullptr);
  delete menuCursor_;
  menuCursor_ = nullptr;
  return true;
}

bool QvCRichEdit::GetLinkText(int mode, std::u16string* text, bool selectionOnly) {
  // Cleared first, so an early false return leaves no old text with the caller.
  text->clear();
  auto* field = textWidget();
  if (!field || !fw::Window::handle()) return false;
  std::u16string value;
  if (selectionOnly) {
    CHARRANGE s = sel();
    // A negative end means the end of the text, so the real length takes its place.
    value = u16(textRange(s.cpMin, s.cpMax < 0 ? textLength() : s.cpMax));
  } else {
    value = wholeText();
  }
  std::u16string names;
  if (field->dragNames) names = XcsCString(field->dragNames).text();
  // Only the first database type and value are used. A field without them passes -1 as type and 0
  // as value.
  QvRichLinkInput in{qvLinkHostName(),
                     names,
                     value,
                     field->dbFieldType.count > 0 ? field->dbFieldType.values[0] : -1,
                     field->dbFieldValue.count > 0 ? field->dbFieldValue.values[0] : 0,
                     field->passwordField != 0};
  return qvRichLinkText(mode, in, text);
}
