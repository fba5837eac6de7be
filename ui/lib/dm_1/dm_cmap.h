// Colormaps: tables of colours turned into pixels of the toolkit's colour
// table, used by pixmaps made from colour indices. Beside them the query
// procedures of colour cells (the colour chooser) and file objects (the
// file dialog). GUI thread only.
#pragma once

#include <cstdint>

#include "dm_object.h"
#include "ts_types.h"

struct DmObjectClassRec;

struct DmColormapEntry : DmObjectEntry {
  std::int32_t count;  // entries of the pixel table
  TsPixel* pixels;     // the allocator's; entry i is the pixel of colour i
};

// Class procedures of colormaps. Create needs DsNparent (the display),
// else DM_NODISP and nothing is made; it loads DsNcolorTable as change
// does, and without a table holds one pixel, that of colour 0. Change:
// with DsNcolorTable, its values (bounded by a DsNnumColors above 0) become
// the table; an empty table changes nothing. Get answers DsNcolorTable (the
// pixels' colours) and DsNnumColors as asked.
int DmCreateColormap(DmProcessEntry* process, std::int32_t object, const DmObjectClassRec* row);
int DmChangeColormap(DmProcessEntry* process, DmObjectEntry* entry);
int DmGetColormap(DmProcessEntry* process, DmObjectEntry* entry);
void DmDestroyColormap(DmObjectEntry* entry);

// The colormap ID of PROCESS, or null when it names none.
DmColormapEntry* DmFindColormap(DmProcessEntry* process, std::int32_t id);

// A colour cell's query: the colour chooser opens on the cell's colour;
// the colour chosen (the old one on Cancel) becomes the cell's and is
// answered as DsNbackground.
int DmQueryColorCellProc(DmProcessEntry* process, DmObjectEntry* entry);
// A file object's query: the request's dialog attributes are applied, the
// dialog is shown, and the dialog's results are answered as asked.
int DmQueryFileProc(DmProcessEntry* process, DmObjectEntry* entry);

// Sets the class procedures of colormaps, colour cells' and file objects'
// queries.
void DmInstallColormapProcs();
