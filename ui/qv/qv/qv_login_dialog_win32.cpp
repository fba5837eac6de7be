// The login dialog.
#include <string>

#include "fw_dialog.h"
#include "qv_login.h"
#include "qv_text.h"

namespace {

// Runs a modal login dialog and copies what was entered back into the startup settings.
// QvRunLoginDialog fills the dialog's strings, doDataExchange pairs them with the controls, and
// each of the two button handlers collects the edits and ends the dialog with its own command id.
// The caller gets that id back and can tell which button was chosen. The file-level focus value is
// set while the dialog starts and can be read afterwards.
constexpr UINT kIdHost = 1004, kIdUser = 1005, kIdPassword = 1006;
constexpr UINT kIdConnect = 1003, kIdConfigure = 1002;
int g_focusAtInit = 0;

// A null pointer becomes an empty string, so unset settings can be passed in directly.
std::wstring fromLocal(const char* text) { return fw::widen(text ? text : ""); }
std::string toLocal(const std::wstring& text) { return fw::narrow(text); }

// The volatile pointer keeps the compiler from dropping the zeroing as dead stores. clear() comes
// last because the loop needs size().
void wipe(std::wstring& s) {
  volatile wchar_t* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

class QvCPasswordDialog : public fw::Dialog {
 public:
  QvCPasswordDialog() : fw::Dialog(145) {}
  ~QvCPasswordDialog() override { wipe(password); }
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap() {
    static constexpr fw::MapEntry entries[] = {
        fw::onCommand<&QvCPasswordDialog::onConnect>(kIdConnect),
        fw::onCommand<&QvCPasswordDialog::onConfigure>(kIdConfigure),
        fw::onCommand<&QvCPasswordDialog::onPasswordFocus>(kIdPassword, EN_SETFOCUS),
    };
    static constexpr fw::MessageMap map{&fw::Dialog::staticMap, entries};
    return &map;
  }

  std::wstring host, user, password;

  void doDataExchange(fw::DataExchange& dx) override {
    dx.text(kIdHost, host);
    dx.text(kIdUser, user);
    dx.text(kIdPassword, password);
  }

  bool onInitDialog() override {
    fw::Dialog::onInitDialog();
    // Nothing longer than the encoder's work buffer can be typed, so no
    // password is ever cut.
    SendMessageW(item(kIdPassword), EM_LIMITTEXT, 64, 0);
    if (!host.empty()) setText((fw::widen(qvText(kQvStrLoginFor)) + L" " + host).c_str());
    if (HMENU menu = GetSystemMenu(handle(), FALSE)) DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND);
    if (HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(31234)))
      sendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SetWindowPos(handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Windows limits which threads may take the foreground. Sharing input state with the
    // foreground window's thread during the call helps it succeed; if that is this thread, or
    // there is no such window, the ids are equal and nothing is attached.
    HWND foreground = GetForegroundWindow();
    const DWORD self = GetCurrentThreadId();
    const DWORD other = foreground ? GetWindowThreadProcessId(foreground, nullptr) : self;
    if (other != self) AttachThreadInput(self, other, TRUE);
    SetForegroundWindow(handle());
    if (other != self) AttachThreadInput(self, other, FALSE);
    // With the user name known, the password is next to type; returning false keeps the focus set
    // here.
    if (!user.empty()) {
      SetFocus(item(kIdPassword));
      g_focusAtInit = static_cast<int>(kIdPassword);
      return false;
    }
    g_focusAtInit = 0;
    return true;
  }

  bool onConnect(fw::Message&) {
    updateData(true);
    endDialog(kIdConnect);
    return true;
  }
  bool onConfigure(fw::Message&) {
    updateData(true);
    endDialog(kIdConfigure);
    return true;
  }
  bool onPasswordFocus(fw::Message&) { return true; }
};

}  // namespace

int QvRunLoginDialog(QvStartupSettings* s) {
  QvCPasswordDialog dialog;
  dialog.host = fromLocal(s->hostName);
  dialog.user = fromLocal(qvLoginUserText(*s).c_str());
  const INT_PTR result = dialog.doModal(nullptr);
  // Cancel and a failed dialog (-1) leave the settings untouched.
  if (result != IDCANCEL && result != -1) {
    std::string password = toLocal(dialog.password);
    wipe(dialog.password);
    qvLoginWriteBack(s, toLocal(dialog.host), toLocal(dialog.user), password);
  }
  return static_cast<int>(result);
}

int qvLoginDialogFocusAtInit() { return g_focusAtInit; }
