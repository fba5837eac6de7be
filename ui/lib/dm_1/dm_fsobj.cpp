// Font-set objects.
#include "dm_fsobj.h"

#include <cstring>

#include "dm_class.h"
#include "dm_fsobj_sys.h"
#include "dm_messages.h"
#include "dm_proc.h"
#include "dm_wused.h"
#include "ds_error.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ds_wire.h"
#include "qv_attributes.h"
#include "ts_fontset.h"

namespace {

// Builds font-set entries from request attributes, answers questions about them and keeps track of
// the default set. On creation DmGetFontSetValues reads the wishes, font_record turns them into a
// native request, and write_back replaces them with the data of the font obtained, so later
// answers describe the real font. Get answers from the stored values, while a query without a
// string refreshes them first. The shared g_default is what DmFontSetOrDefault falls back to, and
// it must be cleared when its entry goes away.
constexpr const char* kSource = "ui/lib/dm_1/dm_fsobj";

DmFontSetEntry* g_default = nullptr;

// Maps an attribute id to its number field, for reading and answering alike. The typeface is text
// and has no slot, so both callers handle it before they come here.
std::int32_t* value_slot(DmFontSetValues* v, int id) {
  switch (id) {
    case DsNfsWeight:
      return &v->weight;
    case DsNfsSlant:
      return &v->slant;
    case DsNfsHeight:
      return &v->height;
    case DsNfsPoints:
      return &v->points;
    case DsNfsSpacing:
      return &v->spacing;
    case DsNfsWidth:
      return &v->width;
    case DsNfsBaseline:
      return &v->baseline;
    case DsNfsMaWidth:
      return &v->max_width;
    case DsNcodeFeature:
      return &v->code_feature;
    default:
      return nullptr;
  }
}

void copy_typeface(char* field, const char* text) {
  // Clearing the whole field first ends the text: at most 31 characters are copied, so the last
  // byte stays zero. A null text leaves an empty name.
  std::memset(field, 0, DM_TYPEFACE);
  if (text) std::memcpy(field, text, strnlen(text, DM_TYPEFACE - 1));
}

// The native font request of the values, and what the font really is
// written back.
QvFontRecord font_record(const DmFontSetValues& v) {
  QvFontRecord r{};
  // Only bits the native request knows are passed on; points, baseline and maximum width are
  // results, not wishes.
  r.mask = v.mask & (kQvFontName | kQvFontWeight | kQvFontSlant | kQvFontHeight | kQvFontPitch |
                     kQvFontAverageWidth | kQvFontCharset);
  std::memcpy(r.name, v.typeface, sizeof r.name);
  r.name[sizeof r.name - 1] = 0;
  r.weightClass = v.weight;
  r.slant = v.slant;
  r.height = v.height;
  r.pitch = v.spacing;
  r.averageWidthTenths = v.width;
  // Bit 0x200 is the DsNcodeFeature row of DmFontSetAttributes. Without it the charset is -1, so a
  // code feature of 0 that was really given stays distinct from none.
  r.charset = (v.mask & 0x200) ? v.code_feature : -1;
  return r;
}

// Overwrites the wishes with the real font's data but leaves mask and code_feature alone, so the
// mask still tells which attributes the shell gave.
void write_back(DmFontSetValues* v, const TsFontDescription& d) {
  QvFontRecord r{};
  qvWriteBackFont(&r, d);
  copy_typeface(v->typeface, r.name);
  v->weight = r.weightClass;
  v->slant = r.slant;
  v->height = r.height;
  v->points = r.heightTenths;
  v->spacing = r.pitch;
  v->width = r.averageWidthTenths;
  v->baseline = r.ascent;
  v->max_width = r.maxWidthTenths;
}

// Width and height of TEXT in FONT.
void measure(TsFontSetRec* font, const char* text, std::int32_t* width, std::int32_t* height) {
  // The size starts at zero, so a missing font answers 0 by 0 instead of failing.
  TsSize size{0, 0};
  if (font) font->textExtent(text ? text : "", 0, &size);
  *width = size.cx;
  *height = size.cy;
}

void answer_extent(TsFontSetRec* font) {
  intptr_t text = 0;
  DsGetAttribute(DsNstring, &text);
  std::int32_t width = 0, height = 0;
  measure(font, reinterpret_cast<const char*>(text), &width, &height);
  DsSetAttribute(DsNwidth, width);
  DsSetAttribute(DsNheight, height);
}

void flush_output() {
  if (STREAM* out = DsServerOutputStream()) sflush(out);
}

}  // namespace

// Each id except the typeface needs a case in value_slot. Without one, reading would set the mask
// bit but drop the value, and answering would skip the attribute.
const DmFontSetAttribute DmFontSetAttributes[10] = {
    {DsNfsTypeface, 0x1},  {DsNfsWeight, 0x2},      {DsNfsSlant, 0x4},  {DsNfsHeight, 0x8},
    {DsNfsPoints, 0x10},   {DsNfsSpacing, 0x20},    {DsNfsWidth, 0x40}, {DsNfsBaseline, 0x80},
    {DsNfsMaWidth, 0x100}, {DsNcodeFeature, 0x200},
};

DmFontSetEntry* DmCreateDefaultFontSet(DmProcessEntry* process) {
  // Repeated calls return the same entry as long as object 0 of this process is still the default
  // set.
  if (g_default && DmFindObject(process, 0) == g_default) return g_default;
  const DmObjectClassRec* row = DmClassOf(DsCfontSet);
  // The record size is checked because the entry is cast to DmFontSetEntry below; a smaller record
  // would be written past its end.
  if (!row || row->type != DsCfontSet || row->record_size < sizeof(DmFontSetEntry)) {
    DmReportMessage(kSource, __LINE__, "DmCreateObject", 4, DM_NOOBJTYPE, 0,
                    static_cast<int>(DsCfontSet));
    return nullptr;
  }
  // Id 0 is already taken by some other object, which must not be replaced.
  if (DmFindObject(process, 0)) {
    DmReportMessage(kSource, __LINE__, "DmCreateObject", 4, DM_INTERR);
    return nullptr;
  }
  DmObjectRef* ref = DmCreateObjectRef(process, 0, DsCfontSet, nullptr, nullptr, nullptr);
  if (!ref) return nullptr;
  auto* entry = static_cast<DmFontSetEntry*>(ref->entry);
  TsFontSetRec::createDefaultFontSets();
  entry->font_set = TsFontSetRec::defaultVariable();
  // Marks the font as borrowed, so DmDestroyFontSetProc does not delete it.
  entry->owns_font_set = false;
  if (entry->font_set) write_back(&entry->values, entry->font_set->description());
  g_default = entry;
  return entry;
}

// Null until DmCreateDefaultFontSet has succeeded, and again after the default is destroyed or
// forgotten.
DmFontSetEntry* DmDefaultFontSet() { return g_default; }
// Drops only the pointer; the entry and its font are left as they are.
void DmForgetDefaultFontSet() { g_default = nullptr; }

DmFontSetEntry* DmFontSetOrDefault(DmProcessEntry* process, std::int32_t id) {
  DmObjectEntry* e = process ? DmFindObjectOfType(process, id, DsCfontSet) : nullptr;
  // The result can still be null when no default set exists.
  return e ? static_cast<DmFontSetEntry*>(e) : g_default;
}

void DmGetFontSetValues(DmProcessEntry*, DmFontSetValues* values) {
  // The mask is rebuilt from nothing, while fields whose attribute is missing keep their old
  // contents. A request with just weight and height ends with 0x2 | 0x8 = 0xA.
  values->mask = 0;
  for (const DmFontSetAttribute& a : DmFontSetAttributes) {
    intptr_t value = 0;
    if (!DsGetAttribute(a.id, &value)) continue;
    if (a.id == DsNfsTypeface)
      copy_typeface(values->typeface, reinterpret_cast<const char*>(value));
    else if (std::int32_t* slot = value_slot(values, a.id))
      *slot = static_cast<std::int32_t>(value);
    values->mask |= a.bit;
  }
}

void DmSetFontSetValues(DmFontSetEntry* entry) {
  // The reply is given a pointer to this buffer and is sent only after this function returns, so
  // the buffer is static. The next call overwrites it.
  static char typeface[DM_TYPEFACE];
  for (const DmFontSetAttribute& a : DmFontSetAttributes) {
    if (!DsIsAttributeSet(a.id)) continue;
    if (a.id == DsNfsTypeface) {
      std::memcpy(typeface, entry->values.typeface, DM_TYPEFACE);
      typeface[DM_TYPEFACE - 1] = 0;
      DsSetAttribute(a.id, reinterpret_cast<intptr_t>(typeface));
    } else if (std::int32_t* slot = value_slot(&entry->values, a.id)) {
      DsSetAttribute(a.id, *slot);
    }
  }
  // Asking for text dimensions here is reported, yet still answered.
  if (DsIsAttributeSet(DsNstring)) {
    DsReportError(kSource, __LINE__, "DmSetFontSetValues", 3, nullptr,
                  "Use query.object to get string dimensions in stead of get.object\n");
    answer_extent(entry->font_set);
  }
  if (DsIsAttributeSet(DsNmnemonic)) {
    static char separators[3];
    dm_user_separators(separators);
    DsSetAttribute(DsNmnemonic, reinterpret_cast<intptr_t>(separators));
  }
  if (DsIsAttributeSet(DsNobjectType)) DsSetAttribute(DsNobjectType, entry->type);
}

int DmCreateFontSetProc(DmProcessEntry* process, std::int32_t object, const DmObjectClassRec*) {
  intptr_t parent = 0;
  // Only the presence of the parent counts; its value is not used.
  if (!DsGetAttribute(DsNparent, &parent)) {
    DmReportMessage(kSource, __LINE__, "DmCreateFontSetProc", 4, DM_NODISP, 0);
    DsSendReplyError(23, DsCurrentProcess(), object);
    return 0;
  }
  DmObjectRef* ref = DmCreateObjectRef(process, object, DsCfontSet, nullptr, nullptr, nullptr);
  if (!ref) return 0;
  auto* entry = static_cast<DmFontSetEntry*>(ref->entry);
  DmGetFontSetValues(process, &entry->values);
  QvFontRecord r = font_record(entry->values);
  QvCreateFont(&r);
  entry->font_set = r.font;
  entry->owns_font_set = true;
  // When no font came out, the values stay as the shell gave them.
  if (entry->font_set) write_back(&entry->values, entry->font_set->description());
  return 1;
}

// A font set cannot be changed once made, so each change request ends in a report and an error
// reply.
int DmChangeFontSetProc(DmProcessEntry*, DmObjectEntry* entry) {
  DmReportMessage(kSource, __LINE__, "DmChangeFontSetProc", 4, DM_NOOBJCHANGE,
                  static_cast<int>(entry->id), DsObjectTypeName(entry->type),
                  static_cast<int>(DsCurrentProcess()));
  DsSendReplyError(24, DsCurrentProcess(), entry->id);
  return 0;
}

int DmGetFontSetProc(DmProcessEntry*, DmObjectEntry* entry) {
  DsBeginReply(25, DsCurrentProcess(), entry->id);
  DmSetFontSetValues(static_cast<DmFontSetEntry*>(entry));
  DsSendReply();
  flush_output();
  return 1;
}

int DmQueryFontSetProc(DmProcessEntry*, DmObjectEntry* entry) {
  auto* fs = static_cast<DmFontSetEntry*>(entry);
  DsBeginReply(26, DsCurrentProcess(), entry->id);
  // With a string the query answers only the text's width and height; the other attributes are not
  // filled in.
  if (DsIsAttributeSet(DsNstring)) {
    answer_extent(fs->font_set);
  } else {
    if (fs->font_set) write_back(&fs->values, fs->font_set->description());
    DmSetFontSetValues(fs);
  }
  DsSendReply();
  flush_output();
  return 1;
}

void DmDestroyFontSetProc(DmObjectEntry* entry) {
  auto* fs = static_cast<DmFontSetEntry*>(entry);
  // Clears the shared pointer first, so DmDefaultFontSet cannot return an entry that is going
  // away.
  if (fs == g_default) g_default = nullptr;
  if (fs->owns_font_set) delete fs->font_set;
  fs->font_set = nullptr;
}

void DmDumpFontSetProc(DmObjectEntry* entry) {
  auto* fs = static_cast<DmFontSetEntry*>(entry);
  DsTrace(",fso=[height=%d,width=%d,links=%d,fontset=%lx]\n", static_cast<int>(fs->values.height),
          static_cast<int>(fs->values.width), static_cast<int>(fs->use_count),
          static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(fs->font_set)));
}
