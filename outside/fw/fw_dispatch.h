// fw dispatch drivers and server-class registration.
//
// DispatchDriver holds one IDispatch and calls its members by DISPID with
// typed arguments; a failed call throws DispatchError (with the object's
// exception text when it gave one) or OleError, so a caller reads a row of
// properties without checking each result. registerServerClass writes a
// local-server class from a table of key templates in which %1 stands for
// the class id, %2 for the ProgID and %3 for the program's path.
#pragma once

#include <oaidl.h>

#include <initializer_list>

#include "fw.h"

namespace fw {

class DispatchDriver {
 public:
  DispatchDriver() = default;
  explicit DispatchDriver(IDispatch* d, bool addRef = true) { attach(d, addRef); }
  DispatchDriver(const DispatchDriver&) = delete;
  DispatchDriver& operator=(const DispatchDriver&) = delete;
  ~DispatchDriver() { release(); }

  // Makes a new object of the class PROGID (an in-process or local server);
  // false, with nothing held, when it cannot be made.
  bool create(const wchar_t* progId, HRESULT* result = nullptr);
  void attach(IDispatch* d, bool addRef = true);
  IDispatch* detach();
  void release();
  IDispatch* get() const { return dispatch_; }
  explicit operator bool() const { return dispatch_ != nullptr; }

  // Property get and put, method call. RESULT_TYPE VT_EMPTY: no result.
  // The result is converted to RESULT_TYPE (VariantChangeType) and written
  // to RESULT: BSTR* for VT_BSTR (the caller frees it), LONG* for VT_I4,
  // SHORT* for VT_I2, unsigned short* for VT_UI2, BOOL* for VT_BOOL,
  // CY* for VT_CY, IDispatch** for VT_DISPATCH (the caller releases it).
  void invoke(DISPID id, WORD flags, VARTYPE resultType, void* result,
              std::initializer_list<VARIANT> arguments = {});
  void getProperty(DISPID id, VARTYPE type, void* result) {
    invoke(id, DISPATCH_PROPERTYGET, type, result);
  }
  void putProperty(DISPID id, const VARIANT& value);

  // Typed shorthands.
  String getText(DISPID id);
  LONG getLong(DISPID id);
  void putText(DISPID id, const String& value);
  void putLong(DISPID id, LONG value);

 private:
  IDispatch* dispatch_ = nullptr;
};

// One key of a server class: the key path template and its default value
// template (null: no default value).
struct ServerClassEntry {
  const wchar_t* key;
  const wchar_t* value;
  const wchar_t* literalTail = nullptr;  // appended to the value as it is
};
// Writes ENTRIES under ROOT (HKEY_CLASSES_ROOT by default) with %1 the
// class id in registry form, %2 the ProgID and %3 the program's full path,
// then the description as the default value of CLSID\%1 and %2. A template
// that would name a key outside the class (a ProgID or path holding '\\'
// or a '%' left over) is refused. False when a key could not be written;
// what was written stays for unregisterServerClass to remove.
bool registerServerClass(const CLSID& clsid, const String& progId, const String& description,
                         std::initializer_list<ServerClassEntry> entries, HKEY root = nullptr);
// Removes the trees CLSID\<clsid> and <progId> under ROOT; false when one
// was there and could not be removed.
bool unregisterServerClass(const String& clsid, const String& progId, HKEY root = nullptr);
// The text %1, %2 and %3 of TEMPLATE stand for; false for another '%'.
bool expandServerTemplate(const wchar_t* text, const String& clsid, const String& progId,
                          const String& program, String* out);

}  // namespace fw
