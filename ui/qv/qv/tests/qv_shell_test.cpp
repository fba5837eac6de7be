// The shells and the main frame in real frame windows: the styles the
// shells create, the client size, the system menu of dialogs, a modal
// shell's owner, the track limits, and a main window with a drawing area
// holding labels in a row/column, realized, mapped, resized by a drag and
// closed.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "qv_frame.h"
#include "qv_harness.h"
#include "ts_classes.h"
#include "ts_fontset.h"

using namespace qvharness;

namespace {
// The display has no window manager: the frames, whose caption and sizing
// border would make them windows it manages, are left unmanaged, so that
// mapping and destroying them waits for no one. The display driver reads
// the setting when it starts, before the first window.
const bool g_unmanaged = [] {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Wine\\AppDefaults\\qv_shell_test.exe\\X11 Driver", 0, nullptr, 0,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const wchar_t no[] = L"N";
  RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof no);
  RegCloseKey(key);
  return true;
}();

TsArgVal ptr(const void* p) { return reinterpret_cast<TsArgVal>(p); }

constexpr DWORD kStyleBits =
    0xFFFF0000u & ~static_cast<DWORD>(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED);

bool hasSysCommand(HWND h, UINT command) {
  HMENU menu = GetSystemMenu(h, FALSE);
  return menu && GetMenuState(menu, command, MF_BYCOMMAND) != static_cast<UINT>(-1);
}

void drag(HWND h, int width, int height) {
  SendMessageW(h, WM_ENTERSIZEMOVE, 0, 0);
  SetWindowPos(h, nullptr, 0, 0, width - 30, height - 20,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(h, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(h, WM_EXITSIZEMOVE, 0, 0);
  pumpPending();
}
}  // namespace

class QvShellTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // The display has no window manager to hand the activation over.
    qvSeams().showWithoutActivation = [] { return true; };
  }
  void TearDown() override {
    for (TsObjectRec* s : shells)
      if (tsObjectIsLive(s)) s->destroy();
    pumpPending();
    WidgetTest::TearDown();
  }
  template <typename Rec>
  Rec* create(const char* name, TsObjectClassRec* cls, std::vector<TsArg> args,
              TsObjectRec* parent = nullptr) {
    auto* s = static_cast<Rec*>(
        tsCreateObject(name, cls, parent, args.data(), static_cast<Cardinal>(args.size())));
    if (!parent) shells.push_back(s);
    return s;
  }
  // A shown top-level owner and its realized modal dialog shell.
  std::pair<TsTopLevelShellWidgetRec*, TsShellWidgetRec*> ownerAndModal() {
    auto* owner = create<TsTopLevelShellWidgetRec>(
        "owner", &tsTopLevelShellClassRec,
        {{TsN_x, 20}, {TsN_y, 20}, {TsN_width, 300}, {TsN_height, 200}});
    owner->topRealize();
    owner->map();
    auto* modal = create<TsShellWidgetRec>(
        "modal", &tsShellClassRec,
        {{"modal", 1}, {"dialog", 1}, {TsN_x, 60}, {TsN_y, 60}, {TsN_width, 120}, {TsN_height, 80}},
        owner);
    modal->topRealize();
    return {owner, modal};
  }
  std::vector<TsObjectRec*> shells;
};

TEST_F(QvShellTest, FrameStylesClientSizeAndSystemMenus) {
  struct Case {
    const char* name;
    bool dialog, modal, close, resizeable;
    DWORD style, exStyle;
    bool minimize, closeItem;
  };
  const Case cases[] = {
      {"plain", false, false, true, true,
       0x06C80000u | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, true, true},
      {"fixed", false, false, true, false,
       0x06C80000u | WS_BORDER | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, true, true},
      // A non-modal dialog without parent keeps its minimize command.
      {"dialog", true, false, true, true, 0x06C80000u | WS_BORDER | WS_MINIMIZEBOX,
       WS_EX_DLGMODALFRAME, true, true},
      {"modal", true, true, false, true, 0x06C80000u | WS_BORDER,
       WS_EX_DLGMODALFRAME | WS_EX_CONTEXTHELP, false, false},
  };
  for (const Case& c : cases) {
    auto* s = create<TsTopLevelShellWidgetRec>(c.name, &tsTopLevelShellClassRec,
                                               {{TsN_x, 30},
                                                {TsN_y, 40},
                                                {TsN_width, 260},
                                                {TsN_height, 150},
                                                {"dialog", c.dialog},
                                                {"modal", c.modal},
                                                {"close", c.close},
                                                {"resizeable", c.resizeable}});
    s->topRealize();
    ASSERT_TRUE(s->isRealized()) << c.name;
    HWND h = hwndOf(s);
    EXPECT_EQ(styleOf(s) & kStyleBits, c.style & kStyleBits) << c.name;
    EXPECT_EQ(exStyleOf(s) &
                  (WS_EX_DLGMODALFRAME | WS_EX_CONTEXTHELP | WS_EX_LAYOUTRTL | WS_EX_CLIENTEDGE),
              c.exStyle)
        << c.name;
    EXPECT_EQ(textOf(s), std::wstring(c.name, c.name + std::strlen(c.name)));
    RECT client;
    GetClientRect(h, &client);
    EXPECT_EQ(client.right, 260) << c.name;
    EXPECT_EQ(client.bottom, 150) << c.name;
    RECT outer;
    GetWindowRect(h, &outer);
    EXPECT_EQ(s->x, outer.left);
    EXPECT_EQ(s->shellValue1() + 260 + s->shellValue3(), outer.right - outer.left) << c.name;
    if (c.dialog) {
      EXPECT_EQ(hasSysCommand(h, SC_MINIMIZE), c.minimize) << c.name;
      EXPECT_EQ(hasSysCommand(h, SC_CLOSE), c.closeItem) << c.name;
      EXPECT_FALSE(hasSysCommand(h, SC_SIZE)) << c.name;
      EXPECT_FALSE(hasSysCommand(h, SC_MAXIMIZE)) << c.name;
      EXPECT_TRUE(hasSysCommand(h, SC_MOVE)) << c.name;
    }
    s->map();
    EXPECT_TRUE(IsWindowVisible(h)) << c.name;
  }
  // With close off, closing the dialog does nothing.
  auto* modal = static_cast<TsShellWidgetRec*>(shells.back());
  callbacks.attach(modal, "closeCallback");
  SendMessageW(hwndOf(modal), WM_CLOSE, 0, 0);
  EXPECT_TRUE(callbacks.entries.empty());
  EXPECT_TRUE(IsWindow(hwndOf(modal)));
}

TEST_F(QvShellTest, AMenuBarThatWrapsKeepsTheClientSize) {
  auto* s = create<TsTopLevelShellWidgetRec>(
      "menu", &tsTopLevelShellClassRec,
      {{TsN_x, 30}, {TsN_y, 30}, {TsN_width, 160}, {TsN_height, 120}});
  s->topRealize();
  s->map();
  HWND h = hwndOf(s);
  HMENU bar = CreateMenu();
  for (const wchar_t* item : {L"&File", L"&Edit", L"&View", L"&Record", L"&Window", L"&Help"})
    AppendMenuW(bar, MF_STRING, 0x8001, item);
  SetMenu(h, bar);
  // The menu took its room from the client area (the frame told the
  // shell); the size back and the geometry again, as the main frame does
  // when it gets a menu: the top inset is measured with the menu bar, over
  // as many lines as it takes in the narrow frame.
  EXPECT_LT(s->height, 120u);
  s->width = 160;
  s->height = 120;
  s->applyWindowGeometry();
  RECT client;
  GetClientRect(h, &client);
  EXPECT_EQ(client.right, 160);
  EXPECT_EQ(client.bottom, 120);
  RECT plain{0, 0, 160, 120};
  AdjustWindowRectEx(&plain, static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)), TRUE,
                     static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE)));
  EXPECT_GT(s->shellValue2(), -plain.top);  // more than one line of menu
  SetMenu(h, nullptr);
  DestroyMenu(bar);
}

TEST_F(QvShellTest, AModalShellDisablesItsOwner) {
  auto [owner, modal] = ownerAndModal();
  ASSERT_TRUE(modal->isRealized());
  EXPECT_EQ(GetWindow(hwndOf(modal), GW_OWNER), hwndOf(owner));
  EXPECT_EQ(styleOf(modal) & WS_POPUP, static_cast<DWORD>(WS_POPUP));
  EXPECT_FALSE(IsWindowEnabled(hwndOf(owner)));
  modal->unmap();
  EXPECT_TRUE(IsWindowEnabled(hwndOf(owner)));
  EXPECT_FALSE(IsWindowVisible(hwndOf(modal)));
  // A window destroyed from outside takes its widget with it.
  DestroyWindow(hwndOf(modal));
  pumpPending();
  EXPECT_FALSE(tsObjectIsLive(modal));
}

TEST_F(QvShellTest, AnOwnerThatGoesBeforeItsOpenModalShell) {
  // The owner goes while its modal shell is shown: by the toolkit (its
  // popup child goes with it), or its window destroyed from outside
  // (Windows destroys the owned window first).
  for (bool fromOutside : {false, true}) {
    auto [owner, modal] = ownerAndModal();
    modal->map();
    ASSERT_FALSE(IsWindowEnabled(hwndOf(owner)));
    HWND ownerWindow = hwndOf(owner), modalWindow = hwndOf(modal);
    if (fromOutside)
      DestroyWindow(ownerWindow);
    else
      owner->destroy();
    pumpPending();
    EXPECT_FALSE(tsObjectIsLive(modal)) << fromOutside;
    EXPECT_FALSE(tsObjectIsLive(owner)) << fromOutside;
    EXPECT_FALSE(IsWindow(modalWindow)) << fromOutside;
    EXPECT_FALSE(IsWindow(ownerWindow)) << fromOutside;
  }
}

TEST_F(QvShellTest, AMainWindowLaidOutResizedAndClosed) {
  char title[] = "Orders";
  auto* frame = create<TsMFrameWidgetRec>("main", &tsMFrameClassRec,
                                          {{TsN_x, 40},
                                           {TsN_y, 30},
                                           {TsN_width, 400},
                                           {TsN_height, 260},
                                           {"title", ptr(title)},
                                           {"iconName", ptr(title)},
                                           {"minWidth", 300}});
  auto* area = make<TsDAreaWidgetRec>("area", &tsDAreaClassRec, frame,
                                      {{TsN_width, 400}, {TsN_height, 260}, {TsN_borderWidth, 0}});
  area->manageChild();
  auto* rc = make<TsRowColWidgetRec>("rc", &tsRowColClassRec, area,
                                     {{TsN_x, 10},
                                      {TsN_y, 12},
                                      {TsN_fixedDimension, 0},
                                      {TsN_numColumns, 2},
                                      {TsN_hspace, 6},
                                      {TsN_vspace, 4}});
  rc->manageChild();
  TsFontSetRec* font = TsFontSetRec::defaultVariable();
  ASSERT_NE(font, nullptr);
  const char* texts[] = {"Order:", "4711", "Customer:", "Miller & Sons"};
  std::vector<TsLabelWidgetRec*> labels;
  for (const char* t : texts) {
    labels.push_back(make<TsLabelWidgetRec>(t, &tsLabelClassRec, rc,
                                            {{TsN_label, ptr(t)}, {TsN_fontSet, ptr(font)}}));
    labels.back()->manageChild();
  }
  callbacks.attach(area, "resizeCallback", TsCallbackRecorder::pair);
  callbacks.attach(frame, "closeCallback");
  frame->realizeTree();
  pumpPending();
  ASSERT_TRUE(frame->isRealized());
  HWND h = hwndOf(frame);
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(textOf(frame), L"Orders");
  EXPECT_EQ(styleOf(frame) & kStyleBits,
            (0x06C80000u | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX) & kStyleBits);
  // The drawing area keeps the size the server asked for: the view, the
  // frame's client area, is as large as the area and its border.
  RECT client, inner, view;
  GetClientRect(h, &client);
  GetClientRect(hwndOf(area), &inner);
  view = rectInParent(area);
  EXPECT_EQ(inner.right, 400);
  EXPECT_EQ(inner.bottom, 260);
  EXPECT_EQ(area->width, 400u);
  EXPECT_EQ(area->height, 260u);
  EXPECT_EQ(view.left, 0);
  EXPECT_EQ(view.top, 0);
  EXPECT_EQ(view.right, client.right);
  EXPECT_EQ(view.bottom, client.bottom);
  const int frameExtra = client.right - 400;
  EXPECT_GE(frameExtra, 0);
  EXPECT_EQ(GetParent(hwndOf(area)), h);
  EXPECT_EQ(controlIdOf(area), 0xE900);
  // The labels: their texts, inside the row/column at its place.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    ASSERT_TRUE(labels[i]->isRealized());
    std::wstring wide(texts[i], texts[i] + std::strlen(texts[i]));
    EXPECT_EQ(textOf(labels[i]), wide);
    EXPECT_EQ(GetParent(hwndOf(labels[i])), hwndOf(rc));
  }
  RECT rcAt = rectInParent(rc);
  EXPECT_EQ(rcAt.left, 10);
  EXPECT_EQ(rcAt.top, 12);
  RECT first = rectInParent(labels[0]);
  EXPECT_EQ(first.left, 6);
  EXPECT_EQ(first.top, 4);
  // The track limits: the server's minimum width of the drawing area plus
  // the frame's borders.
  MINMAXINFO info{};
  info.ptMaxTrackSize = {9999, 9999};
  SendMessageW(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  RECT border{0, 0, 0, 0};
  AdjustWindowRectEx(&border, static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE)));
  EXPECT_EQ(info.ptMinTrackSize.x, 300 + frameExtra + border.right - border.left);

  // A drag: one layout at its end; the drawing area takes the new client
  // size and reports it.
  callbacks.entries.clear();
  drag(h, 520, 360);
  GetClientRect(h, &client);
  GetClientRect(hwndOf(area), &inner);
  EXPECT_EQ(static_cast<int>(frame->width), client.right);
  EXPECT_EQ(static_cast<int>(frame->height), client.bottom);
  view = rectInParent(area);
  EXPECT_EQ(view.right, client.right);
  EXPECT_EQ(view.bottom, client.bottom);
  EXPECT_EQ(static_cast<int>(area->width), inner.right);
  EXPECT_EQ(static_cast<int>(area->height), inner.bottom);
  ASSERT_FALSE(callbacks.entries.empty());
  EXPECT_EQ(callbacks.entries.back(), "area resizeCallback {" + std::to_string(inner.right) + "," +
                                          std::to_string(inner.bottom) + "}");
  EXPECT_EQ(frame->boxWidth, 520u);
  EXPECT_EQ(frame->boxHeight, 360u);
  screenshot(L"qv_shell_main_window");

  // A status bar shown on the realized frame (the bar's own map brackets
  // the change): the drawing area keeps its size, the frame's client area
  // grows by the bar.
  RECT before;
  GetClientRect(h, &before);
  GetClientRect(hwndOf(area), &inner);
  const int areaWidth = inner.right, areaHeight = inner.bottom;
  auto expectAreaKept = [&](const char* step) {
    RECT now;
    GetClientRect(hwndOf(area), &now);
    EXPECT_EQ(now.right, areaWidth) << step;
    EXPECT_EQ(now.bottom, areaHeight) << step;
    EXPECT_FALSE(frame->geometrySaved) << step;
  };
  auto* status = make<TsStatusBarWidgetRec>("status", &tsStatusBarClassRec, frame);
  status->manageChild();
  pumpPending();
  ASSERT_TRUE(status->isRealized());
  RECT bar;
  GetWindowRect(hwndOf(status), &bar);
  const int statusHeight = bar.bottom - bar.top;
  EXPECT_TRUE(IsWindowVisible(hwndOf(status)));
  GetClientRect(h, &client);
  expectAreaKept("status bar shown");
  EXPECT_EQ(client.bottom, before.bottom + statusHeight);
  EXPECT_EQ(client.right, before.right);

  // A header bar appearing and vanishing, by management, by map and unmap,
  // several times over and destroyed while hidden: the drawing area keeps
  // its size and the client area follows the bars shown.
  auto clientHeight = [&] {
    RECT c;
    GetClientRect(h, &c);
    return static_cast<int>(c.bottom);
  };
  const int withStatus = clientHeight();
  char heading[] = "Open orders";
  auto* header =
      make<TsHeaderBarWidgetRec>("header", &tsHeaderBarClassRec, frame, {{TsN_text, ptr(heading)}});
  header->manageChild();
  pumpPending();
  ASSERT_TRUE(header->isRealized());
  EXPECT_TRUE(IsWindowVisible(hwndOf(header)));
  GetWindowRect(hwndOf(header), &bar);
  const int headerHeight = bar.bottom - bar.top;
  EXPECT_GT(headerHeight, 0);
  expectAreaKept("header bar shown");
  EXPECT_EQ(clientHeight(), withStatus + headerHeight);
  for (int round = 0; round < 3; ++round) {
    header->unmanageChild();
    pumpPending();
    EXPECT_FALSE(IsWindowVisible(hwndOf(header)));
    expectAreaKept("header bar unmanaged");
    EXPECT_EQ(clientHeight(), withStatus);
    header->manageChild();
    pumpPending();
    expectAreaKept("header bar managed again");
    EXPECT_EQ(clientHeight(), withStatus + headerHeight);
    header->unmap();
    status->unmap();
    pumpPending();
    expectAreaKept("both bars unmapped");
    EXPECT_EQ(clientHeight(), before.bottom);
    status->map();
    header->map();
    pumpPending();
    expectAreaKept("both bars mapped");
    EXPECT_EQ(clientHeight(), withStatus + headerHeight);
  }
  header->unmap();
  pumpPending();
  header->destroy();
  pumpPending();
  expectAreaKept("hidden header bar destroyed");
  EXPECT_EQ(clientHeight(), withStatus);

  // Shown partly beyond the right edge of its monitor's work area, the
  // frame moves left to touch it.
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT outer;
  GetWindowRect(h, &outer);
  SetWindowPos(h, nullptr, work.right - 100, outer.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  frame->map();
  RECT moved;
  GetWindowRect(h, &moved);
  EXPECT_EQ(moved.right, work.right);
  EXPECT_EQ(moved.right - moved.left, outer.right - outer.left);
  EXPECT_EQ(frame->x, moved.left);

  // Closing: the shell's callback, the window stays.
  callbacks.entries.clear();
  SendMessageW(h, WM_CLOSE, 0, 0);
  EXPECT_EQ(callbacks.entries, std::vector<std::string>{"main closeCallback"});
  EXPECT_TRUE(IsWindow(h));
}
