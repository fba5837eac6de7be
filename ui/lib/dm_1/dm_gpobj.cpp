// The graphic-part constants and their start-up check.
#include "dm_gpobj.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "al_stream.h"
#include "dm_callback.h"
#include "dm_class.h"
#include "dm_fsobj.h"
#include "dm_gcobj.h"
#include "dm_messages.h"
#include "dm_object.h"
#include "dm_pmap.h"
#include "dm_proc.h"
#include "dm_server.h"
#include "dm_wused.h"
#include "ds_error.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "qv_attributes.h"
#include "ts_toolkit.h"
#include "ts_views.h"

namespace {

// Creates, changes, reads, queries and deletes the parts of a graphics window as client requests
// ask, and checks at start that the protocol's constants equal the toolkit's. The item procedures,
// reached through DmGPartSubObjectProcs, get the window's widget from its entry and the part from
// its id, then hand groups of attributes to helpers that read the current request themselves. What
// a part uses, a pixmap or a font set, is linked to the window's entry under the part's id.
// Successful create, change and destroy end with a paint pass; get and query fill a reply between
// DsBeginReply and DsSendReply.
constexpr const char* kSource = "ui/lib/dm_1/dm_gpobj";

// The values the toolkit's graphics window takes for the same meanings:
// the part kind of createPart and TsGPartRec::type, its sequence codes, its
// alignment and style codes and its part flags. The toolkit names no
// constants of its own for them, so they are spelled out here once.
namespace toolkit {
constexpr std::int32_t kKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
constexpr std::int32_t kSequences[] = {0, 1, 2, 3};
constexpr std::int32_t kCodes[] = {0, 1, 2};
// The index is a place in the group and not the value, as kFlags[1] is 8. A flag added here also
// needs its row in the table and a new DM_GPART_CONV_ROWS.
constexpr std::int32_t kFlags[] = {1, 8, 16, 32, 64, 128, 256};
}  // namespace toolkit

}  // namespace

// Kinds 0-12, sequence codes 0-3, two sets of codes 0-2, the codes 0-1,
// the flags.
const DmGpartConvType DmGpartConvTypeTable[DM_GPART_CONV_ROWS] = {
    {DM_GPART_NONE, toolkit::kKinds[0]},
    {DM_GPART_TEXT, toolkit::kKinds[1]},
    {DM_GPART_LINE, toolkit::kKinds[2]},
    {DM_GPART_POLYLINE, toolkit::kKinds[3]},
    {DM_GPART_POLYGON, toolkit::kKinds[4]},
    {DM_GPART_RECTANGLE, toolkit::kKinds[5]},
    {DM_GPART_ARC, toolkit::kKinds[6]},
    {DM_GPART_PIE, toolkit::kKinds[7]},
    {DM_GPART_IMAGE, toolkit::kKinds[8]},
    {DM_GPART_COMPOSITE, toolkit::kKinds[9]},
    {DM_GPART_OLE, toolkit::kKinds[10]},
    {DM_GPART_GROUP_BOX, toolkit::kKinds[11]},
    {DM_GPART_HEADER, toolkit::kKinds[12]},
    {DM_GPART_FIRST, toolkit::kSequences[0]},
    {DM_GPART_LAST, toolkit::kSequences[1]},
    {DM_GPART_AFTER, toolkit::kSequences[2]},
    {DM_GPART_BEFORE, toolkit::kSequences[3]},
    {0, toolkit::kCodes[0]},
    {1, toolkit::kCodes[1]},
    {2, toolkit::kCodes[2]},
    {0, toolkit::kCodes[0]},
    {1, toolkit::kCodes[1]},
    {2, toolkit::kCodes[2]},
    {0, toolkit::kCodes[0]},
    {1, toolkit::kCodes[1]},
    {1, toolkit::kFlags[0]},
    {8, toolkit::kFlags[1]},
    {16, toolkit::kFlags[2]},
    {32, toolkit::kFlags[3]},
    {64, toolkit::kFlags[4]},
    {128, toolkit::kFlags[5]},
    {256, toolkit::kFlags[6]},
};

// Stops at the first row whose columns differ, so one call reports at most one mismatch: {2, 2}
// passes, {2, 3} ends the loop with 0. A count of 0 passes.
int DmCheckGpartConvRows(const DmGpartConvType* rows, int count) {
  for (int i = 0; i < count; ++i) {
    if (rows[i].protocol == rows[i].toolkit) continue;
    const char* text = dm_messages[DM_INTERR].current ? dm_messages[DM_INTERR].current
                                                      : dm_messages[DM_INTERR].builtin;
    // The report names DmInitAndCheckGpartConvTypeTable even when this function is called directly
    // with other rows.
    DsReportError(kSource, __LINE__, "DmInitAndCheckGpartConvTypeTable", 3, "DS_NOKEYWORD", text);
    DsTrace("%s: %s", "DmInitAndCheckGpartConvTypeTable", text);
    return 0;
  }
  return 1;
}

// The item procedures hand the part kind and alignment codes to the toolkit without looking them
// up in the table. That works only while both columns agree, which is why a difference has to be
// found at start.
int DmInitAndCheckGpartConvTypeTable() {
  return DmCheckGpartConvRows(DmGpartConvTypeTable, DM_GPART_CONV_ROWS);
}

// ---- The parts as sub-objects ----

namespace {

// Each number marks both the normal reply and the error reply of its procedure.
constexpr int kGetSubObject = 30;
constexpr int kQuerySubObject = 31;
// The longest text a get answers.
constexpr std::size_t kMaxText = 8192;

// The process number for replies and messages, taken from the entry's link key; a null process
// counts as 0.
std::int32_t pid(const DmProcessEntry* p) {
  return p ? static_cast<std::int32_t>(p->links.key) : 0;
}
// The type is tested before DmWindow is asked, so an entry of another class gives null, just as a
// null entry or a window without a widget does. Callers test only for null.
TsObjectRec* window_of(DmObjectEntry* e) {
  DmWindowEntry* w = e && e->type == DsCgwindow ? DmWindow(e) : nullptr;
  return w ? w->widget.get() : nullptr;
}
// Tests presence alone. In a get or query, the attributes present in the request are the ones the
// client wants answered.
bool asked(int id) { return DsFindRequestAttribute(id) >= 0; }
// Pushes a finished reply out of the server's stream; without a stream there is nothing to do.
void flush() {
  if (STREAM* out = DsServerOutputStream()) sflush(out);
}
bool has_text(int kind) {
  return kind == DM_GPART_TEXT || kind == DM_GPART_GROUP_BOX || kind == DM_GPART_HEADER;
}
// A header carries text but no alignment, so DsNjustify is passed over for it both when setting
// and when answering.
bool has_justify(int kind) { return kind == DM_GPART_TEXT || kind == DM_GPART_GROUP_BOX; }
bool has_points(int kind) { return kind == DM_GPART_POLYLINE || kind == DM_GPART_POLYGON; }
// Kinds whose six geometry values are their points (position, size, angles).
bool has_full_geometry(int kind) {
  return kind == DM_GPART_TEXT || kind == DM_GPART_ARC || kind == DM_GPART_PIE;
}

// The part DsNrefSubObject names when it exists and lies at the top level
// of the window; else null.
TsGPartRec* top_level_reference(TsObjectRec* window) {
  std::intptr_t id = 0;
  if (!DsGetAttribute(DsNrefSubObject, &id)) return nullptr;
  TsGPartRec* ref = tsToolkit->gwinFindPart(window, static_cast<int>(id));
  return ref && !tsToolkit->gpartHasParent(window, ref) ? ref : nullptr;
}

void refused_reference(const char* function, DmObjectEntry* e, DmProcessEntry* p) {
  DmReportMessage(kSource, __LINE__, function, 4, DM_NOREFSUBOBJ, e->id, pid(p));
}

// ---- Children ----
void set_children(TsObjectRec* window, TsGPartRec* part) {
  // An absent DsNsubObjectArray leaves the members as they are, while a present but empty one sets
  // a group of zero members. The length is asked for only when the array pointer is not null.
  std::intptr_t list = 0;
  if (!DsGetAttribute(DsNsubObjectArray, &list)) return;
  const std::int32_t count = list ? DsRequestAttributeLength(DsNsubObjectArray) : 0;
  tsToolkit->gwinSetGroupMembers(window, part, count > 0 ? count : 0,
                                 reinterpret_cast<const int*>(list));
}

// ---- The graphics context ----
QvGPartAttributes attributes_of(const DmGCValues& v) {
  QvGPartAttributes a{};
  // The function bit is cleared because no field filled here carries the drawing function: mask
  // 0x83 (function, foreground, font set) goes on as 0x82. The other bits pass unchanged, so the
  // DM_GC_ values must match what QvSetWindowAttributes expects. Note the field names below:
  // cap_style travels in firstBoolean and join_style in secondBoolean.
  a.mask = v.mask & ~static_cast<std::uint32_t>(DM_GC_FUNCTION);
  a.foreground = static_cast<std::int32_t>(v.foreground);
  a.background = static_cast<std::int32_t>(v.background);
  a.thirdColor = static_cast<std::int32_t>(v.fill_color);
  a.lineWidth = static_cast<std::int16_t>(v.line_width);
  a.lineStyle = v.line_style;
  a.pattern = v.fill_style;
  a.firstBoolean = v.cap_style;
  a.secondBoolean = v.join_style;
  a.font = v.font_set;
  a.textFlags = v.text_style;
  return a;
}

// Builds the values in layers. The base is the graphic context named by DsNgc; without a usable
// one it is the default record on create, or what the part draws with now on change. Attributes
// given directly in the request then go on top, so a change that names only a foreground keeps the
// part's line width.
void set_gc(DmProcessEntry* p, DmObjectEntry* e, TsObjectRec* window, TsGPartRec* part,
            std::int32_t id, bool create, const char* function) {
  DmGCValues v{};
  bool taken = false;
  std::intptr_t gc_id = 0;
  if (DsGetAttribute(DsNgc, &gc_id)) {
    auto* gc = static_cast<DmGCEntry*>(DmFindObjectOfType(p, static_cast<std::int32_t>(gc_id), DsCgc));
    // An unknown id is reported but leaves taken false, so the base is chosen as if no context had
    // been named.
    if (!gc) {
      DmReportMessage(kSource, __LINE__, function, 4, DM_NOGC, static_cast<int>(gc_id), pid(p));
    } else if (gc->values.display != 1) {
      // The client has one display: the window's.
      DmReportMessage(kSource, __LINE__, function, 4, DM_WRONGGCDPY, static_cast<int>(gc_id),
                      pid(p));
      // Unlike an unknown context, this one counts as taken: even on a change the part gets the
      // default record and not its present values as the base.
      v = *DmDefaultGCValues();
      taken = true;
    } else {
      v = gc->values;
      taken = true;
    }
  }
  if (!taken) {
    if (create)
      v = *DmDefaultGCValues();
    else
      DmGCValuesOfPart(&v, DmWindow(e), part, id);
  }
  // Has to follow the choice of the base, because it overwrites single fields of it and adds their
  // mask bits.
  DmGetGCValues(&v, p);
  const QvGPartAttributes a = attributes_of(v);
  TsFontSetRec* before = nullptr;
  TsFontSetRec* after = nullptr;
  QvSetWindowAttributes(window, part, &a, &before, &after);
  // The link is touched only when the part's font set really changed and the new one has an object
  // to link. The old link is found by part id alone, so it has to go before the new one is made
  // under the same id.
  if (before != after && v.font_set_object) {
    // The font set in use moves under the part's id.
    if (DmWhereUsedOwner(e, id)) DmUnlinkWhereUsed(e, id);
    DmLinkWhereUsed(v.font_set_object, e, id);
  }
}

// ---- The image ----
void set_image(DmProcessEntry* p, DmObjectEntry* e, TsObjectRec* window, TsGPartRec* part,
               std::int32_t id, const char* function) {
  std::intptr_t pixmap_id = 0;
  DmPixmapEntry* pm = DsGetAttribute(DsNpixmap, &pixmap_id)
                          ? DmFindPixmap(p, static_cast<std::int32_t>(pixmap_id))
                          : nullptr;
  // A missing DsNpixmap and an id that names no pixmap end the same way, with a message and the
  // part's image untouched. The change procedure therefore calls this only when DsNpixmap is in
  // the request.
  if (!pm) {
    DmReportMessage(kSource, __LINE__, function, 4, DM_NOIMAGE);
    return;
  }
  DmObjectEntry* linked = DmWhereUsedOwner(e, id);
  // Naming the pixmap that is already linked keeps the link as it is, but its size and image are
  // handed to the part again below.
  if (linked != pm) {
    if (linked) DmUnlinkWhereUsed(e, id);
    DmLinkWhereUsed(pm, e, id);
  }
  tsToolkit->gpartSetImage(window, part, pm->width, pm->height, pm->image);
}

// ---- Geometry ----
// The six-value record: first x, first y, second x, second y, angle,
// rotation; which attribute writes which value, in the order they are read.
struct GeometryRow {
  int attribute;
  int slot;
};
// Several attributes share a slot, and the later row wins: a request with DsNxo 5 and DsNx 9
// leaves 9 in slot 0. A get answers both names from that one slot. Slots 0 and 1 count as
// position, 2 and 3 as size, 4 and 5 as angle, which set_geometry tests by number.
constexpr GeometryRow kGeometryRows[] = {
    {DsNxo, 0},    {DsNyo, 1},     {DsNxn, 2},     {DsNyn, 3},     {DsNx, 0},
    {DsNy, 1},     {DsNwidth, 2},  {DsNheight, 3}, {DsNangle, 4},  {DsNrotation, 5},
};

// For the kinds with full geometry the points are laid out in pairs: (10,20), (30,40), (0,90)
// become 10, 20, 30, 40, 0, 90. The record is zeroed first, so slots that no point fills stay 0.
// Other kinds are left to gpartGeometry.
void read_geometry(TsObjectRec* window, TsGPartRec* part, std::int32_t record[6]) {
  std::fill(record, record + 6, 0);
  if (has_full_geometry(tsToolkit->gpartType(window, part))) {
    int count = 0;
    const TsPoint* points = nullptr;
    tsToolkit->gpartGetPoints(window, part, &count, &points);
    for (int i = 0; i < count && i < 3 && points; ++i) {
      record[2 * i] = points[i].x;
      record[2 * i + 1] = points[i].y;
    }
  } else {
    tsToolkit->gpartGeometry(window, part, record);
  }
}

// Applies a new point list first and then the single values. Those are merged into the part's
// present record, which goes back either as a plain move or as one to three points, depending on
// which slots were named.
void set_geometry(TsObjectRec* window, TsGPartRec* part, const char* function) {
  // Only reported; the other geometry attributes of the same request still take effect.
  if (asked(DsNgeometry))
    DsReportError(kSource, __LINE__, function, 3, nullptr, "not supported\n");
  const int kind = tsToolkit->gpartType(window, part);
  // The new points go in before the record is read further down, so a position in the same request
  // moves the new shape and not the old one. Five values give two points.
  if (has_points(kind) && asked(DsNpointArray)) {
    std::intptr_t array = 0;
    DsGetAttribute(DsNpointArray, &array);
    const std::int32_t length = array ? DsRequestAttributeLength(DsNpointArray) : 0;
    // One coordinate per element, x and y alternating; an odd last value
    // has no partner and is dropped.
    const int points = length > 0 ? length / 2 : 0;
    const auto* values = reinterpret_cast<const std::int32_t*>(array);
    std::vector<TsPoint> list(static_cast<std::size_t>(points));
    for (int i = 0; i < points; ++i) list[i] = TsPoint{values[2 * i], values[2 * i + 1]};
    tsToolkit->gpartSetPoints(window, part, points, list.data());
  }
  std::int32_t record[6] = {};
  bool read = false, position = false, size = false, angle = false;
  int counted = 0;
  for (const GeometryRow& row : kGeometryRows) {
    std::intptr_t value = 0;
    if (!DsGetAttribute(row.attribute, &value)) continue;
    // The present geometry is loaded once, before the first new value is written. Loading it later
    // would overwrite values already taken, and not loading it would turn every slot the request
    // leaves out into 0.
    if (!read) read_geometry(window, part, record);
    read = true;
    record[row.slot] = static_cast<std::int32_t>(value);
    if (row.slot < 2) {
      position = true;
      ++counted;
    } else if (row.slot < 4) {
      size = true;
      ++counted;
    } else {
      angle = true;
    }
  }
  if (!position && !size && !angle) return;
  // A position alone becomes a move. If only DsNx was given, record[1] still holds the present y,
  // so the part shifts sideways only.
  if (!size && !angle) {
    tsToolkit->gpartMoveTo(window, part, record[0], record[1]);
    return;
  }
  // The record's points up to the last one that changed: a size change
  // needs the second point and an angle change the third, so that the
  // toolkit takes the new values and not only the first point.
  int points = counted / 2;
  // DsNwidth alone makes counted 1 and counted / 2 0, which is raised to 2 here; x, y, width and
  // height together give 2 already.
  if (size && points < 2) points = 2;
  if (angle) points = 3;
  // The third pair is not a position: angle and rotation travel as its x and y.
  const TsPoint list[3] = {{record[0], record[1]}, {record[2], record[3]}, {record[4], record[5]}};
  tsToolkit->gpartSetPoints(window, part, points, list);
}

// ---- The bounding box (change only) ----
void set_box(TsObjectRec* window, TsGPartRec* part) {
  std::intptr_t bx = 0, by = 0, bw = 0, bh = 0;
  // Each attribute is read into its own flag, so a given 0 is told apart from one that is absent.
  const bool hx = DsGetAttribute(DsNboxX, &bx), hy = DsGetAttribute(DsNboxY, &by);
  const bool hw = DsGetAttribute(DsNboxWidth, &bw), hh = DsGetAttribute(DsNboxHeight, &bh);
  if (!hx && !hy && !hw && !hh) return;
  std::int32_t box[4] = {};
  tsToolkit->gpartGeometry(window, part, box);
  // Sides left out keep the size read above: a box of 10, 10, 40, 20 with DsNboxWidth 60 is
  // resized to 60 by 20 and not moved. The resize comes first, so that the requested corner is the
  // last thing applied.
  if (hw || hh)
    tsToolkit->gpartResize(window, part, hw ? static_cast<int>(bw) : box[2],
                           hh ? static_cast<int>(bh) : box[3]);
  if (hx || hy)
    tsToolkit->gpartMoveBoxTo(window, part, hx ? static_cast<int>(bx) : box[0],
                              hy ? static_cast<int>(by) : box[1]);
}

// ---- OLE parts ----
// The embedded object's change and close, as the graphics window's OLE
// event: the window stores no process of its own (its process word stays
// 0, which the OLE objects' callback would send to), so the event goes to
// the window's event process when its mask asks for it. A window being
// destroyed sends nothing: its entry may be gone before its parts close
// their objects.
int ole_part_callback(TsObjectRec* window, TsPointer entry, TsPointer call) {
  // The window is tested first because ENTRY, the object entry registered in set_ole, must not be
  // used once destruction has begun.
  if (window && window->beingDestroyed) return 0;
  DmSendOleEvent(static_cast<DmObjectEntry*>(entry), static_cast<const TsOleCallData*>(call));
  return 0;
}

void set_ole(DmObjectEntry* e, TsObjectRec* window, TsGPartRec* part, bool create) {
  std::intptr_t v = 0;
  if (create) {
    // Installed before the object is made, so an event raised during its creation already finds
    // the callback. The window's entry goes along as the callback's entry argument.
    tsToolkit->oleSetCallback(window, part, ole_part_callback, e);
    // The first source with a non-null value wins, in the order data, program id, file name. With
    // none of them the part stays without an object, and no message is sent.
    if (DsGetAttribute(DsNdata, &v) && v)
      tsToolkit->oleCreateFromData(window, part, reinterpret_cast<const void*>(v),
                                   DsRequestAttributeLength(DsNdata));
    else if (DsGetAttribute(DsNprogId, &v) && v)
      tsToolkit->oleCreateFromProgId(window, part, reinterpret_cast<const char*>(v));
    else if (DsGetAttribute(DsNname, &v) && v)
      tsToolkit->oleCreateFromFileName(window, part, reinterpret_cast<const char*>(v));
  } else {
    std::intptr_t format = 0;
    // New data needs its format in the same request; without DsNformat the data is not even read.
    if (DsGetAttribute(DsNformat, &format) && DsGetAttribute(DsNdata, &v) && v)
      tsToolkit->oleSetData(window, part, static_cast<int>(format), reinterpret_cast<const void*>(v),
                            DsRequestAttributeLength(DsNdata));
  }
  std::intptr_t application = 0, document = 0;
  const bool ha = DsGetAttribute(DsNappName, &application) != 0;
  const bool hd = DsGetAttribute(DsNdocName, &document) != 0;
  // Either name is enough. The one left out goes to the toolkit as null.
  if (ha || hd)
    tsToolkit->oleSetHostNames(window, part, reinterpret_cast<const char*>(application),
                               reinterpret_cast<const char*>(document));
  // The verb runs last, when the object has its data and its host names.
  if (DsGetAttribute(DsNverb, &v)) tsToolkit->oleDoVerb(window, part, static_cast<int>(v));
}

void set_popup_menu(DmProcessEntry* p, TsObjectRec* window, TsGPartRec* part) {
  std::intptr_t menu = 0;
  // An absent attribute keeps the present menu. An id for which no popup-menu widget is found
  // passes null to the toolkit instead, without a message.
  if (!DsGetAttribute(DsNpopupMenu, &menu)) return;
  DmWindowEntry* m =
      DmWindow(DmFindObjectOfType(p, static_cast<std::int32_t>(menu), DsCpopupMenu));
  tsToolkit->gpartSetPopupMenu(window, part, m ? m->widget.get() : nullptr);
}

void set_text(TsObjectRec* window, TsGPartRec* part, int kind, bool create) {
  std::intptr_t v = 0;
  // On create a missing DsNstring sets an empty text, while on change it leaves the text alone. A
  // string given as null counts as empty in both cases.
  if (has_text(kind)) {
    if (DsGetAttribute(DsNstring, &v))
      tsToolkit->gpartSetText(window, part, v ? reinterpret_cast<const char*>(v) : "");
    else if (create)
      tsToolkit->gpartSetText(window, part, "");
  }
  if (has_justify(kind) && DsGetAttribute(DsNjustify, &v))
    tsToolkit->gpartSetAlignment(window, part, static_cast<int>(v));
}

void set_attribute(TsObjectRec* window, TsGPartRec* part) {
  std::intptr_t v = 0;
  if (DsGetAttribute(DsNattribute, &v)) tsToolkit->gpartSetState(window, part, static_cast<int>(v));
}

// A drawing pass after a request that changed parts: without it a change
// showed only at the window's next expose, and a moved or deleted part's
// old image, which only a full pass erases, stayed on screen.
void show_changes(TsObjectRec* window) { tsToolkit->gwinPaintNow(window); }

}  // namespace

// Makes the bare part first and then applies the request through the helpers that the change
// procedure shares. A missing kind or a failed gwinCreatePart answers 0; a problem in a later step
// is at most reported, and the part stays.
int DmCreateGPartItem(DmProcessEntry* p, DmObjectEntry* e, std::int32_t id) {
  TsObjectRec* window = window_of(e);
  if (!window || !tsToolkit) return 0;
  static constexpr const char* kFunction = "DmCreateGPartItem";
  std::intptr_t kind = 0;
  if (!DsGetAttribute(DsNobjectType, &kind)) {
    DmReportMessage(kSource, __LINE__, kFunction, 4, DM_NOOBJTYPE, id, 0);
    return 0;
  }
  // The value set here stands when DsNsequence is absent. It is also the fallback when the
  // reference part is refused below, so a bad reference costs the part its place but not its
  // creation.
  std::intptr_t sequence = DM_GPART_FIRST;
  DsGetAttribute(DsNsequence, &sequence);
  TsGPartRec* reference = nullptr;
  if (sequence == DM_GPART_AFTER || sequence == DM_GPART_BEFORE) {
    reference = top_level_reference(window);
    if (!reference) {
      refused_reference(kFunction, e, p);
      sequence = DM_GPART_FIRST;
    }
  }
  TsGPartRec* part = tsToolkit->gwinCreatePart(window, static_cast<int>(kind), id,
                                                static_cast<TsArgVal>(sequence), reference);
  if (!part) return 0;
  // A composite takes members in place of drawing values, so set_gc makes no font-set link under
  // its id. The destroy procedure relies on this when it skips the unlinking for composites.
  if (kind == DM_GPART_COMPOSITE)
    set_children(window, part);
  else
    set_gc(p, e, window, part, id, true, kFunction);
  set_attribute(window, part);
  set_geometry(window, part, kFunction);
  set_text(window, part, static_cast<int>(kind), true);
  if (kind == DM_GPART_IMAGE) set_image(p, e, window, part, id, kFunction);
  if (kind == DM_GPART_OLE) set_ole(e, window, part, true);
  set_popup_menu(p, window, part);
  show_changes(window);
  return 1;
}

// An unknown part answers 0 without a message or reply, unlike get and destroy. Only attributes
// present in the request have an effect on the part.
int DmChangeGPartItem(DmProcessEntry* p, DmObjectEntry* e, std::int32_t id) {
  TsObjectRec* window = window_of(e);
  TsGPartRec* part = window && tsToolkit ? tsToolkit->gwinFindPart(window, id) : nullptr;
  if (!part) return 0;
  static constexpr const char* kFunction = "DmChangeGPartItem";
  const int kind = tsToolkit->gpartType(window, part);
  std::intptr_t sequence = 0;
  if (DsGetAttribute(DsNsequence, &sequence)) {
    // The front of the order is the top of the stack, so first raises, last lowers, and after
    // means directly below the reference. Other values are ignored.
    switch (sequence) {
      case DM_GPART_FIRST:
        tsToolkit->gwinRaisePart(window, part);
        break;
      case DM_GPART_LAST:
        tsToolkit->gwinLowerPart(window, part);
        break;
      case DM_GPART_AFTER:
      case DM_GPART_BEFORE: {
        // A refused reference leaves the order as it was, and the rest of the request is still
        // applied. A part named as its own reference stays put without a message.
        TsGPartRec* reference = top_level_reference(window);
        if (!reference)
          refused_reference(kFunction, e, p);
        else if (reference != part && sequence == DM_GPART_AFTER)
          tsToolkit->gwinPlacePartBelow(window, part, reference);
        else if (reference != part)
          tsToolkit->gwinPlacePartAbove(window, part, reference);
        break;
      }
      default:
        break;
    }
  }
  if (kind == DM_GPART_COMPOSITE)
    set_children(window, part);
  else
    set_gc(p, e, window, part, id, false, kFunction);
  set_text(window, part, kind, false);
  if (kind == DM_GPART_IMAGE && asked(DsNpixmap)) set_image(p, e, window, part, id, kFunction);
  set_attribute(window, part);
  set_geometry(window, part, kFunction);
  // Runs after set_geometry because it reads the box afresh: sides the request leaves out come
  // from the geometry just set.
  set_box(window, part);
  if (kind == DM_GPART_OLE) set_ole(e, window, part, false);
  set_popup_menu(p, window, part);
  show_changes(window);
  return 1;
}

int DmGetGPartItem(DmProcessEntry* p, DmObjectEntry* e, std::int32_t id) {
  TsObjectRec* window = window_of(e);
  TsGPartRec* part = window && tsToolkit ? tsToolkit->gwinFindPart(window, id) : nullptr;
  // The client waits for an answer, so a missing part gets an error reply as well as the message.
  if (!part) {
    DsSendReplyError(kGetSubObject, pid(p), id);
    DmReportMessage(kSource, __LINE__, "DmGetGPartItem", 4, DM_NOGPART, id, pid(p));
    return 0;
  }
  const int kind = tsToolkit->gpartType(window, part);
  DsBeginReply(kGetSubObject, pid(p), id);
  if (asked(DsNobjectType)) DsSetAttribute(DsNobjectType, kind);
  // The reply is given the addresses of children, text and coordinates, so they are declared in
  // the function's own scope and live past DsSendReply.
  std::vector<int> children;
  if (kind == DM_GPART_COMPOSITE) {
    children.resize(DM_GPART_MAX_CHILDREN);
    int count = 0;
    tsToolkit->gpartGetMembers(window, part, DM_GPART_MAX_CHILDREN, &count, children.data());
    // The buffer has room for DM_GPART_MAX_CHILDREN ids, so a count of 1200 ends as 1000 and a
    // negative one as 0.
    children.resize(static_cast<std::size_t>(std::clamp(count, 0, DM_GPART_MAX_CHILDREN)));
    if (asked(DsNsize)) DsSetAttribute(DsNsize, static_cast<std::int32_t>(children.size()));
    if (asked(DsNsubObjectArray))
      DsSetAttribute(DsNsubObjectArray, reinterpret_cast<std::intptr_t>(children.data()),
                     static_cast<std::int32_t>(children.size()));
  } else {
    DmGCValues v{};
    DmGCValuesOfPart(&v, DmWindow(e), part, id);
    DmSetGCValues(&v);
  }
  std::string text;
  if (has_text(kind) && asked(DsNstring)) {
    const char* t = nullptr;
    tsToolkit->gpartGetText(window, part, &t);
    // A null text from the toolkit is answered as an empty string.
    text = t ? std::string(t).substr(0, kMaxText) : std::string();
    DsSetAttribute(DsNstring, reinterpret_cast<std::intptr_t>(text.c_str()));
  }
  if (has_justify(kind) && asked(DsNjustify)) {
    int value = 0;
    tsToolkit->gpartGetAlignment(window, part, &value);
    DsSetAttribute(DsNjustify, value);
  }
  if (kind == DM_GPART_IMAGE && asked(DsNpixmap))
    DsSetAttribute(DsNpixmap, DmWhereUsedOwnerId(e, id));
  if (asked(DsNattribute)) {
    int state = 0;
    tsToolkit->gpartGetState(window, part, &state);
    DsSetAttribute(DsNattribute, state);
  }
  std::vector<std::int32_t> coordinates;
  if (has_points(kind) && asked(DsNpointArray)) {
    int count = 0;
    const TsPoint* points = nullptr;
    tsToolkit->gpartGetPoints(window, part, &count, &points);
    for (int i = 0; i < count && points; ++i) {
      coordinates.push_back(points[i].x);
      coordinates.push_back(points[i].y);
    }
    DsSetAttribute(DsNpointArray, reinterpret_cast<std::intptr_t>(coordinates.data()),
                   static_cast<std::int32_t>(coordinates.size()));
  }
  std::int32_t record[6];
  read_geometry(window, part, record);
  // Names that share a slot get the same answer, so DsNxo and DsNx both report record[0].
  for (const GeometryRow& row : kGeometryRows)
    if (asked(row.attribute)) DsSetAttribute(row.attribute, record[row.slot]);
  std::int32_t box[4] = {};
  tsToolkit->gpartGeometry(window, part, box);
  const int box_ids[4] = {DsNboxX, DsNboxY, DsNboxWidth, DsNboxHeight};
  for (int i = 0; i < 4; ++i)
    if (asked(box_ids[i])) DsSetAttribute(box_ids[i], box[i]);
  void* data = nullptr;
  if (kind == DM_GPART_OLE) {
    int length = 0;
    if (asked(DsNdata) || asked(DsNsize)) {
      // Here the format is an input: the request says in which form it wants the data, and 0 is
      // used when it does not.
      std::intptr_t format = 0;
      DsGetAttribute(DsNformat, &format);
      tsToolkit->oleGetData(window, part, static_cast<int>(format), &data, &length);
      // Keeps the length in step with the empty string that stands in for missing data.
      if (!data) length = 0;
      if (asked(DsNdata))
        DsSetAttribute(DsNdata, reinterpret_cast<std::intptr_t>(data ? data : ""), length);
      DsSetAttribute(DsNsize, length);
    }
    // The embedded object keeps no error of its own to answer.
    if (asked(DsNerror)) DsSetAttribute(DsNerror, -1);
  }
  DsSendReply();
  flush();
  if (data) tsToolkit->release(data);  // the toolkit allocated it
  return 1;
}

int DmQueryGPartItem(DmProcessEntry* p, DmObjectEntry* e, std::int32_t id) {
  TsObjectRec* window = window_of(e);
  TsGPartRec* part = window && tsToolkit ? tsToolkit->gwinFindPart(window, id) : nullptr;
  if (!part) {
    DsSendReplyError(kQuerySubObject, pid(p), id);
    DmReportMessage(kSource, __LINE__, "DmQueryGPartItem", 4, DM_NOGPART, id, pid(p));
    return 0;
  }
  // Only embedded objects can be queried. For another kind the client gets the error reply alone,
  // without a reported message.
  if (tsToolkit->gpartType(window, part) != DM_GPART_OLE) {
    DsSendReplyError(kQuerySubObject, pid(p), id);
    return 0;
  }
  std::intptr_t format = 0;
  DsGetAttribute(DsNformat, &format);
  DsBeginReply(kQuerySubObject, pid(p), id);
  void* data = nullptr;
  if (asked(DsNdata) || asked(DsNsize)) {
    int length = 0;
    tsToolkit->oleGetData(window, part, static_cast<int>(format), &data, &length);
    if (!data) length = 0;
    if (asked(DsNdata))
      DsSetAttribute(DsNdata, reinterpret_cast<std::intptr_t>(data ? data : ""), length);
    DsSetAttribute(DsNsize, length);
  }
  // Echoes the format the data was fetched in, which is 0 when the request's value could not be
  // read.
  if (asked(DsNformat)) DsSetAttribute(DsNformat, static_cast<std::int32_t>(format));
  DsSendReply();
  flush();
  if (data) tsToolkit->release(data);  // the toolkit allocated it
  return 1;
}

int DmDestroyGPartItem(DmProcessEntry* p, DmObjectEntry* e, std::int32_t id) {
  TsObjectRec* window = window_of(e);
  TsGPartRec* part = window && tsToolkit ? tsToolkit->gwinFindPart(window, id) : nullptr;
  static constexpr const char* kFunction = "DmDestroyGPartItem";
  if (!part) {
    DmReportMessage(kSource, __LINE__, kFunction, 4, DM_NOGPART, id, pid(p));
    return 0;
  }
  // A member of a composite cannot be destroyed by itself; the composite has to be deleted or
  // ungrouped.
  if (tsToolkit->gpartHasParent(window, part)) {
    DmReportMessage(kSource, __LINE__, kFunction, 4, DM_NODESTROY, id, pid(p));
    return 0;
  }
  const int kind = tsToolkit->gpartType(window, part);
  std::intptr_t type = 0;
  DsGetAttribute(DsNtype, &type);
  // DsNtype 0, also assumed when it is absent, deletes the part. Another value dissolves a group,
  // which makes sense only for a composite.
  if (type != 0 && kind != DM_GPART_COMPOSITE) {
    DmReportMessage(kSource, __LINE__, kFunction, 4, DM_NOCOMP, id, pid(p));
    return 0;
  }
  // The links under the part's id: an image part's pixmap, a text
  // part's font set (and those of group boxes and headers, which carry a
  // font set the same way).
  if (kind != DM_GPART_COMPOSITE && DmWhereUsedOwner(e, id)) DmUnlinkWhereUsed(e, id);
  if (type == 0)
    tsToolkit->gwinDeletePart(window, part);
  else
    tsToolkit->gwinUngroupPart(window, part);
  show_changes(window);
  return 1;
}

// DmInstallGWindowProcs hangs this record on the graphics-window class row. The initialisers are
// positional, so they have to follow the member order of DmSubObjectProcs.
const DmSubObjectProcs DmGPartSubObjectProcs = {DmCreateGPartItem, DmChangeGPartItem,
                                                DmGetGPartItem, DmQueryGPartItem,
                                                DmDestroyGPartItem};
