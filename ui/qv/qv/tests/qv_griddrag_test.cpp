// The grid window's mouse on selected rows and in whole-record grids, in
// real windows under Wine on the test display, driven with SendInput: a
// drag of selected rows onto a drop target of the test (the system's own
// drag loop, with our data object) delivers the record link and the
// shortcut file; a press that stays within 3 pixels is an ordinary click;
// Ctrl never drags; in a whole-record grid a click anywhere in a record
// acts on the record, and a double click on a boundary fits the line.
#include <gtest/gtest.h>

#include <windows.h>
// (shellapi.h wants windows.h before it)
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qv_grid_win32.h"
#include "qv_harness.h"
#include "qv_richedit.h"

using qvharness::hwndOf;
using qvtest::pumpPending;

namespace {

class Recorder : public QvGridWidget {
 public:
  std::vector<GridEventRecord> events;
  std::optional<QvGridExportInfo> exportAs;
  bool eventsOn() const override { return true; }
  int callCallback(const GridEventRecord& e) override {
    events.push_back(e);
    return 1;
  }
  bool defers() const override { return false; }
  void markChanged() override {}
  void commitChangedFields() override {}
  std::int32_t protocol() const override { return 0; }
  bool gridFooter() const override { return false; }
  bool exportInfo(QvGridExportInfo* info) override {
    if (!exportAs) return false;
    *info = *exportAs;
    return true;
  }
  std::vector<std::int32_t> reasons() const {
    std::vector<std::int32_t> out;
    for (const auto& e : events) out.push_back(e.reason);
    return out;
  }
};

class GridHostRec : public tswtest::BoxRec {
 public:
  using tswtest::BoxRec::BoxRec;
  GridHostRec(const GridHostRec&) = default;
  TS_OBJECT_CLONE(GridHostRec)
  void createWindow(void*) override {
    auto* grid = new QvCGrid(this, recorder, gridType);
    RECT r{x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
    if (!grid->createWindow(hwndOf(parent), r)) {
      delete grid;
      return;
    }
    nativeWindow = static_cast<QvCCore*>(grid);
  }
  static Recorder* recorder;
  static std::uint32_t gridType;
};
Recorder* GridHostRec::recorder = nullptr;
std::uint32_t GridHostRec::gridType = 0;
tswtest::Class<GridHostRec> dragHostClass(&tswtest::boxClass, "TestDragGridHostClassRec", nullptr,
                                          0);

// A drop target window beside the shell: it takes copies and reads, at
// the drop, the record link and the dropped file's name and contents.
class Target final : public IDropTarget {
 public:
  Target() {
    static const wchar_t* cls = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      wc.lpszClassName = L"QvGridDragTarget";
      RegisterClassW(&wc);
      return wc.lpszClassName;
    }();
    window = CreateWindowExW(WS_EX_NOACTIVATE, cls, L"drop target", WS_POPUP | WS_VISIBLE, 600, 40,
                             160, 160, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    registered = window && SUCCEEDED(RegisterDragDrop(window, this));
  }
  ~Target() {
    if (registered) RevokeDragDrop(window);
    if (window) DestroyWindow(window);
  }
  POINT centre() const {
    RECT r{};
    GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
      *out = static_cast<IDropTarget*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    ++enters;
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  STDMETHODIMP DragLeave() override { return S_OK; }
  STDMETHODIMP Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    ++drops;
    *effect &= DROPEFFECT_COPY;
    read(data);
    return S_OK;
  }
  // What a target reads of the data object.
  void read(IDataObject* data) {
    static const CLIPFORMAT linkFormat =
        static_cast<CLIPFORMAT>(RegisterClipboardFormatW(kQvRecordLinkFormat));
    FORMATETC f{linkFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (SUCCEEDED(data->GetData(&f, &m))) {
      link = static_cast<const char*>(GlobalLock(m.hGlobal));
      GlobalUnlock(m.hGlobal);
      ReleaseStgMedium(&m);
    }
    f.cfFormat = CF_HDROP;
    if (SUCCEEDED(data->GetData(&f, &m))) {
      auto drop = static_cast<HDROP>(m.hGlobal);
      fileCount = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      wchar_t name[MAX_PATH] = L"";
      DragQueryFileW(drop, 0, name, MAX_PATH);
      file = name;
      HANDLE h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n) contents.append(buffer, n);
        CloseHandle(h);
      }
      ReleaseStgMedium(&m);
    }
  }
  HWND window = nullptr;
  bool registered = false;
  int enters = 0, drops = 0;
  std::string link, contents;
  std::wstring file;
  UINT fileCount = 0;
};

// Mouse input on the display, from the thread the test starts while the
// grid's thread sits in its drag loops.
void moveTo(POINT p) {
  int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in.mi.dx = ((p.x << 16) + w - 1) / w;
  in.mi.dy = ((p.y << 16) + h - 1) / h;
  SendInput(1, &in, sizeof in);
}
void button(DWORD flag) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flag;
  SendInput(1, &in, sizeof in);
}
void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class QvGridDragTest : public qvharness::WidgetTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    qvharness::WidgetTest::SetUp();
    GridHostRec::recorder = &events;
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    dir = std::wstring(base) + L"qv_griddrag_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
  }
  void TearDown() override {
    qvGridExportHooks() = {};
    qvharness::WidgetTest::TearDown();
    WIN32_FIND_DATAW f;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &f);
    if (h != INVALID_HANDLE_VALUE) {
      do DeleteFileW((dir + L"\\" + f.cFileName).c_str());
      while (FindNextFileW(h, &f));
      FindClose(h);
    }
    RemoveDirectoryW(dir.c_str());
    OleUninitialize();
  }
  QvCGrid* makeGrid(GkIndex rows, GkIndex cols, std::uint32_t gridType = 0) {
    GridHostRec::gridType = gridType;
    makeShell(520, 360);
    auto* host = make<GridHostRec>("grid", &dragHostClass, shell,
                                   {{TsN_x, 0}, {TsN_y, 0}, {TsN_width, 520}, {TsN_height, 360}});
    host->manageChild();
    pumpPending();
    grid = static_cast<QvCGrid*>(static_cast<QvCCore*>(host->window()));
    if (!grid) return nullptr;
    grid->setRowCount(rows);
    grid->setColCount(cols);
    grid->standardStyle().enabled = true;
    grid->GkGridCore::invalidate();
    SetForegroundWindow(hwndOf(shell));
    SetFocus(grid->handle());
    pumpPending();
    return grid;
  }
  // Two records of a numeric and a text field, both rows selected, the
  // export's application side pointed at the test's folder.
  void fillRecords() {
    GkStyle t1, t0;
    t1.userAttributes[61205] = u"1";
    t0.userAttributes[61205] = u"0";
    grid->applyStyle(GkRange::columns(1, 1), t1);
    grid->applyStyle(GkRange::columns(2, 2), t0);
    grid->setValue(1, 1, u"1");
    grid->setValue(1, 2, u"x");
    grid->setValue(2, 1, u"2");
    grid->setValue(2, 2, u"it's");
    QvGridExportInfo info;
    info.dragNames = {u"", u"t.a", u"t.b"};
    info.hasShell = true;
    info.session = u"Orders";
    info.company = 7;
    events.exportAs = info;
    auto& hooks = qvGridExportHooks();
    std::wstring path = dir;
    hooks.tempDirectory = [path] { return path; };
    hooks.connection = [] { return QvShortcutConnection{u"srv", u"prod", u"qsh", u"", 0}; };
    grid->clearSelection();
    ASSERT_TRUE(grid->selectRange(GkRange::rows(1, 2)));
    pumpPending();
  }
  POINT screenPoint(GkIndex row, GkIndex column) const {
    GkRect r = grid->cellRect(row, column);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(grid->handle(), &p);
    return p;
  }
  // Presses at FROM, moves through the points of PATH and releases, from
  // a thread of its own, while this thread runs its messages (and the
  // grid's drag loops) until that thread is done.
  void gesture(POINT from, std::vector<POINT> path, bool ctrl = false) {
    SetCursorPos(from.x, from.y);
    pumpPending();
    std::atomic<bool> done{false};
    std::thread input([&] {
      if (ctrl) qvtest::key(VK_CONTROL, false);
      moveTo(from);
      button(MOUSEEVENTF_LEFTDOWN);
      pause(250);
      for (POINT p : path) {
        moveTo(p);
        pause(120);
      }
      pause(200);
      button(MOUSEEVENTF_LEFTUP);
      if (ctrl) qvtest::key(VK_CONTROL, true);
      pause(250);
      done = true;
    });
    for (int i = 0; i < 1000 && !done; ++i) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    input.join();
    pumpPending();
    qvtest::pointerAway();
    pumpPending();
  }
  std::pair<GkIndex, GkIndex> current() const {
    GkIndex r = -1, c = -1;
    if (!grid->currentCell(&r, &c)) return {-1, -1};
    return {r, c};
  }

  Recorder events;
  QvCGrid* grid = nullptr;
  std::wstring dir;
};

TEST_F(QvGridDragTest, DragOfSelectedRowsDeliversLinkAndShortcutFile) {
  ASSERT_TRUE(makeGrid(3, 2));
  fillRecords();
  Target target;
  ASSERT_TRUE(target.registered);
  POINT from = screenPoint(1, 2), to = target.centre();
  events.events.clear();
  gesture(from, {{from.x + 5, from.y}, {(from.x + to.x) / 2, to.y}, to, {to.x + 2, to.y + 2}});
  ASSERT_EQ(target.drops, 1) << "the system's drag loop brought the rows to the target";
  EXPECT_EQ(target.link, "cvtp://srv/t/a/1&srv/t/b/x|srv/t/a/2&srv/t/b/it's?compnr=7");
  EXPECT_EQ(target.fileCount, 1u);
  EXPECT_EQ(target.file, grid->tempShortcutPath);
  EXPECT_EQ(target.file.rfind(dir + L"\\Orders {", 0), 0u);
  EXPECT_EQ(target.file.substr(target.file.size() - 4), L".qvl");
  const std::u16string expect =
      u"[Configuration]\r\nhostname=srv\r\nqor=prod\r\nqorshell=qsh\r\n[Query]\r\n"
      u"session=Orders\r\ncompany=7\r\nquery=(t.a=1 AND t.b='x' OR t.a=2 AND t.b='it''s')\r\n";
  ASSERT_EQ(target.contents.size(), expect.size() * 2) << "UTF-16 without a byte-order mark";
  EXPECT_EQ(std::memcmp(target.contents.data(), expect.data(), target.contents.size()), 0);
  // The press was the drag's: the kit never saw it.
  EXPECT_TRUE(events.events.empty()) << events.events.size();
  ASSERT_EQ(grid->selection().size(), 1u);
  EXPECT_EQ(grid->selection()[0], GkRange::rows(1, 2));
}

TEST_F(QvGridDragTest, OnlyAMoveBeyondThreePixelsWithoutCtrlDrags) {
  struct Case {
    const char* name;
    int dx, dy;
    bool ctrl;
    bool drags;
  };
  const Case cases[] = {
      {"still", 0, 0, false, false},
      {"three pixels across", 3, 0, false, false},
      {"three pixels down and across", -3, 3, false, false},
      {"four pixels down", 0, 4, false, true},
      {"with Ctrl, far", 0, 30, true, false},
  };
  ASSERT_TRUE(makeGrid(6, 2));
  Target target;
  ASSERT_TRUE(target.registered);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fillRecords();
    grid->setCurrentCell(5, 1);
    pumpPending();
    events.events.clear();
    target.enters = target.drops = 0;
    grid->tempShortcutPath.clear();
    POINT from = screenPoint(2, 1);
    POINT by{from.x + c.dx, from.y + c.dy};
    gesture(from, {by}, c.ctrl);
    // No drop target lies under these moves: a drag ends with nothing
    // dropped, and its press is lost.
    EXPECT_EQ(target.drops, 0);
    if (c.drags) {
      EXPECT_TRUE(events.events.empty());
      EXPECT_EQ(current(), std::make_pair(5, 1));
    } else {
      EXPECT_EQ(current(), std::make_pair(2, 1)) << "an ordinary click";
      ASSERT_FALSE(events.events.empty());
      EXPECT_EQ(events.events.front().reason, 14);
    }
    EXPECT_TRUE(grid->tempShortcutPath.empty()) << "no file asked for";
  }
}

TEST_F(QvGridDragTest, WholeRecordGridActsOnTheRecord) {
  ASSERT_TRUE(makeGrid(6, 4, 1));
  grid->setValue(4, 3, u"a rather longer text than the column");
  // A click on a cell selects and reports its record (reason 5 at the
  // release), not the cell.
  gesture(screenPoint(3, 4), {});
  ASSERT_EQ(events.reasons(), std::vector<std::int32_t>{5});
  EXPECT_EQ(events.events[0].row, 3);
  ASSERT_EQ(grid->selection().size(), 1u);
  EXPECT_EQ(grid->selection()[0], GkRange::rows(3, 3));
  // A double click on a cell is the record's (its header cell's).
  events.events.clear();
  POINT cell = screenPoint(2, 3);
  SetCursorPos(cell.x, cell.y);
  pumpPending();
  for (DWORD f : {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN,
                  MOUSEEVENTF_LEFTUP})
    button(f);
  pumpPending();
  ASSERT_FALSE(events.events.empty());
  EXPECT_EQ(events.events.back().reason, 2);
  EXPECT_EQ(events.events.back().row, 2);
  EXPECT_EQ(events.events.back().column, 0);
  // A double click on a boundary fits the line and reports it: a column
  // (reason 8) and a row (reason 7).
  struct Edge {
    const char* name;
    GkIndex row, column;
    std::int32_t reason;
  };
  grid->setRowHeight(4, 40);
  for (const Edge& e : {Edge{"column 3", 0, 3, 8}, Edge{"row 4", 4, 0, 7}}) {
    SCOPED_TRACE(e.name);
    events.events.clear();
    GkRect h = grid->cellRect(e.row, e.column);
    POINT p = e.column == 0 ? POINT{(h.left + h.right) / 2, h.bottom - 1}
                            : POINT{h.right - 1, (h.top + h.bottom) / 2};
    ClientToScreen(grid->handle(), &p);
    SetCursorPos(p.x, p.y);
    pumpPending();
    for (DWORD f : {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, MOUSEEVENTF_LEFTDOWN,
                    MOUSEEVENTF_LEFTUP})
      button(f);
    pumpPending();
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events.back().reason, e.reason);
    if (e.reason == 8) {
      SIZE ext = qvharness::textExtent(GetStockObject(DEFAULT_GUI_FONT),
                                       L"a rather longer text than the column");
      EXPECT_EQ(events.events.back().columnWidth, ext.cx + 6);
      EXPECT_EQ(grid->colWidth(3), ext.cx + 6);
    } else {
      EXPECT_EQ(events.events.back().row, 4);
      EXPECT_LT(grid->rowHeight(4), 40) << "fitted to its text";
      EXPECT_EQ(events.events.back().rowHeight, grid->rowHeight(4));
    }
  }
  qvtest::pointerAway();
}

}  // namespace
