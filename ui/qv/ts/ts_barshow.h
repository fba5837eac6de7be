// Showing and hiding a control bar's window, shared by the tool bar and the
// header bar (each with its own window interface, BARS). In a pseudo window
// the bar is placed like the bar menu (bar mode); otherwise the main frame
// docks it, and the showing is bracketed by the frame's bar change so the
// frame keeps its drawing area's size: it grows or shrinks by the bar.
#pragma once

#include "ts_classes_shells.h"
#include "ts_widget.h"

template <class Rec, class Bars>
void tsMapBar(Rec* bar, Bars& bars) {
  if (!bar->isRealized()) {
    bar->visible = 0;
    return;
  }
  if (bar->barMode) {
    bars.moveTo(bar->nativeWindow, bar->x, bar->y);
  } else {
    TsMFrameWidgetRec* frame = TsMFrameWidgetRec::owning(bar);
    if (frame) frame->beginBarChange();
    bars.show(bar->nativeWindow, true);
    if (frame) frame->endBarChange();
  }
  bar->visible = 1;
  int w = 0, h = 0;
  if (bars.windowSize(bar->nativeWindow, &w, &h)) {
    bar->width = static_cast<std::uint32_t>(w);
    bar->height = static_cast<std::uint32_t>(h);
  }
}

// ENDCHANGE false leaves the frame's bar change open, for a frame that
// restores its geometry itself; ENDUNLESSCHILD closes it all the same when
// the bar is not the frame's own child.
template <class Rec, class Bars>
void tsHideBar(Rec* bar, Bars& bars, bool endChange, bool endUnlessChild) {
  if (bar->isRealized()) {
    if (bar->barMode) {
      // Placed as when mapped, then hidden: an unmapped bar is not shown.
      bars.moveTo(bar->nativeWindow, bar->x, bar->y);
      TsWindowSystem::instance().show(bar->nativeWindow, false);
    } else {
      TsMFrameWidgetRec* frame = TsMFrameWidgetRec::owning(bar);
      if (frame) frame->beginBarChange();
      bars.show(bar->nativeWindow, false);
      if (frame && (endChange || (endUnlessChild && bar->parent != frame)))
        frame->endBarChange();
    }
  }
  bar->visible = 0;
}
