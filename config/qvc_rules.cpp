// The configuration object's defaults and put rules.
#include "qvc_rules.h"

#include <cstring>

#include "tolm_crypt.h"

// Changes one QvcConfig record through put functions that first refuse null, unchanged or unfit
// values and only then store. Protocol, login dialog, port, user name and password depend on each
// other, so the order of puts matters: protocol first, then login dialog, then the login itself.
// SSPI forces the dialog to UL and empties the login, and a password is taken only while the
// dialog is NO. The bound-user name is shared by the whole process: the domain put fills it, the
// password put looks at it and qvc_construct empties it.
const QvcLocaleCode kQvcLocales[14] = {
    {u"ISO", u"International (ISO)"},
    {u"ARABIC", u"Arabic"},
    {u"BALTIC", u"Baltic"},
    {u"EASTEUROPE", u"Eastern Europe"},
    {u"GREEK", u"Greek"},
    {u"HEBREW", u"Hebrew"},
    {u"SJIS", u"Japanese (SJIS)"},
    {u"KSC", u"Korean (WANSUNG)"},
    {u"JOHAB", u"Korean (JOHAB)"},
    {u"RUSSIAN", u"Russian"},
    {u"GB", u"Simplified Chinese (GB)"},
    {u"THAI", u"Thai"},
    {u"BIG5", u"Traditional Chinese (BIG5)"},
    {u"TURKISH", u"Turkish"},
};

// Several spellings share one stored name, and the port comes with it: "Rexec" stores EXEC and
// 512, "Unified Logon" stores SSPI and 7150.
const QvcProtocolSpelling kQvcProtocols[8] = {
    {u"TOLM", u"TOLM", 7150},   {u"TolmLogin", u"TOLM", 7150},     {u"EXEC", u"EXEC", 512},
    {u"Rexec", u"EXEC", 512},   {u"SSPI", u"SSPI", 7150},          {u"SSPI Login", u"SSPI", 7150},
    {u"UNILOG", u"SSPI", 7150}, {u"Unified Logon", u"SSPI", 7150},
};

namespace {

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// A text a put may store: not null, no NUL inside, and within LIMIT bytes
// of the local code page.
bool storable(QvcText v, size_t limit, QvcHost* host) {
  if (!v || v->find(u'\0') != std::u16string::npos) return false;
  std::string local;
  if (!host->to_local(*v, &local)) return false;
  // The limit counts converted bytes, not UTF-16 units: 300 characters of two bytes each make 600
  // and do not fit 510.
  bool fits = local.size() <= limit;
  qvc_wipe(&local);
  return fits;
}

// The text of a put that only takes ASCII keywords.
bool keyword(QvcText v) { return v && v->find(u'\0') == std::u16string::npos; }

std::u16string cut(const std::u16string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

void empty_login(QvcConfig* c) {
  c->username.clear();
  // The wipe must come before clear(), which sets the length to 0 and would leave the wipe nothing
  // to overwrite.
  qvc_wipe(&c->password);
  c->password.clear();
}

}  // namespace

bool qvc_same_text_any_case(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

const QvcProtocolSpelling* qvc_find_protocol(std::u16string_view text) {
  for (const auto& p : kQvcProtocols)
    if (qvc_same_text_any_case(text, p.spelling)) return &p;
  return nullptr;
}

// A fixed value of 1 wins even over a machine value of 0; without one, a single 0 in either of the
// other two gives 0.
int QvcPolicy::value() const {
  if (has_fixed) return fixed;
  return machine != 0 && last_put != 0 ? 1 : 0;
}

QvcPolicy qvc_policy_from(const QvcPolicyRead& read) {
  QvcPolicy p;
  // Only a value that is present and 0 switches the policy off; a missing one counts as 1, and so
  // does any other number, such as 7.
  p.machine = read.machine_found && read.machine == 0 ? 0 : 1;
  p.has_fixed = read.fixed_found;
  p.fixed = read.fixed_found && read.fixed == 0 ? 0 : 1;
  p.last_put = 1;
  return p;
}

std::u16string& qvc_bound_user() {
  static std::u16string name;
  return name;
}

void qvc_wipe(std::string* s) {
  // Writing through volatile keeps the compiler from dropping stores to a buffer that is not read
  // again. The length stays, so the text then holds NULs until it is cleared or assigned.
  volatile char* p = s->data();
  for (size_t i = 0; i < s->size(); ++i) p[i] = 0;
}

void qvc_wipe(std::u16string* s) {
  volatile char16_t* p = s->data();
  for (size_t i = 0; i < s->size(); ++i) p[i] = 0;
}

// The modified flag is left alone as well, so a caller that wants a clean record must set it
// itself, as qvc_construct does.
void qvc_reset(QvcConfig* c) {
  c->hostname.clear();
  c->domain.clear();
  c->username.clear();
  qvc_wipe(&c->password);
  c->password.clear();
  c->server_qor.clear();
  c->command.clear();
  c->login_dialog = u"YES";
  c->protocol = u"EXEC";
  c->port = 512;
  c->qorshell = u"qorshell";
  c->locale = u"ISO";
  c->rtl_reading = u"NO";
  c->class_name = kQvcBaseClassName;
  c->base_class_name = kQvcBaseClassName;
  c->clsid = kQvcDefaultClsid;
  // Sizes are points times 10000, so this is 9 points.
  c->font80 = QvcFont{u"Fixedsys", 90000, 400, false, 1};
  c->font132 = c->font80;
  c->font_data = c->default_data_font;
  c->data_font_set = false;
  c->file_name.clear();
  c->previous_user.clear();
  c->outside_storage = false;
}

void qvc_construct(QvcConfig* c, const QvcPolicy& password_policy, const QvcPolicy& edit_policy,
                   const QvcFont& default_data_font) {
  // This must come before the reset, which copies the default data font into font_data.
  c->default_data_font = default_data_font;
  qvc_reset(c);
  c->modified = false;
  c->frame_open = false;
  c->password_policy = password_policy;
  c->edit_policy = edit_policy;
  qvc_bound_user().clear();
}

QvcPut qvc_put_plain(QvcConfig* c, std::u16string QvcConfig::*field, QvcText value, QvcHost* host) {
  if (!storable(value, qvc_limits::kText, host) || *value == c->*field) return QvcPut::kRefused;
  c->*field = *value;
  c->modified = true;
  return QvcPut::kStored;
}

QvcPut qvc_put_port(QvcConfig* c, uint16_t port) {
  // Under EXEC the port stays at the one its table entry gave, so the protocol has to be put
  // first. A later change of protocol overwrites a port put here.
  if (port == c->port || port == 0 || qvc_same_text_any_case(c->protocol, u"EXEC"))
    return QvcPut::kRefused;
  c->port = port;
  c->modified = true;
  return QvcPut::kStored;
}

QvcPut qvc_put_username(QvcConfig* c, QvcText value, QvcHost* host) {
  if (!storable(value, qvc_limits::kUser, host) || *value == c->username ||
      qvc_same_text_any_case(c->login_dialog, u"UL"))
    return QvcPut::kRefused;
  // One step of history is kept so that the marker in qvc_put_domain can bring the earlier name
  // back.
  c->previous_user = cut(c->username, qvc_limits::kPrevUser);
  c->username = *value;
  c->modified = true;
  return QvcPut::kStored;
}

std::string qvc_encode_password(const std::string& plain) {
  // Four tag characters and at most 253 behind them.
  char out[4 + 253 + 1];
  std::string result;
  if (crypt_find_method("$1C$")) {
    if (tolm_encrypt(plain.c_str(), out, sizeof out, 4, 0) > 0) result = out;
  } else {
    char legacy[40];
    if (crypt_legacy_encode(plain.c_str(), legacy) > 0) result = legacy;
  }
  return result;
}

bool qvc_decode_password(const std::string& encoded, size_t max, std::string* out,
                         int default_method) {
  if (encoded.empty() || encoded.find('\0') != std::string::npos) return false;
  // With no method given, the length decides: 32 characters are read as the legacy form, 40 as
  // method 4.
  if (default_method < 0) default_method = encoded.size() == 32 ? 0 : 4;
  // The legacy decoder wants room for its whole body whatever the text.
  std::string buffer(max < 40 ? 41 : max + 1, '\0');
  int n =
      tolm_decrypt(encoded.c_str(), buffer.data(), static_cast<int>(buffer.size()), default_method);
  // The buffer can be larger than the caller's limit: with a max of 10 it has 41 bytes, so a text
  // of 20 would decode and must be refused here.
  if (n < 0 || static_cast<size_t>(n) > max) {
    qvc_wipe(&buffer);
    return false;
  }
  out->assign(buffer.data(), static_cast<size_t>(n));
  qvc_wipe(&buffer);
  return true;
}

QvcPut qvc_put_password(QvcConfig* c, QvcText plain, QvcHost* host) {
  if (!plain || plain->find(u'\0') != std::u16string::npos ||
      !qvc_same_text_any_case(c->login_dialog, u"NO"))
    return QvcPut::kRefused;
  std::string local;
  if (!host->to_local(*plain, &local)) return QvcPut::kRefused;
  // A password the object could not decode again would never reach a file.
  if (local.size() > qvc_limits::kPassword) {
    qvc_wipe(&local);
    return QvcPut::kRefused;
  }
  std::string stored_encoded, stored_plain;
  host->to_local(c->password, &stored_encoded);
  // The stored password is decoded and compared as plain text. One that is empty or does not
  // decode counts as different, so the new one is stored.
  bool same = !c->password.empty() &&
              qvc_decode_password(stored_encoded, qvc_limits::kPassword, &stored_plain) &&
              stored_plain == local;
  qvc_wipe(&stored_plain);
  // While a bound user is set, even the same password is stored again and marks the record
  // modified.
  if (same && qvc_bound_user().empty()) {
    qvc_wipe(&local);
    return QvcPut::kRefused;
  }
  std::string encoded = qvc_encode_password(local);
  qvc_wipe(&local);
  qvc_wipe(&c->password);
  c->password = host->from_local(encoded);  // empty when the encoder failed
  c->modified = true;
  return QvcPut::kStored;
}

QvcPut qvc_put_protocol(QvcConfig* c, QvcText value) {
  if (!keyword(value) || qvc_same_text_any_case(*value, c->protocol)) return QvcPut::kRefused;
  const QvcProtocolSpelling* p = qvc_find_protocol(*value);
  if (!p) return QvcPut::kRefused;
  c->protocol = p->stored;
  c->port = p->port;
  c->modified = true;
  // Leaving SSPI later does not undo this: the dialog stays UL until it is put again, and that put
  // is refused while the protocol is SSPI.
  if (c->protocol == u"SSPI") {
    c->login_dialog = u"UL";
    empty_login(c);
  }
  return QvcPut::kStored;
}

QvcPut qvc_put_locale(QvcConfig* c, QvcText value) {
  if (!keyword(value) || *value == c->locale) return QvcPut::kRefused;
  for (const auto& l : kQvcLocales) {
    if (qvc_same_text_any_case(*value, l.code)) {
      // The first test is exact, so "iso" on a stored "ISO" gets this far and is refused here. The
      // table's spelling is what gets stored.
      if (c->locale == l.code) return QvcPut::kRefused;
      c->locale = l.code;
      c->modified = true;
      return QvcPut::kStored;
    }
  }
  return QvcPut::kRefused;
}

QvcPut qvc_put_login_dialog(QvcConfig* c, QvcText value) {
  if (!keyword(value) || qvc_same_text_any_case(*value, c->login_dialog) ||
      qvc_same_text_any_case(c->protocol, u"SSPI"))
    return QvcPut::kRefused;
  // Only UL empties the login; a change between NO and YES keeps the user name and password.
  if (qvc_same_text_any_case(*value, u"UL")) {
    c->login_dialog = u"UL";
    empty_login(c);
  } else if (qvc_same_text_any_case(*value, u"NO")) {
    if (c->password_policy.value() == 0) return QvcPut::kRefused;
    c->login_dialog = u"NO";
  } else if (qvc_same_text_any_case(*value, u"YES")) {
    c->login_dialog = u"YES";
  } else {
    return QvcPut::kRefused;
  }
  c->modified = true;
  return QvcPut::kStored;
}

QvcPut qvc_put_domain(QvcConfig* c, QvcText value, QvcHost* host) {
  if (!keyword(value) || *value == c->domain) return QvcPut::kRefused;
  if (qvc_same_text_any_case(*value, kQvcBindUserMarker)) {
    // The current name must be saved before it is replaced. After puts of u1 and u2, the marker
    // binds u2 and brings u1 back; the domain and the modified flag stay as they were.
    qvc_bound_user() = cut(c->username, qvc_limits::kBoundUser);
    c->username = c->previous_user;
    return QvcPut::kStored;
  }
  if (!storable(value, qvc_limits::kText, host)) return QvcPut::kRefused;
  c->domain = *value;
  c->modified = true;
  return QvcPut::kStored;
}

QvcPut qvc_font_put_rule(const QvcFont* stored, const QvcFont* value) {
  if (!value || value->size <= 0 || value->name.size() > qvc_limits::kFaceName ||
      value->name.find(u'\0') != std::u16string::npos)
    return QvcPut::kRefused;
  // The character set is not compared, so a font that differs only there is refused as unchanged.
  // With no stored font, any valid one passes.
  if (stored && stored->name == value->name && stored->size == value->size &&
      stored->weight == value->weight && stored->italic == value->italic)
    return QvcPut::kRefused;
  return QvcPut::kStored;
}
