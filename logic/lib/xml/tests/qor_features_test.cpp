// Feature switches from fixture environments under a temporary root: the
// package combination, the applications version, unknown and nameless
// features, corrupt files, and the load that runs once.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "al_envpath.h"
#include "al_log.h"
#include "al_resource.h"
#include "al_user.h"
#include "qor_features.h"
#include "qor_features_int.h"
#include "qortest.h"
#include "xmlobj.h"

namespace {

// One message as the hook saw it; tests look at the reporting function, the keyword bits and the
// text.
struct Report {
  std::string function;
  int keyword;
  std::string text;
};
// Kept in a function-local static because the log hook is a plain function that has no fixture to
// write to. It outlives each test, so SetUp() has to empty it.
std::vector<Report>& reports() {
  static std::vector<Report> all;
  return all;
}
// Null function names and texts are stored as empty strings, since building a std::string from a
// null pointer is undefined.
int hook(const char*, int, const char* function, int keyword, const char* text) {
  reports().push_back({function ? function : "", keyword, text ? text : ""});
  return 0;
}

// Compared by content in write(). It differs from "", so an empty file and an absent file stay two
// distinct cases.
constexpr const char* kUnset = "\x01";  // a file the fixture leaves out

// Gives each test its own root directory, the package combination "p1" and an empty list of
// reports. The feature state belongs to the process, not to the fixture, so it is dropped both
// before and after a test.
class Features : public testing::Test {
 protected:
  void SetUp() override {
    set_qor_root(dir_.path().string().c_str());
    // The feature directory must exist before write() runs, because an ofstream creates files but
    // no directories.
    std::filesystem::create_directories(dir_.path() / "lib" / "features");
    std::snprintf(g_res.pacc, sizeof g_res.pacc, "%s", "p1");
    reports().clear();
    log_set_message_hook(hook);
    // Feature files are loaded once per process; without this a test would see the features of
    // whichever test loaded them first.
    xml_features_forget();
  }
  // Takes the hook out first, then undoes the process-wide settings. The directory itself goes
  // later, when dir_ is destroyed after TearDown().
  void TearDown() override {
    log_set_message_hook(nullptr);
    xml_features_forget();
    set_qor_root("");
    g_res.pacc[0] = '\0';
  }
  // Puts one file under lib/features, or removes it when the text is kUnset. Removing a file that
  // is not there is no error, so cases may leave out the same file repeatedly.
  void write(const char* name, const std::string& text) {
    const auto path = dir_.path() / "lib" / "features" / name;
    if (text == kUnset) {
      std::filesystem::remove(path);
      return;
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the code under test opens it.
    std::ofstream(path, std::ios::binary) << text;
  }
  void files(const std::string& features, const std::string& versions) {
    write("current_features.xml", features);
    write("current_versions.xml", versions);
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const Report& r : reports()) out.push_back(r.text);
    return out;
  }
  qortest::TempDir dir_;
};

// The second entry, 99 for the package combination "other", is a decoy: a lookup that ignored pacc
// could return 99, which would satisfy a bound such as 5.
std::string versions(const std::string& pacc, const std::string& version) {
  return "<versions><apps><fp_version pacc=\"" + pacc + "\">" + version +
         "</fp_version><fp_version pacc=\"other\">99</fp_version></apps></versions>";
}

// ATTRIBUTES is pasted straight after the tag name, so it must start with a blank unless it is
// empty. NAMES is split at commas: for "foo,UTC-40" the first comma is at 3, giving "foo", and the
// next name starts at 4. Empty NAMES give a set without features.
std::string set(const std::string& attributes, const std::string& names) {
  std::string s = "<featureset" + attributes + ">";
  size_t at = 0;
  while (at < names.size()) {
    size_t comma = names.find(',', at);
    // The last name has no comma behind it; taking the end of the string instead puts AT one past
    // the end, which stops the loop.
    if (comma == std::string::npos) comma = names.size();
    s += "<feature name=\"" + names.substr(at, comma - at) + "\"/>";
    at = comma + 1;
  }
  return s + "</featureset>";
}

TEST_F(Features, FeatureFileTable) {
  const std::string utc = "UTC-40", sid = "stream-id-randomization";
  struct Case {
    const char* what;
    std::string features;
    std::string versions;
    int utc40, sid;
  };
  // Each case gives both files and the wanted state of the two features. Without a versions file
  // the version is -1, yet a bound of 0 still lets the set count, while a bound of 5 needs version
  // 5 or more. A set without pacc or bound counts for everyone.
  const Case cases[] = {
      {"no feature file", kUnset, versions("p1", "5"), 0, 0},
      {"no versions file", "<f>" + set("", sid) + "</f>", kUnset, 0, 1},
      {"version 4 below 5", "<f>" + set(" fromappsversion=\"5\"", sid) + "</f>",
       versions("p1", "4"), 0, 0},
      {"version 5", "<f>" + set(" fromappsversion=\"5\"", sid) + "</f>", versions("p1", "5"), 0, 1},
      {"version of another pacc", "<f>" + set(" fromappsversion=\"5\"", sid) + "</f>",
       versions("p2", "9"), 0, 0},
      {"no versions file, version 0", "<f>" + set(" fromappsversion=\"0\"", utc) + "</f>", kUnset,
       1, 0},
      {"pacc differs", "<f>" + set(" pacc=\"p2\"", sid) + set("", utc) + "</f>", kUnset, 1, 0},
      {"pacc equal", "<f>" + set(" pacc=\"p1\"", sid + "," + utc) + "</f>", kUnset, 1, 1},
      {"sets found anywhere",
       "<a><b>" + set(" pacc=\"p1\"", utc) + "<x/>" + set("", sid) + "</b></a>", kUnset, 1, 1},
      {"features found below the set",
       "<f><featureset><g><feature name=\"UTC-40\"/></g></featureset></f>", kUnset, 1, 0},
      {"other elements among the sets do not count",
       "<f>" + set("", utc) + "<other><feature name=\"" + sid + "\"/></other></f>", kUnset, 1, 0},
      {"a huge version", "<f>" + set(" fromappsversion=\"99999999999999999999999\"", sid) + "</f>",
       versions("p1", "5"), 0, 0},
  };
  for (const Case& c : cases) {
    files(c.features, c.versions);
    // Needed in each round: otherwise all cases would be answered from the files of the first one.
    xml_features_forget();
    reports().clear();
    EXPECT_EQ(isFeatureEnabled(QOR_FEATURE_UTC40), c.utc40) << c.what;
    EXPECT_EQ(isFeatureEnabled(QOR_FEATURE_STREAM_ID_RANDOMIZATION), c.sid) << c.what;
    // 7 is not the number of a known feature; the answer is 0 and, as the next check shows,
    // nothing is reported.
    EXPECT_EQ(isFeatureEnabled(7), 0) << c.what;
    // Missing files and the huge bound must be silent too. The message after the colon reads
    // reports()[0] only when the check fails, that is, when there is an entry.
    EXPECT_TRUE(reports().empty()) << c.what << ": " << reports()[0].text;
  }
}

TEST_F(Features, ApplicationsVersion) {
  struct Case {
    std::string versions;
    long want;
  };
  // -1 stands for no version: no file, no entry for "p1", or another root element than "versions".
  // Blanks around the number are accepted.
  const Case cases[] = {
      {kUnset, -1},
      {versions("p1", "12"), 12},
      {versions("p2", "12"), -1},
      {"<versions><apps><fp_version pacc=\"p1\"> 7 </fp_version></apps></versions>", 7},
      {"<other><apps><fp_version pacc=\"p1\">7</fp_version></apps></other>", -1},
  };
  // The file changes between calls without xml_features_forget(), so these values hold only if the
  // version is read from the file each time.
  for (const Case& c : cases) {
    write("current_versions.xml", c.versions);
    EXPECT_EQ(get_apps_version(), c.want) << c.versions;
  }
  // A package combination holding a quote would change the path: it names
  // no version.
  write("current_versions.xml",
        "<versions><apps><fp_version pacc=\"x\" k=\"\">3</fp_version></apps></versions>");
  // Pasted between the quotes of pacc="..." this would read pacc="x" k="", exactly the attributes
  // of the element just written, and the lookup would give 3. The wanted -1 shows that it does
  // not.
  std::snprintf(g_res.pacc, sizeof g_res.pacc, "%s", "x\" k=\"");
  EXPECT_EQ(get_apps_version(), -1);
}

TEST_F(Features, UnknownAndNamelessFeaturesAreReported) {
  files("<f>" + set("", "foo,stream-id-randomization") + "<featureset><feature/></featureset></f>",
        kUnset);
  // The first question loads the file, and loading writes both reports; the valid name beside
  // "foo" in the same set is still enabled.
  EXPECT_EQ(isFeatureEnabled(1), 1);
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].text,
            "Unknown feature 'foo' in XML file lib/features/current_features.xml");
  EXPECT_EQ(reports()[0].keyword & LOG_KW_WARNING, LOG_KW_WARNING);
  EXPECT_EQ(reports()[0].function, "isFeatureEnabled");
  EXPECT_EQ(reports()[1].text,
            "Corrupt XML file lib/features/current_features.xml; feature does not have a name");
  // The keyword is a set of bits, so the warning bit is masked out: set for an unknown name, clear
  // for a missing one.
  EXPECT_EQ(reports()[1].keyword & LOG_KW_WARNING, 0) << "an error";
}

// A version bound that is no number is refused with the set it bounds,
// instead of counting as 0 or as its leading digits.
TEST_F(Features, VersionBoundsThatAreNoNumberRefuseTheSet) {
  const std::string sid = "stream-id-randomization";
  // The applications version is 5, so a lax reading of these bounds would switch the set on: "ten"
  // and "" would count as 0, "5abc" and "5 6" as 5.
  for (const char* bound : {"ten", "5abc", "", "-1", "0x5", "5 6"}) {
    SCOPED_TRACE(bound);
    // The second set has the bound " 3 ", which 5 satisfies. It shows that refusing one set leaves
    // its neighbour in use.
    files("<f>" + set(std::string(" fromappsversion=\"") + bound + "\"", sid) +
              set(" fromappsversion=\" 3 \"", "UTC-40") + "</f>",
          versions("p1", "5"));
    xml_features_forget();
    reports().clear();
    EXPECT_EQ(isFeatureEnabled(QOR_FEATURE_STREAM_ID_RANDOMIZATION), 0);
    EXPECT_EQ(isFeatureEnabled(QOR_FEATURE_UTC40), 1) << "a bound with blanks is a number";
    // Two questions, one report: the bound is judged while loading, not at each call.
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].text, "Corrupt XML file lib/features/current_features.xml; "
                                 "fromappsversion '" +
                                     std::string(bound) + "' is no number, the featureset is not used");
  }
}

// Unknown names are reported the first few times, then once with the count.
TEST_F(Features, UnknownFeatureReportsAreBounded) {
  std::string names;
  for (int i = 0; i < 5000; ++i) names += (i ? ",x" : "x") + std::to_string(i);
  // UTC-40 stands behind all the unknown names, so it is found only if loading goes on after the
  // reports have stopped.
  files("<f>" + set("", names + ",UTC-40") + "</f>", kUnset);
  EXPECT_EQ(isFeatureEnabled(QOR_FEATURE_UTC40), 1);
  // Eight names one by one and one closing line: 5000 - 8 = 4992.
  ASSERT_EQ(reports().size(), 9u);
  EXPECT_EQ(reports()[0].text, "Unknown feature 'x0' in XML file lib/features/current_features.xml");
  EXPECT_EQ(reports()[8].text, "4992 more unknown features in XML file lib/features/current_features.xml");
}

TEST_F(Features, CorruptFilesAreReportedOnce) {
  // The last tag opens a second f instead of closing the first, so the document ends with elements
  // still open.
  files("<f>" + set("", "UTC-40") + "<f>", versions("p1", "5"));
  EXPECT_EQ(isFeatureEnabled(0), 0);
  // The second call must answer from the remembered failure; a new attempt to load would add a
  // second report.
  EXPECT_EQ(isFeatureEnabled(0), 0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].function, "isFeatureEnabled");
  // rfind() from position 0 tests for a prefix only, so the column and the parser's wording after
  // it are left open.
  EXPECT_EQ(reports()[0].text.rfind("Corrupt XML file lib/features/current_features.xml; error: "
                                    "Line: 1;Col: ",
                                    0),
            0u)
      << reports()[0].text;

  xml_features_forget();
  reports().clear();
  // Now only the versions file is broken. The set has no version bound, so its feature stays on,
  // and the error is reported under get_apps_version().
  files("<f>" + set("", "UTC-40") + "</f>", "<versions>");
  EXPECT_EQ(isFeatureEnabled(0), 1);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].function, "get_apps_version");
  EXPECT_EQ(
      reports()[0].text.rfind("Corrupt XML file lib/features/current_versions.xml; error: ", 0),
      0u);
}

// The first outcome is kept whether it was a missing file or a loaded one; only
// xml_features_forget() lets a later state of the files count.
TEST_F(Features, LoadedOnceEvenAfterAFailure) {
  files(kUnset, kUnset);
  EXPECT_EQ(isFeatureEnabled(0), 0);
  // The file appears later: the process keeps what it found first.
  files("<f>" + set("", "UTC-40") + "</f>", kUnset);
  EXPECT_EQ(isFeatureEnabled(0), 0);
  xml_features_forget();
  EXPECT_EQ(isFeatureEnabled(0), 1);
  files(kUnset, kUnset);
  EXPECT_EQ(isFeatureEnabled(0), 1);
}

TEST_F(Features, NamesAndTrees) {
  EXPECT_STREQ(getFeatureName(0), "UTC-40");
  EXPECT_STREQ(getFeatureName(1), "stream-id-randomization");
  // Numbers outside the table, negative ones included, give an empty string and not null, which
  // EXPECT_STREQ would tell apart.
  EXPECT_STREQ(getFeatureName(7), "");
  EXPECT_STREQ(getFeatureName(-1), "");

  files("<f>" + set("", "stream-id-randomization") + "</f>", kUnset);
  XmlNode* known = xml_features_node();
  ASSERT_NE(known, nullptr);
  EXPECT_EQ(xml_features_node(), known) << "built once";
  EXPECT_STREQ(xmlGetNameValue(known), "features");
  std::vector<std::string> names;
  for (XmlNode* n = xmlGetFChild(known); n; n = xmlGetRSib(n)) {
    EXPECT_STREQ(xmlGetNameValue(n), "feature");
    names.emplace_back(xmlGetAttributeValue(n, "name"));
  }
  // The tree of known features lists both names in the order of their numbers, although the file
  // enables only one of them.
  EXPECT_EQ(names, (std::vector<std::string>{"UTC-40", "stream-id-randomization"}));

  XmlNode* enabled = xml_enabled_features_node();
  ASSERT_NE(enabled, nullptr);
  EXPECT_EQ(xml_enabled_features_node(), enabled);
  EXPECT_STREQ(xmlGetNameValue(enabled), "enabled_features");
  // This tree depends on the file: just the enabled feature has an element.
  ASSERT_EQ(xmlGetNumChilds(enabled), 1);
  EXPECT_STREQ(xmlGetAttributeValue(xmlGetFChild(enabled), "name"), "stream-id-randomization");
}

// ARGS: the root. The user environment's set-up switches utc40 on when the
// feature file enables "UTC-40" for the user's package combination; the
// exit code is the date width then (4, or 5 with utc40).
QORTEST_CHILD(features_user_setup) {
  set_qor_root(args[0].c_str());
  res_set_program_name("featuretest");
  const int result = initUserEnvironment(AL_USER_NO_OSCHECK);
  // A failed set-up is moved away from the widths: a result of 1 exits with 11, which the test
  // cannot take for 4 or 5.
  return result == 0 ? al_date_width() : 10 + result;
}

// The user's own package combination stays p1 while the feature file names p1 and then p2, so the
// width goes from 5 to 4 only because the set no longer applies.
TEST(FeaturesOfTheUser, Utc40FollowsFeatureZero) {
  qortest::TempDir dir;
  auto put = [&](const std::filesystem::path& name, const std::string& text) {
    std::filesystem::create_directories((dir.path() / name).parent_path());
    std::ofstream(dir.path() / name, std::ios::binary) << text;
  };
  put("lib/defaults/all", "company: Test\n");
  put("lib/user/u/utuser", "pacc: p1\ntimezone: UTC0\nosuser: *\n");
  // Values from the environment of whoever runs the tests must not reach the child and decide the
  // user or package combination there.
  for (const char* name : {"USER", "IPC_BOOT_USER", "PACKAGE_COMB", "QOR_COMPNR"})
    qortest::unset_env(name);
  qortest::set_env("QOR_USER", "tuser");
  struct Case {
    const char* pacc;
    int width;
  };
  for (const Case& c : {Case{"p1", 5}, Case{"p2", 4}}) {
    put("lib/features/current_features.xml", "<f><featureset pacc=\"" + std::string(c.pacc) +
                                                 "\"><feature name=\"UTC-40\"/></featureset></f>");
    // A new process per case, because both the feature file and the user environment are set up
    // once per process.
    EXPECT_EQ(qortest::run_child("features_user_setup", {dir.path().string()}), c.width) << c.pacc;
  }
  qortest::unset_env("QOR_USER");
}

}  // namespace
