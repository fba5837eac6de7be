// The message box widget's class operations: the server's values are
// normalised once, when the box is created, and never changed afterwards.
#include <cstring>
#include <typeinfo>

#include "ts_classes_shells.h"
#include "ts_display.h"
#include "ts_error.h"
#include "ts_image.h"
#include "ts_msgbox.h"
#include "ts_msgboxwin.h"
#include "ts_shell.h"
#include "ts_widgets.h"
#include "xcscstring.h"

namespace {
char* ownedText(const char* text) { return tsDupString(text ? text : ""); }
constexpr int kButtonFaceColor = 15;  // COLOR_BTNFACE

TsMessageBoxWindows g_noBoxes;
TsMessageBoxWindows* g_boxes = &g_noBoxes;
}  // namespace

void* TsMessageBoxWindows::createBox(TsMessageBoxWidgetRec*, void*, bool, bool) { return nullptr; }
void TsMessageBoxWindows::fillBox(void*, TsMessageBoxWidgetRec*, void*) {}
void TsMessageBoxWindows::enableOwner(void*, bool) {}
void TsMessageBoxWindows::beep(unsigned) {}
TsMessageBoxWindows& TsMessageBoxWindows::instance() { return *g_boxes; }
void TsMessageBoxWindows::install(TsMessageBoxWindows* windows) {
  g_boxes = windows ? windows : &g_noBoxes;
}

void TsMessageBoxClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsMessageBoxClassRec))) return;
  auto* w = static_cast<TsMessageBoxWidgetRec*>(newObject);
  w->titleText = ownedText(w->titleText);
  w->string = ownedText(w->string);

  w->messageText = tsPrepareBoxMessage(XcsCString(w->string).text());

  // The server's list stays as it is; the box works on its own expansion.
  const TsBoxButtons b = tsExpandBoxButtons(w->buttons.values, w->buttons.count);
  if (b.unknownCode) tsReportUnknownBoxButton(w->name);
  auto* own = new std::int32_t[b.codes.size()];
  std::memcpy(own, b.codes.data(), b.codes.size() * sizeof(std::int32_t));
  w->buttons = {static_cast<std::uint32_t>(b.codes.size()), own};
  w->ownsButtons = 1;

  w->cancelCode = tsBoxCancelCode(b.codes);

  const TsBoxNames names = tsPadBoxNames(w->buttonNames ? w->buttonNames : "", b.codes.size());
  w->buttonNames = tsDupString(names.names.c_str());
  if (names.padded) tsReportBoxNameCount(w->name);

  w->defaultButton = tsBoxDefaultButton(w->defaultButton, b.codes);

  // The display manager hands a standard symbol (a value below 1) in
  // "image" as it stands: it is the symbol, not an image to read.
  if (const auto raw = reinterpret_cast<std::intptr_t>(w->image); raw < 1 && raw > -65536) {
    if (raw < 0) w->pixmap = static_cast<std::int32_t>(raw);
    w->image = nullptr;
  }
  TsImageRec::destroyBitmap(w->symbolBitmap);
  w->symbolBitmap = nullptr;
  if (auto* picture = static_cast<TsImageRec*>(w->image)) {
    TsPixel face = TsColorTable::instance().systemColorPixel(kButtonFaceColor);
    w->symbolBitmap = picture->createBitmap(&face);
  }
  w->parentWindow = nullptr;
}

void TsMessageBoxWidgetRec::createWindow(void* parent) {
  parentWindow = parent;
  nativeWindow = TsMessageBoxWindows::instance().createBox(this, parent, cancelCode != 0,
                                                           TsShellWindows::instance().rightToLeft);
  if (!nativeWindow) {
    parentWindow = nullptr;
    tsReportCreateWindowFailed(this, "TsMessageBoxWidgetRec", "messagebox", __LINE__);
  }
}

void TsMessageBoxWidgetRec::windowCreated() {
  if (isRealized()) {
    TsMessageBoxWindows& boxes = TsMessageBoxWindows::instance();
    // Modal for the window it was made for: the owner is disabled before the
    // box is shown, so no input reaches the owner while the box is up.
    if (parentWindow) boxes.enableOwner(parentWindow, false);
    boxes.fillBox(nativeWindow, this, parentWindow);
  }
  TsWidgetRec::windowCreated();
}

void TsMessageBoxWidgetRec::map() {
  if (isRealized()) {
    const int type = tsBoxBeepType(pixmap, image != nullptr);
    if (type >= 0) TsMessageBoxWindows::instance().beep(static_cast<unsigned>(type));
  }
  TsShellWidgetRec::map();
}

void TsMessageBoxWidgetRec::callSelectCallback(int code) {
  tsCallAll(selectCallback, reinterpret_cast<TsPointer>(static_cast<std::intptr_t>(code)));
}

void TsMessageBoxWidgetRec::askHelp() { callHelpCallbacks(-1, -1, -1, 0); }

void TsMessageBoxClassRec::destroy(TsObjectRec* object) {
  if (!tsDefinesOperation(this, typeid(TsMessageBoxClassRec))) return;
  auto* w = static_cast<TsMessageBoxWidgetRec*>(object);
  tsFreeString(w->titleText);
  tsFreeString(w->string);
  tsFreeString(w->buttonNames);
  w->titleText = w->string = w->buttonNames = nullptr;
  if (w->ownsButtons) delete[] w->buttons.values;
  w->buttons = {};
  w->ownsButtons = 0;
  TsImageRec::destroyBitmap(w->symbolBitmap);
  w->symbolBitmap = nullptr;
  if (w->parentWindow) TsMessageBoxWindows::instance().enableOwner(w->parentWindow, true);
  w->parentWindow = nullptr;
}

Boolean TsMessageBoxClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                        ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsMessageBoxClassRec))) return 0;
  auto* cur = static_cast<TsMessageBoxWidgetRec*>(current);
  auto* w = static_cast<TsMessageBoxWidgetRec*>(newObject);
  // Values set now would replace what the box owns with the shell's
  // pointers: the box keeps its own.
  w->titleText = cur->titleText;
  w->string = cur->string;
  w->buttons = cur->buttons;
  w->defaultButton = cur->defaultButton;
  w->buttonNames = cur->buttonNames;
  w->pixmap = cur->pixmap;
  w->image = cur->image;
  return 0;
}
