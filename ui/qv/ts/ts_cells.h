// The character-cell screen's model: a base grid that composes its stack of
// character windows bottom to top, compares the composition with what was
// last painted and paints only the cells that changed, as runs of equal
// attributes (text) or of connected line-drawing cells (one polyline each);
// the character windows with their cursor, current attribute word and text
// interpreter (control bytes, escapes, line codes, boxes and borders); the
// in-band text dump of a window or of the screen.
//
// Portable: the native window, the GDI painter and the input method are the
// host's (TsCellHost), reached through small virtual functions, so the whole
// model runs natively with a recording painter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Attribute word: bits 0-3 display attributes, 4-7 foreground index, 8-11
// background index, 12-15 always 0.
enum : std::uint16_t {
  kTsCellBold = 0x3,
  kTsCellReverse = 0x4,
  kTsCellUnderline = 0x8,
};
// Width marks.
enum : std::uint32_t { kTsCellPlain = 0, kTsCellLead = 1, kTsCellTrail = 2, kTsCellLine = 3 };

struct TsCell {
  std::uint16_t attributes = 0;
  std::uint32_t widthMark = 0;
  char text[13] = {' ', 0};  // one character, then zero-width ones; NUL-ended
  std::uint8_t runBreak = 0;
};
// A blank with attribute word ATTRIBUTES.
TsCell tsBlankCell(std::uint16_t attributes = 0);
// Whether two cells show the same (text, attribute word, run break).
bool tsSameCell(const TsCell& a, const TsCell& b);

// One pixel point of a line-drawing polyline.
struct TsCellPoint {
  std::int32_t x, y;
};
// A line code's shape (0x80-0x8A): its points for the cell at (x0, y0) of
// cell size W x H into OUT (at most 6), the count answered; 0 for another
// code. Whether it connects to the left and to the right.
int tsLinePoints(int code, int x0, int y0, int w, int h, TsCellPoint* out);
bool tsLineConnectsLeft(int code);
bool tsLineConnectsRight(int code);

// What the base paints with. Colours are colour-table entries; text is XCS.
class TsCellPainter {
 public:
  virtual ~TsCellPainter() = default;
  // Foreground and background of what follows.
  virtual void colors(std::uint32_t foreground, std::uint32_t background) = 0;
  // Text at X with its baseline at BASELINE, the cell background filled
  // behind it when OPAQUE.
  virtual void text(int x, int baseline, const char* xcs, int length, bool opaque) = 0;
  // A rectangle in the background colour.
  virtual void fill(int x, int y, int width, int height) = 0;
  // One polyline in the foreground colour, WIDTH pixels wide.
  virtual void lines(const TsCellPoint* points, int count, int width) = 0;
};

// Call data of a character window's pointer callbacks: the event kind, the
// cell 1-based in the window and 1-based in the base.
struct TsCellPointerData {
  int kind;
  int button;
  int windowColumn, windowRow;
  int column, row;
};

class TsCellWin;

// The native side of a base: metrics, window and painter, input method,
// pointer and focus callbacks. Every function has a harmless default, so a
// base without window works (composes and compares, paints nothing).
class TsCellHost {
 public:
  virtual ~TsCellHost() = default;
  // Cell width, height and baseline of the 132-column (WIDE) or 80-column
  // font set.
  virtual void fontMetrics(bool wide, int* width, int* height, int* ascent);
  // The composition font of the input method follows the font set.
  virtual void compositionFont(bool /*wide*/) {}
  // The widget's pixel size; false without window.
  virtual bool pixelSize(int* /*width*/, int* /*height*/) { return false; }
  // Ask the parent for a new pixel size.
  virtual void requestSize(int /*width*/, int /*height*/) {}
  // Size limits for the shell, each -1 when not in force.
  virtual void sizeHints(int /*minWidth*/, int /*maxWidth*/, int /*minHeight*/, int /*maxHeight*/) {
  }
  // A painter for the window (null without one) and its end.
  virtual TsCellPainter* beginPaint() { return nullptr; }
  virtual void endPaint(TsCellPainter* /*painter*/) {}
  // The composition window at pixel (X, Y), or back to its default place.
  virtual void placeComposition(int /*x*/, int /*y*/) {}
  virtual void resetComposition() {}
  // A character window's "callback" list and the base's
  // "setFocusCallback" list.
  virtual void pointer(TsCellWin* /*window*/, const TsCellPointerData& /*data*/) {}
  virtual void setFocus() {}
};

// The base grid.
class TsCellBase {
 public:
  enum : std::uint32_t {
    kFollowWindows = 0x1,
    kMinColumns = 0x8,
    kMinRows = 0x10,
    kMaxColumns = 0x20,
    kMaxRows = 0x40,
  };
  explicit TsCellBase(TsCellHost* host = nullptr);
  ~TsCellBase();  // detaches its windows (they stay, without base)
  TsCellBase(const TsCellBase&) = delete;
  TsCellBase& operator=(const TsCellBase&) = delete;

  // Limits (0 in a limit sets no bit) and the first size.
  void initialize(int rows, int columns, int minRows = 0, int minColumns = 0, int maxRows = 0,
                  int maxColumns = 0, std::uint32_t flags = 0);
  // New limits and size: a changed limit comes into force and stays.
  void setValues(int rows, int columns, int minRows, int minColumns, int maxRows, int maxColumns);
  void setSize(int rows, int columns);
  void recomputeSize();

  // The stacking list.
  void pushWindowOnTop(TsCellWin* w);
  void appendWindowAtBottom(TsCellWin* w);
  void unlinkWindow(TsCellWin* w);
  void moveToTop(TsCellWin* w);
  void moveToBottom(TsCellWin* w);
  void raiseWindow(TsCellWin* w);
  void refreshWindow(TsCellWin* w);
  bool refreshStacking();

  // Redraws; rectangles are inclusive and clipped to the grid.
  void markChanged(int r0, int r1, int c0, int c1);
  void clearCells(int r0, int r1, int c0, int c1);
  void clearComposed(int r0, int r1, int c0, int c1);
  // Copies COUNT cells from index FIRST of a window row of LENGTH cells to
  // base (ROW, COLUMN).
  void composeCells(int row, int column, const TsCell* cells, int first, int count, int length);
  void redrawCells(int r0, int r1, int c0, int c1);
  void clearAndRedraw(int r0, int r1, int c0, int c1);
  void redrawWindowArea(TsCellWin* w);
  void redrawMovedWindow(TsCellWin* w, int oldRow, int oldColumn);
  void redrawResizedWindow(TsCellWin* w, int oldRows, int oldColumns);
  void redrawAll(int mode);
  void syncWindow(TsCellWin* w);
  void flushChanges();
  // Paints the changed spans of the shown cells (nothing while painting is
  // suppressed).
  void paintChanged(TsCellPainter* painter);
  // An exposed pixel rectangle (inclusive): painting resumes, the first
  // expose sends the size hints, the covered cells are painted again.
  void expose(TsCellPainter* painter, int left, int top, int right, int bottom);
  void updateCaret();

  // Pointer input at pixel (X, Y): kinds 1 pressed, 2 released, 3 double
  // click; motion with the button-state bits of the event (0x100, 0x200,
  // 0x400).
  void buttonEvent(int kind, int button, int x, int y);
  void motionEvent(unsigned state, int x, int y);

  // The dump of window W (its own cells) or of the screen (W null) into
  // BUFFER of SIZE bytes, NUL-ended, never past SIZE; rows and columns
  // dumped into the outs.
  void dumpCells(const TsCellWin* w, char* buffer, std::size_t size, int* rows, int* columns) const;

  // The window at base cell (ROW, COLUMN) for hit tests, or null.
  TsCellWin* hit(int row, int column) const;

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  const TsCell& shown(int row, int column) const { return grid_[row].shown[column]; }
  const TsCell& composed(int row, int column) const { return grid_[row].composed[column]; }
  bool rowChanged(int row) const { return grid_[row].changed; }
  TsCellWin* topWindow() const { return top_; }
  TsCellWin* bottomWindow() const { return bottom_; }

  // Fields of the record.
  int minRows = 0, minColumns = 0, maxRows = 0, maxColumns = 0;
  int fontWidth = 0, fontHeight = 0, fontAscent = 0;
  std::uint32_t colorTable[16] = {};
  std::uint32_t flags = 0;
  bool paintSuppressed = true;
  bool stackingChanged = false;
  bool hintsSent = false;
  bool rightToLeft = false;

  // The window that got the last button press, for all bases.
  static TsCellWin* pointerGrab;

 private:
  struct Row {
    bool changed = false;
    int firstChanged = 0, lastChanged = 0;
    std::vector<TsCell> shown, composed;  // columns + 1 each
    // Cells to paint at the next paint: those that differed in a compare
    // and the exposed ones (columns + 1).
    std::vector<unsigned char> paint;
  };
  // Marks the cells c0..c1 of a row to be painted, with the partner
  // halves of double-width characters at both ends.
  void markPaint(Row& row, int c0, int c1);
  void resizeBuffers(int rows, int columns);
  void selectFontSet();
  void sendSizeHints();
  void fixPartnerEdges(int row, int first, int last);
  void composeWindow(TsCellWin* w, int r0, int r1, int c0, int c1);
  void drawRun(TsCellPainter* p, int row, int column, int count, std::uint16_t attributes,
               bool line, const char* text, int length, const TsCellPoint* points, int nPoints);
  void pointerCell(int x, int y, int* row, int* column) const;
  void deliver(TsCellWin* w, int kind, int button, int row, int column);

  TsCellHost* host_;
  TsCellHost defaultHost_;
  int rows_ = 0, columns_ = 0;
  std::vector<Row> grid_;
  TsCellWin* top_ = nullptr;
  TsCellWin* bottom_ = nullptr;
  friend class TsCellWin;
};

// A character window on a base.
class TsCellWin {
 public:
  // Placed on BASE (a sub-window of CONTEXT when given: ROW and COLUMN are
  // then relative to it and it shows a rectangle of its cells), pushed on
  // top, mapped, not displayed.
  // ATTRIBUTES is the first attribute word of a top-level window.
  TsCellWin(TsCellBase* base, TsCellWin* context, int row, int column, int rows, int columns,
            int curRow = 0, int curColumn = 0, std::uint16_t attributes = 0);
  // Leaves the screen, unlinks; its sub-windows keep a copy of their cells
  // and become top-level windows.
  ~TsCellWin();
  TsCellWin(const TsCellWin&) = delete;
  TsCellWin& operator=(const TsCellWin&) = delete;

  // Writers.
  void putStringAt(int row, int column, const char* text, int attributeValue);
  void writeText(const char* text, std::size_t length);
  void fillArea(int row1, int column1, int row2, int column2, int code);
  void drawBox(int column, int row, int width, int height, int style);
  void drawBorder(int attributeByte);
  void setBorderAttributes(int value);
  void modifyCellAttributes(int row, int column, int count, int operation, int value);
  void setColor(int index);
  void copyOverlap(const TsCellWin* other);
  void putCell(int row, int column, int byte, std::uint16_t attributes, int kind);
  void putChar(const char* character, int length, int width);
  void insertCells(int n);
  void deleteChar();
  void insertLine(int row);
  void deleteLine(int row);
  void clearCells(int r0, int r1, int c0, int c1);
  void eraseCells(int r0, int r1, int c0, int c1);
  void clearToEndOfWindow();
  void markChanged(int r0, int r1, int c0, int c1);

  // Place and size.
  bool moveTo(int row, int column);
  void resizeWindow(int rows, int columns);

  // Cursor.
  void setCursorPosition(int row, int column);
  void setCursorStyle(int style);
  void hideCursor();
  void showCursor();
  void toggleCellAttribute(int row, int column, std::uint16_t bits);
  void advance();
  void backspace();
  void lineFeed();
  void cursorUp();
  void tab();

  // Map state, as the services set it.
  void map();
  void unmap();

  const TsCell& cell(int row, int column) const { return rows_[row].cells[column]; }
  bool inside(int row, int column) const {
    return row >= 0 && row < nRows && column >= 0 && column < nColumns;
  }
  bool rowChanged(int row) const { return rows_[row].changed; }
  const TsCell* rowCells(int row) const { return rows_[row].cells; }
  TsCellBase* base() const { return base_; }
  TsCellWin* context() const { return context_; }
  TsCellWin* above() const { return above_; }
  TsCellWin* below() const { return below_; }
  bool shows() const { return mapped && displayed; }

  // Place in base cells (absolute), size, cursor (window-relative) and the
  // current attribute word.
  int row = 0, column = 0, nRows = 0, nColumns = 0;
  int curRow = 0, curColumn = 0;
  std::uint16_t attr = 0;
  int objectId = 0;
  bool mapped = true;
  bool displayed = false;
  bool cursorVisible = false;
  int cursorStyle = 0;  // 0 block (reverse), else underline
  bool scrollMode = false;
  void* owner = nullptr;  // the toolkit object it serves

 private:
  struct Row {
    bool changed = false;
    int firstChanged = 0, lastChanged = 0;
    TsCell* cells = nullptr;
  };
  TsCell blank() const { return tsBlankCell(attr); }
  TsCell* at(int r, int c) { return inside(r, c) ? &rows_[r].cells[c] : nullptr; }
  void blankKeep(int r, int c);
  void setWord(int r, int c, std::uint16_t word);
  void pastLastRow();
  void aboveFirstRow();
  // Re-points the rows into the context's cells after a change there,
  // keeping the window inside it; then the same for its own sub-windows.
  void fitIntoContext();
  void repointSubWindows();
  void ownCells();

  TsCellBase* base_;
  TsCellWin* context_;
  TsCellWin* above_ = nullptr;
  TsCellWin* below_ = nullptr;
  std::vector<Row> rows_;
  std::vector<std::unique_ptr<TsCell[]>> owned_;  // a top-level window's cells
  std::vector<TsCellWin*> subWindows_;
  friend class TsCellBase;
};
