// The query procedures of the tool bar and the status bar (see dm_barobj.h).
#include "dm_barobj.h"

#include <cstdint>

#include "al_stream.h"
#include "dm_class.h"
#include "dm_server.h"
#include "dm_messages.h"
#include "dm_object.h"
#include "dm_proc.h"
#include "dm_winobj.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"
#include "ts_toolkit.h"

namespace {
constexpr int kQueryObject = 26;
constexpr const char* kSource = "ui/lib/dm_1/dm_barobj";

TsObjectRec* widget_of(DmObjectEntry* e, std::int32_t type) {
  DmWindowEntry* w = e && e->type == type ? DmWindow(e) : nullptr;
  return w ? w->widget.get() : nullptr;
}
bool asked(int id) { return DsFindRequestAttribute(id) >= 0; }
std::int32_t attribute(int id) {
  std::intptr_t v = 0;
  DsGetAttribute(id, &v);
  return static_cast<std::int32_t>(v);
}
std::int32_t process_of(DmProcessEntry* p) {
  return p ? static_cast<std::int32_t>(p->links.key) : 0;
}
}  // namespace

bool DmInitToolBarObject(DmProcessEntry* p, std::int32_t object) {
  if (!asked(DsNcommandList)) {
    DmReportMessage(kSource, __LINE__, "DmInitToolBarObject", 4, DM_NOCOMMANDS, object,
                    process_of(p));
    return false;
  }
  if (!asked(DsNimageList) && !asked(DsNstringArray)) {
    DmReportMessage(kSource, __LINE__, "DmInitToolBarObject", 4, DM_NOIMAGE);
    return false;
  }
  return true;
}

int DmQueryToolBarProc(DmProcessEntry* p, DmObjectEntry* e) {
  DsBeginReply(kQueryObject, process_of(p), e ? e->id : 0);
  TsObjectRec* bar = widget_of(e, DsCtoolBar);
  if (asked(DsNbutton)) {
    const int state =
        bar && tsToolkit ? tsToolkit->toolBarGetButtonState(bar, attribute(DsNbutton)) : 0;
    DsSetAttribute(DsNbuttonState, state);
  }
  DsSendReply();
  if (STREAM* out = DsServerOutputStream()) sflush(out);
  return 1;
}

int DmQueryStatusBarProc(DmProcessEntry* p, DmObjectEntry* e) {
  DsBeginReply(kQueryObject, process_of(p), e ? e->id : 0);
  TsObjectRec* bar = widget_of(e, DsCstatusBar);
  if (asked(DsNstatusPane)) {
    const char* text =
        bar && tsToolkit ? tsToolkit->statusBarGetText(bar, attribute(DsNstatusPane)) : nullptr;
    DsSetAttribute(DsNstatusText, reinterpret_cast<std::intptr_t>(text ? text : ""));
  }
  DsSendReply();
  if (STREAM* out = DsServerOutputStream()) sflush(out);
  return 1;
}

void DmInstallBarProcs() {
  DmObjectClassTable[DsCtoolBar].query = DmQueryToolBarProc;
  DmObjectClassTable[DsCstatusBar].query = DmQueryStatusBarProc;
}
