// The registry updater: a script written and removed in both root forms,
// ForceRemove and NoRemove, values of each kind, replacements, and
// scripts that must write nothing.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "comkit.h"

namespace {

// These tests run registry scripts through the updater and read the results back with plain
// registry calls. The parameterized cases run once per root form, with Root supplying the text
// that opens and closes the script and the path where its keys land. WriteAndRemove applies
// kScript, adds a foreign key, then removes the script twice; TearDown deletes what the NoRemove
// keys leave behind. The last test takes its script from a resource of the test program instead.
const wchar_t kScript[] =
    LR"(%RootKey_Start%
{
  NoRemove QorCkTest
  {
    Tolm.CkTest.1 = s 'Ck Test Class'
    {
      CLSID = s '{6A1B2C3D-0000-4000-8000-00000000C0DE}'
    }
    NoRemove CLSID
    {
      ForceRemove {6A1B2C3D-0000-4000-8000-00000000C0DE} = s 'Ck Test Class'
      {
        Programmable
        InprocServer32 = s '%MODULE%'
        {
          val ThreadingModel = s 'Apartment'
        }
        val Number = d '42'
        val 'Quoted Name' = s 'it''s'
      }
    }
  }
}
%RootKey_End%
)";

const wchar_t kClass[] = L"{6A1B2C3D-0000-4000-8000-00000000C0DE}";

// The braces opened in start must be closed in end, because the script puts one block of its own
// between them. For the current user, start opens two blocks and names Classes, the script's block
// belongs to Classes, and end closes the two.
struct Root {
  const wchar_t* start;
  const wchar_t* end;
  HKEY hkey;
  // Either empty or ending in a backslash, since key names are appended to it directly.
  std::wstring base;  // where QorCkTest lands
};

// Any failure to open counts as absent, including a key that may not be read.
bool exists(HKEY root, const std::wstring& path) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// A null name reads the key's default value. A value that is not REG_SZ or does not fit the buffer
// also gives "<missing>", so a wrong type fails the comparison as well.
std::wstring string_value(HKEY root, const std::wstring& path, const wchar_t* name) {
  wchar_t buffer[1024] = {};
  DWORD size = sizeof buffer;
  if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
      ERROR_SUCCESS)
    return L"<missing>";
  return buffer;
}

class CkRegistry : public ::testing::TestWithParam<Root> {
 protected:
  // QorCkTest is a NoRemove key, so the script's own removal leaves it in place. The results are
  // ignored because a test that wrote nothing has nothing to delete.
  void TearDown() override {
    RegDeleteTreeW(GetParam().hkey, (GetParam().base + L"QorCkTest").c_str());
    RegDeleteKeyW(GetParam().hkey, (GetParam().base + L"QorCkTest").c_str());
  }
  ck::Replacements reps() const {
    return {{L"RootKey_Start", GetParam().start}, {L"RootKey_End", GetParam().end}};
  }
};

TEST_P(CkRegistry, WriteAndRemove) {
  const Root& r = GetParam();
  const std::wstring top = r.base + L"QorCkTest", cls = top + L"\\CLSID\\" + kClass;
  // A stale subkey of the ForceRemove key goes when the key is written.
  ASSERT_EQ(RegSetKeyValueW(r.hkey, (cls + L"\\Stale").c_str(), nullptr, REG_SZ, L"x", 4),
            ERROR_SUCCESS);
  // MODULE is not among the replacements passed in, so the updater must supply it itself.
  ASSERT_EQ(ck::run_registry_text(kScript, true, reps()), S_OK);
  EXPECT_EQ(string_value(r.hkey, top + L"\\Tolm.CkTest.1", nullptr), L"Ck Test Class");
  EXPECT_EQ(string_value(r.hkey, top + L"\\Tolm.CkTest.1\\CLSID", nullptr), kClass);
  EXPECT_EQ(string_value(r.hkey, cls, nullptr), L"Ck Test Class");
  // The doubled quote in the script stands for one quote character inside the string.
  EXPECT_EQ(string_value(r.hkey, cls, L"Quoted Name"), L"it's");
  EXPECT_TRUE(exists(r.hkey, cls + L"\\Programmable"));
  EXPECT_FALSE(exists(r.hkey, cls + L"\\Stale"));
  EXPECT_EQ(string_value(r.hkey, cls + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  wchar_t module[MAX_PATH];
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  EXPECT_EQ(string_value(r.hkey, cls + L"\\InprocServer32", nullptr), module);
  DWORD number = 0, size = sizeof number;
  EXPECT_EQ(RegGetValueW(r.hkey, cls.c_str(), L"Number", RRF_RT_REG_DWORD, nullptr, &number, &size),
            ERROR_SUCCESS);
  // The digits are read as decimal; read as hexadecimal they would give 66.
  EXPECT_EQ(number, 42u);

  // Someone else's class under the NoRemove key stays on removal.
  const std::wstring other = top + L"\\CLSID\\{Other}";
  ASSERT_EQ(RegSetKeyValueW(r.hkey, other.c_str(), nullptr, REG_SZ, L"x", 4), ERROR_SUCCESS);
  ASSERT_EQ(ck::run_registry_text(kScript, false, reps()), S_OK);
  EXPECT_FALSE(exists(r.hkey, cls));
  EXPECT_FALSE(exists(r.hkey, top + L"\\Tolm.CkTest.1"));
  EXPECT_TRUE(exists(r.hkey, other));
  // For the current user, Software and Classes carry no NoRemove in the script, yet they must
  // survive too, as this key lies below them.
  EXPECT_TRUE(exists(r.hkey, top));
  // Removing again finds nothing to remove and is no failure.
  EXPECT_EQ(ck::run_registry_text(kScript, false, reps()), S_OK);
}

TEST_P(CkRegistry, BadScriptsWriteNothing) {
  const Root& r = GetParam();
  const wchar_t* bad[] = {
      L"%RootKey_Start% { QorCkTest = s 'open }",          // an open quote
      L"%RootKey_Start% { QorCkTest { A } %RootKey_End%",  // a brace short
      L"%RootKey_Start% { QorCkTest = s '%UNKNOWN%' } %RootKey_End%",
      L"%RootKey_Start% { QorCkTest = q 'x' } %RootKey_End%",  // no such value kind
      L"%RootKey_Start% { QorCkTest = d 'x' } %RootKey_End%",  // no number
      L"HKXX { QorCkTest }",
      L"%RootKey_Start% { 'Qor\\CkTest' } %RootKey_End%",  // a path in one name
  };
  for (const wchar_t* script : bad) {
    HRESULT hr = ck::run_registry_text(script, true, reps());
    // Only a failure code passes; a success code such as S_FALSE would not.
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    // A comes from the script that lacks a brace. That error shows only at the end of the text, so
    // an updater that wrote while parsing would already have created the key.
    EXPECT_FALSE(exists(r.hkey, r.base + L"QorCkTest\\A")) << hr;
  }
}

INSTANTIATE_TEST_SUITE_P(Roots, CkRegistry,
                         ::testing::Values(Root{L"HKCR", L"", HKEY_CLASSES_ROOT, L""},
                                           Root{L"HKCU { Software { Classes", L"} }",
                                                HKEY_CURRENT_USER, L"Software\\Classes\\"}),
                         [](const auto& info) {
                           // The returned text becomes the suffix of the test name, where
                           // googletest accepts only letters, digits and underscores.
                           return info.index == 0 ? "MachineWide" : "CurrentUser";
                         });

TEST(CkRegistry, ScriptResource) {
  // An id without a script resource has to come back as an error code.
  EXPECT_TRUE(FAILED(ck::run_registry_script(9999, true, {})));
  ck::Replacements reps = {{L"GREETING", L"hello"}};
  ASSERT_EQ(ck::run_registry_script(101, true, reps), S_OK);
  EXPECT_EQ(string_value(HKEY_CURRENT_USER, L"Software\\QorCkResource", nullptr), L"hello");
  wchar_t module[MAX_PATH];
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  EXPECT_EQ(string_value(HKEY_CURRENT_USER, L"Software\\QorCkResource", L"Module"), module);
  ASSERT_EQ(ck::run_registry_script(101, false, reps), S_OK);
  EXPECT_FALSE(exists(HKEY_CURRENT_USER, L"Software\\QorCkResource"));
  EXPECT_TRUE(exists(HKEY_CURRENT_USER, L"Software"));
}

}  // namespace
