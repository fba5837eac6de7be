// Contexts, their memory id, the record pools, the string table, the
// handle checks against the known record blocks and the trace.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

#include "al_alloc.h"
#include "al_haid.h"
#include "xmlobj_int.h"

// One interned string: its text follows the header.
struct XmlString {
  // Chains the string in its hash bucket while it is in use and in the context's free cell list
  // once it is released, so it sits in one of the two at a time.
  XmlString* next;
  // Counts the intern calls that returned this text and were not yet matched by release_interned.
  int refs;
  int length;
  // Stored so that growing the table and searching a chain need not run over the text again.
  std::uint32_t hash;
  // Tells release_interned where the memory came from: a cell returns to the free list, a single
  // allocation goes to xml_free.
  bool pooled;
  // Holders keep a pointer to this array, and release_interned steps back by its offset to reach
  // the header, so the text must stay inside the struct.
  char text[1];
};

namespace {

// With 8-byte pointers and 4-byte ints the text starts at offset 21, so a cell needs 21 + 51 + 1 =
// 73 bytes and is rounded up to 80.
constexpr int kPooledTextMax = 51;
// Pool cells hold texts of up to kPooledTextMax bytes, rounded so that
// every cell of a block stays aligned.
constexpr long kCellSize =
    (static_cast<long>(offsetof(XmlString, text)) + kPooledTextMax + 1 + alignof(XmlString) - 1) /
    static_cast<long>(alignof(XmlString)) * static_cast<long>(alignof(XmlString));
// Records per block, indexed by a step that new_block raises after each allocation and holds at 4:
// the first two blocks have 128 records, the fifth and later ones 1024.
constexpr int kBlockRecords[] = {128, 128, 256, 512, 1024};
// Has to be a power of two: grow_table doubles it and bucket_of masks with count - 1.
constexpr int kFirstBuckets = 128;

// A block of records the layer allocated: handles are checked against
// these before anything is read through them.
struct Block {
  const char* begin;
  // One past the last record, so the range is half open.
  const char* end;
  long record_size;
  bool namespaces;
  // The owner; delete_context uses it to find the blocks that go away with a context.
  XmlContext* context;
};
// Kept sorted by begin, which the binary search in block_of needs. The vector is created on first
// use and is not destroyed at exit.
std::vector<Block>& blocks() {
  static std::vector<Block>* all = new std::vector<Block>;
  return *all;
}

// Shared by all contexts. Records carry just the low byte as their stamp, so ids 1 and 257 stamp
// alike.
int g_next_context_id = 1;
// When set, a released id stays in the id table and points at one of the two static freed records
// below.
bool g_keep_freed_ids = false;
XmlTraceCallback g_trace = nullptr;
// What a parked id points at once its record is gone.
XmlNode g_freed_node = [] {
  XmlNode n{};
  n.magic = kXmlFreed;
  return n;
}();
// Lies in no record block, so both validity checks refuse it; xml_report recognizes it by its
// address.
XmlNamespace g_freed_ns = [] {
  XmlNamespace ns{};
  ns.magic = kXmlFreed;
  ns.kind = kXmlNamespaceKind;
  return ns;
}();

const char* kKindNames[] = {
    "general",          "node",           "attribute node",  "string",
    "context",          "attribute name", "attribute value", "namespace binding",
    "namespace prefix", "namespace URI"};
// Handed to mal_new_id as a callback. An index outside 0 to 9 gives an empty string, and the 10
// has to follow the length of kKindNames.
const char* kind_name(int index, int* count) {
  if (count) *count = 10;
  return index >= 0 && index < 10 ? kKindNames[index] : "";
}

// The block found last: most checks ask about the same block again.
std::size_t g_last_block = 0;

// The block holding P with a record starting exactly at P.
const Block* block_of(const void* p) {
  auto* c = static_cast<const char*>(p);
  const std::vector<Block>& all = blocks();
  const Block* b = nullptr;
  // The remembered index may be out of date after blocks were added or erased, so it is tested
  // against the size and the address range before it is used.
  if (g_last_block < all.size() && c >= all[g_last_block].begin && c < all[g_last_block].end) {
    b = &all[g_last_block];
  } else {
    // Finds the first block that begins after the address; the one before it is then the only
    // block that can hold it.
    auto it = std::upper_bound(all.begin(), all.end(), c,
                               [](const char* v, const Block& x) { return v < x.begin; });
    if (it == all.begin()) return nullptr;
    --it;
    if (c >= it->end) return nullptr;
    g_last_block = static_cast<std::size_t>(it - all.begin());
    b = &*it;
  }
  // Refuses pointers into the middle of a record: with 40-byte records offset 80 passes, while
  // offset 84 leaves 4 and gives null.
  return (c - b->begin) % b->record_size == 0 ? b : nullptr;
}

// Inserts at the sorted position instead of appending. The entry stays until delete_context
// removes it, as single records never leave their block.
void add_block(void* begin, long count, long record_size, bool namespaces, XmlContext* c) {
  Block b{static_cast<const char*>(begin), static_cast<const char*>(begin) + count * record_size,
          record_size, namespaces, c};
  std::vector<Block>& all = blocks();
  all.insert(std::upper_bound(all.begin(), all.end(), b,
                              [](const Block& x, const Block& y) { return x.begin < y.begin; }),
             b);
}

// The id is made at the first allocation, not with the context, which leaves CreateContextNamed
// time to fill in the name after CreateContext returned.
bool ensure_mem_id(XmlContext* c) {
  if (c->mem_id) return true;
  // The name goes in as an argument, never as the format.
  c->mem_id = c->mem_name[0] ? mal_new_id(0, 1024 * 1024, kind_name, "%s", c->mem_name)
                             : mal_new_id(0, 1024 * 1024, kind_name, "xml:");
  if (!c->mem_id) return false;
  xml_trace("SetContextId", nullptr, c);
  return true;
}

// Unsigned arithmetic wraps on overflow, which is harmless here. For "ab" the result is 97 * 33 +
// 98 = 3299.
std::uint32_t hash_of(const char* text, int length) {
  std::uint32_t h = 0;
  for (int i = 0; i < length; ++i) h = h * 33 + static_cast<unsigned char>(text[i]);
  return h;
}

// The bucket of hash H: its bits are spread first, because the low bits of
// h * 33 + byte hardly differ between texts that differ in a few digits.
int bucket_of(std::uint32_t h, int count) {
  h ^= h >> 16;
  h *= 0x45D9F3Bu;
  h ^= h >> 16;
  // The mask works as a modulo because count is a power of two: 128 buckets keep the low 7 bits,
  // giving 0 to 127.
  return static_cast<int>(h & static_cast<std::uint32_t>(count - 1));
}

// Doubles the table, or creates it when there is none. If the allocation fails the old table is
// untouched and stays usable.
bool grow_table(XmlContext* c) {
  int count = c->bucket_count ? c->bucket_count * 2 : kFirstBuckets;
  auto** buckets = static_cast<XmlString**>(
      xml_alloc(c, kXmlAllocString, static_cast<long>(sizeof(XmlString*)) * count));
  if (!buckets) return false;
  std::memset(buckets, 0, sizeof(XmlString*) * count);
  for (int b = 0; b < c->bucket_count; ++b)
    for (XmlString* s = c->buckets[b]; s;) {
      XmlString* next = s->next;
      // The bucket depends on the table size, so each string is hung in anew. It goes before the
      // first entry with an equal or larger hash, which keeps chains ascending as the search in
      // intern expects.
      XmlString** at = &buckets[bucket_of(s->hash, count)];
      while (*at && (*at)->hash < s->hash) at = &(*at)->next;
      s->next = *at;
      *at = s;
      s = next;
    }
  // Just the pointer array is freed; the strings themselves moved to the new chains, and texts
  // handed out earlier keep their addresses.
  if (c->buckets) xml_free(c->buckets);
  c->buckets = buckets;
  c->bucket_count = count;
  return true;
}

// Cells come from blocks that are not freed one by one; they belong to the context's memory id.
// The first block has the count set in CreateContextIn, later ones have 1000 cells.
XmlString* take_cell(XmlContext* c) {
  if (!c->free_cells) {
    int cells = c->cells_per_block;
    char* block = static_cast<char*>(xml_alloc(c, kXmlAllocString, kCellSize * cells));
    if (!block) return nullptr;
    c->cells_per_block = 1000;
    // Runs backwards so that the list hands out cells in ascending address order.
    for (int i = cells - 1; i >= 0; --i) {
      auto* s = reinterpret_cast<XmlString*>(block + i * kCellSize);
      s->next = c->free_cells;
      c->free_cells = s;
    }
  }
  XmlString* s = c->free_cells;
  c->free_cells = s->next;
  return s;
}

// Returns the one shared copy of a text in this context and counts a reference on it, so each
// success needs a matching release_interned. Null means that memory ran out.
const char* intern(XmlContext* c, const char* text, int length) {
  // Grows once there is a string per bucket: with 128 strings in 128 buckets the next call doubles
  // to 256. For a new context 0 >= 0 holds, which creates the first table before it is indexed.
  if (c->string_count >= c->bucket_count && !grow_table(c)) return nullptr;
  const std::uint32_t h = hash_of(text, length);
  XmlString** at = &c->buckets[bucket_of(h, c->bucket_count)];
  while (*at && (*at)->hash < h) at = &(*at)->next;
  // The walk above stopped at the first hash not below h, so equal hashes follow directly and the
  // rest of the chain can be skipped. Length is compared before the bytes, since texts may contain
  // zero bytes.
  for (XmlString* s = *at; s && s->hash == h; s = s->next)
    if (s->length == length && std::memcmp(s->text, text, static_cast<std::size_t>(length)) == 0) {
      ++s->refs;
      return s->text;
    }
  const bool pooled = length <= kPooledTextMax;
  XmlString* s =
      pooled ? take_cell(c)
             : static_cast<XmlString*>(xml_alloc(
                   c, kXmlAllocString, static_cast<long>(offsetof(XmlString, text)) + length + 1));
  if (!s) return nullptr;
  s->refs = 1;
  s->length = length;
  s->hash = h;
  s->pooled = pooled;
  std::memcpy(s->text, text, static_cast<std::size_t>(length));
  s->text[length] = '\0';
  // Inserting at the stop position of the search keeps the chain sorted by hash.
  s->next = *at;
  *at = s;
  ++c->string_count;
  return s->text;
}

// The text must come from intern on the same context, because the header is computed from its
// address and the bucket is looked up in this context's table.
void release_interned(XmlContext* c, const char* text) {
  auto* s = reinterpret_cast<XmlString*>(const_cast<char*>(text) - offsetof(XmlString, text));
  if (--s->refs > 0) return;
  XmlString** at = &c->buckets[bucket_of(s->hash, c->bucket_count)];
  while (*at && *at != s) at = &(*at)->next;
  if (*at) *at = s->next;
  --c->string_count;
  if (s->pooled) {
    // The link is overwritten here, so the string has to be out of its bucket chain by now.
    s->next = c->free_cells;
    c->free_cells = s;
  } else {
    xml_free(s);
  }
}

// A block of records: the first is returned, the rest go onto the list.
template <typename Record>
Record* new_block(XmlContext* c, int* step, int kind, bool namespaces, Record** list) {
  if (!ensure_mem_id(c)) return nullptr;
  const int count = kBlockRecords[*step];
  auto* block = static_cast<Record*>(xml_alloc(c, kind, static_cast<long>(sizeof(Record)) * count));
  if (!block) return nullptr;
  std::memset(static_cast<void*>(block), 0, sizeof(Record) * count);
  // Attribute blocks are not registered, because the handle checks deal with nodes and namespaces
  // only.
  if (kind != kXmlAllocAttribute) add_block(block, count, sizeof(Record), namespaces, c);
  if (*step < 4) ++*step;
  // Goes backwards so the list ascends by address. Record 0 is left out because the caller gets it
  // directly.
  for (int i = count - 1; i >= 1; --i) {
    if constexpr (std::is_same_v<Record, XmlNode>) {
      // Marks records that were never handed out as free, so a stray pointer to one fails
      // xml_valid_node.
      block[i].magic = kXmlFreed;
      block[i].rsib = *list;
    } else if constexpr (std::is_same_v<Record, XmlNamespace>) {
      block[i].magic = kXmlFreed;
      block[i].kind = kXmlNamespaceKind;
      block[i].next = *list;
    } else {
      block[i].next = *list;
    }
    *list = &block[i];
  }
  return block;
}

// Calls g_trace without testing it, so callers must have checked that a callback is set.
void print_trace(const char* call, const void* value, const XmlContext* c, const char* error,
                 std::uint32_t id) {
  const Block* b = value ? block_of(value) : nullptr;
  const char* word = !value                                         ? "Object"
                     : value == &g_freed_ns || (b && b->namespaces) ? "Namespace"
                                                                    : "Node";
  char stamp[8] = "--";
  // Two hex digits of the context id, in the same form as a record's stamp: id 258 prints as 02.
  // Without a context the dashes remain.
  if (c) std::snprintf(stamp, sizeof stamp, "%02x", c->id & 0xFF);
  g_trace(0, "%s%s%s%s: %s %08x, Context %d[%s]\n", error ? "*** error *** " : "",
          error ? error : "", error ? " ***:" : "", call, word, static_cast<unsigned>(id),
          c ? static_cast<int>(c->mem_id) : -1, stamp);
}

}  // namespace

// Everything allocated here is booked on the context's memory id, which delete_context deletes as
// a whole. Kind is one of the indexes named in kKindNames.
void* xml_alloc(XmlContext* c, int kind, long size) {
  if (!ensure_mem_id(c)) return nullptr;
  return mal_malloc_color(kind, size, "logic/lib/xml/xmlobj", MAL_BY_ID | MAL_FREEABLE, c->mem_id,
                          nullptr);
}

void xml_free(void* block) {
  if (block) mal_free(block, "logic/lib/xml/xmlobj");
}

// Overwrites T without releasing what it held, so an old text must be released or moved first. A
// negative length means a terminated text. On failure T is left unchanged.
bool xml_text_set(XmlContext* c, XmlText* t, const char* text, int length) {
  if (!text) return false;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  if (length <= kXmlInlineMax) {
    t->is_inline = 1;
    std::memcpy(t->chars, text, static_cast<std::size_t>(length));
    t->chars[length] = '\0';
    return true;
  }
  const char* shared = intern(c, text, length);
  if (!shared) return false;
  t->is_inline = 0;
  t->ptr = shared;
  return true;
}

// Stores a long text as a private allocation instead of a shared string, so it must be released
// with interned set to false. A null text counts as empty.
bool xml_text_copy(XmlContext* c, XmlText* t, const char* text, int kind) {
  if (!text) text = "";
  std::size_t length = std::strlen(text);
  // A text this short is kept inline, so xml_text_set does not reach the string table here.
  if (length <= kXmlInlineMax) return xml_text_set(c, t, text, static_cast<int>(length));
  char* copy = static_cast<char*>(xml_alloc(c, kind, static_cast<long>(length) + 1));
  if (!copy) return false;
  std::memcpy(copy, text, length + 1);
  t->is_inline = 0;
  t->ptr = copy;
  return true;
}

// The flag must match how the text was stored: true after xml_text_set, false after xml_text_copy.
// A wrong flag would look for a string header where there is none, or free memory inside a pool
// block.
void xml_text_release(XmlContext* c, XmlText* t, bool interned) {
  if (!t->is_inline && t->ptr) {
    if (interned)
      release_interned(c, t->ptr);
    else
      xml_free(const_cast<char*>(t->ptr));
  }
  // Leaves an empty inline text, so releasing twice does nothing the second time.
  t->is_inline = 1;
  t->chars[0] = '\0';
}

// Takes from the front while xml_node_give appends at the end, so a freed record rests as long as
// possible before reuse and stale pointers to it are still recognized. The result is zeroed and
// does not count as valid until xml_new_node marks it live.
XmlNode* xml_node_take(XmlContext* c) {
  XmlNode* n = c->free_first;
  if (n) {
    c->free_first = n->rsib;
    if (!c->free_first) c->free_last = nullptr;
  } else {
    XmlNode* list = nullptr;
    n = new_block<XmlNode>(c, &c->node_step, kXmlAllocNode, false, &list);
    if (!n) return nullptr;
    c->free_first = list;
    c->free_last = nullptr;
    // new_block returns just the head of the list, but xml_node_give needs the tail to append.
    for (XmlNode* l = list; l; l = l->rsib) c->free_last = l;
  }
  std::memset(static_cast<void*>(n), 0, sizeof *n);
  return n;
}

// Wipes the record without releasing its name or attributes, so callers must have done that. Id
// and stamp are read first because the wipe clears them.
void xml_node_give(XmlContext* c, XmlNode* n) {
  const std::uint32_t id = n->id;
  const std::uint8_t stamp = n->stamp;
  std::memset(static_cast<void*>(n), 0, sizeof *n);
  n->magic = kXmlFreed;
  // A record of another context must not enter this free list, since its block goes away with its
  // own context.
  if (stamp != (c->id & 0xFF)) {
    if (g_trace) g_trace(0, "*** error ***, Node %8x was created on context [%02x]\n", id, stamp);
    return;
  }
  if (c->free_last)
    c->free_last->rsib = n;
  else
    c->free_first = n;
  c->free_last = n;
  --c->live;
  xml_id_release(id, false);
}

XmlAttr* xml_attr_take(XmlContext* c) {
  XmlAttr* a = c->free_attrs;
  if (a) {
    c->free_attrs = a->next;
  } else {
    a = new_block<XmlAttr>(c, &c->attr_step, kXmlAllocAttribute, false, &c->free_attrs);
    if (!a) return nullptr;
  }
  std::memset(static_cast<void*>(a), 0, sizeof *a);
  return a;
}

// Name, value and namespace reference must be released before, as the wipe drops the pointers to
// them.
void xml_attr_give(XmlContext* c, XmlAttr* a) {
  std::memset(static_cast<void*>(a), 0, sizeof *a);
  a->next = c->free_attrs;
  c->free_attrs = a;
}

XmlNamespace* xml_ns_take(XmlContext* c) {
  XmlNamespace* ns = c->free_ns;
  if (ns) {
    c->free_ns = ns->next;
  } else {
    ns = new_block<XmlNamespace>(c, &c->ns_step, kXmlAllocNamespace, true, &c->free_ns);
    if (!ns) return nullptr;
  }
  std::memset(static_cast<void*>(ns), 0, sizeof *ns);
  return ns;
}

// Goes to the front of the list, so unlike a node this record is the next one handed out.
void xml_ns_give(XmlContext* c, XmlNamespace* ns) {
  std::memset(static_cast<void*>(ns), 0, sizeof *ns);
  ns->magic = kXmlFreed;
  ns->kind = kXmlNamespaceKind;
  ns->next = c->free_ns;
  c->free_ns = ns;
}

// The alignment and block tests come before the magic is read, so an arbitrary pointer is never
// read through. The magic then separates live records from free ones.
bool xml_valid_node(const void* p) {
  if (!p || reinterpret_cast<std::uintptr_t>(p) % 4) return false;
  const Block* b = block_of(p);
  if (!b || b->namespaces) return false;
  auto* n = static_cast<const XmlNode*>(p);
  return n->magic == kXmlLive && n->kind != kXmlNamespaceKind;
}

bool xml_valid_ns(const void* p) {
  if (!p || reinterpret_cast<std::uintptr_t>(p) % 4) return false;
  const Block* b = block_of(p);
  if (!b || !b->namespaces) return false;
  auto* ns = static_cast<const XmlNamespace*>(p);
  return ns->magic == kXmlLive && ns->kind == kXmlNamespaceKind;
}

// Explains a handle that failed a check. The defaults, an invalid access with id FFFFFFFF, remain
// for pointers that start no known record.
void xml_report(const char* call, const void* value, const XmlContext* c) {
  if (!g_trace) return;
  const Block* b =
      value && reinterpret_cast<std::uintptr_t>(value) % 4 == 0 ? block_of(value) : nullptr;
  const char* error = "Invalid Node Access";
  std::uint32_t id = 0xFFFFFFFFu;
  if (value == &g_freed_ns) {
    error = "Free Namespace Access";
    id = 0;
  } else if (value == &g_freed_node) {
    error = "Free Node Access";
    id = 0;
  } else if (b) {
    // Inside a record block: the record's own fields can be read.
    std::uint16_t magic = b->namespaces ? static_cast<const XmlNamespace*>(value)->magic
                                        : static_cast<const XmlNode*>(value)->magic;
    if (magic == kXmlLive || magic == kXmlFreed) {
      // A freed record was wiped, so its id prints as 0.
      id = b->namespaces ? static_cast<const XmlNamespace*>(value)->id
                         : static_cast<const XmlNode*>(value)->id;
      // A live record gives no error text: this happens when a namespace is passed where a node is
      // expected, and the call is then traced like a normal one.
      error = magic == kXmlLive ? nullptr
              : b->namespaces   ? "Free Namespace Access"
                                : "Free Node Access";
    }
  }
  print_trace(call, value, c, error, id);
}

// The id is read only from records that pass a check; anything else, null included, is traced with
// id 0.
void xml_trace(const char* call, const void* value, const XmlContext* c) {
  if (!g_trace) return;
  std::uint32_t id = 0;
  if (xml_valid_ns(value))
    id = static_cast<const XmlNamespace*>(value)->id;
  else if (xml_valid_node(value))
    id = static_cast<const XmlNode*>(value)->id;
  print_trace(call, value, c, nullptr, id);
}

XmlTraceCallback xml_trace_callback() { return g_trace; }

// Registers the record's address under a new handle, which xmlNodeFromHashId turns back into the
// pointer. On failure the id is not written.
bool xml_id_new(std::uint32_t* id, void* record) {
  long handle = 0;
  if (haid_new(nullptr, record, nullptr, &handle) != 0) return false;
  *id = static_cast<std::uint32_t>(handle);
  return true;
}

// Id 0 means that none was assigned, as in a record whose xml_id_new failed.
void xml_id_release(std::uint32_t id, bool is_namespace) {
  if (!id) return;
  if (g_keep_freed_ids)
    haid_set(static_cast<long>(id),
             is_namespace ? static_cast<void*>(&g_freed_ns) : static_cast<void*>(&g_freed_node));
  else
    haid_free(static_cast<long>(id));
}

// ---- Contexts -----------------------------------------------------------------------------

std::size_t XmlContextSize() { return sizeof(XmlContext); }

// The caller provides XmlContextSize bytes and keeps owning them: with caller_record set,
// delete_context resets the record but does not free it.
XmlContext* CreateContextIn(void* record) {
  if (!record) return nullptr;
  auto* c = static_cast<XmlContext*>(record);
  *c = XmlContext{};
  c->id = g_next_context_id++;
  c->refs = 1;
  c->cells_per_block = 100;
  c->caller_record = true;
  xml_trace("CreateContext", nullptr, c);
  return c;
}

XmlContext* CreateContext() {
  void* record = mal_malloc_color(kXmlAllocContext, sizeof(XmlContext), "logic/lib/xml/context",
                                  MAL_BASE1 | MAL_FREEABLE, 0, nullptr);
  XmlContext* c = CreateContextIn(record);
  // Clears the mark set by CreateContextIn, so that delete_context frees the record.
  if (c) c->caller_record = false;
  return c;
}

XmlContext* CreateContextNamed(const char* mem_name) {
  XmlContext* c = CreateContext();
  if (c && mem_name) {
    std::size_t n = std::strlen(mem_name);
    // A longer name is cut so that the terminator still fits.
    if (n >= sizeof c->mem_name) n = sizeof c->mem_name - 1;
    std::memcpy(c->mem_name, mem_name, n);
    c->mem_name[n] = 0;
  }
  return c;
}

// Adds an owner; each link needs its own UnlinkContext or DeleteContext.
XmlContext* LinkContext(XmlContext* c) {
  if (!c) return nullptr;
  ++c->refs;
  xml_trace("LinkContext", nullptr, c);
  return c;
}

namespace {

// Tears down without looking at the reference count, which the callers have checked. Ids go first,
// while the records can still be read, then the block entries, then the memory.
void delete_context(XmlContext* c) {
  xml_trace("DeleteContext", nullptr, c);
  std::vector<Block>& all = blocks();
  if (c->live > 0) {
    if (g_trace) g_trace(0, "DeleteContext -> cleanup left haIds %d\n", c->live);
    // The ids of the records still live leave the node-id table.
    for (const Block& b : all) {
      if (b.context != c) continue;
      // Visits all records of the block, used or not; the magic picks those that still hold an id.
      for (const char* p = b.begin; p < b.end; p += b.record_size) {
        if (b.namespaces) {
          auto* ns = reinterpret_cast<const XmlNamespace*>(p);
          if (ns->magic == kXmlLive) xml_id_release(ns->id, true);
        } else {
          auto* n = reinterpret_cast<const XmlNode*>(p);
          if (n->magic == kXmlLive) xml_id_release(n->id, false);
        }
      }
    }
  }
  // Once the entries are gone, old handles into these blocks fail the checks without their memory
  // being read.
  all.erase(std::remove_if(all.begin(), all.end(), [c](const Block& b) { return b.context == c; }),
            all.end());
  if (c->mem_id) mal_delete_id(c->mem_id, "logic/lib/xml/context");
  // Saved before the reset below clears it.
  const bool caller = c->caller_record;
  *c = XmlContext{};
  if (!caller) mal_free(c, "logic/lib/xml/context");
}

}  // namespace

// Dropping the last reference deletes the context, so the pointer must not be used afterwards.
void UnlinkContext(XmlContext* c) {
  if (!c) return;
  if (c->refs <= 1) {
    xml_trace("UnlinkContext -> DeleteContext", nullptr, c);
    delete_context(c);
    return;
  }
  --c->refs;
  xml_trace("UnlinkContext", nullptr, c);
}

// With other owners left this gives up one reference, just as UnlinkContext does; the two differ
// in the trace text.
void DeleteContext(XmlContext* c) {
  if (!c) return;
  if (c->refs > 1) {
    xml_trace("DeleteContext -> UnlinkContext", nullptr, c);
    --c->refs;
    return;
  }
  delete_context(c);
}

int xmlContextId(const XmlContext* c) { return c ? c->id : -1; }

// Returns the former callback so that it can be restored; null turns tracing off.
XmlTraceCallback xmlSetTraceCallback(XmlTraceCallback callback) {
  XmlTraceCallback previous = g_trace;
  g_trace = callback;
  return previous;
}

// Applies to ids released from now on; ids parked earlier stay parked.
void xmlSetKeepFreedIds(unsigned char flag) { g_keep_freed_ids = flag != 0; }
