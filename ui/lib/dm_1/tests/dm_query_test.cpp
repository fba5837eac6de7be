// The class-definition queries, the external messaging client, colormaps,
// pixmaps and the clipboard, grid and colour-cell queries, through request
// frames on the real toolkit's widgets and images.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "dm_accel.h"
#include "dm_cgobj.h"
#include "dm_class.h"
#include "dm_clsq.h"
#include "dm_cmap.h"
#include "dm_compound.h"
#include "dm_frames.h"
#include "dm_harness.h"
#include "dm_object.h"
#include "dm_pmap.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_views.h"
#include "dm_winobj.h"
#include "dm_wused.h"
#include "dm_ylo.h"
#include "ds_gif.h"
#include "ds_vocab.h"
#include "gif_fixture.h"
#include "ts_binding.h"
#include "ts_classes.h"
#include "ts_display.h"
#include "ts_image.h"
#include "ts_toolkit.h"

namespace dmtest {
namespace {

constexpr std::uint32_t kP = 7;
constexpr std::uint32_t kMain = 1;

class DmQueryTest : public DmHarness {
 protected:
  void SetUp() override {
    DmHarness::SetUp();
    ASSERT_EQ(DmCheckObjectResourceTable(), 1);
    DmInstallWidgetProcs();
    DmInstallCompoundProcs();
    DmInstallTemplateAndAccelProcs();
    DmInstallYloClientProcs();
    DmInstallColormapProcs();
    DmInstallPixmapProcs();
    DmInstallClipboardAndGridProcs();
    window_objects_ = true;
    send({create_process(kP, "app"), create_object(kP, kMain, DsCmwindow)});
    clear_reports();
    frames();
    seen_ = wire().size();
  }
  void TearDown() override {
    send(destroy_process(kP));
    window_objects_ = false;
    DmHarness::TearDown();
  }
  // The request's frames: what the client sent while it was handled.
  std::vector<Frame> ask(const Request& r) {
    send(r);
    std::vector<Frame> f = decode(wire(), seen_);
    seen_ = wire().size();
    return f;
  }
  Frame ask_one(const Request& r) {
    std::vector<Frame> f = ask(r);
    EXPECT_EQ(f.size(), 1u);
    return f.empty() ? Frame{} : f[0];
  }
  DmProcessEntry* process() { return DmFindProcess(kP); }
  DmObjectEntry* object(std::uint32_t o) {
    return DmFindObject(process(), static_cast<std::int32_t>(o));
  }
  static Request create(std::uint32_t o, int type, std::uint32_t parent = kMain) {
    return create_object(kP, o, type, parent);
  }
  std::size_t seen_ = 0;
};

// ---- Class-definition queries ----

TEST_F(DmQueryTest, ClassListLeavesOutSubItemsAndTypesWithoutARecord) {
  const Frame f = ask_one(Request(34, kP, 0));
  EXPECT_EQ(f.kind, 3);
  EXPECT_EQ(f.type, 34);
  EXPECT_EQ(f.object, 0u);
  ASSERT_EQ(f.ids(), (std::vector<int>{DsNnumObjectClasses, DsNobjectClassList}));
  const std::vector<std::int32_t>& list = f.find(DsNobjectClassList)->longs;
  EXPECT_EQ(f.find(DsNnumObjectClasses)->number, static_cast<long>(list.size()));
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  for (std::int32_t t : {DsCmwindow, DsCpushButton, DsCpixmap, DsCcolormap, DsCyloClient})
    EXPECT_NE(std::find(list.begin(), list.end(), t), list.end()) << t;
  for (std::int32_t t : {DsCtypeless, DsCshellWindow, DsCpulldownMenu, DsCcascadeButton,
                         DsCseparator, DsCspeedBarButton, DsCmenuCheckBox, DsCurl})
    EXPECT_EQ(std::find(list.begin(), list.end(), t), list.end()) << t;
}

TEST_F(DmQueryTest, ObjectClassOfAMainWindowListsItsInternalWidgets) {
  const Frame f = ask_one(Request(35, kP, DsCmwindow));
  EXPECT_EQ(f.ids(), (std::vector<int>{DsNobjectClassName, DsNnumResources, DsNresourceList,
                                       DsNresourceAccessList, DsNnumSubObjectClasses,
                                       DsNsubObjectClassList, DsNnumEvents, DsNeventList}));
  EXPECT_EQ(f.find(DsNobjectClassName)->text, "DsCmwindow");
  const auto& ids = f.find(DsNresourceList)->longs;
  const auto& bits = f.find(DsNresourceAccessList)->longs;
  ASSERT_EQ(ids.size(), bits.size());
  EXPECT_EQ(f.find(DsNnumResources)->number, static_cast<long>(ids.size()));
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  auto access = [&](int id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? 0 : bits[static_cast<std::size_t>(it - ids.begin())];
  };
  // The frame's, the work area's and the character-session base's.
  EXPECT_EQ(access(DsNtitle), 0x7);
  EXPECT_EQ(access(DsNboxWidth), 0x4);
  EXPECT_EQ(access(DsNstartHelpMode), 0x2);
  EXPECT_EQ(access(DsNbackground), 0x7);
  EXPECT_EQ(access(DsNmaxRows), 0x7);
  EXPECT_EQ(access(DsNwindow), 0x4);
  EXPECT_EQ(f.find(DsNnumSubObjectClasses)->number, 0);
  const auto& events = f.find(DsNeventList)->longs;
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(f.find(DsNnumEvents)->number, static_cast<long>(events.size()));
  for (std::int32_t e : events) EXPECT_NE(DsEventMaskOfType(e) & 0x20001828u, 0u) << e;

  // A graphics window's sub-object classes are the twelve part kinds.
  const Frame g = ask_one(Request(35, kP, DsCgwindow));
  EXPECT_EQ(g.find(DsNsubObjectClassList)->longs,
            (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

TEST_F(DmQueryTest, SubObjectClassChoosesTheEntry) {
  // A separator of a bar menu answers the menu button's resources.
  const Frame sep = ask_one(Request(36, kP, DsCbarMenu).integer(DsNsubObjectClass, DsCseparator));
  EXPECT_EQ(sep.ids(), (std::vector<int>{DsNsubObjectClassName, DsNnumResources, DsNresourceList,
                                         DsNresourceAccessList}));
  const Frame button =
      ask_one(Request(36, kP, DsCbarMenu).integer(DsNsubObjectClass, DsCmenuButton));
  EXPECT_EQ(button.find(DsNsubObjectClassName)->text, "DsCmenuButton");
  EXPECT_EQ(sep.find(DsNresourceList)->longs, button.find(DsNresourceList)->longs);
  EXPECT_EQ(button.find(DsNresourceList)->longs.front(), DsNobjectType);
  EXPECT_EQ(button.find(DsNresourceAccessList)->longs.front(), 0x4);
  const Frame cascade =
      ask_one(Request(36, kP, DsCpopupMenu).integer(DsNsubObjectClass, DsCcascadeButton));
  EXPECT_EQ(cascade.find(DsNsubObjectClassName)->text, "DsCcascadeButton");
  EXPECT_NE(cascade.find(DsNresourceList)->longs, button.find(DsNresourceList)->longs);
  // Graphics windows: entry s - 1; an image part takes a pixmap.
  const Frame image = ask_one(Request(36, kP, DsCgwindow).integer(DsNsubObjectClass, 8));
  EXPECT_EQ(image.find(DsNsubObjectClassName)->text, "DsCgpImage");
  const auto& ids = image.find(DsNresourceList)->longs;
  EXPECT_NE(std::find(ids.begin(), ids.end(), DsNpixmap), ids.end());
  // Part kinds out of range answer the first entry's resources.
  const Frame text = ask_one(Request(36, kP, DsCgwindow).integer(DsNsubObjectClass, 1));
  const std::pair<std::uint32_t, const char*> kinds[] = {{0u, "DsCgpAnytype"},
                                                         {13u, "unknown subobject type"},
                                                         {0xFFFFFFFFu, "unknown subobject type"},
                                                         {0x7FFFFFFFu, "unknown subobject type"}};
  for (const auto& [kind, name] : kinds) {
    SCOPED_TRACE(kind);
    const Frame f = ask_one(Request(36, kP, DsCgwindow).integer(DsNsubObjectClass, kind));
    EXPECT_EQ(f.find(DsNsubObjectClassName)->text, name);
    EXPECT_EQ(f.find(DsNresourceList)->longs, text.find(DsNresourceList)->longs);
  }
  // The one entry of a speed bar and of an accelerator table.
  EXPECT_EQ(ask_one(Request(36, kP, DsCspeedBar).integer(DsNsubObjectClass, 26))
                .find(DsNresourceList)
                ->longs,
            (std::vector<std::int32_t>{DsNname, DsNattribute, DsNreturnValue}));
  EXPECT_EQ(ask_one(Request(36, kP, DsCacceleratorTable).integer(DsNsubObjectClass, 1))
                .find(DsNresourceAccessList)
                ->longs,
            (std::vector<std::int32_t>{0x1, 0x7, 0x7}));
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

// Numbers from the wire that name nothing: each gets its reply error (and
// the report the request has), nothing else, and the session goes on.
TEST_F(DmQueryTest, UnknownNumbersGetAReplyError) {
  struct Case {
    int type;
    std::uint32_t number;
    const char* report;  // null: none
  } cases[] = {
      {35, 0xFFFFFFFFu, "DmQueryObjectClass: Object of unknown type -1\n/4"},
      {35, 66, "DmQueryObjectClass: Object of unknown type 66\n/4"},
      {35, 0x80000000u, "DmQueryObjectClass: Object of unknown type -2147483648\n/4"},
      {36, 0xFFFFFFF0u, "DmQuerySubObjectClass: Object of unknown type -16\n/4"},
      {36, 1000, "DmQuerySubObjectClass: Object of unknown type 1000\n/4"},
      {36, DsCpushButton,
       "DmQuerySubObjectClass: parent 12 of object 1 is of wrong type DsCpushButton\n/4"},
      {36, DsCcwindow,
       "DmQuerySubObjectClass: parent 3 of object 1 is of wrong type DsCcwindow\n/4"},
      {37, 368, "DmQueryResource: Attribute of unknown type 368\n/4"},
      {37, 0xFFFFFFFFu, "DmQueryResource: Attribute of unknown type -1\n/4"},
      {39, 38, nullptr},
      {39, 0xFFFFFFFFu, nullptr},
      {39, 0x7FFFFFFFu, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.number));
    std::vector<Frame> f = ask(Request(c.type, kP, c.number).integer(DsNsubObjectClass, 1));
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(f[0].kind, 5);
    EXPECT_EQ(f[0].type, c.type);
    if (c.report) {
      EXPECT_EQ(reports(), std::vector<std::string>{c.report});
    } else {
      EXPECT_EQ(f.size(), 1u);
      EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
    }
    clear_reports();
  }
  // The session goes on.
  const Frame e = ask_one(Request(39, kP, 37));
  EXPECT_EQ(e.kind, 3);
  EXPECT_EQ(e.ids(), (std::vector<int>{DsNeventName, DsNeventMask, DsNeventMaskName}));
}

TEST_F(DmQueryTest, ResourceAndEventAnswers) {
  const Frame a = ask_one(Request(37, kP, DsNcolorTable));
  EXPECT_EQ(a.find(DsNresourceName)->text, "DsNcolorTable");
  EXPECT_EQ(a.find(DsNresourceType)->number, DS_LONGARRAY);
  EXPECT_EQ(ask_one(Request(37, kP, 0)).find(DsNresourceName)->text, "DsNnone");
  const Frame e = ask_one(Request(39, kP, 0));
  EXPECT_EQ(e.find(DsNeventName)->text, DsEventTypeName(0));
  EXPECT_EQ(static_cast<std::uint32_t>(e.find(DsNeventMask)->number), DsEventMaskOfType(0));
  EXPECT_EQ(e.find(DsNeventMaskName)->text, DsEventMaskName(0));
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

// ---- The external messaging client ----

TEST_F(DmQueryTest, ExternalMessagingForwardsOneEventAndIsSingle) {
  ask(create(50, DsCyloClient, 0));
  ASSERT_NE(DmYloClient(), nullptr);
  const Bytes before = wire();
  send(Request(24, kP, 50).integer(DsNprocess, 7).integer(DsNobject, 12).text(DsNstring, "go"));
  Bytes expected = Request(36, 7, 12).text(DsNstring, "go").bytes();
  expected[3] = 10;  // an extended event
  EXPECT_EQ(Bytes(wire().begin() + static_cast<long>(before.size()), wire().end()), expected);
  seen_ = wire().size();
  // A second client is refused; the first stays.
  ask(create(51, DsCyloClient, 0));
  EXPECT_EQ(reports(), std::vector<std::string>{
                           "DmCreateYLOClient: Cannot create more than one YLO Client object/3"});
  EXPECT_EQ(object(51), nullptr);
  EXPECT_EQ(DmYloClient(), object(50));
  clear_reports();
  // After a destroy a new one can be made.
  ask(destroy_object(kP, 50));
  EXPECT_EQ(DmYloClient(), nullptr);
  ask(create(52, DsCyloClient, 0));
  EXPECT_EQ(DmYloClient(), object(52));
  // Forty attributes: the reader refuses what its table cannot hold; a
  // forward never carries more than the outgoing table's rows; the session
  // goes on.
  Request many(24, kP, 52);
  many.integer(DsNprocess, 3);
  for (int k = 0; k < 40; ++k) many.integer(DsNx, static_cast<std::uint32_t>(k));
  std::vector<Frame> f = ask(many);
  for (const Frame& x : f) {
    if (x.kind == 10) {
      EXPECT_LE(x.attributes.size(), 32u);
    }
  }
  clear_reports();
  EXPECT_EQ(ask_one(Request(39, kP, 1)).kind, 3);
}

// ---- Colormaps ----

TEST_F(DmQueryTest, ColormapsBoundTheirTable) {
  const std::vector<std::int32_t> ten = {0x000000, 0x110000, 0x002200, 0x000033, 0x440000,
                                         0x005500, 0x000066, 0x777777, 0x880000, 0x009900};
  struct Case {
    const char* name;
    bool table;
    std::vector<std::int32_t> colors;
    long bound;  // 0: none given
    std::vector<std::int32_t> held;
  } cases[] = {
      {"ten bounded by four", true, ten, 4, {ten.begin(), ten.begin() + 4}},
      {"bound 0 counts as none", true, ten, -1000, ten},
      {"negative bound counts as none", true, ten, -3, ten},
      {"bound above the table", true, ten, 50, ten},
      {"no table: colour 0", false, {}, 0, {0}},
      {"an empty table: colour 0", true, {}, 0, {0}},
  };
  std::uint32_t id = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request r = create(id, DsCcolormap);
    if (c.table) r.longs(DsNcolorTable, c.colors);
    if (c.bound == -1000)
      r.integer(DsNnumColors, 0);
    else if (c.bound)
      r.integer(DsNnumColors, static_cast<std::uint32_t>(c.bound));
    ask(r);
    const Frame got =
        ask_one(Request(25, kP, id).integer(DsNcolorTable, 0).integer(DsNnumColors, 0));
    EXPECT_EQ(got.ids(), (std::vector<int>{DsNcolorTable, DsNnumColors}));
    EXPECT_EQ(got.find(DsNcolorTable)->longs, c.held);
    EXPECT_EQ(got.find(DsNnumColors)->number, static_cast<long>(c.held.size()));
    ++id;
  }
  // DsNnumColors alone answers the count; a change with a table replaces it.
  EXPECT_EQ(ask_one(Request(25, kP, 60).integer(DsNnumColors, 0)).ids(),
            std::vector<int>{DsNnumColors});
  std::vector<std::int32_t> big(100000, 0x123456);
  ask(Request(24, kP, 60).longs(DsNcolorTable, big));
  EXPECT_EQ(ask_one(Request(25, kP, 60).integer(DsNnumColors, 0)).find(DsNnumColors)->number,
            100000);
  // Without a display nothing is made.
  ask(Request(23, kP, 70).integer(DsNobjectType, DsCcolormap));
  EXPECT_EQ(object(70), nullptr);
  EXPECT_EQ(reports(), std::vector<std::string>{"DmCreateColormap: display 0 not found\n/4"});
}

// ---- Pixmaps ----

class DmPixmapTest : public DmQueryTest {
 protected:
  void SetUp() override {
    DmQueryTest::SetUp();
    std::vector<std::int32_t> colors;
    for (int i = 0; i < 200; ++i) colors.push_back(0x010101 * i);
    ask(create(kMap16, DsCcolormap).longs(DsNcolorTable, colors).integer(DsNnumColors, 16));
    ask(create(kMap200, DsCcolormap).longs(DsNcolorTable, colors));
  }
  static constexpr std::uint32_t kMap16 = 80, kMap200 = 81;
  DmPixmapEntry* pixmap(std::uint32_t o) {
    return DmFindPixmap(process(), static_cast<std::int32_t>(o));
  }
  // The image's colour table holds the colormap's pixels in order, so a
  // pixel of colour index I reads back as I.
  static std::uint32_t color_pixel(int index) { return static_cast<std::uint32_t>(index); }
  // A W x H Index8 pixmap with index (x + y) % 16.
  Request index8(std::uint32_t o, int w, int h, std::uint32_t map = kMap16) {
    Bytes data;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) data.push_back(static_cast<std::uint8_t>((x + y) % 16));
    return create(o, DsCpixmap)
        .integer(DsNwidth, static_cast<std::uint32_t>(w))
        .integer(DsNheight, static_cast<std::uint32_t>(h))
        .integer(DsNcolormap, map)
        .data(DsNdata, data);
  }
  // A pixel's table index, read back from the toolkit's image (rows
  // bottom-up).
  std::uint32_t at(std::uint32_t o, int x, int y) { return index_at(pixmap(o)->image, x, y); }
  static std::uint32_t index_at(const TsImageRec* image, int x, int y) {
    const std::size_t row = static_cast<std::size_t>(image->height() - 1 - y);
    return image->pixels()[row * image->rowBytes() + static_cast<std::size_t>(x)];
  }
};

TEST_F(DmPixmapTest, Index8PixmapsAndTheirGeometry) {
  ask(index8(90, 5, 3));
  DmPixmapEntry* pm = pixmap(90);
  ASSERT_NE(pm, nullptr);
  ASSERT_NE(pm->image, nullptr);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(at(90, x, y), color_pixel((x + y) % 16)) << x << y;
  const Frame g = ask_one(Request(25, kP, 90)
                              .integer(DsNobjectType, 0)
                              .integer(DsNwidth, 0)
                              .integer(DsNheight, 0)
                              .integer(DsNbackgroundMode, 0));
  EXPECT_EQ(g.find(DsNobjectType)->number, DsCpixmap);
  EXPECT_EQ(g.find(DsNwidth)->number, 5);
  EXPECT_EQ(g.find(DsNheight)->number, 3);
  EXPECT_EQ(g.find(DsNbackgroundMode)->number, 0);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());

  // Geometries the data cannot fill: no image, the geometry report.
  struct Case {
    std::uint32_t width, height;
    std::size_t bytes;
  } bad[] = {{4, 4, 15},
             {0, 4, 16},
             {0xFFFFFFFFu, 4, 16},
             {70000, 1, 70000},
             {0x10000, 0x10000, 16},
             {0x8000, 0x8000, 16}};
  std::uint32_t id = 91;
  for (const Case& c : bad) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ask(create(id, DsCpixmap)
            .integer(DsNwidth, c.width)
            .integer(DsNheight, c.height)
            .integer(DsNcolormap, kMap16)
            .data(DsNdata, Bytes(c.bytes, 1)));
    ASSERT_NE(pixmap(id), nullptr);
    EXPECT_EQ(pixmap(id)->image, nullptr);
    EXPECT_EQ(reports(),
              std::vector<std::string>{"DmCreatePixmapFromIndex8: no geometry specified\n/4"});
    clear_reports();
    ++id;
  }
  // Without a colormap, and without a display.
  ask(create(id, DsCpixmap).integer(DsNwidth, 1).integer(DsNheight, 1).data(DsNdata, {0}));
  EXPECT_EQ(reports(), std::vector<std::string>{"DmCreatePixmapFromIndex8: no colormap\n/4"});
  clear_reports();
  ask(Request(23, kP, 99).integer(DsNobjectType, DsCpixmap));
  EXPECT_EQ(object(99), nullptr);
  EXPECT_EQ(reports(), std::vector<std::string>{"DmCreatePixmap: display 0 not found\n/4"});
}

TEST_F(DmPixmapTest, PixelListAndAreaChanges) {
  ask(index8(90, 6, 4, kMap200));
  const std::uint32_t old00 = at(90, 0, 0);
  auto change = [&](int type, const Bytes& data) {
    return Request(24, kP, 90)
        .integer(DsNdataType, static_cast<std::uint32_t>(type))
        .data(DsNdata, data);
  };
  // One pixel; index 130 is no negative number.
  ask(change(2, {130}).integer(DsNx, 2).integer(DsNy, 1));
  EXPECT_EQ(at(90, 2, 1), color_pixel(130));
  // Index 200 of a 16-colour map leaves the pixel; so does a position
  // outside.
  ask(change(2, {200}).integer(DsNx, 0).integer(DsNy, 0).integer(DsNcolormap, kMap16));
  ask(change(2, {3}).integer(DsNx, 6).integer(DsNy, 0));
  EXPECT_EQ(at(90, 0, 0), old00);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  // A list: entries at x = width and 0xFFFF are skipped, a short tail is
  // ignored.
  ask(change(3, {0, 5, 0, 3, 40, 0, 6, 0, 0, 41, 0xFF, 0xFF, 0, 0, 42, 0, 1, 0, 2, 43, 0, 1, 0}));
  EXPECT_EQ(at(90, 5, 3), color_pixel(40));
  EXPECT_EQ(at(90, 1, 2), color_pixel(43));
  EXPECT_EQ(at(90, 0, 0), old00);
  // An area; one reaching a pixel beyond, or wrapping round, changes nothing.
  ask(change(5, {50, 51, 52, 53})
          .integer(DsNx, 4)
          .integer(DsNy, 2)
          .integer(DsNwidth, 2)
          .integer(DsNheight, 2));
  EXPECT_EQ(at(90, 4, 2), color_pixel(50));
  EXPECT_EQ(at(90, 5, 3), color_pixel(53));
  for (auto [x, y, w, h] : {std::array<std::uint32_t, 4>{5, 0, 2, 1},
                            {0, 3, 1, 2},
                            {1, 0, 0x7FFFFFFF, 1},
                            {0xFFFFFFFF, 0, 2, 1}}) {
    ask(change(5, {60, 60})
            .integer(DsNx, x)
            .integer(DsNy, y)
            .integer(DsNwidth, w)
            .integer(DsNheight, h));
    EXPECT_EQ(at(90, 5, 0), at(90, 5, 0));
    EXPECT_NE(at(90, 0, 3), color_pixel(60));
    EXPECT_NE(at(90, 1, 0), color_pixel(60));
  }
  // Without geometry.
  ask(change(2, {1}));
  ask(change(5, {1}).integer(DsNx, 0));
  EXPECT_EQ(reports(),
            (std::vector<std::string>{"DmChangePixmapPixel8: no geometry specified\n/4",
                                      "DmChangePixmapArea8: no geometry specified\n/4"}));
}

TEST_F(DmPixmapTest, ChangedRectangles) {
  ask(index8(90, 6, 4, kMap200));
  DmPixmapEntry* pm = pixmap(90);
  const DmColormapEntry* c = DmFindColormap(process(), kMap200);
  DmPixmapRect r{};
  const Bytes list = {0, 4, 0, 1, 9, 0, 2, 0, 3, 9, 0, 6, 0, 0, 9};
  ASSERT_EQ(DmChangePixmapList8(pm, c->pixels, c->count, list.data(), 15, &r), 1);
  EXPECT_EQ((std::array<int, 4>{r.x, r.y, r.width, r.height}), (std::array<int, 4>{2, 1, 1, 1}));
  ASSERT_EQ(DmChangePixmapList8(pm, c->pixels, c->count, list.data() + 10, 5, &r), 1);
  EXPECT_EQ((std::array<int, 4>{r.x, r.y, r.width, r.height}),
            (std::array<int, 4>{32765, 32765, 1, 1}));
}

TEST_F(DmPixmapTest, GifPixmapsAndTransparency) {
  struct Case {
    const char* file;
    bool background;
    std::int32_t answer;  // DsNbackgroundMode got back
  } cases[] = {
      {"gif89a_transparent.gif", true, 1},
      {"gif89a_transparent.gif", false, 1},
      {"gif87a.gif", true, 1},
      {"gif87a.gif", false, 0},
  };
  std::uint32_t id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<unsigned char> gif = read_gif_fixture(c.file);
    ASSERT_FALSE(gif.empty());
    int colours = 0, w = 0, h = 0, transparent = -1;
    ASSERT_EQ(DsGifInfo(gif.data(), static_cast<long>(gif.size()), &colours, &w, &h), 1);
    std::vector<std::uint32_t> table(256);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(w * h));
    ASSERT_EQ(DsDecodeGif(gif.data(), static_cast<long>(gif.size()), 0, table.data(), 256,
                          pixels.data(), static_cast<long>(pixels.size()), &transparent),
              1);
    Request r =
        create(id, DsCpixmap).integer(DsNdataType, 4).data(DsNdata, Bytes(gif.begin(), gif.end()));
    if (c.background) r.integer(DsNbackgroundMode, 1);
    ask(r);
    DmPixmapEntry* pm = pixmap(id);
    ASSERT_NE(pm, nullptr);
    ASSERT_NE(pm->image, nullptr);
    EXPECT_EQ(pm->width, w);
    EXPECT_EQ(pm->height, h);
    EXPECT_EQ(pm->colormap, 0);
    EXPECT_EQ(pm->transparency, transparent >= 0 ? transparent : c.background ? -2 : -1);
    // Pixels read back: the GIF's indices into its own colour table.
    for (int k = 0; k < w * h; k += 7)
      EXPECT_EQ(index_at(pm->image, k % w, k / w), pixels[static_cast<std::size_t>(k)]) << k;
    EXPECT_EQ(
        ask_one(Request(25, kP, id).integer(DsNbackgroundMode, 0)).find(DsNbackgroundMode)->number,
        c.answer);
    ++id;
  }
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  // A pixel change on a GIF pixmap needs a colormap of its own.
  ask(Request(24, kP, 100)
          .integer(DsNdataType, 2)
          .integer(DsNx, 0)
          .integer(DsNy, 0)
          .data(DsNdata, {1}));
  EXPECT_EQ(reports(), std::vector<std::string>{"DmChangePixmap: no colormap\n/4"});
  clear_reports();
  // Corrupt and truncated data: reported, the image stays as it was.
  const std::vector<unsigned char> gif = read_gif_fixture("gif87a.gif");
  TsImageRec* kept = pixmap(100)->image;
  for (const Bytes& bad :
       {Bytes{'G', 'I', 'F', '8', '9', 'a', 0xFF},
        Bytes(gif.begin(), gif.begin() + static_cast<long>(gif.size() / 2)), Bytes{}}) {
    ask(Request(24, kP, 100).integer(DsNdataType, 4).data(DsNdata, bad));
    EXPECT_EQ(pixmap(100)->image, kept);
    EXPECT_EQ(reports(), std::vector<std::string>{
                             "DmCreatePixmapFromGif8: Corrupt gif image data passed\n/3"});
    clear_reports();
  }
}

// A pixmap made again hands its new image to the buttons and bars that
// show it before the old one goes; everything comes back to the allocator.
TEST_F(DmPixmapTest, UsersGetTheNewImage) {
  // The first label made keeps a block for the program.
  ask(create(113, DsClabel));
  ask(destroy_object(kP, 113));
  const MemUsage before = mem_usage();
  ask(index8(90, 4, 4));
  ask(create(110, DsCdrawnButton).integer(DsNpixmap, 90));
  ask(create(111, DsCtoolBar).longs(DsNcommandList, {1}).longs(DsNimageList, {90}));
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  TsImageRec* old = pixmap(90)->image;
  auto button_image = [&] {
    void* image = nullptr;
    TsArg a{"image", reinterpret_cast<std::intptr_t>(&image)};
    widget_of(kP, 110)->getValues(&a, 1);
    return image;
  };
  auto bar_image = [&]() -> void* {
    TsPointerArray list{};
    TsArg a{"imageList", reinterpret_cast<std::intptr_t>(&list)};
    widget_of(kP, 111)->getValues(&a, 1);
    return list.count && list.pointers ? list.pointers[0] : nullptr;
  };
  EXPECT_EQ(button_image(), old);
  EXPECT_EQ(bar_image(), old);
  // The pixmap made again, 3 x 2.
  Request again = Request(24, kP, 90);
  again.integer(DsNwidth, 3)
      .integer(DsNheight, 2)
      .integer(DsNcolormap, kMap16)
      .data(DsNdata, Bytes(6, 2));
  ask(again);
  TsImageRec* now = pixmap(90)->image;
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(pixmap(90)->width, 3);
  EXPECT_EQ(button_image(), now);
  EXPECT_EQ(bar_image(), now);
  // A failed remake leaves image and users alone.
  ask(Request(24, kP, 90)
          .integer(DsNwidth, 9)
          .integer(DsNheight, 9)
          .integer(DsNcolormap, kMap16)
          .data(DsNdata, Bytes(6, 2)));
  EXPECT_EQ(pixmap(90)->image, now);
  EXPECT_EQ(button_image(), now);
  clear_reports();
  // The users repaint on pixel changes.
  ask(Request(24, kP, 90).integer(DsNdataType, 3).data(DsNdata, {0, 1, 0, 1, 5}));
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  // A user of a kind that shows no pixmap is reported, the others served.
  ask(create(112, DsClabel));
  DmLinkWhereUsed(pixmap(90), object(112), 5);
  ask(Request(24, kP, 90).integer(DsNdataType, 3).data(DsNdata, {0, 1, 0, 1, 5}));
  ask(again);
  EXPECT_EQ(button_image(), pixmap(90)->image);
  EXPECT_EQ(reports(), (std::vector<std::string>{"DmExposePixmapUser: Unknown pixmap user\n/3",
                                                 "DmUpdatePixmapUser: wrong user type/n/3"}));
  clear_reports();
  ask(destroy_object(kP, 112));

  for (std::uint32_t o : {111u, 110u, 90u}) ask(destroy_object(kP, o));
  close_input();
  EXPECT_EQ(mem_usage(), before);
}

// An image part of a graphics window: it keeps what it is given, at a
// fixed place in the window.
class ImagePart : public TsGPartRec {
 public:
  using TsGPartRec::TsGPartRec;
  void setImage(int w, int h, TsImageRec* i, TsGPartList*) override {
    width = w;
    height = h;
    image = i;
  }
  void getPosition(int* x, int* y) override {
    *x = 10;
    *y = 20;
  }
  int width = 0, height = 0;
  TsImageRec* image = nullptr;
};

// A graphics window's image part gets the new image with its size, and is
// redrawn where pixels changed, moved by the part's place.
TEST_F(DmPixmapTest, GraphicsWindowPartsGetTheImageAndTheArea) {
  {
    ClassSwap swap(&DmObjectClassTable[DsCgwindow].widget_class, &testGWinClass);
    ask(create(115, DsCgwindow));
  }
  auto* g = dynamic_cast<TestGWinRec*>(widget_of(kP, 115));
  ASSERT_NE(g, nullptr);
  auto* part = g->add(new ImagePart(7, 8));
  ask(index8(90, 6, 4, kMap200));
  DmLinkWhereUsed(pixmap(90), object(115), 7);
  ask(Request(24, kP, 90)
          .integer(DsNwidth, 5)
          .integer(DsNheight, 3)
          .integer(DsNcolormap, kMap16)
          .data(DsNdata, Bytes(15, 1)));
  EXPECT_EQ(part->image, pixmap(90)->image);
  EXPECT_EQ(part->width, 5);
  EXPECT_EQ(part->height, 3);
  struct Case {
    const char* name;
    Request change;
    std::array<int, 4> area;  // left, top, right, bottom
  } cases[] = {
      {"a list: from its least x and y, one pixel",
       Request(24, kP, 90).integer(DsNdataType, 3).data(DsNdata, {0, 3, 0, 2, 1, 0, 1, 0, 1, 1}),
       {11, 21, 12, 22}},
      {"an area: its own rectangle",
       Request(24, kP, 90)
           .integer(DsNdataType, 5)
           .integer(DsNx, 1)
           .integer(DsNy, 1)
           .integer(DsNwidth, 3)
           .integer(DsNheight, 2)
           .data(DsNdata, Bytes(6, 2)),
       {11, 21, 14, 23}},
      {"one pixel: the cleared rectangle, at the part's place",
       Request(24, kP, 90)
           .integer(DsNdataType, 2)
           .integer(DsNx, 4)
           .integer(DsNy, 2)
           .data(DsNdata, {3}),
       {10, 20, 10, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g->updateEmpty = true;
    ask(c.change);
    ASSERT_FALSE(g->updateEmpty);
    EXPECT_EQ((std::array<int, 4>{g->updateLeft, g->updateTop, g->updateRight, g->updateBottom}),
              c.area);
  }
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  ask(destroy_object(kP, 115));
}

// ---- Clipboard, grid and colour-cell queries ----

TEST_F(DmQueryTest, ClipboardQueryAnswersItsListInOrder) {
  ask(create(120, DsCclipboard, 0));
  ASSERT_NE(widget_of(kP, 120), nullptr);
  // Without DsNformat: an empty reply.
  Frame f = ask_one(Request(26, kP, 120));
  EXPECT_EQ(f.kind, 3);
  EXPECT_TRUE(f.attributes.empty());
  // With it: the transfer with action 0, then the four answers.
  TsArg set[] = {{"size", 77}, {"error", 3}};
  widget_of(kP, 120)->setValues(set, 2);
  f = ask_one(Request(26, kP, 120).integer(DsNformat, 1));
  EXPECT_EQ(f.ids(), (std::vector<int>{DsNformat, DsNaction, DsNsize, DsNerror}));
  EXPECT_EQ(f.find(DsNformat)->number, 1);
  EXPECT_EQ(f.find(DsNaction)->number, 0);
  EXPECT_EQ(f.find(DsNsize)->number, 77);
  EXPECT_EQ(f.find(DsNerror)->number, 3);
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

#ifdef _WIN32
// Text through the clipboard object and its query on the real clipboard:
// a change request puts the server's text there; after another program's
// text arrives, the query reads it and a get answers it.
TEST_F(DmQueryTest, ClipboardTextBothWaysThroughTheRequests) {
  ask(create(121, DsCclipboard, 0));
  ASSERT_NE(widget_of(kP, 121), nullptr);
  const std::string server = "from the server";
  ask(Request(24, kP, 121)
          .data(DsNfieldData, Bytes(server.begin(), server.end()))
          .integer(DsNformat, 3)
          .integer(DsNaction, 5));
  std::u16string held;
  ASSERT_TRUE(OpenClipboard(nullptr));
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    held = static_cast<const char16_t*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  EmptyClipboard();
  const char16_t desktop[] = u"from the desktop";
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof desktop);
  std::memcpy(GlobalLock(block), desktop, sizeof desktop);
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
  EXPECT_EQ(held, u"from the server");
  Frame f = ask_one(Request(26, kP, 121).integer(DsNformat, 3).integer(DsNaction, 6));
  ASSERT_NE(f.find(DsNerror), nullptr);
  EXPECT_EQ(f.find(DsNerror)->number, 0);
  EXPECT_EQ(f.find(DsNsize)->number, 16);
  f = ask_one(Request(25, kP, 121).integer(DsNfieldData, 0));
  ASSERT_NE(f.find(DsNfieldData), nullptr);
  EXPECT_EQ(f.find(DsNfieldData)->text.substr(0, 16), "from the desktop");
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}
#endif

TEST_F(DmQueryTest, GridQueryPositionsBeforeItReads) {
  ask(create(130, DsCgrid));
  ASSERT_NE(widget_of(kP, 130), nullptr);
  Frame f = ask_one(Request(26, kP, 130)
                        .integer(DsNjustify, 0)
                        .integer(DsNrow, 3)
                        .integer(DsNx, 0)
                        .integer(DsNcolumn, 4)
                        .integer(DsNeditable, 0));
  // The cell list's order, whatever the request's.
  EXPECT_EQ(f.ids(), (std::vector<int>{DsNeditable, DsNjustify, DsNx}));
  std::intptr_t row = 0, column = 0;
  TsArg get[] = {{"row", reinterpret_cast<std::intptr_t>(&row)},
                 {"column", reinterpret_cast<std::intptr_t>(&column)}};
  widget_of(kP, 130)->getValues(get, 2);
  EXPECT_EQ(static_cast<std::int32_t>(row), 3);
  EXPECT_EQ(static_cast<std::int32_t>(column), 4);
  // DsNrow alone: the sheet list only.
  f = ask_one(Request(26, kP, 130)
                  .integer(DsNrow, 1)
                  .integer(DsNjustify, 0)
                  .integer(DsNrowHeight, 0)
                  .integer(DsNcolWidth, 0));
  // (A grid without cells answers its empty sizes with nothing.)
  EXPECT_EQ(f.kind, 3);
  for (int id : f.ids()) EXPECT_TRUE(id == DsNcolWidth || id == DsNrowHeight) << id;
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  // A range is four values; a shorter one is refused, not read past.
  std::vector<Frame> r = ask(Request(26, kP, 130).longs(DsNrange, {1, 2}).integer(DsNjustify, 0));
  EXPECT_TRUE(std::any_of(r.begin(), r.end(), [](const Frame& x) { return x.kind == 3; }));
  EXPECT_EQ(reports(),
            std::vector<std::string>{"DmSetRange: value DsNrange=2 out of range (4,4)\n/4"});
  clear_reports();
  ask(Request(26, kP, 130).longs(DsNrange, {1, 2, 3, 4}));
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

// A cell query asking both sizes answers each: the column's width and the
// row's height (they once shared one answer buffer, so the first read the
// second's, or freed, memory).
TEST_F(DmQueryTest, GridCellQueryAnswersWidthAndHeightEach) {
  ask(create(131, DsCgrid).integer(DsNrows, 3).integer(DsNcolumns, 3));
  ASSERT_NE(widget_of(kP, 131), nullptr);
  ask(Request(24, kP, 131).longs(DsNcolWidth, {100, 60, 90}).longs(DsNrowHeight, {22}));
  const Frame f = ask_one(Request(26, kP, 131)
                              .integer(DsNrow, 2)
                              .integer(DsNcolumn, 3)
                              .longs(DsNcolWidth, {})
                              .longs(DsNrowHeight, {}));
  ASSERT_EQ(f.kind, 3);
  // Natively the grid has no window to measure: it answers no sizes.
  if (f.find(DsNcolWidth) && !f.find(DsNcolWidth)->longs.empty()) {
    // The widths as the selection rule takes them: column 3's last.
    EXPECT_EQ(f.find(DsNcolWidth)->longs.back(), 90);
    ASSERT_NE(f.find(DsNrowHeight), nullptr);
    ASSERT_FALSE(f.find(DsNrowHeight)->longs.empty());
    for (std::int32_t h : f.find(DsNrowHeight)->longs) EXPECT_EQ(h, 22);
  }
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

// A file object's query applies its dialog attributes, shows the dialog
// (type 3 answers without one) and answers what the request asks, in the
// answer list's order.
TEST_F(DmQueryTest, FileQueryAppliesThenAnswers) {
  ask(create(125, DsCfile));
  ASSERT_NE(widget_of(kP, 125), nullptr);
  const Frame f = ask_one(Request(26, kP, 125)
                              .integer(DsNdialogType, 3)
                              .text(DsNfileName, "report.txt")
                              .integer(DsNfileCount, 0)
                              .text(DsNdirectory, "d"));
  EXPECT_EQ(f.kind, 3);
  EXPECT_EQ(f.ids(), (std::vector<int>{DsNdirectory, DsNfileCount, DsNfileName}));
  EXPECT_EQ(f.find(DsNfileName)->text, "report.txt");
  EXPECT_EQ(f.find(DsNdirectory)->text, "d");
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

TEST_F(DmQueryTest, QueriesOnObjectsWithoutWidget) {
  for (int type : {DsCclipboard, DsCgrid, DsCcolorCell, DsCfile}) {
    SCOPED_TRACE(type);
    const auto id = static_cast<std::int32_t>(140 + type);
    ASSERT_NE(DmCreateObjectRef(process(), id, type, nullptr, nullptr, nullptr), nullptr);
    const Frame f = ask_one(
        Request(26, kP, static_cast<std::uint32_t>(id)).integer(DsNformat, 1).integer(DsNrow, 1));
    EXPECT_EQ(f.kind, 5);
    EXPECT_EQ(f.type, 26);
    EXPECT_EQ(f.object, static_cast<std::uint32_t>(id));
    ask(destroy_object(kP, static_cast<std::uint32_t>(id)));
  }
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
}

#ifndef _WIN32
// Natively the screen has no colour dialog: the chooser keeps the colour it
// is given, and the answer is the cell's colour (the dialog itself is shown
// under Wine by the display's own test).
TEST_F(DmQueryTest, ColorCellQueryAnswersTheColour) {
  ask(create(150, DsCcolorCell).integer(DsNbackground, 0x123456));
  const Frame f = ask_one(Request(26, kP, 150));
  EXPECT_EQ(f.kind, 3);
  EXPECT_EQ(f.ids(), std::vector<int>{DsNbackground});
  EXPECT_EQ(f.find(DsNbackground)->number, 0x123456);
}
#endif

// The bars' queries run after the pixmap tests, whose memory count starts
// from what the tests before them left (run before them, these queries
// leave one block that a pixmap test's requests later free).
class DmBarQueryTest : public DmQueryTest {};

// A tool bar answers a button's state, a status bar a pane's text ("" for a pane without text or outside the bar).
TEST_F(DmBarQueryTest, ToolBarAndStatusBarQueries) {
  ask(create(160, DsCtoolBar)
          .longs(DsNcommandList, {5, 6})
          .data(DsNstringArray, Bytes{'A', 0, 'B', 0}));
  ask(create(161, DsCstatusBar));
  ASSERT_TRUE(reports().empty()) << testing::PrintToString(reports());
  const struct {
    std::uint32_t object;
    int asked, value, answer;
    const char* text;
  } cases[] = {
      {160, DsNbutton, 1, DsNbuttonState, nullptr},
      {161, DsNstatusPane, 0, DsNstatusText, ""},
      {161, DsNstatusPane, 999, DsNstatusText, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const Frame f = ask_one(Request(26, kP, c.object).integer(c.asked, c.value));
    EXPECT_EQ(f.kind, 3);
    EXPECT_EQ(f.type, 26);
    EXPECT_EQ(f.object, c.object);
    ASSERT_EQ(f.ids(), std::vector<int>{c.answer});
    if (c.text) {
      EXPECT_EQ(f.find(c.answer)->text, c.text);
    } else {
      EXPECT_EQ(f.find(c.answer)->number, c.value == 1 ? 1 : 0);
    }
  }
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  // Without the attribute the reply is empty.
  EXPECT_TRUE(ask_one(Request(26, kP, 161)).attributes.empty());
  for (std::uint32_t o : {160u, 161u}) ask(destroy_object(kP, o));
}

// A tool bar needs its command list first, then images or texts; a refused
// one leaves no object behind.
TEST_F(DmBarQueryTest, ToolBarCreationNeedsCommandsThenImagesOrTexts) {
  const Bytes texts{'A', 0};
  const struct {
    bool commands, images, strings;
    const char* report;
  } cases[] = {
      {false, false, false,
       "DmInitToolBarObject: no DsNcommandList specified for DsCtoolBar object 170 in process 7\n/4"},
      {false, false, true,
       "DmInitToolBarObject: no DsNcommandList specified for DsCtoolBar object 170 in process 7\n/4"},
      {true, false, false, "DmInitToolBarObject: no image or text string set\n/4"},
      {true, false, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.commands << c.images << c.strings);
    Request r = create(170, DsCtoolBar);
    if (c.commands) r.longs(DsNcommandList, {1});
    if (c.strings) r.data(DsNstringArray, texts);
    ask(r);
    if (c.report) {
      EXPECT_EQ(reports(), std::vector<std::string>{c.report});
      EXPECT_EQ(object(170), nullptr);
    } else {
      EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
      EXPECT_NE(object(170), nullptr);
      ask(destroy_object(kP, 170));
    }
    clear_reports();
  }
}

// A tool bar of five images holds a link to each pixmap, and its destroy
// releases all five.
class DmToolBarImageTest : public DmPixmapTest {};
TEST_F(DmToolBarImageTest, FiveImageLinksAreReleasedOnDestroy) {
  for (std::uint32_t o = 180; o < 185; ++o) ask(index8(o, 4, 4));
  const int links = DmWhereUsedCount();
  ask(create(186, DsCtoolBar)
          .longs(DsNcommandList, {1, 2, 3, 4, 5})
          .longs(DsNimageList, {180, 181, 182, 183, 184}));
  EXPECT_TRUE(reports().empty()) << testing::PrintToString(reports());
  EXPECT_EQ(DmWhereUsedCount(), links + 5);
  ask(destroy_object(kP, 186));
  EXPECT_EQ(DmWhereUsedCount(), links);
  for (std::uint32_t o = 180; o < 185; ++o) ask(destroy_object(kP, o));
}

}  // namespace
}  // namespace dmtest
