// The application object on Wine's process start, shell execution and file
// associations, with the helper program (ts_apphelper.exe beside this test):
// redirection and the end reported with {code, 6}, "status" false ignored,
// a poll before the idle drain reporting once, failed redirections with
// their reasons and no process, only the standard handles inherited, a
// destroy with a running child leaving no watcher, the shell start and its
// failure, a document started through its associated program.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "al_envpath.h"
#include "ts_applet.h"
#include "ts_calldata.h"
#include "ts_capture.h"
#include "ts_classes.h"
#include "ts_eventsrc.h"
#include "ts_names.h"

namespace {

using Ends = std::vector<std::pair<int, int>>;

std::string tmpPath(const std::string& name) { return std::string(get_qor_tmp_dir()) + "\\" + name; }

std::string helperPath() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.find_last_of("\\/")) + "\\ts_apphelper.exe";
}

void writeFile(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD n = 0;
  WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
  CloseHandle(h);
}

std::string readFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "(missing)";
  std::string out(1 << 16, '\0');
  DWORD n = 0;
  ReadFile(h, out.data(), DWORD(out.size()), &n, nullptr);
  CloseHandle(h);
  out.resize(n);
  return out;
}

bool exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int recordEnd(TsObjectRec*, TsPointer client, TsPointer call) {
  const auto* t = static_cast<const TsTerminationCallData*>(call);
  static_cast<Ends*>(client)->push_back({t->exitCode, t->reason});
  return 0;
}

// Runs the idle drain (and the window messages) until DONE or ten seconds.
bool drainUntil(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    TsThreadSynchronizer::runPending();
    Sleep(10);
  }
  return true;
}

// Waits without draining.
bool waitFor(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    Sleep(10);
  }
  return true;
}

struct App {
  TsApplicationObjectRec* object = nullptr;
  Ends ends;

  // Made with "status" false and the callback in place, then started by
  // setting "status" true, as the server does.
  explicit App(std::vector<std::pair<const char*, std::string>> texts, bool running = false) {
    std::vector<TsArg> args;
    for (auto& t : texts) args.push_back({t.first, reinterpret_cast<TsArgVal>(t.second.c_str())});
    if (running) args.push_back({TsN_status, 1});
    object = static_cast<TsApplicationObjectRec*>(tsCreateObject(
        "app", &tsApplicationObjectClassRec, nullptr, args.data(), Cardinal(args.size())));
    tsAddToList(&object->callback, new TsFunctionCallback(object, recordEnd, &ends));
  }
  ~App() {
    if (object) object->destroy();
  }
  void setStatus(Boolean on) {
    TsArg args[] = {{TsN_status, TsArgVal(on)}};
    object->setValues(args, 1);
  }
  std::int32_t get(const char* name) {
    std::int32_t value = 0;
    if (name == std::string(TsN_status)) {
      Boolean b = 0;
      TsArg args[] = {{TsN_status, reinterpret_cast<TsArgVal>(&b)}};
      object->getValues(args, 1);
      return b;
    }
    TsArg args[] = {{name, reinterpret_cast<TsArgVal>(&value)}};
    object->getValues(args, 1);
    return value;
  }
};

class TsAppletWine : public ::testing::Test {
 protected:
  void TearDown() override {
    // Nothing a test started is left for the next one.
    drainUntil([] { return !TsThreadSynchronizer::pending(); });
  }
};

// The three files become the program's standard handles; the program named
// apart keeps its first parameter ("sleep=..."); "status" set false while it
// runs stays true; its end comes back once with {3, 6}.
TEST_F(TsAppletWine, RedirectedProgramReportsItsEnd) {
  const std::string in = tmpPath("applet in.txt"), out = tmpPath("applet out.txt"),
                    err = tmpPath("applet err.txt");
  writeFile(in, "hello\r\nworld");
  App app({{TsN_appName, helperPath()},
           {TsN_commandLine, "sleep=300 cat err=oops code=3"},
           {TsN_stdin, in},
           {TsN_stdout, out},
           {TsN_stderr, err}});
  app.setStatus(1);
  EXPECT_EQ(app.get(TsN_reason), 6);
  EXPECT_EQ(app.get(TsN_status), 1);
  app.setStatus(0);
  EXPECT_EQ(app.object->status, 1);
  ASSERT_TRUE(drainUntil([&] { return !app.ends.empty(); }));
  EXPECT_EQ(app.ends, (Ends{{3, 6}}));
  EXPECT_EQ(app.get(TsN_status), 0);
  EXPECT_EQ(app.get(TsN_exitCode), 3);
  EXPECT_EQ(readFile(out), "hello\r\nworld");
  EXPECT_EQ(readFile(err), "oops");
  // A second start with the same launcher.
  app.setStatus(1);
  ASSERT_TRUE(drainUntil([&] { return app.ends.size() == 2; }));
  EXPECT_EQ(app.ends[1], std::make_pair(3, 6));
  for (const std::string& p : {in, out, err}) DeleteFileA(p.c_str());
}

// An object created with "status" true starts at once.
TEST_F(TsAppletWine, CreatedRunning) {
  const std::string out = tmpPath("applet created.txt");
  App app({{TsN_appName, helperPath()}, {TsN_commandLine, "out=done code=2"}, {TsN_stdout, out}},
          true);
  EXPECT_EQ(app.object->reason, 6);
  ASSERT_TRUE(drainUntil([&] { return !app.ends.empty(); }));
  EXPECT_EQ(app.ends, (Ends{{2, 6}}));
  EXPECT_EQ(readFile(out), "done");
  DeleteFileA(out.c_str());
}

// Reading "status" after the program ended but before the idle drain
// reports the end at once; the drained job then does nothing.
TEST_F(TsAppletWine, PollBeforeTheDrainReportsOnce) {
  const std::string out = tmpPath("applet poll.txt");
  App app({{TsN_appName, helperPath()}, {TsN_commandLine, "code=5"}, {TsN_stdout, out}});
  app.setStatus(1);
  ASSERT_EQ(app.object->reason, 6);
  ASSERT_TRUE(waitFor([&] { return app.get(TsN_status) == 0; }));
  EXPECT_EQ(app.ends, (Ends{{5, 6}}));
  EXPECT_TRUE(TsThreadSynchronizer::pending() || tsAppletWatchersRunning() > 0);
  drainUntil([] { return !TsThreadSynchronizer::pending() && tsAppletWatchersRunning() == 0; });
  EXPECT_EQ(app.ends, (Ends{{5, 6}}));
  DeleteFileA(out.c_str());
}

// A file or directory that cannot be had ends the start before any
// process: its reason, "status" false, no end reported, nothing run.
TEST_F(TsAppletWine, FailedRedirectionStartsNothing) {
  const std::string mark = tmpPath("applet_mark.txt");
  const std::string missing = tmpPath("no such folder") + "\\file.txt";
  struct Case {
    const char* resource;
    std::string path;
    int reason;
  };
  const Case cases[] = {{TsN_directory, tmpPath("no such folder"), 0},
                        {TsN_stdin, tmpPath("no such input.txt"), 1},
                        {TsN_stdout, missing, 2},
                        {TsN_stderr, missing, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resource);
    DeleteFileA(mark.c_str());
    App app({{TsN_appName, helperPath()}, {TsN_commandLine, "mark=" + mark}, {c.resource, c.path}});
    app.setStatus(1);
    EXPECT_EQ(app.get(TsN_reason), c.reason);
    EXPECT_EQ(app.get(TsN_status), 0);
    drainUntil([] { return !TsThreadSynchronizer::pending(); });
    EXPECT_TRUE(app.ends.empty());
    Sleep(200);
    EXPECT_FALSE(exists(mark));
  }
}

// An inheritable handle of the client never reaches the started program:
// only its standard handles do. The same probe through a plain start that
// inherits everything shows the handle, so the probe sees what it should.
TEST_F(TsAppletWine, OnlyTheStandardHandlesAreInherited) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE secret = CreateEventW(&sa, TRUE, TRUE, nullptr);
  ASSERT_NE(secret, nullptr);
  char hex[32];
  snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(secret)));
  const std::string out = tmpPath("applet probe.txt");
  {
    App app({{TsN_appName, helperPath()},
             {TsN_commandLine, std::string("probe=") + hex + " out=done"},
             {TsN_stdout, out}});
    app.setStatus(1);
    ASSERT_TRUE(drainUntil([&] { return !app.ends.empty(); }));
    EXPECT_EQ(readFile(out), std::string(hex) + " closed\ndone");
  }

  HANDLE file = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0,
                            nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = file;
  PROCESS_INFORMATION pi = {};
  std::string line = "\"" + helperPath() + "\" probe=" + hex;
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                             nullptr, nullptr, &si, &pi));
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(file);
  EXPECT_EQ(readFile(out), std::string(hex) + " open\n");
  CloseHandle(secret);
  DeleteFileA(out.c_str());
}

// Destroying the object while its program runs stops the watcher (which
// waited on a handle of its own) and reports nothing; the program runs on.
TEST_F(TsAppletWine, DestroyWithARunningChildLeavesNoWatcher) {
  const std::string mark = tmpPath("applet_late_mark.txt"), out = tmpPath("applet late.txt");
  DeleteFileA(mark.c_str());
  const int before = tsAppletWatchersRunning();
  Ends ends;
  {
    App app({{TsN_appName, helperPath()},
             {TsN_commandLine, "sleep=1000 mark=" + mark},
             {TsN_stdout, out}});
    app.setStatus(1);
    ASSERT_EQ(app.object->reason, 6);
    EXPECT_EQ(tsAppletWatchersRunning(), before + 1);
    app.object->destroy();
    app.object = nullptr;
    ends = app.ends;
  }
  EXPECT_TRUE(waitFor([&] { return tsAppletWatchersRunning() == before; }));
  drainUntil([] { return !TsThreadSynchronizer::pending(); });
  EXPECT_TRUE(ends.empty());
  EXPECT_TRUE(waitFor([&] { return exists(mark); })) << "the program was stopped";
  Sleep(100);
  DeleteFileA(mark.c_str());
  DeleteFileA(out.c_str());
}

// A verb without redirection goes straight through the shell, which hands
// back the process; a program that cannot be started at all reports its
// end at once with the system's error and reason 4, and the error text.
TEST_F(TsAppletWine, ShellStartAndItsFailure) {
  {
    App app({{TsN_appName, helperPath()}, {TsN_commandLine, "code=7"}, {TsN_label, "open"}});
    app.setStatus(1);
    EXPECT_EQ(app.object->reason, 6);
    ASSERT_TRUE(drainUntil([&] { return !app.ends.empty(); }));
    EXPECT_EQ(app.ends, (Ends{{7, 6}}));
  }
  TsLogCapture capture;
  App app({{TsN_appName, "C:\\no such folder\\program.exe"}, {TsN_commandLine, "a b"}});
  app.setStatus(1);
  EXPECT_EQ(app.get(TsN_status), 0);
  EXPECT_EQ(app.get(TsN_reason), 4);
  ASSERT_EQ(app.ends.size(), 1u);
  EXPECT_NE(app.ends[0].first, 0);
  EXPECT_EQ(app.ends[0].second, 4);
  EXPECT_EQ(app.get(TsN_exitCode), app.ends[0].first);
  const std::vector<std::string> texts = TsLogCapture::texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Couldn't create process. AppName=C:\\no such folder\\program.exe, "
                      "CommandLine=a b, Verb=, Error=" +
                          std::to_string(app.ends[0].first));
  drainUntil([] { return !TsThreadSynchronizer::pending(); });
  EXPECT_EQ(app.ends.size(), 1u);
}

// A document of an extension associated with the helper (registered for
// this test, removed afterwards) starts the helper with the quoted document
// path as its parameter; the helper runs the document's commands.
TEST_F(TsAppletWine, DocumentStartsItsAssociatedProgram) {
  const std::string command = "\"" + helperPath() + "\" \"%1\"";
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".qorappletdoc", 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("QorAppletDoc"), 13);
  RegCloseKey(key);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "QorAppletDoc\\shell\\open\\command", 0, nullptr, 0,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                 DWORD(command.size() + 1));
  RegCloseKey(key);

  const std::string doc = tmpPath("applet doc.qorappletdoc"), mark = tmpPath("applet_doc_mark.txt");
  writeFile(doc, "code=9 mark=" + mark);
  DeleteFileA(mark.c_str());
  {
    App app({{TsN_commandLine, doc}});
    app.setStatus(1);
    EXPECT_EQ(app.object->reason, 6);
    ASSERT_TRUE(drainUntil([&] { return !app.ends.empty(); }));
    EXPECT_EQ(app.ends, (Ends{{9, 6}}));
    EXPECT_NE(readFile(mark).find("\"" + doc + "\""), std::string::npos) << readFile(mark);
  }
  RegDeleteTreeA(HKEY_CLASSES_ROOT, "QorAppletDoc");
  RegDeleteTreeA(HKEY_CLASSES_ROOT, ".qorappletdoc");
  DeleteFileA(doc.c_str());
  DeleteFileA(mark.c_str());
}

}  // namespace
