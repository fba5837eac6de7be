// Setting values with current, request and new records; reading values by
// size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ts_test_classes.h"

using namespace tstest;

namespace {

// Gives each case a fresh box with one C object inside. C sits at the end of the class chain A, B,
// C, and the box is the parent whose constraint hooks are asked after the chain.
class TsValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trace().clear();
    box_ = static_cast<TestBoxRec*>(make(testBoxClass, "box", nullptr));
    c_ = static_cast<TestCRec*>(make(testCClass, "c", box_));
    // Creation leaves its own entries in the trace; the cases compare just what follows.
    trace().clear();
  }
  void TearDown() override {
    // The answers are kept in the class records, which outlive the objects, so a 1 left here would
    // reach the next test.
    testAClass.answer = testBClass.answer = testCClass.answer = 0;
    box_->destroy();
  }
  TestBoxRec* box_ = nullptr;
  TestCRec* c_ = nullptr;
};

TEST_F(TsValuesTest, CopiesChainOrderAndRedisplay) {
  testBClass.answer = 1;  // B asks for a redisplay, C does not
  TsArg args[] = {{"boxWidth", 150}, {"mode", 9}};
  // The numbers in the trace are current/request/new. Request stays at 150 all along, while B and
  // C already see the 100 that A made of new.
  c_->setValues(args, 2);
  // current held 99, request 150; A cut new to 100 after noting it.
  EXPECT_EQ(trace(), (std::vector<std::string>{"A.setValues 99/150/150", "B.setValues 99/150/100",
                                               "C.setValues 99/150/100",
                                               "box.topSetConstraintValues", "afterSetValues"}));
  // B's 1 survives the 0 of C after it: the answers are combined, and the last one does not win.
  EXPECT_EQ(c_->lastRedisplay, 1);
  EXPECT_EQ(c_->boxWidth, 100u);
  EXPECT_EQ(c_->mode, 9);
  // The parent's hook gets request first, then current.
  EXPECT_EQ(box_->requestBoxWidth, 150u);
  EXPECT_EQ(box_->currentBoxWidth, 99u);
}

TEST_F(TsValuesTest, TheParentsAnswerCountsAndUnknownNamesStillRunTheChain) {
  box_->constraintAnswer = 1;
  TsArg args[] = {{"noSuchName", 1}};
  c_->setValues(args, 1);
  EXPECT_EQ(trace(), (std::vector<std::string>{"A.setValues 99/99/99", "B.setValues 99/99/99",
                                               "C.setValues 99/99/99", "box.topSetConstraintValues",
                                               "afterSetValues"}));
  EXPECT_EQ(c_->lastRedisplay, 1);
  // Without this reset the 0 expected below for an empty list could not come out.
  box_->constraintAnswer = 0;
  trace().clear();
  c_->setValues(nullptr, 0);  // an empty list runs every step too
  EXPECT_EQ(trace().size(), 5u);
  EXPECT_EQ(c_->lastRedisplay, 0);
}

TEST_F(TsValuesTest, GetValuesCopiesExactlyTheFieldsWidth) {
  Range16 r{{5, 6, 7, 8}};
  // The 16 bytes of range are passed by address, while the small values travel in the argument
  // itself.
  TsArg set[] = {{"rightToLeft", 1}, {"space", -300}, {"range", reinterpret_cast<TsArgVal>(&r)}};
  c_->setValues(set, 3);
  trace().clear();
  // Each buffer is longer than its field, and the 0xEE bytes behind the field show a copy that is
  // too wide.
  unsigned char one[4], two[4], four[6];
  unsigned char sixteen[18];
  char* label = nullptr;
  std::memset(one, 0xEE, sizeof one);
  std::memset(two, 0xEE, sizeof two);
  std::memset(four, 0xEE, sizeof four);
  std::memset(sixteen, 0xEE, sizeof sixteen);
  TsArg get[] = {{"rightToLeft", reinterpret_cast<TsArgVal>(one)},
                 {"space", reinterpret_cast<TsArgVal>(two)},
                 {"boxWidth", reinterpret_cast<TsArgVal>(four)},
                 {"range", reinterpret_cast<TsArgVal>(sixteen)},
                 {"label", reinterpret_cast<TsArgVal>(&label)},
                 {"noSuchName", 0}};
  // The sixth name is unknown and has a null address; it must be passed over while the five before
  // it are filled.
  c_->getValues(get, 6);
  EXPECT_EQ(one[0], 1);
  EXPECT_EQ(one[1], 0xEE);
  // Copied out by bytes, because a char buffer need not be aligned for the wider type.
  std::int16_t s;
  std::memcpy(&s, two, 2);
  EXPECT_EQ(s, -300);
  EXPECT_EQ(two[2], 0xEE);
  std::uint32_t w;
  std::memcpy(&w, four, 4);
  EXPECT_EQ(w, 99u);
  EXPECT_EQ(four[4], 0xEE);
  Range16 back;
  std::memcpy(&back, sixteen, 16);
  EXPECT_EQ(back.v[0], 5u);
  EXPECT_EQ(back.v[3], 8u);
  EXPECT_EQ(sixteen[16], 0xEE);
  EXPECT_STREQ(label, "beta");
  EXPECT_EQ(trace(),
            (std::vector<std::string>{"A.getValuesHook", "B.getValuesHook", "C.getValuesHook",
                                      "box.topGetConstraintValuesHook"}));
  // A wide value given as a null address zero-fills the field.
  TsArg zero[] = {{"range", 0}};
  c_->setValues(zero, 1);
  // The OR is 0 just when both ends of the field are, which held 5 and 8 before.
  EXPECT_EQ(c_->range.v[0] | c_->range.v[3], 0u);
}

}  // namespace
