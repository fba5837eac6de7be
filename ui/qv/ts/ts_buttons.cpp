// The small button widgets' portable rules.
#include "ts_buttons.h"

#include <algorithm>
#include <limits>

int tsDrawnButtonAutoExtent(bool hasImage, int imageExtent) {
  if (!hasImage) return kTsDrawnButtonFrame;
  // An image's extent comes from the shell: keep the sum in range.
  const int extent =
      std::clamp(imageExtent, 0, std::numeric_limits<int>::max() - kTsDrawnButtonFrame);
  return kTsDrawnButtonFrame + extent;
}

int tsBrowseButtonWidth(int width) { return width == 0 ? kTsBrowseButtonWidth : width; }
int tsBrowseButtonHeight(int height) { return height == 0 ? kTsBrowseButtonHeight : height; }

std::uint32_t tsButtonAlignBits(int justification) {
  switch (justification) {
    case 0:
      return 0x300;  // centred
    case 1:
      return 0x100;  // left
    case 2:
      return 0x220;  // right, the text left of the box
    default:
      return 0;
  }
}

std::uint32_t tsApplyButtonAlign(std::uint32_t style, int justification) {
  return (style & ~kTsButtonAlignMask) | tsButtonAlignBits(justification);
}

int tsCheckBoxTextHeight(int measured) { return std::max(measured, kTsCheckBoxSize); }

TsCheckClick tsCheckBoxClick(bool pageMode, bool synchronized, bool value, bool lastReported) {
  if (!pageMode) return TsCheckClick::Report;
  if (synchronized)
    return value == lastReported ? TsCheckClick::Nothing : TsCheckClick::CommitAndReport;
  return value == lastReported ? TsCheckClick::Unmark : TsCheckClick::Mark;
}
