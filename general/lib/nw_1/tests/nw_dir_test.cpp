// The in-process driver channel under Wine, with fixture driver libraries
// of our own (combo_fixture.c): loading, binding, the version check, the
// shared-memory operations and queue procedures handed over, the queue as
// the channel's streams, reuse without a second check, the refusals and
// the fallback to the stand-alone server of the same name.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "al_envpath.h"
#include "al_log.h"
#include "al_resource.h"
#include "al_shm.h"
#include "al_sli.h"
#include "al_stream.h"
#include "ipc_dir.h"
#include "nw_ipc.h"
#include "qortest.h"
#include "xcs.h"

namespace fs = std::filesystem;

namespace {

// What the fixture records (combo_fixture.c).
struct FixtureState {
  // Order and types must match the fixture's own structure, because state_of() reads the library's
  // memory through this layout.
  int init_calls;
  int init_args_zero;
  int version_calls;
  int shm_calls;
  // The fixture's copy of the shared-memory table, kept as 12 raw pointers so that it can be
  // compared byte for byte.
  void* shm_copy[12];
  // The four queue procedures the channel handed over. Calling them plays the driver's part
  // without a driver running.
  DirTakeProc take;
  DirPutProc put;
  DirCloseProc close;
  DirClearErrorProc clear_error;
};

// The fixtures are found beside the test program, so the current directory does not matter.
fs::path program_dir() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  return fs::path(path).parent_path();
}

// The name carries no .dll ending; Windows adds it on loading, and the tests then ask for the
// module as combo_ok.dll.
std::string fixture(const char* name) { return (program_dir() / "combo_fixtures" / name).string(); }

// Finds the library only if it is already loaded, and takes no reference to it. The result is
// therefore null before the channel has loaded it, or when the export is absent.
FixtureState* state_of(const char* dll) {
  HMODULE module = GetModuleHandleA(dll);
  if (!module) return nullptr;
  auto get = reinterpret_cast<FixtureState* (*)()>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "fixture_state")));
  return get ? get() : nullptr;
}

std::vector<std::string> g_reports;
int collect(const char*, int, const char*, int, const char* text) {
  g_reports.push_back(text);
  return 1;
}

bool reported(const std::string& part) {
  for (const std::string& r : g_reports)
    if (r.find(part) != std::string::npos) return true;
  return false;
}

// Output goes first, then input. Both closes are needed: a channel ends with the second one.
void close_channel(STREAM* channel[2]) {
  sclose(channel[1]);
  sclose(channel[0]);
}

class Driver : public testing::Test {
 protected:
  static qortest::TempDir* root;
  static void SetUpTestSuite() {
    // One table with every name is written up front, since lib/ipc_info is read once per process.
    // drv and drvother share a library, so only their names differ. fallback has two entries: a
    // driver that cannot be bound, and a pipe server that can be started.
    root = new qortest::TempDir;
    fs::create_directories(root->path() / "lib");
    std::ofstream(root->path() / "lib/ipc_info")
        << "drv d " << fixture("combo_ok") << "\n"
        << "drvother d " << fixture("combo_ok") << "\n"
        << "drvlate d " << fixture("combo_late") << "\n"
        << "drvnosym d " << fixture("combo_nosym") << "\n"
        << "drvnover d " << fixture("combo_nover") << "\n"
        << "drvmissing d " << fixture("combo_missing") << "\n"
        << "fallback d " << fixture("combo_nosym") << "\n"
        << "fallback p " << (program_dir() / QOR_PIPE_SERVER).string() << "\n";
    // The fixtures take the platform part of their version text from here, so the version check
    // does not depend on where the tests run.
    SetEnvironmentVariableA("COMBO_FIXTURE_PORT", version_info_item(0));
  }
  void SetUp() override {
    set_qor_root(root->path().string().c_str());
    // A process keeps to one driver, so without forgetting the earlier one a test that opens
    // another name would be refused.
    ipc_dir_seam_forget_driver();
    ipc_set_driver_in_use(false);
    sli_set_driver_library(nullptr);
    // Bytes left by an earlier test would otherwise be read as the start of the next request or
    // answer.
    ipc_dir_queue_free();
    g_reports.clear();
    log_set_message_hook(collect);
  }
  void TearDown() override { log_set_message_hook(nullptr); }
};
qortest::TempDir* Driver::root = nullptr;

TEST_F(Driver, BoundCheckedAndServingTheQueue) {
  STREAM* channel[2] = {};
  std::uint32_t flags = 0;
  ASSERT_EQ(ipc_open_server("drv", channel, 0, 0, nullptr, &flags), 0) << ipc_get_message();
  EXPECT_TRUE(flags & IPC_DRIVER);
  EXPECT_TRUE(ipc_driver_in_use());
  FixtureState* s = state_of("combo_ok.dll");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->init_calls, 1);
  EXPECT_TRUE(s->init_args_zero);
  // One version check asks the driver three times; the number must stay 3 when the driver is
  // reused below.
  EXPECT_EQ(s->version_calls, 3);
  IpcChannel* c = ipc_stream_channel(channel[0]);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->driver, static_cast<void*>(GetModuleHandleA("combo_ok.dll")));
  EXPECT_EQ(c->driver_main, reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("combo_ok.dll"),
                                                                   "driver_main_loop")));
  EXPECT_EQ(c->in_handle, 0);

  // The driver kept its own copy of this runtime's 12 operations.
  EXPECT_EQ(s->shm_calls, 1);
  AlShmOps* ours = al_shm_ops_create();
  ASSERT_NE(ours, nullptr);
  // A freshly made table holds the same entries, so equal bytes show that the driver received this
  // runtime's operations. The fresh table belongs to the test and is freed here.
  EXPECT_EQ(std::memcmp(s->shm_copy, ours, sizeof s->shm_copy), 0);
  mal_free(ours, "test");
  EXPECT_EQ(s->take, &dir_fd_write);
  EXPECT_EQ(s->put, &ipc_dir_put);
  EXPECT_EQ(s->close, &ipc_dir_close);
  EXPECT_EQ(s->clear_error, &ipc_dir_clear_error);

  // The client's request reaches the driver through the queue, the
  // driver's answer comes back the same way.
  ASSERT_GE(swrite("request", 8, channel[1]), 0);
  // Without the flush the request would stay in the stream's buffer and the driver would find an
  // empty queue. The 8 bytes are 7 letters and the closing NUL.
  ASSERT_EQ(sflush(channel[1]), 0);
  char got[64] = {};
  EXPECT_EQ(s->take(got, sizeof got), 8);
  EXPECT_STREQ(got, "request");
  // One queue carries both directions, so the request has to be taken out before the answer is put
  // in; otherwise the client would read back its own request.
  EXPECT_EQ(s->put("answer", 7), 7);
  char reply[64];
  ASSERT_EQ(sgetstr(channel[0], reply), 0);
  EXPECT_STREQ(reply, "answer");

  close_channel(channel);
  // Closing ends the use of the driver but does not unload it: its counters are read again through
  // s below.
  EXPECT_FALSE(ipc_driver_in_use());
  EXPECT_EQ(ipc_client_channels(), nullptr);

  // Again under the same name: the loaded driver, no second check.
  ASSERT_EQ(ipc_open_server("drv", channel, 0, 0, nullptr, nullptr), 0) << ipc_get_message();
  EXPECT_EQ(s->version_calls, 3);
  EXPECT_EQ(s->init_calls, 1);
  EXPECT_EQ(s->shm_calls, 1);
  close_channel(channel);

  // Another name for a driver: refused, one driver per process.
  EXPECT_EQ(ipc_open_server("drvother", channel, 0, 0, nullptr, nullptr), -1);
  EXPECT_EQ(std::string(ipc_get_message()),
            "A new instance of the combo-driver (drvother) did not match with the previously "
            "used one (drv). The driver cannot be used.");
  EXPECT_EQ(ipc_get_message_class(), IPC_MSG_CONFIG);
}

TEST_F(Driver, RefusedDrivers) {
  std::string port = version_info_item(0);
  struct Case {
    const char* name;
    std::string message;
  } cases[] = {
      {"drvlate", "Combo-driver '" + fixture("combo_late") +
                      "' has wrong version (9.1a.01:" + port +
                      ":release build: Tue 2016/06/07 11:25:06), compared to expected "
                      "version (9.1a.01:" +
                      port + ":release build: Tue 2016/06/07 11:25:05) of '"},
      {"drvnosym", "Error: cannot find function symbol 'dbs_get_server_property' in '" +
                       fixture("combo_nosym") + "': Load of function symbol failed"},
      {"drvnover",
       "Error: cannot find required function symbol in '" + fixture("combo_nover") + "'"},
      {"drvmissing", "Error: Cannot open shared library '" + fixture("combo_missing") + "': "},
  };
  for (const Case& c : cases) {
    STREAM* channel[2] = {};
    EXPECT_EQ(ipc_open_server(c.name, channel, 0, 0, nullptr, nullptr), -1) << c.name;
    std::string message = ipc_get_message();
    // Position 0 means the expected text is a prefix. What follows, such as the system's reason
    // for a file that cannot be opened, is not compared.
    EXPECT_EQ(message.find(c.message), 0u) << message;
    EXPECT_EQ(ipc_get_message_class(), IPC_MSG_CONFIG) << c.name;
    EXPECT_FALSE(ipc_driver_in_use()) << c.name;
    EXPECT_EQ(ipc_client_channels(), nullptr) << c.name;
    // Gives the next case a fresh start, so its message is about its own library and not about
    // this failed try.
    ipc_dir_seam_forget_driver();
  }
}

TEST_F(Driver, FailedTryIsFollowedByANewOne) {
  STREAM* channel[2] = {};
  EXPECT_EQ(ipc_open_server("drvnosym", channel, 0, 0, nullptr, nullptr), -1);
  // A driver that failed to bind does not block another name, unlike one that was bound. The
  // earlier failure is mentioned in the log, and the open itself succeeds.
  ASSERT_EQ(ipc_open_server("drv", channel, 0, 0, nullptr, nullptr), 0) << ipc_get_message();
  EXPECT_TRUE(
      reported("A previous try of starting the combo-driver (drvnosym) most probably "
               "failed (other log message(s) may point to a cause) and a new try will "
               "be performed."));
  close_channel(channel);
}

TEST_F(Driver, FallbackToTheStandaloneServer) {
  load_default_resources(0);
  STREAM* channel[2] = {};
  // Falling back is off by default, so the failed driver ends the open although a pipe entry of
  // the same name exists.
  EXPECT_EQ(ipc_open_server("fallback", channel, 0, 0, nullptr, nullptr), -1);
  ASSERT_EQ(res_set_by_name("allow_fallback_to_standalone_driver", nullptr, "1", 1, 0, 1), 0);
  std::uint32_t flags = 0;
  ASSERT_EQ(ipc_open_server("fallback", channel, 0, 0, nullptr, &flags), 0) << ipc_get_message();
  // The pipe flag shows that the second entry served the request.
  EXPECT_TRUE(flags & IPC_PIPE);
  EXPECT_TRUE(reported("Error: cannot find function symbol 'dbs_get_server_property'"));
  // The length includes the NUL, which the server needs to find the end of the text.
  swrite("hi", 3, channel[1]);
  sflush(channel[1]);
  char reply[64];
  ASSERT_EQ(sgetstr(channel[0], reply), 0);
  EXPECT_STREQ(reply, "echo:hi");
  // Ends the server's loop before the channel is closed.
  swrite("quit", 5, channel[1]);
  sflush(channel[1]);
  close_channel(channel);
  // Resources outlive the test, so the default is put back for the tests that follow.
  res_set_by_name("allow_fallback_to_standalone_driver", nullptr, "0", 1, 0, 1);
}

}  // namespace
