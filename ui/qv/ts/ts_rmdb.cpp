// The resource database and argument lists from pairs.
#include <cstring>

#include "al_alloc.h"
#include "ts_resource.h"

namespace {
constexpr const char kTag[] = "ui/qv/ts/ts_rmdb";
}

TsrmDataBase& TsrmDataBase::instance() {
  static TsrmDataBase base;
  return base;
}

// The texts came from mal_malloc in set, so each goes back through mal_free under the same tag;
// the pointer array itself came from new[].
TsrmDataBase::~TsrmDataBase() {
  for (std::size_t i = 0; i < stored_; ++i) mal_free(store_[i], kTag);
  delete[] store_;
}

// Only the first call stores anything. The order of texts must match names: entries 0 to 4 are the
// 80 set and 5 to 9 the 132 set.
void TsrmDataBase::loadDefaults(const char* const texts[10]) {
  if (loaded_) return;
  const TsQuark names[10] = {
      TsN_fontName80,  TsN_fontWidth80,  TsN_fontHeight80,  TsN_fontWeight80,  TsN_fontItalic80,
      TsN_fontName132, TsN_fontWidth132, TsN_fontHeight132, TsN_fontWeight132, TsN_fontItalic132};
  for (int i = 0; i < 10; ++i) set(names[i], texts[i] ? texts[i] : "");
  loaded_ = true;
}

// A null text still creates the cell, with a null value, so lookup finds the name. When a name is
// set again the earlier copy stays in store_ until the destructor, so an address that lookup gave
// out remains valid.
void TsrmDataBase::set(TsQuark name, const char* text) {
  char* copy = nullptr;
  if (text) {
    std::size_t n = std::strlen(text) + 1;
    copy = static_cast<char*>(
        mal_malloc(static_cast<long>(n), kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
    // When no memory is available, the name keeps whatever value it had.
    if (!copy) return;
    std::memcpy(copy, text, n);
    if (stored_ == room_) {
      std::size_t room = room_ ? room_ * 2 : 1;
      auto** grown = new char*[room];
      if (stored_) std::memcpy(grown, store_, stored_ * sizeof *store_);
      delete[] store_;
      store_ = grown;
      room_ = room;
    }
    store_[stored_++] = copy;
  }
  map_.findOrCreate(reinterpret_cast<std::uintptr_t>(name))->value = copy;
}

// The cell of the name wins over the cell of the class. The address returned points into the store
// and is not the caller's to free, and the size leaves out the terminator. On false neither output
// is written.
bool TsrmDataBase::lookup(TsQuark name, TsQuark resourceClass, TsQuark* type,
                          TsrmValue* value) const {
  auto* cell = map_.find(reinterpret_cast<std::uintptr_t>(name));
  if (!cell) cell = map_.find(reinterpret_cast<std::uintptr_t>(resourceClass));
  if (!cell) return false;
  *type = TsN_String;
  const char* text = cell->value;
  value->size = text ? static_cast<Cardinal>(std::strlen(text)) : 0;
  value->addr = const_cast<char*>(text);
  return true;
}

// The array ends at the first pair with a null name. The copy is shallow, carries no terminator
// and is released with TsFreeArgList.
ArgList TsArgListFromPairs(const TsArg* pairs, Cardinal* count) {
  Cardinal n = 0;
  while (pairs && pairs[n].name) ++n;
  *count = n;
  if (n == 0) return nullptr;
  auto* list = new TsArg[n];
  std::memcpy(list, pairs, n * sizeof *list);
  return list;
}

void TsFreeArgList(ArgList list) { delete[] list; }
