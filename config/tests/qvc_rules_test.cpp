// The configuration object's defaults, put rules, policy arithmetic and
// font conversions, on the portable record.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "qvc_font.h"
#include "qvc_memprofile.h"
#include "qvc_rules.h"

namespace {

// Font sizes count ten-thousandths of a point, so 80000 is 8 points. The defaults test finds this
// Tahoma again in font_data, while font80 gets Fixedsys.
QvcFont menu_font() { return QvcFont{u"Tahoma", 80000, 400, false, 1}; }

// A freshly constructed record with the Latin-1 host that the put functions take for their texts.
// The machine policy defaults to 1, under which a login dialog of NO can be stored; with 0 that
// put is refused. Constructing a second Fixture also clears the bound user, which is not kept per
// record.
struct Fixture {
  QvcConfig c;
  QvcLatin1Host host;
  explicit Fixture(int machine_policy = 1) {
    QvcPolicy pw;
    pw.machine = machine_policy;
    qvc_construct(&c, pw, QvcPolicy{}, menu_font());
  }
};

// Decodes the stored password so that tests can compare it as plain text. Each byte is widened on
// its own, which suits the ASCII passwords used here. A failed decode yields a marker text that
// matches no expected password, so the comparison fails visibly instead of passing as empty.
std::u16string plain_of(const QvcConfig& c) {
  std::string encoded(c.password.begin(), c.password.end()), plain;
  return qvc_decode_password(encoded, 64, &plain) ? std::u16string(plain.begin(), plain.end())
                                                  : u"<undecodable>";
}

TEST(QvcDefaults, NewObjectHoldsThePartsDefaults) {
  Fixture f;
  EXPECT_EQ(f.c.protocol, u"EXEC");
  // The port follows the protocol: 512 belongs to EXEC, and a change to TOLM or SSPI moves it to
  // 7150.
  EXPECT_EQ(f.c.port, 512);
  EXPECT_EQ(f.c.login_dialog, u"YES");
  EXPECT_EQ(f.c.qorshell, u"qorshell");
  EXPECT_EQ(f.c.locale, u"ISO");
  EXPECT_EQ(f.c.rtl_reading, u"NO");
  EXPECT_EQ(f.c.class_name, u"Tolm.Application");
  EXPECT_EQ(f.c.base_class_name, u"Tolm.Application");
  EXPECT_EQ(f.c.clsid, u"{00000000-5000-11ce-AAA8-00608C50C597}");
  EXPECT_EQ(f.c.font80.name, u"Fixedsys");
  EXPECT_EQ(f.c.font80.size, 90000);
  EXPECT_EQ(f.c.font132.weight, 400);
  EXPECT_EQ(f.c.font_data.name, u"Tahoma");
  EXPECT_TRUE(f.c.hostname.empty() && f.c.username.empty() && f.c.password.empty());
  // Construction must leave the flag clear, because the put cases read it afterwards as proof that
  // a put was stored or that all were refused.
  EXPECT_FALSE(f.c.modified);
}

// One put of a scripted sequence.
enum class Op { kProtocol, kPort, kLogin, kUser, kPassword, kDomain, kLocale, kHost, kPolicyPut };
// A step uses either value or number, depending on op. Port and policy steps pass nullptr as the
// text and put their argument in number.
struct Step {
  Op op;
  const char16_t* value;  // null: a null text
  QvcPut expect;
  int number = 0;  // the port or policy value
};
// An empty optional means the field is not checked, so a case names just the fields it is about.
// An optional holding an empty text is different: it demands that the field be empty. The
// designated initializers in the table have to follow the order of declaration here.
struct Expect {
  std::optional<std::u16string> protocol = {}, login = {}, user = {}, domain = {}, locale = {},
                                plain_password = {};
  std::optional<int> port = {};
  std::optional<bool> modified = {};
};
// The name is also used as the generated test's name, so it must be unique in the table and made
// of letters and digits. The machine policy is applied at construction, before the first step
// runs.
struct PutCase {
  const char* name;
  int machine_policy;
  std::vector<Step> steps;
  Expect expect;
};

constexpr auto S = QvcPut::kStored;
constexpr auto R = QvcPut::kRefused;

// Carries out one step on the fixture's record and returns what the put function answered, so the
// caller can compare it with the step's expectation.
QvcPut run(Fixture* f, const Step& s) {
  std::u16string text = s.value ? s.value : u"";
  // A null value must reach the put function as a null pointer, not as an empty text: a null
  // domain or host is a different input from u"". The pointer refers to the local text, which
  // lives until the call returns.
  QvcText v = s.value ? &text : nullptr;
  switch (s.op) {
    case Op::kProtocol:
      return qvc_put_protocol(&f->c, v);
    case Op::kPort:
      return qvc_put_port(&f->c, static_cast<uint16_t>(s.number));
    case Op::kLogin:
      return qvc_put_login_dialog(&f->c, v);
    case Op::kUser:
      return qvc_put_username(&f->c, v, &f->host);
    case Op::kPassword:
      return qvc_put_password(&f->c, v, &f->host);
    case Op::kDomain:
      return qvc_put_domain(&f->c, v, &f->host);
    case Op::kLocale:
      return qvc_put_locale(&f->c, v);
    case Op::kHost:
      // The hostname stands in for the plain text fields, which share one put function and are
      // selected by member pointer.
      return qvc_put_plain(&f->c, &QvcConfig::hostname, v, &f->host);
    // This writes the policy's last put directly, with no rule that could refuse it, so such a
    // step has to expect S. Later login puts in the same sequence then see the new policy value.
    case Op::kPolicyPut:
      f->c.password_policy.last_put = s.number;
      return S;
  }
  // Reached only by an op outside the enumeration, since each listed one returns from the switch.
  return R;
}

class QvcPutRules : public ::testing::TestWithParam<PutCase> {};

// Runs the steps in order on one record, each starting from the state the previous one left, and
// checks the fields once after the last step. A wrong answer does not stop the sequence, so a
// single failure early on can bring later ones with it.
TEST_P(QvcPutRules, Sequence) {
  const PutCase& pc = GetParam();
  Fixture f(pc.machine_policy);
  for (size_t i = 0; i < pc.steps.size(); ++i)
    EXPECT_EQ(run(&f, pc.steps[i]), pc.steps[i].expect) << "step " << i;
  const Expect& e = pc.expect;
  if (e.protocol) {
    EXPECT_EQ(f.c.protocol, *e.protocol);
  }
  if (e.port) {
    EXPECT_EQ(f.c.port, *e.port);
  }
  if (e.login) {
    EXPECT_EQ(f.c.login_dialog, *e.login);
  }
  if (e.user) {
    EXPECT_EQ(f.c.username, *e.user);
  }
  if (e.domain) {
    EXPECT_EQ(f.c.domain, *e.domain);
  }
  if (e.locale) {
    EXPECT_EQ(f.c.locale, *e.locale);
  }
  if (e.plain_password) {
    // An expected empty password means that the stored field itself is empty, not that it holds
    // the encoding of an empty text. Decoding is therefore skipped here.
    if (e.plain_password->empty()) {
      EXPECT_TRUE(f.c.password.empty());
    } else {
      EXPECT_EQ(plain_of(f.c), *e.plain_password);
    }
  }
  if (e.modified) {
    EXPECT_EQ(f.c.modified, *e.modified);
  }
}

const std::u16string kLong511(511, u'h');

// Refused steps matter as much as stored ones: repeating a value is normally refused, and a
// refusal leaves the record as it was. In UsernameKeepsPrevious, "ann" and then "bob" are stored;
// the marker domain then turns "bob" into the bound user, puts "ann" back and leaves the domain
// empty. With a user bound, a repeated password is accepted instead of refused. The password limit
// is 64 characters: the 65-character text is refused and the same text without its X is stored.
INSTANTIATE_TEST_SUITE_P(
    Table, QvcPutRules,
    ::testing::Values(
        PutCase{"TolmLoginGives7150",
                1,
                {{Op::kProtocol, u"tolmlogin", S}},
                {.protocol = u"TOLM", .port = 7150, .modified = true}},
        PutCase{"TOLMThenPortStored",
                1,
                {{Op::kProtocol, u"TOLM", S},
                 {Op::kPort, nullptr, S, 7200},
                 {Op::kPort, nullptr, R, 7200},
                 {Op::kPort, nullptr, R, 0}},
                {.protocol = u"TOLM", .port = 7200}},
        PutCase{"RexecGives512AndRefusesPorts",
                1,
                {{Op::kProtocol, u"TOLM", S},
                 {Op::kProtocol, u"Rexec", S},
                 {Op::kPort, nullptr, R, 7150}},
                {.protocol = u"EXEC", .port = 512}},
        PutCase{"ExecInAnyCaseRefusesPorts", 1, {{Op::kPort, nullptr, R, 7000}}, {.port = 512}},
        PutCase{"SameProtocolInAnyCaseRefused",
                1,
                {{Op::kProtocol, u"exec", R},
                 {Op::kProtocol, u"Telnet", R},
                 {Op::kProtocol, nullptr, R}},
                {.protocol = u"EXEC", .modified = false}},
        PutCase{"UnifiedLogonLowerCase",
                1,
                {{Op::kLogin, u"NO", S},
                 {Op::kUser, u"ann", S},
                 {Op::kPassword, u"pw", S},
                 {Op::kProtocol, u"unified logon", S},
                 {Op::kLogin, u"YES", R}},
                {.protocol = u"SSPI",
                 .login = u"UL",
                 .user = u"",
                 .plain_password = u"",
                 .port = 7150}},
        PutCase{"SspiSpellings",
                1,
                {{Op::kProtocol, u"SSPI Login", S},
                 {Op::kProtocol, u"sspi", R},
                 {Op::kProtocol, u"unilog", S}},
                {.protocol = u"SSPI", .login = u"UL"}},
        PutCase{"ULEmptiesUserAndPassword",
                1,
                {{Op::kLogin, u"NO", S},
                 {Op::kUser, u"ann", S},
                 {Op::kPassword, u"pw", S},
                 {Op::kLogin, u"ul", S},
                 {Op::kUser, u"bob", R}},
                {.login = u"UL", .user = u"", .plain_password = u""}},
        PutCase{"NoRefusedUnderPolicy0",
                0,
                {{Op::kLogin, u"NO", R}, {Op::kLogin, u"maybe", R}},
                {.login = u"YES", .modified = false}},
        PutCase{"NoRefusedAfterPolicyPut0",
                1,
                {{Op::kPolicyPut, nullptr, S, 0}, {Op::kLogin, u"no", R}},
                {.login = u"YES"}},
        PutCase{"PasswordOnlyUnderNo",
                1,
                {{Op::kPassword, u"pw", R},
                 {Op::kLogin, u"No", S},
                 {Op::kPassword, u"pw", S},
                 {Op::kPassword, u"pw", R},
                 {Op::kPassword, u"pw2", S},
                 {Op::kPassword, nullptr, R}},
                {.login = u"NO", .plain_password = u"pw2"}},
        PutCase{"RepeatedPasswordAcceptedWithBoundUser",
                1,
                {{Op::kLogin, u"NO", S},
                 {Op::kUser, u"ann", S},
                 {Op::kPassword, u"pw", S},
                 {Op::kUser, u"winacct", S},
                 {Op::kDomain, u"__plovernudkx", S},
                 {Op::kPassword, u"pw", S}},
                {.user = u"ann", .domain = u"", .plain_password = u"pw"}},
        PutCase{"PasswordTooLongOrHoldingNulRefused",
                1,
                {{Op::kLogin, u"NO", S},
                 {Op::kPassword,
                  u"0123456789012345678901234567890123456789012345678901234567890123X", R},
                 {Op::kPassword,
                  u"0123456789012345678901234567890123456789012345678901234567890123", S}},
                {.plain_password =
                     u"0123456789012345678901234567890123456789012345678901234567890123"}},
        PutCase{"UsernameKeepsPrevious",
                1,
                {{Op::kUser, u"ann", S},
                 {Op::kUser, u"ann", R},
                 {Op::kUser, nullptr, R},
                 {Op::kUser, u"bob", S},
                 {Op::kDomain, u"__PLOVERNUDKX", S}},
                {.user = u"ann", .domain = u""}},
        PutCase{"DomainPlain",
                1,
                {{Op::kDomain, u"CORP", S}, {Op::kDomain, u"CORP", R}, {Op::kDomain, u"", S}},
                {.domain = u""}},
        PutCase{"LocaleAnyCase",
                1,
                {{Op::kLocale, u"hebrew", S},
                 {Op::kLocale, u"HEBREW", R},
                 {Op::kLocale, u"Klingon", R},
                 {Op::kLocale, u"big5", S}},
                {.locale = u"BIG5"}},
        PutCase{"HostLimits",
                1,
                {{Op::kHost, u"", R},
                 {Op::kHost, u"srv", S},
                 {Op::kHost, u"srv", R},
                 {Op::kHost, nullptr, R}},
                {.modified = true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QvcPutRules, TextsTheFileCannotCarryBackAreRefused) {
  Fixture f;
  // The text is joined from pieces because a literal with an embedded NUL would be cut at it when
  // converted from a pointer. The result has five characters, with the NUL in the middle.
  std::u16string nul = std::u16string(u"ab") + u'\0' + u"cd";
  // 510 and 511 lie on either side of the limit for plain texts, and 321 is already too long for a
  // user name.
  std::u16string long510(510, u'h'), long511(511, u'h'), user321(321, u'u'), wide(3, u'\x4E2D');
  EXPECT_EQ(qvc_put_plain(&f.c, &QvcConfig::command, &nul, &f.host), R);
  EXPECT_EQ(qvc_put_plain(&f.c, &QvcConfig::command, &long511, &f.host), R);
  EXPECT_EQ(qvc_put_plain(&f.c, &QvcConfig::command, &long510, &f.host), S);
  EXPECT_EQ(qvc_put_username(&f.c, &user321, &f.host), R);
  EXPECT_EQ(qvc_put_username(&f.c, &nul, &f.host), R);
  // Not in the local code page: nothing the file could hold.
  EXPECT_EQ(qvc_put_plain(&f.c, &QvcConfig::hostname, &wide, &f.host), R);
  // The longest accepted text is kept whole, not shortened to fit.
  EXPECT_EQ(f.c.command, long510);
}

TEST(QvcPutRules, DomainMarkerBindsTheUserWithoutModifying) {
  Fixture f;
  std::u16string ann = u"ann", acct = u"winacct", marker = u"__PlOvErNuDkX";
  // Two puts are needed: the second makes "ann" the previous name, which the marker will restore.
  qvc_put_username(&f.c, &ann, &f.host);
  qvc_put_username(&f.c, &acct, &f.host);
  // The user name puts have set the flag, so it is cleared to show what the domain put alone does
  // to it.
  f.c.modified = false;
  EXPECT_EQ(qvc_put_domain(&f.c, &marker, &f.host), S);
  // The function takes no record: the binding is state shared outside the object, which is why
  // tests must not rely on one left by an earlier test.
  EXPECT_EQ(qvc_bound_user(), u"winacct");
  EXPECT_EQ(f.c.username, u"ann");
  EXPECT_TRUE(f.c.domain.empty());
  EXPECT_FALSE(f.c.modified);
  // A new object forgets the binding.
  Fixture g;
  // The first record still exists here, yet its binding is gone too, because constructing any
  // record resets the shared value.
  EXPECT_TRUE(qvc_bound_user().empty());
}

// A fixed value, when found, decides alone. Otherwise the result is 1 only if the put is non-zero
// and the machine value is either absent or non-zero. Machine 7 with put 1 gives 1, while machine
// 1 with put 0 gives 0.
TEST(QvcPolicy, Arithmetic) {
  struct Row {
    // The initializers list machine_found, machine, fixed_found and fixed in that order; a value
    // counts only when its found flag is true.
    QvcPolicyRead read;
    int put;
    int expect;
  } rows[] = {
      {{}, 1, 1},                   // nothing set
      {{}, 0, 0},                   // the put alone
      {{true, 0, false, 0}, 1, 0},  // machine 0
      {{true, 7, false, 0}, 1, 1},  // machine non-zero counts as 1
      {{true, 1, false, 0}, 0, 0},  // machine 1, put 0
      {{true, 1, true, 1}, 0, 1},   // fixed 1 wins over the put
      {{true, 0, true, 1}, 0, 1},   // and over the machine
      {{true, 1, true, 0}, 1, 0},   // fixed 0
      {{false, 0, true, 5}, 0, 1},  // fixed non-zero counts as 1
  };
  for (const Row& r : rows) {
    QvcPolicy p = qvc_policy_from(r.read);
    p.last_put = r.put;
    EXPECT_EQ(p.value(), r.expect) << r.read.machine_found << r.read.machine << r.read.fixed_found
                                   << r.read.fixed << " put " << r.put;
  }
}

TEST(QvcLocales, TableInOrder) {
  const char16_t* codes[] = {u"ISO",    u"ARABIC", u"BALTIC", u"EASTEUROPE", u"GREEK",
                             u"HEBREW", u"SJIS",   u"KSC",    u"JOHAB",      u"RUSSIAN",
                             u"GB",     u"THAI",   u"BIG5",   u"TURKISH"};
  // The order is part of the contract, since entries are reached by index. Wrapping the code in a
  // string compares characters, as codes[i] is a bare pointer.
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(std::u16string(kQvcLocales[i].code), codes[i]);
  EXPECT_EQ(std::u16string(kQvcLocales[8].text), u"Korean (JOHAB)");
}

// A font put is refused when it repeats the stored font, is null, has size 0 or carries too long a
// name.
TEST(QvcFonts, PutRule) {
  QvcFont stored{u"Fixedsys", 90000, 400, false, 1};
  QvcFont same = stored, bigger = stored, zero = stored, longname = stored;
  same.charset = 2;  // not compared
  bigger.size = 100000;
  zero.size = 0;
  // A Windows LOGFONT has 32 places for the face name including the terminator, so 32 characters
  // are one too many.
  longname.name = std::u16string(32, u'F');
  EXPECT_EQ(qvc_font_put_rule(&stored, &same), R);
  EXPECT_EQ(qvc_font_put_rule(&stored, &bigger), S);
  EXPECT_EQ(qvc_font_put_rule(&stored, nullptr), R);
  EXPECT_EQ(qvc_font_put_rule(&stored, &zero), R);
  EXPECT_EQ(qvc_font_put_rule(&stored, &longname), R);
}

// Height in pixels is size times DPI divided by 720000, with a negative sign for character height.
// For 90000 at 96 DPI that is 12, hence -12; at 120 DPI it is 15. Going back, 13 pixels at 96 DPI
// give 13 * 7500 = 97500.
TEST(QvcFonts, Conversions) {
  EXPECT_EQ(qvc_height_from_size(90000, 96), -12);
  EXPECT_EQ(qvc_size_from_height(-12, 96), 90000);
  EXPECT_EQ(qvc_height_from_size(90000, 120), -15);
  EXPECT_EQ(qvc_size_from_height(-15, 120), 90000);
  EXPECT_EQ(qvc_size_from_height(-13, 96), 97500);
  // The multiply-divide rounds half away from zero.
  EXPECT_EQ(qvc_mul_div(5, 1, 2), 3);
  EXPECT_EQ(qvc_mul_div(-5, 1, 2), -3);
  // A zero divisor and a result beyond 32 bits both give -1, as with the Windows MulDiv, so -1
  // cannot be told apart from a genuine result of -1.
  EXPECT_EQ(qvc_mul_div(1, 1, 0), -1);
  EXPECT_EQ(qvc_mul_div(0x7FFFFFFF, 2, 1), -1);
  EXPECT_EQ(qvc_height_from_size(105000, 96), -14);  // 13.999... rounds to 14
  // Sizes of zero and below fall back to the height of a 9 point font at 96 DPI.
  EXPECT_EQ(qvc_height_from_size(0, 96), -12);
  EXPECT_EQ(qvc_height_from_size(-5, 96), -12);

  // The expected 1 is the fallback passed as the last argument, not a converted size. It comes
  // back for zero, for text without a number and for magnitudes of 16384 and above. Leading blanks
  // and trailing letters are tolerated, so " -12xyz" reads as -12 and gives 12 * 7500 = 90000.
  struct Row {
    const char* text;
    int64_t expect;
  } rows[] = {
      {"-12", 90000},
      {"-16", 120000},
      {"11", 82500},  // a positive height by its magnitude
      {"0", 1},
      {"abc", 1},
      {"", 1},
      {"-99999999999", 1},
      {"16385", 1},
      {"-16384", 1},
      {"-2982", 22365000},
      {" -12xyz", 90000},
  };
  for (const Row& r : rows) EXPECT_EQ(qvc_size_from_height_text(r.text, 96, 1), r.expect) << r.text;
  // A DPI of 0 would be the divisor, so the fallback is returned even though the text is valid.
  // Using 7 shows that the caller's value comes back and not a fixed one.
  EXPECT_EQ(qvc_size_from_height_text("-12", 0, 7), 7);
}

}  // namespace
