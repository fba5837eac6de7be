// The client configuration file through the real configuration object
// under Wine: qvc.dll copied into the client runtime tree and into the
// global directory's bin, the file read back by the object's Load, and
// the registration left with the global directory's library on every way
// out.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "qap.h"
#include "qap_int.h"
#include "qap_svc.h"
#include "qortest.h"
#include "rlaunchcfg_api.h"

namespace {

using qortest::read_file;

// Failures come back as marker texts in angle brackets, so callers can test the first character
// for '<' instead of handling an error code. A null value name reads the key's default value.
std::string reg_text(HKEY root, const std::string& key, const char* value) {
  HKEY k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k)) return "<nokey>";
  char text[1024] = "";
  // One byte less than the buffer: registry text need not end in a NUL, and the last byte, zeroed
  // above, then still ends it.
  DWORD size = sizeof text - 1;
  const LSTATUS rc = RegQueryValueExA(k, value, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(k);
  return rc ? "<missing>" : text;
}
// The library the class is registered with, or "<nokey>".
std::string registered_library() {
  // Two lookups: the ProgID's default value gives the class id, whose InprocServer32 key names the
  // library. If the first one fails, its marker is returned as it stands, so no key path is built
  // from it.
  const std::string clsid = reg_text(HKEY_CLASSES_ROOT, "Tolm.Configuration\\CLSID", nullptr);
  if (clsid[0] == '<') return clsid;
  return reg_text(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", nullptr);
}
// Calls an exported function without arguments, such as DllRegisterServer, in the given library. A
// library that does not load, an export that is absent and a failing HRESULT all give false.
bool call_entry(const std::string& library, const char* function) {
  HMODULE m = LoadLibraryA(library.c_str());
  if (!m) return false;
  auto f = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void*>(GetProcAddress(m, function)));
  const bool ok = f && SUCCEEDED(f());
  FreeLibrary(m);
  return ok;
}

// Reads a saved file back through the object.
class Reader {
 public:
  // Creating the object by its ProgID loads whichever qvc.dll is registered at that moment. If
  // that fails, d_ stays null and loaded() is false; get() uses d_ unless it is handed another
  // object, so a test checks loaded() before it reads properties.
  explicit Reader(const std::string& file) {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(L"Tolm.Configuration", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&d_))))
      return;
    VARIANT arg = text_variant(file), result;
    VariantInit(&result);
    DISPPARAMS p{&arg, nullptr, 1, 0};
    // Member 50 is the object's Load. A successful Invoke is not enough: the returned value must
    // be true as well, and it is accepted as a BOOL or as a long.
    loaded_ = SUCCEEDED(d_->Invoke(50, IID_NULL, 0, DISPATCH_METHOD, &p, &result, nullptr,
                                   nullptr)) &&
              ((result.vt == VT_BOOL && result.boolVal) || (result.vt == VT_I4 && result.lVal));
    VariantClear(&arg);
  }
  ~Reader() {
    if (d_) d_->Release();
  }
  bool loaded() const { return loaded_; }
  // Reads one property by its dispatch id, from the object itself or from a subobject such as its
  // font. The caller owns the result and must pass it to VariantClear.
  VARIANT get(DISPID id, IDispatch* from = nullptr) {
    VARIANT r;
    VariantInit(&r);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    (from ? from : d_)->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr);
    return r;
  }
  std::string text(DISPID id, IDispatch* from = nullptr) {
    VARIANT v = get(id, from);
    std::string out;
    if (v.vt == VT_BSTR && v.bstrVal) {
      char buf[2048] = "";
      WideCharToMultiByte(CP_ACP, 0, v.bstrVal, -1, buf, sizeof buf, nullptr, nullptr);
      out = buf;
    }
    VariantClear(&v);
    return out;
  }
  // Converts in place, so a narrower integer property can be compared as a long; a value that does
  // not convert gives -1.
  long number(DISPID id) {
    VARIANT v = get(id);
    VariantChangeType(&v, &v, 0, VT_I4);
    const long n = v.vt == VT_I4 ? v.lVal : -1;
    VariantClear(&v);
    return n;
  }
  // Name and whole points of the 80-column font.
  std::string font() {
    VARIANT f = get(11);
    std::string out;
    if (f.vt == VT_DISPATCH && f.pdispVal) {
      // The size is a currency value, an integer scaled by 10000: 12 points arrive as 120000 and
      // give "/12", and a fraction is dropped. Name and size are both read before f is cleared,
      // because clearing it releases the font object.
      VARIANT size = get(2, f.pdispVal);
      out = text(0, f.pdispVal) + "/" +
            std::to_string(size.vt == VT_CY ? size.cyVal.int64 / 10000 : -1);
    }
    VariantClear(&f);
    return out;
  }

 private:
  // The BSTR allocated here belongs to the caller, who frees it with VariantClear.
  static VARIANT text_variant(const std::string& s) {
    wchar_t w[1024] = L"";
    MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w, 1024);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(w);
    return v;
  }
  IDispatch* d_ = nullptr;
  bool loaded_ = false;
};

// Each test gets its own directory with two copies of qvc.dll and starts with the global copy
// registered, so a changed registration shows up in registered_library(). The fixture alters
// machine-wide registry entries and process environment variables, so these tests must not run
// side by side against one registry.
class QvcFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string here(path);
    // The library under test is expected beside the test program.
    g_source = here.substr(0, here.find_last_of('\\')) + "\\qvc.dll";
    // Must be read before the first SetUp registers its own copy, or the suite could not put the
    // earlier registration back.
    g_before = registered_library();
  }
  static void TearDownTestSuite() {
    // The class goes back to the library registered before the tests.
    if (g_before[0] != '<' && GetFileAttributesA(g_before.c_str()) != INVALID_FILE_ATTRIBUTES)
      call_entry(g_before, "DllRegisterServer");
  }
  void SetUp() override {
    OleInitialize(nullptr);
    root_ = dir_.path().string();
    global_ = root_ + "\\global";
    runtime_lib_ = root_ + "\\qv_import\\bin\\qvc.dll";
    global_lib_ = global_ + "\\bin\\qvc.dll";
    // CreateDirectoryA makes one level at a time, so each parent stands before its child in the
    // list.
    for (const std::string& d : {global_, global_ + "\\bin", root_ + "\\qv_import",
                                 root_ + "\\qv_import\\bin"})
      CreateDirectoryA(d.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(g_source.c_str(), runtime_lib_.c_str(), FALSE));
    ASSERT_TRUE(CopyFileA(g_source.c_str(), global_lib_.c_str(), FALSE));
    // Kept for TearDown, which writes the value back, or deletes it if a marker shows that there
    // was none.
    saved_global_ = reg_value("GlobalTolmWindowsDirectory");
    set_reg_value("GlobalTolmWindowsDirectory", global_.c_str());
    ASSERT_TRUE(call_entry(global_lib_, "DllRegisterServer"));
    std::memset(ctx_.get(), 0, sizeof *ctx_);
    QapInitQapData(c());
    QapInitInstInfo(c());
    qap::copy_to(c()->ProductName, "Qor");
    qap::copy_to(c()->Clan, "EN");
    qap::copy_to(c()->TmpDir, root_);
    qap::copy_to(c()->SupportDir, root_ + "\\");
    qap::copy_to(c()->Environment, "qvcenv1");
    qap::copy_to(c()->Hostname, "apphost");
    qap::copy_to(c()->QorPath, "C:\\q\\env1");
    qap::copy_to(c()->User, "tuser");
    // A text unlikely to occur by chance: the tests search the saved file and the log for it to
    // show that the password was not written in plain form.
    qap::copy_to(c()->Passwd, "pw-Secret9");
    qap::copy_to(c()->Locale_Qv, "greek");
    c()->OSType = 1;
    c()->PreRegerPortingSet = 0;
    c()->ApplSetInstalled = 0;  // the tenant query answers "no" without asking
    // The answer is not held in the context, so a fresh context alone would not clear what an
    // earlier test left.
    qap::svc::reset_tenant_answer();
    SetEnvironmentVariableA("QAP_QV_FILL_PASSWORD", nullptr);
    SetEnvironmentVariableA("QAP_DEBUG", "1");
    ASSERT_EQ(QapLogfileOpen(c()), 0);
  }
  // Google Test runs this even after a failed assertion in SetUp. The log is closed while the
  // context still holds its data, and only then is the context freed.
  void TearDown() override {
    QapLogfileClose(0, c());
    QapFreeQapData(c());
    SetEnvironmentVariableA("QAP_DEBUG", nullptr);
    call_entry(global_lib_, "DllUnregisterServer");
    if (saved_global_[0] == '<')
      set_reg_value("GlobalTolmWindowsDirectory", nullptr);
    else
      set_reg_value("GlobalTolmWindowsDirectory", saved_global_.c_str());
    // Asks COM to unload the copies of qvc.dll in the test's directory, since Windows does not
    // delete a library that is still loaded.
    CoFreeUnusedLibraries();
    OleUninitialize();
  }
  // Reads the 32-bit registry view, the same one set_reg_value writes, so both meet the same key
  // from a 64-bit program too.
  static std::string reg_value(const char* name) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolm", 0, KEY_READ | KEY_WOW64_32KEY, &k))
      return "<nokey>";
    char text[1024] = "";
    DWORD size = sizeof text - 1;
    const LSTATUS rc =
        RegQueryValueExA(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(k);
    return rc ? "<missing>" : text;
  }
  // A null text deletes the value, which is how TearDown restores a value that did not exist
  // before.
  static void set_reg_value(const char* name, const char* text) {
    HKEY k;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tolm", 0, nullptr, 0,
                        KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &k, nullptr))
      return;
    if (text)
      RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                     static_cast<DWORD>(std::strlen(text) + 1));
    else
      RegDeleteValueA(k, name);
    RegCloseKey(k);
  }
  QapData* c() { return ctx_.get(); }
  // The name is "Qap", the environment and ".qvc". It is fixed to SetUp's "qvcenv1", so the two
  // must change together.
  std::string file() const { return root_ + "\\qv_import\\lib\\user\\Qapqvcenv1.qvc"; }
  std::string log() { return read_file(root_ + "\\QorClient.log"); }

  static std::string g_source, g_before;
  std::unique_ptr<QapData> ctx_ = std::make_unique<QapData>();
  qortest::TempDir dir_;
  std::string root_, global_, runtime_lib_, global_lib_, saved_global_;
};
std::string QvcFile::g_source, QvcFile::g_before;

TEST_F(QvcFile, WindowsTargetSignsOnWithTheSessionUser) {
  qap::copy_to(c()->FontId, "DejaVu Sans Mono");
  c()->FontSize = 12;
  ASSERT_EQ(QapInstallQvcFile("-x 1", c()), 0) << log();
  EXPECT_EQ(registered_library(), global_lib_);
  Reader r(file());
  ASSERT_TRUE(r.loaded()) << read_file(file());
  EXPECT_EQ(r.text(2), "apphost");
  EXPECT_EQ(r.text(4), "C:\\q\\env1");
  EXPECT_EQ(r.text(5), "");  // the login dialog asks for the user
  EXPECT_EQ(r.text(8), "qorshell.inst");
  // PreRegerPortingSet is 0, so the command opens with "-- -install "; the extra options "-x 1"
  // follow, then the fixed setting, and QorPath is joined directly to "/tmp/dictionary/".
  EXPECT_EQ(r.text(9),
            "-- -install -x 1 -set HIGH_ASCII_TOLERANCE=1 ottiex1287 C:\\q\\env1/tmp/dictionary/");
  EXPECT_EQ(r.text(10), "GREEK");
  EXPECT_EQ(r.text(15), "UL");
  EXPECT_EQ(r.text(7), "SSPI");
  EXPECT_EQ(r.number(3), GetDaemonPortFromRegistry());
  EXPECT_EQ(r.text(6), "");
  EXPECT_EQ(r.font(), "DejaVu Sans Mono/12") << read_file(file());
  EXPECT_EQ(read_file(file()).find("pw-Secret9"), std::string::npos);
  EXPECT_NE(log().find("command = "), std::string::npos);
  EXPECT_NE(log().find("ended QapInstallQvcFile"), std::string::npos);

  // Deleted through the object; a second delete has nothing to delete.
  ASSERT_EQ(QapUninstallQvcFile(c()), 0) << log();
  EXPECT_EQ(GetFileAttributesA(file().c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(QapUninstallQvcFile(c()), -1);
  EXPECT_EQ(int{c()->ErrorNr}, -1503);
  EXPECT_NE(log().find("ttqap.000504"), std::string::npos) << log();
  EXPECT_EQ(registered_library(), global_lib_);
}

TEST_F(QvcFile, OtherTargetsGetTheirPasswordEncoded) {
  const struct {
    int os;
    bool fill;
    const char* protocol;
    const char* want_protocol;
    // Types 3 and 5 get a password without being asked, type 1 only with QAP_QV_FILL_PASSWORD set.
    // A null want_protocol skips the protocol and port checks, so the -2 is never compared.
    long want_port;
  } cases[] = {{3, false, "TOLM", "TOLM", 4711}, {1, true, "TOLM", "TOLM", 4711},
               {5, false, "EXEC", nullptr, -2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.os);
    c()->OSType = k.os;
    c()->QvPortnumber = 4711;
    qap::copy_to(c()->QvProtocol, k.protocol);
    SetEnvironmentVariableA("QAP_QV_FILL_PASSWORD", k.fill ? "1" : nullptr);
    ASSERT_EQ(QapInstallQvcFile(nullptr, c()), 0) << log();
    Reader r(file());
    ASSERT_TRUE(r.loaded());
    EXPECT_EQ(r.text(15), "NO");
    if (k.want_protocol) {
      EXPECT_EQ(r.text(7), k.want_protocol);
      EXPECT_EQ(r.number(3), k.want_port);
    }
    const std::string encoded = r.text(6);
    EXPECT_NE(encoded, "");
    EXPECT_EQ(encoded.find("pw-Secret9"), std::string::npos);
    const std::string saved = read_file(file());
    EXPECT_EQ(saved.find("pw-Secret9"), std::string::npos) << saved;
    EXPECT_NE(saved.find("passwordx="), std::string::npos) << saved;
    EXPECT_EQ(log().find("pw-Secret9"), std::string::npos);
    EXPECT_EQ(registered_library(), global_lib_);
  }
  SetEnvironmentVariableA("QAP_QV_FILL_PASSWORD", nullptr);
  // A port the 16-bit property cannot hold is refused, not cut.
  c()->OSType = 3;
  // The last case left "EXEC" here; the port check needs "TOLM" again.
  qap::copy_to(c()->QvProtocol, "TOLM");
  // Above 65535; cut to 16 bits it would turn into port 4464 and the install would seem to
  // succeed.
  c()->QvPortnumber = 70000;
  EXPECT_EQ(QapInstallQvcFile(nullptr, c()), -1);
  EXPECT_EQ(int{c()->ErrorNr}, -1502);
  EXPECT_EQ(registered_library(), global_lib_);
}

TEST_F(QvcFile, TheGlobalLibraryStaysRegisteredOnEveryFailure) {
  // Environments that cannot name a file: refused before anything else.
  for (const char* env : {"", "..\\..\\x", "a/b", "c:", "a*b"}) {
    qap::copy_to(c()->Environment, env);
    // Cleared so that the check below sees this call's error and not the -1503 that the previous
    // round's uninstall left.
    c()->ErrorNr = 0;
    EXPECT_EQ(QapInstallQvcFile(nullptr, c()), -1) << env;
    EXPECT_EQ(int{c()->ErrorNr}, -1502);
    EXPECT_EQ(QapUninstallQvcFile(c()), -1) << env;
    EXPECT_EQ(int{c()->ErrorNr}, -1503);
    EXPECT_EQ(registered_library(), global_lib_);
  }
  qap::copy_to(c()->Environment, "qvcenv1");
  // The save fails: a directory stands where the file goes.
  CreateDirectoryA((root_ + "\\qv_import\\lib").c_str(), nullptr);
  CreateDirectoryA((root_ + "\\qv_import\\lib\\user").c_str(), nullptr);
  ASSERT_TRUE(CreateDirectoryA(file().c_str(), nullptr));
  EXPECT_EQ(QapInstallQvcFile(nullptr, c()), -1);
  EXPECT_EQ(int{c()->ErrorNr}, -1502);
  EXPECT_NE(log().find("ttqap.000507"), std::string::npos) << log();
  EXPECT_EQ(registered_library(), global_lib_);
  // Removes the first obstacle, so that the missing library is the one cause of the next failure.
  RemoveDirectoryA(file().c_str());
  // The runtime tree's library cannot be registered.
  ASSERT_TRUE(DeleteFileA(runtime_lib_.c_str()));
  EXPECT_EQ(QapInstallQvcFile(nullptr, c()), -1);
  EXPECT_EQ(int{c()->ErrorNr}, -1502);
  EXPECT_NE(log().find("LoadLibrary " + runtime_lib_), std::string::npos) << log();
  EXPECT_EQ(registered_library(), global_lib_);
  EXPECT_EQ(QapUninstallQvcFile(c()), -1);
  EXPECT_EQ(int{c()->ErrorNr}, -1503);
  EXPECT_EQ(registered_library(), global_lib_);
}

TEST_F(QvcFile, TenantEnvironmentGetsTheUsersShell) {
  // The tenant query through the fake server shell of the local target.
  char name[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD n = sizeof name;
  ASSERT_TRUE(GetComputerNameA(name, &n));
  const std::string env = root_ + "\\env";
  for (const std::string& d : {env, env + "\\bin", env + "\\tmp", env + "\\fakeshell"})
    CreateDirectoryA(d.c_str(), nullptr);
  // Wine maps drive Z: to the Unix root, which makes the fake shell's Unix path usable here.
  ASSERT_TRUE(CopyFileA((std::string("Z:") + QAP_FAKE_SHELL).c_str(),
                        (env + "\\bin\\ntqorshell.exe").c_str(), FALSE));
  qortest::write_file(env + "\\fakeshell\\IsTenantEnvironment.out", "true\n");
  // The machine's own name as host makes the target a local one.
  qap::copy_to(c()->Hostname, name);
  qap::copy_to(c()->QorPath, env);
  c()->ApplSetInstalled = 1;
  ASSERT_EQ(QapInstallQvcFile(nullptr, c()), 0) << log();
  Reader r(file());
  ASSERT_TRUE(r.loaded());
  EXPECT_EQ(r.text(8), "qorshell");
  EXPECT_EQ(registered_library(), global_lib_);
  // Keeps this test's "yes" from reaching later tests.
  qap::svc::reset_tenant_answer();
}

TEST_F(QvcFile, FontSizes) {
  // A name of the field's full width (no such font here: the system's
  // substitute comes back) and sizes of no points, which leave the
  // object's font with a WARNING line.
  const struct {
    const char* name;
    int size;
    // "default" means the font must equal the one saved without any font settings; an empty text
    // means that only the install, the load and the registration are checked.
    std::string font;
  } cases[] = {{"DejaVu Sans Mono", 8, "DejaVu Sans Mono/8"},
               {"DejaVu Sans Mono", 72, "DejaVu Sans Mono/72"},
               {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 9, ""},
               {"DejaVu Sans Mono", 0, "default"},
               {"DejaVu Sans Mono", -5, "default"},
               {"DejaVu Sans Mono", 0x7fffffff, ""}};
  std::string standard;
  {
    ASSERT_EQ(QapInstallQvcFile(nullptr, c()), 0) << log();
    // The baseline for the "default" cases: SetUp sets neither FontId nor FontSize, so this file
    // shows the object's own font.
    standard = Reader(file()).font();
  }
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.size));
    qap::copy_to(c()->FontId, k.name);
    c()->FontSize = k.size;
    ASSERT_EQ(QapInstallQvcFile(nullptr, c()), 0) << log();
    Reader r(file());
    ASSERT_TRUE(r.loaded());
    if (k.font == "default") {
      EXPECT_EQ(r.font(), standard);
      // The size is part of the searched text, so the line logged for 0 cannot satisfy the case
      // for -5.
      EXPECT_NE(log().find("FontSize " + std::to_string(k.size) + " is no size"),
                std::string::npos);
    } else if (!k.font.empty()) {
      EXPECT_EQ(r.font(), k.font);
    }
    EXPECT_EQ(registered_library(), global_lib_);
  }
}

}  // namespace
