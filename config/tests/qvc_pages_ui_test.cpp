// The property pages in real windows under Wine: each page made by its
// class and activated in a window, driven through its controls' messages
// and applied to the object; and the system's property frame opened by
// ShowProperties, driven with typed input from a second thread, with a
// screenshot of each page.
#include <gtest/gtest.h>

#include <windows.h>
// after windows.h
#include <commctrl.h>
#include <ole2.h>
#include <olectl.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "QvCLib.h"
#include "ck_proppage.h"
#include "qortest.h"
#include "qvc_object.h"
#include "qvc_pages_win32.h"

namespace {

// Runs the real page classes in windows against a real configuration object. The fixture starts
// OLE, creates the object and registers this table's factories with COM, so pages can be made by
// class id. Most tests host one page in an ActivePage and drive it with messages. The last test
// opens the modal property frame on its own thread while a driver thread finds the window, types
// into it and closes it. The table's order is that of kPages, and the tests address pages by that
// index.
const ck::ClassEntry kPageClasses[] = {
    {&CQvConfig::kPages[0], &qvc_pages::create_app_server},
    {&CQvConfig::kPages[1], &qvc_pages::create_qorshell},
    {&CQvConfig::kPages[2], &qvc_pages::create_locale},
    {&CQvConfig::kPages[3], &qvc_pages::create_font},
    {&CQvConfig::kPages[4], &qvc_pages::create_automation},
};

// Handles what is already queued and returns without waiting for more.
void pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

std::wstring text_of(HWND w) {
  // Zeroed, so a window without text or a null handle gives an empty string. Text beyond 511
  // characters is cut.
  wchar_t b[512] = {};
  GetWindowTextW(w, b, 512);
  return b;
}

BSTR bstr(const wchar_t* s) { return SysAllocString(s); }

// Takes the getter as a member pointer so one helper serves all text properties. A failed call
// that leaves the string null reads as empty, so a test sees it as a wrong value and not as an
// error code.
std::wstring get(IQvConfiguration* c, HRESULT (STDMETHODCALLTYPE IQvConfiguration::*g)(BSTR*)) {
  BSTR b = nullptr;
  (c->*g)(&b);
  std::wstring out = b ? b : L"";
  SysFreeString(b);
  return out;
}

void put(IQvConfiguration* c, HRESULT (STDMETHODCALLTYPE IQvConfiguration::*p)(BSTR), const wchar_t* v) {
  BSTR b = bstr(v);
  (c->*p)(b);
  // An input BSTR stays the caller's under COM rules, so it is freed here after the call.
  SysFreeString(b);
}

class PagesUi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    ck::Module::attach(GetModuleHandleW(nullptr));
    ASSERT_EQ(CQvConfig::Create(nullptr, IID_IQvConfiguration, reinterpret_cast<void**>(&c_)), S_OK);
    // The pages' classes for this process only: the frame makes them by
    // class id as it would from the registration.
    for (size_t i = 0; i < 5; ++i) {
      IClassFactory* f = nullptr;
      ASSERT_EQ(ck::get_class_object(kPageClasses, 5, *kPageClasses[i].clsid, IID_IClassFactory,
                                     reinterpret_cast<void**>(&f)),
                S_OK);
      // The cookie is what TearDown needs to revoke the class. Zero marks a class not yet
      // registered, so TearDown also works when an assertion stops this loop half way.
      ASSERT_EQ(CoRegisterClassObject(*kPageClasses[i].clsid, f, CLSCTX_INPROC_SERVER,
                                      REGCLS_MULTIPLEUSE, &cookies_[i]),
                S_OK);
      // COM holds its own reference to a registered factory, so the local one is given up.
      f->Release();
    }
  }
  void TearDown() override {
    // Classes and object have to go while COM is still running, so OleUninitialize comes last.
    for (DWORD k : cookies_)
      if (k) CoRevokeClassObject(k);
    if (c_) c_->Release();
    OleUninitialize();
  }
  IQvConfiguration* c_ = nullptr;
  DWORD cookies_[5] = {};
};

// A page of class INDEX activated in a window of its own.
struct ActivePage {
  HWND host = nullptr;
  IPropertyPage* page = nullptr;
  // When the page cannot be created, page stays null and the window is left empty; tests check
  // page before using it.
  ActivePage(size_t index, IUnknown* object) {
    host = CreateWindowExW(0, L"STATIC", L"page host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 600,
                           450, nullptr, nullptr, nullptr, nullptr);
    CoCreateInstance(CQvConfig::kPages[index], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                     reinterpret_cast<void**>(&page));
    if (!page) return;
    // The page needs its object before Activate, which creates the dialog and shows the object's
    // values.
    page->SetObjects(1, &object);
    RECT r = {0, 0, 560, 400};
    page->Activate(host, &r, TRUE);
    page->Show(SW_SHOW);
    pump();
  }
  HWND item(int id) const {
    // The page's dialog is the first child of the host, and the controls are the dialog's
    // children, not the host's.
    HWND dialog = GetWindow(host, GW_CHILD);
    return GetDlgItem(dialog, id);
  }
  void command(int id, int code) {
    HWND dialog = GetWindow(host, GW_CHILD);
    // Setting a combo or list selection by message sends no change notice to the parent, so tests
    // send the notice themselves, as a user's choice would have.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(item(id)));
  }
  ~ActivePage() {
    if (page) {
      // The reverse of the constructor: the dialog goes first, then the page's hold on the object,
      // then the page, and the host window last.
      page->Deactivate();
      page->SetObjects(0, nullptr);
      page->Release();
    }
    DestroyWindow(host);
  }
};

// Pixel sizes depend on the system's font, so the pages are compared with the first one instead:
// page two should be 271 / 258, about 1.05 times as wide.
TEST_F(PagesUi, EveryPageGivesItsTitleAndSize) {
  struct Row {
    const wchar_t* title;
    const wchar_t* doc;
    int dlu_x, dlu_y;
  } rows[] = {
      {L"Application Server", L"Application Server Property Page", 258, 154},
      {L"Qorshell Environment", L"Qorshell Settings page", 271, 121},
      {L"NLS", L"National Language Support Property Page", 271, 175},
      {L"Font", L"Font Property Page", 278, 186},
      {L"Automation", L"Automation Property Page", 271, 175},
  };
  SIZE first = {};
  for (size_t i = 0; i < 5; ++i) {
    IPropertyPage* p = nullptr;
    ASSERT_EQ(CoCreateInstance(CQvConfig::kPages[i], nullptr, CLSCTX_INPROC_SERVER,
                               IID_IPropertyPage, reinterpret_cast<void**>(&p)),
              S_OK);
    PROPPAGEINFO info = {};
    ASSERT_EQ(p->GetPageInfo(&info), S_OK);
    EXPECT_STREQ(info.pszTitle, rows[i].title);
    EXPECT_STREQ(info.pszDocString, rows[i].doc);
    if (i == 0) first = info.size;
    // Sizes keep the dialogs' proportions in dialog units.
    EXPECT_NEAR(static_cast<double>(info.size.cx) / first.cx, rows[i].dlu_x / 258.0, 0.02);
    EXPECT_NEAR(static_cast<double>(info.size.cy) / first.cy, rows[i].dlu_y / 154.0, 0.02);
    // The first page is 258 dialog units wide, so a larger number shows that the size was
    // converted to pixels.
    EXPECT_GT(info.size.cx, 258);
    // GetPageInfo hands over these strings, and the caller frees them with the task allocator.
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    EXPECT_EQ(p->IsPageDirty(), S_FALSE);
    p->Release();
  }
}

TEST_F(PagesUi, ServerPageShowsTheObjectAndAppliesWhatWasTyped) {
  put(c_, &IQvConfiguration::put_Hostname, L"hostA");
  put(c_, &IQvConfiguration::put_Protocol, L"TOLM");
  c_->put_Portnumber(7200);
  ActivePage p(0, c_);
  ASSERT_TRUE(p.page);
  EXPECT_EQ(text_of(p.item(212)), L"hostA");
  EXPECT_EQ(text_of(p.item(213)), L"7200");
  // Index 1 is TolmLogin, in the list order Rexec, TolmLogin, SSPI Login.
  EXPECT_EQ(SendMessageW(p.item(226), CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(p.item(225), EM_GETLIMITTEXT, 0, 0), 64);
  EXPECT_EQ(p.page->IsPageDirty(), S_FALSE);

  // Rexec shows 512 and back to the login daemon shows 7200 again.
  SendMessageW(p.item(226), CB_SETCURSEL, 0, 0);
  p.command(226, CBN_SELCHANGE);
  EXPECT_EQ(text_of(p.item(213)), L"512");
  EXPECT_FALSE(IsWindowEnabled(p.item(213)));
  SendMessageW(p.item(226), CB_SETCURSEL, 1, 0);
  p.command(226, CBN_SELCHANGE);
  EXPECT_EQ(text_of(p.item(213)), L"7200");
  EXPECT_EQ(p.page->IsPageDirty(), S_OK);

  // A single-line edit reports a text set this way to its parent, so no command call is needed
  // here, unlike for the combo box.
  SetWindowTextW(p.item(224), L"dom\\joe");
  SetWindowTextW(p.item(213), L"7201");
  EXPECT_EQ(p.page->Apply(), S_OK);
  EXPECT_EQ(p.page->IsPageDirty(), S_FALSE);
  // The one user field is split at the backslash into two properties of the object.
  EXPECT_EQ(get(c_, &IQvConfiguration::get_Domain), L"dom");
  EXPECT_EQ(get(c_, &IQvConfiguration::get_Username), L"joe");
  unsigned short port = 0;
  c_->get_Portnumber(&port);
  EXPECT_EQ(port, 7201);
  EXPECT_EQ(get(c_, &IQvConfiguration::get_Protocol), L"TOLM");
}

// Each block ends its page, window included, before the next one is opened on the same object.
TEST_F(PagesUi, OtherPagesShowAndApply) {
  put(c_, &IQvConfiguration::put_Locale, L"GREEK");
  put(c_, &IQvConfiguration::put_Command, L"run it");
  {
    ActivePage p(2, c_);
    ASSERT_TRUE(p.page);
    EXPECT_EQ(SendMessageW(p.item(206), LB_GETCOUNT, 0, 0), 14);
    EXPECT_EQ(SendMessageW(p.item(206), LB_GETCURSEL, 0, 0), 4);
    SendMessageW(p.item(206), LB_SETCURSEL, 5, 0);
    p.command(206, LBN_SELCHANGE);
    // The button state is asked of the dialog, so the control's parent is passed and not the host.
    EXPECT_EQ(IsDlgButtonChecked(GetParent(p.item(231)), 231), BST_CHECKED);
    EXPECT_EQ(p.page->Apply(), S_OK);
    EXPECT_EQ(get(c_, &IQvConfiguration::get_Locale), L"HEBREW");
    EXPECT_EQ(get(c_, &IQvConfiguration::get_RTLReading), L"YES");
  }
  {
    ActivePage p(1, c_);
    EXPECT_EQ(text_of(p.item(228)), L"run it");
    SetWindowTextW(p.item(227), L"othershell");
    EXPECT_EQ(p.page->IsPageDirty(), S_OK);
    p.page->Apply();
    EXPECT_EQ(get(c_, &IQvConfiguration::get_Qorshell), L"othershell");
  }
  {
    ActivePage p(3, c_);
    std::wstring label = text_of(p.item(201));
    // The face and size are the object's defaults here, so the check covers just the form of the
    // label.
    EXPECT_NE(label.find(L" pts"), std::wstring::npos) << label;
    EXPECT_TRUE(IsWindowEnabled(p.item(202)));
  }
  {
    ActivePage p(4, c_);
    EXPECT_EQ(text_of(p.item(207)), L"Tolm.Application");
  }
}

// Typed input for the frame's driver thread.
void key(WORD vk, bool up) {
  INPUT in = {};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  // Injected input carries no target window. It goes to whatever has the focus, so the frame has
  // to be in front.
  SendInput(1, &in, sizeof in);
}
void press(WORD vk) {
  key(vk, false);
  key(vk, true);
  // Gives the thread that owns the window time to handle the key before the next one.
  Sleep(30);
}
// Sends characters by code instead of virtual keys, so a backslash arrives whatever the keyboard
// layout is. Each character needs its own down and up event.
void type(const std::wstring& text) {
  for (wchar_t ch : text) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wScan = in[1].ki.wScan = ch;
    in[0].ki.dwFlags = KEYEVENTF_UNICODE;
    in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof in[0]);
    Sleep(20);
  }
}
void click(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  // The button events carry no position and act where the cursor is, so the cursor is moved to the
  // middle of the control first.
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof in[0]);
  Sleep(100);
}

struct FindId {
  int id;
  HWND found;
};
BOOL CALLBACK find_id(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<FindId*>(lp);
  // The visibility check skips controls on pages that are not showing. Returning FALSE ends the
  // search at the first match.
  if (GetDlgCtrlID(w) == f->id && IsWindowVisible(w)) {
    f->found = w;
    return FALSE;
  }
  return TRUE;
}
// The frame: the process's visible top-level window whose title holds the
// object's caption (the frame words the title its own way).
BOOL CALLBACK find_frame(HWND w, LPARAM lp) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  // The process check keeps a window of another program with a similar title from being driven.
  if (pid == GetCurrentProcessId() && IsWindowVisible(w) &&
      text_of(w).find(L"QV Configuration") != std::wstring::npos) {
    *reinterpret_cast<HWND*>(lp) = w;
    return FALSE;
  }
  return TRUE;
}

// Searches all descendants, which matters because the controls sit in a page's dialog inside the
// frame; GetDlgItem would look at direct children only. The result is null when nothing matches.
HWND control_in(HWND frame, int id) {
  FindId f{id, nullptr};
  EnumChildWindows(frame, find_id, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

// A second ShowProperties while the frame is open: a timer of this thread,
// dispatched by the frame's own message loop, calls it again (as a script
// reacting to an event during the frame would).
struct SecondCall {
  IQvConfiguration* object = nullptr;
  HRESULT hr = S_OK;
  // Neither TRUE nor FALSE, so the test can tell that the call wrote its answer.
  BOOL success = 7;
  bool called = false;
} g_second;

void CALLBACK second_show_properties(HWND, UINT, UINT_PTR id, DWORD) {
  // Stopped first, because the timer would otherwise keep firing and repeat the call.
  KillTimer(nullptr, id);
  g_second.called = true;
  g_second.hr = g_second.object->ShowProperties(&g_second.success);
}

TEST_F(PagesUi, ShowPropertiesOpensTheFrameWithFivePages) {
  wchar_t dir[MAX_PATH], file[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  GetTempFileNameW(dir, L"qvp", 0, file);
  // GetTempFileNameW creates the file to reserve the name. Only the name is wanted, as the base of
  // the .qvc path.
  DeleteFileW(file);
  std::wstring qvc = std::wstring(file) + L".qvc";

  // Shared by both threads while they run, hence atomic. The plain fields of seen are written by
  // the driver and read after join, so they need no lock.
  std::atomic<bool> done{false};
  struct Seen {
    bool frame = false, apply_hidden = false, cancel_moved = false;
    int tabs = 0;
  } seen;
  std::thread driver([&] {
    HWND frame = nullptr;
    // Waits up to about 6 seconds (300 times 20 ms), then gives up without a frame.
    for (int i = 0; i < 300 && !frame; ++i) {
      EnumWindows(find_frame, reinterpret_cast<LPARAM>(&frame));
      if (!frame) Sleep(20);
    }
    if (!frame) return;
    seen.frame = true;
    Sleep(300);
    HWND apply = GetDlgItem(frame, 12321), ok = GetDlgItem(frame, IDOK),
         cancel = GetDlgItem(frame, IDCANCEL);
    seen.apply_hidden = !apply || !IsWindowVisible(apply);
    if (apply && cancel) {
      RECT ra, rc;
      GetWindowRect(apply, &ra);
      GetWindowRect(cancel, &rc);
      // Equal right edges mean that Cancel has taken the place of the hidden Apply button.
      seen.cancel_moved = rc.right == ra.right;
    }
    (void)ok;
    HWND tab = FindWindowExW(frame, nullptr, WC_TABCONTROLW, nullptr);
    seen.tabs = tab ? static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)) : 0;
    // The clicks and keys that follow need the frame in front.
    SetForegroundWindow(frame);
    // A screenshot of each page, the first page last.
    for (int i = seen.tabs - 1; i >= 0; --i) {
      RECT r;
      SendMessageW(tab, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
      // The tab's rectangle is relative to the tab control, but the cursor is set in screen
      // coordinates. The rectangle is converted as two points.
      MapWindowPoints(tab, nullptr, reinterpret_cast<POINT*>(&r), 2);
      SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
      INPUT in[2] = {};
      in[0].type = in[1].type = INPUT_MOUSE;
      in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
      in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
      SendInput(2, in, sizeof in[0]);
      Sleep(300);
      qortest::save_screenshot(L"qvc_page_" + std::to_wstring(i + 1));
    }
    // The protocol from Rexec to TolmLogin, a port and a user typed, OK.
    HWND protocol = control_in(frame, 226);
    if (protocol) {
      click(protocol);
      // The click opens the list, Down moves one entry on from Rexec, and Return accepts it.
      press(VK_DOWN);
      press(VK_RETURN);
      Sleep(200);
      HWND port = control_in(frame, 213);
      click(port);
      press(VK_END);
      // From the end of the field, this removes up to six characters, more than a port number can
      // have.
      for (int i = 0; i < 6; ++i) press(VK_BACK);
      type(L"7201");
      click(control_in(frame, 224));
      press(VK_END);
      for (int i = 0; i < 10; ++i) press(VK_BACK);
      type(L"dom\\joe");
      Sleep(200);
      qortest::save_screenshot(L"qvc_page_typed");
      click(GetDlgItem(frame, IDOK));
    }
    // Gives the frame up to about 4 seconds to close after OK.
    for (int i = 0; i < 200 && !done; ++i) Sleep(20);
    // Never leave the frame open: the test would wait on it for ever.
    if (!done && IsWindow(frame)) PostMessageW(frame, WM_COMMAND, IDCANCEL, 0);
  });
  g_second = SecondCall{c_};
  // Without a window, the timer's message goes to this thread's queue, and the frame's loop
  // dispatches it after half a second, while the driver is still working.
  const UINT_PTR timer = SetTimer(nullptr, 0, 500, second_show_properties);
  ASSERT_NE(timer, 0u);
  BOOL success = 7;
  // Blocks until the frame closes, which is why the input has to come from another thread.
  HRESULT hr = c_->ShowProperties(&success);
  KillTimer(nullptr, timer);
  // Set before join, so the driver leaves its waiting loop at once.
  done = true;
  driver.join();
  EXPECT_EQ(hr, S_OK);
  EXPECT_TRUE(g_second.called);
  // While the first frame is open, a second call is refused and its answer set to 0.
  EXPECT_EQ(g_second.hr, E_FAIL);
  EXPECT_EQ(g_second.success, 0);
  EXPECT_TRUE(seen.frame);
  EXPECT_EQ(seen.tabs, 5);
  EXPECT_TRUE(seen.apply_hidden);
  EXPECT_TRUE(seen.cancel_moved);
  EXPECT_EQ(success, 1);
  EXPECT_EQ(get(c_, &IQvConfiguration::get_Protocol), L"TOLM");
  unsigned short port = 0;
  c_->get_Portnumber(&port);
  EXPECT_EQ(port, 7201);
  EXPECT_EQ(get(c_, &IQvConfiguration::get_Domain), L"dom");
  EXPECT_EQ(get(c_, &IQvConfiguration::get_Username), L"joe");

  BSTR name = SysAllocString(qvc.c_str());
  BOOL saved = 0;
  EXPECT_EQ(c_->Save(name, &saved), S_OK);
  SysFreeString(name);
  std::ifstream in(std::string(qvc.begin(), qvc.end()));
  std::stringstream body;
  body << in.rdbuf();
  // Port and user typed in the frame must also reach the saved file.
  EXPECT_NE(body.str().find("7201"), std::string::npos) << body.str();
  EXPECT_NE(body.str().find("joe"), std::string::npos) << body.str();
  // Delete takes the file's class away with the file.
  name = SysAllocString(qvc.c_str());
  BOOL deleted = 0;
  c_->Delete(name, &deleted);
  SysFreeString(name);
  // Runs whatever Delete answered, so a failure there leaves no file behind in the temporary
  // directory.
  DeleteFileW(qvc.c_str());
}

}  // namespace
