// The character-cell screen's model with a recording painter: what reaches
// the screen (only changed cells, whole double-width characters, runs and
// polylines), the size limits and the font switch, the text interpreter's
// control bytes, escapes, wrap and scroll, boxes and borders, sub-windows
// over their context's cells, pointer routing and the dump's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts_cells.h"

namespace {

constexpr int kW = 8, kH = 16, kAscent = 12;

struct Op {
  std::string kind;  // "text", "fill", "lines"
  int x = 0, y = 0;
  std::string text;
  bool opaque = false;
  std::vector<TsCellPoint> points;
  std::uint32_t fg = 0, bg = 0;
};

class Recorder : public TsCellPainter {
 public:
  void colors(std::uint32_t f, std::uint32_t b) override { fg = f, bg = b; }
  void text(int x, int baseline, const char* t, int n, bool opaque) override {
    Op o{"text", x, baseline, std::string(t, static_cast<std::size_t>(n)), opaque, {}, fg, bg};
    ops.push_back(o);
  }
  void fill(int x, int y, int w, int h) override {
    Op o{"fill", x, y, std::to_string(w) + "x" + std::to_string(h), false, {}, fg, bg};
    ops.push_back(o);
  }
  void lines(const TsCellPoint* p, int n, int width) override {
    Op o{"lines", 0, 0, std::to_string(width), false, std::vector<TsCellPoint>(p, p + n), fg, bg};
    ops.push_back(o);
  }
  // The opaque text runs as "column,row:text".
  std::vector<std::string> runs() const {
    std::vector<std::string> out;
    for (const Op& o : ops)
      if (o.kind == "text" && o.opaque)
        out.push_back(std::to_string(o.x / kW) + "," + std::to_string((o.y - kAscent) / kH) + ":" +
                      o.text);
    return out;
  }
  std::vector<Op> ops;
  std::uint32_t fg = 0, bg = 0;
};

class Host : public TsCellHost {
 public:
  void fontMetrics(bool wide, int* w, int* h, int* a) override {
    *w = wide ? kW - 2 : kW;
    *h = kH;
    *a = kAscent;
    if (wide) ++wideSelections;
  }
  bool pixelSize(int* w, int* h) override {
    *w = width;
    *h = height;
    return window;
  }
  void requestSize(int w, int h) override {
    requested = std::to_string(w) + "x" + std::to_string(h);
  }
  void sizeHints(int a, int b, int c, int d) override {
    hints = std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
            std::to_string(d);
  }
  TsCellPainter* beginPaint() override { return window ? &painter : nullptr; }
  void pointer(TsCellWin* w, const TsCellPointerData& d) override {
    events.push_back(std::to_string(w->objectId) + ":" + std::to_string(d.kind) + " " +
                     std::to_string(d.windowColumn) + "," + std::to_string(d.windowRow) + " " +
                     std::to_string(d.column) + "," + std::to_string(d.row));
  }
  void setFocus() override { events.push_back("focus"); }
  bool window = true;
  int width = 0, height = 0;
  int wideSelections = 0;
  std::string requested, hints;
  std::vector<std::string> events;
  Recorder painter;
};

// A base of ROWS x COLUMNS already exposed (painting on).
struct Screen {
  Screen(int rows, int columns) : base(&host) {
    base.initialize(rows, columns);
    base.expose(&host.painter, 0, 0, -1, -1);
    host.painter.ops.clear();
  }
  std::string dump(const TsCellWin* w = nullptr, std::size_t size = 4096) const {
    std::string buffer(size, '\xEE');
    base.dumpCells(w, buffer.data(), size, nullptr, nullptr);
    return buffer.substr(0, buffer.find('\0'));
  }
  // Row R of window W (or the screen) as its texts.
  std::string row(int r, const TsCellWin* w = nullptr) const {
    std::string s;
    const int n = w ? w->nColumns : base.columns();
    for (int c = 0; c < n; ++c) s += w ? w->cell(r, c).text : base.shown(r, c).text;
    return s;
  }
  Host host;
  TsCellBase base;
};

std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

void write(TsCellWin& w, const std::string& s) { w.writeText(s.data(), s.size()); }

// ---- Painting ----
TEST(CellScreen, OnlyChangedCellsArePaintedAsRuns) {
  Screen s(4, 10);
  TsCellWin w(&s.base, nullptr, 0, 0, 4, 10);
  w.displayed = true;
  write(w, "hello");
  s.base.raiseWindow(&w);
  EXPECT_EQ(s.host.painter.runs(), std::vector<std::string>{"0,0:hello"});
  s.host.painter.ops.clear();
  // One more cell on the top window: only it is painted.
  w.putStringAt(0, 1, "a", 0);
  s.base.syncWindow(&w);
  EXPECT_EQ(s.host.painter.runs(), std::vector<std::string>{"1,0:a"});
  s.host.painter.ops.clear();
  // The same text again changes nothing on the screen.
  w.putStringAt(0, 1, "a", 0);
  s.base.syncWindow(&w);
  EXPECT_TRUE(s.host.painter.ops.empty());
  // Changes at both ends of the row: the cells between them are already
  // on the screen and are not painted again.
  w.putStringAt(0, 0, "H", 0);
  w.putStringAt(0, 9, "!", 0);
  s.base.syncWindow(&w);
  EXPECT_EQ(s.host.painter.runs(), (std::vector<std::string>{"0,0:H", "9,0:!"}));
  s.host.painter.ops.clear();
  // An expose paints all its cells, changed or not.
  s.base.expose(&s.host.painter, 0, 0, 10 * kW - 1, kH - 1);
  EXPECT_EQ(s.host.painter.runs(), std::vector<std::string>{"0,0:Hallo    !"});
}

TEST(CellScreen, RunsSplitOnAttributesAndRunBreaks) {
  Screen s(2, 10);
  TsCellWin w(&s.base, nullptr, 0, 0, 2, 10);
  w.displayed = true;
  write(w, "ab" + bytes({0x8D}) + "cd" + bytes({0x8B}) + "e");
  s.base.raiseWindow(&w);
  EXPECT_EQ(s.host.painter.runs(), (std::vector<std::string>{"0,0:ab", "2,0:cd", "4,0:e"}));
  // A cursor placed inside a run breaks it before the cursor cell.
  w.putStringAt(1, 0, "wxyz", 0);
  w.setCursorPosition(1, 3);
  s.base.redrawAll(1);
  s.host.painter.ops.clear();
  s.base.expose(&s.host.painter, 0, kH, 10 * kW - 1, 2 * kH - 1);
  EXPECT_EQ(s.host.painter.runs(), (std::vector<std::string>{"0,1:wxy", "3,1:z      "}));
}

TEST(CellScreen, ColoursBoldReverseAndUnderline) {
  Screen s(1, 6);
  for (int i = 0; i < 16; ++i) s.base.colorTable[i] = 100 + static_cast<std::uint32_t>(i);
  TsCellWin w(&s.base, nullptr, 0, 0, 1, 6);
  w.displayed = true;
  w.attr = 0x0230 | kTsCellReverse | kTsCellUnderline | 0x1;  // fg 3, bg 2
  write(w, "ab");
  s.base.raiseWindow(&w);
  const auto& ops = s.host.painter.ops;
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].text, "ab");
  EXPECT_TRUE(ops[0].opaque);
  EXPECT_EQ(ops[0].fg, 102u);  // exchanged
  EXPECT_EQ(ops[0].bg, 103u);
  EXPECT_EQ(ops[1].x, 1);  // bold: again one pixel right, transparent
  EXPECT_FALSE(ops[1].opaque);
  EXPECT_EQ(ops[2].text, "__");
  EXPECT_FALSE(ops[2].opaque);
}

TEST(CellScreen, HalfCoveredDoubleWidthIsNeverHalfPainted) {
  Screen s(1, 6);
  TsCellWin low(&s.base, nullptr, 0, 0, 1, 6);
  low.displayed = true;
  low.setCursorPosition(0, 2);
  low.putChar("\x9b\xa4\xa2\xa4", 4, 2);  // columns 2 and 3
  TsCellWin high(&s.base, nullptr, 0, 3, 1, 3);
  high.displayed = true;
  s.base.raiseWindow(&high);
  // The lead whose trail lies under the higher window is a blank.
  EXPECT_STREQ(s.base.shown(0, 2).text, " ");
  EXPECT_EQ(s.base.shown(0, 2).widthMark, kTsCellPlain);
  for (const Op& o : s.host.painter.ops) EXPECT_EQ(o.text.find('\x9b'), std::string::npos);
  // Lowering the higher window shows the whole character again.
  s.host.painter.ops.clear();
  s.base.moveToBottom(&high);
  EXPECT_EQ(s.base.shown(0, 2).widthMark, kTsCellLead);
  EXPECT_EQ(s.host.painter.runs(), std::vector<std::string>{"2,0:\x9b\xa4\xa2\xa4"});
}

TEST(CellScreen, ConnectedLineCellsAreOnePolyline) {
  Screen s(3, 6);
  TsCellWin w(&s.base, nullptr, 0, 0, 3, 6);
  w.displayed = true;
  w.drawBox(0, 0, 6, 3, 0);
  s.base.raiseWindow(&w);
  std::vector<const Op*> lines;
  for (const Op& o : s.host.painter.ops)
    if (o.kind == "lines") lines.push_back(&o);
  // Top: 0x80 0x88 x4 0x81 in one polyline; middle row two lone 0x89;
  // the bottom row is broken before the cursor's cell (the last one).
  ASSERT_EQ(lines.size(), 5u);
  ASSERT_EQ(lines[0]->points.size(), 3u + 4 + 2);
  EXPECT_EQ(lines[0]->points.front().x, kW / 2);
  EXPECT_EQ(lines[0]->points.front().y, kH);
  EXPECT_EQ(lines[0]->points.back().x, 5 * kW + kW / 2);
  EXPECT_EQ(lines[0]->points.back().y, kH);
  EXPECT_EQ(lines[1]->points.size(), 2u);
  EXPECT_EQ(lines[2]->points.size(), 2u);
  // The bottom-right corner ends one pixel above its cell.
  EXPECT_EQ(lines[3]->points.size(), 3u + 4);
  EXPECT_EQ(lines[4]->points.size(), 3u);
  EXPECT_EQ(lines[4]->points.back().y, 2 * kH - 1);
}

TEST(CellScreen, LineCodeTable) {
  struct Case {
    int code;
    int count;
    bool left, right;
  } cases[] = {{0x80, 3, false, true},  {0x81, 3, true, false}, {0x82, 3, false, true},
               {0x83, 3, true, false},  {0x84, 5, true, true},  {0x85, 4, true, false},
               {0x86, 4, false, true},  {0x87, 5, true, true},  {0x88, 2, true, true},
               {0x89, 2, false, false}, {0x8A, 6, true, true},  {0x7F, 0, false, false},
               {0x8B, 0, false, false}};
  for (const Case& c : cases) {
    TsCellPoint p[6];
    EXPECT_EQ(tsLinePoints(c.code, 0, 0, 8, 16, p), c.count) << c.code;
    EXPECT_EQ(tsLineConnectsLeft(c.code), c.left) << c.code;
    EXPECT_EQ(tsLineConnectsRight(c.code), c.right) << c.code;
  }
}

TEST(CellScreen, LongRightToLeftRowEndsItsRun) {
  Screen s(1, 800);
  s.base.rightToLeft = true;
  TsCellWin w(&s.base, nullptr, 0, 0, 1, 800);
  w.displayed = true;
  write(w, std::string(800, '-'));
  s.base.raiseWindow(&w);
  std::size_t total = 0;
  for (const Op& o : s.host.painter.ops) {
    if (o.kind != "text" || !o.opaque) continue;
    EXPECT_LT(o.text.size(), 1716u);
    total += o.text.size();
  }
  EXPECT_EQ(total, 800u * 5);
}

// ---- Size ----
TEST(CellScreen, SetSizeClamps) {
  struct Case {
    int rows, columns, minR, minC, maxR, maxC;
    int wantRows, wantColumns;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 1, 1},
      {10, 200, 0, 0, 0, 132, 10, 132},
      {10, 40, 30, 0, 20, 0, 30, 40},
      {-5, -5, 0, 0, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    TsCellBase b;
    b.initialize(c.rows, c.columns, c.minR, c.minC, c.maxR, c.maxC);
    EXPECT_EQ(b.rows(), c.wantRows);
    EXPECT_EQ(b.columns(), c.wantColumns);
  }
  // A maximum set back to 0 stays in force.
  TsCellBase b;
  b.initialize(5, 5, 0, 0, 10, 0);
  b.setValues(20, 5, 0, 0, 0, 0);
  EXPECT_EQ(b.rows(), 1);
}

TEST(CellScreen, EightyOneColumnsSwitchFontAndSuppressPaint) {
  Screen s(2, 80);
  s.host.width = 80 * kW;
  s.host.height = 2 * kH;
  TsCellWin w(&s.base, nullptr, 0, 0, 2, 81);
  w.displayed = true;
  s.base.flags |= TsCellBase::kFollowWindows;
  s.base.recomputeSize();
  EXPECT_EQ(s.base.columns(), 81);
  EXPECT_EQ(s.base.fontWidth, kW - 2);
  EXPECT_EQ(s.host.requested, std::to_string(81 * (kW - 2)) + "x" + std::to_string(2 * kH));
  EXPECT_TRUE(s.base.paintSuppressed);
  s.host.painter.ops.clear();
  write(w, "x");
  s.base.raiseWindow(&w);
  EXPECT_TRUE(s.host.painter.ops.empty());
  s.base.expose(&s.host.painter, 0, 0, 81 * (kW - 2) - 1, 2 * kH - 1);
  EXPECT_FALSE(s.host.painter.ops.empty());
}

// ---- The interpreter ----
TEST(CellWindow, ControlBytesMoveTheCursor) {
  struct Case {
    std::string text;
    int row, column;
  } cases[] = {
      {"\x08", 4, 9},                  // backspace at (0, 0) wraps to the end
      {"abcde\x09", 0, 8},             // tab from 5 to 8
      {"\x1b\x14\x21\x2a\x09", 0, 9},  // from the last stop to the last column
      {"\x0a\x0a", 2, 0},              // line feeds
      {"\x0b", 4, 0},                  // up from the first row to the last
      {"abc\x0d", 0, 0},               // carriage return
      {"\x0a"
       "ab\x1e",
       0, 0},                              // home
      {"\x0c\x0c", 0, 2},                  // cursor right
      {"\x01\x07\x0e\x1d", 0, 0},          // ignored
      {"\x1b\x09\x05\x1b\x0b\x03", 2, 4},  // cursor addressing
      {"\x1b\x09\x05\x1b\x0b", 0, 0},      // addressing cut short: only the escape
      {"\x1b\x14\x21\x23", 0, 1},          // escape 20: 64 * 33 + 35 - 2146
      {"\x1b\x14\x21\x63", 0, 0},          // escape 20 outside the window
      {"\x1b", 0, 0},                      // an escape at the end
  };
  for (const Case& c : cases) {
    Screen s(5, 10);
    TsCellWin w(&s.base, nullptr, 0, 0, 5, 10);
    write(w, c.text);
    EXPECT_EQ(w.curRow, c.row) << testing::PrintToString(c.text);
    EXPECT_EQ(w.curColumn, c.column) << testing::PrintToString(c.text);
  }
}

TEST(CellWindow, WrapAndScrollAtTheLastCell) {
  for (bool scroll : {false, true}) {
    Screen s(3, 4);
    TsCellWin w(&s.base, nullptr, 0, 0, 3, 4);
    w.scrollMode = scroll;
    write(w,
          "top\x1b\x09\x04\x1b\x0b\x03"
          "AB");
    if (!scroll) {
      EXPECT_EQ(s.row(2, &w), "   A");
      EXPECT_EQ(s.row(0, &w), "Bop ");
      EXPECT_EQ(w.curRow, 0);
    } else {
      EXPECT_EQ(s.row(1, &w), "   A");
      EXPECT_EQ(s.row(2, &w), "B   ");
      EXPECT_EQ(s.row(0, &w), "    ");
      EXPECT_EQ(w.curRow, 2);
    }
  }
}

TEST(CellWindow, Escapes) {
  struct Case {
    std::string text;
    std::string row0;
    std::uint16_t attr;
    int columns;
  } cases[] = {
      {"ab\x1b\x02"
       "c",
       "c   ", 0, 4},
      {"ab\x1b\x03", "    ", 0, 4},
      {"ab\x1b\x04", std::string(80, ' '), 0, 80},
      {"ab\x1b\x05", std::string(132, ' '), 0, 132},
      {"ab\x1b\x06", "ab" + std::string(78, ' '), 0, 80},
      {"ab\x1b\x07", "ab" + std::string(130, ' '), 0, 132},
      {"\x1b\x13x"
       "a",
       "a   ", 0, 4},  // 19 skips one byte
      {"\x1b\x15x"
       "a",
       "a   ", 0, 4},  // 21 too
      {"\x1b\x16\x01\x01\x22"
       "xya",
       "a   ", 0, 4},  // 22: two data bytes
      {"\x1b\x16\x01\x01\x05"
       "a",
       "a   ", 0, 4},                          // 22 shorter than its header
      {"\x1b\x16\x01\x01\xff", "    ", 0, 4},  // 22 past the end
      {"abcd\x1e\x1b\x18", "    ", 0, 4},      // 24 inserts a line
      {"abcd\x1e\x0c\x1b\x1e", "a   ", 0, 4},  // 30 erases to the end of row
      {"abcd\x1e\x1b\x1a\x02", "cd  ", 0, 4},  // 26: delete two
      {"abc\x1e\x1b\x1b"
       "X\x1b\x1c"
       "Y",
       "XYbc", 0, 4},                          // 27 insert on, 28 off
      {"abcd\x1e\x0c\x1b\x1d", "a   ", 0, 4},  // 29 clear to end
      {"\x1b\x32"
       "a",
       "a   ", 0x20, 4},  // foreground 2
      {"\x1b\x3a"
       "a",
       "a   ", 0x200, 4},  // background 2 of the window
      {"\x8d"
       "x",
       "x   ", 0x2, 4},  // attribute nibble 2
      {"\x1b\x7f"
       "a",
       "a   ", 0, 4},  // unknown: nothing
  };
  for (const Case& c : cases) {
    Screen s(2, 4);
    TsCellWin w(&s.base, nullptr, 0, 0, 2, 4);
    write(w, c.text);
    EXPECT_EQ(s.row(0, &w), c.row0) << testing::PrintToString(c.text);
    EXPECT_EQ(w.attr, c.attr) << testing::PrintToString(c.text);
    EXPECT_EQ(w.nColumns, c.columns) << testing::PrintToString(c.text);
  }
}

TEST(CellWindow, DeleteAndInsertLines) {
  Screen s(3, 2);
  TsCellWin w(&s.base, nullptr, 0, 0, 3, 2);
  write(w, "aabbcc\x1e\x1b\x17\x01");
  EXPECT_EQ(s.row(0, &w) + s.row(1, &w) + s.row(2, &w), "bbcc  ");
  write(w, "\x1b\x17\xff");  // more than there are
  EXPECT_EQ(s.row(0, &w) + s.row(1, &w) + s.row(2, &w), "      ");
}

TEST(CellWindow, ZeroWidthAndTruncatedCharacters) {
  Screen s(1, 4);
  TsCellWin w(&s.base, nullptr, 0, 0, 1, 4);
  // 0x7F measures no columns: it joins the e.
  write(w, "e\x7f");
  EXPECT_STREQ(w.cell(0, 0).text, "e\x7f");
  EXPECT_EQ(w.curColumn, 1);
  // At most 12 bytes in a cell.
  write(w,
        "\x1e"
        "x" +
            std::string(20, '\x7f'));
  EXPECT_EQ(std::string(w.cell(0, 0).text).size(), 12u);
  // A four-byte character cut by the end drops the rest; written cells stay.
  write(w,
        "\x1e"
        "ab\x9b\x80");
  EXPECT_EQ(s.row(0, &w).substr(0, 2), "ab");
  EXPECT_EQ(w.curColumn, 2);
}

TEST(CellWindow, DoubleWidthInAOneColumnWindowEnds) {
  Screen s(2, 1);
  TsCellWin w(&s.base, nullptr, 0, 0, 2, 1);
  // Put a lead/trail pair's width through putChar directly.
  w.putChar("\x9b\xa4\xa2\xa4", 4, 2);
  w.advance();
  EXPECT_STREQ(w.cell(0, 0).text, " ");
  EXPECT_EQ(w.curRow, 1);
  Screen t(1, 3);
  TsCellWin v(&t.base, nullptr, 0, 0, 1, 3);
  v.setCursorPosition(0, 2);
  v.putChar("\x9b\xa4\xa2\xa4", 4, 2);
  EXPECT_STREQ(v.cell(0, 2).text, " ");
  EXPECT_EQ(v.cell(0, 0).widthMark, kTsCellLead);
  EXPECT_EQ(v.cell(0, 1).widthMark, kTsCellTrail);
}

TEST(CellWindow, BorderJunctions) {
  struct Case {
    int row, column, code;  // a line cell inside
    int borderRow, borderColumn, want;
  } cases[] = {
      {1, 3, 0x89, 0, 3, 0x84},  // below the top row
      {2, 3, 0x89, 3, 3, 0x87},  // above the bottom row
      {1, 1, 0x88, 1, 0, 0x86},  // right of the left column
      {1, 4, 0x88, 1, 5, 0x85},  // left of the right column
      {1, 3, 0x41, 0, 3, 0x88},  // not a line cell
  };
  for (const Case& c : cases) {
    Screen s(4, 6);
    TsCellWin w(&s.base, nullptr, 0, 0, 4, 6);
    w.putCell(c.row, c.column, c.code, 0, c.code >= 0x80 ? 3 : 0);
    w.drawBorder(0x5);
    const TsCell& got = w.cell(c.borderRow, c.borderColumn);
    EXPECT_EQ(static_cast<unsigned char>(got.text[0]), c.want) << c.code;
    EXPECT_EQ(got.widthMark, kTsCellLine);
    EXPECT_EQ(got.attributes & 0xFF, 0x5);
  }
}

TEST(CellWindow, DrawBoxStyles) {
  struct Case {
    int style;
    bool lines, erases;
    unsigned nibble;
  } cases[] = {{0, true, false, 0}, {1, true, true, 0},   {2, true, false, 1},  {9, true, true, 1},
               {-3, true, true, 0}, {23, false, true, 2}, {40, false, false, 4}};
  for (const Case& c : cases) {
    Screen s(4, 5);
    TsCellWin w(&s.base, nullptr, 0, 0, 4, 5);
    write(w,
          "\x8e"
          "xxxxxxxxxxxxxxxxxxxx");
    w.drawBox(0, 0, 5, 4, c.style);
    const TsCell& corner = w.cell(0, 0);
    EXPECT_EQ(corner.widthMark, c.lines ? kTsCellLine : kTsCellPlain) << c.style;
    EXPECT_EQ(static_cast<unsigned char>(corner.text[0]), c.lines ? 0x80u : ' ') << c.style;
    EXPECT_EQ(corner.attributes & 0xFu, c.nibble) << c.style;
    EXPECT_STREQ(w.cell(1, 1).text, c.erases ? " " : "x") << c.style;
    EXPECT_EQ(w.attr & 0xF, 0) << c.style;
    EXPECT_EQ(w.curRow, 3);
    EXPECT_EQ(w.curColumn, 4);
  }
  // Clipped at the left and the top: those sides are dropped.
  Screen s(4, 5);
  TsCellWin w(&s.base, nullptr, 0, 0, 4, 5);
  w.drawBox(-1, -1, 4, 3, 0);
  EXPECT_EQ(static_cast<unsigned char>(w.cell(0, 2).text[0]), 0x89u);
  EXPECT_EQ(static_cast<unsigned char>(w.cell(1, 2).text[0]), 0x83u);
  EXPECT_EQ(static_cast<unsigned char>(w.cell(1, 1).text[0]), 0x88u);
  EXPECT_STREQ(w.cell(1, 0).text, " ");
}

// ---- Sub-windows ----
TEST(CellWindow, SubWindowsFollowTheirContext) {
  Screen s(10, 20);
  auto* top = new TsCellWin(&s.base, nullptr, 0, 0, 10, 20);
  TsCellWin sub(&s.base, top, -5, 2, 3, 4);
  EXPECT_EQ(sub.row, 0);
  EXPECT_EQ(sub.column, 2);
  write(sub, "ab");
  EXPECT_STREQ(top->cell(0, 2).text, "a");
  TsCellWin subsub(&s.base, &sub, 1, 1, 2, 2);
  write(subsub, "z");
  EXPECT_STREQ(top->cell(1, 3).text, "z");
  // A smaller context re-points and clamps both into the new cells.
  top->resizeWindow(2, 3);
  EXPECT_LE(sub.row + sub.nRows, 2);
  EXPECT_LE(sub.column + sub.nColumns, 3);
  write(sub, "q");
  write(subsub, "r");
  // Destroying the context leaves the sub-windows their own cells.
  delete top;
  EXPECT_EQ(sub.context(), nullptr);
  write(sub,
        "\x1e"
        "k");
  write(subsub,
        "\x1e"
        "m");
  EXPECT_STREQ(sub.cell(0, 0).text, "k");
}

// ---- Pointer ----
TEST(CellScreen, PointerRoutingAndGrab) {
  Screen s(5, 10);
  TsCellWin w(&s.base, nullptr, 1, 2, 2, 3);
  w.objectId = 7;
  w.displayed = true;
  s.base.buttonEvent(1, 1, 3 * kW + 1, 2 * kH + 1);  // (row 2, column 3)
  s.base.motionEvent(0x100, 9 * kW, 4 * kH);         // outside every window
  s.base.buttonEvent(2, 1, 100 * kW, 100 * kH);      // far right and below
  EXPECT_EQ(s.host.events, (std::vector<std::string>{"focus", "7:1 2,2 4,3", "7:2 3,2 5,3"}));
  EXPECT_EQ(TsCellBase::pointerGrab, nullptr);
  // A release with no grab and no window hit goes nowhere.
  s.host.events.clear();
  s.base.buttonEvent(2, 1, 0, 0);
  EXPECT_TRUE(s.host.events.empty());
}

// ---- Dump ----
TEST(CellScreen, DumpBytes) {
  Screen s(2, 3);
  TsCellWin w(&s.base, nullptr, 0, 0, 2, 3);
  w.displayed = true;
  write(w,
        "\x8d\x1b\x33"
        "abc"
        "\x8b\x1b\x30"
        "d"
        "\x8a");
  s.base.raiseWindow(&w);
  const std::string want =
      "\x8d\x1b"
      "3abc\x8b\x1b"
      "0\r\nd\x8a \r\n";
  EXPECT_EQ(s.dump(), want);
  EXPECT_EQ(s.dump(&w), want);
  // Every buffer size: NUL-ended, never past the buffer, a prefix of the
  // whole dump made of whole cells.
  for (std::size_t size = 0; size <= want.size() + 2; ++size) {
    std::string buffer(size + 4, '\xEE');
    s.base.dumpCells(nullptr, buffer.data(), size, nullptr, nullptr);
    for (std::size_t i = size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '\xEE') << size;
    if (size == 0) continue;
    const std::string got = buffer.substr(0, buffer.find('\0'));
    ASSERT_LT(got.size(), size);
    EXPECT_EQ(want.compare(0, got.size(), got), 0) << size;
  }
}

}  // namespace
