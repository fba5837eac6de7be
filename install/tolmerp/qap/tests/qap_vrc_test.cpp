// The version table, the update list, the demo company lists and the
// solution header lookups: growth, the info file lines written and read
// back (also through the client info file), the lookups and the lines a
// hostile info file holds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "qap.h"
#include "qap_fixture.h"
#include "qap_int.h"
#include "qap_sys.h"
#include "qap_vrc.h"
#include "qortest.h"

namespace {

using qap::sys::kSep;

// Fixture whose lines() turns the lists into info file text and whose read() feeds such text back
// through a reader. A round trip test compares the text before and after, with the lists freed in
// between.
class Lists : public qaptest::ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    qap::copy_to(ctx_->TmpDir, dir_.path().string());
  }
  // The order is fixed: table, Mvx companies, demo companies. A list without entries adds no line,
  // so a test that fills only one kind can compare the whole string.
  std::string lines() {
    std::string out;
    qap::vrc::write_vrcs(&out);
    qap::vrc::write_mvx_comps(&out);
    qap::vrc::write_demo_comps(&out);
    return out;
  }
  // Reads TEXT as an info file through READER.
  int read(int (*reader)(const char*, QapData*), const std::string& text) {
    // The readers take a path, not text, so the text goes through a file in the test's directory.
    qortest::write_file(path("in.info"), text);
    return reader(path("in.info").c_str(), c());
  }
};

// SUPER stays empty unless given, which matters to the lookups that skip headers without super
// base VRCs.
qap::vrc::Header header(const char* product, const char* base, const char* super = "") {
  qap::vrc::Header h;
  h.pmc_key = product;
  h.basevrcs = base;
  h.superbasevrcs = super;
  return h;
}

// The braces zero the whole struct, so fields not set here read as empty strings.
QapPackage package(const char* name, const char* super = "") {
  QapPackage p{};
  qap::copy_to(p.name, name);
  qap::copy_to(p.superbasevrc, super);
  return p;
}

TEST_F(Lists, TableGrowsOnSetAndChecksIndexes) {
  // Setting row 2, column 3 in an empty table makes rows 0 to 2 and, in row 2, columns 0 to 3.
  // Rows 0 and 1 exist without columns.
  ASSERT_EQ(QapSetBaseVRC(2, 3, "T70_a", 1, c()), 0);
  EXPECT_EQ(QapGetNumPMCKeys(), 3);
  EXPECT_EQ(QapGetNumVRCs(0), 0);
  EXPECT_EQ(QapGetNumVRCs(2), 4);
  // Asking for the count of a row that does not exist gives 0 and not an error.
  EXPECT_EQ(QapGetNumVRCs(9), 0);
  // The outputs start with values the table does not hold, so a call that left them untouched
  // would show.
  char vrc[13] = "x";
  int sel = 5, flag = 5;
  // The columns skipped by the growth read as an empty VRC, not selected, with flag -1.
  for (int col = 0; col < 3; ++col) {
    ASSERT_EQ(QapGetBaseVRC(2, col, vrc, &sel, &flag, c()), 0);
    EXPECT_STREQ(vrc, "");
    EXPECT_EQ(sel, 0);
    EXPECT_EQ(flag, -1);
  }
  ASSERT_EQ(QapGetBaseVRC(2, 3, vrc, &sel, &flag, c()), 0);
  EXPECT_STREQ(vrc, "T70_a");
  EXPECT_EQ(sel, 1);

  // With three rows and four columns in row 2, {3, 0} and {2, 4} lie just past the end, the
  // negative ones just before the start, and {6, 0} far outside.
  struct Bad {
    int row, col;
  } bad[] = {{6, 0}, {-1, 0}, {2, 4}, {2, -1}, {3, 0}};
  for (const Bad& b : bad) {
    c()->ErrorNr = 0;
    EXPECT_EQ(QapGetBaseVRC(b.row, b.col, vrc, &sel, &flag, c()), -1) << b.row << "," << b.col;
    // The unary plus makes a copy of the value; EXPECT_EQ would otherwise bind a reference to the
    // field itself.
    EXPECT_EQ(+c()->ErrorNr, -2170);
  }
  // Row 6 is refused as an index, while row 5 below gets as far as the allocation and fails with
  // -2171. The row limit for setting therefore lies at 5.
  EXPECT_EQ(QapSetBaseVRC(6, 0, "X", 1, c()), -1);
  EXPECT_EQ(QapGetNumPMCKeys(), 3);
  // A column far beyond any real table fails as memory, the table kept.
  EXPECT_EQ(QapSetBaseVRC(5, 2147483647, "X", 1, c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -2171);
  // The failed call must not leave rows 3 to 5 behind.
  EXPECT_EQ(QapGetNumPMCKeys(), 3);

  // Texts replace each other; a long VRC is cut to 12.
  ASSERT_EQ(QapSetUpdateVRC(2, 3, "a-long-update-list", c()), 0);
  ASSERT_EQ(QapSetUpdateVRC(2, 3, "u2", c()), 0);
  char text[QAP_VRC_TEXT_MAX];
  ASSERT_EQ(QapGetUpdateVRC(2, 3, text, c()), 0);
  EXPECT_STREQ(text, "u2");
  ASSERT_EQ(QapGetSuperUpdateVRC(2, 0, text, c()), 0);
  EXPECT_STREQ(text, "");
  ASSERT_EQ(QapSetBaseVRC(0, 0, "0123456789abcdef", 0, c()), 0);
  ASSERT_EQ(QapGetBaseVRC(0, 0, vrc, &sel, &flag, c()), 0);
  // Of the 16 characters the first 12 stay, which with the terminator fill the 13 bytes of vrc.
  EXPECT_STREQ(vrc, "0123456789ab");

  EXPECT_EQ(QapFreeVRCs(c()), 0);
  EXPECT_EQ(QapGetNumPMCKeys(), 0);
}

TEST_F(Lists, TableRoundTripThroughInfoLines) {
  ASSERT_EQ(QapSetBaseVRC(1, 0, "T70_a", 1, c()), 0);
  ASSERT_EQ(QapSetBaseVRC(1, 1, "T71_b", 0, c()), 0);
  ASSERT_EQ(QapSetUpdateVRC(1, 0, "T70_a_1,T70_a_2", c()), 0);
  ASSERT_EQ(QapSetSuperUpdateVRC(1, 1, "S1", c()), 0);
  ASSERT_EQ(QapSetPaccs(1, 0, "P1,P2", "one,two", -1, c()), 0);
  ASSERT_EQ(QapSetPaccs(1, 1, "P3", "three", 1, c()), 0);
  std::string text = lines();
  // Row 0 has no columns but still gets its count line, as the rows are numbered by position.
  // Empty texts get no line. A "~" before the base VRC marks it as not selected, and the flag
  // follows the paccs behind a ";".
  EXPECT_EQ(text,
            "numVRCs[0]=0\n"
            "numVRCs[1]=2\n"
            "szVRCs[1][0].szBaseVRC=T70_a\n"
            "szVRCs[1][0].szUpdateVRCs=T70_a_1,T70_a_2\n"
            "szVRCs[1][0].szPaccs=P1,P2;-1\n"
            "szVRCs[1][0].szPaccDescs=one,two\n"
            "szVRCs[1][1].szBaseVRC=~T71_b\n"
            "szVRCs[1][1].szSuperUpdateVRCs=S1\n"
            "szVRCs[1][1].szPaccs=P3;1\n"
            "szVRCs[1][1].szPaccDescs=three\n");
  // The table is emptied first, so what is compared next can only come from the file.
  QapFreeVRCs(c());
  ASSERT_EQ(read(QapGetVRCsFromFile, text), 0);
  // The one difference after the round trip is the flag -1, which is read back as 0.
  EXPECT_EQ(lines(), std::string(text).replace(text.find(";-1"), 3, ";0"));
  char vrc[13];
  int sel = 9, flag = 9;
  ASSERT_EQ(QapGetBaseVRC(1, 1, vrc, &sel, &flag, c()), 0);
  // The "~" was taken off the VRC again and turned into selection 0.
  EXPECT_EQ(sel, 0);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(QapGetBaseVRC(1, 0, vrc, &sel, &flag, c()), 0);
  EXPECT_EQ(sel, 1);
  EXPECT_EQ(flag, 0);
  // A missing file adds nothing.
  EXPECT_EQ(QapGetVRCsFromFile(path("none.info").c_str(), c()), 0);
}

TEST_F(Lists, InfoLinesOfAHostileFile) {
  // Descriptions before their combinations are replaced by the later
  // paccs line; entries beyond the announced count, unknown keys, keys
  // with the index in another form and lines without "=" are ignored; a
  // huge announced count costs nothing.
  ASSERT_EQ(read(QapGetVRCsFromFile,
                 "szVRCs[0][0].szBaseVRC=early\n"
                 "numVRCs[0]=2147483647\n"
                 "numVRCs[3]=-5\n"
                 "numVRCs[5]=2147483647\n"
                 "szVRCs[5][2147483647].szBaseVRC=past\n"
                 "szVRCs[0][1].szPaccDescs=d1\n"
                 "szVRCs[0][0].szBaseVRC=  B0  \n"
                 "szVRCs[0][0].szPaccDescs=d0\n"
                 "szVRCs[0][0].szPaccs= P0 \n"
                 "szVRCs[0][01].szBaseVRC=zero-led\n"
                 "szVRCs[0][1]x.szBaseVRC=garbage\n"
                 "szVRCs[3][0].szBaseVRC=negative\n"
                 "szVRCs[6][0].szBaseVRC=row6\n"
                 "szVRCs[0][99999999999].szBaseVRC=huge\n"
                 "szVRCs[0][2147483646].szBaseVRC=far\n"
                 "szVRCs[0][1].szPaccs=nosemicolon\n"
                 "szVRCs[0][1]\n"
                 "szVRCs[0][1].szBaseVRC=a=b\n"),
            0);
  // Rows 3 and 5 were announced but got no entry: a count of -5 admits none, and index 2147483647
  // is not below the count 2147483647. Announcing alone adds no row.
  EXPECT_EQ(QapGetNumPMCKeys(), 1);
  // The highest entry stored is [0][1], so the row has two columns although 2147483647 were
  // announced.
  EXPECT_EQ(QapGetNumVRCs(0), 2);
  EXPECT_EQ(QapGetNumVRCs(5), 0);
  char paccs[QAP_VRC_TEXT_MAX], descs[QAP_VRC_TEXT_MAX], vrc[13];
  int flag = 9, sel = 9;
  ASSERT_EQ(QapGetPaccs(0, 0, paccs, descs, &flag, c()), 0);
  // The blanks around the value are gone, and without a ";" the flag below is 0.
  EXPECT_STREQ(paccs, "P0");
  EXPECT_STREQ(descs, "");
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(QapGetBaseVRC(0, 0, vrc, &sel, &flag, c()), 0);
  EXPECT_STREQ(vrc, "B0");
  ASSERT_EQ(QapGetPaccs(0, 1, paccs, descs, &flag, c()), 0);
  EXPECT_STREQ(paccs, "nosemicolon");
  EXPECT_STREQ(descs, "");
  ASSERT_EQ(QapGetBaseVRC(0, 1, vrc, &sel, &flag, c()), 0);
  // Only the first "=" separates key and value. This line is the last of the file and comes after
  // the far index that failed, so a refused entry does not end the read.
  EXPECT_STREQ(vrc, "a=b");
  EXPECT_EQ(+c()->ErrorNr, -2171);  // the far index, refused as memory

  // Paccs containing ";" are written so that the flag survives.
  QapFreeVRCs(c());
  ASSERT_EQ(QapSetBaseVRC(0, 0, "B", 1, c()), 0);
  // Both texts carry a line break followed by something that looks like an info line. Written as
  // it is, the first would announce nine entries for row 0 when read back.
  ASSERT_EQ(QapSetPaccs(0, 0, "P;1\nnumVRCs[0]=9", "d\nx=y", 1, c()), 0);
  std::string text = lines();
  EXPECT_EQ(text.find("numVRCs[0]=9"), std::string::npos);
  EXPECT_EQ(text.find("x=y"), std::string::npos);
  QapFreeVRCs(c());
  ASSERT_EQ(read(QapGetVRCsFromFile, text), 0);
  ASSERT_EQ(QapGetPaccs(0, 0, paccs, descs, &flag, c()), 0);
  // The text from the ";" on is lost in the round trip, but the flag is the one that was set.
  EXPECT_STREQ(paccs, "P");
  EXPECT_EQ(flag, 1);
}

TEST_F(Lists, IndexInKey) {
  // The count is an exclusive limit: an index equal to it gives -1, the result for a key without a
  // usable index.
  struct Case {
    const char* key;
    int64_t count, want;
  } cases[] = {
      {"szMvxComps[0]", 1, 0},
      {"szMvxComps[1]", 1, -1},
      {"xszMvxComps[3]y", 4, 3},
      {"szMvxComps[03]", 4, -1},
      {"szMvxComps[-1]", 4, -1},
      {"szMvxComps[12]", 13, 12},
      {"szMvxComps[5]szMvxComps[2]", 9, 2},
      {"szMvxComps[2147483647]", 2147483647, -1},
      {"szMvxComps[2147483646]", 2147483647, 2147483646},
      {"szMvxComps[", 4, -1},
      {"szMvxComps[1", 4, -1},
      {"szMvxComps[[1]]", 4, -1},
  };
  // In "szMvxComps[5]szMvxComps[2]" the last index counts, so the result is 2. Text around the
  // name does no harm, but "[03]" is refused because an index has to be written the way the writer
  // does, without leading zeros.
  for (const Case& k : cases)
    EXPECT_EQ(qap::vrc::index_in_key(k.key, "szMvxComps", k.count), k.want) << k.key;
}

TEST_F(Lists, UpdateListAndTableLookups) {
  ASSERT_EQ(QapSetUpdateVRCAndPackages("U1", "a,b", c()), 0);
  ASSERT_EQ(QapSetUpdateVRCAndPackages("U2", "c", c()), 0);
  // The second "U1" replaces the packages of the first in place: the count stays 2 and "U1" keeps
  // index 0.
  ASSERT_EQ(QapSetUpdateVRCAndPackages("U1", "d", c()), 0);
  EXPECT_EQ(QapGetNumUpdateVRCs(), 2);
  char vrc[13], text[QAP_VRC_TEXT_MAX], descs[QAP_VRC_TEXT_MAX];
  ASSERT_EQ(QapGetUpdateVRCAndPackages(0, vrc, text, c()), 0);
  EXPECT_STREQ(vrc, "U1");
  EXPECT_STREQ(text, "d");
  EXPECT_EQ(QapGetUpdateVRCAndPackages(2, vrc, text, c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -2170);
  QapFreeUpdateVRCs(c());
  EXPECT_EQ(QapGetNumUpdateVRCs(), 0);

  ASSERT_EQ(QapSetBaseVRC(0, 0, "T", 1, c()), 0);
  ASSERT_EQ(QapSetPaccs(0, 0, "TP", "tools", 1, c()), 0);
  // "A" stands in rows 1 and 2 with different selections and, further on, different texts, so each
  // lookup by name shows which row it took.
  ASSERT_EQ(QapSetBaseVRC(1, 0, "A", 0, c()), 0);
  ASSERT_EQ(QapSetBaseVRC(2, 0, "A", 1, c()), 0);
  ASSERT_EQ(QapSetUpdateVRC(2, 0, "A_2", c()), 0);
  ASSERT_EQ(QapSetPaccsForBaseVRC("A", "P1", "one", 1, c()), 0);
  // This has to follow the call by name, so that row 2 holds "P2" whichever rows that call wrote.
  ASSERT_EQ(QapSetPaccs(2, 0, "P2", "two", 0, c()), 0);
  // The lookups by name answer 2 when nothing is found, as opposed to -1 for an error.
  EXPECT_EQ(QapSetPaccsForBaseVRC("none", "P", "d", 1, c()), 2);
  // The first entry with the VRC that has update VRCs.
  EXPECT_EQ(QapGetUpdateVRCForBaseVRC("A", text, c()), 0);
  EXPECT_STREQ(text, "A_2");
  // "A" is in the table, but neither row has super update VRCs, which also counts as not found.
  EXPECT_EQ(QapGetSuperUpdateVRCForBaseVRC("A", text, c()), 2);
  int sel = 7, flag = 7;
  EXPECT_EQ(QapIsBaseVRCSelected("A", &sel, c()), 0);
  // Row 1 decides, as the first with this VRC, although row 2 is selected.
  EXPECT_EQ(sel, 0);
  // An unknown VRC is reported as not selected with result 0, not with the 2 of the other lookups;
  // only an empty name is an error.
  EXPECT_EQ(QapIsBaseVRCSelected("none", &sel, c()), 0);
  EXPECT_EQ(sel, 0);
  EXPECT_EQ(QapIsBaseVRCSelected("", &sel, c()), -1);
  std::strcpy(text, "kept");
  EXPECT_EQ(QapGetPaccsForBaseVRC("A", text, descs, &flag, c()), 0);
  EXPECT_STREQ(text, "P1");
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(QapGetPaccsForBaseVRC("none", text, descs, &flag, c()), 2);
  // All paccs but the tools' ones, joined by commas.
  text[0] = descs[0] = 0;
  // Here the 2 comes with both texts filled. Row 0 holds the tools' "TP" and is left out; rows 1
  // and 2 follow in table order, the descriptions in step with the paccs.
  EXPECT_EQ(QapGetAllPaccs(text, descs, c()), 2);
  EXPECT_STREQ(text, "P1,P2");
  EXPECT_STREQ(descs, "one,two");
  QapPackage p{};
  EXPECT_EQ(QapGetPackageForBaseVRC("A", 0, &p, c()), 2);
}

TEST_F(Lists, HeaderLookups) {
  char text[QAP_VRC_TEXT_MAX] = "", descs[QAP_VRC_TEXT_MAX] = "";
  // The VRC is passed as a writable buffer because the call trims it in place, even when it finds
  // no header.
  char vrc[QAP_VRC_TEXT_MAX] = " A ";
  EXPECT_EQ(QapGetSuperBaseVRCsForBaseVRC(vrc, 0, text, c()), 2);
  EXPECT_STREQ(vrc, "A");
  EXPECT_EQ(QapGetPaccsForBaseVRCFromHeaders("PMC_Core_Applications", "A", text, descs, c()), 2);

  // Two hits, the longer super base text wins; the tools' headers and
  // headers without super base VRCs do not count.
  qap::vrc::Header h1 = header("PMC_Core_Applications", "A, B", "S1");
  h1.packcomb = " PC1 ";
  h1.paccdesc = "first ";
  h1.pcflag = "5";
  h1.update_vrc = "7_a";
  h1.packages = {package("01", "S1"), package("02", "S9")};
  qap::vrc::Header h2 = header("PMC_Core_Applications", "X,A", "S1,S2");
  // With the longest super base text, h3 would win the first lookup if the tools' headers counted.
  qap::vrc::Header h3 = header("PMC_Core_Tools", "A", "S1,S2,S3");
  qap::vrc::Header h4 = header("PMC_Core_Applications", "A_ta", "");
  h4.pcflag = "5";
  // The order of adding matters: "A" is in both h1 and h2, and the lookups below that return h1's
  // texts meet h1 first.
  for (auto* h : {&h1, &h2, &h3, &h4}) ASSERT_EQ(qap::vrc::add_header(*h, c()), 0);
  std::strcpy(vrc, "A");
  EXPECT_EQ(QapGetSuperBaseVRCsForBaseVRC(vrc, 0, text, c()), 0);
  EXPECT_STREQ(text, "S1,S2");
  // With 1 instead of 0 the answer is h1's text "S1", not the longest one.
  EXPECT_EQ(QapGetSuperBaseVRCsForBaseVRC(vrc, 1, text, c()), 0);
  EXPECT_STREQ(text, "S1");
  std::strcpy(vrc, "Q");
  EXPECT_EQ(QapGetSuperBaseVRCsForBaseVRC(vrc, 0, text, c()), 2);

  EXPECT_EQ(QapGetPaccsForBaseVRCFromHeaders("PMC_Core_Applications", "A", text, descs, c()), 0);
  // " PC1 " and "first " were stored with blanks; the lookup returns them trimmed.
  EXPECT_STREQ(text, "PC1");
  EXPECT_STREQ(descs, "first");
  EXPECT_EQ(QapGetUVRCFromHeaders("PMC_Core_Applications", "A", text, c()), 0);
  EXPECT_STREQ(text, "7_a");
  EXPECT_EQ(QapGetUVRCFromHeaders("PMC_Core_Applications", "Z", text, c()), 2);

  // "_ta" with flag 5: "4" only when the table has paccs for it.
  char flag[2] = "";
  EXPECT_EQ(QapGetPCFlagForBaseVRCFromHeaders("PMC_Core_Applications", "A_ta", flag, c()), 0);
  EXPECT_STREQ(flag, "5");
  // No paccs are set on this entry; adding it to the table is enough to turn the "5" into "4"
  // below.
  ASSERT_EQ(QapSetBaseVRC(1, 0, "A_ta", 1, c()), 0);
  EXPECT_EQ(QapGetPCFlagForBaseVRCFromHeaders("PMC_Core_Applications", "A_ta", flag, c()), 0);
  EXPECT_STREQ(flag, "4");
  EXPECT_EQ(QapGetPCFlagForBaseVRCFromHeaders("PMC_Core_Applications", "A", flag, c()), 0);
  EXPECT_STREQ(flag, "5");
  EXPECT_EQ(QapGetPCFlagForBaseVRCFromHeaders("PMC_Harbor", "A", flag, c()), 2);

  // Packages from the first header of the product whose first base VRC
  // matches, each name once.
  ASSERT_EQ(QapSetBaseVRC(1, 1, "A", 1, c()), 0);
  ASSERT_EQ(QapSetPackagesToInstall("PMC_Core_Applications", c()), 0);
  // The second call must not add "01" and "02" again: index 2 below still finds nothing.
  ASSERT_EQ(QapSetPackagesToInstall("PMC_Core_Applications", c()), 0);
  QapPackage p{};
  EXPECT_EQ(QapGetPackageForBaseVRC("A", 1, &p, c()), 0);
  EXPECT_STREQ(p.name, "02");
  EXPECT_EQ(QapGetPackageForBaseVRC("A", 2, &p, c()), 2);
  QapFreePackages(1, c());
  EXPECT_EQ(QapGetPackageForBaseVRC("A", 0, &p, c()), 2);

  // Localization: a header with super base VRCs listing the VRC.
  EXPECT_EQ(QapSetLocalizationVRC("B", c()), 2);  // no table entry
  // 1 is the success result here. "B" failed for want of a table entry; "A_ta" fails below because
  // its header has no super base VRCs.
  EXPECT_EQ(QapSetLocalizationVRC("A", c()), 1);
  EXPECT_EQ(QapIsLocalizationVRC("A", c()), 1);
  EXPECT_EQ(QapIsLocalizationVRC("A_ta", c()), 0);
  EXPECT_EQ(QapSetLocalizationVRC("A_ta", c()), 2);
}

TEST_F(Lists, OldBaseFallbacks) {
  // A header listing "2.0_t6_bo" sends both lookups to the header whose
  // last base VRC is "T61_a"; the update VRC gets "b" behind its second
  // underscore.
  qap::vrc::Header h1 = header("PMC_Core_Applications", "2.0_t6_bo", "S");
  // This text must not come out, although h1 is the header that lists the VRC asked for.
  h1.packcomb = "OLD";
  qap::vrc::Header h2 = header("PMC_Core_Applications", "Y,T61_a", "");
  h2.packcomb = "NEW";
  h2.paccdesc = "new";
  h2.update_vrc = "T61_a_c";
  ASSERT_EQ(qap::vrc::add_header(h1, c()), 0);
  ASSERT_EQ(qap::vrc::add_header(h2, c()), 0);
  char text[QAP_VRC_TEXT_MAX] = "", descs[QAP_VRC_TEXT_MAX] = "";
  EXPECT_EQ(
      QapGetPaccsForBaseVRCFromHeaders("PMC_Core_Applications", "2.0_t6_bo", text, descs, c()), 0);
  EXPECT_STREQ(text, "NEW");
  EXPECT_EQ(QapGetUVRCFromHeaders("PMC_Core_Applications", "2.0_t6_bo", text, c()), 0);
  // Of "T61_a_c" the part up to the second underscore stays and the "c" gives way to "b".
  EXPECT_STREQ(text, "T61_a_b");
}

TEST_F(Lists, BaseVRCSetsFile) {
  // Without a header of the product the result is 2 and no file is created.
  EXPECT_EQ(QapCreateBaseVRCsInfoFile(path("sets").c_str(), "PMC_Harbor", c()), 2);
  EXPECT_FALSE(qap::sys::file_exists(path("sets")));
  // H1's super base list names H0's base VRC: H0's sets come first; the
  // package's super base VRC that starts a text already is not added.
  qap::vrc::Header h0 = header("PMC_Harbor", "B0", "");
  qap::vrc::Header h1 = header("PMC_Harbor", "B1,B2", "B0,B9");
  h1.packages = {package("01", "B0"), package("02", "S7"), package("03", "")};
  qap::vrc::Header other = header("PMC_Ulvar_Quay", "Q", "");
  // h1 is added before h0, so the order in the file must come from the super base list and not
  // from the order of adding.
  for (auto* h : {&h1, &h0, &other}) ASSERT_EQ(qap::vrc::add_header(*h, c()), 0);
  ASSERT_EQ(QapCreateBaseVRCsInfoFile(path("sets").c_str(), "PMC_Harbor", c()), 0);
  // h0 gives "B0"; h1 gives its super base list "B0,B9", then "B1,B2", then "S7" from package 02.
  // Package 01 is left out, since "B0" already starts a text, and package 03 has nothing to add.
  // The doubled carriage return is what "\r\n" becomes when written to a text mode file on
  // Windows.
  EXPECT_EQ(qortest::read_file(path("sets")), "B0\r\r\nB0,B9\r\r\nB1,B2\r\r\nS7\r\r\n");
  // The directory does not exist, so the file cannot be created.
  EXPECT_EQ(QapCreateBaseVRCsInfoFile(path("no/dir/sets").c_str(), "PMC_Harbor", c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -700);
}

TEST_F(Lists, DemoCompanyLists) {
  // Index 3 in an empty list makes four entries; 0 to 2 have an empty name and number 0.
  ASSERT_EQ(QapSetMvxComp(3, "M3", 33, c()), 0);
  EXPECT_EQ(QapGetNumMvxComps(), 4);
  char name[50] = "x", pacc[9] = "x";
  int no = 5;
  ASSERT_EQ(QapGetMvxComp(1, name, &no, c()), 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(no, 0);
  EXPECT_EQ(QapGetMvxComp(4, name, &no, c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -2170);
  EXPECT_EQ(QapSetMvxComp(-1, "M", 1, c()), -1);
  // The entry count for this index would not fit an int. The call fails with the memory error and
  // the four entries stay.
  EXPECT_EQ(QapSetMvxComp(2147483647, "M", 1, c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -2171);
  EXPECT_EQ(QapGetNumMvxComps(), 4);

  // Two entries with one name: both updated; a new name appended.
  ASSERT_EQ(QapSetMvxComp(0, "M3", 1, c()), 0);
  EXPECT_EQ(QapSetNoForMvxCompany("M3", 44, c()), 0);
  EXPECT_EQ(QapGetNoForMvxCompany("M3", &no, c()), 0);
  EXPECT_EQ(no, 44);
  // The lookup by name returns just one number, so the second "M3" is checked by its index.
  ASSERT_EQ(QapGetMvxComp(3, name, &no, c()), 0);
  EXPECT_EQ(no, 44);
  EXPECT_EQ(QapSetNoForMvxCompany("New", 7, c()), 0);
  EXPECT_EQ(QapGetNumMvxComps(), 5);
  // A name that is not found leaves the number as it was; -3 would show any write.
  no = -3;
  EXPECT_EQ(QapGetNoForMvxCompany("none", &no, c()), 2);
  EXPECT_EQ(no, -3);
  EXPECT_EQ(QapRemoveMvxComp(1, c()), 0);
  // Removing an index past the end succeeds and changes nothing.
  EXPECT_EQ(QapRemoveMvxComp(99, c()), 0);
  EXPECT_EQ(QapGetNumMvxComps(), 4);
  // The entries behind the removed one moved up, so index 1 is now the empty entry that was at 2.
  ASSERT_EQ(QapGetMvxComp(1, name, &no, c()), 0);
  EXPECT_STREQ(name, "");

  // Demo companies: the last package combination of a name wins.
  ASSERT_EQ(QapSetDemoComp(0, "D", "PA", c()), 0);
  ASSERT_EQ(QapSetDemoComp(1, "D", "PB", c()), 0);
  ASSERT_EQ(QapSetDemoComp(2, "E", "PCOMBINATION", c()), 0);
  EXPECT_EQ(QapGetPaccForDemoCompany("D", pacc, c()), 0);
  EXPECT_STREQ(pacc, "PB");
  // An unknown demo company also gives 0 and leaves the buffer alone: "PB" is still the answer of
  // the call before. A caller can tell only by clearing the buffer first.
  EXPECT_EQ(QapGetPaccForDemoCompany("none", pacc, c()), 0);
  EXPECT_STREQ(pacc, "PB");
  ASSERT_EQ(QapGetDemoComp(2, name, pacc, c()), 0);
  // The package combination is cut to 8 characters, which with the terminator fill the 9 bytes of
  // pacc.
  EXPECT_STREQ(pacc, "PCOMBINA");
  EXPECT_EQ(QapGetDemoComp(3, name, pacc, c()), -1);
  EXPECT_EQ(QapSetPaccForDemoCompany("F", "PF", c()), 0);
  EXPECT_EQ(QapGetNumDemoComps(), 4);

  // Free, then a new list.
  EXPECT_EQ(QapFreeMvxComps(c()), 0);
  EXPECT_EQ(QapGetNumMvxComps(), 0);
  ASSERT_EQ(QapSetMvxComp(0, "N", 1, c()), 0);
  EXPECT_EQ(QapGetNumMvxComps(), 1);
  EXPECT_EQ(QapFreeDemoComps(c()), 0);
  EXPECT_EQ(QapGetNumDemoComps(), 0);
}

TEST_F(Lists, DemoCompanyInfoLines) {
  ASSERT_EQ(QapSetMvxComp(0, "Model A", 7, c()), 0);
  ASSERT_EQ(QapSetMvxComp(1, "Model B", 1234, c()), 0);
  ASSERT_EQ(QapSetDemoComp(0, "Demo", "PC1", c()), 0);
  std::string text = lines();
  EXPECT_EQ(text,
            "numMvxComps=2\nszMvxComps[0]=Model A:7\nszMvxComps[1]=Model B:1234\n"
            "numDemoComps=1\nszDemoComps[0]=Demo:PC1\n");
  QapFreeMvxComps(c());
  QapFreeDemoComps(c());
  ASSERT_EQ(read(QapGetMvxCompsFromFile, text), 0);
  ASSERT_EQ(read(QapGetDemoCompsFromFile, text), 0);
  EXPECT_EQ(lines(), text);

  // Entry lines before the count, past it, with a huge count, and the
  // malformed values that end the read (the lines before them stored).
  struct Case {
    int (*reader)(const char*, QapData*);
    const char* file;
    int result, error, count;
  } cases[] = {
      {QapGetMvxCompsFromFile, "szMvxComps[1]=A:1\nnumMvxComps=2\nszMvxComps[2]=B:2\n", 0, 0, 0},
      {QapGetMvxCompsFromFile, "numMvxComps=2147483647\nszMvxComps[2]= B : 2 \n", 0, 0, 3},
      {QapGetMvxCompsFromFile, "numMvxComps=-4\nszMvxComps[0]=B:2\n", 0, 0, 0},
      {QapGetMvxCompsFromFile,
       "numMvxComps=3\nszMvxComps[0]=A:1\nszMvxComps[1]=nocolon\n"
       "szMvxComps[2]=C:3\n",
       -1, -1811, 1},
      {QapGetMvxCompsFromFile, "numMvxComps=3\nszMvxComps[0]=:1\n", -1, -1811, 0},
      {QapGetMvxCompsFromFile, "numMvxComps=3\nszMvxComps[0]=A:x\n", -1, -1811, 0},
      {QapGetMvxCompsFromFile, "numMvxComps=3\nszMvxComps[0]\nszMvxComps[0]=A:1:2\n", -1, -1811, 0},
      {QapGetMvxCompsFromFile, "numMvxComps=9\nszMvxComps[99999]=A:1\n", 0, 0, 0},
      {QapGetMvxCompsFromFile, "numMvxComps=2147483647\nszMvxComps[2147483646]=A:1\n", -1, -2171,
       0},
      {QapGetDemoCompsFromFile, "numDemoComps=1\nszDemoComps[0]=nocolon\n", -1, -1808, 0},
      {QapGetDemoCompsFromFile, "numDemoComps=1\nszDemoComps[0]=D:\n", -1, -1808, 0},
      {QapGetDemoCompsFromFile, "numDemoComps=1\nszDemoComps[0]=D: P \n", 0, 0, 1},
  };
  // In the first case [1] comes before the count and [2] is not below it, so nothing is stored; in
  // the second, index 2 alone makes three entries. The case with "nocolon" keeps entry 0 and never
  // reaches entry 2. Unlike the table's reader, this one returns -1 when an index is too large for
  // memory.
  for (const Case& k : cases) {
    QapFreeMvxComps(c());
    QapFreeDemoComps(c());
    // Reset by hand, so that an expected 0 is not spoiled by the error of the case before.
    c()->ErrorNr = 0;
    EXPECT_EQ(read(k.reader, k.file), k.result) << k.file;
    EXPECT_EQ(+c()->ErrorNr, k.error) << k.file;
    int n = k.reader == QapGetMvxCompsFromFile ? QapGetNumMvxComps() : QapGetNumDemoComps();
    EXPECT_EQ(n, k.count) << k.file;
  }
  EXPECT_EQ(QapGetMvxCompsFromFile(path("none").c_str(), c()), 0);
}

TEST_F(Lists, ListsSurviveTheClientInfoFile) {
  // Beside the context's fields, the client info file keeps the table and
  // both demo lists, which their readers take back from it.
  ASSERT_EQ(QapSetBaseVRC(1, 0, "T70_a", 0, c()), 0);
  // The flag is 1 on purpose of the comparison below: a -1 would be read back as 0 and the texts
  // would differ.
  ASSERT_EQ(QapSetPaccs(1, 0, "P1", "one", 1, c()), 0);
  ASSERT_EQ(QapSetMvxComp(0, "Model", 12, c()), 0);
  ASSERT_EQ(QapSetDemoComp(0, "Demo", "PC", c()), 0);
  qap::copy_to(c()->DbType, "pg");
  ASSERT_EQ(QapSaveInstInfo(0, c()), 0);
  std::string file = path("QorClient.info");
  // Taken before the lists are freed; after that the file is the only source they can be filled
  // from.
  std::string before = lines();
  QapFreeVRCs(c());
  QapFreeMvxComps(c());
  QapFreeDemoComps(c());
  ASSERT_EQ(QapGetVRCsFromFile(file.c_str(), c()), 0);
  ASSERT_EQ(QapGetMvxCompsFromFile(file.c_str(), c()), 0);
  ASSERT_EQ(QapGetDemoCompsFromFile(file.c_str(), c()), 0);
  EXPECT_EQ(lines(), before);
  // A fresh context, so that DbType can only come from the file and not from the one that saved
  // it.
  auto back = std::make_unique<QapData>();
  std::memset(back.get(), 0, sizeof *back);
  QapInitInstInfo(back.get());
  ASSERT_EQ(QapGetInstInfo(file.c_str(), back.get()), 0);
  EXPECT_STREQ(back->DbType, "pg");
  // The list lines end before the closing empty line.
  std::string text = qortest::read_file(file);
  std::erase(text, '\r');  // a text file on Windows
  // The demo companies are written last of the three lists, so the empty line has to follow their
  // only entry directly.
  EXPECT_NE(text.find("szDemoComps[0]=Demo:PC\n\n"), std::string::npos);
}

}  // namespace
