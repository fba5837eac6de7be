// Plain functions for the display manager: mapping and unmapping widgets,
// the server's system-colour codes, fonts made from its font records, the
// drawing attributes of graphic parts against the toolkit's graphics-context
// values, and key events read for the server. The records are the display
// manager's; only the fields named here are read or written.
#pragma once

#include <cstdint>

#include "ts_event.h"
#include "ts_fontset.h"
#include "ts_gc.h"
#include "ts_views.h"

class TsWidgetRec;

// ---- Colours ----
// Colour values: 0xRRGGBB from 0 up, -1 left alone, -2 to -22 the system
// colours 0 to 20 (code = -2 - index), below -22 left alone.
// Replaces a system-colour code by the colour, through SYSCOLOR (GetSysColor:
// 0x00BBGGRR).
void qvResolveSysColorWith(std::int32_t* value, std::uint32_t (*sysColor)(int index));
// The same with the system's colours (Windows; natively nothing changes).
void QvResolveSysColor(std::int32_t* value);

// ---- Fonts ----
enum : std::uint32_t {
  kQvFontName = 0x1,
  kQvFontWeight = 0x2,
  kQvFontSlant = 0x4,
  kQvFontHeight = 0x8,
  kQvFontPitch = 0x20,
  kQvFontAverageWidth = 0x40,
  kQvFontCharset = 0x200,
};

struct QvFontRecord {
  std::uint32_t mask;
  char name[32];             // XCS, NUL-padded
  std::int32_t weightClass;  // 1 normal, 2 bold, 3 light
  std::int32_t slant;        // 2 italic, 1 upright
  std::int32_t height;
  std::int32_t heightTenths;  // written back only
  std::int32_t pitch;         // 1 fixed, 2 variable
  std::int32_t averageWidthTenths;
  std::int32_t ascent;          // written back only
  std::int32_t maxWidthTenths;  // written back only
  std::int32_t charset;         // -1: the locale's
  TsFontSetRec* font;           // owned by the record
};

// The font request of RECORD (defaults height 12, width 8, weight 0,
// upright, pitch 0, family 0, character set -1, no face).
TsFontSpecRec qvFontRequest(const QvFontRecord& record);
// Writes a font set's description back into RECORD.
void qvWriteBackFont(QvFontRecord* record, const TsFontDescription& font);

void QvCreateFont(QvFontRecord* record);
// The font dialog for the record's font set; the metrics are written back
// only when the user chose a font.
void QvUpdateFontAttributes(QvFontRecord* record);
void QvReleaseFont(QvFontRecord* record);
int QvTextWidth(TsFontSetRec* font, const char* text, int length);

// ---- Graphic-part attributes ----
enum : std::uint32_t {
  kQvAttrForeground = 0x2,
  kQvAttrBackground = 0x4,
  kQvAttrThirdColor = 0x8,
  kQvAttrLineWidth = 0x10,
  kQvAttrLineStyle = 0x20,
  kQvAttrPattern = 0x40,
  kQvAttrFont = 0x80,
  kQvAttrTextFlags = 0x100,
  kQvAttrFirstBoolean = 0x200,
  kQvAttrSecondBoolean = 0x400,
};

struct QvGPartAttributes {
  std::uint32_t mask;
  std::int32_t unused;
  std::int32_t foreground;
  std::int32_t background;
  std::int32_t thirdColor;
  std::int16_t lineWidth;
  std::uint8_t lineStyle;
  std::uint8_t pattern;  // 1 to 11
  std::uint8_t firstBoolean;
  std::uint8_t secondBoolean;
  TsFontSetRec* font;
  std::uint16_t textFlags;
};

// Part types whose font can be changed: text, group box, header.
bool qvPartTakesFont(int partType);
// The graphics-context values of ATTRIBUTES; answers the toolkit mask. The
// font joins only when FONTALLOWED.
std::uint32_t qvGCValuesFromAttributes(const QvGPartAttributes& attributes, bool fontAllowed,
                                       TsGCValues* values);
// Rebuilds ATTRIBUTES (mask and values) from the context's MASK and VALUES.
void qvAttributesFromGCValues(std::uint32_t mask, const TsGCValues& values,
                              QvGPartAttributes* attributes);

// Applies ATTRIBUTES to PART of the graphics window WINDOW through one
// graphics context; a font joins only for text, group-box and header
// parts, and then OLDFONT and NEWFONT (both 0 otherwise) receive the
// part's font before and the record's.
void QvSetWindowAttributes(TsObjectRec* window, TsGPartRec* part,
                           const QvGPartAttributes* attributes, TsFontSetRec** oldFont,
                           TsFontSetRec** newFont);
// Rebuilds ATTRIBUTES from the part's graphics context.
void QvGetWindowAttributes(TsObjectRec* window, TsGPartRec* part, QvGPartAttributes* attributes);

// ---- Key events for the server ----
// Key pressed and character events only: the key code and the server's
// modifier bits (Shift 0x1000, Ctrl 0x2000, Alt 0x0800).
bool QvGetKeyEventInfo(const TsEventRec* event, std::uint32_t* key, std::uint32_t* modifiers);

// ---- Mapping ----
// The start-up logo window, hidden when the first realized widget maps
// (the toolkit's main-window hooks; the toolkit object must exist).
struct QvLogoHooks {
  void (*hide)();
  // Kills the logo timer when it runs (its id becomes 0); the answer is
  // what stopping it gave, 0 when no timer ran.
  int (*stopTimer)();
};
void qvSetLogoHooks(const QvLogoHooks* hooks);
// A realized widget is mapped (and the logo hidden); an unrealized one maps
// when it is realized: the toolkit's TsMapWidget and TsUnmapWidget.
int QvMapWidget(TsWidgetRec* widget);
void QvUnmapWidget(TsWidgetRec* widget);
