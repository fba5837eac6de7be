// The window side of qap on the display: the abort dialog from the
// library's template with its texts from the message file, Cancel and the
// pump, the progress display on a host window, and the help file choice.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qap.h"
#include "qap_int.h"
#include "qap_progress.h"
#include "qap_sys.h"
#include "qap_ui.h"
#include "qortest.h"

namespace {

void spit(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int g_host_messages = 0;
constexpr UINT kProbe = WM_APP + 7;

LRESULT CALLBACK host_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kProbe) ++g_host_messages;
  return DefWindowProcA(w, msg, wp, lp);
}

// A host window on the display and a context whose messages come from a
// fixture message file.
struct Host {
  qortest::TempDir temp;
  std::string dir = temp.path().string();
  std::unique_ptr<QapData> ctx = std::make_unique<QapData>();
  HWND window = nullptr;
  Host() {
    std::memset(ctx.get(), 0, sizeof *ctx);
    QapInitQapData(ctx.get());
    QapInitInstInfo(ctx.get());
    qap::copy_to(ctx->ProductName, "Qor");
    qap::copy_to(ctx->CdDir, dir);
    qap::copy_to(ctx->TmpDir, dir);
    qap::copy_to(ctx->Clan, "EN");
    CreateDirectoryA((dir + "\\lang").c_str(), nullptr);
    spit(dir + "\\lang\\Qor_EN.qlf",
         "ttqap.170.labo:Installing the environment\n"
         "ttqap.dlg.cancel:Stop\n"
         "ttqap.dlg.cancelPro:Press Stop to end the installation.\n");
    WNDCLASSA wc{};
    wc.lpfnWndProc = host_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QapGuiTestHost";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "QapGuiTestHost", "Installer", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             30, 30, 600, 400, nullptr, nullptr, wc.hInstance, nullptr);
    UpdateWindow(window);
  }
  ~Host() {
    QapFreeQapData(ctx.get());
    DestroyWindow(window);
  }
};

void settle() {
  for (int i = 0; i < 20; ++i) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(10);
  }
}

std::string text_of(HWND w) {
  char buf[256] = "";
  GetWindowTextA(w, buf, sizeof buf);
  return buf;
}

TEST(QapAbortDialog, ShowsItsTextsAndCancelStopsTheStep) {
  Host h;
  EXPECT_EQ(QapCreateAbort(h.window, "no-such-library.dll", h.ctx.get()), QAP_E_NO_DIALOG);
  EnableWindow(h.window, FALSE);  // as a host does while a step runs
  ASSERT_EQ(QapCreateAbort(h.window, "qap.dll", h.ctx.get()), 0);
  HWND dialog = static_cast<HWND>(qap::abort_window());
  ASSERT_TRUE(IsWindow(dialog));
  EXPECT_EQ(text_of(dialog), "Installing the environment");
  EXPECT_EQ(text_of(GetDlgItem(dialog, IDCANCEL)), "Stop");
  EXPECT_EQ(text_of(GetDlgItem(dialog, 1001)), "Press Stop to end the installation.");
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDCANCEL));
  settle();
  qortest::save_screenshot(L"qap_abort_dialog");

  // While the dialog is up the pump serves the host's messages too.
  g_host_messages = 0;
  PostMessageA(h.window, kProbe, 0, 0);
  EXPECT_EQ(qap::pump(), 1);
  EXPECT_EQ(g_host_messages, 1);
  EXPECT_FALSE(qap::abort_requested());

  SendMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0);
  EXPECT_TRUE(qap::abort_requested());
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(IsWindowEnabled(h.window));
  // The next pump answers 0 and leaves the host's messages alone.
  PostMessageA(h.window, kProbe, 0, 0);
  EXPECT_EQ(qap::pump(), 0);
  EXPECT_EQ(g_host_messages, 1);
  QapDestroyAbort();
  EXPECT_FALSE(qap::abort_requested());
  // Without a dialog the pump serves everything.
  EXPECT_EQ(qap::pump(), 1);
  EXPECT_EQ(g_host_messages, 2);
}

TEST(QapAbortDialog, ClosingFromTheSystemMenuActsAsCancel) {
  Host h;
  ASSERT_EQ(QapCreateAbort(h.window, "qap.dll", h.ctx.get()), 0);
  HWND dialog = static_cast<HWND>(qap::abort_window());
  SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  settle();
  EXPECT_TRUE(qap::abort_requested());
  EXPECT_FALSE(IsWindow(dialog));
  // A dialog still up when the run ends goes with the context.
  ASSERT_EQ(QapCreateAbort(h.window, "qap.dll", h.ctx.get()), 0);
  dialog = static_cast<HWND>(qap::abort_window());
  QapFreeQapData(h.ctx.get());
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(qap::abort_window(), nullptr);
}

RECT child_rect(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST(QapProgress, BarAndStatusLineSitOnTheHostWindow) {
  Host h;
  ASSERT_EQ(QapLogfileOpen(h.ctx.get()), 0);
  ASSERT_EQ(QapCreateProgressBar(h.window, h.ctx.get()), 0);
  HWND bar = static_cast<HWND>(h.ctx->ProgressBar), status = static_cast<HWND>(h.ctx->StatusLine);
  ASSERT_TRUE(IsWindow(bar));
  ASSERT_TRUE(IsWindow(status));
  EXPECT_EQ(GetParent(bar), h.window);
  RECT client{};
  GetClientRect(h.window, &client);
  RECT b = child_rect(h.window, bar), s = child_rect(h.window, status);
  EXPECT_EQ(b.left, 12);
  EXPECT_EQ(b.right, client.right - 12);
  EXPECT_EQ(b.top, static_cast<int>(client.bottom * 0.7));
  EXPECT_EQ(b.bottom - b.top, 15);
  EXPECT_EQ(s.left, 12);
  EXPECT_EQ(s.right, client.right - 12);
  EXPECT_EQ(s.top, static_cast<int>(client.bottom * 0.6));
  EXPECT_EQ(s.bottom - s.top, 25);
  EXPECT_TRUE(GetWindowLongA(status, GWL_STYLE) & ES_READONLY);
  EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), 100);

  EXPECT_EQ(QapUpdateProgressBar(40, "Copying files", h.ctx.get()), 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 40);
  EXPECT_EQ(text_of(status), "Copying files");
  settle();
  qortest::save_screenshot(L"qap_progress_40");
  // -1 with a text: only the text changes (and is logged).
  EXPECT_EQ(QapUpdateProgressBar(-1, "Registering", h.ctx.get()), 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 40);
  EXPECT_EQ(text_of(status), "Registering");
  // A position without a text keeps the text.
  EXPECT_EQ(QapUpdateProgressBar(70, nullptr, h.ctx.get()), 0);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 70);
  EXPECT_EQ(text_of(status), "Registering");
  std::string log = slurp(h.dir + "\\QorClient.log");
  EXPECT_NE(log.find(" INFO - Copying files \n"), std::string::npos) << log;
  EXPECT_NE(log.find(" INFO - Registering \n"), std::string::npos) << log;

  EXPECT_EQ(QapDestroyProgressBar(h.ctx.get()), 0);
  EXPECT_FALSE(IsWindow(bar));
  EXPECT_FALSE(IsWindow(status));
  EXPECT_EQ(+h.ctx->ProgressWindow, nullptr);
  // Without a window only the log line is written.
  EXPECT_EQ(QapUpdateProgressBar(10, "late", h.ctx.get()), 0);
  QapLogfileClose(0, h.ctx.get());
}

// The porting set installed on this computer, the fake server shell
// unpacking, with the bar on the host window: its positions only rise, the
// status line names each step, and the window is saved for people to see.
HWND g_bar = nullptr;
std::vector<int> g_positions;
std::vector<std::string> g_texts;
void bar_seen(int position, const char* text) {
  // Called before the bar moves: what it shows is the position before.
  g_positions.push_back(static_cast<int>(SendMessageA(g_bar, PBM_GETPOS, 0, 0)));
  if (position < 0 && text && *text) g_texts.emplace_back(text);
}

TEST(QapProgress, PortingSetFillsTheBarOnTheHostWindow) {
  namespace fs = std::filesystem;
  Host h;
  QapData* c = h.ctx.get();
  fs::path t = h.temp.path(), env = t / "env";
  for (const fs::path& d : {env / "tmp", env / "lib" / "install" / "vm" / "bin",
                            env / "lib" / "install" / "vm" / "tmp", t / "cd" / "portingset"})
    fs::create_directories(d);
  spit(h.dir + "\\lang\\Qor_EN.qlf", "ttqap.xfer:Transferring %s\nttqap.unpack:Unpacking %s\n");
  fs::copy_file(std::string("Z:") + QAP_FAKE_SHELL,
                env / "lib" / "install" / "vm" / "bin" / "ntqorshell.exe");
  spit((t / "cd" / "disk.info").string(),
       "[PORTINGSET]\nWIN:ps1.qpk=/lib\nWIN:ps2.qpk=/\nWIN:ps3.qpk=/bin\n");
  spit((t / "cd" / "portingset" / "ps1.qpk").string(), std::string(200000, 'a'));
  spit((t / "cd" / "portingset" / "ps2.qpk").string(), std::string(100000, 'b'));
  spit((t / "cd" / "portingset" / "ps3.qpk").string(), std::string(50000, 'c'));
  spit((t / "cd" / "pset.info").string(), "desc\n");
  std::string name;
  unsigned long error = 0;
  ASSERT_TRUE(qap::sys::computer_name(&name, &error));
  qap::copy_to(c->Hostname, name);
  c->OSType = 1;
  c->SetupType = 0;
  qap::copy_to(c->CdDir, (t / "cd").string());
  qap::copy_to(c->SupportDir, h.dir + "\\");
  qap::copy_to(c->QorPath, env.string());
  qap::copy_to(c->PlatformType, "WIN");
  ASSERT_EQ(QapLogfileOpen(c), 0);
  ASSERT_EQ(QapCreateProgressBar(h.window, c), 0);
  g_bar = static_cast<HWND>(c->ProgressBar);
  g_positions.clear();
  g_texts.clear();
  qap::progress::set_seam(bar_seen);
  EXPECT_EQ(QapInstallPortingset(c), 0) << slurp(h.dir + "\\QorClient.log");
  qap::progress::set_seam(nullptr);
  g_positions.push_back(static_cast<int>(SendMessageA(g_bar, PBM_GETPOS, 0, 0)));
  EXPECT_EQ(+c->InstallStatus, 600);
  for (std::size_t i = 1; i < g_positions.size(); ++i)
    EXPECT_GE(g_positions[i], g_positions[i - 1]) << i;
  // The weights of the size pass (3.2 times an archive against 3 times
  // done) leave the bar short of the end.
  EXPECT_GE(g_positions.back(), 90);
  EXPECT_LE(g_positions.back(), 100);
  // One transfer and one unpack text per archive, then the description.
  ASSERT_EQ(g_texts.size(), 7u) << ::testing::PrintToString(g_texts);
  EXPECT_EQ(g_texts.front(), "Transferring ps1.qpk ");
  EXPECT_EQ(g_texts[1], "Unpacking ps1.qpk ");
  EXPECT_EQ(g_texts.back(), "Transferring pset.info ");
  EXPECT_EQ(text_of(static_cast<HWND>(c->StatusLine)), g_texts.back());
  settle();
  qortest::save_screenshot(L"qap_progress_portingset");
  EXPECT_EQ(QapDestroyProgressBar(c), 0);
  QapLogfileClose(0, c);
}

TEST(QapHelpFile, TheUsersLanguageElseEnglishElseNone) {
  Host h;
  qap::copy_to(h.ctx->Clan, "DE");
  EXPECT_EQ(QapHelp(h.window, 10, h.ctx.get()), -1);  // no help file at all
  CreateDirectoryA((h.dir + "\\help").c_str(), nullptr);
  spit(h.dir + "\\help\\Qor_EN.chm", "");
  EXPECT_EQ(qap::help_file(h.ctx.get()), h.dir + "\\help\\Qor_EN.chm");
  spit(h.dir + "\\help\\Qor_DE.chm", "");
  EXPECT_EQ(qap::help_file(h.ctx.get()), h.dir + "\\help\\Qor_DE.chm");
  // The main product finds its help under the support directory.
  qap::copy_to(h.ctx->ProductName, "TolmERP");
  EXPECT_EQ(qap::help_file(h.ctx.get()), "");
  qap::copy_to(h.ctx->SupportDir, h.dir);
  spit(h.dir + "\\help\\TolmERP_EN.chm", "");
  EXPECT_EQ(qap::help_file(h.ctx.get()), h.dir + "\\help\\TolmERP_EN.chm");
}

HWND find_help_window() {
  for (int i = 0; i < 100; ++i) {
    if (HWND w = FindWindowA("HH Parent", nullptr)) return w;
    settle();
  }
  return nullptr;
}

TEST(QapHelpFile, OpensTheEnglishHelpForAGermanUserWithoutOne) {
  Host h;
  if (GetFileAttributesA("qap_help.chm") == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no help file was compiled (chmcmd)";
  qap::copy_to(h.ctx->Clan, "DE");
  CreateDirectoryA((h.dir + "\\help").c_str(), nullptr);
  ASSERT_TRUE(CopyFileA("qap_help.chm", (h.dir + "\\help\\Qor_EN.chm").c_str(), FALSE));
  EXPECT_EQ(QapHelp(h.window, 10, h.ctx.get()), 0);
  HWND help = find_help_window();
  if (!help) GTEST_SKIP() << "Wine's HTML Help opened no window";
  qortest::save_screenshot(L"qap_help");
  QapCloseHelp();
  settle();
  EXPECT_FALSE(IsWindowVisible(help) && IsWindow(help));
}

}  // namespace
