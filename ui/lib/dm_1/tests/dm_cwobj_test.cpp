// The character-window requests through request frames on the toolkit's
// real character-cell screen: creation with its refusals, text with
// escapes, boxes and borders, the queries and their reply error, the cursor
// styles, the cells answered for DsNdata as golden bytes, and pointer and
// key input back as event frames.
#include <cstdio>
#include <string>
#include <vector>

#include "dm_accel.h"
#include "dm_callback.h"
#include "dm_class.h"
#include "dm_compound.h"
#include "dm_harness.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_winobj.h"
#include "ds_vocab.h"
#include "ts_calldata.h"
#include "ts_cellwidgets.h"
#include "ts_event.h"
#include "ts_toolkit.h"

namespace dmtest {
namespace {

constexpr std::uint32_t kP = 7;
constexpr std::uint32_t kMain = 1;
constexpr std::uint32_t kGroup = 8;

class DmCWObjTest : public DmHarness {
 protected:
  void SetUp() override {
    DmHarness::SetUp();
    ASSERT_EQ(DmCheckObjectResourceTable(), 1);
    DmInstallWidgetProcs();
    DmInstallCompoundProcs();
    DmInstallTemplateAndAccelProcs();
    DmInstallClassCallbacks();
    window_objects_ = true;
    send({create_process(kP, "app"), create_process(kGroup, "events"),
          create_object(kP, kMain, DsCmwindow).integer(DsNprocessGroup, kGroup),
          create_object(kP, 40, DsClabel, kMain)});
    base_ = dynamic_cast<TsBaseWidget*>(main()->base_widget.get());
    ASSERT_NE(base_, nullptr);
    ASSERT_GE(base_->grid->rows(), 10);
    ASSERT_GE(base_->grid->columns(), 40);
    clear_reports();
    DmSetEventsRunning(true);
    frames();
  }
  void TearDown() override {
    DmSetEventsRunning(false);
    send({destroy_process(kP), destroy_process(kGroup)});
    window_objects_ = false;
    DmHarness::TearDown();
  }
  DmMainWindowEntry* main() {
    return static_cast<DmMainWindowEntry*>(
        DmFindObjectOfType(DmFindProcess(kP), kMain, DsCmwindow));
  }
  TsCWinWidget* cwin(std::uint32_t o) {
    DmObjectEntry* e = DmFindObject(DmFindProcess(kP), static_cast<std::int32_t>(o));
    return e ? dynamic_cast<TsCWinWidget*>(DmWindow(e)->widget.get()) : nullptr;
  }
  static Request create(std::uint32_t o, std::uint32_t rows, std::uint32_t columns,
                        std::uint32_t row = 0, std::uint32_t column = 0) {
    return Request(2, kP, o)
        .integer(DsNparent, kMain)
        .integer(DsNrows, rows)
        .integer(DsNcolumns, columns)
        .integer(DsNrow, row)
        .integer(DsNcolumn, column);
  }
  static Request print(std::uint32_t o, const std::string& bytes) {
    return Request(15, kP, o).data(DsNdata, Bytes(bytes.begin(), bytes.end()));
  }
  static Request change(std::uint32_t o, int type) {
    return Request(14, kP, o).integer(DsNtype, static_cast<std::uint32_t>(type));
  }
  // Shows window O on the base (its state 11: raised and displayed).
  void show(std::uint32_t o) { send(Request(24, kP, o).integer(DsNsetState, 11)); }
  // The cells of window O (0: the screen) as the GetObject reply carries
  // them.
  std::string cells(std::uint32_t o) {
    char buffer[4096];
    int rows = 0, columns = 0;
    tsToolkit->cwinReadCells(base_, o ? cwin(o) : nullptr, buffer, sizeof buffer, &rows, &columns);
    return buffer;
  }
  // The GetObject reply for window O's cells in a buffer of SIZE bytes.
  Bytes cellsReply(std::uint32_t o, std::uint32_t size) {
    const std::size_t before = wire().size();
    send(Request(25, kP, kMain).integer(DsNwindow, o).integer(DsNsize, size).data(DsNdata, {}));
    return Bytes(wire().begin() + static_cast<long>(before), wire().end());
  }
  TsBaseWidget* base_ = nullptr;
};

TEST_F(DmCWObjTest, CreateChecksItsValues) {
  struct Case {
    Request request;
    std::string report;
  } cases[] = {
      {create(10, 0, 5), "DmCreateCWindow: value DsNrows=0 out of range (1,500)\n/4"},
      {create(10, 501, 5), "DmCreateCWindow: value DsNrows=501 out of range (1,500)\n/4"},
      {create(10, 0, 1001), "DmCreateCWindow: value DsNrows=0 out of range (1,500)\n/4"},
      {create(10, 5, 1001), "DmCreateCWindow: value DsNcolumns=1001 out of range (1,1000)\n/4"},
      {Request(2, kP, 10).integer(DsNparent, 40).integer(DsNrows, 5).integer(DsNcolumns, 5),
       "DmCreateCWindow: object 40 in process 7 not found\n/4"},
      {create(10, 5, 5).integer(DsNtype, 2).integer(DsNcontext, 77),
       "DmCreateCWindow: object 77 in process 7 not found\n/4"},
      {Request(2, 9, 10), "DmCreateCWindow: process 9 not found\n/4"},
  };
  for (const Case& c : cases) {
    send(c.request);
    EXPECT_EQ(cwin(10), nullptr);
    EXPECT_EQ(reports(), std::vector<std::string>{c.report});
    clear_reports();
  }
  // A background index beyond the sixteen colours is refused and black
  // taken; the window is made.
  send(create(10, 2, 3).integer(DsNbackground, 16));
  EXPECT_NE(cwin(10), nullptr);
  EXPECT_EQ(reports(), std::vector<std::string>{
                           "DmCreateCWindow: value DsNbackground=16 out of range (0,15)\n/4"});
}

TEST_F(DmCWObjTest, TextEscapesBoxesAndBorder) {
  send(
      {create(10, 4, 8, 1, 2), create(11, 2, 4, 1, 2).integer(DsNtype, 2).integer(DsNcontext, 10)});
  ASSERT_TRUE(reports().empty()) << testing::PrintToString(reports());
  show(10);
  // A border, then text with an attribute code, a colour escape and a
  // cursor address inside it.
  send(Request(7, kP, 10)
           .integer(DsNtype, 20)
           .integer(DsNattribute, 1)
           .integer(DsNcodeFeature, 0x100));
  send(print(10,
             "\x1b\x09\x02\x1b\x0b\x02"
             "ab\x8d"
             "c\x1b\x33"
             "d"));
  send(Request(13, kP, 10)
           .integer(DsNx, 1)
           .integer(DsNy, 2)
           .text(DsNstring, "xyz")
           .integer(DsNattribute, 0));
  send(Request(7, kP, 11)
           .integer(DsNtype, 5)
           .integer(DsNx, 0)
           .integer(DsNy, 0)
           .integer(DsNwidth, 2)
           .integer(DsNheight, 1)
           .integer(DsNattribute, 0));
  send(Request(7, kP, 10).integer(DsNtype, 3));
  EXPECT_EQ(reports(), std::vector<std::string>{"DmDrawCPrim: internal error\n/3"});
  const std::string want =
      "\x8c\x80\x88\x88\x88\x88\x88\x88\x81\x8b\r\n"
      // The sub-window's one-row box lies over the b and the c.
      "\x8c\x89\x8b"
      "a\x82\x83\x8d\x1b"
      "3d\x8b\x1b"
      "0  \x8c\x89\x8b\r\n"
      "\x8c\x89\x8b"
      "xyz   \x8c\x89\x8b\r\n"
      "\x8c\x82\x88\x88\x88\x88\x88\x88\x83\x8b\r\n";
  EXPECT_EQ(cells(10), want);
  // The same bytes on the wire, NUL-ended, in the largest buffer the
  // window's cells can fill (4 rows of 8 cells).
  Bytes data(want.begin(), want.end());
  data.resize(4 * (8 * 15 + 5) + 1, 0);
  Bytes expected = Request(25, kP, kMain)
                       .integer(DsNwindow, 10)
                       .integer(DsNsize, 0)
                       .integer(DsNrows, 4)
                       .integer(DsNcolumns, 8)
                       .data(DsNdata, data)
                       .bytes();
  expected[3] = 3;
  auto hex = [](const Bytes& b) {
    std::string s;
    char two[4];
    for (unsigned char c : b) std::snprintf(two, sizeof two, "%02x ", c), s += two;
    return s;
  };
  EXPECT_EQ(hex(cellsReply(10, static_cast<std::uint32_t>(data.size()))), hex(expected));
}

TEST_F(DmCWObjTest, QueriesAndReplyError) {
  send(create(10, 3, 7));
  send(change(10, 9).integer(DsNrow, 2).integer(DsNcolumn, 5));
  std::size_t before = wire().size();
  send(Request(18, kP, 10).integer(DsNtype, 11));
  Bytes cursor = Request(18, kP, 10).integer(DsNrow, 2).integer(DsNcolumn, 5).bytes();
  cursor[3] = 3;
  EXPECT_EQ(Bytes(wire().begin() + static_cast<long>(before), wire().end()), cursor);
  before = wire().size();
  send(Request(18, kP, 10).integer(DsNtype, 30));
  Bytes size = Request(18, kP, 10).integer(DsNrows, 3).integer(DsNcolumns, 7).bytes();
  size[3] = 3;
  EXPECT_EQ(Bytes(wire().begin() + static_cast<long>(before), wire().end()), size);
  frames();
  send({Request(18, kP, 99).integer(DsNtype, 11), Request(18, kP, 40).integer(DsNtype, 30)});
  EXPECT_EQ(frames(), (std::vector<std::string>{"fatal p=7", "reply-error 18 p=7 o=99", "fatal p=7",
                                                "reply-error 18 p=7 o=40"}));
  EXPECT_EQ(reports(), (std::vector<std::string>{
                           "DmGetCWindowData: object 99 in process 7 not found\n/4",
                           "DmGetCWindowData: object 40 in process 7 is not of type cwindow\n/4"}));
}

TEST_F(DmCWObjTest, ChangesAndCursorStyles) {
  send(create(10, 1, 4));
  show(10);
  send(print(10, "abcd\x1e"));
  struct Case {
    std::vector<Request> requests;
    std::string cells;
  } cases[] = {
      // Block cursor on the first cell: drawn reverse.
      {{change(10, 8)},
       "\x8f"
       "a\x8b"
       "bcd\r\n"},
      // The underline style.
      {{change(10, 47).integer(DsNmode, 2)},
       "\x93"
       "a\x8b"
       "bcd\r\n"},
      {{change(10, 47).integer(DsNmode, 1)},
       "\x8f"
       "a\x8b"
       "bcd\r\n"},
      {{change(10, 7)}, "abcd\r\n"},
      // Type 10 changes nothing that shows.
      {{change(10, 10)}, "abcd\r\n"},
      {{change(10, 9).integer(DsNcolumn, 2), change(10, 13)}, "ab  \r\n"},
      {{change(10, 20).integer(DsNcolumns, 2).integer(DsNmode, 1).integer(DsNattribute, 0x800)},
       "\x93"
       "ab\x8b  \r\n"},
      {{change(10, 25).integer(DsNrows, 1).integer(DsNcolumns, 2)},
       "\x93"
       "ab\x8b\r\n"},
  };
  for (const Case& c : cases) {
    send(c.requests);
    EXPECT_EQ(cells(10), c.cells) << testing::PrintToString(c.cells);
  }
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

std::string event(int type) { return "event " + std::to_string(type) + " p=8 o=10"; }

TEST_F(DmCWObjTest, PointerAndKeysComeBackAsEvents) {
  send(create(10, 2, 3, 1, 2));
  show(10);
  std::size_t mark = wire().size();
  // The event frames since MARK as "event TYPE p=P o=O".
  auto events = [&]() {
    const Bytes& b = wire();
    std::vector<std::string> out;
    auto u16 = [&](std::size_t at) { return static_cast<unsigned>(b[at] << 8 | b[at + 1]); };
    auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
    for (std::size_t at = mark; at + 14 <= b.size(); ++at)
      if (b[at] == 0x9A && b[at + 1] == 0xEA && b[at + 2] == 0 && b[at + 3] == 4)
        out.push_back("event " + std::to_string(u16(at + 4)) + " p=" + std::to_string(u32(at + 6)) +
                      " o=" + std::to_string(u32(at + 10)));
    mark = b.size();
    return out;
  };
  // Press on the window (base row 2, column 3), motion outside every
  // window, release outside: no motion, the release to the grabbing window.
  const int w = base_->grid->fontWidth, h = base_->grid->fontHeight;
  TsButtonPressedEventRec press(base_, base_, 3 * w + 1, 2 * h + 1, 0, 0, 0x100, 1);
  base_->pointerEvent(&press, 1, 1, 0x100, 3 * w + 1, 2 * h + 1);
  TsButtonPressedEventRec move(base_, base_, 30 * w, 8 * h, 0, 0, 0x100, 1);
  base_->pointerEvent(&move, 4, 0, 0x100, 30 * w, 8 * h);
  TsButtonReleasedEventRec release(base_, base_, 39 * w, 9 * h, 0, 0, 0, 1);
  base_->pointerEvent(&release, 2, 1, 0, 39 * w, 9 * h);
  EXPECT_EQ(events(), (std::vector<std::string>{event(DsNbuttonPress), event(DsNbuttonRelease)}));
  // The shell's own mask of press, release and key: the pointer still
  // comes back; without the press bit only the release does.
  for (std::uint32_t mask : {0xBu, 0xAu}) {
    send(Request(24, kP, 10).integer(DsNeventMask, mask));
    base_->pointerEvent(&press, 1, 1, 0x100, 3 * w + 1, 2 * h + 1);
    base_->pointerEvent(&release, 2, 1, 0, 39 * w, 9 * h);
    std::vector<std::string> want;
    if (mask & 1) want.push_back(event(DsNbuttonPress));
    want.push_back(event(DsNbuttonRelease));
    EXPECT_EQ(events(), want) << "mask " << mask;
  }
  // A key on the window.
  TsKeyPressedEventRec key(base_, 0, 'a');
  TsCharPointerData data{&key, 0, 0, 0, 0};
  tsCallAll(cwin(10)->callback, &data);
  EXPECT_EQ(events(), (std::vector<std::string>{event(DsNkeyPress)}));
}

}  // namespace
}  // namespace dmtest
