// The converter registry, its value cache and the conversion entry point.
#include <cstring>

#include "ts_error.h"
#include "ts_grid.h"
#include "ts_resource.h"

namespace {

// A heap copy of SIZE bytes (a zero size gives an empty non-null block).
unsigned char* copyBytes(const void* bytes, std::size_t size) {
  auto* p = new unsigned char[size ? size : 1];
  if (size) std::memcpy(p, bytes, size);
  return p;
}

}  // namespace

// Each cell owns both byte blocks. The result is null for a cell whose conversion has not
// succeeded, which delete[] accepts.
TsrmValueList::~TsrmValueList() {
  while (Cell* c = head) {
    head = c->next;
    delete[] c->source;
    delete[] c->result;
    delete c;
  }
}

TsrmConverter::~TsrmConverter() { delete cache_; }

// The old cache is dropped because its results came from the previous procedure.
void TsrmConverter::set(TsrmConverterProc proc, const TsrmValue* args, Cardinal count, bool cache) {
  proc_ = proc;
  args_ = args;
  count_ = count;
  delete cache_;
  cache_ = cache ? new TsrmValueListMap() : nullptr;
}

// Without a cache the procedure runs on each call. With one, the source bytes are the key, and the
// procedure runs only when no stored result fits.
bool TsrmConverter::operator()(const TsrmValue* from, TsrmValue* to, TsPointer* data) {
  if (!proc_) {
    TsErrorStream& e = TsErrorStream::instance();
    e.setContext(0, "TsrmConverter", "operator()(const TsrmValue * , TsrmValue * , TsPointer * )",
                 "rmtype", __LINE__);
    e << "cannot convert from " << from_ << " to " << to_;
    e.flush();
    return false;
  }
  if (!cache_) return proc_(nullptr, nullptr, nullptr, from, to, data);

  const void* bytes = from->size ? from->addr : nullptr;
  TsrmValueList* list = cache_->findOrCreate(tsBytesHash(bytes, bytes ? from->size : 0))->value;
  // Different sources can have the same hash and share a list, so size and bytes decide the match.
  TsrmValueList::Cell* cell = list->head;
  for (; cell; cell = cell->next)
    if (cell->sourceSize == from->size &&
        (from->size == 0 || std::memcmp(cell->source, bytes, from->size) == 0))
      break;
  // The new cell goes in before the conversion runs, with no result. If the conversion fails the
  // cell stays without one, and the next call with the same source tries again.
  if (!cell) {
    cell =
        new TsrmValueList::Cell{from->size, copyBytes(bytes, from->size), 0, nullptr, list->head};
    list->head = cell;
  }
  // A cached result serves only a destination of the width it was made for;
  // any other width converts afresh and replaces it.
  if (cell->result && cell->resultSize == to->size) {
    std::memcpy(to->addr, cell->result, to->size);
    return true;
  }
  bool ok = proc_(nullptr, nullptr, nullptr, from, to, data);
  if (ok) {
    delete[] cell->result;
    cell->result = copyBytes(to->addr, to->size);
    cell->resultSize = to->size;
  }
  return ok;
}

TsrmTypeBase& TsrmTypeBase::instance() {
  static TsrmTypeBase base;
  return base;
}

// All of these are registered without a cache, so their procedures run afresh for each value.
TsrmTypeBase::TsrmTypeBase() {
  addConverter(TsN_String, TsN_Boolean, TsStringToBoolean, nullptr, 0, false);
  addConverter(TsN_String, TsN_Dimension, TsStringToDimension, nullptr, 0, false);
  addConverter(TsN_String, TsN_Color, TsStringToColor, nullptr, 0, false);
  addConverter(TsN_String, TsN_FontSet, TsStringToFontSet, nullptr, 0, false);
  // The grid's own resource types.
  addConverter(TsN_String, TsN_GridType, TsStringToGridType, nullptr, 0, false);
  addConverter(TsN_String, TsN_Range, TsStringToRange, nullptr, 0, false);
  addConverter(TsN_String, TsN_Control, TsStringToControl, nullptr, 0, false);
}

// The outer map is keyed by the target type and the inner one by the source type. Asking for an
// unregistered pair adds an entry instead of failing; a converter that has no procedure is
// reported only when it is called.
TsrmConverter* TsrmTypeBase::lookup(TsQuark from, TsQuark to) {
  TsrmConverterMap* targets = findOrCreate(reinterpret_cast<std::uintptr_t>(to))->value;
  return targets->findOrCreate(reinterpret_cast<std::uintptr_t>(from))->value;
}

void TsrmTypeBase::addConverter(TsQuark from, TsQuark to, TsrmConverterProc proc,
                                const TsrmValue* args, Cardinal count, bool cache) {
  lookup(from, to)->set(proc, args, count, cache);
}

// Null tells convert that no converter is needed: it copies a value of the same type and stores an
// immediate one by itself.
TsrmConverter* TsrmTypeBase::forResource(TsQuark defaultType, TsQuark type) {
  if (defaultType == type || defaultType == TsN_Immediate) return nullptr;
  return lookup(defaultType, type);
}

// A converter found beforehand, as by forResource, skips the type tests. Otherwise equal types are
// copied, immediates stored, and only the remaining pairs go through lookup.
bool TsrmTypeBase::convert(TsQuark from, TsQuark to, const TsrmValue* fromValue, TsrmValue* toValue,
                           TsrmConverter* converter) {
  if (converter) return (*converter)(fromValue, toValue, nullptr);
  if (from == to) {
    if (from == TsN_String) {
      // The text is shared, not copied.
      std::memcpy(toValue->addr, &fromValue->addr, sizeof(TsPointer));
    } else if (fromValue->addr) {
      // The destination's size sets the count, so the source must have at least that many bytes.
      std::memcpy(toValue->addr, fromValue->addr, toValue->size);
    } else {
      std::memset(toValue->addr, 0, toValue->size);
    }
    return true;
  }
  if (from == TsN_Immediate) {
    // For an immediate, addr holds the value itself and not the address of one.
    tsStoreValue(toValue->addr, toValue->size, reinterpret_cast<TsArgVal>(fromValue->addr));
    return true;
  }
  return (*lookup(from, to))(fromValue, toValue, nullptr);
}
