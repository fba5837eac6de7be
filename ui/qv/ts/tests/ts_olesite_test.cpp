// The embedded-object part over a recording item of the native layer: the
// one create and its warning, what a failed create leaves, the extent step,
// host names, the text conversions of the data exchange, the answers
// without an object, swallowed failures, the notifications and the drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ts_binding.h"
#include "ts_calldata.h"
#include "ts_callback.h"
#include "ts_capture.h"
#include "ts_gpart.h"
#include "ts_gwin.h"
#include "ts_object.h"
#include "ts_olesite.h"
#include "ts_toolkit.h"

namespace {

// The item and the canvas know nothing of the fixture, so they reach its log through this pointer.
// It is null outside a running test, and note() then drops the line.
std::vector<std::string>* g_log = nullptr;
void note(const std::string& s) {
  if (g_log) g_log->push_back(s);
}
// Cuts each UTF-16 unit down to one char, which is exact only for the plain ASCII names used here.
std::string narrow(const std::u16string& w) { return std::string(w.begin(), w.end()); }

// An item that writes each call into the log and answers as told.
class RecordingItem : public TsOleSiteItem {
 public:
  bool createAnswer = true;
  bool throwOnVerb = false, throwOnGet = false, open = false;
  std::string data;  // what getData hands out
  bool createFromProgId(const char* id) override {
    note(std::string("progId ") + id);
    return createAnswer;
  }
  bool createFromData(const void* bytes, std::size_t n) override {
    note("data " + std::string(static_cast<const char*>(bytes), n));
    return createAnswer;
  }
  bool createFromFile(const std::u16string& name) override {
    note("file " + narrow(name));
    // A file that fails throws, whereas the other two creates answer false, so the tests cover
    // both ways in which an item can refuse.
    if (!createAnswer) throw TsOleSiteError{-2147287038};
    return true;
  }
  void run() override { note("run"); }
  void setExtent(int w, int h) override { note("extent " + std::to_string(w) + "x" + std::to_string(h)); }
  void doVerb(int verb) override {
    note("verb " + std::to_string(verb));
    if (throwOnVerb) throw TsOleSiteError{-1};
  }
  void setHostNames(const std::u16string& a, const std::u16string& o) override {
    note("names [" + narrow(a) + "] [" + narrow(o) + "]");
  }
  bool setData(int format, const void* bytes, std::size_t n) override {
    // Builds the text from pointer and length, so NULs inside the data or at its end stay visible
    // in the log.
    note("set " + std::to_string(format) + " " + std::to_string(n) + " [" +
         std::string(static_cast<const char*>(bytes), n) + "]");
    return true;
  }
  bool getData(int format, void** bytes, std::size_t* n) override {
    note("get " + std::to_string(format));
    *n = data.size();
    *bytes = TsAllocate(static_cast<Cardinal>(data.size()));
    std::memcpy(*bytes, data.data(), data.size());
    // Thrown only after the buffer and its size have been handed out, so the caller meets a
    // failure while it already holds bytes. The buffer comes from TsAllocate and must be given
    // back with TsRelease.
    if (throwOnGet) throw TsOleSiteError{-1};
    return true;
  }
  void close() override { note("close"); }
  void draw(void* dc, int x, int y, int w, int h) override {
    note("draw " + std::string(dc ? "dc " : "no dc ") + std::to_string(x) + "," +
         std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h));
  }
  bool isOpen() override { return open; }
  void* object() override { return this; }
  // Logged so that a test can see when the part deletes its item, and whether the close came
  // first.
  ~RecordingItem() override { note("item deleted"); }
};

class RecordingNative : public TsOleSiteNative {
 public:
  RecordingItem* last = nullptr;
  // The new item belongs to the part that asked for it. last merely points at the newest one and
  // is valid only as long as that part keeps it.
  TsOleSiteItem* makeItem(TsOleSiteGPartRec*) override { return last = new RecordingItem; }
  void invalidateRect(void* window, int l, int t, int r, int b) override {
    note(std::string("invalidate ") + (window ? "window " : "") + std::to_string(l) + "," +
         std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b));
  }
};

// Logs the two rectangle fills and ignores every other drawing call, so the expected lists in the
// tests speak of fills alone.
class Canvas : public TsGCanvas {
 public:
  void drawLine(const TsGCRec&, const TsGRect*, int, int, int, int) override {}
  void drawRectangle(const TsGCRec&, const TsGRect*, int, int, int, int) override {}
  void fillRectangle(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h) override {
    record("fill", gc, clip, x, y, w, h);
  }
  void fillRectangleMasked(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w,
                           int h) override {
    record("hatch", gc, clip, x, y, w, h);
  }
  void drawLines(const TsGCRec&, const TsGRect*, const TsPoint*, int) override {}
  void drawPolygon(const TsGCRec&, const TsGRect*, const TsPoint*, int) override {}
  void fillPolygon(const TsGCRec&, const TsGRect*, const TsPoint*, int) override {}
  void drawArc(const TsGCRec&, const TsGRect*, int, int, int, int, int, int) override {}
  void drawPie(const TsGCRec&, const TsGRect*, int, int, int, int, int, int) override {}
  void fillPie(const TsGCRec&, const TsGRect*, int, int, int, int, int, int) override {}
  void fillEllipse(const TsGCRec&, const TsGRect*, int, int, int, int) override {}

 private:
  void record(const char* what, const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h) {
    const TsGCValues& v = gc.values();
    note(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y) + "," +
         std::to_string(w) + "," + std::to_string(h) + " fg=" + std::to_string(v.foreground) +
         " fill=" + std::to_string(v.fillColor) + " bg=" + std::to_string(v.background) +
         " style=" + std::to_string(v.fillStyle) + (clip ? " clipped" : " unclipped"));
  }
};

std::vector<TsOleCallData>* g_calls = nullptr;
int callback(TsObjectRec*, TsPointer, TsPointer call) {
  // Stores a copy of the call record, not its address, so the test can examine it after the
  // notification has returned.
  g_calls->push_back(*static_cast<TsOleCallData*>(call));
  return 0;
}

class TsOleSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TsToolkitStart());
    g_log = &log;
    g_calls = &calls;
    // Must be in place before site() is called, because a part asks for its item when it is made;
    // a part made without the native layer has none.
    tsSetOleSiteNative(&native);
  }
  void TearDown() override {
    tsSetOleSiteNative(nullptr);
    g_log = nullptr;
    g_calls = nullptr;
  }
  std::unique_ptr<TsOleSiteGPartRec> site(int id = 7) {
    auto* p = dynamic_cast<TsOleSiteGPartRec*>(tsNewGPart(kTsGPartOleSite, id, nullptr));
    EXPECT_NE(p, nullptr);
    // The first point is the position and the second the width and height, not the opposite
    // corner: the part spans 10,20 to 110,70.
    TsPoint pts[] = {{10, 20}, {100, 50}};
    p->setPoints(2, pts, nullptr);
    return std::unique_ptr<TsOleSiteGPartRec>(p);
  }
  // The log since the last take.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    // Swapping also empties the log, so each take() shows only what happened since the one before.
    out.swap(log);
    return out;
  }
  RecordingNative native;
  std::vector<std::string> log;
  std::vector<TsOleCallData> calls;
};

using Lines = std::vector<std::string>;

TEST_F(TsOleSiteTest, ASecondCreateWarnsAndKeepsTheFirstObject) {
  // Each row pairs a way to create with the method name that the warning must carry.
  const struct {
    const char* method;
    void (*create)(TsOleSiteGPartRec*);
  } rows[] = {
      {"createFromProgId(String)", [](TsOleSiteGPartRec* p) { p->createFromProgId("Other.Doc"); }},
      {"createFromData(TsPointer, long)", [](TsOleSiteGPartRec* p) { p->createFromData("ab", 2); }},
      {"createFromFileName(String)", [](TsOleSiteGPartRec* p) { p->createFromFileName("c.doc"); }},
  };
  for (const auto& row : rows) {
    // Drops whatever the previous row's part logged as it went away.
    take();
    auto p = site();
    // No extent before there is an object.
    EXPECT_EQ(take(), Lines{});
    p->createFromProgId("Test.Doc");
    EXPECT_TRUE(p->isCreated());
    EXPECT_EQ(p->embeddedObject(), native.last);
    EXPECT_EQ(take(), Lines{"progId Test.Doc"});
    // Begins after the first create, so the single line expected below can only come from the
    // second one.
    TsLogCapture capture;
    row.create(p.get());
    EXPECT_EQ(take(), Lines{}) << row.method;  // the item is not asked
    ASSERT_EQ(TsLogCapture::lines().size(), 1u);
    const TsLogLine& line = TsLogCapture::lines()[0];
    EXPECT_EQ(line.text, "Embedded object is already created");
    EXPECT_EQ(line.function, std::string("TsOleSiteGPartRec::") + row.method);
    EXPECT_EQ(line.file, "gpart");
    EXPECT_EQ(line.flags, 1);  // a warning
    EXPECT_TRUE(p->isCreated());
  }
}

TEST_F(TsOleSiteTest, TheCreatesReachTheItem) {
  auto p = site();
  p->createFromData("\x01\x02native", 8);
  // The length is given because the bytes are counted, not read as text: 5 for "data " plus the 8
  // passed in makes 13.
  EXPECT_EQ(take(), Lines{std::string("data \x01\x02native", 13)});
  auto f = site();
  f->createFromFileName("C:\\docs\\report.doc");
  EXPECT_TRUE(f->isCreated());
  EXPECT_EQ(take(), Lines{"file C:\\docs\\report.doc"});
  // Nothing to create from: the item is not asked.
  auto e = site();
  e->createFromData(nullptr, 4);
  // A length of zero or less counts as nothing to create from, just like a null pointer or an
  // empty name, and no part of it may reach the item.
  e->createFromData("x", 0);
  e->createFromData("x", -1);
  e->createFromFileName("");
  e->createFromProgId(nullptr);
  EXPECT_EQ(take(), Lines{});
  EXPECT_FALSE(e->isCreated());
}

TEST_F(TsOleSiteTest, AFailedCreateLeavesNoObjectAndLaterOperationsDoNothing) {
  for (int how = 0; how < 2; ++how) {
    auto p = site();
    // site() has just made this part's item, so last refers to it.
    native.last->createAnswer = false;
    if (how == 0)
      p->createFromProgId("No.Such");
    else
      p->createFromFileName("missing.doc");  // the item throws
    EXPECT_FALSE(p->isCreated());
    EXPECT_EQ(p->embeddedObject(), nullptr);
    // Discards the create attempt itself; from here to the next check the log has to stay empty.
    take();
    TsPoint pts[] = {{0, 0}, {5, 5}};
    p->setPoints(2, pts, nullptr);
    p->doVerb(0);
    p->setHostNames("App", "Doc");
    p->setData(8, "x", 1);
    // Starts as a non-null value so that the null expected below must have been written by
    // getData. A length of -1 means no answer, as distinct from 0 for empty data.
    void* data = reinterpret_cast<void*>(1);
    int length = 0;
    p->getData(1, &data, &length);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, -1);
    // Without an object there is nothing to close, so even the release leaves the item alone.
    p->release();
    EXPECT_EQ(take(), Lines{});
    // A create after the failed one is no second create.
    native.last->createAnswer = true;
    TsLogCapture capture;
    p->createFromProgId("Test.Doc");
    // The failed attempt must not count as the first create; otherwise this one would be turned
    // away with the warning.
    EXPECT_TRUE(p->isCreated());
    EXPECT_TRUE(TsLogCapture::lines().empty());
  }
}

TEST_F(TsOleSiteTest, WithoutANativeLayerThereIsNoItem) {
  // Taken out before site(), since the item is asked for when the part is made.
  tsSetOleSiteNative(nullptr);
  auto p = site();
  EXPECT_EQ(p->item, nullptr);
  p->createFromProgId("Test.Doc");
  p->doVerb(1);
  EXPECT_FALSE(p->isCreated());
  void* data = nullptr;
  int length = 0;
  p->getData(0, &data, &length);
  EXPECT_EQ(length, -1);
  Canvas canvas;
  p->draw(&canvas, TsGRect{0, 0, 500, 500}, 0, 1);
  ASSERT_EQ(log.size(), 1u);  // the frame alone
  // Looks only at the start of the line, the position and size of the frame; its colours are
  // checked in the drawing test.
  EXPECT_EQ(log[0].rfind("fill 10,20,100,50", 0), 0u) << log[0];
}

TEST_F(TsOleSiteTest, GeometryAndTheExtentStep) {
  auto p = site();
  p->createFromProgId("Test.Doc");
  take();
  TsPoint pts[] = {{1, 2}, {30, 40}};
  p->setPoints(2, pts, nullptr);
  // The object is set running before it is given the extent, and the extent is the second point,
  // 30 by 40.
  EXPECT_EQ(take(), (Lines{"run", "extent 30x40"}));
  // Scales position and size alike about 0,0: 1,2 becomes 2,1 and 30x40 becomes 60x20. The move by
  // 5,5 then leads to the 7,6 checked below.
  p->scaleAbout(0, 0, 2.0, 0.5, nullptr);
  EXPECT_EQ(take(), (Lines{"run", "extent 60x20"}));
  p->moveBy(5, 5, nullptr);
  EXPECT_EQ(take(), Lines{});  // a move keeps the extent
  std::int32_t x, y, w, h;
  p->getBounds(&x, &y, &w, &h);
  EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{7, 6, 60, 20}));
  int count = 0;
  const TsPoint* points = nullptr;
  p->getPoints(&count, &points);
  ASSERT_EQ(count, 2);
  // Reading the points back gives the width in the second one, not the right edge, which would be
  // 67.
  EXPECT_EQ(points[1].x, 60);
  // Hit inside the bounds widened by 5, strictly.
  EXPECT_TRUE(p->hitTest(3, 6));
  // The bounds run from 7 to 67 across and 6 to 26 down. Widened by 5 they are 2 to 72 and 1 to
  // 31, with the limits themselves outside, so 3 and 71 hit while 2 and 72 miss.
  EXPECT_FALSE(p->hitTest(2, 6));
  EXPECT_TRUE(p->hitTest(71, 30));
  EXPECT_FALSE(p->hitTest(72, 30));
  // An insensitive part is not hit even at a point well inside its bounds.
  p->setSensitive(false);
  EXPECT_FALSE(p->hitTest(10, 10));
}

TEST_F(TsOleSiteTest, DoVerbRunsSizesAndSwallowsAFailure) {
  auto p = site();
  p->createFromProgId("Test.Doc");
  take();
  native.last->throwOnVerb = true;
  p->doVerb(-1);
  // The object is run and sized before the verb is carried out. The verb's error does not reach
  // the caller, and the object remains in place.
  EXPECT_EQ(take(), (Lines{"run", "extent 100x50", "verb -1"}));
  EXPECT_TRUE(p->isCreated());
}

TEST_F(TsOleSiteTest, HostNamesDefaultToTheSystemsName) {
  auto p = site();
  p->createFromProgId("Test.Doc");
  take();
  p->setHostNames(nullptr, nullptr);
  // An empty application name is treated like a null one and replaced by the default, while a
  // missing document name is passed on as empty text.
  p->setHostNames("", "Doc 1");
  p->setHostNames("Orders", "");
  EXPECT_EQ(take(), (Lines{"names [Tolm] []", "names [Tolm] [Doc 1]", "names [Orders] []"}));
}

TEST_F(TsOleSiteTest, TextDataGoesWithItsNulOtherFormatsUnchanged) {
  auto p = site();
  p->createFromProgId("Test.Doc");
  take();
  p->setData(1, "hello", 5);
  // Seven bytes are given, but the text stops at the NUL after "hi", so the item receives 3: two
  // letters and the NUL.
  p->setData(1, "hi\0rest", 7);  // the text ends at its NUL
  // Empty text is still sent, as its NUL alone, length 1.
  p->setData(1, "", 0);
  // Not text, so all 9 bytes go through, including the NUL in the middle and the "x" behind it.
  p->setData(8, "{\\rtf1}\0x", 9);
  p->setData(3, nullptr, 4);  // no bytes for a length: nothing passed
  p->setData(3, "x", -2);
  // Explicit lengths keep the NULs in the expected lines: the first is 9 characters up to the
  // bracket, 6 data bytes and the closing bracket, 16 in all.
  EXPECT_EQ(take(), (Lines{std::string("set 1 6 [hello\0]", 16), std::string("set 1 3 [hi\0]", 13),
                           std::string("set 1 1 [\0]", 11), std::string("set 8 9 [{\\rtf1}\0x]", 19)}));
}

TEST_F(TsOleSiteTest, GetDataAnswers) {
  auto p = site();
  p->createFromProgId("Test.Doc");
  take();
  // Text: converted, with its NUL counted; the bytes end at the first NUL.
  native.last->data = std::string("abc\0\0\0", 6);
  void* data = nullptr;
  int length = 0;
  p->getData(1, &data, &length);
  ASSERT_NE(data, nullptr);
  // The item hands out six bytes, "abc" and three NULs; the answer ends with the first NUL, so the
  // length is 4.
  EXPECT_EQ(length, 4);
  EXPECT_EQ(std::string(static_cast<char*>(data), 4), std::string("abc\0", 4));
  // The bytes now belong to the caller, who has to release them after each successful get.
  TsRelease(data);
  // Other formats as they come; without a place for the bytes, the length.
  native.last->data = std::string("\0\1\2", 3);
  p->getData(9, &data, &length);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(std::string(static_cast<char*>(data), 3), std::string("\0\1\2", 3));
  TsRelease(data);
  p->getData(9, nullptr, &length);
  EXPECT_EQ(length, 3);
  // Empty data: length 0.
  native.last->data.clear();
  p->getData(1, &data, &length);
  // Empty data is answered with 0 even for text; no NUL is added as there is when text is set.
  EXPECT_EQ(length, 0);
  TsRelease(data);
  // A failure after the bytes came: what was obtained is answered.
  native.last->data = "xy";
  native.last->throwOnGet = true;
  p->getData(5, &data, &length);
  // The item throws, yet the answer is the 2 bytes already obtained and not the -1 of a part
  // without an object.
  EXPECT_EQ(length, 2);
  TsRelease(data);
  // One request per getData, also where no place for the bytes was given.
  EXPECT_EQ(take(), (Lines{"get 1", "get 9", "get 9", "get 1", "get 5"}));
}

TEST_F(TsOleSiteTest, NotificationsRunTheCallbackThenInvalidate) {
  TsGWinWidget* g = dynamic_cast<TsGWinWidget*>(
      tsCreateObject("gwin", &tsGWinWidgetClassRec, nullptr, nullptr, 0));
  ASSERT_NE(g, nullptr);
  // Made through the window, so the part can find the native handle to invalidate. The 9 is its id
  // and must come back as subObject in each call record.
  auto* p = dynamic_cast<TsOleSiteGPartRec*>(g->createPart(9, kTsGPartOleSite, 0, nullptr));
  ASSERT_NE(p, nullptr);
  TsPoint pts[] = {{10, 20}, {100, 50}};
  p->setPoints(2, pts, nullptr);
  p->callback = new TsFunctionCallback(nullptr, callback, nullptr);
  // Without a window nothing is invalidated.
  p->objectNotified(10);
  EXPECT_EQ(take(), Lines{});
  int fake = 0;
  // Any non-null handle will do, as the recording layer only notes whether there is one. It is
  // taken back before g->destroy().
  g->nativeWindow = &fake;
  p->objectNotified(10);
  p->objectNotified(7);
  p->objectNotified(0);
  g->nativeWindow = nullptr;
  // The rectangle is given by its edges: 10 + 100 = 110 and 20 + 50 = 70. All three notifications
  // invalidate, the one with 0 included.
  EXPECT_EQ(take(), (Lines{"invalidate window 10,20,110,70", "invalidate window 10,20,110,70",
                           "invalidate window 10,20,110,70"}));
  ASSERT_EQ(calls.size(), 3u);
  // The first 10 is the notification sent while there was no window: the callback ran all the
  // same. The 0 does not appear, because it invalidates without calling back.
  const int reasons[] = {10, 10, 7};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[i].event, reasons[i]);
    EXPECT_EQ(calls[i].size, 0);
    EXPECT_EQ(calls[i].status, 0);
    EXPECT_EQ(calls[i].subObject, 9);
  }
  // The window's destroy releases the part: the object is closed, the item
  // deleted.
  p->createFromProgId("Test.Doc");
  take();
  g->destroy();
  // The object is closed while its item still exists; in the other order the close would go to a
  // deleted item.
  EXPECT_EQ(take(), (Lines{"close", "item deleted"}));
}

TEST_F(TsOleSiteTest, DrawingFrameObjectAndHatch) {
  auto p = site();
  Canvas canvas;
  const TsGRect clip{0, 0, 50, 50};
  // Taken from a GC with no values set, so the expected lines follow the toolkit's default colours
  // instead of fixed numbers.
  const TsPixel black = TsGCRec(0, nullptr).values().foreground;
  const TsPixel white = TsGCRec(0, nullptr).values().background;
  const std::string colours = " fg=" + std::to_string(black) + " fill=" + std::to_string(white);
  p->draw(&canvas, clip, 77, 1);
  // While the object is open in its own window, the same draw adds a hatched fill on top of the
  // frame and the object.
  native.last->open = true;
  p->draw(&canvas, clip, 77, 1);
  p->draw(&canvas, clip, 77, 2);
  // The first draw gives frame and object, the second gives these and the hatch. The third, with 2
  // as its last argument, gives only a fill in colour 77, and it alone uses the clip. The object
  // gets no dc, since this canvas has none to offer.
  EXPECT_EQ(take(),
            (Lines{"fill 10,20,100,50" + colours + " bg=77 style=0 unclipped",
                   "draw no dc 10,20,100,50",
                   "fill 10,20,100,50" + colours + " bg=77 style=0 unclipped",
                   "draw no dc 10,20,100,50",
                   "hatch 10,20,100,50 fg=" + std::to_string(black) + " fill=" + std::to_string(black) +
                       " bg=" + std::to_string(white) + " style=10 unclipped",
                   "fill 10,20,100,50 fg=77 fill=77 bg=77 style=0 clipped"}));
}

TEST_F(TsOleSiteTest, ASnapshotHasNoItemOrCallback) {
  auto p = site();
  p->createFromProgId("Test.Doc");
  p->callback = new TsFunctionCallback(nullptr, callback, nullptr);
  // The original has an object and a callback by now, so the copy would show either if it were
  // carried over. Only the geometry is.
  std::unique_ptr<TsGPartRec> copy(p->clone());
  auto* s = dynamic_cast<TsOleSiteGPartRec*>(copy.get());
  ASSERT_NE(s, nullptr);
  // The item has a single owner that closes and deletes it; a copy sharing it would lead to a
  // second delete.
  EXPECT_EQ(s->item, nullptr);
  EXPECT_EQ(s->callback, nullptr);
  EXPECT_FALSE(s->isCreated());
  std::int32_t x, y, w, h;
  s->getBounds(&x, &y, &w, &h);
  EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{10, 20, 100, 50}));
}

}  // namespace
