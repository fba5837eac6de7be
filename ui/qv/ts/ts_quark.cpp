// Quarks, the string hash and the exit-time registry.
#include "ts_quark.h"

#include <cstring>

#include "al_alloc.h"
#include "ts_error.h"

namespace {

constexpr const char kTag[] = "ui/qv/ts/ts_quark";

// The registry: head of the list, and the exit step that empties it.
struct Registry {
  TsRegisterable* head = nullptr;
  ~Registry() { TsRegisterable::deleteAll(); }
};

// A function-local static, so an object constructed during static initialization of another file
// already finds a working list.
Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

// Packs each four bytes with the first one highest, whatever the machine's byte order, XORs them
// in and rotates right by one bit. A short last group is padded with zeros: "AB" gives 0x41420000,
// rotated to 0x20A10000. Zero length gives 0.
std::uint32_t tsBytesHash(const void* bytes, std::size_t length) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < length; i += 4) {
    for (std::size_t k = 0; k < 4 && i + k < length; ++k)
      h ^= static_cast<std::uint32_t>(p[i + k]) << (24 - 8 * k);
    h = (h >> 1) | (h << 31);
  }
  return h;
}

std::uint32_t tsStringHash(const char* text) {
  return text ? tsBytesHash(text, std::strlen(text)) : 0;
}

TsRegisterable::TsRegisterable() {
  Registry& r = registry();
  next_ = r.head;
  r.head = this;
}

TsRegisterable::~TsRegisterable() {
  // Walks the links rather than the objects, so removing the head needs no special case.
  for (TsRegisterable** link = &registry().head; *link; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      break;
    }
  }
}

void TsRegisterable::deleteAll() {
  Registry& r = registry();
  while (r.head) delete r.head;  // the destructor unlinks it
}

std::size_t TsRegisterable::count() {
  std::size_t n = 0;
  for (TsRegisterable* p = registry().head; p; p = p->next_) ++n;
  return n;
}

TsRegisterableString::TsRegisterableString(const char* text) {
  std::size_t n = std::strlen(text) + 1;
  text_ = static_cast<char*>(
      mal_malloc(static_cast<long>(n), kTag, MAL_BASE1 | MAL_FREEABLE, 0, nullptr));
  if (text_) std::memcpy(text_, text, n);
}

TsRegisterableString::~TsRegisterableString() { mal_free(text_, kTag); }

// The name must follow a NUL inside the block: in the bytes \0ab\0cd, offsets 1 and 4 qualify,
// while 2 points into a name and fails. The strict lower bound is tested before p[-1] is read,
// which keeps that read inside the block.
bool tsIsBuiltinName(const char* p) {
  // Compared as addresses: only a pointer into the block can qualify.
  auto a = reinterpret_cast<std::uintptr_t>(p);
  auto first = reinterpret_cast<std::uintptr_t>(kTsNameBlock);
  auto end = first + sizeof kTsNameBlock;
  return a > first && a < end && p[-1] == '\0';
}

TsQuarkList::~TsQuarkList() {
  while (Cell* c = head) {
    head = c->next;
    delete c;
  }
}

// The hash only picks the list; strcmp decides, so colliding names stay distinct. The stored
// pointer is returned, not TEXT, because quarks are compared by address.
const char* TsQuarkListMap::lookup(const char* text, bool add, const char* store) {
  Cell* cell = findOrCreate(tsStringHash(text));
  TsQuarkList* list = cell->value;
  for (TsQuarkList::Cell* c = list->head; c; c = c->next)
    if (std::strcmp(c->text, text) == 0) return c->text;
  if (!add) return nullptr;
  if (!store) {
    // The copy lives on the registry until exit; a failed allocation
    // leaves the name without a quark of its own.
    auto* copy = new TsRegisterableString(text);
    if (!copy->text()) {
      delete copy;
      return nullptr;
    }
    store = copy->text();
  }
  list->head = new TsQuarkList::Cell{store, list->head};
  return store;
}

void TsQuarkListMap::announce_quark(const char* name) {
  if (!tsIsBuiltinName(name)) return;
  const char* found = lookup(name, true, name);
  // A different pointer means an equal text was entered earlier; that entry stays and the
  // duplicate is only reported.
  if (found != name) {
    TsErrorStream& e = TsErrorStream::instance();
    e.setContext(0, "QuarkBase", "announce_quark(ConstString)", "qbase", __LINE__);
    e << "string \"" << name << "\" already in quarkBase";
    e.flush();
  }
}

TsQuark TsQuarkListMap::string_to_quark(const char* name) {
  if (!announced_) {
    announced_ = true;
    // The table goes in before any outside text, so an equal text from elsewhere finds the table's
    // pointer instead of getting a copy of its own.
    for (unsigned short offset : kTsNameOffsets) announce_quark(kTsNameBlock + offset);
  }
  if (tsIsBuiltinName(name)) return name;
  return lookup(name, true, nullptr);
}

TsQuarkListMap& quarkBase() {
  static TsQuarkListMap base;
  return base;
}
