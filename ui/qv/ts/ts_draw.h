// Drawing primitives: lines, shapes and text drawn into a device context
// with the attributes of a graphics context. Every primitive first applies
// the context's clip region (moved by its clip origin); pen primitives make
// a pen for the call, fill primitives a pen and a brush, and each draws
// nothing under its limits. Windows only (DC is the device context).
#pragma once

#include "ts_gc.h"
#include "ts_views.h"

class TsImageRec;
class TsWidgetRec;

void TsDrawLine(void* dc, TsGCRec* gc, int x1, int y1, int x2, int y2);
void TsDrawRectangle(void* dc, TsGCRec* gc, int x, int y, int width, int height);
void TsDrawLines(void* dc, TsGCRec* gc, const TsPoint* points, int n);
void TsDrawPolygon(void* dc, TsGCRec* gc, const TsPoint* points, int n);
// Arcs of the ellipse inscribed in the box, counter-clockwise from the
// smaller angle (whole degrees from three o'clock) to the larger; on an
// unrealized widget nothing is drawn.
void TsDrawArc(TsWidgetRec* widget, void* dc, TsGCRec* gc, int x, int y, int width, int height,
               int angle1, int angle2);
// The arc and, when the angles are less than 360 apart, the two radii.
void TsDrawPie(TsWidgetRec* widget, void* dc, TsGCRec* gc, int x, int y, int width, int height,
               int angle1, int angle2);
void TsDrawEllipse(TsWidgetRec* widget, void* dc, TsGCRec* gc, int x, int y, int width, int height);
// An etched line (any type but 8) or box (type 8) in the system's
// highlight and shadow colours; the context's foreground is put back.
void TsDrawEtchedLine(TsWidgetRec* widget, void* dc, TsGCRec* gc, int x, int y, int width,
                      int height, int type);
// The box combined with the brush: destination AND pattern.
void TsFillRectangleMasked(void* dc, TsGCRec* gc, int x, int y, int width, int height);
void TsFillRectangle(void* dc, TsGCRec* gc, int x, int y, int width, int height);
void TsFillPolygon(void* dc, TsGCRec* gc, const TsPoint* points, int n);
void TsFillPie(TsWidgetRec* widget, void* dc, TsGCRec* gc, int x, int y, int width, int height,
               int angle1, int angle2);
void TsFillEllipse(void* dc, TsGCRec* gc, int x, int y, int width, int height);
// Internal multibyte text with its baseline at Y, in the foreground;
// MODE 1 transparent, 2 opaque (the background behind it).
enum : int { kTsTextTransparent = 1, kTsTextOpaque = 2 };
void TsDrawString(void* dc, TsGCRec* gc, int x, int y, const char* text, int mode);
// The same text in character cells of the font's average width (two for a
// double-width character, none for one of no width).
void TsDrawCellString(void* dc, TsGCRec* gc, int x, int y, const char* text, int mode);
void TsDrawImage(void* dc, TsGCRec* gc, TsImageRec* image, int x, int y, int width, int height,
                 TsPixel background);

// The point on the ellipse inscribed in the box in the direction of ANGLE
// (degrees, counter-clockwise from three o'clock).
TsPoint tsArcPoint(int x, int y, int width, int height, int angle);
