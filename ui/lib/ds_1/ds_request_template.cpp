// The template operations: copies of the current request's rows, merging a
// request into a template and adding a template's rows to a request.
#include "ds_error.h"
#include "ds_request.h"
#include "ds_request_int.h"
#include "ds_vocab.h"

namespace {

constexpr const char* kSource = "ui/lib/ds_1/ds_rreq";

// Whether the request table has room for one more row.
bool table_has_room() { return ds_rows_in_use() < kDsAttributeRows; }

}  // namespace

// Rows in use are counted first, then copied into a new array that becomes the caller's. On a
// failed allocation the result is 0 with *array null and *count 0.
int DsCopyRequestAttributes(DsAttributeEntry** array, int* count) {
  const int n = ds_rows_in_use();
  // An empty request still asks for one row, so a null array means only that the allocation
  // failed.
  auto* out = static_cast<DsAttributeEntry*>(ds_request_allocate(
      static_cast<long>(sizeof(DsAttributeEntry)) * (n ? n : 1), "ui/lib/ds_1/ds_rreq@tmpl"));
  *array = out;
  *count = 0;
  if (!out) return 0;
  int k = 0;
  for (int i = 0; i < n; ++i) {
    // Skipped rows leave no gap, since k advances only on a copy: five rows with one DsNparent
    // give a count of 4 in room for 5.
    if (ds_request.rows[i].id == DsNparent || ds_request.rows[i].id == DsNobjectType) continue;
    DsCopyAttributeEntry(&out[k++], &ds_request.rows[i]);
  }
  *count = k;
  return 1;
}

// Works in two passes: rows whose id the request also has are replaced in place, then the
// request's unmatched rows are appended. Running out of room is reported but still returns 1; only
// a failed allocation returns 0, and the replacements made by then stay.
int DsMergeRequestIntoAttributes(DsAttributeEntry** array, int* count) {
  const int n = ds_rows_in_use();
  bool merged[kDsAttributeRows] = {};
  for (int j = 0; j < *count; ++j) {
    const int i = DsFindRequestAttribute((*array)[j].id);
    if (i < 0) continue;
    DsFreeAttributeEntry(&(*array)[j]);
    DsCopyAttributeEntry(&(*array)[j], &ds_request.rows[i]);
    merged[i] = true;
  }
  int extra = 0;
  for (int i = 0; i < n; ++i)
    if (!merged[i]) ++extra;
  if (extra == 0) return 1;
  int room = kDsAttributeRows - *count;
  if (room < 0) room = 0;
  // With room for 2 and 5 unmatched rows, the first 2 in request order are kept.
  if (extra > room) {
    // A template keeps at most as many rows as a request can hold.
    ds_report(kSource, __LINE__, "DsMergeRequestIntoAttributes", DS_SEVERITY_ERROR, DS_INTERR);
    extra = room;
  }
  if (extra == 0) return 1;
  const long bytes = static_cast<long>(sizeof(DsAttributeEntry)) * (*count + extra);
  auto* grown = static_cast<DsAttributeEntry*>(
      *array ? mal_realloc(*array, bytes, "ui/lib/ds_1/ds_rreq@merge")
             : ds_request_allocate(bytes, "ui/lib/ds_1/ds_rreq@merge"));
  if (!grown) return 0;
  *array = grown;
  for (int i = 0; i < n && extra > 0; ++i) {
    if (merged[i]) continue;
    DsCopyAttributeEntry(&grown[(*count)++], &ds_request.rows[i]);
    --extra;
  }
  return 1;
}

int DsAddMissingAttributes(const DsAttributeEntry* array, int count) {
  int n = ds_rows_in_use();
  const int t = DsFindRequestAttribute(DsNtemplate);
  if (t >= 0) {
    // The last row fills the hole, so row order is not kept: A, template, B becomes A, B. The old
    // last slot must be emptied, or two rows would hold the same value.
    DsFreeAttributeEntry(&ds_request.rows[t]);
    ds_request.rows[t] = ds_request.rows[n - 1];
    ds_request.rows[n - 1] = DsAttributeEntry{};
    --n;
  }
  // The count must follow n here and after each added row, because ds_rows_in_use looks no further
  // than it.
  ds_request.count = n;
  bool reported = false;
  for (int j = 0; j < count; ++j) {
    // The request's own value wins over the template's. A presence mark alone does not settle it;
    // the row must be in the table too.
    if (ds_request_present(array[j].id) && DsFindRequestAttribute(array[j].id) >= 0) continue;
    if (!table_has_room()) {
      if (!reported)
        ds_report(kSource, __LINE__, "DsAddMissingAttributes", DS_SEVERITY_ERROR, DS_INTERR);
      reported = true;
      continue;
    }
    DsCopyAttributeEntry(&ds_request.rows[n], &array[j]);
    DsMarkAttributeSet(array[j].id);
    ds_request.count = ++n;
  }
  return reported ? 0 : 1;
}
