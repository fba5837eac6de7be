// Graphic-context objects.
#include "dm_gcobj.h"

#include "dm_class.h"
#include "dm_fsobj.h"
#include "dm_messages.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "dm_wused.h"
#include "ds_error.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ds_wire.h"
#include "qv_attributes.h"
#include "ts_display.h"
#include "ts_toolkit.h"
#include "ts_views.h"

namespace {

// Keeps graphic contexts as plain records of drawing values and answers requests about them. A new
// context starts as a copy of g_default, then DmGetGCValues lays the request's attributes over it;
// a change may first take over the values of a graphics window's part. Colours are held as pixels
// and converted on the way in and out. Each context is linked to its font set as a where-used
// owner under key 0, and creation, change and destruction must keep that link in step with the
// values.
constexpr const char* kSource = "ui/lib/dm_1/dm_gcobj";

// The template for new contexts. DmInitDefaultGCValues has to run after the default font set
// exists, or the template holds no font.
DmGCValues g_default{};

// Initialises the display on first use, so callers may ask for its values at any time.
const TsDisplayValues& display() {
  TsDisplay& d = TsDisplay::instance();
  if (!d.initialized()) d.initialize();
  return d.values();
}

bool monochrome() { return display().monochrome != 0; }

// A colour of the shell (0xRRGGBB or a system-colour code) as a pixel.
std::uint32_t color_to_pixel(intptr_t value) {
  return DmColorToPixel(static_cast<std::int32_t>(value));
}

std::uint32_t pixel_to_color(std::uint32_t pixel) {
  return TsColorTable::instance().queryColor(pixel);
}

void flush_output() {
  if (STREAM* out = DsServerOutputStream()) sflush(out);
}

// The font set that VALUES use as a where-used owner.
DmObjectEntry* font_owner(const DmGCValues& values) {
  // Values without a font set of their own count as users of the default one. Creation and change
  // both go through this rule, so they link to the same owner.
  return values.font_set_object ? values.font_set_object : DmDefaultFontSet();
}

// Sets the entry and its font together so that the two agree; a null font set clears both.
void set_font_set(DmGCValues* values, DmFontSetEntry* fs) {
  values->font_set_object = fs;
  values->font_set = fs ? fs->font_set : nullptr;
}

}  // namespace

void DmInitDefaultGCValues() {
  const TsDisplayValues& d = display();
  g_default = DmGCValues{};
  g_default.function = 0;
  g_default.foreground = d.blackPixel;
  g_default.background = d.whitePixel;
  g_default.fill_color = d.whitePixel;
  g_default.line_width = 1;
  set_font_set(&g_default, DmDefaultFontSet());
  g_default.text_style = 0;
  g_default.display = 1;
  // With an empty mask in the template, a context's mask lists only what was given to it later.
  g_default.mask = 0;
}

const DmGCValues* DmDefaultGCValues() { return &g_default; }

// Lays the request's attributes over the values already there. The mask is added to and not reset,
// so after several changes it holds everything ever given.
void DmGetGCValues(DmGCValues* v, DmProcessEntry* process) {
  intptr_t selected = -1;
  // Without DsNgcMask all bits are set, so every attribute present in the request is taken.
  if (!DsGetAttribute(DsNgcMask, &selected)) selected = -1;
  const auto select = static_cast<std::uint32_t>(selected);
  const bool mono = monochrome();
  // An attribute counts only if its bit is selected and the request holds it; otherwise the old
  // value and the mask stay as they were.
  auto take = [&](int id, std::uint32_t bit, intptr_t* value) {
    if (!(select & bit)) return false;
    return DsGetAttribute(id, value) != 0;
  };
  intptr_t x = 0;
  if (take(DsNgcFunction, DM_GC_FUNCTION, &x)) {
    v->function = static_cast<std::int16_t>(x);
    v->mask |= DM_GC_FUNCTION;
  }
  if (take(DsNgcForeground, DM_GC_FOREGROUND, &x)) {
    // On a monochrome display the colour asked for is ignored: the foreground is black and the
    // background below is white.
    v->foreground = mono ? display().blackPixel : color_to_pixel(x);
    v->mask |= DM_GC_FOREGROUND;
  }
  if (take(DsNgcBackground, DM_GC_BACKGROUND, &x)) {
    v->background = mono ? display().whitePixel : color_to_pixel(x);
    v->mask |= DM_GC_BACKGROUND;
  }
  if (take(DsNgcFillColor, DM_GC_FILL_COLOR, &x)) {
    if (mono) {
      v->fill_color = display().blackPixel;
      // Monochrome filling falls back to style 0. The fill style is read further down, so a style
      // 11 in the same request still wins.
      v->fill_style = 0;
    } else {
      v->fill_color = color_to_pixel(x);
    }
    v->mask |= DM_GC_FILL_COLOR;
  }
  if (take(DsNgcLineWidth, DM_GC_LINE_WIDTH, &x)) {
    // The unsigned cast brings negative widths under the same limit: -1 becomes 4,294,967,295 and
    // so gives width 1, as 32000 does, while 31999 is kept.
    const auto width = static_cast<std::uint32_t>(x);
    v->line_width = width >= 32000 ? 1 : static_cast<std::uint16_t>(width);
    v->mask |= DM_GC_LINE_WIDTH;
  }
  if (take(DsNgcLineStyle, DM_GC_LINE_STYLE, &x)) {
    v->line_style = static_cast<std::uint8_t>(x);
    v->mask |= DM_GC_LINE_STYLE;
  }
  if (take(DsNgcFillStyle, DM_GC_FILL_STYLE, &x)) {
    // A monochrome display accepts only style 11. Another style is dropped, though the mask still
    // records that one was given.
    if (!mono || x == 11) v->fill_style = static_cast<std::uint8_t>(x);
    v->mask |= DM_GC_FILL_STYLE;
  }
  if (take(DsNgcFontSet, DM_GC_FONT_SET, &x)) {
    // An id that names no font set of this process selects the default one.
    set_font_set(v, DmFontSetOrDefault(process, static_cast<std::int32_t>(x)));
    v->mask |= DM_GC_FONT_SET;
  }
  if (take(DsNgcTextStyle, DM_GC_TEXT_STYLE, &x)) {
    v->text_style = static_cast<std::uint16_t>(x);
    // Monochrome displays always get this extra bit, whatever style was sent.
    if (mono) v->text_style |= 0x10;
    v->mask |= DM_GC_TEXT_STYLE;
  }
  if (take(DsNgcCapStyle, DM_GC_CAP_STYLE, &x)) {
    v->cap_style = static_cast<std::uint8_t>(x);
    v->mask |= DM_GC_CAP_STYLE;
  }
  if (take(DsNgcJoinStyle, DM_GC_JOIN_STYLE, &x)) {
    v->join_style = static_cast<std::uint8_t>(x);
    v->mask |= DM_GC_JOIN_STYLE;
  }
}

void DmSetGCValues(const DmGCValues* v) {
  auto answer = [](int id, intptr_t value) {
    // Only attributes the request asks for are filled in.
    if (DsIsAttributeSet(id)) DsSetAttribute(id, value);
  };
  answer(DsNgcFunction, v->function);
  answer(DsNgcForeground, pixel_to_color(v->foreground));
  answer(DsNgcBackground, pixel_to_color(v->background));
  answer(DsNgcFillColor, pixel_to_color(v->fill_color));
  answer(DsNgcLineWidth, v->line_width);
  answer(DsNgcLineStyle, v->line_style);
  answer(DsNgcFillStyle, v->fill_style);
  // Font sets are answered by object id. A context without one answers 0, the id under which
  // DmCreateDefaultFontSet makes the default set.
  answer(DsNgcFontSet, v->font_set_object ? v->font_set_object->id : 0);
  answer(DsNgcTextStyle, v->text_style);
  answer(DsNgcCapStyle, v->cap_style);
  answer(DsNgcJoinStyle, v->join_style);
}

int DmCreateGCObjectProc(DmProcessEntry* process, std::int32_t object, const DmObjectClassRec*) {
  intptr_t parent = 0;
  if (!DsGetAttribute(DsNparent, &parent)) {
    DmReportMessage(kSource, __LINE__, "DmCreateGCObjectProc", 4, DM_NODISP, 0);
    return 0;
  }
  const DmObjectClassRec* row = DmClassOf(DsCgc);
  // The record must be large enough for DmGCEntry, because the new entry is cast to it and filled
  // below.
  if (!row || row->type != DsCgc || row->record_size < sizeof(DmGCEntry)) {
    DmReportMessage(kSource, __LINE__, "DmCreateGCObjectProc", 4, DM_NOOBJTYPE,
                    static_cast<int>(object), static_cast<int>(DsCgc));
    return 0;
  }
  DmObjectRef* ref = DmCreateObjectRef(process, object, DsCgc, nullptr, nullptr, nullptr);
  if (!ref) return 0;
  auto* gc = static_cast<DmGCEntry*>(ref->entry);
  // The defaults have to be copied before the request is read, since DmGetGCValues changes only
  // what was given.
  gc->values = g_default;
  gc->values.display = 1;
  DmGetGCValues(&gc->values, process);
  // Registers the context as a user of its font set; DmChangeGCObjectProc moves this link and
  // DmDestroyGCObjectProc removes it.
  if (DmObjectEntry* owner = font_owner(gc->values)) DmLinkWhereUsed(owner, gc, 0);
  return 1;
}

namespace {

// The values a graphic part draws with (read by the native layer) into the
// gc's record. The part's font set is found through the window's
// where-used links under the part's id (the default font set when none).
void take_part_values(DmGCValues* v, DmWindowEntry* window, TsGPartRec* part, int part_id) {
  QvGPartAttributes a{};
  QvGetWindowAttributes(window->widget.get(), part, &a);
  // Only fields whose bit the native layer set are copied. The colours go in without
  // color_to_pixel, unlike those from a request.
  if (a.mask & DM_GC_FOREGROUND) v->foreground = static_cast<std::uint32_t>(a.foreground);
  if (a.mask & DM_GC_BACKGROUND) v->background = static_cast<std::uint32_t>(a.background);
  if (a.mask & DM_GC_FILL_COLOR) v->fill_color = static_cast<std::uint32_t>(a.thirdColor);
  if (a.mask & DM_GC_LINE_WIDTH) v->line_width = static_cast<std::uint16_t>(a.lineWidth);
  if (a.mask & DM_GC_LINE_STYLE) v->line_style = a.lineStyle;
  if (a.mask & DM_GC_FILL_STYLE) v->fill_style = a.pattern;
  if (a.mask & DM_GC_TEXT_STYLE) v->text_style = a.textFlags;
  if (a.mask & DM_GC_CAP_STYLE) v->cap_style = a.firstBoolean;
  if (a.mask & DM_GC_JOIN_STYLE) v->join_style = a.secondBoolean;
  if (a.mask & DM_GC_FONT_SET) {
    DmObjectEntry* owner = DmWhereUsedOwner(window, part_id);
    auto* fs = owner && owner->type == DsCfontSet ? static_cast<DmFontSetEntry*>(owner)
                                                  : DmDefaultFontSet();
    set_font_set(v, fs);
    // The font the part really draws with replaces the set's own font, so this must follow
    // set_font_set. The owner entry stays as found.
    if (a.font) v->font_set = a.font;
  }
  // No drawing function is copied from the part, so its bit is kept out of the mask.
  v->mask |= a.mask & ~static_cast<std::uint32_t>(DM_GC_FUNCTION);
}

}  // namespace

void DmGCValuesOfPart(DmGCValues* values, DmWindowEntry* window, TsGPartRec* part, int part_id) {
  // Does nothing if one of the three pointers is null, and the values stay as they were.
  if (values && window && part) take_part_values(values, window, part, part_id);
}

int DmChangeGCObjectProc(DmProcessEntry* process, DmObjectEntry* entry) {
  auto* gc = static_cast<DmGCEntry*>(entry);
  // The old owner has to be noted before the values change, because font_owner works it out from
  // them.
  DmObjectEntry* before = font_owner(gc->values);
  intptr_t window = 0;
  if (DsGetAttribute(DsNobject, &window)) {
    // The gc takes over what a part of a graphics window draws with.
    DmWindowEntry* w =
        DmWindow(DmFindObjectOfType(process, static_cast<std::int32_t>(window), DsCgwindow));
    if (!w || !w->widget.get()) {
      DmReportMessage(kSource, __LINE__, "DmChangeGCObjectProc", 4, DM_NOOBJ,
                      static_cast<int>(window), static_cast<int>(DsCurrentProcess()));
      return 0;
    }
    intptr_t part_id = 0;
    const bool given = DsGetAttribute(DsNpart, &part_id) != 0;
    // A request without DsNpart finds no part and ends in the DM_NOGPART report. Both failures
    // return before the context has been touched.
    TsGPartRec* part = given && tsToolkit
                           ? tsToolkit->gwinFindPart(w->widget.get(), static_cast<int>(part_id))
                           : nullptr;
    if (!part) {
      DmReportMessage(kSource, __LINE__, "DmChangeGCObjectProc", 4, DM_NOGPART,
                      static_cast<int>(part_id), static_cast<int>(DsCurrentProcess()));
      return 0;
    }
    take_part_values(&gc->values, w, part, static_cast<int>(part_id));
  }
  // Read after the part's values, so an attribute in the request overrides what came from the
  // part.
  DmGetGCValues(&gc->values, process);
  DmObjectEntry* after = font_owner(gc->values);
  // The link moves only if the owner differs; the old one is removed first because both use key 0.
  if (before != after) {
    if (before) DmUnlinkWhereUsed(gc, 0);
    if (after) DmLinkWhereUsed(after, gc, 0);
  }
  return 1;
}

int DmGetGCObjectProc(DmProcessEntry*, DmObjectEntry* entry) {
  auto* gc = static_cast<DmGCEntry*>(entry);
  DsBeginReply(25, DsCurrentProcess(), entry->id);
  // The mask is answered even if not asked for, unlike the values that follow.
  DsSetAttribute(DsNgcMask, gc->values.mask);
  DmSetGCValues(&gc->values);
  DsSendReply();
  flush_output();
  return 1;
}

// Removes the context's where-used links. The font is not deleted here, since it belongs to the
// font set.
void DmDestroyGCObjectProc(DmObjectEntry* entry) { DmUnlinkAllWhereUsed(entry); }
