// The per-file automation class over a registry held in maps: the class
// names, descriptions, the reading of local server commands, the
// registration decision and the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>

#include "qvc_register.h"

namespace {

// Registry key names compare without case.
struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  }
};

struct MapRegistry : QvcClassRegistry {
  std::map<std::string, std::string, NoCase> progIds;   // ProgID -> CLSID
  std::map<std::string, std::string, NoCase> commands;  // CLSID -> LocalServer32
  std::set<std::string> files;
  int made = 0;

  bool ProgIdClsid(const std::string& progId, std::string* clsid) override {
    auto it = progIds.find(progId);
    if (it == progIds.end()) return false;
    *clsid = it->second;
    return true;
  }
  bool ServerCommand(const std::string& clsid, std::string* command) override {
    auto it = commands.find(clsid);
    if (it == commands.end()) return false;
    *command = it->second;
    return true;
  }
  bool FileExists(const std::string& path) override { return files.count(path) != 0; }
  std::string NewClsid() override { return "{NEW-" + std::to_string(++made) + "}"; }

  // A class registered for FILE as the per-file registration writes it.
  void Register(const std::string& progId, const std::string& clsid, const std::string& file) {
    progIds[progId] = clsid;
    commands[clsid] = "\"C:\\qor\\bin\\qv.exe\" /Automation \"" + file + "\"";
  }
};

const char kFirst[] = "C:\\qor\\lib\\user\\My Config-2.qvc";
const char kSecond[] = "D:\\other\\My Config-2.qvc";

TEST(QvcServerFile, CodesOfTheLocalServerCommand) {
  struct Case {
    const char* command;  // nullptr: no key
    const char* file;
    bool namedExists;
    int code;
  } cases[] = {
      {"\"C:\\qor\\bin\\qv.exe\" /Automation \"C:\\a\\x.qvc\"", "c:\\A\\X.QVC", false, 0},
      // The older unquoted program path reads the same.
      {"C:\\qor\\bin\\qv.exe /Automation \"C:\\a\\x.qvc\"", "C:\\a\\x.qvc", false, 0},
      {"\"C:\\a\\other.qvc\"", "C:\\a\\x.qvc", true, -3},
      {"\"C:\\a\\other.qvc\"", "C:\\a\\x.qvc", false, -4},
      {nullptr, "C:\\a\\x.qvc", false, -2},
      {"", "C:\\a\\x.qvc", false, -2},
      {"qv.exe /Automation C:\\a\\x.qvc", "C:\\a\\x.qvc", false, -2},
      {"qv.exe /Automation \"C:\\a\\x.qvc", "C:\\a\\x.qvc", false, -2},
      {"qv.exe \"\"", "", false, -2},
  };
  for (const Case& c : cases) {
    MapRegistry reg;
    if (c.command) reg.commands["{C}"] = c.command;
    reg.files.insert("C:\\a\\other.qvc");
    if (!c.namedExists) reg.files.clear();
    EXPECT_EQ(qvcFindClassServerFile(reg, "{C}", c.file), c.code) << (c.command ? c.command : "-");
  }
  // A command that does not fit the read buffer is not read at all.
  MapRegistry reg;
  reg.commands["{C}"] = "\"" + std::string(995, 'p') + "\" \"C:\\a\\x.qvc\"";
  EXPECT_EQ(qvcFindClassServerFile(reg, "{C}", "C:\\a\\x.qvc"), -2);
}

TEST(QvcClassName, ReductionCutAndDescription) {
  struct Case {
    const char* file;
    const char* name;  // nullptr: no name
    const char* description;
  } cases[] = {
      {kFirst, "Tolm.Application.MyConfig2", "Tolm Application on MyConfig2"},
      {"C:\\a.b\\x_y.z.qvc", "Tolm.Application.x_yz", "Tolm Application on x_yz"},
      {"C:\\a\\abcdefghijklmnopqrstuvwxyz.qvc", "Tolm.Application.abcdefghijklmnopqrs",
       "Tolm Application on abcdefghijklmnopqrs"},
      {"C:\\a\\\xe9t\xe9.qvc", "Tolm.Application.t", "Tolm Application on t"},
      {"\\x.qvc", nullptr, nullptr},   // the backslash is the first character
      {"C:\\a\\.qvc", nullptr, nullptr},  // no "." behind the name's first character
      {"C:\\a\\x", nullptr, nullptr},
      {"C:\\a.b\\x", nullptr, nullptr},
      {"x.qvc", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"C:\\a\\-- .qvc", nullptr, nullptr},  // nothing left of the name
  };
  for (const Case& c : cases) {
    MapRegistry reg;
    std::string name;
    const bool made = qvcMakeClientClassName(reg, c.file, &name);
    EXPECT_EQ(made, c.name != nullptr) << c.file;
    if (!made || !c.name) continue;
    EXPECT_EQ(name, c.name) << c.file;
    EXPECT_LE(name.size(), kQvcClassNameMax);
    EXPECT_EQ(qvcClassDescription(name), c.description) << c.file;
  }
  EXPECT_EQ(qvcClassDescription("Tolm.Application"), "Tolm Application");
  EXPECT_EQ(qvcClassDescription("Tolm.Application.MyConfig2.1"), "Tolm Application on MyConfig2 1");
  EXPECT_EQ(qvcClassDescription("Other.Name"), "Tolm Application");
}

TEST(QvcClassName, CounterTakeOverAndExhaustion) {
  MapRegistry reg;
  reg.Register("Tolm.Application.MyConfig2", "{A}", kFirst);
  reg.files.insert(kFirst);
  std::string name;
  // Its own file keeps the name; a second file of that base name while the
  // first exists gets ".1".
  ASSERT_TRUE(qvcMakeClientClassName(reg, kFirst, &name));
  EXPECT_EQ(name, "Tolm.Application.MyConfig2");
  ASSERT_TRUE(qvcMakeClientClassName(reg, kSecond, &name));
  EXPECT_EQ(name, "Tolm.Application.MyConfig2.1");
  // Once the first file is gone from disk, the second takes the name over.
  reg.files.clear();
  ASSERT_TRUE(qvcMakeClientClassName(reg, kSecond, &name));
  EXPECT_EQ(name, "Tolm.Application.MyConfig2");
  // A class without a command is taken as another file's.
  reg.commands.erase("{A}");
  ASSERT_TRUE(qvcMakeClientClassName(reg, kSecond, &name));
  EXPECT_EQ(name, "Tolm.Application.MyConfig2.1");

  // Every counter held by another existing file: no name, rather than the
  // last one, which is another file's class.
  MapRegistry full;
  full.files.insert("C:\\o\\x.qvc");
  full.Register("Tolm.Application.x", "{0}", "C:\\o\\x.qvc");
  for (int i = 1; i <= 999; ++i)
    full.Register("Tolm.Application.x." + std::to_string(i), "{" + std::to_string(i) + "}",
                  "C:\\o\\x.qvc");
  EXPECT_FALSE(qvcMakeClientClassName(full, "C:\\n\\x.qvc", &name));
  full.progIds.erase("Tolm.Application.x.999");
  ASSERT_TRUE(qvcMakeClientClassName(full, "C:\\n\\x.qvc", &name));
  EXPECT_EQ(name, "Tolm.Application.x.999");
}

TEST(QvcCheckClientClass, Decisions) {
  struct Case {
    const char* what;
    const char* className;
    const char* clsid;
    bool useConfigLibrary;
    bool outside;
    bool result;
    const char* newName;
    const char* newClsid;
  } cases[] = {
      {"registered for this file", "Tolm.Application.MyConfig2", "{A}", false, false, false,
       "Tolm.Application.MyConfig2", "{A}"},
      {"CLSID text in another case", "Tolm.Application.MyConfig2", "{a}", false, false, false,
       "Tolm.Application.MyConfig2", "{a}"},
      {"the default name", "Tolm.Application", "", false, false, true,
       "Tolm.Application.MyConfig2", "{A}"},
      {"the default name, outside storage", "Tolm.Application", "", false, true, false,
       "Tolm.Application", ""},
      {"a kept foreign name", "Some.Other", "{Z}", false, false, true, "Some.Other", "{Z}"},
      {"a stale CLSID", "Tolm.Application.MyConfig2", "{B}", false, false, true,
       "Tolm.Application.MyConfig2", "{A}"},
      {"the previous generation", "Tolm4.Application.Old", "{O}", true, false, true,
       "Tolm.Application.MyConfig2", "{A}"},
      {"the previous generation, library off", "Tolm4.Application.Old", "{O}", false, false,
       true, "Tolm4.Application.Old", "{O}"},
      {"nothing stored", "", "", false, false, false, "", ""},
  };
  for (const Case& c : cases) {
    MapRegistry reg;
    reg.Register("Tolm.Application.MyConfig2", "{A}", kFirst);
    reg.files.insert(kFirst);
    std::string name = c.className, clsid = c.clsid;
    EXPECT_EQ(qvcCheckClientClass(reg, &clsid, &name, kFirst, c.useConfigLibrary, c.outside),
              c.result)
        << c.what;
    EXPECT_EQ(name, c.newName) << c.what;
    EXPECT_EQ(clsid, c.newClsid) << c.what;
  }

  // A second file gets ".1" and a new CLSID; a class naming a file that is
  // gone is registered for this file under its present name.
  MapRegistry reg;
  reg.Register("Tolm.Application.MyConfig2", "{A}", kFirst);
  reg.files.insert(kFirst);
  std::string name = "Tolm.Application", clsid;
  EXPECT_TRUE(qvcCheckClientClass(reg, &clsid, &name, kSecond, false, false));
  EXPECT_EQ(name, "Tolm.Application.MyConfig2.1");
  EXPECT_EQ(clsid, "{NEW-1}");
  reg.files.clear();
  name = "Tolm.Application.MyConfig2";
  clsid = "{A}";
  EXPECT_TRUE(qvcCheckClientClass(reg, &clsid, &name, kSecond, false, false));
  EXPECT_EQ(name, "Tolm.Application.MyConfig2");
  EXPECT_EQ(clsid, "{A}");
}

TEST(QvcClientCommandLine, ProgramChoiceAndQuoting) {
  std::set<std::string> present = {"C:\\qor\\bin\\qv.exe", "E:\\env\\bin\\qv.exe",
                                   "C:\\Program Files\\Q\\QV.EXE"};
  QvcCommandSources src;
  src.exists = [&](const std::string& p) { return present.count(p) != 0; };
  src.environmentRoot = [](const std::string& file, std::string* root) {
    if (file.rfind("E:\\", 0) != 0) return false;
    *root = "E:\\env";
    return true;
  };
  src.hostProgram = "C:\\Program Files\\Q\\QV.EXE";
  struct Case {
    const char* file;
    const char* command;  // nullptr: none
  } cases[] = {
      {kFirst, "\"C:\\qor\\bin\\qv.exe\" /Automation \"C:\\qor\\lib\\user\\My Config-2.qvc\""},
      // C:\QOR\bin\qv.exe is not there: the host program serves.
      {"C:\\QOR\\LIB\\USER\\a.qvc",
       "\"C:\\Program Files\\Q\\QV.EXE\" /Automation \"C:\\QOR\\LIB\\USER\\a.qvc\""},
      {"E:\\cfg\\a.qvc", "\"E:\\env\\bin\\qv.exe\" /Automation \"E:\\cfg\\a.qvc\""},
      {"F:\\a.qvc", "\"C:\\Program Files\\Q\\QV.EXE\" /Automation \"F:\\a.qvc\""},
      {"F:\\a\".qvc", nullptr},
  };
  for (const Case& c : cases) {
    std::string command;
    const bool made = qvcClientCommandLine(src, c.file, &command);
    EXPECT_EQ(made, c.command != nullptr) << c.file;
    if (made && c.command) {
      EXPECT_EQ(command, c.command) << c.file;
    }
  }
  // Any other host program gives no command line; the command reads back.
  src.hostProgram = "C:\\x\\qvother.exe";
  std::string command;
  EXPECT_FALSE(qvcClientCommandLine(src, "F:\\a.qvc", &command));
  ASSERT_TRUE(qvcClientCommandLine(src, kFirst, &command));
  std::string file;
  ASSERT_TRUE(qvcServerFileOfCommand(command, &file));
  EXPECT_EQ(file, kFirst);
}

const char kA[] = "{6C0FA3D6-A9F4-11D2-9B80-00805F612F14}";
const char kB[] = "{7dcb111b-aa2d-11d2-9b80-00805f612f14}";

TEST(QvcDelete, UnregistersOnlyTheClassOfThisFile) {
  MapRegistry reg;
  reg.Register("Tolm.Application.MyConfig2", kA, kFirst);
  reg.Register("Tolm.Application.Other", kB, kSecond);
  reg.Register("Tolm.Application.Odd", "{A}", kFirst);
  reg.Register("Tolm.Application.x\\y", kA, kFirst);
  reg.progIds["Tolm.Configuration"] = "{CFG}";
  reg.commands["{CFG}"] = std::string("\"x\" \"") + kFirst + "\"";
  struct Case {
    const char* className;
    const char* clsid;
    bool may;
  } cases[] = {
      {"Tolm.Application.MyConfig2", kA, true},
      {"Tolm.Application.MyConfig2", kB, false},  // another class's CLSID
      {"Tolm.Application.Other", kB, false},      // names another file
      {"Tolm.Configuration", "{CFG}", false},     // no per-file class
      {"Tolm.Application", kA, false},
      {"Tolm.Application.", kA, false},
      {"Tolm.Application.Gone", kA, false},  // not registered
      {"Tolm.Application.Odd", "{A}", false},  // no CLSID form: never a key path
      {"Tolm.Application.x\\y", kA, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qvcMayUnregisterClientClass(reg, c.className, c.clsid, kFirst), c.may)
        << c.className << " " << c.clsid;
}

}  // namespace
