// The part order of graphics windows.
#include "dm_gwobj.h"

#include <algorithm>
#include <vector>

#include "al_stream.h"
#include "dm_class.h"
#include "dm_gpobj.h"
#include "dm_messages.h"
#include "dm_server.h"
#include "dm_winobj.h"
#include "dm_wused.h"
#include "ds_error.h"
#include "ds_send.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "ds_request.h"
#include "ds_vocab.h"
#include "ts_toolkit.h"
#include "ts_views.h"

namespace {
// Gives graphics windows their own class behaviour: moving parts in the window's order, answering
// questions about parts, and creating, destroying and dumping the window. DmInstallGWindowProcs
// writes these procedures and the part procedures of dm_gpobj into the class row;
// DmChangeGWindowSubObject is not among them and works from a resource row. Nothing about the
// parts is stored here: each call finds them in the widget by id or by walking the toolkit's
// order, in which raising a part makes it the first.
constexpr const char* kSource = "ui/lib/dm_1/dm_gwobj";
}  // namespace

// Does nothing outside change mode. The attribute's value, found at INDEX in the request, names
// the part to move, and the row's id says where to: first, last, or next to the part named by
// DsNrefSubObject.
void DmChangeGWindowSubObject(int mode, const DmResourceRow* row, DmProcessEntry* p,
                              DmObjectEntry* e, int index, TsArg*, int*, DmReleaseSlot*) {
  if (mode != DM_MODE_CHANGE || e->type != DsCgwindow) return;
  DmWindowEntry* w = DmWindow(e);
  TsObjectRec* window = w ? w->widget.get() : nullptr;
  if (!window || !tsToolkit) return;
  const int process = p ? static_cast<int>(p->links.key) : 0;
  auto refused = [&] {
    DmReportMessage(kSource, __LINE__, "DmChangeGWindowSubObject", 4, DM_NOREFSUBOBJ, e->id,
                    process);
  };
  std::intptr_t v = 0;
  // Without an index the id stays 0, and the lookup of part 0 below decides whether the request is
  // refused.
  if (index >= 0) DsRequestAttributeValue(index, &v);
  TsGPartRec* part = tsToolkit->gwinFindPart(window, static_cast<int>(v));
  if (!part) {
    refused();
    return;
  }
  if (row->id == DsNfirstSubObject) {
    tsToolkit->gwinRaisePart(window, part);
    return;
  }
  if (row->id == DsNlastSubObject) {
    tsToolkit->gwinLowerPart(window, part);
    return;
  }
  std::intptr_t ref_id = 0;
  TsGPartRec* reference = DsGetAttribute(DsNrefSubObject, &ref_id)
                              ? tsToolkit->gwinFindPart(window, static_cast<int>(ref_id))
                              : nullptr;
  // A missing DsNrefSubObject and an id that names no part are refused with the same message, and
  // the order stays as it was.
  if (!reference) {
    refused();
    return;
  }
  if (reference == part) return;  // not moved relative to itself
  // The order runs from the first part to the last: "next" is directly
  // after the reference, toward the last part.
  if (row->id == DsNnextSubObject)
    tsToolkit->gwinPlacePartBelow(window, part, reference);
  else
    tsToolkit->gwinPlacePartAbove(window, part, reference);
}

namespace {
constexpr int kGetObject = 25;
constexpr int kQueryObject = 26;

TsObjectRec* window_of(DmObjectEntry* e) {
  DmWindowEntry* w = e && e->type == DsCgwindow ? DmWindow(e) : nullptr;
  return w ? w->widget.get() : nullptr;
}
// Answers 0 for an absent attribute, so a hit test without DsNx looks at x 0.
std::int32_t attribute(int id) {
  std::intptr_t v = 0;
  DsGetAttribute(id, &v);
  return static_cast<std::int32_t>(v);
}
bool asked(int id) { return DsFindRequestAttribute(id) >= 0; }

// Walks the order from first to last on each call; the result serves as the upper bound for the id
// buffer.
int top_level_count(TsObjectRec* window) {
  int n = 0;
  for (TsGPartRec* q = tsToolkit->gwinFirstPart(window); q; q = tsToolkit->gpartNext(window, q))
    ++n;
  return n;
}

// The parts that meet the rectangle of the request, at most DsNsize of
// them. The buffers hold no more ids than the window has top-level parts,
// whatever the shell asks; a negative size finds nothing.
// The answered arrays live in IDS and STATES until the reply is sent.
void answer_parts_in_rect(TsObjectRec* window, std::vector<int>& ids,
                          std::vector<std::int32_t>& states) {
  const std::int32_t asked_size = attribute(DsNsize);
  // With 12 top-level parts, a request for 500 gets room for 12. A size of 0 or less gives no
  // room, the search is skipped, and the reply carries two empty arrays with a size of 0.
  const int capacity = asked_size > 0 ? std::min(asked_size, top_level_count(window)) : 0;
  ids.assign(static_cast<std::size_t>(capacity), 0);
  int found = 0;
  if (capacity > 0)
    tsToolkit->gwinFindPartsInRect(window, attribute(DsNx), attribute(DsNy), attribute(DsNwidth),
                                   attribute(DsNheight), capacity, ids.data(), &found);
  // The count that was found is held to the buffer's size before it is used as an index limit and
  // as the length of both arrays.
  const int n = std::clamp(found, 0, capacity);
  states.assign(static_cast<std::size_t>(n), 0);
  // states[i] belongs to ids[i]; the client matches the two arrays by position.
  for (int i = 0; i < n; ++i) {
    int state = 0;
    tsToolkit->gpartGetState(window, tsToolkit->gwinFindPart(window, ids[i]), &state);
    states[i] = state;
  }
  DsSetAttribute(DsNsize, n);
  DsSetAttribute(DsNsubObjectArray, reinterpret_cast<std::intptr_t>(ids.data()), n);
  DsSetAttribute(DsNstatusArray, reinterpret_cast<std::intptr_t>(states.data()), n);
}
}  // namespace

void DmGWindowAddArgsProc(DmProcessEntry* p, DmObjectEntry* e, TsArg* args, int* count,
                          int capacity) {
  DmAddWidgetArgsProc(p, e, args, count, capacity);
  std::intptr_t state = 0;
  // The window is mapped with its parent's management only when DsNsetState is given as 3;
  // otherwise the added argument turns that off. The count is tested first, so the append stays
  // within CAPACITY.
  const bool mapped = DsGetAttribute(DsNsetState, &state) && state == 3;
  if (!mapped && *count < capacity) {
    args[*count] = TsArg{"mappedWhenManaged", 0};
    ++*count;
  }
}

int DmQueryGWindow(DmProcessEntry* p, DmObjectEntry* e) {
  const std::int32_t process = p ? static_cast<std::int32_t>(p->links.key) : 0;
  TsObjectRec* window = window_of(e);
  if (!window || !tsToolkit) {
    DsSendReplyError(kGetObject, process, e ? e->id : 0);
    return 0;
  }
  DsBeginReply(kQueryObject, process, e->id);
  // Turns a missing part into id 0, which is how the reply says that nothing lies at a point or
  // that an end of the order is reached.
  auto id_of = [&](TsGPartRec* part) { return part ? tsToolkit->gpartId(window, part) : 0; };
  if (asked(DsNsubObject))
    DsSetAttribute(DsNsubObject,
                   id_of(tsToolkit->gwinFindPartAt(window, attribute(DsNx), attribute(DsNy))));
  // Declared out here because the reply refers to their storage until DsSendReply has run.
  std::vector<int> ids;
  std::vector<std::int32_t> states;
  if (asked(DsNsubObjectArray)) answer_parts_in_rect(window, ids, states);
  if (asked(DsNfirstSubObject))
    DsSetAttribute(DsNfirstSubObject, id_of(tsToolkit->gwinFirstPart(window)));
  if (asked(DsNlastSubObject))
    DsSetAttribute(DsNlastSubObject, id_of(tsToolkit->gwinLastPart(window)));
  for (int which : {DsNnextSubObject, DsNprevSubObject}) {
    if (!asked(which)) continue;
    TsGPartRec* ref = tsToolkit->gwinFindPart(window, attribute(DsNrefSubObject));
    // The reference must be a top-level part. A bad one is reported and answered with 0, and the
    // rest of the reply goes on; when both next and previous are asked for, the message comes
    // twice.
    if (!ref || tsToolkit->gpartHasParent(window, ref)) {
      DmReportMessage(kSource, __LINE__, "DmQueryGWindow", 4, DM_NOREFSUBOBJ, e->id, process);
      DsSetAttribute(which, 0);
      continue;
    }
    DsSetAttribute(which, id_of(which == DsNnextSubObject ? tsToolkit->gpartNext(window, ref)
                                                          : tsToolkit->gpartPrevious(window, ref)));
  }
  DsSendReply();
  if (STREAM* out = DsServerOutputStream()) sflush(out);
  return 1;
}

void DmDestroyGWindowProc(DmObjectEntry* e) {
  // The parts go first while their pictures are still alive: releasing the
  // links may end a pixmap whose image an image part still shows.
  if (TsObjectRec* window = window_of(e); window && tsToolkit) tsToolkit->gwinDeleteAllParts(window);
  // The links and the widget are both reached through the entry, so DmDestroyWidgetProc comes
  // last.
  DmUnlinkAllWhereUsed(e);
  DmDestroyWidgetProc(e);
}

namespace {
void dump_parts(TsObjectRec* window, TsGPartRec* first, int depth) {
  for (TsGPartRec* q = first; q; q = tsToolkit->gpartNext(window, q)) {
    std::int32_t box[4] = {};
    tsToolkit->gpartGeometry(window, q, box);
    int state = 0;
    tsToolkit->gpartGetState(window, q, &state);
    // The width argument pads an empty string to make the indent: at depth 0 a part is indented by
    // 2 columns and the members of a composite by 4.
    DsTrace("%*spart %d kind %d box %d %d %d %d state %d\n", 2 + 2 * depth, "",
            tsToolkit->gpartId(window, q), tsToolkit->gpartType(window, q), box[0], box[1], box[2],
            box[3], state);
    if (tsToolkit->gpartType(window, q) == DM_GPART_COMPOSITE && depth < 64) {
      int count = 0;
      std::vector<int> ids(DM_GPART_MAX_CHILDREN);
      tsToolkit->gpartGetMembers(window, q, DM_GPART_MAX_CHILDREN, &count, ids.data());
      // Bounded by the buffer as well as by the count, so a larger count from the toolkit does not
      // read past ids.
      for (int i = 0; i < count && i < DM_GPART_MAX_CHILDREN; ++i) {
        TsGPartRec* m = tsToolkit->gwinFindPart(window, ids[i]);
        if (!m) continue;
        std::int32_t mb[4] = {};
        tsToolkit->gpartGeometry(window, m, mb);
        DsTrace("%*spart %d kind %d box %d %d %d %d\n", 4 + 2 * depth, "", ids[i],
                tsToolkit->gpartType(window, m), mb[0], mb[1], mb[2], mb[3]);
      }
    }
  }
}
}  // namespace

void DmDumpGWindowProc(DmObjectEntry* e) {
  DmDumpWidgetObjectProc(e);
  TsObjectRec* window = window_of(e);
  if (window && tsToolkit) dump_parts(window, tsToolkit->gwinFirstPart(window), 0);
}

// Replaces four procedures of the class row and leaves its other fields as they are. The part
// procedures are attached only when the row has an extension to hold them.
void DmInstallGWindowProcs() {
  DmObjectClassRec& r = DmObjectClassTable[DsCgwindow];
  r.add_args = DmGWindowAddArgsProc;
  r.query = DmQueryGWindow;
  r.destroy = DmDestroyGWindowProc;
  r.dump = DmDumpGWindowProc;
  if (r.extension) r.extension->sub_objects = &DmGPartSubObjectProcs;
}
