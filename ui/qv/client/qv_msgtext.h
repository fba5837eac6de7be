// The message window's text and the error lines, portable part: the kept
// lines with their capacity, scrolling positions, the clipboard text, the
// severity prefixes and the lines that error printing reports.
#pragma once

#include <string>
#include <vector>

// The lines of the message window: at most CAPACITY, the oldest dropped
// first; line breaks inside a text become blanks.
class QvMessageLines {
 public:
  explicit QvMessageLines(int capacity) : capacity_(capacity > 0 ? capacity : 1) {}
  void append(const char* text);
  int count() const { return static_cast<int>(lines_.size()); }
  int capacity() const { return capacity_; }
  int longest() const { return longest_; }
  const std::string& line(int i) const { return lines_[static_cast<std::size_t>(i)]; }
  // Every kept line followed by CR LF.
  std::string clipboardText() const;

 private:
  int capacity_;
  int longest_ = 0;
  std::vector<std::string> lines_;
};

// The capacity from the MessageWindowSize value: 1000 when it could not be
// read, else at least 100.
int qvMessageWindowCapacity(bool read, int value);

// Scroll codes 0 to 7 (line up, line down, page up, page down, thumb
// position, thumb track, top, bottom): the new top line of LINES lines with
// VISIBLE shown, clamped to 0 .. LINES - VISIBLE.
int qvScrollVertical(int code, int thumb, int top, int lines, int visible);
// The same for the left column of LONGEST columns with VISIBLE shown; a
// page moves by VISIBLE - 1.
int qvScrollHorizontal(int code, int thumb, int left, int longest, int visible);
// Where the message window's line LINE (XCS text) shows from when it is
// scrolled LEFT characters sideways: the byte offset of that character,
// never inside one (an escaped character takes four bytes); the line's
// length when it is shorter.
std::size_t qvLineOffsetOfColumn(const std::string& line, int left);

// Severities of error printing: 1 message, 2 warning, 3 error, 4 fatal.
const char* qvSeverityPrefix(int severity);
// "prefix message", the message cut to 1024 bytes.
std::string qvErrorLine(int severity, const char* message);
// "process %d - prefix text" for a process other than 0, else "prefix text".
std::string qvProcessErrorLine(int process, int severity, const char* text);
// Where the trace file goes: "<qor_u>\LOG\QVTRACE.LOG"; empty (no file can
// be opened) when QOR_U is unset or empty.
std::string qvTraceFilePath(const char* qorU);
