// Dialogs: a modal one from the program's resources with data exchange of
// three strings both ways, and a modeless one from a template in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fw.h"
#include "fw_dialog.h"
#include "fw_test_ids.h"
#include "fw_test_support.h"

namespace {

using fw::String;
using fwtest::pumpUntil;

String textOf(HWND dlg, int id) {
  wchar_t buf[256] = {};
  GetDlgItemTextW(dlg, id, buf, 256);
  return buf;
}

// The modal dialog: checks what the init step put into the fields, types new
// texts and presses OK (or Cancel) from inside its own modal loop.
class ThreeTexts : public fw::Dialog {
 public:
  ThreeTexts() : fw::Dialog(IDD_THREE_TEXTS) {}
  fw::String host = L"srv01", user = L"dom\\joe", note = L"first";
  fw::String seenHost, seenUser, seenNote;
  bool pressCancel = false;
  bool dropNote = false;  // exchange a control the template lacks

  void doDataExchange(fw::DataExchange& dx) override {
    dx.text(IDC_HOST, host);
    dx.text(IDC_USER, user);
    dx.text(dropNote ? 4711 : IDC_NOTE, note);
  }
  bool onInitDialog() override {
    bool r = fw::Dialog::onInitDialog();
    seenHost = textOf(handle(), IDC_HOST);
    seenUser = textOf(handle(), IDC_USER);
    seenNote = textOf(handle(), IDC_NOTE);
    SetDlgItemTextW(handle(), IDC_HOST, L"srv02");
    SetDlgItemTextW(handle(), IDC_USER, L"ann");
    SetDlgItemTextW(handle(), IDC_NOTE, L"line with \"quotes\" and \\ marks");
    postMessage(WM_COMMAND, MAKEWPARAM(pressCancel ? IDCANCEL : IDOK, BN_CLICKED),
                reinterpret_cast<LPARAM>(item(pressCancel ? IDCANCEL : IDOK)));
    return r;
  }
  void onOk() override {
    ++oks;
    fw::Dialog::onOk();
    if (dropNote && oks == 1) endDialog(99);  // the exchange failed: end it here
  }
  int oks = 0;
};

TEST(FwDialog, ModalExchangesThreeStringsBothWays) {
  fwtest::TestThread thread;
  ThreeTexts dlg;
  EXPECT_EQ(dlg.doModal(), IDOK);
  EXPECT_EQ(dlg.seenHost, L"srv01");
  EXPECT_EQ(dlg.seenUser, L"dom\\joe");
  EXPECT_EQ(dlg.seenNote, L"first");
  EXPECT_EQ(dlg.host, L"srv02");
  EXPECT_EQ(dlg.user, L"ann");
  EXPECT_EQ(dlg.note, L"line with \"quotes\" and \\ marks");
  EXPECT_EQ(dlg.handle(), nullptr);
  EXPECT_EQ(fw::Window::mapSize(), 0u);
}

TEST(FwDialog, CancelLeavesTheStringsAlone) {
  fwtest::TestThread thread;
  ThreeTexts dlg;
  dlg.pressCancel = true;
  EXPECT_EQ(dlg.doModal(), IDCANCEL);
  EXPECT_EQ(dlg.host, L"srv01");
  EXPECT_EQ(dlg.user, L"dom\\joe");
  EXPECT_EQ(dlg.note, L"first");
}

TEST(FwDialog, FailedExchangeKeepsTheDialogOpen) {
  fwtest::TestThread thread;
  ThreeTexts dlg;
  dlg.dropNote = true;
  EXPECT_EQ(dlg.doModal(), 99) << "OK must not end a dialog whose exchange failed";
}

TEST(FwDialog, MissingTemplateFails) {
  fwtest::TestThread thread;
  fw::Dialog dlg(4711);
  EXPECT_EQ(dlg.doModal(), -1);
  EXPECT_FALSE(dlg.createModeless());
  EXPECT_EQ(fw::Window::mapSize(), 0u);
}

class Modeless : public fw::Dialog {
 public:
  Modeless(const DLGTEMPLATE* t, bool* deleted) : fw::Dialog(t), deleted_(deleted) {}
  ~Modeless() override { *deleted_ = true; }
  void postNcDestroy() override { delete this; }
  void doDataExchange(fw::DataExchange& dx) override { dx.text(IDC_NOTE, note); }
  // No focus from the dialog manager: focus would activate the dialog (see
  // kTopStyle).
  bool onInitDialog() override {
    fw::Dialog::onInitDialog();
    return false;
  }
  fw::String note = L"modeless";

 private:
  bool* deleted_;
};

TEST(FwDialog, ModelessFromMemoryTemplateEndsWithEscapeAndDeletesItself) {
  fwtest::TestThread thread;
  // Shown without activation (see kTopStyle).
  fwtest::TemplateBuilder tb(WS_POPUP | WS_BORDER, 160, 60, L"Modeless");
  tb.add(0x0081, L"", IDC_NOTE, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 10, 10, 100, 12);
  tb.add(0x0080, L"Close", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 10, 30, 50, 14);
  bool deleted = false;
  auto* dlg = new Modeless(tb.get(), &deleted);
  ASSERT_TRUE(dlg->createModeless());
  HWND h = dlg->handle();
  ASSERT_TRUE(IsWindow(h));
  fwtest::showQuietly(h);
  EXPECT_EQ(fw::Window::fromHandle(h), dlg);
  EXPECT_EQ(textOf(h, IDC_NOTE), L"modeless") << "the init step filled the field";
  EXPECT_EQ(fw::Window::mapSize(), 1u);

  // Escape in the edit field reaches the dialog through the thread's loop.
  HWND edit = GetDlgItem(h, IDC_NOTE);
  PostMessageW(edit, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  EXPECT_TRUE(pumpUntil([&] { return deleted; }, 5000)) << "Escape did not end the dialog";
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(fw::Window::mapSize(), 0u);
}

}  // namespace
