// Font-set objects: one font that windows, fields and graphic contexts use.
// The default font set exists once the shell has sent InitServer; values
// that name no valid font set fall back to it. The procedures are those of
// the font-set class row. GUI thread only.
#pragma once

#include <cstdint>

#include "dm_object.h"

struct TsFontSetRec;
struct DmProcessEntry;
struct DmObjectClassRec;

constexpr int DM_TYPEFACE = 32;  // the typeface field with its terminator

struct DmFontSetValues {
  std::uint32_t mask;  // the attributes given (bits of DmFontSetAttributes)
  char typeface[DM_TYPEFACE];
  std::int32_t weight, slant, height, points, spacing, width, baseline, max_width, code_feature;
};

struct DmFontSetEntry : DmObjectEntry {
  TsFontSetRec* font_set;
  bool owns_font_set;  // the default set is the display's and stays
  DmFontSetValues values;
};

// The attributes of a font set with their mask bits, in reading and
// answering order.
struct DmFontSetAttribute {
  int id;
  std::uint32_t bit;
};
extern const DmFontSetAttribute DmFontSetAttributes[10];

// Makes the default font set as object 0 of PROCESS, holding the
// display's default font set. Null after a report.
DmFontSetEntry* DmCreateDefaultFontSet(DmProcessEntry* process);
DmFontSetEntry* DmDefaultFontSet();
void DmForgetDefaultFontSet();
// The font set of entry ID of PROCESS, or the default one when ID names
// none or another type.
DmFontSetEntry* DmFontSetOrDefault(DmProcessEntry* process, std::int32_t id);

void DmGetFontSetValues(DmProcessEntry* process, DmFontSetValues* values);
void DmSetFontSetValues(DmFontSetEntry* entry);

// The class procedures.
int DmCreateFontSetProc(DmProcessEntry* process, std::int32_t object, const DmObjectClassRec* row);
int DmChangeFontSetProc(DmProcessEntry* process, DmObjectEntry* entry);
int DmGetFontSetProc(DmProcessEntry* process, DmObjectEntry* entry);
int DmQueryFontSetProc(DmProcessEntry* process, DmObjectEntry* entry);
void DmDestroyFontSetProc(DmObjectEntry* entry);
void DmDumpFontSetProc(DmObjectEntry* entry);
