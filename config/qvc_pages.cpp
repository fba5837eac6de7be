// The property pages' logic over abstract controls and object.
#include "qvc_pages.h"

#include "qvc_font.h"

namespace ids = qvc_page_ids;

namespace {

// Drives the property pages through two abstractions, the controls ui_ and the configuration
// object obj_. A page's initialise copies properties into controls, its event handlers keep the
// page's state in step, and apply, on the pages that edit, writes the state back. Since changed()
// does nothing until initialise has finished, filling the controls does not mark a page dirty. The
// server page carries the most state, as protocol, login mode, port and password depend on each
// other. The font page converts between the object's point sizes and pixel heights at ppi_.
std::u16string number_text(long v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// The signed value of a digits edit as the dialog reads it: 0 when it
// holds no number.
long number_of(const std::u16string& t) {
  std::string s;
  // A plain narrowing could turn a foreign character into a digit, for example U+0131 into '1'
  // (0x31). The question mark makes the parse fail instead.
  for (char16_t c : t) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  int64_t v = 0;
  if (!qvc_parse_int(s, &v)) return 0;
  return static_cast<long>(v);
}

bool is_mode(const std::u16string& mode, const char16_t* code) {
  return qvc_same_text_any_case(mode, code);
}

// The arrays run in parallel and are indexed by the numeric value of QvcFontSlot, so all of them
// must keep the enum's order.
const char16_t* const kFontProperty[3] = {u"Font80", u"Font132", u"FontData"};
const int kFontEdit[3] = {ids::kFont80, ids::kFont132, ids::kFontData};
const int kFontButton[3] = {ids::kFont80Button, ids::kFont132Button, ids::kFontDataButton};

}  // namespace

void QvcPagePresenter::changed() {
  // initialise itself calls port_changed and apply_kind, which end up here.
  if (!initialised_) return;
  modified_ = true;
  ui_->mark_dirty();
}

bool QvcPagePresenter::edit_allowed() {
  // Editing is allowed unless the object gives 0; a property that cannot be read counts as
  // allowed.
  long v = 1;
  if (!obj_->get_number(u"EditConfig", &v)) return true;
  return v != 0;
}

// ---- Application server page ----

QvcAppServerPresenter::~QvcAppServerPresenter() { qvc_wipe(&password_); }

void QvcAppServerPresenter::show_port(int port) {
  ui_->set_text(ids::kPort, number_text(port));
}

void QvcAppServerPresenter::initialise() {
  // Without a readable policy, storing a password stays possible; 0 forbids it.
  if (!obj_->get_number(u"PasswordPolicy", &password_policy_)) password_policy_ = 1;
  // Selections are compared with QvcPageProtocol cast to int, so the list must keep the enum's
  // order.
  ui_->fill_list(ids::kProtocol, {u"Rexec", u"TolmLogin", u"SSPI Login"});
  ui_->set_spin(ids::kPortSpin, 0, 0xFFFF, 7150);
  ui_->set_limit(ids::kHostname, qvc_page_limits::kText);
  ui_->set_limit(ids::kServerQor, qvc_page_limits::kText);
  // Five digits are enough for 65535 but also admit 99999; port_changed sorts out what lies beyond
  // the range.
  ui_->set_limit(ids::kPort, 5);
  ui_->set_limit(ids::kUser, qvc_page_limits::kUser);
  ui_->set_limit(ids::kPassword, qvc_page_limits::kPassword);

  // These defaults stand when the object has no readable protocol or port, and for any protocol
  // other than the two tested below.
  ui_->select(ids::kProtocol, static_cast<int>(QvcPageProtocol::kTolmLogin));
  show_port(7150);
  std::u16string t;
  if (obj_->get_text(u"Hostname", &t)) ui_->set_text(ids::kHostname, t);
  if (obj_->get_text(u"ServerQOR", &t)) ui_->set_text(ids::kServerQor, t);
  long port = 0;
  if (obj_->get_number(u"Portnumber", &port)) show_port(static_cast<int>(port));
  std::u16string protocol;
  if (obj_->get_text(u"Protocol", &protocol)) {
    if (is_mode(protocol, u"EXEC")) {
      protocol_ = u"EXEC";
      // Rexec has the fixed port 512, so the port cannot be edited while it is selected.
      ui_->enable(ids::kPort, false);
      ui_->enable(ids::kPortSpin, false);
      ui_->select(ids::kProtocol, static_cast<int>(QvcPageProtocol::kRexec));
      show_port(512);
    } else if (is_mode(protocol, u"SSPI")) {
      protocol_ = u"SSPI";
      ui_->select(ids::kProtocol, static_cast<int>(QvcPageProtocol::kSspi));
    }
  }
  // What the edit showed for the login daemon's protocols is the port a
  // later switch back from Rexec returns to.
  port_changed();

  if (obj_->get_text(u"LoginDialog", &t)) {
    mode_ = t;
    saved_mode_ = t;
  }
  // Kind 0 is a login without user and password, 1 is the mode YES, and 2 is any other text, NO
  // among them.
  int kind = is_mode(mode_, u"UL") ? 0 : is_mode(mode_, u"YES") ? 1 : 2;
  apply_kind(kind, true);

  // Must come after apply_kind, which enables the login controls and would undo part of the lock.
  if (!edit_allowed()) {
    for (int id : {ids::kHostname, ids::kServerQor, ids::kPort, ids::kUser, ids::kPassword})
      ui_->set_read_only(id, true);
    for (int id : {ids::kProtocol, ids::kPortSpin, ids::kStorePassword}) ui_->enable(id, false);
  }
  // Set last, so that none of the steps above counts as a user's change.
  initialised_ = true;
}

void QvcAppServerPresenter::enable_login(bool read_object) {
  ui_->enable(ids::kUser, true);
  // Brings back the user text after kind 0 has blanked the edit.
  ui_->set_text(ids::kUser, user_);
  ui_->enable(ids::kPassword, true);
  // saved_mode_ is the mode from before a switch to UL, so a page that stored a password gets its
  // password and checked box back.
  if (password_policy_ != 0 && saved_mode_ == u"NO") {
    ui_->set_text(ids::kPassword, password_);
    ui_->set_checked(ids::kStorePassword, true);
    mode_ = u"NO";
  } else {
    ui_->enable(ids::kPassword, false);
    ui_->set_text(ids::kPassword, u"");
    ui_->set_checked(ids::kStorePassword, false);
    mode_ = u"YES";
  }
  changed();
  // Protocol switches stop here and keep the user and password already read; initialise goes on to
  // fetch them.
  if (!read_object) return;

  std::u16string domain, user;
  if (!obj_->get_text(u"Domain", &domain)) domain.clear();
  if (!obj_->get_text(u"Username", &user)) user.clear();
  // Domain SALES and user ann are shown as SALES\ann; apply splits the text again.
  user_ = domain.empty() ? user : domain + u"\\" + user;
  ui_->set_text(ids::kUser, user_);
  ui_->enable(ids::kPassword, false);
  ui_->set_checked(ids::kStorePassword, false);
  ui_->enable(ids::kStorePassword, password_policy_ != 0);
  // With policy 0 the stored password is not even fetched, and the box stays disabled.
  if (password_policy_ == 0) {
    mode_ = u"YES";
    return;
  }
  if (mode_kind_ == 2) {
    // The old plain text is wiped before the string is filled again, as a refill may not overwrite
    // all of it.
    qvc_wipe(&password_);
    if (!obj_->get_plain_password(&password_)) password_.clear();
    ui_->set_text(ids::kPassword, password_);
    ui_->enable(ids::kPassword, true);
    ui_->set_checked(ids::kStorePassword, true);
    // A checked box stands for a stored password, whatever case the file
    // spelt the mode in: Apply then keeps the password it shows.
    mode_ = u"NO";
  } else {
    // The box starts unchecked with the password edit disabled, so the
    // mode is the one that stores no password.
    mode_ = u"YES";
  }
}

void QvcAppServerPresenter::apply_kind(int kind, bool read_object) {
  mode_kind_ = kind;
  if (kind == 0) {
    ui_->set_text(ids::kUser, u"");
    ui_->set_text(ids::kPassword, u"");
    ui_->enable(ids::kUser, false);
    ui_->enable(ids::kPassword, false);
    ui_->enable(ids::kStorePassword, false);
    // Example: with mode NO, choosing SSPI saves NO and sets UL; going back to TolmLogin makes
    // enable_login find NO and check the box again. If the mode is UL already, the saved one must
    // not be overwritten.
    if (!is_mode(mode_, u"UL")) {
      saved_mode_ = mode_;
      mode_ = u"UL";
    }
    changed();
    return;
  }
  enable_login(read_object);
}

void QvcAppServerPresenter::protocol_chosen() {
  int sel = ui_->selected(ids::kProtocol);
  if (sel == static_cast<int>(QvcPageProtocol::kRexec)) {
    ui_->enable(ids::kPort, false);
    ui_->enable(ids::kPortSpin, false);
    long shown = number_of(ui_->text(ids::kPort));
    // Example: with 7200 shown, Rexec stores 7200 here and displays 512; switching back to
    // TolmLogin displays 7200. The values 0 and 512 are not worth returning to and leave the
    // memory as it was.
    if (shown != 0 && shown != 512) remembered_port_ = static_cast<int>(shown);
    protocol_ = u"EXEC";
    apply_kind(1, false);
    show_port(512);
  } else if (sel == static_cast<int>(QvcPageProtocol::kTolmLogin)) {
    ui_->enable(ids::kPort, true);
    ui_->enable(ids::kPortSpin, true);
    protocol_ = u"TOLM";
    apply_kind(1, false);
    // Zero means that no port is remembered, so the default is shown.
    show_port(remembered_port_ ? remembered_port_ : 7150);
  } else if (sel == static_cast<int>(QvcPageProtocol::kSspi)) {
    ui_->enable(ids::kPort, true);
    ui_->enable(ids::kPortSpin, true);
    ui_->set_text(ids::kUser, u"");
    ui_->set_text(ids::kPassword, u"");
    protocol_ = u"SSPI";
    apply_kind(0, false);
    // apply_kind leaves a mode that already reads UL in any case as it is; this gives it the exact
    // spelling.
    mode_ = u"UL";
    show_port(remembered_port_ ? remembered_port_ : 7150);
  } else {
    // With nothing selected the page stays as it is and is not marked changed.
    return;
  }
  changed();
}

void QvcAppServerPresenter::port_changed() {
  int sel = ui_->selected(ids::kProtocol);
  // Under Rexec the edit shows the fixed 512, which must not replace the remembered port.
  if (sel == static_cast<int>(QvcPageProtocol::kTolmLogin) ||
      sel == static_cast<int>(QvcPageProtocol::kSspi)) {
    long v = number_of(ui_->text(ids::kPort));
    // 512 and numbers outside 0 to 65535 are remembered as 0, meaning none: after 70000, a later
    // protocol switch falls back to 7150.
    remembered_port_ = (v == 512 || v < 0 || v > 0xFFFF) ? 0 : static_cast<int>(v);
    changed();
  }
}

void QvcAppServerPresenter::store_password_clicked() {
  if (ui_->checked(ids::kStorePassword)) {
    ui_->enable(ids::kPassword, true);
    ui_->set_text(ids::kPassword, password_);
    // NO is the mode in which apply stores the password; with YES it leaves the password property
    // alone.
    mode_ = u"NO";
  } else {
    ui_->enable(ids::kPassword, false);
    ui_->set_text(ids::kPassword, u"");
    mode_ = u"YES";
  }
  changed();
}

void QvcAppServerPresenter::apply() {
  obj_->put_text(u"Hostname", ui_->text(ids::kHostname));
  obj_->put_text(u"LoginDialog", mode_);
  // In UL mode the login controls are blank, so domain, user and password are not written and
  // their blanks do not reach the object.
  if (!is_mode(mode_, u"UL")) {
    std::u16string text = ui_->text(ids::kUser);
    // Splits at the first backslash: SALES\ann gives domain SALES and user ann. Without a
    // backslash the whole text is the user, and an empty domain is written.
    size_t cut = text.find(u'\\');
    std::u16string domain = cut == std::u16string::npos ? u"" : text.substr(0, cut);
    std::u16string user = cut == std::u16string::npos ? text : text.substr(cut + 1);
    obj_->put_text(u"Domain", domain);
    obj_->put_text(u"Username", user);
    // An exact comparison is enough, because enable_login has replaced the object's spelling with
    // NO or YES.
    if (mode_ == u"NO") {
      std::u16string plain = ui_->text(ids::kPassword);
      obj_->put_text(u"Password", plain);
      // This local copy is wiped as soon as the object has taken the password.
      qvc_wipe(&plain);
    }
  }
  // The page keeps no plain password once it is stored or given up.
  qvc_wipe(&password_);
  password_.clear();
  obj_->put_text(u"ServerQOR", ui_->text(ids::kServerQor));
  obj_->put_text(u"Protocol", protocol_);
  // Text that is not a number is written as port 0.
  obj_->put_number(u"Portnumber", number_of(ui_->text(ids::kPort)));
  modified_ = false;
}

// ---- Shell page ----

void QvcQorshellPresenter::initialise() {
  ui_->set_limit(ids::kQorshell, qvc_page_limits::kText);
  ui_->set_limit(ids::kCommand, qvc_page_limits::kCommand);
  std::u16string t;
  // A property that cannot be read leaves its edit unchanged.
  if (obj_->get_text(u"Qorshell", &t)) ui_->set_text(ids::kQorshell, t);
  if (obj_->get_text(u"Command", &t)) ui_->set_text(ids::kCommand, t);
  if (!edit_allowed()) {
    ui_->set_read_only(ids::kQorshell, true);
    ui_->set_read_only(ids::kCommand, true);
  }
  initialised_ = true;
}

void QvcQorshellPresenter::apply() {
  obj_->put_text(u"Qorshell", ui_->text(ids::kQorshell));
  obj_->put_text(u"Command", ui_->text(ids::kCommand));
  modified_ = false;
}

// ---- National language page ----

void QvcLocalePresenter::initialise() {
  std::vector<std::u16string> texts;
  for (const auto& l : kQvcLocales) texts.push_back(l.text);
  // The list follows kQvcLocales, so a selected row is also the index of its code.
  ui_->fill_list(ids::kLocale, texts);
  std::u16string code;
  // A missing or unknown code selects the first row.
  int index = 0;
  if (obj_->get_text(u"Locale", &code))
    for (int i = 0; i < 14; ++i)
      if (code == kQvcLocales[i].code) {
        index = i;
        break;
      }
  ui_->select(ids::kLocale, index);
  std::u16string rtl;
  // Only the exact text YES checks the box; a failed read leaves it clear.
  ui_->set_checked(ids::kRightToLeft, obj_->get_text(u"RTLReading", &rtl) && rtl == u"YES");
  if (!edit_allowed()) {
    ui_->enable(ids::kLocale, false);
    ui_->enable(ids::kRightToLeft, false);
  }
  initialised_ = true;
}

void QvcLocalePresenter::locale_chosen() {
  int sel = ui_->selected(ids::kLocale);
  if (sel < 0 || sel >= 14) return;
  std::u16string code = kQvcLocales[sel].code;
  // Choosing a language resets the box, discarding an earlier setting; the user can still change
  // it afterwards.
  ui_->set_checked(ids::kRightToLeft, code == u"ARABIC" || code == u"HEBREW");
  changed();
}

void QvcLocalePresenter::apply() {
  int sel = ui_->selected(ids::kLocale);
  // Without a valid selection the locale is left alone, while the reading direction is written
  // regardless.
  if (sel >= 0 && sel < 14) obj_->put_text(u"Locale", kQvcLocales[sel].code);
  obj_->put_text(u"RTLReading", ui_->checked(ids::kRightToLeft) ? u"YES" : u"NO");
  modified_ = false;
}

// ---- Font page ----

namespace {
// Heights are negative pixels, hence the -72. The division drops fractions: -13 at 96 pixels per
// inch is 9.75 and gives 9.
int points_of(int height, int ppi) { return ppi > 0 ? height * -72 / ppi : 0; }
}  // namespace

std::u16string qvc_font_label(const QvcLogicalFont& f, int ppi) {
  std::u16string s = f.face + u" ";
  if (f.italic) s += u"Italic ";
  // Any weight above 400 counts as bold, so 500 does too. A face Arial with weight 700 and height
  // -12 at 96 pixels per inch reads "Arial Bold 9 pts".
  if (f.weight > 400) s += u"Bold ";
  return s + number_text(points_of(f.height, ppi)) + u" pts";
}

QvcLogicalFont qvc_logical_font(const QvcFont& font, int ppi) {
  QvcLogicalFont f;
  // The face is cut to the length limit for logical font names.
  f.face = font.name.substr(0, qvc_limits::kFaceName);
  f.height = qvc_height_from_size(font.size, ppi);
  f.weight = font.weight;
  f.italic = font.italic;
  return f;
}

QvcFont qvc_font_from_logical(const QvcLogicalFont& f, int ppi) {
  QvcFont font;
  font.name = f.face;
  // The result is a whole number of points in ten-thousandths: height -13 at 96 pixels per inch
  // gives 90000, not 97500. Widening comes first, so the product is computed in 64 bits.
  font.size = static_cast<int64_t>(points_of(f.height, ppi)) * 10000;
  font.weight = f.weight;
  font.italic = f.italic;
  font.charset = 1;
  return font;
}

const QvcLogicalFont& QvcFontPresenter::font(QvcFontSlot slot) const {
  return fonts_[static_cast<int>(slot)];
}

void QvcFontPresenter::initialise() {
  for (int i = 0; i < 3; ++i) {
    QvcFont f;
    // A font that cannot be read leaves its entry and its edit as they were.
    if (obj_->get_font(kFontProperty[i], &f)) {
      fonts_[i] = qvc_logical_font(f, ppi_);
      ui_->set_text(kFontEdit[i], qvc_font_label(fonts_[i], ppi_));
    }
  }
  if (!edit_allowed())
    for (int id : kFontButton) ui_->enable(id, false);
  initialised_ = true;
}

void QvcFontPresenter::font_chosen(QvcFontSlot slot, bool confirmed,
                                   const QvcLogicalFont& chosen) {
  int i = static_cast<int>(slot);
  if (confirmed) {
    fonts_[i] = chosen;
    ui_->set_text(kFontEdit[i], qvc_font_label(chosen, ppi_));
    changed();
  } else {
    modified_ = false;
  }
}

void QvcFontPresenter::apply() {
  // All three fonts are written, changed or not; whether a put alters anything is up to the
  // object.
  for (int i = 0; i < 3; ++i) obj_->put_font(kFontProperty[i], qvc_font_from_logical(fonts_[i], ppi_));
  modified_ = false;
}

// ---- Automation page ----

void QvcAutomationPresenter::initialise() {
  std::u16string t;
  // The class name is for display: the object's interface has no put for it, so there is nothing
  // to write back.
  if (obj_->get_text(u"ClassName", &t)) ui_->set_text(ids::kClassName, t);
  initialised_ = true;
}
