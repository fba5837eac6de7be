// The memory report, read through the error sinks: every line format, with
// addresses masked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "al_alloc.h"
#include "al_alloc_int.h"
#include "qortest.h"

namespace {

// Builds one id with a known mix of live, freed and permanent blocks, has m_help report on it, and
// compares the captured text line by line. The sinks append to global vectors, which the test
// copies or clears between reports. id_block cuts out the part for the test's own id, whose
// figures can be computed and compared exactly; addresses and process-wide totals go through
// matches instead. The order of the two reports matters, because the second is checked against
// figures kept from the first.
constexpr const char* kTag = "general/lib/al_1/tests/alloc_mhelp_test@1";

std::vector<std::string> g_lines, g_lines2;
// The text is copied into a std::string, so a captured line does not depend on the caller's buffer
// after the call.
void sink(const char* text) { g_lines.push_back(text); }
void sink2(const char* text) { g_lines2.push_back(text); }

// COUNT may be null when just a name is wanted. An index outside 0 to 2 gives "?" instead of
// reading past the table.
const char* three_colours(int index, int* count) {
  if (count) *count = 3;
  static const char* names[] = {"plain", "tinted", "dark"};
  return index >= 0 && index < 3 ? names[index] : "?";
}

// Lines of the report that belong to the id named NAME: from its
// "Details of group" line to the empty line.
std::vector<std::string> id_block(const std::vector<std::string>& lines, const std::string& name) {
  // The result includes the closing empty line and is empty when no header matches. NAME is
  // compared as a prefix after the bracket, so the padding of the name field does not matter.
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& l : lines) {
    if (!in && l.rfind("Details of group:", 0) == 0 && l.find("[" + name) != std::string::npos)
      in = true;
    if (in) {
      out.push_back(l);
      if (l == "\n") break;
    }
  }
  return out;
}

// The printed form of a pointer differs between C libraries, hence three alternatives. The outer
// parentheses keep them together when P is spliced into a longer pattern.
const std::string P = "(0x[0-9a-fA-F]+|[0-9A-Fa-f]{8}|\\(nil\\))";

bool matches(const std::string& line, const std::string& pattern) {
  // regex_match must cover the whole line, so each pattern has to spell out the trailing newline
  // as well.
  return std::regex_match(line, std::regex(pattern));
}

TEST(AllocReport, LineFormats) {
  qortest::TempDir dir;
  qortest::set_env("QOR_LOG", dir.path().string().c_str());
  long id = mal_new_id(0, 4096, three_colours, "report %s", "id");
  size_t h = mal_entry_size();
  void* a = mal_malloc_color(1, 100, kTag, MAL_BY_ID | MAL_FREEABLE, id, nullptr);
  void* b = mal_malloc_color(1, 100, kTag, MAL_BY_ID | MAL_FREEABLE, id, nullptr);
  void* guard = mal_malloc(8, kTag, MAL_BY_ID | MAL_FREEABLE, id, nullptr);
  mal_malloc_color(2, 16, kTag, MAL_BY_ID, id, nullptr);  // permanent
  mal_free(a, kTag);
  (void)b;
  (void)guard;
  // The 100 bytes asked for are rounded up to a multiple of 8, which gives 104, and the header of
  // h bytes is added.
  const unsigned long block = static_cast<unsigned long>(104 + h);
  const unsigned long guard_size = static_cast<unsigned long>(8 + h);
  // The area head counts as in use, and the permanent piece counts as its bare 16 bytes without a
  // header. The freed block a is left out, so it lands in the free figure together with the unused
  // rest of the area.
  const unsigned long in_use = static_cast<unsigned long>(MAL_AREA_HEAD) + block + guard_size + 16;
  const unsigned long total = 4096;
  const unsigned long free = total - in_use;

  g_lines.clear();
  g_lines2.clear();
  mal_set_error_sink(sink);
  mal_set_error_sink2(sink2);
  m_help(MH_TOTALS | MH_FREE | MH_USED | MH_AREAS | MH_MAP, "report/tag@9", "event %d", 42);
  // The same sink in both places receives each line once.
  mal_set_error_sink(sink2);
  std::vector<std::string> first = g_lines;
  // sink2 has also collected the first report. Dropping those lines makes the counts below cover
  // the second report alone.
  g_lines2.clear();
  m_help(0, "again@1", "second");
  size_t second_count = g_lines2.size();
  // Both sinks are reset before the first ASSERT, so an early return does not leave them set.
  mal_set_error_sink(nullptr);
  mal_set_error_sink2(nullptr);
  EXPECT_GT(second_count, 5u);
  // This heading comes once per report, so a count of 2 would mean that the shared sink got the
  // line twice.
  EXPECT_EQ(std::count(g_lines2.begin(), g_lines2.end(), "Native mallinfo \n"), 1);

  ASSERT_GT(first.size(), 20u);
  EXPECT_TRUE(matches(
      first[0], "UNKNOWN [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] \\d\\d:\\d\\d:\\d\\d \\d{4}:\n"))
      << first[0];
  // A part such as [ 0-9]{6} followed by more digits accepts a number padded to six columns as
  // well as one that outgrows the field.
  EXPECT_TRUE(
      matches(first[1],
              "\\*\\*\\* m_help called from 'UNKNOWN' with flags 0037, sbrk mem [ 0-9]{6}\\d*K "
              "\\(curr VM \\d+ first VM \\d+\\) \n"))
      << first[1];
  EXPECT_EQ(first[2], "*** m_help start: report/tag@9                   Event: event 42\n");
  EXPECT_EQ(first[3], "Native mallinfo \n");
  EXPECT_TRUE(matches(first[4], "  private use:         [ 0-9]{6}\\d*K\n")) << first[4];
  EXPECT_TRUE(matches(first[5],
                      "total [ 0-9]{8}\\d* current [ 0-9]{8}\\d* free [ 0-9]{8}\\d* VM \\d+K\\)\n"))
      << first[5];
  EXPECT_EQ(first[6], "Global free blocks:\n");
  size_t i = 7;
  // How many global free blocks there are depends on the process, so any number of them, even
  // none, is passed over. i stops at the first group header.
  for (; i < first.size() && first[i].rfind("     (", 0) == 0; ++i)
    EXPECT_TRUE(matches(first[i], "     \\(" + P + "-" + P + ":\\d+3K\\) next \\(" + P +
                                      "\\) sum [ 0-9]{2}\\d+K\n"))
        << first[i];
  EXPECT_EQ(first[i].rfind("Details of group:   0 [base (without free)", 0), 0u) << first[i];

  std::vector<std::string> mine = id_block(first, "report id");
  ASSERT_GE(mine.size(), 12u);
  char want[512];
  // The last three figures are zero because no earlier report has covered this id.
  std::snprintf(
      want, sizeof want,
      "Details of group:%4ld [%-43s] Blocksize:%9lu : curr:%9lu  tot:%9lu free:%9lu prev:%9lu  "
      "tot:%9lu free:%9lu\n",
      id, "report id", 4096ul, in_use, total, free, 0ul, 0ul, 0ul);
  EXPECT_EQ(mine[0], want);
  // The two used blocks are b and guard, and the one free block is a. The permanent piece is on
  // neither list.
  EXPECT_TRUE(matches(mine[1], "  used_list \\(" + P + ": +2: +0K\\) free_list \\(" + P +
                                   ": +1: +0K\\) free_base \\(" + P + ":\\d+:\\d+K\\)\n"))
      << mine[1];
  std::snprintf(want, sizeof want, " Block info for group %4ld (%-20s)\n", id, "report id");
  EXPECT_EQ(mine[2], want);
  EXPECT_TRUE(matches(mine[3], "   \\(" + P + "-" + P + ": +4K\\) next \\(" + P + "\\) sum +4K\n"))
      << mine[3];
  std::snprintf(want, sizeof want, "  Color Details for id %ld (report id)\n", id);
  EXPECT_EQ(mine[4], want);
  EXPECT_EQ(mine[5],
            "                        : allocated memory             [n-free/w-free] : peak usage   "
            "      [realloc]\n");
  EXPECT_EQ(mine[6], std::string(mine[5].size() - 1, '-') + "\n");
  // guard was allocated without a colour and is counted under colour 0. For a freeable block the
  // second figure is 16 less than the first.
  std::snprintf(
      want, sizeof want,
      "00 plain                |     0K (%luu/%lu) [     0/     1] |     0K (%9lu) [     0]\n",
      guard_size, guard_size - 16, guard_size);
  EXPECT_EQ(mine[7], want);
  // The peak is two blocks because a and b were live together; freeing a lowers the current figure
  // but not the peak.
  std::snprintf(
      want, sizeof want,
      "01 tinted               |     0K (%luu/%lu) [     0/     1] |     0K (%9lu) [     0]\n",
      block, block - 16, 2 * block);
  EXPECT_EQ(mine[8], want);
  // A permanent piece counts on the left of the bracket pair, and both its size figures are the
  // same 16.
  EXPECT_EQ(
      mine[9],
      "02 dark                 |     0K (16u/16) [     1/     0] |     0K (       16) [     0]\n");
  std::snprintf(want, sizeof want, " Used memory for group %4ld (%-20s)\n", id, "report id");
  EXPECT_EQ(mine[10], want);
  // The used list runs from the newest block to the oldest, so guard comes before b.
  EXPECT_TRUE(matches(mine[11], "used \\(" + P + "-" + P + ": +" + std::to_string(guard_size) +
                                    ": +0K\\) adrs \\(" + P + "\\) next \\(" + P + "\\) prev \\(" +
                                    P + "\\) color 0\n"))
      << mine[11];
  EXPECT_TRUE(matches(mine[12], "used \\(" + P + "-" + P + ": +" + std::to_string(block) +
                                    ": +0K\\) adrs \\(" + P + "\\) next \\(" + P + "\\) prev \\(" +
                                    P + "\\) color 1\n"))
      << mine[12];
  std::snprintf(want, sizeof want, " Free memory for group %4ld (%-20s) at %-16s\n", id,
                "report id", "report/tag@9");
  EXPECT_EQ(mine[13], want);
  // The freed block is reported with colour 0 although it was allocated with colour 1.
  EXPECT_TRUE(matches(mine[14], "free \\(" + P + "-" + P + ": +" + std::to_string(block) +
                                    ": +0K\\) adrs \\(" + P + "\\) next \\(" + P + "\\) prev \\(" +
                                    P + "\\) color 0\n"))
      << mine[14];
  EXPECT_EQ(mine[15], "\n");

  // The address map and its gap summary.
  size_t map = 0;
  // Map lines are told from the global free block lines, which start the same way, by having " id
  // " and no colon.
  for (size_t k = 0; k < first.size(); ++k)
    if (first[k].find(" id ") != std::string::npos && first[k].rfind("     (", 0) == 0 &&
        first[k].find(":") == std::string::npos)
      ++map;
  EXPECT_GE(map, 2u);
  bool mine_in_map = false, gap_total = false;
  for (const std::string& l : first) {
    if (matches(l, "     \\(" + P + "-" + P + "\\) +4K id +" + std::to_string(id) + " report id\n"))
      mine_in_map = true;
    if (matches(l,
                "   GAP Total: +\\d+K (in|de)crease +-?\\d+K nr of gaps: +\\d+ previous +\\d+K\n"))
      gap_total = true;
    // Whether gaps occur depends on the address layout, so their format is checked just where one
    // appears, with -1 in place of an id.
    if (l.find("<<GAP>>") != std::string::npos) {
      EXPECT_TRUE(matches(l, "     \\(" + P + "-" + P + "\\) +\\d+K id +-1 <<GAP>>\n")) << l;
    }
  }
  EXPECT_TRUE(mine_in_map);
  EXPECT_TRUE(gap_total);
  EXPECT_EQ(first[first.size() - 3],
            "*** m_help end:   report/tag@9                   Event event 42\n");
  EXPECT_EQ(first[first.size() - 2], "\n");
  EXPECT_EQ(first[first.size() - 1], "\n");

  // The second report shows the first one's figures as "prev".
  std::vector<std::string> again = id_block(g_lines2, "report id");
  ASSERT_FALSE(again.empty());
  // Nothing in this id changed between the reports, so the current and previous figures are the
  // same three numbers.
  std::snprintf(
      want, sizeof want,
      "Details of group:%4ld [%-43s] Blocksize:%9lu : curr:%9lu  tot:%9lu free:%9lu prev:%9lu  "
      "tot:%9lu free:%9lu\n",
      id, "report id", 4096ul, in_use, total, free, in_use, total, free);
  EXPECT_EQ(again[0], want);
  EXPECT_EQ(mal_delete_id(id, kTag), 0);
  qortest::set_env("QOR_LOG", "");
}

}  // namespace
