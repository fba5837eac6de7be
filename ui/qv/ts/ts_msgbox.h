// The message box widget's normalisation of the server's values, portable:
// the message text as the dialog shows it, the button codes with the sets
// the server's codes 101 to 107 stand for, the cancel code, the default
// button and the button labels. No window is involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::int32_t kTsBoxHelpCode = 10;   // runs help, no select callback
inline constexpr std::int32_t kTsBoxCancelCode = 7;  // chosen by Escape when present

// The message as the dialog shows it: every "&" doubled (shown, not an
// access-key mark); outside double-quoted stretches the two characters
// backslash and "n" become a line feed; a double quote toggles the quoted
// state and is kept; inside quotes everything stays as typed.
std::u16string tsPrepareBoxMessage(const std::u16string& text);

struct TsBoxButtons {
  std::vector<std::int32_t> codes;  // never empty
  bool unknownCode = false;         // a code other than 1-10 and 101-107 was met
};
// The server's COUNT codes at CODES (null with count 0: none) expanded: 1 to
// 10 kept, 101 to 107 replaced by their sets. An unknown code ends the
// expansion and, like an empty list, leaves the single button of code 1. A
// code met again is dropped: the box has one button per code.
TsBoxButtons tsExpandBoxButtons(const std::int32_t* codes, std::size_t count);

// The code Escape and the close box report: 1 for the single button 1, 7
// when there are several buttons and 7 is among them, otherwise 0 (the box
// cannot be cancelled).
std::int32_t tsBoxCancelCode(const std::vector<std::int32_t>& codes);

// The button that takes the focus: 0 means the first button.
std::int32_t tsBoxDefaultButton(std::int32_t defaultButton, const std::vector<std::int32_t>& codes);

// The button names, separated by the two characters backslash and "n".
struct TsBoxNames {
  std::string names;    // with an empty name appended for each missing one
  bool padded = false;  // fewer names than buttons were given
};
TsBoxNames tsPadBoxNames(const std::string& names, std::size_t buttonCount);
// The names one by one (an empty text is one empty name).
std::vector<std::string> tsSplitBoxNames(const std::string& names);
std::vector<std::u16string> tsSplitBoxNames(const std::u16string& names);

// The system beep type for "pixmap": 0x10 error (-3), 0x40 asterisk (-2),
// 0x30 exclamation (-1), 0 the default beep otherwise; -1: no beep (a box
// showing an image).
int tsBoxBeepType(std::int32_t pixmap, bool hasImage);

// The reports for a widget of NAME (class "TsMessageBoxWidgetRec", method
// "initialize()", source messagebox).
void tsReportUnknownBoxButton(const char* name);
void tsReportBoxNameCount(const char* name);
