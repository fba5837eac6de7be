// The clipboard object in the native build, which has no clipboard: every
// transfer finds it unopenable.
#include "ts_appobj.h"
#include "ts_classes_objects.h"
#include "ts_error.h"

void TsClipboardObjectRec::transferToWinClipboard() {
  if (format != 3) return;
  if (fieldData.data)
    error = kTsClipNotOpened;
  else
    tsReport(0, "TsClipboardObjectRec", "transferToWinClipboard", __FILE__, __LINE__,
             "Attribute DsNfieldData must contain a value");
  action = 0;
  format = 0;
}

int TsClipboardObjectRec::transferFromWinClipboard() {
  error = kTsClipNotOpened;
  action = 0;
  format = 0;
  return error;
}

void TsClipboardObjectRec::readPicture(bool) { error = kTsClipNotOpened; }
