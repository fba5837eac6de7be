// The clipboard and grid queries.
#include "dm_cgobj.h"

#include <iterator>

#include "al_stream.h"
#include "dm_class.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_rsrc.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ts_binding.h"

namespace {

// Serves clipboard and grid queries by running an entry's widget through the toolkit and writing
// what comes back into one protocol reply. Each query procedure turns away an entry without a
// widget, then opens the reply before anything is added to it. The grid query applies the position
// attributes before it reads, and leaves sending to DmGridGetAttributes. Handlers find their
// values through the current request, so these functions have to run while that request is being
// handled.
constexpr int kQueryObject = 26;
// Every list is shorter than this.
constexpr int kMaxListed = 16;

int pid(const DmProcessEntry* p) { return p ? static_cast<int>(p->links.key) : 0; }

// The pointer is borrowed from the entry's reference, so fetch it again after calling code that
// may destroy the widget.
TsObjectRec* widget_of(DmObjectEntry* e) {
  DmWindowEntry* w = DmWindow(e);
  return w ? w->widget.get() : nullptr;
}

void flush() {
  if (STREAM* out = DsServerOutputStream()) sflush(out);
}

// The handlers of one list that the request reaches, in list order, with
// their indexes in the request.
struct Listed {
  const DmResourceRow* rows[kMaxListed];
  int indexes[kMaxListed];
  int count = 0;
};

// Works in list order, not request order: if the request has DsNrow at index 0 and DsNrange at
// index 2, DmGridPositionList still yields DsNrange (2) before DsNrow (0).
Listed listed(const std::int32_t* list, int count, bool get) {
  Listed l;
  for (int k = 0; k < count && l.count < kMaxListed; ++k) {
    const int index = DsFindRequestAttribute(list[k]);
    if (index < 0) continue;
    const DmResourceRow* row = DmResourceRowOf(list[k]);
    if (!row || !(get ? row->get : row->change)) continue;
    l.rows[l.count] = row;
    l.indexes[l.count] = index;
    ++l.count;
  }
  return l;
}

}  // namespace

const std::int32_t DmGridPositionList[3] = {DsNrange, DsNrow, DsNcolumn};
const std::int32_t DmGridCellList[14] = {
    DsNcolWidth,  DsNcontrol,   DsNstringArray, DsNeditable,     DsNenabled,   DsNenum, DsNjustify,
    DsNmaxLength, DsNrowHeight, DsNfontSet,     DsNsynchronized, DsNenumArray, DsNx,    DsNy,
};
const std::int32_t DmGridSheetList[3] = {DsNcolWidth, DsNstringArray, DsNrowHeight};

int DmGridSetAttributes(DmProcessEntry* p, DmObjectEntry* e, const std::int32_t* list, int count) {
  TsObjectRec* widget = widget_of(e);
  if (!widget) return 0;
  const Listed l = listed(list, count, false);
  TsArg args[kMaxListed * DM_HANDLER_ARGS] = {};
  DmReleaseSlot slots[kMaxListed] = {};
  int n = 0;
  for (int k = 0; k < l.count; ++k)
    l.rows[k]->change(DM_MODE_CHANGE, l.rows[k], p, e, l.indexes[k], args, &n, &slots[k]);
  // The widget is looked up again because a change handler may have destroyed it; n is still 0
  // when no handler added an argument.
  if (n > 0 && (widget = widget_of(e)) != nullptr)
    widget->setValues(args, static_cast<Cardinal>(n));
  // Must follow setValues, because the arguments may still use values that the slots release.
  DmFreeReleaseSlots(slots, kMaxListed);
  return l.count;
}

int DmGridGetAttributes(DmProcessEntry* p, DmObjectEntry* e, const std::int32_t* list, int count) {
  TsObjectRec* widget = widget_of(e);
  // Without a widget the list stays empty, so n remains 0, the widget is not touched and the reply
  // goes out without attributes.
  const Listed l = widget ? listed(list, count, true) : Listed{};
  TsArg args[kMaxListed * DM_HANDLER_ARGS] = {};
  DmReleaseSlot slots[kMaxListed] = {};
  int n = 0;
  for (int k = 0; k < l.count; ++k)
    l.rows[k]->get(DM_MODE_COLLECT, l.rows[k], p, e, l.indexes[k], args, &n, &slots[k]);
  if (n > 0) widget->getValues(args, static_cast<Cardinal>(n));
  // Counting restarts so that the answer pass meets the arguments in the positions the collect
  // pass gave them; both passes must therefore visit the same handlers in the same order.
  n = 0;
  for (int k = 0; k < l.count; ++k)
    l.rows[k]->get(DM_MODE_ANSWER, l.rows[k], p, e, l.indexes[k], args, &n, &slots[k]);
  DsSendReply();
  flush();
  DmFreeReleaseSlots(slots, kMaxListed);
  return 1;
}

int DmQueryClipboardProc(DmProcessEntry* p, DmObjectEntry* e) {
  TsObjectRec* widget = widget_of(e);
  if (!widget) {
    DsSendReplyError(kQueryObject, pid(p), e ? e->id : 0);
    return 0;
  }
  DsBeginReply(kQueryObject, pid(p), e->id);
  std::intptr_t format = 0, action = 0;
  if (DsGetAttribute(DsNformat, &format)) {
    DsGetAttribute(DsNaction, &action);
    TsClipboardTransfer(widget, static_cast<int>(format), static_cast<int>(action));
    // Size and error are read after the transfer because they describe its outcome.
    const auto size = static_cast<std::int32_t>(TsGetSize(widget));
    const std::int32_t error = TsGetError(widget);
    DsSetAttribute(DsNformat, static_cast<std::int32_t>(format));
    DsSetAttribute(DsNaction, static_cast<std::int32_t>(action));
    DsSetAttribute(DsNsize, size);
    DsSetAttribute(DsNerror, error);
  }
  DsSendReply();
  flush();
  return 1;
}

int DmQueryGridProc(DmProcessEntry* p, DmObjectEntry* e) {
  if (!widget_of(e)) {
    DsSendReplyError(kQueryObject, pid(p), e ? e->id : 0);
    return 0;
  }
  DsBeginReply(kQueryObject, pid(p), e->id);
  DmGridSetAttributes(p, e, DmGridPositionList, static_cast<int>(std::size(DmGridPositionList)));
  // Presence decides, not value: a request with DsNrow alone gets the sheet list.
  if (DsFindRequestAttribute(DsNrow) >= 0 && DsFindRequestAttribute(DsNcolumn) >= 0)
    return DmGridGetAttributes(p, e, DmGridCellList, static_cast<int>(std::size(DmGridCellList)));
  return DmGridGetAttributes(p, e, DmGridSheetList, static_cast<int>(std::size(DmGridSheetList)));
}

void DmInstallClipboardAndGridProcs() {
  DmObjectClassTable[DsCclipboard].query = DmQueryClipboardProc;
  DmObjectClassTable[DsCgrid].query = DmQueryGridProc;
}
