// Geometry negotiation against a scripted manager, managing and
// unmanaging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_capture.h"
#include "ts_test_classes.h"

using namespace tstest;

namespace {

// Puts a child of 50 by 20 into a box whose answers to geometry requests are scripted, then
// changes the child through set values, direct requests, managing and moves. The checks compare
// the stored geometry with counters kept by the two widgets: manager calls, managed changes,
// resizes and window moves. SetUp leaves a realized box with a managed child and restarts the
// counters that this disturbs. Within a test the counters add up unless a line resets them, so the
// order of steps is part of the expected numbers.
class TsGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trace().clear();
    box_ = static_cast<TestBoxRec*>(make(testBoxClass, "box", nullptr));
    child_ =
        static_cast<TestARec*>(make(testAClass, "child", box_, {{"width", 50}, {"height", 20}}));
    box_->realized = true;
    child_->manageChild();
    // Managing the child of a realized box is itself counted, so these two counters restart only
    // after manageChild.
    box_->changeManagedCalls = 0;
    child_->windowMoves = 0;
  }
  void TearDown() override { box_->destroy(); }
  void setWidth(TsArgVal width) {
    TsArg arg{"width", width};
    child_->setValues(&arg, 1);
  }
  TestBoxRec* box_ = nullptr;
  TestARec* child_ = nullptr;
};

TEST_F(TsGeometryTest, SetValuesNegotiatesEachAnswer) {
  // Each row asks for width 80 from 50. In the third, the box answers almost and offers 70, the
  // child asks again with 70 and gets yes: width 70, two manager calls, one resize. In the last
  // row the single scripted answer has to serve each round until the cap ends the talk.
  struct Case {
    std::vector<int> answers;
    std::uint32_t offeredWidth;
    std::uint32_t width;  // after set values
    int managerCalls;
    int resizes;
  } cases[] = {
      {{kTsGeometryYes}, 0, 80, 1, 1},
      {{kTsGeometryNo}, 0, 50, 1, 0},                       // the old value stays
      {{kTsGeometryAlmost, kTsGeometryYes}, 70, 70, 2, 1},  // the compromise is asked next
      {{kTsGeometryAlmost, kTsGeometryNo}, 70, 50, 2, 0},
      {{kTsGeometryDone}, 0, 50, 1, 0},  // the parent carried it out (here: left it)
      {{kTsGeometryAlmost}, 60, 50, kTsGeometryMaxRounds, 0},  // capped: then refused
  };
  for (const Case& c : cases) {
    // The fields are written directly, which starts no negotiation, so each row begins from 50
    // with clean counts.
    child_->width = 50;
    child_->resizes = 0;
    box_->answers = c.answers;
    box_->managerCalls = 0;
    box_->offer = TsWidgetGeometry();
    // Only the width bit is set, so the offer speaks of nothing but the width. Rows without an
    // almost answer leave the offered width at 0.
    box_->offer.requestMode = TsWidgetGeometry::kWidth;
    box_->offer.width = c.offeredWidth;
    setWidth(80);
    EXPECT_EQ(child_->width, c.width) << c.answers[0];
    EXPECT_EQ(box_->managerCalls, c.managerCalls) << c.answers[0];
    EXPECT_EQ(child_->resizes, c.resizes) << c.answers[0];
  }
}

TEST_F(TsGeometryTest, RequestsThatNeedNoNegotiation) {
  // The current geometry: yes without asking.
  TsWidgetGeometry same;
  same.requestMode = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  same.width = 50;
  same.height = 20;
  EXPECT_EQ(child_->makeGeometryRequest(&same, nullptr), kTsGeometryYes);
  EXPECT_EQ(box_->managerCalls, 0);
  // Query only: asks, changes nothing.
  TsWidgetGeometry query;
  query.requestMode = TsWidgetGeometry::kWidth | TsWidgetGeometry::kQueryOnly;
  query.width = 90;
  EXPECT_EQ(child_->makeGeometryRequest(&query, nullptr), kTsGeometryYes);
  EXPECT_EQ(box_->managerCalls, 1);
  EXPECT_EQ(child_->width, 50u);
  EXPECT_EQ(child_->windowMoves, 0);
  // Only the border changes: negotiated, no resize.
  TsArg border{"borderWidth", 2};
  child_->setValues(&border, 1);
  // The count runs on from the query above: one call for that, one for the border.
  EXPECT_EQ(box_->managerCalls, 2);
  EXPECT_EQ(child_->borderWidth, 2u);
  EXPECT_EQ(child_->resizes, 0);
  // Unmanaged: stored at once without asking; query only changes nothing.
  child_->unmanageChild();
  EXPECT_EQ(box_->changeManagedCalls, 1);
  EXPECT_EQ(child_->makeGeometryRequest(&query, nullptr), kTsGeometryYes);
  EXPECT_EQ(child_->width, 50u);
  // Without a manager in between, the width goes straight to 33. It still counts as a resize,
  // while managerCalls stays at 2.
  setWidth(33);
  EXPECT_EQ(child_->width, 33u);
  EXPECT_EQ(box_->managerCalls, 2);
  EXPECT_EQ(child_->resizes, 1);
}

TEST_F(TsGeometryTest, ManagingFollowsTheParent) {
  child_->unmanageChild();
  box_->changeManagedCalls = 0;
  box_->realized = false;
  child_->manageChild();  // an unrealized parent is not told
  EXPECT_TRUE(child_->isManaged());
  EXPECT_EQ(box_->changeManagedCalls, 0);
  child_->manageChild();  // already managed
  child_->unmanageChild();
  EXPECT_FALSE(child_->isManaged());
  box_->realized = true;
  child_->manageChild();
  // The counter was not reset after the unrealized phase, so exactly 1 also shows that the
  // repeated manage and the unmanage told the box nothing.
  EXPECT_EQ(box_->changeManagedCalls, 1);
  // Without a parent nothing happens.
  auto* orphan = static_cast<TestARec*>(make(testAClass, "orphan", nullptr));
  orphan->manageChild();
  EXPECT_FALSE(orphan->isManaged());
  // A non-shell without a parent that asks for geometry is reported and
  // granted.
  TsLogCapture capture;
  // Set by hand, because manageChild leaves a widget without a parent unmanaged. It is put back to
  // 0 before destroy.
  orphan->managed = 1;
  TsWidgetGeometry g;
  g.requestMode = TsWidgetGeometry::kWidth;
  g.width = 5;
  EXPECT_EQ(orphan->parentGeometryManager(orphan, &g, nullptr), kTsGeometryYes);
  ASSERT_EQ(TsLogCapture::lines().size(), 1u);
  EXPECT_EQ(TsLogCapture::lines()[0].text,
            "non-shell object \"orphan\" of object class \"TestAClassRec\" does not have a "
            "parent");
  EXPECT_EQ(TsLogCapture::lines()[0].file, "rectobj");
  orphan->managed = 0;
  orphan->destroy();
}

TEST_F(TsGeometryTest, QueryFillsWhatThePreferenceLeavesOpen) {
  TsWidgetGeometry preferred;
  // Starts at a value other than the expected 5, so the last check proves that the query wrote the
  // field.
  preferred.stackMode = 0;
  EXPECT_EQ(child_->topQueryGeometry(nullptr, &preferred), kTsGeometryYes);
  EXPECT_EQ(preferred.requestMode, 0u);
  EXPECT_EQ(preferred.width, 50u);
  EXPECT_EQ(preferred.height, 20u);
  EXPECT_EQ(preferred.stackMode, 5);
}

TEST_F(TsGeometryTest, MovesAndResizesOnlyOnChange) {
  child_->setPosition(0, 0);
  EXPECT_EQ(child_->windowMoves, 0);
  child_->setPosition(4, 0);
  EXPECT_EQ(child_->windowMoves, 1);
  // Only the border differs from the current geometry: the window is configured again, but the
  // size is the same, so no resize follows. The configure call below changes just the width, 50 to
  // 51, and counts as both.
  child_->setSize(50, 20, 3);
  EXPECT_EQ(child_->windowMoves, 2);
  EXPECT_EQ(child_->resizes, 0);
  child_->configure(4, 0, 51, 20, 3);
  EXPECT_EQ(child_->windowMoves, 3);
  EXPECT_EQ(child_->resizes, 1);
}

}  // namespace
