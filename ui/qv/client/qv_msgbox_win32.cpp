// The server message box.
#include "qv_msgbox.h"

#include "fw_gdi.h"
#include "qv_text.h"
#include "ts_error.h"

namespace {

// Copies the units one by one. wchar_t is also a UTF-16 unit on Windows, so surrogate pairs
// survive.
std::wstring wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

void reportSymbol(const char* method, int line, const char* text) {
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(0, "QvCmessageBox", method, "qvcmessagebox", line);
  e << text;
  e.flush();
}

// For captions and button labels. An ampersand counts as a character here, so a mnemonic adds to
// the measured width.
QvBoxSize measure(HDC dc, const std::wstring& text) {
  SIZE s{0, 0};
  if (!text.empty()) GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s);
  return {static_cast<int>(s.cx), static_cast<int>(s.cy)};
}

// A line of the message as its static draws it: tabs expanded, every
// ampersand shown as it stands.
QvBoxSize measureShown(HDC dc, const std::wstring& text) {
  if (text.empty()) return {0, 0};
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
  return {static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top)};
}

// Keeps empty lines, since the layout multiplies the line height by the number of lines: "a", an
// empty line and "b" give three entries, and a newline at the end adds an empty last one.
std::vector<std::wstring> splitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(L'\n', start);
    lines.push_back(text.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start));
    if (at == std::wstring::npos) break;
    start = at + 1;
  }
  return lines;
}

}  // namespace

// The owner is used but never deleted here, so it must outlive the dialog. Its widget may still be
// null at this point: BoxWindow connects the two only after this constructor has run. If the font
// cannot be created, the controls keep their default font.
QvCMessageBox::QvCMessageBox(QvMessageBoxOwner* owner)
    : fw::Dialog(144), QvCCore(owner ? owner->widget() : nullptr, true), owner_(owner) {
  NONCLIENTMETRICSW m{};
  m.cbSize = sizeof m;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0))
    font_ = CreateFontIndirectW(&m.lfMessageFont);
}

QvCMessageBox::~QvCMessageBox() {
  // A postNcDestroy of a derived class no longer runs at this stage, so destroying the window here
  // does not delete the object a second time. The font goes after the window, whose controls use
  // it.
  if (handle()) destroyWindow();
  if (font_) DeleteObject(font_);
}

const fw::MessageMap* QvCMessageBox::staticMap() {
  static constexpr fw::MapEntry entries[] = {
      fw::onCommandRange<&QvCMessageBox::onButton>(kQvBoxFirstId + 1, kQvBoxFirstId + 9),
      fw::onCommand<&QvCMessageBox::onHelpButton>(kQvBoxFirstId + 10),
      fw::onCommand<&QvCMessageBox::onDialogHelp>(IDHELP),
  };
  static constexpr fw::MessageMap map{&fw::Dialog::staticMap, entries};
  return &map;
}

bool QvCMessageBox::create(HWND parent) { return createModeless(parent); }

bool QvCMessageBox::onInitDialog() {
  EnableWindow(handle(), TRUE);
  return fw::Dialog::onInitDialog();
}

void QvCMessageBox::CreatePixmap(int symbol) {
  const wchar_t* icon = symbol == -3   ? IDI_HAND
                        : symbol == -2 ? IDI_ASTERISK
                        : symbol == -1 ? IDI_EXCLAMATION
                                       : nullptr;
  // Zero must be sorted out before the test for a missing icon, because it has none either and
  // would be reported as undefined.
  if (symbol == 0) return;
  if (!icon) {
    reportSymbol("CreatePixmap(UINT pPixmap)", 171, "The given graphical symbol is undefined.");
    return;
  }
  // Created with no size: an SS_ICON static takes the size of its icon when that is set, and
  // CalculateLayout reads the size from the control afterwards.
  symbol_ = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, 10, 10, 0, 0,
                            handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(symbol_, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, icon)), 0);
}

void QvCMessageBox::CreatePixmap(HBITMAP bitmap, bool found) {
  if (!found) {
    reportSymbol("CreatePixmap(CBitmap * pBitmap)", 199,
                 "The given graphical symbol is not found.");
    return;
  }
  if (!bitmap) {
    reportSymbol("CreatePixmap(CBitmap * pBitmap)", 191,
                 "The given graphical symbol is undefined.");
    return;
  }
  symbol_ = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_BITMAP, 10, 10, 0, 0,
                            handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  // The control does not take over the bitmap and nothing here deletes it, so it stays with the
  // caller.
  SendMessageW(symbol_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
}

// The control gets its place and size only in RepositionControls, after CalculateLayout has
// measured the text.
void QvCMessageBox::CreateText(const std::u16string& text) {
  // The server's text as it stands: an ampersand is no mnemonic here.
  text_ = CreateWindowExW(0, L"STATIC", wide(text).c_str(),
                          WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, handle(),
                          reinterpret_cast<HMENU>(0xFFFF), GetModuleHandleW(nullptr), nullptr);
  if (font_) SendMessageW(text_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
}

// Creates the buttons without a size and records the label sizes for CalculateLayout. A skipped
// kind uses up its label: kinds 3, 12, 1 with labels A, B, C give button 3 the label A and button
// 1 the label C.
void QvCMessageBox::CreateButtons(int count, const int* kinds,
                                  const std::vector<std::u16string>& labels) {
  std::vector<std::string> shown;
  for (const std::u16string& l : labels) shown.emplace_back(l.begin(), l.end());
  // Without a device context the labels measure 0.
  fw::ClientDc client(handle());
  HDC dc = client.handle();
  HGDIOBJ previous = font_ && dc ? SelectObject(dc, font_) : nullptr;
  labelSizes_.clear();
  layout_ = QvMessageBoxLayout{};
  for (int i = 0; i < count; ++i) {
    const int kind = kinds[i];
    if (kind < 1 || kind > kQvBoxButtons) continue;
    std::wstring label =
        i < static_cast<int>(labels.size()) ? wide(labels[static_cast<std::size_t>(i)]) : L"";
    // Only the first entry falls back to "OK"; a later one without a label stays blank.
    if (i == 0 && label.empty()) label = fw::widen(qvText(kQvStrOk));
    HWND b = CreateWindowExW(0, L"BUTTON", label.c_str(), WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0,
                             0, 0, 0, handle(),
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kQvBoxFirstId + kind)),
                             GetModuleHandleW(nullptr), nullptr);
    if (font_) SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    ShowWindow(b, SW_SHOWNA);
    // The handles are stored by kind, the sizes in the order of creation. RepositionControls
    // brings the two together again through the owner's button order.
    buttons_[kind - 1] = b;
    labelSizes_.push_back(dc ? measure(dc, label) : QvBoxSize{0, 0});
  }
  if (previous) SelectObject(dc, previous);
}

// Needs the caption, the symbol and the buttons to be in place, since it reads the first two from
// their windows and the label sizes from CreateButtons. The message text comes from the owner, not
// from the text control.
void QvCMessageBox::CalculateLayout() {
  QvMessageBoxMetrics m;
  wchar_t caption[256] = {};
  // Without a caption captionWidth stays -1, and the layout leaves it out of the minimum width.
  if (GetWindowTextW(handle(), caption, 256) > 0) {
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof ncm;
    // Without a device context the caption measures 0.
    m.captionWidth = 0;
    fw::ClientDc dc(handle());
    if (dc) {
      HFONT captionFont = nullptr;
      if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
        captionFont = CreateFontIndirectW(&ncm.lfCaptionFont);
      HGDIOBJ previous = captionFont ? SelectObject(dc.handle(), captionFont) : nullptr;
      m.captionWidth = measure(dc.handle(), caption).cx;
      if (previous) SelectObject(dc.handle(), previous);
      if (captionFont) DeleteObject(captionFont);
    }
  }
  if (symbol_) {
    RECT r;
    GetClientRect(symbol_, &r);
    m.symbol = {r.right - r.left, r.bottom - r.top};
  }
  const std::u16string text = owner_ ? owner_->messageText() : u"";
  if (!text.empty()) {
    // Without a device context every line measures 0.
    fw::ClientDc client(handle());
    HDC dc = client.handle();
    HGDIOBJ previous = font_ && dc ? SelectObject(dc, font_) : nullptr;
    for (const std::wstring& line : splitLines(wide(text)))
      m.lines.push_back(dc ? measureShown(dc, line) : QvBoxSize{0, 0});
    if (previous) SelectObject(dc, previous);
  }
  m.labels = labelSizes_;
  layout_ = qvMessageBoxLayout(m);
}

void QvCMessageBox::RepositionControls() {
  const QvBoxRect& s = layout_.symbol;
  if (symbol_)
    SetWindowPos(symbol_, nullptr, s.left, s.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const QvBoxRect& t = layout_.text;
  if (text_) MoveWindow(text_, t.left, t.top, t.right - t.left, t.bottom - t.top, TRUE);
  // Counts only the buttons that exist, as the layout has rectangles for these alone. With the
  // order 3, 1 button 3 takes the first rectangle and button 1 the second. The order must be the
  // one given to CreateButtons, or the rectangles go to the wrong buttons.
  std::size_t i = 0;
  const std::vector<int> order =
      owner_ ? owner_->buttonOrder() : std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (int kind : order) {
    if (kind < 1 || kind > kQvBoxButtons || !buttons_[kind - 1]) continue;
    if (i >= layout_.buttons.size()) break;
    const QvBoxRect& r = layout_.buttons[i++];
    MoveWindow(buttons_[kind - 1], r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

void QvCMessageBox::SetDefaultButton(int n) {
  if (n < 1 || n > kQvBoxButtons) return;
  // A button counts as visible only when its dialog is visible too, so the focus moves only if the
  // box has been shown before this call.
  if (buttons_[n - 1] && IsWindowVisible(buttons_[n - 1])) SetFocus(buttons_[n - 1]);
  sendMessage(DM_SETDEFID, kQvBoxFirstId + static_cast<unsigned>(n), 0);
}

bool QvCMessageBox::onButton(fw::Message& m) {
  // The command id minus 32768 is the button's number: 32771 gives 3.
  if (owner_) owner_->callSelectCallback(static_cast<int>(LOWORD(m.wParam) - kQvBoxFirstId));
  return true;
}

bool QvCMessageBox::onHelpButton(fw::Message&) {
  if (owner_) owner_->askHelp();
  return true;
}

bool QvCMessageBox::onDialogHelp(fw::Message&) {
  if (owner_) owner_->askHelp();
  return true;
}

// The base handling is not called, so Escape does not close the box by itself; it only reports the
// cancel button to the widget. Without a cancel button Escape does nothing.
void QvCMessageBox::onCancel() {
  const int cancel = owner_ ? owner_->cancelButton() : 0;
  if (cancel > 0) owner_->callSelectCallback(cancel);
}

bool QvCMessageBox::preTranslateMessage(MSG& msg) {
  // GetKeyState is negative while a key is down, so this takes F1 alone, without Shift, Ctrl or
  // Alt, and only when the message is for the box or one of its controls. Returning true keeps the
  // key from being processed further.
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_F1 && GetKeyState(VK_SHIFT) >= 0 &&
      GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0 &&
      (msg.hwnd == handle() || IsChild(handle(), msg.hwnd))) {
    if (owner_) owner_->askHelp();
    return true;
  }
  return fw::Dialog::preTranslateMessage(msg);
}
