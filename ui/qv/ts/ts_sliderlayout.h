// The slider's arithmetic (portable): which value a label mirrors, and the
// layout of the slider's children, a row along the slider's orientation
// with the track bar and the labels that follow its thumb stacked across
// it. The functions work on the children's constraint geometry, so the
// widget only copies it in and out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// What a label's "mirror" constraint asks: KIND 1 the minimum, 2 the
// current value, 3 the maximum, 0 nothing; ORIENTATION 1 the label follows
// the thumb in both orientations, 2 only in a horizontal slider, 3 only in
// a vertical one, 0 never.
struct TsMirror {
  int kind = 0;
  int orientation = 0;
  friend bool operator==(const TsMirror&, const TsMirror&) = default;
};
// TEXT may be null; an unknown text mirrors nothing.
TsMirror tsMirrorOf(const char* text);

// Whether a child with MIRRORORIENTATION follows the thumb of a managed
// track bar in a slider (HORIZONTAL or vertical).
bool tsFollowsThumb(int mirrorOrientation, bool horizontal);

// One child's constraint geometry. Only managed children are laid out; a
// slider has at most one track bar (TRACK) and the tracking children
// (TRACKING: following the thumb) exist only beside a managed one.
struct TsSliderChild {
  bool managed = true;
  bool track = false;
  bool tracking = false;
  int x = 0, y = 0, width = 0, height = 0, border = 0;
};

// The size the children need: a row along the orientation, and the track
// group centred across it.
void tsSliderContentSize(bool horizontal, std::span<const TsSliderChild> children, int* width,
                         int* height);

// Lays CHILDREN out inside WIDTH x HEIGHT: the row along the orientation
// (sharing borders between neighbours when it is too long, then shifted
// so that the track bar's far end stays inside, or centred when short),
// the track bar's automatic length and thickness, and the tracking
// children placed at the thumb LASTTHUMB pixels along the track.
void tsSliderLayout(bool horizontal, int width, int height, int lastThumb,
                    std::span<TsSliderChild> children);

// Where a child of main size A and border B goes along a track from START
// to END with the thumb at THUMB: centred on the track when it is wider
// than the track, else at the track's start or end when the thumb is too
// close to it, else centred on the thumb.
int tsPlaceAlongTrack(int size, int border, int start, int end, int thumb);
