/*
 * Turns protocol numbers into names, data types and masks by using the number itself as the index
 * into a constant table. This holds only while row i carries id i, which the four check functions
 * verify before they are relied on; each also sets the row count that bounds its lookups. The
 * counts start with the same values, so lookups are bounded even before the checks have run.
 * Numbers outside a table get a fixed fallback instead of a null pointer.
 */
#include <cstring>

#include "ds_error.h"
#include "ds_vocab_tables.h"

namespace {

constexpr const char* kMessSource = "ui/lib/ds_1/ds_mess";
constexpr const char* kEventSource = "ui/lib/ds_1/ds_event";
constexpr const char* kSignalSource = "ui/lib/ds_1/ds_sig";

// The field to compare is picked at compile time: event where the row type has one, id otherwise.
// The first mismatch ends the check, so if row 5 holds 6, one report is made and later rows are
// not looked at. A count of 0 passes.
template <typename Row>
int check_table(const Row* rows, int count, const char* check_name) {
  for (int i = 0; i < count; ++i) {
    int32_t id;
    if constexpr (requires { rows[i].event; })
      id = rows[i].event;
    else
      id = rows[i].id;
    if (id != i) {
      DsError(kMessSource, __LINE__, check_name, DsCatalogText(DS_INTERR));
      return 0;
    }
  }
  return 1;
}

bool event_index_ok(int index) { return index >= 0 && index < ds_event_count; }

}  // namespace

int ds_message_count = 43;
int ds_object_count = 66;
int ds_attribute_count = 368;
int ds_event_count = 38;
// 46 bytes give 368 bits, one for each attribute id from 0 to 367. A longer attribute table needs
// a larger kDsPresenceBytes as well.
unsigned char ds_request_presence[kDsPresenceBytes];
unsigned char ds_message_presence[kDsPresenceBytes];

namespace ds_vocab {
int check_rows(const DsNameRow* rows, int count, const char* name) {
  return check_table(rows, count, name);
}
int check_rows(const DsAttributeRow* rows, int count, const char* name) {
  return check_table(rows, count, name);
}
int check_rows(const DsEventMaskRow* rows, int count, const char* name) {
  return check_table(rows, count, name);
}
}  // namespace ds_vocab

using namespace ds_vocab;

int DsCheckMessageTypeTable() {
  ds_message_count = 43;
  return check_rows(kMessageTypes, ds_message_count, "DsCheckMessageTypeTable");
}

int DsCheckObjectTypeTable() {
  ds_object_count = 66;
  return check_rows(kObjectTypes, ds_object_count, "DsCheckObjectTypeTable");
}

int DsCheckAttributeTypeTable() {
  ds_attribute_count = 368;
  // The bitmaps are cleared before the rows are compared, so they are empty even if the check then
  // fails. A call while a request is being read would lose its marks.
  std::memset(ds_request_presence, 0, sizeof ds_request_presence);
  std::memset(ds_message_presence, 0, sizeof ds_message_presence);
  return check_rows(kAttributeTypes, ds_attribute_count, "DsCheckAttributeTypeTable");
}

int DsCheckEventMaskTable() {
  ds_event_count = 38;
  return check_rows(kEventMasks, ds_event_count, "DsCheckEventMaskTable");
}

const char* DsMessageName(int type) {
  if (type >= 0 && type < ds_message_count) return kMessageTypes[type].name;
  DsError(kMessSource, __LINE__, "DsMessageName", DsCatalogText(DS_MESSTBLECORRUPT));
  return "unknown message type";
}

const char* DsObjectTypeName(int type) {
  // Row 0 takes part in the table check but is refused here: 1 and 65 are the first and last types
  // accepted, while 0 and 66 are reported.
  if (type >= 1 && type < ds_object_count) return kObjectTypes[type].name;
  DsError(kMessSource, __LINE__, "DsObjectTypeName",
          DsFormatMessage(DsCatalogText(DS_UNKNOWNOBJ), type));
  return "unknown object type";
}

const char* DsAttributeName(int id) {
  if (id >= 1 && id < ds_attribute_count) return kAttributeTypes[id].name;
  DsError(kMessSource, __LINE__, "DsAttributeName",
          DsFormatMessage(DsCatalogText(DS_UNKNOWNATTR), id));
  return "unknown attribute type";
}

DsDataType DsDataTypeOfAttribute(int id) {
  if (id >= 1 && id < ds_attribute_count) return kAttributeTypes[id].type;
  DsError(kMessSource, __LINE__, "DsDataTypeOfAttribute",
          DsFormatMessage(DsCatalogText(DS_UNKNOWNATTR), id));
  return DS_VOID;
}

// The parent decides how SUB is read. Under a graphic window it indexes the separate table of 13
// part types; under menus and the speed bar it is itself an object type id; under list boxes and
// accelerator tables only 1 is accepted.
const char* DsSubObjectTypeName(int parent, int sub) {
  switch (parent) {
    case DsCgwindow:
      if (sub >= 0 && sub < 13) return kGraphicPartTypes[sub].name;
      break;
    case DsCbarMenu:
    case DsCpopupMenu:
    case DsCpulldownMenu:
      if (sub == DsCcascadeButton || sub == DsCmenuButton || sub == DsCmenuCheckBox)
        return kObjectTypes[sub].name;
      break;
    case DsCacceleratorTable:
      if (sub == 1) return "DsCaccelerator";
      break;
    case DsCspeedBar:
      if (sub == DsCspeedBarButton) return kObjectTypes[sub].name;
      break;
    case DsClistBox:
    case DsCcomBox:
    case DsCdDComBox:
    case DsCdDListBox:
      if (sub == 1) return "DsClistBoxItem";
      break;
    default:
      break;
  }
  return "unknown subobject type";
}

const char* DsEventTypeName(int index) {
  // One count bounds both event tables, so kEventTypes and kEventMasks must keep the same number
  // of rows.
  if (event_index_ok(index)) return kEventTypes[index].name;
  DsError(kEventSource, __LINE__, "DsEventTypeName", DsCatalogText(DS_EVTTABLECORRUPT));
  return "unknown event type";
}

const char* DsEventMaskName(int index) {
  if (event_index_ok(index)) return kEventMasks[index].name;
  DsError(kEventSource, __LINE__, "DsEventTypeName", DsCatalogText(DS_EVTTABLECORRUPT));
  return "unknown event mask";
}

uint32_t DsEventMaskOfType(int index) {
  if (event_index_ok(index)) return kEventMasks[index].mask;
  DsError(kEventSource, __LINE__, "DsEventTypeName", DsCatalogText(DS_EVTTABLECORRUPT));
  return kEventMasks[0].mask;
}

int DsNumberOfEventTypes() { return ds_event_count; }

const char* DsSignalName(int signal) {
  // No check function covers the signal table, so the row's id is compared at each lookup. The
  // range test has to come first, as it keeps the index inside the 11 rows.
  if (signal >= 0 && signal < 11 && kSignals[signal].id == signal) return kSignals[signal].name;
  DsError(kSignalSource, __LINE__, "DsSignalName", DsCatalogText(DS_SIGTABLECORRUPT));
  return "unknown signal type";
}
