// The date and time picker (see qv_datetime.h).
#include "qv_datetime.h"

#include "qv_datevalue.h"
#include "ts_datenames.h"

namespace {

// wchar_t has 16 bits on Windows, so copying unit by unit keeps surrogate pairs intact.
std::wstring wide(const std::u16string& s) { return std::wstring(s.begin(), s.end()); }

std::u16string textOf(HWND window) {
  // The reported length can be larger than the text, so the buffer is sized by it plus the
  // terminator and then cut to the count really copied. A failure gives an empty string.
  int n = GetWindowTextLengthW(window);
  std::wstring buffer(static_cast<size_t>(n > 0 ? n : 0) + 1, L'\0');
  int got = GetWindowTextW(window, buffer.data(), n + 1);
  buffer.resize(static_cast<size_t>(got > 0 ? got : 0));
  return std::u16string(buffer.begin(), buffer.end());
}

// Posted after the clicks that close the calendar: closes it by its
// drop-down button when they did not.
UINT closeCheckMessage() {
  // Registration gives 0 on failure, which is why windowProc also tests the message for non-zero
  // before it compares as a match.
  static const UINT message = RegisterWindowMessageW(L"QvDateTimeCloseCheck");
  return message;
}

bool modifierHeld() {
  // GetKeyState sets the sign bit of its result while a key is down, so the three values joined by
  // OR are negative as soon as one of the keys is held.
  return (GetKeyState(VK_SHIFT) | GetKeyState(VK_CONTROL) | GetKeyState(VK_MENU)) < 0;
}

}  // namespace

// ---- the typed-entry edit field ----------------------------------------------------------

LRESULT QvCDateTimeEdit::windowProc(fw::Message& m) {
  TsDestroyHold hold;
  QvCDateTime* p = picker_;
  if (!p || !GetParent(handle())) return fw::Edit::windowProc(m);
  switch (m.msg) {
    case WM_CHAR: {
      // A true result swallows the character. For the key events 5 and 6 the result is ignored and
      // the default handling follows.
      if (p->SendKeyEvent(7, static_cast<UINT>(m.wParam))) return 0;
      LRESULT r = fw::Edit::windowProc(m);
      // Marked after the default handling, so whoever is told finds the new text in place. A
      // character counts as a change even if the text stays the same.
      if (!p->changed && !p->creating) p->MarkChanged();
      return r;
    }
    case WM_KEYDOWN:
      if (!modifierHeld()) {
        switch (m.wParam) {
          case VK_UP:
          case VK_DOWN:
            // The arrow keys hand over from typing to the picker's own fields. MarkChanged has to
            // come before EndTextEdit, which parses the text only when changed is set. VK_RIGHT
            // then goes through the picker's windowProc and moves its field selection.
            p->SetNullShown(false);
            p->MarkChanged();
            p->EndTextEdit(false);
            p->sendMessage(WM_KEYDOWN, VK_RIGHT, 0);
            return fw::Edit::windowProc(m);
          case VK_DELETE:
            // Delete produces no WM_CHAR, so the change is marked at the key itself.
            p->MarkChanged();
            return fw::Edit::windowProc(m);
          case VK_F4:
            p->DropDown();
            return fw::Edit::windowProc(m);
          default:
            break;
        }
      }
      p->SendKeyEvent(5, static_cast<UINT>(m.wParam));
      return fw::Edit::windowProc(m);
    case WM_SYSKEYDOWN:
      // Alt+Down arrives as a system key and opens the calendar, as F4 does.
      if (m.wParam == VK_DOWN)
        p->DropDown();
      else
        p->SendKeyEvent(5, static_cast<UINT>(m.wParam));
      return fw::Edit::windowProc(m);
    case WM_KILLFOCUS: {
      LRESULT r = fw::Edit::windowProc(m);
      HWND to = reinterpret_cast<HWND>(m.wParam);
      // Focus that goes to the picker stays within the field. Otherwise the picker gets the
      // message with the receiving window, and its handler commits the typed text.
      if (to != p->handle()) p->sendMessage(WM_KILLFOCUS, m.wParam, 0);
      return r;
    }
    default:
      return fw::Edit::windowProc(m);
  }
}

bool QvCDateTimeEdit::onChildNotify(fw::Message& m) {
  if (m.msg == WM_COMMAND && HIWORD(m.wParam) == EN_CHANGE && picker_) {
    // Setting the text from code raises EN_CHANGE too. SyncEditText and onCreate set creating
    // meanwhile, so only the user's edits count.
    if (!picker_->changed && !picker_->creating) picker_->MarkChanged();
    m.result = 0;
    return true;
  }
  return fw::Edit::onChildNotify(m);
}

// ---- the picker ----------------------------------------------------------------------

QvCDateTime::QvCDateTime(TsWidgetRec* widget) : QvCCore(widget, false), edit_(this) {}

QvCDateTime::~QvCDateTime() = default;

QvCDateTime* QvCDateTime::Create(TsWidgetRec* widget, HWND parent, DWORD style, const RECT& rect,
                                 UINT id) {
  // The date-time class has to be registered before a window of it can be made; repeating the call
  // does no harm.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_DATE_CLASSES};
  InitCommonControlsEx(&icc);
  auto* window = new QvCDateTime(widget);
  if (!window->createEx(0, DATETIMEPICK_CLASSW, L"", style, rect, parent, id)) {
    delete window;
    return nullptr;
  }
  // From here the object belongs to its window: postNcDestroy deletes it when the window goes.
  return window;
}

bool QvCDateTime::preCreateWindow(CREATESTRUCTW& cs) {
  if (widget) SetWindowName(cs);
  return fw::DatePicker::preCreateWindow(cs);
}

bool QvCDateTime::onCreate(fw::Message& m) {
  m.result = callDefault(m);
  if (m.result == -1) return true;
  RECT r{};
  GetClientRect(handle(), &r);
  // The edit covers the picker except for the drop-down button. With a client area of 100 by 22
  // and a scroll bar width of 17 it reaches from (-1, 2) to (83, 24).
  RECT e{r.left - 1, r.top + 2, r.right - GetSystemMetrics(SM_CXVSCROLL), r.bottom + 2};
  creating = true;
  // Made without WS_VISIBLE, so it stays hidden until BeginTextEdit. If it cannot be made, its
  // handle stays null and typed entry never starts.
  bool made = edit_.createEx(0, WC_EDITW, L"", WS_CHILD | ES_AUTOHSCROLL, e, handle(), 0);
  if (made) edit_.sendMessage(WM_SETFONT, sendMessage(WM_GETFONT), 0);
  creating = false;
  // A picture set before the window existed was only stored; it reaches the control now.
  ApplyFormat();
  return true;
}

LRESULT QvCDateTime::windowProc(fw::Message& m) {
  TsDestroyHold hold;
  switch (m.msg) {
    case WM_CREATE:
      onCreate(m);
      return m.result;
    case WM_SETFOCUS: {
      LRESULT r = fw::DatePicker::windowProc(m);
      if (widget) widget->focusChanged(8);
      // BeginTextEdit moves the focus on to the edit field, which sends this window a WM_KILLFOCUS
      // at once; the test there recognises the move as staying inside the field.
      if (!droppedDown && !typedEntry) BeginTextEdit();
      return r;
    }
    case WM_KILLFOCUS:
      // The second test covers a missing edit window: focus lost to no window gives a null wParam,
      // which would equal the null handle and hide the loss.
      if (reinterpret_cast<HWND>(m.wParam) != edit_.handle() || !edit_.handle()) {
        // The text is parsed before the widget hears of the lost focus, so it finds the final
        // value or the invalid mark.
        EndTextEdit(true);
        if (widget) widget->focusChanged(9);
      }
      return fw::DatePicker::windowProc(m);
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(m.lParam);
      // The spin buttons act on the picker's value, so typed text is put there before the default
      // handling makes the step.
      if (hdr && hdr->code == UDN_DELTAPOS && typedEntry) {
        SetNullShown(false);
        EndTextEdit(false);
        sendMessage(WM_KEYDOWN, VK_RIGHT, 0);
      }
      return fw::DatePicker::windowProc(m);
    }
    case WM_CHAR:
      if (SendKeyEvent(7, static_cast<UINT>(m.wParam))) return 0;
      return fw::DatePicker::windowProc(m);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      SendKeyEvent(5, static_cast<UINT>(m.wParam));
      return fw::DatePicker::windowProc(m);
    case WM_KEYUP:
    case WM_SYSKEYUP:
      SendKeyEvent(6, static_cast<UINT>(m.wParam));
      return fw::DatePicker::windowProc(m);
    default:
      if (m.msg == closeCheckMessage() && m.msg != 0) {
        HWND cal = monthCalendar();
        // The click on the button toggles the calendar. Without the visibility test a calendar
        // that has already closed would open again.
        if (droppedDown && closingByProgram && cal && IsWindowVisible(cal)) DropDown();
        return 0;
      }
      return fw::DatePicker::windowProc(m);
  }
}

bool QvCDateTime::onChildNotify(fw::Message& m) {
  if (m.msg != WM_NOTIFY) return fw::DatePicker::onChildNotify(m);
  const auto* hdr = reinterpret_cast<const NMHDR*>(m.lParam);
  switch (hdr->code) {
    case DTN_DROPDOWN:
      onDropDown();
      m.result = 0;
      return true;
    case DTN_CLOSEUP:
      onCloseUp();
      m.result = 0;
      return true;
    case DTN_DATETIMECHANGE:
      // This reports the change without setting changed, which stands for typed text still to be
      // parsed.
      tellChanged();
      m.result = 0;
      return true;
    default:
      return fw::DatePicker::onChildNotify(m);
  }
}

void QvCDateTime::onDropDown() {
  HWND cal = monthCalendar();
  if (cal) {
    SYSTEMTIME st{};
    // A null today, or one that does not convert, falls back to the local clock.
    if (!today.toSystemTime(&st)) GetLocalTime(&st);
    SendMessageW(cal, MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(&st));
    // The week numbers: the picker's own message needs the version-6
    // controls, the calendar's style works with every version.
    SetWindowLongW(cal, GWL_STYLE, GetWindowLongW(cal, GWL_STYLE) | MCS_WEEKNUMBERS);
    RECT r{};
    // The week numbers need an extra column, so the calendar is resized to the size it now asks
    // for.
    if (SendMessageW(cal, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&r)))
      SetWindowPos(cal, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PostMessageW(cal, WM_LBUTTONUP, 0, 0);
  }
  // Set before typed entry ends, so that a WM_SETFOCUS arriving meanwhile does not start typing
  // again.
  droppedDown = true;
  EndTextEdit(false);
}

void QvCDateTime::onCloseUp() {
  // A close asked for by CloseMonthCal is no choice of the user: nothing is reported and typing
  // does not resume.
  if (closingByProgram) {
    closingByProgram = false;
    droppedDown = false;
    return;
  }
  // A calendar closed in another way counts as a change even if the same day is still selected,
  // and it ends the empty state.
  SetNullShown(false);
  tellChanged();
  droppedDown = false;
  BeginTextEdit();
}

void QvCDateTime::tellChanged() {
  if (valueChanged) valueChanged();
}

void QvCDateTime::SetFormat(const std::u16string& picture) {
  displayFormat = picture;
  editFormat = dateEditFormat(picture);
  ApplyFormat();
}

void QvCDateTime::ApplyFormat() {
  if (!handle()) return;
  const std::u16string& f = typedEntry ? editFormat : displayFormat;
  std::wstring w = wide(f);
  // A single blank makes the control look empty although it may hold a date. An empty picture
  // passes null, which brings back the format of the control's style.
  const wchar_t* text = nullShown ? L" " : f.empty() ? nullptr : w.c_str();
  sendMessage(DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(text));
}

void QvCDateTime::SetNullShown(bool on) {
  if (on == nullShown) return;
  nullShown = on;
  ApplyFormat();
}

// The order matters. typedEntry comes first, so that ApplyFormat selects the typing picture and
// SyncEditText does not return early. The text is copied only after that picture is in force, and
// the focus moves last, to a visible and filled field.
void QvCDateTime::BeginTextEdit() {
  if (typedEntry || !edit_.handle()) return;
  relative = false;
  typedEntry = true;
  ApplyFormat();
  edit_.sendMessage(WM_SETFONT, sendMessage(WM_GETFONT), 0);
  ShowWindow(edit_.handle(), SW_SHOW);
  SyncEditText();
  edit_.setSel(0, -1);
  SetFocus(edit_.handle());
}

void QvCDateTime::SyncEditText() {
  if (!typedEntry) return;
  creating = true;
  // The picker's window text is already formatted with the current picture, so no formatting is
  // done here.
  std::u16string text = nullShown ? std::u16string() : textOf(handle());
  SetWindowTextW(edit_.handle(), wide(text).c_str());
  if (!nullShown) edit_.setSel(0, -1);
  creating = false;
}

void QvCDateTime::EndTextEdit(bool commit) {
  if (!typedEntry) return;
  // Unchanged text is not parsed, so merely passing through the field cannot alter the value.
  if (changed) {
    std::u16string text = textOf(edit_.handle());
    invalid = false;
    fw::DateTime shown = QvDateTimeCtrlGetTime(handle());
    SYSTEMTIME st{};
    TsDateTime current;
    // Without a convertible date in the picker the parser gets a null current. The context points
    // at locals and members, so it is good only for the call below.
    bool has = shown.toSystemTime(&st);
    if (has) current = TsDateTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
    TsDateEntryContext c;
    c.kind = kind;
    c.serverDate = serverDate;
    c.allowRelative = commit;
    c.current = has ? &current : nullptr;
    c.order = dateOrder.c_str();
    c.names = &tsDateNames();
    c.now = tsDateNow();
    c.systemParser = QvSystemDateParse;
    TsDateEntryResult r = tsEndDateEntry(text, c);
    switch (r.kind) {
      case TsDateEntryResult::kNoDate:
        SetNullShown(true);
        QvDateTimeCtrlSetTime(handle(), fw::DateTime(0, fw::DateTime::null));
        break;
      case TsDateEntryResult::kRelative:
        // The picker's own date stays as it was; the relative flag tells state() callers to use
        // the text.
        relativeText = r.text;
        relative = true;
        SetNullShown(false);
        break;
      case TsDateEntryResult::kValue: {
        fw::DateTime v(r.time.year, r.time.month, r.time.day, r.time.hour, r.time.minute,
                       r.time.second);
        // A parsed date can still be refused by the date type or by the control. The field is then
        // marked invalid and the picker keeps its earlier date.
        if (v.status() == fw::DateTime::valid && QvDateTimeCtrlSetTime(handle(), v)) {
          SetNullShown(false);
        } else {
          invalid = true;
        }
        break;
      }
      case TsDateEntryResult::kInvalid:
        invalid = true;
        break;
    }
    changed = false;
  }
  // typedEntry stays true until the edit is hidden: if hiding gives the picker the focus, its
  // WM_SETFOCUS handler must not start typing again. ApplyFormat comes last to switch back to the
  // display picture.
  ShowWindow(edit_.handle(), SW_HIDE);
  typedEntry = false;
  ApplyFormat();
}

void QvCDateTime::CloseMonthCal() {
  HWND cal = monthCalendar();
  if (!droppedDown || !cal) return;
  // Set before the clicks are posted, because onCloseUp reads it to tell this close from the
  // user's.
  closingByProgram = true;
  PostMessageW(cal, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  PostMessageW(cal, WM_LBUTTONUP, 0, 0);
  // A calendar that takes the click in its corner for no choice (this
  // system's does) is closed by its drop-down button once the click has
  // been handled.
  PostMessageW(handle(), closeCheckMessage(), 0, 0);
}

void QvCDateTime::DropDown() {
  RECT r{};
  GetClientRect(handle(), &r);
  // The point lies on the drop-down button: (95, 11) in a client area of 100 by 22. It is posted,
  // so the calendar opens or closes only after the current message is done.
  PostMessageW(handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right - 5, r.bottom / 2));
}

void QvCDateTime::MarkChanged() {
  // Only the first edit of a typing session is reported; EndTextEdit clears the flag for the next
  // one.
  if (changed || creating) return;
  changed = true;
  tellChanged();
}
