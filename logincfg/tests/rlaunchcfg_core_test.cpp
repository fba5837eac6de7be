// The login service's parameters over a stored-values table: defaults,
// ports per service and RexecEnabled, and which values each service's
// write stores.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "rlaunchcfg_core.h"

namespace {

// Stands in for the registry with an in-memory table, so the rules can be checked without Windows.
// The tests hand its address to the code as the opaque user pointer, and the read and write
// callbacks cast it back. Reads look only at the table, while writes also log their names and can
// be made to fail by name. Each case builds a new table, so nothing carries over between cases.
struct Store {
  std::map<std::string, std::int32_t> values;
  std::vector<std::string> order;  // the names written, in order
  std::string failing;             // a write of this name fails
};

bool read(void* user, const char* name, std::int32_t* value) {
  auto& s = *static_cast<Store*>(user);
  auto it = s.values.find(name);
  if (it == s.values.end()) return false;
  *value = it->second;
  return true;
}

bool write(void* user, const char* name, std::int32_t value) {
  auto& s = *static_cast<Store*>(user);
  // Logged before the failure check, so the list counts attempts and not just successes.
  s.order.push_back(name);
  if (s.failing == name) return false;
  s.values[name] = value;
  return true;
}

// Lists the members in the record's declaration order, which the expected lists below follow: the
// fifth number is the port, the sixth the desktop size and the last SamlTolmLoginEnabled.
std::vector<std::int32_t> fields(const TolmLoginParameters& p) {
  return {p.RexecEnabled,  p.TolmLoginEnabled,          p.SSPIEnabled,         p.NamedPipeEnabled,
          p.ListeningPort, p.NonInteractiveDesktopSize, p.SamlTolmLoginEnabled};
}

}  // namespace

// Each case pairs stored values with the whole expected record, so a change to an unrelated field
// fails too. The unknown id -1 with RexecEnabled 1 expects port 512, and with 0 expects 7150 even
// though ListeningPort holds 4000.
TEST(RlaunchCfgCore, ReadsWithDefaultsAndPorts) {
  const struct {
    const char* what;
    int svc_id;
    std::map<std::string, std::int32_t> stored;
    std::vector<std::int32_t> expected;
  } cases[] = {
      {"logic, nothing stored", 1, {}, {0, 1, 1, 1, 512, 8192, 1}},
      {"logic, its port", 1, {{"RexecListeningPort", 2050}}, {0, 1, 1, 1, 2050, 8192, 1}},
      {"logic, another prefix's port", 1, {{"AsmListeningPort", 99}, {"ListeningPort", 98}},
       {0, 1, 1, 1, 512, 8192, 1}},
      {"asm, nothing stored", 6, {}, {0, 1, 1, 1, 7250, 8192, 1}},
      {"asm, its port", 6, {{"AsmListeningPort", 7300}}, {0, 1, 1, 1, 7300, 8192, 1}},
      {"unknown, rexec off", -1, {{"RexecEnabled", 0}, {"ListeningPort", 4000}},
       {0, 1, 1, 1, 7150, 8192, 1}},
      {"unknown, rexec on", -1, {{"RexecEnabled", 1}}, {1, 1, 1, 1, 512, 8192, 1}},
      {"shared memory service has no prefix", 3, {}, {0, 1, 1, 1, 7150, 8192, 1}},
      {"desktop size 0 reads as the default", 1, {{"NonInteractiveDesktopSize", 0}},
       {0, 1, 1, 1, 512, 8192, 1}},
      {"all stored", 1,
       {{"RexecEnabled", 1}, {"TolmLoginEnabled", 0}, {"SSPIEnabled", 0}, {"NamedPipeEnabled", 0},
        {"RexecListeningPort", -5}, {"NonInteractiveDesktopSize", 4096},
        {"SamlTolmLoginEnabled", 0}},
       {1, 0, 0, 0, -5, 4096, 0}},
  };
  for (const auto& c : cases) {
    Store s;
    s.values = c.stored;
    TolmLoginParameters p;
    // Prefills the record with a non-zero pattern, so a field the call left alone would show up as
    // 0x55555555.
    std::memset(&p, 0x55, sizeof p);
    rlc_get(c.svc_id, read, &s, &p);
    EXPECT_EQ(fields(p), c.expected) << c.what;
  }
}

TEST(RlaunchCfgCore, WritesPerPrefix) {
  // In declaration order: RexecEnabled 1, TolmLoginEnabled 0, SSPIEnabled 1, NamedPipeEnabled 0,
  // port 2050, desktop size 4096, SamlTolmLoginEnabled 0.
  const TolmLoginParameters in = {1, 0, 1, 0, 2050, 4096, 0};
  TolmLoginParameters heap8192 = in, heap0 = in;
  heap8192.NonInteractiveDesktopSize = 8192;
  heap0.NonInteractiveDesktopSize = 0;
  const struct {
    const char* what;
    int svc_id;
    TolmLoginParameters in;
    std::vector<std::string> order;
  } cases[] = {
      {"logic", 1, in,
       {"RexecEnabled", "TolmLoginEnabled", "SamlTolmLoginEnabled", "SSPIEnabled",
        "NonInteractiveDesktopSize", "RexecListeningPort"}},
      {"logic, default heap", 1, heap8192,
       {"RexecEnabled", "TolmLoginEnabled", "SamlTolmLoginEnabled", "SSPIEnabled",
        "RexecListeningPort"}},
      {"logic, heap 0", 1, heap0,
       {"RexecEnabled", "TolmLoginEnabled", "SamlTolmLoginEnabled", "SSPIEnabled",
        "RexecListeningPort"}},
      {"asm", 6, in, {"AsmListeningPort"}},
      {"unknown", -1, in, {"ListeningPort"}},
  };
  for (const auto& c : cases) {
    Store s;
    EXPECT_EQ(rlc_set(c.svc_id, c.in, write, &s), 1) << c.what;
    // Compares the exact sequence, so an extra name, such as a flag written for id 6, fails as
    // surely as a missing one.
    EXPECT_EQ(s.order, c.order) << c.what;
  }
  Store s;
  rlc_set(1, in, write, &s);
  EXPECT_EQ(s.values["RexecListeningPort"], 2050);
  EXPECT_EQ(s.values["NonInteractiveDesktopSize"], 4096);
  // Uses count because indexing the map would insert the name it is looking for.
  EXPECT_EQ(s.values.count("NamedPipeEnabled"), 0u);
}

TEST(RlaunchCfgCore, AnyFailedWriteFailsTheCallButAllAreTried) {
  const TolmLoginParameters in = {1, 1, 1, 1, 2050, 4096, 1};
  // Covers the first write, one in the middle and the last two, so a result overwritten by a later
  // success would be noticed.
  for (const char* failing : {"RexecEnabled", "SSPIEnabled", "NonInteractiveDesktopSize",
                              "RexecListeningPort"}) {
    Store s;
    s.failing = failing;
    EXPECT_EQ(rlc_set(1, in, write, &s), 0) << failing;
    // Six attempts are four flags, the desktop size and the port; the size is among them because
    // 4096 is neither 0 nor 8192.
    EXPECT_EQ(s.order.size(), 6u) << failing;
  }
}
