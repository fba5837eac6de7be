// rlaunchcfg.dll under Wine: the parameters through the prefix's real
// registry, and the runtime's remote start reading the port through the
// real library.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nw_login.h"
#include "rlaunchcfg_api.h"

namespace {

// Drives the exported functions against real registry values and checks both directions: values
// planted directly are read through the library, and values written by the library are read back
// directly. The helpers use their own registry calls, so a mistake in the library's access code
// cannot hide itself. They default to the 32-bit view while most library calls pass view 0, so the
// tests count on those calls ending up in that view. Both tests share one machine-wide key and
// therefore clear it before they start.
const char kKey[] = "SOFTWARE\\Tolm\\Services\\Protocols";

// Any number but 2 means the 32-bit view here, 0 included, whereas the library treats 0 as no
// explicit choice.
REGSAM access_of(int view) { return view == 2 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }

void clear(int view = 4) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_ALL_ACCESS | access_of(view), &k) == 0) {
    // With a null subkey this empties the key of its values and subkeys but keeps the key itself.
    // If the key does not exist the open fails and there is nothing to clear.
    RegDeleteTreeA(k, nullptr);
    RegCloseKey(k);
  }
}

void put(const char* name, DWORD type, const void* data, DWORD size, int view = 4) {
  HKEY k;
  // A failed assertion leaves only this helper, not the calling test, and it compiles only because
  // the helper returns void.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0,
                            KEY_ALL_ACCESS | access_of(view), nullptr, &k, nullptr),
            0);
  RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(k);
}

void put_number(const char* name, DWORD value, int view = 4) {
  put(name, REG_DWORD, &value, sizeof value, view);
}

// The stored number, or -1 when there is none.
long long stored(const char* name, int view = 4) {
  HKEY k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ | access_of(view), &k)) return -1;
  DWORD value = 0, size = sizeof value, type = 0;
  LONG rc = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(k);
  // Widening the unsigned value keeps -1 free as the missing mark: a stored 0xFFFFFFFF comes back
  // as 4294967295.
  return rc || type != REG_DWORD ? -1LL : static_cast<long long>(value);
}

// Declaration order again, so the expected lists read port fifth and desktop size sixth.
std::vector<int> fields(const TolmLoginParameters& p) {
  return {p.RexecEnabled,  p.TolmLoginEnabled,          p.SSPIEnabled,         p.NamedPipeEnabled,
          p.ListeningPort, p.NonInteractiveDesktopSize, p.SamlTolmLoginEnabled};
}

std::string library_path() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p = path;
  // Expects the library beside the test program: C:\t\test.exe gives C:\t\rlaunchcfg.dll.
  return p.substr(0, p.find_last_of('\\')) + "\\rlaunchcfg.dll";
}

}  // namespace

TEST(RlaunchCfg, ReadsThroughTheRegistry) {
  const struct {
    const char* what;
    const char* service;
    // A plain function pointer, so the setup lambdas must not capture anything.
    void (*setup)();
    std::vector<int> expected;
  } cases[] = {
      {"nothing stored", "TolmLogicService", [] {}, {0, 1, 1, 1, 512, 8192, 1}},
      {"logic port", "TolmLogicService", [] { put_number("RexecListeningPort", 2050); },
       {0, 1, 1, 1, 2050, 8192, 1}},
      {"asm default", "TolmASMService", [] {}, {0, 1, 1, 1, 7250, 8192, 1}},
      {"asm port", "TolmASMService", [] { put_number("AsmListeningPort", 7301); },
       {0, 1, 1, 1, 7301, 8192, 1}},
      {"unknown, rexec off", "Whatever", [] { put_number("RexecEnabled", 0); },
       {0, 1, 1, 1, 7150, 8192, 1}},
      {"unknown, rexec on", "Whatever", [] { put_number("RexecEnabled", 1); },
       {1, 1, 1, 1, 512, 8192, 1}},
      {"heap 0", "TolmLogicService", [] { put_number("NonInteractiveDesktopSize", 0); },
       {0, 1, 1, 1, 512, 8192, 1}},
      // Values of the wrong type or size count as missing.
      {"port as text", "TolmLogicService",
       [] { put("RexecListeningPort", REG_SZ, "2050", 5); }, {0, 1, 1, 1, 512, 8192, 1}},
      {"port as 8-byte number", "TolmLogicService",
       [] {
         const unsigned long long v = 2050;
         // Holds a number that would be a valid port, so only the type and size can be the reason
         // for the default 512.
         put("RexecListeningPort", REG_QWORD, &v, 8);
       },
       {0, 1, 1, 1, 512, 8192, 1}},
      {"flag as 2 bytes", "TolmLogicService",
       [] { put("TolmLoginEnabled", REG_BINARY, "\0\0", 2); }, {0, 1, 1, 1, 512, 8192, 1}},
  };
  for (const auto& c : cases) {
    // Clearing comes before the setup, or a port planted by one case would leak into the next.
    clear();
    c.setup();
    TolmLoginParameters p;
    // The pattern makes a field the library failed to fill stand out from a default of 0 or 1.
    std::memset(&p, 0x55, sizeof p);
    TolmLoginGetParametersEx(c.service, &p, 0);
    EXPECT_EQ(fields(p), c.expected) << c.what;
  }
  clear();
  TolmLoginParameters p;
  // The short form must give the same defaults as the long one for the logic service.
  TolmLoginGetParameters(&p);
  EXPECT_EQ(fields(p), (std::vector<int>{0, 1, 1, 1, 512, 8192, 1}));
}

TEST(RlaunchCfg, WritesThroughTheRegistry) {
  clear();
  // The 64-bit view is cleared as well, because later checks expect RexecEnabled to be absent
  // there.
  clear(2);
  TolmLoginParameters in = {1, 0, 0, 0, 2050, 8192, 0};
  // Planted so that a skipped write can be told from a written default: 3000 must survive a call
  // that passes 8192.
  put_number("NonInteractiveDesktopSize", 3000);
  EXPECT_EQ(TolmLoginSetParameters(&in), 1);
  EXPECT_EQ(stored("RexecEnabled"), 1);
  EXPECT_EQ(stored("TolmLoginEnabled"), 0);
  EXPECT_EQ(stored("SSPIEnabled"), 0);
  EXPECT_EQ(stored("SamlTolmLoginEnabled"), 0);
  EXPECT_EQ(stored("RexecListeningPort"), 2050);
  EXPECT_EQ(stored("NonInteractiveDesktopSize"), 3000);  // 8192 is not written
  EXPECT_EQ(stored("NamedPipeEnabled"), -1);
  EXPECT_EQ(GetDaemonPortFromRegistry(), 2050);
  // The runtime's remote start asks the real library for the port.
  login_seam_set_port_library(library_path().c_str());
  // Expects the port stored by the write above, which differs from the default of 512 and so
  // proves the registry was read.
  EXPECT_EQ(login_port(LOGIN_TYPE_DAEMON, 0), 2050);
  login_seam_set_port_library(nullptr);

  // A size other than 0 and 8192 is written, replacing the 3000 left from before.
  in.NonInteractiveDesktopSize = 4096;
  EXPECT_EQ(TolmLoginSetParametersEx("TolmLogicService", &in, 0), 1);
  EXPECT_EQ(stored("NonInteractiveDesktopSize"), 4096);
  // Another service's write stores only its port, in the view asked for.
  in.ListeningPort = 7400;
  EXPECT_EQ(TolmLoginSetParametersEx("TolmASMService", &in, 0), 1);
  EXPECT_EQ(stored("AsmListeningPort"), 7400);
  // A name with no program view of its own leaves the choice to the argument, here 2 for 64-bit.
  EXPECT_EQ(TolmLoginSetParametersEx("Whatever", &in, 2), 1);
  EXPECT_EQ(stored("ListeningPort", 2), 7400);
  // Absent from the 32-bit view, which shows the write went to the requested view alone.
  EXPECT_EQ(stored("ListeningPort", 4), -1);
  EXPECT_EQ(stored("RexecEnabled", 2), -1);
  // Leaves both views empty, since the registry outlives this test.
  clear();
  clear(2);
}
