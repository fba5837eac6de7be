// Quarks: interned names compared by address, the built-in name table, and
// the registry of toolkit-owned heap objects deleted at program exit.
#pragma once

#include <cstdint>

#include "ts_hashmap.h"
#include "ts_names.h"
#include "ts_types.h"

// Base of the toolkit's process-lifetime heap objects. Every instance is on
// one global list (newest first) from construction until its destructor;
// whatever is left on it at program exit is deleted, newest first.
class TsRegisterable {
 public:
  TsRegisterable();
  TsRegisterable(const TsRegisterable&) = delete;
  TsRegisterable& operator=(const TsRegisterable&) = delete;
  virtual ~TsRegisterable();

  // Deletes every object on the list, newest first (the exit step).
  static void deleteAll();
  // Number of objects on the list.
  static std::size_t count();

 private:
  TsRegisterable* next_;
};

// The permanent copy of a name from outside the built-in table.
class TsRegisterableString : public TsRegisterable {
 public:
  explicit TsRegisterableString(const char* text);
  ~TsRegisterableString() override;
  const char* text() const { return text_; }

 private:
  char* text_;
};

// Whether P points at the first character of a name of the built-in table.
bool tsIsBuiltinName(const char* p);

// The names that share one hash: {interned text, next}, newest first.
struct TsQuarkList {
  struct Cell {
    const char* text;
    Cell* next;
  };
  Cell* head = nullptr;
  ~TsQuarkList();
};

// The quark base: string hash -> the list of distinct names with that hash.
class TsQuarkListMap : public TsHashMap<std::uint32_t, TsQuarkList, 9> {
 public:
  // The quark of NAME (non-null): a built-in name is its own quark; any
  // other text gets the one permanent copy of that text. The first call
  // announces the built-in table.
  TsQuark string_to_quark(const char* name);
  // Enters one built-in name (pointers outside the table are ignored).
  void announce_quark(const char* name);

 private:
  // The entry of TEXT, or null; with ADD, a missing one is made holding
  // STORE (the table pointer) or, when STORE is null, a permanent copy.
  const char* lookup(const char* text, bool add, const char* store);
  bool announced_ = false;
};

// The one quark base, built on first use.
TsQuarkListMap& quarkBase();
// Shorthand for quarkBase().string_to_quark(name).
inline TsQuark tsQuark(const char* name) { return quarkBase().string_to_quark(name); }
