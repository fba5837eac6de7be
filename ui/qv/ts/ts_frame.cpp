// The frame: an edge or a labelled group box around at most one child,
// sized to that child.
#include <cstring>

#include "ts_classes_boxes.h"
#include "ts_error.h"
#include "ts_fontset.h"
#include "ts_widgets.h"

namespace {
// Keeps a frame and its single child in step. The measured label and the child's outer size go
// into preferredSize; changeManaged asks the parent for the result, and layoutChild then fits the
// child into the size the frame actually has. autoWidth and autoHeight mark the dimensions given
// as 0, which follow the child, while the others stay as set. Font and label are passed to the
// native window only while the frame is realized, so windowCreated applies both.
constexpr std::uint32_t kBoth = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
TsWindowSystem& ws() { return TsWindowSystem::instance(); }

// The child when it is a rectangle object, else null.
TsRectObjRec* rectChild(const TsFrameWidgetRec* f) {
  return f->numChildren ? dynamic_cast<TsRectObjRec*>(f->children[0]) : nullptr;
}

// The extended style of each edge: 0 client edge, 1 dialog frame with window
// edge, 3 static edge, any other none.
std::uint32_t edgeStyle(std::uint32_t shadowStyle) {
  switch (shadowStyle) {
    case 0:
      return 0x00000200;  // WS_EX_CLIENTEDGE
    case 1:
      return 0x00000001 | 0x00000100;  // WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE
    case 3:
      return 0x00020000;  // WS_EX_STATICEDGE
    default:
      return 0;
  }
}
}  // namespace

void TsFrameClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  // The same test opens destroy and setValues, so the label is duplicated and freed under one
  // condition.
  if (!tsDefinesOperation(this, typeid(TsFrameClassRec))) return;
  auto* f = static_cast<TsFrameWidgetRec*>(newObject);
  // A size of 0 asks for automatic sizing. The flags must be set before preferredSize below, which
  // reads them.
  f->autoWidth = f->width == 0;
  f->autoHeight = f->height == 0;
  // From here the widget owns its label, and a null one becomes an empty string. The label is
  // measured next because preferredSize uses its width and height.
  f->label = tsDupString(f->label ? f->label : "");
  f->measureLabel();
  f->preferredSize();
}

void TsFrameClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsFrameClassRec))) return;
  auto* f = static_cast<TsFrameWidgetRec*>(object);
  tsFreeString(f->label);
  f->label = nullptr;
}

Boolean TsFrameClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                   ArgList args, Cardinal count) {
  if (!tsDefinesOperation(this, typeid(TsFrameClassRec))) return 0;
  auto* cur = static_cast<TsFrameWidgetRec*>(current);
  auto* f = static_cast<TsFrameWidgetRec*>(newObject);
  bool redisplay = false;
  // A null font set means keep the current one, so setting null never removes the font.
  if (!f->fontSet) f->fontSet = cur->fontSet;
  bool fontChanged = f->fontSet != cur->fontSet;
  if (fontChanged) f->applyFont();
  // Different pointers mean that a new string was passed in. It is duplicated so that the widget
  // never holds the caller's memory.
  if (f->label != cur->label) {
    f->label = tsDupString(f->label ? f->label : "");
    // The texts must be compared before the old copy is freed. Equal text still swaps the copies
    // but needs no new measurement.
    bool differs = std::strcmp(f->label, cur->label ? cur->label : "") != 0;
    tsFreeString(cur->label);
    cur->label = nullptr;
    f->applyLabel();
    if (differs) fontChanged = true;
  }
  if (fontChanged) {
    f->measureLabel();
    redisplay = true;
  }
  for (Cardinal i = 0; i < count; ++i) {
    if (std::strcmp(args[i].name, "width") == 0) {
      // Setting the width to 0 turns automatic sizing back on and any other value turns it off.
      // Naming the argument is enough to ask for a redisplay, even with an unchanged value.
      f->autoWidth = f->width == 0;
      redisplay = true;
    } else if (std::strcmp(args[i].name, "height") == 0) {
      f->autoHeight = f->height == 0;
      redisplay = true;
    }
  }
  if (f->width != cur->width || f->height != cur->height) {
    f->preferredSize();
    return 1;
  }
  return redisplay;
}

void TsFrameWidgetRec::measureLabel() {
  // Without text or a font set the label takes no room, so old measurements must not remain.
  labelWidth = labelHeight = 0;
  if (!label || !*label || !fontSet) return;
  TsSize size{0, 0};
  fontSet->textExtent(label, 0, &size);
  labelWidth = size.cx;
  labelHeight = size.cy;
}

void TsFrameWidgetRec::preferredSize() {
  TsFrameParams p{isGroupBox(), labelWidth, labelHeight};
  TsLayoutSize child, *with = nullptr;
  if (numChildren) {
    with = &child;
    // The child counts with its border on both sides: width 100 and border 2 make 104. The factor
    // 2ll makes the sum 64 bits wide, so it cannot wrap before it is clamped.
    if (TsRectObjRec* c = rectChild(this))
      child = {tsLayoutClamp(c->width + 2ll * c->borderWidth),
               tsLayoutClamp(c->height + 2ll * c->borderWidth)};
  }
  TsLayoutSize s = tsFramePreferred(p, with, {tsLayoutClamp(width), tsLayoutClamp(height)});
  // A dimension the user fixed is its own preferred size; the computed one is used only for an
  // automatic dimension.
  preferredWidth = autoWidth ? s.width : static_cast<std::int32_t>(width);
  preferredHeight = autoHeight ? s.height : static_cast<std::int32_t>(height);
}

void TsFrameWidgetRec::layoutChild() {
  TsRectObjRec* c = rectChild(this);
  if (!c) return;
  // The place follows from the frame's current size, not the preferred one, since the parent may
  // have granted something else.
  TsLayoutPlace at = tsFrameChildPlace({isGroupBox(), labelWidth, labelHeight},
                                       {tsLayoutClamp(width), tsLayoutClamp(height)},
                                       tsLayoutClamp(c->borderWidth));
  auto w = static_cast<unsigned>(at.width), h = static_cast<unsigned>(at.height);
  // Configures the child only when its place or size really changes; the border is handed on
  // unchanged.
  if (c->x != at.x || c->y != at.y || c->width != w || c->height != h)
    c->configure(at.x, at.y, w, h, c->borderWidth);
}

void TsFrameWidgetRec::insertChild(TsObjectRec* child) {
  // Only the first child is accepted. A further one is reported and not inserted, which is why the
  // other methods look at children[0] alone.
  if (numChildren == 0) {
    TsCompositeRec::insertChild(child);
    return;
  }
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(1, "TsFrameWidgetRec", "insertChild(TsObjectRec * )", "frame", __LINE__);
  e << "Widget of class " << objectClass->className() << " cannot support more than 1 child";
  e.flush();
}

void TsFrameWidgetRec::changeManaged() {
  preferredSize();
  if (preferredWidth != static_cast<std::int32_t>(width) ||
      preferredHeight != static_cast<std::int32_t>(height)) {
    TsWidgetGeometry request;
    request.requestMode = kBoth;
    request.width = static_cast<std::uint32_t>(preferredWidth);
    request.height = static_cast<std::uint32_t>(preferredHeight);
    // The answer is not examined: whether or not the parent agrees, layoutChild below works with
    // the width and height the frame then has.
    makeGeometryRequest(&request, nullptr);
  }
  layoutChild();
}

int TsFrameWidgetRec::queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) {
  preferred->requestMode = kBoth;
  preferred->width = static_cast<std::uint32_t>(preferredWidth);
  preferred->height = static_cast<std::uint32_t>(preferredHeight);
  if (TsRectObjRec* c = rectChild(this)) {
    // b2 is what the frame and the child's border take from one dimension: with a border of 1 it
    // is 2 plus twice the margin. It is subtracted from the question to the child and added back
    // to the answer.
    int b2 = 2 * tsLayoutClamp(c->borderWidth) + 2 * kTsFrameMargin;
    int label = isGroupBox() ? labelHeight : 0;
    TsWidgetGeometry ask, answer;
    if (intended->requestMode & TsWidgetGeometry::kWidth) {
      ask.requestMode |= TsWidgetGeometry::kWidth;
      // At least 1 is asked for, since an intended width smaller than b2 would otherwise turn
      // negative and become huge as an unsigned number.
      ask.width = static_cast<std::uint32_t>(std::max(tsLayoutClamp(intended->width) - b2, 1));
    }
    if (intended->requestMode & TsWidgetGeometry::kHeight) {
      ask.requestMode |= TsWidgetGeometry::kHeight;
      ask.height =
          static_cast<std::uint32_t>(std::max(tsLayoutClamp(intended->height) - b2 - label, 1));
    }
    c->topQueryGeometry(&ask, &answer);
    // The child's answer can only enlarge the preferred size, and only in a dimension whose bit it
    // set.
    if (answer.requestMode & TsWidgetGeometry::kWidth)
      preferred->width = std::max<std::uint32_t>(
          preferred->width, static_cast<std::uint32_t>(tsLayoutClamp(answer.width) + b2));
    if (answer.requestMode & TsWidgetGeometry::kHeight)
      preferred->height = std::max<std::uint32_t>(
          preferred->height, static_cast<std::uint32_t>(tsLayoutClamp(answer.height) + b2 + label));
  }
  // Yes needs both dimensions asked for and equal to the preferred ones. If 100 by 50 is intended
  // but 120 by 60 preferred, the answer is No when the frame already measures 120 by 60, else
  // Almost.
  if ((intended->requestMode & kBoth) == kBoth && intended->width == preferred->width &&
      intended->height == preferred->height)
    return kTsGeometryYes;
  if (preferred->width == width && preferred->height == height) return kTsGeometryNo;
  return kTsGeometryAlmost;
}

int TsFrameWidgetRec::geometryManager(TsRectObjRec* child, const TsWidgetGeometry* request,
                                      TsWidgetGeometry*) {
  // The child stays at the margin, below the caption of a group box.
  return tsFixedPlaceGeometryManager(
      this, child, request, kTsFrameMargin, kTsFrameMargin + (isGroupBox() ? labelHeight : 0),
      true,
      [&] {
        // Computed anew from the child's fields as they stand when the helper calls back, since
        // the stored preferred size may be older.
        preferredSize();
        return TsLayoutSize{preferredWidth, preferredHeight};
      },
      [&] { layoutChild(); });
}

void TsFrameWidgetRec::createWindow(void* parentWindow) {
  // Either window starts with an empty caption; the label comes later through applyLabel. The
  // shadow style matters only for the plain frame.
  if (isGroupBox()) {
    nativeWindow =
        ws().createKindWindow(this, TsWindowSystem::Kind::kGroupBox, parentWindow, u"",
                              kTsWidgetWindowStyle | kTsBsGroupBox, 0, x, y,
                              static_cast<int>(width), static_cast<int>(height), kTsLabelControlId);
  } else {
    nativeWindow =
        ws().createKindWindow(this, TsWindowSystem::Kind::kStatic, parentWindow, u"",
                              kTsWidgetWindowStyle | kTsWsClipChildren, edgeStyle(shadowStyle), x,
                              y, static_cast<int>(width), static_cast<int>(height), 0);
  }
  if (!nativeWindow) tsReportCreateWindowFailed(this, "TsFrameWidgetRec", "frame", __LINE__);
}

void TsFrameWidgetRec::windowCreated() {
  applyFont();
  applyLabel();
  TsCompositeRec::windowCreated();
}

void TsFrameWidgetRec::applyFont() {
  // A font set whose creation failed has no font, and then the window keeps the one it has.
  if (isRealized() && fontSet && fontSet->font()) ws().setFont(nativeWindow, fontSet->font());
}

void TsFrameWidgetRec::applyLabel() {
  if (!isRealized()) return;
  if (!isGroupBox()) {
    // A plain frame shows no text, though its label is still stored and measured.
    ws().setText(nativeWindow, u"");
    return;
  }
  XcsCString s;
  s.SetXcsString(label ? label : "");
  ws().setText(nativeWindow, s.text());
}
