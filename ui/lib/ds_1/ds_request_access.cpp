// The accessors of the request table, with the copying and freeing of
// values.
#include <cstring>

#include "ds_error.h"
#include "ds_request.h"
#include "ds_request_int.h"
#include "ds_vocab.h"

namespace {

constexpr const char* kSource = "ui/lib/ds_1/ds_rreq";

// Whether VALUE points into the small-value pool.
bool in_pool(intptr_t value) {
  // The addresses are compared as integers because relational comparison of pointers into
  // unrelated objects is unspecified in C++. The end is exclusive: the address just behind the
  // pool does not count as inside.
  const auto v = static_cast<uintptr_t>(value);
  const auto base = reinterpret_cast<uintptr_t>(ds_request.pool);
  return v >= base && v < base + sizeof ds_request.pool;
}

bool is_pointer_type(DsDataType t) {
  return t == DS_DATA || t == DS_SHORTARRAY || t == DS_LONGARRAY || t == DS_POINTARRAY;
}

}  // namespace

int DsGetRequestError() { return ds_request.request_error; }
void DsSetRequestError(int on) { ds_request.request_error = on; }

void DsClearRequest() {
  // Every row is visited, not just the counted ones. This comes before the pool is reset, and each
  // row is left empty, which ends the id searches.
  for (DsAttributeEntry& row : ds_request.rows) DsFreeAttributeEntry(&row);
  ds_request.count = 0;
  ds_presence_clear(ds_request_presence);
  ds_request.pool_used = 0;
  ds_request.frame_used = 0;
  ds_request.unknown_type_reported = false;
  ds_request.unknown_id_reported = false;
}

// For data and arrays *VALUE is the row's own pointer, not a copy, unless TAKE is set and the
// value lies in the pool. Strings ignore TAKE, so the row goes on owning them.
int DsGetMessageAttribute(DsAttributeEntry* row, intptr_t* value, int take) {
  const DsDataType type = DsDataTypeOfAttribute(row->id);
  switch (type) {
    case DS_INT:
    case DS_LONG:
    case DS_STRING:
      *value = row->value;
      return 1;
    case DS_DATA:
    case DS_SHORTARRAY:
    case DS_LONGARRAY:
    case DS_POINTARRAY:
      *value = row->value;
      if (take && row->value && in_pool(row->value)) {
        // A short value lives in the pool, which the next request reuses:
        // the taker gets a copy of its own to keep and free.
        const int32_t n = row->length < 0 ? 0 : row->length;
        // One byte more than the length leaves room for the NUL. If the allocation fails the row
        // is unchanged and still holds its value.
        auto* copy = static_cast<char*>(ds_request_allocate(n + 1L, "ui/lib/ds_1/ds_rreq@take"));
        if (!copy) {
          *value = 0;
          return 0;
        }
        std::memcpy(copy, reinterpret_cast<const char*>(row->value), static_cast<size_t>(n));
        copy[n] = '\0';
        *value = reinterpret_cast<intptr_t>(copy);
      }
      // With the flag cleared, DsFreeAttributeEntry empties the row later without freeing the
      // buffer, which now belongs to the taker. The row still points to it until then.
      if (take) row->owned = 0;
      return 1;
    default:
      ds_report(kSource, __LINE__, "DsGetMessageAttribute", DS_SEVERITY_ERROR, DS_UNKNOWNDATA,
                static_cast<int>(type));
      return 1;
  }
}

int DsFindRequestAttribute(int id) {
  const int n = ds_rows_in_use();
  for (int i = 0; i < n; ++i)
    if (ds_request.rows[i].id == id) return i;
  return -1;
}

int DsGetAttribute(int id, intptr_t* value) {
  if (id < 1 || id >= ds_attribute_count) DsDataTypeOfAttribute(id);  // reports the id
  const int i = DsFindRequestAttribute(id);
  if (i < 0) {
    *value = 0;
    return 0;
  }
  return DsGetMessageAttribute(&ds_request.rows[i], value, 0);
}

int DsTakeAttribute(int id, intptr_t* value) {
  if (id < 1 || id >= ds_attribute_count) DsDataTypeOfAttribute(id);
  const int i = DsFindRequestAttribute(id);
  if (i < 0) return 0;
  return DsGetMessageAttribute(&ds_request.rows[i], value, 1);
}

// Presence is kept apart from the rows, so an id can be marked here without any row carrying it.
int DsIsAttributeSet(int id) { return ds_request_present(id) ? 1 : 0; }
void DsMarkAttributeSet(int id) { ds_presence_mark(ds_request_presence, id); }

int DsNumberOfRequestAttributes() { return ds_request.count; }

int DsRequestAttributeId(int index) {
  if (index < 0 || index >= ds_request.count || index >= kDsAttributeRows) return 0;
  return ds_request.rows[index].id;
}

int DsRequestAttributeValue(int index, intptr_t* value) {
  if (index < 0 || index >= ds_request.count || index >= kDsAttributeRows ||
      !ds_request.rows[index].id)
    return 0;
  return DsGetMessageAttribute(&ds_request.rows[index], value, 0);
}

DsAttributeEntry* DsRequestAttributeRow(int index) {
  if (index < 0 || index >= ds_request.count || index >= kDsAttributeRows) return nullptr;
  return &ds_request.rows[index];
}

// For arrays this counts elements, not bytes: a DS_LONGARRAY of 3 gives 3, though it fills 12
// bytes. An absent attribute gives 0, as an empty one does.
int32_t DsRequestAttributeLength(int id) {
  const int i = DsFindRequestAttribute(id);
  return i < 0 ? 0 : ds_request.rows[i].length;
}

// DESTINATION is overwritten without being freed, so a value it owned must be released first.
void DsCopyAttributeEntry(DsAttributeEntry* destination, const DsAttributeEntry* source) {
  *destination = *source;
  const DsDataType type = DsDataTypeOfAttribute(source->id);
  // The 64-bit type keeps the multiplications below from overflowing: a length of 0x7FFFFFFF times
  // 4 is 8589934588.
  const long long n = source->length < 0 ? 0 : source->length;
  long long wanted;
  switch (type) {
    case DS_STRING:
    case DS_DATA:
      wanted = n + 1;
      break;  // the copy keeps the NUL after the value
    case DS_SHORTARRAY:
      wanted = n * 2;
      break;
    case DS_LONGARRAY:
    case DS_POINTARRAY:
      wanted = n * 4;
      break;
    default:
      return;
  }
  // The struct assignment also copied the pointer and its ownership. Both are dropped before
  // anything can fail, or two rows would free the same buffer. On failure the copy keeps its id
  // and length but has a null value.
  destination->owned = 0;
  destination->value = 0;
  if (!source->value) return;
  if (wanted > kDsHardValueLimit) {
    ds_report(kSource, __LINE__, "DsCopyAttributeEntry", DS_SEVERITY_ERROR, DS_CANNOTALLOC,
              static_cast<int>(wanted > 0x7FFFFFFF ? 0x7FFFFFFF : wanted));
    return;
  }
  const long bytes = static_cast<long>(wanted);
  auto* copy = static_cast<char*>(ds_request_allocate(bytes, "ui/lib/ds_1/ds_rreq@copy"));
  if (!copy) return;
  if (type == DS_STRING || type == DS_DATA) {
    // A length of 5 allocates 6 bytes: 0 to 4 are copied and the NUL goes to 5.
    std::memcpy(copy, reinterpret_cast<const char*>(source->value), static_cast<size_t>(n));
    copy[n] = '\0';
  } else {
    std::memcpy(copy, reinterpret_cast<const void*>(source->value), static_cast<size_t>(bytes));
  }
  destination->value = reinterpret_cast<intptr_t>(copy);
  destination->owned = 1;
}

void DsFreeAttributeEntry(DsAttributeEntry* row) {
  if (row->owned && row->value) {
    // The type is looked up through the id, so this must precede the reset of the row. Values not
    // owned, such as taken ones, are merely forgotten.
    const DsDataType type = DsDataTypeOfAttribute(row->id);
    if (type == DS_STRING || is_pointer_type(type))
      mal_free(reinterpret_cast<void*>(row->value), "ui/lib/ds_1/ds_rreq@free");
  }
  *row = DsAttributeEntry{};
}

void DsFreeAttributeArray(DsAttributeEntry* array, int count) {
  if (!array) return;
  // The rows hold the only pointers to their values, so they are freed before the array.
  for (int i = 0; i < count; ++i) DsFreeAttributeEntry(&array[i]);
  mal_free(array, "ui/lib/ds_1/ds_rreq@array");
}
