// Class-definition queries over the class table and the vocabulary.
#include "dm_clsq.h"

#include <vector>

#include "al_stream.h"
#include "dm_class.h"
#include "dm_messages.h"
#include "ds_error.h"
#include "ds_request.h"
#include "ds_send.h"
#include "ds_vocab.h"

namespace {

// Describes the class table and the protocol vocabulary to a client: the classes it can create,
// the attributes, sub-objects and events of one class, and the names and types behind attribute
// and event numbers. Each query for a single item checks the number first and answers a bad one
// with a reply error; otherwise it opens a reply, adds its attributes and hands over to send.
// Class numbers are checked against dm_class_count and access bits come from the class bitmaps, so
// the start-up steps that fill both must have run before these queries can give full answers.
constexpr const char* kSource = "ui/lib/dm_1/dm_clsq";
constexpr int kGetObjectClassList = 34;
constexpr int kGetObjectClass = 35;
constexpr int kGetSubObjectClass = 36;
constexpr int kGetResource = 37;
constexpr int kGetEventClass = 39;

void flush() {
  if (STREAM* out = DsServerOutputStream()) sflush(out);
}

// The process is not needed here, since DsBeginReply was already given it; the reply must have
// been opened before this call.
void send(std::int32_t) {
  DsSendReply();
  flush();
}

void reply_error(int type, std::int32_t process) {
  DsSendReplyError(type, process, 0);
  flush();
}

// The row of a class number from the wire, or null: the number is taken
// unsigned, so a negative one is as far out as a huge one.
const DmObjectClassRec* class_row(std::int32_t t) {
  if (static_cast<std::uint32_t>(t) >= static_cast<std::uint32_t>(dm_class_count)) return nullptr;
  return &DmObjectClassTable[t];
}

// An attribute missing from the request reads as 0, so callers cannot tell it from one sent as 0.
std::int32_t request_int(int id) {
  std::intptr_t v = 0;
  DsGetAttribute(id, &v);
  return static_cast<std::int32_t>(v);
}

void report_unknown_class(const char* function, std::int32_t t) {
  DsReportError(kSource, __LINE__, function, 4, nullptr,
                DsFormatMessage("Object of unknown type %d\n", static_cast<int>(t)));
}

// The list travels as a raw pointer with its element count, so the vector has to stay alive and
// unchanged until the reply is sent; callers keep it in the query's own scope.
void set_list(int count_id, int list_id, const std::vector<std::int32_t>& values) {
  DsSetAttribute(count_id, static_cast<std::int32_t>(values.size()));
  DsSetAttribute(list_id, reinterpret_cast<std::intptr_t>(values.data()),
                 static_cast<std::int32_t>(values.size()));
}

}  // namespace

void DmQueryObjectClassList(std::int32_t process, std::int32_t) {
  DsBeginReply(kGetObjectClassList, process, 0);
  std::vector<std::int32_t> types;
  for (int t = 0; t < dm_class_count; ++t) {
    const DmObjectClassRec& row = DmObjectClassTable[t];
    // Leaves out types the client cannot create (record size 0) and those that exist only as
    // sub-objects.
    if (row.record_size && !(row.flags & DM_CLASS_SUBITEM)) types.push_back(row.type);
  }
  DsSetAttribute(DsNnumObjectClasses, static_cast<std::int32_t>(types.size()));
  DsSetAttribute(DsNobjectClassList, reinterpret_cast<std::intptr_t>(types.data()),
                 static_cast<std::int32_t>(types.size()));
  send(process);
}

void DmQueryObjectClass(std::int32_t process, std::int32_t t) {
  const DmObjectClassRec* row = class_row(t);
  if (!row) {
    reply_error(kGetObjectClass, process);
    report_unknown_class("DmQueryObjectClass", t);
    return;
  }
  DsBeginReply(kGetObjectClass, process, 0);
  // Type 0 is given a fixed name instead of being looked up; negative numbers were already refused
  // by class_row.
  DsSetAttribute(DsNobjectClassName,
                 reinterpret_cast<std::intptr_t>(t > 0 ? DsObjectTypeName(t) : "DsCtypeless"));
  std::vector<std::int32_t> ids, bits;
  // Runs over the whole vocabulary, which may be longer than the bitmaps; DmBitmapHas answers
  // false past their end. An attribute allowed on create and get is listed with 1 | 4 = 5.
  // DM_ACC_D cannot appear, because the bitmaps do not record it.
  for (int a = 0; a < ds_attribute_count; ++a) {
    std::uint32_t b = 0;
    if (DmBitmapHas(row->create_bitmap, a)) b |= DM_ACC_C;
    if (DmBitmapHas(row->change_bitmap, a)) b |= DM_ACC_S;
    if (DmBitmapHas(row->get_bitmap, a)) b |= DM_ACC_G;
    if (!b) continue;
    // The two vectors grow together: entry k of the access list belongs to entry k of the resource
    // list.
    ids.push_back(a);
    bits.push_back(static_cast<std::int32_t>(b));
  }
  DsSetAttribute(DsNnumResources, static_cast<std::int32_t>(ids.size()));
  DsSetAttribute(DsNresourceList, reinterpret_cast<std::intptr_t>(ids.data()),
                 static_cast<std::int32_t>(ids.size()));
  DsSetAttribute(DsNresourceAccessList, reinterpret_cast<std::intptr_t>(bits.data()),
                 static_cast<std::int32_t>(bits.size()));
  std::vector<std::int32_t> sub_types;
  if (const DmExtensionRec* x = row->extension; x && x->sub_classes)
    for (int k = 0; k < x->sub_class_count; ++k) sub_types.push_back(x->sub_classes[k].type);
  set_list(DsNnumSubObjectClasses, DsNsubObjectClassList, sub_types);
  std::vector<std::int32_t> events;
  // A zero mask skips the scan, and the reply then carries a count of 0 with an empty list.
  // Otherwise one shared bit is enough for an event type to be listed.
  if (const std::uint32_t mask = row->permitted_event_mask) {
    const int n = DsNumberOfEventTypes();
    for (int i = 0; i < n; ++i)
      if (DsEventMaskOfType(i) & mask) events.push_back(i);
  }
  set_list(DsNnumEvents, DsNeventList, events);
  send(process);
}

// Answers -1 when the class has no usable sub-object table. A table with one entry serves every
// sub-type; in larger ones the class decides how the sub-type maps to an entry, and unmatched
// values get entry 0. In DsCgwindow sub-type 5 gives entry 4, while 13 gives entry 0.
int DmSubObjectClassEntry(std::int32_t t, std::int32_t s) {
  const DmObjectClassRec* row = class_row(t);
  const DmExtensionRec* x = row ? row->extension : nullptr;
  if (!x || !x->sub_classes || x->sub_class_count <= 0) return -1;
  if (x->sub_class_count == 1) return 0;
  int entry = 0;
  switch (t) {
    case DsCgwindow:
      if (s >= 1 && s <= 12) entry = s - 1;
      break;
    case DsCbarMenu:
    case DsCpopupMenu:
    case DsCpulldownMenu:
      entry = s == DsCcascadeButton ? 1 : s == DsCmenuCheckBox ? 2 : 0;
      break;
    default:
      break;
  }
  // Keeps the index inside a table shorter than the mapping expects: with two entries,
  // DsCmenuCheckBox maps to 2 and falls back to 0.
  return entry < x->sub_class_count ? entry : 0;
}

void DmQuerySubObjectClass(std::int32_t process, std::int32_t t) {
  const DmObjectClassRec* row = class_row(t);
  if (!row) {
    reply_error(kGetSubObjectClass, process);
    report_unknown_class("DmQuerySubObjectClass", t);
    return;
  }
  const std::int32_t s = request_int(DsNsubObjectClass);
  const int entry = DmSubObjectClassEntry(t, s);
  if (entry < 0) {
    reply_error(kGetSubObjectClass, process);
    DmReportMessage(kSource, __LINE__, "DmQuerySubObjectClass", 4, DM_WRONGPARENTTYPE,
                    static_cast<int>(t), static_cast<int>(s),
                    t > 0 ? DsObjectTypeName(t) : "DsCtypeless");
    return;
  }
  DsBeginReply(kGetSubObjectClass, process, 0);
  DsSetAttribute(DsNsubObjectClassName, reinterpret_cast<std::intptr_t>(DsSubObjectTypeName(t, s)));
  // An entry of 0 or more proves that the row has an extension with a filled sub-class table, so
  // neither pointer needs another test.
  const DmSubObjectClass& c = row->extension->sub_classes[entry];
  std::vector<std::int32_t> ids, bits;
  for (int k = 0; k < c.resource_count; ++k) {
    // Taken straight from the table entry and not from a bitmap, so DM_ACC_D does show up here:
    // DM_ACC_CSD is sent as 1 | 2 | 8 = 11.
    const std::uint32_t b = dm_access_bits(c.resources[k]) & 0xFFFF;
    if (!b) continue;
    ids.push_back(dm_access_attribute(c.resources[k]));
    bits.push_back(static_cast<std::int32_t>(b));
  }
  DsSetAttribute(DsNnumResources, static_cast<std::int32_t>(ids.size()));
  DsSetAttribute(DsNresourceList, reinterpret_cast<std::intptr_t>(ids.data()),
                 static_cast<std::int32_t>(ids.size()));
  DsSetAttribute(DsNresourceAccessList, reinterpret_cast<std::intptr_t>(bits.data()),
                 static_cast<std::int32_t>(bits.size()));
  send(process);
}

void DmQueryResource(std::int32_t process, std::int32_t a) {
  if (static_cast<std::uint32_t>(a) >= static_cast<std::uint32_t>(ds_attribute_count)) {
    reply_error(kGetResource, process);
    DsReportError(kSource, __LINE__, "DmQueryResource", 4, nullptr,
                  DsFormatMessage("Attribute of unknown type %d\n", static_cast<int>(a)));
    return;
  }
  DsBeginReply(kGetResource, process, 0);
  // Row 0 (DsNnone) is no attribute of any request, and the vocabulary's
  // lookups report it; its row is answered as it stands.
  DsSetAttribute(DsNresourceName,
                 reinterpret_cast<std::intptr_t>(a ? DsAttributeName(a) : "DsNnone"));
  DsSetAttribute(DsNresourceType, a ? static_cast<std::int32_t>(DsDataTypeOfAttribute(a)) : DS_INT);
  send(process);
}

void DmQueryEventClass(std::int32_t process, std::int32_t e) {
  const auto n = static_cast<std::uint32_t>(DsNumberOfEventTypes());
  // The test for 0 has to come first: n is unsigned, so n - 1 would wrap to the largest value and
  // let every number through.
  if (n == 0 || static_cast<std::uint32_t>(e) > n - 1) {
    reply_error(kGetEventClass, process);
    return;
  }
  DsBeginReply(kGetEventClass, process, 0);
  DsSetAttribute(DsNeventName, reinterpret_cast<std::intptr_t>(DsEventTypeName(e)));
  DsSetAttribute(DsNeventMask, static_cast<std::int32_t>(DsEventMaskOfType(e)));
  DsSetAttribute(DsNeventMaskName, reinterpret_cast<std::intptr_t>(DsEventMaskName(e)));
  send(process);
}
