// The small button widgets' portable rules: the drawn and browse buttons'
// automatic sizes, the check box's alignment bits and text height, and what
// a click on a check box or radio button leads to. No window is involved.
#pragma once

#include <cstdint>

// A drawn button's automatic extent along one axis: 7 pixels of frame
// around the image's extent, 7 without an image.
inline constexpr int kTsDrawnButtonFrame = 7;
int tsDrawnButtonAutoExtent(bool hasImage, int imageExtent);

// A browse button's natural size, taken for a width or height of 0.
inline constexpr int kTsBrowseButtonWidth = 5;
inline constexpr int kTsBrowseButtonHeight = 10;
int tsBrowseButtonWidth(int width);
int tsBrowseButtonHeight(int height);

// The button alignment bits of a check box or radio button: the bits under
// kTsButtonAlignMask are replaced by the result for "justification" 0
// (centre), 1 (left) and 2 (right, with the text left of the box); other
// values clear them.
inline constexpr std::uint32_t kTsButtonAlignMask = 0x320;
std::uint32_t tsButtonAlignBits(int justification);
std::uint32_t tsApplyButtonAlign(std::uint32_t style, int justification);

// A check box's text is at least as high as its 13-pixel box.
inline constexpr int kTsCheckBoxSize = 13;
int tsCheckBoxTextHeight(int measured);

// What follows a click that left the box checked (VALUE) when the server
// last heard LASTREPORTED.
enum class TsCheckClick {
  Report,           // report at once (no focus list, or not in page mode)
  CommitAndReport,  // synchronized in page mode: the shell's changed fields first
  Nothing,          // synchronized in page mode, the server already has the value
  Mark,             // deferred: the focus-list entry marked as changed
  Unmark,           // deferred: back at what the server has, the mark cleared
};
TsCheckClick tsCheckBoxClick(bool pageMode, bool synchronized, bool value, bool lastReported);

// The value a check box reports: 1 checked, 2 not checked.
inline int tsCheckValue(bool checked) { return checked ? 1 : 2; }
