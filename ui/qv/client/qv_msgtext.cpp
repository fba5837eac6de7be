// The message window's text and the error lines.
#include "qv_msgtext.h"

#include <algorithm>
#include <cstring>

// Stores the message window's lines and does its scroll and text arithmetic without any Windows
// call. append turns each text into one stored line and clipboardText joins them again, while the
// two scroll functions map a scroll code to a new first line or column and qvLineOffsetOfColumn
// maps that column to a byte offset. The error-line functions stand apart and build strings from
// their arguments, reading a null message as empty.
void QvMessageLines::append(const char* text) {
  std::string line = text ? text : "";
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::replace(line.begin(), line.end(), '\r', ' ');
  if (count() >= capacity_) lines_.erase(lines_.begin());
  // The width is a high-water mark in bytes, so dropping the widest line does not lower it.
  longest_ = std::max(longest_, static_cast<int>(line.size()));
  lines_.push_back(std::move(line));
}

std::string QvMessageLines::clipboardText() const {
  std::string s;
  for (const std::string& l : lines_) s += l + "\r\n";
  return s;
}

int qvMessageWindowCapacity(bool read, int value) {
  if (!read) return 1000;
  return std::max(value, 100);
}

namespace {
// std::clamp is undefined when high is below low, which happens when everything fits: 10 lines
// with 24 visible give a limit of -14 and the result 0.
int clampTo(int v, int low, int high) { return high < low ? low : std::clamp(v, low, high); }
}  // namespace

namespace {
// One scroll step: PAGE lines or columns a page, END the position "bottom"
// or "right end" asks for, clamped to 0 .. LIMIT.
int scroll(int code, int thumb, int at, int page, int end, int limit) {
  int v = at;
  switch (code) {
    case 0:
      v = at - 1;
      break;
    case 1:
      v = at + 1;
      break;
    case 2:
      v = at - page;
      break;
    case 3:
      v = at + page;
      break;
    case 4:
    case 5:
      v = thumb;
      break;
    case 6:
      v = 0;
      break;
    case 7:
      v = end;
      break;
    default:
      break;
  }
  return clampTo(v, 0, limit);
}
}  // namespace

int qvScrollVertical(int code, int thumb, int top, int lines, int visible) {
  // For 100 lines with 24 visible, code 7 asks for 100 and the clamp brings it to 76.
  return scroll(code, thumb, top, visible, lines, lines - visible);
}

int qvScrollHorizontal(int code, int thumb, int left, int longest, int visible) {
  return scroll(code, thumb, left, visible - 1, longest - visible, longest - visible);
}

const char* qvSeverityPrefix(int severity) {
  switch (severity) {
    case 1:
      return "Message :";
    case 2:
      return "Warning :";
    case 4:
      return "Fatal error :";
    default:
      return "Error :";
  }
}

std::string qvErrorLine(int severity, const char* message) {
  std::string m = message ? message : "";
  if (m.size() > 1024) m.resize(1024);
  return std::string(qvSeverityPrefix(severity)) + " " + m;
}

std::string qvProcessErrorLine(int process, int severity, const char* text) {
  std::string line;
  if (process != 0) line = "process " + std::to_string(process) + " - ";
  return line + qvSeverityPrefix(severity) + " " + (text ? text : "");
}

std::string qvTraceFilePath(const char* qorU) {
  if (!qorU || !*qorU) return "";
  return std::string(qorU) + "\\LOG\\QVTRACE.LOG";
}

std::size_t qvLineOffsetOfColumn(const std::string& line, int left) {
  constexpr unsigned char kEscape = 0x9B;  // the first byte of a four-byte character
  std::size_t at = 0;
  for (int column = 0; column < left && at < line.size(); ++column)
    at += static_cast<unsigned char>(line[at]) == kEscape ? 4 : 1;
  // A four-byte character cut short at the end of the line can carry the offset past it, so the
  // result is held to the length.
  return at < line.size() ? at : line.size();
}
