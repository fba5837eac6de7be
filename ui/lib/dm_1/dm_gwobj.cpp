// The part order of graphics windows.
#include "dm_gwobj.h"

#include "dm_messages.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "ds_request.h"
#include "ds_vocab.h"
#include "ts_toolkit.h"
#include "ts_views.h"

namespace {
constexpr const char* kSource = "ui/lib/dm_1/dm_gwobj";
}  // namespace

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
