// The base's painter on its window: the text, fill and line runs drawn with
// the drawing primitives through the widget's graphics context.
#include <windows.h>

#include <string>
#include <vector>

#include "ts_cellwidgets.h"
#include "ts_display.h"
#include "ts_draw.h"
#include "ts_fontset.h"
#include "ts_gc.h"
#include "ts_widget.h"

namespace {

class GdiCellPainter : public TsCellPainter {
 public:
  GdiCellPainter(HWND hwnd, HDC dc, TsFontSetRec* fontSet) : hwnd_(hwnd), dc_(dc), gc_(0, nullptr) {
    // Solid lines and fills, the screen's font set.
    gc_.edit(0x4000).fontSet = fontSet;
    // Selected once for all the runs of this paint, so that each text run
    // finds it in place.
    HGDIOBJ font = fontSet ? static_cast<HGDIOBJ>(fontSet->font()) : nullptr;
    previousFont_ = font ? SelectObject(dc_, font) : nullptr;
  }
  ~GdiCellPainter() override {
    if (previousFont_) SelectObject(dc_, previousFont_);
    ReleaseDC(hwnd_, dc_);
  }
  void colors(std::uint32_t foreground, std::uint32_t background) override {
    gc_.edit(0x2).foreground = foreground;
    gc_.edit(0x4).background = background;
    gc_.edit(0x80).fillColor = background;
  }
  void text(int x, int baseline, const char* xcs, int length, bool opaque) override {
    text_.assign(xcs, static_cast<std::size_t>(length));
    TsDrawCellString(dc_, &gc_, x, baseline, text_.c_str(),
                     opaque ? kTsTextOpaque : kTsTextTransparent);
  }
  void fill(int x, int y, int width, int height) override {
    // The fill takes the foreground: the background for the box, then back.
    const TsPixel keep = gc_.values().foreground;
    gc_.edit(0x2).foreground = gc_.values().background;
    TsFillRectangle(dc_, &gc_, x, y, width, height);
    gc_.edit(0x2).foreground = keep;
  }
  void lines(const TsCellPoint* points, int count, int width) override {
    gc_.edit(0x8).lineWidth = width;
    points_.clear();
    for (int i = 0; i < count; ++i) points_.push_back(TsPoint{points[i].x, points[i].y});
    TsDrawLines(dc_, &gc_, points_.data(), count);
  }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ previousFont_;
  TsGCRec gc_;
  std::string text_;
  std::vector<TsPoint> points_;
};

}  // namespace

TsCellPainter* tsCellPainterFor(TsBaseWidget* base) {
  auto hwnd = static_cast<HWND>(TsWindowSystem::instance().handle(base->window()));
  if (!hwnd) return nullptr;
  HDC dc = GetDC(hwnd);
  if (!dc) return nullptr;
  TsColorTable::instance().selectForDrawing(dc);
  TsFontSetRec* set = base->columns > 80 ? base->fontSet132 : base->fontSet80;
  return new GdiCellPainter(hwnd, dc, set);
}

void tsCellPainterDone(TsCellPainter* painter) { delete painter; }
