// A canvas that draws nothing and notes what it was asked to draw, with
// texts 7 pixels a character and 13 high: for tests and fuzzing of the
// chart's drawing pass without a device.
#pragma once

#include <string>
#include <vector>

#include "chartkit.h"

class CkRecordingCanvas : public CkCanvas {
 public:
  struct Call {
    std::string op;  // "fillRect", "frameRect", "polyline", "polygon", "shape", "text"
    CkColor color = 0;
    std::vector<CkPixel> points;  // rectangles as two corners
    std::u16string text;
    int extra = 0;  // line width, fill (1 hatched) or shape
  };
  std::vector<Call> calls;

  void fillRect(const CkRect& r, CkColor c) override { rect("fillRect", r, c, 0); }
  void frameRect(const CkRect& r, CkColor c) override { rect("frameRect", r, c, 0); }
  void polyline(const CkPixel* p, std::size_t n, CkColor c, int width) override {
    calls.push_back({"polyline", c, std::vector<CkPixel>(p, p + n), {}, width});
  }
  void polygon(const CkPixel* p, std::size_t n, CkColor c, Fill fill) override {
    calls.push_back({"polygon",
                     c,
                     std::vector<CkPixel>(p, p + n),
                     {},
                     fill == Fill::kHatchForwardDiagonal ? 1 : 0});
  }
  void shape(Shape s, const CkRect& r, CkColor c) override {
    rect("shape", r, c, static_cast<int>(s));
  }
  void text(int x, int y, const std::u16string& t, CkColor c, bool vertical) override {
    calls.push_back({"text", c, {{x, y}}, t, vertical ? 1 : 0});
  }
  CkPixel textSize(const std::u16string& t) override {
    return {7 * static_cast<int>(t.size()), 13};
  }
  // The texts drawn, in order.
  std::vector<std::u16string> texts() const {
    std::vector<std::u16string> out;
    for (const Call& c : calls)
      if (c.op == "text") out.push_back(c.text);
    return out;
  }

 private:
  void rect(const char* op, const CkRect& r, CkColor c, int extra) {
    calls.push_back({op, c, {{r.left, r.top}, {r.right, r.bottom}}, {}, extra});
  }
};
