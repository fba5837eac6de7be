// Graphic parts: the canvas they draw into, the polygon tests, the group
// part and the shapes (line, rectangle, polyline, polygon, arc, pie).
//
// Portable: a part reaches the device only through TsGCanvas, whose Windows
// form draws with the toolkit's primitives into a window's device context
// (tsNewWindowCanvas) and whose test form records the calls; the polygon
// tests use a winding-rule region on Windows and the toolkit's own
// winding-number test elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ts_gc.h"
#include "ts_views.h"

class TsWidgetRec;
struct TsFontSetRec;

// What parts draw with. Every call draws with GC's values, clipped to CLIP
// when one is given. A canvas exists only while its window does, so a part
// without a window draws nothing.
class TsGCanvas {
 public:
  virtual ~TsGCanvas() = default;
  // Fills the whole client area as the window's own erasing does.
  virtual void eraseBackground() {}
  virtual void drawLine(const TsGCRec& gc, const TsGRect* clip, int x1, int y1, int x2, int y2) = 0;
  virtual void drawRectangle(const TsGCRec& gc, const TsGRect* clip, int x, int y, int width,
                             int height) = 0;
  // Outline and interior.
  virtual void fillRectangle(const TsGCRec& gc, const TsGRect* clip, int x, int y, int width,
                             int height) = 0;
  virtual void drawLines(const TsGCRec& gc, const TsGRect* clip, const TsPoint* points,
                         int count) = 0;
  virtual void drawPolygon(const TsGCRec& gc, const TsGRect* clip, const TsPoint* points,
                           int count) = 0;
  virtual void fillPolygon(const TsGCRec& gc, const TsGRect* clip, const TsPoint* points,
                           int count) = 0;
  // Angles in degrees counter-clockwise from three o'clock, from ANGLE1 to
  // ANGLE2.
  virtual void drawArc(const TsGCRec& gc, const TsGRect* clip, int x, int y, int width, int height,
                       int angle1, int angle2) = 0;
  virtual void drawPie(const TsGCRec& gc, const TsGRect* clip, int x, int y, int width, int height,
                       int angle1, int angle2) = 0;
  virtual void fillPie(const TsGCRec& gc, const TsGRect* clip, int x, int y, int width, int height,
                       int angle1, int angle2) = 0;
  virtual void fillEllipse(const TsGCRec& gc, const TsGRect* clip, int x, int y, int width,
                           int height) = 0;
  // XCS TEXT with its baseline at Y in GC's foreground and font set; over
  // GC's background when OPAQUE.
  virtual void drawString(const TsGCRec&, const TsGRect*, int, int, const char*, bool) {}
  // An etched box (TYPE 8) or an etched line (9) in the box.
  virtual void drawEtchedLine(const TsGCRec&, const TsGRect*, int, int, int, int, int) {}
  virtual void drawImage(const TsGCRec&, const TsGRect*, TsImageRec*, int, int, int, int, TsPixel) {
  }
  // GC's fill pattern combined by AND with what the rectangle shows.
  virtual void fillRectangleMasked(const TsGCRec&, const TsGRect*, int, int, int, int) {}
  // The device context under the canvas (what an embedded object draws
  // into); null when there is none.
  virtual void* deviceContext() { return nullptr; }
};

// A canvas over device context DC of WIDGET's window (Windows only; null
// elsewhere or without a window). The caller deletes it.
TsGCanvas* tsNewWindowCanvas(TsWidgetRec* widget, void* dc);

// ---- Polygon tests (winding fill rule) ----
// Whether (X, Y) lies inside the polygon by the toolkit's own winding-number
// test; the same point set on every platform.
bool tsWindingContains(const TsPoint* points, int count, int x, int y);
// Whether the rectangle's area meets the polygon's, by the same rule.
bool tsWindingMeetsRect(const TsPoint* points, int count, int x, int y, int width, int height);
// The tests the polygon part uses: a winding-rule region on Windows, the
// winding-number test elsewhere.
bool tsPolygonContains(const TsPoint* points, int count, int x, int y);
bool tsPolygonMeetsRect(const TsPoint* points, int count, int x, int y, int width, int height);

// ---- Geometry helpers the kinds share ----
// The angle of (DX, DY) from a centre in degrees, counter-clockwise on a
// screen whose y grows downwards: 0 to the right, 90 up, 180 left, 270 down.
double tsGPartAngle(double dx, double dy);
// Whether ANGLE lies in START..END (degrees; any start, END - START at most
// 360 apart; a whole turn takes every angle).
bool tsGPartAngleInRange(double start, double end, double angle);
// The line hit test: whether (X, Y) is less than 5 pixels from the segment
// by the kinds' reference formulas (products in 64 bits).
bool tsGPartLineHit(int x1, int y1, int x2, int y2, int x, int y);
// Whether the segment meets the rectangle's area.
bool tsGPartSegmentMeetsRect(int x1, int y1, int x2, int y2, int rx, int ry, int rw, int rh);
// A double as a 32-bit coordinate: truncated towards zero and saturated
// (NaN gives 0).
std::int32_t tsGPartCoordinate(double value);

// ---- The kinds ----
// A group of parts: its members are owned and drawn by themselves; its
// bounds are set by the window when it groups them and follow its moves.
class TsCompositeGPartRec : public TsGPartRec {
 public:
  using TsGPartRec::TsGPartRec;
  ~TsCompositeGPartRec() override;
  TsGPartRec* clone() const override;
  void setShown(bool show, bool explicitly, TsGPartList* erase) override;
  void setPoints(int count, const TsPoint* points, TsGPartList* erase) override;
  void getPoints(int* count, const TsPoint** points) override;
  void moveBy(int dx, int dy, TsGPartList* erase) override;
  void scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) override;
  void getPosition(int* x, int* y) override;
  void getBounds(std::int32_t* x, std::int32_t* y, std::int32_t* width,
                 std::int32_t* height) override;
  bool hitTest(int x, int y) override;
  bool intersectsRect(int x, int y, int width, int height) override;
  void redraw(TsGCanvas* canvas, const TsGRect& client, TsGRect* update, bool full,
              TsPixel background) override;
  void eraseSnapshot(TsGCanvas* canvas, const TsGRect& client, TsGRect* update,
                     TsPixel background) override;
  bool isComposite() const override { return true; }
  TsGPartList* members() override { return &memberList; }
  // The bounds become the union of the members' bounds (empty without
  // members).
  void boundMembers();

  std::int32_t x = 0, y = 0, width = 0, height = 0;
  TsGPartList memberList;

 private:
  TsCompositeGPartRec(const TsCompositeGPartRec& other);
  TsPoint points_[2] = {};
};

// What the shapes have in common: their drawing values and the drawn
// bounds widened by the line width.
class TsShapeGPartRec : public TsGPartRec {
 public:
  TsShapeGPartRec(int id, int type, TsObjectRec* owner, bool filled);
  void setGCValues(const TsGCRec* gc, TsGPartList* erase) override;
  void getGCValues(TsGCRec* gc) override;
  void getDrawnBounds(std::int32_t* x, std::int32_t* y, std::int32_t* width,
                      std::int32_t* height) override;
  void draw(TsGCanvas* canvas, const TsGRect& clip, TsPixel background, int mode) override;

  bool filled;  // fill colour, fill style and the 0x800 value are its own
  TsPixel foreground, background;
  std::int32_t lineWidth = 1, lineStyle = 0, capStyle = 0, joinStyle = 0;
  TsPixel fillColor;
  std::int32_t fillStyle = 11;  // hollow
  std::int32_t value800 = 0;

 protected:
  TsShapeGPartRec(const TsShapeGPartRec& other) = default;
  // The kind's primitive with the context of DRAW.
  virtual void drawShape(TsGCanvas* canvas, const TsGCRec& gc, const TsGRect& clip) = 0;
};

class TsLineGPartRec : public TsShapeGPartRec {
 public:
  TsLineGPartRec(int id, TsObjectRec* owner) : TsShapeGPartRec(id, kTsGPartLine, owner, false) {}
  TsGPartRec* clone() const override { return new TsLineGPartRec(*this); }
  void setPoints(int count, const TsPoint* points, TsGPartList* erase) override;
  void getPoints(int* count, const TsPoint** points) override;
  void moveBy(int dx, int dy, TsGPartList* erase) override;
  void scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) override;
  void getPosition(int* x, int* y) override;
  void getBounds(std::int32_t* x, std::int32_t* y, std::int32_t* width,
                 std::int32_t* height) override;
  bool hitTest(int x, int y) override;
  bool intersectsRect(int x, int y, int width, int height) override;

  std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;

 protected:
  TsLineGPartRec(const TsLineGPartRec& other) = default;
  void drawShape(TsGCanvas* canvas, const TsGCRec& gc, const TsGRect& clip) override;

 private:
  TsPoint points_[2] = {};
};

// A box-shaped kind: rectangle, arc and pie keep x, y, width and height.
class TsBoxGPartRec : public TsShapeGPartRec {
 public:
  using TsShapeGPartRec::TsShapeGPartRec;
  void moveBy(int dx, int dy, TsGPartList* erase) override;
  void scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) override;
  void getPosition(int* x, int* y) override;
  void getBounds(std::int32_t* x, std::int32_t* y, std::int32_t* width,
                 std::int32_t* height) override;

  std::int32_t x = 0, y = 0, width = 0, height = 0;

 protected:
  TsBoxGPartRec(const TsBoxGPartRec& other) = default;
  // Inside the box widened by 5, strictly.
  bool insideBox(int px, int py) const;
  TsPoint points_[3] = {};
};

class TsRectangleGPartRec : public TsBoxGPartRec {
 public:
  TsRectangleGPartRec(int id, TsObjectRec* owner)
      : TsBoxGPartRec(id, kTsGPartRectangle, owner, true) {}
  TsGPartRec* clone() const override { return new TsRectangleGPartRec(*this); }
  void setPoints(int count, const TsPoint* points, TsGPartList* erase) override;
  void getPoints(int* count, const TsPoint** points) override;
  bool hitTest(int x, int y) override;

 protected:
  TsRectangleGPartRec(const TsRectangleGPartRec& other) = default;
  void drawShape(TsGCanvas* canvas, const TsGCRec& gc, const TsGRect& clip) override;
};

// Polyline and polygon: an owned point array and its bounds.
class TsPointsGPartRec : public TsShapeGPartRec {
 public:
  using TsShapeGPartRec::TsShapeGPartRec;
  void setPoints(int count, const TsPoint* points, TsGPartList* erase) override;
  void getPoints(int* count, const TsPoint** points) override;
  void moveBy(int dx, int dy, TsGPartList* erase) override;
  void scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) override;
  void getPosition(int* x, int* y) override;
  void getBounds(std::int32_t* x, std::int32_t* y, std::int32_t* width,
                 std::int32_t* height) override;

  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::vector<TsPoint> points;

 protected:
  TsPointsGPartRec(const TsPointsGPartRec& other) = default;
  bool insideBounds(int px, int py) const;
};

class TsPolylineGPartRec : public TsPointsGPartRec {
 public:
  TsPolylineGPartRec(int id, TsObjectRec* owner)
      : TsPointsGPartRec(id, kTsGPartPolyline, owner, false) {}
  TsGPartRec* clone() const override { return new TsPolylineGPartRec(*this); }
  bool hitTest(int x, int y) override;
  bool intersectsRect(int x, int y, int width, int height) override;

 protected:
  TsPolylineGPartRec(const TsPolylineGPartRec& other) = default;
  void drawShape(TsGCanvas* canvas, const TsGCRec& gc, const TsGRect& clip) override;
};

class TsPolygonGPartRec : public TsPointsGPartRec {
 public:
  TsPolygonGPartRec(int id, TsObjectRec* owner)
      : TsPointsGPartRec(id, kTsGPartPolygon, owner, true) {}
  TsGPartRec* clone() const override { return new TsPolygonGPartRec(*this); }
  bool hitTest(int x, int y) override;
  bool intersectsRect(int x, int y, int width, int height) override;

 protected:
  TsPolygonGPartRec(const TsPolygonGPartRec& other) = default;
  void drawShape(TsGCanvas* canvas, const TsGCRec& gc, const TsGRect& clip) override;
};

// Arc and pie: the ellipse inscribed in the box, from the start angle over
// the extent (degrees, -360 to 360).
class TsArcGPartRec : public TsBoxGPartRec {
 public:
  TsArcGPartRec(int id, TsObjectRec* owner) : TsBoxGPartRec(id, kTsGPartArc, owner, false) {}
  TsGPartRec* clone() const override { return new TsArcGPartRec(*this); }
  void setPoints(int count, const TsPoint* points, TsGPartList* erase) override;
  void getPoints(int* count, const TsPoint** points) override;
  bool hitTest(int x, int y) override;
  bool intersectsRect(int x, int y, int width, int height) override;
  // The ellipse point at the start (or the end) of the range.
  void endPoint(bool end, double* px, double* py) const;

  std::int32_t start = 0, extent = 360;

 protected:
  TsArcGPartRec(int id, int type, TsObjectRec* owner, bool filled)
      : TsBoxGPartRec(id, type, owner, filled) {}
  TsArcGPartRec(const TsArcGPartRec& other) = default;
  void drawShape(TsGCanvas* canvas, const TsGCRec& gc, const TsGRect& clip) override;
  // The range as the tests take it: a negative extent starts earlier.
  void range(double* s, double* e) const;
  // The shared part of the hit test: false outside the box or the range;
  // else K (the ratio of the ellipse's radius to the point's distance along
  // its ray) and the squared distance; CENTRE when the point is the centre.
  bool rayTest(int px, int py, double* k, double* distance2, bool* centre) const;
  // Whether one of the rectangle's edges crosses the ellipse within range.
  bool edgeCrosses(int rx, int ry, int rw, int rh) const;
};

class TsPieGPartRec : public TsArcGPartRec {
 public:
  TsPieGPartRec(int id, TsObjectRec* owner) : TsArcGPartRec(id, kTsGPartPie, owner, true) {}
  TsGPartRec* clone() const override { return new TsPieGPartRec(*this); }
  bool hitTest(int x, int y) override;
  bool intersectsRect(int x, int y, int width, int height) override;

 protected:
  TsPieGPartRec(const TsPieGPartRec& other) = default;
  void drawShape(TsGCanvas* canvas, const TsGCRec& gc, const TsGRect& clip) override;
};

// ---- Kinds with text or a picture ----
// Text style bits (the graphics context's value of mask bit 0x8000).
enum : std::int32_t {
  kTsTextStyleBold = 0x2,       // drawn again one pixel to the right
  kTsTextStyleReverse = 0x4,    // foreground and background exchanged
  kTsTextStyleUnderline = 0x8,  // text part only
  kTsTextStyleOpaque = 0x10,    // text part only; captions are always opaque
};

// What the text, group box and header share: an owned XCS text measured
// with a font set, and the drawing values they take.
class TsCaptionGPartRec : public TsGPartRec {
 public:
  TsCaptionGPartRec(int id, int type, TsObjectRec* owner);
  void setGCValues(const TsGCRec* gc, TsGPartList* erase) override;
  void getGCValues(TsGCRec* gc) override;
  void getText(const char** text) override;
  void getPosition(int* px, int* py) override;
  void moveBy(int dx, int dy, TsGPartList* erase) override;

  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::int32_t textWidth = 0, textHeight = 0;
  std::string text;  // empty: none
  TsPixel foreground, background;
  TsFontSetRec* fontSet;
  std::int32_t textStyle = 0;

 protected:
  TsCaptionGPartRec(const TsCaptionGPartRec& other) = default;
  // Measures the text into textWidth and textHeight (0 and 0 without a
  // text or a font set); false when there was nothing to measure.
  bool measure();
  // Whether the colours of the record are the part's (the group box and
  // header take only the font set and the style).
  virtual bool takesColors() const { return true; }
  // What a new text or font does to the geometry.
  virtual void measured() {}
  std::int32_t ascent() const;
  std::int32_t descent() const;
  TsPoint points_[2] = {};
};

class TsTextGPartRec : public TsCaptionGPartRec {
 public:
  TsTextGPartRec(int id, TsObjectRec* owner) : TsCaptionGPartRec(id, kTsGPartText, owner) {}
  TsGPartRec* clone() const override { return new TsTextGPartRec(*this); }
  void setText(const char* text, TsGPartList* erase) override;
  void setPoints(int count, const TsPoint* points, TsGPartList* erase) override;
  void getPoints(int* count, const TsPoint** points) override;
  void setAlignment(int value, TsGPartList* erase) override;
  void getAlignment(int* value) override { *value = alignment; }
  void scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) override;
  void getBounds(std::int32_t* px, std::int32_t* py, std::int32_t* pw, std::int32_t* ph) override;
  bool hitTest(int px, int py) override;
  void draw(TsGCanvas* canvas, const TsGRect& clip, TsPixel background, int mode) override;
  // The x where the text starts, by the alignment.
  std::int32_t textX() const;

  bool autoWidth = true;
  std::int32_t alignment = 1;  // 0 centred, 2 right, else left

 protected:
  TsTextGPartRec(const TsTextGPartRec& other) = default;
  void measured() override;
};

class TsImageGPartRec : public TsGPartRec {
 public:
  TsImageGPartRec(int id, TsObjectRec* owner) : TsGPartRec(id, kTsGPartImage, owner) {}
  TsGPartRec* clone() const override;
  void setPoints(int count, const TsPoint* points, TsGPartList* erase) override;
  void getPoints(int* count, const TsPoint** points) override;
  void setImage(int width, int height, TsImageRec* image, TsGPartList* erase) override;
  void clearImage(TsGPartList* erase);
  void moveBy(int dx, int dy, TsGPartList* erase) override;
  void scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) override;
  void getPosition(int* px, int* py) override;
  void getBounds(std::int32_t* px, std::int32_t* py, std::int32_t* pw, std::int32_t* ph) override;
  bool hitTest(int px, int py) override;
  void draw(TsGCanvas* canvas, const TsGRect& clip, TsPixel background, int mode) override;

  std::int32_t x = 0, y = 0, width = 0, height = 0;
  TsImageRec* image = nullptr;  // not owned

 protected:
  TsImageGPartRec(const TsImageGPartRec& other) = default;
  TsPoint points_[2] = {};
};

// An etched frame with a caption; the header is an etched line with a
// centred caption whose height is the caption's.
class TsGroupBoxGPartRec : public TsCaptionGPartRec {
 public:
  TsGroupBoxGPartRec(int id, TsObjectRec* owner);
  TsGPartRec* clone() const override { return new TsGroupBoxGPartRec(*this); }
  void setText(const char* text, TsGPartList* erase) override;
  void setPoints(int count, const TsPoint* points, TsGPartList* erase) override;
  void getPoints(int* count, const TsPoint** points) override;
  void setAlignment(int value, TsGPartList* erase) override;
  void getAlignment(int* value) override { *value = alignment; }
  void scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) override;
  void getBounds(std::int32_t* px, std::int32_t* py, std::int32_t* pw, std::int32_t* ph) override;
  bool hitTest(int px, int py) override;
  void draw(TsGCanvas* canvas, const TsGRect& clip, TsPixel background, int mode) override;
  // The caption's x offset from the part's x.
  virtual std::int32_t captionOffset() const;

  std::int32_t alignment = 1;

 protected:
  TsGroupBoxGPartRec(int id, int type, TsObjectRec* owner);
  TsGroupBoxGPartRec(const TsGroupBoxGPartRec& other) = default;
  bool takesColors() const override { return false; }
  virtual int etchedKind() const { return 8; }
};

class TsHeaderGPartRec : public TsGroupBoxGPartRec {
 public:
  TsHeaderGPartRec(int id, TsObjectRec* owner);
  TsGPartRec* clone() const override { return new TsHeaderGPartRec(*this); }
  void setPoints(int count, const TsPoint* points, TsGPartList* erase) override;
  void setAlignment(int, TsGPartList*) override {}
  void scaleAbout(int ox, int oy, double fx, double fy, TsGPartList* erase) override;
  std::int32_t captionOffset() const override;

 protected:
  TsHeaderGPartRec(const TsHeaderGPartRec& other) = default;
  void measured() override;
  int etchedKind() const override { return 9; }
};

// A new part of type code TYPE, or null (an unknown code).
TsGPartRec* tsNewGPart(int type, int id, TsObjectRec* owner);
