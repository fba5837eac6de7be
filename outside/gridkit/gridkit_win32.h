// The grid kit's window: shows a GkGridCore in a child window and hands it
// the user's input. It paints the visible rows and columns only (each cell
// with the style the core composes for drawing, then the compose hook),
// scrolls with its scroll bars, sizes rows and columns with the mouse on
// the header boundaries (a double click fits the line to its contents),
// selects with the mouse, gives keys to the core's key processing, and
// shows a cell's tooltip (user attribute kGkTooltipAttribute). Where the
// parameters let lines move, selected whole rows or columns are dragged by
// their header to a new place.
//
// A derived window answers messages before the kit: it overrides
// windowProc and calls kitMessage for "the kit's handling" of a message.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>

#include "fw.h"
#include "gridkit.h"

// The user attribute whose text is a cell's tooltip.
inline constexpr std::uint32_t kGkTooltipAttribute = 51022;

// Drawing options. kGkDrawNearestColors: every colour is drawn as the
// nearest solid colour of the display (a display without a palette would
// otherwise dither the brushes of colours it lacks).
enum : unsigned { kGkDrawNearestColors = 1 };

class GkGridWnd : public fw::Window, public GkRedrawSink {
 public:
  explicit GkGridWnd(GkGridCore& core);
  ~GkGridWnd() override;

  GkGridCore& core() const { return core_; }
  // Creates the grid as a child of PARENT with control id ID; STYLE adds to
  // WS_CHILD (scroll bars, visibility, clipping). The core's initial update
  // runs once the window exists.
  bool createGrid(DWORD style, const RECT& rect, HWND parent, UINT id);

  void setDrawingOptions(unsigned options);
  unsigned drawingOptions() const { return options_; }
  // The font of cells whose style names none (null: the GUI font).
  void setGridFont(HFONT font);
  HFONT gridFont() const;

  // Paints the visible part of the grid into DC (the client area's
  // coordinates); what WM_PAINT draws, through a bitmap of the client area.
  void paint(HDC dc);
  // Puts the scroll bars in line with the core's counts and top row.
  void updateScrollBars();
  // The tooltip control (made with the window).
  HWND toolTip() const { return tooltip_; }
  // The colour as drawn (system colours resolved, the drawing option
  // applied) in DC.
  COLORREF colorRef(HDC dc, const GkColor& color) const;

  void redraw(const GkRange* range) override;
  LRESULT windowProc(fw::Message& m) override;

  // The open list of a drop-down cell (a popup list box below the cell,
  // owned by the grid; null while closed). The cell's button opens it;
  // while it is open the grid's keys move in it, Enter or a click on an
  // entry chooses, Escape, a click elsewhere or the focus leaving cancels.
  HWND dropList() const { return dropList_; }
  bool openDropList(GkIndex row, GkIndex column);
  void closeDropList(bool choose);

 protected:
  // The kit's handling of M; true when the kit handled it (M.result set).
  bool kitMessage(fw::Message& m);
  // The cursor the kit chooses for a client point (sizing at the header
  // boundaries); null for none.
  virtual HCURSOR kitCursor(POINT client) const;
  // The mouse modifier flags of the core's key hooks now.
  static unsigned keyFlags();
  // Before the kit paints into DC (a palette to select, for example).
  virtual void beforePaint(HDC /*dc*/) {}
  // What a client's CONTROL adds to the cell RECT it draws (its button);
  // PRESSED while the mouse holds the cell's button down.
  virtual void drawControl(HDC /*dc*/, GkControl* /*control*/, const RECT& /*rect*/,
                           const GkStyle& /*style*/, bool /*pressed*/) {}
  // The open list of a drop-down cell was made (not shown yet).
  virtual void dropListMade(HWND /*list*/) {}

 private:
  void onSize();
  void onScroll(bool vertical, int code);
  void onButtonDown(UINT msg, WPARAM wParam, LPARAM lParam);
  void onMouseMove(WPARAM wParam, LPARAM lParam);
  void onButtonUp(WPARAM wParam, LPARAM lParam);
  void updateToolTip(const GkHit& hit);
  bool onToolTipText(fw::Message& m);
  HFONT fontFor(const GkStyle& style);
  int measure(const std::u16string& text, const GkStyle& style, bool height);
  void drawCell(HDC dc, GkIndex row, GkIndex column, const RECT& rect);
  void drawBoxBitmap(HDC dc, const GkCheckBoxControl& box, const RECT& rect, unsigned state);
  bool dropListKey(UINT msg, WPARAM key);
  static LRESULT CALLBACK dropListProc(HWND, UINT, WPARAM, LPARAM);

  GkGridCore& core_;
  unsigned options_ = 0;
  // The scroll bars the window was made with (the system clears a bar's
  // style bit while it hides the bar).
  bool vscroll_ = false, hscroll_ = false;
  HFONT font_ = nullptr;
  HFONT selectedFont_ = nullptr;  // in the DC being painted
  std::map<std::tuple<std::u16string, int, int, bool>, HFONT> fonts_;
  HWND tooltip_ = nullptr;
  GkIndex tipRow_ = -1, tipColumn_ = -1;
  // The mouse: sizing a line, selecting, or pressing a cell's button.
  enum class Drag { kNone, kRow, kColumn, kSelect, kButton, kMoveRows, kMoveColumns };
  Drag drag_ = Drag::kNone;
  GkIndex dragLine_ = -1, dragColumn_ = -1;
  int dragStart_ = 0, dragSize_ = 0;
  HWND dropList_ = nullptr;
  WNDPROC dropListDefault_ = nullptr;
  GkIndex dropRow_ = -1, dropColumn_ = -1;
};
