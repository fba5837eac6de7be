// The application object under Wine in the mode without configuration
// file: settings from the command line and the environment, the connect
// with its "O.K." acknowledgement over loopback (the protocol connect is
// the test's seam), the server's start-up data, the lost connection with
// its reconnect or stop, Quit once, the start-up refusals.
#include <gtest/gtest.h>

#include <winsock2.h>
// (winsock2.h before windows.h)
#include "qv_app.h"

#include <deque>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_str.h"
#include "ds_error.h"
#include "ds_trace.h"
#include "nw_ipc.h"
#include "nw_sock.h"
#include "qortest.h"
#include "qv_config.h"
#include "qv_error.h"
#include "qv_logo.h"
#include "qv_msgwin.h"
#include "qv_seams.h"
#include "qv_sockdata.h"

namespace {

std::vector<std::string> g_boxes;
std::deque<int> g_answers;
int boxAnswer(const std::string& text, unsigned) {
  g_boxes.push_back(text);
  if (g_answers.empty()) return IDNO;
  const int a = g_answers.front();
  g_answers.pop_front();
  return a;
}

SOCKET g_listener = INVALID_SOCKET;
std::vector<SOCKET> g_peers;
SOCKET g_client = INVALID_SOCKET;  // the client end of the newest connection
int g_dmClose = 0;
std::vector<std::string> g_argv;

// What the transport's input callback does when input waits (the display
// manager's work in the program).
void (*g_onInput)() = nullptr;
void callback(STREAM*, int event, int code, void*) {
  if (event == 1 && code == 0 && g_onInput) g_onInput();
}

bool connectSeam(int argc, char** argv, STREAM** in, STREAM** out) {
  g_argv.assign(argv, argv + argc);
  sockaddr_in a{};
  int len = sizeof a;
  getsockname(g_listener, reinterpret_cast<sockaddr*>(&a), &len);
  SOCKET c = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
  g_client = c;
  g_peers.push_back(accept(g_listener, nullptr, nullptr));
  IpcChannel* ch = ipc_socket_channel(IPC_CLIENT | IPC_SOCKET | IPC_MUTED, c);
  if (WS_AttachProcess("srv", ch->in, callback, nullptr, QvCWinApp::OnConnectionLost) != 0)
    return false;
  *in = ch->in;
  *out = ch->out;
  return true;
}

std::string readPeer(SOCKET s, std::size_t n) {
  std::string got;
  DWORD timeout = 10000;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&timeout), sizeof timeout);
  char b[64];
  while (got.size() < n) {
    const int r = recv(s, b, static_cast<int>(std::min<std::size_t>(sizeof b, n - got.size())), 0);
    if (r <= 0) break;
    got.append(b, static_cast<std::size_t>(r));
  }
  return got;
}

bool app_connected() {
  QvCWinApp* a = QvCWinApp::current();
  return a && a->connected() && SocketData::current() != nullptr;
}

// Runs the application's loop one message at a time until DONE, or WM_QUIT.
bool pump(QvCWinApp& app, bool (*done)(QvCWinApp&), bool* quit) {
  const ULONGLONG end = GetTickCount64() + 15000;
  while (!done(app)) {
    if (GetTickCount64() > end) return false;
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!app.pumpMessage()) {
        *quit = true;
        return true;
      }
    } else {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }
  return true;
}

class App : public ::testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    g_answers.clear();
    g_dmClose = 0;
    g_onInput = nullptr;
    QvCWinApp::setMessageBox(boxAnswer);
    // The program's start-up has OLE running when it makes the
    // configuration object.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    QvClientSeams seams{};
    seams.dmInit = [] { return true; };
    seams.dmClose = [] { ++g_dmClose; };
    seams.connectToQorshell = connectSeam;
    qvSetClientSeams(seams);
    WSADATA d;
    WSAStartup(MAKEWORD(2, 2), &d);
    g_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(g_listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(g_listener, 4);
    qortest::set_env("QOR", dir_.path().string());
    qortest::set_env("DS_AS", "srv1!qorshell");
  }
  void TearDown() override {
    SocketData::deleteCurrent();
    for (SOCKET s : g_peers) closesocket(s);
    g_peers.clear();
    closesocket(g_listener);
    qortest::unset_env("DS_AS");
    qortest::unset_env("QOR");
    qvSetClientSeams(QvClientSeams{});
    OleUninitialize();
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  qortest::TempDir dir_;
};

TEST_F(App, ConnectsAndAcknowledges) {
  QvCWinApp app;
  ASSERT_TRUE(app.Initialize("-noqvc -user dom\\joe -Embedding a \"b c\"")) << g_boxes.size();
  EXPECT_TRUE(app.connected());
  EXPECT_TRUE(app.startedEmbedded());
  EXPECT_EQ(readPeer(g_peers.at(0), 5), std::string("O.K.", 5));
  const QvStartupSettings& s = qvStartupSettings();
  EXPECT_STREQ(s.appServer, "srv1!qorshell");
  EXPECT_STREQ(s.loginDialog, "NO");
  EXPECT_STREQ(s.domain, "dom");
  EXPECT_STREQ(s.userName, "joe");
  EXPECT_EQ(g_argv, (std::vector<std::string>{"qv", "--", "-set", "QORSHELL_TAG=qorshell",
                                              "rovizodezuda", "a", "b c"}));
  EXPECT_TRUE(app.serverArguments().argv.empty());  // freed after the attempt
  EXPECT_TRUE(g_boxes.empty());

  // After the connect the logo shows the about view; "System Info ..." only
  // for tools version 10 and above.
  QvCStartupLogo* logo = QvCreateStartupLogo();
  ASSERT_NE(logo, nullptr);
  logo->ShowCentered();
  EXPECT_TRUE(logo->showingAbout());
  EXPECT_TRUE(IsWindowVisible(logo->okButton()));
  EXPECT_TRUE(IsWindowVisible(logo->textControl()));
  EXPECT_TRUE(IsWindowVisible(logo->systemInfoButton()));
  EXPECT_NE(logo->BuildText().find(L"Locale:\t\t"), std::wstring::npos);
  app.setToolsVersion(5);
  logo->ShowCentered();
  EXPECT_FALSE(IsWindowVisible(logo->systemInfoButton()));
  logo->destroyWindow();

  // The server's start-up data.
  char data[256];
  char* p = rec_put_text("port_set", "7.3", data);
  p = rec_put_text("charset", "HEBREW", p);
  p = rec_put_text("lang", "heb", p);
  p = rec_put_text("toptierhost", "tier1", p);
  p = rec_put(nullptr, nullptr, p, 0);
  EXPECT_TRUE(app.OnServerStartupInfo(data, static_cast<std::size_t>(p - data)));
  EXPECT_EQ(app.toolsVersion(), 10);
  EXPECT_TRUE(app.rightToLeft());
  EXPECT_EQ(app.GetHostName(), L"tier1");
  EXPECT_STREQ(qvStartupSettings().locale, "HEBREW");
  p = rec_put_text("port_set", "6.1", data);
  p = rec_put(nullptr, nullptr, p, 0);
  EXPECT_FALSE(app.OnServerStartupInfo(data, static_cast<std::size_t>(p - data)));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "This QV is not compatible with the qorshell of portingset 6.1");

  // Quit runs once.
  app.Quit(0);
  app.Quit(1);
  EXPECT_TRUE(app.quitting());
  EXPECT_EQ(g_dmClose, 1);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 0u);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// "/debug" opens the trace file and switches event and request tracing on;
// a longer word that starts like it goes to the server. Once connected,
// the protocol's reports reach the reporter through the client's sink
// alone, not a second time through the protocol's own hook.
TEST_F(App, DebugSwitchAndReportsShownOnce) {
  qortest::set_env("QOR_U", dir_.path().string());
  DsSetEventTrace(0);
  DsSetRequestTrace(0);
  {
    QvCWinApp app;
    ASSERT_TRUE(app.Initialize("-noqvc /debugger /debug"));
    EXPECT_EQ(DsGetEventTrace(), 1);
    EXPECT_EQ(DsGetRequestTrace(), 1);
    EXPECT_TRUE(QvIsTraceFileOpen());
    ASSERT_FALSE(g_argv.empty());
    EXPECT_EQ(g_argv.back(), "/debugger");
    EXPECT_EQ(DsSetErrorHook(nullptr), nullptr);
    app.Quit(0);
  }
  QvCloseTraceFile();
  DsSetEventTrace(0);
  DsSetRequestTrace(0);
  qortest::unset_env("QOR_U");
}

// The program can stop from inside the transport: the shell's CloseServer
// is handled in its input callback, and a broken connection that the user
// does not reconnect stops it from the transport's error handling. Quit
// closes the server streams, so the transport that serves them is gone by
// then, and the handler it returns into touches neither.
SocketData* g_transportAfterQuit = nullptr;
TEST_F(App, StopsFromInsideTheTransport) {
  const struct {
    const char* name;
    bool closeServer;
    std::vector<std::string> boxes;
  } cases[] = {
      {"CloseServer", true, {}},
      {"broken, not reconnected", false, {"Connection with server lost.\nReconnect ?"}},
  };
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    QvCWinApp app;
    ASSERT_TRUE(app.Initialize("-noqvc"));
    readPeer(g_peers.at(0), 5);
    g_transportAfterQuit = nullptr;
    if (c.closeServer) {
      g_onInput = [] {
        QvCWinApp::current()->Quit(0);
        g_transportAfterQuit = SocketData::current();
      };
      ASSERT_EQ(send(g_peers[0], "x", 1, 0), 1);
    } else {
      g_answers = {IDNO};
      PostMessageW(SocketData::current()->window(), kQvSocketMessage,
                   static_cast<WPARAM>(SocketData::current()->socket()),
                   WSAMAKESELECTREPLY(FD_READ, WSAECONNRESET));
    }
    bool quit = false;
    ASSERT_TRUE(pump(
        app, [](QvCWinApp&) { return false; }, &quit));
    EXPECT_TRUE(quit);
    EXPECT_TRUE(app.quitting());
    EXPECT_EQ(g_boxes, c.boxes);
    EXPECT_EQ(g_transportAfterQuit, nullptr);
    EXPECT_EQ(SocketData::current(), nullptr);
  }
}

TEST_F(App, LostConnectionReconnectsOrStops) {
  QvCWinApp app;
  ASSERT_TRUE(app.Initialize("-noqvc"));
  readPeer(g_peers.at(0), 5);
  // The shell goes away; the user asks for a reconnect, which succeeds.
  g_answers = {IDYES};
  closesocket(g_peers[0]);
  g_peers[0] = INVALID_SOCKET;
  bool quit = false;
  ASSERT_TRUE(pump(
      app, [](QvCWinApp&) { return g_peers.size() == 2 && SocketData::current(); }, &quit));
  ASSERT_FALSE(quit);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Connection with server lost.\nReconnect ?");
  EXPECT_TRUE(app.connected());
  EXPECT_EQ(readPeer(g_peers[1], 5), std::string("O.K.", 5));

  // A network error (posted here as the transport's window would get it)
  // breaks the connection without closing it; the reconnect replaces the
  // old transport, so the new connection's transport is the current one.
  g_answers = {IDYES};
  const HWND oldWindow = SocketData::current()->window();
  PostMessageW(SocketData::current()->window(), kQvSocketMessage,
               static_cast<WPARAM>(SocketData::current()->socket()),
               WSAMAKESELECTREPLY(FD_READ, WSAECONNRESET));
  ASSERT_TRUE(pump(
      app, [](QvCWinApp&) { return g_peers.size() == 3 && app_connected(); }, &quit));
  ASSERT_FALSE(quit);
  EXPECT_EQ(readPeer(g_peers[2], 5), std::string("O.K.", 5));
  ASSERT_NE(SocketData::current(), nullptr);
  EXPECT_EQ(SocketData::current()->socket(), g_client);
  EXPECT_NE(SocketData::current()->window(), oldWindow);
  EXPECT_FALSE(IsWindow(oldWindow));

  // It goes away again; this time the user declines and the program stops.
  g_answers = {IDNO};
  const std::size_t boxes = g_boxes.size();
  closesocket(g_peers[2]);
  g_peers[2] = INVALID_SOCKET;
  ASSERT_TRUE(pump(
      app, [](QvCWinApp& a) { return a.quitting(); }, &quit));
  EXPECT_EQ(g_boxes.size(), boxes + 1);
  EXPECT_TRUE(app.quitting());
}

// "Reconnect ?" answered Yes while a request's handler runs (the box is
// inside its modal loop): the reconnect waits until the handler has
// returned, then runs from the top of the loop.
bool g_inRequest = false;
TEST_F(App, ReconnectWaitsForTheRequestsHandler) {
  QvClientSeams seams{};
  seams.dmInit = [] { return true; };
  seams.dmClose = [] { ++g_dmClose; };
  seams.connectToQorshell = connectSeam;
  seams.requestInProgress = [] { return g_inRequest; };
  qvSetClientSeams(seams);
  QvCWinApp app;
  ASSERT_TRUE(app.Initialize("-noqvc"));
  readPeer(g_peers.at(0), 5);
  g_inRequest = true;
  g_answers = {IDYES};
  closesocket(g_peers[0]);
  g_peers[0] = INVALID_SOCKET;
  bool quit = false;
  ASSERT_TRUE(pump(
      app, [](QvCWinApp&) { return !g_boxes.empty(); }, &quit));
  // Messages and idle steps go on (the handler's own loop); no reconnect
  // inside it.
  auto loop = [&](ULONGLONG ms, bool (*done)()) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < end) {
      MSG m;
      if (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        if (!app.pumpMessage()) {
          quit = true;
          return;
        }
      } else {
        app.onIdle(0);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      }
    }
  };
  loop(300, [] { return false; });
  EXPECT_EQ(g_peers.size(), 1u);
  EXPECT_FALSE(app.connected());
  g_inRequest = false;
  loop(15000, [] { return g_peers.size() == 2 && SocketData::current() != nullptr; });
  ASSERT_EQ(g_peers.size(), 2u);
  EXPECT_FALSE(quit);
  EXPECT_TRUE(app.connected());
  EXPECT_EQ(readPeer(g_peers[1], 5), std::string("O.K.", 5));
  EXPECT_EQ(g_boxes.size(), 1u);
}

TEST_F(App, StartUpRefusals) {
  {
    QvCWinApp app;
    qortest::set_env("QOR_U", dir_.path().string());
    EXPECT_FALSE(app.Initialize("x.qvc"));  // no such file
    qortest::unset_env("QOR_U");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Could not load configuration file \"" + dir_.path().string() +
                              "\\config\\x.qvc\"");
  }
  g_boxes.clear();
  qortest::unset_env("QOR");
  {
    QvCWinApp app;
    EXPECT_FALSE(app.Initialize("-noqvc"));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Required environment variable 'QOR' was not set or empty");
  }
  g_boxes.clear();
  qortest::set_env("QOR", dir_.path().string());
  qortest::set_env("DS_AS", std::string(100, 'h'));
  {
    QvCWinApp app;
    EXPECT_FALSE(app.Initialize("-noqvc"));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "The value of DS_AS is too long");
  }
  // A connect that fails: one warning, then the closing message.
  g_boxes.clear();
  qortest::set_env("DS_AS", "srv1!qorshell");
  QvClientSeams failing{};
  failing.dmInit = [] { return false; };
  qvSetClientSeams(failing);
  qvDeleteMessageWindow();  // else its modal loop would wait for the user
  {
    QvCWinApp app;
    EXPECT_FALSE(app.Initialize("-noqvc"));
    EXPECT_FALSE(app.connected());
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[1].substr(0, 37), "An error occurred while executing QV.");
  }
}

}  // namespace

namespace {

// A .qvc written through the configuration object, as a user's tool would.
void saveConfiguration(const std::string& file) {
  CQvConfigurationDriver c;
  ASSERT_TRUE(c.create(L"Tolm.Configuration"));
  using D = CQvConfigurationDriver;
  c.SetText(D::kHostname, L"srv7");
  c.SetText(D::kServerQOR, L"/qor/env");
  c.SetText(D::kProtocol, L"TOLM");  // before the port: it puts its own default
  VARIANT port;
  VariantInit(&port);
  port.vt = VT_UI2;
  port.uiVal = 7200;
  c.putProperty(D::kPortnumber, port);
  c.SetText(D::kLoginDialog, L"NO");
  c.SetText(D::kUsername, L"anne");
  c.SetText(D::kPassword, L"s3cret");
  c.SetText(D::kCommand, L"tolm menu");
  c.SetText(D::kRTLReading, L"yes");
  ASSERT_TRUE(c.Save(fw::widen(file)));
}

TEST_F(App, StartsFromAConfigurationFile) {
  const std::string folder = dir_.path().string() + "\\config";
  CreateDirectoryA(folder.c_str(), nullptr);
  qortest::set_env("QOR_U", dir_.path().string());
  {
    // The per-user registration of a first start makes the class known.
    QvPerUserRegistration r;
    r.Run(dir_.path().string());
  }
  saveConfiguration(folder + "\\x.qvc");
  {
    QvCWinApp app;
    ASSERT_TRUE(app.Initialize("-user dom\\joe x.qvc more")) << (g_boxes.empty() ? "" : g_boxes[0]);
    EXPECT_TRUE(g_boxes.empty());
    const QvStartupSettings& s = qvStartupSettings();
    EXPECT_EQ(std::string(s.configFile), folder + "\\x.qvc");
    EXPECT_EQ(app.GetTrayTip(), L"x.qvc");
    EXPECT_STREQ(s.hostName, "srv7");
    EXPECT_STREQ(s.port, "7200");
    EXPECT_STREQ(s.serverEnv, "/qor/env");
    EXPECT_STREQ(s.protocol, "TOLM");
    EXPECT_STREQ(s.domain, "dom");  // the command line's user over the file's
    EXPECT_STREQ(s.userName, "joe");
    EXPECT_STREQ(s.serverUser, "joe");
    // The file's command, a blank, and what the switches left.
    EXPECT_STREQ(s.command, "tolm menu    more");
    EXPECT_STREQ(s.rightToLeft, "true");
    EXPECT_STREQ(s.appServer, "srv7!qorshell");
    EXPECT_EQ(std::string(s.className).rfind("Tolm.Application", 0), 0u) << s.className;
    EXPECT_EQ(s.defaultConfig, 0);
    // The remote start logs in with the file's values (the program's
    // runtime is in embedded mode from its first step).
    al_set_embedded_mode();
    IpcRemoteInfo remote;
    ASSERT_EQ(ipc_get_remote_info(&remote, "srv7"), 0);
    EXPECT_STREQ(remote.host, "srv7");
    EXPECT_STREQ(remote.port, "7200");
    EXPECT_STREQ(remote.user, "dom\\joe");
    EXPECT_STREQ(remote.directory, "/qor/env");
    EXPECT_EQ(remote.protocol, IPC_LOGIN_TOLM);
    EXPECT_STREQ(remote.password, "s3cret");
    ipc_remote_info_clear(&remote);
    app.Quit(0);
  }

  // "/reg": the first free temporary name, its local server quoting the
  // program, removed again by Quit.
  HKEY taken = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"Tolm.Application.Temp.000000", 0, nullptr, 0,
                            KEY_WRITE, nullptr, &taken, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(taken);
  {
    QvCWinApp app;
    ASSERT_TRUE(app.Initialize("x.qvc /reg"));
    const QvStartupSettings& s = qvStartupSettings();
    EXPECT_STREQ(s.className, "Tolm.Application.Temp.000001");
    EXPECT_EQ(std::string(s.command).find("/reg"), std::string::npos);
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    const std::wstring key = L"CLSID\\" + fw::widen(s.classId) + L"\\LocalServer32";
    ASSERT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value,
                           &size),
              ERROR_SUCCESS);
    wchar_t me[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, me, MAX_PATH);
    EXPECT_EQ(std::wstring(value),
              L"\"" + std::wstring(me) + L"\" /Automation \"" + fw::widen(folder) + L"\\x.qvc\"");
    size = sizeof value;
    ASSERT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, L"Tolm.Application.Temp.000001\\CLSID", nullptr,
                           RRF_RT_REG_SZ, nullptr, value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(fw::narrow(value), s.classId);
    const std::string id = s.classId;
    app.Quit(0);
    HKEY gone = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Tolm.Application.Temp.000001", 0, KEY_READ, &gone),
              ERROR_SUCCESS);
    EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, (L"CLSID\\" + fw::widen(id)).c_str(), 0, KEY_READ,
                            &gone),
              ERROR_SUCCESS);
  }
  RegDeleteKeyW(HKEY_CLASSES_ROOT, L"Tolm.Application.Temp.000000");

  // A user the object refuses stops the start-up: the file's own user would
  // log in instead.
  g_boxes.clear();
  for (const std::string& user : {std::string(400, 'u'), "dom\\" + std::string(400, 'u')}) {
    QvCWinApp app;
    EXPECT_FALSE(app.Initialize("-user " + user + " x.qvc"));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "The user name of the command line cannot be used with this configuration");
    g_boxes.clear();
  }

  // A value too long for its buffer stops the start-up naming it.
  {
    CQvConfigurationDriver c;
    ASSERT_TRUE(c.create(L"Tolm.Configuration"));
    ASSERT_TRUE(c.Load(fw::widen(folder + "\\x.qvc")));
    c.SetText(CQvConfigurationDriver::kQorshell, std::wstring(200, L's'));
    ASSERT_TRUE(c.Save(fw::widen(folder + "\\long.qvc")));
  }
  g_boxes.clear();
  {
    QvCWinApp app;
    EXPECT_FALSE(app.Initialize("long.qvc"));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "The configuration value Qorshell is too long");
  }

  // A start that fails after "/reg" leaves no temporary class behind.
  QvClientSeams failing{};
  failing.dmInit = [] { return false; };
  qvSetClientSeams(failing);
  qvDeleteMessageWindow();  // else its modal loop would wait for the user
  {
    QvCWinApp app;
    EXPECT_FALSE(app.Initialize("x.qvc /reg"));
    HKEY left = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"Tolm.Application.Temp.000000", 0, KEY_READ, &left),
              ERROR_SUCCESS);
  }
  qortest::unset_env("QOR_U");
}

}  // namespace
