// The message window's lines and scrolling, the error lines, and the server
// message box's layout from measured sizes.
#include <gtest/gtest.h>

#include "qv_msgbox_layout.h"
#include "qv_msgtext.h"

TEST(QvMessageLines, CapacityDropsTheOldest) {
  EXPECT_EQ(qvMessageWindowCapacity(false, 0), 1000);
  EXPECT_EQ(qvMessageWindowCapacity(true, 50), 100);
  EXPECT_EQ(qvMessageWindowCapacity(true, 2000), 2000);

  QvMessageLines lines(qvMessageWindowCapacity(false, 0));
  for (int i = 1; i <= 1001; ++i) lines.append(("line " + std::to_string(i)).c_str());
  EXPECT_EQ(lines.count(), 1000);
  EXPECT_EQ(lines.line(0), "line 2");
  EXPECT_EQ(lines.line(999), "line 1001");
  lines.append("two\nparts\r\n100%s");
  EXPECT_EQ(lines.line(999), "two parts  100%s");
  EXPECT_EQ(lines.longest(), 16);

  QvMessageLines small(2);
  small.append("a");
  small.append("b");
  small.append("c");
  EXPECT_EQ(small.clipboardText(), "b\r\nc\r\n");
}

TEST(QvMessageLines, Scrolling) {
  struct Case {
    int code, thumb, top, expect;
  } vertical[] = {
      {0, 0, 5, 4},  {0, 0, 0, 0},   {1, 0, 5, 6},   {1, 0, 76, 76}, {2, 0, 30, 6},
      {2, 0, 3, 0},  {3, 0, 50, 74}, {3, 0, 70, 76}, {4, 33, 0, 33}, {5, 99, 0, 76},
      {6, 0, 40, 0}, {7, 0, 0, 76},  {8, 0, 12, 12},
  };
  for (const Case& c : vertical)  // 100 lines, 24 visible
    EXPECT_EQ(qvScrollVertical(c.code, c.thumb, c.top, 100, 24), c.expect) << c.code;
  EXPECT_EQ(qvScrollVertical(7, 0, 0, 10, 24), 0);  // fewer lines than visible
  Case horizontal[] = {
      {0, 0, 3, 2}, {1, 0, 40, 40}, {2, 0, 30, 0}, {3, 0, 0, 40}, {6, 0, 9, 0}, {7, 0, 0, 40},
  };
  for (const Case& c : horizontal)  // longest 120 columns, 80 visible
    EXPECT_EQ(qvScrollHorizontal(c.code, c.thumb, c.top, 120, 80), c.expect) << c.code;
}

// The message window scrolls sideways by characters: an escaped character
// (four bytes) is never shown from inside.
TEST(QvMessageLines, SidewaysByCharacters) {
  const std::string e = "\x9B\x80\x81\x82";  // one escaped character
  const std::string line = "ab" + e + "cd" + e;
  const struct {
    int left;
    std::size_t offset;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 6}, {4, 7}, {5, 8}, {6, 12}, {40, 12}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(qvLineOffsetOfColumn(line, c.left), c.offset) << c.left;
  // A line cut inside its last escaped character ends there.
  EXPECT_EQ(qvLineOffsetOfColumn("a\x9B\x80", 2), 3u);
}

TEST(QvErrorLines, PrefixesAndProcesses) {
  struct Case {
    int severity;
    const char* line;
  } cases[] = {{0, "Error : 100% done"}, {1, "Message : 100% done"},     {2, "Warning : 100% done"},
               {3, "Error : 100% done"}, {4, "Fatal error : 100% done"}, {5, "Error : 100% done"}};
  for (const Case& c : cases) EXPECT_EQ(qvErrorLine(c.severity, "100% done"), c.line);
  EXPECT_EQ(qvErrorLine(1, std::string(2000, 'x').c_str()).size(), 10u + 1024u);
  EXPECT_EQ(qvProcessErrorLine(7, 2, "t"), "process 7 - Warning : t");
  EXPECT_EQ(qvProcessErrorLine(0, 3, "t"), "Error : t");
  EXPECT_EQ(qvTraceFilePath("C:\\u"), "C:\\u\\LOG\\QVTRACE.LOG");
  // Without the user folder there is no trace file, not one at the root of
  // the current drive.
  EXPECT_EQ(qvTraceFilePath(nullptr), "");
  EXPECT_EQ(qvTraceFilePath(""), "");
}

TEST(QvMessageBoxLayout, SizesAndPlacement) {
  EXPECT_EQ(qvMessageBoxLabels({"", "No"}), (std::vector<std::string>{"OK", "No"}));
  EXPECT_EQ(qvMessageBoxLabels({"Yes"}), (std::vector<std::string>{"Yes"}));

  // Two labels of different widths: both buttons as wide as the widest + 20.
  QvMessageBoxMetrics m;
  m.captionWidth = 40;
  m.symbol = {32, 32};
  m.lines = {{200, 13}, {120, 13}};
  m.labels = {{70, 12}, {20, 12}};
  QvMessageBoxLayout l = qvMessageBoxLayout(m);
  EXPECT_EQ(l.buttonWidth, 90);
  EXPECT_EQ(l.buttonHeight, 21);  // 1.75 x 12
  EXPECT_EQ(l.symbol, (QvBoxRect{10, 10, 42, 42}));
  EXPECT_EQ(l.text, (QvBoxRect{52, 10, 252, 36}));
  EXPECT_EQ(l.layout, (QvBoxRect{10, 52, 262, 73}));
  ASSERT_EQ(l.buttons.size(), 2u);
  const int row = 10 + (90 + 10) * 2;
  const int x = 10 + (262 - row + 10) / 2;
  EXPECT_EQ(l.buttons[0], (QvBoxRect{x, 52, x + 90, 73}));
  EXPECT_EQ(l.buttons[1], (QvBoxRect{x + 100, 52, x + 190, 73}));
  EXPECT_EQ(l.client.cx, 272);
  EXPECT_EQ(l.client.cy, 83);

  // Narrow labels keep 50; a wide caption widens the text area.
  QvMessageBoxMetrics wide;
  wide.captionWidth = 300;
  wide.lines = {{10, 10}};
  wide.labels = {{5, 0}};
  l = qvMessageBoxLayout(wide);
  EXPECT_EQ(l.buttonWidth, 50);
  EXPECT_EQ(l.buttonHeight, 20);
  EXPECT_EQ(l.text, (QvBoxRect{10, 10, 310, 20}));
  EXPECT_EQ(l.layout.bottom, 50);

  // Neither text nor buttons: at least 50 high.
  l = qvMessageBoxLayout(QvMessageBoxMetrics{});
  EXPECT_EQ(l.text, (QvBoxRect{0, 0, 150, 0}));
  EXPECT_EQ(l.layout, (QvBoxRect{0, 0, 150, 50}));
  EXPECT_TRUE(l.buttons.empty());
  EXPECT_EQ(l.client.cy, 60);
}
