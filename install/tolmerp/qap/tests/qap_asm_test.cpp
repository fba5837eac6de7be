// The service manager's set-up and the login checks' parsers: setup.cfg
// line by line (and what it never lets out), the moves of the ASMLogin
// block, the login shells, the group number of "id", the super user test
// and the checks that run nothing for the local computer.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "qap_asm.h"
#include "qap_fixture.h"

#ifdef _WIN32
#include <windows.h>
// (the access-list reader after windows.h)
#include <aclapi.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

TEST(LoginChecks, Shells) {
  struct {
    std::string output;
    bool accepted;
  } cases[] = {
      {"-bash\n ", true},  {"bash", true},   {"sh\n\n\n", true}, {"-sh", true},
      {"ksh \n", true},    {"-ksh", true},   {"bsh", true},      {"-bsh", true},
      {"-csh", false},     {"dash", false},  {"/bin/sh", false}, {" sh", false},
      {"sh\nsh", false},   {"SH", false},    {"", false},        {std::string("sh\0x", 4), false},
      {std::string(1 << 20, 's'), false},    {"bash\n-bash", false},
  };
  for (auto& c : cases)
    EXPECT_EQ(qap::asmcfg::accepted_shell(qap::asmcfg::shell_of(c.output)), c.accepted)
        << c.output.substr(0, 40);
}

TEST(LoginChecks, GroupOfId) {
  struct {
    const char* output;
    const char* group;
  } cases[] = {
      {"uid=100(u) gid=200(g) groups=200(g)\n", "200"},
      {"uid=100(u) gid=0(root)", ""},
      {"uid=0 gid =7(x)", "7"},
      {"gid=", ""},
      {"uid=1 gid=", ""},
      {"gid=-1(g)", ""},
      {"gid=99999999999(g)", ""},
      {"gid=99999999", "99999999"},
      {"gid=100000000", ""},
      {"gid=5 gid=6", "5"},
      {"gid=x gid=6", ""},
      {"groups=1", ""},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(qap::asmcfg::group_of(c.output), c.group) << c.output;
}

TEST(LoginChecks, SuperUser) {
  EXPECT_EQ(QapIsSuperUser(0, "root"), 1);
  EXPECT_EQ(QapIsSuperUser(0, "Root"), 0);
  EXPECT_EQ(QapIsSuperUser(0, "root "), 0);
  EXPECT_EQ(QapIsSuperUser(0, nullptr), 0);
  int local = QapIsSuperUser(1, "nobody");
  EXPECT_TRUE(local == 0 || local == 1);
#ifndef _WIN32
  EXPECT_EQ(local, ::geteuid() == 0 ? 1 : 0);
#endif
}

class Asm : public qaptest::ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    qap::copy_to(c()->TmpDir, dir_.path().string());
    qap::copy_to(c()->CdDir, dir_.path().string());
    qap::copy_to(c()->SupportDir, dir_.path().string());
    QapData& a = *c();
    a.ASMLogin.Location = -1;
    qap::copy_to(a.ASMLogin.QorPath, "/opt/asm");
    qap::copy_to(a.ASMLogin.PlatformType, "Linux3.1");
    qap::copy_to(a.ASMLogin.Hostname, "asmhost");
    a.ASMLogin.SecureFtpRexec = 1;
    qap::copy_to(a.ASMLogin.User, "asmuser");
    qap::copy_to(a.SuperUser, "root");
    ASSERT_EQ(QapLogfileOpen(c()), 0);
  }
  void TearDown() override {
    QapLogfileClose(0, c());
    ContextTest::TearDown();
  }
  // The file as written: a text file, so Windows ends its lines in CR LF.
  std::string cfg() { return qortest::read_file(path("ASM") + qap::sys::kSep + "setup.cfg"); }
  static std::string lf(std::string text) {
#ifdef _WIN32
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
#else
    return text;
#endif
  }
};

std::vector<std::string> g_restricted;

#ifdef _WIN32
// Whether PATH's access list, as the file system keeps it, is protected and
// grants the current user alone. False when the list cannot be read.
bool user_alone(const std::string& path) {
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &acl, nullptr, &sd) != ERROR_SUCCESS)
    return false;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(sd, &control, &revision);
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  char buffer[256];
  DWORD size = sizeof buffer;
  GetTokenInformation(token, TokenUser, buffer, size, &size);
  CloseHandle(token);
  PSID me = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
  bool alone = acl && acl->AceCount == 1 && (control & SE_DACL_PROTECTED);
  if (alone) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    alone = GetAce(acl, 0, reinterpret_cast<void**>(&ace)) &&
            ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && EqualSid(&ace->SidStart, me);
  }
  LocalFree(sd);
  return alone;
}

// Whether the file system keeps the access lists set on its files: a
// probe file given a protected list of one entry reads it back.
bool keeps_access_lists(const std::string& probe) {
  qortest::write_file(probe, "x");
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  char buffer[256];
  DWORD size = sizeof buffer;
  GetTokenInformation(token, TokenUser, buffer, size, &size);
  CloseHandle(token);
  EXPLICIT_ACCESS_A ea{};
  ea.grfAccessPermissions = GENERIC_ALL;
  ea.grfAccessMode = SET_ACCESS;
  ea.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  ea.Trustee.ptstrName = static_cast<LPSTR>(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
  PACL acl = nullptr;
  SetEntriesInAclA(1, &ea, nullptr, &acl);
  std::string p = probe;
  SetNamedSecurityInfoA(p.data(), SE_FILE_OBJECT,
                        DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, acl, nullptr);
  LocalFree(acl);
  bool kept = user_alone(probe);
  std::remove(probe.c_str());
  return kept;
}
#endif

TEST_F(Asm, SetupFileLineByLine) {
  g_restricted.clear();
  qap::asmcfg::set_restrict_seam([](const std::string& p) { g_restricted.push_back(p); });
  ASSERT_EQ(QapCreateAsmCfg("ASM-PKG", "user-pw=1", "root-pw%s", c()), 0);
  EXPECT_EQ(lf(cfg()),
            "[ASM]\nVersion=1.1\nPackage=ASM-PKG\nTargetType=Remote\nTargetDirectory=/opt/asm\n"
            "TargetArchitecture=Linux3.1\nTargetHostname=asmhost\nSecureFtpRexec=1\n"
            "UserLogon=asmuser\nUserLogonPassword=user-pw=1\nRootLogon=root\n"
            "RootLogonPassword=root-pw%s\n");
  std::string dir = path("ASM"), file = dir + qap::sys::kSep + "setup.cfg";
  EXPECT_EQ(g_restricted, (std::vector<std::string>{dir, file}));
#ifdef _WIN32
  // Where the file system keeps the access lists (Wine keeps them in
  // extended attributes, which some file systems lack) they are read back;
  // else the seam above saw both paths restricted.
  if (keeps_access_lists(path("probe"))) {
    EXPECT_TRUE(user_alone(dir));
    EXPECT_TRUE(user_alone(file));
  } else {
    std::printf("this file system keeps no access lists: the restriction is checked through "
                "the seam\n");
  }
#else
  struct stat st {};
  ASSERT_EQ(::stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
  // Location 0 is the local target; the file is written anew.
  c()->ASMLogin.Location = 0;
  ASSERT_EQ(QapCreateAsmCfg("P", "", "", c()), 0);
  EXPECT_NE(lf(cfg()).find("\nTargetType=Local\n"), std::string::npos);
  EXPECT_NE(lf(cfg()).find("\nUserLogonPassword=\nRootLogon=root\nRootLogonPassword=\n"),
            std::string::npos);
  c()->ASMLogin.Location = 2;
  ASSERT_EQ(QapCreateAsmCfg("P", "", "", c()), 0);
  EXPECT_NE(lf(cfg()).find("\nTargetType=Remote\n"), std::string::npos);

  // A line break in any value is refused; the file is left as it was.
  std::string before = cfg();
  for (auto [pkg, upw, spw] : std::vector<std::tuple<const char*, const char*, const char*>>{
           {"P\nRootLogon=x", "", ""}, {"P", "pw\r\nx", ""}, {"P", "", "pw\n"}}) {
    c()->ErrorNr = 0;
    EXPECT_EQ(QapCreateAsmCfg(pkg, upw, spw, c()), -1);
    EXPECT_EQ(+c()->ErrorNr, -1651);
  }
  qap::copy_to(c()->ASMLogin.User, "u\nRootLogon=x");
  EXPECT_EQ(QapCreateAsmCfg("P", "", "", c()), -1);
  EXPECT_EQ(cfg(), before);

  // The passwords never reach a log.
  QapLogfileClose(0, c());
  for (const char* f : {"QorClient.log", "QorServer.log"}) {
    std::string log = qortest::read_file(path(f));
    EXPECT_EQ(log.find("user-pw=1"), std::string::npos) << f;
    EXPECT_EQ(log.find("root-pw"), std::string::npos) << f;
  }
  ASSERT_EQ(QapLogfileOpen(c()), 0);
  qap::asmcfg::set_restrict_seam(nullptr);

  // A folder that cannot be made: -600.
  qortest::write_file(path("blocker"), "x");
  qap::copy_to(c()->TmpDir, path("blocker"));
  EXPECT_EQ(QapCreateAsmCfg("P", "", "", c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -600);
}

TEST_F(Asm, FieldMoves) {
  QapData& a = *c();
  qap::copy_to(a.Hostname, "general-host");
  qap::copy_to(a.QorPath, "/general");
  qap::copy_to(a.User, "guser");
  qap::copy_to(a.Passwd, "gpw");
  qap::copy_to(a.PlatformType, "AIX7.1");
  a.Location = 5;
  a.OSType = 1;
  a.InstallerConfiguration = 4;
  qap::copy_to(a.ASMLogin.Passwd, "apw");
  a.ASMLogin.SecureFtpRexec = 0;
  a.ASMLogin.OSType = 3;
  auto copy = std::make_unique<QapData>();

  QapPreDialogsActionsForASM(c(), copy.get());
  EXPECT_STREQ(copy->ProductName, "ASM");
  EXPECT_EQ(+copy->LoginBlockKind, 2);
  EXPECT_EQ(+copy->Location, 5);  // the block's -1 moves nothing
  EXPECT_STREQ(copy->Hostname, "asmhost");
  EXPECT_EQ(+copy->SecureFtpRexec, 0);
  EXPECT_STREQ(copy->User, "asmuser");
  EXPECT_STREQ(copy->Passwd, "apw");
  EXPECT_EQ(+copy->InstallerConfiguration, 4);
  EXPECT_STREQ(copy->PlatformType, "Linux3.1");
  EXPECT_EQ(+copy->OSType, 3);
  EXPECT_STREQ(copy->QorPath, "/opt/asm");
  EXPECT_STREQ(copy->SupportDir, a.SupportDir);  // everything else as it was

  // An empty block QorPath empties the copy's; an empty block Hostname
  // keeps the general one.
  a.ASMLogin.QorPath[0] = '\0';
  a.ASMLogin.Hostname[0] = '\0';
  a.ASMLogin.Location = 0;
  QapPreDialogsActionsForASM(c(), copy.get());
  EXPECT_STREQ(copy->QorPath, "");
  EXPECT_STREQ(copy->Hostname, "general-host");
  EXPECT_EQ(+copy->Location, 0);

  // Back: every field, empty ones too; the general fields stay.
  qap::copy_to(copy->Hostname, "edited");
  copy->User[0] = '\0';
  copy->Location = 1;
  qap::copy_to(copy->Reserved160, "text");
  EXPECT_EQ(QapPostDialogsActionsForASM(c(), copy.get()), 0);
  EXPECT_STREQ(a.ASMLogin.Hostname, "edited");
  EXPECT_STREQ(a.ASMLogin.User, "");
  EXPECT_EQ(+a.ASMLogin.Location, 1);
  EXPECT_STREQ(a.ASMLogin.QorPath, "");
  EXPECT_STREQ(a.ASMLogin.Reserved160, "text");
  EXPECT_STREQ(a.Hostname, "general-host");
  EXPECT_STREQ(a.User, "guser");
}

TEST_F(Asm, LocalComputerRunsNothing) {
  std::string host;
  unsigned long error = 0;
  ASSERT_TRUE(qap::sys::computer_name(&host, &error));
  c()->ErrorNr = 7;
  EXPECT_EQ(QapCheckPasswd(host.c_str(), 1, "nobody", "wrong", c()), 0);
  EXPECT_EQ(+c()->ErrorNr, 7);
  QapLogfileClose(0, c());
  EXPECT_EQ(qortest::read_file(path("QorClient.log")).find("ttqap.000118"), std::string::npos);
  ASSERT_EQ(QapLogfileOpen(c()), 0);
}

}  // namespace
