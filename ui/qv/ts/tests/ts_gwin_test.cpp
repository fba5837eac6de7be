// The graphics window over a recording canvas: creating, grouping,
// restacking and deleting parts, the searches, and the drawing passes with
// the grid, snapshots and redraw marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_gwin.h"
#include "ts_object.h"
#include "ts_rectobj.h"
#include "ts_toolkit.h"

namespace {

// The calls a pass makes, as "erase", "line x1,y1,x2,y2" or the part kind
// with its mode's colour.
class PassCanvas : public TsGCanvas {
 public:
  std::vector<std::string> calls;
  void eraseBackground() override { calls.push_back("erase"); }
  void drawLine(const TsGCRec&, const TsGRect*, int x1, int y1, int x2, int y2) override {
    calls.push_back("line " + std::to_string(x1) + "," + std::to_string(y1) + "," +
                    std::to_string(x2) + "," + std::to_string(y2));
  }
  void drawRectangle(const TsGCRec&, const TsGRect*, int x, int, int, int) override {
    calls.push_back("rectangle " + std::to_string(x));
  }
  void fillRectangle(const TsGCRec&, const TsGRect*, int, int, int, int) override {}
  void drawLines(const TsGCRec&, const TsGRect*, const TsPoint*, int) override {}
  void drawPolygon(const TsGCRec&, const TsGRect*, const TsPoint*, int) override {}
  void fillPolygon(const TsGCRec&, const TsGRect*, const TsPoint*, int) override {}
  void drawArc(const TsGCRec&, const TsGRect*, int, int, int, int, int, int) override {}
  void drawPie(const TsGCRec&, const TsGRect*, int, int, int, int, int, int) override {}
  void fillPie(const TsGCRec&, const TsGRect*, int, int, int, int, int, int) override {}
  void fillEllipse(const TsGCRec&, const TsGRect*, int, int, int, int) override {}
};

// A part that notes its release.
std::vector<int> g_released;
class ReleasingPart : public TsRectangleGPartRec {
 public:
  using TsRectangleGPartRec::TsRectangleGPartRec;
  void release() override { g_released.push_back(id); }
};

class TsGWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TsToolkitStart());
    g_ = dynamic_cast<TsGWinWidget*>(
        tsCreateObject("gwin", &tsGWinWidgetClassRec, nullptr, nullptr, 0));
    ASSERT_NE(g_, nullptr);
    g_->width = 200;
    g_->height = 100;
  }
  void TearDown() override { g_->destroy(); }

  TsGPartRec* rect(int id, int x, int y, int w = 10, int h = 10, int position = 1,
                   TsGPartRec* reference = nullptr) {
    TsGPartRec* p = g_->createPart(id, kTsGPartRectangle, position, reference);
    TsPoint pts[] = {{x, y}, {w, h}};
    p->setPoints(2, pts, nullptr);
    return p;
  }
  std::string order(const TsGPartList& list) {
    std::string s;
    for (TsGPartRec* p = list.first; p; p = p->next) s += std::to_string(p->id) + " ";
    std::string back;
    for (TsGPartRec* p = list.last; p; p = p->previous) back = std::to_string(p->id) + " " + back;
    EXPECT_EQ(s, back);
    return s;
  }
  TsGWinWidget* g_ = nullptr;
};

TEST_F(TsGWinTest, CreatePlacesByPositionAndReference) {
  TsGPartRec* a = rect(1, 0, 0);
  TsGPartRec* b = rect(2, 0, 0, 10, 10, 0);  // first
  rect(3, 0, 0, 10, 10, 2, a);               // below 1
  rect(4, 0, 0, 10, 10, 3, a);               // above 1
  EXPECT_EQ(order(g_->parts), "2 4 1 3 ");
  EXPECT_EQ(a->flags, kTsPartInitialFlags);
  EXPECT_EQ(a->owner, g_);

  // A reference that is no top-level part of this window places first.
  TsGPartRec* group = g_->createPart(9, kTsGPartComposite, 0, nullptr);
  const int ids[] = {2};
  g_->setGroupMembers(group, 1, ids);
  rect(5, 0, 0, 10, 10, 2, b);  // b is a member now
  TsRectangleGPartRec stranger(77, nullptr);
  rect(6, 0, 0, 10, 10, 3, &stranger);
  EXPECT_EQ(order(g_->parts), "6 5 9 4 1 3 ");
  // Unknown type codes create nothing.
  EXPECT_EQ(g_->createPart(7, 13, 0, nullptr), nullptr);
  EXPECT_EQ(g_->createPart(7, 0, 0, nullptr), nullptr);
  EXPECT_EQ(order(g_->parts), "6 5 9 4 1 3 ");
  // The toolkit's service hands its two values on as the id and the position.
  TsGPartRec* c = tsToolkit->gwinCreatePart(g_, kTsGPartLine, 42, 1, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->id, 42);
  EXPECT_EQ(g_->parts.last, c);
}

TEST_F(TsGWinTest, GroupingSkipsUnknownSelfAndAncestors) {
  TsGPartRec* a = rect(1, 10, 10);
  rect(2, 50, 20, 10, 30);
  TsGPartRec* outer = g_->createPart(8, kTsGPartComposite, 1, nullptr);
  TsGPartRec* inner = g_->createPart(9, kTsGPartComposite, 1, nullptr);
  const int first[] = {99, 1, 2, 1};  // unknown and a duplicate skipped
  g_->setGroupMembers(inner, 4, first);
  EXPECT_EQ(order(*inner->members()), "1 2 ");
  EXPECT_EQ(a->parent, inner);
  std::int32_t x, y, w, h;
  inner->getBounds(&x, &y, &w, &h);
  EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({10, 10, 50, 40}));
  const int second[] = {9};
  g_->setGroupMembers(outer, 1, second);
  // The inner group may not take itself or the group holding it.
  const int cycle[] = {9, 8, 1};
  g_->setGroupMembers(inner, 3, cycle);
  EXPECT_EQ(order(*inner->members()), "1 ");
  EXPECT_EQ(inner->parent, outer);
  EXPECT_EQ(order(*outer->members()), "9 ");
  // Part 2 went back to the top when the inner group was regrouped.
  EXPECT_EQ(order(g_->parts), "2 8 ");

  // Ungrouping puts the members on top in their order and deletes the group.
  const int both[] = {2, 9};
  g_->setGroupMembers(outer, 2, both);
  EXPECT_EQ(order(g_->parts), "8 ");
  g_->ungroupPart(outer);
  EXPECT_EQ(order(g_->parts), "2 9 ");
  EXPECT_EQ(inner->parent, nullptr);
  EXPECT_TRUE(inner->flags & kTsPartMapped);
  EXPECT_TRUE(a->flags & kTsPartMapped);
  // Deleting a member takes it out of its group.
  g_->deletePart(a);
  EXPECT_EQ(order(*inner->members()), "");
  EXPECT_EQ(tsToolkit->gwinFindPart(g_, 1), nullptr);
}

TEST_F(TsGWinTest, SearchesFromTopToBottom) {
  rect(1, 0, 0, 50, 50);
  rect(2, 20, 20, 50, 50);
  rect(3, 150, 0, 10, 10);
  EXPECT_EQ(g_->findPartAt(30, 30)->id, 1);
  EXPECT_EQ(g_->findPartAt(60, 60)->id, 2);
  EXPECT_EQ(g_->findPartAt(120, 90), nullptr);
  // A negative coordinate is a 16-bit message value: -3 is 65533.
  rect(4, 65530, 0, 10, 10, 0);
  EXPECT_EQ(g_->findPartAt(-3, 5)->id, 4);

  int ids[4] = {-1, -1, -1, -1};
  EXPECT_EQ(g_->findPartsInRect(10, 10, 30, 30, 0, ids), 2);
  EXPECT_EQ(ids[0], -1);
  EXPECT_EQ(g_->findPartsInRect(10, 10, 30, 30, 1, ids), 2);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], -1);
  EXPECT_EQ(g_->findPartsInRect(0, 0, 200, 100, 4, ids), 3);
  EXPECT_EQ(std::vector<int>(ids, ids + 3), std::vector<int>({1, 2, 3}));
  EXPECT_EQ(g_->findPartsInRect(0, 0, 200, 100, -5, ids), 3);
}

TEST_F(TsGWinTest, GridLines) {
  struct Case {
    std::int32_t gridX, gridY;
    std::uint32_t width, height;
    TsGRect update;
    std::vector<std::string> lines;
  } cases[] = {
      {7,
       0,
       10,
       0,
       {25, 0, 58, 5},
       {"line 27,0,27,5", "line 37,0,37,5", "line 47,0,47,5", "line 57,0,57,5"}},
      {-13,
       0,
       10,
       0,
       {25, 0, 58, 5},
       {"line 27,0,27,5", "line 37,0,37,5", "line 47,0,47,5", "line 57,0,57,5"}},
      {0, 3, 0, 10, {0, 0, 20, 30}, {"line 0,3,20,3", "line 0,13,20,13", "line 0,23,20,23"}},
      {0, 0, 0, 0, {0, 0, 20, 30}, {}},
  };
  for (const Case& c : cases) {
    g_->gridX = c.gridX;
    g_->gridY = c.gridY;
    g_->gridWidth = c.width;
    g_->gridHeight = c.height;
    g_->addToUpdateRect(c.update.left, c.update.top, c.update.right - c.update.left,
                        c.update.bottom - c.update.top);
    PassCanvas canvas;
    g_->drawContents(&canvas, false);
    EXPECT_EQ(canvas.calls, c.lines) << c.gridX << " " << c.width;
    EXPECT_TRUE(g_->updateEmpty);
  }
  // A step of 1 over a huge update area walks only the client area.
  g_->gridWidth = 1;
  g_->gridHeight = 0;
  g_->addToUpdateRect(-2000000000, 0, 2100000000, 10);
  PassCanvas canvas;
  g_->drawContents(&canvas, false);
  EXPECT_EQ(canvas.calls.size(), 201u);
}

TEST_F(TsGWinTest, FullAndExposePasses) {
  TsGPartRec* a = rect(1, 10, 10);
  PassCanvas canvas;
  g_->drawContents(&canvas, true);  // draws the new part, clears its mark
  EXPECT_EQ(canvas.calls, (std::vector<std::string>{"rectangle 10"}));
  EXPECT_EQ(a->flags & kTsPartRedraw, 0u);

  // A move leaves a snapshot; an expose pass draws the marked part but does
  // not erase the snapshot and keeps the mark.
  a->moveBy(50, 0, &g_->eraseList);
  canvas.calls.clear();
  g_->drawContents(&canvas, false);
  EXPECT_EQ(canvas.calls, (std::vector<std::string>{"rectangle 60"}));
  EXPECT_EQ(g_->eraseList.count(), 1);
  EXPECT_TRUE(a->flags & kTsPartRedraw);
  // The full pass erases the old image once and clears the mark.
  canvas.calls.clear();
  g_->drawContents(&canvas, true);
  EXPECT_EQ(canvas.calls.size(), 2u);
  EXPECT_EQ(g_->eraseList.count(), 0);
  EXPECT_EQ(a->flags & (kTsPartRedraw | kTsPartEraseQueued), 0u);

  // A part above the changed one that meets the widened area draws again.
  TsGPartRec* top = rect(2, 65, 5, 10, 10, 0);
  g_->drawContents(&canvas, true);
  a->moveBy(1, 0, &g_->eraseList);
  canvas.calls.clear();
  g_->drawContents(&canvas, true);
  EXPECT_EQ(canvas.calls.back(), "rectangle 65");
  (void)top;

  // A grid value change: the set-values answer is redisplay, and the next
  // pass erases everything first and repaints the whole client area.
  g_->gridColor = 5;
  TsArg args[] = {{"gridColor", 6}};
  g_->setValues(args, 1);
  EXPECT_TRUE(g_->eraseAllPending);
  canvas.calls.clear();
  g_->drawContents(&canvas, false);
  ASSERT_FALSE(canvas.calls.empty());
  EXPECT_EQ(canvas.calls[0], "erase");
  EXPECT_EQ(canvas.calls.size(), 3u);  // both parts meet the whole area
  EXPECT_FALSE(g_->eraseAllPending);
}

TEST_F(TsGWinTest, DeletingReleasesEveryPart) {
  g_released.clear();
  for (int id : {1, 2, 3}) g_->parts.append(new ReleasingPart(id, g_));
  g_->deletePart(g_->parts.first);
  EXPECT_EQ(g_released, std::vector<int>({1}));
  EXPECT_EQ(g_->eraseList.count(), 1);  // its image waits for erasure
  // Destroying the window releases the rest before deleting them.
  g_->destroy();
  g_ = dynamic_cast<TsGWinWidget*>(
      tsCreateObject("gwin", &tsGWinWidgetClassRec, nullptr, nullptr, 0));
  EXPECT_EQ(g_released, std::vector<int>({1, 2, 3}));
}

TEST_F(TsGWinTest, BackgroundDefaultFollowsCreationAndChanges) {
  EXPECT_TRUE(g_->backgroundStillDefault);
  TsArg args[] = {{"background", 3}};
  auto* given =
      dynamic_cast<TsGWinWidget*>(tsCreateObject("given", &tsGWinWidgetClassRec, nullptr, args, 1));
  ASSERT_NE(given, nullptr);
  EXPECT_FALSE(given->backgroundStillDefault);
  given->destroy();
  g_->setValues(args, 1);
  EXPECT_FALSE(g_->backgroundStillDefault);
  EXPECT_FALSE(g_->eraseAllPending);
}

// The window prefers the geometry it has; a child gets what it asks for,
// field by field, and nothing for a query only.
TEST_F(TsGWinTest, GeometryQueriesAndChildRequests) {
  TsWidgetGeometry preferred;
  EXPECT_EQ(g_->queryGeometry(&preferred, &preferred), kTsGeometryYes);
  EXPECT_EQ(preferred.requestMode, 0xFu);
  EXPECT_EQ(preferred.width, 200u);
  EXPECT_EQ(preferred.height, 100u);
  auto* child = dynamic_cast<TsRectObjRec*>(
      tsCreateObject("child", &tsRectObjClassRec, g_, nullptr, 0));
  ASSERT_NE(child, nullptr);
  child->configure(1, 2, 3, 4, 0);
  struct Case {
    std::uint32_t mode;
    std::int32_t x, y;
    std::uint32_t width, height, border;
    const char* after;
  };
  const Case cases[] = {
      {TsWidgetGeometry::kX | TsWidgetGeometry::kWidth, 10, 99, 30, 99, 99, "10 2 30 4 0"},
      {TsWidgetGeometry::kQueryOnly | TsWidgetGeometry::kY, 0, 50, 0, 0, 0, "10 2 30 4 0"},
      {TsWidgetGeometry::kY | TsWidgetGeometry::kHeight | TsWidgetGeometry::kBorderWidth, 0, 7, 0,
       8, 1, "10 7 30 8 1"},
  };
  for (const Case& c : cases) {
    TsWidgetGeometry request;
    request.requestMode = c.mode;
    request.x = c.x;
    request.y = c.y;
    request.width = c.width;
    request.height = c.height;
    request.borderWidth = c.border;
    EXPECT_EQ(g_->geometryManager(child, &request, nullptr), kTsGeometryYes);
    const std::string after = std::to_string(child->x) + " " + std::to_string(child->y) + " " +
                              std::to_string(child->width) + " " + std::to_string(child->height) +
                              " " + std::to_string(child->borderWidth);
    EXPECT_EQ(after, c.after) << c.mode;
  }
}

}  // namespace

// The clear service lets an image part's picture go through the window's
// erase list; a part of another kind, or a window that is not a graphics
// window, is left alone.
TEST_F(TsGWinTest, ClearingAnImagePart) {
  auto* image = static_cast<TsImageGPartRec*>(g_->createPart(1, kTsGPartImage, 1, nullptr));
  TsGPartRec* box = rect(2, 50, 50);
  auto* picture = reinterpret_cast<TsImageRec*>(0x1000);  // never drawn here
  tsToolkit->gpartSetImage(g_, image, 16, 8, picture);
  g_->eraseList.deleteAll();
  image->flags &= ~kTsPartEraseQueued;
  TsObjectRec* other = tsCreateObject("plain", &tsRectObjClassRec, nullptr, nullptr, 0);
  tsToolkit->gpartClearImage(other, image);
  EXPECT_EQ(image->image, picture);
  tsToolkit->gpartClearImage(g_, box);
  EXPECT_EQ(g_->eraseList.count(), 0);
  tsToolkit->gpartClearImage(g_, image);
  EXPECT_EQ(image->image, nullptr);
  EXPECT_EQ(image->width, 0);
  EXPECT_EQ(image->height, 0);
  EXPECT_EQ(g_->eraseList.count(), 1);  // the old picture's place is erased
  other->destroy();
}
