// Resources: the descriptors of a class's typed fields, values, the
// converter registry with its optional cache, and the resource database.
#pragma once

#include <cstddef>
#include <type_traits>

#include "ts_hashmap.h"
#include "ts_quark.h"
#include "ts_types.h"

// A value: SIZE bytes at ADDR. A text has size = its length without the
// NUL; a destination has size = the field's width and addr = the field.
struct TsrmValue {
  Cardinal size;
  TsPointer addr;
};

// A descriptor's default word as a constant: a number, or an address (a
// text, the bytes of a wider value, a variable holding a procedure). Both
// forms can be written in constexpr tables; word() gives the value word.
struct TsDefaultValue {
  TsArgVal number = 0;
  const void* address = nullptr;
  constexpr TsDefaultValue() = default;
  template <typename T>
  constexpr TsDefaultValue(T value) {  // NOLINT: implicit on purpose
    if constexpr (std::is_null_pointer_v<T>)
      number = 0;
    else if constexpr (std::is_pointer_v<T>)
      address = value;
    else
      number = static_cast<TsArgVal>(value);
  }
  TsArgVal word() const { return address ? reinterpret_cast<TsArgVal>(address) : number; }
};

// The static descriptor of one resource in a class's resource list.
struct TsResource {
  TsQuark name;           // "background"
  TsQuark resourceClass;  // "Background"
  TsQuark type;           // "Color"
  Cardinal size;          // width of the field in bytes
  Cardinal offset;        // position of the field in the instance record
  TsQuark defaultType;    // "Immediate", "String" or the type itself
  // With "Immediate": the value itself (wider fields: the address of their
  // bytes, or 0 for zeros); with "String": the address of a text; with the
  // type itself: the address of a value of that type (0: zeros, as for
  // callback lists).
  TsDefaultValue defaultValue;
};

// A converter procedure. The toolkit passes null for the first three
// parameters; the procedure writes to to->addr and answers true when it
// converted.
using TsrmConverterProc = Boolean (*)(void*, const TsrmValue* args, const Cardinal* count,
                                      const TsrmValue* from, TsrmValue* to, TsPointer* data);

// Cached results of one converter: source bytes -> result bytes.
struct TsrmValueList {
  struct Cell {
    Cardinal sourceSize;
    unsigned char* source;
    Cardinal resultSize;
    unsigned char* result;  // null until a conversion succeeded
    Cell* next;
  };
  Cell* head = nullptr;
  ~TsrmValueList();
};
using TsrmValueListMap = TsHashMap<std::uint32_t, TsrmValueList, 9>;

// One converter from a source type to a target type.
class TsrmConverter {
 public:
  TsrmConverter(TsQuark from, TsQuark to) : from_(from), to_(to) {}
  ~TsrmConverter();
  TsrmConverter(const TsrmConverter&) = delete;
  TsrmConverter& operator=(const TsrmConverter&) = delete;

  // Sets the procedure, its arguments (kept, never passed) and the cache
  // flag; an existing cache is dropped, a new empty one made when caching.
  void set(TsrmConverterProc proc, const TsrmValue* args, Cardinal count, bool cache);
  // Runs the converter: "cannot convert from X to Y" when it has no
  // procedure; through the cache when caching is on.
  bool operator()(const TsrmValue* from, TsrmValue* to, TsPointer* data);

  TsQuark fromType() const { return from_; }
  TsQuark toType() const { return to_; }
  TsrmConverterProc procedure() const { return proc_; }
  bool caching() const { return cache_ != nullptr; }

 private:
  TsQuark from_, to_;
  TsrmConverterProc proc_ = nullptr;
  const TsrmValue* args_ = nullptr;
  Cardinal count_ = 0;
  TsrmValueListMap* cache_ = nullptr;
};

// The converters to one target type, by source type (8 buckets, insertion
// order); a missing source type gets an empty converter that is kept.
class TsrmConverterMap : public TsLinkedMap<TsrmConverter> {
 public:
  explicit TsrmConverterMap(TsQuark to) : to_(to) {}
  TsQuark toType() const { return to_; }

 protected:
  TsrmConverter* createValue(std::uintptr_t from) override {
    return new TsrmConverter(reinterpret_cast<TsQuark>(from), to_);
  }

 private:
  TsQuark to_;
};

// Target type -> its converter map.
class TsrmTypeMap : public TsLinkedMap<TsrmConverterMap> {
 protected:
  TsrmConverterMap* createValue(std::uintptr_t to) override {
    return new TsrmConverterMap(reinterpret_cast<TsQuark>(to));
  }
};

// The one converter registry, built on first use with the four default
// converters String to Boolean, Dimension, Color and FontSet.
class TsrmTypeBase : public TsrmTypeMap {
 public:
  static TsrmTypeBase& instance();
  // Finds or creates the converter (from -> to) and sets it.
  void addConverter(TsQuark from, TsQuark to, TsrmConverterProc proc, const TsrmValue* args,
                    Cardinal count, bool cache);
  // The converter (from -> to), made empty when none was registered.
  TsrmConverter* lookup(TsQuark from, TsQuark to);
  // The converter a resource's default needs: none when the default type
  // is "Immediate" or the resource's own type.
  TsrmConverter* forResource(TsQuark defaultType, TsQuark type);
  // The one conversion entry point: the given converter; equal types
  // (a String is shared, other types copied or zeroed); an "Immediate"
  // value stored by size; else the registered converter.
  bool convert(TsQuark from, TsQuark to, const TsrmValue* fromValue, TsrmValue* toValue,
               TsrmConverter* converter);

 private:
  TsrmTypeBase();
};
inline TsrmTypeBase& typeBase() { return TsrmTypeBase::instance(); }

// ---- What the display supplies to the Color and FontSet converters ----
struct TsFontSetRec;
struct TsrmDisplayHooks {
  // Whether the display's colour information is initialised.
  bool (*colorsReady)();
  // Allocates a pixel of the colour table for 0xRRGGBB; false on failure.
  bool (*allocRgb)(std::uint32_t rgb, TsPixel* pixel);
  // The pixel of named colour INDEX, in the order of kTsColorNames.
  TsPixel (*namedPixel)(int index);
  // The default variable (FIXED false) or fixed font set, made first when
  // it does not exist yet; null on failure.
  TsFontSetRec* (*defaultFontSet)(bool fixed);
};
// Installs the display's hooks (null: none; the converters then fail).
void TsrmSetDisplayHooks(const TsrmDisplayHooks* hooks);

// The colour names the String-to-Color converter knows, in test order.
inline constexpr const char* kTsColorNames[] = {"tsdefaultbackground",
                                                "tsdefaultforeground",
                                                "tsdefaulttopshadow",
                                                "tsdefaultbottomshadow",
                                                "black",
                                                "red",
                                                "green",
                                                "yellow",
                                                "blue",
                                                "magenta",
                                                "cyan",
                                                "white",
                                                "gray"};
inline constexpr int kTsColorNameCount = 13;

// The default converters (registered by the type base). Each writes exactly
// the width of its type (Boolean 1, Dimension 4 or, for a value two bytes
// hold, 2, Color 4, FontSet a pointer) and refuses a field of any other
// width with its "Cannot convert" report, writing nothing.
Boolean TsStringToBoolean(void*, const TsrmValue*, const Cardinal*, const TsrmValue* from,
                          TsrmValue* to, TsPointer*);
Boolean TsStringToDimension(void*, const TsrmValue*, const Cardinal*, const TsrmValue* from,
                            TsrmValue* to, TsPointer*);
Boolean TsStringToColor(void*, const TsrmValue*, const Cardinal*, const TsrmValue* from,
                        TsrmValue* to, TsPointer*);
Boolean TsStringToFontSet(void*, const TsrmValue*, const Cardinal*, const TsrmValue* from,
                          TsrmValue* to, TsPointer*);

// ---- The resource database ----
// Resource name quark -> text. Texts are owned copies.
class TsrmDataBase {
 public:
  static TsrmDataBase& instance();
  ~TsrmDataBase();
  // Sets the ten font entries (fontName80 ... fontItalic132, in that order)
  // from TEXTS and marks the defaults loaded; later calls do nothing.
  void loadDefaults(const char* const texts[10]);
  bool defaultsLoaded() const { return loaded_; }
  // Copies TEXT into the store and points NAME's entry at the copy.
  void set(TsQuark name, const char* text);
  // The entry for NAME, else for CLASS: *TYPE = "String", *VALUE = {length,
  // text} ({0, null} for an entry without text); false when neither exists.
  bool lookup(TsQuark name, TsQuark resourceClass, TsQuark* type, TsrmValue* value) const;

 private:
  TsrmDataBase() = default;
  class Map : public TsLinkedMap<const char> {
   public:
    ~Map() override { clear(); }

   protected:
    const char* createValue(std::uintptr_t) override { return nullptr; }
    void freeValue(const char*) override {}
  };
  Map map_;
  char** store_ = nullptr;
  std::size_t stored_ = 0, room_ = 0;
  bool loaded_ = false;
};

// An argument list from (name, value) pairs ended by a null name: a new
// array of exactly that many entries (null for none) and its count. Free it
// with TsFreeArgList.
ArgList TsArgListFromPairs(const TsArg* pairs, Cardinal* count);
void TsFreeArgList(ArgList list);
