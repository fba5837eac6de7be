// Shared by the request reader's files: the state of the request being read
// or handled, and the helpers over it.
#pragma once

#include <cstdint>

#include "al_alloc.h"
#include "ds_request.h"
#include "ds_vocab.h"

constexpr int kDsPoolSlots = 2;
constexpr int kDsPoolSlotSize = 128;
// Whatever the setting says, a value stays within 1 GB, so that its size
// and the NUL after it fit a 32-bit length.
constexpr long kDsHardValueLimit = 0x40000000L;

// Everything the reader keeps between calls, in one place.
struct DsRequestState {
  DsAttributeEntry rows[kDsAttributeRows];
  int count;      // rows the current request offers to the accessors
  int pool_used;  // small-value slots in use
  char pool[kDsPoolSlots][kDsPoolSlotSize];
  int request_error;  // set by the client's error sink on a fatal report
  DsReceivedTextHook text_hook;
  // The allocation cap: a setting, so that a site with large data values
  // can raise it.
  int32_t max_value;
  // The budget of all values of one frame together, and what the frame
  // being read has used of it.
  int32_t max_frame;
  long long frame_used;
  bool unknown_type_reported;  // a row of a type without a wire form was refused
  bool unknown_id_reported;    // a row of an unknown id was refused
  bool settings_registered;
};
extern DsRequestState ds_request;

inline void* ds_request_allocate(long size, const char* tag) {
  return mal_malloc(size, tag, MAL_BASE0 | MAL_FREEABLE, 0, nullptr);
}

// The rows the accessors see: up to the count, stopping at the first empty one.
inline int ds_rows_in_use() {
  int n = 0;
  while (n < ds_request.count && n < kDsAttributeRows && ds_request.rows[n].id != 0) ++n;
  return n;
}

inline bool ds_request_present(int id) { return ds_presence_test(ds_request_presence, id); }
