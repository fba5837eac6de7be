// Graphic parts through the display manager's sub-object requests and the
// graphics window's query, on the real toolkit's graphics window: create
// with its sequence and reference rules, geometry and point arrays, the get
// reply, destroy and dissolve, the part searches with shell-given sizes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dm_callback.h"
#include "dm_class.h"
#include "dm_cmap.h"
#include "dm_compound.h"
#include "dm_frames.h"
#include "dm_gpobj.h"
#include "dm_harness.h"
#include "dm_object.h"
#include "dm_pmap.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_winobj.h"
#include "dm_wused.h"
#include "ds_vocab.h"
#include "ts_gpart.h"
#include "ts_olesite.h"
#include "ts_binding.h"
#include "ts_toolkit.h"
#include "ts_views.h"

namespace dmtest {
namespace {

constexpr std::uint32_t kP = 7;
constexpr std::uint32_t kMain = 1;
constexpr std::uint32_t kWin = 2;
enum { kCreate = 28, kChange = 29, kGet = 30, kQuery = 31, kDestroy = 32 };

std::vector<std::string>* g_calls = nullptr;
void observe(const char* operation, const TsArg* args, int count) {
  if (!g_calls || std::string(operation) != "create") return;
  bool unmapped = false;
  for (int i = 0; i < count; ++i)
    if (std::string(args[i].name) == "mappedWhenManaged" && args[i].value == 0) unmapped = true;
  g_calls->push_back(unmapped ? "unmapped" : "mapped");
}

// An item of the native OLE layer that notes what the display manager asks
// of the embedded object.
class NotingItem : public TsOleSiteItem {
 public:
  explicit NotingItem(std::vector<std::string>* log) : log_(log) {}
  bool createFromProgId(const char* id) override { return note("progId " + std::string(id)); }
  bool createFromData(const void* b, std::size_t n) override {
    return note("data " + std::string(static_cast<const char*>(b), n));
  }
  bool createFromFile(const std::u16string& name) override {
    return note("file " + std::string(name.begin(), name.end()));
  }
  void run() override {}
  void setExtent(int, int) override {}
  void doVerb(int verb) override { note("verb " + std::to_string(verb)); }
  void setHostNames(const std::u16string& a, const std::u16string& o) override {
    note("names " + std::string(a.begin(), a.end()) + "/" + std::string(o.begin(), o.end()));
  }
  bool setData(int format, const void* b, std::size_t n) override {
    return note("set " + std::to_string(format) + " " +
                std::string(static_cast<const char*>(b), n));
  }
  bool getData(int format, void** b, std::size_t* n) override {
    note("get " + std::to_string(format));
    const std::string value = format == 1 ? std::string("text", 5) : std::string("\x01\x02\x03");
    *n = value.size();
    *b = TsAllocate(static_cast<Cardinal>(value.size()));
    std::memcpy(*b, value.data(), value.size());
    return true;
  }
  void close() override { note("close"); }
  void draw(void*, int, int, int, int) override {}
  bool isOpen() override { return false; }
  void* object() override { return this; }

 private:
  bool note(const std::string& s) {
    log_->push_back(s);
    return true;
  }
  std::vector<std::string>* log_;
};
class NotingLayer : public TsOleSiteNative {
 public:
  std::vector<std::string> log;
  TsOleSiteItem* makeItem(TsOleSiteGPartRec*) override { return new NotingItem(&log); }
  void invalidateRect(void*, int, int, int, int) override {}
};

class DmGPartTest : public DmHarness {
 protected:
  void SetUp() override {
    DmHarness::SetUp();
    ASSERT_EQ(DmCheckObjectResourceTable(), 1);
    DmInstallWidgetProcs();
    DmInstallCompoundProcs();
    DmInstallColormapProcs();
    DmInstallPixmapProcs();
    window_objects_ = true;
    g_calls = &calls;
    DmSetToolkitCallObserver(observe);
    send({create_process(kP, "app"), create_object(kP, kMain, DsCmwindow),
          create_object(kP, kWin, DsCgwindow, kMain)});
    ASSERT_TRUE(reports().empty()) << testing::PrintToString(reports());
    ASSERT_NE(window(), nullptr);
    clear_reports();
    frames();
    seen_ = wire().size();
  }
  void TearDown() override {
    DmSetToolkitCallObserver(nullptr);
    g_calls = nullptr;
    send(destroy_process(kP));
    window_objects_ = false;
    DmHarness::TearDown();
  }
  TsObjectRec* window() { return widget_of(kP, kWin); }
  static Request part(int op, std::uint32_t id) {
    return Request(op, kP, id).integer(DsNparent, kWin);
  }
  static Request make(std::uint32_t id, int kind) {
    return part(kCreate, id).integer(DsNobjectType, static_cast<std::uint32_t>(kind));
  }
  static Request rect(std::uint32_t id, int x, int y, int w, int h) {
    return make(id, 5)
        .integer(DsNx, static_cast<std::uint32_t>(x))
        .integer(DsNy, static_cast<std::uint32_t>(y))
        .integer(DsNwidth, static_cast<std::uint32_t>(w))
        .integer(DsNheight, static_cast<std::uint32_t>(h));
  }
  std::vector<Frame> ask(const Request& r) {
    send(r);
    std::vector<Frame> all = decode(wire(), seen_), f;
    seen_ = wire().size();
    // The fatal-error notices of severity-4 reports are not the answer.
    for (const Frame& one : all)
      if (one.kind != 8) f.push_back(one);
    return f;
  }
  Frame ask_one(const Request& r) {
    std::vector<Frame> f = ask(r);
    EXPECT_EQ(f.size(), 1u);
    return f.empty() ? Frame{} : f[0];
  }
  std::int64_t number(const Frame& f, int id) {
    const Value* v = f.find(id);
    EXPECT_NE(v, nullptr) << "attribute " << id;
    return v ? v->number : -999;
  }
  std::vector<std::int32_t> longs(const Frame& f, int id) {
    const Value* v = f.find(id);
    EXPECT_NE(v, nullptr) << "attribute " << id;
    return v ? v->longs : std::vector<std::int32_t>{};
  }
  // The window's top-level order, first to last.
  std::string order() {
    std::string s;
    for (TsGPartRec* q = tsToolkit->gwinFirstPart(window()); q;
         q = tsToolkit->gpartNext(window(), q))
      s += (s.empty() ? "" : " ") + std::to_string(tsToolkit->gpartId(window(), q));
    return s;
  }
  TsGPartRec* find(int id) { return tsToolkit->gwinFindPart(window(), id); }
  std::vector<std::string> calls;
  std::size_t seen_ = 0;
};

TEST_F(DmGPartTest, CreatedUnmappedUnlessStateThree) {
  calls.clear();
  send({create_object(kP, 3, DsCgwindow, kMain),
        create_object(kP, 4, DsCgwindow, kMain).integer(DsNsetState, 3),
        create_object(kP, 5, DsCgwindow, kMain).integer(DsNsetState, 2)});
  EXPECT_EQ(calls, (std::vector<std::string>{"unmapped", "mapped", "unmapped"}));
}

TEST_F(DmGPartTest, CreateKindsSequenceAndReference) {
  // Every kind but the embedded object; the kind reads back.
  for (int kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12}) {
    send(make(static_cast<std::uint32_t>(100 + kind), kind));
    ASSERT_NE(find(100 + kind), nullptr) << kind;
    const Frame f = ask_one(part(kGet, static_cast<std::uint32_t>(100 + kind)).integer(DsNobjectType, 0));
    EXPECT_EQ(f.type, kGet);
    EXPECT_EQ(number(f, DsNobjectType), kind);
  }
  clear_reports();
  send(part(kDestroy, 0));  // nothing of the order changes by a failed request
  clear_reports();
  for (int kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12})
    send(part(kDestroy, static_cast<std::uint32_t>(100 + kind)));
  ASSERT_EQ(order(), "");

  send(part(kCreate, 9));
  EXPECT_EQ(reports(), std::vector<std::string>{"DmCreateGPartItem: object 9 is of unknown type 0\n/4"});
  EXPECT_EQ(find(9), nullptr);
  clear_reports();

  send({rect(1, 0, 0, 5, 5), rect(2, 0, 0, 5, 5).integer(DsNsequence, 1),
        rect(3, 0, 0, 5, 5).integer(DsNsequence, 2).integer(DsNrefSubObject, 1),
        rect(4, 0, 0, 5, 5).integer(DsNsequence, 3).integer(DsNrefSubObject, 2)});
  EXPECT_EQ(order(), "1 3 4 2");
  // A composite holding 3; a reference inside it, or none, or an unknown
  // one, places the new part first with a report.
  send(make(10, 9).longs(DsNsubObjectArray, {3}));
  EXPECT_EQ(order(), "10 1 4 2");
  struct Case {
    const char* what;
    Request request;
  };
  const Case cases[] = {
      {"reference inside a composite", rect(20, 0, 0, 1, 1).integer(DsNsequence, 2).integer(DsNrefSubObject, 3)},
      {"no reference", rect(21, 0, 0, 1, 1).integer(DsNsequence, 3)},
      {"unknown reference", rect(22, 0, 0, 1, 1).integer(DsNsequence, 2).integer(DsNrefSubObject, 99)},
  };
  for (const Case& c : cases) {
    clear_reports();
    send(c.request);
    EXPECT_EQ(reports(), std::vector<std::string>{"DmCreateGPartItem: no reference subobject for "
                                                  "object 2 in process 7\n/4"})
        << c.what;
    EXPECT_EQ(tsToolkit->gwinFirstPart(window()), find(20 + static_cast<int>(&c - cases))) << c.what;
  }
}

TEST_F(DmGPartTest, GeometryMovesResizesAndTurns) {
  send({rect(1, 10, 20, 30, 40), make(2, 6)});
  auto box = [&](int id) {
    const Frame f = ask_one(part(kGet, static_cast<std::uint32_t>(id))
                                .integer(DsNboxX, 0)
                                .integer(DsNboxY, 0)
                                .integer(DsNboxWidth, 0)
                                .integer(DsNboxHeight, 0));
    return std::to_string(number(f, DsNboxX)) + " " + std::to_string(number(f, DsNboxY)) + " " +
           std::to_string(number(f, DsNboxWidth)) + " " + std::to_string(number(f, DsNboxHeight));
  };
  EXPECT_EQ(box(1), "10 20 30 40");
  struct Step {
    const char* what;
    Request request;
    const char* box;
  };
  const Step steps[] = {
      {"a position alone moves", part(kChange, 1).integer(DsNx, 50).integer(DsNy, 60), "50 60 30 40"},
      {"one coordinate keeps the other", part(kChange, 1).integer(DsNxo, 5), "5 60 30 40"},
      // Width and height alone: the size changes, the position stays.
      {"a size alone resizes", part(kChange, 1).integer(DsNwidth, 7).integer(DsNheight, 8), "5 60 7 8"},
      {"the box's width", part(kChange, 1).integer(DsNboxWidth, 9), "5 60 9 8"},
      {"the box moved and resized", part(kChange, 1).integer(DsNboxX, 1).integer(DsNboxY, 2).integer(DsNboxHeight, 3), "1 2 9 3"},
  };
  for (const Step& s : steps) {
    send(s.request);
    EXPECT_EQ(box(1), s.box) << s.what;
  }
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  // The arc's angles: its third point, a negative extent kept.
  send(part(kChange, 2)
           .integer(DsNx, 0)
           .integer(DsNy, 0)
           .integer(DsNwidth, 20)
           .integer(DsNheight, 10)
           .integer(DsNangle, 90)
           .integer(DsNrotation, static_cast<std::uint32_t>(-45)));
  const Frame arc = ask_one(part(kGet, 2).integer(DsNwidth, 0).integer(DsNangle, 0).integer(DsNrotation, 0));
  EXPECT_EQ(number(arc, DsNwidth), 20);
  EXPECT_EQ(number(arc, DsNangle), 90);
  EXPECT_EQ(number(arc, DsNrotation), -45);
  send(part(kChange, 2).integer(DsNangle, 10));
  EXPECT_EQ(number(ask_one(part(kGet, 2).integer(DsNangle, 0).integer(DsNheight, 0)), DsNangle), 10);
  send(part(kChange, 1).longs(DsNgeometry, {}));
  EXPECT_EQ(reports(), std::vector<std::string>{"DmChangeGPartItem: not supported\n/3"});
}

TEST_F(DmGPartTest, PointArrays) {
  send(make(1, 3));
  struct Case {
    const char* what;
    std::vector<std::int32_t> sent, answered;
  };
  const Case cases[] = {
      {"pairs, x and y alternating", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {"an odd last value dropped", {7, 8, 9}, {7, 8}},
      {"extreme coordinates", {INT32_MIN, INT32_MAX, 0, -1}, {INT32_MIN, INT32_MAX, 0, -1}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    send(part(kChange, 1).longs(DsNpointArray, c.sent));
    EXPECT_EQ(longs(ask_one(part(kGet, 1).longs(DsNpointArray, {})), DsNpointArray), c.answered)
        << c.what;
  }
  // A polygon made with its points; a rectangle takes none.
  send({make(2, 4).longs(DsNpointArray, {0, 0, 10, 0, 10, 10}), rect(3, 0, 0, 4, 4).longs(DsNpointArray, {1, 1})});
  EXPECT_EQ(longs(ask_one(part(kGet, 2).longs(DsNpointArray, {})), DsNpointArray),
            (std::vector<std::int32_t>{0, 0, 10, 0, 10, 10}));
  EXPECT_EQ(ask_one(part(kGet, 3).longs(DsNpointArray, {})).find(DsNpointArray), nullptr);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

TEST_F(DmGPartTest, GetReplies) {
  send(make(2, 8));
  // An image part made without a pixmap says so, and is made.
  EXPECT_EQ(reports(), std::vector<std::string>{"DmCreateGPartItem: no image or text string set\n/4"});
  clear_reports();
  send({make(1, 1).text(DsNstring, "Orders").integer(DsNjustify, 2), make(3, 11),
        rect(4, 0, 0, 1, 1), make(5, 9).longs(DsNsubObjectArray, {4, 1, 99, 5})});
  const Frame text = ask_one(part(kGet, 1).text(DsNstring, "").integer(DsNjustify, 0));
  EXPECT_EQ(text.find(DsNstring)->text, "Orders");
  EXPECT_EQ(number(text, DsNjustify), 2);
  // A group box's text is empty until one is given; an image part without
  // pixmap answers 0.
  EXPECT_EQ(ask_one(part(kGet, 3).text(DsNstring, "")).find(DsNstring)->text, "");
  EXPECT_EQ(number(ask_one(part(kGet, 2).integer(DsNpixmap, 7)), DsNpixmap), 0);
  // The composite holds the known ids other than itself.
  const Frame group = ask_one(part(kGet, 5).integer(DsNsize, 0).longs(DsNsubObjectArray, {}));
  EXPECT_EQ(number(group, DsNsize), 2);
  EXPECT_EQ(longs(group, DsNsubObjectArray).size(), 2u);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  const Frame unknown = ask_one(part(kGet, 77).integer(DsNobjectType, 0));
  EXPECT_EQ(unknown.kind, 5);
  EXPECT_EQ(unknown.type, kGet);
  EXPECT_EQ(reports(), std::vector<std::string>{"DmGetGPartItem: gpart 77 in process 7 not found\n/4"});
  clear_reports();
  // Only embedded objects are queried.
  const Frame q = ask_one(part(kQuery, 4).integer(DsNsize, 0));
  EXPECT_EQ(q.kind, 5);
  EXPECT_EQ(q.type, kQuery);
  EXPECT_TRUE(reports().empty());
  // A popup menu of the process is attached to the part; another object
  // takes it away.
  send({create_object(kP, 30, DsCpopupMenu, kMain), part(kChange, 4).integer(DsNpopupMenu, 30)});
  ASSERT_NE(find(4)->popupMenu, nullptr);
  EXPECT_EQ(find(4)->popupMenu->get(), widget_of(kP, 30));
  send(part(kChange, 4).integer(DsNpopupMenu, kMain));
  EXPECT_EQ(find(4)->popupMenu, nullptr);
  send(part(kChange, 1).integer(DsNgc, 55));
  EXPECT_EQ(reports(), std::vector<std::string>{"DmChangeGPartItem: gc 55 in process 7 not found\n/4"});
}

TEST_F(DmGPartTest, DestroyAndDissolve) {
  send({rect(1, 0, 0, 1, 1), rect(2, 0, 0, 1, 1), rect(3, 0, 0, 1, 1),
        make(10, 9).longs(DsNsubObjectArray, {1, 2})});
  EXPECT_EQ(order(), "10 3");
  struct Case {
    const char* what;
    Request request;
    const char* report;
    const char* order;
  };
  const Case cases[] = {
      {"a child", part(kDestroy, 1), "DmDestroyGPartItem: cannot destroy child gpart 1 in process 7\n/4", "10 3"},
      {"dissolving a rectangle", part(kDestroy, 3).integer(DsNtype, 1), "DmDestroyGPartItem: gpart 3 in process 7 is not of type composite\n/4", "10 3"},
      {"an unknown part", part(kDestroy, 44), "DmDestroyGPartItem: gpart 44 in process 7 not found\n/4", "10 3"},
      {"dissolving the composite", part(kDestroy, 10).integer(DsNtype, 1), nullptr, "1 2 3"},
      {"a rectangle", part(kDestroy, 2), nullptr, "1 3"},
  };
  for (const Case& c : cases) {
    clear_reports();
    send(c.request);
    EXPECT_EQ(reports(), c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{})
        << c.what;
    EXPECT_EQ(order(), c.order) << c.what;
  }
}

TEST_F(DmGPartTest, WindowQueries) {
  send({rect(1, 0, 0, 10, 10), rect(2, 20, 0, 10, 10).integer(DsNsequence, 1),
        rect(3, 40, 0, 10, 10).integer(DsNsequence, 1), rect(4, 60, 0, 10, 10).integer(DsNsequence, 1),
        make(9, 9).integer(DsNsequence, 1).longs(DsNsubObjectArray, {4})});
  ASSERT_EQ(order(), "1 2 3 9");
  auto query = [&]() { return Request(26, kP, kWin); };
  EXPECT_EQ(number(ask_one(query().integer(DsNsubObject, 0).integer(DsNx, 25).integer(DsNy, 5)), DsNsubObject), 2);
  EXPECT_EQ(number(ask_one(query().integer(DsNsubObject, 0).integer(DsNx, 200).integer(DsNy, 5)), DsNsubObject), 0);
  // At most DsNsize ids, and never more than the window has parts; a
  // negative size finds nothing.
  struct Case {
    std::int32_t size;
    std::size_t found;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{0x7FFFFFFF, 4}, Case{-1, 0},
                        Case{static_cast<std::int32_t>(0x80000000u), 0}}) {
    const Frame f = ask_one(query()
                                .longs(DsNsubObjectArray, {})
                                .integer(DsNsize, static_cast<std::uint32_t>(c.size))
                                .integer(DsNx, 0)
                                .integer(DsNy, 0)
                                .integer(DsNwidth, 100)
                                .integer(DsNheight, 10));
    EXPECT_EQ(number(f, DsNsize), static_cast<std::int64_t>(c.found)) << c.size;
    EXPECT_EQ(longs(f, DsNsubObjectArray).size(), c.found) << c.size;
    EXPECT_EQ(longs(f, DsNstatusArray).size(), c.found) << c.size;
  }
  const Frame walk = ask_one(query()
                                 .integer(DsNfirstSubObject, 0)
                                 .integer(DsNlastSubObject, 0)
                                 .integer(DsNnextSubObject, 0)
                                 .integer(DsNprevSubObject, 0)
                                 .integer(DsNrefSubObject, 2));
  EXPECT_EQ(number(walk, DsNfirstSubObject), 1);
  EXPECT_EQ(number(walk, DsNlastSubObject), 9);
  EXPECT_EQ(number(walk, DsNnextSubObject), 3);
  EXPECT_EQ(number(walk, DsNprevSubObject), 1);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  // A reference inside the composite answers 0 with a report.
  const Frame inside = ask_one(query().integer(DsNnextSubObject, 0).integer(DsNrefSubObject, 4));
  EXPECT_EQ(number(inside, DsNnextSubObject), 0);
  EXPECT_EQ(reports(), std::vector<std::string>{"DmQueryGWindow: no reference subobject for object 2 in process 7\n/4"});
}

// An image part shows its pixmap's image under a where-used link of its
// id: the link answers DsNpixmap, a pixmap made again hands the part its
// new image, a pixmap destroyed in use outlives its destroy, and the
// window's end lets go of the pixmap.
TEST_F(DmGPartTest, ImagePartsFollowTheirPixmap) {
  std::vector<std::int32_t> colors;
  for (int i = 0; i < 16; ++i) colors.push_back(0x111111 * i);
  auto pixmap_request = [](int op, int w, int h) {
    return Request(op, kP, 81)
        .integer(DsNwidth, static_cast<std::uint32_t>(w))
        .integer(DsNheight, static_cast<std::uint32_t>(h))
        .integer(DsNcolormap, 80)
        .data(DsNdata, Bytes(static_cast<std::size_t>(w * h), 1));
  };
  send({create_object(kP, 80, DsCcolormap, kMain).longs(DsNcolorTable, colors),
        pixmap_request(23, 4, 3).integer(DsNobjectType, DsCpixmap).integer(DsNparent, kMain)});
  DmPixmapEntry* pm = DmFindPixmap(DmFindProcess(kP), 81);
  ASSERT_NE(pm, nullptr);
  ASSERT_NE(pm->image, nullptr);
  const int links = DmWhereUsedCount();
  send(make(3, 8).integer(DsNpixmap, 81).integer(DsNx, 5).integer(DsNy, 6));
  ASSERT_TRUE(reports().empty()) << testing::PrintToString(reports());
  auto* image = dynamic_cast<TsImageGPartRec*>(find(3));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->image, pm->image);
  EXPECT_EQ(image->width, 4);
  EXPECT_EQ(DmWhereUsedCount(), links + 1);
  EXPECT_EQ(number(ask_one(part(kGet, 3).integer(DsNpixmap, 0)), DsNpixmap), 81);
  send(pixmap_request(24, 3, 2));
  EXPECT_EQ(image->image, pm->image);
  EXPECT_EQ(image->width, 3);
  // An unknown pixmap is refused; the part keeps its image and link.
  send(part(kChange, 3).integer(DsNpixmap, 99));
  EXPECT_EQ(reports(), std::vector<std::string>{"DmChangeGPartItem: no image or text string set\n/4"});
  EXPECT_EQ(image->image, pm->image);
  EXPECT_EQ(DmWhereUsedCount(), links + 1);
  // The pixmap destroyed while the part shows it: the entry waits for its
  // last use, so the part never holds a freed image; the window's end then
  // lets the pixmap go (the sanitizers watch both).
  TsImageRec* shown = pm->image;
  clear_reports();
  send(destroy_object(kP, 81));
  ASSERT_TRUE(reports().empty()) << testing::PrintToString(reports());
  EXPECT_EQ(DmFindPixmap(DmFindProcess(kP), 81), nullptr);
  EXPECT_TRUE(pm->flags & DM_OBJ_PENDING);
  EXPECT_EQ(pm->image, shown);
  EXPECT_EQ(image->image, shown);
  send(destroy_object(kP, kWin));
  EXPECT_EQ(DmWhereUsedCount(), links);
}

TEST_F(DmGPartTest, EmbeddedObjects) {
  NotingLayer layer;
  tsSetOleSiteNative(&layer);
  // Create: the data first, then the ProgID, then the file name; names and
  // the verb after the object.
  send({make(1, 10)
            .data(DsNdata, {'n', 'a', 't'})
            .text(DsNprogId, "Test.Doc")
            .text(DsNname, "c.doc")
            .text(DsNappName, "Orders")
            .integer(DsNverb, 0),
        make(2, 10).text(DsNprogId, "Test.Doc").text(DsNname, "c.doc"),
        make(3, 10).text(DsNname, "c.doc").text(DsNdocName, "Doc"), make(4, 10)});
  EXPECT_EQ(layer.log, (std::vector<std::string>{"data nat", "names Orders/", "verb 0",
                                                 "progId Test.Doc", "file c.doc", "names Tolm/Doc"}));
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  layer.log.clear();
  // Change: data of a format, converted text with its NUL for format 1.
  send({part(kChange, 2).integer(DsNformat, 8).data(DsNdata, {'r', 't', 'f'}),
        part(kChange, 2).integer(DsNformat, 1).data(DsNdata, {'a', 'b'}).integer(DsNverb, 3),
        part(kChange, 2).data(DsNdata, {'x'})});  // no format: nothing passed
  EXPECT_EQ(layer.log,
            (std::vector<std::string>{"set 8 rtf", std::string("set 1 ab\0", 9), "verb 3"}));
  layer.log.clear();
  // Get: the data and its size, the error -1; a site without object answers
  // empty data and 0.
  Frame got = ask_one(part(kGet, 2).integer(DsNformat, 9).data(DsNdata, {}).integer(DsNsize, 0)
                          .integer(DsNerror, 0));
  EXPECT_EQ(got.find(DsNdata)->text, "\x01\x02\x03");
  EXPECT_EQ(number(got, DsNsize), 3);
  EXPECT_EQ(number(got, DsNerror), -1);
  got = ask_one(part(kGet, 4).data(DsNdata, {}).integer(DsNsize, 0));
  EXPECT_EQ(got.find(DsNdata)->text, "");
  EXPECT_EQ(number(got, DsNsize), 0);
  // Query: text comes back as internal text with its NUL counted.
  Frame q = ask_one(part(kQuery, 2).integer(DsNformat, 1).integer(DsNsize, 0).integer(DsNformat, 1));
  EXPECT_EQ(q.kind != 5, true);
  EXPECT_EQ(number(q, DsNsize), 5);
  EXPECT_EQ(number(q, DsNformat), 1);
  EXPECT_EQ(layer.log, (std::vector<std::string>{"get 9", "get 1"}));
  // Destroying the part closes its object.
  layer.log.clear();
  send(part(kDestroy, 2));
  EXPECT_EQ(layer.log, std::vector<std::string>{"close"});
  send({part(kDestroy, 1), part(kDestroy, 3), part(kDestroy, 4)});
  tsSetOleSiteNative(nullptr);
}

// The embedded object's change and close reach the shell as the graphics
// window's OLE event (reason and part id), to the window's process and only
// when its mask asks for it; other notifications send nothing.
TEST_F(DmGPartTest, EmbeddedObjectNotificationsAreTheWindowsOleEvent) {
  NotingLayer layer;
  tsSetOleSiteNative(&layer);
  send(make(5, 10).text(DsNprogId, "Test.Doc"));
  auto* site = dynamic_cast<TsOleSiteGPartRec*>(find(5));
  ASSERT_NE(site, nullptr);
  DmObjectEntry* w = DmFindObject(DmFindProcess(kP), kWin);
  ASSERT_NE(w, nullptr);
  // The window's events go to its main window's process group.
  static_cast<DmMainWindowEntry*>(DmFindObject(DmFindProcess(kP), kMain))->process_group = kP;
  DmSetEventsRunning(true);
  frames();
  const std::string event = "event " + std::to_string(DsNoleEvent) + " p=" + std::to_string(kP) +
                            " o=" + std::to_string(kWin);
  w->event_mask = 0;
  site->objectNotified(10);
  EXPECT_TRUE(frames().empty());
  w->event_mask = DsEventMaskOfType(DsNoleEvent);
  // The event's four values after its header: reason, size, status, the
  // part's id (the harness decodes only the header).
  for (int reason : {10, 3, 7}) {
    const std::size_t at = wire().size();
    site->objectNotified(reason);
    const std::vector<std::uint8_t> bytes(wire().begin() + static_cast<long>(at), wire().end());
    const std::vector<std::string> seen = frames();
    if (reason == 3) {
      EXPECT_TRUE(seen.empty());
      continue;
    }
    ASSERT_FALSE(seen.empty()) << reason;
    EXPECT_EQ(seen.front(), event);
    const std::vector<std::uint8_t> tail{0, 0, 0, static_cast<std::uint8_t>(reason), 0, 0, 0, 0,
                                         0, 0, 0, 0, 0, 0, 0, 5};
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - 16)) << reason;
  }
  DmSetEventsRunning(false);
  send(part(kDestroy, 5));
  tsSetOleSiteNative(nullptr);
}

// An item whose object, as a real one does, reports its close while the
// part releases it.
class ClosingLayer : public NotingLayer {
 public:
  TsOleSiteItem* makeItem(TsOleSiteGPartRec* part) override {
    class Closing : public NotingItem {
     public:
      Closing(std::vector<std::string>* log, TsOleSiteGPartRec* part) : NotingItem(log), part_(part) {}
      void close() override {
        NotingItem::close();
        part_->objectNotified(7);
      }

     private:
      TsOleSiteGPartRec* part_;
    };
    return new Closing(&log, part);
  }
};

// The object's close while its window goes (the window destroyed, or the
// whole process) reaches nothing of the window's freed entry.
TEST_F(DmGPartTest, EmbeddedObjectClosedWhileItsWindowGoes) {
  ClosingLayer layer;
  tsSetOleSiteNative(&layer);
  static_cast<DmMainWindowEntry*>(DmFindObject(DmFindProcess(kP), kMain))->process_group = kP;
  DmSetEventsRunning(true);
  send({create_object(kP, 6, DsCgwindow, kMain).integer(DsNeventMask, DsEventMaskOfType(DsNoleEvent)),
        Request(kCreate, kP, 1).integer(DsNparent, 6).integer(DsNobjectType, 10).text(DsNprogId, "A")});
  send(destroy_object(kP, 6));
  EXPECT_EQ(layer.log, (std::vector<std::string>{"progId A", "close"}));
  layer.log.clear();
  send(Request(kCreate, kP, 1).integer(DsNparent, kWin).integer(DsNobjectType, 10).text(DsNprogId, "B"));
  send(destroy_process(kP));
  EXPECT_EQ(layer.log, (std::vector<std::string>{"progId B", "close"}));
  DmSetEventsRunning(false);
  send({create_process(kP, "app"), create_object(kP, kMain, DsCmwindow),
        create_object(kP, kWin, DsCgwindow, kMain)});
  tsSetOleSiteNative(nullptr);
}

}  // namespace
}  // namespace dmtest
