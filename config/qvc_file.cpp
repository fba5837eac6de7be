// Reading and writing .qvc files, the password forms and the known
// configuration directories.
#include "qvc_file.h"

#include <cstring>

#include "qvc_font.h"
#include "tolm_crypt.h"

// Reader::get takes the default and the buffer size from here. A value that fills its buffer
// counts as too long, which leaves two characters less than the size: passwordx, with 258, can
// hold 256.
const QvcKey kQvcKeys[] = {
    {"ApplicationServer", "qor", "", 512},
    {"ApplicationServer", "qorshell", "qorshell", 512},
    {"ApplicationServer", "command", "", 512},
    {"Remote", "protocol", "EXEC", 512},
    {"Remote", "hostname", "", 512},
    {"Remote", "portnumber", "7150", 512},
    {"Remote", "username", "", 322},
    {"Remote", "domain", "", 512},
    {"Remote", "logindialog", "YES", 512},
    {"Remote", "passwordx", "", 258},
    {"NLS", "locale", "ISO", 512},
    {"NLS", "rtlreading", "NO", 512},
    {"Font", "fontName80", "Fixedsys", 512},
    {"Font", "fontWidth80", "", 512},
    {"Font", "fontHeight80", "11", 512},
    {"Font", "fontWeight80", "normal", 512},
    {"Font", "fontItalic80", "no", 512},
    {"Font", "fontName132", "Fixedsys", 512},
    {"Font", "fontWidth132", "", 512},
    {"Font", "fontHeight132", "11", 512},
    {"Font", "fontWeight132", "normal", 512},
    {"Font", "fontItalic132", "no", 512},
    {"Font", "fontNameData", "", 512},
    {"Font", "fontWidthData", "", 512},
    {"Font", "fontHeightData", "11", 512},
    {"Font", "fontWeightData", "normal", 512},
    {"Font", "fontItalicData", "no", 512},
    {"Automation", "className", "", 512},
    {"Automation", "classId", "", 512},
    {"Remote", "password64", "", 512},
    {"Remote", "password", "", 512},
};
// The header declares the array without a bound, so other sources cannot compute the count
// themselves.
const size_t kQvcKeyCount = sizeof kQvcKeys / sizeof kQvcKeys[0];

// Compares with exact case and gives null for an unknown pair. Reader::get uses the result without
// a test, so each pair the reader asks for needs a row in the table, including the font keys built
// from a stem and a suffix.
const QvcKey* qvc_key(const char* section, const char* key) {
  for (const auto& k : kQvcKeys)
    if (std::strcmp(k.section, section) == 0 && std::strcmp(k.key, key) == 0) return &k;
  return nullptr;
}

namespace {

// Changes ASCII letters only; other bytes of the local code page must match exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool same_any_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The size test comes first because the subtraction would wrap around for a text shorter than the
// tail.
bool ends_any_case(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && same_any_case(s.substr(s.size() - tail.size()), tail);
}

// One reader over one file: every read goes through the key table, and
// the first value that is too long marks the whole read failed.
struct Reader {
  QvcPlatform* p;
  // Held by reference: the string must outlive the Reader.
  const std::string& file;
  // Never set back to true, so qvc_read_file can make all its reads and test once at the end.
  bool ok = true;

  std::string get(const char* section, const char* key) {
    const QvcKey* k = qvc_key(section, key);
    std::string value;
    if (p->profile()->get(file, section, key, k->reader_default, k->buffer, &value) !=
        QvcProfile::Read::kOk) {
      // A value that was too long may still hold part of a password, so it is wiped, and the
      // caller goes on with an empty text until ok is tested.
      qvc_wipe(&value);
      value.clear();
      ok = false;
    }
    return value;
  }
  std::u16string text(const char* section, const char* key) {
    std::string v = get(section, key);
    return p->host()->from_local(v);
  }
};

bool write(QvcPlatform* p, const std::string& file, const char* section, const char* key,
           const std::string& value) {
  return p->profile()->put(file, section, key, value);
}

bool write_text(QvcPlatform* p, const std::string& file, const char* section, const char* key,
                const std::u16string& value) {
  std::string local;
  p->host()->to_local(value, &local);
  return write(p, file, section, key, local);
}

void read_font(Reader* r, const char* suffix, QvcFont* font, const QvcFont& fallback, int ppi) {
  auto key = [&](const char* stem) {
    // Static so that the returned pointer stays valid after the lambda returns. The next call
    // overwrites it, so each key must be used up before another is built, as the reads below do.
    static thread_local std::string k;
    k = std::string(stem) + suffix;
    return k.c_str();
  };
  std::u16string name = r->text("Font", key("fontName"));
  std::string height = r->get("Font", key("fontHeight"));
  std::string weight = r->get("Font", key("fontWeight"));
  std::string italic = r->get("Font", key("fontItalic"));
  // A face name a logical font cannot hold would be cut into another
  // font's name: the font keeps its default face.
  font->name = name.empty() || name.size() > qvc_limits::kFaceName ? fallback.name : name;
  font->size = qvc_size_from_height_text(height, ppi, fallback.size);
  // Any text but "normal" means bold, so a weight of 600, written as "bold", comes back as 700.
  font->weight = same_any_case(weight, "normal") ? 400 : 700;
  font->italic = !same_any_case(italic, "NO");
  font->charset = 1;
}

bool write_font(QvcPlatform* p, const std::string& file, const char* suffix, const QvcFont& f,
                int ppi) {
  const std::string s = suffix;
  std::string name;
  // An empty name, or one the local code page cannot express, is stored as the same face the
  // reader falls back to.
  if (f.name.empty() || !p->host()->to_local(f.name, &name)) name = "Fixedsys";
  // The && chain stops at the first failed write; keys already written stay. The width is a
  // constant "0" because read_font never reads it. A size of 90000 at 96 pixels per inch is stored
  // as height -12.
  return write(p, file, "Font", ("fontName" + s).c_str(), name) &&
         write(p, file, "Font", ("fontWidth" + s).c_str(), "0") &&
         write(p, file, "Font", ("fontHeight" + s).c_str(),
               std::to_string(qvc_height_from_size(f.size, ppi))) &&
         write(p, file, "Font", ("fontWeight" + s).c_str(), f.weight > 400 ? "bold" : "normal") &&
         write(p, file, "Font", ("fontItalic" + s).c_str(), f.italic ? "YES" : "NO");
}

// The name given to a method, converted and cut to 255 characters.
bool file_name(QvcPlatform* p, QvcText name, std::string* out) {
  // A zero character inside the name is refused because system calls taking C strings would stop
  // there, while the extension tests of the callers look at the whole text.
  if (!name || name->find(u'\0') != std::u16string::npos) return false;
  // The cut comes before the conversion and the callers' extension tests, so a name whose ".qvc"
  // lies beyond the limit is refused rather than opened under a shorter name.
  std::u16string cut = name->substr(0, qvc_limits::kFileName);
  return p->host()->to_local(cut, out);
}

// The results are not passed on: qvc_load and qvc_rename do not fail when these two keys cannot be
// written.
void write_automation(QvcConfig* c, QvcPlatform* p, const std::string& file) {
  write_text(p, file, "Automation", "className", c->class_name);
  write_text(p, file, "Automation", "classId", c->clsid);
}

// The legacy decode of exactly 32 characters into at most MAX bytes.
bool legacy_decode(std::string_view text, size_t max, std::string* out) {
  if (text.size() != 32) return false;
  return qvc_decode_password(std::string(text), max, out, 0);
}

}  // namespace

// The order matters because qvc_find_instance_of_file takes the first match. The directories from
// the settings of all instances come before those under the common documents and application data,
// so with instances A and B a setting of B wins over a documents folder of A.
std::vector<QvcKnownDir> qvc_known_directories(QvcPlatform* p) {
  std::vector<QvcKnownDir> dirs;
  std::vector<std::string> instances = p->instances();
  for (const std::string& i : instances) {
    std::string v;
    if (p->storage_path(i, &v)) dirs.push_back({i, v});
    std::string qor_u;
    if (!p->qor_u(i, &qor_u)) qor_u = "::::";  // stands for a value that names no folder
    dirs.push_back({i, qor_u + "\\config"});
  }
  std::string docs, app;
  bool have_docs = p->common_documents(&docs), have_app = p->app_data(&app);
  for (const std::string& i : instances) {
    if (have_docs) dirs.push_back({i, docs + "\\Tarvex\\QV\\" + i + "\\config"});
    if (have_app) dirs.push_back({i, app + "\\Tarvex\\QV\\" + i + "\\config"});
  }
  return dirs;
}

bool qvc_find_instance_of_file(QvcPlatform* p, const std::string& file, std::string* instance) {
  size_t slash = file.rfind('\\');
  if (slash == std::string::npos) return false;
  // The directory is compared without its last backslash and as a whole: "C:\cfg\a.qvc" matches a
  // known "C:\cfg", but "C:\cfg\sub\a.qvc" does not.
  std::string_view dir(file.data(), slash);
  for (const QvcKnownDir& d : qvc_known_directories(p)) {
    if (same_any_case(dir, d.dir)) {
      *instance = d.instance;
      return true;
    }
  }
  return false;
}

bool qvc_use_configuration_library(QvcPlatform* p, const std::string& file) {
  std::string instance;
  // A file outside the known directories has no instance whose setting could be asked, so the
  // library is used.
  if (!qvc_find_instance_of_file(p, file, &instance)) return true;
  return p->use_qvc_dll(instance);
}

std::string qvc_encode_password_for_file(const QvcConfig& c, QvcPlatform* p) {
  std::string account;
  // A bound user name takes precedence over the current account. The decoder, however, compares
  // with the current user, so the value can only be read back under the account named here.
  if (!qvc_bound_user().empty()) {
    if (!p->host()->to_local(qvc_bound_user(), &account)) return {};
  } else if (!p->current_user(&account)) {
    return {};
  }
  // An empty result tells qvc_write_file to leave the passwordx key as it is.
  if (account.size() > qvc_limits::kBoundUser || c.password.empty()) return {};
  std::string encoded, plain;
  p->host()->to_local(c.password, &encoded);
  if (!qvc_decode_password(encoded, qvc_limits::kPassword, &plain)) return {};
  // The object holds the password in encoded form, so it is decoded first and then joined with the
  // account. For password "pw" and account "user1" the text to encrypt is "pw", a line feed,
  // "user1"; qvc_decode_password_from_file splits at the first line feed.
  std::string joined = plain + "\n" + account;
  qvc_wipe(&plain);
  std::string result;
  // The newer method is used only when the crypt library offers it; otherwise the legacy encoding
  // is written.
  if (crypt_find_method("$1C$")) {
    std::string out(777, '\0');
    int n = tolm_encrypt(joined.c_str(), out.data(), static_cast<int>(out.size()), 4, 0);
    if (n > 0) result.assign(out.data(), static_cast<size_t>(n));
  } else {
    char out[40];
    if (crypt_legacy_encode(joined.c_str(), out) > 0) result = out;
  }
  qvc_wipe(&joined);
  // A value the reader's 258-byte buffer cannot take back would make the
  // whole file unreadable: none is written (the key keeps what it had).
  if (result.size() > qvc_key("Remote", "passwordx")->buffer - 2u) result.clear();
  return result;
}

bool qvc_decode_password_from_file(const std::string& key, const std::string& value, QvcPlatform* p,
                                   std::string* encoded) {
  if (value.empty()) return false;
  // This form already is the encoded password, so it is handed on unchanged, without a check of
  // the account.
  if (key == "password") {
    *encoded = value;
    return true;
  }
  std::string user;
  if (!p->current_user(&user)) return false;
  std::string plain;
  if (key == "passwordx") {
    std::string joined;
    size_t max = static_cast<size_t>(crypt_max_plain_length(static_cast<int>(value.size()), 1));
    if (!qvc_decode_password(value, max, &joined, 4)) return false;
    // The part after the line feed must name the current user, in any case of letters. A file
    // copied to another account therefore gives no password.
    size_t lf = joined.find('\n');
    bool ok =
        lf != std::string::npos && same_any_case(std::string_view(joined).substr(lf + 1), user);
    if (ok) plain = joined.substr(0, lf);
    qvc_wipe(&joined);
    if (!ok) return false;
  } else if (key == "password64") {
    // The value is two blocks of 32 characters: the first encodes the password plus four check
    // characters, the second the account. legacy_decode accepts only 32 characters, so the whole
    // value must be 64 long.
    if (value.size() < 32) return false;
    std::string account, first;
    if (!legacy_decode(std::string_view(value).substr(32), qvc_limits::kUser, &account))
      return false;
    // The last four characters of the decoded first block must equal the first four of the encoded
    // second block, which ties the halves together. If the second block starts with "K3x9", a
    // first block decoding to "pwK3x9" yields "pw". The size test must come before the compare,
    // which would otherwise start before the text.
    bool ok = same_any_case(account, user) && legacy_decode(value.substr(0, 32), 64, &first) &&
              first.size() >= 4 && first.compare(first.size() - 4, 4, value, 32, 4) == 0;
    if (ok) plain = first.substr(0, first.size() - 4);
    qvc_wipe(&first);
    if (!ok) return false;
  } else {
    return false;
  }
  // Checked before encoding, so that no password beyond the limit reaches the object.
  if (plain.size() > qvc_limits::kPassword) {
    qvc_wipe(&plain);
    return false;
  }
  *encoded = qvc_encode_password(plain);
  qvc_wipe(&plain);
  return !encoded->empty();
}

bool qvc_read_file(QvcConfig* c, QvcPlatform* p, const std::string& file) {
  // All work happens on a copy, so a failed read leaves the caller's object as it was, and fields
  // the file does not hold keep their values.
  QvcConfig n = *c;
  Reader r{p, file};
  n.server_qor = r.text("ApplicationServer", "qor");
  n.qorshell = r.text("ApplicationServer", "qorshell");
  n.command = r.text("ApplicationServer", "command");

  n.login_dialog = r.text("Remote", "logindialog");
  std::u16string protocol = r.text("Remote", "protocol");
  // An unknown protocol falls back to EXEC, and a known one is replaced by its stored spelling, so
  // the exact comparisons below are enough.
  const QvcProtocolSpelling* spelling = qvc_find_protocol(protocol);
  n.protocol = spelling ? spelling->stored : u"EXEC";
  if (n.protocol == u"EXEC") {
    // EXEC has a fixed port; the portnumber key is not even read, so a value too long there cannot
    // fail the load.
    n.port = 512;
  } else {
    // A port that is no number from 1 to 65535 would connect elsewhere than
    // the file meant: the reader's default stands in for it.
    int64_t port = 0;
    std::string text = r.get("Remote", "portnumber");
    n.port = qvc_parse_int(text, &port) && port > 0 && port <= 65535 ? static_cast<uint16_t>(port)
                                                                     : 7150;
  }
  // UL and SSPI go together: SSPI forces UL, and UL with any other protocol becomes YES.
  if (n.protocol == u"SSPI")
    n.login_dialog = u"UL";
  else if (qvc_same_text_any_case(n.login_dialog, u"UL"))
    n.login_dialog = u"YES";

  n.hostname = r.text("Remote", "hostname");
  n.domain = r.text("Remote", "domain");
  n.username = r.text("Remote", "username");

  // Only the first form that is not empty is tried. If it does not decode, the older ones are not
  // consulted.
  const char* form = "passwordx";
  std::string value = r.get("Remote", "passwordx");
  if (value.empty()) {
    form = "password64";
    value = r.get("Remote", "password64");
  }
  if (value.empty()) {
    form = "password";
    value = r.get("Remote", "password");
  }
  std::string encoded;
  // A policy value of 0 keeps the stored password from being decoded. Without a usable password, a
  // login without dialog would have nothing to log in with, so NO becomes YES.
  if (n.password_policy.value() != 0 && qvc_decode_password_from_file(form, value, p, &encoded)) {
    n.password = p->host()->from_local(encoded);
  } else if (qvc_same_text_any_case(n.login_dialog, u"NO")) {
    n.password.clear();
    n.login_dialog = u"YES";
  }
  qvc_wipe(&value);
  qvc_wipe(&encoded);

  n.locale = r.text("NLS", "locale");
  n.rtl_reading = r.text("NLS", "rtlreading");

  const int ppi = p->pixels_per_inch();
  const QvcFont fixed{u"Fixedsys", 90000, 400, false, 1};
  read_font(&r, "80", &n.font80, fixed, ppi);
  read_font(&r, "132", &n.font132, fixed, ppi);
  // Without a face name in the file the data font is not read at all and keeps what the object
  // had.
  if (!r.get("Font", "fontNameData").empty())
    read_font(&r, "Data", &n.font_data, n.default_data_font, ppi);

  n.class_name = r.text("Automation", "className");
  n.clsid = r.text("Automation", "classId");
  n.modified = false;
  // The one test for all the reads above. The copy may already hold a decoded password, so it is
  // wiped before the copy goes away.
  if (!r.ok) {
    qvc_wipe(&n.password);
    return false;
  }
  // Wiped before the assignment, which may release or reuse the old buffer with the password still
  // in it.
  qvc_wipe(&c->password);
  *c = n;
  return true;
}

bool qvc_write_file(QvcConfig* c, QvcPlatform* p, const std::string& file) {
  auto text = [&](const char* section, const char* key, const std::u16string& v) {
    return write_text(p, file, section, key, v);
  };
  if (!text("ApplicationServer", "qor", c->server_qor) ||
      !text("ApplicationServer", "qorshell", c->qorshell) ||
      !text("ApplicationServer", "command", c->command) ||
      !text("Remote", "protocol", c->protocol) || !text("Remote", "hostname", c->hostname) ||
      !write(p, file, "Remote", "portnumber", std::to_string(c->port)) ||
      !text("Remote", "username", c->username.substr(0, qvc_limits::kUser)) ||
      !text("Remote", "domain", c->domain) || !text("Remote", "logindialog", c->login_dialog))
    return false;
  // With UL the key gets "*": as it is not empty, the reader stops at passwordx and does not go on
  // to the older forms.
  if (qvc_same_text_any_case(c->login_dialog, u"UL")) {
    if (!write(p, file, "Remote", "passwordx", "*")) return false;
  } else if (c->login_dialog == u"YES") {
    if (!write(p, file, "Remote", "passwordx", "")) return false;
  } else {
    std::string x = qvc_encode_password_for_file(*c, p);
    // An empty result means there is nothing to store, and the key keeps its earlier value.
    bool ok = x.empty() || write(p, file, "Remote", "passwordx", x);
    qvc_wipe(&x);
    if (!ok) return false;
  }
  if (!text("NLS", "locale", c->locale) || !text("NLS", "rtlreading", c->rtl_reading)) return false;
  const int ppi = p->pixels_per_inch();
  if (!write_font(p, file, "80", c->font80, ppi) || !write_font(p, file, "132", c->font132, ppi))
    return false;
  if (c->data_font_set && !write_font(p, file, "Data", c->font_data, ppi)) return false;
  // Must run before the Automation keys are written, since the check can change the class name and
  // id in the object. Its result is not needed: the keys are written either way.
  p->check_client_class(c, file);
  if (!text("Automation", "className", c->class_name) || !text("Automation", "classId", c->clsid))
    return false;
  // Registration comes last, once the file holds the class it is registered for.
  p->register_client_class(c, file);
  c->modified = false;
  return true;
}

bool qvc_load(QvcConfig* c, QvcPlatform* p, QvcText name) {
  // The reset comes before any test, so every failure below leaves the object at its defaults.
  qvc_reset(c);
  std::string file;
  if (!file_name(p, name, &file)) return false;
  if (file.size() < 4 || !ends_any_case(file, ".qvc") || !p->file_exists(file) ||
      !qvc_read_file(c, p, file)) {
    c->file_name.clear();
    return false;
  }
  c->file_name = name->substr(0, qvc_limits::kFileName);
  std::string instance;
  // Set before the class check because CQvConfig::CheckClientClass passes this flag to its
  // decision.
  c->outside_storage = !qvc_find_instance_of_file(p, file, &instance);
  // From here on the file has been read, so nothing about the automation class turns the load into
  // a failure.
  if (!qvc_use_configuration_library(p, file)) return true;
  if (!p->check_client_class(c, file)) return true;
  // The settled class is written back only to files in a known directory; a file elsewhere is not
  // changed by loading it.
  if (!c->outside_storage) write_automation(c, p, file);
  p->register_client_class(c, file);
  return true;
}

bool qvc_save(QvcConfig* c, QvcPlatform* p, QvcText name) {
  std::string file;
  if (!file_name(p, name, &file) || file.find(".qvc") == std::string::npos) {
    c->file_name.clear();
    return false;
  }
  // Set before writing, so the object keeps the new name even when the write fails.
  c->file_name = name->substr(0, qvc_limits::kFileName);
  return qvc_write_file(c, p, file);
}

bool qvc_delete(QvcConfig*, QvcPlatform* p, QvcText name) {
  std::string file;
  if (!file_name(p, name, &file) || file.find(".qvc") == std::string::npos) return false;
  std::string class_name, clsid;
  // The file names the class to remove; only a per-file class of the
  // client is ever removed, never any other registration a crafted file
  // might name (the step itself checks that the class serves this file).
  if (p->profile()->get(file, "Automation", "className", "", 512, &class_name) ==
          QvcProfile::Read::kOk &&
      p->profile()->get(file, "Automation", "classId", "", 512, &clsid) == QvcProfile::Read::kOk &&
      class_name.rfind("Tolm.Application.", 0) == 0)
    p->unregister_client_class(clsid, class_name, file);
  // Comes after the class is unregistered, because the class name and id are read from this file.
  // It runs whether or not a class was removed.
  return p->remove_file(file);
}

bool qvc_rename(QvcConfig* c, QvcPlatform* p, QvcText old_name, QvcText new_name) {
  std::string from, to;
  if (!file_name(p, old_name, &from) || !file_name(p, new_name, &to) ||
      from.find(".qvc") == std::string::npos || to.find(".qvc") == std::string::npos ||
      !p->copy_new(from, to))
    return false;
  // The old file goes first, together with its class, so that the class can then be registered for
  // the new path. If the removal fails the copy stays, its class is still handled, and the result
  // is false.
  bool ok = qvc_delete(c, p, old_name);
  if (p->check_client_class(c, to)) write_automation(c, p, to);
  p->register_client_class(c, to);
  return ok;
}
