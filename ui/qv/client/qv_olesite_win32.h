// The native item of the graphics window's embedded-object part: the
// client's OLE client item behind the toolkit's item interface
// (ts_olesite.h), installed as the toolkit's OLE site layer.
#pragma once

class TsOleSiteItem;
class TsOleSiteGPartRec;

// Installs the item maker in the toolkit (none natively).
void qvInstallOleSiteNative();

// A new item whose notifications reach PART (what the installed layer
// makes; tests make their own).
TsOleSiteItem* qvNewOleSiteItem(TsOleSiteGPartRec* part);
