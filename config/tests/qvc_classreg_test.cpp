// The per-file automation class on the registry under Wine: the local
// server's code for a file, and the keys Save, Rename and Delete leave.
//
// Registration writes the class under the user's classes
// (HKEY_CURRENT_USER "Software\Classes"), and readers look at
// HKEY_CLASSES_ROOT, which on Windows shows the user's classes over the
// machine's. Wine's HKEY_CLASSES_ROOT is the machine's classes alone, so a
// class written for the user is not seen there: where a probe shows that,
// the object lifecycle cases point the readers at the user's classes with
// CQvConfig::SetClassReadRoot and say so.
// The local server codes are read through HKEY_CLASSES_ROOT itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "QvCLib.h"
#include "qortest.h"
#include "qvc_object.h"
#include "qvc_register.h"

namespace {

std::string windowsPath(const qortest::TempDir& dir) {
  std::string p = dir.path().string();
  for (char& ch : p)
    if (ch == '/') ch = '\\';
  return p;
}

void touch(const std::string& path) {
  CloseHandle(
      CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
}

void setSz(HKEY root, const std::string& path, const char* name, const std::string& value) {
  ASSERT_EQ(RegSetKeyValueA(root, path.c_str(), name, REG_SZ, value.c_str(),
                            static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS)
      << path;
}

std::string sz(HKEY root, const std::string& path, const char* name = nullptr) {
  char buffer[2048] = {};
  DWORD size = sizeof buffer;
  if (RegGetValueA(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS)
    return "<missing>";
  return buffer;
}

void removeTree(HKEY root, const std::string& path) {
  RegDeleteTreeA(root, path.c_str());
  RegDeleteKeyA(root, path.c_str());
}

// ---- The local server's code for a file ----------------------------------------------

TEST(QvcClassServerFile, CodesOnTheClassesRoot) {
  const char kClsid[] = "{5E1D0C77-3B2A-4C41-9A0E-7F1C2B3D4E01}";
  const std::string key = std::string("CLSID\\") + kClsid;
  qortest::TempDir dir;
  const std::string root = windowsPath(dir);
  const std::string mine = root + "\\Mine.qvc", other = root + "\\Other.qvc";
  touch(mine);
  touch(other);
  std::string upper = mine;
  for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  struct Case {
    const char* what;
    std::string command;  // empty: no LocalServer32 key
    int code;
  } cases[] = {
      {"this file, other case", "\"C:\\q\\bin\\qv.exe\" /Automation \"" + upper + "\"", 0},
      {"unquoted program", "C:\\q\\bin\\qv.exe /Automation \"" + mine + "\"", 0},
      {"no key", "", kQvcServerMissing},
      {"no quotes", "C:\\q\\bin\\qv.exe /Automation " + mine, kQvcServerMissing},
      {"one quote", "C:\\q\\bin\\qv.exe /Automation \"" + mine, kQvcServerMissing},
      {"over 1000 bytes", "\"" + std::string(1000, 'x') + "\" \"" + mine + "\"",
       kQvcServerMissing},
      {"another file that exists", "\"C:\\q\\bin\\qv.exe\" /Automation \"" + other + "\"",
       kQvcServerOtherFile},
      {"another file that is gone",
       "\"C:\\q\\bin\\qv.exe\" /Automation \"" + root + "\\Gone.qvc\"", kQvcServerGoneFile},
  };
  for (const Case& c : cases) {
    removeTree(HKEY_CLASSES_ROOT, key);
    if (!c.command.empty()) setSz(HKEY_CLASSES_ROOT, key + "\\LocalServer32", nullptr, c.command);
    EXPECT_EQ(CQvConfig::FindClassServerFile(kClsid, mine), c.code) << c.what;
  }
  removeTree(HKEY_CLASSES_ROOT, key);
}

// ---- The per-file class through Save, Rename and Delete ------------------------------

// An environment root with bin\qv.exe and its lib\user folder made known
// as an environment's storage path.
struct Environment {
  qortest::TempDir dir;
  std::string name, root, user;
  explicit Environment(const char* env) : name(env) {
    root = windowsPath(dir);
    user = root + "\\lib\\user";
    CreateDirectoryA((root + "\\bin").c_str(), nullptr);
    CreateDirectoryA((root + "\\lib").c_str(), nullptr);
    CreateDirectoryA(user.c_str(), nullptr);
    touch(root + "\\bin\\qv.exe");
    setSz(HKEY_CURRENT_USER, "SOFTWARE\\Tolm\\" + name + "\\Configuration", "StoragePath", user);
  }
  ~Environment() { removeTree(HKEY_CURRENT_USER, "SOFTWARE\\Tolm\\" + name); }
};

std::string narrow(const wchar_t* w) {
  std::string s;
  for (; w && *w; ++w) s += static_cast<char>(*w);
  return s;
}

BSTR bstr(const std::string& s) { return SysAllocString(std::wstring(s.begin(), s.end()).c_str()); }

class PerFileClass : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Classes", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &user_, nullptr),
              ERROR_SUCCESS);
    // Where the classes root shows the user's classes (Windows), the
    // readers stay on it; where it does not (Wine), they read the user's.
    setSz(user_, "QvcMergeProbe", nullptr, "probe");
    const bool merged = sz(HKEY_CLASSES_ROOT, "QvcMergeProbe") == "probe";
    removeTree(user_, "QvcMergeProbe");
    if (!merged)
      fprintf(stderr, "note: this host's HKEY_CLASSES_ROOT does not show the user's classes; "
                      "the per-file class is read from HKEY_CURRENT_USER\\Software\\Classes\n");
    previous_ = CQvConfig::SetClassReadRoot(merged ? nullptr : user_);
  }
  void TearDown() override {
    for (const std::string& n : made_) {
      const std::string clsid = sz(user_, n + "\\CLSID");
      removeTree(user_, n);
      removeTree(user_, "CLSID\\" + clsid);
      removeTree(HKEY_LOCAL_MACHINE, "Software\\Classes\\AppID\\" + clsid);
    }
    CQvConfig::SetClassReadRoot(previous_);
    RegCloseKey(user_);
    OleUninitialize();
  }
  IQvConfiguration* create() {
    IQvConfiguration* c = nullptr;
    EXPECT_EQ(CQvConfig::Create(nullptr, IID_IQvConfiguration, reinterpret_cast<void**>(&c)),
              S_OK);
    return c;
  }
  template <class M>
  static BOOL call(IQvConfiguration* c, M m, const std::string& file) {
    BSTR b = bstr(file);
    BOOL ok = 0;
    EXPECT_EQ((c->*m)(b, &ok), S_OK);
    SysFreeString(b);
    return ok;
  }
  template <class M>
  static std::string text(IQvConfiguration* c, M get) {
    BSTR b = nullptr;
    EXPECT_EQ((c->*get)(&b), S_OK);
    std::string t = narrow(b);
    SysFreeString(b);
    return t;
  }
  // Every key of CLASSNAME registered for FILE of the environment ROOT.
  void expectClass(const std::string& className, const std::string& clsid,
                   const std::string& description, const std::string& root,
                   const std::string& file) {
    made_.push_back(className);
    EXPECT_EQ(sz(user_, className), description) << className;
    EXPECT_EQ(sz(user_, className + "\\CLSID"), clsid) << className;
    const std::string cls = "CLSID\\" + clsid;
    EXPECT_EQ(sz(user_, cls), description) << className;
    EXPECT_EQ(sz(user_, cls, "AppID"), clsid) << className;
    EXPECT_EQ(sz(user_, cls + "\\InprocHandler32"), "ole32.dll") << className;
    EXPECT_EQ(sz(user_, cls + "\\ProgID"), className) << className;
    EXPECT_EQ(sz(user_, cls + "\\LocalServer32"),
              "\"" + root + "\\bin\\qv.exe\" /Automation \"" + file + "\"")
        << className;
    // Wine reports a system of version 6.1 or later: the AppID is the machine's.
    EXPECT_EQ(sz(HKEY_LOCAL_MACHINE, "Software\\Classes\\AppID\\" + clsid), description)
        << className;
    // Nothing of it lands in the machine's classes.
    EXPECT_EQ(sz(HKEY_LOCAL_MACHINE, "Software\\Classes\\" + className), "<missing>");
  }
  void expectNoClass(const std::string& className, const std::string& clsid) {
    EXPECT_EQ(sz(user_, className), "<missing>") << className;
    EXPECT_EQ(sz(user_, "CLSID\\" + clsid), "<missing>") << className;
    EXPECT_EQ(sz(HKEY_LOCAL_MACHINE, "Software\\Classes\\AppID\\" + clsid), "<missing>")
        << className;
  }
  HKEY user_ = nullptr, previous_ = nullptr;
  std::vector<std::string> made_;
};

TEST_F(PerFileClass, SaveRenameAndDelete) {
  Environment one("QvcRegTestOne"), two("QvcRegTestTwo");
  const std::string first = one.user + "\\My Config-2.qvc",
                    second = two.user + "\\My Config-2.qvc";
  IQvConfiguration* a = create();
  ASSERT_TRUE(a);
  ASSERT_EQ(call(a, &IQvConfiguration::Save, first), -1);
  const std::string idA = text(a, &IQvConfiguration::get_CLSID);
  EXPECT_TRUE(qvcIsRegistryClsid(idA)) << idA;
  EXPECT_EQ(text(a, &IQvConfiguration::get_ClassName), "Tolm.Application.MyConfig2");
  expectClass("Tolm.Application.MyConfig2", idA, "Tolm Application on MyConfig2", one.root,
              first);
  char stored[128] = {};
  GetPrivateProfileStringA("Automation", "className", "", stored, sizeof stored, first.c_str());
  EXPECT_STREQ(stored, "Tolm.Application.MyConfig2");
  GetPrivateProfileStringA("Automation", "classId", "", stored, sizeof stored, first.c_str());
  EXPECT_EQ(stored, idA);

  // A second Save of the same file keeps its class and CLSID.
  ASSERT_EQ(call(a, &IQvConfiguration::Save, first), -1);
  EXPECT_EQ(text(a, &IQvConfiguration::get_CLSID), idA);

  // A file of the same base name elsewhere, while the first is registered,
  // takes the first counter and a CLSID of its own.
  IQvConfiguration* b = create();
  ASSERT_EQ(call(b, &IQvConfiguration::Save, second), -1);
  const std::string idB = text(b, &IQvConfiguration::get_CLSID);
  EXPECT_NE(idB, idA);
  EXPECT_EQ(text(b, &IQvConfiguration::get_ClassName), "Tolm.Application.MyConfig2.1");
  expectClass("Tolm.Application.MyConfig2.1", idB, "Tolm Application on MyConfig2 1", two.root,
              second);

  // Crafted files naming registrations that are not theirs: Delete removes
  // the file and no registration.
  const char kForeignClsid[] = "{5E1D0C77-3B2A-4C41-9A0E-7F1C2B3D4E02}";
  const std::string crafted = one.user + "\\crafted.qvc";
  setSz(user_, "QvcTest.Foreign\\CLSID", nullptr, kForeignClsid);
  setSz(user_, std::string("CLSID\\") + kForeignClsid + "\\LocalServer32", nullptr,
        "\"x.exe\" \"" + crafted + "\"");
  struct Crafted {
    const char* what;
    std::string className, clsid;
  } craftedCases[] = {
      {"another file's class", "Tolm.Application.MyConfig2.1", idB},
      {"another file's class, its name only", "Tolm.Application.MyConfig2.1", ""},
      {"a class of another program naming this file", "QvcTest.Foreign", kForeignClsid},
      {"a client name with a foreign CLSID", "Tolm.Application.MyConfig2.1", kForeignClsid},
      {"a key path as CLSID", "Tolm.Application.MyConfig2.1", "..\\..\\Software"},
  };
  for (const Crafted& c : craftedCases) {
    WritePrivateProfileStringA("Automation", "className", c.className.c_str(), crafted.c_str());
    WritePrivateProfileStringA("Automation", "classId", c.clsid.c_str(), crafted.c_str());
    EXPECT_EQ(call(b, &IQvConfiguration::Delete, crafted), -1) << c.what;
    EXPECT_EQ(GetFileAttributesA(crafted.c_str()), INVALID_FILE_ATTRIBUTES) << c.what;
    EXPECT_EQ(sz(user_, "Tolm.Application.MyConfig2.1\\CLSID"), idB) << c.what;
    EXPECT_EQ(sz(user_, "CLSID\\" + idB + "\\ProgID"), "Tolm.Application.MyConfig2.1") << c.what;
    EXPECT_EQ(sz(user_, "QvcTest.Foreign\\CLSID"), kForeignClsid) << c.what;
    EXPECT_NE(sz(user_, std::string("CLSID\\") + kForeignClsid + "\\LocalServer32"),
              "<missing>")
        << c.what;
  }
  removeTree(user_, "QvcTest.Foreign");
  removeTree(user_, std::string("CLSID\\") + kForeignClsid);

  // Rename: the old file's class goes with it and the object's name and
  // CLSID are registered again for the new file.
  const std::string renamed = one.user + "\\Renamed.qvc";
  BSTR from = bstr(first), to = bstr(renamed);
  BOOL ok = 0;
  EXPECT_EQ(a->Rename(from, to, &ok), S_OK);
  SysFreeString(from);
  SysFreeString(to);
  EXPECT_EQ(ok, -1);
  EXPECT_EQ(GetFileAttributesA(first.c_str()), INVALID_FILE_ATTRIBUTES);
  expectClass("Tolm.Application.MyConfig2", idA, "Tolm Application on MyConfig2", one.root,
              renamed);
  GetPrivateProfileStringA("Automation", "classId", "", stored, sizeof stored, renamed.c_str());
  EXPECT_EQ(stored, idA);

  // Delete removes exactly the class of that file, its AppID included.
  EXPECT_EQ(call(a, &IQvConfiguration::Delete, renamed), -1);
  expectNoClass("Tolm.Application.MyConfig2", idA);
  EXPECT_EQ(sz(user_, "Tolm.Application.MyConfig2.1\\CLSID"), idB);

  EXPECT_EQ(call(b, &IQvConfiguration::Delete, second), -1);
  expectNoClass("Tolm.Application.MyConfig2.1", idB);
  a->Release();
  b->Release();
}

// A file outside any environment and beside no client program gets no
// class: no command line, nothing written.
TEST_F(PerFileClass, NoClassWithoutAClientProgram) {
  qortest::TempDir dir;
  const std::string file = windowsPath(dir) + "\\Lonely.qvc";
  IQvConfiguration* a = create();
  ASSERT_TRUE(a);
  ASSERT_EQ(call(a, &IQvConfiguration::Save, file), -1);
  const std::string clsid = text(a, &IQvConfiguration::get_CLSID);
  EXPECT_EQ(sz(user_, "Tolm.Application.Lonely"), "<missing>");
  if (!clsid.empty()) expectNoClass("Tolm.Application.Lonely", clsid);
  a->Release();
}

}  // namespace
