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
#pragma once

#include "ts_error.h"
#include "ts_hashmap.h"
#include "ts_quark.h"
#include "ts_resource.h"
#include "ts_types.h"
