// Solution headers from XML documents, the header embedded in a solution
// file, the installable-unit file and the finish file, over small media
// fixtures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qap.h"
#include "qap_fixture.h"
#include "qap_int.h"
#include "qap_sys.h"
#include "qap_vrc.h"
#include "qortest.h"

namespace {

using qap::sys::kSep;

class Headers : public qaptest::ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    qap::sys::make_dir(path("tmp"));
    qap::copy_to(ctx_->TmpDir, path("tmp"));
  }
  // Parses TEXT as the document NAME and fills a header from it.
  int fill(const std::string& name, const std::string& text, const char* vrc = "V1") {
    qortest::write_file(path(name), text);
    if (QapCreateXMLDocument(path(name).c_str(), "r", c()) != 0) return -100;
    return QapFillPMCStructures(path(name).c_str(), vrc, "Bundle", "PMC_Core_Applications", c());
  }
};

const char kFull[] =
    "<?xml version=\"1.0\"?>\n"
    "<PMC>\n"
    " <PMC_VERSION version=\"3\" message=\"msg\" solution=\"Sol three\" type=\"AB\"\n"
    "   newbasevrc=\"Y\" description=\"The solution   \">text is ignored</PMC_VERSION>\n"
    " <VRCS basevrcs=\"B1, B2\" superbasevrcs=\"S1\" pcflag=\"5\" packcomb=\"PACKCOMB99\"\n"
    "   paccdesc=\"desc\" updateVers=\"7\" updateRele=\"a\"/>\n"
    " <PACKAGES><PACKAGE name=\"01x\" description=\"one\" superbasevrc=\"S1\"/>\n"
    "  <PACKAGE name=\"02\" description=\"two\"/></PACKAGES>\n"
    "</PMC>\n";

TEST_F(Headers, FilledFromTheDocument) {
  ASSERT_EQ(fill("h.xml", kFull), 0);
  ASSERT_EQ(QapGetNumPMCHeaders(), 1);
  const qap::vrc::Header& h = qap::vrc::headers()[0];
  EXPECT_EQ(h.version, "3");
  EXPECT_EQ(h.solution, "Sol three");
  EXPECT_EQ(h.type, "A");  // cut to the field
  EXPECT_EQ(h.basevrcs, "B1, B2");
  EXPECT_EQ(h.packcomb, "PACKCOMB");
  EXPECT_EQ(h.update_vrc, "7_a");
  ASSERT_EQ(h.packages.size(), 2u);
  EXPECT_STREQ(h.packages[0].name, "01");
  EXPECT_STREQ(h.packages[1].description, "two");
  EXPECT_STREQ(h.packages[1].superbasevrc, "");

  // The lookups over the header list.
  char text[QAP_VRC_TEXT_MAX] = "", vrc[13] = "";
  EXPECT_EQ(QapFindHighestPMCVersion(text, c()), 3);
  EXPECT_STREQ(text, "Sol three");
  EXPECT_EQ(QapGetVRCForSolutionVersion("Bundle", "3", vrc, c()), 1);
  EXPECT_STREQ(vrc, "V1");
  EXPECT_EQ(QapGetVRCForSolutionVersion("Bundle", "03", vrc, c()), 0);
  EXPECT_EQ(QapGetBundleForBaseVRC("V1", text, c()), 0);
  EXPECT_STREQ(text, "Bundle");
  EXPECT_EQ(QapGetBaseVRCSetForBaseVRC("V1", text, c()), 0);
  EXPECT_STREQ(text, "B1, B2");
  EXPECT_EQ(QapGetPMCHeader(0, nullptr, c()), 0);
  EXPECT_EQ(QapGetPMCHeader(1, nullptr, c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -2170);
  char err[1024] = "";
  QapGetError(-2170, err, c());
  EXPECT_STREQ(err, "1,PMCHeader");

  // The document may go; the header keeps its copies.
  EXPECT_EQ(QapDeleteXMLDocument(path("h.xml").c_str(), c()), 0);
  EXPECT_EQ(QapFillPMCStructures(path("h.xml").c_str(), "V", "B", "K", c()), 0);
  EXPECT_EQ(QapGetNumPMCHeaders(), 1);
  EXPECT_EQ(qap::vrc::headers()[0].solution, "Sol three");
  EXPECT_EQ(QapGetDescFromPMCHeader(dir_.path().string().c_str(), ".", "h.xml", text, c()), 0);
  EXPECT_STREQ(text, "The solution");

  ASSERT_EQ(fill("h2.xml", kFull, "V2"), 0);
  QapFreePMCHeader("PMC_Core_Applications", c());
  EXPECT_EQ(QapGetNumPMCHeaders(), 0);
  EXPECT_EQ(QapFindHighestPMCVersion(text, c()), 0);
}

TEST_F(Headers, PartialAndHostileDocuments) {
  std::string big(100 * 1024, 'x');
  std::string many = "<P><PMC_VERSION version=\"1\"/><VRCS basevrcs=\"B\"/><PACKAGES>";
  for (int i = 0; i < 100000; ++i) many += "<PACKAGE name=\"p\"/>";
  many += "</PACKAGES></P>";
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<a>";
  struct Case {
    const char* what;
    std::string text;
    int result, headers;
    std::size_t packages;
    const char* basevrcs;
  } cases[] = {
      {"no PMC_VERSION", "<P><VRCS basevrcs=\"B\"/></P>", 0, 0, 0, ""},
      {"no VRCS", "<P><PMC_VERSION version=\"1\"/><PACKAGES><PACKAGE name=\"01\"/></PACKAGES></P>",
       0, 1, 0, ""},
      {"VRCS inside PMC_VERSION", "<P><PMC_VERSION><VRCS basevrcs=\"B\"/></PMC_VERSION></P>", 0, 1,
       0, "B"},
      {"no elements", "<?xml version=\"1.0\"?><!-- c --><P/>", 0, 0, 0, ""},
      {"100 KB attribute",
       "<P><PMC_VERSION solution=\"" + big + "\"/><VRCS basevrcs=\"" + big + "\"/></P>", 0, 1, 0,
       nullptr},
      {"100000 packages", many, 0, 1, 100000, "B"},
      {"bad UTF-8", "<P><PMC_VERSION solution=\"\xff\xfe\"/></P>", -100, 0, 0, ""},
      {"deep nesting", deep, -100, 0, 0, ""},
      {"entity bomb",
       "<!DOCTYPE P [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d "
       "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
       "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f "
       "\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
       "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h "
       "\"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">"
       "]><P><PMC_VERSION solution=\"&h;\"/></P>",
       -100, 0, 0, ""},
  };
  int n = 0;
  for (const Case& k : cases) {
    QapFreePMCHeaders(c());
    std::string name = "d" + std::to_string(n++) + ".xml";
    EXPECT_EQ(fill(name, k.text), k.result) << k.what;
    ASSERT_EQ(QapGetNumPMCHeaders(), k.headers) << k.what;
    if (k.headers == 0) continue;
    const qap::vrc::Header& h = qap::vrc::headers()[0];
    EXPECT_EQ(h.packages.size(), k.packages) << k.what;
    if (k.basevrcs) {
      EXPECT_EQ(h.basevrcs, k.basevrcs) << k.what;
    }
    EXPECT_LE(h.solution.size(), 1023u) << k.what;
    EXPECT_LE(h.basevrcs.size(), 1023u) << k.what;
  }
  // A document that cannot be opened, an unknown mode, "wt+".
  EXPECT_EQ(QapCreateXMLDocument(path("none.xml").c_str(), "r", c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -2154);
  EXPECT_EQ(QapCreateXMLDocument(path("x.xml").c_str(), "q", c()), 0);
  EXPECT_FALSE(qap::sys::file_exists(path("x.xml")));
  EXPECT_EQ(QapCreateXMLDocument(path("w.xml").c_str(), "wt+", c()), 0);
  EXPECT_TRUE(qap::sys::file_exists(path("w.xml")));
  EXPECT_EQ(QapFillPMCStructures(path("w.xml").c_str(), "V", "B", "K", c()), 0);
  EXPECT_EQ(QapFreeXMLDocs(c()), 0);
}

// A solution file of HEAD, the marker, the length field and DATA, then
// TAIL.
std::string solution(std::size_t head, const std::string& len, const std::string& data,
                     const std::string& tail = "") {
  std::string s(head, 'h');
  s += "F 8Pmcversion file";
  s += std::string(12, '.');
  s += len;
  s += data + tail;
  return s;
}

TEST_F(Headers, EmbeddedHeader) {
  const std::string xml = "<P><PMC_VERSION version=\"2\"/></P>";
  const std::string len = "0000000033";
  ASSERT_EQ(xml.size(), 33u);
  struct Case {
    const char* what;
    std::string file;
    int result;
    std::string out;  // empty: no output and the name emptied
  } cases[] = {
      {"at the start", solution(0, len, xml, "trailing"), 0, xml},
      {"in the middle", solution(100, len, xml, "trailing"), 0, xml},
      {"in a later chunk", solution(600, len, xml), 0, xml},
      {"in the last 40 bytes", solution(230, len, xml, "trailing"), 0, xml},
      {"length across the end", solution(255 - 25, len, xml), 0, xml},
      {"at the chunk's last bytes", solution(255 - 18, len, xml), 0, xml},
      {"blank-padded length", solution(10, "        33", xml), 0, xml},
      {"split across chunks", solution(250, len, xml), 0, ""},
      {"no marker", std::string(1000, 'x'), 0, ""},
      {"after a zero byte", std::string(10, 'x') + '\0' + solution(0, len, xml), 0, ""},
      {"zero length", solution(0, "0000000000", xml), 0, ""},
      {"not a number", solution(0, "00000000x4", xml), -1, ""},
      {"negative", solution(0, "-000000034", xml), -1, ""},
      {"past the file", solution(0, "0000000099", xml), -1, ""},
      {"huge", solution(0, "9999999999", xml), -1, ""},
      {"at the file's end", std::string(20, 'x') + "F 8Pmcversion file", -1, ""},
  };
  qap::sys::make_dir(path("media"));
  qap::sys::make_dir(path("media") + kSep + "sol");
  for (const Case& k : cases) {
    qortest::write_file(path("media") + kSep + "sol" + kSep + "s.pmc", k.file);
    char name[64] = "s.pmc";
    c()->ErrorNr = 0;
    EXPECT_EQ(QapExtractF8FromHeader(path("media").c_str(), "sol", name, c()), k.result) << k.what;
    std::string out = path("tmp") + kSep + "sol" + kSep + "s.pmc.xml";
    if (k.out.empty()) {
      EXPECT_FALSE(qap::sys::file_exists(out)) << k.what;
      if (k.result == 0) {
        EXPECT_STREQ(name, "") << k.what;
      }
      if (k.result != 0) {
        EXPECT_EQ(+c()->ErrorNr, -507) << k.what;
      }
    } else {
      EXPECT_EQ(qortest::read_file(out), k.out) << k.what;
      EXPECT_STREQ(name, "s.pmc") << k.what;
    }
    qap::sys::remove_file(out);
  }
  // Every offset in the first chunks: found within a chunk, the same
  // output; split across two chunks, none.
  for (std::size_t head = 0; head < 520; ++head) {
    qortest::write_file(path("media") + kSep + "sol" + kSep + "s.pmc",
                        solution(head, len, xml, "zz"));
    char name[64] = "s.pmc";
    ASSERT_EQ(QapExtractF8FromHeader(path("media").c_str(), "sol", name, c()), 0) << head;
    std::size_t at = head % 255;
    bool split = at + 18 > 255;
    std::string out = path("tmp") + kSep + "sol" + kSep + "s.pmc.xml";
    EXPECT_EQ(qap::sys::file_exists(out), !split) << head;
    if (!split) {
      EXPECT_EQ(qortest::read_file(out), xml) << head;
    }
    qap::sys::remove_file(out);
  }
  // Names that would leave the temporary directory, a missing file.
  for (const char* bad : {"..", "a/b", "a\\b"}) {
    char name[64];
    std::strcpy(name, bad);
    EXPECT_EQ(QapExtractF8FromHeader(path("media").c_str(), "sol", name, c()), -1) << bad;
    EXPECT_EQ(QapExtractF8FromHeader(path("media").c_str(), bad, name, c()), -1) << bad;
  }
  char name[64] = "none.pmc";
  EXPECT_EQ(QapExtractF8FromHeader(path("media").c_str(), "sol", name, c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -700);
}

TEST_F(Headers, InstallableUnitFile) {
  std::string long_line(600, 'v');
  struct Case {
    const char* what;
    std::string file;
    int result;
    const char* name;
    const char* version;
    int global;
  } cases[] = {
      {"keys in any case, stop at an empty line",
       "x=1\n[installableunit]\nNAME = Unit one\n\tversion\t=\t1.2 \nConfigurableGlobalDir=7\n"
       "\nbuild=late\n",
       0, "Unit one", "1.2", 1},
      {"stop at the next section", "[InstallableUnit]\nname=A\n[Other]\nversion=9\n", 0, "A", "",
       0},
      {"no section", "name=A\nversion=1\n", 0, "", "", 0},
      {"line without =", "[InstallableUnit]\nname=A\nbroken\n", -1, "A", "", 0},
      {"repeated key: the last", "[InstallableUnit]\nname=A\nname=B\r\n", 0, "B", "", 0},
      {"long value cut", "[InstallableUnit]\nversion=" + long_line + "\n", 0, "", "vvvvvvvvvvvvvv",
       0},
      {"long line: its rest dropped", "[InstallableUnit]\nname=" + long_line + "=x\nversion=2\n", 0,
       nullptr, "2", 0},
      {"global dir 0", "[InstallableUnit]\nConfigurableGlobalDir= 0\n", 0, "", "", 0},
  };
  for (const Case& k : cases) {
    qap::sys::make_dir(path("iu"));
    qortest::write_file(path("iu") + kSep + "InstallableUnit.Info", k.file);
    QapInstallableUnit rec;
    std::memset(&rec, 'z', sizeof rec);
    std::string d = path("iu") + kSep;
    char dir[600];
    qap::copy_to(dir, sizeof dir, d);
    c()->ErrorNr = 0;
    EXPECT_EQ(QapReadInstallableUnitInfo(dir, c(), &rec), k.result) << k.what;
    if (k.result != 0) {
      EXPECT_EQ(+c()->ErrorNr, -900);
      continue;
    }
    if (k.name) {
      EXPECT_EQ(std::string(rec.name, strnlen(rec.name, 80)), k.name) << k.what;
    }
    EXPECT_EQ(std::string(rec.version, strnlen(rec.version, 15)), k.version) << k.what;
    int32_t global;
    std::memcpy(&global, &rec.ConfigurableGlobalDir, sizeof global);
    EXPECT_EQ(global, k.global) << k.what;
    EXPECT_EQ(std::string(rec.path), path("iu")) << k.what;
    EXPECT_STREQ(dir, path("iu").c_str());
    EXPECT_EQ(rec.build[0], 0) << k.what;
  }
  EXPECT_EQ(sizeof(QapInstallableUnit), 50u + 80 + 15 + 32 + 500 + 15 + 2 + 15 + 2 + 4);
  char none[64] = "/no/such/dir";
  QapInstallableUnit rec;
  EXPECT_EQ(QapReadInstallableUnitInfo(none, c(), &rec), -1);
  EXPECT_EQ(+c()->ErrorNr, -700);
}

TEST_F(Headers, FinishFile) {
  struct Case {
    std::string file;
    int result;
  } cases[] = {
      {"0\n", 0},
      {"0", 0},
      {"0\r\nmore\n", 0},
      {"00\n", -1},
      {"", -1},
      {"1\n", -1},
      {std::string("0\0\x01\x02", 4), -1},
      {"\n0\n", -1},
  };
  for (const Case& k : cases) {
    qortest::write_file(path("finish"), k.file);
    EXPECT_EQ(QapHandleFinishFile(path("finish").c_str(), c()), k.result) << k.file;
  }
  EXPECT_EQ(QapHandleFinishFile(path("none").c_str(), c()), -1);
  EXPECT_EQ(+c()->ErrorNr, -700);
}

}  // namespace
