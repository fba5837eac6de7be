// The menu button: a push button that drops a popup menu below itself and
// reports the command chosen there. Its window is the owner-drawn menu
// button of the native window layer (through the menu windows).
#include <typeinfo>

#include "ts_callback.h"
#include "ts_classes_buttons.h"
#include "ts_classes_menus.h"
#include "ts_controls.h"
#include "ts_fontset.h"
#include "ts_menu.h"
#include "xcscstring.h"

namespace {
// WS_CHILD with the owner-drawn button style; no WS_CLIPSIBLINGS.
constexpr std::uint32_t kMenuButtonStyle = 0x4000000B;
}  // namespace

void TsMenuButtonWidgetRec::createWindow(void* parentWindow) {
  nativeWindow =
      TsMenuWindows::instance().createMenuButton(this, parentWindow, kMenuButtonStyle, x, y,
                                                 static_cast<int>(width), static_cast<int>(height));
  if (!nativeWindow) tsReportWindowFailure(this, "TsMenuButtonWidgetRec", "mbutton", __LINE__);
}

void TsMenuButtonWidgetRec::windowCreated() {
  realizeMenu();
  // The push button's step: the look, the font, the text, the base step.
  TsPushButtonWidgetRec::windowCreated();
}

void TsMenuButtonWidgetRec::setDefaultLook(bool on) {
  if (isRealized()) TsMenuWindows::instance().setMenuButtonDefault(nativeWindow, on);
}

void TsMenuButtonWidgetRec::activate() {
  if (isRealized()) TsMenuWindows::instance().trackMenuButton(nativeWindow);
}

void TsMenuButtonWidgetRec::computeTextExtent() {
  TsLabelWidgetRec::computeTextExtent();
  textWidth += 6 + textHeight * 6 / 10;
}

void TsMenuButtonWidgetRec::callPopupCallback(std::int32_t value) {
  flushChanges(false);
  if (!tsObjectIsLive(this)) return;
  tsCallAll(popupCallback, reinterpret_cast<TsPointer>(static_cast<std::intptr_t>(value)));
}

void* TsMenuButtonWidgetRec::popupMenuHandle() const {
  auto* m = dynamic_cast<TsPopupMenuRec*>(menuRef.get());
  return m && !m->beingDestroyed ? m->nativeMenu() : nullptr;
}

void TsMenuButtonWidgetRec::realizeMenu() {
  auto* m = dynamic_cast<TsPopupMenuRec*>(menuRef.get());
  if (m && !m->beingDestroyed && !m->isRealized()) m->realize();
}

void TsMenuButtonClassRec::initialize(TsObjectRec*, TsObjectRec* newObject, ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsMenuButtonClassRec))) return;
  auto* w = static_cast<TsMenuButtonWidgetRec*>(newObject);
  w->menuRef.reset(w->menu && tsObjectIsLive(w->menu) ? w->menu : nullptr);
}

Boolean TsMenuButtonClassRec::setValues(TsObjectRec* current, TsObjectRec*, TsObjectRec* newObject,
                                        ArgList, Cardinal) {
  if (!tsDefinesOperation(this, typeid(TsMenuButtonClassRec))) return 0;
  auto* cur = static_cast<TsMenuButtonWidgetRec*>(current);
  auto* w = static_cast<TsMenuButtonWidgetRec*>(newObject);
  if (w->menu != cur->menu) {
    w->menuRef.reset(w->menu && tsObjectIsLive(w->menu) ? w->menu : nullptr);
    w->realizeMenu();
  }
  return 0;
}
