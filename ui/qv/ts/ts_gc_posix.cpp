// Pens, brushes and cursors without a Windows screen: the same decisions
// (and their reports), but no objects.
#include "ts_error.h"
#include "ts_gc.h"

void* TsGCRec::createPen() const {
  (void)penSpec();
  return nullptr;
}

void* TsGCRec::createBrush() const {
  (void)brushSpec();
  return nullptr;
}

void TsGCRec::setUpDc(void*, bool) const {}
void TsGCRec::setUpDcForFillText(void*) const {}

TsCursorRec::TsCursorRec(int) {
  tsReport(0, "TsCursor", "TsCursor(TsCursorType )", "cursor", __LINE__,
           "Failed to create a cursor");
}
