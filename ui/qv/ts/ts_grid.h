// The grid widget's native side, its blob readers and its tables. The
// widget draws nothing itself: the native layer installs a TsGridWindows
// whose windows each hold a grid of the grid kit (the grid window's
// decisions included), and the widget turns the server's resource changes
// into kit operations on a working range that the server selects first.
// The readers bound every server blob by its length before anything is
// allocated; they are plain functions so that they can be fuzzed alone.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gridkit.h"
#include "ts_calldata.h"
#include "ts_types.h"

class TsGridWidgetRec;
class TsTypeAheadBuffer;

// What the widget needs of its grid window beyond the kit's model.
class TsGridWindow {
 public:
  virtual ~TsGridWindow() = default;
  virtual GkGridCore& grid() = 0;
  // The window holds a cell change not yet sent to the server.
  virtual bool hasUnsentChanges() const = 0;
  // Forgets the unsent change of a cell (its value was read back).
  virtual void forgetUnsentChange(GkIndex row, GkIndex column) = 0;
  virtual void setTypeAhead(TsTypeAheadBuffer* buffer) = 0;
  // Replays the type-ahead buffer into the grid.
  virtual void replayTypeAhead() = 0;
  virtual void goToRow(GkIndex row) = 0;
  virtual void goToColumn(GkIndex column) = 0;
  // Moves the current cell as the server's navigation KEY does.
  virtual void moveByKey(std::uint32_t key) = 0;
  virtual void moveToNextCell() = 0;
  // The client pixel origin of a cell.
  virtual void cellOrigin(GkIndex row, GkIndex column, int* x, int* y) = 0;
  // The widget's focus-list change report (flushes the deferred events).
  virtual void reportChange(bool isLast) = 0;
  // The window takes the keyboard focus.
  virtual void takeFocus() = 0;
  // The widget's shell window is the active window.
  virtual bool shellActive() = 0;
  // The widget is destroyed before its window: the window calls it no more.
  virtual void detachWidget() = 0;
};

class TsGridWindows {
 public:
  virtual ~TsGridWindows() = default;
  // A grid window under PARENT (null: none was made).
  virtual void* create(TsGridWidgetRec* widget, void* parent, std::uint32_t gridType,
                       std::uint32_t style, int id, int x, int y, int width, int height);
  // The grid side of WINDOW (null: none).
  virtual TsGridWindow* window(void* nativeWindow);
  // The system colour of INDEX as 0x00BBGGRR.
  virtual std::uint32_t systemColour(int index);

  static TsGridWindows& instance();
  static void install(TsGridWindows* windows);  // null: the windows that make nothing
};

// ---- Blob readers ----
// The NUL-terminated texts of a blob of LENGTH bytes; a last text without
// its NUL ends at the blob's end. At most LIMIT texts are taken (a blob
// cannot hold more texts than bytes, so the result never outgrows it).
std::vector<std::string> tsGridTexts(const void* data, std::uint32_t length,
                                     std::size_t limit = SIZE_MAX);
// The (display text, item id) pairs of an "enumArray" blob; a display text
// without its id ends the list and sets *MISSING.
std::vector<std::pair<std::string, std::string>> tsGridEnumPairs(const void* data,
                                                                 std::uint32_t length,
                                                                 bool* missing);
// The whole 8-byte entries (object id, flags) of an "objectList" blob.
struct TsGridObjectEntry {
  std::int32_t object;
  std::uint32_t flags;
};
std::vector<TsGridObjectEntry> tsGridObjectList(const void* data, std::uint32_t length);
// A cell value text: the value before a 0x01 byte, the extra text after it.
struct TsGridCellText {
  std::string value, extra;
  bool hasExtra = false;
};
TsGridCellText tsGridSplitCell(const std::string& text);

// ---- Tables ----
// The kit's control id of a "control" kind (0 and unknown kinds: the edit).
std::uint32_t tsGridControlId(std::uint32_t kind);
// The kind of a control id (0 for any other).
std::uint32_t tsGridControlKind(std::uint32_t id);
// A toolkit pixel as a kit colour: 0x41000000 <= p < 0xFF000000 is the
// system colour 254 - (p >> 24); otherwise the low 24 bits, with the
// kind of the low two bits of the top byte (0 RGB, 1 palette index,
// 2 palette-relative RGB), kept as the kit's RGB value with that kind.
GkColor tsGridColour(std::uint32_t pixel);
// The separator of a filter-text join of KIND (0 "&", 1 " AND ", 2 "_").
const char16_t* tsGridFilterSeparator(int kind);
// Whether the grid passes a key event of KIND (kTsKeyPressed or
// kTsCharacter) to the focus list (true) or handles it itself (false).
bool tsGridAcceptsKey(bool character, std::uint32_t keyOrChar, std::uint32_t modifiers);

// ---- Converters of the grid's resource types ----
// "GridType" and "Control": a decimal number; "Range": four decimal
// numbers (top, left, bottom, right) separated by commas or blanks.
struct TsrmValue;
Boolean TsStringToGridType(void*, const TsrmValue*, const Cardinal*, const TsrmValue* from,
                           TsrmValue* to, TsPointer*);
Boolean TsStringToControl(void*, const TsrmValue*, const Cardinal*, const TsrmValue* from,
                          TsrmValue* to, TsPointer*);
Boolean TsStringToRange(void*, const TsrmValue*, const Cardinal*, const TsrmValue* from,
                        TsrmValue* to, TsPointer*);

// Window style and control id of the grid window.
inline constexpr std::uint32_t kTsGridStyleTable = 0x44300000, kTsGridStyleOther = 0x44100000;
inline constexpr int kTsGridControlId = 1234;

// Control ids and user attributes the widget sets.
namespace tsgrid {
inline constexpr std::uint32_t kEdit = 52512, kStatic = 52513, kCheckBox = 174, kDropDownList = 171,
                               kZoomEdit = 173, kDate = 101, kTime = 102, kFilterBitmap = 185,
                               kHeader = 187;
inline constexpr std::uint32_t kAttrSynchronized = 172, kAttrExtra = 61204, kAttrFieldType = 61205,
                               kAttrUnchecked = 61206, kAttrChecked = 61207, kAttrFormat = 61208,
                               kAttrDisplayOnly = 61209, kAttrDisplayWidth = 61211,
                               kAttrTooltip = 51022;
inline constexpr int kColorInfoText = 23, kColorInfoBk = 24, kColorBtnFace = 15;
}  // namespace tsgrid
