// Dialogs: making them with their object attached, the init step, data
// exchange and ending.
#include "fw_dialog.h"

#include "fw_internal.h"

namespace fw {

namespace {
// The dialog manager's own procedure: the object's subclass in front of it
// handles what it wants; everything else gets the dialog defaults.
INT_PTR CALLBACK dialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
}  // namespace

HWND detail::createDialogWindow(Window* w, UINT id, const DLGTEMPLATE* tmpl, HWND parent) {
  // The scope opens before the create call because the system sends WM_INITDIALOG before that call
  // returns, and onInitDialogMsg needs the object attached by then.
  CreateScope scope(w);
  if (!scope.installed()) {
    scope.finish(nullptr);
    return nullptr;
  }
  HWND h = tmpl ? CreateDialogIndirectParamW(resourceHandle(), tmpl, parent, dialogProc, 0)
                : CreateDialogParamW(resourceHandle(), MAKEINTRESOURCEW(id), parent, dialogProc, 0);
  return scope.finish(h) ? h : nullptr;
}

void DataExchange::text(UINT id, String& value) {
  HWND control = dialog_.item(id);
  if (!control) {
    // The first control that is missing keeps its id in failedId_; later failures in the same pass
    // do not replace it.
    if (!failed_) failedId_ = id;
    failed_ = true;
    return;
  }
  if (!saving_) {
    SetWindowTextW(control, value.c_str());
    return;
  }
  int n = GetWindowTextLengthW(control);
  // One character more than the text leaves room for the terminator GetWindowTextW writes: "abc"
  // gives n = 3, a buffer of 4, a count of 3 copied and a final size of 3. The second count
  // decides the size, as the first may be larger than the real text.
  String s(static_cast<std::size_t>(n > 0 ? n : 0) + 1, L'\0');
  n = GetWindowTextW(control, s.data(), static_cast<int>(s.size()));
  s.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  value = std::move(s);
}

const MessageMap* Dialog::staticMap() {
  static constexpr MapEntry entries[] = {
      onMessage<&Dialog::onInitDialogMsg>(WM_INITDIALOG),
      onCommand<&Dialog::onOkCommand>(IDOK),
      onCommand<&Dialog::onCancelCommand>(IDCANCEL),
      onCommand<&Dialog::onHelpCommand>(IDHELP),
  };
  static constexpr MessageMap map{&Window::staticMap, entries};
  return &map;
}

INT_PTR Dialog::doModal(HWND parent) {
  if (handle()) return -1;
  // Set before the dialog exists: the init step and the commands run inside the DialogBox call
  // below, and endDialog picks its way of ending by this flag.
  modal_ = true;
  result_ = -1;
  INT_PTR r;
  {
    detail::CreateScope scope(this);
    if (!scope.installed()) {
      scope.finish(nullptr);
      modal_ = false;
      return -1;
    }
    r = template_ ? DialogBoxIndirectParamW(resourceHandle(), template_, parent, dialogProc, 0)
                  : DialogBoxParamW(resourceHandle(), MAKEINTRESOURCEW(templateId_), parent,
                                    dialogProc, 0);
    // The window is gone by now; a dialog that never came up leaves nothing.
    if (handle()) unsubclassWindow();
  }
  modal_ = false;
  result_ = r;
  return r;
}

bool Dialog::createModeless(HWND parent) {
  if (handle()) return false;
  modal_ = false;
  result_ = -1;
  return detail::createDialogWindow(this, templateId_, template_, parent) != nullptr;
}

// The result is stored before anything is torn down, since destroying a modeless window may delete
// the object. DestroyWindow therefore comes last and no member is read after it. For a modal
// dialog EndDialog only asks the modal loop to stop, and doModal returns later with the value.
void Dialog::endDialog(INT_PTR result) {
  result_ = result;
  if (!handle()) return;
  if (modal_) {
    EndDialog(handle(), result);
  } else {
    DestroyWindow(handle());
  }
}

bool Dialog::updateData(bool saving) {
  DataExchange dx(*this, saving);
  return detail::guarded("doDataExchange", false, [&] {
    doDataExchange(dx);
    return !dx.failed();
  });
}

void Dialog::doDataExchange(DataExchange&) {}

// The outcome of the transfer is not looked at, so a missing control does not keep the dialog from
// opening.
bool Dialog::onInitDialog() {
  updateData(false);
  return true;
}

void Dialog::onOk() {
  if (!updateData(true)) return;  // the dialog stays open
  endDialog(IDOK);
}

void Dialog::onCancel() { endDialog(IDCANCEL); }

bool Dialog::preTranslateMessage(MSG& msg) {
  // The system's modal loop already handles the dialog keys of a modal dialog, so only a modeless
  // one takes them here, and only messages in the keyboard range are offered.
  if (modal_ || !handle()) return false;
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  return IsDialogMessageW(handle(), &msg) != 0;
}

bool Dialog::onInitDialogMsg(Message& m) {
  // From here on the dialog exists for good: its end may delete the object.
  detail::CreateScope::created(this);
  m.result = onInitDialog() ? TRUE : FALSE;
  return true;
}

bool Dialog::onOkCommand(Message& m) {
  onOk();
  m.result = 0;
  return true;
}

bool Dialog::onCancelCommand(Message& m) {
  onCancel();
  m.result = 0;
  return true;
}

bool Dialog::onHelpCommand(Message& m) {
  Message help{handle(), WM_COMMAND, kIdHelp, 0};
  // The Help command is routed only on the application's own thread; elsewhere the button does
  // nothing, yet the message still counts as handled.
  if (Application* app = currentApp(); app && UiThread::current() == app) {
    app->routeCommand(kIdHelp, 0, help);
  }
  m.result = 0;
  return true;
}

}  // namespace fw
