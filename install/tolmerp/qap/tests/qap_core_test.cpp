// The install context's layout, the error stack, the log writer with its
// line rules and secret filter, the message and map files with their
// fallback, the locale file, the run markers and the text routines.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "qap.h"
#include "qap_int.h"
#include "qap_sys.h"
#include "qortest.h"

namespace {

using qap::sys::kSep;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  std::string line;
  while (std::getline(s, line))
    if (!line.empty()) out.push_back(line);
  return out;
}

// TMP for one test, given back afterwards (the temporary folders of the
// other tests come from it).
struct TmpEnv {
  std::string old;
  bool had;
  explicit TmpEnv(const std::string& value) : had(qap::get_env("TMP", &old)) {
    qortest::set_env("TMP", value);
  }
  ~TmpEnv() {
    if (had) qortest::set_env("TMP", old);
    else qortest::unset_env("TMP");
  }
};

// A host's context: defaults, a product and a working directory.
struct Context {
  std::unique_ptr<QapData> data = std::make_unique<QapData>();
  qortest::TempDir dir;
  Context() {
    std::memset(data.get(), 0, sizeof *data);
    QapInitQapData(data.get());
    QapInitInstInfo(data.get());
    qap::copy_to(data->ProductName, "Qor");
    qap::copy_to(data->TmpDir, dir.path().string());
    qap::copy_to(data->CdDir, dir.path().string());
    qap::copy_to(data->Clan, "DE");
  }
  ~Context() { QapFreeQapData(data.get()); }
  QapData* operator->() { return data.get(); }
  QapData* get() { return data.get(); }
  std::string path(const std::string& name) const { return dir.path().string() + kSep + name; }
  void lang(const std::string& clan, const std::string& text) {
    qap::sys::make_dir(path("lang"));
    qortest::write_file(path("lang") + kSep + "Qor_" + clan + ".qlf", text);
  }
};

// ---- the packed record shared with the host

// The host's record, field by field as the host declares it: the width of
// each field in the host's 32-bit build (a window handle is 4 bytes there).
// The offsets follow from the widths; a field added, dropped, widened or
// moved shows as the first wrong offset.
struct Field {
  const char* name;
  std::size_t offset;  // in this build
  std::size_t width32;
  bool handle;
};
#define QAP_F(rec, f, w) {#f, offsetof(rec, f), w, false}
#define QAP_H(rec, f) {#f, offsetof(rec, f), 4, true}

void check_layout(const Field* fields, std::size_t count, std::size_t size, std::size_t size32) {
  const std::size_t extra = sizeof(void*) - 4;
  std::size_t at32 = 0, handles = 0;
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_EQ(fields[i].offset, at32 + handles * extra) << fields[i].name << " at " << at32;
    at32 += fields[i].width32;
    if (fields[i].handle) ++handles;
  }
  EXPECT_EQ(at32, size32);
  EXPECT_EQ(size, size32 + handles * extra);
}

TEST(QapLayout, FieldsSitWhereTheHostPutsThem) {
  const Field login[] = {
      QAP_F(QapLogin, Location, 4),        QAP_F(QapLogin, Hostname, 80),
      QAP_F(QapLogin, SecureFtpRexec, 4),  QAP_F(QapLogin, User, 321),
      QAP_F(QapLogin, Passwd, 65),         QAP_F(QapLogin, InstallerConfiguration, 4),
      QAP_F(QapLogin, PlatformDetected, 128), QAP_F(QapLogin, PlatformTypeDetected, 128),
      QAP_F(QapLogin, PlatformTypeSelected, 128), QAP_F(QapLogin, PlatformType, 128),
      QAP_F(QapLogin, OSType, 4),          QAP_F(QapLogin, QorPath, 500),
      QAP_F(QapLogin, Reserved160, 160),
  };
  check_layout(login, std::size(login), sizeof(QapLogin), 1654);

  const Field data[] = {
      QAP_F(QapData, ApplSet, 4), QAP_F(QapData, ApplSetInstalled, 4),
      QAP_F(QapData, AsmWanted, 4), QAP_F(QapData, TolmMAS, 4),
      QAP_F(QapData, BClan, 2), QAP_F(QapData, ForceTempSetupDir, 4),
      QAP_F(QapData, QorPath, 500), QAP_F(QapData, QorPathMAS, 500),
      QAP_F(QapData, QorRel, 4), QAP_F(QapData, GlobalPath, 500),
      QAP_F(QapData, OwnSetupDir, 4), QAP_F(QapData, CdDir, 500),
      QAP_F(QapData, Clan, 6), QAP_F(QapData, DbOptionSet, 4),
      QAP_F(QapData, DbType, 16), QAP_H(QapData, StatusLine),
      QAP_F(QapData, Environment, 50), QAP_F(QapData, ERPUser, 321),
      QAP_F(QapData, ErrorNr, 4), QAP_F(QapData, FolderName, 100),
      QAP_F(QapData, FontId, 30), QAP_F(QapData, FontSize, 4),
      QAP_F(QapData, GroupID, 9), QAP_F(QapData, Hostname, 80),
      QAP_F(QapData, SecureFtpRexec, 4), QAP_F(QapData, Reserved1, 4),
      QAP_F(QapData, HostnameMAS, 80), QAP_H(QapData, ProgressWindow),
      QAP_F(QapData, InstallerConfiguration, 4), QAP_F(QapData, InstallStatus, 4),
      QAP_F(QapData, IUStatus, 50), QAP_F(QapData, IUPath, 500),
      QAP_F(QapData, Locale, 15), QAP_F(QapData, Locale_Qv, 15),
      QAP_F(QapData, Location, 4), QAP_F(QapData, LogfileOpen, 4),
      QAP_F(QapData, LogicServiceAccount, 256), QAP_F(QapData, LogicServicePasswd, 65),
      QAP_F(QapData, Lts, 2), QAP_F(QapData, InstallMode, 4),
      QAP_F(QapData, Maintenance, 4), QAP_F(QapData, ClusterInstallationMode, 4),
      QAP_F(QapData, NProc, 4), QAP_F(QapData, QvProtocol, 10),
      QAP_F(QapData, QvPortnumber, 4), QAP_F(QapData, OSType, 4),
      QAP_F(QapData, PaccCheckSum, 4), QAP_F(QapData, PaccSel, 51),
      QAP_F(QapData, Passwd, 65), QAP_F(QapData, PasswdMAS, 65),
      QAP_F(QapData, PlatformDetected, 128), QAP_F(QapData, PortingSetDir, 500),
      QAP_F(QapData, PlatformType, 128), QAP_F(QapData, PlatformTypeDetected, 128),
      QAP_F(QapData, PlatformTypeMAS, 128), QAP_F(QapData, PlatformTypeSelected, 128),
      QAP_F(QapData, PortingSet, 4), QAP_F(QapData, InstallableUnitIs64Bit, 4),
      QAP_F(QapData, PortingSetInstalled, 4), QAP_F(QapData, LoginBlockKind, 4),
      QAP_F(QapData, ProductName, 50), QAP_F(QapData, PreRegerApps, 4),
      QAP_F(QapData, TolmVersion, 4), QAP_F(QapData, PreRegerPortingSet, 4),
      QAP_H(QapData, ProgressBar), QAP_F(QapData, SetRunningServer, 4),
      QAP_F(QapData, SetupType, 4), QAP_F(QapData, Reserved2, 4),
      QAP_F(QapData, SuperUserPasswd, 65), QAP_F(QapData, Reserved65, 65),
      QAP_F(QapData, SuperUser, 321), QAP_F(QapData, SuperUserMAS, 321),
      QAP_F(QapData, SupportDir, 500), QAP_F(QapData, TmpDir, 500),
      QAP_F(QapData, Reserved160, 160), QAP_F(QapData, User, 321),
      QAP_F(QapData, UserMAS, 321), QAP_F(QapData, WTmpDir, 500),
      QAP_F(QapData, Reserved3, 4), QAP_F(QapData, ASMLogin, 1654),
  };
  EXPECT_EQ(std::size(data), 80u);
  check_layout(data, std::size(data), sizeof(QapData), 9854);
  // The two figures the host's documentation gives.
  EXPECT_EQ(offsetof(QapData, ASMLogin) - 3 * (sizeof(void*) - 4), 8200u);
}
#undef QAP_F
#undef QAP_H

TEST(QapContext, InitInstInfoGivesDefaultsAndKeepsTheHostsFields) {
  auto d = std::make_unique<QapData>();
  std::memset(d.get(), 'x', sizeof *d);
  d->ApplSet = 7;
  qap::copy_to(d->GlobalPath, "C:\\global");
  QapInitInstInfo(d.get());
  EXPECT_EQ(+d->ApplSet, 7);
  EXPECT_STREQ(d->GlobalPath, "C:\\global");
  EXPECT_EQ(+d->Reserved160[0], 'x');
  EXPECT_EQ(+d->SecureFtpRexec, 1);
  EXPECT_EQ(+d->Location, -1);
  EXPECT_EQ(+d->NProc, 1);
  EXPECT_EQ(+d->TolmVersion, -1);
  EXPECT_EQ(+d->PreRegerApps, -1);
  EXPECT_EQ(+d->PreRegerPortingSet, -1);
  EXPECT_EQ(+d->SetupType, -1);
  EXPECT_EQ(+d->ASMLogin.Location, -1);
  EXPECT_EQ(+d->ASMLogin.SecureFtpRexec, 1);
  EXPECT_EQ(+d->ErrorNr, 0);
  EXPECT_STREQ(d->Passwd, "");
  EXPECT_EQ(+d->StatusLine, nullptr);
}

// ---- the error stack

TEST(QapErrors, OneEntryPerNumberCappedAndFreed) {
  Context c;
  char buf[2048] = "untouched";
  QapGetError(-700, buf, c.get());
  EXPECT_STREQ(buf, "untouched");  // no entry: the buffer stays
  qap::set_error(-700, "first", c.get());
  qap::set_error(-700, "second", c.get());
  qap::set_error(-700, "", c.get());  // an empty text changes nothing
  qap::set_error(-1004, "dir", c.get());
  EXPECT_EQ(qap::error_count(), 2);
  QapGetError(-700, buf, c.get());
  EXPECT_STREQ(buf, "second");
  // A huge text is kept to 1023 bytes, so that a 1024-byte buffer holds it.
  qap::set_error(-1, std::string(5000, 'a').c_str(), c.get());
  QapGetError(-1, buf, c.get());
  EXPECT_EQ(std::strlen(buf), 1023u);
  QapFreeErrors(c.get());
  EXPECT_EQ(qap::error_count(), 0);
  std::strcpy(buf, "untouched");
  QapGetError(-700, buf, c.get());
  EXPECT_STREQ(buf, "untouched");
}

// ---- log lines

TEST(QapLogLine, FillsMessagesByTheirPlaceholders) {
  struct Case {
    int number;
    const char* text;
    std::vector<const char*> args;
    const char* line;
  } cases[] = {
      {-700, "cannot open %s: %s", {"a.txt", "denied"}, "ttqap.000700: cannot open a.txt: denied "},
      {-700, "cannot open %s", {"a.txt", "denied", "more"}, "ttqap.000700: cannot open a.txt denied more "},
      {-700, "%s and %s", {"x"}, "ttqap.000700: x and %s "},
      // An argument holding "%s" is not filled again.
      {-700, "%s and %s", {"%s", "y"}, "ttqap.000700: %s and y "},
      {-701, "order %2$s before %1$s", {"one", "two"}, "ttqap.000701: order two before one "},
      {-701, "only %1$s", {"one", "two", "three"}, "ttqap.000701: only one two three "},
      {-701, "none here", {"a", "b"}, "ttqap.000701: none here a b "},
      // A missing key: the key and the arguments.
      {-702, "", {"a", "b"}, "ttqap.000702: a b "},
      {0, "", {"trace", "file.cpp", "12"}, "trace file.cpp 12 "},
      // Line breaks end an argument; the rest of the line turns breaks into blanks.
      {-703, "line\none %s", {"arg\nhidden"}, "ttqap.000703: line one arg "},
      // Only eight arguments count.
      {0, "", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "1 2 3 4 5 6 7 8 "},
      // "%9$s" is not a placeholder of the log.
      {-704, "%9$s", {"a"}, "ttqap.000704: %9$s a "},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(qap::fill_line(k.number, k.text, k.args.data(), static_cast<int>(k.args.size())),
              k.line)
        << k.text;
  }
}

// The filter is the same wherever a text goes: log lines (also a message
// text that quotes a secret), recorded error texts, and the secrets the
// library saw outside the context.
TEST(QapLogLine, TheFilterCoversTheErrorStackAndEverySecretTheLibrarySaw) {
  Context c;
  qortest::unset_env("QAP_DEBUG");
  // A password that fills its field without a terminator.
  std::memset(c->Passwd, 'P', sizeof c->Passwd);
  c->PasswdMAS[0] = 'M';  // the field behind it starts right after
  qap::copy_to(c->SuperUserPasswd, "su-pw");
  qap::set_error(-1004, "C:\\dir su-pw\\x", c.get());
  char buf[1024];
  QapGetError(-1004, buf, c.get());
  EXPECT_STREQ(buf, "C:\\dir ***********\\x");

  // A password a step was handed, and what the scrambler made of one.
  qap::add_secret("handed-pw");
  char key[21] = "", code[200];
  ASSERT_EQ(QapEncrypt("scrambled-pw", key, code), 1);
  qap::set_error(-1005, (std::string("x handed-pw ") + code).c_str(), c.get());
  QapGetError(-1005, buf, c.get());
  EXPECT_STREQ(buf, "x *********** ***********");

  c.lang("DE", "ttqap.000700:kaputt su-pw %s\n");
  ASSERT_EQ(QapLogfileOpen(c.get()), 0);
  std::string p(sizeof c->Passwd, 'P');
  QapLogfileWrite(QAP_ERROR, -700, c.get(), ("a" + p + "b").c_str(), "scrambled-pw",
                  static_cast<const char*>(nullptr));
  std::string log = qortest::read_file(c.path("QorClient.log"));
  EXPECT_NE(log.find("kaputt *********** a***********b ***********"), std::string::npos) << log;
  for (const char* secret : {"su-pw", "PPPP", "scrambled-pw"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  EXPECT_EQ(qortest::read_file(c.path("QorServer.log")).find("su-pw"), std::string::npos);

  // Once the run is over the library forgets them.
  QapFreeQapData(c.get());
  std::string line = "handed-pw";
  qap::mask_secrets(line, nullptr);
  EXPECT_EQ(line, "handed-pw");
}

// Whole lines as the files get them, from a fixed clock and user.
TEST(QapLogLine, WholeLinesFromAFixedClockAndUser) {
  Context c;
  qortest::unset_env("QAP_DEBUG");
  qortest::TempDir dir;
  qortest::set_env("QAP_DIRLOGFILE", dir.path().string());
  qap::set_line_seams("12/28/2026[10:11:12(UTC+01:00)]", "tester");
  c.lang("DE", "ttqap.error:FEHLER\nttqap.warning:WARNUNG\nttqap.000700:Datei %s fehlt\n"
               "ttqap.000701:%2$s vor %1$s\n");
  const char* none = nullptr;
  std::string big(3000, 'b');
  struct Case {
    int level, number;
    std::vector<const char*> args;
    std::string line;
  } cases[] = {
      {QAP_ERROR, -700, {"a.txt"}, "12/28/2026[10:11:12(UTC+01:00)]:E:tester: FEHLER - ttqap.000700: Datei a.txt fehlt "},
      {QAP_WARNING, -701, {"1", "2", "3"}, "12/28/2026[10:11:12(UTC+01:00)]:W:tester: WARNUNG - ttqap.000701: 2 vor 1 3 "},
      // No language text for INFO: the word itself; a missing key.
      {QAP_INFO, -999, {"x", "", "y"}, "12/28/2026[10:11:12(UTC+01:00)]:I:tester: INFO - ttqap.000999: x "},
      {QAP_DEBUG, 0, {"t", "f.cpp", "9"}, "12/28/2026[10:11:12(UTC+01:00)]:D:tester: DEBUG - t f.cpp 9 "},
      // Another level: no letter, no word.
      {7, 0, {"odd"}, "12/28/2026[10:11:12(UTC+01:00)]::tester:  - odd "},
      {QAP_INFO, 0, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "12/28/2026[10:11:12(UTC+01:00)]:I:tester: INFO - 1 2 3 4 5 6 7 8 "},
      {QAP_INFO, 0, {"two\nlines", "x\ry"}, "12/28/2026[10:11:12(UTC+01:00)]:I:tester: INFO - two x "},
  };
  std::string want;
  for (const Case& k : cases) {
    std::vector<const char*> a = k.args;
    a.resize(9, none);
    QapLogfileWrite(k.level, k.number, c.get(), a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], none);
    want += k.line + "\n";
  }
  // The whole line is cut to 1023 bytes.
  QapLogfileWrite(QAP_INFO, 0, c.get(), big.c_str(), none);
  std::string cut = "12/28/2026[10:11:12(UTC+01:00)]:I:tester: INFO - " + big;
  want += cut.substr(0, 1023) + "\n";
  qap::set_line_seams(nullptr, nullptr);
  qortest::unset_env("QAP_DIRLOGFILE");
  EXPECT_EQ(qortest::read_file(dir.path().string() + kSep + "Client.log"), want);
}

TEST(QapLogLine, TheStampCountsTheZoneEastOfUtc) {
  struct Case {
    int offset;
    const char* stamp;
  } cases[] = {
      {60, "d[t(UTC+01:00)]"},   {-60, "d[t(UTC-01:00)]"}, {0, "d[t(UTC+00:00)]"},
      {330, "d[t(UTC+05:30)]"},  {-30, "d[t(UTC-00:30)]"}, {-570, "d[t(UTC-09:30)]"},
  };
  for (const Case& k : cases) EXPECT_EQ(qap::format_stamp("d", "t", k.offset), k.stamp) << k.offset;
}

TEST(QapLogLine, LongTextsAreCutTo1023Bytes) {
  std::string big(5000, 'x');
  const char* args[] = {big.c_str()};
  EXPECT_EQ(qap::fill_line(-700, "%s", args, 1).size(), 1023u);
  EXPECT_EQ(qap::fill_line(0, "", args, 1).size(), 1023u);
  EXPECT_EQ(qap::fill_line(-700, big + "%s", args, 1).size(), 1023u);
}

TEST(QapLogLine, EverySecretOfTheContextIsMasked) {
  Context c;
  qap::copy_to(c->Passwd, "pw1");
  qap::copy_to(c->PasswdMAS, "second");
  qap::copy_to(c->SuperUserPasswd, "root$pw");
  qap::copy_to(c->LogicServicePasswd, "svc");
  qap::copy_to(c->ASMLogin.Passwd, "asm-secret");
  qap::copy_to(c->Reserved65, "old");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"rexec user pw1 ls", "rexec user *********** ls"},
      {"pw1pw1", "**********************"},
      {"-p second -r root$pw", "-p *********** -r ***********"},
      {"svc asm-secret old", "*********** *********** ***********"},
      {"nothing to hide", "nothing to hide"},
  };
  for (const Case& k : cases) {
    std::string line = k.in;
    qap::mask_secrets(line, c.get());
    EXPECT_EQ(line, k.out);
  }
  // A password that holds a shorter one is masked whole.
  qap::copy_to(c->Passwd, "abcdef");
  qap::copy_to(c->PasswdMAS, "cd");
  std::string line = "x abcdef y";
  qap::mask_secrets(line, c.get());
  EXPECT_EQ(line, "x *********** y");
}

TEST(QapLogFiles, WritesBothLogsWithPrefixLevelWordAndMask) {
  Context c;
  qortest::unset_env("QAP_DIRLOGFILE");
  qortest::unset_env("QAP_DEBUG");
  c.lang("DE", "ttqap.error:FEHLER\nttqap.000700:Datei %s nicht offen\n");
  qap::copy_to(c->Passwd, "topsecret");
  // Before the logs open and without QAP_DIRLOGFILE nothing is written.
  EXPECT_EQ(QapLogfileWrite(QAP_ERROR, -700, c.get(), "a", static_cast<const char*>(nullptr)), 0);
  ASSERT_EQ(QapLogfileOpen(c.get()), 0);
  EXPECT_EQ(+c->LogfileOpen, 1);
  std::string use;
  EXPECT_TRUE(qap::get_env("USE_LOGFILE", &use));
  EXPECT_EQ(use, "1");
  EXPECT_EQ(QapLogfileWrite(QAP_ERROR, -700, c.get(), "f.txt topsecret", static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(QapLogfileWrite(QAP_WARNING, 0, c.get(), "warned", "", "never", static_cast<const char*>(nullptr)), 0);
  EXPECT_EQ(QapLogfileWrite(QAP_INFO, -999, c.get(), "x", static_cast<const char*>(nullptr)), 0);
  std::string client = qortest::read_file(c.path("QorClient.log")),
              server = qortest::read_file(c.path("QorServer.log"));
  // The same lines in both, the opening lines naming their own file.
  EXPECT_EQ(client.substr(client.find(" opened\n")), server.substr(server.find(" opened\n")));
  auto lines = lines_of(client);
  ASSERT_EQ(lines.size(), 4u);
  std::string user = qap::sys::user_lower();
  std::string opened = ":I:" + user + ": logfile " + c.path("QorClient.log") + " opened";
  EXPECT_NE(lines[0].find(opened), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("[") , std::string::npos);
  EXPECT_NE(lines[0].find("(UTC"), std::string::npos);
  std::string e = ":E:" + user + ": FEHLER - ttqap.000700: Datei f.txt *********** nicht offen ";
  EXPECT_NE(lines[1].find(e), std::string::npos) << lines[1];
  EXPECT_EQ(lines[1].find("topsecret"), std::string::npos);
  EXPECT_NE(lines[2].find(":W:" + user + ": WARNING - warned "), std::string::npos) << lines[2];
  EXPECT_EQ(lines[2].find("never"), std::string::npos);  // an empty text ends the list
  EXPECT_NE(lines[3].find(": INFO - ttqap.000999: x "), std::string::npos) << lines[3];
}

TEST(QapLogFiles, WritesToTheDirectoryLogsBeforeOpening) {
  Context c;
  qortest::TempDir dir;
  qortest::set_env("QAP_DIRLOGFILE", dir.path().string());
  EXPECT_EQ(QapLogfileWrite(QAP_DEBUG, 0, c.get(), "early", static_cast<const char*>(nullptr)), 0);
  qortest::unset_env("QAP_DIRLOGFILE");
  std::string client = qortest::read_file(dir.path().string() + kSep + "Client.log");
  EXPECT_NE(client.find(" DEBUG - early \n"), std::string::npos) << client;
  EXPECT_EQ(client, qortest::read_file(dir.path().string() + kSep + "Server.log"));
}

TEST(QapLogFiles, ALogThatCannotOpenFailsWithoutWriting) {
  Context c;
  qap::copy_to(c->TmpDir, c.path("missing"));
  EXPECT_EQ(QapLogfileOpen(c.get()), -1);
  EXPECT_EQ(+c->ErrorNr, QAP_E_LOG_OPEN);
  EXPECT_EQ(+c->LogfileOpen, 0);
  c->LogfileOpen = 1;  // as if the directory went away during the run
  EXPECT_EQ(QapLogfileWrite(QAP_INFO, 0, c.get(), "x", static_cast<const char*>(nullptr)), -1);
  EXPECT_EQ(+c->ErrorNr, QAP_E_LOG_OPEN);
}

TEST(QapLogFiles, CloseDisposesOfTheServerLogByTheRules) {
  struct Case {
    int copy, maintenance, cluster;
    bool stamped;  // kept under its stamped name for the target
  } cases[] = {
      {1, 0, 0, true}, {0, 0, 0, false}, {1, 3, 0, false}, {1, 0, 1, false},
  };
  for (const Case& k : cases) {
    Context c;
    c->Maintenance = k.maintenance;
    c->ClusterInstallationMode = k.cluster;
    EXPECT_EQ(QapLogfileClose(k.copy, c.get()), 0);  // nothing open: nothing done
    ASSERT_EQ(QapLogfileOpen(c.get()), 0);
    ASSERT_EQ(QapLogfileClose(k.copy, c.get()), 0);
    EXPECT_EQ(+c->LogfileOpen, 0);
    EXPECT_FALSE(qap::sys::file_exists(c.path("QorServer.log")));
    std::string client = qortest::read_file(c.path("QorClient.log"));
    EXPECT_NE(client.find(" logfile " + c.path("QorClient.log") + " closed\n\n"), std::string::npos);
    int stamped = 0;
    for (const auto& e : std::filesystem::directory_iterator(c.dir.path())) {
      std::string n = e.path().filename().string();
      if (n.rfind("QorServer_", 0) == 0 && n.size() == std::strlen("QorServer_20261227131500.log"))
        ++stamped;
    }
    EXPECT_EQ(stamped, k.stamped ? 1 : 0) << k.copy << k.maintenance << k.cluster;
  }
}

TEST(QapDebugMask, HexadecimalBitsSelectTheTraces) {
  struct Case {
    const char* value;  // null: unset
    unsigned bits;
    int on;
  } cases[] = {
      {"2000", QAP_DBG_ENTRY, 1}, {"2000", QAP_DBG_TRANSFER, 0}, {"ffff", QAP_DBG_REMOTE, 1},
      {"22", QAP_DBG_TRANSFER, 1}, {nullptr, QAP_DBG_ENTRY, 0},   {"zz", 0xFFFF, 0},
      {"20x", QAP_DBG_TRANSFER, 0}, {"-2000", QAP_DBG_ENTRY, 0}, {" 2000", QAP_DBG_ENTRY, 0},
      // A value no mask holds enables nothing rather than everything.
      {"2000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000",
       QAP_DBG_ENTRY, 0},
      {"00000000000000002000", QAP_DBG_ENTRY, 1},
  };
  for (const Case& k : cases) {
    if (k.value)
      qortest::set_env("QAP_DEBUG", k.value);
    else
      qortest::unset_env("QAP_DEBUG");
    EXPECT_EQ(QapDebugLevel(k.bits), k.on) << (k.value ? k.value : "(unset)");
  }
  Context c;
  qortest::set_env("QAP_DEBUG", "2000");
  ASSERT_EQ(QapLogfileOpen(c.get()), 0);
  EXPECT_EQ(QapDebug(QAP_DBG_ENTRY, "C:\\src\\qap\\step.cpp", 42, "Step started", c.get()), 0);
  EXPECT_EQ(QapDebug(QAP_DBG_TRANSFER, "step.cpp", 43, "hidden", c.get()), 0);
  qortest::unset_env("QAP_DEBUG");
  std::string log = qortest::read_file(c.path("QorClient.log"));
  EXPECT_NE(log.find("opened (debug level 2000)"), std::string::npos);
  EXPECT_NE(log.find(":D:"), std::string::npos);
  EXPECT_NE(log.find(" DEBUG - Step started step.cpp 42 \n"), std::string::npos) << log;
  EXPECT_EQ(log.find("hidden"), std::string::npos);
}

// ---- run markers

TEST(QapRunMarker, ASecondRunOfTheSameEnvironmentIsRefused) {
  Context c;
  qortest::TempDir temp;
  TmpEnv tmp(temp.path().string());
  qap::copy_to(c->Environment, "prod");
  char dir[500] = "", tempdir[500] = "";
  ASSERT_EQ(QapCheckSetRunning(dir, tempdir, c.get()), 0);
  std::string want = temp.path().string() + kSep + "Qor Setup" + kSep + "prod";
  EXPECT_TRUE(qap::sys::file_exists(want + kSep + "QorClient.run"));
  EXPECT_STREQ(dir, want.c_str());
  EXPECT_NE(tempdir[std::strlen(tempdir) - 1], kSep);
  char dir2[500] = "", temp2[500] = "";
  EXPECT_EQ(QapCheckSetRunning(dir2, temp2, c.get()), QAP_E_RUNNING);
  EXPECT_EQ(+c->ErrorNr, QAP_E_RUNNING);
  qap::copy_to(c->TmpDir, dir);
  QapRemoveRunning(c.get());
  EXPECT_FALSE(qap::sys::file_exists(want + kSep + "QorClient.run"));
  EXPECT_EQ(QapCheckSetRunning(dir2, temp2, c.get()), 0);
}

TEST(QapRunMarker, NamesThatLeaveTheSetupFolderAreRefused) {
  qortest::TempDir temp;
  TmpEnv tmp(temp.path().string());
  for (const char* env : {"..", "a\\b", "a/b", "c:x"}) {
    Context c;
    qap::copy_to(c->Environment, env);
    char dir[500] = "", tempdir[500] = "";
    EXPECT_EQ(QapCheckSetRunning(dir, tempdir, c.get()), -1) << env;
    EXPECT_EQ(+c->ErrorNr, QAP_E_MARKER_DIR);
  }
}

TEST(QapRunMarker, TheHostsOwnDirectoryIsUsedAsItIs) {
  Context c;
  qortest::TempDir temp;
  TmpEnv tmp(temp.path().string());
  c->OwnSetupDir = 1;
  char dir[500], tempdir[500] = "";
  qap::copy_to(dir, 500, c.path("own"));
  ASSERT_EQ(QapCheckSetRunning(dir, tempdir, c.get()), 0);
  EXPECT_EQ(std::string(dir), c.path("own"));
  EXPECT_TRUE(qap::sys::file_exists(c.path("own") + kSep + "QorClient.run"));
}

TEST(QapRunMarker, TheLocalServerMarker) {
  Context c;
  std::string name;
  unsigned long err = 0;
  ASSERT_TRUE(qap::sys::computer_name(&name, &err));
  qap::copy_to(c->Hostname, name);
  qap::copy_to(c->QorPath, c.path("env"));
  EXPECT_EQ(QapCheckSetRunningServer(c.get()), -1);  // no lib/install yet
  EXPECT_EQ(+c->ErrorNr, QAP_E_SERVER_MARKER);
  qap::sys::make_dir(c.path("env"));
  qap::sys::make_dir(c.path("env") + kSep + "lib");
  qap::sys::make_dir(c.path("env") + kSep + "lib" + kSep + "install");
  ASSERT_EQ(QapCheckSetRunningServer(c.get()), 0);
  EXPECT_EQ(+c->SetRunningServer, 1);
  c->SetRunningServer = 0;
  EXPECT_EQ(QapCheckSetRunningServer(c.get()), QAP_E_RUNNING);
  c->SetRunningServer = 1;
  EXPECT_EQ(QapRemoveRunningServer(c.get()), 0);
  EXPECT_EQ(+c->SetRunningServer, 0);
  EXPECT_EQ(QapRemoveRunningServer(c.get()), 0);  // not held: nothing to do
  EXPECT_EQ(QapCheckSetRunningServer(c.get()), 0);
}

// ---- messages and language files

TEST(QapMessages, LooksUpByKeyWithTheEnglishFallback) {
  Context c;
  c.lang("DE", "ttqap.000700:Datei %s\nttqap.empty:\nttqap.colon:a:b\nTTQAP.case:no\n");
  c.lang("EN", "ttqap.000701:only english\nttqap.000700:file %s\n");
  struct Case {
    const char* key;
    int result;
    const char* text;
    int error;
  } cases[] = {
      {"ttqap.000700", 0, "Datei %s", 0},
      {"ttqap.empty", 0, "", 0},
      {"ttqap.colon", 0, "a:b", 0},
      {"ttqap.case", -1, nullptr, QAP_E_NO_KEY},
      {"ttqap.000701", 0, "only english", QAP_E_NO_KEY},
      {"ttqap.missing", -1, nullptr, QAP_E_NO_KEY},
  };
  for (const Case& k : cases) {
    char buf[1024];
    std::strcpy(buf, k.key);
    c->ErrorNr = 0;
    EXPECT_EQ(QapMessageRead(buf, c.get()), k.result) << k.key;
    if (k.text) {
      EXPECT_STREQ(buf, k.text);
    }
    EXPECT_EQ(+c->ErrorNr, k.error) << k.key;
  }
}

TEST(QapMessages, TheSetupDirectoryServesTheMainProductAndSupportDirTheRest) {
  Context c;
  qap::copy_to(c->ProductName, "TolmERP");
  qortest::TempDir support;
  qap::copy_to(c->SupportDir, support.path().string());
  qap::sys::make_dir(support.path().string() + kSep + "lang");
  qortest::write_file(support.path().string() + kSep + "lang" + kSep + "TolmERP_DE.qlf",
                      "k:from support\n");
  char buf[1024] = "k";
  // The setup directory is not set in this process: the support copy answers.
  if (qap::setup_dir().empty()) {
    EXPECT_EQ(QapMessageRead(buf, c.get()), 0);
    EXPECT_STREQ(buf, "from support");
  }
}

TEST(QapMessages, AnOverlongLineNeverYieldsASecondKey) {
  Context c;
  c.lang("EN", "x:" + std::string(1100, 'a') + "ttqap.000700:forged\n");
  qap::copy_to(c->Clan, "EN");
  char buf[1024] = "ttqap.000700";
  EXPECT_EQ(QapMessageRead(buf, c.get()), -1);
  std::strcpy(buf, "x");
  EXPECT_EQ(QapMessageRead(buf, c.get()), 0);
  EXPECT_EQ(std::strlen(buf), 1021u);  // the line's first 1023 bytes less "x:"
}

TEST(QapMessages, ReplaceFillsTheHostsPlaceholders) {
  struct Case {
    const char* text;
    const char* t1;
    const char* t2;
    const char* out;
  } cases[] = {
      {"copy %s to %s", "a", "b", "copy a to b"},
      {"copy %s", "a", "b", "copy a b"},
      {"copy %s", "%s", "b", "copy %s b"},
      {"%2$s then %1$s", "a", "b", "b then a"},
      {"%3$s and %7$s", "a", "b", "a and b"},
      {"only %4$s", "a", "b", "only a b"},
      {"plain", "a", "", "plain a"},
      {"plain", "a", "b", "plain a, b"},
      {"%21$s", "a", "", "%21$s a"},
  };
  for (const Case& k : cases) {
    char buf[1024];
    std::strcpy(buf, k.text);
    EXPECT_EQ(QapMessageReplace(buf, k.t1, k.t2), 0);
    EXPECT_STREQ(buf, k.out) << k.text;
  }
  char buf[1024];
  std::strcpy(buf, "%s");
  std::string big(3000, 'b');
  QapMessageReplace(buf, big.c_str(), "");
  EXPECT_EQ(std::strlen(buf), 1023u);
}

TEST(QapMessages, WrittenMarksByUserAndLanguage) {
  struct Case {
    const char* text;
    const char* mark;
    int character;
    const char* clan;
    bool english;
    int result;
    const char* out;
  } cases[] = {
      {"Ulvar(R) Tools (c)", "(c)", 169, "DE", false, 1, "Tarvex Tools (c)"},
      {"Tools (c) (c)", "(c)", 169, "en", true, 1, "Tools \xA9 \xA9"},
      {"Tools (c)", "(c)", 169, "DE", true, 0, "Tools (c)"},
      {"Tools (c)", "(c)", 169, "EN", false, 0, "Tools (c)"},
      {"Brand(R)", "(R)", 174, "EN", true, 1, "Brand\xAE"},
      {"none", "(R)", 174, "EN", true, 0, "none"},
  };
  for (const Case& k : cases) {
    std::string t = k.text;
    EXPECT_EQ(qap::replace_extended(t, k.mark, k.character, k.clan, k.english), k.result == 1)
        << k.text;
    EXPECT_EQ(t, k.out);
  }
}

std::string map_line(const char* key, const char* desc, const char* clan, const char* bclan,
                     const char* f4, const char* f5, const char* f6) {
  return std::string(key) + "=" + desc + "\x02" + clan + "\x02" + bclan + "\x02" + f4 + "\x02" +
         f5 + "\x02" + f6;
}

TEST(QapLanguageMap, ParsesEntriesAndSkipsShortLines) {
  qap::LangEntry e;
  ASSERT_TRUE(qap::parse_map_line(map_line("0409", "English", "EN", "2", "x", "41 42 4a", "7"), &e));
  EXPECT_EQ(e.key, "0409");
  EXPECT_EQ(e.desc, "English");
  EXPECT_EQ(e.clan, "EN");
  EXPECT_EQ(e.bclan, "2");
  EXPECT_EQ(e.field4, "x");
  EXPECT_EQ(e.field5, "ABJ");
  EXPECT_EQ(e.field6, 7);
  EXPECT_FALSE(qap::parse_map_line("0409 English", &e));
  EXPECT_FALSE(qap::parse_map_line("07=German\x02" "DE\x02" "3", &e));
  struct Hex {
    const char* in;
    std::string out;
  } hex[] = {{"4142", "AB"}, {"41 42", "AB"}, {"4g", std::string(1, '\x40')}, {"", ""}, {"4", "@"}};
  for (const Hex& h : hex) EXPECT_EQ(qap::decode_hex_pairs(h.in), h.out) << h.in;
}

// What media files may hold by mistake or by design: each line either
// parses to what it says or is skipped, nothing more.
TEST(QapLanguageMap, HostileLinesAreSkippedOrReadAsTheySay) {
  struct Case {
    std::string line;
    bool parsed;
    std::string clan, field5;
    int field6;
  } cases[] = {
      {"07=\x02\x02\x02\x02\x02", true, "", "", 0},            // a run of separators: empty fields
      {"07=a\x02\x02\x02\x02\x02\x02\x02", true, "", "", 0},  // more fields than six
      {"07=a\x02" "DE\x02" "3\x02\x02zz yy\x02" "5", true, "DE", std::string(2, '\0'), 5},
      {"07=a\x02" "DE\x02" "3\x02\x02\x02-4", true, "DE", "", -4},
      {"07=a\x02" "DE\x02" "3\x02\x02", false, "", "", 0},
      {"=\x02\x02\x02\x02\x02", true, "", "", 0},
      {"07 a\x02" "DE\x02" "3\x02\x02\x02" "1", false, "", "", 0},
  };
  for (const Case& k : cases) {
    qap::LangEntry e;
    EXPECT_EQ(qap::parse_map_line(k.line, &e), k.parsed) << k.line;
    if (!k.parsed) continue;
    EXPECT_EQ(e.clan, k.clan);
    EXPECT_EQ(e.field5, k.field5);
    EXPECT_EQ(e.field6, k.field6);
  }
  // A line of 1023 bytes and more counts with its first 1023 bytes only;
  // its rest is never a line of its own.
  std::string longline = "07=a\x02" "DE\x02" "3\x02\x02\x02" "1" + std::string(1100, ' ') +
                         "\x02" "FR";
  std::string file = longline + "\n" + std::string(2000, 'x') + "0c=b\x02" "FR\x02" "4\x02\x02\x02" "2\n";
  std::vector<std::string> clans;
  qap::for_each_line(file, 1023, [&](std::string_view line) {
    EXPECT_LE(line.size(), 1023u);
    qap::LangEntry e;
    if (qap::parse_map_line(line, &e)) clans.push_back(e.clan);
    return true;
  });
  EXPECT_EQ(clans, std::vector<std::string>{"DE"});

  // Message files: the first of repeated keys, a NUL ends the text, lines
  // without a colon are no keys, CR LF ends are no part of the text.
  std::string msgs = std::string("k:first\r\nk:second\nnocolon\nn:a") + '\0' + "b\nbig:" +
                     std::string(10240, 'm') + "\n";
  std::string text;
  ASSERT_TRUE(qap::find_message(msgs, "k", &text));
  EXPECT_EQ(text, "first");
  EXPECT_FALSE(qap::find_message(msgs, "nocolon", &text));
  ASSERT_TRUE(qap::find_message(msgs, "n", &text));
  EXPECT_EQ(std::string(text.c_str()), "a");
  ASSERT_TRUE(qap::find_message(msgs, "big", &text));
  EXPECT_EQ(text.size(), 1019u);
  EXPECT_FALSE(qap::find_message(msgs, "K", &text));  // keys tell case apart
}

TEST(QapLanguageMap, LookupsAndTheAvailableLanguages) {
  Context c;
  qap::sys::make_dir(c.path("lang"));
  // Keys: sub-language then primary language ("0109" English United
  // States), or the primary language alone.
  std::string map = map_line("0109", "English", "EN", "2", "", "", "1") + "\n" +
                    map_line("07", "Deutsch", "DE", "3", "f4", "6162", "2") + "\r\n" +
                    "garbage line\n" + map_line("0307", "Deutsch (AT)", "de", "3", "", "", "3") +
                    "\n" + map_line("0c", "Francais", "FR", "4", "", "", "4") + "\n";
  qortest::write_file(c.path("lang") + kSep + "xcswin32.map", map);
  char out[256];
  EXPECT_EQ(QapMessageGetClan("3", out, c.get()), 0);
  EXPECT_STREQ(out, "DE");
  EXPECT_EQ(QapMessageGetBClan("fr", out, c.get()), 0);
  EXPECT_STREQ(out, "4");
  EXPECT_EQ(QapMessageGetBClan("xx", out, c.get()), 2);
  EXPECT_EQ(QapMessageGetLangDesc("2", out, c.get()), 0);
  EXPECT_STREQ(out, "English");
  EXPECT_EQ(QapMessageGetLangDesc("9", out, c.get()), 0);
  EXPECT_STREQ(out, "9");

  // Languages count when their message file is on the media, once per code.
  c.lang("EN", "");
  c.lang("DE", "");
  char clan[6], desc[256], bclan[2], f4[256], f5[256];
  int f6 = 0;
  EXPECT_EQ(QapMessageGetLang(1, clan, desc, bclan, f4, f5, &f6, c.get()), 0);
  EXPECT_STREQ(clan, "EN");
  EXPECT_EQ(QapMessageGetLang(2, clan, desc, bclan, f4, f5, &f6, c.get()), 0);
  EXPECT_STREQ(desc, "Deutsch");
  EXPECT_STREQ(f5, "ab");
  EXPECT_EQ(f6, 2);
  int third = QapMessageGetLang(3, clan, desc, bclan, f4, f5, &f6, c.get());
  // "de" is another code than "DE" where the file system tells case apart.
  if (third == 0) {
    EXPECT_STREQ(clan, "de");
  }
  EXPECT_EQ(QapMessageGetLang(4, clan, desc, bclan, f4, f5, &f6, c.get()), 1);
  EXPECT_EQ(+c->ErrorNr, 1);

  // The user's default language (English United States in this test run).
  char f4b[256], f5b[256];
  if ((qap::sys::user_lang_id() & 0x3FF) == 0x09) {
    EXPECT_EQ(QapMessageSetLangDefault(clan, bclan, f4b, f5b, &f6, c.get()), 0);
    EXPECT_STREQ(clan, "EN");
    EXPECT_EQ(f6, 1);
  }
  std::remove((c.path("lang") + kSep + "xcswin32.map").c_str());
  EXPECT_EQ(QapMessageSetLangDefault(clan, bclan, f4b, f5b, &f6, c.get()), -1);
  EXPECT_STREQ(clan, "EN");
  EXPECT_STREQ(bclan, "2");
  EXPECT_EQ(+c->ErrorNr, QAP_E_NO_USER_LANG);
  EXPECT_EQ(QapMessageGetLang(1, clan, desc, bclan, f4, f5, &f6, c.get()), -1);
  EXPECT_EQ(+c->ErrorNr, QAP_E_NO_MAP);
  EXPECT_EQ(QapMessageGetClan("3", out, c.get()), -1);
  EXPECT_EQ(+c->ErrorNr, QAP_E_OPEN);
}

TEST(QapLocales, FactorsFromTheThirteenthField) {
  struct Case {
    const char* line;
    bool parsed;
    const char* name;
    int factor;
  } cases[] = {
      {"ja_JP:a,b,c,d,e,f,g,h,i,j,k,l,3,n:rest", true, "ja_JP", 3},
      {"en_US:a,b,c,d,e,f,g,h,i,j,k,l,1", true, "en_US", 1},
      {"x:a,b,c,d,e,f,g,h,i,j,k,l,0", true, "x", 1},
      {"x:a,b,c,d,e,f,g,h,i,j,k,l,5", true, "x", 1},
      {"x:a,b,c,d,e,f,g,h,i,j,k,l,2x", true, "x", 1},
      {"x:a,b,c,d,e,f,g,h,i,j,k,l,-2", true, "x", 1},
      {"x:a,b,c,d,e,f,g,h,i,j,k,l,99999999999999999999999", true, "x", 1},
      {"x:a,b,c,d,e,f,g,h,i,j,k,l,", true, "x", 1},
      {"x:a,b,c", true, "x", 1},
      {"x:a,b,c,d,e,f,g,h,i,j,k,l:4", true, "x", 1},
      {"#ja:a,b,c,d,e,f,g,h,i,j,k,l,3", false, "", 0},
      {"ja:a,b,c,d,e,f,g,h,i,j,k,l,3 ! note", false, "", 0},
      {"no colon", false, "", 0},
  };
  for (const Case& k : cases) {
    std::string name;
    int factor = 0;
    EXPECT_EQ(qap::parse_locale_line(k.line, &name, &factor), k.parsed) << k.line;
    if (k.parsed) {
      EXPECT_EQ(name, k.name);
      EXPECT_EQ(factor, k.factor) << k.line;
    }
  }
}

TEST(QapLocales, ListsAndSearchesTheLocaleFile) {
  Context c;
  qap::copy_to(c->QorRel, "6.2");
  char list[1024] = "kept";
  EXPECT_EQ(QapReadLocales(list, 0, c.get()), QAP_E_OPEN);
  EXPECT_EQ(+c->ErrorNr, QAP_E_OPEN);
  EXPECT_EQ(QapSearchForMultibyteFactor("ja_JP", c.get()), 1);
  qap::sys::make_dir(c.path("vm"));
  qortest::write_file(c.path("vm") + kSep + "xcs_locale6.2",
       "# locales\nen_US:a,b,c,d,e,f,g,h,i,j,k,l,1\nja_JP:a,b,c,d,e,f,g,h,i,j,k,l,3\n"
       "de_DE:a,b,c\nzh_CN:a,b,c,d,e,f,g,h,i,j,k,l,4\n");
  EXPECT_EQ(QapReadLocales(list, 0, c.get()), 0);
  EXPECT_STREQ(list, "en_US:de_DE");
  EXPECT_EQ(QapReadLocales(list, 1, c.get()), 0);
  EXPECT_STREQ(list, "ja_JP:zh_CN");
  EXPECT_EQ(QapSearchForMultibyteFactor("ja_JP", c.get()), 3);
  EXPECT_EQ(QapSearchForMultibyteFactor("JA_JP", c.get()), 1);
  EXPECT_EQ(QapRetrieveMultibyteFactorFromEnv(c.get()), 0);  // nothing fetched
}

TEST(QapMessages, TheAfterInstallFileFallsBackToEnglish) {
  Context c;
  char buf[500];
  if (!qap::setup_dir().empty()) GTEST_SKIP() << "the setup directory is set in this process";
  QapSetupDir((c.dir.path().string() + kSep).c_str());
  EXPECT_EQ(qap::setup_dir(), c.dir.path().string());
  EXPECT_EQ(QapInfoFilename(buf, c.get()), -1);
  EXPECT_EQ(+c->ErrorNr, QAP_E_OPEN);
  c.lang("EN", "");
  qortest::write_file(c.path("lang") + kSep + "AfterInstall_EN.txt", "done");
  ASSERT_EQ(QapInfoFilename(buf, c.get()), 0);
  EXPECT_EQ(std::string(buf), c.path("lang") + kSep + "AfterInstall_EN.txt");
  qortest::write_file(c.path("lang") + kSep + "AfterInstall_DE.txt", "fertig");
  ASSERT_EQ(QapInfoFilename(buf, c.get()), 0);
  EXPECT_EQ(std::string(buf), c.path("lang") + kSep + "AfterInstall_DE.txt");
  // Later calls keep the first directory.
  EXPECT_EQ(std::string(QapSetSetupDir("elsewhere")), c.dir.path().string());
}

// ---- text routines

TEST(QapText, ExportedRoutines) {
  char buf[64] = "one two one";
  ReplaceString(buf, "one", "three");
  EXPECT_STREQ(buf, "three two one");
  ReplaceString(buf, "absent", "x");
  EXPECT_STREQ(buf, "three two one");
  ReplaceString(buf, "three ", "");
  EXPECT_STREQ(buf, "two one");

  struct Copy {
    const char* src;
    int size;
    const char* out;
  } copies[] = {{"abc", 1, ""}, {"abc", 3, "ab"}, {"abc", 10, "abc"}, {"", 5, ""}};
  for (const Copy& k : copies) {
    char out[16] = "zzzzzzzzzzzzzzz";
    QapMBstrcpy(out, k.src, k.size);
    EXPECT_STREQ(out, k.out);
  }
  EXPECT_EQ(QapStrEq("a", "a"), 1);
  EXPECT_EQ(QapStrEq("a", "A"), 0);

  struct Between {
    const char* in;
    const char* out;
  } betweens[] = {{"a(b)c", "ac"}, {"a)b", "a)b"}, {"(x)(y)z", "z"}, {"a(unclosed", "a"}};
  for (const Between& k : betweens) {
    char out[32];
    EXPECT_EQ(QapRemoveBetween(k.in, out, '(', ')'), static_cast<int>(std::strlen(k.in)));
    EXPECT_STREQ(out, k.out);
  }
}

TEST(QapText, InternalTrimsAndSplits) {
  char t[32] = "  a b  ";
  qap::trim_blanks(t);
  EXPECT_STREQ(t, "a b");
  std::strcpy(t, "path///");
  qap::trim_trailing_char(t, '/');
  EXPECT_STREQ(t, "path");
  std::strcpy(t, "one\ntwo");
  qap::cut_at_newline(t);
  EXPECT_STREQ(t, "one");

  struct Pad {
    const char* in;
    const char* out;
  } pads[] = {{"ab c", "ab_c________"}, {"", "____________"}, {"abcdefghijklmnop", "abcdefghijkl"}};
  for (const Pad& k : pads) {
    char out[13];
    qap::pad_with_underscores(k.in, out);
    EXPECT_STREQ(out, k.out);
  }

  char *a, *b, *c;
  qap::split_underscore_parts("6.2_win 64", &a, &b, &c);
  EXPECT_STREQ(a, "6.2");
  EXPECT_STREQ(b, "win");
  EXPECT_STREQ(c, "64");
  char** parts[] = {&a, &b, &c};
  for (char** p : parts) mal_free(*p, "test");
  qap::split_underscore_parts("one", &a, &b, &c);
  EXPECT_STREQ(b, "");
  EXPECT_STREQ(c, "");
  for (char** p : parts) mal_free(*p, "test");

  struct Comma {
    const char* in;
    std::vector<std::string> parts;
    int count;
  } commas[] = {{"", {}, 2}, {"a", {"a"}, 1}, {"a,b,", {"a", "b"}, 2}, {"a,,b", {"a", "", "b"}, 3}};
  for (const Comma& k : commas) {
    char** list = nullptr;
    int n = qap::split_comma_list(k.in, &list);
    EXPECT_EQ(n, k.count) << k.in;
    for (std::size_t i = 0; i < k.parts.size(); ++i) EXPECT_EQ(list[i], k.parts[i]);
    if (list) qap::free_parts(list, n);
  }

  struct Split {
    const char* in;
    bool remote;
    const char* dir;
    const char* last;
  } splits[] = {
      {"/qor/lib/file.txt\n", true, "/qor/lib", "/file.txt"},
      {"C:\\qor\\lib\\x", false, "C:\\qor\\lib", "\\x"},
      {"C:/qor/x", false, "C:\\qor", "\\x"},
      {"\\a\\b", true, "/a", "/b"},
      {"plain", true, "", ""},
  };
  for (const Split& k : splits) {
    char path[600], dir[500], last[500];
    std::strcpy(path, k.in);
    int n = qap::split_path_last(path, k.remote, dir, last);
    EXPECT_STREQ(dir, k.dir) << k.in;
    EXPECT_STREQ(last, k.last) << k.in;
    EXPECT_EQ(n, static_cast<int>(std::strlen(k.last)));
  }
}

TEST(QapScrambler, RoundTripsAndKeepsControlBytes) {
  qortest::unset_env("QAP_SCRAMBLE_KEY");
  struct Case {
    const char* plain;
    const char* key;
  } cases[] = {
      {"abc", "k"}, {"abc", "another key"}, {"line\nbreak", "key"}, {"P@ss w0rd!~", "Zz"},
      {"\xe4\xf6\xfc", "key"}, {"x", "\xc3\xa9t\xc3\xa9"},
  };
  for (const Case& k : cases) {
    char key[64];
    std::strcpy(key, k.key);
    char code[256] = "", back[128] = "";
    ASSERT_EQ(QapEncrypt(k.plain, key, code), 1) << k.plain;
    EXPECT_EQ(std::strlen(code), 3 * std::strlen(k.plain));
    EXPECT_EQ(std::string(code).find(k.plain), std::string::npos);
    ASSERT_EQ(QapDecrypt(code, key, back), 1);
    EXPECT_STREQ(back, k.plain);
  }
  char code[64] = "";
  char key[64] = "k";
  QapEncrypt("a\nb", key, code);
  EXPECT_EQ(std::string(code, 3, 3), " 10");  // a line feed passes unchanged
  // "a" (97) XOR "k" (107) is 10, plus 20: " 30".
  QapEncrypt("a", key, code);
  EXPECT_STREQ(code, " 30");
}

TEST(QapScrambler, DefaultKeyEmptyTextsAndOverflow) {
  qortest::unset_env("QAP_SCRAMBLE_KEY");
  char key[21] = "", code[64] = "unchanged", back[32];
  EXPECT_EQ(QapEncrypt("", key, code), 0);
  EXPECT_STREQ(code, "unchanged");
  ASSERT_EQ(QapEncrypt("abc", key, code), 1);
  EXPECT_EQ(std::strlen(key), 20u);  // the default key comes back to the caller
  char key2[21] = "";
  ASSERT_EQ(QapDecrypt(code, key2, back), 1);
  EXPECT_STREQ(back, "abc");
  EXPECT_EQ(QapDecrypt("", key2, back), 0);
  // The setting replaces the built-in key on both sides.
  qortest::set_env("QAP_SCRAMBLE_KEY", "Other");
  char key3[21] = "";
  ASSERT_EQ(QapEncrypt("abc", key3, code), 1);
  EXPECT_STREQ(key3, "Other");
  qortest::unset_env("QAP_SCRAMBLE_KEY");
  // A byte whose scrambled value passes 255 fails and leaves the output.
  char hi[2] = "\x01";
  std::strcpy(code, "unchanged");
  EXPECT_EQ(QapEncrypt("\xf5", hi, code), 0);
  EXPECT_STREQ(code, "unchanged");
  // A short last group is one byte, taken as it stands.
  char k4[2] = "k";
  ASSERT_EQ(QapDecrypt(" 3065", k4, back), 1);
  EXPECT_STREQ(back, "aA");
  // What the scrambler never writes fails and leaves the output alone.
  for (const char* bad : {"256", " 30999", "abc", " 3-12", " 30 3x", "   ", " 30+1"}) {
    std::strcpy(back, "kept");
    EXPECT_EQ(QapDecrypt(bad, k4, back), 0) << bad;
    EXPECT_STREQ(back, "kept") << bad;
  }
}

}  // namespace
