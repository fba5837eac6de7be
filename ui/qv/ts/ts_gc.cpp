// Graphics contexts: fields and defaults, the pen and brush each gives;
// cursor types. Windows makes the objects in the platform's file.
#include "ts_gc.h"
#include "ts_display.h"
#include "ts_error.h"
#include "ts_fontset.h"

namespace {
// Decides what pens, brushes and cursors should be, without making any. The constructor settles
// each field once, from the caller's values or a default; penSpec and brushSpec translate the
// stored codes into descriptions from which createPen and createBrush work. The mask tells which
// fields were given or edited, but the translation reads only the values, so a default counts as
// much as a given one.
constexpr std::uint8_t kPatterns[5][8] = {
    {0x11, 0x00, 0x44, 0x00, 0x11, 0x00, 0x44, 0x00},
    {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
    {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD},
    {0xEE, 0xFF, 0xBB, 0xFF, 0xEE, 0xFF, 0xBB, 0xFF},
};

template <typename T>
T pick(std::uint32_t mask, std::uint32_t bit, const TsGCValues* values, T TsGCValues::*field,
       T fallback) {
  // A null VALUES gives the fallback even when the bit is set.
  return values && (mask & bit) ? values->*field : fallback;
}
}  // namespace

const std::uint8_t* tsFillPattern(int fillStyle) {
  // Styles 1 to 5 use rows 0 to 4 of the table; 0, 6 and anything else give null.
  return fillStyle >= 1 && fillStyle <= 5 ? kPatterns[fillStyle - 1] : nullptr;
}

TsGCRec::TsGCRec(std::uint32_t mask, const TsGCValues* v) : mask_(mask), values_{} {
  TsGCValues& d = values_;
  d.function = pick(mask, kTsGCFunction, v, &TsGCValues::function, 3);
  // The colours and the font set do not go through pick, because its fallback argument is
  // evaluated before the call: a default colour would be allocated even when the caller gave one.
  d.foreground =
      v && (mask & kTsGCForeground) ? v->foreground : TsColorTable::instance().allocColor(0x000000);
  d.background =
      v && (mask & kTsGCBackground) ? v->background : TsColorTable::instance().allocColor(0xFFFFFF);
  d.lineWidth = pick(mask, kTsGCLineWidth, v, &TsGCValues::lineWidth, 0);
  d.lineStyle = pick(mask, kTsGCLineStyle, v, &TsGCValues::lineStyle, 0);
  d.capStyle = pick(mask, kTsGCCapStyle, v, &TsGCValues::capStyle, 0);
  d.joinStyle = pick(mask, kTsGCJoinStyle, v, &TsGCValues::joinStyle, 0);
  d.fillColor =
      v && (mask & kTsGCFillColor) ? v->fillColor : TsColorTable::instance().allocColor(0xFFFFFF);
  d.fillStyle = pick(mask, kTsGCFillStyle, v, &TsGCValues::fillStyle, 0);
  d.fillRule = pick(mask, kTsGCFillRule, v, &TsGCValues::fillRule, 0);
  d.value10000 = pick(mask, kTsGCValue10000, v, &TsGCValues::value10000, 0);
  d.pattern1 = pick(mask, kTsGCPattern1, v, &TsGCValues::pattern1, 0);
  d.pattern2 = pick(mask, kTsGCPattern2, v, &TsGCValues::pattern2, 0);
  d.value1000 = pick(mask, kTsGCValue1000, v, &TsGCValues::value1000, 0);
  d.value2000 = pick(mask, kTsGCValue2000, v, &TsGCValues::value2000, 0);
  d.fontSet = v && (mask & kTsGCFontSet) ? v->fontSet : TsFontSetRec::defaultVariable();
  d.value8000 = pick(mask, kTsGCValue8000, v, &TsGCValues::value8000, 0);
  d.clipX = pick(mask, kTsGCClipX, v, &TsGCValues::clipX, 0);
  d.clipY = pick(mask, kTsGCClipY, v, &TsGCValues::clipY, 0);
  // The type is spelled out because nullptr has a type of its own and T could not be deduced. Only
  // the pointer is kept, so the region must outlive its use here.
  d.clipRegion = pick<void*>(mask, kTsGCClipRegion, v, &TsGCValues::clipRegion, nullptr);
}

void TsGCRec::setLineAttributes(std::int32_t width, std::int32_t style, std::int32_t cap,
                                std::int32_t join) {
  values_.lineWidth = width;
  values_.lineStyle = style;
  values_.capStyle = cap;
  values_.joinStyle = join;
  // All four bits are added together, even for attributes whose value did not change.
  mask_ |= kTsGCLineAttributes;
}

TsPenSpec TsGCRec::penSpec() const {
  static constexpr TsPenStyle kStyles[] = {
      TsPenStyle::Solid,      TsPenStyle::Dash, TsPenStyle::Dot,        TsPenStyle::DashDot,
      TsPenStyle::DashDotDot, TsPenStyle::Null, TsPenStyle::InsideFrame};
  const TsGCValues& v = values_;
  TsPenSpec pen{};
  // The table is in the order of the line style codes, so 2 gives Dot. Style 0 and values out of
  // range, such as -1 or 7, give Solid and never index the table.
  pen.style = v.lineStyle >= 1 && v.lineStyle <= 6 ? kStyles[v.lineStyle] : TsPenStyle::Solid;
  // Codes other than 0 and 2 mean Round, here and for the join below.
  pen.cap = v.capStyle == 0 ? TsPenCap::Flat : v.capStyle == 2 ? TsPenCap::Square : TsPenCap::Round;
  pen.join = v.joinStyle == 0   ? TsPenJoin::Miter
             : v.joinStyle == 2 ? TsPenJoin::Bevel
                                : TsPenJoin::Round;
  pen.width = v.lineWidth;
  pen.color = v.foreground;
  return pen;
}

TsBrushSpec TsGCRec::brushSpec() const {
  const TsGCValues& v = values_;
  // Starts as a solid brush in the fill colour, so each case below changes only what differs; a
  // hatch keeps this colour.
  TsBrushSpec brush{TsBrushKind::Solid, v.fillColor, TsHatch::Horizontal, nullptr};
  // A non-zero pattern field decides before the fill style is looked at, so even style 11 then
  // gives a solid brush and no report.
  if (v.pattern1 != 0 || v.pattern2 != 0) return brush;
  switch (v.fillStyle) {
    case 0:
      return brush;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      brush.kind = TsBrushKind::Pattern;
      // Points into the constant table, so nobody frees it; for styles 1 to 5 it is never null.
      brush.pattern = tsFillPattern(v.fillStyle);
      return brush;
    case 6:
      brush.color = v.background;
      return brush;
    case 7:
    case 8:
    case 9:
    case 10:
      brush.kind = TsBrushKind::Hatch;
      // Styles 7 to 10 become 0 to 3, the order of TsHatch: 9 - 7 = 2 is ForwardDiagonal.
      // Reordering that enumeration would change the hatches.
      brush.hatch = static_cast<TsHatch>(v.fillStyle - 7);
      return brush;
    case 11:
      tsReport(0, "TsGCRec", "createBrush(CBrush*)", "gc", __LINE__,
               "Cannot create a brush for fill-style hollow");
      break;
    default: {
      TsErrorStream& e = TsErrorStream::instance();
      e.setContext(0, "TsGCRec", "createPatternBrush(CBrush*)", "gc", __LINE__);
      e << "Cannot create a brush for fill-style " << v.fillStyle;
      e.flush();
      break;
    }
  }
  // Only hollow and unknown styles get here. The other fields keep their starting values, so a
  // caller must look at the kind first.
  brush.kind = TsBrushKind::None;
  return brush;
}

TsCursorSource tsCursorSource(int type) {
  switch (type) {
    case kTsCursorAppStarting:
      return {false, 32650};
    case kTsCursorCross:
      return {false, 32515};
    case kTsCursorIBeam:
      return {false, 32513};
    case kTsCursorNo:
      return {false, 32648};
    case kTsCursorSizeAll:
      return {false, 32646};
    case kTsCursorSizeNESW:
      return {false, 32643};
    case kTsCursorSizeNS:
      return {false, 32645};
    case kTsCursorSizeNWSE:
      return {false, 32642};
    case kTsCursorSizeWE:
      return {false, 32644};
    case kTsCursorUpArrow:
      return {false, 32516};
    case kTsCursorWait:
      return {false, 32514};
    case kTsCursorHelp:
      return {false, 32651};
    case kTsCursorProgram133:
      return {true, 133};
    case kTsCursorProgram134:
      return {true, 134};
    case kTsCursorProgram131:
      return {true, 131};
    case kTsCursorProgram139:
      return {true, 139};
    case kTsCursorHand:
      return {false, 32649};
    default:
      // Serves kTsCursorArrow as well as numbers without a case, such as 2 and 5, so an unknown
      // type still gives a usable cursor.
      return {false, 32512};  // the arrow
  }
}
