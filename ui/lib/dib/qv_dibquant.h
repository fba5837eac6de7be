// The quantiser's working state for one picture, step by step (DibQuantize
// runs the steps in order; the tests look at each). Every block comes from
// the runtime allocator in base group 1 under this module's own call-site
// tags and is freed with the state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qv_dib.h"

// A colour box: minimum and maximum cell coordinates (0 to 31, inclusive)
// of each component, the count-weighted mean coordinates and the pixel
// count (at most 0xFFFF).
struct QvQuantBox {
  std::int32_t redMin, redMax, greenMin, greenMax, blueMin, blueMax;
  std::int32_t redMean, greenMean, blueMean;
  std::int32_t count;
};

// A histogram cell: the palette index (-1 until mapped) and the pixel count
// (saturating at 0xFFFF).
struct QvQuantCell {
  std::int32_t index;
  std::int32_t count;
};

inline constexpr int kQvQuantColors = 256;
inline constexpr int kQvQuantCells = 32768;
inline constexpr std::int32_t kQvQuantMaxCount = 0xFFFF;

// The cell of an 8-bit colour: (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3.
constexpr int qvQuantCellOf(int red, int green, int blue) {
  return (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3);
}

class QvQuantizer {
 public:
  QvQuantizer(QvQuantizeProgress progress, void* context);
  ~QvQuantizer();
  QvQuantizer(const QvQuantizer&) = delete;
  QvQuantizer& operator=(const QvQuantizer&) = delete;

  // False when the state could not be allocated.
  bool ready() const { return state_ != nullptr; }

  // Step 1: counts the 24-bit pixels (bytes blue, green, red) of HEIGHT rows
  // of ROW_BYTES each. False when a cell cannot be allocated.
  bool histogram(const unsigned char* rows, int width, int height, std::size_t rowBytes);
  // Step 2: the eight corner cells with count 0, boxes 0 to 7 and box 8.
  bool cornerBoxes();
  // Step 3: boxes 9 to 255 by splitting.
  void split();
  // Step 4: shrinks box K to its counted cells and recomputes its figures.
  void computeBox(int k);
  // Step 5: the palette from the boxes' centres.
  void buildPalette();
  // Step 6: maps each pixel of the source rows to its palette index into
  // the 8-bit rows at TARGET (TARGET_ROW bytes each). False when a cell
  // cannot be allocated.
  bool mapImage(const unsigned char* rows, int width, int height, std::size_t rowBytes,
                unsigned char* target, std::size_t targetRow);

  // Hands TEXT to the progress function, when there is one.
  void reportText(const char* text);

  // The cell at INDEX, or null when the histogram has none.
  const QvQuantCell* cell(int index) const;
  const QvQuantBox& box(int k) const;
  int red(int k) const;
  int green(int k) const;
  int blue(int k) const;

 private:
  struct State;
  QvQuantCell* cellAt(int index, bool create);
  void report(const char* format, long value);

  QvQuantizeProgress progress_;
  void* context_;
  State* state_ = nullptr;
  QvQuantCell** cells_ = nullptr;
  bool failed_ = false;
};
