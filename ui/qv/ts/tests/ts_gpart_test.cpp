// Graphic parts over a recording canvas: hit and rectangle tests per kind,
// geometry, the erase scheme, visibility through groups, the drawing steps
// and the polygon tests.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ts_capture.h"
#include "ts_fontset.h"
#include "ts_gpart.h"

namespace {

// Checks graphic parts by comparing their hit tests, bounds, marks and drawing calls with worked
// values. Tables of kinds and points go through make, which builds a part with no erase list, and
// then into the tested method. Drawing goes to RecordingCanvas, which turns each primitive into
// one line of text, with the clip written by rectText, so that tests can compare strings. A change
// that is given an erase list queues a snapshot of the old image there and marks the part, and a
// full redraw clears the marks. Later steps in a test therefore depend on which passes ran before,
// and the lists are emptied with deleteAll.
std::string rectText(const TsGRect* r) {
  if (!r) return "none";
  return std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) +
         "," + std::to_string(r->bottom);
}

// Writes each call as one line: the primitive, its geometry, the colours
// and fill style it draws with, and the clip.
class RecordingCanvas : public TsGCanvas {
 public:
  // One entry per canvas call, in call order. Tests clear it before a step when they count the
  // calls of that step alone.
  std::vector<std::string> calls;

  void drawLine(const TsGCRec& gc, const TsGRect* clip, int x1, int y1, int x2, int y2) override {
    note("line", gc, clip, {x1, y1, x2, y2});
  }
  void drawRectangle(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h) override {
    note("rectangle", gc, clip, {x, y, w, h});
  }
  void fillRectangle(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h) override {
    note("fillRectangle", gc, clip, {x, y, w, h});
  }
  void drawLines(const TsGCRec& gc, const TsGRect* clip, const TsPoint* p, int n) override {
    note("lines", gc, clip, points(p, n));
  }
  void drawPolygon(const TsGCRec& gc, const TsGRect* clip, const TsPoint* p, int n) override {
    note("polygon", gc, clip, points(p, n));
  }
  void fillPolygon(const TsGCRec& gc, const TsGRect* clip, const TsPoint* p, int n) override {
    note("fillPolygon", gc, clip, points(p, n));
  }
  void drawArc(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h, int a1,
               int a2) override {
    note("arc", gc, clip, {x, y, w, h, a1, a2});
  }
  void drawPie(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h, int a1,
               int a2) override {
    note("pie", gc, clip, {x, y, w, h, a1, a2});
  }
  void fillPie(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h, int a1,
               int a2) override {
    note("fillPie", gc, clip, {x, y, w, h, a1, a2});
  }
  void fillEllipse(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h) override {
    note("fillEllipse", gc, clip, {x, y, w, h});
  }
  // The opaque flag shows only in the recorded name. The text is appended after the clip, at the
  // very end, so checks that compare the start of an entry do not cover it.
  void drawString(const TsGCRec& gc, const TsGRect* clip, int x, int y, const char* text,
                  bool opaque) override {
    note(opaque ? "opaqueString" : "string", gc, clip, {x, y});
    calls.back() += std::string(" ") + text;
  }
  void drawEtchedLine(const TsGCRec& gc, const TsGRect* clip, int x, int y, int w, int h,
                      int type) override {
    note("etched", gc, clip, {x, y, w, h, type});
  }
  // The picture and the pixel value are neither read nor recorded, so ImagePart can pass a pointer
  // with no image behind it.
  void drawImage(const TsGCRec& gc, const TsGRect* clip, TsImageRec*, int x, int y, int w, int h,
                 TsPixel) override {
    note("image", gc, clip, {x, y, w, h});
  }

 private:
  static std::vector<int> points(const TsPoint* p, int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) {
      v.push_back(p[i].x);
      v.push_back(p[i].y);
    }
    return v;
  }
  // The order of the fields is a contract with the tests: name and geometry come first, so many
  // checks match only the start of an entry with rfind(text, 0). A new field belongs after the
  // existing ones, or those prefixes and the two full strings in DrawingStepsAndPrimitives stop
  // matching.
  void note(const char* what, const TsGCRec& gc, const TsGRect* clip, std::vector<int> values) {
    std::string s = what;
    for (int v : values) s += " " + std::to_string(v);
    const TsGCValues& g = gc.values();
    s += " fg=" + std::to_string(g.foreground) + " fill=" + std::to_string(g.fillColor) +
         " style=" + std::to_string(g.fillStyle) + " lw=" + std::to_string(g.lineWidth) +
         " clip=" + rectText(clip);
    calls.push_back(s);
  }
};

std::unique_ptr<TsGPartRec> make(int type, std::vector<TsPoint> points) {
  std::unique_ptr<TsGPartRec> p(tsNewGPart(type, 1, nullptr));
  // An empty vector passes a count of 0, which is how the table of primitives gets a polygon
  // without points. The null list means that setting the points queues no snapshot.
  p->setPoints(static_cast<int>(points.size()), points.data(), nullptr);
  return p;
}

// ---- Hit tests ----
struct HitCase {
  const char* what;
  int type;
  // The meaning depends on the kind. Lines, polylines and polygons list their vertices. A
  // rectangle has its origin and then its size, so {10, 10}, {20, 20} ends at 30 and x 34 is 4
  // past the right. Arcs and pies add a third point that holds the start angle and the extent in
  // degrees.
  std::vector<TsPoint> points;
  int x, y;
  bool hit;
};

// Outlines are hit up to 4 pixels away and missed at 5. The steep line is at x 5 when y is 50, so
// 9 hits and 10 misses; the flat one is at y 25 when x is 50, so 27 hits and 30 misses. A polygon
// has no such margin: 2 pixels outside its edge is a miss.
TEST(TsGPart, HitTestsPerKind) {
  // Angles run counter-clockwise from the right, so an extent of -270 from 0 covers 90 to 360: 180
  // and 270 hit, 45 misses. The start INT_MAX - 80 is 47 after whole turns are taken off, so that
  // pie covers 47 to 137 and misses the point straight below its centre, at 270. The line between
  // the 32-bit ends passes x 0 at about y -5; its differences do not fit 32 bits, so narrower
  // arithmetic would overflow there.
  const HitCase cases[] = {
      {"horizontal line, 4 below", kTsGPartLine, {{0, 10}, {100, 10}}, 50, 14, true},
      {"horizontal line, 5 below", kTsGPartLine, {{0, 10}, {100, 10}}, 50, 15, false},
      {"horizontal line, 4 before", kTsGPartLine, {{0, 10}, {100, 10}}, -4, 10, true},
      {"horizontal line, 5 before", kTsGPartLine, {{0, 10}, {100, 10}}, -5, 10, false},
      {"vertical line", kTsGPartLine, {{20, 0}, {20, 50}}, 24, 25, true},
      {"vertical line, 5 aside", kTsGPartLine, {{20, 0}, {20, 50}}, 15, 25, false},
      {"steep line, 4 right of x 5", kTsGPartLine, {{0, 0}, {10, 100}}, 9, 50, true},
      {"steep line, 5 right of x 5", kTsGPartLine, {{0, 0}, {10, 100}}, 10, 50, false},
      {"flat line, on it", kTsGPartLine, {{0, 0}, {100, 50}}, 50, 27, true},
      {"flat line, 5 off", kTsGPartLine, {{0, 0}, {100, 50}}, 50, 30, false},
      {"line at the 32-bit ends",
       kTsGPartLine,
       {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX - 10}},
       0,
       -5,
       true},
      {"rectangle, 4 left", kTsGPartRectangle, {{10, 10}, {20, 20}}, 6, 20, true},
      {"rectangle, 5 left", kTsGPartRectangle, {{10, 10}, {20, 20}}, 5, 20, false},
      {"rectangle, 4 past the right", kTsGPartRectangle, {{10, 10}, {20, 20}}, 34, 20, true},
      {"arc on the ellipse at 0", kTsGPartArc, {{0, 0}, {100, 100}, {0, 90}}, 99, 50, true},
      {"arc on the ellipse at 90", kTsGPartArc, {{0, 0}, {100, 100}, {0, 90}}, 50, 1, true},
      {"arc at 180, out of range", kTsGPartArc, {{0, 0}, {100, 100}, {0, 90}}, 1, 50, false},
      {"arc -270 covers 180", kTsGPartArc, {{0, 0}, {100, 100}, {0, -270}}, 1, 50, true},
      {"arc -270 covers 270", kTsGPartArc, {{0, 0}, {100, 100}, {0, -270}}, 50, 99, true},
      {"arc -270 misses 45", kTsGPartArc, {{0, 0}, {100, 100}, {0, -270}}, 85, 15, false},
      {"arc inside, off the ellipse", kTsGPartArc, {{0, 0}, {100, 100}, {0, 360}}, 60, 50, false},
      {"arc centre", kTsGPartArc, {{0, 0}, {100, 100}, {0, 360}}, 50, 50, false},
      {"pie centre", kTsGPartPie, {{0, 0}, {100, 100}, {0, 90}}, 50, 50, true},
      {"pie 180..270, below the centre",
       kTsGPartPie,
       {{0, 0}, {100, 100}, {180, 90}},
       50,
       80,
       true},
      {"pie 180..270, left of the centre",
       kTsGPartPie,
       {{0, 0}, {100, 100}, {180, 90}},
       20,
       50,
       true},
      {"pie 180..270, right of the centre",
       kTsGPartPie,
       {{0, 0}, {100, 100}, {180, 90}},
       80,
       50,
       false},
      {"pie, a start of many turns",
       kTsGPartPie,
       {{0, 0}, {100, 100}, {INT_MAX - 80, 90}},
       50,
       80,
       false},
      {"arc of zero width", kTsGPartArc, {{10, 10}, {0, 40}, {0, 360}}, 10, 12, false},
      {"pie of zero height", kTsGPartPie, {{10, 10}, {40, 0}, {0, 360}}, 30, 10, false},
      {"polyline with one point", kTsGPartPolyline, {{10, 10}}, 10, 10, false},
      {"polyline, second segment", kTsGPartPolyline, {{0, 0}, {50, 0}, {50, 50}}, 52, 30, true},
      {"polyline, between segments", kTsGPartPolyline, {{0, 0}, {50, 0}, {50, 50}}, 20, 30, false},
      {"polygon inside", kTsGPartPolygon, {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 20, 20, true},
      {"polygon outside, near",
       kTsGPartPolygon,
       {{0, 0}, {40, 0}, {40, 40}, {0, 40}},
       42,
       20,
       false},
  };
  for (const HitCase& c : cases) {
    auto p = make(c.type, c.points);
    EXPECT_EQ(p->hitTest(c.x, c.y), c.hit) << c.what;
    // The same part and point are tried again, so the rows that hit must now miss through the
    // sensitive setting alone.
    p->setSensitive(false);
    EXPECT_FALSE(p->hitTest(c.x, c.y)) << c.what << ", insensitive";
  }
}

TEST(TsGPart, AnglesAndRanges) {
  EXPECT_DOUBLE_EQ(tsGPartAngle(10, 0), 0);
  // Window y grows downwards, so a negative dy points up and gives 90 degrees.
  EXPECT_NEAR(tsGPartAngle(0, -10), 90, 1e-6);
  EXPECT_NEAR(tsGPartAngle(-10, 0), 180, 1e-6);
  EXPECT_NEAR(tsGPartAngle(0, 10), 270, 1e-6);
  EXPECT_TRUE(tsGPartAngleInRange(-270, 90, 200));  // 200 - 360 lies in range
  EXPECT_FALSE(tsGPartAngleInRange(0, 90, 100));
  // The angle may be any number of turns away from the range: 45 + 720 is 765, which lies between
  // 720 and 810.
  EXPECT_TRUE(tsGPartAngleInRange(720, 810, 45));
  // A range of a full turn holds every angle, here with limits that do not fit a 32-bit integer.
  EXPECT_TRUE(tsGPartAngleInRange(-5e9, -5e9 + 360, 1));
}

// ---- Rectangle tests ----
struct RectCase {
  const char* what;
  int type;
  std::vector<TsPoint> points;
  TsGRect r;  // as x, y, width, height
  bool meets;
};

TEST(TsGPart, RectangleTestsPerKind) {
  // Sharing an edge is not enough: the rectangle from 0 to 10 does not meet one that starts at 10,
  // but does meet one that starts at 9. The same central square misses a full arc, which is only
  // its outline, and meets a full pie. The first radius of the pie 0 to 90 runs along y 50 from
  // the centre to the right, through the square from 70, 45 to 80, 55.
  const RectCase cases[] = {
      {"line through", kTsGPartLine, {{0, 0}, {100, 100}}, {40, 40, 20, 20}, true},
      {"line beside", kTsGPartLine, {{0, 0}, {100, 100}}, {60, 10, 20, 20}, false},
      {"vertical line through", kTsGPartLine, {{50, 0}, {50, 100}}, {40, 40, 20, 20}, true},
      {"touching edges only", kTsGPartRectangle, {{0, 0}, {10, 10}}, {10, 0, 5, 5}, false},
      {"overlapping rectangles", kTsGPartRectangle, {{0, 0}, {10, 10}}, {9, 9, 5, 5}, true},
      {"polyline with one point", kTsGPartPolyline, {{10, 10}}, {0, 0, 50, 50}, false},
      {"polyline's bend", kTsGPartPolyline, {{0, 0}, {50, 0}, {50, 50}}, {45, 20, 10, 10}, true},
      {"polyline's hollow", kTsGPartPolyline, {{0, 0}, {50, 0}, {50, 50}}, {10, 20, 10, 10}, false},
      {"inside a polygon", kTsGPartPolygon, {{0, 0}, {100, 0}, {0, 100}}, {10, 10, 5, 5}, true},
      {"past a polygon's slope",
       kTsGPartPolygon,
       {{0, 0}, {100, 0}, {0, 100}},
       {70, 70, 20, 20},
       false},
      {"arc edge crossing", kTsGPartArc, {{0, 0}, {100, 100}, {0, 90}}, {90, 40, 20, 20}, true},
      {"arc's hollow centre", kTsGPartArc, {{0, 0}, {100, 100}, {0, 360}}, {40, 40, 20, 20}, false},
      {"pie's centre", kTsGPartPie, {{0, 0}, {100, 100}, {0, 360}}, {40, 40, 20, 20}, true},
      {"pie's radius", kTsGPartPie, {{0, 0}, {100, 100}, {0, 90}}, {70, 45, 10, 10}, true},
      {"beside a pie's range", kTsGPartPie, {{0, 0}, {100, 100}, {0, 90}}, {20, 60, 10, 10}, false},
  };
  for (const RectCase& c : cases) {
    auto p = make(c.type, c.points);
    // The fields named right and bottom carry a width and a height here. "line beside" therefore
    // covers x 60 to 80 and y 10 to 30, while the diagonal is at y 60 to 80 over that stretch.
    // Elsewhere in these tests a TsGRect holds edges.
    EXPECT_EQ(p->intersectsRect(c.r.left, c.r.top, c.r.right, c.r.bottom), c.meets) << c.what;
  }
}

// ---- Geometry ----
TEST(TsGPart, GeometryPerKind) {
  // The drawn bounds grow by the line width: 1 keeps the origin, 3 moves it.
  auto r = make(kTsGPartRectangle, {{10, 10}, {20, 20}});
  std::int32_t x, y, w, h;
  r->getDrawnBounds(&x, &y, &w, &h);
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({10, 10, 22, 22}));
  TsGCValues v{};
  v.lineWidth = 3;
  TsGCRec gc(kTsGCLineWidth, &v);
  r->setGCValues(&gc, nullptr);
  r->getDrawnBounds(&x, &y, &w, &h);
  // The extent grows by the line width plus one and the origin moves back by half the line width,
  // rounded down. For width 3 that is 20 + 3 + 1 = 24 and 10 - 1 = 9; for width 1 it was 22 and
  // 10.
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({9, 9, 24, 24}));

  // Resizing scales from the bounds' corner; a zero extent keeps its factor 1.
  auto big = make(kTsGPartRectangle, {{10, 10}, {100, 100}});
  // The factors are 200 / 100 = 2 and 50 / 100 = 0.5, and the corner at 10, 10 stays put.
  big->resizeTo(200, 50, nullptr);
  big->getBounds(&x, &y, &w, &h);
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({10, 10, 200, 50}));
  auto flat = make(kTsGPartLine, {{10, 10}, {10, 40}});
  // The line is vertical, so its width of 0 gives no factor to reach 77 and stays 0. The height
  // goes from 30 to 60.
  flat->resizeTo(77, 60, nullptr);
  flat->getBounds(&x, &y, &w, &h);
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({10, 10, 0, 60}));
  // A factor that would leave 32 bits saturates.
  big->scaleAbout(0, 0, 1e12, -1e12, nullptr);
  big->getBounds(&x, &y, &w, &h);
  // Position and size saturate separately, by the sign of each product: 10 * 1e12 and 200 * 1e12
  // end at INT_MAX, the products with -1e12 at INT_MIN.
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({INT_MAX, INT_MIN, INT_MAX, INT_MIN}));

  // Arc extents are clamped to one turn either way.
  auto arc = make(kTsGPartArc, {{0, 0}, {10, 10}, {30, 500}});
  int count = 0;
  const TsPoint* points = nullptr;
  arc->getPoints(&count, &points);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(points[2].y, 360);
  arc->setPoints(3, std::vector<TsPoint>{{0, 0}, {10, 10}, {30, -400}}.data(), nullptr);
  arc->getPoints(&count, &points);
  EXPECT_EQ(points[2].y, -360);

  // Polyline bounds and position follow the points; no points, no bounds.
  auto line = make(kTsGPartPolyline, {{5, 40}, {-5, 10}, {25, 20}});
  line->getBounds(&x, &y, &w, &h);
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({-5, 10, 30, 30}));
  line->moveToPosition(0, 0, nullptr);  // the first point lands on (0, 0)
  line->getBounds(&x, &y, &w, &h);
  // The first point was at 5, 40, so the whole line shifts by -5, -40 and the bounds go from -5,
  // 10 to -10, -30.
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({-10, -30, 30, 30}));
  // This places the corner of the bounds, not the first point as moveToPosition does. The corner
  // goes from -10, -30 to 100, 100, a shift of 110, 130, and takes the first point from 0, 0 with
  // it.
  line->moveBoundsTo(100, 100, nullptr);
  line->getPoints(&count, &points);
  EXPECT_EQ(std::vector<int>({points[0].x, points[0].y}), std::vector<int>({110, 130}));
  line->setPoints(0, nullptr, nullptr);
  line->getBounds(&x, &y, &w, &h);
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({0, 0, 0, 0}));
  // Start values other than 0 make sure that the zeros below were written by getPosition.
  int px = -1, py = -1;
  line->getPosition(&px, &py);
  EXPECT_EQ(std::vector<int>({px, py}), std::vector<int>({0, 0}));

  // Moves at the 32-bit edge saturate instead of wrapping.
  auto edge = make(kTsGPartRectangle, {{INT_MAX - 1, 0}, {1, 1}});
  edge->moveBy(10, 0, nullptr);
  edge->getPosition(&px, &py);
  EXPECT_EQ(px, INT_MAX);
}

TEST(TsGPart, DrawingValuesAndTheirMaskBits) {
  TsGCValues v{};
  v.foreground = 3;
  v.background = 4;
  v.lineWidth = 2;
  v.fillColor = 5;
  v.fillStyle = 1;
  v.pattern2 = 6;
  // The mask offers all of the low 16 bits, and each part takes only the values its kind has.
  TsGCRec in(0xFFFF, &v);
  for (int type : {kTsGPartLine, kTsGPartPolygon}) {
    auto p = make(type, {{0, 0}, {1, 1}});
    p->setGCValues(&in, nullptr);
    TsGCRec out(0, nullptr);
    p->getGCValues(&out);
    const bool filled = type == kTsGPartPolygon;
    // The polygon reports the bits of the line plus 0x980. The line must also drop pattern2 and
    // report it as 0, although the input carried a 6.
    EXPECT_EQ(out.mask(), filled ? 0x9FEu : 0x7Eu) << type;
    EXPECT_EQ(out.values().lineWidth, 2);
    EXPECT_EQ(out.values().pattern2, filled ? 6 : 0);
  }
}

// ---- The erase scheme and visibility ----
TEST(TsGPart, OneSnapshotPerPass) {
  TsGPartList erase;
  auto p = make(kTsGPartRectangle, {{10, 10}, {20, 20}});
  p->moveBy(5, 0, &erase);
  // The first move already queued what is on the screen. A second snapshot, at x 15, would erase
  // an image that was never drawn.
  p->moveBy(5, 0, &erase);
  ASSERT_EQ(erase.count(), 1);
  std::int32_t x, y, w, h;
  erase.first->getBounds(&x, &y, &w, &h);
  EXPECT_EQ(x, 10);  // the image before the first move
  EXPECT_EQ(erase.first->id, 0);
  EXPECT_TRUE(p->flags & kTsPartRedraw);

  // A full pass draws the part and clears both marks; the next change queues
  // again.
  RecordingCanvas canvas;
  // Starts empty; redraw widens it by what the part covers.
  TsGRect update{};
  p->redraw(&canvas, TsGRect{0, 0, 200, 200}, &update, true, 0);
  EXPECT_EQ(p->flags & (kTsPartRedraw | kTsPartEraseQueued), 0u);
  p->moveBy(1, 1, &erase);
  // The snapshot of the first pass is still in the list, so the new one makes two.
  EXPECT_EQ(erase.count(), 2);
  erase.deleteAll();
  // Clears the marks again. Without this pass the part would still count as queued, and the hide
  // below would add no snapshot.
  p->redraw(&canvas, TsGRect{0, 0, 200, 200}, &update, true, 0);

  // A hidden part queues nothing.
  p->setShown(false, true, &erase);
  // Hiding queues the image that has to disappear. After that nothing of the part is on the
  // screen, so moving it leaves nothing to erase.
  EXPECT_EQ(erase.count(), 1);
  erase.deleteAll();
  p->moveBy(1, 1, &erase);
  EXPECT_EQ(erase.count(), 0);
}

// Two bits are kept apart: visible is the part's own setting, and mapped says whether it is really
// shown, which also needs each group above it to be mapped. Hiding a group therefore clears mapped
// below it and leaves visible alone, so that showing the group again can restore its members.
TEST(TsGPart, ShownThroughGroups) {
  TsGPartList erase;
  TsCompositeGPartRec outer(1, kTsGPartComposite, nullptr);
  auto* leaf = new TsRectangleGPartRec(3, nullptr);
  auto* innerPart = new TsCompositeGPartRec(2, kTsGPartComposite, nullptr);
  outer.memberList.append(innerPart);
  // The tree is linked by hand in both directions: append adds the member to the list, and parent
  // points back up.
  innerPart->parent = &outer;
  innerPart->memberList.append(leaf);
  leaf->parent = innerPart;

  // Hiding the outer group unmaps everything below it; the leaf's image is
  // queued, the groups queue nothing of their own.
  outer.setShown(false, true, &erase);
  EXPECT_EQ(outer.flags & (kTsPartVisible | kTsPartMapped), 0u);
  EXPECT_EQ(innerPart->flags & (kTsPartVisible | kTsPartMapped), kTsPartVisible);
  EXPECT_EQ(leaf->flags & (kTsPartVisible | kTsPartMapped), kTsPartVisible);
  EXPECT_EQ(erase.count(), 1);

  // An explicit hide of the visible but unmapped inner group changes only
  // its visible bit; showing the outer group then leaves the leaf unmapped.
  innerPart->setShown(false, true, &erase);
  EXPECT_EQ(innerPart->flags & kTsPartVisible, 0u);
  outer.setShown(true, true, &erase);
  EXPECT_TRUE(outer.flags & kTsPartMapped);
  EXPECT_EQ(innerPart->flags & kTsPartMapped, 0u);
  EXPECT_EQ(leaf->flags & kTsPartMapped, 0u);
  innerPart->setShown(true, true, &erase);
  // With the outer group mapped again, showing the inner one maps the leaf too and marks it for
  // drawing. The leaf's own visible bit was never changed.
  EXPECT_TRUE(leaf->flags & kTsPartMapped);
  EXPECT_TRUE(leaf->flags & kTsPartRedraw);

  // setState: bit 1 hides, bit 2 makes insensitive.
  leaf->setState(3, &erase);
  EXPECT_EQ(leaf->getState(), 3);
  leaf->setState(0, &erase);
  EXPECT_EQ(leaf->getState(), 0);

  // Looking parts up descends into groups before going on.
  TsGPartList list;
  auto* first = new TsCompositeGPartRec(10, kTsGPartComposite, nullptr);
  auto* deep = new TsLineGPartRec(7, nullptr);
  first->memberList.append(deep);
  auto* later = new TsLineGPartRec(7, nullptr);
  list.append(first);
  list.append(later);
  // Both deep and later have the id 7. The search goes through the first group before it reaches
  // the next list entry, so the nested part wins.
  EXPECT_EQ(list.findPart(7), deep);
  EXPECT_EQ(list.findPart(99), nullptr);
  list.deleteAll();
  erase.deleteAll();
}

TEST(TsGPart, GroupsMoveTheirMembers) {
  TsGPartList erase;
  TsCompositeGPartRec group(1, kTsGPartComposite, nullptr);
  auto* a = new TsRectangleGPartRec(2, nullptr);
  auto* b = new TsLineGPartRec(3, nullptr);
  TsPoint ap[] = {{10, 10}, {10, 10}}, bp[] = {{30, 40}, {50, 20}};
  a->setPoints(2, ap, nullptr);
  b->setPoints(2, bp, nullptr);
  group.memberList.append(a);
  group.memberList.append(b);
  // Takes the union of the members: the rectangle spans 10 to 20 both ways, the line x 30 to 50
  // and y 20 to 40, which gives 10, 10 with size 40 by 30. The members need their points before
  // this call.
  group.boundMembers();
  std::int32_t x, y, w, h;
  group.getBounds(&x, &y, &w, &h);
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({10, 10, 40, 30}));
  TsPoint to[] = {{0, 0}, {80, 60}};
  group.setPoints(2, to, &erase);  // move, then double the size
  b->getBounds(&x, &y, &w, &h);
  // The line's bounds first shift by -10, -10 to 20, 10 and are then doubled from the new corner
  // at 0, 0. That gives 40, 20, and the size goes from 20 to 40.
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({40, 20, 40, 40}));
  EXPECT_EQ(erase.count(), 2);  // one per member, none of the group's own
  // The group is hit where a member is. The line now runs from 40, 60 to 80, 20 and passes through
  // 60, 40.
  EXPECT_TRUE(group.hitTest(60, 40));
  EXPECT_FALSE(group.hitTest(70, 70));
  erase.deleteAll();
}

// ---- Drawing steps ----
TEST(TsGPart, DrawingStepsAndPrimitives) {
  RecordingCanvas canvas;
  const TsGRect client{0, 0, 100, 100};
  auto rect = make(kTsGPartRectangle, {{10, 10}, {20, 20}});

  // A marked part widens the update area by its drawn bounds, then draws
  // clipped to it; hollow rectangles are outlined.
  TsGRect update{};
  // The fourth argument says whether this is a full pass, and the last is the background pixel, 9
  // here so that it stands out from the other colours in the records.
  rect->redraw(&canvas, client, &update, false, 9);
  // These are edges, not sizes: the origin 10 plus the drawn extent of 22 gives 32.
  EXPECT_EQ(rectText(&update), "10,10,32,32");
  ASSERT_EQ(canvas.calls.size(), 1u);
  EXPECT_EQ(canvas.calls[0].substr(0, 22), "rectangle 10 10 20 20 ");
  EXPECT_NE(canvas.calls[0].find("clip=10,10,32,32"), std::string::npos);
  // Not full: the mark stays; an unmarked part away from the update area
  // draws nothing.
  EXPECT_TRUE(rect->flags & kTsPartRedraw);
  // Cleared by hand, since the pass above was not full. From here only an overlap with the update
  // area can make the part draw.
  rect->flags &= ~kTsPartRedraw;
  canvas.calls.clear();
  update = TsGRect{50, 50, 60, 60};
  rect->redraw(&canvas, client, &update, true, 9);
  EXPECT_TRUE(canvas.calls.empty());
  // This area starts at 25, inside the drawn bounds that end at 32, so the unmarked part is drawn
  // as well.
  update = TsGRect{25, 25, 60, 60};
  rect->redraw(&canvas, client, &update, true, 9);
  EXPECT_EQ(canvas.calls.size(), 1u);
  // Outside the client area nothing is drawn, marked or not.
  canvas.calls.clear();
  rect->moveBy(500, 0, nullptr);
  rect->redraw(&canvas, client, &update, true, 9);
  EXPECT_TRUE(canvas.calls.empty());

  // A snapshot erases in the background colour with a solid fill.
  TsGPartList erase;
  auto pie = make(kTsGPartPie, {{0, 0}, {40, 40}, {10, 80}});
  TsGCValues v{};
  v.foreground = 3;
  v.fillColor = 4;
  v.fillStyle = 1;
  v.lineWidth = 1;
  TsGCRec gc(0xFFFF, &v);
  // Changing the colours queues the pie as it looked before, still an outline. That is why the
  // erasing below records "pie", while the part itself then records "fillPie".
  pie->setGCValues(&gc, &erase);
  ASSERT_EQ(erase.count(), 1);
  update = TsGRect{};
  erase.first->eraseSnapshot(&canvas, client, &update, 9);
  // The canvas gets a start and an end angle, not the extent: 10 with an extent of 80 is recorded
  // as 10 90. The clip is the empty update area widened by the drawn bounds, 40 + 1 + 1 = 42.
  EXPECT_EQ(canvas.calls.back(), "pie 0 0 40 40 10 90 fg=9 fill=9 style=0 lw=1 clip=0,0,42,42");
  // The part itself, filled, in its own colours.
  pie->draw(&canvas, client, 9, 1);
  EXPECT_EQ(canvas.calls.back(),
            "fillPie 0 0 40 40 10 90 fg=3 fill=4 style=1 lw=1 clip=0,0,100,100");
  erase.deleteAll();

  struct PrimitiveCase {
    int type;
    std::vector<TsPoint> points;
    // In this table 1, 2 and 3 fill a shape and 11 leaves the polygon as an outline. A full turn
    // either way becomes an ellipse, and an extent of 0 draws nothing.
    int fillStyle;
    const char* primitive;  // null: nothing drawn
  } cases[] = {
      {kTsGPartPie, {{0, 0}, {40, 40}, {0, 360}}, 1, "fillEllipse"},
      {kTsGPartPie, {{0, 0}, {40, 40}, {0, -360}}, 1, "fillEllipse"},
      {kTsGPartPie, {{0, 0}, {40, 40}, {0, 0}}, 1, nullptr},
      {kTsGPartArc, {{0, 0}, {40, 40}, {0, 0}}, 11, nullptr},
      {kTsGPartArc, {{0, 0}, {40, 40}, {30, -60}}, 11, "arc 0 0 40 40 30 -30"},
      {kTsGPartRectangle, {{0, 0}, {4, 4}}, 2, "fillRectangle"},
      {kTsGPartPolygon, {{0, 0}, {4, 4}, {0, 4}}, 11, "polygon"},
      {kTsGPartPolygon, {{0, 0}, {4, 4}, {0, 4}}, 3, "fillPolygon"},
      {kTsGPartPolygon, {}, 3, nullptr},
      {kTsGPartPolyline, {{0, 0}, {4, 4}}, 11, "lines 0 0 4 4"},
      {kTsGPartLine, {{1, 2}, {3, 4}}, 11, "line 1 2 3 4"},
  };
  for (const PrimitiveCase& c : cases) {
    auto p = make(c.type, c.points);
    // Only the fill style changes from row to row; the other values are still those set for the
    // pie above.
    v.fillStyle = c.fillStyle;
    TsGCRec style(0xFFFF, &v);
    p->setGCValues(&style, nullptr);
    canvas.calls.clear();
    p->draw(&canvas, client, 9, 1);
    if (!c.primitive) {
      EXPECT_TRUE(canvas.calls.empty()) << c.type;
      continue;
    }
    ASSERT_EQ(canvas.calls.size(), 1u) << c.type;
    // Compares the start only, so a row can give just the name or the name with its geometry. The
    // arc row again shows the end angle: 30 - 60 = -30.
    EXPECT_EQ(canvas.calls[0].rfind(c.primitive, 0), 0u) << canvas.calls[0];
  }
}

// ---- Polygon tests ----
// Points away from the edges, where every winding-rule implementation
// agrees; the star's centre is inside by the winding rule (and outside by
// the alternate rule).
struct PolygonCase {
  const char* what;
  std::vector<TsPoint> points;
  int x, y;
  bool inside;
};
// The edges wind twice round the star's centre, in the same direction. The winding rule asks for a
// count other than 0, while the alternate rule takes an even count as outside. Both directions of
// a square count as inside, and two points enclose no area.
const PolygonCase kPolygonCases[] = {
    {"square inside", {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 20, 20, true},
    {"square outside", {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, 50, 20, false},
    {"triangle, past its slope", {{0, 0}, {100, 0}, {0, 100}}, 70, 70, false},
    {"triangle, before its slope", {{0, 0}, {100, 0}, {0, 100}}, 20, 20, true},
    {"star's centre", {{50, 0}, {80, 100}, {0, 35}, {100, 35}, {20, 100}}, 50, 50, true},
    {"star's point", {{50, 0}, {80, 100}, {0, 35}, {100, 35}, {20, 100}}, 50, 10, true},
    {"between star's points", {{50, 0}, {80, 100}, {0, 35}, {100, 35}, {20, 100}}, 10, 80, false},
    {"clockwise square", {{0, 0}, {0, 40}, {40, 40}, {40, 0}}, 10, 30, true},
    {"two points", {{0, 0}, {40, 40}}, 20, 20, false},
};

TEST(TsGPart, PolygonTestsOnOneTable) {
  for (const PolygonCase& c : kPolygonCases) {
    const int n = static_cast<int>(c.points.size());
    EXPECT_EQ(tsWindingContains(c.points.data(), n, c.x, c.y), c.inside) << c.what;
    // The platform's test (the region on Windows) agrees.
    EXPECT_EQ(tsPolygonContains(c.points.data(), n, c.x, c.y), c.inside) << c.what;
    // The square reaches one pixel to each side of the point, and its answer must equal that of
    // the point. A new row therefore needs a point whose square stays clear of the edges.
    EXPECT_EQ(tsWindingMeetsRect(c.points.data(), n, c.x - 1, c.y - 1, 2, 2), c.inside) << c.what;
    EXPECT_EQ(tsPolygonMeetsRect(c.points.data(), n, c.x - 1, c.y - 1, 2, 2), c.inside) << c.what;
  }
  // A rectangle round the whole polygon meets it, and an empty one nothing.
  const TsPoint tri[] = {{10, 10}, {20, 10}, {10, 20}};
  // No corner of this rectangle lies in the triangle, so testing corners alone would miss it.
  EXPECT_TRUE(tsWindingMeetsRect(tri, 3, 0, 0, 100, 100));
  EXPECT_TRUE(tsPolygonMeetsRect(tri, 3, 0, 0, 100, 100));
  // The point 12, 12 is inside the triangle, so only the width of 0 can make the answer false.
  EXPECT_FALSE(tsWindingMeetsRect(tri, 3, 12, 12, 0, 5));
  EXPECT_FALSE(tsPolygonMeetsRect(tri, 3, 12, 12, 0, 5));
}

// ---- Text, image, group box and header ----
// A font set of 10 pixels a byte and 13 high, whatever the host.
struct FixedFont : TsFontSetRec {
  FixedFont() : TsFontSetRec(spec()) {}
  // Static, because it is called for the base constructor's argument, before the object exists.
  // The local static also outlives whatever keeps the pointer.
  static const TsFontSpecRec* spec() {
    static TsFontSpecRec s{-13, 0, 400, 0, kTsPitchVariable, kTsFamilySwiss, -1, "Test"};
    return &s;
  }
  // The length argument is ignored and the terminator decides, so text must be a terminated
  // string. "abcd" is 40 by 13. A null size asks for the width alone.
  int textExtent(const char* text, int, TsSize* size) override {
    int w = 10 * static_cast<int>(std::strlen(text));
    if (size) *size = {w, 13};
    return w;
  }
};
FixedFont* fixedFont() {
  // Made on first use and never deleted, so the parts of all the text tests can share one pointer.
  static FixedFont* f = [] {
    TsLogCapture quiet;  // the host may have no such font: the metrics are ours
    return new FixedFont;
  }();
  return f;
}
void useFont(TsGPartRec* p, std::int32_t style = 0) {
  TsGCValues v{};
  v.fontSet = fixedFont();
  v.value8000 = style;
  v.foreground = 3;
  v.background = 4;
  // The full mask also applies the fields left at zero. The colours 3 and 4 are the ones that
  // later checks look for, and the style travels in value8000.
  TsGCRec gc(0xFFFF, &v);
  p->setGCValues(&gc, nullptr);
}

TEST(TsGPart, TextOriginAlignmentAndWidth) {
  TsTextGPartRec t(1, nullptr);
  useFont(&t);
  TsPoint at[] = {{10, 50}, {100, 0}};
  t.setPoints(2, at, nullptr);
  t.setText("abcd", nullptr);
  EXPECT_EQ(t.textWidth, 40);
  EXPECT_EQ(t.width, 100);  // a width given stays
  const int ascent = fixedFont()->description().ascent;
  struct Case {
    int alignment, start;
  } cases[] = {{0, 40}, {1, 10}, {2, 70}, {7, 10}};
  // The text is 40 wide in a field of 100 that starts at 10. Alignment 0 centres it at 10 + 60 / 2
  // = 40, 1 starts at 10, 2 ends with the field and starts at 70, and the unknown 7 acts like 1.
  for (const Case& c : cases) {
    t.setAlignment(c.alignment, nullptr);
    EXPECT_EQ(t.textX(), c.start) << c.alignment;
    std::int32_t x, y, w, h;
    t.getBounds(&x, &y, &w, &h);
    // The given y is the baseline, so the top is the ascent above it. The bounds cover the text,
    // not the field of 100.
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({c.start, 50 - ascent, 40, 13}));
  }
  // Right-aligned: hit 4 pixels before the text, not 5.
  t.setAlignment(2, nullptr);
  EXPECT_TRUE(t.hitTest(66, 50 - ascent + 1));
  EXPECT_FALSE(t.hitTest(65, 50 - ascent + 1));

  // A second point of width 0 lets the width follow the text again; 120
  // fixes it whatever the text.
  TsPoint follow[] = {{10, 50}, {0, 17}};
  t.setPoints(2, follow, nullptr);
  EXPECT_TRUE(t.autoWidth);
  // The 17 in the second point is not taken as a height, which comes from the font.
  EXPECT_EQ(t.width, 40);
  t.setText("abcdef", nullptr);
  EXPECT_EQ(t.width, 60);
  TsPoint fixed[] = {{10, 50}, {120, 17}};
  t.setPoints(2, fixed, nullptr);
  t.setText("ab", nullptr);
  EXPECT_EQ(t.width, 120);
  EXPECT_EQ(t.height, 13);
  // With autoWidth an empty text leaves no size and draws nothing.
  t.setPoints(2, follow, nullptr);
  t.setText("", nullptr);
  EXPECT_EQ(std::vector<int>({t.width, t.height}), std::vector<int>({0, 0}));
  // A start value that is not null proves that getText wrote the null. Empty text is reported as
  // no text.
  const char* text = "x";
  t.getText(&text);
  EXPECT_EQ(text, nullptr);
  RecordingCanvas canvas;
  t.draw(&canvas, TsGRect{0, 0, 200, 200}, 9, 1);
  EXPECT_TRUE(canvas.calls.empty());
}

TEST(TsGPart, TextStylesWhenDrawn) {
  TsTextGPartRec t(1, nullptr);
  useFont(&t, kTsTextStyleBold | kTsTextStyleUnderline | kTsTextStyleReverse | kTsTextStyleOpaque);
  TsPoint at[] = {{10, 50}};
  t.setPoints(1, at, nullptr);
  t.setText("ab", nullptr);
  RecordingCanvas canvas;
  const TsGRect clip{0, 0, 200, 200};
  t.draw(&canvas, clip, 9, 1);
  const int descent = fixedFont()->description().descent;
  // The string itself, the same string one pixel to the right for bold, and the underline. The
  // line lies at the baseline plus the descent and runs from 10 to 30, the width of two
  // characters.
  ASSERT_EQ(canvas.calls.size(), 3u);
  // Reversed: the background colour (4) writes the text.
  EXPECT_EQ(canvas.calls[0].rfind("opaqueString 10 50 fg=4", 0), 0u) << canvas.calls[0];
  EXPECT_EQ(canvas.calls[1].rfind("string 11 50 fg=4", 0), 0u) << canvas.calls[1];
  EXPECT_EQ(canvas.calls[2].rfind("line 10 " + std::to_string(50 + descent) + " 30", 0), 0u)
      << canvas.calls[2];
  // Erasing fills the clip in the background, then writes in it.
  canvas.calls.clear();
  t.draw(&canvas, clip, 9, 2);
  EXPECT_EQ(canvas.calls[0].rfind("fillRectangle 0 0 200 200 fg=9 fill=9 style=0", 0), 0u)
      << canvas.calls[0];
  // The reversed style must not bring its own colours back while erasing: the text is written in 9
  // as well.
  EXPECT_EQ(canvas.calls[1].rfind("opaqueString 10 50 fg=9", 0), 0u);
  // A snapshot keeps the text.
  std::unique_ptr<TsGPartRec> copy(t.clone());
  const char* text = nullptr;
  copy->getText(&text);
  EXPECT_STREQ(text, "ab");
}

TEST(TsGPart, GroupBoxAndHeaderCaptions) {
  TsGroupBoxGPartRec box(1, nullptr);
  useFont(&box);
  TsPoint at[] = {{20, 30}, {200, 80}};
  box.setPoints(2, at, nullptr);
  box.setText("abcde", nullptr);  // 50 wide
  struct Case {
    int alignment, offset;
  } cases[] = {{0, 75}, {1, 5}, {2, 145}};
  const int ascent = fixedFont()->description().ascent;
  for (const Case& c : cases) {
    box.setAlignment(c.alignment, nullptr);
    // The width is 200 and the caption 50. Centred gives 150 / 2 = 75; the other two alignments
    // keep 5 pixels from their end, so the right one is 200 - 50 - 5 = 145.
    EXPECT_EQ(box.captionOffset(), c.offset);
    RecordingCanvas canvas;
    box.draw(&canvas, TsGRect{0, 0, 400, 400}, 9, 1);
    ASSERT_EQ(canvas.calls.size(), 2u);
    // The frame starts half a caption lower, 13 / 2 = 6 rounded down, so y is 36 and the height 80
    // - 6 = 74. It is drawn first, so that the opaque caption covers the frame line behind it.
    EXPECT_EQ(canvas.calls[0].rfind("etched 20 36 200 74 8", 0), 0u) << canvas.calls[0];
    EXPECT_EQ(
        canvas.calls[1].rfind(
            "opaqueString " + std::to_string(20 + c.offset) + " " + std::to_string(30 + ascent), 0),
        0u)
        << canvas.calls[1];
  }
  // The group box keeps the display's colours, not the record's.
  TsGCRec got(0, nullptr);
  box.getGCValues(&got);
  EXPECT_NE(got.values().foreground, 3u);
  EXPECT_EQ(got.mask(), 0xC006u);

  TsHeaderGPartRec header(2, nullptr);
  useFont(&header);
  // Without a caption only the etched line counts, and it is 2 high. A caption raises the height
  // to that of the text, 13, and an empty one brings it back.
  EXPECT_EQ(header.height, 2);
  TsPoint line[] = {{0, 10}, {100, 40}};
  header.setPoints(2, line, nullptr);
  EXPECT_EQ(header.height, 2);  // the second point's y is not a height
  header.setText("abcd", nullptr);
  EXPECT_EQ(header.height, 13);
  // Centred in the line's width: (100 - 40) / 2 = 30.
  EXPECT_EQ(header.captionOffset(), 30);
  header.setText("", nullptr);
  EXPECT_EQ(header.height, 2);
  RecordingCanvas canvas;
  header.draw(&canvas, TsGRect{0, 0, 400, 400}, 9, 1);
  ASSERT_EQ(canvas.calls.size(), 1u);
  EXPECT_EQ(canvas.calls[0].rfind("etched 0 10 100 2 9", 0), 0u) << canvas.calls[0];
}

TEST(TsGPart, ImagePart) {
  TsImageGPartRec image(1, nullptr);
  TsGPartList erase;
  TsPoint at[] = {{5, 6}, {99, 99}};
  image.setPoints(2, at, &erase);
  // An address with no image behind it. It is only stored and handed to the canvas, which does not
  // read it; anything on that path that looked into the picture would break this test.
  auto* picture = reinterpret_cast<TsImageRec*>(0x1000);
  image.setImage(16, 8, picture, &erase);
  std::int32_t x, y, w, h;
  image.getBounds(&x, &y, &w, &h);
  // The size is the one given to setImage, not the second point's 99, 99.
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({5, 6, 16, 8}));
  // The points and the image were both changed with this list, but no pass ran in between, so
  // there is one snapshot.
  ASSERT_EQ(erase.count(), 1);
  // The snapshot holds no picture: erasing fills, never draws the image.
  EXPECT_EQ(static_cast<TsImageGPartRec*>(erase.first)->image, nullptr);
  RecordingCanvas canvas;
  image.draw(&canvas, TsGRect{0, 0, 100, 100}, 9, 1);
  EXPECT_EQ(canvas.calls.back().rfind("image 5 6 16 8", 0), 0u);
  image.draw(&canvas, TsGRect{0, 0, 100, 100}, 9, 2);
  EXPECT_EQ(canvas.calls.back().rfind("fillRectangle 5 6 16 8 fg=9", 0), 0u);
  // With no picture left there is nothing to draw, although the part itself remains.
  image.clearImage(&erase);
  canvas.calls.clear();
  image.draw(&canvas, TsGRect{0, 0, 100, 100}, 9, 1);
  EXPECT_TRUE(canvas.calls.empty());
  // The usual margin of 4 pixels applies: the left edge is at 5, so 1 hits and 0 misses. The part
  // can still be hit after its picture is cleared.
  EXPECT_TRUE(image.hitTest(1, 7));
  EXPECT_FALSE(image.hitTest(0, 7));
  erase.deleteAll();
}

}  // namespace
