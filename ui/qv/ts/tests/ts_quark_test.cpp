// Quarks, the string hash, the built-in name table and the exit registry.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "qortest.h"
#include "ts_quark.h"

namespace {

TEST(TsHash, CheckValuesAndBuckets) {
  struct Case {
    const char* text;
    std::uint32_t hash;
    unsigned bucket512;
  } cases[] = {
      {"abc", 0x30B13180, 306},
      {"abcde", 0x2AD898D9, 38},
      {"", 0, 0},
      {"background", 0x02A2B7B0, 67},
      {"Background", 0x06A2B7B0, 323},
      {"AcceleratorString", 0xFCDC382C, 280},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tsStringHash(c.text), c.hash) << c.text;
    EXPECT_EQ(tsBucketIndex<9>(c.hash), c.bucket512) << c.text;
  }
  EXPECT_EQ(tsStringHash(nullptr), 0u);
  // The 8-bucket fold: shifts 3, 6, 12, 24.
  EXPECT_EQ(tsBucketIndex<3>(0x12345678), 4u);
  EXPECT_EQ(tsBucketIndex<3>(0xDEADBEEF), 6u);
  EXPECT_EQ(tsBucketIndex<3>(0x1000), 1u);
  // The byte hash counts NULs and stops at the length.
  EXPECT_EQ(tsBytesHash("abc", 3), 0x30B13180u);
  EXPECT_EQ(tsBytesHash("abc\0\0x", 6), 0x186498C0u);  // goes on past a NUL
  EXPECT_EQ(tsBytesHash(nullptr, 0), 0u);
}

// The table's contents against the list it was made from: count, the two
// halves, the whole block's FNV-1a digest and a few fixed positions.
TEST(TsNames, TableMatchesTheList) {
  ASSERT_EQ(kTsBuiltinNameCount, 781u);
  int upper = 0, lower = 0;
  for (unsigned short offset : kTsNameOffsets) {
    const char* name = kTsNameBlock + offset;
    ASSERT_EQ(name[-1], '\0');
    (std::isupper(static_cast<unsigned char>(name[0])) ? upper : lower)++;
  }
  EXPECT_EQ(upper, 394);
  EXPECT_EQ(lower, 387);
  std::uint64_t fnv = 0xcbf29ce484222325ull;
  const char* end = kTsNameBlock + kTsNameOffsets[780] + std::strlen(TsN_zoom) + 1;
  for (const char* p = kTsNameBlock; p < end; ++p) {
    fnv ^= static_cast<unsigned char>(*p);
    fnv *= 0x100000001b3ull;
  }
  EXPECT_EQ(fnv, 0x1a2d5615016a3543ull);
  EXPECT_EQ(end - kTsNameBlock, 8766);
  EXPECT_STREQ(kTsNameBlock + kTsNameOffsets[0], "AcceleratorString");
  EXPECT_EQ(kTsNameBlock + kTsNameOffsets[33], TsN_background);
  EXPECT_EQ(kTsNameBlock + kTsNameOffsets[687], TsN_String);
  EXPECT_EQ(kTsNameBlock + kTsNameOffsets[771], TsN_x);
  EXPECT_STREQ(TsN_zoom, "zoom");
}

TEST(TsQuarks, BuiltinNamesAreTheirOwnQuarksAndWinOverCopies) {
  for (unsigned short offset : kTsNameOffsets) {
    const char* name = kTsNameBlock + offset;
    ASSERT_EQ(tsQuark(name), name);
    std::string copy = name;  // text from outside, as from a request
    ASSERT_EQ(tsQuark(copy.c_str()), name) << name;
  }
}

TEST(TsQuarks, OutsideNames) {
  std::size_t before = TsRegisterable::count();
  std::string a = "qvTestOutsideName", b = a;
  TsQuark qa = tsQuark(a.c_str());
  EXPECT_NE(qa, a.c_str());
  EXPECT_STREQ(qa, "qvTestOutsideName");
  EXPECT_EQ(TsRegisterable::count(), before + 1);
  EXPECT_EQ(tsQuark(b.c_str()), qa);  // equal text: same quark, no new copy
  EXPECT_EQ(TsRegisterable::count(), before + 1);
  EXPECT_EQ(tsQuark(qa), qa);

  // Case matters.
  EXPECT_NE(tsQuark("Background"), tsQuark("background"));
  // A pointer into the middle of a built-in name is an outside text.
  const char* middle = TsN_background + 4;  // "ground"
  EXPECT_FALSE(tsIsBuiltinName(middle));
  TsQuark qm = tsQuark(middle);
  EXPECT_NE(qm, middle);
  EXPECT_STREQ(qm, "ground");
  EXPECT_EQ(tsQuark(std::string("ground").c_str()), qm);
  // The empty text is interned like any other.
  TsQuark empty = tsQuark("");
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(tsQuark(std::string().c_str()), empty);
  // The table's edges.
  EXPECT_FALSE(tsIsBuiltinName(kTsNameBlock));
  EXPECT_FALSE(tsIsBuiltinName(kTsNameBlock + sizeof kTsNameBlock));
}

// Objects left on the registry are deleted at exit, newest first.
class Noted : public TsRegisterable {
 public:
  Noted(const std::string& file, const char* name) : file_(file), name_(name) {}
  ~Noted() override { std::ofstream(file_, std::ios::app) << name_; }

 private:
  std::string file_;
  const char* name_;
};

QORTEST_CHILD(ts_registry_exit) {
  new Noted(args.at(0), "A");
  auto* b = new Noted(args.at(0), "B");
  new Noted(args.at(0), "C");
  new Noted(args.at(0), "D");
  delete b;  // unlinked from the middle
  return 0;
}

TEST(TsRegistry, ExitDeletesNewestFirst) {
  qortest::TempDir dir;
  std::string file = (dir.path() / "order.txt").string();
  ASSERT_EQ(qortest::run_child("ts_registry_exit", {file}), 0);
  std::ifstream in(file);
  std::string order;
  std::getline(in, order);
  EXPECT_EQ(order, "BDCA");
}

}  // namespace
