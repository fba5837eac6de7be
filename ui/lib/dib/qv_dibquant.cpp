// The colour quantiser: a histogram of 5-bit colour cells, the eight
// corners of the colour cube as the first palette entries, boxes split by
// their largest extent, the boxes' centres as the palette, and every cell
// mapped to its nearest palette entry.
#include "qv_dibquant.h"

#include <cstdio>
#include <cstring>

#include "al_alloc.h"
#include "qv_dibbytes.h"

namespace {
// Turns a 24-bit bitmap into an 8-bit one through one QvQuantizer on the stack of
// DibQuantizeWithProgress. The steps depend on their order: histogram counts pixels into cells,
// cornerBoxes and split divide the counted cells among 256 boxes, buildPalette turns the boxes
// into colours, and mapImage writes an index per pixel. The first and last steps share the cells:
// their counts steer the splitting, and the index cached in a cell spares later pixels the palette
// search. A failed allocation ends the run with null.
constexpr const char kTagState[] = "ui/qv/qv/dib/qv_dibquant@state";
constexpr const char kTagHistogram[] = "ui/qv/qv/dib/qv_dibquant@histogram";
constexpr const char kTagCell[] = "ui/qv/qv/dib/qv_dibquant@cell";
constexpr const char kTagImage[] = "ui/qv/qv/dib/qv_dibquant@image";

// Boxes below this one hold the corners. The split starts its search here, so the corners keep
// their palette entries.
constexpr int kFirstSplitBox = 8;
constexpr std::uint32_t kInfoHeader = 40;
constexpr std::uint32_t kColorTable = 4 * kQvQuantColors;
// Below what the allocator takes for one block.
constexpr std::uint64_t kMaxBlock = 0x7FFF0000u;

void* allocate(std::size_t size, const char* tag, bool zero) {
  return mal_malloc(static_cast<long>(size), tag, MAL_BASE1 | MAL_FREEABLE | (zero ? MAL_ZERO : 0),
                    0, nullptr);
}

// The corners in their order: black, red, green, blue, yellow, cyan,
// magenta, white.
constexpr int kCorners[8][3] = {{0, 0, 0},   {31, 0, 0},  {0, 31, 0},  {0, 0, 31},
                                {31, 31, 0}, {0, 31, 31}, {31, 0, 31}, {31, 31, 31}};

// The product is taken in 64 bits because done * 100 would overflow an int from 21474837 rows on.
int percent(int done, int total) {
  return static_cast<int>(static_cast<long long>(done) * 100 / total);
}
}  // namespace

struct QvQuantizer::State {
  std::int32_t red[kQvQuantColors], green[kQvQuantColors], blue[kQvQuantColors];
  QvQuantBox boxes[kQvQuantColors];
  std::int32_t squares[256];
};

QvQuantizer::QvQuantizer(QvQuantizeProgress progress, void* context)
    : progress_(progress), context_(context) {
  state_ = static_cast<State*>(allocate(sizeof(State), kTagState, true));
  if (!state_) return;
  cells_ = static_cast<QvQuantCell**>(
      allocate(sizeof(QvQuantCell*) * kQvQuantCells, kTagHistogram, true));
  // ready() looks at state_ alone, so a failure here must also drop the state; otherwise the steps
  // would run without a cell table.
  if (!cells_) {
    mal_free(state_, kTagState);
    state_ = nullptr;
    return;
  }
  // Palette and pixel components both lie in 0 to 255, so 256 squares cover every absolute
  // difference mapImage can ask for.
  for (int i = 0; i < 256; ++i) state_->squares[i] = i * i;
}

QvQuantizer::~QvQuantizer() {
  if (cells_) {
    for (int i = 0; i < kQvQuantCells; ++i)
      if (cells_[i]) mal_free(cells_[i], kTagCell);
    mal_free(cells_, kTagHistogram);
  }
  if (state_) mal_free(state_, kTagState);
}

void QvQuantizer::reportText(const char* text) {
  if (progress_) progress_(context_, text);
}

// The value is passed on as an int, so FORMAT must hold exactly one %d.
void QvQuantizer::report(const char* format, long value) {
  if (!progress_) return;
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<int>(value));
  progress_(context_, text);
}

// Cells are allocated on first use, so a picture pays only for the colours it has. INDEX is not
// checked; qvQuantCellOf yields 0 to 32767 for 8-bit components.
QvQuantCell* QvQuantizer::cellAt(int index, bool create) {
  QvQuantCell*& c = cells_[index];
  if (!c && create) {
    c = static_cast<QvQuantCell*>(allocate(sizeof(QvQuantCell), kTagCell, false));
    if (!c) {
      failed_ = true;
      return nullptr;
    }
    // The block is not requested zeroed, so both fields must be set here. -1 tells mapImage that
    // the palette search is still to be done.
    c->index = -1;
    c->count = 0;
  }
  return c;
}

const QvQuantCell* QvQuantizer::cell(int index) const {
  return index >= 0 && index < kQvQuantCells ? cells_[index] : nullptr;
}
// Neither this nor the three colour getters checks K, which must be 0 to 255.
const QvQuantBox& QvQuantizer::box(int k) const { return state_->boxes[k]; }
int QvQuantizer::red(int k) const { return state_->red[k]; }
int QvQuantizer::green(int k) const { return state_->green[k]; }
int QvQuantizer::blue(int k) const { return state_->blue[k]; }

bool QvQuantizer::histogram(const unsigned char* rows, int width, int height,
                            std::size_t rowBytes) {
  for (int y = 0; y < height; ++y) {
    const unsigned char* p = rows + rowBytes * static_cast<std::size_t>(y);
    for (int x = 0; x < width; ++x, p += 3) {
      QvQuantCell* c = cellAt(qvQuantCellOf(p[2], p[1], p[0]), true);
      if (!c) return false;
      if (c->count < kQvQuantMaxCount) ++c->count;
    }
    report("Finding all colors, %d%%", percent(y + 1, height));
  }
  return true;
}

bool QvQuantizer::cornerBoxes() {
  for (int k = 0; k < 8; ++k) {
    const int r = kCorners[k][0], g = kCorners[k][1], b = kCorners[k][2];
    QvQuantCell* c = cellAt(r << 10 | g << 5 | b, true);
    if (!c) return false;
    // Runs after the histogram on purpose: clearing the count makes computeBox skip the corner
    // cells, so no further boxes are spent on colours that already have an exact entry.
    c->count = 0;
    state_->boxes[k] = QvQuantBox{r, r, g, g, b, b, r, g, b, 1};
  }
  state_->boxes[kFirstSplitBox] = QvQuantBox{0, 31, 0, 31, 0, 31, 0, 0, 0, 0};
  computeBox(kFirstSplitBox);
  return true;
}

void QvQuantizer::computeBox(int k) {
  QvQuantBox& box = state_->boxes[k];
  // Coordinates stay inside the cube, whatever a split left.
  auto low = [](std::int32_t v) { return v < 0 ? 0 : v; };
  auto high = [](std::int32_t v) { return v > 31 ? 31 : v; };
  // The minima start above the maxima, so a box without counted cells ends as 31 to 0. Its loops
  // then never run again, and it stays empty through later splits.
  std::int32_t rMin = 31, rMax = 0, gMin = 31, gMax = 0, bMin = 31, bMax = 0;
  // 64 bits: 32768 cells of 0xFFFF pixels at coordinate 31 overflow 32.
  std::uint64_t total = 0, rSum = 0, gSum = 0, bSum = 0;
  for (std::int32_t r = low(box.redMin); r <= high(box.redMax); ++r)
    for (std::int32_t g = low(box.greenMin); g <= high(box.greenMax); ++g)
      for (std::int32_t b = low(box.blueMin); b <= high(box.blueMax); ++b) {
        const QvQuantCell* c = cells_[r << 10 | g << 5 | b];
        if (!c || c->count <= 0) continue;
        if (r < rMin) rMin = r;
        if (r > rMax) rMax = r;
        if (g < gMin) gMin = g;
        if (g > gMax) gMax = g;
        if (b < bMin) bMin = b;
        if (b > bMax) bMax = b;
        const auto n = static_cast<std::uint64_t>(c->count);
        total += n;
        rSum += n * static_cast<std::uint64_t>(r);
        gSum += n * static_cast<std::uint64_t>(g);
        bSum += n * static_cast<std::uint64_t>(b);
      }
  // The bounds are written back only now because the loops above read their limits from this same
  // box.
  box.redMin = rMin;
  box.redMax = rMax;
  box.greenMin = gMin;
  box.greenMax = gMax;
  box.blueMin = bMin;
  box.blueMax = bMax;
  box.redMean = total ? static_cast<std::int32_t>(rSum / total) : 0;
  box.greenMean = total ? static_cast<std::int32_t>(gSum / total) : 0;
  box.blueMean = total ? static_cast<std::int32_t>(bSum / total) : 0;
  box.count = static_cast<std::int32_t>(total > kQvQuantMaxCount ? kQvQuantMaxCount : total);
  // A box of several cells counts at least 2, so setting a single cell to 1 keeps split from
  // choosing it while a divisible box remains. An empty box has unequal bounds and keeps 0.
  if (rMin == rMax && gMin == gMax && bMin == bMax) box.count = 1;
}

void QvQuantizer::split() {
  QvQuantBox* boxes = state_->boxes;
  for (int n = kFirstSplitBox + 1; n < kQvQuantColors; ++n) {
    report("splitting box %d", n);
    int chosen = kFirstSplitBox;
    // The strict comparison gives ties to the earliest box. Ties are common, since counts stop at
    // 0xFFFF and single cells count 1.
    for (int k = kFirstSplitBox + 1; k < n; ++k)
      if (boxes[k].count > boxes[chosen].count) chosen = k;
    QvQuantBox& old = boxes[chosen];
    QvQuantBox& fresh = boxes[n];
    fresh = old;
    const std::int32_t red = old.redMax - old.redMin, green = old.greenMax - old.greenMin,
                       blue = old.blueMax - old.blueMin;
    std::int32_t QvQuantBox::*min;
    std::int32_t QvQuantBox::*max;
    std::int32_t QvQuantBox::*mean;
    std::int32_t extent;
    // Red wins ties, then green: blue is taken only when it is strictly longer than green.
    if (red >= green && red >= blue) {
      min = &QvQuantBox::redMin, max = &QvQuantBox::redMax, mean = &QvQuantBox::redMean;
      extent = red;
    } else if (blue > green) {
      min = &QvQuantBox::blueMin, max = &QvQuantBox::blueMax, mean = &QvQuantBox::blueMean;
      extent = blue;
    } else {
      min = &QvQuantBox::greenMin, max = &QvQuantBox::greenMax, mean = &QvQuantBox::greenMean;
      extent = green;
    }
    // Each half shrinks to one end of the range: red 10 to 12 leaves 12 in the old box and 10 in
    // the new one.
    if (extent == 2) {
      old.*min = old.*max;
      fresh.*max = fresh.*min;
    } else {
      std::int32_t at = old.*mean;
      // The truncated mean reaches the maximum only when one coordinate is left or the box is
      // empty. Stepping back keeps the upper half from starting past the maximum: a lone cell at
      // 10 gives an old range of 10 to 9, now empty, and a new one of 10 to 10.
      if (at == old.*max) --at;
      old.*max = at;
      fresh.*min = at + 1;
    }
    // Both halves still carry the bounds and figures of the undivided box on the other axes. They
    // must be recomputed before the next round compares counts.
    computeBox(chosen);
    computeBox(n);
  }
}

void QvQuantizer::buildPalette() {
  for (int k = 0; k < kQvQuantColors; ++k) {
    const QvQuantBox& b = state_->boxes[k];
    // The centre is the midpoint of the bounds, not the weighted mean, and each division
    // truncates: 10 to 13 gives 23 / 2 = 11, then 11 * 255 / 31 = 90. Coordinate 31 gives exactly
    // 255.
    state_->red[k] = (b.redMin + b.redMax) / 2 * 255 / 31;
    state_->green[k] = (b.greenMin + b.greenMax) / 2 * 255 / 31;
    state_->blue[k] = (b.blueMin + b.blueMax) / 2 * 255 / 31;
  }
}

bool QvQuantizer::mapImage(const unsigned char* rows, int width, int height, std::size_t rowBytes,
                           unsigned char* target, std::size_t targetRow) {
  const std::int32_t* sq = state_->squares;
  auto square = [sq](int d) { return sq[d < 0 ? -d : d]; };
  for (int y = 0; y < height; ++y) {
    const unsigned char* p = rows + rowBytes * static_cast<std::size_t>(y);
    unsigned char* out = target + targetRow * static_cast<std::size_t>(y);
    for (int x = 0; x < width; ++x, p += 3) {
      QvQuantCell* c = cellAt(qvQuantCellOf(p[2], p[1], p[0]), true);
      if (!c) return false;
      // The first pixel met in a cell decides for the whole cell, using its full 8-bit colour. The
      // index is never reset, so the palette must be final before this step.
      if (c->index < 0) {
        int best = 0;
        std::int32_t bestDistance = 0;
        for (int k = 0; k < kQvQuantColors; ++k) {
          const std::int32_t d = square(p[2] - state_->red[k]) + square(p[1] - state_->green[k]) +
                                 square(p[0] - state_->blue[k]);
          // Only a strictly smaller distance replaces the best, so the lowest index wins among
          // equals.
          if (k == 0 || d < bestDistance) {
            best = k;
            bestDistance = d;
          }
        }
        c->index = best;
      }
      out[x] = static_cast<unsigned char>(c->index);
    }
    report("Building new Image, %d%%", percent(y + 1, height));
  }
  // The last row has already reported 100%, so a listener gets that text twice.
  reportText("Building new Image, 100%");
  return true;
}

void* DibQuantize(const void* dib, std::size_t length) {
  return DibQuantizeWithProgress(dib, length, nullptr, nullptr);
}

void* DibQuantizeWithProgress(const void* dib, std::size_t length, QvQuantizeProgress progress,
                              void* context) {
  // Everything the header says is checked against the block before a pixel
  // is read: the block comes from another program.
  if (!dib || length < kInfoHeader) return nullptr;
  const auto* p = static_cast<const unsigned char*>(dib);
  const std::uint32_t headerSize = qvdib::u32(p);
  // With the header known to fit, length - headerSize below cannot wrap.
  if (headerSize < kInfoHeader || headerSize > length) return nullptr;
  const auto width = static_cast<std::int32_t>(qvdib::u32(p + 4));
  const auto height = static_cast<std::int32_t>(qvdib::u32(p + 8));
  if (qvdib::u16(p + 14) != 24 || width <= 0 || height <= 0) return nullptr;
  // Rows are padded to 4 bytes: width 5 gives 15 + 3 = 18, cut to 16. Even the largest width times
  // the largest height fits in 64 bits, so the product can be formed before it is checked.
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
  const std::uint64_t pixelBytes = rowBytes * static_cast<std::uint64_t>(height);
  if (rowBytes > UINT32_MAX || pixelBytes > UINT32_MAX) return nullptr;
  if (pixelBytes > length - headerSize) return nullptr;
  const std::uint64_t targetRow = (static_cast<std::uint64_t>(width) + 3) / 4 * 4;
  const std::uint64_t targetPixels = targetRow * static_cast<std::uint64_t>(height);
  const std::uint64_t targetSize = kInfoHeader + kColorTable + targetPixels;
  if (targetPixels > UINT32_MAX || targetSize > kMaxBlock) return nullptr;
  const unsigned char* rows = p + headerSize;

  // Its destructor releases the state and cells on every return below, while the result block is
  // separate and outlives it.
  QvQuantizer q(progress, context);
  if (!q.ready()) return nullptr;
  const auto rowSize = static_cast<std::size_t>(rowBytes);
  if (!q.histogram(rows, width, height, rowSize)) return nullptr;
  q.reportText("Building new palette...");
  if (!q.cornerBoxes()) return nullptr;
  q.split();
  q.buildPalette();

  // Asked for zeroed because mapImage writes only WIDTH bytes per row and leaves the padding
  // alone.
  auto* out =
      static_cast<unsigned char*>(allocate(static_cast<std::size_t>(targetSize), kTagImage, true));
  if (!out) return nullptr;
  qvdib::put32(out, kInfoHeader);
  qvdib::put32(out + 4, static_cast<std::uint32_t>(width));
  qvdib::put32(out + 8, static_cast<std::uint32_t>(height));
  qvdib::put16(out + 12, 1);
  qvdib::put16(out + 14, 8);
  qvdib::put32(out + 16, 0);
  qvdib::put32(out + 20, static_cast<std::uint32_t>(targetPixels));
  std::memcpy(out + 24, p + 24, 8);  // the resolution, as the source gives it
  // The explicit count of 256 makes qvDibReadHeader derive a table of 1024 bytes and pixels at
  // 1064, which is where mapImage is told to write.
  qvdib::put32(out + 32, kQvQuantColors);
  qvdib::put32(out + 36, kQvQuantColors);
  unsigned char* table = out + kInfoHeader;
  for (int k = 0; k < kQvQuantColors; ++k) {
    // Table entries are stored blue, green, red and a zero byte.
    table[4 * k] = static_cast<unsigned char>(q.blue(k));
    table[4 * k + 1] = static_cast<unsigned char>(q.green(k));
    table[4 * k + 2] = static_cast<unsigned char>(q.red(k));
    table[4 * k + 3] = 0;
  }
  if (!q.mapImage(rows, width, height, rowSize, table + kColorTable,
                  static_cast<std::size_t>(targetRow))) {
    // The quantiser does not own the result, so this failure path must free it by hand.
    mal_free(out, kTagImage);
    return nullptr;
  }
  return out;
}
