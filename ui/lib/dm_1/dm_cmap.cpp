// Colormaps, the colour-cell query and the file-object query.
#include "dm_cmap.h"

#include <iterator>

#include "al_alloc.h"
#include "al_stream.h"
#include "dm_cgobj.h"
#include "dm_class.h"
#include "dm_messages.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "ds_error.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ts_binding.h"
#include "ts_display.h"

namespace {

// Keeps colormaps as arrays of pixels and runs two modal dialogs, the colour chooser and the file
// dialog, as object queries. DmInstallColormapProcs puts the functions into the class table, from
// where they are called. Create and change both take colours in through load_colors, get turns the
// stored pixels back into colours, and destroy frees the array. Each query looks for a widget
// before its dialog and again after it, since the object can go while the dialog runs, and sends
// an error reply when there is none.
constexpr const char* kSource = "ui/lib/dm_1/dm_cmap";
constexpr const char* kTag = "ui/lib/dm_1/dm_cmap@pixels";
constexpr int kGetObject = 25;
constexpr int kQueryObject = 26;

int pid(const DmProcessEntry* p) { return p ? static_cast<int>(p->links.key) : 0; }

void flush() {
  if (STREAM* out = DsServerOutputStream()) sflush(out);
}

// The type check is what makes the downcast valid; null and entries of other classes both give
// null, so callers test one result.
DmColormapEntry* colormap_of(DmObjectEntry* e) {
  return e && e->type == DsCcolormap ? static_cast<DmColormapEntry*>(e) : nullptr;
}

bool asked(int id) { return DsFindRequestAttribute(id) >= 0; }

TsPixel* new_table(std::int32_t count) {
  return static_cast<TsPixel*>(mal_malloc(static_cast<long>(sizeof(TsPixel)) * count, kTag,
                                          MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
}

// Loads DsNcolorTable into C; false when the request carries no usable
// table (the old one then stays).
bool load_colors(DmColormapEntry* c) {
  const int index = DsFindRequestAttribute(DsNcolorTable);
  const DsAttributeEntry* a = index >= 0 ? DsRequestAttributeRow(index) : nullptr;
  if (!a || !a->value || a->length <= 0) return false;
  // With 16 colours in the request, DsNnumColors 4 loads the first 4, while 0, -1 or 40 loads all
  // 16.
  std::int32_t count = a->length;
  // A bound of 0 or below counts as no bound.
  std::intptr_t bound = 0;
  if (DsGetAttribute(DsNnumColors, &bound) && bound > 0 && bound < count)
    count = static_cast<std::int32_t>(bound);
  // The new table is allocated and filled before the old one is freed, so a failed allocation
  // leaves the colormap as it was.
  TsPixel* pixels = new_table(count);
  if (!pixels) return false;
  const auto* colors = reinterpret_cast<const std::int32_t*>(a->value);
  TsColorTable& table = TsColorTable::instance();
  for (std::int32_t i = 0; i < count; ++i)
    pixels[i] = table.allocColor(static_cast<std::uint32_t>(colors[i]) & 0xFFFFFF);
  // A non-null pointer is taken as an owned table, so a new entry must arrive here with pixels
  // null.
  if (c->pixels) mal_free(c->pixels, kTag);
  c->pixels = pixels;
  c->count = count;
  return true;
}

}  // namespace

int DmCreateColormap(DmProcessEntry* p, std::int32_t object, const DmObjectClassRec*) {
  std::intptr_t display = 0;
  if (!DsGetAttribute(DsNparent, &display)) {
    DmReportMessage(kSource, __LINE__, "DmCreateColormap", 4, DM_NODISP, 0);
    return 0;
  }
  DmObjectRef* ref = DmCreateObjectRef(p, object, DsCcolormap, nullptr, nullptr, nullptr);
  DmColormapEntry* c = ref ? colormap_of(ref->entry) : nullptr;
  if (!c) return 0;
  c->count = 1;
  if (load_colors(c)) return 1;
  // The one-pixel fallback keeps count and pixels in step: count stays 1 with a table and drops to
  // 0 if this allocation fails too.
  c->pixels = new_table(1);
  if (c->pixels)
    c->pixels[0] = TsColorTable::instance().allocColor(0);
  else
    c->count = 0;
  return 1;
}

int DmChangeColormap(DmProcessEntry*, DmObjectEntry* e) {
  DmColormapEntry* c = colormap_of(e);
  return c && load_colors(c) ? 1 : 0;
}

int DmGetColormap(DmProcessEntry* p, DmObjectEntry* e) {
  DmColormapEntry* c = colormap_of(e);
  if (!c) return 0;
  DsBeginReply(kGetObject, pid(p), e->id);
  // Stays null when the table was not asked for, is empty or cannot be allocated; in the last two
  // cases DsNcolorTable is answered as null with length 0.
  std::int32_t* colors = nullptr;
  if (asked(DsNcolorTable)) {
    if (c->count > 0 && c->pixels)
      colors =
          static_cast<std::int32_t*>(mal_malloc(static_cast<long>(sizeof(std::int32_t)) * c->count,
                                                kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
    TsColorTable& table = TsColorTable::instance();
    for (std::int32_t i = 0; colors && i < c->count; ++i)
      colors[i] = static_cast<std::int32_t>(table.queryColor(c->pixels[i]));
    DsSetAttribute(DsNcolorTable, reinterpret_cast<std::intptr_t>(colors), colors ? c->count : 0);
  }
  if (asked(DsNnumColors)) DsSetAttribute(DsNnumColors, c->count);
  DsSendReply();
  flush();
  // Freed only after the send and flush, because the reply was given this very pointer.
  if (colors) mal_free(colors, kTag);
  return 1;
}

void DmDestroyColormap(DmObjectEntry* e) {
  DmColormapEntry* c = colormap_of(e);
  if (!c) return;
  // A colormap without a table, such as one whose fallback allocation failed, has nothing to free
  // and is reported as an internal error; the built-in text stands in when no current message is
  // set.
  if (!c->pixels) {
    const char* text = dm_messages[DM_INTERR].current ? dm_messages[DM_INTERR].current
                                                      : dm_messages[DM_INTERR].builtin;
    DsReportError(kSource, __LINE__, "DmDestroyColormap", 3, nullptr, text);
    return;
  }
  mal_free(c->pixels, kTag);
  c->pixels = nullptr;
  c->count = 0;
}

DmColormapEntry* DmFindColormap(DmProcessEntry* p, std::int32_t id) {
  return p ? colormap_of(DmFindObject(p, id)) : nullptr;
}

// ---- Colour cells ----

int DmQueryColorCellProc(DmProcessEntry* p, DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  TsObjectRec* widget = w ? w->widget.get() : nullptr;
  if (!widget) {
    DsSendReplyError(kQueryObject, pid(p), e ? e->id : 0);
    return 0;
  }
  TsColorTable& table = TsColorTable::instance();
  // A non-zero process_word marks a cell whose pixel number is in class_word; otherwise the
  // starting colour is read from the widget's own background.
  const bool holds_cell = w->process_word != 0;
  TsPixel pixel = static_cast<TsPixel>(reinterpret_cast<std::uintptr_t>(w->class_word));
  if (!holds_cell) {
    TsArg a{"background", reinterpret_cast<std::intptr_t>(&pixel)};
    widget->getValues(&a, 1);
  }
  // The chooser is modal: requests that arrive meanwhile wait for the end
  // of this one (the input loop defers them).
  const std::uint32_t color = table.chooseColor(table.queryColor(pixel)) & 0xFFFFFF;
  // The dialog's message loop may have seen the object go.
  w = DmWindow(DmFindObject(p, e->id)) == w ? w : nullptr;
  widget = w ? w->widget.get() : nullptr;
  if (!widget) {
    DsSendReplyError(kQueryObject, pid(p), e->id);
    return 0;
  }
  // A held cell keeps its pixel number and has its colour rewritten in the table; otherwise the
  // colour is converted to a pixel, which class_word remembers.
  if (holds_cell) {
    table.storeColor(pixel, color);
  } else {
    pixel = DmColorToPixel(static_cast<std::int32_t>(color));
    w->class_word = reinterpret_cast<void*>(static_cast<std::uintptr_t>(pixel));
  }
  TsArg a{"background", static_cast<std::intptr_t>(pixel)};
  widget->setValues(&a, 1);
  DsBeginReply(kQueryObject, pid(p), e->id);
  DsSetAttribute(DsNbackground, static_cast<std::int32_t>(color));
  DsSendReply();
  flush();
  return 1;
}

// ---- File objects ----

namespace {
constexpr std::int32_t kFileApplied[] = {
    DsNappendMode, DsNcreateMode, DsNdefaultFileExtension, DsNdialogTitle,     DsNdialogType,
    DsNfileName,   DsNdirectory,  DsNfileFilter,           DsNfileFilterIndex, DsNflags,
};
// DsNdirectory, DsNfileName and DsNflags are in both lists: they preset the dialog and are
// answered again after it.
constexpr std::int32_t kFileAnswered[] = {
    DsNdirectory, DsNerror,  DsNfileCount, DsNfileIndex,   DsNfileName,
    DsNflags,     DsNreason, DsNsize,      DsNstringArray,
};
}  // namespace

int DmQueryFileProc(DmProcessEntry* p, DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  if (!w || !w->widget.get()) {
    DsSendReplyError(kQueryObject, pid(p), e ? e->id : 0);
    return 0;
  }
  DmGridSetAttributes(p, e, kFileApplied, static_cast<int>(std::size(kFileApplied)));
  TsShowFileDialog(w->widget.get());
  if (DmWindow(DmFindObject(p, e->id)) != w || !w->widget.get()) {
    DsSendReplyError(kQueryObject, pid(p), e->id);
    return 0;
  }
  DsBeginReply(kQueryObject, pid(p), e->id);
  return DmGridGetAttributes(p, e, kFileAnswered, static_cast<int>(std::size(kFileAnswered)));
}

void DmInstallColormapProcs() {
  DmObjectClassRec& c = DmObjectClassTable[DsCcolormap];
  // record_size has to cover the derived entry, since colormap_of casts entries of this class to
  // DmColormapEntry.
  c.record_size = sizeof(DmColormapEntry);
  c.create = DmCreateColormap;
  c.change = DmChangeColormap;
  c.get = DmGetColormap;
  c.destroy = DmDestroyColormap;
  DmObjectClassTable[DsCcolorCell].query = DmQueryColorCellProc;
  DmObjectClassTable[DsCfile].query = DmQueryFileProc;
}
