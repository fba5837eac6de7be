// The service table, names, lists, rules and command-line logic.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "svc_core.h"

namespace {

// Pins the rows other code finds by id. The ids have gaps, 2 and 5, and those must give null just
// like ids outside the range, so a caller has to check the row before using it.
TEST(SvcTable, RowsAsTheTableGivesThem) {
  struct Case {
    int id;
    const char* name;
    const char* display;
    const char* program;
    bool env_required;
  };
  const Case cases[] = {
      {1, "TolmLogicService", "Tarvex Halvane Logic Service", "loginhost.exe", false},
      {3, "TolmSharedMemory", "Tarvex Halvane Shared Memory", "memhub.exe", true},
      {4, "TolmJobDaemon", "Tarvex Halvane Job Daemon", "taskrun.exe", true},
      {6, "TolmASMService", "Tarvex Application Service Manager", "appmgr.exe", false},
  };
  for (const Case& c : cases) {
    const SvcRow* row = svc_row(c.id);
    // Stops the test here, as the next lines read through the pointer.
    ASSERT_NE(row, nullptr) << c.id;
    EXPECT_STREQ(row->name, c.name);
    EXPECT_STREQ(row->display, c.display);
    EXPECT_STREQ(row->program, c.program);
    EXPECT_EQ(row->env_required, c.env_required);
  }
  for (int id : {-1, 0, 2, 5, 7, 1000}) EXPECT_EQ(svc_row(id), nullptr) << id;
}

// A service name maps to an id when it begins with the complete table name, compared with case and
// from the first character. What follows is not looked at: "TolmJobDaemonX" is still 4, while the
// shorter "TolmJob", a leading blank or lower case give -1.
TEST(SvcTable, NameToIdByPrefix) {
  struct Case {
    const char* name;
    int id;
  };
  const Case cases[] = {
      {"TolmLogicService", 1},     {"TolmLogicService prod", 1}, {"TolmSharedMemory e1", 3},
      {"TolmJobDaemon e1", 4},     {"TolmJobDaemonX", 4},        {"TolmASMService", 6},
      {"TolmJob", -1},             {"tolmjobdaemon e1", -1},     {"", -1},
      {"TolmLogicServic", -1},     {" TolmJobDaemon", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(svc_map_name(c.name), c.id) << c.name;
  EXPECT_EQ(svc_map_name(nullptr), -1);
}

// A formed name is the table name, a blank and the environment name. Id 3 needs an environment,
// and null and "" both count as none; id 1 does without and then gets no trailing blank. Too
// little room for either text makes the whole call return 0, it does not shorten the name.
TEST(SvcTable, FormingNames) {
  struct Case {
    int id;
    const char* env;
    std::size_t size, display_size;
    int result;
    const char* name;
    const char* display;
  };
  // The display name has its own limit: "Tarvex Halvane Logic Service prod" is 33 characters, so
  // 34 bytes fit and 33 do not. With 16 bytes not even the bare "TolmLogicService" fits, as its 16
  // characters leave no place for the NUL.
  const Case cases[] = {
      {3, nullptr, 260, 260, 0, nullptr, nullptr},
      {3, "", 260, 260, 0, nullptr, nullptr},
      {1, "prod", 260, 260, 1, "TolmLogicService prod", "Tarvex Halvane Logic Service prod"},
      {1, nullptr, 260, 260, 1, "TolmLogicService", "Tarvex Halvane Logic Service"},
      {4, "e1", 260, 260, 1, "TolmJobDaemon e1", "Tarvex Halvane Job Daemon e1"},
      {5, "e1", 260, 260, 0, nullptr, nullptr},
      // "TolmLogicService prod" is 21 characters: 22 bytes fit, 21 do not.
      {1, "prod", 22, 260, 1, "TolmLogicService prod", "Tarvex Halvane Logic Service prod"},
      {1, "prod", 21, 260, 0, nullptr, nullptr},
      {1, "prod", 16, 260, 0, nullptr, nullptr},
      {1, "prod", 260, 34, 1, "TolmLogicService prod", "Tarvex Halvane Logic Service prod"},
      {1, "prod", 260, 33, 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // The buffers have exactly the size passed on, so a write beyond it leaves the allocation and
    // a memory checker can see it.
    std::vector<char> name(c.size, 'x'), display(c.display_size, 'x');
    EXPECT_EQ(svc_form_name(c.id, c.env, name.data(), c.size, display.data(), c.display_size),
              c.result)
        << c.id << " " << (c.env ? c.env : "(none)") << " " << c.size << "/" << c.display_size;
    // After a failure the buffers are not compared, so callers must not count on what they hold.
    if (c.result) {
      EXPECT_STREQ(name.data(), c.name);
      EXPECT_STREQ(display.data(), c.display);
    }
  }
  char name[260];
  // A null display buffer of size 0 is no failure: just the service name is wanted.
  EXPECT_EQ(svc_form_name(6, "e2", name, sizeof name, nullptr, 0), 1);
  EXPECT_STREQ(name, "TolmASMService e2");
  // An environment name that leaves no room for itself.
  std::string huge(300, 'e');
  EXPECT_EQ(svc_form_name(1, huge.c_str(), name, sizeof name, nullptr, 0), 0);
}

// Takes apart a list in which each string ends in a NUL and one more NUL closes the list. An empty
// entry ends the walk: "a\0b\0\0" gives "a" and "b", and an empty list gives nothing.
std::vector<std::string> split_multi(const std::string& list) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < list.size() && list[at] != '\0') {
    std::size_t end = list.find('\0', at);
    out.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Services 1 and 3 belong to a load order group, and 4 depends on that group and on service 3 of
// the same environment. The "+" is how Windows tells a group from a service in a dependency list.
// Service 6 has neither. A failure leaves group and list empty and puts the reason into error.
TEST(SvcTable, GroupsAndDependencies) {
  struct Case {
    const char* name;
    int result;
    const char* group;
    std::vector<std::string> deps;
    const char* error;
  };
  // The two kinds of failure differ in their text: a name that maps to no id is quoted alone,
  // while a known service without its environment is reported with its id.
  const Case cases[] = {
      {"TolmLogicService", 0, "TolmServices", {}, ""},
      {"TolmLogicService prod", 0, "TolmServices prod", {}, ""},
      {"TolmSharedMemory e1", 0, "TolmServices e1", {}, ""},
      {"TolmJobDaemon e1", 0, "", {"+TolmServices e1", "TolmSharedMemory e1"}, ""},
      {"TolmASMService", 0, "", {}, ""},
      {"TolmASMService e3", 0, "", {}, ""},
      {"TolmJob", 1066, "", {}, "Cannot handle unknown service name 'TolmJob'."},
      {"TolmSharedMemory", 1066, "", {},
       "A QOR name is required, but not found in service name 'TolmSharedMemory' (id: 3)."},
      {"TolmJobDaemon", 1066, "", {},
       "A QOR name is required, but not found in service name 'TolmJobDaemon' (id: 4)."},
      // The environment is everything after the first blank.
      {"TolmJobDaemon a  b", 0, "", {"+TolmServices a  b", "TolmSharedMemory a  b"}, ""},
  };
  for (const Case& c : cases) {
    std::string group, deps, error;
    EXPECT_EQ(svc_group_and_deps(c.name, &group, &deps, &error), c.result) << c.name;
    EXPECT_EQ(group, c.group) << c.name;
    EXPECT_EQ(split_multi(deps), c.deps) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    // split_multi would also accept a list without the closing NUL, so the two final NULs are
    // checked here. The size check comes first because size() - 2 would wrap around on a shorter
    // list.
    if (!deps.empty()) {
      ASSERT_GE(deps.size(), 2u);
      EXPECT_EQ(deps[deps.size() - 1], '\0');
      EXPECT_EQ(deps[deps.size() - 2], '\0');
    }
  }
}

// The order is part of the expectation, not just the set. Service 1 gets four privileges on top of
// the logon right; the others, and even the unknown id 99, get the logon right alone, so the
// result can be used without a null check for these ids.
TEST(SvcTable, RightsInOrder) {
  int count = 0;
  const char* const* rights = svc_rights(1, &count);
  std::vector<std::string> logic(rights, rights + count);
  EXPECT_EQ(logic, (std::vector<std::string>{"SeServiceLogonRight", "SeTcbPrivilege",
                                             "SeAssignPrimaryTokenPrivilege",
                                             "SeImpersonatePrivilege", "SeCreateGlobalPrivilege"}));
  for (int id : {3, 4, 6, 99}) {
    rights = svc_rights(id, &count);
    // The count must hold before rights[0] is read.
    ASSERT_EQ(count, 1) << id;
    EXPECT_STREQ(rights[0], "SeServiceLogonRight");
  }
}

// Request 0 gives 3 with or without a cluster. Request 3 keeps the installed type if there is one,
// so {3, 4, true} stays 4, and otherwise acts like request 2. Request 2 gives 2, but 3 in a
// cluster. Other values, such as 1, 4 or -7, fall back to 2.
TEST(SvcRules, StartType) {
  struct Case {
    int request, installed;
    bool cluster;
    int type;
    int not_managed;
  };
  // The last column is 0 just in the two rows where the cluster turns the type into 3. Request 0
  // also ends in 3 but leaves the flag at 1, so the flag cannot be derived from the type.
  const Case cases[] = {
      {0, -1, false, 3, 1}, {0, -1, true, 3, 1},  {2, -1, false, 2, 1}, {2, -1, true, 3, 0},
      {3, 4, true, 4, 1},   {3, 2, false, 2, 1},  {3, -1, false, 2, 1}, {3, -1, true, 3, 0},
      {1, -1, true, 2, 1},  {4, -1, false, 2, 1}, {-7, 3, true, 2, 1},
  };
  for (const Case& c : cases) {
    // 9 is a value no row expects, so a call that forgets to set the flag fails the test.
    unsigned char flag = 9;
    EXPECT_EQ(svc_start_type(c.request, c.installed, c.cluster, &flag), c.type)
        << c.request << " " << c.installed << " " << c.cluster;
    EXPECT_EQ(flag, c.not_managed) << c.request << " " << c.installed << " " << c.cluster;
  }
  // The flag is optional: null must not change the type that is returned.
  EXPECT_EQ(svc_start_type(2, -1, true, nullptr), 3);
}

// Among these cases the separate cluster flag is used just for service 1 without an environment,
// where null and "" mean the same.
TEST(SvcRules, ClusterFlagKeys) {
  EXPECT_TRUE(svc_uses_nonqor_cluster_flag(1, nullptr));
  EXPECT_TRUE(svc_uses_nonqor_cluster_flag(1, ""));
  EXPECT_FALSE(svc_uses_nonqor_cluster_flag(1, "e1"));
  EXPECT_FALSE(svc_uses_nonqor_cluster_flag(6, nullptr));
  EXPECT_FALSE(svc_uses_nonqor_cluster_flag(3, "e1"));
  char key[64];
  // With true the shared key is formed and the environment name plays no part, although one is
  // passed. With false the name becomes a level of the key, and null leaves that level out.
  EXPECT_GT(svc_cluster_key(true, "e1", key, sizeof key), 0);
  EXPECT_STREQ(key, "SOFTWARE\\Tolm\\Services\\Cluster");
  EXPECT_GT(svc_cluster_key(false, "e1", key, sizeof key), 0);
  EXPECT_STREQ(key, "SOFTWARE\\Tolm\\e1\\Cluster");
  EXPECT_GT(svc_cluster_key(false, nullptr, key, sizeof key), 0);
  EXPECT_STREQ(key, "SOFTWARE\\Tolm\\Cluster");
  // A key that does not fit gives -1 and an empty buffer, so no shortened key can be opened by
  // mistake.
  std::string huge(100, 'e');
  EXPECT_EQ(svc_cluster_key(false, huge.c_str(), key, sizeof key), -1);
  EXPECT_STREQ(key, "");
  // A name that would reach another key.
  for (const char* env : {"e1\\Environment", "\\", "e1\\"}) {
    // A backslash separates registry levels, so "e1\Environment" would name a key below that of
    // e1. A backslash is refused at any of the tried places: alone, inside and at the end.
    EXPECT_EQ(svc_cluster_key(false, env, key, sizeof key), -1) << env;
    EXPECT_FALSE(svc_env_name_ok(env)) << env;
  }
  // Blanks and forward slashes are ordinary characters in a registry key name and are allowed.
  EXPECT_TRUE(svc_env_name_ok("e 1/x"));
  EXPECT_FALSE(svc_env_name_ok(""));
  EXPECT_FALSE(svc_env_name_ok(nullptr));
}

// Knows the one drive "D:", given as letter and colon without a backslash. Other drives count as
// not connected, and remote is then left as it was.
bool drives(void*, const char* drive, std::string* remote) {
  if (std::strcmp(drive, "D:") == 0) {
    *remote = "\\\\files\\share";
    return true;
  }
  return false;
}

// Result 0 means the drive was replaced by its share, 1 that there was nothing to replace, 122
// that the result does not fit. A slash of either kind must follow the colon, so "D:" and
// "D:x.exe" are left alone. An opening quote, single or double, is stepped over and kept, as is
// everything behind the drive.
TEST(SvcPaths, NetworkPath) {
  struct Case {
    const char* path;
    std::size_t size;
    int result;
    const char* out;
  };
  const Case cases[] = {
      {"D:\\envs\\bin\\x.exe", 64, 0, "\\\\files\\share\\envs\\bin\\x.exe"},
      {"D:/envs/x.exe", 64, 0, "\\\\files\\share\\envs/x.exe"},
      {"\"D:\\envs\\x.exe\" -a", 64, 0, "\"\\\\files\\share\\envs\\x.exe\" -a"},
      {"'D:\\a", 64, 0, "'\\\\files\\share\\a"},
      {"\\\\files\\share\\envs\\x.exe", 64, 1, nullptr},
      {"C:\\local\\x.exe", 64, 1, nullptr},
      {"D:", 64, 1, nullptr},
      {"D:x.exe", 64, 1, nullptr},
      {"", 64, 1, nullptr},
      {"1:\\x", 64, 1, nullptr},
      // "\\files\share\a" is 15 characters: 16 bytes fit, 15 do not.
      {"D:\\a", 16, 0, "\\\\files\\share\\a"},
      {"D:\\a", 15, 122, nullptr},
  };
  for (const Case& c : cases) {
    // As the result grows by the length of the share, the buffer is made exactly as large as
    // stated to catch a write past it.
    std::vector<char> out(c.size, 'x');
    EXPECT_EQ(svc_network_path(c.path, out.data(), c.size, drives, nullptr), c.result) << c.path;
    // The rows with 1 or 122 make no claim about the contents of out.
    if (c.out) {
      EXPECT_STREQ(out.data(), c.out) << c.path;
    }
  }
}

// svc_program_path shortens what does not fit and reports no error: 16 bytes keep the 15
// characters "C:\a-long-direc". An empty root still gets the separator, which makes the path start
// at the root of the current drive.
TEST(SvcPaths, ProgramPathAndRoot) {
  char out[32];
  EXPECT_STREQ(svc_program_path("C:\\q", "memhub.exe", out, sizeof out), "C:\\q\\bin\\memhub.exe");
  EXPECT_STREQ(svc_program_path("", "memhub.exe", out, sizeof out), "\\bin\\memhub.exe");
  EXPECT_STREQ(svc_program_path("C:\\a-long-directory", "memhub.exe", out, 16), "C:\\a-long-direc");
  struct Case {
    const char* file;
    const char* root;
  };
  // The file name is dropped first, then a last directory called bin, whatever its case. It has to
  // be the full directory name, so "cabin" stays. A file name without a directory gives "".
  const Case cases[] = {
      {"C:\\q\\bin\\loginhost.exe", "C:\\q"}, {"C:\\q\\BIN\\loginhost.exe", "C:\\q"},
      {"C:/q/bin/x.exe", "C:/q"},             {"C:\\q\\tools\\x.exe", "C:\\q\\tools"},
      {"C:\\q\\cabin\\x.exe", "C:\\q\\cabin"}, {"x.exe", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(svc_program_root(c.file), c.root) << c.file;
}

// A line without an opening quote is put into quotes as a whole, so that Windows does not end the
// program path at a blank. A line that already starts with a quote is copied unchanged, since
// another pair would break its arguments apart.
TEST(SvcPaths, QuotingTheCommandLine) {
  char out[1024];
  EXPECT_EQ(svc_quote_command_line("C:\\q\\bin\\memhub.exe", out, sizeof out), 0);
  EXPECT_STREQ(out, "\"C:\\q\\bin\\memhub.exe\"");
  EXPECT_EQ(svc_quote_command_line("\"C:\\q x\\a.exe\" \"-v\"", out, sizeof out), 0);
  EXPECT_STREQ(out, "\"C:\\q x\\a.exe\" \"-v\"");
  // 1021 characters and two quotes fit into 1024 bytes, 1022 do not: such a
  // line is refused, never created unquoted.
  std::string edge(1021, 'a');
  EXPECT_EQ(svc_quote_command_line(edge.c_str(), out, sizeof out), 0);
  EXPECT_EQ(std::strlen(out), 1023u);
  std::string over(1022, 'a');
  EXPECT_EQ(svc_quote_command_line(over.c_str(), out, sizeof out), 206);
}

// The sizes go in as the room and come out as the bytes needed, also on failure, so a caller can
// ask once, allocate and call again. The result is the number of services, or -1 if either text
// list is incomplete.
TEST(SvcPaths, DependentServicesIntoTheCallersBuffers) {
  const SvcDependent list[] = {{"TolmJobDaemon e1", "Tarvex Halvane Job Daemon e1"},
                               {"b", "B"}};
  // "TolmJobDaemon e1" and "b" need 17 + 2 bytes, their display names 29 + 2.
  struct Case {
    std::size_t names_room, displays_room;
    bool names_buffer, displays_buffer;
    int result;
    std::string names, displays;  // what was copied, NULs included
  };
  using namespace std::string_literals;
  // Each buffer fills on its own. With 18 bytes the first name takes 17 and the 1 left is too
  // small for "b", yet both display names are copied. Copying stops at the first entry that does
  // not fit: 16 bytes could hold "b" but stay empty. A null buffer counts as too small and does
  // not keep the other from being filled.
  const Case cases[] = {
      {19, 31, true, true, 2, "TolmJobDaemon e1\0b\0"s, "Tarvex Halvane Job Daemon e1\0B\0"s},
      {18, 31, true, true, -1, "TolmJobDaemon e1\0"s, "Tarvex Halvane Job Daemon e1\0B\0"s},
      {19, 30, true, true, -1, "TolmJobDaemon e1\0b\0"s, "Tarvex Halvane Job Daemon e1\0"s},
      {16, 28, true, true, -1, "", ""},
      {0, 0, true, true, -1, "", ""},
      {19, 31, false, true, -1, "", "Tarvex Halvane Job Daemon e1\0B\0"s},
  };
  for (const Case& c : cases) {
    // Both buffers are larger than any room in the table and filled with x, so the byte behind the
    // expected text shows whether too much was written. It also shows that no extra NUL closes
    // these lists, unlike the dependency list.
    std::string names(40, 'x'), displays(40, 'x');
    std::size_t names_size = c.names_room, displays_size = c.displays_room;
    EXPECT_EQ(svc_pack_dependents(list, 2, c.names_buffer ? names.data() : nullptr, &names_size,
                                  c.displays_buffer ? displays.data() : nullptr, &displays_size),
              c.result)
        << c.names_room << "/" << c.displays_room;
    // The needed sizes are the same for each row, whatever room was given.
    EXPECT_EQ(names_size, 19u);
    EXPECT_EQ(displays_size, 31u);
    EXPECT_EQ(names.substr(0, c.names.size()), c.names);
    EXPECT_EQ(names[c.names.size()], 'x') << "written past what fits";
    EXPECT_EQ(displays.substr(0, c.displays.size()), c.displays);
    EXPECT_EQ(displays[c.displays.size()], 'x') << "written past what fits";
  }
  // With no services the old sizes must be replaced by 0, and null buffers are no failure because
  // nothing has to be copied.
  std::size_t names_size = 5, displays_size = 5;
  EXPECT_EQ(svc_pack_dependents(list, 0, nullptr, &names_size, nullptr, &displays_size), 0);
  EXPECT_EQ(names_size, 0u);
  EXPECT_EQ(displays_size, 0u);
}

// ---- Command line ------------------------------------------------------------------

TEST(SvcCommandLine, ActionWords) {
  // Action words are compared without case and may have one "-" or "/" in front or none; "--stop"
  // is not recognised. Words that are unknown, empty or switched off by the flags do not fail but
  // mean running as the service.
  struct Case {
    std::vector<const char*> args;
    int flags;
    SvcAction action;
  };
  // Install needs flag 8 and remove flag 4, while help works even with flags 0. Stop is taken with
  // flags 13 but not with 2, whereas the usage text lists it for flag 2.
  const Case cases[] = {
      {{"p"}, 15, SVC_ACTION_SERVICE},
      {{"p", "/HELP"}, 15, SVC_ACTION_HELP},
      {{"p", "-?"}, 15, SVC_ACTION_HELP},
      {{"p", "help"}, 0, SVC_ACTION_HELP},
      {{"p", "-v"}, 15, SVC_ACTION_VERSION},
      {{"p", "/V"}, 15, SVC_ACTION_VERSION},
      {{"p", "-install"}, 8, SVC_ACTION_INSTALL},
      {{"p", "-INSTALL"}, 8, SVC_ACTION_INSTALL},
      {{"p", "-install"}, 7, SVC_ACTION_SERVICE},
      {{"p", "-remove"}, 4, SVC_ACTION_REMOVE},
      {{"p", "-remove"}, 11, SVC_ACTION_SERVICE},
      {{"p", "-start"}, 1, SVC_ACTION_START},
      {{"p", "-stop"}, 8 | 4 | 1, SVC_ACTION_STOP},
      {{"p", "-stop"}, 2, SVC_ACTION_SERVICE},
      {{"p", "--stop"}, 15, SVC_ACTION_SERVICE},
      {{"p", "stop"}, 15, SVC_ACTION_STOP},
      {{"p", "-uselogfile"}, 15, SVC_ACTION_SERVICE},
      {{"p", ""}, 15, SVC_ACTION_SERVICE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(svc_action(static_cast<int>(c.args.size()), c.args.data(), c.flags), c.action)
        << (c.args.size() > 1 ? c.args[1] : "(none)") << " flags " << c.flags;
  EXPECT_STREQ(svc_action_word(SVC_ACTION_INSTALL), "Installing");
  EXPECT_STREQ(svc_action_word(SVC_ACTION_REMOVE), "Removing");
  EXPECT_STREQ(svc_action_word(SVC_ACTION_START), "Starting");
  EXPECT_STREQ(svc_action_word(SVC_ACTION_STOP), "Stopping");
}

TEST(SvcCommandLine, UsageByFlagsAndType) {
  // These lines close the text whenever at least one action line is printed, even if that is just
  // the stop line.
  const std::string tail =
      "p -user <osuser> to set the account under which the service runs\n"
      "p -passwd <passwd> to set the password for the account under which the service runs\n"
      "p -manual to set startup type of service to manual\n";
  // Of the types tried here with an action line, 1 and 3 get these two lines and 0 and 4 do not.
  // Type 4 also refuses both options when they are scanned.
  const std::string qor =
      "p -qor <qordir> to override the QOR directory (do not use with -qorname flag!)\n"
      "p -qorname <qorname> to override the QOR name (do not use with -qor flag!)\n";
  struct Case {
    int type, flags;
    std::string text;
  };
  // The action lines come as install, start, stop, remove, which is not the order of the flag
  // bits. If no action line is printed the text is empty, without the closing lines.
  const Case cases[] = {
      {0, 8 | 4 | 1, "p -install to install the service\np -start to start the service\n"
                     "p -remove to remove the service\n" + tail},
      {1, 15, "p -install to install the service\np -start to start the service\n"
              "p -stop to stop the service\np -remove to remove the service\n" + qor + tail},
      {3, 2, "p -stop to stop the service\n" + qor + tail},
      {4, 8, "p -install to install the service\n" + tail},
      {2, 16, ""},
      {1, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(svc_usage_text("p", c.type, c.flags), c.text) << c.type << " " << c.flags;
}

// The scan starts at index 2, behind the program and the action word, so "-qorname" in place of
// the action is not seen. Option names are compared without case.
TEST(SvcCommandLine, EnvironmentOptions) {
  struct Case {
    int type;
    std::vector<const char*> args;
    int result;
    const char* name;
    const char* dir;
    const char* forbidden;
  };
  // An option takes the next argument as its value whatever it looks like: "-qor -qorname e1"
  // gives the directory "-qorname" and no name. Without a next argument the option is ignored, and
  // type 4 then does not refuse it either. A refusal hands back the option as it was typed,
  // "-QorName" for instance.
  const Case cases[] = {
      {1, {"p", "-install", "-qorname", "e1"}, 0, "e1", nullptr, ""},
      {1, {"p", "-install", "-QOR", "C:\\q"}, 0, nullptr, "C:\\q", ""},
      {1, {"p", "-install", "-qor"}, 0, nullptr, nullptr, ""},
      {1, {"p", "-install", "-qorname"}, 0, nullptr, nullptr, ""},
      {1, {"p", "-qorname", "e1", "-install"}, 0, nullptr, nullptr, ""},
      {1, {"p", "-install", "-qor", "-qorname", "e1"}, 0, nullptr, "-qorname", ""},
      {4, {"p", "-install", "-qor", "C:\\q"}, -1, nullptr, nullptr, "-qor"},
      {4, {"p", "-install", "-QorName", "e"}, -1, nullptr, nullptr, "-QorName"},
      {4, {"p", "-install", "-qor"}, 0, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SvcEnvOptions options;
    std::string forbidden;
    EXPECT_EQ(svc_scan_env_options(c.type, static_cast<int>(c.args.size()), c.args.data(), 2,
                                   &options, &forbidden),
              c.result);
    EXPECT_EQ(options.has_name, c.name != nullptr);
    if (c.name) {
      EXPECT_EQ(options.name, c.name);
    }
    EXPECT_EQ(options.has_dir, c.dir != nullptr);
    if (c.dir) {
      EXPECT_EQ(options.dir, c.dir);
    }
    EXPECT_EQ(forbidden, c.forbidden);
  }
  // Long values are kept up to their limits.
  std::string name(300, 'n'), dir(2000, 'd');
  std::vector<const char*> args = {"p", "-install", "-qorname", name.c_str(), "-qor", dir.c_str()};
  SvcEnvOptions options;
  std::string forbidden;
  ASSERT_EQ(svc_scan_env_options(1, 6, args.data(), 2, &options, &forbidden), 0);
  // Too long values are cut and not refused: 300 characters become 259 and 2000 become 1023, which
  // leaves a NUL its place in buffers of 260 and 1024 bytes.
  EXPECT_EQ(options.name.size(), 259u);
  EXPECT_EQ(options.dir.size(), 1023u);
}

// The line starts with the quoted program, followed by each argument not used up by the
// installation, in its order and in quotes. Host, account, password and manual start go into the
// options instead, so the password does not end up in the service's command line.
TEST(SvcCommandLine, InstallCommandLines) {
  struct Case {
    std::vector<const char*> args;
    const char* line;
    const char* host;
    const char* user;
    const char* password;
    bool manual;
  };
  // The two environment options vanish together with their values, which leaves "x" in the third
  // row. An option that needs a value but comes last is passed on to the service as a plain
  // argument. In the last row an inner quote gets a backslash, and the backslash at the end is
  // doubled because it would otherwise turn the closing quote into a literal one; the one inside
  // the path stays single.
  const Case cases[] = {
      {{"p", "-install"}, "\"C:\\q\\bin\\m.exe\"", "", "", "", false},
      {{"p", "-install", "-manual", "-v"}, "\"C:\\q\\bin\\m.exe\" \"-v\"", "", "", "", true},
      {{"p", "-install", "-qorname", "e1", "-qor", "C:\\q", "x"},
       "\"C:\\q\\bin\\m.exe\" \"x\"", "", "", "", false},
      {{"p", "-install", "-user", ".\\svc", "-passwd", "s3 \"c\"ret", "-host", "node2"},
       "\"C:\\q\\bin\\m.exe\"", "node2", ".\\svc", "s3 \"c\"ret", false},
      // "-host" as the last argument has no value: it is an argument.
      {{"p", "-install", "-uselogfile", "-host"},
       "\"C:\\q\\bin\\m.exe\" \"-uselogfile\" \"-host\"", "", "", "", false},
      {{"p", "-install", "-passwd"}, "\"C:\\q\\bin\\m.exe\" \"-passwd\"", "", "", "", false},
      {{"p", "-install", "-qor"}, "\"C:\\q\\bin\\m.exe\" \"-qor\"", "", "", "", false},
      // Blanks, quotes and backslashes survive the program's argument split.
      {{"p", "-install", "a b", "say \"hi\"", "C:\\dir\\"},
       "\"C:\\q\\bin\\m.exe\" \"a b\" \"say \\\"hi\\\"\" \"C:\\dir\\\\\"", "", "", "", false},
  };
  for (const Case& c : cases) {
    char line[2048];
    SvcInstallOptions options;
    // Ends the test on failure, since line may then not hold a usable text.
    ASSERT_TRUE(svc_install_command("C:\\q\\bin\\m.exe", static_cast<int>(c.args.size()),
                                    c.args.data(), 2, line, sizeof line, &options));
    EXPECT_STREQ(line, c.line);
    EXPECT_EQ(options.host, c.host);
    EXPECT_EQ(options.user, c.user);
    EXPECT_EQ(options.password, c.password);
    EXPECT_EQ(options.manual, c.manual);
  }
}

// A line that is too long has to fail as a whole: a shortened one would start the service with
// arguments missing.
TEST(SvcCommandLine, InstallLineOverItsBuffer) {
  std::vector<std::string> values(500, std::string(3, 'a'));
  std::vector<const char*> args = {"p", "-install"};
  // The pointers lead into values, which must outlive both calls and must not grow.
  for (const std::string& v : values) args.push_back(v.c_str());
  char line[2048];
  SvcInstallOptions options;
  // 500 arguments of 6 bytes each ("aaa" quoted after a blank) need 3,000.
  EXPECT_FALSE(svc_install_command("C:\\m.exe", static_cast<int>(args.size()), args.data(), 2,
                                   line, sizeof line, &options));
  args.resize(2 + 339);  // 10 + 339 * 6 = 2044 characters: fits with its NUL
  // This is the largest count that fits: one more argument would make 2050 characters for 2048
  // bytes.
  EXPECT_TRUE(svc_install_command("C:\\m.exe", static_cast<int>(args.size()), args.data(), 2,
                                  line, sizeof line, &options));
  EXPECT_EQ(std::strlen(line), 2044u);
}

// Both matching arguments are removed in place and their number is returned, while the others move
// up in order. The comparison minds the case, unlike that of the action words, so "-USELOGFILE"
// stays.
TEST(SvcCommandLine, UseLogFileTakenOut) {
  std::vector<const char*> args = {"TolmJobDaemon e1", "-uselogfile", "-x", "-uselogfile",
                                   "-USELOGFILE", nullptr};
  // The count leaves out the closing null, which must move up as well: after two removals it is
  // found at args[3].
  int argc = 5;
  EXPECT_EQ(svc_take_uselogfile(&argc, args.data()), 2);
  ASSERT_EQ(argc, 3);
  EXPECT_STREQ(args[0], "TolmJobDaemon e1");
  EXPECT_STREQ(args[1], "-x");
  EXPECT_STREQ(args[2], "-USELOGFILE");
  EXPECT_EQ(args[3], nullptr);
}

// The name is split at the first blank and nothing is trimmed, so a second blank becomes part of
// the environment name. A name without a blank and null both give "", which callers cannot tell
// apart.
TEST(SvcCommandLine, EnvironmentOfAServiceName) {
  EXPECT_EQ(svc_name_env("TolmJobDaemon e1"), "e1");
  EXPECT_EQ(svc_name_env("TolmJobDaemon  two blanks"), " two blanks");
  EXPECT_EQ(svc_name_env("TolmJobDaemon"), "");
  EXPECT_EQ(svc_name_env(nullptr), "");
}

}  // namespace
