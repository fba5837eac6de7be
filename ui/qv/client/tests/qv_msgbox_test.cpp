// The server message box under Wine: run-time symbol, text and buttons,
// equal button widths from the measured labels, the commands reported to
// the widget, Escape with and without a cancel button, the symbol reports,
// the server's text shown whole and as it stands.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "al_log.h"
#include "qv_msgbox.h"

namespace {

std::vector<std::string> g_reports;
int captureReport(const char*, int, const char*, int, const char* text) {
  g_reports.emplace_back(text);
  return 0;
}

class FakeOwner : public QvMessageBoxOwner {
 public:
  TsWidgetRec* widget() override { return nullptr; }
  void callSelectCallback(int button) override { log += "select" + std::to_string(button) + " "; }
  void askHelp() override { log += "help "; }
  int cancelButton() override { return cancel; }
  std::u16string messageText() override { return text; }
  std::vector<int> buttonOrder() override { return {2, 1, 10}; }
  int cancel = 0;
  std::string log;
  std::u16string text = u"First line\nsecond line, longer";
};

int width(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return r.right - r.left;
}

}  // namespace

TEST(QvMessageBox, ButtonsLayoutAndCommands) {
  log_set_message_hook(captureReport);
  FakeOwner owner;
  QvCMessageBox box(&owner);
  ASSERT_TRUE(box.create(nullptr));
  box.CreateText(owner.messageText());
  const int kinds[] = {1, 2, 10, 11};
  box.CreateButtons(4, kinds, {u"", u"A much longer label", u"Help", u"skipped"});
  box.CreatePixmap(-1);
  box.CalculateLayout();
  box.RepositionControls();
  box.SetDefaultButton(1);

  wchar_t text[64] = {};
  GetWindowTextW(box.button(1), text, 64);
  EXPECT_STREQ(text, L"OK");  // the empty first label
  EXPECT_EQ(GetDlgCtrlID(box.button(2)), 32770);
  EXPECT_EQ(width(box.button(1)), width(box.button(2)));
  EXPECT_EQ(width(box.button(1)), box.layout().buttonWidth);
  EXPECT_GT(box.layout().buttonWidth, 50);
  // The widget's order: button 2 first, then 1, then help.
  RECT r1, r2;
  GetWindowRect(box.button(1), &r1);
  GetWindowRect(box.button(2), &r2);
  EXPECT_LT(r2.left, r1.left);
  GetWindowTextW(GetDlgItem(box.handle(), 0xFFFF), text, 64);
  EXPECT_STREQ(text, L"First line\nsecond line, longer");
  EXPECT_EQ(box.sendMessage(DM_GETDEFID) & 0xFFFF, 32769);

  box.sendMessage(WM_COMMAND, 32769);
  box.sendMessage(WM_COMMAND, 32777);
  box.sendMessage(WM_COMMAND, 32778);
  box.sendMessage(WM_COMMAND, IDCANCEL);  // no cancel button: nothing
  owner.cancel = 2;
  box.sendMessage(WM_COMMAND, IDCANCEL);
  EXPECT_EQ(owner.log, "select1 select9 help select2 ");
  EXPECT_TRUE(IsWindow(box.handle()));  // Escape never closes the box itself

  g_reports.clear();
  box.CreatePixmap(7);
  box.CreatePixmap(nullptr, true);
  box.CreatePixmap(nullptr, false);
  ASSERT_EQ(g_reports.size(), 3u);
  EXPECT_NE(g_reports[0].find("The given graphical symbol is undefined."), std::string::npos);
  EXPECT_NE(g_reports[2].find("The given graphical symbol is not found."), std::string::npos);
  log_set_message_hook(nullptr);
}

// The text window holds the whole message as the static draws it (tabs
// expanded, words wrapped at its width): nothing of the server's text is
// cut off or left out.
TEST(QvMessageBox, TheTextWindowHoldsTheWholeText) {
  const char16_t* texts[] = {
      u"one plain line of text",
      u"Name:\tvalue\tnext\tcolumn\there\n\t\tindented\tby\ttabs\nlast line",
      u"Profit & Loss && more &",
      u"%s%n%999999d%%",
  };
  for (const char16_t* t : texts) {
    const std::wstring wide(t, t + std::char_traits<char16_t>::length(t));
    SCOPED_TRACE(std::string(wide.begin(), wide.end()));
    FakeOwner owner;
    owner.text = t;
    QvCMessageBox box(&owner);
    ASSERT_TRUE(box.create(nullptr));
    box.CreateText(owner.messageText());
    const int kinds[] = {1};
    box.CreateButtons(1, kinds, {u""});
    box.CalculateLayout();
    box.RepositionControls();
    HWND text = GetDlgItem(box.handle(), 0xFFFF);
    wchar_t shown[256] = {};
    GetWindowTextW(text, shown, 256);
    EXPECT_EQ(std::wstring(shown), wide);
    RECT client;
    GetClientRect(text, &client);
    HDC dc = GetDC(text);
    HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
    const UINT prefix = (GetWindowLongW(text, GWL_STYLE) & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    RECT need{0, 0, client.right, 0};
    DrawTextW(dc, wide.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | prefix);
    SelectObject(dc, previous);
    ReleaseDC(text, dc);
    EXPECT_LE(need.bottom, client.bottom);
    EXPECT_LE(need.right, client.right);
    // Every ampersand of the server's text is shown as it stands.
    EXPECT_TRUE(prefix || wide.find(L'&') == std::wstring::npos);
  }
}
