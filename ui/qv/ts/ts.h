// The toolkit: class records with superclass chains, typed resources,
// quarks, converters, callbacks, setting and reading values, destroy,
// geometry. This header gathers the toolkit's interfaces:
//   ts_types.h     names, counts, argument lists, the value-size rule
//   ts_hashmap.h   the string hash and the shared map shapes
//   ts_quark.h     quarks, the built-in name table (ts_names.h), the
//                  exit-time registry
//   ts_error.h     the error stream every toolkit report goes through
//   ts_resource.h  descriptors, converters, the conversion cache, the
//                  resource database, argument lists from pairs
//   ts_callback.h  callback objects and lists
//   ts_object.h    object and class records, creation, set and get values,
//                  the destroy protocol, pointers to objects not owned
//   ts_rectobj.h   rectangle objects and geometry negotiation
//   ts_device.h    the graphics device behind the display
//   ts_display.h   the colour table, pixels, shades, the display record
//   ts_fontset.h   the locale step, font requests and font sets
//   ts_image.h     indexed-colour images
//   ts_gc.h        graphics contexts, pens, brushes, cursors
#pragma once

#include "ts_callback.h"
#include "ts_device.h"
#include "ts_display.h"
#include "ts_error.h"
#include "ts_fontset.h"
#include "ts_gc.h"
#include "ts_hashmap.h"
#include "ts_image.h"
#include "ts_object.h"
#include "ts_quark.h"
#include "ts_rectobj.h"
#include "ts_resource.h"
#include "ts_types.h"
