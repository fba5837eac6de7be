// The allocation trace, seen from outside: children run fixed allocation
// scripts with the trace settings in their environment, and the parent
// parses the header with Expat and decodes the data files.
#include <expat.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "al_amt.h"
#include "al_init.h"
#include "al_mem.h"
#include "qortest.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened comes back as an empty string, so a missing trace file shows up
// later as a failed comparison or an empty record list, not as an error here. Binary mode keeps
// the bytes exact for the size checks.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Numbers and texts are collected apart, each in payload order, so an index counts only fields of
// its own kind. For the format "H %p %s" the address is numbers[0] and the text is texts[0],
// although the text is the second field.
struct Record {
  char tag;
  std::vector<uint32_t> numbers;
  std::vector<std::string> texts;
};

// Decodes binary records: tag, 16-bit little-endian length, payload of
// 32-bit little-endian numbers and NUL-terminated texts.
std::vector<Record> decode(const std::string& data) {
  std::vector<Record> out;
  size_t at = 0;
  // Three bytes are the smallest record: the tag and its length. One or two stray bytes at the end
  // stop the loop and are then caught by the final check of at against the data size.
  while (at + 3 <= data.size()) {
    Record r{data[at], {}, {}};
    // The casts to unsigned char keep bytes from 0x80 up from being sign-extended into the length.
    // Bytes 0x2C 0x01 give 44 + 256 = 300.
    size_t len = static_cast<unsigned char>(data[at + 1]) |
                 static_cast<size_t>(static_cast<unsigned char>(data[at + 2])) << 8;
    size_t end = at + 3 + len;
    EXPECT_LE(end, data.size()) << "record runs past the file at " << at;
    // EXPECT only records the failure and carries on, so this break is what keeps the payload loop
    // from reading a record that runs past the data.
    if (end > data.size()) break;
    size_t p = at + 3;
    const AmtType* type = amt_type_of(r.tag);
    EXPECT_STRNE(type->name, "unknown") << "tag " << r.tag;
    // The payload carries no field types, so the record type's own text format drives the
    // decoding. The first character is skipped because it is the tag; then %s takes a text up to
    // its NUL, and each other conversion takes four bytes.
    for (const char* f = type->format + 1; *f; ++f) {
      if (*f != '%') continue;
      ++f;
      if (*f == 's') {
        size_t nul = data.find('\0', p);
        r.texts.push_back(data.substr(p, nul - p));
        p = nul + 1;
      } else {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
          v |= static_cast<uint32_t>(static_cast<unsigned char>(data[p + i])) << (8 * i);
        r.numbers.push_back(v);
        p += 4;
      }
    }
    // The length walked by the format must agree with the length stored in the record, so a writer
    // and a format that drift apart are noticed here.
    EXPECT_EQ(p, end) << "payload length of a " << r.tag << " record";
    out.push_back(r);
    // The next record is found from the stored length, not from p, so one badly decoded payload
    // does not shift the records after it.
    at = end;
  }
  EXPECT_EQ(at, data.size());
  return out;
}

// The header as Expat sees it: element names with their attributes, in order.
struct Element {
  std::string name;
  std::map<std::string, std::string> attrs;
};
// Writes to error only when parsing fails, so callers pass an empty string and test that it is
// still empty. Elements started before the failure are still returned.
std::vector<Element> parse_header(const std::string& text, std::string* error) {
  std::vector<Element> out;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &out);
  // The lambda captures nothing because Expat takes a plain function pointer; the output vector
  // reaches it through the user data set above.
  XML_SetStartElementHandler(parser, [](void* user, const XML_Char* name, const XML_Char** atts) {
    Element e{name, {}};
    // Expat passes attributes as alternating names and values ended by a null pointer, hence the
    // step of two.
    for (int i = 0; atts[i]; i += 2) e.attrs[atts[i]] = atts[i + 1];
    static_cast<std::vector<Element>*>(user)->push_back(e);
  });
  // The last argument marks this as the final piece, so a header whose root element was left open
  // counts as an error.
  if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_ERROR)
    *error = XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  return out;
}

const char* colour_names(int index, int* count) {
  static const char* names[] = {"red", "blue"};
  if (count) *count = 2;
  return index >= 0 && index < 2 ? names[index] : "?";
}

const char* const kTags[] = {"amt_test@1", "amt_test@2", "amt_test@3", "amt_test@4"};

}  // namespace

// The fixed script: an id with two colours, blocks under four call sites
// (the first one again after the other three, past the last-three cache),
// a growing realloc, a marker, a reset and a delete; then the trace is
// closed twice.
QORTEST_CHILD(amt_script) {
  long id = mem_new_id("script", 4096, colour_names);
  // Each early exit has its own code, so the parent's check of the exit status tells which stage
  // of the script went wrong.
  if (id <= 0) return 2;
  void* a = mem_malloc(40, id, 1, kTags[0]);
  void* b = mem_malloc(40, id, 0, kTags[1]);
  void* c = mem_malloc(40, id, 0, kTags[2]);
  void* d = mem_malloc(40, id, 0, kTags[3]);
  void* e = mem_malloc(40, id, 0, kTags[0]);
  mem_free(b, kTags[1]);
  // 4000 bytes do not fit where a lies, so the parent expects a new block that carries a's old
  // address, followed by the free of a.
  void* grown = mal_realloc(a, 4000, kTags[2]);
  if (!grown || !c || !d || !e) return 3;
  // Shrinking must keep the address; the parent looks for a single 'r' record here instead of
  // another pair of 'a' and 'f'.
  if (mal_realloc(grown, 100, kTags[3]) != grown) return 4;
  amt_marker("mark %d\nnext", 7);
  mem_reset_id(id);
  mem_delete_id(id);
  if (args.size() == 1 && args[0] == "emergency") do_emergency();
  amt_close();
  amt_close();
  mem_malloc(8, 1, 0, kTags[0]);  // after the close: untraced
  return 0;
}

// Many small blocks, for rotation.
QORTEST_CHILD(amt_many) {
  long id = mem_new_id("many", 4096, nullptr);
  // The free uses the tag after the one of its allocation, so all four locations occur on both
  // sides. The 600 rounds give enough records to fill several files at the smallest limit.
  for (int i = 0; i < 600; ++i) mem_free(mem_malloc(16, id, 0, kTags[i % 4]), kTags[(i + 1) % 4]);
  return 0;
}

// The settings as the child parsed them, one per line.
QORTEST_CHILD(amt_settings) {
  // The settings are read at the first allocation, so one has to happen before they are printed.
  mem_malloc(8, 1, 0, kTags[0]);
  std::ofstream out(args.at(0));
  // Read after the allocation, this shows the run id as the trace left it in the environment, not
  // just what the parent passed in.
  const char* runid = std::getenv("AMT_RUNID");
  out << amt_level << "\n"
      << amt_level_text() << "\n"
      << amt_dir() << "\n"
      << amt_size() << "\n"
      << amt_name() << "\n"
      << amt_runid() << "\n"
      << amt_bufmode() << "\n"
      << (runid ? runid : "(none)") << "\n";
  return 0;
}

// Children inherit the parent's environment, so each test starts and ends with the trace variables
// unset; otherwise settings from the shell or an earlier test would change the result.
class AmtTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kVars) qortest::unset_env(v);
  }
  void TearDown() override {
    for (const char* v : kVars) qortest::unset_env(v);
  }
  static constexpr const char* kVars[] = {"AMT_TRACE", "AMT_LEVEL",   "AMT_DIR",   "AMT_SIZE",
                                          "AMT_RUNID", "AMT_BUFMODE", "AMT_NOPID", "QOR_TMP"};
  qortest::TempDir dir;
  std::string d() const { return dir.path().generic_string(); }
};

TEST_F(AmtTrace, BinaryScriptHeaderAndRecords) {
  // The fields are level, directory, size, name, run id and buffer mode, in that order. An empty
  // one, like the size here, leaves the default.
  qortest::set_env("AMT_TRACE", "1," + d() + ",,amt,run1,");
  // With this set, 0 stands in for the process id in file names and header, which makes both
  // predictable.
  qortest::set_env("AMT_NOPID", "1");
  ASSERT_EQ(qortest::run_child("amt_script"), 0);
  fs::path base = dir.path() / "run1";
  std::string header = slurp(base / "amt.0.amthdr");
  const char* start =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<amt>\n <version type=\"1\" />\n"
      " <filetype type=\"bin\" />\n <endianess values=\"l\" />\n <pid value=\"0\" />\n"
      " <runid value=\"run1\" />\n <al_alloc>\n  <m_entry size=\"16\" />\n"
      "  <mem_block size=\"8\" />\n  <m_group size=\"96\" />\n </al_alloc>\n <entries>\n"
      "  <entry tag=\"H\" name=\"amt_e_hashloc\" desc=\"C/C++ source location\" >\n"
      "   <elem name=\"location\" size=\"4\" />\n   <elem name=\"source_line\" size=\"0\" />\n"
      "   <format fmt=\"H %p %s\" />\n  </entry>\n"
      "  <entry tag=\"a\" name=\"amt_e_malloc_wf\" desc=\"Malloc with free\" >\n";
  ASSERT_EQ(header.compare(0, std::strlen(start), start), 0) << header.substr(0, 900);
  EXPECT_NE(header.find("  <entry tag=\"O\" name=\"amt_e_flow_out\" desc=\"3GL function exit\" >\n"
                        "   <format fmt=\"O\" />\n  </entry>\n"),
            std::string::npos);
  EXPECT_NE(header.find("<amtfile>\n <file value=\"./run1/amt.0.000.amtdat\" />\n"),
            std::string::npos);
  // One closing part although do_emergency-free amt_close ran twice.
  EXPECT_EQ(header.find("</amt>\n"), header.size() - 7);

  std::string error;
  std::vector<Element> elems = parse_header(header, &error);
  ASSERT_EQ(error, "");
  int entries = 0;
  std::string size_attr;
  for (const Element& e : elems) {
    if (e.name == "entry") ++entries;
    if (e.name == "size") size_attr = e.attrs.at("value");
  }
  EXPECT_EQ(entries, 32);
  std::string data = slurp(base / "amt.0.000.amtdat");
  EXPECT_EQ(size_attr, std::to_string(data.size()));

  // Pointers into this vector are kept in mine below, so it must not change size from here on.
  std::vector<Record> recs = decode(data);
  ASSERT_FALSE(recs.empty());
  EXPECT_EQ(recs.front().tag, 'T');
  // Locations: each tag's text once, however often it is used.
  std::map<std::string, int> seen;
  std::map<uint32_t, std::string> where;
  for (const Record& r : recs)
    if (r.tag == 'H') {
      ++seen[r.texts.at(0)];
      where[r.numbers.at(0)] = r.texts.at(0);
    }
  for (const auto& [text, n] : seen) EXPECT_EQ(n, 1) << text;
  // A location that was not written fails as well, since looking it up in the map creates it with
  // a count of 0.
  for (const char* t : kTags) EXPECT_EQ(seen[t], 1) << t;

  // The script's own id: its records in order, with what they carry.
  uint32_t id = 0;
  std::string sequence;
  std::vector<const Record*> mine;
  // Until the 'R' record named "script" sets id, nothing with an id is collected, which leaves out
  // allocations made before the script's own.
  for (size_t i = 0; i < recs.size(); ++i) {
    const Record& r = recs[i];
    if (r.tag == 'R' && r.texts.at(0) == "script") {
      id = r.numbers.at(0);
      EXPECT_EQ(recs.at(i - 1).tag, 'T');
      EXPECT_EQ(r.numbers.at(3), 2u);  // colours
    }
    bool by_id = std::strchr("anfrRFZ", r.tag) && id && r.numbers.at(0) == id;
    // The length test admits 'c' records only while the sequence is shorter than three letters,
    // which is room for the two colours after 'R'. Markers carry no id and are taken wherever they
    // occur.
    if (by_id || (id && r.tag == 'c' && sequence.size() < 3) || r.tag == 'C') {
      sequence += r.tag;
      mine.push_back(&r);
    }
  }
  // The fixed indexes below rely on this order: 0 is the id, 1 and 2 its colours, 3 to 7 the
  // blocks a to e, 8 the free of b, 9 and 10 the growing realloc, 11 the shrink, 12 the marker, 13
  // the reset and 14 the delete. ASSERT stops the test before a shorter list could be indexed.
  ASSERT_EQ(sequence, "RccaaaaafafrCZF");
  const Record& first = *mine[3];
  EXPECT_EQ(first.numbers.at(1), 1u);  // colour
  EXPECT_EQ(first.numbers.at(3), 0u);  // no old address
  EXPECT_EQ(first.numbers.at(4), 40u);
  EXPECT_EQ(where[first.numbers.at(6)], kTags[0]);
  EXPECT_EQ(mine[8]->numbers.at(2), mine[4]->numbers.at(2));  // b freed
  EXPECT_EQ(where[mine[8]->numbers.at(3)], kTags[1]);
  const Record& moved = *mine[9];
  EXPECT_EQ(moved.numbers.at(3), first.numbers.at(2));  // carries a's address
  EXPECT_EQ(moved.numbers.at(1), 1u);
  EXPECT_EQ(moved.numbers.at(4), 4000u);
  EXPECT_EQ(mine[10]->numbers.at(2), first.numbers.at(2));  // then a is freed
  EXPECT_EQ(mine[11]->numbers.at(2), moved.numbers.at(2));  // shrunk in place
  EXPECT_EQ(mine[11]->numbers.at(4), 100u);
  EXPECT_EQ(mine[12]->texts.at(0), "mark 7\nnext");  // binary keeps the newline
  // The pointer difference turns the marker back into its position in the full list, to check that
  // a time record stands directly before it.
  EXPECT_EQ(recs[static_cast<size_t>(mine[12] - recs.data()) - 1].tag, 'T');
  // The reset's sums: the four blocks still held and the grown one (freeable).
  EXPECT_GT(mine[13]->numbers.at(2), 4u * 40u);
  EXPECT_EQ(mine[13]->numbers.at(3), 0u);
}

// The emergency path and two ordinary closes all try to finish the same header. Finding the first
// closing tag exactly seven characters from the end, its own length, proves that it was written
// once and last.
TEST_F(AmtTrace, EmergencyThenCloseWritesTheClosingPartOnce) {
  qortest::set_env("AMT_TRACE", "b," + d() + ",,pre,run2,");
  qortest::set_env("AMT_NOPID", "1");
  ASSERT_EQ(qortest::run_child("amt_script", {"emergency"}), 0);
  std::string header = slurp(dir.path() / "run2" / "pre.0.amthdr");
  size_t first = header.find("</amt>\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(first, header.size() - 7);
  EXPECT_EQ(header.find("<time_end"), header.rfind("<time_end"));
  std::string error;
  parse_header(header, &error);
  EXPECT_EQ(error, "");
}

TEST_F(AmtTrace, RotationAtTheSizeLimit) {
  // A size of 1 sets the limit to 1024 bytes, and the bounds below put the rotation point 512
  // bytes before it.
  qortest::set_env("AMT_TRACE", "1," + d() + ",1,amt,rot,");
  qortest::set_env("AMT_NOPID", "1");
  ASSERT_EQ(qortest::run_child("amt_many"), 0);
  std::string header = slurp(dir.path() / "rot" / "amt.0.amthdr");
  std::string error;
  std::vector<Element> elems = parse_header(header, &error);
  ASSERT_EQ(error, "");
  std::vector<std::string> files, sizes;
  for (const Element& e : elems) {
    if (e.name == "file") files.push_back(e.attrs.at("value"));
    if (e.name == "size") sizes.push_back(e.attrs.at("value"));
  }
  ASSERT_GE(files.size(), 3u);
  ASSERT_EQ(files.size(), sizes.size());
  std::set<std::string> locations;
  for (size_t i = 0; i < files.size(); ++i) {
    char want[64];
    std::snprintf(want, sizeof want, "./rot/amt.0.%03d.amtdat", static_cast<int>(i));
    EXPECT_EQ(files[i], want);
    // The header gives paths relative to the trace directory, so the leading "./" is cut off
    // before joining.
    std::string data = slurp(dir.path() / files[i].substr(2));
    EXPECT_EQ(sizes[i], std::to_string(data.size()));
    // The check comes every 32 records: a file ends at most 32 records
    // (of at most 31 bytes here) past the rotation point.
    if (i + 1 < files.size()) {
      // With these numbers a finished file holds from 512 up to 1503 bytes. The last file is
      // exempt, as it ends with the trace and may be short.
      EXPECT_GE(data.size(), 1024u - 512u);
      EXPECT_LT(data.size(), 1024u - 512u + 32u * 31u);
    }
    std::vector<Record> recs = decode(data);
    ASSERT_FALSE(recs.empty());
    EXPECT_EQ(recs.front().tag, 'T') << files[i];
    for (const Record& r : recs)
      if (r.tag == 'H') {
        // The set spans all files, so a location written again after a rotation fails. A reader
        // therefore needs the earlier files to resolve addresses in a later one.
        EXPECT_TRUE(locations.insert(r.texts.at(0)).second) << r.texts.at(0);
      }
  }
}

TEST_F(AmtTrace, TextRecordsInTheDefaultPlaces) {
  // Level 2 selects text records. No directory is given, so the trace is expected under QOR_TMP.
  qortest::set_env("AMT_TRACE", "2");
  qortest::set_env("QOR_TMP", d());
  qortest::ChildProcess child = qortest::start_child("amt_script");
  ASSERT_EQ(child.wait(), 0);
  // The run id is the child's pid: the one directory below the trace dir.
  std::vector<fs::path> runs;
  for (const auto& e : fs::directory_iterator(dir.path())) runs.push_back(e.path());
  ASSERT_EQ(runs.size(), 1u);
  std::string pid = runs[0].filename().string();
  std::string header = slurp(runs[0] / ("amt." + pid + ".amthdr"));
  EXPECT_NE(header.find(" <filetype type=\"asc\" />\n"), std::string::npos);
  std::string data = slurp(runs[0] / ("amt." + pid + ".000.amtdat"));
  std::istringstream lines(data);
  std::string line, tags;
  bool marker = false;
  while (std::getline(lines, line)) {
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line[1], ' ');
    EXPECT_EQ(line.back(), ' ');
    tags += line[0];
    // The marker's newline must appear as a space in text mode, because a real one would split the
    // record over two lines. The trailing space comes from the record format.
    if (line[0] == 'C') marker = line == "C mark 7 next ";
  }
  EXPECT_TRUE(marker);
  EXPECT_EQ(tags[0], 'T');
  EXPECT_NE(tags.find('H'), std::string::npos);
  EXPECT_NE(tags.find('Z'), std::string::npos);
}

TEST_F(AmtTrace, SettingsAndTheirPrecedence) {
  struct Case {
    const char* trace;
    std::map<std::string, std::string> vars;
    std::vector<std::string> want;  // level, level text, size, name, run id, bufmode, exported
  };
  // Single variables win over the AMT_TRACE fields: "B" beats "a" and "l" beats "n", while a size
  // of 0 beats 7 but falls back to 4096. Run ids are cut to nine characters, an unknown level
  // counts as 0 but keeps its text, and a leading dot, slashes, quotes and angle brackets turn
  // into underscores, so "../up" becomes "_._up".
  const Case cases[] = {
      {"b,,,,,",
       {{"AMT_DIR", "@"}, {"AMT_SIZE", "12"}, {"AMT_RUNID", "abcdefghijkl"}},
       {"1", "b", "12", "amt", "abcdefghi", "", "abcdefghi"}},
      {"a,@,7,pfx,r5,n",
       {{"AMT_LEVEL", "B"}, {"AMT_SIZE", "0"}, {"AMT_BUFMODE", "l"}},
       {"1", "B", "4096", "pfx", "r5", "l", "r5"}},
      {"x,@,,,r6,", {}, {"0", "x", "4096", "amt", "r6", "", "r6"}},
      {"2,@,,,../up,", {}, {"2", "2", "4096", "amt", "_._up", "", "_._up"}},
      {"2,@,,../p\"<x,r7,", {}, {"2", "2", "4096", "_._p__x", "r7", "", "r7"}},
  };
  for (const Case& c : cases) {
    // The fixture runs this once per test, not per case, so it is called again to drop the
    // variables of the previous case.
    SetUp();
    std::string trace = c.trace;
    if (size_t at = trace.find('@'); at != std::string::npos) trace.replace(at, 1, d());
    qortest::set_env("AMT_TRACE", trace);
    for (const auto& [k, v] : c.vars) qortest::set_env(k.c_str(), v == "@" ? d() : v);
    fs::path out = dir.path() / "settings.txt";
    ASSERT_EQ(qortest::run_child("amt_settings", {out.string()}), 0) << c.trace;
    std::ifstream in(out);
    std::vector<std::string> got;
    for (std::string line; std::getline(in, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 8u) << c.trace;
    std::vector<std::string> want = c.want;
    EXPECT_EQ(got[0], want[0]) << c.trace;
    EXPECT_EQ(got[1], want[1]) << c.trace;
    EXPECT_EQ(got[2], d()) << c.trace;
    EXPECT_EQ(got[3], want[2]) << c.trace;
    EXPECT_EQ(got[4], want[3]) << c.trace;
    EXPECT_EQ(got[5], want[4]) << c.trace;
    EXPECT_EQ(got[6], want[5]) << c.trace;
    EXPECT_EQ(got[7], want[6]) << c.trace;
  }
}

TEST(AmtTypes, TableAndEntryPoints) {
  int n = 0;
  const AmtType* types = amt_types(&n);
  ASSERT_EQ(n, 32);
  std::set<char> tags;
  for (int i = 0; i < n; ++i) {
    // Tags must be unique, since a record's tag is all that decode has to find its format.
    EXPECT_TRUE(tags.insert(types[i].tag).second);
    size_t len = std::strlen(types[i].format);
    EXPECT_EQ(types[i].format[0], types[i].tag);
    EXPECT_EQ(std::string(types[i].format + len - 2), " \n");
  }
  EXPECT_STREQ(amt_type_of('!')->name, "unknown");
  EXPECT_STREQ(amt_type_of('!')->desc, "Unknown type");
  const AllocSymbol* table = mal_alloc_symbols(&n);
  ASSERT_GT(n, 10);
  // The count includes the closing entry with a null pointer, so a loop over the table can stop at
  // either.
  EXPECT_EQ(table[n - 1].entry, nullptr);
  EXPECT_EQ(mem_check_all(), 1);
  EXPECT_EQ(mem_check_id(3), 1);
  EXPECT_EQ(mem_pass_size(77), 77);
  EXPECT_EQ(mem_no_block(1), nullptr);
  EXPECT_EQ(mem_no_pool(1), nullptr);
}
