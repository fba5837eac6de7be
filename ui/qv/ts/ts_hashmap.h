// The toolkit's hash maps: the string hash, bucket indexes, and the two map
// shapes (512 buckets of plain chains; 8 buckets whose cells are also linked
// in insertion order).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The string hash: characters in groups of four XORed into bytes 3, 2, 1, 0
// of the hash, the hash rotated right by one bit after each group. A null
// or empty text hashes to 0.
std::uint32_t tsStringHash(const char* text);
// The same over LENGTH bytes (NULs included).
std::uint32_t tsBytesHash(const void* bytes, std::size_t length);

// The bucket of a key in a map of 2^BITS buckets: the key folded onto
// itself by shifts of BITS, 2*BITS, 4*BITS ... below 32, then masked.
template <unsigned Bits>
constexpr unsigned tsBucketIndex(std::uint32_t h) {
  for (unsigned shift = Bits; shift < 32; shift *= 2) h ^= h >> shift;
  return h & ((1u << Bits) - 1);
}

// A map from keys to owned or borrowed values. The three virtual
// operations, in this order: free a value (when the map goes), create the
// value for a key (find-or-create on an empty cell), note a newly filled
// cell (a linked map appends it to its insertion order). A map whose
// freeValue does not delete must call clear() in its own destructor: the
// base destructor only reaches the base freeValue.
template <typename Key, typename Value, unsigned Bits>
class TsHashMap {
 public:
  struct Cell {
    Key key;
    Value* value;
    Cell* link;  // next cell in insertion order (linked maps)
    Cell* next;  // next cell of the bucket
  };
  static constexpr unsigned kBuckets = 1u << Bits;

  TsHashMap() = default;
  TsHashMap(const TsHashMap&) = delete;
  TsHashMap& operator=(const TsHashMap&) = delete;
  virtual ~TsHashMap() { clear(); }

  // The cell of KEY, or null.
  Cell* find(Key key) const {
    for (Cell* c = buckets_[bucketOf(key)]; c; c = c->next)
      if (c->key == key) return c;
    return nullptr;
  }
  // The cell of KEY, made when missing; an empty value is created.
  Cell* findOrCreate(Key key) {
    Cell* c = find(key);
    bool made = !c;
    if (made) {
      c = new Cell{key, nullptr, nullptr, buckets_[bucketOf(key)]};
      buckets_[bucketOf(key)] = c;
    }
    if (!c->value) c->value = createValue(key);
    // A cell joins the insertion order once, when it is made (a map whose
    // values may stay empty must not link a cell twice).
    if (made) noteFilled(c);
    return c;
  }
  // Cells in insertion order (linked maps only).
  Cell* first() const { return first_; }
  std::size_t size() const { return count_; }

  // Frees every cell (and value, through freeValue).
  void clear() {
    for (Cell*& head : buckets_) {
      while (Cell* c = head) {
        head = c->next;
        if (c->value) freeValue(c->value);
        delete c;
      }
    }
    first_ = last_ = nullptr;
    count_ = 0;
  }

  static unsigned bucketOf(Key key) { return tsBucketIndex<Bits>(static_cast<std::uint32_t>(key)); }

 protected:
  virtual void freeValue(Value* value) { delete value; }
  virtual Value* createValue(Key) {
    if constexpr (std::is_default_constructible_v<Value>)
      return new Value();
    else
      return nullptr;
  }
  virtual void noteFilled(Cell*) {}

  // The insertion-order list, for the linked maps.
  void appendLink(Cell* c) {
    c->link = nullptr;
    if (last_)
      last_->link = c;
    else
      first_ = c;
    last_ = c;
    ++count_;
  }

 private:
  Cell* buckets_[kBuckets] = {};
  Cell* first_ = nullptr;
  Cell* last_ = nullptr;
  std::size_t count_ = 0;
};

// A map of 8 buckets keyed by a quark's address, walked in insertion order.
template <typename Value>
class TsLinkedMap : public TsHashMap<std::uintptr_t, Value, 3> {
 protected:
  using Cell = typename TsHashMap<std::uintptr_t, Value, 3>::Cell;
  void noteFilled(Cell* c) override { this->appendLink(c); }
};
