// Graphic parts: the protocol's constants for the parts of graphics
// windows, and the start-up check that they are the values the toolkit's
// graphics window takes. GUI thread only.
#pragma once

#include <cstdint>

// Part kinds (the DsNobjectType of a part).
enum : std::int32_t {
  DM_GPART_NONE = 0,
  DM_GPART_TEXT = 1,
  DM_GPART_LINE = 2,
  DM_GPART_POLYLINE = 3,
  DM_GPART_POLYGON = 4,
  DM_GPART_RECTANGLE = 5,
  DM_GPART_ARC = 6,
  DM_GPART_PIE = 7,
  DM_GPART_IMAGE = 8,
  DM_GPART_COMPOSITE = 9,
  DM_GPART_OLE = 10,
  DM_GPART_GROUP_BOX = 11,
  DM_GPART_HEADER = 12,
};
// Where DsNsequence places a part in the window's order.
enum : std::int32_t {
  DM_GPART_FIRST = 0,
  DM_GPART_LAST = 1,
  DM_GPART_AFTER = 2,
  DM_GPART_BEFORE = 3,
};

// One row of the conversion table: a protocol value and the toolkit's.
struct DmGpartConvType {
  std::int32_t protocol;
  std::int32_t toolkit;
};
constexpr int DM_GPART_CONV_ROWS = 32;
extern const DmGpartConvType DmGpartConvTypeTable[DM_GPART_CONV_ROWS];

// 1 when both columns of every row agree; else "internal error\n" is
// reported under the function's name and 0 answered (the start fails).
int DmInitAndCheckGpartConvTypeTable();
int DmCheckGpartConvRows(const DmGpartConvType* rows, int count);

struct DmProcessEntry;
struct DmObjectEntry;
struct DmSubObjectProcs;

// The sub-object procedures of graphics windows: the part with id OBJECT
// in the window PARENT. Parts have no object entry; they live in the
// window's widget. Get and query answer unknown parts with a reply error.
int DmCreateGPartItem(DmProcessEntry* process, DmObjectEntry* parent, std::int32_t object);
int DmChangeGPartItem(DmProcessEntry* process, DmObjectEntry* parent, std::int32_t object);
int DmGetGPartItem(DmProcessEntry* process, DmObjectEntry* parent, std::int32_t object);
int DmQueryGPartItem(DmProcessEntry* process, DmObjectEntry* parent, std::int32_t object);
int DmDestroyGPartItem(DmProcessEntry* process, DmObjectEntry* parent, std::int32_t object);
extern const DmSubObjectProcs DmGPartSubObjectProcs;

// The most children a get answers for a composite part, and the most ids a
// parts-in-rectangle query holds whatever DsNsize asks.
constexpr int DM_GPART_MAX_CHILDREN = 1000;
