// The property pages' logic: what each page shows from the object, how it
// reacts to its controls, and the order and values of its puts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "qvc_pages.h"

namespace ids = qvc_page_ids;

namespace {

// Tests the page presenters without windows. FakeControls holds the controls' state and
// RecordingObject answers property reads from maps and logs puts as "name=value" strings. A
// control changed here does not notify the presenter, so a test first changes the state and then
// calls the matching handler, such as text_changed or protocol_chosen. The checks then compare
// control state, the modified flag, the dirty count and the ordered list of puts.
std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\u" + std::to_string(static_cast<int>(c));
    }
  }
  return out;
}

// The -1 defaults let a test tell a selection or limit that was never set from a real one.
struct Control {
  std::u16string text;
  bool enabled = true, read_only = false, checked = false;
  std::vector<std::u16string> items;
  int selected = -1, limit = -1;
};

// The dialog's controls as plain state.
class FakeControls : public QvcPageControls {
 public:
  // Looking up an id creates its control with the defaults, so a control the page never touched
  // reads as enabled, writable and empty.
  std::map<int, Control> c;
  // Counts the calls instead of keeping a flag, so a test can expect exactly one notice, or none.
  int dirty = 0;
  std::u16string text(int id) override { return c[id].text; }
  void set_text(int id, const std::u16string& t) override { c[id].text = t; }
  void set_limit(int id, int n) override { c[id].limit = n; }
  void enable(int id, bool on) override { c[id].enabled = on; }
  void set_read_only(int id, bool on) override { c[id].read_only = on; }
  bool checked(int id) override { return c[id].checked; }
  void set_checked(int id, bool on) override { c[id].checked = on; }
  void fill_list(int id, const std::vector<std::u16string>& items) override { c[id].items = items; }
  int selected(int id) override { return c[id].selected; }
  void select(int id, int index) override { c[id].selected = index; }
  // The range is dropped and the position leaves a marker in the text: 7200 gives "spin 0". A page
  // that set the spin on an edit's id would therefore fail the check of that edit's text.
  void set_spin(int id, int, int, int position) override { c[id].text = u"spin " + std::u16string(1, u'0' + position % 10); }
  void mark_dirty() override { ++dirty; }
  // What a user does: the control changes, then the page hears of it.
  void type(int id, const std::u16string& t) { c[id].text = t; }
};

// The object's properties, recording every put in order.
class RecordingObject : public QvcPageObject {
 public:
  // The puts below do not write back into these maps, so a read after Apply still returns what the
  // test put there.
  std::map<std::u16string, std::u16string> text;
  std::map<std::u16string, long> number;
  std::map<std::u16string, QvcFont> font;
  std::u16string plain_password;
  std::vector<std::string> puts;
  // A name missing from the map fails the read and leaves the output untouched; this is how a test
  // makes a property unreadable.
  bool get_text(const char16_t* name, std::u16string* out) override {
    auto it = text.find(name);
    if (it == text.end()) return false;
    *out = it->second;
    return true;
  }
  bool get_number(const char16_t* name, long* out) override {
    auto it = number.find(name);
    if (it == number.end()) return false;
    *out = it->second;
    return true;
  }
  bool get_font(const char16_t* name, QvcFont* out) override {
    auto it = font.find(name);
    if (it == font.end()) return false;
    *out = it->second;
    return true;
  }
  bool get_plain_password(std::u16string* out) override {
    // An empty password counts as one that cannot be read, unlike an empty text property, which
    // reads successfully.
    if (plain_password.empty()) return false;
    *out = plain_password;
    return true;
  }
  void put_text(const char16_t* name, const std::u16string& v) override {
    puts.push_back(narrow(name) + "=" + narrow(v));
  }
  void put_number(const char16_t* name, long v) override {
    puts.push_back(narrow(name) + "=" + std::to_string(v));
  }
  void put_font(const char16_t* name, const QvcFont& f) override {
    // The form is name/size/weight with "/i" added for italic, as in "Lucida
    // Console/120000/400/i". The charset is not recorded, so these strings cannot reveal a wrong
    // one.
    puts.push_back(narrow(name) + "=" + narrow(f.name) + "/" + std::to_string(f.size) + "/" +
                   std::to_string(f.weight) + (f.italic ? "/i" : ""));
  }
};

// The plain password is readable whatever the policy says, so an empty password edit in a test
// comes from the page's own rules. Domain exists but is empty, which is a successful read.
RecordingObject server_object(const std::u16string& protocol, long port,
                              const std::u16string& login_dialog, long password_policy) {
  RecordingObject o;
  o.text = {{u"Hostname", u"hostA"}, {u"ServerQOR", u"prod"},     {u"Protocol", protocol},
            {u"LoginDialog", login_dialog}, {u"Domain", u""},      {u"Username", u"joe"}};
  o.number = {{u"Portnumber", port}, {u"PasswordPolicy", password_policy}, {u"EditConfig", 1}};
  o.plain_password = u"s3cret";
  return o;
}

// The presenter is given the addresses of ui and obj, so both are declared before it and exist
// when it is built. Initialising waits for the constructor's body, when obj already holds the
// test's values. Copying a ServerPage would leave the copy's presenter pointing at the first one's
// members.
struct ServerPage {
  FakeControls ui;
  RecordingObject obj;
  QvcAppServerPresenter page{&ui, &obj};
  explicit ServerPage(RecordingObject o) : obj(std::move(o)) { page.initialise(); }
  Control& at(int id) { return ui.c[id]; }
  // The enum's value doubles as the list index. The selection must change before the handler runs,
  // because the handler has no argument that tells it the choice.
  void choose(QvcPageProtocol p) {
    ui.select(ids::kProtocol, static_cast<int>(p));
    page.protocol_chosen();
  }
};

// "UL" takes away user, password and box, "YES" leaves the user alone, and "NO" with the policy on
// enables everything and shows the stored password. The lower-case row shows that "ul" is
// recognised in any case while the mode keeps the object's spelling.
TEST(QvcAppServerPage, LoginKindsUnderBothPasswordPolicies) {
  struct Row {
    const char16_t* login_dialog;
    long policy;
    const char16_t* mode;
    bool box_checked, box_enabled, password_enabled, user_enabled;
    const char16_t* password_shown;
    const char16_t* user_shown;
  };
  const Row rows[] = {
      {u"UL", 1, u"UL", false, false, false, false, u"", u""},
      {u"ul", 0, u"ul", false, false, false, false, u"", u""},
      {u"YES", 1, u"YES", false, true, false, true, u"", u"joe"},
      {u"YES", 0, u"YES", false, false, false, true, u"", u"joe"},
      {u"NO", 1, u"NO", true, true, true, true, u"s3cret", u"joe"},
      // No stored password with the policy off: the box is off and the
      // mode asks at each login.
      {u"NO", 0, u"YES", false, false, false, true, u"", u"joe"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(narrow(r.login_dialog) + " policy " + std::to_string(r.policy));
    ServerPage p(server_object(u"TOLM", 7150, r.login_dialog, r.policy));
    EXPECT_EQ(p.page.mode(), r.mode);
    EXPECT_EQ(p.at(ids::kStorePassword).checked, r.box_checked);
    EXPECT_EQ(p.at(ids::kStorePassword).enabled, r.box_enabled);
    EXPECT_EQ(p.at(ids::kPassword).enabled, r.password_enabled);
    EXPECT_EQ(p.at(ids::kUser).enabled, r.user_enabled);
    EXPECT_EQ(p.at(ids::kPassword).text, r.password_shown);
    EXPECT_EQ(p.at(ids::kUser).text, r.user_shown);
    // Filling the controls during initialise must not count as an edit, or the page would open as
    // already changed.
    EXPECT_FALSE(p.page.modified());
    EXPECT_EQ(p.ui.dirty, 0);
  }
}

// Rexec shows 512 and locks the port whatever the object stores: the "exec" row holds 7200 and
// still shows 512. That row also shows that the protocol's name is matched without regard to case.
TEST(QvcAppServerPage, ShowsTheObjectsValuesAndProtocol) {
  struct Row {
    const char16_t* protocol;
    long port;
    QvcPageProtocol selected;
    const char16_t* port_shown;
    bool port_enabled;
  };
  const Row rows[] = {
      {u"TOLM", 7200, QvcPageProtocol::kTolmLogin, u"7200", true},
      {u"EXEC", 512, QvcPageProtocol::kRexec, u"512", false},
      {u"exec", 7200, QvcPageProtocol::kRexec, u"512", false},
      {u"SSPI", 7300, QvcPageProtocol::kSspi, u"7300", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(narrow(r.protocol));
    ServerPage p(server_object(r.protocol, r.port, u"YES", 1));
    EXPECT_EQ(p.at(ids::kProtocol).selected, static_cast<int>(r.selected));
    // The order of the items matters because the page's protocol values are used as indexes into
    // this list.
    EXPECT_EQ(p.at(ids::kProtocol).items,
              (std::vector<std::u16string>{u"Rexec", u"TolmLogin", u"SSPI Login"}));
    EXPECT_EQ(p.at(ids::kPort).text, r.port_shown);
    EXPECT_EQ(p.at(ids::kPort).enabled, r.port_enabled);
    EXPECT_EQ(p.at(ids::kPortSpin).enabled, r.port_enabled);
    EXPECT_EQ(p.at(ids::kHostname).text, u"hostA");
    EXPECT_EQ(p.at(ids::kServerQor).text, u"prod");
  }
}

// Walks one page through several protocol changes, each step relying on the port remembered from
// the step before.
TEST(QvcAppServerPage, RexecShows512AndTheLoginPortComesBack) {
  ServerPage p(server_object(u"TOLM", 7200, u"YES", 1));
  p.choose(QvcPageProtocol::kRexec);
  EXPECT_EQ(p.at(ids::kPort).text, u"512");
  EXPECT_FALSE(p.at(ids::kPort).enabled);
  EXPECT_EQ(p.page.protocol(), u"EXEC");
  p.choose(QvcPageProtocol::kTolmLogin);
  // The 7200 read at the start was kept while Rexec showed 512.
  EXPECT_EQ(p.at(ids::kPort).text, u"7200");
  EXPECT_TRUE(p.at(ids::kPort).enabled);
  EXPECT_EQ(p.page.protocol(), u"TOLM");
  EXPECT_TRUE(p.page.modified());

  // A port typed under the login daemon's protocol is the one kept; 512
  // typed there counts as none.
  p.ui.type(ids::kPort, u"7400");
  p.page.port_changed();
  p.choose(QvcPageProtocol::kRexec);
  p.choose(QvcPageProtocol::kSspi);
  // The typed 7400 survives the detour through Rexec and is shown for SSPI too, so the kept port
  // is shared by both login protocols.
  EXPECT_EQ(p.at(ids::kPort).text, u"7400");
  p.ui.type(ids::kPort, u"512");
  p.page.port_changed();
  p.choose(QvcPageProtocol::kTolmLogin);
  // Since the 512 typed under SSPI is not kept as a login port, the page falls back to 7150, the
  // same port it shows when none can be read.
  EXPECT_EQ(p.at(ids::kPort).text, u"7150");
}

// SSPI forces the mode to "UL", and the earlier mode has to be remembered to be restored later,
// even across an Apply.
TEST(QvcAppServerPage, SspiTakesTheUserAwayAndRexecGivesItBack) {
  ServerPage p(server_object(u"TOLM", 7150, u"NO", 1));
  p.choose(QvcPageProtocol::kSspi);
  EXPECT_EQ(p.page.mode(), u"UL");
  EXPECT_EQ(p.at(ids::kUser).text, u"");
  EXPECT_FALSE(p.at(ids::kUser).enabled);
  EXPECT_FALSE(p.at(ids::kStorePassword).enabled);
  p.page.apply();
  // Domain, Username and Password are left out entirely under "UL"; they are not put as empty
  // strings, which would overwrite the object's values.
  EXPECT_EQ(p.obj.puts, (std::vector<std::string>{"Hostname=hostA", "LoginDialog=UL", "ServerQOR=prod",
                                                  "Protocol=SSPI", "Portnumber=7150"}));

  // The mode before the switch comes back with a protocol that logs in.
  p.choose(QvcPageProtocol::kRexec);
  EXPECT_EQ(p.page.mode(), u"NO");
  EXPECT_TRUE(p.at(ids::kStorePassword).checked);
  EXPECT_EQ(p.at(ids::kUser).text, u"joe");
}

// The login mode goes out before the credentials and the protocol before the port. The user's text
// is split at its first backslash, so "a\b\c" gives domain "a" and user "b\c". Without a backslash
// the domain is still put, as an empty string.
TEST(QvcAppServerPage, ApplyPutsInTheOrderTheObjectAccepts) {
  struct Row {
    const char16_t* user_text;
    bool store_password;
    std::vector<std::string> puts;
  };
  const Row rows[] = {
      {u"dom\\joe", true,
       {"Hostname=hostB", "LoginDialog=NO", "Domain=dom", "Username=joe", "Password=pw\\u1488",
        "ServerQOR=prod", "Protocol=TOLM", "Portnumber=7201"}},
      {u"joe", false,
       {"Hostname=hostB", "LoginDialog=YES", "Domain=", "Username=joe", "ServerQOR=prod",
        "Protocol=TOLM", "Portnumber=7201"}},
      {u"a\\b\\c", false,
       {"Hostname=hostB", "LoginDialog=YES", "Domain=a", "Username=b\\c", "ServerQOR=prod",
        "Protocol=TOLM", "Portnumber=7201"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(narrow(r.user_text));
    ServerPage p(server_object(u"TOLM", 7150, u"YES", 1));
    p.ui.type(ids::kHostname, u"hostB");
    p.page.text_changed();
    p.ui.type(ids::kUser, r.user_text);
    p.page.text_changed();
    if (r.store_password) {
      // Checking the box turns the starting mode "YES" into "NO", which is why this row expects
      // LoginDialog=NO and a Password put.
      p.ui.set_checked(ids::kStorePassword, true);
      p.page.store_password_clicked();
      EXPECT_TRUE(p.at(ids::kPassword).enabled);
      p.ui.type(ids::kPassword, u"pw\u05d0");
      p.page.text_changed();
    }
    p.ui.type(ids::kPort, u"7201");
    p.page.port_changed();
    EXPECT_TRUE(p.page.modified());
    // Taken after the edits have raised the count, so the comparison below sees only what Apply
    // adds.
    int dirty = p.ui.dirty;
    p.page.apply();
    EXPECT_EQ(p.obj.puts, r.puts);
    EXPECT_FALSE(p.page.modified());
    EXPECT_EQ(p.ui.dirty, dirty);  // Apply does not tell the site
  }
}

// The page keeps its own copy of the password apart from the edit, which is what lets the box be
// switched off and on without losing it.
TEST(QvcAppServerPage, PasswordHasOneLimitAndIsGoneAfterApply) {
  ServerPage p(server_object(u"TOLM", 7150, u"NO", 1));
  EXPECT_EQ(p.at(ids::kPassword).limit, qvc_page_limits::kPassword);
  EXPECT_EQ(p.page.page_password(), u"s3cret");
  // Unchecking empties the edit; checking again shows the page's copy.
  p.ui.set_checked(ids::kStorePassword, false);
  p.page.store_password_clicked();
  EXPECT_EQ(p.at(ids::kPassword).text, u"");
  EXPECT_EQ(p.page.mode(), u"YES");
  p.ui.set_checked(ids::kStorePassword, true);
  p.page.store_password_clicked();
  EXPECT_EQ(p.at(ids::kPassword).text, u"s3cret");
  std::u16string longest(qvc_page_limits::kPassword, u'x');
  // No text_changed follows, so the full-length password reaches the object only if Apply reads
  // the edit itself.
  p.ui.type(ids::kPassword, longest);
  p.page.apply();
  // Index 4 is the password: Hostname, LoginDialog, Domain and Username come first in "NO" mode.
  EXPECT_EQ(p.obj.puts[4], "Password=" + narrow(longest));  // whole, not cut
  EXPECT_TRUE(p.page.page_password().empty());
}

// Each failed read has a fallback: port 7150, the TolmLogin protocol and mode "YES". The enabled
// box shows the password policy taken as on, and the writable host name shows the same for the
// edit policy.
TEST(QvcAppServerPage, UnreadablePropertiesLeaveControlsEmpty) {
  RecordingObject o;  // nothing can be read: both policies count as 1
  FakeControls ui;
  QvcAppServerPresenter page(&ui, &o);
  page.initialise();
  EXPECT_EQ(ui.c[ids::kHostname].text, u"");
  EXPECT_EQ(ui.c[ids::kPort].text, u"7150");
  EXPECT_EQ(ui.c[ids::kProtocol].selected, static_cast<int>(QvcPageProtocol::kTolmLogin));
  EXPECT_EQ(page.mode(), u"YES");
  EXPECT_TRUE(ui.c[ids::kStorePassword].enabled);
  EXPECT_FALSE(ui.c[ids::kHostname].read_only);
}

// Edits become read-only, so their text can still be seen, while the list, spin and check box are
// disabled. Apply does not look at the policy and puts all eight properties unchanged.
TEST(QvcAppServerPage, EditPolicyOffShowsAllChangesNothingAndStillApplies) {
  RecordingObject o = server_object(u"TOLM", 7200, u"NO", 1);
  o.number[u"EditConfig"] = 0;
  ServerPage p(o);
  for (int id : {ids::kHostname, ids::kServerQor, ids::kPort, ids::kUser, ids::kPassword})
    EXPECT_TRUE(p.at(id).read_only) << id;
  for (int id : {ids::kProtocol, ids::kPortSpin, ids::kStorePassword})
    EXPECT_FALSE(p.at(id).enabled) << id;
  EXPECT_EQ(p.at(ids::kPassword).text, u"s3cret");
  p.page.apply();
  EXPECT_EQ(p.obj.puts, (std::vector<std::string>{"Hostname=hostA", "LoginDialog=NO", "Domain=",
                                                  "Username=joe", "Password=s3cret", "ServerQOR=prod",
                                                  "Protocol=TOLM", "Portnumber=7200"}));
}

// The stored flag and the locale are independent at first: Greek with RTLReading "YES" opens with
// the box checked. Choosing a locale is what overwrites the box, so going from Hebrew back to
// Greek clears it.
TEST(QvcLocalePage, ChoosingALocaleSetsRightToLeft) {
  FakeControls ui;
  RecordingObject o;
  o.text = {{u"Locale", u"GREEK"}, {u"RTLReading", u"YES"}};
  QvcLocalePresenter page(&ui, &o);
  page.initialise();
  EXPECT_EQ(ui.c[ids::kLocale].items.size(), 14u);
  EXPECT_EQ(ui.c[ids::kLocale].items[5], u"Hebrew");
  EXPECT_EQ(ui.c[ids::kLocale].selected, 4);
  EXPECT_TRUE(ui.c[ids::kRightToLeft].checked);
  struct Row {
    int index;
    bool rtl;
    const char* code;
  };
  for (const Row& r : {Row{5, true, "HEBREW"}, Row{4, false, "GREEK"}, Row{1, true, "ARABIC"},
                       Row{0, false, "ISO"}}) {
    ui.select(ids::kLocale, r.index);
    page.locale_chosen();
    EXPECT_EQ(ui.c[ids::kRightToLeft].checked, r.rtl) << r.code;
    EXPECT_TRUE(page.modified());
    // The log grows over the whole test, so it is emptied before each Apply to compare that
    // round's two puts alone.
    o.puts.clear();
    page.apply();
    EXPECT_EQ(o.puts, (std::vector<std::string>{std::string("Locale=") + r.code,
                                                r.rtl ? "RTLReading=YES" : "RTLReading=NO"}));
  }
}

// Both values are compared with their exact case here: "hebrew" is treated like an unknown code
// and selects index 0, and "yes" leaves the box unchecked. This differs from the server page,
// where "ul" and "exec" are accepted.
TEST(QvcLocalePage, UnknownOrOtherCaseCodeSelectsTheFirstEntry) {
  for (const char16_t* code : {u"hebrew", u"KLINGON"}) {
    FakeControls ui;
    RecordingObject o;
    o.text = {{u"Locale", code}, {u"RTLReading", u"yes"}};
    o.number = {{u"EditConfig", 0}};
    QvcLocalePresenter page(&ui, &o);
    page.initialise();
    EXPECT_EQ(ui.c[ids::kLocale].selected, 0);
    EXPECT_FALSE(ui.c[ids::kRightToLeft].checked);
    EXPECT_FALSE(ui.c[ids::kLocale].enabled);
    EXPECT_FALSE(ui.c[ids::kRightToLeft].enabled);
  }
}

// The line break in the command must pass through the edit unchanged as a carriage return and line
// feed. Apply puts both properties although one was edited.
TEST(QvcQorshellPage, ShowsLimitsAndPutsBoth) {
  FakeControls ui;
  RecordingObject o;
  o.text = {{u"Qorshell", u"qorshell"}, {u"Command", u"run\r\nmore"}};
  QvcQorshellPresenter page(&ui, &o);
  page.initialise();
  EXPECT_EQ(ui.c[ids::kCommand].text, u"run\r\nmore");
  EXPECT_EQ(ui.c[ids::kQorshell].limit, qvc_page_limits::kText);
  EXPECT_EQ(ui.c[ids::kCommand].limit, qvc_page_limits::kCommand);
  EXPECT_FALSE(ui.c[ids::kCommand].read_only);
  ui.type(ids::kQorshell, u"other");
  page.text_changed();
  EXPECT_EQ(ui.dirty, 1);
  page.apply();
  EXPECT_EQ(o.puts, (std::vector<std::string>{"Qorshell=other", "Command=run\r\nmore"}));
  EXPECT_FALSE(page.modified());
}

// The page is for display only: Apply succeeds in putting nothing.
TEST(QvcAutomationPage, ShowsTheClassName) {
  FakeControls ui;
  RecordingObject o;
  o.text = {{u"ClassName", u"Tolm.Application.MyConfig2"}};
  QvcAutomationPresenter page(&ui, &o);
  page.initialise();
  EXPECT_EQ(ui.c[ids::kClassName].text, u"Tolm.Application.MyConfig2");
  page.apply();
  EXPECT_TRUE(o.puts.empty());
}

// Points are pixels * 72 / ppi, cut to a whole number: 13 * 72 / 96 is 9.75 and gives 9. The
// stored size is points times 10000, hence 90000. A weight of 401 already reads as bold, since the
// limit lies just above 400, while the exact weight is kept in the font.
TEST(QvcFontPage, LabelsAndSizes) {
  struct Row {
    QvcLogicalFont font;
    int ppi;
    const char16_t* label;
    int64_t size;
  };
  const Row rows[] = {
      {{u"Courier New", -12, 400, false}, 96, u"Courier New 9 pts", 90000},
      {{u"Arial", -13, 700, true}, 96, u"Arial Italic Bold 9 pts", 90000},
      {{u"Arial", -16, 401, false}, 96, u"Arial Bold 12 pts", 120000},
      {{u"Tahoma", -20, 400, true}, 120, u"Tahoma Italic 12 pts", 120000},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(qvc_font_label(r.font, r.ppi), r.label);
    QvcFont f = qvc_font_from_logical(r.font, r.ppi);
    EXPECT_EQ(f.size, r.size);
    EXPECT_EQ(f.weight, r.font.weight);
    EXPECT_EQ(f.italic, r.font.italic);
    EXPECT_EQ(f.charset, 1);
  }
  // The way back is 9 * 96 / 72 = 12, negated because a negative height in a Windows logical font
  // means character height.
  QvcLogicalFont back = qvc_logical_font(QvcFont{u"Lucida Console", 90000, 400, false, 1}, 96);
  EXPECT_EQ(back.height, -12);
  EXPECT_EQ(back.face, u"Lucida Console");
}

TEST(QvcFontPage, DialogOutcomeDecidesModifiedAndApplyPutsAllThree) {
  FakeControls ui;
  RecordingObject o;
  o.font = {{u"Font80", {u"Courier New", 90000, 400, false, 1}},
            {u"Font132", {u"Courier New", 80000, 400, false, 1}},
            {u"FontData", {u"Tahoma", 80000, 700, false, 1}}};
  QvcFontPresenter page(&ui, &o, 96);
  page.initialise();
  EXPECT_EQ(ui.c[ids::kFont80].text, u"Courier New 9 pts");
  EXPECT_EQ(ui.c[ids::kFontData].text, u"Tahoma Bold 8 pts");
  EXPECT_TRUE(ui.c[ids::kFont80Button].enabled);
  // 8 points at 96 ppi are 10.67 pixels, rounded to 11. Cutting to 10 would read back as 7 points
  // (7.5 cut), while 11 reads back as 8.
  EXPECT_EQ(page.font(QvcFontSlot::k132).height, -11);

  page.font_chosen(QvcFontSlot::k132, true, {u"Lucida Console", -16, 400, true});
  EXPECT_TRUE(page.modified());
  EXPECT_EQ(ui.c[ids::kFont132].text, u"Lucida Console Italic 12 pts");
  // The false stands for a cancelled dialog, so the font passed with it is ignored. The latest
  // outcome sets the flag, so it also ends the modified state left by the choice before.
  page.font_chosen(QvcFontSlot::k80, false, {u"Ignored", -30, 400, false});
  EXPECT_FALSE(page.modified());
  EXPECT_EQ(ui.c[ids::kFont80].text, u"Courier New 9 pts");
  // Apply does not depend on the modified flag: the Font132 choice accepted earlier is still put,
  // together with the two untouched fonts.
  page.apply();
  EXPECT_EQ(o.puts, (std::vector<std::string>{"Font80=Courier New/90000/400",
                                              "Font132=Lucida Console/120000/400/i",
                                              "FontData=Tahoma/80000/700"}));
}

// No font can be read from this object either, so the page has to initialise without one.
TEST(QvcFontPage, EditPolicyOffDisablesTheButtons) {
  FakeControls ui;
  RecordingObject o;
  o.number = {{u"EditConfig", 0}};
  QvcFontPresenter page(&ui, &o, 96);
  page.initialise();
  for (int id : {ids::kFont80Button, ids::kFont132Button, ids::kFontDataButton})
    EXPECT_FALSE(ui.c[id].enabled) << id;
}

}  // namespace
