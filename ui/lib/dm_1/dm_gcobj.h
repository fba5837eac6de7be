// Graphic-context objects: drawing values that graphic parts take over.
// One default record is made by InitServer right after the default font
// set. The procedures are those of the graphic-context class row. GUI
// thread only.
#pragma once

#include <cstdint>

#include "dm_object.h"

struct TsFontSetRec;
struct DmProcessEntry;
struct DmObjectClassRec;
struct DmFontSetEntry;

// Mask bits of the attributes set.
enum : std::uint32_t {
  DM_GC_FUNCTION = 0x1,
  DM_GC_FOREGROUND = 0x2,
  DM_GC_BACKGROUND = 0x4,
  DM_GC_FILL_COLOR = 0x8,
  DM_GC_LINE_WIDTH = 0x10,
  DM_GC_LINE_STYLE = 0x20,
  DM_GC_FILL_STYLE = 0x40,
  DM_GC_FONT_SET = 0x80,
  DM_GC_TEXT_STYLE = 0x100,
  DM_GC_CAP_STYLE = 0x200,
  DM_GC_JOIN_STYLE = 0x400,
};

struct DmGCValues {
  std::uint32_t mask;
  std::int16_t function;
  std::uint32_t foreground, background, fill_color;  // pixels
  std::uint16_t line_width;
  std::uint8_t line_style, fill_style, cap_style, join_style;
  TsFontSetRec* font_set;
  DmFontSetEntry* font_set_object;
  std::uint16_t text_style;
  std::int32_t display;
};

struct DmGCEntry : DmObjectEntry {
  DmGCValues values;
};

// Builds the default record from the default font set (InitServer).
void DmInitDefaultGCValues();
const DmGCValues* DmDefaultGCValues();

// Takes the attributes of the current request that DsNgcMask (default all)
// selects into VALUES, converted, and sets their mask bits.
void DmGetGCValues(DmGCValues* values, DmProcessEntry* process);
// Answers the attributes of VALUES that the current get request asked for.
void DmSetGCValues(const DmGCValues* values);

// Adds to VALUES what PART (id PART_ID) of the graphics window WINDOW
// draws with now; its font set is the one linked under the part's id.
struct DmWindowEntry;
class TsGPartRec;
void DmGCValuesOfPart(DmGCValues* values, DmWindowEntry* window, TsGPartRec* part, int part_id);

// The class procedures.
int DmCreateGCObjectProc(DmProcessEntry* process, std::int32_t object, const DmObjectClassRec* row);
int DmChangeGCObjectProc(DmProcessEntry* process, DmObjectEntry* entry);
int DmGetGCObjectProc(DmProcessEntry* process, DmObjectEntry* entry);
void DmDestroyGCObjectProc(DmObjectEntry* entry);
