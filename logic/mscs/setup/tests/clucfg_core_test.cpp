// The portable parts of the cluster registration library: names, byte
// layouts from the cluster layer (hostile ones too), drive lists and texts.
#include <gtest/gtest.h>

#include <cstring>

#include "clucfg_core.h"

namespace {

// Appends v low byte first, so 0x1000 goes in as 00 10 00 00 whatever the byte order of the
// machine running the test.
void put32(std::vector<std::uint8_t>* b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Gives the UTF-16 bytes, low byte first. The terminator counts in the size: "E1" makes 6 bytes,
// or 4 when terminated is false.
std::vector<std::uint8_t> text(const std::u16string& s, bool terminated = true) {
  std::vector<std::uint8_t> b;
  for (char16_t c : s) {
    b.push_back(static_cast<std::uint8_t>(c));
    b.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  if (terminated) b.insert(b.end(), {0, 0});
  return b;
}
// len_field is written as given, apart from the real size of d, so that a test can claim a false
// length. The zero padding isn't counted in it and is measured from the start of b, so entries
// stay aligned only if b starts out aligned.
void entry(std::vector<std::uint8_t>* b, std::uint32_t syntax, const std::vector<std::uint8_t>& d,
           std::uint32_t len_field) {
  put32(b, syntax);
  put32(b, len_field);
  b->insert(b->end(), d.begin(), d.end());
  while (b->size() % 4) b->push_back(0);
}
void entry(std::vector<std::uint8_t>* b, std::uint32_t syntax, const std::vector<std::uint8_t>& d) {
  entry(b, syntax, d, static_cast<std::uint32_t>(d.size()));
}

// Forming is all or nothing: a name that doesn't fit gives false and an empty string, not a
// shortened name that could match another environment. "E12" needs 21 characters with the NUL, one
// more than out has.
TEST(CluNames, FormedWithinTheirBufferNeverCut) {
  EXPECT_EQ(clu_name(kCluGroupWord, u"E1"), u"Tarvex Halvane (E1)");
  EXPECT_EQ(clu_name(kCluGroupWordOld, u"E1"), u"Pelmora (E1)");
  EXPECT_EQ(clu_name(kCluTypeName, u"E1"), u"Tarvex Halvane Environment (E1)");
  EXPECT_EQ(clu_name(kCluTypeNameOld, u"E1"), u"Tolm Environment (E1)");
  char16_t out[20];
  ASSERT_TRUE(clu_form_name(kCluGroupWord, u"E1", out, 20));  // 19 characters and the NUL
  EXPECT_EQ(std::u16string(out), u"Tarvex Halvane (E1)");
  EXPECT_FALSE(clu_form_name(kCluGroupWord, u"E12", out, 20));
  EXPECT_EQ(out[0], 0);
  std::u16string long_env(1000, u'x');
  char16_t big[1100];
  // "Pelmora (" and ")" add 10 characters to the 1000, so 1011 are needed with the NUL: 1100 is
  // enough, 1000 is not.
  EXPECT_TRUE(clu_form_name(kCluGroupWordOld, long_env.c_str(), big, 1100));
  EXPECT_FALSE(clu_form_name(kCluGroupWordOld, long_env.c_str(), big, 1000));
}

TEST(CluTexts, EveryCodeAndTheUnknownOnes) {
  // The last three rows lie outside 0 to -31: one below, one above, and the smallest int, spelled
  // as a subtraction because 2147483648 doesn't fit an int literal.
  const struct { int code; const char* text; } cases[] = {
      {0, "The operation was successful"},
      {-1, "This operation must be performed on a cluster enabled node"},
      {-6, "Resource type is in use and couldn't be deleted"},
      {-15, "Physical disk for the QOR not found in the cluster resources list"},
      {-19, "Could not take QOR online"},
      {-26, "Could not take QOR group offline"},
      {-31, "Could not disable QOR for cluster use"},
      {-32, "Unhandled/unknown error\n"},
      {1, "Unhandled/unknown error\n"},
      {-2147483647 - 1, "Unhandled/unknown error\n"},
  };
  for (const auto& c : cases) EXPECT_STREQ(clu_return_text(c.code), c.text) << c.code;
  // Each code from 0 down to -31 must have a text of its own; a new code moves this bound and the
  // -32 row above.
  for (int code = 0; code >= -31; --code)
    EXPECT_STRNE(clu_return_text(code), "Unhandled/unknown error\n") << code;
}

TEST(CluPropertyList, TheEnvironmentPropertyRoundTrips) {
  const auto list = clu_proplist_text(kCluEnvProperty, u"E1");
  // count, name entry (8 + 24), value entry (8 + 6 padded to 8), end mark
  ASSERT_EQ(list.size(), 4u + 32u + 16u + 8u);
  EXPECT_EQ(list[0], 1);
  std::u16string v;
  // The lookup returns 1 for found, 0 for a sound list without that text property and -1 for a
  // malformed list.
  EXPECT_EQ(clu_proplist_find_text(list.data(), list.size(), u"environment", &v), 1);
  EXPECT_EQ(v, u"E1");
  EXPECT_EQ(clu_proplist_find_text(list.data(), list.size(), u"Other", &v), 0);
}

// Each buffer breaks one rule and must give -1 with the caller's string unchanged. The helpers
// build them by hand, since clu_proplist_text makes sound lists.
TEST(CluPropertyList, HostileListsAreRefusedNotRead) {
  const auto name = text(kCluEnvProperty);
  const auto value = text(u"E1");
  std::vector<std::vector<std::uint8_t>> bad;
  {  // a count larger than the entries there
    std::vector<std::uint8_t> b;
    // The wanted property comes first and is complete, yet the answer must be -1: a match may not
    // be returned before the rest of the count has been checked.
    put32(&b, 5);
    entry(&b, CLU_SYNTAX_NAME, name);
    entry(&b, CLU_SYNTAX_LIST_VALUE_SZ, value);
    put32(&b, 0);
    put32(&b, 0);
    bad.push_back(b);
  }
  {  // a length running past the buffer
    std::vector<std::uint8_t> b;
    put32(&b, 1);
    // The length claims almost 4 GiB while 24 bytes of name follow.
    entry(&b, CLU_SYNTAX_NAME, name, 0xFFFFFFF0u);
    bad.push_back(b);
  }
  {  // a name without a terminator
    std::vector<std::uint8_t> b;
    put32(&b, 1);
    // The name has 22 bytes, so entry() pads it with two zero bytes that look like a terminator.
    // The reader has to judge by the stated length, not by what comes after it.
    entry(&b, CLU_SYNTAX_NAME, text(kCluEnvProperty, false));
    entry(&b, CLU_SYNTAX_LIST_VALUE_SZ, value);
    put32(&b, 0);
    bad.push_back(b);
  }
  {  // a value without a terminator
    std::vector<std::uint8_t> b;
    put32(&b, 1);
    entry(&b, CLU_SYNTAX_NAME, name);
    // Here too the bytes after the 4 stated ones are zero, from the next put32, and must not be
    // taken for the terminator.
    entry(&b, CLU_SYNTAX_LIST_VALUE_SZ, text(u"E1", false));
    put32(&b, 0);
    bad.push_back(b);
  }
  {  // no end mark
    std::vector<std::uint8_t> b;
    put32(&b, 1);
    entry(&b, CLU_SYNTAX_NAME, name);
    entry(&b, CLU_SYNTAX_LIST_VALUE_SZ, value);
    bad.push_back(b);
  }
  // Two bytes are too few even for the 4-byte count.
  bad.push_back({1, 0});
  for (std::size_t i = 0; i < bad.size(); ++i) {
    std::u16string v = u"kept";
    EXPECT_EQ(clu_proplist_find_text(bad[i].data(), bad[i].size(), kCluEnvProperty, &v), -1) << i;
    EXPECT_EQ(v, u"kept") << i;
  }
  // A number where a text is asked for is no text property.
  std::vector<std::uint8_t> b;
  put32(&b, 1);
  entry(&b, CLU_SYNTAX_NAME, name);
  // The list is well formed and the name matches, so the answer is 0 and not -1. The null result
  // pointer is allowed here.
  entry(&b, CLU_SYNTAX_LIST_VALUE_DWORD, {7, 0, 0, 0});
  put32(&b, 0);
  put32(&b, 0);
  EXPECT_EQ(clu_proplist_find_text(b.data(), b.size(), kCluEnvProperty, nullptr), 0);
}

TEST(CluStorage, DisksAndPartitions) {
  struct Case {
    const char* what;
    int disks;
    int partitions;  // per disk
    bool with_drive;
  };
  const Case cases[] = {{"no partition", 1, 0, true},
                        {"one", 1, 1, true},
                        {"64", 1, 64, true},
                        {"none with a drive", 1, 3, false},
                        {"three disks", 3, 2, true}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> data;
    for (int d = 0; d < c.disks; ++d) {
      clu_storage_add_disk(&data, 0x1000 + d);
      // The letters run from C to Z and start again after 24, so the 64 partition case also shows
      // that repeated drives are kept. Without a drive the partition stays valid but adds no text,
      // hence 0 drives for 3 partitions.
      for (int p = 0; p < c.partitions; ++p)
        clu_storage_add_partition(
            &data, c.with_drive ? std::u16string(1, static_cast<char16_t>(u'C' + p % 24)) + u":"
                                : u"");
    }
    clu_storage_end(&data);
    std::vector<std::vector<std::u16string>> disks;
    ASSERT_TRUE(clu_storage_disks(data.data(), data.size(), &disks)) << c.what;
    ASSERT_EQ(disks.size(), static_cast<std::size_t>(c.disks)) << c.what;
    EXPECT_EQ(disks[0].size(), c.with_drive ? static_cast<std::size_t>(c.partitions) : 0u)
        << c.what;
    if (c.partitions && c.with_drive) {
      EXPECT_EQ(disks[0][0], u"C:") << c.what;
    }
  }
  // Cut in the middle of an entry, a partition shorter than its flags, an
  // unterminated device: refused.
  std::vector<std::uint8_t> data;
  clu_storage_add_disk(&data, 1);
  clu_storage_add_partition(&data, u"E:");
  // Starts at 1 because an empty buffer is a valid list, as the last check of this test shows. The
  // null third argument asks for the check alone.
  for (std::size_t cut = 1; cut < data.size(); ++cut) {
    if (cut == 12) continue;  // just after the signature entry: a whole disk without partitions
    EXPECT_FALSE(clu_storage_disks(data.data(), cut, nullptr)) << cut;
  }
  std::vector<std::uint8_t> shortp;
  entry(&shortp, CLU_SYNTAX_PARTITION_INFO, {0, 0});
  EXPECT_FALSE(clu_storage_disks(shortp.data(), shortp.size(), nullptr));
  std::vector<std::uint8_t> unterminated;
  // Four bytes of flags, then "E:" without its NUL. That makes 8 bytes, so no padding follows and
  // the buffer ends with the text.
  auto dev = std::vector<std::uint8_t>{0, 0, 0, 0};
  auto t = text(u"E:", false);
  dev.insert(dev.end(), t.begin(), t.end());
  entry(&unterminated, CLU_SYNTAX_PARTITION_INFO, dev);
  EXPECT_FALSE(clu_storage_disks(unterminated.data(), unterminated.size(), nullptr));
  EXPECT_TRUE(clu_storage_disks(nullptr, 0, nullptr));
}

TEST(CluDrives, EachFilterFlag) {
  const std::u16string env_group = u"Tarvex Halvane (E1)";
  // The node and group names differ in case from those passed to the filter, so these rows also
  // hold the comparison to ignoring case.
  const CluDiskFacts online_mine{true, u"NODE1", u"available storage"};
  const CluDiskFacts offline_other{false, u"NODE2", env_group};
  const CluDiskFacts other_group{true, u"node1", u"Cluster Group"};
  // Columns a, b and c are the expected answers for the three disks above, in that order. Filter
  // flags combine as "and": on-line together with free-or-environment leaves just the first disk.
  // Sort flags exclude nothing.
  const struct { int flags; bool a, b, c; } cases[] = {
      {CLU_DRIVES_RESOURCES, true, true, true},
      {CLU_DRIVES_ONLINE, true, false, true},
      {CLU_DRIVES_OWNED, true, false, true},
      {CLU_DRIVES_FREE_OR_ENV, true, true, false},
      {CLU_DRIVES_NOT_ENV, true, false, true},
      {CLU_DRIVES_ONLINE | CLU_DRIVES_FREE_OR_ENV, true, false, false},
      {CLU_DRIVES_SORT_DRIVE | CLU_DRIVES_SORT_NAME, true, true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clu_disk_selected(c.flags, online_mine, u"Node1", env_group), c.a) << c.flags;
    EXPECT_EQ(clu_disk_selected(c.flags, offline_other, u"Node1", env_group), c.b) << c.flags;
    EXPECT_EQ(clu_disk_selected(c.flags, other_group, u"Node1", env_group), c.c) << c.flags;
  }
  // Without an environment group, 16 keeps only "Available Storage".
  EXPECT_FALSE(clu_disk_selected(CLU_DRIVES_FREE_OR_ENV, offline_other, u"Node1", u""));
  EXPECT_TRUE(clu_disk_selected(CLU_DRIVES_NOT_ENV, offline_other, u"Node1", u""));
}

TEST(CluDrives, SortAndJoin) {
  std::vector<CluDriveEntry> e = {{u"Disk Z", u"f:"}, {u"disk a", u"G:"}, {u"Disk M", u"E:"}};
  auto by_drive = e;
  // With both flags the drive decides. "f:" has to come between "E:" and "G:", where a plain
  // character order would put it last.
  clu_sort_drives(&by_drive, CLU_DRIVES_SORT_DRIVE | CLU_DRIVES_SORT_NAME);
  EXPECT_EQ(by_drive[0].device, u"E:");
  EXPECT_EQ(by_drive[1].device, u"f:");
  auto by_name = e;
  clu_sort_drives(&by_name, CLU_DRIVES_SORT_NAME);
  EXPECT_EQ(by_name[0].resource, u"disk a");
  EXPECT_EQ(by_name[2].resource, u"Disk Z");
  auto kept = e;
  clu_sort_drives(&kept, CLU_DRIVES_ONLINE);
  EXPECT_EQ(kept[0].resource, u"Disk Z");

  const std::vector<CluDriveEntry> two = {{u"a", u"E:"}, {u"b", u"F:"}};
  // Both drives need 5 characters and the NUL, so 6 is the first size that succeeds, returning the
  // number of drives. Smaller buffers give -1 but still hold a terminated list of the whole drives
  // that fit: size 2 would have room for "E" alone and gets "".
  const struct { std::size_t size; int result; const char* text; } cases[] = {
      {3, -1, "E:"}, {5, -1, "E:"}, {6, 2, "E:,F:"}, {2, -1, ""}, {1, -1, ""}};
  for (const auto& c : cases) {
    char buf[16];
    // Filled with a visible character, so that text left unterminated shows in the comparison.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(clu_join_drives(two, buf, c.size), c.result) << c.size;
    EXPECT_STREQ(buf, c.text) << c.size;
  }
  char one[1];
  EXPECT_EQ(clu_join_drives({}, one, 1), 0);
  EXPECT_EQ(clu_join_drives(two, nullptr, 0), -1);
}

TEST(CluTextsHelpers, DriveOfARootAndCase) {
  // A root has a drive only when a colon follows the letter; a lone letter and a network path give
  // an empty text.
  EXPECT_EQ(clu_root_drive(u"e:\\qor\\env"), u"e:");
  EXPECT_EQ(clu_root_drive(u"E"), u"");
  EXPECT_EQ(clu_root_drive(u"\\\\srv\\share"), u"");
  EXPECT_TRUE(clu_same_text(u"E:", u"e:"));
  EXPECT_FALSE(clu_same_text(u"E:", u"E:\\"));
  // A character outside ASCII becomes one '?', so the length stays the same.
  EXPECT_EQ(clu_narrow(u"E\u00e9:"), "E?:");
}

}  // namespace
