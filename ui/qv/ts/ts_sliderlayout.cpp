// The slider's mirror table and layout.
#include "ts_sliderlayout.h"

#include <algorithm>
#include <cstring>

TsMirror tsMirrorOf(const char* text) {
  static constexpr struct {
    const char* text;
    TsMirror mirror;
  } table[] = {
      {"min", {1, 0}}, {"min_sli", {1, 1}}, {"min_hor_sli", {1, 2}}, {"min_vert_sli", {1, 3}},
      {"cur", {2, 0}}, {"cur_sli", {2, 1}}, {"cur_hor_sli", {2, 2}}, {"cur_vert_sli", {2, 3}},
      {"max", {3, 0}}, {"max_sli", {3, 1}}, {"max_hor_sli", {3, 2}}, {"max_vert_sli", {3, 3}},
      {"sli", {0, 1}}, {"hor_sli", {0, 2}}, {"vert_sli", {0, 3}},
  };
  if (!text) return {};
  for (const auto& e : table)
    if (std::strcmp(text, e.text) == 0) return e.mirror;
  return {};
}

bool tsFollowsThumb(int o, bool horizontal) {
  return o == 1 || (o == 2 && horizontal) || (o == 3 && !horizontal);
}

namespace {

// A child seen along the slider's axis ("main") and across it ("cross").
struct Axis {
  bool horizontal;
  int& mainPos(TsSliderChild& c) const { return horizontal ? c.x : c.y; }
  int& crossPos(TsSliderChild& c) const { return horizontal ? c.y : c.x; }
  int& mainSize(TsSliderChild& c) const { return horizontal ? c.width : c.height; }
  int& crossSize(TsSliderChild& c) const { return horizontal ? c.height : c.width; }
  int mainSize(const TsSliderChild& c) const { return horizontal ? c.width : c.height; }
  int crossSize(const TsSliderChild& c) const { return horizontal ? c.height : c.width; }
  // A size below 2 counts as 1, and both borders count.
  static int outer(int size, int border) { return std::max(size, 1) + 2 * border; }
  int mainOuter(const TsSliderChild& c) const { return outer(mainSize(c), c.border); }
  int crossOuter(const TsSliderChild& c) const { return outer(crossSize(c), c.border); }
};

bool inGroup(const TsSliderChild& c) { return c.track || c.tracking; }

// The extent of the track group across the axis: the tracking children
// before the track bar and half of it above, the rest below.
struct Group {
  int main = 0, above = 0, below = 0;
  bool trackSeen = false;
  void add(const Axis& a, const TsSliderChild& c) {
    main = std::max(main, a.mainOuter(c));
    int cross = a.crossOuter(c);
    if (c.track) {
      above += cross / 2;
      below += (cross + 1) / 2;
      trackSeen = true;
    } else if (trackSeen) {
      below += cross;
    } else {
      above += cross;
    }
  }
};

// The rounds of border sharing bound themselves; this only keeps a fault
// from hanging the window.
constexpr int kMaxShareRounds = 4096;

}  // namespace

void tsSliderContentSize(bool horizontal, std::span<const TsSliderChild> children, int* width,
                         int* height) {
  Axis a{horizontal};
  Group g;
  int mainTotal = 0, crossTotal = 0;
  bool track = false;
  for (const TsSliderChild& c : children) {
    if (!c.managed) continue;
    if (inGroup(c)) {
      g.add(a, c);
      track = track || c.track;
    } else {
      mainTotal += a.mainOuter(c);
      crossTotal = std::max(crossTotal, a.crossOuter(c));
    }
  }
  mainTotal += g.main;
  if (track)
    crossTotal = std::max(g.above, crossTotal / 2) + std::max(g.below, (crossTotal + 1) / 2);
  *width = horizontal ? mainTotal : crossTotal;
  *height = horizontal ? crossTotal : mainTotal;
}

int tsPlaceAlongTrack(int a, int b, int start, int end, int thumb) {
  if (end < start + 2 * b + a) return start + (end - start) / 2 - a / 2 - b;
  if (thumb < start + a / 2 + b) return start;
  if (end < thumb + (a + 1) / 2 + b) return end - 2 * b - a;
  return thumb - a / 2 - b;
}

void tsSliderLayout(bool horizontal, int width, int height, int lastThumb,
                    std::span<TsSliderChild> children) {
  Axis a{horizontal};
  const int L = horizontal ? width : height, C = horizontal ? height : width;
  TsSliderChild* T = nullptr;
  for (TsSliderChild& c : children)
    if (c.managed && c.track && !T) T = &c;

  // 1. The row along the axis, each child centred across it; the borders
  // that neighbours could share.
  Group g;
  int rowCross = 0, sum = 0, shareTotal = 0, shareCount = 0, previousBorder = -1, lastBorder = 0;
  for (TsSliderChild& c : children) {
    if (!c.managed) continue;
    c.width = std::min(c.width, width);
    c.height = std::min(c.height, height);
    if (inGroup(c))
      g.add(a, c);
    else
      rowCross = std::max(rowCross, a.crossOuter(c));
    if (c.tracking) continue;
    a.mainPos(c) = sum;
    sum += a.mainOuter(c);
    a.crossPos(c) = C / 2 - a.crossOuter(c) / 2;
    int share = previousBorder < 0 ? c.border : std::min(c.border, previousBorder);
    if (share != 0) shareTotal += share, ++shareCount;
    previousBorder = lastBorder = c.border;
  }
  if (lastBorder != 0) shareTotal += lastBorder, ++shareCount;

  int shift = 0;
  if (T) {
    // 2.1 The track bar's automatic length fills the row, and it is at
    // least as long as the longest tracking child.
    if (a.mainSize(*T) == 0) a.mainSize(*T) = sum < L ? L - sum : 1;
    if (a.mainOuter(*T) < g.main) a.mainSize(*T) = g.main - 2 * T->border;
    // 2.2 What the row needs on either side of the track's centre line.
    int needAbove = std::max(rowCross / 2, g.above);
    int needBelow = std::max((rowCross + 1) / 2, g.below);
    int total = needAbove + needBelow;
    // 2.3 An automatic thickness grows evenly to what the row needs, then
    // into the room that is left.
    int& cross = a.crossSize(*T);
    if (cross == 0) {
      if (g.above < needAbove && g.below < needBelow) {
        int grow = std::min(needAbove - g.above, needBelow - g.below);
        g.above += grow;
        g.below += grow;
        cross = 2 * grow;
      }
      if (g.below < needBelow) {
        g.below += 1;
        cross += 1;
      }
      if (total < C) {
        int spare = C - total, grow = 0;
        if (g.above < needAbove) {
          grow = std::min(needAbove - g.above, spare);
        } else if (g.below < needBelow) {
          grow = std::min(needBelow - g.below, spare);
          needAbove += grow;
        }
        // Only one side moved, but the bar grows on both: it stays centred
        // on the group's line.
        g.above += grow;
        total += grow;
        cross += 2 * grow;
        if (total < C) {
          int rest = C - total;
          needAbove = g.above + (rest % 2 ? rest + 1 : rest) / 2;
          g.above = needAbove;
          cross += rest;
          total = C;
        }
      }
      if (cross == 0) {
        cross = 1;
        total += 1;
      }
      a.crossPos(*T) -= cross / 2;
    }
    // 2.4 The group is centred across the slider as far as the row allows.
    shift = needAbove - total / 2;
    int R = std::max(rowCross, a.crossOuter(*T));
    if (C < R)
      shift = 0;
    else
      shift = std::clamp(shift, -(C / 2 - R / 2), (C + 1) / 2 - (R + 1) / 2);
    a.crossPos(*T) += shift;
    // 2.5 The group stacked across the axis; the row again along it.
    int start = a.crossSize(*T) / 2 - g.above + T->border + a.crossPos(*T);
    sum = 0;
    for (TsSliderChild& c : children) {
      if (!c.managed) continue;
      if (!c.tracking) {
        a.mainPos(c) = sum;
        sum += a.mainOuter(c);
      }
      if (inGroup(c)) {
        a.crossPos(c) = start;
        start += a.crossOuter(c);
      } else {
        a.crossPos(c) += shift;
      }
    }
  }

  // 3. Main fit. 3.1 A row too long shares borders between neighbours,
  // spread evenly in rounds.
  auto rowChildren = [&](auto&& each) {
    for (TsSliderChild& c : children)
      if (c.managed && !c.tracking) each(c);
  };
  if (sum > L) {
    shareTotal = std::min(shareTotal, sum - L);
    int allowance = 0, remaining = shareTotal, count = shareCount;
    for (int round = 0; remaining > 0 && count > 0 && round < kMaxShareRounds; ++round) {
      int q = remaining / count;
      allowance += q;
      int extra = q == 0 ? remaining : 0;
      int running = 0, overlaps = 0, limited = 0, previous = -1, last = 0;
      rowChildren([&](TsSliderChild& c) {
        int t = previous < 0 ? c.border : std::min(c.border, previous);
        if (allowance < t) {
          t = allowance;
          if (extra > 0) ++t, --extra;
          ++limited;
        }
        a.mainPos(c) = running - t;
        running = a.mainPos(c) + a.mainSize(c) + 2 * c.border;
        overlaps += t;
        previous = last = c.border;
      });
      int t = last;
      if (allowance < t) t = allowance, ++limited;
      running -= t;
      overlaps += t;
      remaining = shareTotal - overlaps;
      count = limited;
      sum = running;
    }
    // 3.2 Still too long: shifted back, keeping the track bar's far end in.
    if (sum > L) {
      int back = (sum - L) / 2;
      if (T) {
        back = std::min(back, a.mainPos(*T) + T->border);
        int end = a.mainPos(*T) + T->border + a.mainSize(*T);
        if (end - back > L) back = end - L;
      }
      rowChildren([&](TsSliderChild& c) { a.mainPos(c) -= back; });
    }
  } else if (sum < L) {
    // 3.3 A short row is centred.
    int forward = (L - sum) / 2;
    rowChildren([&](TsSliderChild& c) { a.mainPos(c) += forward; });
  }

  // 4. The tracking children at the thumb.
  if (T) {
    int S = a.mainPos(*T) + T->border, E = S + a.mainSize(*T), P = S + lastThumb;
    for (TsSliderChild& c : children)
      if (c.managed && c.tracking)
        a.mainPos(c) = tsPlaceAlongTrack(a.mainSize(c), c.border, S, E, P);
  }
}
