// The tool bar's lists from the server, without any window: the positions
// and buttons its images and texts make, the validation of the command and
// type lists, and the button state entries that the widget keeps until it
// can apply them to the native buttons.
//
// Position i shows image i (below the image count) and text i (below the
// text count). A position with neither a bitmap nor a non-empty text is a
// separator; the others are the buttons 1, 2, ... in position order.
// Button n has command value commandList[n-1] (native id value + 0x8000)
// and the type its "typeList" pair gives (1: check button).
//
// Button state: 0x01 enabled, 0x02 checked. Command state (pushed by the
// main widget): 0x01 disabled, 0x02 checked.
//
// Everything is bounded by the counts given: a string array is split only
// within its length, and no list is read past its count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tstool {
inline constexpr std::uint32_t kMaxValue = 0x2FFF;
inline constexpr std::uint32_t kIdBase = 0x8000;
inline constexpr std::int32_t kCheckType = 1;
inline constexpr std::uint32_t kEnabled = 0x01;
inline constexpr std::uint32_t kChecked = 0x02;
inline constexpr std::uint32_t kCommandDisabled = 0x01;
inline constexpr std::uint32_t kCommandChecked = 0x02;

inline constexpr char kEmpty[] = "Not allowed to create an empty toolbar";
inline constexpr char kCommandCount[] = "incorrect number of entries in commandlist";
inline constexpr char kCommandTooLarge[] = "Command-ID too large";
inline constexpr char kOddTypes[] = "odd number of entries in typeList";
inline constexpr char kOddStates[] = "odd number of entries in stateList";
inline constexpr char kButtonRange[] = "Button index out of range";
}  // namespace tstool

// One report of the lists: the method that gives it and its text.
struct TsToolProblem {
  const char* method;
  const char* text;
};

// The texts of a string array: consecutive NUL-terminated XCS strings
// within LENGTH bytes at DATA. A last string without its NUL ends at the
// length.
std::vector<std::string> tsToolSplitStrings(const char* data, std::size_t length);

// A command state as a button state: 0x01 inverted, 0x02 kept.
std::uint32_t tsToolButtonStateOf(std::uint32_t commandState);

// The state bits of one native button.
struct TsToolLook {
  bool disabled = false;
  bool checked = false;
  bool pressed = false;
  bool indeterminate = false;
};
// Applies button state STATE: enabled clears disabled and checked, not
// enabled sets disabled and clears pressed, checked and indeterminate; then
// 0x02 sets checked.
TsToolLook tsToolApplyState(TsToolLook look, std::uint32_t state);
// The button state a native button shows.
std::uint32_t tsToolStateOf(const TsToolLook& look);

struct TsToolPosition {
  bool bitmap = false;  // the image of this position gave a bitmap
  bool text = false;    // a non-empty text
  std::uint32_t button = 0;  // 1-based; 0: separator
  std::uint32_t commandId = 0;
  std::int32_t type = 0;
};

class TsToolLists {
 public:
  // BITMAPS: one flag per image, false for a null image or one whose
  // conversion failed. Reports go to PROBLEMS; any of them makes the lists
  // invalid (no window).
  void assign(const std::vector<bool>& bitmaps, const std::vector<std::string>& texts,
              const std::int32_t* commands, std::size_t commandCount, const std::int32_t* types,
              std::size_t typeCount, std::vector<TsToolProblem>* problems);

  bool invalid() const { return invalid_; }
  std::uint32_t positionCount() const { return static_cast<std::uint32_t>(positions_.size()); }
  std::uint32_t buttonCount() const { return buttonCount_; }
  std::uint32_t textCount() const { return textCount_; }
  std::uint32_t commandCount() const { return static_cast<std::uint32_t>(commands_.size()); }
  // Text mode: no images at all.
  bool textMode() const { return imageCount_ == 0; }
  const std::vector<TsToolPosition>& positions() const { return positions_; }
  // The position of button N (0-based), -1 outside 1..buttonCount.
  std::int32_t positionOf(std::uint32_t button) const;
  // The first button whose command value is VALUE; 0 when none.
  std::uint32_t buttonOfCommand(std::int32_t value) const;

 private:
  bool invalid_ = false;
  std::uint32_t imageCount_ = 0;
  std::uint32_t textCount_ = 0;
  std::uint32_t buttonCount_ = 0;
  std::vector<std::int32_t> commands_;
  std::vector<TsToolPosition> positions_;
  std::vector<std::uint32_t> buttonPositions_;
  std::unordered_map<std::int32_t, std::uint32_t> firstButton_;  // value -> first button
};

struct TsToolStateEntry {
  std::uint32_t button;
  std::uint32_t state;
  bool applied;
  bool operator==(const TsToolStateEntry&) const = default;
};

// The state entries: one per button, the newest state replacing the entry
// of its button; applied entries stay.
class TsToolStates {
 public:
  // A button above COMMANDCOUNT is reported and ignored; true when taken.
  bool update(std::uint32_t button, std::uint32_t state, std::uint32_t commandCount,
              std::vector<TsToolProblem>* problems);
  // "stateList" pairs (button, state); an odd count is reported and nothing
  // taken. True when any entry was taken.
  bool updateAll(const std::int32_t* pairs, std::size_t count, std::uint32_t commandCount,
                 std::vector<TsToolProblem>* problems);
  // "cmdStateList" pairs (value, command state): the first button of that
  // value gets the converted state. An odd last value is ignored. Answers
  // whether any pair matched.
  bool applyCommandStates(const std::int32_t* pairs, std::size_t count, const TsToolLists& lists,
                          std::vector<TsToolProblem>* problems);
  bool hasPending() const;
  // The entries not yet applied with a button other than 0, in list order;
  // they count as applied from now on.
  std::vector<TsToolStateEntry> takePending();
  // The state of button N while there is no window: its entry's, else 1.
  std::uint32_t stateOf(std::uint32_t button) const;
  const std::vector<TsToolStateEntry>& entries() const { return entries_; }
  void clear() {
    entries_.clear();
    index_.clear();
  }

 private:
  std::vector<TsToolStateEntry> entries_;
  std::unordered_map<std::uint32_t, std::size_t> index_;  // button -> its entry
};
