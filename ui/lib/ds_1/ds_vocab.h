// The protocol's vocabulary: the numbers that name message types, object
// types, attributes (with the data type of their wire form), event types,
// event masks, signals and graphic-part types, their names for traces and
// error texts, and the checks that run before the first connection.
#pragma once

#include <cstdint>

#include "ds_vocab_ids.h"

enum DsDataType : int32_t {
  DS_VOID = 0,
  DS_INT = 1,
  DS_LONG = 2,
  DS_STRING = 3,
  DS_DATA = 4,
  DS_SHORTARRAY = 5,
  DS_LONGARRAY = 6,
  DS_STRARRAY = 7,
  DS_POINTARRAY = 8,
  DS_ARGLIST = 9,
};

struct DsNameRow {
  int32_t id;
  const char* name;
};

struct DsAttributeRow {
  int32_t id;
  DsDataType type;
  const char* name;
};

struct DsEventMaskRow {
  int32_t event;
  uint32_t mask;
  const char* name;
};

// Row counts, set by the checks; every lookup is bounded by them.
extern int ds_message_count;
extern int ds_object_count;
extern int ds_attribute_count;
extern int ds_event_count;

// The presence bitmaps of the request being read and of the message being
// built: one bit per attribute id, least significant bit first.
constexpr int kDsPresenceBytes = 46;
extern unsigned char ds_request_presence[kDsPresenceBytes];
extern unsigned char ds_message_presence[kDsPresenceBytes];

// Checks: 1 when every row i holds id i, else a report and 0. Run in the
// order message, attribute, object, event mask; stop at the first failure.
int DsCheckMessageTypeTable();
int DsCheckObjectTypeTable();
int DsCheckAttributeTypeTable();  // also clears the presence bitmaps
int DsCheckEventMaskTable();

// Lookups: constant texts; an out-of-range number is reported and gets the
// fallback text or value (never empty), and the caller goes on.
const char* DsMessageName(int type);                             // 0..42
const char* DsObjectTypeName(int type);                          // 1..65
const char* DsAttributeName(int id);                             // 1..367
DsDataType DsDataTypeOfAttribute(int id);                        // 1..367, else DS_VOID
const char* DsSubObjectTypeName(int parent_type, int sub_type);  // no report
const char* DsEventTypeName(int index);                          // 0..37
const char* DsEventMaskName(int index);                          // 0..37
uint32_t DsEventMaskOfType(int index);                           // 0..37, else row 0's mask
int DsNumberOfEventTypes();
const char* DsSignalName(int signal);  // 0..10
