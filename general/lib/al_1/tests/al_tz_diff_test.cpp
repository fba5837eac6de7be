// The zone code against the C library's own localtime_r and mktime, over
// every zone file of the system's time-zone database, from 1900 to 2100,
// including the rule after each zone's last transition.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "al_tz.h"

namespace {

// Both zone tests build their paths from this directory, and the names they print are relative to
// it.
const char* kZoneDir = "/usr/share/zoneinfo";

// The walk uses the error_code forms, so a missing database gives an empty list instead of an
// exception. The caller then skips the test, as it finds fewer than 400 names.
std::vector<std::string> zone_names() {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(kZoneDir, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string rel = std::filesystem::relative(it->path(), kZoneDir).string();
    if (it->is_directory()) {
      // Leap-second zones count in another time scale; posix/ repeats the rest.
      if (rel == "right" || rel == "posix") it.disable_recursion_pending();
      // The increment of the loop still runs after this and honours disable_recursion_pending(),
      // so the two trees left out are never entered.
      continue;
    }
    if (!it->is_regular_file() || rel == "posixrules" || rel == "localtime") continue;
    // The buffer starts as zeros, so a file shorter than four bytes fails the comparison. Text
    // tables kept beside the zones drop out the same way, as they lack the TZif magic.
    char magic[4] = {};
    std::ifstream(it->path(), std::ios::binary).read(magic, 4);
    if (std::memcmp(magic, "TZif", 4) == 0) names.push_back(rel);
  }
  return names;
}

std::vector<unsigned char> file_bytes(const std::string& path) {
  // An istreambuf_iterator takes the raw bytes. A formatted istream_iterator would skip bytes that
  // look like white space and so spoil the binary image. A file that does not open gives an empty
  // vector, which the parser refuses.
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Instants from 1900 to 2100: a spread, and each transition's neighbours.
std::vector<int64_t> instants(const TzState& s) {
  std::vector<int64_t> out;
  // These are 1900-01-01 and 2100-01-01, both at 00:00 UTC. The span of 6311433600 seconds does
  // not fit 32 bits, so the sums stay in 64.
  const int64_t from = -2208988800LL, to = 4102444800LL;
  // The seed is fixed, so a failing instant comes back on the next run. It must not be zero, as a
  // xorshift generator never leaves zero.
  uint64_t x = 88172645463325252ULL;
  for (int i = 0; i < 2000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    out.push_back(from + static_cast<int64_t>(x % static_cast<uint64_t>(to - from)));
  }
  // For a transition at T this adds T-1, the last second of the old offset, then T and T+1 under
  // the new one. Random instants would hardly ever hit these edges.
  for (int i = 0; i < s.timecnt; ++i)
    if (s.ats[i] > from && s.ats[i] < to)
      for (int64_t d : {-1, 0, 1}) out.push_back(s.ats[i] + d);
  return out;
}

TEST(TzAgainstTheCLibrary, EveryZoneFrom1900To2100) {
  // The same file goes to both sides: our parser reads its bytes, and TZ makes the C library load
  // it. A difference therefore comes from the code and not from two editions of the database.
  std::vector<std::string> names = zone_names();
  if (names.size() < 400) GTEST_SKIP() << "the time-zone database has " << names.size() << " zones";
  const char* old_tz = std::getenv("TZ");
  // The text is copied because a later setenv may invalidate the pointer from getenv. From here on
  // old_tz tells just whether TZ was set at all.
  std::string saved = old_tz ? old_tz : "";
  // One state is filled anew for zone after zone, so a value left over from the previous zone
  // would show up as a mismatch.
  static TzState state;
  int compared = 0;
  for (const std::string& name : names) {
    std::string path = std::string(kZoneDir) + "/" + name;
    std::vector<unsigned char> bytes = file_bytes(path);
    ASSERT_TRUE(tz_parse_tzif(bytes.data(), bytes.size(), &state)) << name;
    // The leading colon makes the library take the value as a file and not as a POSIX rule string.
    setenv("TZ", (":" + path).c_str(), 1);
    // localtime_r need not look at TZ again by itself, so tzset has to follow the change.
    tzset();
    int failures = 0;
    for (int64_t t : instants(state)) {
      time_t tt = static_cast<time_t>(t);
      struct tm want {};
      ASSERT_NE(localtime_r(&tt, &want), nullptr);
      std::tm got{};
      TzInfo info{};
      ASSERT_TRUE(tz_state_localtime(&state, t, &got, &info));
      // The offset is compared through TzInfo, as two wrong fields could still give a plausible
      // local time.
      bool same = got.tm_year == want.tm_year && got.tm_mon == want.tm_mon &&
                  got.tm_mday == want.tm_mday && got.tm_hour == want.tm_hour &&
                  got.tm_min == want.tm_min && got.tm_sec == want.tm_sec &&
                  got.tm_wday == want.tm_wday && got.tm_yday == want.tm_yday &&
                  got.tm_isdst == want.tm_isdst && info.utoff == want.tm_gmtoff;
      // mktime gives T back, or, where the clock went back and the same
      // local time came twice with the same kind of time, the other of the
      // two instants.
      std::tm back = got;
      int64_t again = tz_state_mktime(&state, &back);
      std::tm round{};
      // When a zone moves its standard time back by an hour, T and T+3600 read alike with the same
      // tm_isdst, and mktime can return just one of them. The result then passes if it reads back
      // as the same local time. Year and day of the year stand for the whole date.
      bool mk_ok = again == t || (tz_state_localtime(&state, again, &round, nullptr) &&
                                  round.tm_year == got.tm_year && round.tm_yday == got.tm_yday &&
                                  round.tm_hour == got.tm_hour && round.tm_min == got.tm_min &&
                                  round.tm_sec == got.tm_sec && round.tm_isdst == got.tm_isdst);
      if (!same || !mk_ok) {
        // The first three mismatches of a zone are printed in full, while later ones are still
        // counted.
        if (++failures <= 3)
          ADD_FAILURE() << name << " at " << t << ": ours " << got.tm_year + 1900 << "-"
                        << got.tm_mon + 1 << "-" << got.tm_mday << " " << got.tm_hour << ":"
                        << got.tm_min << ":" << got.tm_sec << " dst " << got.tm_isdst << " off "
                        << info.utoff << ", the library's " << want.tm_year + 1900 << "-"
                        << want.tm_mon + 1 << "-" << want.tm_mday << " " << want.tm_hour << ":"
                        << want.tm_min << ":" << want.tm_sec << " dst " << want.tm_isdst << " off "
                        << want.tm_gmtoff << "; mktime " << again;
      }
      ++compared;
    }
    // One bad zone ends the comparison, and the code below still puts TZ back.
    if (failures) break;
  }
  // Unset and empty are different settings for the C library, so a TZ that was not there is
  // removed and not set to an empty string.
  if (old_tz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  // With at least 400 zones and 2000 spread instants for each, the count reaches 800000 before the
  // transition neighbours are added. A loop that ran empty would fail here.
  EXPECT_GT(compared, 400 * 2000);
}

// Every leap-second zone (right/): local times around every leap second
// and transition and a spread of instants against the library, and known
// readings of right/UTC.
TEST(TzAgainstTheCLibrary, LeapSecondZones) {
  const std::string dir = std::string(kZoneDir) + "/right/";
  if (!std::filesystem::exists(dir + "UTC")) GTEST_SKIP() << "no leap-second zones";
  static TzState state;
  std::vector<unsigned char> utc = file_bytes(dir + "UTC");
  ASSERT_TRUE(tz_parse_tzif(utc.data(), utc.size(), &state));
  // The table can grow with a newer database, so the test asks for more than 20 leap seconds and
  // not for an exact number.
  ASSERT_GT(state.leapcnt, 20);
  struct Known {
    int64_t t;
    int hour, min, sec;
  };
  // Plain UTC reads 1700000000 as 22:13:20, and 27 leap seconds less make 22:12:53. 1483228826 is
  // 2017-01-01 00:00 plus 26, the inserted second itself, and one second later the new year
  // starts.
  for (const Known& k : {Known{1700000000, 22, 12, 53}, Known{1483228826, 23, 59, 60},
                         Known{1483228827, 0, 0, 0}}) {
    std::tm tm{};
    ASSERT_TRUE(tz_state_localtime(&state, k.t, &tm, nullptr));
    // As one sum, 23:59:60 is 86400 and 00:00:00 is 0, so the inserted second cannot pass for the
    // midnight after it.
    EXPECT_EQ(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec, k.hour * 3600 + k.min * 60 + k.sec)
        << k.t;
  }
  const char* old_tz = std::getenv("TZ");
  std::string saved = old_tz ? old_tz : "";
  int zones = 0;
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // There is no test of the magic here, so a regular file under right/ that is not a zone fails
    // the parse below.
    if (it->is_regular_file()) names.push_back(std::filesystem::relative(it->path(), dir).string());
  }
  for (const std::string& name : names) {
    std::string path = dir + name;
    std::vector<unsigned char> bytes = file_bytes(path);
    ASSERT_TRUE(tz_parse_tzif(bytes.data(), bytes.size(), &state)) << name;
    setenv("TZ", (":" + path).c_str(), 1);
    tzset();
    std::vector<int64_t> ts = instants(state);
    // Two seconds on either side cover the last ordinary second, the inserted one and the start of
    // the next minute. The leap times are on the same scale as the instants.
    for (int i = 0; i < state.leapcnt; ++i)
      for (int64_t d : {-2, -1, 0, 1, 2}) ts.push_back(state.leap_at[i] + d);
    int failures = 0;
    for (int64_t t : ts) {
      time_t tt = static_cast<time_t>(t);
      struct tm want {};
      ASSERT_NE(localtime_r(&tt, &want), nullptr);
      std::tm got{};
      TzInfo info{};
      ASSERT_TRUE(tz_state_localtime(&state, t, &got, &info));
      bool same = got.tm_year == want.tm_year && got.tm_yday == want.tm_yday &&
                  got.tm_hour == want.tm_hour && got.tm_min == want.tm_min &&
                  got.tm_sec == want.tm_sec && got.tm_isdst == want.tm_isdst &&
                  info.utoff == want.tm_gmtoff;
      // mktime gives T back, but for an inserted second (which it reads as
      // the first of the next minute) and a local time that came twice.
      std::tm back = got;
      int64_t again = tz_state_mktime(&state, &back);
      std::tm round{};
      bool mk_ok = got.tm_sec == 60 || again == t ||
                   (tz_state_localtime(&state, again, &round, nullptr) &&
                    round.tm_year == got.tm_year && round.tm_yday == got.tm_yday &&
                    round.tm_hour == got.tm_hour && round.tm_min == got.tm_min &&
                    round.tm_sec == got.tm_sec && round.tm_isdst == got.tm_isdst);
      // failures goes up just on a mismatch, because && stops earlier otherwise. Unlike the first
      // test, this one carries on with the next zone.
      if ((!same || !mk_ok) && ++failures <= 3)
        ADD_FAILURE() << name << " at " << t << ": ours " << got.tm_hour << ":" << got.tm_min
                      << ":" << got.tm_sec << " day " << got.tm_yday << ", the library's "
                      << want.tm_hour << ":" << want.tm_min << ":" << want.tm_sec << " day "
                      << want.tm_yday << "; mktime " << again;
    }
    ++zones;
  }
  if (old_tz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  EXPECT_GT(zones, 400);
}

// A rule string against the library under the same TZ, from 1971: the C
// library dates rules of earlier years from 1970 (a fault of the
// reference, not ours).
TEST(TzAgainstTheCLibrary, PosixRules) {
  // The rows cover both hemispheres, quoted names, a half-hour shift, a daylight time behind
  // standard time (IST-1GMT0), negative change times and a zone without daylight time.
  // "0/0,J365/25" keeps daylight time all year: 25:00 daylight on the last day is 00:00 standard
  // on the first.
  const char* rules[] = {"EST5EDT,M3.2.0,M11.1.0",
                         "CET-1CEST,M3.5.0,M10.5.0/3",
                         "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
                         "AEST-10AEDT,M10.1.0,M4.1.0/3",
                         "IST-1GMT0,M10.5.0,M3.5.0/1",
                         "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1",
                         "EST5EDT,0/0,J365/25",
                         "NZST-12NZDT,M9.5.0,M4.1.0/3",
                         "JST-9"};
  static TzState state;
  for (const char* rule : rules) {
    ASSERT_TRUE(tz_parse_rule(rule, &state, nullptr)) << rule;
    setenv("TZ", rule, 1);
    tzset();
    // The seed starts again for each rule, so the rules are compared at the same 3000 instants.
    uint64_t x = 1234567;
    for (int i = 0; i < 3000; ++i) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      // The instants run from 1971-01-01 up to, but not including, 31536000 + 4070908800 =
      // 4102444800, which is 2100-01-01.
      int64_t t = 31536000LL + static_cast<int64_t>(x % 4070908800ULL);
      time_t tt = static_cast<time_t>(t);
      struct tm want {};
      localtime_r(&tt, &want);
      std::tm got{};
      TzInfo info{};
      ASSERT_TRUE(tz_state_localtime(&state, t, &got, &info));
      // Minutes and seconds need no check of their own, since equal offsets at the same instant
      // give equal ones.
      ASSERT_TRUE(got.tm_hour == want.tm_hour && got.tm_mday == want.tm_mday &&
                  got.tm_isdst == want.tm_isdst && info.utoff == want.tm_gmtoff)
          << rule << " at " << t;
    }
  }
  unsetenv("TZ");
  tzset();
}

}  // namespace
