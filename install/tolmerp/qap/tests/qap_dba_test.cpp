// The database administration parameters: the parameter file's lookups,
// the records the host adds, the evaluation of an administration action's
// results, the split of a server path, and the steps that stop before the
// server (the configuration file kinds, the path without a directory).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qap_dba.h"
#include "qap_fixture.h"

namespace {

using qap::dba::Evaluation;

// Builds parameter files as plain strings with the rec helpers, feeds them straight to the
// qap::dba functions and compares the outcome with tables of cases. The DbaSteps fixture then
// covers the same ground through the Qap calls, which take a context and work on files in a
// temporary folder. There a refused call is checked by its return value, by the context's ErrorNr
// and by the message text in the log. S is the byte that separates the fields of a record, so a
// change to it must match what parse_record and record_line use.
constexpr char S = '\x01';

// A record line of type TYPE.
std::string rec(const std::string& type, int g, int sg, int i, int si, const std::string& name,
                const std::string* value) {
  // A null value leaves out the last separator as well, giving six fields; a pointer to an empty
  // string gives seven, the last one empty. The parser accepts both and reads an empty value from
  // either.
  std::string l = type;
  for (int v : {g, sg, i, si}) l += S + std::to_string(v);
  l += S + name;
  if (value) l += S + *value;
  return l + "\n";
}
// Passes the address of value even when it is empty, so records built here have the seventh field.
// Use the longer form with nullptr for a six-field record or for another type.
std::string rec(int g, int sg, int i, int si, const std::string& name, const std::string& value) {
  return rec("ora", g, sg, i, si, name, &value);
}

TEST(DbaRecords, LinesAndFields) {
  struct Case {
    std::string line;
    bool ok;
    std::string name, value;
  } cases[] = {
      {std::string("ora") + S + "1" + S + "2" + S + "3" + S + "4" + S + "N" + S + "v", true, "N", "v"},
      // Six fields: found, with an empty value.
      {std::string("ora") + S + "1" + S + "2" + S + "3" + S + "4" + S + "N", true, "N", ""},
      {std::string("ora") + S + "1" + S + "2" + S + "3" + S + "4" + S + "N" + S + "v\r", true, "N", "v"},
      {std::string("ora") + S + "1" + S + "2" + S + "3" + S + "4" + S + "N" + S + "v\nrest", true, "N", "v"},
      // Five fields, eight fields, runs of the separator.
      {std::string("ora") + S + "1" + S + "2" + S + "3" + S + "4", false, "", ""},
      {std::string("ora") + S + "1" + S + "2" + S + "3" + S + "4" + S + "N" + S + "v" + S + "w", false, "", ""},
      {std::string("ora") + S + S + S + S + S + S, false, "", ""},
      {std::string(40, S), false, "", ""},
      // Numbers not numeric, overflowing, signed.
      {std::string("ora") + S + "x" + S + "2" + S + "3" + S + "4" + S + "N" + S + "v", false, "", ""},
      {std::string("ora") + S + "99999999999" + S + "2" + S + "3" + S + "4" + S + "N" + S + "v", false, "", ""},
      {std::string("ora") + S + "-1" + S + "2" + S + "3" + S + "4" + S + "N" + S + "v", true, "N", "v"},
      {std::string("ora") + S + " 1" + S + "2" + S + "3" + S + "4" + S + "N" + S + "v", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    qap::dba::Record r;
    bool ok = qap::dba::parse_record(c.line, &r);
    EXPECT_EQ(ok, c.ok) << c.line;
    // Name and value are compared when parsing was both expected and achieved; the table's empty
    // strings for refused lines are placeholders, not a promise about r.
    if (ok && c.ok) {
      EXPECT_EQ(r.name, c.name);
      EXPECT_EQ(r.value, c.value);
    }
  }
}

TEST(DbaRecords, Lookups) {
  // The order matters: the two ora records for 1,2,3,0 "N" stand on either side of a db2 one, so
  // "later" can only come from the last match of the right type.
  std::string file = rec(1, 2, 3, 0, "N", "first") + rec("db2", 1, 2, 3, 0, "N", nullptr) +
                     rec(1, 2, 3, 0, "N", "later") + rec("ora", 1, 2, 4, 0, "E", nullptr) +
                     rec(1, 2, 5, 0, "name", "a") + rec(1, 2, 3, 0, "NAME", "b") +
                     rec(1, 2, 7, 1, "NAME", "sub") + rec(1, 3, 7, 0, "Name", "other group") +
                     rec("ORA", 1, 2, 8, 0, "NAME", nullptr) + rec(1, 2, 9, 0, "NAMES", "c");
  std::string v = "x";
  EXPECT_TRUE(qap::dba::find_value(file, "ora", 1, 2, 3, 0, "N", &v));
  EXPECT_EQ(v, "later");
  EXPECT_TRUE(qap::dba::find_value(file, "ora", 1, 2, 4, 0, "E", &v));
  EXPECT_EQ(v, "");
  // find_value compares the name with its case and the type as a whole: "n" does not find "N", and
  // "or" does not match as a prefix of "ora".
  EXPECT_FALSE(qap::dba::find_value(file, "ora", 1, 2, 3, 0, "n", &v));
  EXPECT_FALSE(qap::dba::find_value(file, "or", 1, 2, 3, 0, "N", &v));
  EXPECT_EQ(v, "");
  // "name" in lower case counts; other sub-indexes, groups, types do not.
  EXPECT_EQ(qap::dba::count_parameters(file, "ora", 1, 2), 2);
  // Counting ignores the case of the name, unlike find_value, so "Name" counts here. In group 1,2
  // the two that count are index 5 "name" and index 3 "NAME"; the type "ORA" and the name "NAMES"
  // do not.
  EXPECT_EQ(qap::dba::count_parameters(file, "ora", 1, 3), 1);
  EXPECT_EQ(qap::dba::count_parameters("", "ora", 1, 2), 0);

  // The indexes are deliberately out of order, 5, 3, 7. The result is the first record in file
  // order whose index is greater than the start, not the nearest one: from 2 the answer is 5,
  // although 3 exists.
  std::string order = rec(4, 4, 5, 0, "A", "") + rec(4, 4, 3, 0, "A", "") + rec(4, 4, 7, 0, "A", "");
  struct {
    int from, want;
    bool found;
  } next[] = {{4, 5, true}, {5, 7, true}, {2, 5, true}, {7, 7, false}, {-5, 5, true}};
  for (auto& n : next) {
    int32_t i = n.from;
    EXPECT_EQ(qap::dba::next_index(order, "ora", 4, 4, &i), n.found) << n.from;
    // The index is both input and output. When nothing greater follows, as from 7, it keeps the
    // value it came in with.
    EXPECT_EQ(i, n.want) << n.from;
  }
}

TEST(DbaRecords, LongLinesAndManyRecords) {
  // A line over 1,023 bytes is read as its first 1,023; its rest is no
  // record of its own.
  std::string value(1100, 'v');
  std::string file = rec(1, 1, 1, 0, "LONG", value);
  std::string hidden = rec(1, 1, 2, 0, "HIDDEN", "x");
  // The newline is dropped because the outer rec adds its own, so the inner record stays inside
  // the FILL line. It starts at byte 1,117, after 17 bytes of prefix and 1,100 of filler, well
  // beyond the 1,023 that are read.
  hidden.pop_back();
  file += rec(1, 1, 9, 0, "FILL", std::string(1100, 'f') + hidden);
  std::string v;
  EXPECT_TRUE(qap::dba::find_value(file, "ora", 1, 1, 1, 0, "LONG", &v));
  // The empty-valued record is 18 bytes with its newline, which the + 1 takes back out. That
  // leaves a prefix of 17 bytes and 1,023 - 17 = 1,006 bytes of value.
  EXPECT_EQ(v.size(), 1023u - rec(1, 1, 1, 0, "LONG", "").size() + 1);
  EXPECT_FALSE(qap::dba::find_value(file, "ora", 1, 1, 2, 0, "HIDDEN", &v));

  std::string many;
  // Indexes run from 1 without a gap, because evaluation stops at the first missing log record.
  // Looking each index up by a fresh scan would cost about ten billion line visits, so such a
  // change would show here as a very slow test.
  for (int i = 0; i < 100000; ++i) many += rec(0, 0, i + 1, 0, "ERROR_LOG_RECORD", "l" + std::to_string(i));
  many += rec(6, 6, 0, 0, "NAME", "x");
  EXPECT_EQ(qap::dba::count_parameters(many, "ora", 6, 6), 1);
  Evaluation e = qap::dba::evaluate(many, "ora", 1);
  EXPECT_EQ(e.warnings.size(), 100000u);
  EXPECT_EQ(e.log_record, "l99999");
  EXPECT_EQ(e.result, -1);
}

TEST(DbaRecords, AddedRecordsNeverSplit) {
  std::string full, change;
  // One call yields two forms of the same record: full begins with the type, change leaves it out.
  // Negative numbers are written with their sign.
  ASSERT_TRUE(qap::dba::record_line("ora", 1, -2, 3, 0, "N", "v a", &full, &change));
  EXPECT_EQ(full, std::string("ora") + S + "1" + S + "-2" + S + "3" + S + "0" + S + "N" + S + "v a\n");
  EXPECT_EQ(change, std::string("1") + S + "-2" + S + "3" + S + "0" + S + "N" + S + "v a\n");
  // A separator would add a field and a newline would start another record, while parse_record
  // drops a carriage return at the end of a value. Each is refused in the name, the value and the
  // type alike.
  for (const std::string& bad : {std::string("a") + S + "b", std::string("a\nb"), std::string("a\r")}) {
    EXPECT_FALSE(qap::dba::record_line("ora", 0, 0, 0, 0, bad, "v", &full, &change));
    EXPECT_FALSE(qap::dba::record_line("ora", 0, 0, 0, 0, "N", bad, &full, &change));
    EXPECT_FALSE(qap::dba::record_line(bad, 0, 0, 0, 0, "N", "v", &full, &change));
  }
}

struct EvalCase {
  const char* what;
  std::string file;
  // Decides which records are looked at: in these cases ERROR_CODE counts for 4, 8, 16 and 32 but
  // not for 2. It also picks the error number for a code such as 7: -1301 for 4, -1302 for 8 and
  // 16, -1303 for 32.
  int type;
  // message_number is the negated ERROR_MESSAGE when that is a number in range, so "1234" gives
  // -1234. Otherwise it stays 0 and the text goes to message_text.
  int result, error_nr, message_number;
  std::string message_text, log_record;
  // Expected number and text in the order they are raised. An unknown code raises two, its negated
  // number without a text and then -1311 with the code as text; a code that is no number gives 0
  // in the first.
  std::vector<std::pair<int, std::string>> warnings;
};

// In the log record case the empty record 2 raises no warning but does not end the scan. The
// missing record 4 does, so "five" is not reached and log_record stays "three".
TEST(DbaRecords, ActionEvaluation) {
  const EvalCase cases[] = {
      {"nothing", rec(1, 1, 1, 0, "X", "y"), 4, 0, 0, 0, "", "", {}},
      {"numeric message", rec(0, 0, 0, 0, "ERROR_MESSAGE", "1234"), 2, -1, -1300, -1234, "", "",
       {{-1234, ""}}},
      {"text message", rec(0, 0, 0, 0, "ERROR_MESSAGE", "disk full"), 2, -1, -1300, 0, "disk full",
       "", {{-1311, "disk full"}}},
      {"overflowing number is a text", rec(0, 0, 0, 0, "ERROR_MESSAGE", "99999999999"), 2, -1, -1300,
       0, "99999999999", "", {{-1311, "99999999999"}}},
      {"empty message", rec(0, 0, 0, 0, "ERROR_MESSAGE", ""), 4, 0, 0, 0, "", "", {}},
      {"log records until one is missing",
       rec(0, 0, 1, 0, "ERROR_LOG_RECORD", "one") + rec(0, 0, 2, 0, "ERROR_LOG_RECORD", "") +
           rec(0, 0, 3, 0, "ERROR_LOG_RECORD", "three") + rec(0, 0, 5, 0, "ERROR_LOG_RECORD", "five"),
       1, -1, -1300, 0, "", "three", {{-1311, "one"}, {-1311, "three"}}},
      {"code 5001", rec(0, 0, 0, 0, "ERROR_CODE", "5001"), 4, -2, -5001, 0, "", "", {{-5001, ""}}},
      {"code 1300", rec(0, 0, 0, 0, "ERROR_CODE", "1300"), 8, -1, -1300, 0, "", "", {{-1300, ""}}},
      {"code 7 type 4", rec(0, 0, 0, 0, "ERROR_CODE", "7"), 4, -2, -1301, 0, "", "",
       {{-7, ""}, {-1311, "7"}}},
      {"code 7 type 16", rec(0, 0, 0, 0, "ERROR_CODE", "7"), 16, -2, -1302, 0, "", "",
       {{-7, ""}, {-1311, "7"}}},
      {"code 7 type 32", rec(0, 0, 0, 0, "ERROR_CODE", "7"), 32, -2, -1303, 0, "", "",
       {{-7, ""}, {-1311, "7"}}},
      {"code of any text", rec(0, 0, 0, 0, "ERROR_CODE", "%s%n\x02"), 8, -2, -1302, 0, "", "",
       {{0, ""}, {-1311, "%s%n\x02"}}},
      {"code not evaluated for type 2", rec(0, 0, 0, 0, "ERROR_CODE", "5001"), 2, 0, 0, 0, "", "", {}},
      {"code after a message", rec(0, 0, 0, 0, "ERROR_MESSAGE", "m") + rec(0, 0, 0, 0, "ERROR_CODE", "5999"),
       32, -2, -5999, 0, "m", "", {{-1311, "m"}, {-5999, ""}}},
      {"another type's records", rec("db2", 0, 0, 0, 0, "ERROR_CODE", nullptr), 4, 0, 0, 0, "", "", {}},
  };
  for (const EvalCase& c : cases) {
    Evaluation e = qap::dba::evaluate(c.file, "ora", c.type);
    EXPECT_EQ(e.result, c.result) << c.what;
    EXPECT_EQ(e.error_nr, c.error_nr) << c.what;
    EXPECT_EQ(e.message_number, c.message_number) << c.what;
    EXPECT_EQ(e.message_text, c.message_text) << c.what;
    EXPECT_EQ(e.log_record, c.log_record) << c.what;
    // Must be fatal: the loop below indexes e.warnings by the expected count and would read past
    // the end of a shorter list.
    ASSERT_EQ(e.warnings.size(), c.warnings.size()) << c.what;
    for (std::size_t i = 0; i < c.warnings.size(); ++i) {
      EXPECT_EQ(e.warnings[i].number, c.warnings[i].first) << c.what;
      EXPECT_EQ(e.warnings[i].text, c.warnings[i].second) << c.what;
    }
  }
}

TEST(DbaRecords, PathsAndDirectories) {
  struct {
    const char* path;
    bool ok;
    const char* dir;
    const char* name;
  } cases[] = {
      {"/q/lib/storage.par", true, "/q/lib", "storage.par"},
      {"C:\\q\\lib\\qor_vars", true, "C:\\q\\lib", "qor_vars"},
      {"a/b\\c", true, "a/b", "c"},
      {"storage.par", false, "", ""},
      {"/storage.par", false, "", ""},
      {"/q/lib/", false, "", ""},
      {"/q/..", false, "", ""},
      {"/q/.", false, "", ""},
      {"", false, "", ""},
  };
  // The split is at the last separator of either kind, so "a/b\c" gives "a/b" and "c". Both parts
  // must be non-empty, and "." or ".." is no file name.
  for (auto& c : cases) {
    std::string d, n;
    EXPECT_EQ(qap::dba::split_path(c.path, &d, &n), c.ok) << c.path;
    if (c.ok) {
      EXPECT_EQ(d, c.dir);
      EXPECT_EQ(n, c.name);
    }
  }
  // Types are matched as whole names, so "db" gets no directory although "db2" does; an unknown
  // type gives an empty string.
  for (auto [type, dir] : std::vector<std::pair<const char*, const char*>>{
           {"ora", "ora"}, {"oracle", "ora"}, {"msql", "msql"}, {"inf", "informix"},
           {"informix", "informix"}, {"db2", "db2"}, {"db", ""}, {"mssql", ""}, {"", ""}})
    EXPECT_EQ(qap::dba::database_dir(type), dir) << type;
}

// The steps over the parameter file of a support folder.
class DbaSteps : public qaptest::ContextTest {
 protected:
  // The base set-up must run first, since it clears the whole context and would wipe these values.
  // The language "EN" and the product name "Qor" from the base form the message file's name,
  // Qor_EN.qlf.
  void SetUp() override {
    ContextTest::SetUp();
    qap::copy_to(c()->SupportDir, dir_.path().string());
    qap::copy_to(c()->TmpDir, dir_.path().string());
    qap::copy_to(c()->CdDir, dir_.path().string());
    qap::copy_to(c()->Clan, "EN");
    qap::copy_to(c()->DbType, "ora");
    qap::copy_to(c()->QorPath, "/q");
    std::string lang;
    // Each text repeats its own number before its arguments, so a test can find "msg000700" and
    // the path that followed it in the log.
    for (const char* k : {"000700", "000702", "001300", "001309", "001310", "001350", "001352"})
      lang += std::string("ttqap.") + k + ":msg" + k + " %s %s\n";
    std::filesystem::create_directories(dir_.path() / "lang");
    qortest::write_file((dir_.path() / "lang" / "Qor_EN.qlf").string(), lang);
    ASSERT_EQ(QapLogfileOpen(c()), 0);
  }
  // The log is closed while the context is still valid; the base tear-down frees it.
  void TearDown() override {
    QapLogfileClose(0, c());
    ContextTest::TearDown();
  }
  std::string log() { return qortest::read_file(path("QorClient.log")); }
  std::string params() { return qortest::read_file(path("DbaGetParameters.dat")); }
};

TEST_F(DbaSteps, AddedRecordsAreFoundAndRefusedOnesLeaveNothing) {
  ASSERT_EQ(QapDbaAddModifyValue(1, 2, 3, 0, "NAME", "first", 0, c()), 0);
  // The flag before the context makes the record also go to DbaPutParameters.dat. "first" was
  // added with 0 and is missing from that file below, while DbaGetParameters.dat receives all
  // three.
  ASSERT_EQ(QapDbaAddModifyValue(1, 2, 3, 0, "NAME", "second", 1, c()), 0);
  ASSERT_EQ(QapDbaAddModifyValue(1, 2, 4, 0, "name", "", 1, c()), 0);
  char value[1024] = "x";
  EXPECT_EQ(QapDbaFindValue(1, 2, 3, 0, "NAME", value, c()), 0);
  EXPECT_STREQ(value, "second");
  EXPECT_EQ(QapDbaFindValue(1, 2, 4, 0, "name", value, c()), 0);
  EXPECT_STREQ(value, "");
  // A search without a match returns 2, which callers must keep apart from -1, the failure of an
  // add.
  EXPECT_EQ(QapDbaFindValue(9, 2, 3, 0, "NAME", value, c()), 2);
  // Records are appended, not replaced, so the two "NAME" entries with the same indexes both
  // count, and "name" makes three.
  EXPECT_EQ(QapDbaCountParameter(1, 2, c()), 3);
  int index = 3;
  EXPECT_EQ(QapDbaFindNextIndex(1, 2, &index, c()), 0);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(QapDbaFindNextIndex(1, 2, &index, c()), 2);
  EXPECT_EQ(qortest::read_file(path("DbaPutParameters.dat")),
            std::string("1") + S + "2" + S + "3" + S + "0" + S + "NAME" + S + "second\n" + "1" + S +
                "2" + S + "4" + S + "0" + S + "name" + S + "\n");

  std::string before = params();
  c()->ErrorNr = 0;
  // The value carries a newline and then a complete record of its own. The literal is cut after
  // each \x01 that precedes a digit, because a hex escape would otherwise swallow that digit.
  EXPECT_EQ(QapDbaAddModifyValue(1, 2, 3, 0, "NAME", "a\nora\x01" "1\x01" "2\x01" "3\x01" "0\x01NAME\x01x", 1, c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -1300);
  EXPECT_EQ(QapDbaAddModifyValue(1, 2, 3, 0, "N\x01M", "v", 0, c()), -1);
  // The refusal comes before anything is written: the file is byte for byte what it was.
  EXPECT_EQ(params(), before);
  EXPECT_NE(log().find("ttqap.001300"), std::string::npos);

  // A support folder that is not there: -700 with the path.
  qap::copy_to(c()->SupportDir, path("missing"));
  EXPECT_EQ(QapDbaAddModifyValue(1, 2, 3, 0, "NAME", "v", 0, c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -700);
  EXPECT_NE(log().find("msg000700 " + path("missing")), std::string::npos);
  // For a search, a missing folder looks the same as a missing record.
  EXPECT_EQ(QapDbaFindValue(1, 2, 3, 0, "NAME", value, c()), 2);
}

TEST_F(DbaSteps, ConfigurationFileKindsAndPaths) {
  char local[500] = "";
  // Any other kind: -1300 for the fetches, -1350 for the put.
  EXPECT_EQ(QapGetConfigFile("qor", local, c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -1300);
  EXPECT_EQ(QapGetConfigFileDefault("", local, c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -1300);
  EXPECT_EQ(QapPutConfigFile("x", c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -1350);
  EXPECT_NE(log().find("msg001350 x"), std::string::npos);

  // No "STORAGE_FILE_NAME": -1309; a value without a directory part: -1310.
  EXPECT_EQ(QapGetConfigFile("storage_param", local, c()), -1);
  // ErrorNr holds the general -1300, while the specific cause, 1309 here and 1310 below, appears
  // in the log.
  EXPECT_EQ(+c()->ErrorNr, -1300);
  EXPECT_NE(log().find("msg001309 STORAGE_FILE_NAME"), std::string::npos);
  for (const char* bad : {"storage.par", "/storage.par", "/q/.."}) {
    qortest::write_file(path("DbaGetParameters.dat"), rec(0, 0, 0, 0, "STORAGE_FILE_NAME", bad));
    c()->ErrorNr = 0;
    EXPECT_EQ(QapGetConfigFile("storage_param", local, c()), -1) << bad;
    EXPECT_EQ(+c()->ErrorNr, -1300);
    EXPECT_NE(log().find(std::string("msg001310 ") + bad), std::string::npos) << bad;
    EXPECT_EQ(QapPutConfigFile("storage_param", c()), -1) << bad;
    EXPECT_EQ(+c()->ErrorNr, -1300);
  }
  // None of the refused fetches wrote to the caller's buffer.
  EXPECT_STREQ(local, "");
}

}  // namespace
