// The class guard and the graphic parts' default operations.
#include "ts_views.h"

#include "ts_callback.h"
#include "ts_classes_menus.h"
#include "ts_classes_objects.h"
#include "ts_classes_shells.h"
#include "ts_classes_views.h"
#include "ts_object.h"

// Maps a guard kind to its class record and tests whether an object's class chain contains a given
// record. Records are compared by address, so a class is recognised by its record and not by a
// name.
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
  // Reached only by a value outside the enumerators; tsPassesGuard() answers false for the null
  // record.
  return nullptr;
}

const TsObjectClassRec* tsShellClass() { return &tsShellClassRec; }

bool tsPassesGuard(const TsObjectRec* object, const TsObjectClassRec* record) {
  if (!object || !record) return false;
  // Starts at the object's own class, so an exact match passes as well as a subclass.
  for (const TsObjectClassRec* c = object->objectClass; c; c = c->superclass())
    if (c == record) return true;
  return false;
}

