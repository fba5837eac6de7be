// Graphics contexts: colours, line attributes, fill style, font set and
// clip region, from which pens and brushes are made; and cursors by type.
#pragma once

#include <cstdint>

#include "ts_types.h"

struct TsFontSetRec;

// The caller's values, in the order of the mask bits' table.
struct TsGCValues {
  std::int32_t function;    // 0x1
  TsPixel foreground;       // 0x2
  TsPixel background;       // 0x4
  std::int32_t lineWidth;   // 0x8
  std::int32_t lineStyle;   // 0x10
  std::int32_t capStyle;    // 0x20
  std::int32_t joinStyle;   // 0x40
  TsPixel fillColor;        // 0x80
  std::int32_t fillStyle;   // 0x100
  std::int32_t fillRule;    // 0x200
  std::int32_t value10000;  // 0x10000
  std::int32_t pattern1;    // 0x400
  std::int32_t pattern2;    // 0x800
  std::int32_t value1000;   // 0x1000
  std::int32_t value2000;   // 0x2000
  TsFontSetRec* fontSet;    // 0x4000
  std::int32_t value8000;   // 0x8000
  std::int32_t clipX;       // 0x200000
  std::int32_t clipY;       // 0x400000
  void* clipRegion;         // 0x800000 (a Windows region; not owned)
};

enum : std::uint32_t {
  kTsGCFunction = 0x1,
  kTsGCForeground = 0x2,
  kTsGCBackground = 0x4,
  kTsGCLineWidth = 0x8,
  kTsGCLineStyle = 0x10,
  kTsGCCapStyle = 0x20,
  kTsGCJoinStyle = 0x40,
  kTsGCFillColor = 0x80,
  kTsGCFillStyle = 0x100,
  kTsGCFillRule = 0x200,
  kTsGCPattern1 = 0x400,
  kTsGCPattern2 = 0x800,
  kTsGCValue1000 = 0x1000,
  kTsGCValue2000 = 0x2000,
  kTsGCFontSet = 0x4000,
  kTsGCValue8000 = 0x8000,
  kTsGCValue10000 = 0x10000,
  kTsGCClipX = 0x200000,
  kTsGCClipY = 0x400000,
  kTsGCClipRegion = 0x800000,
  kTsGCLineAttributes = kTsGCLineWidth | kTsGCLineStyle | kTsGCCapStyle | kTsGCJoinStyle,
};

// What a pen or brush is made of, before Windows makes it.
enum class TsPenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Null, InsideFrame };
enum class TsPenCap { Flat, Square, Round };
enum class TsPenJoin { Miter, Bevel, Round };
struct TsPenSpec {
  TsPenStyle style;
  TsPenCap cap;
  TsPenJoin join;
  std::int32_t width;
  TsPixel color;
};
enum class TsBrushKind { None, Solid, Pattern, Hatch };
enum class TsHatch { Horizontal, Vertical, ForwardDiagonal, BackwardDiagonal };
struct TsBrushSpec {
  TsBrushKind kind;
  TsPixel color;                // Solid, Hatch
  TsHatch hatch;                // Hatch
  const std::uint8_t* pattern;  // Pattern: 8 rows, most significant bit leftmost
};
// The 8 x 8 pattern of fill style 1 to 5, else null.
const std::uint8_t* tsFillPattern(int fillStyle);

class TsGCRec {
 public:
  // Each field from VALUES when its bit is in MASK, else its default; the
  // mask kept is the one given.
  TsGCRec(std::uint32_t mask, const TsGCValues* values);
  virtual ~TsGCRec() = default;

  std::uint32_t mask() const { return mask_; }
  const TsGCValues& values() const { return values_; }
  // The mask and a copy of the values.
  std::uint32_t getValues(TsGCValues* out) const {
    *out = values_;
    return mask_;
  }
  // One field at a time; each adds its bit.
  TsGCValues& edit(std::uint32_t bits) {
    mask_ |= bits;
    return values_;
  }
  void setLineAttributes(std::int32_t width, std::int32_t style, std::int32_t cap,
                         std::int32_t join);

  TsPenSpec penSpec() const;
  // The brush of the fill style; hollow and unknown styles are reported
  // and give kind None.
  TsBrushSpec brushSpec() const;

  // Windows objects the caller owns (null for none): a geometric pen, a
  // brush.
  void* createPen() const;
  void* createBrush() const;
  // Prepares DC for drawing: clip region moved by the clip origin,
  // background mode OPAQUE_MODE (true: opaque), text colour, background
  // colour, polygon fill mode.
  void setUpDc(void* dc, bool opaque) const;
  // The second text set-up: opaque, text in the fill colour.
  void setUpDcForFillText(void* dc) const;

 private:
  std::uint32_t mask_;
  TsGCValues values_;
};

// ---- Cursors ----
enum TsCursorType : int {
  kTsCursorArrow = 0,
  kTsCursorAppStarting = 1,
  kTsCursorCross = 3,
  kTsCursorIBeam = 4,
  kTsCursorNo = 6,
  kTsCursorSizeAll = 7,
  kTsCursorSizeNESW = 8,
  kTsCursorSizeNS = 9,
  kTsCursorSizeNWSE = 10,
  kTsCursorSizeWE = 11,
  kTsCursorUpArrow = 12,
  kTsCursorWait = 13,
  kTsCursorHelp = 14,
  kTsCursorProgram133 = 15,
  kTsCursorProgram134 = 16,
  kTsCursorProgram131 = 17,
  kTsCursorProgram139 = 18,
  kTsCursorHand = 19,
};
// Where a cursor type comes from: a Windows system cursor (its number) or
// a cursor resource of the program.
struct TsCursorSource {
  bool program;
  int id;
};
TsCursorSource tsCursorSource(int type);

class TsCursorRec {
 public:
  // Loads the cursor of TYPE; reports when it cannot be loaded.
  explicit TsCursorRec(int type);
  void* handle() const { return handle_; }  // shared; never destroyed

 private:
  void* handle_ = nullptr;
};
