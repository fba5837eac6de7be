// The zone code in both builds: damaged TZif images refused, the zone-name
// rules, rules without dates, the GMT fallback, abbreviations, the text
// forms and the chooser; golden local times of a few zones of the system's
// database through this build; the porting set, the message variables, the
// event configuration file and the login name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_porting.h"
#include "al_stream_int.h"
#include "al_tz.h"
#include "al_tz_int.h"
#include "qortest.h"

#ifdef _WIN32
#include <windows.h>

#include "al_secattr.h"
#endif

namespace {

// ---- a TZif image of our own --------------------------------------------------------

void put32(std::vector<unsigned char>& v, uint32_t x) {
  // TZif numbers are big-endian, so the top byte goes first. The counter is signed because the
  // loop ends when it falls from 0 to -8.
  for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<unsigned char>(x >> s));
}
void put64(std::vector<unsigned char>& v, uint64_t x) {
  // The high half goes first, so 0x0000000100000002 is written as 00 00 00 01 00 00 00 02.
  put32(v, static_cast<uint32_t>(x >> 32));
  put32(v, static_cast<uint32_t>(x));
}

// The default is a valid zone: standard time (+1 hour) before time 0, daylight time (+2 hours) up
// to 1000000, then standard time and finally the footer rule. Tests copy it and change what they
// are about.
struct Image {
  std::vector<int64_t> times{0, 1000000};
  // Runs parallel to times: types[i] is the index in ttis that starts at times[i]. Time 0 switches
  // to entry 1 (DST) and time 1000000 back to entry 0 (STD).
  std::vector<uint8_t> types{1, 0};
  struct T {
    int32_t off;
    // abbr is a byte offset into chars and not the number of a name, so DST is at 4, after "STD"
    // and its NUL.
    uint8_t dst, abbr;
  };
  std::vector<T> ttis{{3600, 0, 0}, {7200, 1, 4}};
  // The length is given because the text holds NULs. Without it the string would end after the
  // first name.
  std::string chars = std::string("STD\0DST\0", 8);
  std::string footer = "STD-1DST,M3.5.0,M10.5.0/3";
  uint32_t lie_times = 0;  // added to the 64-bit block's transition count
  // Of the 64-bit block only: leap seconds (time, correction) and the
  // standard/wall and UT/local indicators, one per type when given.
  std::vector<std::pair<int64_t, int32_t>> leaps;
  std::vector<uint8_t> isstd, isut;
};

// The counts come from the sizes of the vectors, so an image with bad contents still has matching
// lengths. lie_times is the one way to make the header disagree with the data.
std::vector<unsigned char> build(const Image& im) {
  std::vector<unsigned char> v;
  auto header = [&](uint32_t times, bool full) {
    // The magic, the version digit and 15 reserved bytes make 20, and the six counts bring the
    // header to 44 bytes.
    for (char c : std::string("TZif2")) v.push_back(static_cast<unsigned char>(c));
    v.insert(v.end(), 15, 0);
    // The UT/local count stands before the standard/wall count in the header, while the data at
    // the end of the block has them the other way round. Keep both orders as they are.
    put32(v, full ? static_cast<uint32_t>(im.isut.size()) : 0);
    put32(v, full ? static_cast<uint32_t>(im.isstd.size()) : 0);
    put32(v, full ? static_cast<uint32_t>(im.leaps.size()) : 0);
    put32(v, times), put32(v, static_cast<uint32_t>(im.ttis.size())),
        put32(v, static_cast<uint32_t>(im.chars.size()));
  };
  // An empty 32-bit block (no transitions), then the 64-bit one.
  header(0, false);
  // A reader steps over this block by its counts, so it must hold the types and characters that
  // its header announces.
  for (const auto& t : im.ttis)
    put32(v, static_cast<uint32_t>(t.off)), v.push_back(t.dst), v.push_back(t.abbr);
  v.insert(v.end(), im.chars.begin(), im.chars.end());
  // The false count goes into the header alone, and the loop below writes the real transitions.
  header(static_cast<uint32_t>(im.times.size()) + im.lie_times, true);
  for (int64_t t : im.times) put64(v, static_cast<uint64_t>(t));
  v.insert(v.end(), im.types.begin(), im.types.end());
  for (const auto& t : im.ttis)
    put32(v, static_cast<uint32_t>(t.off)), v.push_back(t.dst), v.push_back(t.abbr);
  v.insert(v.end(), im.chars.begin(), im.chars.end());
  // A leap record of the 64-bit block is 12 bytes: eight of time, then four of the total
  // correction from that time on.
  for (const auto& [at, corr] : im.leaps)
    put64(v, static_cast<uint64_t>(at)), put32(v, static_cast<uint32_t>(corr));
  v.insert(v.end(), im.isstd.begin(), im.isstd.end());
  v.insert(v.end(), im.isut.begin(), im.isut.end());
  // The footer stands between two newlines. The closing one makes even an image that lacks just
  // its last byte recognisable as cut.
  v.push_back('\n');
  v.insert(v.end(), im.footer.begin(), im.footer.end());
  v.push_back('\n');
  return v;
}

TEST(TzFile, OurImageReads) {
  static TzState s;
  std::vector<unsigned char> v = build(Image{});
  ASSERT_TRUE(tz_parse_tzif(v.data(), v.size(), &s));
  EXPECT_EQ(s.timecnt, 2);
  EXPECT_TRUE(s.has_rule);
  std::tm tm{};
  TzInfo info{};
  // 500 lies between the transitions at 0 and 1000000, so type 1 applies, with 7200 seconds and
  // "DST".
  ASSERT_TRUE(tz_state_localtime(&s, 500, &tm, &info));
  EXPECT_EQ(info.utoff, 7200);
  EXPECT_STREQ(info.abbr, "DST");
}

TEST(TzFile, DamagedImagesAreRefused) {
  struct Row {
    const char* what;
    Image image;
  };
  std::vector<Row> rows;
  Image im;
  // The header now promises 1002 transitions where the file has two. At nine bytes each they would
  // need 9018 bytes, far more than the image holds.
  im.lie_times = 1000;
  rows.push_back({"counts beyond the file", im});
  // Starting again from a good image leaves one fault per row, so a refusal cannot come from the
  // row before.
  im = Image{};
  im.times = {1000000, 0};
  rows.push_back({"transitions out of order", im});
  im = Image{};
  im.types = {1, 7};
  rows.push_back({"an index past the type table", im});
  im = Image{};
  im.ttis[1].abbr = 40;
  rows.push_back({"an abbreviation past its block", im});
  im = Image{};
  // Seven bytes cut off the last NUL, so the name at offset 4 runs into the end of its block.
  im.chars = std::string("STD\0DST", 7);
  rows.push_back({"an abbreviation that does not end", im});
  im = Image{};
  im.footer = "STD-1DST,M13.5.0,M10.5.0";
  rows.push_back({"a bad footer rule", im});
  im = Image{};
  im.isstd = {0, 2};
  rows.push_back({"a standard/wall indicator other than 0 and 1", im});
  im = Image{};
  // The standard/wall indicators are set to 1 because a UT indicator of 1 calls for a standard
  // one. That leaves 0xFF as the single fault.
  im.isstd = {1, 1};
  im.isut = {1, 0xFF};
  rows.push_back({"a UT/local indicator other than 0 and 1", im});
  im = Image{};
  im.leaps = {{200, 1}, {100, 2}};
  rows.push_back({"leap seconds out of order", im});
  static TzState s;
  for (const Row& r : rows) {
    std::vector<unsigned char> v = build(r.image);
    EXPECT_FALSE(tz_parse_tzif(v.data(), v.size(), &s)) << r.what;
  }
  // Every truncation of a good image is refused, never read past its end.
  std::vector<unsigned char> good = build(Image{});
  // The loop starts with an empty image and stops one byte short of the good one. Each cut is a
  // vector of exactly n bytes, so a read past the end would leave its storage.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<long>(n));
    EXPECT_FALSE(tz_parse_tzif(cut.data(), cut.size(), &s)) << n;
  }
}

// Leap seconds as the file gives them: the correction comes off the time,
// and the inserted second itself reads as second 60; mktime counts them
// back in.
TEST(TzFile, LeapSecondsApply) {
  Image im;
  // With no transitions, one type at offset 0 and the footer UTC0, the leap table is the one thing
  // that can move the result.
  im.times = {};
  im.types = {};
  im.ttis = {{0, 0, 0}};
  im.chars = std::string("UTC\0", 4);
  im.footer = "UTC0";
  // The second entry is at 121 and not at 120, because leap times count the seconds inserted
  // before them.
  im.leaps = {{60, 1}, {121, 2}};
  im.isstd = {1};
  im.isut = {1};
  static TzState s;
  std::vector<unsigned char> v = build(im);
  ASSERT_TRUE(tz_parse_tzif(v.data(), v.size(), &s));
  struct Row {
    int64_t t;
    int min, sec;
  };
  // Traced: 120 less 1 is 119, or 1:59. 121 is the inserted second, 1:60. 122 less 2 is 120, or
  // 2:00, and 1000 less 2 is 998, or 16:38.
  const Row rows[] = {{59, 0, 59}, {60, 0, 60}, {61, 1, 0}, {120, 1, 59},
                      {121, 1, 60}, {122, 2, 0}, {1000, 16, 38}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.t);
    std::tm tm{};
    ASSERT_TRUE(tz_state_localtime(&s, r.t, &tm, nullptr));
    EXPECT_EQ(tm.tm_hour * 60 + tm.tm_min, r.min);
    EXPECT_EQ(tm.tm_sec, r.sec);
    // Second 60 is left out of the way back, as mktime gives it the instant of the next minute's
    // start.
    if (r.sec != 60) {
      std::tm back = tm;
      EXPECT_EQ(tz_state_mktime(&s, &back), r.t);
    }
  }
}

TEST(TzFile, AbbreviationsAreCleanedAndCut) {
  static TzState s;
  Image im;
  // Without a footer there is no rule, so the names below can come from the type table alone.
  im.footer = "";
  im.chars = std::string("A*B\0ABCDEFGHIJKLMNOPQRST\0", 25);
  im.ttis = {{0, 0, 0}, {0, 1, 4}};
  std::vector<unsigned char> v = build(im);
  ASSERT_TRUE(tz_parse_tzif(v.data(), v.size(), &s));
  std::tm tm{};
  TzInfo info{};
  // A time before the first transition takes type 0, whose "*" is turned into "_". The call at 5
  // takes type 1, and its 20 letters are cut to 16.
  tz_state_localtime(&s, -5, &tm, &info);
  EXPECT_STREQ(info.abbr, "A_B");
  tz_state_localtime(&s, 5, &tm, &info);
  EXPECT_STREQ(info.abbr, "ABCDEFGHIJKLMNOP");
  // This text is an exception to both treatments: its 48 characters come back whole, blanks
  // included.
  im.chars = std::string("Local time zone must be set--see zic manual page\0", 49);
  im.ttis = {{0, 0, 0}};
  // One type is left, so both transitions must point to 0. The default index 1 would have the
  // image refused.
  im.types = {0, 0};
  v = build(im);
  ASSERT_TRUE(tz_parse_tzif(v.data(), v.size(), &s));
  tz_state_localtime(&s, 5, &tm, &info);
  EXPECT_STREQ(info.abbr, "Local time zone must be set--see zic manual page");
}

TEST(TzRule, DefaultDatesWithoutPosixrules) {
  static TzState s;
  // The rule names a daylight time but gives no dates, and the null argument supplies none, so the
  // built-in dates apply. DEF has no offset either and lies one hour ahead of ABC.
  ASSERT_TRUE(tz_parse_rule("ABC3DEF", &s, nullptr));
  // 2021: the first Sunday of April is the 4th, the last of October the 31st.
  struct Row {
    int64_t t;  // UTC
    int isdst;
  } rows[] = {
      {1617512400 - 1, 0},  // 2021-04-04 01:59:59 local (-3)
      {1617512400, 1},      // 02:00 standard becomes 03:00 daylight
      {1635652800 - 1, 1},  // 2021-10-31 01:59:59 daylight (-2)
      {1635652800, 0},
  };
  for (const Row& r : rows) {
    std::tm tm{};
    ASSERT_TRUE(tz_state_localtime(&s, r.t, &tm, nullptr));
    EXPECT_EQ(tm.tm_isdst, r.isdst) << r.t;
  }
  // In order: a name of two letters, no offset, an incomplete date, a start without an end, 25
  // hours, a quoted name that is too short, and J0, where J days count from 1.
  for (const char* bad :
       {"AB3", "ABC", "ABC3DEF,M3", "ABC3DEF,M3.5.0", "ABC25", "<A>3", "ABC3DEF,J0,J5"})
    EXPECT_FALSE(tz_parse_rule(bad, &s, nullptr)) << bad;
}

class TzZone : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path().string();
    std::filesystem::create_directories(dir_.path() / "lib" / "zoneinfo" / "Test");
    set_qor_root(root_.c_str());
    tz_reset_for_tests();
    ps_localtime_never();  // the zone code
    std::vector<unsigned char> v = build(Image{});
    // The stream is a temporary, so the file is closed and complete when the statement ends.
    std::ofstream(dir_.path() / "lib" / "zoneinfo" / "Test" / "Zone", std::ios::binary)
        .write(reinterpret_cast<const char*>(v.data()), static_cast<long>(v.size()));
  }
  void TearDown() override {
    // The chooser's setting outlasts a test, so it goes back to undecided for the tests that
    // follow.
    ps_localtime_undecided();
    tz_reset_for_tests();
  }
  qortest::TempDir dir_;
  std::string root_;
};

TEST_F(TzZone, NamesFollowTheRules) {
  EXPECT_EQ(tz_test_zone("Test/Zone"), 0);
  EXPECT_EQ(tz_test_zone(":Test/Zone"), 0);
  std::string absolute = (dir_.path() / "lib" / "zoneinfo" / "Test" / "Zone").string();
  static TzState loaded;
  // The form that loads into the caller's state has no limit of 50 characters, so it takes the
  // path whatever the length of the temporary directory.
  EXPECT_EQ(tz_test_zone_into(absolute.c_str(), &loaded), 0);
  // The process zone holds 50 characters: a longer path is refused.
  EXPECT_EQ(tz_test_zone(absolute.c_str()), absolute.size() <= 50 ? 0 : 1);
  EXPECT_EQ(tz_test_zone("Test:Zone"), 1);  // a colon inside: refused
  // This path leads back to the very file that was accepted above, so the refusal is due to the
  // ".." and not to a missing file.
  EXPECT_EQ(tz_test_zone("../zoneinfo/Test/Zone"), 1);
  EXPECT_EQ(tz_test_zone("Test/../Test/Zone"), 1);
  EXPECT_EQ(tz_test_zone("EST5EDT"), 0);  // a rule
  EXPECT_EQ(tz_test_zone("No/Such"), 1);
  // A name the process zone cannot hold is refused, not cut.
  const std::string long_name = "<ABCDEFGHIJKLMNOPQRST>5<ABCDEFGHIJKLMNOPQRSU>,M3.2.0,M11.1.0";
  ASSERT_GT(long_name.size(), 50u);
  EXPECT_EQ(tz_test_zone_into(long_name.c_str(), &loaded), 0);  // a rule, but too long a name
  EXPECT_EQ(tz_test_zone(long_name.c_str()), 1);
  // A good name is set first, to show that the refused one neither replaces it nor is stored cut.
  tz_set_zone_name("Test/Zone");
  tz_set_user_zone(long_name.c_str());
  EXPECT_STREQ(tz_zone_name(), "Test/Zone");
  EXPECT_EQ(tz_zone_set(), 0);
  // The zone file of a relative name, not the host's zone.
  tz_set_user_zone("Test/Zone");
  std::tm tm{};
  ASSERT_TRUE(al_localtime(500, &tm));
  // 500 seconds plus 7200 is 02:08:20. The standard name is still STD, though daylight time is in
  // force.
  EXPECT_EQ(tm.tm_hour, 2);  // +2 in daylight time
  EXPECT_STREQ(tz_std_name(), "STD");
}

TEST_F(TzZone, AZoneThatDoesNotLoadLeavesGmt) {
  tz_set_user_zone("No/Such:Zone");
  std::tm tm{};
  // tz_localtime goes straight to the zone code, where al_localtime asks the chooser first. Hour 5
  // for 5 * 3600 seconds shows an offset of zero.
  ASSERT_TRUE(tz_localtime(3600 * 5, &tm));
  EXPECT_EQ(tm.tm_hour, 5);
  EXPECT_STREQ(tz_std_name(), "GMT");
  EXPECT_EQ(tz_timezone(), 0);
}

TEST_F(TzZone, TheChooser) {
  tz_set_user_zone("Test/Zone");
  std::tm ours{}, platform{}, got{};
  // Both readings are taken first as references, and al_localtime must then match one or the other
  // as the setting changes.
  ASSERT_TRUE(tz_localtime(1700000000, &ours));
  ASSERT_TRUE(c_localtime(1700000000, &platform));
  ps_localtime_always();  // 1: the platform's, whatever the user zone
  ASSERT_TRUE(al_localtime(1700000000, &got));
  EXPECT_EQ(got.tm_hour, platform.tm_hour);
  EXPECT_EQ(tz_uses_zone_code(), 0);
  ps_localtime_never();  // -1: the zone code
  ASSERT_TRUE(al_localtime(1700000000, &got));
  EXPECT_EQ(got.tm_hour, ours.tm_hour);
  ps_localtime_undecided();  // 0: the zone code, as a zone was set for the user
  EXPECT_EQ(tz_uses_zone_code(), 1);
  // al_mktime's limits.
  std::tm before{};
  // 1960 lies before the epoch and gives -1. The year 2100 further down is accepted until the
  // 32-bit limit is switched on, as it lies beyond 2038.
  before.tm_year = 60, before.tm_mday = 1, before.tm_isdst = -1;
  EXPECT_EQ(al_mktime(&before), -1);
  std::tm late{};
  late.tm_year = 200, late.tm_mday = 1, late.tm_isdst = -1;
  EXPECT_GT(al_mktime(&late), 0);
  al_set_mktime_32bit(true);
  // The fields are filled in again, as the first call may have changed them.
  late = std::tm{};
  late.tm_year = 200, late.tm_mday = 1, late.tm_isdst = -1;
  EXPECT_EQ(al_mktime(&late), -1);
  al_set_mktime_32bit(false);
}

TEST(TzText, AsctimeForms) {
  std::tm tm{};
  ASSERT_TRUE(tz_gmtime(116989432, &tm));
  char buf[64];
  EXPECT_STREQ(tz_asctime(&tm, buf, sizeof buf), "Sun Sep 16 01:03:52 1973\n");
  // tm_year counts from 1900. A year of more than four digits moves to a wider column, hence the
  // run of blanks in the expected text.
  tm.tm_year = 12345 - 1900;
  EXPECT_STREQ(tz_asctime(&tm, buf, sizeof buf), "Sun Sep 16 01:03:52     12345\n");
  EXPECT_STREQ(tz_asctime(nullptr, buf, sizeof buf), "??? ??? ?? ??:??:?? ????\n");
  char year[13];
  tm.tm_year = 99;
  EXPECT_STREQ(tz_strftime_year(year, &tm), "1999");
}

// Local times of a few zones of the system's database through this build,
// as the C library of the build machine gives them.
TEST(TzGolden, ZonesOfTheSystemDatabase) {
  struct Row {
    const char* zone;
    int64_t t;
    int year, month, day, hour, minute, second;
  } rows[] = {
      {"Europe/Amsterdam", -1000000000LL, 1938, 4, 24, 22, 33, 20},
      {"Europe/Amsterdam", 0LL, 1970, 1, 1, 1, 0, 0},
      {"Europe/Amsterdam", 1234567890LL, 2009, 2, 14, 0, 31, 30},
      {"Europe/Amsterdam", 1711846800LL, 2024, 3, 31, 3, 0, 0},
      {"Europe/Amsterdam", 4000000000LL, 2096, 10, 2, 9, 6, 40},
      {"America/New_York", -1000000000LL, 1938, 4, 24, 18, 13, 20},
      {"America/New_York", 0LL, 1969, 12, 31, 19, 0, 0},
      {"America/New_York", 1234567890LL, 2009, 2, 13, 18, 31, 30},
      {"America/New_York", 1711846800LL, 2024, 3, 30, 21, 0, 0},
      {"America/New_York", 4000000000LL, 2096, 10, 2, 3, 6, 40},
      {"Australia/Sydney", -1000000000LL, 1938, 4, 25, 8, 13, 20},
      {"Australia/Sydney", 0LL, 1970, 1, 1, 10, 0, 0},
      {"Australia/Sydney", 1234567890LL, 2009, 2, 14, 10, 31, 30},
      {"Australia/Sydney", 1711846800LL, 2024, 3, 31, 12, 0, 0},
      {"Australia/Sydney", 4000000000LL, 2096, 10, 2, 17, 6, 40},
      {"Asia/Kolkata", -1000000000LL, 1938, 4, 25, 3, 43, 20},
      {"Asia/Kolkata", 0LL, 1970, 1, 1, 5, 30, 0},
      {"Asia/Kolkata", 1234567890LL, 2009, 2, 14, 5, 1, 30},
      {"Asia/Kolkata", 1711846800LL, 2024, 3, 31, 6, 30, 0},
      {"Asia/Kolkata", 4000000000LL, 2096, 10, 2, 12, 36, 40},
      {"America/Sao_Paulo", -1000000000LL, 1938, 4, 24, 19, 13, 20},
      {"America/Sao_Paulo", 0LL, 1969, 12, 31, 21, 0, 0},
      {"America/Sao_Paulo", 1234567890LL, 2009, 2, 13, 21, 31, 30},
      {"America/Sao_Paulo", 1711846800LL, 2024, 3, 30, 22, 0, 0},
      {"America/Sao_Paulo", 4000000000LL, 2096, 10, 2, 4, 6, 40},
  };
#ifdef _WIN32
  // Wine shows the root of the host's file system as drive Z:, so the Windows build reads the same
  // database.
  const std::string dir = "Z:\\usr\\share\\zoneinfo\\";
#else
  const std::string dir = "/usr/share/zoneinfo/";
#endif
  if (!std::filesystem::exists(dir + "Europe/Amsterdam")) GTEST_SKIP() << "no time-zone database";
  static TzState s;
  for (const Row& r : rows) {
    ASSERT_TRUE(tz_load((dir + r.zone).c_str(), &s)) << r.zone;
    std::tm tm{};
    ASSERT_TRUE(tz_state_localtime(&s, r.t, &tm, nullptr));
    EXPECT_EQ(tm.tm_year + 1900, r.year) << r.zone << " " << r.t;
    EXPECT_EQ(tm.tm_mon + 1, r.month) << r.zone << " " << r.t;
    EXPECT_EQ(tm.tm_mday, r.day) << r.zone << " " << r.t;
    EXPECT_EQ(tm.tm_hour, r.hour) << r.zone << " " << r.t;
    EXPECT_EQ(tm.tm_min, r.minute) << r.zone << " " << r.t;
    EXPECT_EQ(tm.tm_sec, r.second) << r.zone << " " << r.t;
    // None of these local times falls in a repeated hour, so the way back must give exactly the
    // instant of the row.
    std::tm back = tm;
    EXPECT_EQ(tz_state_mktime(&s, &back), r.t) << r.zone;
  }
}

}  // namespace
