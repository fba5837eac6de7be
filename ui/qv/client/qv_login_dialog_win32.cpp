// The login dialog.
#include <string>

#include "fw_dialog.h"
#include "qv_login.h"
#include "qv_text.h"

namespace {

// Shows the modal login dialog and stores what the user entered in the start-up settings.
// QvRunLoginDialog fills a new dialog with host and user, runs it, converts the password to the
// local code page and passes everything to qvLoginWriteBack. If that refuses an entry, the loop
// shows the problem and asks again.
constexpr UINT kIdHost = 1004, kIdUser = 1005, kIdPassword = 1006;
constexpr UINT kIdConnect = 1003, kIdConfigure = 1002;
int g_focusAtInit = 0;

std::wstring fromLocal(const char* text) { return fw::widen(text ? text : ""); }
std::string toLocal(const std::wstring& text) { return fw::narrow(text); }

void wipe(std::wstring& s) {
  // The volatile pointer keeps the compiler from dropping writes to memory that is not read again.
  volatile wchar_t* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

class QvCPasswordDialog : public fw::Dialog {
 public:
  QvCPasswordDialog() : fw::Dialog(145) {}
  // Covers the paths that do not wipe the password themselves, such as Cancel.
  ~QvCPasswordDialog() override { wipe(password); }
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap() {
    static constexpr fw::MapEntry entries[] = {
        fw::onCommand<&QvCPasswordDialog::onConnect>(kIdConnect),
        fw::onCommand<&QvCPasswordDialog::onConfigure>(kIdConfigure),
        fw::onCommand<&QvCPasswordDialog::onPasswordFocus>(kIdPassword, EN_SETFOCUS),
    };
    // Messages without an entry here are looked up in the base dialog's map.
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
    // Without the Close item in the system menu, the dialog is left through its buttons or the
    // keyboard.
    if (HMENU menu = GetSystemMenu(handle(), FALSE)) DeleteMenu(menu, SC_CLOSE, MF_BYCOMMAND);
    if (HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(31234)))
      sendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SetWindowPos(handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Windows may refuse the foreground to a thread that does not have it. Sharing the input state
    // with the foreground window's thread gets the dialog to the front, and the two are detached
    // straight afterwards. With no foreground window, or one of this thread, there is nothing to
    // attach.
    HWND foreground = GetForegroundWindow();
    const DWORD self = GetCurrentThreadId();
    const DWORD other = foreground ? GetWindowThreadProcessId(foreground, nullptr) : self;
    if (other != self) AttachThreadInput(self, other, TRUE);
    SetForegroundWindow(handle());
    if (other != self) AttachThreadInput(self, other, FALSE);
    if (!user.empty()) {
      SetFocus(item(kIdPassword));
      g_focusAtInit = static_cast<int>(kIdPassword);
      // False tells Windows that the focus is already set; true would move it to the default
      // control.
      return false;
    }
    g_focusAtInit = 0;
    return true;
  }

  bool onConnect(fw::Message&) {
    // The entries must be copied out of the controls before the dialog ends, because the caller
    // reads them from the members.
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

// The password in the local code page, converted in place into the string
// that the write-back wipes: no other narrow copy is made.
std::string localSecret(const std::wstring& text) {
  std::string out;
  const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  // An empty password ends here, as a conversion of zero characters returns 0.
  if (n <= 0) return out;
  out.resize(static_cast<std::size_t>(n));
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

int QvRunLoginDialog(QvStartupSettings* s) {
  std::wstring host = fromLocal(s->hostName), user = fromLocal(qvLoginUserText(*s).c_str());
  for (;;) {
    QvCPasswordDialog dialog;
    dialog.host = host;
    dialog.user = user;
    const INT_PTR result = dialog.doModal(nullptr);
    // Leaves before anything is written to S, also when the dialog could not be created (-1).
    if (result == IDCANCEL || result == -1) return static_cast<int>(result);
    std::string password = localSecret(dialog.password);
    // The wide copy is cleared as soon as the narrow one exists; qvLoginWriteBack then wipes the
    // narrow one.
    wipe(dialog.password);
    std::string problem;
    if (qvLoginWriteBack(s, toLocal(dialog.host), toLocal(dialog.user), password, &problem))
      return static_cast<int>(result);
    // Too long to keep: said, and asked again with what was typed.
    MessageBoxW(nullptr, fw::widen(problem).c_str(), L"QV", MB_OK | MB_ICONERROR);
    // Host and user are kept for the next round, but the password has to be typed again.
    host = dialog.host;
    user = dialog.user;
  }
}

int qvLoginDialogFocusAtInit() { return g_focusAtInit; }
