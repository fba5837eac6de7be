// The tool bar's lists and state entries (see ts_toollist.h).
#include "ts_toollist.h"

#include <algorithm>
#include <cstring>

namespace {
// Turns the server's raw lists into positions, numbered buttons and pending button states, all
// without a native control. TsToolLists::assign must run first, since applyCommandStates asks its
// map for the button of a command value, converts the state with tsToolButtonStateOf and stores it
// through update. takePending then hands out what has not been applied yet. Problems are appended
// to the caller's vector; a null vector drops the texts but changes no result.
constexpr char kInitialize[] = "Initialize()";
constexpr char kUpdateEntry[] = "updateStateEntry()";
constexpr char kUpdateEntries[] = "updateStateEntries()";

void report(std::vector<TsToolProblem>* problems, const char* method, const char* text) {
  if (problems) problems->push_back({method, text});
}
}  // namespace

// Empty strings are kept, because a text's index is its position: the 4 bytes "a", NUL, NUL, "b"
// give "a", "" and "b". A NUL as the very last byte adds no extra empty string, as pos then equals
// length.
std::vector<std::string> tsToolSplitStrings(const char* data, std::size_t length) {
  std::vector<std::string> out;
  if (!data) return out;
  std::size_t pos = 0;
  while (pos < length) {
    const void* nul = std::memchr(data + pos, 0, length - pos);
    std::size_t end = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : length;
    out.emplace_back(data + pos, end - pos);
    pos = end + 1;
  }
  return out;
}

// The checked bit can pass through unconverted only because both kinds of state use 0x02 for it.
// Command state 0 becomes 0x01, and 0x03 (disabled, checked) becomes 0x02.
std::uint32_t tsToolButtonStateOf(std::uint32_t commandState) {
  return ((commandState & tstool::kCommandDisabled) ? 0 : tstool::kEnabled) |
         (commandState & tstool::kCommandChecked);
}

TsToolLook tsToolApplyState(TsToolLook look, std::uint32_t state) {
  if (state & tstool::kEnabled) {
    look.disabled = false;
    look.checked = false;
  } else {
    look.disabled = true;
    look.pressed = false;
    look.checked = false;
    look.indeterminate = false;
  }
  // Both branches cleared checked, so this bit alone decides it, even for a disabled button. An
  // enabled state leaves pressed and indeterminate as they were.
  if (state & tstool::kChecked) look.checked = true;
  return look;
}

std::uint32_t tsToolStateOf(const TsToolLook& look) {
  return (look.disabled ? 0 : tstool::kEnabled) | (look.checked ? tstool::kChecked : 0);
}

void TsToolLists::assign(const std::vector<bool>& bitmaps, const std::vector<std::string>& texts,
                         const std::int32_t* commands, std::size_t commandCount,
                         const std::int32_t* types, std::size_t typeCount,
                         std::vector<TsToolProblem>* problems) {
  // The lists are filled before they are checked, so an invalid result still has its positions;
  // callers must ask invalid().
  invalid_ = false;
  imageCount_ = static_cast<std::uint32_t>(bitmaps.size());
  textCount_ = static_cast<std::uint32_t>(texts.size());
  if (!commands) commandCount = 0;
  if (!types) typeCount = 0;
  commands_.assign(commands, commands + commandCount);
  positions_.assign(std::max(bitmaps.size(), texts.size()), TsToolPosition{});
  buttonPositions_.clear();
  firstButton_.clear();
  buttonCount_ = 0;
  for (std::size_t i = 0; i < positions_.size(); ++i) {
    TsToolPosition& p = positions_[i];
    p.bitmap = i < bitmaps.size() && bitmaps[i];
    p.text = i < texts.size() && !texts[i].empty();
    if (!p.bitmap && !p.text) continue;
    // With bitmaps {true, false, true} and no texts, positions 0 and 2 become buttons 1 and 2,
    // position 1 stays a separator, and buttonPositions_ is {0, 2}.
    p.button = ++buttonCount_;
    buttonPositions_.push_back(static_cast<std::uint32_t>(i));
    // Buttons beyond a short command list keep commandId 0; the count check below reports the
    // mismatch. Value 5 gives the id 0x8005.
    if (p.button <= commands_.size()) {
      p.commandId = static_cast<std::uint32_t>(commands_[p.button - 1]) + tstool::kIdBase;
      // emplace leaves an existing key alone, so of several buttons with the same value the lowest
      // number is kept.
      firstButton_.emplace(commands_[p.button - 1], p.button);
    }
  }
  // The first pair of a button gives its type; pairs of other numbers are
  // without effect.
  std::vector<bool> typed(buttonCount_ + 1, false);
  // The bound skips an odd last value. A negative button number turns into a huge unsigned one and
  // fails the range test.
  for (std::size_t k = 0; k + 1 < typeCount; k += 2) {
    auto n = static_cast<std::uint32_t>(types[k]);
    if (n == 0 || n > buttonCount_ || typed[n]) continue;
    typed[n] = true;
    positions_[buttonPositions_[n - 1]].type = types[k + 1];
  }

  // Returns at once, so an empty tool bar gives this one report and none about commands or types.
  if (imageCount_ == 0 && textCount_ == 0) {
    report(problems, kInitialize, tstool::kEmpty);
    invalid_ = true;
    return;
  }
  if (buttonCount_ != commands_.size()) {
    report(problems, kInitialize, tstool::kCommandCount);
    invalid_ = true;
  }
  // Compared unsigned: a negative value would give a native id below the
  // tool bar's range, one that other commands of the frame use.
  for (std::int32_t v : commands_) {
    // Each value above the limit gives its own report. The largest one allowed, 0x2FFF, makes the
    // id 0xAFFF.
    if (static_cast<std::uint32_t>(v) > tstool::kMaxValue) {
      report(problems, kInitialize, tstool::kCommandTooLarge);
      invalid_ = true;
    }
  }
  if (typeCount % 2 != 0) {
    report(problems, kInitialize, tstool::kOddTypes);
    invalid_ = true;
  }
}

std::int32_t TsToolLists::positionOf(std::uint32_t button) const {
  if (button == 0 || button > buttonPositions_.size()) return -1;
  return static_cast<std::int32_t>(buttonPositions_[button - 1]);
}

std::uint32_t TsToolLists::buttonOfCommand(std::int32_t value) const {
  auto it = firstButton_.find(value);
  return it == firstButton_.end() ? 0 : it->second;
}

bool TsToolStates::update(std::uint32_t button, std::uint32_t state, std::uint32_t commandCount,
                          std::vector<TsToolProblem>* problems) {
  // Button 0 passes and gets an entry, which hasPending and takePending then skip.
  if (button > commandCount) {
    report(problems, kUpdateEntry, tstool::kButtonRange);
    return false;
  }
  // The index is taken before push_back, so it is the slot a new entry lands in. Replacing an
  // entry resets applied, which makes it pending again even if the state is unchanged.
  auto [it, fresh] = index_.emplace(button, entries_.size());
  if (fresh)
    entries_.push_back({button, state, false});
  else
    entries_[it->second] = {button, state, false};
  return true;
}

bool TsToolStates::updateAll(const std::int32_t* pairs, std::size_t count,
                             std::uint32_t commandCount, std::vector<TsToolProblem>* problems) {
  if (!pairs) count = 0;
  if (count % 2 != 0) {
    report(problems, kUpdateEntries, tstool::kOddStates);
    return false;
  }
  bool any = false;
  for (std::size_t k = 0; k < count; k += 2) {
    // A refused pair is reported and the pairs after it are still taken.
    any |= update(static_cast<std::uint32_t>(pairs[k]), static_cast<std::uint32_t>(pairs[k + 1]),
                  commandCount, problems);
  }
  return any;
}

bool TsToolStates::applyCommandStates(const std::int32_t* pairs, std::size_t count,
                                      const TsToolLists& lists,
                                      std::vector<TsToolProblem>* problems) {
  if (!pairs) return false;
  bool matched = false;
  for (std::size_t k = 0; k + 1 < count; k += 2) {
    std::uint32_t n = lists.buttonOfCommand(pairs[k]);
    if (n == 0) continue;
    matched = true;
    // The map holds no button above the command count, so update does not refuse this one.
    update(n, tsToolButtonStateOf(static_cast<std::uint32_t>(pairs[k + 1])), lists.commandCount(),
           problems);
  }
  return matched;
}

bool TsToolStates::hasPending() const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [](const TsToolStateEntry& e) { return !e.applied && e.button != 0; });
}

std::vector<TsToolStateEntry> TsToolStates::takePending() {
  std::vector<TsToolStateEntry> out;
  for (TsToolStateEntry& e : entries_) {
    if (e.applied || e.button == 0) continue;
    // Copied before the mark is set, so the entries handed out still have applied false.
    out.push_back(e);
    e.applied = true;
  }
  return out;
}

std::uint32_t TsToolStates::stateOf(std::uint32_t button) const {
  auto it = index_.find(button);
  return it == index_.end() ? tstool::kEnabled : entries_[it->second].state;
}
