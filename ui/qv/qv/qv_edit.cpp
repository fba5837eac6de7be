// The edit windows of the text field and the TsEditWindows that makes and
// drives them.
#include "qv_edit.h"

#include "qv_links.h"
#include "qv_richedit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ts_classes_views.h"
#include "ts_editwin.h"
#include "ts_event.h"
#include "ts_screendc_win32.h"

namespace {
// Both hooks start null. Until qvSetRichEditMaker supplies a maker, createEdit gives a plain
// control even for Kind::kRich, and richLinkText answers false.
QvRichEditMaker g_richMaker = nullptr;
QvRichLinkText g_richLinkText = nullptr;
bool g_rightToLeft = false;
std::uint32_t g_zeroWidth = 0;

// Windows wchar_t and char16_t are both 16 bits wide, so copying unit by unit keeps surrogate
// pairs intact.
std::wstring wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }
std::u16string u16(const wchar_t* s, std::size_t n) { return std::u16string(s, s + n); }
}  // namespace

// createEdit reads the maker at each call, so a change affects windows made afterwards and leaves
// existing ones as they are.
void qvSetRichEditMaker(QvRichEditMaker make, QvRichLinkText linkText) {
  g_richMaker = make;
  g_richLinkText = linkText;
}
void qvSetTextFieldFlags(bool rightToLeft, std::uint32_t zeroWidthAllowance) {
  g_rightToLeft = rightToLeft;
  g_zeroWidth = zeroWidthAllowance;
}

// ---- QvCEdit ----
QvCEdit::~QvCEdit() {
  // The brush and the derived font belong to this object. baseFont_ is the caller's and is not
  // deleted, and a system background leaves brush_ null because its brush comes from Windows.
  if (brush_) DeleteObject(brush_);
  if (effectFont_) DeleteObject(effectFont_);
}

// The two reflected entries are notifications Windows sends to the parent, handed back here.
// System keys share the handlers of ordinary keys, and the command range receives the choices from
// the menu that onContextMenu shows.
const fw::MessageMap* QvCEdit::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onReflectCommand<&QvCEdit::onChange>(EN_CHANGE),
      fw::onReflectMessage<&QvCEdit::onColor>(fw::kCtlColorAny),
      fw::onMessage<&QvCEdit::onChar>(WM_CHAR),
      fw::onMessage<&QvCEdit::onKeyDown>(WM_KEYDOWN),
      fw::onMessage<&QvCEdit::onKeyUp>(WM_KEYUP),
      fw::onMessage<&QvCEdit::onKeyDown>(WM_SYSKEYDOWN),
      fw::onMessage<&QvCEdit::onKeyUp>(WM_SYSKEYUP),
      fw::onMessage<&QvCEdit::onFocus>(WM_SETFOCUS),
      fw::onMessage<&QvCEdit::onFocus>(WM_KILLFOCUS),
      fw::onMessage<&QvCEdit::onSetCursor>(WM_SETCURSOR),
      fw::onMessage<&QvCEdit::onHelp>(WM_HELP),
      fw::onMessage<&QvCEdit::onContextMenu>(WM_CONTEXTMENU),
      fw::onCommandRange<&QvCEdit::onCommand>(0x8000, 0xAFFE),
  };
  static constexpr fw::MessageMap map{&fw::Edit::staticMap, entries};
  return &map;
}

LRESULT QvCEdit::windowProc(fw::Message& m) {
  // The hold is constructed before the dispatch and released after it returns, so it spans
  // whichever handlers the message reaches, including those that call out to the widget.
  TsDestroyHold hold;
  return fw::Edit::windowProc(m);
}

// Gives null both when there is no widget and when the widget is not a text field, so callers test
// the result before using it.
TsTextWidgetRec* QvCEdit::field() const { return dynamic_cast<TsTextWidgetRec*>(widget); }

bool QvCEdit::onChange(fw::Message& m) {
  if (TsTextWidgetRec* f = field()) {
    // contentChanged can lead to the field being destroyed. The reference is taken beforehand and
    // asked afterwards, so f is not touched again once its record is gone.
    TsObjectRef self(f);
    f->contentChanged();
    if (self.record()) qvUpdateFieldScrollBar(handle(), f);
  }
  m.result = 0;
  return true;
}

// The bar of a multi-line field stays visible and is merely greyed when nothing is hidden. With
// rows at 5, five lines disable it and six enable it. The lines > 0 test comes first so that a
// negative result is not cast to a huge unsigned number.
void qvUpdateFieldScrollBar(HWND window, const TsTextWidgetRec* field) {
  if (!window || !field || !field->multiLine) return;
  ShowScrollBar(window, SB_VERT, TRUE);
  const LRESULT lines = SendMessageW(window, EM_GETLINECOUNT, 0, 0);
  const bool more = lines > 0 && static_cast<std::uint64_t>(lines) > field->rows;
  EnableScrollBar(window, SB_VERT, more ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

bool QvCEdit::onColor(fw::Message& m) {
  HDC dc = reinterpret_cast<HDC>(m.wParam);
  // background_ has two meanings: a system colour index when systemBackground_ is set, otherwise a
  // colour value. The text background set here and the brush returned below must agree, or the
  // text would stand on patches of another colour.
  COLORREF back = systemBackground_ ? GetSysColor(static_cast<int>(background_)) : background_;
  SetBkColor(dc, back);
  // 0xFFFFFFFF stands for the system's window text colour, looked up at each request so that a
  // change of system colours shows at the next paint.
  SetTextColor(dc, textColor_ == 0xFFFFFFFF ? GetSysColor(COLOR_WINDOWTEXT) : textColor_);
  m.result = reinterpret_cast<LRESULT>(
      systemBackground_ ? GetSysColorBrush(static_cast<int>(background_)) : brush_);
  return true;
}

// The field's filter runs before the key event, so a character it rejects is neither reported
// through SendKeyEvent nor inserted.
bool QvCEdit::onChar(fw::Message& m) {
  auto c = static_cast<char16_t>(m.wParam);
  TsTextWidgetRec* f = field();
  if (f && !f->acceptsTypedCharacter(c)) {
    m.result = 0;
    return true;
  }
  // A character the toolkit took (a keypress for the server, Tab, the
  // default button) does not reach the control.
  if (SendKeyEvent(kTsCharacter, static_cast<UINT>(m.wParam))) {
    m.result = 0;
    return true;
  }
  // The key event may have destroyed the window. The handle is asked again, and default processing
  // is skipped when it is null.
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

// A key the event handling takes does not reach the control, so an arrow key handled there does
// not move the caret. Characters arrive as separate messages, which is why onChar makes its own
// check.
bool QvCEdit::onKeyDown(fw::Message& m) {
  if (SendKeyEvent(kTsKeyPressed, static_cast<UINT>(m.wParam))) {
    m.result = 0;
    return true;
  }
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCEdit::onKeyUp(fw::Message& m) {
  // The result is ignored, unlike for a key press: the control sees the release as long as its
  // window still exists.
  SendKeyEvent(kTsKeyReleased, static_cast<UINT>(m.wParam));
  if (fw::Window::handle()) m.result = callDefault(m);
  return true;
}

bool QvCEdit::onFocus(fw::Message& m) {
  // The control handles the focus change first, so the widget is told once the caret is in its new
  // state. The widget pointer is tested after that call because default processing sends
  // notifications that can run other code.
  m.result = callDefault(m);
  if (widget) widget->focusChanged(m.msg == WM_SETFOCUS ? 8 : 9);
  return true;
}

bool QvCEdit::onSetCursor(fw::Message& m) {
  if (OnSetCursorMessage(fw::Window::handle(), m)) {
    m.result = TRUE;
    return true;
  }
  m.result = callDefault(m);
  return true;
}

bool QvCEdit::onHelp(fw::Message& m) {
  m.result = OnHelp(1);
  return true;
}

// A field with a popup menu shows that menu instead of the control's own,
// its edit commands enabled by the control's state; without one the
// control's own menu stays.
bool QvCEdit::onContextMenu(fw::Message& m) {
  TsTextWidgetRec* f = field();
  HMENU menu = f ? QvFieldPopupMenu(f) : nullptr;
  if (!menu) {
    m.result = callDefault(m);
    return true;
  }
  HWND self = fw::Window::handle();
  // Screen coordinates are signed: on a monitor left of the primary one, x = -10 arrives as 65526
  // in the low word and the cast to short restores it. The pair -1, -1 marks a keyboard request.
  POINT p{static_cast<short>(LOWORD(m.lParam)), static_cast<short>(HIWORD(m.lParam))};
  if (p.x == -1 && p.y == -1) {  // from the keyboard: at the field's corner
    p = POINT{0, 0};
    ClientToScreen(self, &p);
  }
  // Taking the focus runs onFocus, so the selection is read afterwards and the menu states reflect
  // whatever that changed.
  SetFocus(self);
  DWORD start = 0, end = 0;
  // The positions are fetched through pointers because the message's return value packs them into
  // 16 bits each, too few for positions above 65535.
  SendMessageW(self, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const bool empty = start == end;
  const auto length = static_cast<DWORD>(GetWindowTextLengthW(self));
  const bool secret = f->passwordField != 0;  // a password never leaves the field
  auto state = [&](UINT id, bool grey) {
    EnableMenuItem(menu, id, MF_BYCOMMAND | (grey ? MF_DISABLED | MF_GRAYED : MF_ENABLED));
  };
  // Greyed when the selection already covers the text: with 10 characters, 0 to 10 greys it and 0
  // to 9 does not. An empty field greys it too.
  state(kQvCmdSelectAll, start == 0 && end >= length);
  state(kQvCmdCut, empty || secret);
  state(kQvCmdCopy, empty || secret);
  state(kQvCmdClear, empty);
  state(kQvCmdPaste, !IsClipboardFormatAvailable(CF_UNICODETEXT));
  state(kQvCmdUndo, SendMessageW(self, EM_CANUNDO, 0, 0) == 0);
  // The choice is not returned here but sent to the owner window as WM_COMMAND, so the owner must
  // be this window for onCommand to receive it.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, p.x, p.y, 0, self, nullptr);
  m.result = 0;
  return true;
}

bool QvCEdit::onCommand(fw::Message& m) {
  m.result = 0;
  TsTextWidgetRec* f = field();
  if (!f) return true;
  HWND self = fw::Window::handle();
  const UINT id = LOWORD(m.wParam);
  // The password rule is applied again here because a command message can arrive without passing
  // through the menu and its greyed items.
  const bool secret = f->passwordField != 0;
  switch (id) {
    case kQvCmdUndo:
      SendMessageW(self, EM_UNDO, 0, 0);
      break;
    case kQvCmdCut:
      if (!secret) SendMessageW(self, WM_CUT, 0, 0);
      break;
    case kQvCmdCopy:
      if (!secret) SendMessageW(self, WM_COPY, 0, 0);
      break;
    case kQvCmdPaste:
      SendMessageW(self, WM_PASTE, 0, 0);
      break;
    case kQvCmdSelectAll:
      SendMessageW(self, EM_SETSEL, 0, -1);
      break;
    case kQvCmdClear:
      SendMessageW(self, WM_CLEAR, 0, 0);
      break;
    default:
      // The remaining ids are the client's own menu items, numbered from 0x8000: id 0x8005 calls
      // back with 5. The edit commands have their own cases above and do not reach the callback.
      f->callPopupCallback(static_cast<std::int32_t>(id) - 0x8000);
  }
  return true;
}

// For a system colour, value is an index such as COLOR_WINDOW and no brush is kept. Otherwise it
// is the colour itself and the new brush replaces the old one. The control asks for its colours
// while painting, hence the repaint request.
void QvCEdit::setBackground(bool system, std::uint32_t value) {
  systemBackground_ = system;
  background_ = value;
  if (brush_) DeleteObject(brush_);
  brush_ = system ? nullptr : CreateSolidBrush(value);
  qvInvalidateShown(fw::Window::handle());
}

void QvCEdit::setTextColor(std::uint32_t colorRef) {
  textColor_ = colorRef;
  qvInvalidateShown(fw::Window::handle());
}

// The font is borrowed and must outlive its use here. It is kept apart from the derived font so
// that a later change of effects starts again from the plain one.
void QvCEdit::setBaseFont(HFONT font) {
  baseFont_ = font;
  applyFont();
}

void QvCEdit::setEffects(std::uint32_t effects) {
  effects_ = effects;
  applyFont();
}

// Without a window the stored font and effects are left for a later call. The previous derived
// font is deleted last, after the control has been given its replacement, because until then the
// control still uses it.
void QvCEdit::applyFont() {
  HWND h = fw::Window::handle();
  if (!h) return;
  HFONT font = baseFont_;
  HFONT old = effectFont_;
  effectFont_ = nullptr;
  LOGFONTW lf{};
  // The effects are added to a fresh copy of the base font each time, so clearing a bit really
  // removes its effect. For example, 0x0C gives italic and bold. If the font cannot be read or
  // created, the base font is used unchanged.
  if (effects_ && baseFont_ && GetObjectW(baseFont_, sizeof lf, &lf) == sizeof lf) {
    // The plain control draws one underline for both kinds.
    if (effects_ & 0x03) lf.lfUnderline = TRUE;
    if (effects_ & 0x04) lf.lfItalic = TRUE;
    if (effects_ & 0x08) lf.lfWeight = FW_BOLD;
    if (effects_ & 0x10) lf.lfStrikeOut = TRUE;
    effectFont_ = CreateFontIndirectW(&lf);
    if (effectFont_) font = effectFont_;
  }
  qvSetFont(h, font);
  if (old) DeleteObject(old);
}

// ---- The edit windows ----
namespace {
// The void pointers exchanged with the toolkit must have been made from a QvCCore pointer. This
// cast does not adjust the address, so passing a QvCEdit pointer directly could give a wrong one
// when its bases lie at different offsets.
QvCCore* coreOf(void* window) { return static_cast<QvCCore*>(window); }
HWND hwndOf(void* window) { return window ? coreOf(window)->coreHandle() : nullptr; }
// Null for a window that is not the plain control. isRich relies on this and counts every other
// non-null window as rich.
QvCEdit* plainOf(void* window) { return window ? dynamic_cast<QvCEdit*>(coreOf(window)) : nullptr; }

// The bytes of a plain text handed to the rich control's stream-in.
struct PlainStream {
  const char16_t* next;
  std::size_t left;  // bytes
  // The control calls this repeatedly, and next and left carry the position between calls. Zero
  // bytes delivered ends the stream, while the return value 0 reports no error.
  static DWORD CALLBACK read(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* got) {
    auto* s = reinterpret_cast<PlainStream*>(cookie);
    std::size_t n = std::min<std::size_t>(s->left, size > 0 ? static_cast<std::size_t>(size) : 0);
    // Rounds down to whole characters so that none is split between two buffers: a request for
    // 4095 bytes gets 4094.
    n -= n % sizeof(char16_t);
    std::memcpy(buffer, s->next, n);
    s->next += n / sizeof(char16_t);
    s->left -= n;
    *got = static_cast<LONG>(n);
    return 0;
  }
};

// Holds no state of its own: each call finds its window through the pointer it is given. When
// there is no window handle, setters do nothing and queries return a neutral value.
class QvEditWindows : public TsEditWindows {
 public:
  void* createEdit(Kind kind, TsWidgetRec* widget, void* parent, std::uint32_t style,
                   std::uint32_t exStyle, int x, int y, int width, int height, int id) override {
    RECT r{x, y, x + width, y + height};
    HWND parentHwnd = hwndOf(parent);
    auto* field = dynamic_cast<TsTextWidgetRec*>(widget);
    // A rich window needs the registered maker and a text field as its widget. If either is
    // missing, the code below makes a plain control instead, but a maker that fails yields null
    // without that fallback.
    if (kind == Kind::kRich && g_richMaker && field) {
      QvCCore* rich = g_richMaker(field, parentHwnd, style, exStyle, r, static_cast<UINT>(id));
      if (!rich) return nullptr;
      HWND h = rich->coreHandle();
      // A rich control sends no change or link notifications until its event mask asks for them.
      SendMessageW(h, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_LINK);
      if (!(style & ES_MULTILINE)) {
        // In a single-line field the control must not switch the keyboard layout to suit the text
        // around the caret. The options are read first so that the others stay as they were.
        LRESULT options = SendMessageW(h, EM_GETLANGOPTIONS, 0, 0);
        SendMessageW(h, EM_SETLANGOPTIONS, 0, options & ~IMF_AUTOKEYBOARD);
      }
      return static_cast<void*>(rich);
    }
    auto* w = new QvCEdit(widget);
    if (!w->createEx(exStyle, WC_EDITW, L"", style, r, parentHwnd, static_cast<UINT>(id))) {
      delete w;
      return nullptr;
    }
    // The step through QvCCore fixes the address that coreOf later casts back from.
    return static_cast<void*>(static_cast<QvCCore*>(w));
  }
  bool isRich(void* window) override { return window && !plainOf(window); }
  std::uint32_t style(void* window) override {
    HWND h = hwndOf(window);
    return h ? static_cast<std::uint32_t>(GetWindowLongPtrW(h, GWL_STYLE)) : 0;
  }
  std::uint32_t exStyle(void* window) override {
    HWND h = hwndOf(window);
    return h ? static_cast<std::uint32_t>(GetWindowLongPtrW(h, GWL_EXSTYLE)) : 0;
  }

  void setText(void* window, const std::u16string& text) override {
    HWND h = hwndOf(window);
    if (!h) return;
    if (!isRich(window)) {
      SetWindowTextW(h, wide(text).c_str());
      return;
    }
    // The rich control reads a text that begins like rich text as rich
    // text; a plain value is streamed in as plain characters so that it
    // shows as it stands.
    PlainStream in{text.data(), text.size() * sizeof(char16_t)};
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&in), 0, &PlainStream::read};
    SendMessageW(h, EM_STREAMIN, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&es));
  }
  bool richLinkText(void* window, int mode, std::u16string* text) override {
    return window && isRich(window) && g_richLinkText &&
           g_richLinkText(coreOf(window), mode, text);
  }
  std::u16string text(void* window) override {
    HWND h = hwndOf(window);
    if (!h) return {};
    if (isRich(window)) {
      // The rich control's own characters (one CR per paragraph), in the
      // offsets its line and selection messages use.
      GETTEXTLENGTHEX len{GTL_NUMCHARS | GTL_PRECISE, 1200};
      // The precise count sizes the buffer. An error comes back as a negative value and gives an
      // empty text, as does a count of zero.
      LRESULT n = SendMessageW(h, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&len), 0);
      if (n <= 0) return {};
      std::vector<wchar_t> buffer(static_cast<std::size_t>(n) + 1);
      // The size is in bytes and includes the terminator, and 1200 is the UTF-16 code page. The
      // count returned is clamped below so that it cannot exceed the buffer.
      GETTEXTEX get{static_cast<DWORD>(buffer.size() * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr,
                    nullptr};
      LRESULT got = SendMessageW(h, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                 reinterpret_cast<LPARAM>(buffer.data()));
      return u16(buffer.data(), static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, n)));
    }
    // The length reported may be larger than the text, so the count GetWindowTextW returns decides
    // what is kept. Line breaks in a plain multi-line control take two characters (CR LF), against
    // one in the rich control.
    int n = GetWindowTextLengthW(h);
    if (n <= 0) return {};
    std::vector<wchar_t> buffer(static_cast<std::size_t>(n) + 1);
    n = GetWindowTextW(h, buffer.data(), n + 1);
    return u16(buffer.data(), static_cast<std::size_t>(std::max(n, 0)));
  }
  bool setRichText(void* window, const std::string& localeText) override {
    HWND h = hwndOf(window);
    if (!h || !isRich(window)) return false;
    // Unlike setText, this lets the control interpret the bytes, in the system's ANSI code page,
    // as rich text when they begin as such. The whole content is replaced.
    SETTEXTEX set{ST_DEFAULT, CP_ACP};
    SendMessageW(h, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set),
                 reinterpret_cast<LPARAM>(localeText.c_str()));
    return true;
  }
  void replaceSelection(void* window, const std::u16string& text, bool undoable) override {
    if (HWND h = hwndOf(window))
      SendMessageW(h, EM_REPLACESEL, undoable, reinterpret_cast<LPARAM>(wide(text).c_str()));
  }
  // The values go to the control as they are, so its conventions hold: 0 and -1 select the whole
  // text, and a start of -1 removes the selection.
  void setSelection(void* window, std::int32_t start, std::int32_t end) override {
    if (HWND h = hwndOf(window))
      SendMessageW(h, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
  }
  TsTextRange selection(void* window) override {
    HWND h = hwndOf(window);
    if (!h) return {0, 0};
    DWORD start = 0, end = 0;
    SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<std::int32_t>(start), static_cast<std::int32_t>(end)};
  }
  void scrollCaret(void* window) override {
    if (HWND h = hwndOf(window)) SendMessageW(h, EM_SCROLLCARET, 0, 0);
  }
  // Gives the offset of each line as displayed, soft wraps included, in the same units as text().
  // With two lines "ab" and "cd", a plain control gives 0 and 4 and a rich one 0 and 3. The result
  // has at least one entry, even without a window.
  std::vector<std::uint32_t> lineStarts(void* window) override {
    std::vector<std::uint32_t> starts;
    HWND h = hwndOf(window);
    if (!h) return {0};
    LRESULT count = SendMessageW(h, EM_GETLINECOUNT, 0, 0);
    starts.reserve(static_cast<std::size_t>(std::max<LRESULT>(count, 1)));
    for (LRESULT i = 0; i < count; ++i) {
      LRESULT at = SendMessageW(h, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
      if (at < 0) break;
      starts.push_back(static_cast<std::uint32_t>(at));
    }
    if (starts.empty()) starts.push_back(0);
    return starts;
  }

  void setLimit(void* window, std::uint32_t characters) override {
    HWND h = hwndOf(window);
    if (!h) return;
    // The two controls take the limit in different message parameters.
    if (isRich(window))
      SendMessageW(h, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(characters));
    else
      SendMessageW(h, EM_SETLIMITTEXT, characters, 0);
  }
  void setReadOnly(void* window, bool readOnly) override {
    HWND h = hwndOf(window);
    if (!h) return;
    // The plain control rewrites its style (a round trip to the window
    // server) even when the mode stays; the rich one keeps more state.
    bool now = (GetWindowLongPtrW(h, GWL_STYLE) & ES_READONLY) != 0;
    if (plainOf(window) && now == readOnly) return;
    SendMessageW(h, EM_SETREADONLY, readOnly, 0);
  }
  void setFont(void* window, void* font, bool tabStops) override {
    HWND h = hwndOf(window);
    if (!h) return;
    // A plain control gets its font through setBaseFont so that effects already set are applied
    // again. The rich control keeps effects as character formatting.
    if (QvCEdit* plain = plainOf(window))
      plain->setBaseFont(static_cast<HFONT>(font));
    else
      qvSetFont(h, static_cast<HFONT>(font));
    if (tabStops) {
      // A single entry sets evenly spaced stops, measured in dialog units. At four units to an
      // average character, 32 puts a stop after every eight.
      UINT every = 32;
      SendMessageW(h, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&every));
    }
  }
  bool fixedPitch(void* font) override {
    LOGFONTW lf{};
    if (!font || GetObjectW(static_cast<HFONT>(font), sizeof lf, &lf) != sizeof lf) return false;
    // The pitch is in the low two bits and the font family in the higher ones, so the family is
    // masked off before comparing.
    return (lf.lfPitchAndFamily & 0x3) == FIXED_PITCH;
  }
  void setBackground(void* window, bool system, std::uint32_t value) override {
    HWND h = hwndOf(window);
    if (!h) return;
    if (QvCEdit* plain = plainOf(window)) {
      plain->setBackground(system, value);
    } else if (system && value == COLOR_WINDOW) {
      // A wParam of 1 makes the control use the system's window background itself.
      SendMessageW(h, EM_SETBKGNDCOLOR, 1, 0);
    } else {
      // Another system colour is resolved now and sent as a fixed value, whereas the plain control
      // looks it up again at each paint.
      SendMessageW(h, EM_SETBKGNDCOLOR, 0,
                   static_cast<LPARAM>(system ? GetSysColor(static_cast<int>(value)) : value));
    }
  }
  void setTextColor(void* window, std::uint32_t colorRef) override {
    HWND h = hwndOf(window);
    if (!h) return;
    if (QvCEdit* plain = plainOf(window)) return plain->setTextColor(colorRef);
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof cf;
    // The mask names the colour alone, so setting it over the whole text leaves font and effects
    // untouched. The automatic colour is an effect flag and carries no colour value.
    cf.dwMask = CFM_COLOR;
    if (colorRef == kAutomatic)
      cf.dwEffects = CFE_AUTOCOLOR;
    else
      cf.crTextColor = colorRef;
    SendMessageW(h, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
  }
  void setEffects(void* window, std::uint32_t effects) override {
    HWND h = hwndOf(window);
    if (!h) return;
    if (QvCEdit* plain = plainOf(window)) return plain->setEffects(effects);
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof cf;
    // The mask covers each attribute handled here, so one whose bit is missing from effects is
    // switched off.
    cf.dwMask = CFM_UNDERLINE | CFM_UNDERLINETYPE | CFM_ITALIC | CFM_BOLD | CFM_STRIKEOUT;
    if (effects & 0x03) cf.dwEffects |= CFE_UNDERLINE;
    // Either low bit underlines and 0x02 chooses the dotted form, so 0x03 is dotted as well.
    cf.bUnderlineType = (effects & 0x02) ? CFU_UNDERLINEDOTTED : CFU_UNDERLINE;
    if (effects & 0x04) cf.dwEffects |= CFE_ITALIC;
    if (effects & 0x08) cf.dwEffects |= CFE_BOLD;
    if (effects & 0x10) cf.dwEffects |= CFE_STRIKEOUT;
    SendMessageW(h, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
  }
  void setUrlDetection(void* window, bool on) override {
    if (HWND h = hwndOf(window); h && isRich(window)) SendMessageW(h, EM_AUTOURLDETECT, on, 0);
  }
  void setRightIndent(void* window, int twips) override {
    HWND h = hwndOf(window);
    if (!h || !isRich(window)) return;
    // Paragraph formatting applies to the selected paragraphs, so the whole text (0 to -1) is
    // selected for the change and the user's selection is put back afterwards. A twip is 1/1440
    // inch: 720 indents by half an inch.
    CHARRANGE kept{}, all{0, -1};
    SendMessageW(h, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
    SendMessageW(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_RIGHTINDENT;
    pf.dxRightIndent = twips;
    SendMessageW(h, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    SendMessageW(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&kept));
  }

  int widthAllowance(void* font) override {
    int extra = 0;
    if (HDC dc = tsMeasuringDc()) {
      // Language information is given for the font selected in the context. The previous font is
      // put back afterwards because the context is not released here. A font that needs reordering
      // on a system with Middle East support gets 1 + 4 = 5.
      HGDIOBJ old = font ? SelectObject(dc, static_cast<HFONT>(font)) : nullptr;
      if (GetFontLanguageInfo(dc) & GCP_REORDER) extra += 1;
      if (old) SelectObject(dc, old);
    }
    if (GetSystemMetrics(SM_MIDEASTENABLED)) extra += 4;
    return extra;
  }
  int verticalScrollBarWidth() override { return GetSystemMetrics(SM_CXVSCROLL); }
  int horizontalScrollBarHeight() override { return GetSystemMetrics(SM_CYHSCROLL); }
  std::u16string linkHost() override { return qvLinkHostName(); }
  bool rightToLeft() override { return g_rightToLeft; }
  std::uint32_t zeroWidthAllowance() override { return g_zeroWidth; }
  // Child windows made after this do not take over the parent's mirrored layout. The caller keeps
  // the returned style and passes it to restoreExStyle, which writes it back whole and so also
  // undoes other extended style changes made in between.
  std::uint32_t setNoInheritLayout(void* parent) override {
    HWND h = hwndOf(parent);
    if (!h) return 0;
    auto old = static_cast<std::uint32_t>(GetWindowLongPtrW(h, GWL_EXSTYLE));
    SetWindowLongPtrW(h, GWL_EXSTYLE, static_cast<LONG_PTR>(old | WS_EX_NOINHERITLAYOUT));
    return old;
  }
  void restoreExStyle(void* parent, std::uint32_t exStyle) override {
    if (HWND h = hwndOf(parent)) SetWindowLongPtrW(h, GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle));
  }
};
}  // namespace

void qvInstallEditWindows() {
  // Static, because the toolkit is given a pointer to it that must stay valid after this function
  // returns. Repeated calls install the same object.
  static QvEditWindows edits;
  TsEditWindows::install(&edits);
}
