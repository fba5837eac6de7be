// The server message box's layout, portable part: button sizes from the
// measured labels, and the symbol, text and button rectangles from the
// measured sizes of the caption, the symbol and the text lines.
#pragma once

#include <string>
#include <vector>

struct QvBoxSize {
  int cx = 0, cy = 0;
};
struct QvBoxRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const QvBoxRect&) const = default;
};

struct QvMessageBoxMetrics {
  int captionWidth = -1;          // in the caption font; -1 without caption
  QvBoxSize symbol;               // 0 x 0 without symbol
  std::vector<QvBoxSize> lines;   // the text's lines; empty without text
  std::vector<QvBoxSize> labels;  // the existing buttons' labels, in order
};

struct QvMessageBoxLayout {
  int buttonWidth = 50, buttonHeight = 20, gap = 10;
  QvBoxRect symbol, text, layout;
  std::vector<QvBoxRect> buttons;
  QvBoxSize client;
};

inline constexpr int kQvBoxButtons = 10;
inline constexpr unsigned kQvBoxFirstId = 32768;  // button n has id 32768 + n

// The labels as the box shows them: an empty first label becomes "OK".
std::vector<std::string> qvMessageBoxLabels(std::vector<std::string> labels);
QvMessageBoxLayout qvMessageBoxLayout(const QvMessageBoxMetrics& m);
