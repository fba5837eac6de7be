// The text field's portable arithmetic: the line records of an edit
// control's content, the offset walk between the server's text (one line
// feed per line end, and with soft returns converted one per wrapped line
// too) and the control's characters, the value the server receives, the
// line feeds the control needs, the content measurement of the size
// computation and the key tables of the field. Text is char16_t so that it
// behaves the same with 16-bit and 32-bit wchar_t.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One line of the control: LENGTH control characters, its break included;
// BREAKCHARS of them end it (0 a soft break of the word wrap or the last
// line, 1 a carriage return, 2 a carriage return and line feed).
struct TsTextLine {
  std::uint32_t length;
  std::uint8_t breakChars;
};

// The lines of TEXT whose lines begin at STARTS (ascending control
// offsets, the first 0; entries out of order or beyond the text are
// dropped).
std::vector<TsTextLine> tsTextLines(const std::u16string& text,
                                    const std::vector<std::uint32_t>& starts);

// A selection {start, end}; end -1 means the end of the text.
struct TsTextRange {
  std::int32_t start;
  std::int32_t end;
};

// Server offsets to control offsets over LINES (the walk of a multi-line
// field): a hard break is one server character however many the control
// has, a soft break is one server character with CONVERTSOFTRETURN and
// none without. Offsets inside a break land on its first control
// character; offsets beyond the end land on the end; a negative start is
// 0, an end of -1 stays -1 and any other negative end is the start.
TsTextRange tsServerToControl(const std::vector<TsTextLine>& lines, bool convertSoftReturn,
                              TsTextRange server);
// The walk in reverse: control offsets to server offsets.
TsTextRange tsControlToServer(const std::vector<TsTextLine>& lines, bool convertSoftReturn,
                              TsTextRange control);

// The value the server receives from the control's TEXT with LINES:
// multi-line with CONVERTSOFTRETURN, every line ends with one line feed
// (soft breaks and a non-empty last line included); multi-line without
// it, the text without its carriage returns; single-line, the text with
// every Tab turned into a space.
std::u16string tsServerValue(const std::u16string& text, const std::vector<TsTextLine>& lines,
                             bool multiLine, bool convertSoftReturn);

// Replaces every unpaired surrogate of TEXT by U+FFFD (the converters
// refuse the whole text for one); true when there was one.
bool tsReplaceLoneSurrogates(std::u16string& text);

// XCS TEXT of LENGTH bytes with a carriage return before every line feed
// that has none.
std::string tsWithCarriageReturns(const char* text, std::size_t length);

// The content measurement of the size computation over XCS TEXT of at most
// LENGTH bytes: lines (one at the start, one more at every line feed and
// whenever the column passes 59) and the longest line in columns (each
// character one, a 4-byte escape sequence one, a Tab to the next multiple
// of 8, the line feed one of its line). A NUL ends the count; an
// incomplete escape sequence ends it and sets INCOMPLETE.
struct TsTextMeasure {
  std::uint32_t lines;
  std::uint32_t longest;
  bool incomplete;
};
TsTextMeasure tsMeasureText(const char* text, std::size_t length);

// The key tables of the field. A character event with character C, or a
// key event with virtual key VK, with MODIFIERS (Shift 1, Ctrl 4, Alt 8):
// true when it goes to the toolkit's key handling, false when it stays
// with the control.
bool tsTextCharacterToToolkit(char16_t c, std::uint32_t modifiers, bool multiLine);
bool tsTextKeyToToolkit(std::uint32_t vk, std::uint32_t modifiers);
// Whether the traversal key CODE (server key code) moves the focus away.
bool tsTextTraverses(std::uint32_t code, bool multiLine, std::uint32_t editMode);

// The value length above which an extended report says "too long".
inline constexpr std::size_t kTsTextTooLong = 4096;
