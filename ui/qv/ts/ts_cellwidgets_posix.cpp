// Without Windows the base has no window to paint in.
#include "ts_cellwidgets.h"

TsCellPainter* tsCellPainterFor(TsBaseWidget*) { return nullptr; }
void tsCellPainterDone(TsCellPainter*) {}
