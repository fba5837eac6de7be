// The property pages' windows: the dialog controls and the object's
// interface under the portable presenters.
#include "qvc_pages_win32.h"

#include <commctrl.h>
#include <commdlg.h>
#include <olectl.h>

#include <memory>

#include "QvCLib.h"
#include "ck_proppage.h"
#include "qvc_pages.h"
#include "qvc_platform.h"

namespace ids = qvc_page_ids;

namespace {

// The cast relies on Windows wide characters being 16 bits, the size of char16_t. The length is
// explicit, so the source needs no terminator and embedded nulls are kept.
std::u16string from_w(const wchar_t* p, size_t n) {
  return std::u16string(reinterpret_cast<const char16_t*>(p), n);
}

// The dialog's controls.
class DialogControls : public QvcPageControls {
 public:
  // Holds the page and a function to call, so that the presenter can report a change without
  // knowing the COM page behind it.
  explicit DialogControls(HWND dialog, ck::PropertyPage* page, void (*dirty)(ck::PropertyPage*))
      : dialog_(dialog), page_(page), dirty_(dirty) {}
  std::u16string text(int id) override {
    HWND w = GetDlgItem(dialog_, id);
    // A missing control and an empty one give the same empty string.
    int n = w ? GetWindowTextLengthW(w) : 0;
    if (n <= 0) return std::u16string();
    // Room for the terminator that GetWindowTextW writes: five characters need a buffer of six,
    // and the call then returns 5. The count it returns is used for the copy, because the length
    // asked for beforehand may be larger than the real one.
    std::wstring buffer(static_cast<size_t>(n) + 1, L'\0');
    int got = GetWindowTextW(w, &buffer[0], n + 1);
    std::u16string out = from_w(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
    // The password edit is read through here too, so the scratch buffer is wiped before its memory
    // is freed.
    SecureZeroMemory(&buffer[0], buffer.size() * sizeof(wchar_t));
    return out;
  }
  void set_text(int id, const std::u16string& t) override {
    SetDlgItemTextW(dialog_, id, reinterpret_cast<const wchar_t*>(t.c_str()));
  }
  // The limit holds for what the user enters. An edit control does not cut text that set_text puts
  // in, even when that is longer.
  void set_limit(int id, int n) override { SendDlgItemMessageW(dialog_, id, EM_LIMITTEXT, n, 0); }
  void enable(int id, bool on) override { EnableWindow(GetDlgItem(dialog_, id), on); }
  void set_read_only(int id, bool on) override {
    SendDlgItemMessageW(dialog_, id, EM_SETREADONLY, on, 0);
  }
  // A third, indeterminate state would count as not checked.
  bool checked(int id) override { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
  void set_checked(int id, bool on) override {
    CheckDlgButton(dialog_, id, on ? BST_CHECKED : BST_UNCHECKED);
  }
  // Items are appended in order and the list is not emptied first. The string pointers need to
  // live only for the duration of each send.
  void fill_list(int id, const std::vector<std::u16string>& items) override {
    bool combo = is_combo(id);
    for (const auto& i : items)
      SendDlgItemMessageW(dialog_, id, combo ? CB_ADDSTRING : LB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(i.c_str()));
  }
  int selected(int id) override {
    LRESULT r = SendDlgItemMessageW(dialog_, id, is_combo(id) ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
    // CB_ERR and LB_ERR, which mean no selection, are negative and become the -1 that the
    // presenters expect.
    return r < 0 ? -1 : static_cast<int>(r);
  }
  void select(int id, int index) override {
    SendDlgItemMessageW(dialog_, id, is_combo(id) ? CB_SETCURSEL : LB_SETCURSEL, index, 0);
  }
  void set_spin(int id, int low, int high, int position) override {
    // The range goes first because the control forces a position into the range it has at that
    // moment. In the other order the position would be clamped to the old range.
    SendDlgItemMessageW(dialog_, id, UDM_SETRANGE32, low, high);
    SendDlgItemMessageW(dialog_, id, UDM_SETPOS32, 0, position);
  }
  void mark_dirty() override { dirty_(page_); }

 private:
  // Combo boxes and list boxes take different message numbers for the same action, so the class of
  // the control is asked each time. The protocol control is a combo box and the locale control a
  // list box; whatever is not a combo box gets the list box messages.
  bool is_combo(int id) {
    wchar_t cls[32] = {};
    GetClassNameW(GetDlgItem(dialog_, id), cls, 32);
    return lstrcmpiW(cls, L"ComboBox") == 0;
  }
  HWND dialog_;
  ck::PropertyPage* page_;
  void (*dirty_)(ck::PropertyPage*);
};

// The object's properties through IQvConfiguration.
class InterfaceObject : public QvcPageObject {
 public:
  // The pointer is borrowed without AddRef: ConfigPage owns the reference and must destroy this
  // object before releasing it. A null pointer is allowed; then every get answers false and every
  // put does nothing.
  explicit InterfaceObject(IQvConfiguration* c) : c_(c) {}

  // Answers false and leaves out untouched for an unknown name, a null interface or a failing
  // getter. A null BSTR from a getter that succeeds is an empty string, which counts as read.
  bool get_text(const char16_t* name, std::u16string* out) override {
    auto getter = text_getter(name);
    BSTR b = nullptr;
    if (!c_ || !getter || FAILED((c_->*getter)(&b))) return false;
    *out = b ? from_w(b, SysStringLen(b)) : std::u16string();
    SysFreeString(b);
    return true;
  }
  bool get_number(const char16_t* name, long* out) override {
    if (!c_) return false;
    std::u16string n = name;
    // The port has its own branch because its getter fills an unsigned short, while the two
    // policies fill a LONG. A name outside these three ends as E_INVALIDARG and so as false.
    if (n == u"Portnumber") {
      unsigned short port = 0;
      if (FAILED(c_->get_Portnumber(&port))) return false;
      *out = port;
      return true;
    }
    LONG v = 0;
    HRESULT hr = n == u"EditConfig"       ? c_->get_EditConfig(&v)
                 : n == u"PasswordPolicy" ? c_->get_PasswordPolicy(&v)
                                          : E_INVALIDARG;
    if (FAILED(hr)) return false;
    *out = v;
    return true;
  }
  bool get_font(const char16_t* name, QvcFont* out) override {
    std::u16string n = name;
    IFontDisp* disp = nullptr;
    HRESULT hr = !c_                  ? E_FAIL
                 : n == u"Font80"     ? c_->get_Font80(&disp)
                 : n == u"Font132"    ? c_->get_Font132(&disp)
                 : n == u"FontData"   ? c_->get_FontData(&disp)
                                      : E_INVALIDARG;
    if (FAILED(hr) || !disp) return false;
    IFont* font = nullptr;
    // The typed getters are on IFont, while the property hands out the dispatch interface of the
    // same font. The query adds its own reference, so disp can be released at once, whether it
    // succeeded or not.
    hr = disp->QueryInterface(IID_IFont, reinterpret_cast<void**>(&font));
    disp->Release();
    if (FAILED(hr) || !font) return false;
    // The results of the four getters are not checked, so these starting values stand for whatever
    // a getter fails to fill: no name, size 0, weight 400, upright.
    BSTR face = nullptr;
    CY size = {};
    SHORT weight = 400;
    BOOL italic = FALSE;
    font->get_Name(&face);
    font->get_Size(&size);
    font->get_Weight(&weight);
    font->get_Italic(&italic);
    font->Release();
    out->name = face ? from_w(face, SysStringLen(face)) : std::u16string();
    SysFreeString(face);
    // The size is carried as the raw integer of a CY, which counts ten-thousandths: 12 points is
    // 120000. put_font writes the same unit back.
    out->size = size.int64;
    out->weight = weight;
    out->italic = italic != FALSE;
    return true;
  }
  // The stored text goes through two steps, to the thread's code page and then through the
  // decoder. An empty password, a character the code page lacks or a decoding failure gives false,
  // and out is written only on success.
  bool get_plain_password(std::u16string* out) override {
    std::u16string encoded;
    if (!get_text(u"Password", &encoded) || encoded.empty()) return false;
    QvcWin32Host host;
    std::string local, plain;
    bool ok = host.to_local(encoded, &local) &&
              qvc_decode_password(local, qvc_page_limits::kPassword, &plain);
    if (ok) *out = host.from_local(plain);
    // Runs on success and on failure, since a failed decode may have left part of the password in
    // the buffer.
    qvc_wipe(&plain);
    return ok;
  }
  // A property without a putter, such as ClassName, is passed over silently, like an unknown name.
  void put_text(const char16_t* name, const std::u16string& value) override {
    auto putter = text_putter(name);
    if (!c_ || !putter) return;
    // Allocated by length, so the object receives the whole value. The caller of a put owns the
    // string, which is why it is freed here after the call.
    BSTR b = SysAllocStringLen(reinterpret_cast<const wchar_t*>(value.data()),
                               static_cast<UINT>(value.size()));
    if (!b) return;
    (c_->*putter)(b);
    // One of the values put this way is the password. The length is in bytes, so five characters
    // wipe ten.
    SecureZeroMemory(b, SysStringByteLen(b));
    SysFreeString(b);
  }
  // Only the port can be put; the policies are read-only here. Without the range test the cast
  // would wrap, and 70000 would be stored as 4464.
  void put_number(const char16_t* name, long value) override {
    // The port edit takes five digits; a number beyond a port is not put.
    if (c_ && std::u16string(name) == u"Portnumber" && value >= 0 && value <= 0xFFFF)
      c_->put_Portnumber(static_cast<unsigned short>(value));
  }
  void put_font(const char16_t* name, const QvcFont& f) override {
    if (!c_) return;
    FONTDESC fd = {};
    fd.cbSizeofstruct = sizeof fd;
    // FONTDESC wants a writable wide string, so the name is copied. The copy must live until
    // OleCreateFontIndirect returns; for an empty name the pointer leads to the terminator.
    std::wstring face(f.name.begin(), f.name.end());
    fd.lpstrName = &face[0];
    fd.cySize.int64 = f.size;
    fd.sWeight = static_cast<SHORT>(f.weight);
    fd.sCharset = static_cast<SHORT>(f.charset);
    fd.fItalic = f.italic;
    IFontDisp* disp = nullptr;
    if (FAILED(OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void**>(&disp))) || !disp)
      return;
    std::u16string n = name;
    if (n == u"Font80")
      c_->put_Font80(disp);
    else if (n == u"Font132")
      c_->put_Font132(disp);
    else if (n == u"FontData")
      c_->put_FontData(disp);
    // Gives up the reference from the creation, also when the name matched no property and the
    // font went nowhere.
    disp->Release();
  }

 private:
  using Getter = HRESULT (STDMETHODCALLTYPE IQvConfiguration::*)(BSTR*);
  using Putter = HRESULT (STDMETHODCALLTYPE IQvConfiguration::*)(BSTR);
  // One text property with its accessors as member pointers; a null put marks it as read-only.
  struct Entry {
    const char16_t* name;
    Getter get;
    Putter put;
  };
  // The match is exact and case-sensitive. A new text property needs only a row here, while
  // numbers and fonts are handled by name in their own methods.
  static const Entry* entry(const char16_t* name) {
    static const Entry table[] = {
        {u"Hostname", &IQvConfiguration::get_Hostname, &IQvConfiguration::put_Hostname},
        {u"ServerQOR", &IQvConfiguration::get_ServerQOR, &IQvConfiguration::put_ServerQOR},
        {u"Username", &IQvConfiguration::get_Username, &IQvConfiguration::put_Username},
        {u"Password", &IQvConfiguration::get_Password, &IQvConfiguration::put_Password},
        {u"Protocol", &IQvConfiguration::get_Protocol, &IQvConfiguration::put_Protocol},
        {u"Qorshell", &IQvConfiguration::get_Qorshell, &IQvConfiguration::put_Qorshell},
        {u"Command", &IQvConfiguration::get_Command, &IQvConfiguration::put_Command},
        {u"Locale", &IQvConfiguration::get_Locale, &IQvConfiguration::put_Locale},
        {u"ClassName", &IQvConfiguration::get_ClassName, nullptr},
        {u"LoginDialog", &IQvConfiguration::get_LoginDialog, &IQvConfiguration::put_LoginDialog},
        {u"Domain", &IQvConfiguration::get_Domain, &IQvConfiguration::put_Domain},
        {u"RTLReading", &IQvConfiguration::get_RTLReading, &IQvConfiguration::put_RTLReading},
    };
    for (const Entry& e : table)
      if (std::u16string(e.name) == name) return &e;
    return nullptr;
  }
  static Getter text_getter(const char16_t* name) {
    const Entry* e = entry(name);
    return e ? e->get : nullptr;
  }
  static Putter text_putter(const char16_t* name) {
    const Entry* e = entry(name);
    return e ? e->put : nullptr;
  }
  IQvConfiguration* c_;
};

// What every page of the object shares: the object's interface, the
// controls and the presenter made when the dialog starts.
class ConfigPage : public ck::PropertyPage {
 public:
  using ck::PropertyPage::PropertyPage;
  // Covers a page that is released without another dialog start, since on_destroy frees only the
  // presenter.
  ~ConfigPage() override { drop(); }

 protected:
  // Called when the window, the controls and the object exist. The type returned must match the
  // cast in the same page's react, which is not checked at run time.
  virtual std::unique_ptr<QvcPagePresenter> make_presenter(QvcPageControls* ui,
                                                           QvcPageObject* obj) = 0;
  virtual void react(WORD id, WORD code) = 0;
  void on_init_dialog() override {
    // The same page object can have its dialog started again. What belongs to the earlier window
    // goes first, together with the reference to the earlier object.
    drop();
    IUnknown* first = first_object();
    // If there is no object or it lacks the interface, config_ stays null and the dialog still
    // opens, over an InterfaceObject that reads and writes nothing.
    if (first) first->QueryInterface(IID_IQvConfiguration, reinterpret_cast<void**>(&config_));
    object_ = std::make_unique<InterfaceObject>(config_);
    controls_ = std::make_unique<DialogControls>(window(), this, &ConfigPage::tell_dirty);
    // Stored before initialise runs, because filling the controls already sends notifications to
    // on_command, which must be able to ask this presenter whether it is ready.
    presenter_ = make_presenter(controls_.get(), object_.get());
    presenter_->initialise();
  }
  void on_command(WORD id, WORD code) override {
    // Setting an edit's text sends EN_CHANGE just as typing does. Dropping commands until the
    // presenter is initialised keeps the page's own filling from counting as a user's change.
    if (presenter_ && presenter_->initialised()) react(id, code);
  }
  void on_apply() override {
    if (presenter_) presenter_->apply();
  }
  // Notifications that arrive after this find no presenter and are ignored. The controls, the
  // object and the interface stay until drop.
  void on_destroy() override { presenter_.reset(); }
  QvcPagePresenter* presenter() { return presenter_.get(); }

 private:
  // The cast holds because the only page handed to DialogControls is the ConfigPage that creates
  // it.
  static void tell_dirty(ck::PropertyPage* page) { static_cast<ConfigPage*>(page)->set_dirty(true); }
  // The order matters: the presenter points to the controls and the object, and the object borrows
  // config_, so each goes before what it uses. Calling it twice is harmless because everything is
  // null afterwards.
  void drop() {
    presenter_.reset();
    controls_.reset();
    object_.reset();
    if (config_) config_->Release();
    config_ = nullptr;
  }
  IQvConfiguration* config_ = nullptr;
  std::unique_ptr<InterfaceObject> object_;
  std::unique_ptr<DialogControls> controls_;
  std::unique_ptr<QvcPagePresenter> presenter_;
};

// The frame's Apply button goes: the pages apply on OK, and Cancel takes
// Apply's place at the right.
void hide_apply_button(HWND page) {
  HWND frame = ck::frame_of(page);
  HWND apply = frame ? GetDlgItem(frame, 12321) : nullptr;
  HWND ok = frame ? GetDlgItem(frame, IDOK) : nullptr;
  HWND cancel = frame ? GetDlgItem(frame, IDCANCEL) : nullptr;
  if (!apply || !ok || !cancel) return;
  RECT ra, rc;
  GetWindowRect(apply, &ra);
  GetWindowRect(cancel, &rc);
  // With Apply ending at 400 and Cancel at 320 the shift is 80, so both buttons keep their
  // distance. If this runs again, Cancel already ends where the hidden Apply does, and the shift
  // is 0.
  int shift = ra.right - rc.right;
  ShowWindow(apply, SW_HIDE);
  for (HWND b : {ok, cancel}) {
    RECT r;
    GetWindowRect(b, &r);
    // SetWindowPos takes a child's position in its parent's client coordinates, while
    // GetWindowRect gives screen ones. The rectangle is converted as two points.
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(b, nullptr, r.left + shift, r.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
}

class AppServerPage : public ConfigPage {
 public:
  explicit AppServerPage(IUnknown* outer) : ConfigPage(outer, 230, 102, 104) {
    // The spin control's class must be registered before the dialog is created, or the dialog
    // cannot create that control.
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&icc);
  }

 protected:
  std::unique_ptr<QvcPagePresenter> make_presenter(QvcPageControls* ui, QvcPageObject* obj) override {
    return std::make_unique<QvcAppServerPresenter>(ui, obj);
  }
  void on_init_dialog() override {
    ConfigPage::on_init_dialog();
    hide_apply_button(window());
  }
  void react(WORD id, WORD code) override {
    auto* p = static_cast<QvcAppServerPresenter*>(presenter());
    // The id and the code are tested together, since codes repeat between control classes. Ids are
    // distinct only within a dialog: 220 is the password check box here and an edit on the font
    // page.
    if (id == ids::kProtocol && code == CBN_SELCHANGE)
      p->protocol_chosen();
    else if (id == ids::kPort && code == EN_CHANGE)
      p->port_changed();
    else if (id == ids::kStorePassword && code == BN_CLICKED)
      p->store_password_clicked();
    else if ((id == ids::kHostname || id == ids::kServerQor || id == ids::kUser ||
              id == ids::kPassword) &&
             code == EN_CHANGE)
      p->text_changed();
  }
};

class QorshellPage : public ConfigPage {
 public:
  explicit QorshellPage(IUnknown* outer) : ConfigPage(outer, 126, 122, 124) {}

 protected:
  std::unique_ptr<QvcPagePresenter> make_presenter(QvcPageControls* ui, QvcPageObject* obj) override {
    return std::make_unique<QvcQorshellPresenter>(ui, obj);
  }
  void react(WORD id, WORD code) override {
    if ((id == ids::kQorshell || id == ids::kCommand) && code == EN_CHANGE)
      static_cast<QvcQorshellPresenter*>(presenter())->text_changed();
  }
};

class LocalePage : public ConfigPage {
 public:
  explicit LocalePage(IUnknown* outer) : ConfigPage(outer, 111, 107, 109) {}

 protected:
  std::unique_ptr<QvcPagePresenter> make_presenter(QvcPageControls* ui, QvcPageObject* obj) override {
    return std::make_unique<QvcLocalePresenter>(ui, obj);
  }
  void react(WORD id, WORD code) override {
    auto* p = static_cast<QvcLocalePresenter*>(presenter());
    if (id == ids::kLocale && code == LBN_SELCHANGE)
      p->locale_chosen();
    else if (id == ids::kRightToLeft && code == BN_CLICKED)
      p->right_to_left_clicked();
  }
};

class FontPage : public ConfigPage {
 public:
  explicit FontPage(IUnknown* outer) : ConfigPage(outer, 116, 112, 114) {}

 protected:
  std::unique_ptr<QvcPagePresenter> make_presenter(QvcPageControls* ui, QvcPageObject* obj) override {
    HDC dc = GetDC(window());
    int ppi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window(), dc);
    // The fonts are set here because make_presenter runs before initialise writes the labels into
    // these edits.
    if (GetACP() == 932)
      for (int id : {ids::kFont80, ids::kFont132, ids::kFontData})
        SendDlgItemMessageW(window(), id, WM_SETFONT,
                            reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FONT)), FALSE);
    return std::make_unique<QvcFontPresenter>(ui, obj, ppi > 0 ? ppi : 96);
  }
  void react(WORD id, WORD code) override {
    // The edits on this page send commands as well; only a button click may open the font dialog.
    if (code != BN_CLICKED) return;
    QvcFontSlot slot;
    if (id == ids::kFont80Button)
      slot = QvcFontSlot::k80;
    else if (id == ids::kFont132Button)
      slot = QvcFontSlot::k132;
    else if (id == ids::kFontDataButton)
      slot = QvcFontSlot::kData;
    else
      return;
    auto* p = static_cast<QvcFontPresenter*>(presenter());
    const QvcLogicalFont& from = p->font(slot);
    LOGFONTW lf = {};
    lf.lfHeight = from.height;
    lf.lfWeight = from.weight;
    lf.lfItalic = from.italic;
    lf.lfCharSet = DEFAULT_CHARSET;
    // At most LF_FACESIZE - 1 characters are copied, which is 31. The structure starts zeroed, so
    // the name stays terminated.
    size_t n = from.face.size() < LF_FACESIZE - 1 ? from.face.size() : LF_FACESIZE - 1;
    for (size_t i = 0; i < n; ++i) lf.lfFaceName[i] = from.face[i];
    CHOOSEFONTW cf = {};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = window();
    cf.lpLogFont = &lf;
    // The dialog starts from the font in lf. The 80 and 132 slots offer only fixed-pitch faces;
    // the data slot offers the others too.
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT |
               (slot == QvcFontSlot::kData ? 0 : CF_FIXEDPITCHONLY);
    bool confirmed = ChooseFontW(&cf) != FALSE;
    QvcLogicalFont chosen;
    chosen.face = from_w(lf.lfFaceName, wcsnlen(lf.lfFaceName, LF_FACESIZE));
    chosen.height = lf.lfHeight;
    chosen.weight = lf.lfWeight;
    chosen.italic = lf.lfItalic != 0;
    // Also called after a cancel, when confirmed is false and chosen must not be taken as a
    // choice.
    p->font_chosen(slot, confirmed, chosen);
    // Passes the state both ways, unlike mark_dirty, which can only raise it.
    set_dirty(p->modified());
  }
};

class AutomationPage : public ConfigPage {
 public:
  explicit AutomationPage(IUnknown* outer) : ConfigPage(outer, 121, 117, 119) {}

 protected:
  std::unique_ptr<QvcPagePresenter> make_presenter(QvcPageControls* ui, QvcPageObject* obj) override {
    return std::make_unique<QvcAutomationPresenter>(ui, obj);
  }
  // Nothing on this page counts as a change, so no command reaches its presenter.
  void react(WORD, WORD) override {}
};

}  // namespace

namespace qvc_pages {
// The five factories differ only in the page class; the arguments and the result pass through
// unchanged.
HRESULT create_app_server(IUnknown* outer, REFIID iid, void** out) {
  return ck::create_instance<AppServerPage>(outer, iid, out);
}
HRESULT create_qorshell(IUnknown* outer, REFIID iid, void** out) {
  return ck::create_instance<QorshellPage>(outer, iid, out);
}
HRESULT create_locale(IUnknown* outer, REFIID iid, void** out) {
  return ck::create_instance<LocalePage>(outer, iid, out);
}
HRESULT create_font(IUnknown* outer, REFIID iid, void** out) {
  return ck::create_instance<FontPage>(outer, iid, out);
}
HRESULT create_automation(IUnknown* outer, REFIID iid, void** out) {
  return ck::create_instance<AutomationPage>(outer, iid, out);
}
}  // namespace qvc_pages
