// The graphic-part constants and their start-up check.
#include "dm_gpobj.h"

#include "dm_messages.h"
#include "ds_error.h"

namespace {

constexpr const char* kSource = "ui/lib/dm_1/dm_gpobj";

// The values the toolkit's graphics window takes for the same meanings:
// the part kind of createPart and TsGPartRec::type, its sequence codes, its
// alignment and style codes and its part flags. The toolkit names no
// constants of its own for them, so they are spelled out here once.
namespace toolkit {
constexpr std::int32_t kKinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
constexpr std::int32_t kSequences[] = {0, 1, 2, 3};
constexpr std::int32_t kCodes[] = {0, 1, 2};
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

int DmCheckGpartConvRows(const DmGpartConvType* rows, int count) {
  for (int i = 0; i < count; ++i) {
    if (rows[i].protocol == rows[i].toolkit) continue;
    const char* text = dm_messages[DM_INTERR].current ? dm_messages[DM_INTERR].current
                                                      : dm_messages[DM_INTERR].builtin;
    DsReportError(kSource, __LINE__, "DmInitAndCheckGpartConvTypeTable", 3, "DS_NOKEYWORD", text);
    DsTrace("%s: %s", "DmInitAndCheckGpartConvTypeTable", text);
    return 0;
  }
  return 1;
}

int DmInitAndCheckGpartConvTypeTable() {
  return DmCheckGpartConvRows(DmGpartConvTypeTable, DM_GPART_CONV_ROWS);
}
