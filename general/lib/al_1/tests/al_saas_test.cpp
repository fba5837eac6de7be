// Shared environments over fixture trees made in a temporary folder: a
// landlord with its tenant_config and proc folders and a tenant inside it.
// Tenant and landlord files, the tenant mode of the environment paths,
// states, listings, the trust lists, the access check and the quotas.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "al_alloc.h"
#include "al_envpath.h"
#include "al_explode.h"
#include "al_init.h"
#include "al_log.h"
#include "al_resource.h"
#include "al_saas.h"
#include "al_stream.h"
#include "al_user.h"
#include "log_test_util.h"
#include "qortest.h"

namespace fs = std::filesystem;

namespace {

using logtest::read_text;
using logtest::set_env;
using logtest::unset_env;

// Messages caught by capture() since the last clear. SetUp() empties the list, and a test clears
// it again where only the reports of one later step may count.
std::vector<std::string> g_reports;
// Joins function name and text as "function: text" and drops the other arguments, so a search may
// match either part.
int capture(const char*, int, const char* function, int, const char* text) {
  g_reports.push_back(std::string(function) + ": " + text);
  return 0;
}

// Looks for a substring in every message collected so far, so neither the order nor the number of
// reports matters to a caller.
bool reported(const std::string& part) {
  for (const std::string& r : g_reports)
    if (r.find(part) != std::string::npos) return true;
  return false;
}

// A path as a resource file writes it: backslashes doubled.
std::string escaped(const std::string& text) {
  // Only the backslash is doubled: C:\a becomes C:\\a, while a path with forward slashes comes out
  // unchanged.
  std::string out;
  for (char c : text) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Makes missing parent folders and replaces a file that exists. Binary mode keeps "\n" and "\r\n"
// as given on every system, which the tests of exact file contents and line ends need. The stream
// is a temporary, so the file is closed before the function returns.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Turns backslashes into "/" on every system. Paths put into environment variables and lists this
// way need no doubling of backslashes.
std::string slashed(const fs::path& path) {
  std::string text = path.string();
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

// The system's own spelling of a path: its separator throughout.
std::string native(const fs::path& path) {
  // Outside Windows the text stays as it is, because a backslash is an ordinary character of a
  // file name there.
  std::string text = path.string();
#ifdef _WIN32
  for (char& c : text)
    if (c == '/') c = '\\';
#endif
  return text;
}

// Standard error of a scope, as text.
class StderrCapture {
 public:
  // Works on descriptor 2 itself, so output of the library is caught as well as that of the test.
  // The flush first sends text already buffered to the old target. After dup2 the descriptor keeps
  // the file open, so the FILE that opened it can be closed.
  explicit StderrCapture(const fs::path& file) : file_(file) {
    std::fflush(stderr);
    saved_ = dup(2);
    std::FILE* f = std::fopen(file.string().c_str(), "wb");
    dup2(fileno(f), 2);
    std::fclose(f);
  }
  // Must be called once for each capture, as it is the step that puts the old standard error back.
  // The flush has to come before dup2, or buffered text would go to the restored stream and be
  // missing from the file.
  std::string finish() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    return read_text(file_);
  }

 private:
  fs::path file_;
  int saved_;
};

// The tenant's configuration as the landlord keeps it. The admins are split by both ";" and ",",
// with stray blanks and a capital letter, to exercise the list parsing. Both passwords begin with
// "s3cret", so one search finds either of them in a listing. qor_subdir must agree with the place
// where SetUp() puts the tenant's tree.
constexpr const char* kConfig =
    "package_combination: pc7\n"
    "qor_subdir: tenants/acme\n"
    "tenant_admins: boss ; Chief,  deputy\n"
    "provider_roles: ops\n"
    "db_connection_parameters: host=db;port=5\n"
    "db_owner_name: owner\n"
    "db_owner_pwd: s3cret-db\n"
    "os_user_name: acmeuser\n"
    "os_user_pwd: s3cret-os\n"
    "user_writable_dirs: appdata, data/out\n"
    "not_trusted_object_accessible_dirs: objs\n"
    "forbidden_filename_extensions: exe, ba*\n"
    "governor_elapsed_time_quotum: 3600\n"
    "governor_file_write_quotum: 2048\n";

// A landlord with the tenant "acme" at <landlord>/tenants/acme.
class SaasTree : public ::testing::Test {
 protected:
  // Builds the whole tree before use_root() is called, so that whatever first asks for the tenant
  // finds both the resource file and the configuration.
  void SetUp() override {
    g_reports.clear();
    log_set_message_hook(capture);
    unset_env("SAAS_DEBUG");
    landlord_ = tmp_.path() / "landlord";
    // The same relative path as qor_subdir in kConfig. If the two differ, the landlord's
    // configuration no longer names this tree and the set-up fails with -1.
    tenant_ = landlord_ / "tenants" / "acme";
    config_ = landlord_ / "lib" / "tenant_config";
    fs::create_directories(config_);
    fs::create_directories(tenant_ / "lib");
    fs::create_directories(landlord_ / "proc");
    write(config_ / "acme", kConfig);
    resource("acme", escaped(landlord_.string()));
    use_root(tenant_);
  }
  // The hook, the root, the tenant record and the variable belong to the process, not to the
  // fixture, so they are undone here to keep one test from reaching into the next.
  void TearDown() override {
    log_set_message_hook(nullptr);
    set_qor_root(nullptr);
    saas_reset_process();
    unset_env("SAAS_DEBUG");
  }
  // Rewrites the tenant's resource file as a whole; an empty argument leaves its line out. The
  // landlord is written as given, so a path with backslashes must go through escaped() first.
  void resource(const std::string& tenant, const std::string& landlord) {
    std::string text;
    if (!tenant.empty()) text += "tenant_id: " + tenant + "\n";
    if (!landlord.empty()) text += "qor_landlord: " + landlord + "\n";
    write(tenant_ / "lib" / "tenant_resource", text);
  }
  // Setting the root alone is not enough: the reset makes the next query read the tree again.
  // Tests therefore call this with the same root after they have changed its files.
  void use_root(const fs::path& root) {
    set_qor_root(root.string().c_str());
    saas_reset_process();
  }
  // The tenant root with REST appended by the system's separator.
  std::string under(const std::string& rest) { return native(tenant_ / rest); }

  // Declared before the paths built from it. The fixture object is made anew for each test, so
  // changes to the tree do not carry over.
  qortest::TempDir tmp_;
  fs::path landlord_, tenant_, config_;
};

// ---- loading -----------------------------------------------------------------

TEST_F(SaasTree, LoadsTheTenantResourceAndItsProperties) {
  // The files set nothing but the tenant's own fields.
  res_set_by_name("mt_saas_undefined", nullptr, "kept", 1, 1, 1);
  // A key that is no tenant property is put into both files. If either reader passed it on to the
  // general resources, the value "kept" set above would turn into "changed".
  write(config_ / "acme", std::string(kConfig) + "mt_saas_undefined: changed\n");
  write(tenant_ / "lib" / "tenant_resource",
        "tenant_id: acme\nqor_landlord: " + escaped(landlord_.string()) +
            "\nmt_saas_undefined: changed\n");
  char text[2600];
  // The results used throughout these tests are 1 for a tenant that was read, 0 for a root that is
  // no tenant, and -1 for an error with its reason in the text.
  ASSERT_EQ(saas_init_process(text, sizeof text), 1) << text;
  EXPECT_STREQ(text, "");
  const SaasTenant* t = saas_tenant_record();
  EXPECT_STREQ(t->tenant_id, "acme");
  // The record holds the landlord in the system's own separators, whatever the file used.
  EXPECT_EQ(std::string(t->landlord), native(landlord_));
  const SaasProperties& p = t->properties;
  EXPECT_STREQ(p.package_combination, "pc7");
  EXPECT_STREQ(p.qor_subdir, "tenants/acme");
  EXPECT_STREQ(p.db_connection_parameters, "host=db;port=5");
  EXPECT_STREQ(p.os_user_pwd, "s3cret-os");
  EXPECT_STREQ(p.forbidden_filename_extensions, "exe, ba*");
  EXPECT_EQ(p.governor_elapsed_time_quotum, 3600);
  EXPECT_EQ(p.governor_file_write_quotum, 2048);
  EXPECT_TRUE(saas_is_tenant());
  EXPECT_TRUE(al_tenant_mode());
  char kept[32];
  ASSERT_EQ(res_get_string("mt_saas_undefined", kept, sizeof kept), 1);
  EXPECT_STREQ(kept, "kept");

  // The tenant's own tree as the landlord names it, and its files.
  SaasProperties copy = p;
  char own[SAAS_PATH_MAX];
  // The tenant's directory is the landlord root joined with qor_subdir: "tenants/acme" gives
  // <landlord>/tenants/acme, with separators made native.
  ASSERT_NE(saas_tenant_file_path(&copy, t->landlord, "acme", own), nullptr);
  EXPECT_EQ(std::string(own), native(landlord_ / "tenants" / "acme"));
  EXPECT_TRUE(saas_config_exists("acme"));
  EXPECT_FALSE(saas_config_exists("nobody"));
  EXPECT_FALSE(saas_config_exists("../lib/tenant_config/acme"));
  EXPECT_TRUE(saas_has_tenant_config_dir(t->landlord));
  EXPECT_FALSE(saas_has_tenant_config_dir(tenant_.string().c_str()));
  // A record filled by hand, so read is set by hand too. With is_landlord "true" the result is the
  // landlord root itself, and the subdirectory "x" is left out of it.
  SaasProperties self{};
  std::strcpy(self.qor_subdir, "x");
  std::strcpy(self.is_landlord, "true");
  self.read = 1;
  ASSERT_NE(saas_tenant_file_path(&self, t->landlord, "acme", own), nullptr);
  EXPECT_EQ(std::string(own), native(landlord_));
  // An empty qor_subdir gives null even though is_landlord is still "true", so the flag does not
  // stand in for a missing subdirectory.
  self.qor_subdir[0] = '\0';
  EXPECT_EQ(saas_tenant_file_path(&self, t->landlord, "acme", own), nullptr);
}

TEST_F(SaasTree, TenantModeSendsSharedFilesToTheLandlord) {
  // Nothing has called saas_init_process() yet in this test: asking for the mode must itself lead
  // to the tenant files being read.
  ASSERT_TRUE(al_tenant_mode());
  EXPECT_EQ(std::string(get_qor_landlord()), native(landlord_));
  EXPECT_STREQ(get_qor_root_ref(), "${QOR}");
  EXPECT_STREQ(get_qor_tmp_ref(), "${QOR_TMP}");
  char buffer[2048];
  // Shared files come from the landlord, the tenant's own from its root.
  ASSERT_GT(qor_file_list("lib/x", QOR_FILE_LOCAL, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "${QOR_LL}/lib/x");
  // The same name with QOR_FILE_TENANT added switches the prefix from ${QOR_LL} to ${QOR}.
  ASSERT_GT(qor_file_list("lib/x", QOR_FILE_LOCAL | QOR_FILE_TENANT, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "${QOR}/lib/x");
  // The explode keeps the tenant's references when asked, and says so.
  int bits = expand_path_vars(buffer, "${QOR}/a", sizeof buffer, EXPAND_KEEP_TENANT, nullptr);
  // The returned bit tells the caller that the text still holds a reference and is not yet a
  // usable path.
  EXPECT_TRUE(bits & EXPAND_TENANT_KEPT);
  EXPECT_STREQ(buffer, "${QOR}/a");
  // The flag protects tenant references only. A landlord reference is replaced at once, and the
  // bit stays off.
  bits = expand_path_vars(buffer, "${QOR_LL}/a", sizeof buffer, EXPAND_KEEP_TENANT, nullptr);
  EXPECT_FALSE(bits & EXPAND_TENANT_KEPT);
  // Text after the reference is copied as it stands, so on Windows the result mixes separators;
  // hence "/a" is added outside native().
  EXPECT_EQ(std::string(buffer), native(landlord_) + "/a");
  bits = expand_path_vars(buffer, "${QOR}/a", sizeof buffer, 0, nullptr);
  EXPECT_EQ(std::string(buffer), tenant_.string() + "/a");
  char appdata[1024];
  // The character at index 1 of native("a/b") is the system's separator, so the expected text is
  // ${QOR}\appdata on Windows and ${QOR}/appdata elsewhere.
  EXPECT_STREQ(get_qor_appdata_dir(nullptr, true, appdata, sizeof appdata),
               (std::string("${QOR}") + (native("a/b")[1]) + "appdata").c_str());
  // A file of the landlord opens through the shared prefix.
  write(landlord_ / "lib" / "shared_file", "landlord's\n");
  // The file exists only below the landlord, so a stream that opens shows which root was searched.
  STREAM* s = open_qor_file_mode("%s", "r", QOR_FILE_LOCAL | QOR_FILE_NOERRMSG, "lib/shared_file");
  ASSERT_NE(s, nullptr);
  sclose(s);
  // Without the tenant resource the same root is an environment of its own.
  fs::remove(tenant_ / "lib" / "tenant_resource");
  // The root is the same as before, but the reset inside is needed for the removal of the resource
  // file to be noticed.
  use_root(tenant_);
  EXPECT_FALSE(al_tenant_mode());
  // Without a tenant the landlord falls back to the root itself, in the spelling it was set with;
  // no native() is applied here.
  EXPECT_EQ(std::string(get_qor_landlord()), tenant_.string());
  char text[256];
  EXPECT_EQ(saas_init_process(text, sizeof text), 0);
}

TEST_F(SaasTree, LandlordRootIsExpandedAndNormalised) {
  set_env("MT_SAAS_LANDLORD", slashed(tmp_.path()));
  // The variable is replaced first and the path normalised after it: <tmp>/landlord/x/.. becomes
  // <tmp>/landlord. No folder x exists in this tree, so the pair x/.. has to be removed from the
  // text and not by visiting the folder.
  resource("acme", "${MT_SAAS_LANDLORD}/landlord/x/..");
  use_root(tenant_);
  char text[2600];
  EXPECT_EQ(saas_init_process(text, sizeof text), 1) << text;
  EXPECT_EQ(std::string(saas_tenant_record()->landlord), native(landlord_));
  unset_env("MT_SAAS_LANDLORD");
}

// One row of the failure table. Besides the values noted below, config takes the letters A to D,
// each of which adds one kind of damage to kConfig, and "<dev>", which puts a link to an endless
// device in place of the file.
struct InitCase {
  const char* what;
  const char* tenant_id;  // null: the line is left out
  const char* landlord;   // null: the fixture's landlord; "" left out
  const char* config;     // null: the fixture's file; "<dir>" a folder in its place
  int result;
  const char* text;  // a part of the error text
};

// Each row writes both files anew, resets the process and checks the result together with a part
// of the message. The detailed reasons go to the log and are checked after the loop.
TEST_F(SaasTree, InitFailuresAndHostileFiles) {
  // 1102 characters, above the limit of 1024 for a line. It is a comment line, so the test also
  // shows that the length counts before the content does.
  const std::string long_line = "# " + std::string(1100, 'x') + "\n";
  // 91 characters, one more than the 90 a tenant_admins value may have.
  const std::string long_admins = "tenant_admins: " + std::string(91, 'a') + "\n";
  // A name of 65 characters is refused with "could not be read", not with the "names no valid
  // tenant_id" that badly formed names get.
  static const std::string long_tenant(65, 't');
  // The doubled backslash in "lib\\\\acme" is needed twice over: C++ turns it into lib\\acme, and
  // the resource reader into lib\acme. The name with a dot is refused because acme.online would be
  // the name of a state file.
  const InitCase cases[] = {
      {"no qor_landlord", "acme", "", nullptr, -1,
       "The tenant_resource file for tenant 'acme' does not contain a qor_landlord entry"},
      {"landlord unexpandable", "acme", "${MT_SAAS_UNSET}", nullptr, -1,
       "Failed to expand landlord QOR path name '${MT_SAAS_UNSET}'"},
      {"no tenant file", "ghost", nullptr, nullptr, -1,
       "Failed to read tenant configuration file for tenant 'ghost' in landlord QOR"},
      {"climbing tenant", "../acme", nullptr, nullptr, -1, "names no valid tenant_id"},
      {"tenant with slash", "lib/acme", nullptr, nullptr, -1, "names no valid tenant_id"},
      {"tenant with backslash", "lib\\\\acme", nullptr, nullptr, -1, "names no valid tenant_id"},
      {"tenant with dot", "acme.online", nullptr, nullptr, -1, "names no valid tenant_id"},
      {"tenant too long", long_tenant.c_str(), nullptr, nullptr, -1, "could not be read"},
      {"value too long", "acme", nullptr, "A", -1, "Failed to read tenant configuration"},
      {"newline in a value", "acme", nullptr, "B", -1, "Failed to read tenant configuration"},
      {"line too long", "acme", nullptr, "C", -1, "Failed to read tenant configuration"},
      {"number that is none", "acme", nullptr, "D", -1, "Failed to read tenant configuration"},
      {"folder in place of the file", "acme", nullptr, "<dir>", -1,
       "Failed to read tenant configuration"},
      {"endless device in place of the file", "acme", nullptr, "<dev>", -1,
       "Failed to read tenant configuration"},
  };
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.what);
    resource(c.tenant_id ? c.tenant_id : "",
             c.landlord ? std::string(c.landlord) : escaped(landlord_.string()));
    // The row before may have left a folder or a link under this name, and write() could not
    // simply replace either of them.
    fs::remove_all(config_ / "acme");
    std::string config = kConfig;
    if (!c.config) {
    } else if (std::string(c.config) == "A") {
      // Added at the end, after a good tenant_admins line and after the passwords. The check that
      // os_user_pwd is empty therefore covers a read that fails late in the file.
      config += long_admins;
    } else if (std::string(c.config) == "B") {
      // The file holds a backslash and an "n", not a line break. The reader turns the pair into a
      // newline inside the value, which is then refused as a control character.
      config += "os_user_name: evil\\nforged: line\n";
    } else if (std::string(c.config) == "C") {
      config = long_line + config;
    } else if (std::string(c.config) == "D") {
      // Digits followed by a letter: the whole value is refused instead of being cut down to 12.
      config += "governor_file_write_quotum: 12x\n";
    }
    if (c.config && std::string(c.config) == "<dir>") {
      fs::create_directories(config_ / "acme");
    } else if (c.config && std::string(c.config) == "<dev>") {
#ifdef _WIN32
      // Windows has no /dev/zero to link to, so the row is skipped.
      continue;
#else
      // Reading /dev/zero never ends and never yields a line break. A reader that waited for
      // either would hang here, so the read must give up by itself.
      fs::create_symlink("/dev/zero", config_ / "acme");
#endif
    } else {
      write(config_ / "acme", config);
    }
    use_root(tenant_);
    char text[2600];
    EXPECT_EQ(saas_init_process(text, sizeof text), c.result);
    EXPECT_NE(std::string(text).find(c.text), std::string::npos) << text;
    // A failed read leaves no property behind.
    EXPECT_STREQ(saas_tenant_record()->properties.os_user_pwd, "");
  }
  // The reasons of refused values are reported.
  EXPECT_TRUE(reported("the value of tenant_admins is longer than 90 characters"));
  // The reports gathered over all rows are searched, so each of these lines belongs to one of the
  // rows A to D.
  EXPECT_TRUE(reported("the value of os_user_name holds a control character"));
  EXPECT_TRUE(reported("line 1 is longer than 1024 characters"));
  EXPECT_TRUE(reported("the value of governor_file_write_quotum is no number"));
  // No tenant_resource: no tenant, no error.
  fs::remove(tenant_ / "lib" / "tenant_resource");
  use_root(tenant_);
  char text[256];
  EXPECT_EQ(saas_init_process(text, sizeof text), 0);
  EXPECT_STREQ(text, "");
}

// A tenant writes its own tenant_resource: the landlord's configuration
// decides which directory is the tenant's, so a tree that names another
// tenant is refused and gets none of its properties.
TEST_F(SaasTree, ATreeCannotClaimAnotherTenant) {
  // A sibling of the real tenant's folder under the same landlord. Its resource file is well
  // formed and names an existing tenant; only the place of the tree is wrong.
  const fs::path intruder = landlord_ / "tenants" / "intruder";
  fs::create_directories(intruder / "lib");
  write(intruder / "lib" / "tenant_resource",
        "tenant_id: acme\nqor_landlord: " + escaped(landlord_.string()) + "\n");
  struct Row {
    const char* what;
    fs::path root;
    int result;
  };
  const Row rows[] = {
      {"another tenant's tree", intruder, -1},
      {"the landlord's own tree", landlord_, -1},
      {"the tenant's tree", tenant_, 1},
  };
  // The second row uses the landlord's own root, which has no resource file by itself; the copy
  // makes it claim "acme" as well.
  fs::copy_file(intruder / "lib" / "tenant_resource", landlord_ / "lib" / "tenant_resource");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    use_root(r.root);
    char text[2600];
    EXPECT_EQ(saas_init_process(text, sizeof text), r.result) << text;
    if (r.result < 0) {
      EXPECT_NE(std::string(text).find("The configuration of tenant 'acme' in landlord QOR"),
                std::string::npos)
          << text;
      // The message repeats the root as it was set, which lets a reader of the log see which tree
      // was turned away.
      EXPECT_NE(std::string(text).find("does not name '" + r.root.string() + "'"),
                std::string::npos)
          << text;
      // The landlord's configuration had to be read to find the mismatch, yet nothing of it may
      // stay in the record afterwards.
      EXPECT_STREQ(saas_tenant_record()->properties.db_owner_pwd, "");
    } else {
      EXPECT_STREQ(saas_tenant_record()->properties.db_owner_pwd, "s3cret-db");
    }
  }
  // The same directory in other spellings is the tenant's.
  fs::create_directories(landlord_ / "tenants" / "x");
  // A trailing slash and a detour through x/.. both lead to tenants/acme. The folder x was made
  // above, so the detour also exists on disk.
  for (const std::string& spelling :
       {tenant_.string() + "/", (landlord_ / "tenants" / "x" / ".." / "acme").string()}) {
    SCOPED_TRACE(spelling);
    set_qor_root(spelling.c_str());
    saas_reset_process();
    char text[2600];
    EXPECT_EQ(saas_init_process(text, sizeof text), 1) << text;
  }
}

TEST_F(SaasTree, DebugListingMasksThePasswords) {
  set_env("SAAS_DEBUG", "1");
  SaasProperties p;
  StderrCapture err(tmp_.path() / "stderr.txt");
  // The result is only stored here and asserted after finish(). An ASSERT that left the test
  // between the two would leave standard error pointing at the file.
  bool read = saas_read_tenant_config(native(landlord_).c_str(), &p, "acme");
  std::string out = err.finish();
  ASSERT_TRUE(read);
  EXPECT_NE(out.find("Tenant 'acme' properties in landlord QOR " + native(landlord_)),
            std::string::npos)
      << out;
  // The mask is eight stars while both passwords have nine characters, so it does not follow the
  // length of the value.
  EXPECT_NE(out.find("db_owner_pwd: ********\n"), std::string::npos) << out;
  EXPECT_NE(out.find("os_user_pwd: ********\n"), std::string::npos) << out;
  EXPECT_NE(out.find("db_owner_name: owner\n"), std::string::npos) << out;
  // The connection parameters are masked as a whole, because such a string can carry credentials
  // of its own.
  EXPECT_NE(out.find("db_connection_parameters: ********\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("host=db"), std::string::npos) << out;
  EXPECT_NE(out.find("governor_file_write_quotum: 2048\n"), std::string::npos) << out;
  // Covers both passwords at once, since both start with this text, and any line of the listing
  // they might turn up in.
  EXPECT_EQ(out.find("s3cret"), std::string::npos) << out;
  EXPECT_STREQ(p.db_owner_pwd, "s3cret-db");  // the record keeps them
}

TEST_F(SaasTree, DebugLinesOfFailures) {
  set_env("SAAS_DEBUG", "1");
  resource("acme", "");
  SaasTenant record{};
  SaasProperties p;
  char text[2600];
  StderrCapture err(tmp_.path() / "stderr.txt");
  // Unlike saas_init_process(), this call works on a record and properties supplied by the caller.
  // It fails because the resource file written above has no qor_landlord line.
  EXPECT_EQ(saas_init(&record, &p, tenant_.string().c_str(), text, sizeof text), -1);
  // State 3 is named as the old one, but no file host1.take_offline exists, so there is nothing to
  // move.
  EXPECT_EQ(saas_set_host_state("host1", native(landlord_).c_str(), 3, 1), -1);
  EXPECT_EQ(saas_set_tenant_state("acme", native(landlord_).c_str(), 0, 1, nullptr, nullptr, 0), 1);
  fs::remove_all(config_ / "acme.online");
  // A folder with something in it can neither be opened for writing nor be replaced by a file, so
  // the same call that succeeded just before now has to fail.
  fs::create_directories(config_ / "acme.online" / "x");  // in the way of the new file
  EXPECT_EQ(saas_set_tenant_state("acme", native(landlord_).c_str(), 0, 1, nullptr, nullptr, 0),
            -1);
  std::string out = err.finish();
  EXPECT_NE(out.find("SaaS initialzation failed. The error is: The tenant_resource file for "
                     "tenant 'acme' does not contain a qor_landlord entry\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Setting host status failed with error: "), std::string::npos) << out;
  EXPECT_NE(out.find("Setting tenant status failed with error: "), std::string::npos) << out;
}

// The user set-up of a tenant in a child: ARGS are the root and the text
// it must have reported ("-": none). The set-up's result; 90 when the text
// was not reported, 92 when pacc is not the tenant's.
QORTEST_CHILD(tenant_setup) {
  // The child is a process of its own: the root, the program name and the hook set in the test do
  // not exist here and are set up again. The hook must be in place before the set-up starts, or
  // its reports would be lost.
  set_qor_root(args[0].c_str());
  res_set_program_name("saastest");
  log_set_message_hook(capture);
  int result = initUserEnvironment(2);
  // Checked before the result, so 90 hides whatever the set-up returned. The collected reports are
  // printed to show what came instead.
  if (args[1] != "-" && !reported(args[1])) {
    for (const std::string& r : g_reports) std::fprintf(stderr, "report: %s\n", r.c_str());
    return 90;
  }
  // The user file of the test says "pacc: Install", while the tenant's configuration says pc7. The
  // configuration has to win.
  if (result == 0 && std::strcmp(g_res.pacc, "pc7") != 0) return 92;
  return result;
}

TEST_F(SaasTree, UserSetupReadsTheTenant) {
  // The defaults are the landlord's, the user files the tenant's own.
  write(landlord_ / "lib" / "defaults" / "all", "company: Landlord\n");
  // This pacc differs from the tenant's package combination on purpose; the child returns 92 if it
  // is still in force after the set-up.
  write(tenant_ / "lib" / "user" / "u" / "utuser",
        "pacc: Install\ntimezone: UTC0\nosuser: *\nusertype: S\n");
  // Passed on through the environment, which the child process inherits.
  set_env("QOR_USER", "tuser");
  EXPECT_EQ(qortest::run_child("tenant_setup", {tenant_.string(), "-"}), 0);
  // The tenant can no longer be read. The same child must now report the reason and return 4, the
  // result of the failed set-up.
  fs::remove(config_ / "acme");
  EXPECT_EQ(
      qortest::run_child(
          "tenant_setup",
          {tenant_.string(), "SaaS: Failed to read tenant configuration file for tenant 'acme'"}),
      4);
  unset_env("QOR_USER");
}

// ARGS: the root and the value MT_SAAS_VAR must have: 0 when it has it.
QORTEST_CHILD(tenant_vars) {
  set_qor_root(args[0].c_str());
  const char* value = al_getenv("MT_SAAS_VAR");
  // The pointer is tested first because a std::string must not be compared with null.
  if (value && args[1] == value) return 0;
  std::fprintf(stderr, "MT_SAAS_VAR: %s\n", value ? value : "<none>");
  return 1;
}

TEST_F(SaasTree, VariablesFileIsTheLandlords) {
  // Both trees define the same variable with different values, so the value the child sees tells
  // which file was read.
  write(landlord_ / "lib" / "qor_vars", "MT_SAAS_VAR=from-landlord\n");
  write(tenant_ / "lib" / "qor_vars", "MT_SAAS_VAR=from-tenant\n");
  // The landlord root itself names variables (one of them unset): they must
  // come from elsewhere, and looking for them reads no variables file.
  set_env("MT_SAAS_LANDLORD", slashed(tmp_.path()));
  // The unset variable adds nothing to the path, so the value still leads to the landlord folder.
  // That differs from a value made up of an unset variable alone, which fails to expand.
  resource("acme", "${MT_SAAS_LANDLORD}/landlord${MT_SAAS_NOTHING}");
  EXPECT_EQ(qortest::run_child("tenant_vars", {tenant_.string(), "from-landlord"}), 0);
  // The root stays the same, but without the resource file it is no tenant, and its own variables
  // file is used.
  fs::remove(tenant_ / "lib" / "tenant_resource");
  EXPECT_EQ(qortest::run_child("tenant_vars", {tenant_.string(), "from-tenant"}), 0);
  unset_env("MT_SAAS_LANDLORD");
}

#ifdef _WIN32
// ARGS: the root and the affinity mask the start must have set.
QORTEST_CHILD(tenant_affinity) {
  set_qor_root(args[0].c_str());
  // The start applies the affinity, so the mask can be read back from this process right after it.
  al_init("saastest.exe", 1);
  DWORD_PTR now = 0, system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &now, &system);
  // The expected mask comes as decimal text, the way std::to_string() wrote it in the test.
  return now == std::stoul(args[1]) ? 0 : 1;
}

TEST_F(SaasTree, AffinityComesFromTheLandlordsEnvironment) {
  DWORD_PTR process_mask = 0, system_mask = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask));
  // Picks the lowest processor of the system. Adding 1 to the complement leaves only the lowest
  // set bit in common with the mask: for 12 (binary 1100) the result is 4 (binary 0100).
  const DWORD lowest = static_cast<DWORD>(system_mask & (~system_mask + 1));
  if (lowest == system_mask) GTEST_SKIP() << "one processor: no mask would differ";
  // The process id in the key keeps test runs that overlap in time from sharing it.
  const std::string key = "SOFTWARE\\Tolm\\SaasTest" + std::to_string(GetCurrentProcessId());
  const std::string root = native(landlord_);
  HKEY env, affinity;
  // Needs the right to write below HKEY_LOCAL_MACHINE. The flag KEY_WOW64_32KEY puts the key into
  // the 32-bit view of the registry.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                            KEY_WRITE | KEY_WOW64_32KEY, nullptr, &env, nullptr),
            ERROR_SUCCESS);
  // The size of a REG_SZ value includes the terminating zero, hence the added 1.
  RegSetValueExA(env, "QOR", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()),
                 static_cast<DWORD>(root.size() + 1));
  ASSERT_EQ(RegCreateKeyExA(env, "ProcessAffinity", 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY,
                            nullptr, &affinity, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(affinity, "default", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&lowest),
                 sizeof lowest);
  RegCloseKey(affinity);
  RegCloseKey(env);
  EXPECT_EQ(qortest::run_child("tenant_affinity", {tenant_.string(), std::to_string(lowest)}), 0);
  // Not a tenant: the landlord's setting does not hold.
  fs::remove(tenant_ / "lib" / "tenant_resource");
  // A child inherits the affinity of its parent on Windows. With no setting applied it must
  // therefore still have the mask this process started with.
  EXPECT_EQ(qortest::run_child("tenant_affinity", {tenant_.string(), std::to_string(process_mask)}),
            0);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
}
#endif

// ---- states -------------------------------------------------------------------------

TEST_F(SaasTree, StatePriorityForHostsAndTenants) {
  struct Row {
    std::vector<const char*> words;
    int host;    // expected host state
    int tenant;  // expected tenant state
  };
  // Each row puts several state files side by side; the result shows which one wins. Online wins
  // over blocked, blocked and take_offline over offline, offline over both admin states, and
  // take_in_admin_mode over admin_mode. A host knows no admin states, so those files leave it at
  // 0, as unknown words do.
  const Row rows[] = {
      {{}, 0, 0},
      {{"online", "blocked"}, 1, 1},
      {{"blocked", "offline"}, 4, 4},
      {{"take_offline", "offline"}, 3, 3},
      {{"offline"}, 2, 2},
      {{"offline", "take_in_admin_mode", "admin_mode"}, 2, 2},
      {{"take_in_admin_mode", "admin_mode"}, 0, 6},
      {{"admin_mode"}, 0, 5},
      {{"unknown", "error"}, 0, 0},
  };
  const fs::path proc = landlord_ / "proc";
  const std::string root = native(landlord_);
  for (const Row& r : rows) {
    // Clears the state files of the row before. The configuration file "acme" goes with them, so
    // the tenant's state must be found without it.
    fs::remove_all(proc);
    fs::remove_all(config_);
    fs::create_directories(proc);
    fs::create_directories(config_);
    std::string shown;
    for (const char* w : r.words) {
      // The files are empty, because the state lies in the name alone.
      write(proc / (std::string("host1.") + w), "");
      write(config_ / (std::string("acme.") + w), "");
      shown += std::string(w) + " ";
    }
    SCOPED_TRACE(shown);
    EXPECT_EQ(saas_host_state(root.c_str(), "host1"), r.host);
    EXPECT_EQ(saas_tenant_state("acme", root.c_str(), nullptr, nullptr, nullptr), r.tenant);
  }
  // Every state has a word, including 0 and the error value -1; 7 is the first number above the
  // range.
  for (int s = -1; s <= 6; ++s) EXPECT_NE(saas_state_word(s), nullptr);
  EXPECT_STREQ(saas_state_word(3), "take_offline");
  EXPECT_EQ(saas_state_word(7), nullptr);
  // Names that would leave the folders.
  EXPECT_EQ(saas_host_state(root.c_str(), "../lib/tenant_config/acme"), -1);
  // From lib/tenant_config this path leads to <landlord>/proc/host1, whose state files the last
  // row has just made. Following it would give 0, so -1 shows that the name itself is refused.
  EXPECT_EQ(saas_tenant_state("../../proc/host1", root.c_str(), nullptr, nullptr, nullptr), -1);
}

TEST_F(SaasTree, HostStateMoves) {
  const std::string root = native(landlord_);
  const fs::path proc = landlord_ / "proc";
  // None yet: the new file is made.
  EXPECT_EQ(saas_set_host_state("host1", root.c_str(), 0, 1), 1);
  // An old state of 0 means that the current state is to be looked up. Here none is found, and the
  // file is created.
  EXPECT_TRUE(fs::exists(proc / "host1.online"));
  // The old one is found and moved, replacing a file of the new name.
  write(proc / "host1.blocked", "stale");
  // Both host1.online and the stale host1.blocked exist at this point. Online wins the lookup, so
  // it is the file that moves, and the stale one is replaced.
  EXPECT_EQ(saas_set_host_state("host1", root.c_str(), 0, 4), 1);
  EXPECT_FALSE(fs::exists(proc / "host1.online"));
  EXPECT_TRUE(fs::exists(proc / "host1.blocked"));
  EXPECT_EQ(saas_host_state(root.c_str(), "host1"), 4);
  // Here the old state is named outright: 4 is blocked, the file left by the step before.
  EXPECT_EQ(saas_set_host_state("host1", root.c_str(), 4, 2), 1);
  EXPECT_EQ(saas_host_state(root.c_str(), "host1"), 2);
  // Refused: new 0, state -1, tenant-only states, bad names, no tenant_config.
  EXPECT_EQ(saas_set_host_state("host1", root.c_str(), 2, 0), 0);
  // A refused request returns 0 and touches nothing, while a move that was tried and failed
  // returns -1.
  EXPECT_EQ(saas_set_host_state("host1", root.c_str(), -1, 1), 0);
  EXPECT_EQ(saas_set_host_state("host1", root.c_str(), 2, -1), 0);
  // State 5 is admin_mode, which exists for tenants but not for hosts.
  EXPECT_EQ(saas_set_host_state("host1", root.c_str(), 2, 5), 0);
  EXPECT_EQ(saas_set_host_state("../host1", root.c_str(), 2, 1), 0);
  EXPECT_EQ(saas_set_host_state("h/x", root.c_str(), 2, 1), 0);
  // The tenant's root has no lib/tenant_config, so it is not accepted as a landlord.
  EXPECT_EQ(saas_set_host_state("host1", tenant_.string().c_str(), 2, 1), 0);
  // A named old state whose file is not there fails.
  EXPECT_EQ(saas_set_host_state("host1", root.c_str(), 3, 1), -1);
  // The failed move has left the offline file where it was.
  EXPECT_EQ(saas_host_state(root.c_str(), "host1"), 2);
}

std::vector<long> ids_of(const char* tenant, const std::string& landlord, const char* section,
                         int* state) {
  // Starts as null, so that a call that hands back no list can be told from one that does.
  long* ids = nullptr;
  int count = -1;
  *state = saas_tenant_state(tenant, landlord.c_str(), section, &ids, &count);
  // The count is used only when a list came back, so no pointer arithmetic is done on null.
  std::vector<long> out(ids, ids + (ids ? count : 0));
  // The list belongs to the caller once saas_tenant_state() returns and must be freed with
  // mal_free().
  mal_free(ids, "test");
  return out;
}

TEST_F(SaasTree, TenantStateMovesWithPidSections) {
  const std::string root = native(landlord_);
  EXPECT_EQ(saas_set_tenant_state("acme", root.c_str(), 0, 1, nullptr, nullptr, 0), 1);
  EXPECT_TRUE(fs::exists(config_ / "acme.online"));
  // Without a section the state file is made empty.
  EXPECT_EQ(fs::file_size(config_ / "acme.online"), 0u);
  const long ids[] = {12, 0, 34, 5};
  EXPECT_EQ(saas_set_tenant_state("acme", root.c_str(), 1, 3, "shell", ids, 4), 1);
  EXPECT_FALSE(fs::exists(config_ / "acme.online"));
  EXPECT_EQ(read_text(config_ / "acme.take_offline"), "[shell]\n12\n34\n5\n");
  int state = 0;
  EXPECT_EQ(ids_of("acme", root, "shell", &state), (std::vector<long>{12, 34, 5}));
  EXPECT_EQ(state, 3);
  // A section that is not in the file gives an empty list, but the state is still reported.
  EXPECT_TRUE(ids_of("acme", root, "other", &state).empty());
  EXPECT_EQ(state, 3);
  // The configuration file stays what it was.
  EXPECT_EQ(read_text(config_ / "acme"), kConfig);

  // More ids than one step of the list holds.
  std::vector<long> many;
  // The ids run from 1001 to 1025, so a lost, repeated or misplaced entry shows up in the
  // comparison.
  for (long i = 1; i <= 25; ++i) many.push_back(1000 + i);
  EXPECT_EQ(saas_set_tenant_state("acme", root.c_str(), 3, 6, "batch", many.data(), 25), 1);
  EXPECT_EQ(ids_of("acme", root, "batch", &state), many);
  EXPECT_EQ(state, 6);

  // A file left by a process that stopped while writing it: lines that are
  // no id are passed over, other sections are not read.
  fs::remove(config_ / "acme.take_in_admin_mode");
  // Of the first [shell] part only 12 counts: 3x, the control characters and -4 are no ids. The 7
  // belongs to [other]. The second [shell] part adds 99, with its blanks trimmed, and 4, although
  // no line break follows it. The result is 12, 99, 4.
  write(config_ / "acme.blocked", "[shell]\n12\n3x\n\x01\x02\n-4\n[other]\n7\n[shell]\n 99 \n4");
  EXPECT_EQ(ids_of("acme", root, "shell", &state), (std::vector<long>{12, 99, 4}));
  EXPECT_EQ(state, 4);

  // Refusals: a section that would forge lines, bad names, new 0.
  EXPECT_EQ(saas_set_tenant_state("acme", root.c_str(), 4, 1, "a]\n99", ids, 1), 0);
  EXPECT_EQ(saas_set_tenant_state("ac/me", root.c_str(), 0, 1, nullptr, nullptr, 0), 0);
  // 0 stands for "look it up" as an old state and is no state to move to.
  EXPECT_EQ(saas_set_tenant_state("acme", root.c_str(), 4, 0, nullptr, nullptr, 0), 0);
  EXPECT_EQ(saas_set_tenant_state("acme", tenant_.string().c_str(), 0, 1, nullptr, nullptr, 0), 0);
  // After all the refusals the state file must still be in its place.
  EXPECT_TRUE(fs::exists(config_ / "acme.blocked"));
}

// ---- listings ------------------------------------------------------------------------

TEST_F(SaasTree, ListingsSkipStateFilesAndOtherNames) {
  const std::string root = native(landlord_);
  // This tenant is the landlord itself. It appears in the full list and is left out when only
  // tenants are asked for.
  write(config_ / "beta", "qor_subdir: x\nis_landlord: true\n");
  write(config_ / "gamma", "qor_subdir: tenants/gamma\n");  // no folder of its own
  // 200 characters are more than the 90 allowed, so this configuration cannot be read and the
  // iterator has to pass over it.
  write(config_ / "broken", "tenant_admins: " + std::string(200, 'z') + "\n");
  // None of these is a tenant name: the dots mark state files and trust lists, and capital letters
  // and dashes are not accepted.
  for (const char* other : {"acme.online", "beta.blocked", "trusted.dll.functions",
                            "trusted.object.dirs", "Upper", "with-dash"})
    write(config_ / other, "");
  // A name that would do for a tenant, but a folder instead of a file.
  fs::create_directories(config_ / "folder");

  // Gathers the names in a set, because the order in which a folder is listed is not fixed.
  auto list = [&](int tenants_only) {
    std::set<std::string> names;
    SaasTenantIterator it;
    SaasProperties p;
    EXPECT_TRUE(saas_tenant_iterator(root.c_str(), &it, tenants_only));
    while (const char* name = saas_next_tenant(&it, &p)) names.insert(name);
    return names;
  };
  EXPECT_EQ(list(0), (std::set<std::string>{"acme", "beta", "gamma"}));
  // Of the three, beta is the landlord and gamma has no folder below tenants, so acme alone
  // remains.
  EXPECT_EQ(list(1), (std::set<std::string>{"acme"}));
  SaasTenantIterator it;
  EXPECT_FALSE(saas_tenant_iterator(tenant_.string().c_str(), &it, 0));

  const fs::path host = landlord_ / "proc" / "host1";
  // The accepted form is a name, a dot and a positive process id, with ".kill" allowed after it.
  // The others lack an id, have an empty name, or carry 0, a negative number or a letter in it.
  for (const char* file :
       {"qorshell.123", "qorshell.456.kill", "qv.7", "junk", "x.0", ".5", "y.12a", "z.-3"})
    write(host / file, "");
  // The name fits the pattern, but a folder is no process file.
  fs::create_directories(host / "sub.9");
  std::set<std::string> found;
  SaasProcIterator pit;
  ASSERT_TRUE(saas_proc_iterator(root.c_str(), "host1", &pit));
  char name[64];
  long pid = 0;
  bool kill = false;
  while (saas_next_proc(&pit, name, sizeof name, &pid, &kill))
    found.insert(std::string(name) + ":" + std::to_string(pid) + (kill ? ":kill" : ""));
  EXPECT_EQ(found, (std::set<std::string>{"qorshell:123", "qorshell:456:kill", "qv:7"}));
  EXPECT_FALSE(saas_proc_iterator(root.c_str(), "../proc", &pit));

  char path[SAAS_PATH_MAX];
  ASSERT_NE(saas_proc_file(root.c_str(), "host1", "qorshell", 42, path), nullptr);
  EXPECT_EQ(std::string(path), native(host / "qorshell.42"));
  EXPECT_EQ(saas_proc_file(root.c_str(), "host1", "../x", 42, path), nullptr);
  // A process id of 0 gives no path, in line with the iterator, which skips x.0.
  EXPECT_EQ(saas_proc_file(root.c_str(), "host1", "x", 0, path), nullptr);
  ASSERT_NE(saas_proc_dir(root.c_str(), path), nullptr);
  EXPECT_EQ(std::string(path), native(landlord_ / "proc"));
  // Paths that do not fit are refused, never cut.
  const std::string deep(1100, 'd');
  EXPECT_EQ(saas_tenant_dir(deep.c_str(), "acme", 0, path), nullptr);
  // With a null tenant and 1 as third argument the result is the tenant_config directory itself,
  // with "@" in front.
  ASSERT_NE(saas_tenant_dir(root.c_str(), nullptr, 1, path), nullptr);
  EXPECT_EQ(std::string(path), "@" + native(config_));
}

// ---- access check --------------------------------------------------------------------------

struct AccessCase {
  const char* path;  // "~" stands for the tenant root, written with "/"
  // The kind of access. Kinds 1 to 3 appear in the rows with forbidden extensions, 4 and 5 skip
  // that check, and 5 and 6 take the whole path as a directory.
  int access;
  const char* user;
  // The user type. 'S' passes the check for writable directories like a tenant admin does, but not
  // the one for extensions.
  char type;
  // With 1 the access comes from trusted code and passes even outside the root. With 2 the file
  // must lie directly in one of the accessible object directories.
  int object_flag;
  // As the rows show: 0 allowed, 1 a host prefix, 2 a path that cannot be expanded, 3 outside the
  // root, 5 a forbidden extension, 6 outside the writable directories, 7 outside the accessible
  // object directories.
  int reason;
};

TEST_F(SaasTree, AccessReasons) {
  ASSERT_TRUE(saas_is_tenant());
  // The rows also fix the order of the checks. With flag 2, ~/x.txt gives 7 and not 6, so the
  // object directories come before the writable ones; ~/objs/x.o passes the first and then fails
  // the second with 6. ~/appdata/../../x.txt is judged after normalising, as
  // <landlord>/tenants/x.txt, and so gives 3.
  const AccessCase cases[] = {
      {"h1!~/appdata/x.txt", 1, "joe", ' ', 0, 1},
      {"/elsewhere/x", 2, "joe", ' ', 1, 0},  // trusted code reads anything
      {"/elsewhere/x", 1, "joe", ' ', 0, 3},
      {"~2/appdata/x.txt", 1, "joe", ' ', 0, 3},  // a sibling sharing the root's prefix
      {"~/appdata/../../x.txt", 1, "joe", ' ', 0, 3},
      {"${MT_SAAS_UNSET}", 1, "joe", ' ', 0, 2},
      {"~/x.txt", 1, "joe", ' ', 0, 6},  // a file in the root itself
      {"~/x.txt", 1, "joe", ' ', 2, 7},
      {"~/x.txt", 1, "joe", 'S', 0, 0},
      {"~/x.txt", 1, "boss", ' ', 0, 0},  // a tenant admin
      {"~/x.txt", 1, "CHIEF", ' ', 0, 0},
      {"~/appdata/../x.txt", 1, "joe", ' ', 0, 6},
      {"~/appdata/x.txt", 1, "joe", ' ', 0, 0},  // equal to a writable directory
      {"~/APPDATA/X.TXT", 1, "joe", ' ', 0, 0},
      {"~/appdata/sub/deeper/x.txt", 1, "joe", ' ', 0, 0},  // below one
      {"~/appdataX/x.txt", 1, "joe", ' ', 0, 6},            // a sibling of one
      {"~/data/out/x", 1, "joe", ' ', 0, 0},
      {"~/data/x", 1, "joe", ' ', 0, 6},
      {"~/appdata/x.exe", 1, "joe", ' ', 0, 5},
      {"~/appdata/x.EXE", 1, "joe", 'S', 0, 5},  // admins too
      {"~/appdata/x.bat", 1, "joe", ' ', 0, 5},  // "ba*": every extension from "ba"
      {"~/appdata/x.bar", 3, "joe", ' ', 0, 5},
      {"~/appdata/x.b", 1, "joe", ' ', 0, 0},
      // Names Windows writes as x.exe, x.bat: dots and blanks at the end, a stream.
      {"~/appdata/x.exe.", 1, "joe", ' ', 0, 5},
      {"~/appdata/x.exe. .", 1, "joe", ' ', 0, 5},
      {"~/appdata/x.exe:s", 1, "joe", ' ', 0, 5},
      {"~/appdata/x.bat.:s", 3, "joe", ' ', 0, 5},
      {"~/appdata/x.txt:s.exe", 1, "joe", ' ', 0, 5},  // a stream named so, too
      {"~/appdata/x.exe", 4, "joe", ' ', 0, 0},        // kinds 4 and 5 skip extensions
      {"~/objs/x.o", 2, "joe", ' ', 2, 0},
      {"~/objs/x.o", 1, "joe", ' ', 2, 6},
      {"~/objs/sub/x.o", 2, "joe", ' ', 2, 7},  // only the directory itself
      {"~/appdata/x.o", 2, "joe", ' ', 2, 7},
      {"~/data", 6, "joe", ' ', 0, 0},  // directory kinds: the whole path
      {"~/data", 5, "joe", ' ', 0, 6},
      {"~/appdata/new", 5, "joe", ' ', 0, 0},
      {"~", 5, "joe", ' ', 0, 6},
  };
  const std::string root = slashed(tenant_);
  for (const AccessCase& c : cases) {
    std::string path = c.path;
    // The mark is searched for because it may follow a host prefix, as in "h1!~". One replacement
    // is made, so a "~" inside the root itself is left alone.
    std::size_t at = path.find('~');
    if (at != std::string::npos) path.replace(at, 1, root);
    SCOPED_TRACE(path + " access " + std::to_string(c.access) + " flag " +
                 std::to_string(c.object_flag));
    EXPECT_EQ(saas_has_access_to_file_with_reason_ext(path.c_str(), c.access, c.user, c.type,
                                                      c.object_flag),
              c.reason);
  }
  // Relative names count from a directory.
  EXPECT_EQ(saas_has_access_relative(under("appdata").c_str(), "x.txt", 1, 0), 0);
  // From appdata the name ../x.txt leads to a file in the tenant root, which is inside the tenant
  // but not writable.
  EXPECT_EQ(saas_has_access_relative(under("appdata").c_str(), "../x.txt", 1, 0), 6);
  // Outside tenant and extensibility every file is allowed.
  fs::remove(tenant_ / "lib" / "tenant_resource");
  use_root(tenant_);
  EXPECT_EQ(saas_has_access_to_file_with_reason_ext("/elsewhere/x", 1, "joe", ' ', 0), 0);
  EXPECT_EQ(saas_has_access_to_first_file("/elsewhere/x", 1, 0), 0);
}

#ifdef _WIN32
TEST_F(SaasTree, AccessWithWindowsPathForms) {
  ASSERT_TRUE(saas_is_tenant());
  std::string root = native(tenant_);  // C:\...\acme
  ASSERT_GE(root.size(), 3u);
  std::string lower_drive = root;
  // The cast to unsigned char is required because tolower() is undefined for negative values other
  // than EOF.
  lower_drive[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(root[0])));
  std::string upper = root;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Form {
    std::string path;
    int reason;
  };
  // Case, doubled separators, "." and mixed slashes make no difference. A root with "2" added or
  // its last letter cut off is another directory and gives 3, as does a climb into acme2.
  // "appdata." is not taken for the writable directory and gives 6.
  const Form forms[] = {
      {root + "\\appdata\\x.txt", 0},
      {lower_drive + "\\appdata\\x.txt", 0},
      {upper + "\\APPDATA\\X.TXT", 0},
      {slashed(tenant_) + "/appdata\\x.txt", 0},
      {root + "\\\\appdata\\.\\x.txt", 0},
      {root + "2\\appdata\\x.txt", 3},
      {root.substr(0, root.size() - 1) + "\\appdata\\x.txt", 3},
      {root + "\\appdata\\..\\..\\acme2\\appdata\\x.txt", 3},
      {root + "\\appdata.\\x.txt", 6},
      {root + "\\x.txt", 6},
      {root + "\\appdata\\x.Exe", 5},
      {"Z:\\other\\appdata\\x.txt", 3},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.path);
    EXPECT_EQ(saas_has_access_to_file_with_reason_ext(f.path.c_str(), 1, "joe", ' ', 0), f.reason);
  }
  // A drive-relative working directory: the file is made absolute first.
  char cwd[1024];
  ASSERT_TRUE(GetCurrentDirectoryA(sizeof cwd, cwd));
  // With <root>\lib as working directory, ..\appdata\x.txt becomes <root>\appdata\x.txt and is
  // allowed, while x.txt becomes <root>\lib\x.txt and is not writable.
  ASSERT_TRUE(SetCurrentDirectoryA((root + "\\lib").c_str()));
  EXPECT_EQ(saas_has_access_to_file_with_reason_ext("..\\appdata\\x.txt", 1, "joe", ' ', 0), 0);
  EXPECT_EQ(saas_has_access_to_file_with_reason_ext("x.txt", 1, "joe", ' ', 0), 6);
  // The working directory belongs to the whole process, and Windows does not delete a folder that
  // is in use as one, so it must leave the temporary tree.
  SetCurrentDirectoryA(cwd);
}
#endif

TEST_F(SaasTree, DirectoryListsCompareAtSeparators) {
  const std::string base = slashed(tmp_.path());
  // The blanks around the entries have to be trimmed, or neither entry would match.
  const std::string list = " " + base + "/qor , other";
  EXPECT_TRUE(saas_dir_in_list((base + "/qor").c_str(), list.c_str()));      // equal
  EXPECT_TRUE(saas_dir_in_list((base + "/QOR/x").c_str(), list.c_str()));    // below
  // "qor2" begins with the same letters as the entry but goes on without a separator, so it is
  // another directory.
  EXPECT_FALSE(saas_dir_in_list((base + "/qor2/x").c_str(), list.c_str()));  // sibling
  EXPECT_FALSE(saas_dir_in_list((base + "/qo").c_str(), list.c_str()));
  // Normalised first: <base>/qor/../x is <base>/x, which does not lie below the entry.
  EXPECT_FALSE(saas_dir_in_list((base + "/qor/../x").c_str(), list.c_str()));
  // A list of nothing but blanks and commas matches no directory at all.
  EXPECT_FALSE(saas_dir_in_list((base + "/qor").c_str(), ", ,"));
  // A relative entry counts from the environment root.
  EXPECT_TRUE(saas_dir_in_list((slashed(tenant_) + "/other/x").c_str(), list.c_str()));
}

// ---- trust
// ----------------------------------------------------------------------------------------

TEST_F(SaasTree, TrustedObjectDirectories) {
  char error[256];
  EXPECT_FALSE(saas_determine_trusted_object_dirs(error, sizeof error));
  EXPECT_STREQ(error, "file trusted.object.dirs could not be found");
  // For a tenant a missing list means that nothing is trusted. This is the opposite of the
  // whitelist for library functions, where a missing file trusts everything.
  EXPECT_FALSE(saas_is_trusted_file(under("objs/trusted/a.o").c_str()));
  write(config_ / "trusted.object.dirs", "objs/trusted\n" + std::string(300, 'l') + "\n\n" +
                                             slashed(tmp_.path() / "shared") + "\r\nbad,entry\n");
  // The list was looked for and not found above; the reset makes the next call look again.
  saas_reset_process();
  ASSERT_TRUE(saas_determine_trusted_object_dirs(error, sizeof error)) << error;
  EXPECT_TRUE(saas_is_trusted_file(under("objs/trusted/a.o").c_str()));
  EXPECT_TRUE(saas_is_trusted_file(under("OBJS/trusted/sub/a.o").c_str()));
  EXPECT_TRUE(saas_is_trusted_file(native(tmp_.path() / "shared" / "b.o").c_str()));
  EXPECT_FALSE(saas_is_trusted_file(under("objs/trusted2/a.o").c_str()));
  EXPECT_FALSE(saas_is_trusted_file(under("objs/a.o").c_str()));
  // A path with a host prefix is not trusted, even though the part after it lies in a listed
  // directory.
  EXPECT_FALSE(saas_is_trusted_file(("h!" + under("objs/trusted/a.o")).c_str()));
  // The line "bad,entry" is dropped as a whole and not split at the comma, so "entry" has not
  // become a directory of its own.
  EXPECT_FALSE(saas_is_trusted_file(under("entry/a.o").c_str()));
  EXPECT_TRUE(reported("line 2 is longer than 256 characters"));
  EXPECT_TRUE(reported("line 5 holds a ','"));
  // The path search's first file.
  write(tenant_ / "objs" / "trusted" / "run.o", "");
  // The file has to exist as well: run.o was just made, while none.o in the same trusted directory
  // is not accepted.
  EXPECT_TRUE(saas_trust_first_file_to_execute(under("objs/trusted/run.o").c_str()));
  EXPECT_FALSE(saas_trust_first_file_to_execute(under("objs/trusted/none.o").c_str()));
}

TEST_F(SaasTree, ShellFunctionList) {
  // A null name ends the table. The starting flags of alpha and beta are the reverse of what the
  // list below asks for, so both must change.
  SaasFunction table[] = {{"alpha", 0}, {"beta", 1}, {"delta", 0}, {nullptr, 0}};
  EXPECT_EQ(patch_qorshell_function_trust(nullptr, table, 0), -1);  // no list
  write(config_ / "trusted.qorshell.functions", "+alpha\n-beta\n# note\n+gamma\n\n*delta\n");
  EXPECT_EQ(patch_qorshell_function_trust(nullptr, table, 0), 2);
  EXPECT_TRUE(saas_function_trusted(table, "alpha"));
  EXPECT_FALSE(saas_function_trusted(table, "beta"));
  // The bad line has changed nothing: delta keeps the 0 it started with.
  EXPECT_FALSE(saas_function_trusted(table, "delta"));
  EXPECT_TRUE(saas_function_trusted(table, "zeta"));  // not in the table
  EXPECT_TRUE(reported("trusted.qorshell.functions: gamma: Function not known"));
  EXPECT_TRUE(reported("line 6 must start with a '+' or a '-'"));
}

TEST_F(SaasTree, LibraryFunctionWhitelist) {
  const fs::path list = config_ / "trusted.dll.functions";
  // No list: everything is trusted.
  EXPECT_EQ(saas_init_dll_function_trust(), 0);
  EXPECT_TRUE(saas_dll_function_trusted("any.dll", "Anything"));
  // Only comments: nothing is.
  write(list, "# libraries\n#+kernel32\n");
  // A list that exists but allows nothing is not the same as no list: the whitelist is in force,
  // and every function is refused.
  EXPECT_EQ(saas_init_dll_function_trust(), 1);
  EXPECT_FALSE(saas_dll_function_trusted("kernel32", "Sleep"));
  write(list,
        "# trusted\n+KERNEL32.DLL\n+c:/w/User32.dll;MessageBoxA, GetDC\nuser32;CreateWindowExA\n"
        "+gdi32;\n");
  // Clears the reports of the earlier loads, so the message checked below comes from this one.
  g_reports.clear();
  EXPECT_EQ(saas_init_dll_function_trust(), -1);
  EXPECT_TRUE(reported("all lines in the whitelist file must start with a '#' or a '+', line 4"));
  EXPECT_TRUE(saas_dll_function_trusted("kernel32", "Sleep"));
  EXPECT_TRUE(saas_dll_function_trusted("C:\\Windows\\system32\\Kernel32.dll", "Beep"));
  EXPECT_TRUE(saas_dll_function_trusted("user32.dll", "MessageBoxA"));
  EXPECT_TRUE(saas_dll_function_trusted("USER32", "GetDC"));
  EXPECT_FALSE(saas_dll_function_trusted("user32", "CreateWindowExA"));
  // user32 is trusted for certain functions only, so a call without a function name is refused.
  EXPECT_FALSE(saas_dll_function_trusted("user32", nullptr));
  EXPECT_FALSE(saas_dll_function_trusted("gdi32", "BitBlt"));
  EXPECT_FALSE(saas_dll_function_trusted("evil", "MessageBoxA"));
  // The list can be named by path.
  write(tmp_.path() / "list", "+evil;Run\n");
  // A new load replaces the old list instead of adding to it; kernel32 is no longer trusted
  // afterwards.
  EXPECT_EQ(saas_load_dll_function_trust(native(tmp_.path() / "list").c_str()), 1);
  EXPECT_TRUE(saas_dll_function_trusted("evil", "Run"));
  EXPECT_FALSE(saas_dll_function_trusted("kernel32", "Sleep"));
}

// ---- users, quotas, host names, the record
// ------------------------------------------------------------

TEST_F(SaasTree, AdminsQuotasAndTheRecord) {
  // The address is taken before the process is initialised. It stays usable because the
  // initialisation fills this same record.
  const SaasProperties* p = &saas_tenant_record()->properties;
  // A caller that does not want the error text may pass null with size 0.
  saas_init_process(nullptr, 0);
  for (const char* admin : {"boss", "BOSS", "chief", "deputy"})
    EXPECT_TRUE(saas_is_tenant_admin(p, admin)) << admin;
  // Only a whole entry counts: neither a part of a name nor a stretch of the list with its
  // separator is an admin, and nor is the empty name.
  for (const char* other : {"bos", "boss ; Chief", "", "deput"})
    EXPECT_FALSE(saas_is_tenant_admin(p, other)) << other;
  long elapsed = -1, written = -1;
  ASSERT_TRUE(saas_get_quota(&elapsed, &written));
  EXPECT_EQ(elapsed, 3600);
  EXPECT_EQ(written, 2048);

  // The record now belongs to the caller, who must free it. The process counts as read but is no
  // tenant any more, so it does not load the tenant a second time, and quotas and landlord go back
  // to those of a plain root.
  SaasTenant* taken = saas_take_tenant_record();
  ASSERT_NE(taken, nullptr);
  EXPECT_STREQ(taken->tenant_id, "acme");
  EXPECT_FALSE(saas_is_tenant());
  EXPECT_TRUE(saas_tenant_read());
  EXPECT_FALSE(saas_get_quota(&elapsed, &written));
  EXPECT_EQ(std::string(get_qor_landlord()), tenant_.string());
  saas_free_tenant_record(taken);
}

// Stands in for the system's lookup, so the test needs no network. An empty name is answered with
// this machine's name, and the capital letters in the answers show that lower-casing is done by
// the caller of the lookup.
int fake_lookup(const char* host, char* buffer, std::size_t size, char* error, std::size_t esize) {
  if (!std::strcmp(host, "bad")) {
    std::snprintf(error, esize, "no such host");
    return -1;
  }
  std::snprintf(buffer, size, "%s.Example.COM", *host ? host : "Self");
  return 1;
}

TEST_F(SaasTree, CanonicalHostNames) {
  // The replacement applies to the whole process; the null at the end of the test takes it away
  // again.
  saas_set_hostname_lookup(fake_lookup);
  char name[256], error[256];
  ASSERT_NE(saas_get_hostname("Web1", name, sizeof name, error, sizeof error), nullptr);
  EXPECT_STREQ(name, "web1.example.com");
  set_env("SAAS_DEBUG", "1");
  StderrCapture err(tmp_.path() / "stderr.txt");
  EXPECT_EQ(saas_get_hostname("bad", name, sizeof name, error, sizeof error), nullptr);
  // The result is not looked at here. The debug line is what counts: it must show <empty> for the
  // missing name and <no details> where the lookup gave no error.
  saas_get_hostname("", name, sizeof name, error, sizeof error);
  std::string out = err.finish();
  EXPECT_NE(out.find("saas_get_hostname(bad) returns: <empty> (error: no such host)\n"),
            std::string::npos)
      << out;
  EXPECT_NE(
      out.find("saas_get_hostname(<empty>) returns: self.example.com (error: <no details>)\n"),
      std::string::npos)
      << out;
  saas_set_hostname_lookup(nullptr);
}

// ---- extensibility
// ----------------------------------------------------------------------------------------

TEST_F(SaasTree, ExtensibilityMode) {
  // A root without tenant_resource, so the rules tested here come from its own lib/extensibility
  // folder and not from a landlord.
  const fs::path single = tmp_.path() / "single";
  // The file name ends in the package combination, so it is found only while g_res.pacc holds
  // "pc7".
  write(single / "lib" / "extensibility" / "config.pc7",
        "extensibility_package: xp\ntrust_customer_expressions: true\n"
        "trusted_object_dirs: /opt/trusted\nuser_writable_dirs: work\n"
        "not_trusted_object_accessible_dirs: objs\nforbidden_filename_extensions: dll\n"
        "governor_elapsed_time_quotum: 60\ngovernor_file_write_quotum: 70\n");
  // Set before use_root(), so the value is in place when the new root is first examined.
  std::snprintf(g_res.pacc, sizeof g_res.pacc, "pc7");
  use_root(single);
  ASSERT_FALSE(saas_is_tenant());
  ASSERT_TRUE(saas_extensibility_enabled());
  long elapsed = 0, written = 0;
  ASSERT_TRUE(saas_get_quota(&elapsed, &written));
  EXPECT_EQ(elapsed, 60);
  EXPECT_EQ(written, 70);
  const std::string root = slashed(single);
  EXPECT_EQ(
      saas_has_access_to_file_with_reason_ext((root + "/work/a.txt").c_str(), 1, "joe", ' ', 0), 0);
  EXPECT_EQ(
      saas_has_access_to_file_with_reason_ext((root + "/work/a.dll").c_str(), 1, "joe", ' ', 0), 5);
  EXPECT_EQ(
      saas_has_access_to_file_with_reason_ext((root + "/else/a.txt").c_str(), 1, "joe", ' ', 0), 6);
  EXPECT_EQ(
      saas_has_access_to_file_with_reason_ext((root + "2/work/a.txt").c_str(), 1, "joe", ' ', 0),
      3);
  EXPECT_EQ(saas_has_access_to_file_with_reason_ext((root + "/objs/a.o").c_str(), 2, "joe", ' ', 2),
            0);
  // Trust: customer code below the root, but not the package's own objects.
  EXPECT_TRUE(saas_is_trusted_file((root + "/custom/a.o").c_str()));
  EXPECT_TRUE(saas_is_trusted_file("/opt/trusted/x/a.o"));
  // For the package "xp" a folder whose name begins with "oxpo" holds the package's own objects.
  // This holds at any depth and in any case, so sub/OXPOlib is refused too.
  EXPECT_FALSE(saas_is_trusted_file((root + "/oxpo1/a.o").c_str()));
  EXPECT_FALSE(saas_is_trusted_file((root + "/sub/OXPOlib/a.o").c_str()));
  EXPECT_TRUE(saas_is_trusted_file((root + "/oxpo.o").c_str()));  // a file, not a folder
  EXPECT_FALSE(saas_is_trusted_file("/opt/other/a.o"));
  // The root with "2" added is a neighbour and not a folder below the root, so its code is not
  // trusted.
  EXPECT_FALSE(saas_is_trusted_file((root + "2/a.o").c_str()));
  // Its lists lie in lib/extensibility.
  write(single / "lib" / "extensibility" / "trusted.dll.functions", "+k32\n");
  EXPECT_EQ(saas_init_dll_function_trust(), 1);
  EXPECT_FALSE(saas_dll_function_trusted("u32", "f"));

  // A package combination that would climb out is no file name.
  std::snprintf(g_res.pacc, sizeof g_res.pacc, "../x");
  // The reset is needed for the changed package combination to be looked at. As it holds a path
  // step, no configuration is opened and the mode stays off.
  use_root(single);
  EXPECT_FALSE(saas_extensibility_enabled());
  // A landlord's tree is never in extensibility mode.
  std::snprintf(g_res.pacc, sizeof g_res.pacc, "pc7");
  // A tenant_config folder is what marks a root as a landlord. The package combination is valid
  // again, so this folder alone must switch the mode off.
  fs::create_directories(single / "lib" / "tenant_config");
  use_root(single);
  EXPECT_FALSE(saas_extensibility_enabled());
  // Without either mode every file is trusted.
  EXPECT_TRUE(saas_is_trusted_file("/anything"));
  EXPECT_TRUE(saas_trust_first_file_to_execute("/anything"));
  // g_res belongs to the process and TearDown() does not touch it, so the test puts the empty
  // value back itself.
  g_res.pacc[0] = '\0';
}

}  // namespace
