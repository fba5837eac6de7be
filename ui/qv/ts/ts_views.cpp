// The class guard and the graphic parts' default operations.
#include "ts_views.h"

#include "ts_callback.h"
#include "ts_classes_menus.h"
#include "ts_classes_objects.h"
#include "ts_classes_shells.h"
#include "ts_classes_views.h"
#include "ts_object.h"

const TsObjectClassRec* tsGuardClass(TsGuardKind kind) {
  switch (kind) {
    case TsGuardKind::kText:
      return &tsTextClassRec;
    case TsGuardKind::kBaseWindow:
      return &tsBaseWidgetClassRec;
    case TsGuardKind::kCharacterWindow:
      return &tsCWinWidgetClassRec;
    case TsGuardKind::kGraphicsWindow:
      return &tsGWinWidgetClassRec;
    case TsGuardKind::kMenuBar:
      return &tsBarMenuClassRec;
    case TsGuardKind::kPopupMenu:
      return &tsPopupMenuClassRec;
    case TsGuardKind::kToolBar:
      return &tsToolBarClassRec;
    case TsGuardKind::kStatusBar:
      return &tsStatusBarClassRec;
    case TsGuardKind::kFileObject:
      return &tsFileObjectClassRec;
    case TsGuardKind::kClipboardObject:
      return &tsClipboardObjectClassRec;
  }
  return nullptr;
}

const TsObjectClassRec* tsShellClass() { return &tsShellClassRec; }

bool tsPassesGuard(const TsObjectRec* object, const TsObjectClassRec* record) {
  if (!object || !record) return false;
  for (const TsObjectClassRec* c = object->objectClass; c; c = c->superclass())
    if (c == record) return true;
  return false;
}

TsGPartRec* TsGPartList::findPart(int id) const {
  for (TsGPartRec* p = first; p; p = p->next) {
    if (p->id == id) return p;
    if (TsGPartList* m = p->members())
      if (TsGPartRec* found = m->findPart(id)) return found;
  }
  return nullptr;
}

TsGPartRec::~TsGPartRec() { delete popupMenu; }
void TsGPartRec::setVisible(bool visible, bool, TsGUpdateList*) {
  if (visible)
    state |= kTsPartVisible;
  else
    state &= ~kTsPartVisible;
}
void TsGPartRec::setGC(const TsGCRec*, TsGUpdateList*) {}
void TsGPartRec::getGC(TsGCRec*) {}
void TsGPartRec::setPoints(int, const TsPoint*, TsGUpdateList*) {}
void TsGPartRec::getPoints(int* count, const TsPoint** points) {
  if (count) *count = 0;
  if (points) *points = nullptr;
}
void TsGPartRec::setText(const char*, TsGUpdateList*) {}
void TsGPartRec::getText(const char** text) {
  if (text) *text = nullptr;
}
void TsGPartRec::setAlignment(int, TsGUpdateList*) {}
void TsGPartRec::getAlignment(int* value) {
  if (value) *value = 0;
}
void TsGPartRec::moveOriginTo(int, int, TsGUpdateList*) {}
void TsGPartRec::moveBoxTo(int, int, TsGUpdateList*) {}
void TsGPartRec::resizeBox(int, int, TsGUpdateList*) {}
void TsGPartRec::origin(int* x, int* y) {
  if (x) *x = 0;
  if (y) *y = 0;
}
void TsGPartRec::bounds(std::int32_t* x, std::int32_t* y, std::int32_t* width,
                        std::int32_t* height) {
  *x = *y = *width = *height = 0;
}
void TsGPartRec::markDirty(TsGUpdateList*) {}
void TsGPartRec::storeImage(int, int, TsImageRec*) {}

TsOleSiteGPartRec::~TsOleSiteGPartRec() { delete callback; }
