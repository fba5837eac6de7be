// The external messaging client object.
#include "dm_ylo.h"

#include "dm_class.h"
#include "dm_object.h"
#include "ds_error.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"

namespace {

constexpr const char* kSource = "ui/lib/dm_1/dm_ylo";
constexpr int kYloRequestEvent = 36;

// The one client object of the program. The entry, not its reference, is
// kept: the reference can go before the entry when the object is linked.
DmObjectEntry* g_client = nullptr;

}  // namespace

int DmCreateYLOClient(DmProcessEntry* p, std::int32_t object, const DmObjectClassRec*) {
  if (g_client) {
    DsReportError(kSource, __LINE__, "DmCreateYLOClient", 3, nullptr,
                  "Cannot create more than one YLO Client object");
    return 0;
  }
  DmObjectRef* ref = DmCreateObjectRef(p, object, DsCyloClient, nullptr, nullptr, nullptr);
  g_client = ref ? ref->entry : nullptr;
  return ref ? 1 : 0;
}

int DmChangeYloClientProc(DmProcessEntry*, DmObjectEntry*) {
  std::intptr_t process = 0, object = 0;
  DsGetAttribute(DsNprocess, &process);
  DsGetAttribute(DsNobject, &object);
  DsBeginExtEvent(kYloRequestEvent, static_cast<std::int32_t>(process),
                  static_cast<std::int32_t>(object));
  // The rest as it came, in request order; the outgoing table takes as many
  // as it has rows for and reports the others.
  const int n = DsNumberOfRequestAttributes();
  for (int i = 0; i < n; ++i) {
    const DsAttributeEntry* row = DsRequestAttributeRow(i);
    if (!row || row->id == DsNprocess || row->id == DsNobject) continue;
    DsSetAttribute(row->id, row->value, row->length);
  }
  return DsSendExtEvent(1);
}

void DmDestroyYloClientProc(DmObjectEntry* e) {
  if (e && e == g_client) g_client = nullptr;
}

DmObjectEntry* DmYloClient() { return g_client; }

void DmInstallYloClientProcs() {
  DmObjectClassRec& r = DmObjectClassTable[DsCyloClient];
  r.create = DmCreateYLOClient;
  r.change = DmChangeYloClientProc;
  r.destroy = DmDestroyYloClientProc;
}
