// The choices of the service and client-configuration steps: setup type
// and install type, the registry view, the configuration's command line
// with the shell options from the environment, and its connection
// properties.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "qap.h"
#include "qap_int.h"
#include "qap_svc.h"

namespace {

using Vars = std::map<std::string, std::string>;

// Pins down the choices qap::svc makes from a QapData context and the environment, without
// installing or connecting. Tests that need a context fill in the few fields under test and
// compare the results with tables of expected values. Environment variables come from a map
// through an EnvReader, so the real environment never matters. That reader refers to the map
// instead of copying it, so the map must outlive each call made with it.
qap::svc::EnvReader reader(const Vars& vars) {
  return [&vars](const char* name, std::string* value) {
    auto it = vars.find(name);
    if (it == vars.end()) return false;
    *value = it->second;
    return true;
  };
}

// Starts from all zero bytes, so fields a test leaves alone read as 0 or as empty strings.
std::unique_ptr<QapData> context() {
  auto ctx = std::make_unique<QapData>();
  std::memset(ctx.get(), 0, sizeof *ctx);
  return ctx;
}

TEST(QapSvc, SetupTypeAndInstallType) {
  const struct {
    int in, install_to_setup, setup_to_install;
  } cases[] = {{-1, -1, 0}, {0, -1, 2}, {1, -1, 3}, {2, 0, 4}, {3, 1, 0},
               {4, 2, 0},   {5, -1, 0}, {7, -1, 0}, {0x7fffffff, -1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(QapInstallType2SetupType(c.in), c.install_to_setup) << c.in;
    EXPECT_EQ(QapSetupType2InstallType(c.in), c.setup_to_install) << c.in;
  }
  // The round trip holds for valid setup types only: 1 becomes 3 and then 1 again, but 3 would
  // become 0 and then -1.
  for (int setup : {0, 1, 2})
    EXPECT_EQ(QapInstallType2SetupType(QapSetupType2InstallType(setup)), setup);
}

TEST(QapSvc, ViewFollowsTheInstallableUnit) {
  auto ctx = context();
  // The flag is tested for being nonzero, not for being 1, so 2 and -1 choose the same view as 1.
  for (int flag : {0, 1, 2, -1}) {
    ctx->InstallableUnitIs64Bit = flag;
    EXPECT_EQ(qap::svc::view_of(ctx.get()), flag ? 2 : 4) << flag;
  }
}

TEST(QapSvc, CommandLine) {
  auto ctx = context();
  qap::copy_to(ctx->QorPath, "/q/env1");
  const std::string tail = "ottiex1287 /q/env1/tmp/dictionary/";
  const std::string hat = "-set HIGH_ASCII_TOLERANCE=1 ";
  // Only prereg 0 adds -install; 1 and -1 both leave it out. A null extra and an empty one must
  // give the same text, with no additional blank.
  const struct {
    int prereg;
    const char* extra;
    // A variable that is absent gives no option, while one set to an empty value still counts. An
    // empty QAP_DBSLOG therefore yields "-set DBSLOG=" and its separating blank, and an empty
    // QAP_QORSHELL_VAR adds one more blank, hence the two blanks before the tail.
    Vars vars;
    std::string want;
  } cases[] = {
      {0, nullptr, {}, "-- -install " + hat + tail},
      {0, "", {}, "-- -install " + hat + tail},
      {1, nullptr, {}, "-- " + hat + tail},
      {-1, "-a -b", {}, "-- -a -b " + hat + tail},
      // Every variable, in the table's order whatever order they were set.
      {0,
       "-x",
       {{"QAP_QORSHELL_VAR", "-set MINE=1"},
        {"QAP_LOG_INSTALL", "li"},
        {"QAP_KEEPLOG", ""},
        {"QAP_BDB_DEBUG", "bd"},
        {"QAP_TOLM_SQL_TRACE", "st"},
        {"QAP_DBSLOG_NAME", "dn"},
        {"QAP_DBSLOG", "dl"},
        {"QAP_DEBUG", "1000"}},
       "-- -install -x " + hat + "-set QAP_DEBUG=1 -set ENABLE_REFMSG=1 -set DBSLOG=dl " +
           "-set DBSLOG_NAME=dn -set TOLM_SQL_TRACE=st -set BDB_DEBUG=bd -keeplog " +
           "-set LOG_INSTALL=li -set MINE=1 " + tail},
      // QAP_DEBUG counts only with its bit 0x1000 (hexadecimal).
      {0, nullptr, {{"QAP_DEBUG", "0fff"}}, "-- -install " + hat + tail},
      {0, nullptr, {{"QAP_DEBUG", "3000"}}, "-- -install " + hat + "-set QAP_DEBUG=1 -set ENABLE_REFMSG=1 " + tail},
      // Empty values still give their options.
      {0, nullptr, {{"QAP_DBSLOG", ""}, {"QAP_QORSHELL_VAR", ""}},
       "-- -install " + hat + "-set DBSLOG=  " + tail},
      // Line breaks never split the configuration's value; quotes stay.
      {0, "-a\r\n-b", {{"QAP_DBSLOG", "x\ny\"z"}},
       "-- -install -a  -b " + hat + "-set DBSLOG=x y\"z " + tail},
  };
  for (const auto& c : cases) {
    // The context is shared by all cases, so the field is set anew each time.
    ctx->PreRegerPortingSet = c.prereg;
    EXPECT_EQ(qap::svc::qvc_command(ctx.get(), c.extra, reader(c.vars)), c.want);
  }
  // Values of 2,000 characters are kept whole.
  const std::string big(2000, 'v');
  ctx->PreRegerPortingSet = 0;
  // With the extra options, three long values meet in one command of over 6,000 characters, so a
  // fixed buffer anywhere on the way would show up as a cut result.
  Vars vars{{"QAP_QORSHELL_VAR", big}, {"QAP_LOG_INSTALL", big}};
  EXPECT_EQ(qap::svc::qvc_command(ctx.get(), big.c_str(), reader(vars)),
            "-- -install " + big + " " + hat + "-set LOG_INSTALL=" + big + " " + big + " " + tail);
}

TEST(QapSvc, ConnectionProperties) {
  using C = qap::svc::QvcConnection;
  auto ctx = context();
  // With OSType 1 and fill false the protocol in the context is ignored. With fill true, OSType 1
  // follows the same rules as the other systems: only the exact upper-case TOLM is passed on and
  // brings a port, so "tolm" gives neither.
  const struct {
    int os;
    bool fill;
    const char* protocol;
    std::string dialog;
    bool password;
    const char* put_protocol;
    C::Port port;
  } cases[] = {
      {1, false, "", "UL", false, "SSPI", C::kDaemon},
      {1, false, "TOLM", "UL", false, "SSPI", C::kDaemon},
      {1, true, "", "NO", true, nullptr, C::kNone},
      {1, true, "TOLM", "NO", true, "TOLM", C::kQvPortnumber},
      {3, false, "TOLM", "NO", true, "TOLM", C::kQvPortnumber},
      {3, false, "tolm", "NO", true, nullptr, C::kNone},
      {5, false, "EXEC", "NO", true, nullptr, C::kNone},
  };
  for (const auto& c : cases) {
    ctx->OSType = c.os;
    qap::copy_to(ctx->QvProtocol, c.protocol);
    const C got = qap::svc::qvc_connection(ctx.get(), c.fill);
    SCOPED_TRACE(std::to_string(c.os) + " " + c.protocol);
    EXPECT_EQ(got.login_dialog, c.dialog);
    EXPECT_EQ(got.password, c.password);
    // A null protocol matches only null here, not an empty string, so "not set" and "set to
    // nothing" stay distinct.
    EXPECT_STREQ(got.protocol, c.put_protocol);
    EXPECT_EQ(got.port, c.port);
  }
}

TEST(QapSvc, NamesForFiles) {
  // Dots and blanks are fine inside a name, and so is a byte above 0x7f.
  for (const char* ok : {"env1", "A.b-c_d", "x y", "\xe4nv"})
    EXPECT_TRUE(qap::svc::usable_in_file_name(ok)) << ok;
  // The same dot or blank is refused at the end. The last entry needs its explicit length 3,
  // because a plain literal would stop at the zero byte and test the acceptable name "a".
  for (const std::string& bad : std::initializer_list<std::string>{"", ".", "..", "a/b", "a\\b", "c:x", "a*", "a?", "a\"", "a<", "a>",
                          "a|", "a\nb", "end.", "end ", std::string("a\0b", 3)})
    EXPECT_FALSE(qap::svc::usable_in_file_name(bad)) << bad;
  EXPECT_TRUE(qap::svc::usable_in_file_name(std::string(49, 'e')));
  EXPECT_FALSE(qap::svc::usable_in_file_name(std::string(50, 'e')));
}

}  // namespace
