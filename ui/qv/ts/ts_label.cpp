// The pane (the colour cell and base of the simple controls, with its two
// shadow graphics contexts) and the label (a static text that can size
// itself to its text), with what every widget class shares.
#include <cstring>

#include "al_alloc.h"
#include "ts_classes_buttons.h"
#include "ts_error.h"
#include "ts_event.h"
#include "ts_fontset.h"
#include "ts_gc.h"
#include "ts_widgets.h"

namespace {
// Implements the pane and the label, plus string, colour and error helpers for other widgets.
// initialize makes what a widget owns, setValues compares the old and new records and answers
// whether to repaint, and destroy frees what is owned. For a label, the measured text, the margins
// and the autoWidth and autoHeight flags lead to the preferred size, which queryGeometry reports.
// Updates to the native window wait until the widget is realized, and windowCreated catches up on
// the font, text and colour.
constexpr const char kTag[] = "ui/qv/ts/ts_label";

TsWindowSystem& ws() { return TsWindowSystem::instance(); }

std::u16string wideText(const char* xcs) {
  XcsCString s;
  s.SetXcsString(xcs ? xcs : "");
  return s.text();
}

// Foreground and fill colour both carry the shadow colour; setValues must keep them equal when it
// changes. The caller owns the result.
TsGCRec* makeShadowGC(TsPixel background, TsPixel shadow) {
  TsGCValues v{};
  v.background = background;
  v.foreground = shadow;
  v.fillColor = shadow;
  return new TsGCRec(kTsGCForeground | kTsGCBackground | kTsGCFillColor, &v);
}
}  // namespace

// ---- Shared ----
char* tsDupString(const char* text) {
  // The copy comes from mal_malloc and must go back through tsFreeString, not free or delete. Null
  // stays null, so callers that want an owned empty string pass "".
  if (!text) return nullptr;
  std::size_t n = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(
      mal_malloc(static_cast<long>(n), kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

void tsFreeString(char* text) {
  if (text) mal_free(text, kTag);
}

void tsReportCreateWindowFailed(const TsWidgetRec* w, const char* className, const char* source,
                                int line) {
  TsErrorStream& e = TsErrorStream::instance();
  e.setContext(0, className, "createWindow()", source, line);
  e << "Create window failed for widget \"" << w->name << "\" of widget class \""
    << w->objectClass->className() << "\"";
  e.flush();
}

std::uint32_t tsServerColorToColorRef(std::uint32_t rgb) {
  // The system text colour is a marker and not an RGB value; swapping its bytes would make it
  // unrecognisable.
  if (rgb == TsWindowSystem::kSystemTextColor) return rgb;
  // Exchanges red and blue and drops the top byte: 0x00FF8000 becomes 0x000080FF.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// ---- The pane ----
void TsPaneClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsPaneClassRec))) return;
  auto* p = static_cast<TsPaneWidgetRec*>(newObject);
  // The pane owns both contexts until destroy deletes them.
  p->topShadowGC = makeShadowGC(p->background, p->topShadowColor);
  p->bottomShadowGC = makeShadowGC(p->background, p->bottomShadowColor);
}

void TsPaneClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsPaneClassRec))) return;
  auto* p = static_cast<TsPaneWidgetRec*>(object);
  delete p->topShadowGC;
  delete p->bottomShadowGC;
  p->topShadowGC = p->bottomShadowGC = nullptr;
}

Boolean TsPaneClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                  ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsPaneClassRec))) return 0;
  auto* cur = static_cast<TsPaneWidgetRec*>(current);
  auto* p = static_cast<TsPaneWidgetRec*>(newObject);
  bool redisplay = cur->shadowThickness != p->shadowThickness || cur->shadowStyle != p->shadowStyle;
  // Both contexts hold the background, so a change has to reach the two of them, while each shadow
  // colour belongs to one.
  if (cur->background != p->background) {
    p->topShadowGC->edit(kTsGCBackground).background = p->background;
    p->bottomShadowGC->edit(kTsGCBackground).background = p->background;
    redisplay = true;
  }
  if (cur->topShadowColor != p->topShadowColor) {
    TsGCValues& v = p->topShadowGC->edit(kTsGCForeground | kTsGCFillColor);
    v.foreground = v.fillColor = p->topShadowColor;
    redisplay = true;
  }
  if (cur->bottomShadowColor != p->bottomShadowColor) {
    TsGCValues& v = p->bottomShadowGC->edit(kTsGCForeground | kTsGCFillColor);
    v.foreground = v.fillColor = p->bottomShadowColor;
    redisplay = true;
  }
  // paletteChanged is a one-shot trigger: it is cleared once handled, so it must be set again for
  // another test.
  if (p->paletteChanged) {
    // The palette answer joins the others: a colour changed in the same
    // call still gets painted.
    p->paletteChanged = 0;
    redisplay = p->paletteTest() || redisplay;
  }
  if (cur->borderWidth != p->borderWidth) redisplay = true;
  return redisplay;
}

bool TsPaneWidgetRec::paletteTest() {
  if (!isRealized()) return false;
  return ws().nonPaletteDisplay(nativeWindow);
}

bool TsPaneWidgetRec::acceptsKeypress(TsEventRec* event) {
  // Refuses just the space character and accepts every other event. The kind is tested first, so
  // character() is asked of character events alone.
  return !(event->kind == kTsCharacter && event->character() == 32);
}

void TsPaneWidgetRec::createWindow(void* parentWindow) {
  nativeWindow = ws().createKindWindow(this, TsWindowSystem::Kind::kColorCell, parentWindow,
                                       getWideName(), kTsWidgetWindowStyle, 0, x, y,
                                       static_cast<int>(width), static_cast<int>(height), 0);
  if (!nativeWindow) tsReportCreateWindowFailed(this, "TsPaneWidgetRec", "pane", __LINE__);
}

// ---- The label ----
void TsLabelClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsLabelClassRec))) return;
  auto* l = static_cast<TsLabelWidgetRec*>(newObject);
  // Justification 3 is folded into 1, which alignmentStyle and applyJustification treat as left.
  if (l->justification == 3) l->justification = 1;
  l->label = tsDupString(l->label ? l->label : "");
  // The text must be copied and the extent measured before an automatic size can be derived from
  // it.
  l->computeTextExtent();
  // A size of 0 asks for automatic sizing, and the flag keeps that choice for later text and font
  // changes. Text 50 wide with margins of 4 on each side gives a width of 58.
  l->autoWidth = l->width == 0;
  if (l->autoWidth)
    l->width = static_cast<std::uint32_t>(l->textWidth) + l->marginRight + l->marginLeft;
  l->autoHeight = l->height == 0;
  if (l->autoHeight)
    l->height = static_cast<std::uint32_t>(l->textHeight) + l->marginBottom + l->marginTop;
  l->preferredWidth = static_cast<std::int32_t>(l->width);
  l->preferredHeight = static_cast<std::int32_t>(l->height);
}

void TsLabelClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsLabelClassRec))) return;
  auto* l = static_cast<TsLabelWidgetRec*>(object);
  tsFreeString(l->label);
  l->label = nullptr;
}

Boolean TsLabelClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                   ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsLabelClassRec))) return 0;
  auto* cur = static_cast<TsLabelWidgetRec*>(current);
  auto* l = static_cast<TsLabelWidgetRec*>(newObject);
  bool geometry = false;
  // A new nonzero width becomes the preferred one and ends automatic sizing; a new 0 turns it on,
  // and the block under geometry replaces the 0 with a measured width. The height follows the same
  // rule.
  if (cur->width != l->width) {
    if (l->width != 0) {
      l->preferredWidth = static_cast<std::int32_t>(l->width);
      l->autoWidth = 0;
    } else {
      l->autoWidth = 1;
    }
    geometry = true;
  }
  if (cur->height != l->height) {
    if (l->height != 0) {
      l->preferredHeight = static_cast<std::int32_t>(l->height);
      l->autoHeight = 0;
    } else {
      l->autoHeight = 1;
    }
    geometry = true;
  }
  // A null font set means keep the current one, so fontChanged can be true just with a non-null
  // set and font() can be called below.
  if (!l->fontSet) l->fontSet = cur->fontSet;
  bool fontChanged = l->fontSet != cur->fontSet;
  if (fontChanged && l->isRealized()) ws().setFont(l->nativeWindow, l->fontSet->font());
  // A new pointer means a string to copy and send, but the label is measured again just when the
  // characters or the font differ. The comparison needs the old string, so it comes before the
  // free.
  if (l->label != cur->label) {
    l->label = tsDupString(l->label ? l->label : "");
    if (l->isRealized()) ws().setText(l->nativeWindow, wideText(l->label));
    bool differs = std::strcmp(l->label, cur->label ? cur->label : "") != 0;
    tsFreeString(cur->label);
    cur->label = nullptr;
    if (differs || fontChanged) {
      l->computeTextExtent();
      geometry = true;
    }
  } else if (fontChanged) {
    l->computeTextExtent();
    geometry = true;
  }
  // Automatic dimensions are derived again from the current extent; a dimension fixed by the
  // caller stays, even if the text no longer fits.
  if (geometry) {
    if (l->autoWidth) {
      l->width = static_cast<std::uint32_t>(l->textWidth) + l->marginRight + l->marginLeft;
      l->preferredWidth = static_cast<std::int32_t>(l->width);
    }
    if (l->autoHeight) {
      l->height = static_cast<std::uint32_t>(l->textHeight) + l->marginBottom + l->marginTop;
      l->preferredHeight = static_cast<std::int32_t>(l->height);
    }
  }
  bool redisplay = geometry;
  if (cur->justification != l->justification) {
    l->applyJustification();
    redisplay = true;
  }
  // A widget is effectively sensitive when it and its ancestors both are. Changing its own flag
  // under an insensitive ancestor therefore causes no repaint, while a change of the ancestor flag
  // does.
  if ((cur->sensitive && cur->ancestorSensitive) != (l->sensitive && l->ancestorSensitive) ||
      cur->ancestorSensitive != l->ancestorSensitive)
    redisplay = true;
  // Does not set redisplay, because applyForeground invalidates the window itself.
  if (cur->foregroundColor != l->foregroundColor) l->applyForeground();
  return redisplay;
}

std::uint32_t TsLabelWidgetRec::alignmentStyle(std::uint32_t justification, bool wordWrap) {
  switch (justification) {
    case 0:
      return kTsSsCenter;
    case 2:
      return kTsSsRight;
    // Word wrap makes a difference for left-aligned text alone; centre and right ignore the flag.
    default:
      return wordWrap ? kTsSsLeft : kTsSsLeftNoWordWrap;
  }
}

void TsLabelWidgetRec::computeTextExtent() {
  // Empty text has no width but keeps the height of a line, so an automatic label does not
  // collapse to its margins. Without a font set the former textHeight stands.
  if (!label || !*label) {
    textWidth = 0;
    if (fontSet) textHeight = fontSet->description().height;
    return;
  }
  // Text cannot be measured without a font, so an automatic size comes down to the margins.
  if (!fontSet) {
    textWidth = textHeight = 0;
    return;
  }
  TsSize size{0, 0};
  fontSet->textExtent(label, 0, &size);
  textWidth = size.cx;
  textHeight = size.cy;
}

void TsLabelWidgetRec::createWindow(void* parentWindow) {
  std::uint32_t style =
      kTsWidgetWindowStyle | kTsSsNoPrefix | alignmentStyle(justification, wordWrap != 0);
  nativeWindow = ws().createKindWindow(this, TsWindowSystem::Kind::kStatic, parentWindow,
                                       wideText(label), style, 0, x, y, static_cast<int>(width),
                                       static_cast<int>(height), kTsLabelControlId);
  if (!nativeWindow) tsReportCreateWindowFailed(this, "TsLabelWidgetRec", "label", __LINE__);
}

void TsLabelWidgetRec::windowCreated() {
  if (isRealized()) {
    // Sends what setValues had to hold back before there was a window. Alignment is not among it,
    // as createWindow already put it in the style.
    if (fontSet) ws().setFont(nativeWindow, fontSet->font());
    ws().setText(nativeWindow, wideText(label));
    applyForeground();
  }
  TsPaneWidgetRec::windowCreated();
}

void TsLabelWidgetRec::applyForeground() {
  if (!isRealized()) return;
  ws().setTextColor(nativeWindow, tsServerColorToColorRef(foregroundColor));
  ws().invalidate(nativeWindow);
}

void TsLabelWidgetRec::applyJustification() {
  if (!isRealized()) return;
  std::uint32_t bits = justification == 0   ? kTsSsCenter
                       : justification == 2 ? kTsSsRight
                                            : kTsSsLeft;
  // The mask 3 limits the change to the two low style bits, where Windows static controls keep
  // left, centre and right as 0, 1 and 2; the other bits stay as created.
  ws().replaceStyle(nativeWindow, 3, bits);
}

int TsLabelWidgetRec::queryGeometry(const TsWidgetGeometry* intended, TsWidgetGeometry* preferred) {
  preferred->requestMode = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  preferred->width = static_cast<std::uint32_t>(preferredWidth);
  preferred->height = static_cast<std::uint32_t>(preferredHeight);
  // Already having the preferred size is tested first, so the answer is then no even to a matching
  // proposal, unlike in the header bar. With 58x20 preferred and 40x20 current, a proposal of
  // 58x20 gets yes and 50x20 gets almost.
  if (preferred->width == width && preferred->height == height) return kTsGeometryNo;
  constexpr std::uint32_t both = TsWidgetGeometry::kWidth | TsWidgetGeometry::kHeight;
  if ((intended->requestMode & both) == both && intended->width == preferred->width &&
      intended->height == preferred->height)
    return kTsGeometryYes;
  return kTsGeometryAlmost;
}
