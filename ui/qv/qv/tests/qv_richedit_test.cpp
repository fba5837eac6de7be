// The rich-text field's window in a real rich edit control under the
// widget harness: the width limit, Enter and the Ctrl shortcuts, the popup
// menu's states and commands, clicked links and the allowed schemes, plain
// text pastes and the record link on copies. State is read back with the
// control's own messages and the clipboard.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "al_env.h"
#include "mbxlate.h"
#include "qv_harness.h"
#include "qv_links.h"
#include "qv_richedit.h"
#include "qv_richtext.h"
#include "ts_classes.h"
#include "ts_event.h"
#include "ts_names.h"
#include "xcscstring.h"

namespace {

using qvharness::hwndOf;
using qvharness::pumpPending;
using qvharness::pumpUntil;
using qvtest::chord;
using qvtest::key;

// What the field's widget saw, in order.
std::vector<std::string> g_seen;
// A character the widget takes for itself (0: none).
std::uint32_t g_eatCharacter = 0;

// Stands in for a text widget and logs what reaches it in g_seen. Key events stop here and are not
// passed to the base class, while focus changes are logged first and then forwarded. The log
// strings hold the raw event kind, so the tests compare numbers: 5 is a key press, 6 a release and
// 7 a character.
class FieldRec : public TsTextWidgetRec {
 public:
  using TsTextWidgetRec::TsTextWidgetRec;
  FieldRec(const FieldRec&) = default;
  TS_OBJECT_CLONE(FieldRec)
  bool handleKeyEvent(TsEventRec* e) override {
    // A character event is logged by its character, other kinds by their key code, so typing q
    // gives "key 7 113" and releasing X gives "key 6 88".
    const std::uint32_t code = e->kind == kTsCharacter ? e->character() : e->keyCode();
    g_seen.push_back("key " + std::to_string(e->kind) + " " + std::to_string(code));
    // True tells the window that the widget has used the event. The test for a non-zero
    // g_eatCharacter keeps a character event of code 0 from matching the "none" setting.
    return e->kind == kTsCharacter && g_eatCharacter && code == g_eatCharacter;
  }
  void focusChanged(int kind) override {
    g_seen.push_back("focus " + std::to_string(kind));
    TsTextWidgetRec::focusChanged(kind);
  }
};
tswtest::Class<FieldRec> fieldClass(&tsTextClassRec, "TestRichFieldClassRec", nullptr, 0);

// Reads one clipboard format as wide text. Failures come back as marker strings, so a failed
// comparison shows whether the clipboard could not be opened or merely lacked the format.
std::wstring clipboardText(UINT format) {
  std::wstring out;
  if (!OpenClipboard(nullptr)) return L"(no clipboard)";
  if (HANDLE h = GetClipboardData(format)) {
    if (format == CF_UNICODETEXT) {
      out = static_cast<const wchar_t*>(GlobalLock(h));
    } else {
      const char* s = static_cast<const char*>(GlobalLock(h));
      // The length is bounded by the block size in case the data has no terminator. Each byte
      // becomes one wide character, which is right for ASCII such as an escaped link but not for
      // multi-byte text; the wide-character link is therefore read by hand in
      // CopyCarriesTheRecordLink.
      out.assign(s, s + strnlen(s, GlobalSize(h)));
    }
    GlobalUnlock(h);
  } else {
    out = L"(none)";
  }
  CloseClipboard();
  return out;
}
// Replaces the clipboard's content with the given formats, offered in list order. The bytes are
// stored as they are, so a CF_UNICODETEXT caller must pass UTF-16 bytes, low byte first.
void putClipboard(std::initializer_list<std::pair<UINT, std::string>> items) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  for (const auto& [format, bytes] : items) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 2);
    char* to = static_cast<char*>(GlobalLock(h));
    memcpy(to, bytes.data(), bytes.size());
    // Two zero bytes end both kinds of text: a byte string needs one, a UTF-16 string needs both.
    to[bytes.size()] = to[bytes.size() + 1] = 0;
    GlobalUnlock(h);
    // Once SetClipboardData succeeds the system owns the block, so it is not freed here.
    SetClipboardData(format, h);
  }
  CloseClipboard();
}
void emptyClipboard() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

// Ends the popup menu that the test's thread is about to track: waits
// for the menu window and cancels it, in a bounded time.
class MenuCanceller {
 public:
  // Must be constructed before the message that opens the menu, because tracking a menu blocks the
  // test's thread in its own message loop. The polling lasts at most 300 rounds of 10 ms, about
  // three seconds.
  MenuCanceller()
      : thread_([this] {
          for (int i = 0; i < 300 && !done_; ++i) {
            // #32768 is the window class the system gives to popup menus.
            if (HWND menu = FindWindowW(L"#32768", nullptr); menu && IsWindowVisible(menu)) {
              // Set before the cancelling messages are posted, so it is already true when tracking
              // ends and the test's thread goes on to call seen().
              seen_ = true;
              // Posted rather than sent, so that the menu's own loop takes them in turn. The
              // polling goes on afterwards and posts again while the menu is still visible.
              PostMessageW(menu, WM_CANCELMODE, 0, 0);
              PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
            }
            Sleep(10);
          }
        }) {}
  // Stops the polling early and waits for the thread, which uses this object's members and so must
  // not outlive it.
  ~MenuCanceller() {
    done_ = true;
    thread_.join();
  }
  bool seen() const { return seen_; }

 private:
  // Both flags are shared between two threads, hence atomic. They are declared before thread_
  // because members are initialised in declaration order and the thread reads them as soon as it
  // starts.
  std::atomic<bool> done_{false};
  std::atomic<bool> seen_{false};
  std::thread thread_;
};

// Gives every test a shell window, an empty clipboard and hooks that record into the fixture's
// members. A test calls makeField first, then drives the control with messages or real keys and
// compares the text, the selection, the clipboard and the recorded calls.
class RichEditTest : public qvharness::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    g_seen.clear();
    g_eatCharacter = 0;
    emptyClipboard();
    // The hooks are shared state outside the fixture, and the lambdas below capture this, so
    // TearDown has to replace them before the fixture is gone.
    QvRichEditHooks& h = qvRichEditHooks();
    h.textChanged = [this](TsTextWidgetRec*) { ++changes; };
    h.popupCallback = [this](TsTextWidgetRec*, std::int32_t v) { popups.push_back(v); };
    // Reads the member at the time of the call, so a test can run without a menu first and call
    // makeMenu later.
    h.popupMenu = [this](TsTextWidgetRec*) { return menu; };
    qvSetLinkHostName(u"host");
    h.showLogo = [this] { ++logos; };
    h.openLink = [this](HWND, const std::wstring& link) { opened.push_back(link); };
    makeShell(460, 260);
  }
  void TearDown() override {
    // A test that destroys the current field's window itself has to set edit to null, or it would
    // be used again here.
    if (edit) DestroyWindow(edit->handle());
    if (menu) DestroyMenu(menu);
    qvRichEditHooks() = QvRichEditHooks{};
    qvSetLinkHostName(u"");
    emptyClipboard();
    WidgetTest::TearDown();
  }
  // Makes the widget and its control and leaves them in field and edit. A second call overwrites
  // both pointers, so the test must keep the first edit and destroy its window itself. With top 50
  // a multi-line field covers 50 to 170, clear of a single-line one at 10 to 40.
  void makeField(bool multiLine, int top = 10) {
    field = make<FieldRec>("field", &fieldClass, shell);
    field->multiLine = multiLine;
    DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER |
                  (multiLine ? ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL : ES_AUTOHSCROLL);
    RECT r{10, top, 440, top + (multiLine ? 120 : 30)};
    edit = QvCRichEdit::Create(field, hwndOf(shell), style, 0, r, 10);
    ASSERT_NE(edit, nullptr);
    setText(L"");  // the window was named after the widget
    pumpPending();
  }
  HWND h() const { return edit->handle(); }
  void setText(const wchar_t* text) { SetWindowTextW(h(), text); }
  // Returns at most 511 characters, which is enough for the texts used here; longer content would
  // be cut off.
  std::wstring text() const {
    wchar_t buffer[512] = {};
    GetWindowTextW(h(), buffer, 512);
    return buffer;
  }
  void select(LONG first, LONG last) { edit->setSel(first, last); }
  // Needed before keys are sent with chord, since keyboard input goes to the window that has the
  // focus.
  void focus() {
    SetForegroundWindow(hwndOf(shell));
    SetActiveWindow(hwndOf(shell));
    SetFocus(h());
    pumpPending();
    ASSERT_EQ(GetFocus(), h());
  }
  // Builds a menu with the editing commands and one foreign entry, 0x8005, which shows whether a
  // state update touches entries that are not its own. TearDown destroys the menu.
  void makeMenu() {
    menu = CreatePopupMenu();
    for (UINT id : std::initializer_list<UINT>{kQvCmdUndo, kQvCmdCut, kQvCmdCopy, kQvCmdPaste,
                                               kQvCmdSelectAll, kQvCmdClear, 0x8005u})
      AppendMenuW(menu, MF_STRING, id, L"entry");
  }
  // GetMenuState gives -1 for an id the menu lacks, and that would read as greyed, so ask just for
  // ids that makeMenu adds.
  bool greyed(UINT id) const { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
  void clickCharacter(LONG index) { qvtest::clickCharacter(h(), index); }

  FieldRec* field = nullptr;
  // The window made last; TearDown destroys this one alone.
  QvCRichEdit* edit = nullptr;
  HMENU menu = nullptr;
  int changes = 0;
  int logos = 0;
  std::vector<std::int32_t> popups;
  std::vector<std::wstring> opened;
};

}  // namespace

TEST_F(RichEditTest, CreationTakesTheOleInterfaceAndSetsTheCallback) {
  makeField(false);
  wchar_t cls[64] = {};
  GetClassNameW(h(), cls, 64);
  EXPECT_STREQ(cls, L"RichEdit20W");
  EXPECT_NE(edit->richEditOle(), nullptr);
  EXPECT_GT(edit->oleCallback().references(), 0u) << "the control holds the callback";
  const LRESULT mask = SendMessageW(h(), EM_GETEVENTMASK, 0, 0);
  // Rich edit sends its change and link notifications just for the events in this mask. Other bits
  // may be set as well, so they are masked out of the comparison.
  EXPECT_EQ(mask & (ENM_CHANGE | ENM_LINK), ENM_CHANGE | ENM_LINK);
  EXPECT_EQ(edit->textWidget(), field);
  // A change reaches the widget's text-changed operation.
  changes = 0;
  SendMessageW(h(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"abc"));
  pumpPending();
  // At least one, since the control may report a single replacement more than once.
  EXPECT_GE(changes, 1);
}

TEST_F(RichEditTest, SingleLineWidthLimitInDisplayColumns) {
  makeField(false);
  // The limit counts display columns, not characters. An ideograph takes two, so after nine digits
  // it would reach 11 and is dropped, while after eight it reaches exactly 10 and fits.
  field->maxLength = 10;
  struct Case {
    const wchar_t* before;
    LONG selFirst, selLast;  // -2: caret at the end
    wchar_t typed;
    const wchar_t* after;
  } cases[] = {
      {L"0123456789", -2, -2, L'a', L"0123456789"},         // an eleventh column is dropped
      {L"012345678", -2, -2, L'a', L"012345678a"},          // the tenth fits
      {L"012345678", -2, -2, L'\x4E00', L"012345678"},      // a double-width one does not
      {L"01234567", -2, -2, L'\x4E00', L"01234567\x4E00"},  // two columns left: it fits
      {L"0123456789", 0, 2, L'x', L"x23456789"},            // with a selection it replaces
      {L"0123456789", -2, -2, L'\b', L"012345678"},         // Backspace always works
  };
  for (const auto& c : cases) {
    setText(c.before);
    if (c.selFirst == -2)
      select(static_cast<LONG>(wcslen(c.before)), static_cast<LONG>(wcslen(c.before)));
    else
      select(c.selFirst, c.selLast);
    // Backspace is sent as a key press followed by its character, as real typing does, and the two
    // together must remove just one character.
    if (c.typed == L'\b') SendMessageW(h(), WM_KEYDOWN, VK_BACK, 1);
    SendMessageW(h(), WM_CHAR, c.typed, 1);
    EXPECT_EQ(text(), c.after) << c.before << " + " << static_cast<int>(c.typed);
  }
  // The widget sees every character first; one it handles never reaches
  // the control.
  setText(L"");
  g_seen.clear();
  // The widget claims q, so it is logged but missing from the text; r is logged and also typed.
  g_eatCharacter = 'q';
  SendMessageW(h(), WM_CHAR, 'q', 1);
  SendMessageW(h(), WM_CHAR, 'r', 1);
  EXPECT_EQ(text(), L"r");
  EXPECT_EQ(g_seen, (std::vector<std::string>{"key 7 113", "key 7 114"}));
}

TEST_F(RichEditTest, TypedInputEnterAndCtrlShortcuts) {
  makeField(false);
  focus();
  g_seen.clear();
  for (WORD vk : std::initializer_list<WORD>{'A', 'B'}) chord({}, vk);
  chord({}, VK_RETURN);
  pumpPending();
  EXPECT_EQ(text(), L"ab") << "Enter in a single-line field is not passed on";
  // Searched for rather than compared as a whole, because the log also holds the other key events
  // of the typing.
  EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), "key 5 13"), g_seen.end())
      << "the widget still sees the key";

  // Ctrl+E/J/R/L change no alignment; Ctrl+Shift+V pastes nothing, Ctrl+V does.
  putClipboard({{CF_TEXT, "clip"}});
  for (WORD vk : std::initializer_list<WORD>{'E', 'J', 'R'}) chord({VK_CONTROL}, vk);
  pumpPending();
  PARAFORMAT2 pf{};
  pf.cbSize = sizeof pf;
  // Rich edit's own shortcuts would centre, justify or right-align the paragraph, so the alignment
  // must still be left or unset.
  SendMessageW(h(), EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
  EXPECT_TRUE(pf.wAlignment == 0 || pf.wAlignment == PFA_LEFT) << pf.wAlignment;
  chord({VK_CONTROL, VK_SHIFT}, 'V');
  pumpPending();
  EXPECT_EQ(text(), L"ab");
  // Ctrl+Shift with A, C, X and Z does nothing either; Ctrl+Tab stays out.
  select(0, 1);
  SendMessageW(h(), EM_EMPTYUNDOBUFFER, 0, 0);
  for (WORD vk : std::initializer_list<WORD>{'A', 'C', 'X', 'Z', VK_TAB}) {
    // Emptied in every round, so that text found afterwards can only come from the chord just
    // sent.
    emptyClipboard();
    if (vk == VK_TAB)
      chord({VK_CONTROL}, vk);
    else
      chord({VK_CONTROL, VK_SHIFT}, vk);
    pumpPending();
    EXPECT_EQ(text(), L"ab") << vk;
    CHARRANGE s = edit->sel();
    EXPECT_EQ(s.cpMin, 0) << vk;
    EXPECT_EQ(s.cpMax, 1) << vk;
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT)) << vk;
  }
  putClipboard({{CF_TEXT, "clip"}});
  select(2, 2);
  chord({VK_CONTROL}, 'V');
  pumpPending();
  EXPECT_EQ(text(), L"abclip");
}

TEST_F(RichEditTest, EnterInAMultiLineFieldBreaksTheLine) {
  makeField(true);
  focus();
  for (WORD vk : std::initializer_list<WORD>{'A', VK_RETURN, 'B'}) chord({}, vk);
  pumpPending();
  EXPECT_EQ(SendMessageW(h(), EM_GETLINECOUNT, 0, 0), 2);
  // The width limit holds for single-line fields only.
  field->maxLength = 1;
  SendMessageW(h(), WM_CHAR, 'c', 1);
  EXPECT_EQ(text().back(), L'c');
}

TEST_F(RichEditTest, MenuStatesFollowTheField) {
  makeField(false);
  makeMenu();
  struct Case {
    const wchar_t* text;
    LONG first, last;
    bool clip;
    bool selectAll, cut, paste;  // greyed
  } cases[] = {
      {L"hello", 0, 5, true, true, false, false},   // everything selected
      {L"hello", 0, -1, true, true, false, false},  // the same as 0 to -1
      {L"hello", 1, 3, false, false, false, true},  // nothing to paste
      {L"hello", 2, 2, true, false, true, false},   // nothing selected
      {L"", 0, 0, true, true, true, false},         // empty: all of it is selected
  };
  for (const auto& c : cases) {
    if (c.clip)
      putClipboard({{CF_UNICODETEXT, std::string("x\0", 2)}});
    else
      emptyClipboard();
    setText(c.text);
    // Selected after the text is set, because setting the text resets the selection.
    select(c.first, c.last);
    edit->UpdateMenuStates(menu);
    std::string where = std::to_string(c.first) + ".." + std::to_string(c.last);
    EXPECT_EQ(greyed(kQvCmdSelectAll), c.selectAll) << where;
    EXPECT_EQ(greyed(kQvCmdCut), c.cut) << where;
    // Cut, copy and clear share one expected value, since all three need a selection.
    EXPECT_EQ(greyed(kQvCmdCopy), c.cut) << where;
    EXPECT_EQ(greyed(kQvCmdClear), c.cut) << where;
    EXPECT_EQ(greyed(kQvCmdPaste), c.paste) << where;
    EXPECT_FALSE(greyed(0x8005)) << "the server's entries are left alone";
  }
  // Undo is offered once there is something to undo.
  setText(L"");
  // Setting up the text must not itself count as something to undo.
  SendMessageW(h(), EM_EMPTYUNDOBUFFER, 0, 0);
  edit->UpdateMenuStates(menu);
  EXPECT_TRUE(greyed(kQvCmdUndo));
  // The TRUE makes the replacement undoable; with FALSE the control would record nothing to undo.
  SendMessageW(h(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"typed"));
  edit->UpdateMenuStates(menu);
  EXPECT_FALSE(greyed(kQvCmdUndo));
}

TEST_F(RichEditTest, PopupMenuOpensOnRightButtonAndApplicationsKey) {
  makeField(false);
  setText(L"hello");
  // Without a popup menu the control keeps its own right button.
  EXPECT_FALSE(edit->TrackContextMenu(POINT{0, 0}));
  SendMessageW(h(), WM_RBUTTONUP, 0, MAKELPARAM(5, 5));

  makeMenu();
  {
    MenuCanceller cancel;
    SendMessageW(h(), WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(cancel.seen()) << "the menu was tracked";
  }
  EXPECT_EQ(edit->menuCursor(), nullptr) << "the menu cursor lives only while tracking";
  EXPECT_EQ(GetFocus(), h()) << "the menu moves the focus to the field";
  {
    MenuCanceller cancel;
    SendMessageW(h(), WM_KEYUP, VK_APPS, 0);
    EXPECT_TRUE(cancel.seen());
  }
  // Other releases are key events of the widget.
  g_seen.clear();
  SendMessageW(h(), WM_KEYUP, 'X', 0);
  EXPECT_EQ(g_seen, std::vector<std::string>{"key 6 88"});
}

TEST_F(RichEditTest, MenuCommands) {
  makeField(false);
  setText(L"hello world");
  // The cases run in order on one field, each starting from the text the last one left. Copy takes
  // "hello", clear removes " world", paste at 5 gives "hellohello", undo returns to "hello", and
  // cut takes "he" and leaves "llo". A selFirst of -1 skips the selection check.
  struct Case {
    UINT id;
    LONG first, last;
    const wchar_t* after;
    LONG selFirst, selLast;
  } cases[] = {
      {kQvCmdSelectAll, 2, 2, L"hello world", 0, 11}, {kQvCmdCopy, 0, 5, L"hello world", 0, 5},
      {kQvCmdClear, 5, 11, L"hello", 5, 5},           {kQvCmdPaste, 5, 5, L"hellohello", 10, 10},
      {kQvCmdUndo, 10, 10, L"hello", -1, -1},         {kQvCmdCut, 0, 2, L"llo", 0, 0},
  };
  for (const auto& c : cases) {
    select(c.first, c.last);
    SendMessageW(h(), WM_COMMAND, c.id, 0);
    EXPECT_EQ(text(), c.after) << std::hex << c.id;
    if (c.selFirst >= 0) {
      CHARRANGE s = edit->sel();
      EXPECT_EQ(s.cpMin, c.selFirst) << std::hex << c.id;
      // Selecting all may take in the control's final paragraph mark.
      EXPECT_TRUE(s.cpMax == c.selLast || (c.id == kQvCmdSelectAll && s.cpMax == c.selLast + 1))
          << std::hex << c.id << " " << s.cpMax;
    }
  }
  EXPECT_EQ(clipboardText(CF_UNICODETEXT), L"he");
  SendMessageW(h(), WM_COMMAND, kQvCmdAbout, 0);
  // Commands from 0x8000 upwards go to the popup callback with 0x8000 taken off, so 0x8007 arrives
  // as 7 and 0x8000 as 0.
  SendMessageW(h(), WM_COMMAND, 0x8007, 0);
  SendMessageW(h(), WM_COMMAND, 0x8000, 0);
  EXPECT_EQ(logos, 1);
  EXPECT_EQ(popups, (std::vector<std::int32_t>{7, 0}));

  // Without a hook the widget's popup callbacks run with the value.
  qvRichEditHooks().popupCallback = nullptr;
  callbacks.attach(field, TsN_popupCallback,
                   [](TsPointer d) { return std::to_string(reinterpret_cast<std::intptr_t>(d)); });
  SendMessageW(h(), WM_COMMAND, 0x8000 + 42, 0);
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{"field popupCallback 42"});
}

TEST_F(RichEditTest, ClickedLinksOpenOnlyWithAnAllowedScheme) {
  makeField(true);
  // Switched on before the text is set, so that the control marks the links in it.
  SendMessageW(h(), EM_AUTOURLDETECT, TRUE, 0);
  const std::wstring content = L"web http://example.com/x and file:///c:/windows/calc.exe end";
  setText(content.c_str());
  pumpPending();
  // Three characters into the link, so that the click lands inside it and not on its edge.
  const LONG web = static_cast<LONG>(content.find(L"http")) + 3;
  const LONG file = static_cast<LONG>(content.find(L"file")) + 3;

  // The default list (no setting): the web link opens, the file link not.
  clickCharacter(web);
  EXPECT_EQ(opened, std::vector<std::wstring>{L"http://example.com/x"});
  clickCharacter(file);
  EXPECT_EQ(opened.size(), 1u);
  bool reported = false;
  for (const auto& line : TsLogCapture::lines())
    reported |= line.text.find("Link not opened") != std::string::npos &&
                line.flags == TsLogCapture::kWarningFlags;
  EXPECT_TRUE(reported) << "a refused link is reported as a warning";

  // The setting decides: an empty list opens nothing, and a list naming
  // "file" still opens no local file.
  for (const char* setting : {"", "file news", "mailto"}) {
    // The list is asked for at the time of the click, so a new hook works on the existing field.
    qvRichEditHooks().linkSchemes = [setting] { return std::string(setting); };
    clickCharacter(web);
    clickCharacter(file);
  }
  EXPECT_EQ(opened.size(), 1u);
  // Commas and spaces both separate entries, and http is matched although it stands second.
  qvRichEditHooks().linkSchemes = [] { return std::string("HTTPS, http"); };
  clickCharacter(web);
  EXPECT_EQ(opened.size(), 2u);
}

TEST_F(RichEditTest, PastedAndDroppedDataIsPlainText) {
  makeField(true);
  DWORD effect = 0;
  EXPECT_EQ(edit->oleCallback().GetDragDropEffect(FALSE, 0, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  // The format is passed in and out: Unicode text is offered, and the callback changes the request
  // to CF_TEXT.
  CLIPFORMAT format = CF_UNICODETEXT;
  EXPECT_EQ(edit->oleCallback().QueryAcceptData(nullptr, &format, RECO_PASTE, TRUE, nullptr), S_OK);
  EXPECT_EQ(format, CF_TEXT);
  HMENU none = nullptr;
  EXPECT_EQ(edit->oleCallback().GetContextMenu(0, nullptr, nullptr, &none), E_NOTIMPL);
  EXPECT_EQ(edit->oleCallback().GetNewStorage(nullptr), E_NOTIMPL);

  static const UINT rtf = RegisterClipboardFormatW(L"Rich Text Format");
  // Wine's rich edit never asks QueryAcceptData; the window's own pastes
  // (command, message, Ctrl+V, Shift+Insert) take the plain text.
  focus();
  // The rich text's 24 points would show in the pasted characters.
  const std::function<void()> pastes[] = {
      [&] { SendMessageW(h(), WM_COMMAND, kQvCmdPaste, 0); },
      [&] { SendMessageW(h(), WM_PASTE, 0, 0); },
      [&] { chord({VK_CONTROL}, 'V'); },
      [&] { chord({VK_SHIFT}, VK_INSERT); },
  };
  int i = 0;
  for (const auto& paste : pastes) {
    // Both formats are offered, the rich one first, so a paste that preferred rich text would
    // bring in the large bold characters.
    putClipboard({{rtf, "{\\rtf1\\ansi {\\b\\fs48 bold}}"}, {CF_TEXT, "bold"}});
    setText(L"");
    paste();
    pumpPending();
    EXPECT_EQ(text(), L"bold") << "paste " << i;
    // Everything is selected because the format is queried for the selection.
    select(0, -1);
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof cf;
    cf.dwMask = CFM_SIZE;
    SendMessageW(h(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
    // yHeight is in twips, 20 to a point. RTF's fs48 is in half-points, so it means 24 points, or
    // 480 twips.
    EXPECT_NE(cf.yHeight, 480) << "only the plain text was taken, paste " << i++;
  }
}

TEST_F(RichEditTest, CopyCarriesTheRecordLink) {
  makeField(false);
  static char names[] = "table.field";
  // The field is given a pointer to this text, so the array is static, and the pointer is cleared
  // at the end of the test.
  field->dragNames = names;
  setText(L"a/b=c and more");
  select(0, 5);
  SendMessageW(h(), WM_COMMAND, kQvCmdCopy, 0);
  static const UINT link = RegisterClipboardFormatW(kQvRecordLinkFormat);
  EXPECT_EQ(clipboardText(CF_UNICODETEXT), L"a/b=c") << "the control's own formats stay";
  // The dot in the names becomes a slash, and the selected a/b=c is percent-encoded: / becomes %2F
  // and = becomes %3D, so the value cannot be mistaken for parts of the link.
  EXPECT_EQ(clipboardText(link), L"cvtp://host/table/field/a%2Fb%3Dc?compnr=0");

  // The link text of the whole field, in the three modes.
  std::u16string t;
  // Mode 2 gives just the encoded value; mode 1 puts the names before it and quotes it.
  EXPECT_TRUE(edit->GetLinkText(2, &t, false));
  EXPECT_EQ(t, u"a%2Fb%3Dc and more");
  EXPECT_TRUE(edit->GetLinkText(1, &t, false));
  EXPECT_EQ(t, u"table.field='a%2Fb%3Dc and more'");

  // Characters that take four bytes in the internal text: the block holds
  // the whole converted link.
  // (Two bytes a character would not hold forty of them.)
  const auto mode = XcsSetUtftModeHandler([] { return 1; });  // the Unicode text mode
  const std::wstring wideText(40, L'\x4E00');
  setText((wideText + L" x").c_str());
  select(0, 40);
  SendMessageW(h(), WM_COMMAND, kQvCmdCopy, 0);
  {
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE block = GetClipboardData(link);
    ASSERT_NE(block, nullptr);
    const SIZE_T size = GlobalSize(block);
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    std::string got(bytes, strnlen(bytes, size));
    GlobalUnlock(block);
    CloseClipboard();
    XcsCString wide(u"cvtp://host/table/field/" + std::u16string(40, u'\x4E00') + u"?compnr=0");
    char want[512] = {};
    wide.GetXcsString(want, sizeof want);
    // The link has 24 + 40 + 9 = 73 characters, so two bytes each and a terminator would make 148.
    // With four bytes for each of the 40 ideographs it needs 33 + 160 = 193, which proves that the
    // sample is long enough to show a block that is too small.
    ASSERT_GT(strlen(want), wide.text().size() * 2 + 2) << "more than two bytes a character";
    EXPECT_EQ(got, std::string(want)) << "the link is whole";
    EXPECT_GT(size, got.size()) << "and terminated";
  }
  XcsSetUtftModeHandler(mode);
  setText(L"a/b=c and more");

  // A password field gives out no record link.
  field->passwordField = 1;
  SendMessageW(h(), WM_COMMAND, kQvCmdCopy, 0);
  EXPECT_EQ(clipboardText(link), L"(none)");
  EXPECT_FALSE(edit->GetLinkText(2, &t, false));
  field->dragNames = nullptr;
}

TEST_F(RichEditTest, FocusAndScreenshot) {
  makeField(false);
  // The next makeField overwrites edit, so the first window is remembered here and destroyed at
  // the end of the test.
  auto* single = edit;
  setText(L"single-line field");
  g_seen.clear();
  focus();
  EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), "focus 8"), g_seen.end());
  makeField(true, 50);
  SendMessageW(h(), EM_AUTOURLDETECT, TRUE, 0);
  setText(L"multi-line field\r\nwith a link: https://example.com/\r\nand a third line");
  // Moves the focus from the first field to the second, which makes the first one log its loss as
  // "focus 9".
  SetFocus(h());
  pumpPending();
  EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), "focus 9"), g_seen.end());
  screenshot(L"qv_richedit");
  DestroyWindow(single->handle());
}

// Needs no window, just the current user's registry. The first check relies on the value being
// absent, so the test deletes it again at the end.
TEST(QvRichEditSetting, LinkSchemesFromTheRegistry) {
  EXPECT_EQ(qvLinkSchemesSetting(), kQvDefaultLinkSchemes) << "no value: the default list";
  const std::string key = std::string("SOFTWARE\\Tolm\\") + al_get_env_name() + "\\Configuration";
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &k, nullptr),
            ERROR_SUCCESS);
  const struct {
    std::string value;
    std::string setting;
  } cases[] = {
      {"mailto", "mailto"},
      {"", ""},                                        // an empty list: no link opens
      {std::string(600, 'h'), kQvDefaultLinkSchemes},  // too long to read: the default
  };
  for (const auto& c : cases) {
    // The size includes the terminator, so even the empty list is stored as one byte and stays
    // distinct from a missing value.
    RegSetValueExA(k, kQvLinkSchemesValue, 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(c.value.c_str()),
                   static_cast<DWORD>(c.value.size() + 1));
    EXPECT_EQ(qvLinkSchemesSetting(), c.setting) << c.value.size();
  }
  RegDeleteValueA(k, kQvLinkSchemesValue);
  RegCloseKey(k);
}

TEST_F(RichEditTest, RecordLinkCarriesTheShellsCompany) {
  // The field's widget under a shell record with a company number; its
  // window stands in the harness shell's window.
  auto* company = static_cast<TsShellWidgetRec*>(
      tsCreateShell("company", &tsShellClassRec, &tsShellClassRec, nullptr, 0));
  ASSERT_NE(company, nullptr);
  company->company = 4711;
  field = make<FieldRec>("field", &fieldClass, company);
  static char names[] = "t.f";
  field->dragNames = names;
  RECT r{10, 10, 440, 40};
  edit = QvCRichEdit::Create(field, hwndOf(shell), WS_CHILD | WS_VISIBLE, 0, r, 10);
  ASSERT_NE(edit, nullptr);
  SetWindowTextW(h(), L"v");
  select(0, 1);
  SendMessageW(h(), WM_COMMAND, kQvCmdCopy, 0);
  static const UINT link = RegisterClipboardFormatW(kQvRecordLinkFormat);
  EXPECT_EQ(clipboardText(link), L"cvtp://host/t/f/v?compnr=4711");
  // The window goes first, and edit is cleared so that TearDown does not destroy it again. The
  // company shell was made directly with tsCreateShell, so the test ends it itself, last, after
  // the field's window is gone.
  DestroyWindow(h());
  edit = nullptr;
  field->dragNames = nullptr;
  company->destroy();
}
