// The frame window of a shell widget: a framework frame with the core
// mixin. It turns moves and sizes into the widget's notifications (one
// resize at the end of a size/move loop, not one per step), hands the
// close request to the widget instead of closing, tells the widget after
// each layout, adds the frame's borders to the widget's track limits, and
// shows and hides the frames it owns with itself.
#pragma once

#include <vector>

#include "fw_frame.h"
#include "qv_core.h"

class QvCFrameWnd : public fw::FrameWindow, public QvCCore {
 public:
  explicit QvCFrameWnd(TsWidgetRec* widget) : QvCCore(widget, true) {}
  ~QvCFrameWnd() override;
  const fw::MessageMap* messageMap() const override { return staticMap(); }
  static const fw::MessageMap* staticMap();

  // The frame's window, without the client edge the framework adds.
  bool preCreateWindow(CREATESTRUCTW& cs) override;
  LRESULT windowProc(fw::Message& m) override;
  void recalcLayout() override;

  // Ownership of secondary frames: shown and hidden with this one.
  void SetOwnerFrame(QvCFrameWnd* owner);
  QvCFrameWnd* GetOwnerFrame() const { return owner_; }
  void AddOwnedFrame(QvCFrameWnd* frame);
  void RemoveOwnedFrame(QvCFrameWnd* frame);
  const std::vector<QvCFrameWnd*>& ownedFrames() const { return owned_; }

 protected:
  bool onMove(fw::Message& m);
  bool onSize(fw::Message& m);
  bool onEnterSizeMove(fw::Message& m);
  bool onExitSizeMove(fw::Message& m);
  bool onClose(fw::Message& m);
  bool onDestroy(fw::Message& m);
  bool onGetMinMaxInfo(fw::Message& m);
  bool onShowWindow(fw::Message& m);
  bool onSetFocus(fw::Message& m);
  bool onKillFocus(fw::Message& m);
  bool onKeyDown(fw::Message& m);
  bool onKeyUp(fw::Message& m);
  bool onChar(fw::Message& m);

 private:
  bool inSizeMove_ = false;
  bool sizePending_ = false;
  int pendingWidth_ = 0, pendingHeight_ = 0;
  QvCFrameWnd* owner_ = nullptr;
  std::vector<QvCFrameWnd*> owned_;
};
