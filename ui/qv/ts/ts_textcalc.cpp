// The text field's portable arithmetic (see the header).
#include "ts_textcalc.h"

#include <algorithm>

namespace {
// Translates between the characters of an edit control and the text form the server uses, and
// sorts keys between the two sides. tsTextLines cuts the control's text into line records, and
// both the offset walk (mapRange over mapOffset) and tsServerValue work from those records. The
// records must therefore describe the same text as the offsets. No function here keeps state
// between calls.
constexpr std::uint32_t kShift = 0x1, kCtrl = 0x4, kAlt = 0x8;

// The server characters of line I: its text, plus one for a hard break,
// or for a soft break with converted soft returns (not after the last
// line: nothing follows it).
std::int64_t serverWidth(const TsTextLine& line, bool last, bool convertSoftReturn) {
  // Subtracted as unsigned 32-bit before widening, so breakChars must not exceed length;
  // tsTextLines keeps to that.
  std::int64_t text = line.length - line.breakChars;
  // "ab\r\n" {4, 2} is 3 server characters. A wrapped "abc " {4, 0} is 5 with conversion and 4
  // without.
  bool feed = line.breakChars != 0 || (convertSoftReturn && !last);
  return text + (feed ? 1 : 0);
}

// One offset through the lines. FROMSERVER maps server to control.
std::int64_t mapOffset(const std::vector<TsTextLine>& lines, bool convertSoftReturn,
                       std::int64_t offset, bool fromServer) {
  if (offset <= 0 || lines.empty()) return 0;
  std::int64_t server = 0, control = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TsTextLine& line = lines[i];
    bool last = i + 1 == lines.size();
    std::int64_t text = line.length - line.breakChars;
    std::int64_t sw = serverWidth(line, last, convertSoftReturn);
    std::int64_t cw = line.length;
    std::int64_t from = fromServer ? server : control;
    std::int64_t width = fromServer ? sw : cw;
    // Strictly less, so an offset at a line's end belongs to the next line's start. With
    // "ab\r\ncd", server offset 3 skips the first line (width 3) and maps to control offset 4.
    // Control offset 3, between CR and LF, is cut back to the text length and maps to server
    // offset 2.
    if (offset < from + width || last) {
      // Inside the line's text the offsets agree; inside its break they
      // land on the break's start; past the last line on the end.
      std::int64_t within = std::min<std::int64_t>(offset - from, last ? width : text);
      return (fromServer ? control : server) + within;
    }
    server += sw;
    control += cw;
  }
  return fromServer ? control : server;
}

TsTextRange mapRange(const std::vector<TsTextLine>& lines, bool convertSoftReturn, TsTextRange r,
                     bool fromServer) {
  std::int64_t start = r.start < 0 ? 0 : r.start;
  auto s = static_cast<std::int32_t>(mapOffset(lines, convertSoftReturn, start, fromServer));
  // Tested before the other negatives, because -1 is a marker and not an offset to be walked.
  if (r.end == -1) return {s, -1};
  if (r.end < 0) return {s, s};
  auto e = static_cast<std::int32_t>(mapOffset(lines, convertSoftReturn, r.end, fromServer));
  // A reversed range collapses to its start instead of coming out reversed.
  return {s, std::max(s, e)};
}
}  // namespace

std::vector<TsTextLine> tsTextLines(const std::u16string& text,
                                    const std::vector<std::uint32_t>& starts) {
  // Seeding with 0 gives at least one line, even for empty text or no starts.
  std::vector<std::uint32_t> begin{0};
  // A start equal to the text size is kept: "ab\r\n" with starts 0 and 4 gives {4, 2} and an empty
  // last line {0, 0}.
  for (std::uint32_t s : starts)
    if (s > begin.back() && s <= text.size()) begin.push_back(s);
  std::vector<TsTextLine> lines;
  lines.reserve(begin.size());
  for (std::size_t i = 0; i < begin.size(); ++i) {
    std::size_t end = i + 1 < begin.size() ? begin[i + 1] : text.size();
    std::uint32_t length = static_cast<std::uint32_t>(end - begin[i]);
    std::uint8_t breakChars = 0;
    // The pair is tested first, or its CR would be left in the line's text. The length test keeps
    // the look back inside this line.
    if (length >= 2 && text[end - 2] == u'\r' && text[end - 1] == u'\n')
      breakChars = 2;
    else if (length >= 1 && (text[end - 1] == u'\r' || text[end - 1] == u'\n'))
      breakChars = 1;
    lines.push_back({length, breakChars});
  }
  return lines;
}

TsTextRange tsServerToControl(const std::vector<TsTextLine>& lines, bool convertSoftReturn,
                              TsTextRange server) {
  return mapRange(lines, convertSoftReturn, server, true);
}

TsTextRange tsControlToServer(const std::vector<TsTextLine>& lines, bool convertSoftReturn,
                              TsTextRange control) {
  return mapRange(lines, convertSoftReturn, control, false);
}

std::u16string tsServerValue(const std::u16string& text, const std::vector<TsTextLine>& lines,
                             bool multiLine, bool convertSoftReturn) {
  std::u16string out;
  out.reserve(text.size() + lines.size());
  // Drops every CR, also one with no line feed after it.
  auto append = [&out](const char16_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (p[i] != u'\r') out.push_back(p[i]);
  };
  if (!multiLine) {
    out = text;
    std::replace(out.begin(), out.end(), u'\t', u' ');
    return out;
  }
  if (!convertSoftReturn) {
    append(text.data(), text.size());
    return out;
  }
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines.size() && at <= text.size(); ++i) {
    // Clamped so that records longer than the text cannot read past its end.
    std::size_t length = std::min<std::size_t>(lines[i].length, text.size() - at);
    std::size_t breakChars = std::min<std::size_t>(lines[i].breakChars, length);
    bool last = i + 1 == lines.size();
    // The break is cut off by count and one line feed is pushed in its place, so a lone CR still
    // ends a line. "ab cd" wrapped as {3, 0}, {2, 0} becomes "ab \ncd\n".
    append(text.data() + at, length - breakChars);
    // An empty last line gets no line feed: the text that ended with a
    // line feed reads back as it was set.
    if (!last || length - breakChars > 0 || breakChars > 0) out.push_back(u'\n');
    at += length;
  }
  return out;
}

bool tsReplaceLoneSurrogates(std::u16string& text) {
  bool replaced = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Without this step the low half would be taken for a lone surrogate on the next pass.
      ++i;  // a pair
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // One unit for one unit, so offsets into the text stay valid.
      text[i] = 0xFFFD;
      replaced = true;
    }
  }
  return replaced;
}

std::string tsWithCarriageReturns(const char* text, std::size_t length) {
  std::string out;
  if (!text) return out;
  out.reserve(length + length / 16 + 1);
  for (std::size_t i = 0; i < length; ++i) {
    // Looks back in the source, not the output: "\n\n" becomes "\r\n\r\n", while "\r\n" stays as
    // it is.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

TsTextMeasure tsMeasureText(const char* text, std::size_t length) {
  TsTextMeasure m{1, 0, false};
  if (!text) return m;
  std::uint32_t column = 0;
  for (std::size_t i = 0; i < length && text[i] != '\0'; ++i) {
    // Where char is signed, 0x9B would be negative and never match.
    auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x9B) {
      // The three bytes after the escape must exist and be non-zero; a cut sequence adds no
      // column.
      if (length - i < 4 || !text[i + 1] || !text[i + 2] || !text[i + 3]) {
        m.incomplete = true;
        break;
      }
      i += 3;
      ++column;
    } else if (c == '\t') {
      column = (column / 8 + 1) * 8;
    } else {
      ++column;
    }
    // Taken before the column is reset, so 60 plain characters give longest 60 and 2 lines.
    m.longest = std::max(m.longest, column);
    if (c == '\n' || column > 59) {
      ++m.lines;
      column = 0;
    }
  }
  return m;
}

bool tsTextCharacterToToolkit(char16_t c, std::uint32_t modifiers, bool multiLine) {
  bool shift = modifiers & kShift, ctrl = modifiers & kCtrl, alt = modifiers & kAlt;
  // Comes before the editing list, so Ctrl+Shift+C goes to the toolkit although Ctrl+C does not.
  if (shift && ctrl && !alt) return true;
  if (ctrl && !alt) {
    // Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z and Ctrl+Backspace edit.
    switch (c) {
      case 1:
      case 3:
      case 22:
      case 24:
      case 26:
      case 127:
        return false;
      default:
        return true;
    }
  }
  // Ctrl and Alt together, which is how Windows reports AltGr, pass this test, so characters typed
  // that way stay with the control.
  if (alt && !ctrl) return true;
  if (c == 13) return !multiLine;
  return c == 27;
}

bool tsTextKeyToToolkit(std::uint32_t vk, std::uint32_t modifiers) {
  constexpr std::uint32_t kEnd = 0x23, kHome = 0x24, kInsert = 0x2D, kDelete = 0x2E;
  // These four edit or move the caret when pressed alone; with a modifier they go to the toolkit
  // like the other keys.
  if (vk == kEnd || vk == kHome || vk == kInsert || vk == kDelete)
    return (modifiers & (kShift | kCtrl | kAlt)) != 0;
  return true;
}

bool tsTextTraverses(std::uint32_t code, bool multiLine, std::uint32_t editMode) {
  constexpr std::uint32_t kTab = 0x009, kShiftTab = 0x20C, kLeft = 0x202, kRight = 0x203;
  // A multi-line field keeps Tab only when editMode is non-zero.
  if (code == kTab || code == kShiftTab) return !(multiLine && editMode != 0);
  if (multiLine) return false;
  // In a single-line field Left and Right stay for the caret; any other code moves the focus.
  return code != kLeft && code != kRight;
}
