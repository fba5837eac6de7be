// Pens, brushes, device-context set-up and cursors through GDI and USER.
#include <windows.h>

#include "ts_error.h"
#include "ts_gc.h"

namespace {
// Turns the descriptions from penSpec and brushSpec into GDI objects, readies device contexts for
// drawing and loads cursors. Pens and brushes are new objects that the caller must delete, whereas
// cursor handles are shared. The set-up methods change the context and restore nothing, so a
// caller that needs the former state must save it. Pixels serve as COLORREF values unchanged.
COLORREF colorOf(TsPixel pixel) { return static_cast<COLORREF>(pixel); }
}  // namespace

void* TsGCRec::createPen() const {
  TsPenSpec spec = penSpec();
  // End caps and joins can be chosen only for geometric pens.
  DWORD style = PS_GEOMETRIC;
  switch (spec.style) {
    case TsPenStyle::Solid:
      style |= PS_SOLID;
      break;
    case TsPenStyle::Dash:
      style |= PS_DASH;
      break;
    case TsPenStyle::Dot:
      style |= PS_DOT;
      break;
    case TsPenStyle::DashDot:
      style |= PS_DASHDOT;
      break;
    case TsPenStyle::DashDotDot:
      style |= PS_DASHDOTDOT;
      break;
    case TsPenStyle::Null:
      style |= PS_NULL;
      break;
    case TsPenStyle::InsideFrame:
      style |= PS_INSIDEFRAME;
      break;
  }
  style |= spec.cap == TsPenCap::Flat     ? PS_ENDCAP_FLAT
           : spec.cap == TsPenCap::Square ? PS_ENDCAP_SQUARE
                                          : PS_ENDCAP_ROUND;
  style |= spec.join == TsPenJoin::Miter   ? PS_JOIN_MITER
           : spec.join == TsPenJoin::Bevel ? PS_JOIN_BEVEL
                                           : PS_JOIN_ROUND;
  LOGBRUSH brush{BS_SOLID, colorOf(spec.color), 0};
  // A negative width becomes 0, since the cast would turn -1 into 4294967295.
  return ExtCreatePen(style, static_cast<DWORD>(spec.width < 0 ? 0 : spec.width), &brush, 0,
                      nullptr);
}

void* TsGCRec::createBrush() const {
  TsBrushSpec spec = brushSpec();
  switch (spec.kind) {
    case TsBrushKind::None:
      return nullptr;
    case TsBrushKind::Solid:
      return CreateSolidBrush(colorOf(spec.color));
    case TsBrushKind::Hatch: {
      // Indexed by TsHatch, so both must keep the same order.
      static constexpr int kHatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL};
      return CreateHatchBrush(kHatches[static_cast<int>(spec.hatch)], colorOf(spec.color));
    }
    case TsBrushKind::Pattern: {
      // Monochrome bitmaps take rows of whole 16-bit words.
      BYTE bytes[16];
      // Each row fills the first byte of its word and a zero pads the second: row 3 goes to byte
      // 6, and byte 7 is 0.
      for (int i = 0; i < 8; ++i) {
        bytes[2 * i] = spec.pattern[i];
        bytes[2 * i + 1] = 0;
      }
      // A brush from a monochrome bitmap is drawn in the context's text and background colours, so
      // the colour in the description plays no part here.
      HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, bytes);
      HBRUSH brush = CreatePatternBrush(bitmap);
      // The brush keeps its own copy of the pattern, so the bitmap can go at once.
      DeleteObject(bitmap);
      return brush;
    }
  }
  return nullptr;
}

void TsGCRec::setUpDc(void* target, bool opaque) const {
  HDC dc = static_cast<HDC>(target);
  const TsGCValues& v = values_;
  if (v.clipRegion) {
    // Windows selects a copy of the region, so the shift below leaves the caller's region alone.
    // Without a region the context keeps its present clipping and the clip origin is ignored.
    SelectClipRgn(dc, static_cast<HRGN>(v.clipRegion));
    OffsetClipRgn(dc, v.clipX, v.clipY);
  }
  SetBkMode(dc, opaque ? OPAQUE : TRANSPARENT);
  SetTextColor(dc, colorOf(v.foreground));
  if (opaque) SetBkColor(dc, colorOf(v.background));
  SetPolyFillMode(dc, v.fillRule != 0 ? WINDING : ALTERNATE);
}

void TsGCRec::setUpDcForFillText(void* target) const {
  HDC dc = static_cast<HDC>(target);
  SetBkMode(dc, OPAQUE);
  SetTextColor(dc, colorOf(values_.fillColor));
  SetBkColor(dc, colorOf(values_.background));
}

TsCursorRec::TsCursorRec(int type) {
  TsCursorSource source = tsCursorSource(type);
  // System cursors are loaded with a null module, the program's own with the module of the running
  // executable.
  HINSTANCE module = source.program ? GetModuleHandleW(nullptr) : nullptr;
  handle_ = LoadCursorW(module, MAKEINTRESOURCEW(source.id));
  if (!handle_)
    tsReport(0, "TsCursor", "TsCursor(TsCursorType )", "cursor", __LINE__,
             "Failed to create a cursor");
}
