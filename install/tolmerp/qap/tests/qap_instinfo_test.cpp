// The install description file: single values from the media's file or
// its update image, and the server copy built from it, over media held in
// memory; the whole preparation to a local target against a golden file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "qap.h"
#include "qap_instinfo.h"
#include "qap_int.h"
#include "qap_sys.h"
#include "qortest.h"

#ifndef QAP_TEST_DATA
// Fallback for a build that sets no data directory: the fixtures are then looked up from the
// working directory. It has to be a string literal, because it is joined to "/media" by literal
// concatenation further down.
#define QAP_TEST_DATA "."
#endif

namespace {

namespace fs = std::filesystem;
using qap::instinfo::Lines;

// Binary mode keeps carriage returns, so golden comparisons see the exact bytes on disk. A file
// that cannot be opened gives an empty string rather than an error.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Media files by their names relative to the media root.
struct Files {
  std::map<std::string, std::string> files;
  std::set<std::string> broken;  // read errors
  // The callback answers 1 with the contents, 0 for a file that is not there and -1 for a read
  // error; only the first writes to the output string. A name in broken wins over one in files. It
  // holds a pointer to this object and looks names up at call time, so the object must outlive it.
  qap::instinfo::Media media() {
    return [this](const std::string& rel, std::string* contents) {
      if (broken.count(rel)) return -1;
      auto it = files.find(rel);
      if (it == files.end()) return 0;
      *contents = it->second;
      return 1;
    };
  }
};

class InstallInfo : public ::testing::Test {
 protected:
  std::unique_ptr<QapData> ctx_ = std::make_unique<QapData>();
  Files media_;
  // Clearing comes before the two Init calls, as it would wipe out whatever they set up. The media
  // root, installation user and language are common to the tests, and some tests overwrite them.
  void SetUp() override {
    std::memset(ctx_.get(), 0, sizeof *ctx_);
    QapInitQapData(ctx_.get());
    QapInitInstInfo(ctx_.get());
    qap::copy_to(ctx_->CdDir, "/media");
    qap::copy_to(ctx_->User, "inst");
    qap::copy_to(ctx_->Clan, "DE");
  }
  // Runs while ctx_ still owns the block, so what hangs from it is released before the block
  // itself goes away.
  void TearDown() override { QapFreeQapData(ctx_.get()); }
  QapData* c() { return ctx_.get(); }
  // Widths are buffer sizes in the C manner, one more than the characters returned: 4 reads three
  // columns. The second value starts where the first one's columns end, and a width2 of 0 asks for
  // none.
  int read(int n, const char* key, int width, std::string* v, int width2 = 0,
           std::string* v2 = nullptr) {
    return qap::instinfo::read_value(media_.media(), n, key, width, v, width2, v2, c());
  }
};

// A base file in the media's form.
const char kBase[] =
    "*pacc____:PC_A____Package_comb_A__________________1\n"
    "*pacc____:PC_B____Package_comb_B__________________1\n"
    "*pacc____:PC_C____Package_comb_C__________________1\n"
    "*plcomb__:PC_A____LINE_A______\n"
    "*plcomb__:PC_B____LINE_B______\n"
    "*plcomb__:PC_C____LINE_C______\n"
    "line.0000:LINE_A______\n"
    "line.0001:LINE_B______\n"
    "line.0002:LINE_C______\n"
    "*comp____:XXXDemo__company_XXX_____________PC_Z____\n"
    "*demmodel:XXX/demo/model1\n"
    "*user____:root________000Super_user____________________PC_A____1\n"
    "*user____:tolm________000Tools_owner___________________PC_A____1\n"
    "*user____:kyt_________000Kyt___________________________PC_Q____1\n"
    "*user____:inst________000Old_installer_________________PC_A____1\n"
    "*toolsvrc:T70_a/rest\n"
    "*img_locale:de_DE\n";

TEST_F(InstallInfo, ValuesOfTheBaseFile) {
  media_.files["install.info"] = kBase;
  // n counts matching lines from 1. In the "*comp" line, width 4 takes the three columns "XXX" and
  // width 31 the next 30, whose underscores turn into blanks and whose trailing blanks go: "Demo
  // company XXX". The key is a case-sensitive prefix, so "line." finds "line.0000:" while "*PACC"
  // finds nothing.
  struct Case {
    int n;
    const char* key;
    int width, width2;
    int result;
    const char* value;
    const char* value2;
  } cases[] = {
      {1, "*pacc", 9, 31, 0, "PC A", "Package comb A"},
      {3, "*pacc", 9, 0, 0, "PC C", "untouched"},
      {4, "*pacc", 9, 0, 1, "", "untouched"},
      {1, "*comp", 4, 31, 0, "XXX", "Demo  company XXX"},
      {1, "*comp", 0, 31, 0, "", ""},
      {1, "*toolsvrc", 13, 0, 0, "T70 a/rest", "untouched"},
      {1, "*img_locale", 6, 0, 0, "de DE", "untouched"},
      {1, "*PACC", 9, 0, 1, "", "untouched"},
      {1, "*nothing", 9, 0, 1, "", "untouched"},
      {1, "line.", 13, 5, 0, "LINE A", ""},
  };
  for (const Case& k : cases) {
    std::string v = "untouched", v2 = "untouched";
    // Reset for each case, so that the 1 expected after a missing line must come from this very
    // call.
    c()->ErrorNr = 0;
    EXPECT_EQ(read(k.n, k.key, k.width, &v, k.width2, &v2), k.result) << k.key << k.n;
    if (k.result == 1) {
      // The value column of the table is not checked for a missing line, only the result and the
      // error number. The unary plus hands the macro a copy instead of a reference to the member.
      EXPECT_EQ(+c()->ErrorNr, 1);
      continue;
    }
    EXPECT_EQ(v, k.value) << k.key << k.n;
    EXPECT_EQ(v2, k.value2) << k.key << k.n;
  }
}

// In an update image the combinations are spread over numbered files, and the value of "*pacc" is
// the number of the file holding the n-th match, not the text of the line. Both matches in
// install.002 therefore give "002". Other keys are read from update/install.info.
TEST_F(InstallInfo, ValuesOfAnUpdateImage) {
  media_.files["update/install.info"] = "*img_locale:en_US\n*toolsvrc:T70_a\n";
  media_.files["update/install.001"] = "*pacc____:U1______first\n";
  media_.files["update/install.002"] = "x\n*pacc____:U2a\n*pacc____:U2b\n";
  std::string v;
  EXPECT_EQ(read(1, "*pacc", 4, &v), 0);
  EXPECT_EQ(v, "001");
  EXPECT_EQ(read(2, "*pacc", 4, &v), 0);
  EXPECT_EQ(v, "002");
  EXPECT_EQ(read(3, "*pacc", 4, &v), 0);
  EXPECT_EQ(v, "002");
  EXPECT_EQ(read(4, "*pacc", 4, &v), 1);
  // The width limits the file number too: 3 leaves room for two of its three digits.
  EXPECT_EQ(read(1, "*pacc", 3, &v), 0);
  EXPECT_EQ(v, "00");
  EXPECT_EQ(read(1, "*img_locale", 9, &v), 0);
  EXPECT_EQ(v, "en_US");  // from column 12, underscores kept
  EXPECT_EQ(read(1, "*toolsvrc", 13, &v), 0);
  EXPECT_EQ(v, "T70_a");
  // Gaps end the count: a file 005 after 002 is not reached.
  media_.files["update/install.005"] = "*pacc____:U5\n";
  EXPECT_EQ(read(4, "*pacc", 4, &v), 1);
  // Numbered files up to 999 are followed.
  media_.files.clear();
  media_.files["update/install.info"] = "";
  for (int i = 1; i <= 999; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "update/install.%03d", i);
    // Just the last file has a match, so the search must get through 998 files without one before
    // it answers "999".
    media_.files[name] = i == 999 ? "*pacc____:last\n" : "none\n";
  }
  EXPECT_EQ(read(1, "*pacc", 4, &v), 0);
  EXPECT_EQ(v, "999");
}

// A description file that is absent gives -700 and one that fails to read gives -704; both return
// -1, unlike the 1 for a line that is not found.
TEST_F(InstallInfo, ReadErrorsAndHostileLines) {
  std::string v;
  EXPECT_EQ(read(1, "*pacc", 9, &v), -1);
  EXPECT_EQ(+c()->ErrorNr, -700);
  media_.files["update/install.info"] = "";
  EXPECT_EQ(read(1, "*pacc", 9, &v), -1);  // no first numbered file
  EXPECT_EQ(+c()->ErrorNr, -700);
  // update/install.info is still present here, yet the failing file in the media root decides the
  // error.
  media_.broken.insert("install.info");
  EXPECT_EQ(read(1, "*comp", 9, &v), -1);
  EXPECT_EQ(+c()->ErrorNr, -704);
  media_.broken.clear();

  std::string huge(10000, 'y');
  std::string many;
  // Four matching lines come before these, so the line holding i is match i + 5, and 99999 is
  // number 100004.
  for (int i = 0; i < 100000; ++i) many += "*comp____:" + std::to_string(i) + "\n";
  media_.files["install.info"] =
      "*comp\n*comp____\n*comp____:" + huge + "\n" + "*compnocolon_and_more\n" + many;
  // Lines are cut at 254 characters: after the ten columns of the key, 244 of the 10000 remain,
  // although width 300 would allow 299. Without a colon the value still starts after ten columns,
  // so "*compnocolon_and_more" gives "on and m" and then "ore".
  struct Case {
    int n, width, width2;
    std::string value, value2;
  } cases[] = {
      {1, 9, 9, "", ""},                     // shorter than its key
      {2, 9, 9, "", ""},                     // the key only
      {3, 300, 9, huge.substr(0, 244), ""},  // cut where the line is cut
      {4, 9, 9, "on and m", "ore"},          // no colon: the columns as they are
      {100004, 9, 9, "99999", ""},
  };
  for (const Case& k : cases) {
    std::string v2 = "x";
    ASSERT_EQ(read(k.n, "*comp", k.width, &v, k.width2, &v2), 0) << k.n;
    EXPECT_EQ(v, k.value) << k.n;
    EXPECT_EQ(v2, k.value2) << k.n;
  }
}

TEST_F(InstallInfo, SelectionKeepsTheChosenCombinations) {
  media_.files["install.info"] = kBase;
  Lines lines;
  ASSERT_EQ(qap::instinfo::load(media_.media(), false, false, &lines, c()), 0);
  // Each character of sel belongs to the combination at the same position, and F removes it
  // together with its "*plcomb__" lines and the "line." entries those lines name. "TF" still keeps
  // PC_C, so a position past the end of the string counts as selected. The system type decides
  // which of the "*user____" lines stay.
  struct Case {
    const char* sel;
    int ostype;
    std::vector<std::string> kept;  // line starts
  } cases[] = {
      {"TFT",
       3,
       {"*pacc____:PC_A", "*pacc____:PC_C", "*plcomb__:PC_A", "*plcomb__:PC_C", "line.0000",
        "line.0002", "*comp", "*demmodel", "*user____:root", "*user____:kyt", "*user____:inst",
        "*toolsvrc", "*img_locale"}},
      {"TF",
       1,
       {"*pacc____:PC_A", "*pacc____:PC_C", "*plcomb__:PC_A", "*plcomb__:PC_C", "line.0000",
        "line.0002", "*comp", "*demmodel", "*user____:tolm", "*user____:inst", "*toolsvrc",
        "*img_locale"}},
      {"FFFFFFFFFFFFFFFF",
       5,
       {"*comp", "*demmodel", "*user____:root", "*user____:tolm", "*user____:kyt", "*user____:inst",
        "*toolsvrc", "*img_locale"}},
  };
  for (const Case& k : cases) {
    // The filter edits in place, so each case works on its own copy of the loaded lines.
    Lines l = lines;
    qap::copy_to(c()->PaccSel, k.sel);
    c()->OSType = k.ostype;
    qap::instinfo::filter(&l, c());
    std::vector<std::string> kept;
    for (const std::string& s : l)
      if (!s.empty()) kept.push_back(s);
    // Stops the test on a different count, because the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(kept.size(), k.kept.size()) << k.sel;
    for (std::size_t i = 0; i < kept.size(); ++i)
      EXPECT_EQ(kept[i].substr(0, k.kept[i].size()), k.kept[i]) << k.sel << " " << i;
  }
}

TEST_F(InstallInfo, CompaniesAndDemoModels) {
  // Companies are fixed only for numbers below 1000; demo models widen.
  struct Case {
    // Number 0 stands for no company being set. Below 1000 the number fills the three columns as
    // 007; 1234 does not fit, so the company line is left alone and the working combination comes
    // from the "*pacc" line, while the path in "*demmodel" can take all the digits.
    int number;
    std::string comp, demmodel, pacc;
  } cases[] = {
      {0, "*comp____:XXXDemo__company_XXX_____________PC_D____", "*demmodel:XXX/demo/model1",
       "PC_D____"},
      {7, "*comp____:007Demo__company_007_____________PC_D____", "*demmodel:007/demo/model1",
       "PC_D____"},
      {1234, "*comp____:XXXDemo__company_XXX_____________PC_Z____", "*demmodel:1234/demo/model1",
       "PC_A____"},
      {12345, "*comp____:XXXDemo__company_XXX_____________PC_Z____", "*demmodel:12345/demo/model1",
       "PC_A____"},
  };
  // Tied to the status set on the next line: under ERP_NEW the demo company's combination is PC_D,
  // which is what the cases below 1000 return.
  QapSetPaccForDemoCompany("ERP_NEW", "PC_D", c());
  qap::copy_to(c()->IUStatus, "ERP_NEW");
  for (const Case& k : cases) {
    // Drops the company of the previous case; otherwise the list would grow and number 0 would not
    // be a case without companies.
    QapFreeMvxComps(c());
    if (k.number) QapSetMvxComp(0, "Model one", k.number, c());
    Lines l = {"*pacc____:PC_A____A_____________________________1",
               "*comp____:XXXDemo__company_XXX_____________PC_Z____",
               "*demmodel:XXX/demo/model1",
               "*user____:other_______000Other_________________________PC_Q____1",
               "*user____:inst________000Old_installer_________________PC_A____1",
               "*user____:short",
               "*comp"};
    EXPECT_EQ(qap::instinfo::fix_company_lines(&l, "Model one", c()), k.pacc) << k.number;
    EXPECT_EQ(l[1], k.comp) << k.number;
    EXPECT_EQ(l[2], k.demmodel) << k.number;
    // The user's package combination: the working one where the media's
    // is not among the combinations; the installation user's own removed.
    EXPECT_EQ(l[3], "*user____:other_______000Other_________________________" + k.pacc + "1");
    EXPECT_EQ(l[4], "");
    // The combination belongs after 55 columns (10 for the key, 12 for the user, 3 digits, 30 for
    // the description), so a short line is first filled up with underscores.
    EXPECT_EQ(l[5], "*user____:short________________________________________" + k.pacc);
    // A full company line is 10 + 3 + 30 + 8 = 51 columns. The bare "*comp" is filled up to that
    // when companies are fixed and keeps its 5 characters when they are not.
    EXPECT_EQ(l[6].size(), k.number < 1000 ? 51u : 5u);
  }
  // Without a "*pacc" line and a demo company the placeholder stays.
  QapFreeDemoComps(c());
  Lines l = {"*comp____:001Company_______________________PC_Z____"};
  // The returned placeholder is eight underscores, and it also overwrites PC_Z____ in the line, so
  // the line keeps its 51 columns.
  EXPECT_EQ(qap::instinfo::fix_company_lines(&l, "none", c()), "________");
  EXPECT_EQ(l[0], "*comp____:001Company_______________________________");
}

// A company line with the description DESC in its 30 columns.
std::string comp(std::string desc) {
  // Fills up or cuts to exactly 30, which keeps the combination at its fixed column whatever the
  // description is.
  desc.resize(30, '_');
  return "*comp____:001" + desc + "PC_A____";
}

// Each run of underscores becomes one blank, and the description is filled up again with blanks to
// 30 so that the combination behind it does not move. "Demo__company" shrinks to 12 characters and
// gets 18 blanks.
TEST_F(InstallInfo, DescriptionCleanup) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {comp("Demo__company"), comp("Demo company" + std::string(18, ' '))},
      {comp("__Lead_and___three___blanks"), comp(" Lead and three blanks" + std::string(8, ' '))},
      {comp("ThirtyCharactersOfDescription!"), comp("ThirtyCharactersOfDescription!")},
      {comp("_a__b__c__d__e__f__g__h__i__j"), comp(" a b c d e f g h i j" + std::string(10, ' '))},
      {comp("a" + std::string(28, '_') + "b"), comp("a b" + std::string(27, ' '))},
      {comp(""), comp(std::string(30, ' '))},
      {"*comp____:001short", "*comp____:001short"},  // 42 characters or fewer: as it is
  };
  for (const Case& k : cases) {
    Lines l = {k.in};
    qap::instinfo::clean_descriptions(&l);
    EXPECT_EQ(l[0], k.out) << k.in;
  }
}

TEST_F(InstallInfo, ServerCopyLines) {
  qap::copy_to(c()->User, "inst");
  c()->NProc = 4;
  qap::copy_to(c()->Clan, "DE");
  // Emptied lines are left out and a line is cut at its first line break. The installation user's
  // line is added only if the lines have none for that user. "*fullupd_" appears only when an
  // application set is installed: 0 for ERP_TOLM5_UPD, 1 for ERP_NEW.
  struct Case {
    const char* what;
    Lines lines;
    int tolm, ostype, mode, applset;
    const char* status;
    std::string want;
  } cases[] = {
      {"no lines",
       {},
       3,
       1,
       0,
       0,
       "",
       "*user____:inst________000Installation user_____________PC______1\n"
       "*max_proc:4\n*update__:0\n*langinst:DE\n*langdefa:EN\n"},
      {"emptied lines and a user line",
       {"", "*user____:inst________000x", "*comp____:x"},
       3,
       1,
       0,
       1,
       "ERP_TOLM5_UPD",
       "*user____:inst________000x\n*comp____:x\n"
       "*max_proc:4\n*update__:1\n*fullupd_:0\n*langinst:DE\n*langdefa:EN\n"},
      {"older tools, silent, root as qsecofr",
       {"*user____:root________000Root", "*comp____:x"},
       2,
       5,
       2,
       1,
       "ERP_NEW",
       "*silent:1\n"
       "*user____:qsecofr_____000Qsecofr_______________________PC______1\n*comp____:x\n"
       "*user____:inst________000Installation user_____________PC______1\n"
       "*max_proc:4\n*update__:1\n*fullupd_:1\n*langinst:DE\n*langdefa:EN\n"
       "*date____:\n*qap_____:1\n"},
      {"line breaks inside lines",
       {"*comp____:a\nb\r\n"},
       3,
       1,
       0,
       0,
       "",
       "*comp____:a\n*user____:inst________000Installation user_____________PC______1\n"
       "*max_proc:4\n*update__:0\n*langinst:DE\n*langdefa:EN\n"},
  };
  for (const Case& k : cases) {
    c()->TolmVersion = k.tolm;
    c()->OSType = k.ostype;
    c()->InstallMode = k.mode;
    c()->ApplSetInstalled = k.applset;
    qap::copy_to(c()->IUStatus, k.status);
    EXPECT_EQ(qap::instinfo::server_text(k.lines, "PC______", c()), k.want) << k.what;
  }
  // The database's lines, when its parameters support Unicode.
  struct Db {
    std::map<std::string, std::string> params;
    const char* lines;
  } dbs[] = {
      {{}, ""},
      {{{"UNICODE_SUPPORTED", "FALSE"}, {"UNICODE_ENABLED", "TRUE"}}, ""},
      {{{"UNICODE_SUPPORTED", "TRUE"}}, ""},
      {{{"UNICODE_SUPPORTED", "TRUE"}, {"UNICODE_ENABLED", "TRUE"}}, "*unicode_:1\n"},
      {{{"UNICODE_SUPPORTED", "TRUE"}, {"UNICODE_ENABLED", "no"}, {"ZERO_WIDTH_FACTOR", "2\nx"}},
       "*unicode_:0\n*zerowidt:2\n"},
  };
  // With these settings "*langdefa:EN" is the last line written before those of the database,
  // which the substring check below depends on.
  c()->TolmVersion = 3;
  c()->ApplSetInstalled = 0;
  c()->InstallMode = 0;
  for (const Db& d : dbs) {
    // The source is set without a context and so outlasts this call. The lambda refers to d, which
    // is gone after its iteration; the next round replaces it, and the nullptr after the loop
    // removes the last one.
    qap::instinfo::set_db_parameter_source([&](std::string_view name, std::string* value) {
      auto it = d.params.find(std::string(name));
      if (it == d.params.end()) return false;
      *value = it->second;
      return true;
    });
    std::string text = qap::instinfo::server_text({"*comp"}, "P", c());
    // 13 is the length of "*langdefa:EN" with its line break, so the comparison starts right
    // behind that line.
    EXPECT_EQ(text.substr(text.find("*langdefa:EN\n") + 13), d.lines);
  }
  qap::instinfo::set_db_parameter_source(nullptr);

  // The installation user is padded and cut to 12, blanks as underscores.
  qap::copy_to(c()->User, "a b\nnewline");
  c()->TolmVersion = 3;
  // The name is cut at the line break before it is padded, so "newline" is gone. 34 characters
  // cover the key (10), the user (12), the digits (3) and the first 9 of the description.
  EXPECT_EQ(qap::instinfo::server_text({}, "P", c()).substr(0, 34),
            "*user____:a_b_________000Installat");
  qap::copy_to(c()->User, "averyveryverylongname");
  EXPECT_EQ(qap::instinfo::server_text({}, "P", c()).substr(0, 25), "*user____:averyveryver000");

  // The "*date____" value is a setting, cut to 44 characters.
  qortest::set_env("QAP_INSTALL_DATE_VALUE", std::string(50, 'd') + "\nx");
  EXPECT_EQ(qap::instinfo::date_value(), std::string(44, 'd'));
  qortest::unset_env("QAP_INSTALL_DATE_VALUE");
  EXPECT_EQ(qap::instinfo::date_value(), "");

  // The database prefix line.
  for (auto [db, line] :
       std::initializer_list<std::pair<const char*, const char*>>{{"oracle", "*dbprefix:ora_"},
                                                                  {"msql2000", "*dbprefix:msql"},
                                                                  {"informix", "*dbprefix:inf_"},
                                                                  {"db2", "*dbprefix:db2_"},
                                                                  {"pg", ""}}) {
    // The prefix always takes four columns, so shorter ones end in an underscore. An unlisted type
    // such as "pg" adds no line, and from version 2 on none is added for these types.
    Lines l;
    qap::copy_to(c()->DbType, db);
    c()->TolmVersion = 1;
    qap::instinfo::add_dbprefix(&l, c());
    EXPECT_EQ(l.empty() ? "" : l[0], std::string(line)) << db;
    c()->TolmVersion = 2;
    l.clear();
    qap::instinfo::add_dbprefix(&l, c());
    EXPECT_TRUE(l.empty());
  }
  c()->OSType = 1;
  qap::copy_to(c()->QorPath, "/q");
  // Version 2 is still set from the loop above. The directory depends on version and system type
  // together: version 2 gives lib/install on type 1 but tmp/dictionary on type 3, and version 3
  // gives tmp/dictionary on type 1 as well.
  EXPECT_EQ(qap::instinfo::upload_dir(c()), "/q/lib/install");
  c()->TolmVersion = 3;
  EXPECT_EQ(qap::instinfo::upload_dir(c()), "/q/tmp/dictionary");
  c()->TolmVersion = 2;
  c()->OSType = 3;
  EXPECT_EQ(qap::instinfo::upload_dir(c()), "/q/tmp/dictionary");
}

TEST_F(InstallInfo, LoadingTheMediaFile) {
  media_.files["install.info"] = "a\n*demotbls:tables1\nb\n*demotbls:tables_2\n";
  media_.files["update/install.003"] = "u1\nu2\n";
  Lines l;
  ASSERT_EQ(qap::instinfo::load(media_.media(), false, false, &l, c()), 0);
  EXPECT_EQ(l.size(), 4u);
  // The demo flag reads the update file PaccSel selects, and adds the
  // media's demo tables.
  qap::copy_to(c()->PaccSel, "FFT");
  // In "FFT" the first T is at position 3, hence update/install.003. The four lines loaded before
  // are replaced, not added to, and the demo table names have their underscores turned into
  // blanks, as single values do.
  ASSERT_EQ(qap::instinfo::load(media_.media(), true, false, &l, c()), 0);
  EXPECT_EQ(l, (Lines{"u1", "u2", "*demotbls:tables1", "*demotbls:tables 2"}));
  qap::copy_to(c()->PaccSel, "T");
  // The other flag also needs the numbered update file: "T" selects 001, which is not there, so
  // this fails even though install.info can be read.
  EXPECT_EQ(qap::instinfo::load(media_.media(), false, true, &l, c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -700);
  media_.broken.insert("install.info");
  EXPECT_EQ(qap::instinfo::load(media_.media(), false, false, &l, c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -704);
}

// The package combinations of the environment replace the media's.
TEST_F(InstallInfo, CombinationsOfTheEnvironment) {
  qortest::TempDir dir;
  qap::copy_to(c()->SupportDir, dir.path().string());
  // The temporary stream closes at the end of the statement, so the list is fully written before
  // it is read.
  std::ofstream(dir.path() / "pacclist") << "ENV1     Env one\nENV2     Env two\n";
  Lines l = {"*pacc____:PC_A____A_____________________________1", "line.0000:LINE_A______",
             "line.0001:LB", "*env_pacc:1"};
  ASSERT_EQ(qap::instinfo::add_env_pacc_lines(&l, c()), 0);
  // The media's combination is emptied in place, and the new lines go to the end. Each combination
  // gets one "*plcomb__" line for each "line." entry, here two by two. Names are padded to 8
  // columns, descriptions to 30 and line names to 12, which is why "LB" ends in ten blanks.
  EXPECT_EQ(l, (Lines{"", "line.0000:LINE_A______", "line.0001:LB", "*env_pacc:1",
                      "*pacc____:ENV1    Env one                       1",
                      "*plcomb__:ENV1    LINE_A______", "*plcomb__:ENV1    LB          ",
                      "*pacc____:ENV2    Env two                       1",
                      "*plcomb__:ENV2    LINE_A______", "*plcomb__:ENV2    LB          "}));
  // A list that cannot be had fails instead of leaving no combinations.
  std::filesystem::remove(dir.path() / "pacclist");
  l = {"*pacc____:PC_A"};
  EXPECT_EQ(qap::instinfo::add_env_pacc_lines(&l, c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -901);
}

// The whole preparation to the local target: the media fixture's
// install.info becomes the golden server copy in tmp/dictionary.
TEST_F(InstallInfo, PreparedCopyOnTheLocalTarget) {
  qortest::TempDir dir;
  std::string name;
  unsigned long error = 0;
  ASSERT_TRUE(qap::sys::computer_name(&name, &error));
  // Naming this computer as the host makes the target a local one, so the copy is made within the
  // temporary directory.
  qap::copy_to(c()->Hostname, name);
  fs::create_directories(dir.path() / "env" / "tmp" / "dictionary");
  fs::create_directories(dir.path() / "support");
  qap::copy_to(c()->QorPath, (dir.path() / "env").string());
  qap::copy_to(c()->SupportDir, (dir.path() / "support").string());
  qap::copy_to(c()->TmpDir, dir.path().string());
  qap::copy_to(c()->CdDir, QAP_TEST_DATA "/media");
  qap::copy_to(c()->PaccSel, "TFT");
  qap::copy_to(c()->IUStatus, "ERP_NEW");
  c()->OSType = 3;
  c()->TolmVersion = 3;
  c()->NProc = 2;
  QapSetMvxComp(0, "Model one", 7, c());
  // A start value the call must overwrite, so the 1 checked below cannot be left over.
  int tools = -1;
  ASSERT_EQ(QapPrepareInstallInfo(&tools, 0, 0, 0, "Model one", c()), 0);
  EXPECT_EQ(tools, 1);
  std::string golden = slurp(fs::path(QAP_TEST_DATA) / "install.info.golden");
#ifdef _WIN32
  // Written as a text file, and copied as it is to the local target.
  std::string crlf;
  // The golden file has bare line feeds, while text mode on Windows writes each as a carriage
  // return and line feed; the expectation is widened the same way.
  for (char ch : golden) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  golden = crlf;
#endif
  // The prepared file stays in the support directory and is also put into the target's
  // tmp/dictionary; both must match byte for byte.
  EXPECT_EQ(slurp(dir.path() / "support" / "install.info"), golden);
  EXPECT_EQ(slurp(dir.path() / "env" / "tmp" / "dictionary" / "install.info"), golden);
  // A target directory that cannot be made: -901, and no server copy.
  fs::remove_all(dir.path() / "env" / "tmp");
  // A plain file with the name of the parent directory keeps tmp/dictionary from being created,
  // which works without changing permissions.
  std::ofstream(dir.path() / "env" / "tmp") << "a file";
  EXPECT_EQ(QapPrepareInstallInfo(&tools, 0, 0, 0, "Model one", c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -901);
  // The obstructing file must still be there as a file: the failed call may not replace it with a
  // directory.
  EXPECT_FALSE(fs::is_directory(dir.path() / "env" / "tmp"));
}

}  // namespace
