// The configuration file: round trips of every key, hand-written files,
// the password forms, the file-name rules and the file operations. The
// same cases run natively over the in-memory profile and under Wine over
// the system's profile functions writing real files in a test folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "qvc_file.h"
#include "qvc_font.h"
#include "qvc_memprofile.h"
#include "tolm_crypt.h"
#ifdef _WIN32
#include <windows.h>

#include "qortest.h"
#include "qvc_platform.h"
#endif

namespace {

#ifdef _WIN32
// Real files in a test folder, read back with the system's functions.
struct Bed {
  // Bed offers the same members over the real system and over the fake, so a test body that uses
  // it compiles unchanged for both.
  qortest::TempDir dir;
  QvcPlatform* p = qvc_system_platform();
  std::string path(const std::string& name) { return dir.path().string() + "\\" + name; }
  // Binary mode keeps line feeds from becoming CR LF, so a later raw() can be compared byte for
  // byte with the text written here.
  void write_raw(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  // Tells a missing key from an empty one. The system function returns its default text when the
  // key is absent, so a default of "\x01" comes back as nullopt, while "passwordx=" comes back as
  // an empty string.
  std::optional<std::string> key(const std::string& file, const char* section, const char* k) {
    std::string buf(4096, '\0');
    DWORD n = GetPrivateProfileStringA(section, k, "\x01", buf.data(), 4096, file.c_str());
    // The call returns the number of characters copied without the terminator. Cutting the buffer
    // to that length drops the padding that would otherwise spoil every comparison.
    buf.resize(n);
    if (buf == "\x01") return std::nullopt;
    return buf;
  }
  bool exists(const std::string& file) {
    return GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  std::string raw(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};
#else
struct Bed {
  QvcFakePlatform fake;
  // Points into this same object, so a Bed must not be copied: the copy's p would still refer to
  // the original's fake. The helpers take it by reference.
  QvcPlatform* p = &fake;
  std::string path(const std::string& name) { return "C:\\test\\" + name; }
  void write_raw(const std::string& file, const std::string& text) { fake.mem.files[file] = text; }
  std::optional<std::string> key(const std::string& file, const char* section, const char* k) {
    const std::string* v = fake.mem.find(file, section, k);
    return v ? std::optional<std::string>(*v) : std::nullopt;
  }
  bool exists(const std::string& file) { return fake.mem.files.count(file) != 0; }
  // The subscript adds an empty entry for a name that is not there, so calling this on an absent
  // file makes exists() true afterwards.
  std::string raw(const std::string& file) { return fake.mem.files[file]; }
};
#endif

// Widens each byte to one code unit without decoding anything, so it is meant for ASCII text only.
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct Object {
  QvcConfig c;
  // A machine policy of 1 lets a stored password be taken from a file; the PasswordxUnderPolicy0
  // case passes 0 to see it dropped.
  explicit Object(int machine_policy = 1) {
    QvcPolicy pw;
    pw.machine = machine_policy;
    // The last argument is the menu font. Its name and its size of 80000 reappear as the data
    // font's defaults, which later tests check.
    qvc_construct(&c, pw, QvcPolicy{}, QvcFont{u"Tahoma", 80000, 400, false, 1});
  }
};

std::string current_user(Bed& bed) {
  std::string u;
  // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_TRUE(bed.p->current_user(&u));
  return u;
}

// The configuration holds the password in encoded form, so tests compare it through the decoder. A
// failed decode yields a marker text, which makes the comparison fail with a readable message.
std::string plain_of(const QvcConfig& c) {
  std::string encoded(c.password.begin(), c.password.end()), plain;
  return qvc_decode_password(encoded, 64, &plain) ? plain : "<undecodable>";
}

// Method 4 makes the form used for passwordx, method 0 the legacy form used inside password64. A
// result above zero counts as success.
std::string encode(const std::string& plain, int method) {
  char out[800];
  EXPECT_GT(tolm_encrypt(plain.c_str(), out, sizeof out, method, 0), 0);
  return out;
}

bool load(QvcConfig* c, Bed& bed, const std::string& file) {
  std::u16string name = u16(file);
  return qvc_load(c, bed.p, &name);
}
bool save(QvcConfig* c, Bed& bed, const std::string& file) {
  std::u16string name = u16(file);
  return qvc_save(c, bed.p, &name);
}

TEST(QvcFile, RoundTripOfEveryKey) {
  Bed bed;
  QvcLatin1Host host;
  Object a;
  QvcConfig& c = a.c;
  std::u16string v;
  // Stores the text in v and returns its address, since the setters take pointers. Each call
  // overwrites the last one, so a returned pointer is good only until the next put.
  auto put = [&](std::u16string s) { return v = s, &v; };
  ASSERT_EQ(qvc_put_plain(&c, &QvcConfig::server_qor, put(u"/qor/env@1"), &host), QvcPut::kStored);
  qvc_put_plain(&c, &QvcConfig::qorshell, put(u"myshell"), &host);
  qvc_put_plain(&c, &QvcConfig::command, put(u"run menu -x"), &host);
  // The setters bring some values to a standard form: "TolmLogin" reads back as "TOLM" and the
  // locale "hebrew" as "HEBREW".
  qvc_put_protocol(&c, put(u"TolmLogin"));
  qvc_put_port(&c, 7200);
  qvc_put_plain(&c, &QvcConfig::hostname, put(u"srv.example"), &host);
  qvc_put_username(&c, put(u"ann"), &host);
  qvc_put_domain(&c, put(u"CORP"), &host);
  qvc_put_login_dialog(&c, put(u"NO"));
  qvc_put_password(&c, put(u"s3cret pw"), &host);
  qvc_put_locale(&c, put(u"hebrew"));
  qvc_put_plain(&c, &QvcConfig::rtl_reading, put(u"YES"), &host);
  c.font80 = QvcFont{u"Courier New", 120000, 700, true, 1};
  c.font132 = QvcFont{u"Lucida Console", 75000, 400, false, 1};
  c.font_data = QvcFont{u"Arial", 105000, 700, false, 1};
  // The font fields are assigned directly here, so the flag must be set by hand. Saving an object
  // without a data font of its own leaves fontNameData out of the file.
  c.data_font_set = true;
  c.class_name = u"Tolm.Application.Round";
  c.clsid = u"{11111111-2222-3333-4444-555555555555}";

  const std::string file = bed.path("round.qvc");
  ASSERT_TRUE(save(&c, bed, file));
  // A successful save also marks the object as unmodified.
  EXPECT_FALSE(c.modified);
  EXPECT_EQ(bed.key(file, "Font", "fontWidth80"), "0");
  // The file holds words where the object holds values: weight 700 is written as "bold" and a
  // false italic flag as "NO".
  EXPECT_EQ(bed.key(file, "Font", "fontWeight80"), "bold");
  EXPECT_EQ(bed.key(file, "Font", "fontItalic132"), "NO");
  EXPECT_EQ(bed.key(file, "Remote", "portnumber"), "7200");
  // Only the prefix is checked here; the password itself is compared in decoded form after the
  // load.
  EXPECT_EQ(bed.key(file, "Remote", "passwordx")->substr(0, 4), "$1C$");

  // Loading into a fresh object makes sure that no value checked below is left over from the one
  // that was saved.
  Object b;
  ASSERT_TRUE(load(&b.c, bed, file));
  const QvcConfig& r = b.c;
  EXPECT_EQ(r.server_qor, u"/qor/env@1");
  EXPECT_EQ(r.qorshell, u"myshell");
  EXPECT_EQ(r.command, u"run menu -x");
  EXPECT_EQ(r.protocol, u"TOLM");
  EXPECT_EQ(r.port, 7200);
  EXPECT_EQ(r.hostname, u"srv.example");
  EXPECT_EQ(r.username, u"ann");
  EXPECT_EQ(r.domain, u"CORP");
  EXPECT_EQ(r.login_dialog, u"NO");
  EXPECT_EQ(plain_of(r), "s3cret pw");
  EXPECT_EQ(r.locale, u"HEBREW");
  EXPECT_EQ(r.rtl_reading, u"YES");
  struct {
    const QvcFont& got;
    const QvcFont& want;
  } fonts[] = {{r.font80, c.font80}, {r.font132, c.font132}, {r.font_data, c.font_data}};
  for (const auto& f : fonts) {
    EXPECT_EQ(f.got.name, f.want.name);
    // The file stores a font height, and turning it into a size depends on the pixels per inch. A
    // mismatch may therefore appear only at some resolutions, so the message names the current
    // one.
    EXPECT_EQ(f.got.size, f.want.size) << "at " << bed.p->pixels_per_inch() << " ppi";
    EXPECT_EQ(f.got.weight, f.want.weight);
    EXPECT_EQ(f.got.italic, f.want.italic);
  }
  EXPECT_EQ(r.class_name, u"Tolm.Application.Round");
  EXPECT_EQ(r.clsid, u"{11111111-2222-3333-4444-555555555555}");
  EXPECT_EQ(r.file_name, u16(file));
  EXPECT_FALSE(r.modified);
}

TEST(QvcFile, PasswordxSpecialValuesAndDataFontOnlyWhenPut) {
  Bed bed;
  Object a;
  std::u16string ul = u"UL";
  const std::string file = bed.path("ul.qvc");
  qvc_put_login_dialog(&a.c, &ul);
  ASSERT_TRUE(save(&a.c, bed, file));
  // Login dialog "UL" is saved as a single "*" in place of an encoded password.
  EXPECT_EQ(bed.key(file, "Remote", "passwordx"), "*");
  EXPECT_FALSE(bed.key(file, "Font", "fontNameData"));

  Object b;
  const std::string yes = bed.path("yes.qvc");
  ASSERT_TRUE(save(&b.c, bed, yes));
  // With no password the key is still written, but empty. That differs from a missing key, for
  // which key() would return nullopt.
  EXPECT_EQ(bed.key(yes, "Remote", "passwordx"), "");
  // Without fontNameData the data font keeps the menu-based default.
  ASSERT_TRUE(load(&b.c, bed, yes));
  EXPECT_EQ(b.c.font_data.name, u"Tahoma");
  EXPECT_FALSE(b.c.data_font_set);
}

// Hand-written files and what a load makes of them.
struct FileCase {
  const char* name;
  const char* text;  // %X% stands for a passwordx of the current user, %O% of another
  int machine_policy;
  // When this is false, the columns after it hold the defaults of a new object (EXEC, 512, YES, no
  // password), whatever the file says.
  bool loads;
  const char16_t* protocol;
  int port;
  const char16_t* login;
  const char* password;  // plain text expected, "" for none
};

std::string expand(std::string text, const std::string& user) {
  auto replace = [&](const std::string& marker, const std::string& with) {
    // Replaces every occurrence and relies on each marker being exactly three characters long.
    // Text that contained its own marker would keep this loop running forever.
    for (size_t at; (at = text.find(marker)) != std::string::npos;) text.replace(at, 3, with);
  };
  // The plain text of a passwordx is the password, a line feed and the account it is bound to. A
  // load under another account drops the password, which %O% checks.
  replace("%X%", encode("pw1\n" + user, 4));
  replace("%O%", encode("pw1\nsomeoneelse", 4));
  // password64: legacy password + check characters, legacy account.
  std::string account = encode(user, 0);
  // The first four characters of the encoded account are appended to the password before it is
  // encoded, and the encoded account follows. For "pw6" that makes seven plain characters, of
  // which the load must give back only the first three.
  replace("%6%", encode("pw6" + account.substr(0, 4), 0) + account);
  // The check characters "XXXX" do not match the account's encoding, so the load has to refuse
  // this password although it decodes.
  replace("%W%", encode("pw6XXXX", 0) + account);
  // This text has no line feed and so no account. It is refused as a passwordx but accepted under
  // the old key "password", which is bound to nobody.
  replace("%L%", encode("pwL", 4));
  return text;
}

class QvcFileFixtures : public ::testing::TestWithParam<FileCase> {};

TEST_P(QvcFileFixtures, Load) {
  const FileCase& fc = GetParam();
  Bed bed;
  const std::string file = bed.path("fixture.qvc");
  // Kept for the last check, which compares the file with exactly these bytes after the load.
  const std::string written = expand(fc.text, current_user(bed));
  bed.write_raw(file, written);
  Object o(fc.machine_policy);
  EXPECT_EQ(load(&o.c, bed, file), fc.loads);
  EXPECT_EQ(o.c.protocol, fc.protocol);
  EXPECT_EQ(o.c.port, fc.port);
  EXPECT_EQ(o.c.login_dialog, fc.login);
  if (*fc.password) {
    EXPECT_EQ(plain_of(o.c), fc.password);
  } else {
    EXPECT_TRUE(o.c.password.empty());
  }
  // A refused file must not leave traces: the name stays empty, and so does the host name, even
  // where the file gave one.
  if (!fc.loads) {
    EXPECT_TRUE(o.c.file_name.empty());
    EXPECT_TRUE(o.c.hostname.empty());
  }
  // A load never writes the file (no class is registered here).
  EXPECT_EQ(bed.raw(file), written);
}

// FileCase keeps plain pointers, so these built strings live at namespace scope to outlast the
// table. 511 characters are one too many for a host name; kHostAtLimit below has 510 and loads.
const std::string kLongHost = "[Remote]\nprotocol=TOLM\nhostname=" + std::string(511, 'h') + "\n";
const std::string kFullUser = "[Remote]\nusername=" + std::string(321, 'u') + "\n";
// The protocol follows the overlong command and is valid, yet the case expects EXEC: a failed load
// does not apply the other settings of the file.
const std::string kLongCommand =
    "[ApplicationServer]\ncommand=" + std::string(600, 'c') + "\n[Remote]\nprotocol=TOLM\n";
const std::string kHostAtLimit =
    "[Remote]\nprotocol=TOLM\nhostname=" + std::string(510, 'h') + "\n";

// The rows show how settings depend on each other. EXEC keeps port 512 even when the file says
// 7000. TOLM falls back to 7150 for 70000, -1 and "abc". SSPI forces the login dialog to UL, while
// UL under TOLM becomes YES. A stored password that cannot be used turns a login dialog of NO into
// YES, because there is then nothing to log in with silently; a usable one leaves NO in place.
INSTANTIATE_TEST_SUITE_P(
    Table, QvcFileFixtures,
    ::testing::Values(
        FileCase{"Empty", "", 1, true, u"EXEC", 512, u"YES", ""},
        FileCase{"RexecPort7000", "[Remote]\nprotocol=rexec\nportnumber=7000\n", 1, true, u"EXEC",
                 512, u"YES", ""},
        FileCase{"TolmDefaultPort", "[Remote]\nprotocol=TolmLogin\n", 1, true, u"TOLM", 7150,
                 u"YES", ""},
        FileCase{"SspiLoginForcesUL", "[Remote]\nprotocol=SSPI Login\nlogindialog=NO\n", 1, true,
                 u"SSPI", 7150, u"UL", ""},
        FileCase{"ULUnderTolmBecomesYes", "[Remote]\nprotocol=TOLM\nlogindialog=ul\n", 1, true,
                 u"TOLM", 7150, u"YES", ""},
        FileCase{"UnknownProtocolIsExec", "[Remote]\nprotocol=telnet\nportnumber=23\n", 1, true,
                 u"EXEC", 512, u"YES", ""},
        FileCase{"PortBeyond65535", "[Remote]\nprotocol=TOLM\nportnumber=70000\n", 1, true, u"TOLM",
                 7150, u"YES", ""},
        FileCase{"PortNegative", "[Remote]\nprotocol=TOLM\nportnumber=-1\n", 1, true, u"TOLM", 7150,
                 u"YES", ""},
        FileCase{"PortNotNumeric", "[Remote]\nprotocol=TOLM\nportnumber=abc\n", 1, true, u"TOLM",
                 7150, u"YES", ""},
        FileCase{"PasswordxOfThisAccount", "[Remote]\nlogindialog=NO\npasswordx=%X%\n", 1, true,
                 u"EXEC", 512, u"NO", "pw1"},
        FileCase{"PasswordxOfAnotherAccount", "[Remote]\nlogindialog=NO\npasswordx=%O%\n", 1, true,
                 u"EXEC", 512, u"YES", ""},
        FileCase{"PasswordxUnderPolicy0", "[Remote]\nlogindialog=NO\npasswordx=%X%\n", 0, true,
                 u"EXEC", 512, u"YES", ""},
        FileCase{"PasswordxWithoutLineFeed", "[Remote]\nlogindialog=NO\npasswordx=%L%\n", 1, true,
                 u"EXEC", 512, u"YES", ""},
        FileCase{"PasswordxNotDecoding", "[Remote]\nlogindialog=NO\npasswordx=$1C$0123XYZ\n", 1,
                 true, u"EXEC", 512, u"YES", ""},
        FileCase{"Password64", "[Remote]\nlogindialog=NO\npassword64=%6%\n", 1, true, u"EXEC", 512,
                 u"NO", "pw6"},
        FileCase{"Password64WrongCheck", "[Remote]\nlogindialog=NO\npassword64=%W%\n", 1, true,
                 u"EXEC", 512, u"YES", ""},
        FileCase{"Password64Short", "[Remote]\nlogindialog=NO\npassword64=ABCDEFGH\n", 1, true,
                 u"EXEC", 512, u"YES", ""},
        FileCase{"OldestPasswordAsItIs", "[Remote]\nlogindialog=NO\npassword=%L%\n", 1, true,
                 u"EXEC", 512, u"NO", "pwL"},
        FileCase{"HostFillsItsBuffer", kLongHost.c_str(), 1, false, u"EXEC", 512, u"YES", ""},
        FileCase{"UserFillsItsBuffer", kFullUser.c_str(), 1, false, u"EXEC", 512, u"YES", ""},
        FileCase{"CommandTooLong", kLongCommand.c_str(), 1, false, u"EXEC", 512, u"YES", ""},
        FileCase{"HostAtTheLimit", kHostAtLimit.c_str(), 1, true, u"TOLM", 7150, u"YES", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QvcFile, FontKeysThatCannotMakeAFont) {
  Bed bed;
  const std::string file = bed.path("fonts.qvc");
  // Each font is spoiled in its own way: a height of 0, a name of 40 letters with a height that is
  // no number, and a height far out of range. The usable keys beside them must still be taken.
  bed.write_raw(file,
                "[Font]\nfontName80=Courier\nfontHeight80=0\nfontName132=" + std::string(40, 'L') +
                    "\nfontHeight132=huge\nfontNameData=Arial\nfontHeightData=-99999999\n"
                    "fontWeightData=BOLD\nfontItalicData=no\n");
  Object o;
  ASSERT_TRUE(load(&o.c, bed, file));
  EXPECT_EQ(o.c.font80.name, u"Courier");
  // A bad height costs only the size: the name "Courier" is kept and the size falls back to 90000.
  // For font132 the overlong name is replaced as well, by "Fixedsys".
  EXPECT_EQ(o.c.font80.size, 90000);
  EXPECT_EQ(o.c.font80.italic, false);
  EXPECT_EQ(o.c.font132.name, u"Fixedsys");
  EXPECT_EQ(o.c.font132.size, 90000);
  EXPECT_EQ(o.c.font_data.name, u"Arial");
  EXPECT_EQ(o.c.font_data.size, 80000);  // the menu font's size stands in
  // The weight word is matched without regard to case, since a save writes it as "bold" and the
  // file here says "BOLD".
  EXPECT_EQ(o.c.font_data.weight, 700);
  // A file without fontHeight: the reader's "11" is taken by its magnitude.
  const std::string bare = bed.path("bare.qvc");
  bed.write_raw(bare, "[Font]\nfontName80=Courier\n");
  ASSERT_TRUE(load(&o.c, bed, bare));
  // Checked apart from the equality below, which would also hold if both sides were zero.
  EXPECT_GT(o.c.font80.size, 0);
  EXPECT_EQ(o.c.font80.size, qvc_size_from_height(-11, bed.p->pixels_per_inch()));
}

TEST(QvcFile, NameRules) {
  Bed bed;
  Object o;
  // The rows share one object and run in order, each saving first and then loading the same name.
  // "CAPS.QVC" fails to load only because the save wrote no file; the name itself would be
  // accepted, as UPPER.QVC shows further down.
  struct Row {
    const char* name;
    bool save_ok;
    bool load_ok;  // after the save (when it wrote)
  } rows[] = {
      {"plain.qvc", true, true},
      {"CAPS.QVC", false, false},    // Save needs ".qvc" in exact case
      {"two.qvc.bak", true, false},  // Load needs it at the end
      {"noext", false, false},
  };
  for (const Row& r : rows) {
    const std::string file = bed.path(r.name);
    EXPECT_EQ(save(&o.c, bed, file), r.save_ok) << r.name;
    if (!r.save_ok) {
      // The first row's load has set a file name by the time "CAPS.QVC" is refused, so this also
      // shows that a refused save clears the name.
      EXPECT_TRUE(o.c.file_name.empty());
    }
    EXPECT_EQ(load(&o.c, bed, file), r.load_ok) << r.name;
  }
  // Load takes ".qvc" in any case at the end.
  const std::string caps = bed.path("UPPER.QVC");
  bed.write_raw(caps, "[Remote]\nhostname=up\n");
  EXPECT_TRUE(load(&o.c, bed, caps));
  EXPECT_EQ(o.c.hostname, u"up");
  EXPECT_FALSE(load(&o.c, bed, bed.path("missing.qvc")));
  // Three characters, shorter than the extension itself, so the check of the name's end must cope
  // with a name that has no room for it.
  EXPECT_FALSE(load(&o.c, bed, ".qv"));
  EXPECT_FALSE(qvc_load(&o.c, bed.p, nullptr));
}

TEST(QvcFile, RenameAndDelete) {
  Bed bed;
  Object o;
  const std::string a = bed.path("a.qvc"), b = bed.path("b.qvc"), c = bed.path("c.qvc");
  bed.write_raw(a, "[Remote]\nhostname=ha\n");
  bed.write_raw(b, "[Remote]\nhostname=hb\n");
  std::u16string ua = u16(a), ub = u16(b), uc = u16(c), bad = u16(bed.path("c.txt"));
  // Onto an existing file: fails and leaves both.
  EXPECT_FALSE(qvc_rename(&o.c, bed.p, &ua, &ub));
  EXPECT_EQ(bed.key(a, "Remote", "hostname"), "ha");
  EXPECT_EQ(bed.key(b, "Remote", "hostname"), "hb");
  // The new name must end in ".qvc" too; a refusal leaves the source where it was, and the next
  // rename still needs it.
  EXPECT_FALSE(qvc_rename(&o.c, bed.p, &ua, &bad));
  EXPECT_TRUE(bed.exists(a));
  EXPECT_TRUE(qvc_rename(&o.c, bed.p, &ua, &uc));
  EXPECT_FALSE(bed.exists(a));
  EXPECT_EQ(bed.key(c, "Remote", "hostname"), "ha");
  EXPECT_TRUE(qvc_delete(&o.c, bed.p, &uc));
  EXPECT_FALSE(bed.exists(c));
  // The file went with the delete above, so deleting it a second time reports failure.
  EXPECT_FALSE(qvc_delete(&o.c, bed.p, &uc));
  std::u16string txt = u16(bed.path("b.txt"));
  EXPECT_FALSE(qvc_delete(&o.c, bed.p, &txt));
}

TEST(QvcFile, FailedWriteStops) {
#ifdef _WIN32
  Bed bed;
  Object o;
  // A folder that does not exist: the first profile write fails.
  EXPECT_FALSE(save(&o.c, bed, bed.path("nofolder\\x.qvc")));
#else
  Bed bed;
  Object o;
  // Makes the fake's writes fail partway through the save.
  bed.fake.mem.fail_put_after = 3;
  const std::string file = bed.path("x.qvc");
  EXPECT_FALSE(save(&o.c, bed, file));
  // The count shows that the save gives up at the failure and does not go on to the remaining
  // keys. Nothing is rolled back: command is already in the file, while protocol was never
  // written.
  EXPECT_EQ(bed.fake.mem.puts, 3);
  EXPECT_TRUE(bed.key(file, "ApplicationServer", "command"));  // the keys before stay
  EXPECT_FALSE(bed.key(file, "Remote", "protocol"));
#endif
}

// A password is normally bound to the account that runs the save. Here a second user name,
// followed by a special domain text, binds it to a given account instead.
TEST(QvcFile, BoundUserPasswordIsForThatAccount) {
  Bed bed;
  QvcLatin1Host host;
  Object o;
  std::u16string v;
  auto put = [&](std::u16string s) { return v = s, &v; };
  qvc_put_login_dialog(&o.c, put(u"NO"));
  qvc_put_username(&o.c, put(u"ann"), &host);
  qvc_put_password(&o.c, put(u"pw"), &host);
  // The order matters: this name comes after the password and just before the special domain. It
  // ends up as the account inside passwordx, while the login user saved in the file stays "ann".
  qvc_put_username(&o.c, put(u"otheracct"), &host);
  qvc_put_domain(&o.c, put(u"__PLOVERNUDKX"), &host);
  const std::string file = bed.path("given.qvc");
  ASSERT_TRUE(save(&o.c, bed, file));
  std::string x = *bed.key(file, "Remote", "passwordx"), plain;
  ASSERT_TRUE(qvc_decode_password(x, 400, &plain, 4));
  // The account after the line feed is the one given above and not the current user's, so a load
  // by the current user would not accept this password.
  EXPECT_EQ(plain, "pw\notheracct");
  EXPECT_EQ(bed.key(file, "Remote", "username"), "ann");
}

}  // namespace

#ifndef _WIN32
namespace {

// Uses the fake platform directly, because instances, folders and flags must have fixed values
// here.
TEST(QvcKnownDirectories, OrderAndMatching) {
  QvcFakePlatform p;
  p.instance_names = {"Env1", "Env2"};
  p.storage = {{"Env2", "D:\\store"}};
  p.qor_u_values = {{"Env1", "C:\\users\\u1"}};
  p.docs = "C:\\Public";
  p.appdata = "C:\\App";
  std::vector<std::string> got;
  for (const QvcKnownDir& d : qvc_known_directories(&p)) got.push_back(d.instance + "=" + d.dir);
  // Each instance first gives its storage path, then its QOR_U with "\config", and only after all
  // of those come the shared folders, documents before application data. Env1 has no storage path,
  // so that entry is left out; Env2 has no QOR_U, and its entry appears with "::::" in that place.
  EXPECT_EQ(
      got,
      (std::vector<std::string>{
          "Env1=C:\\users\\u1\\config", "Env2=D:\\store", "Env2=::::\\config",
          "Env1=C:\\Public\\Tarvex\\QV\\Env1\\config", "Env1=C:\\App\\Tarvex\\QV\\Env1\\config",
          "Env2=C:\\Public\\Tarvex\\QV\\Env2\\config", "Env2=C:\\App\\Tarvex\\QV\\Env2\\config"}));
  // A file belongs to an instance when its folder equals a known directory, compared without
  // regard to case. A subfolder such as D:\store\sub does not count, and neither does a name
  // without a folder.
  struct Row {
    const char* file;
    const char* instance;  // null: none
  } rows[] = {
      {"c:\\USERS\\u1\\CONFIG\\a.qvc", "Env1"},
      {"D:\\store\\b.qvc", "Env2"},
      {"D:\\store\\sub\\b.qvc", nullptr},
      {"::::\\config\\x.qvc", "Env2"},  // the stand-in is a text like any other
      {"C:\\App\\Tarvex\\QV\\Env2\\config\\c.qvc", "Env2"},
      {"plain.qvc", nullptr},
  };
  for (const Row& r : rows) {
    std::string instance;
    bool found = qvc_find_instance_of_file(&p, r.file, &instance);
    EXPECT_EQ(found, r.instance != nullptr) << r.file;
    if (r.instance) {
      EXPECT_EQ(instance, r.instance) << r.file;
    }
  }
  // A file in a known directory follows the flag of its own instance, so Env2's file gets true and
  // Env1's gets false. The file on E: belongs to no instance and still gets true.
  p.use_dll["Env2"] = true;
  EXPECT_TRUE(qvc_use_configuration_library(&p, "D:\\store\\b.qvc"));
  EXPECT_FALSE(qvc_use_configuration_library(&p, "C:\\users\\u1\\config\\a.qvc"));
  EXPECT_TRUE(qvc_use_configuration_library(&p, "E:\\elsewhere\\a.qvc"));
}

TEST(QvcKnownDirectories, LoadMarksOutsideStorage) {
  QvcFakePlatform p;
  p.instance_names = {"Env1"};
  p.storage = {{"Env1", "C:\\cfg"}};
  // An empty file is a valid configuration, so the load succeeds and only the folder decides
  // outside_storage.
  p.mem.files["C:\\cfg\\in.qvc"] = "";
  p.mem.files["C:\\other\\out.qvc"] = "[Automation]\nclassName=Tolm.Application.Out\nclassId={1}\n";
  QvcConfig c;
  qvc_construct(&c, QvcPolicy{}, QvcPolicy{}, QvcFont{u"Tahoma", 80000, 400, false, 1});
  std::u16string in = u"C:\\cfg\\in.qvc", out = u"C:\\other\\out.qvc";
  ASSERT_TRUE(qvc_load(&c, &p, &in));
  EXPECT_FALSE(c.outside_storage);
  ASSERT_TRUE(qvc_load(&c, &p, &out));
  EXPECT_TRUE(c.outside_storage);
  ASSERT_TRUE(qvc_delete(&c, &p, &out));
  EXPECT_EQ(p.unregistered, std::vector<std::string>{"Tolm.Application.Out {1}"});
  // When the class is to be registered, a file in a known directory gets
  // its class written back; a file elsewhere is left as it is.
  p.check_answer = true;
  p.use_dll["Env1"] = true;
  ASSERT_TRUE(qvc_load(&c, &p, &in));
  // The object last held class id {1} from out.qvc. An empty value here shows that the load reset
  // it before writing the class back, and that the key was really added to a file that began
  // empty.
  EXPECT_EQ(*p.mem.find("C:\\cfg\\in.qvc", "Automation", "classId"), "");
  // The delete above removed this file, so it is created again, empty, to show that a load from
  // outside the known directories adds nothing.
  p.mem.files["C:\\other\\out.qvc"] = "";
  ASSERT_TRUE(qvc_load(&c, &p, &out));
  EXPECT_EQ(p.mem.files["C:\\other\\out.qvc"], "");
  p.check_answer = false;
  // A file that names some other class removes the file and no class.
  p.mem.files["C:\\other\\foreign.qvc"] = "[Automation]\nclassName=Other.Server\nclassId={2}\n";
  std::u16string foreign = u"C:\\other\\foreign.qvc";
  ASSERT_TRUE(qvc_delete(&c, &p, &foreign));
  // The one entry is still the class from the earlier delete; Other.Server was not added.
  EXPECT_EQ(p.unregistered.size(), 1u);
  EXPECT_FALSE(p.file_exists("C:\\other\\foreign.qvc"));
}

}  // namespace
#endif

#ifdef _WIN32
namespace {

// The known directories from the test prefix's registry: the instance's
// StoragePath, its QOR_U (user hive) and the machine's USE_QVC_DLL.
TEST(QvcKnownDirectories, FromTheRegistry) {
  // The process id keeps runs at the same time from sharing keys, and the name apart from
  // instances already in the registry.
  const std::string inst = "QvcTestEnv" + std::to_string(GetCurrentProcessId());
  const std::string key = "SOFTWARE\\Tolm\\" + inst;
  auto set = [](HKEY root, const std::string& path, const char* name, const char* value) {
    // The size of a REG_SZ value includes its terminating null, hence the one added to the length.
    ASSERT_EQ(RegSetKeyValueA(root, path.c_str(), name, REG_SZ, value,
                              static_cast<DWORD>(strlen(value) + 1)),
              ERROR_SUCCESS);
  };
  set(HKEY_CURRENT_USER, key + "\\Configuration", "StoragePath", "C:\\qvcstore");
  set(HKEY_CURRENT_USER, key + "\\Environment", "QOR_U", "C:\\qvcusers\\ann");
  QvcPlatform* p = qvc_system_platform();
  std::vector<std::string> mine;
  // The list covers all instances found in the registry, so only this test's own entries are kept,
  // in their original order.
  for (const QvcKnownDir& d : qvc_known_directories(p))
    if (d.instance == inst) mine.push_back(d.dir);
  // Fatal on purpose: the next two lines index into the vector.
  ASSERT_GE(mine.size(), 2u);
  EXPECT_EQ(mine[0], "C:\\qvcstore");
  EXPECT_EQ(mine[1], "C:\\qvcusers\\ann\\config");
  std::string docs;
  ASSERT_TRUE(p->common_documents(&docs));
  // Searched for anywhere in the list, since only the places of the first two entries are checked.
  EXPECT_NE(std::find(mine.begin(), mine.end(), docs + "\\Tarvex\\QV\\" + inst + "\\config"),
            mine.end());
  std::string found;
  EXPECT_TRUE(qvc_find_instance_of_file(p, "c:\\QVCSTORE\\a.qvc", &found));
  EXPECT_EQ(found, inst);
  // Must run before the machine value is set below: the same file first gives false without
  // USE_QVC_DLL and then true with it.
  EXPECT_FALSE(qvc_use_configuration_library(p, "C:\\qvcstore\\a.qvc"));
  set(HKEY_LOCAL_MACHINE, "Software\\Tolm\\" + inst + "\\Configuration", "USE_QVC_DLL", "1");
  EXPECT_TRUE(qvc_use_configuration_library(p, "C:\\qvcstore\\a.qvc"));
  // The test wrote under both roots, so both are cleared; a key left behind would show up as an
  // instance in later listings.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    RegDeleteTreeA(root, key.c_str());
    RegDeleteKeyA(root, key.c_str());
  }
}

}  // namespace
#endif
