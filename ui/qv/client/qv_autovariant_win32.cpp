// VARIANT arrays to and from the portable argument records of the call text.
#include "qv_autovariant_win32.h"

#include <deque>
#include <type_traits>
#include <vector>

#include "qv_autocall.h"

namespace {

// The array's elements, locked for the scope; empty for no array or one
// that is not a one-dimensional VARIANT array.
class Elements {
 public:
  // Each early return leaves the members at their defaults, so data() is null and size() is 0, and
  // a caller's loop over the elements simply does nothing.
  explicit Elements(SAFEARRAY* a) {
    VARTYPE vt = VT_EMPTY;
    if (!a || SafeArrayGetDim(a) != 1 || FAILED(SafeArrayGetVartype(a, &vt)) || vt != VT_VARIANT)
      return;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(a, 1, &lower)) || FAILED(SafeArrayGetUBound(a, 1, &upper)))
      return;
    void* data = nullptr;
    // An empty array is turned away before the lock is taken. array_ is set only after
    // SafeArrayAccessData succeeded, which is how the destructor knows whether there is a lock to
    // give back.
    if (upper < lower || FAILED(SafeArrayAccessData(a, &data))) return;
    array_ = a;
    data_ = static_cast<VARIANT*>(data);
    // Both bounds are inclusive and the lower one need not be 0: bounds 1 to 3 give 3 - 1 + 1 = 3
    // elements. The subtraction is done in 64 bits because a very negative lower bound would
    // overflow a LONG.
    count_ = static_cast<std::size_t>(static_cast<LONGLONG>(upper) - lower + 1);
  }
  ~Elements() {
    if (array_) SafeArrayUnaccessData(array_);
  }
  // A copy would release the same lock a second time.
  Elements(const Elements&) = delete;
  Elements& operator=(const Elements&) = delete;
  VARIANT* data() const { return data_; }
  std::size_t size() const { return count_; }

 private:
  SAFEARRAY* array_ = nullptr;
  VARIANT* data_ = nullptr;
  std::size_t count_ = 0;
};

// One VARIANT as a record; a by-reference VARIANT's contained value comes
// from POOL (followed no deeper than the records' bound).
void read(const VARIANT& v, QvAutoValue* out, std::deque<QvAutoValue>& pool, int depth) {
  const bool ref = (V_VT(&v) & VT_BYREF) != 0;
  const VARTYPE type = V_VT(&v) & ~VT_BYREF;
  out->byRef = ref;
  // byRef is already set here, so an array passed by reference still counts as by-reference
  // although its type stays at the record's default.
  if (V_VT(&v) & (VT_ARRAY | VT_VECTOR)) return;  // kOther
  switch (type) {
    case VT_I1:
      out->type = QvAutoType::kInt8;
      // A by-reference VARIANT may carry a null pointer; it reads as 0 here and in the other
      // numeric cases, and as empty text for a BSTR.
      out->integer = ref ? (V_I1REF(&v) ? *V_I1REF(&v) : 0) : V_I1(&v);
      break;
    case VT_UI1:
      out->type = QvAutoType::kUInt8;
      out->integer = ref ? (V_UI1REF(&v) ? *V_UI1REF(&v) : 0) : V_UI1(&v);
      break;
    case VT_I2:
      out->type = QvAutoType::kInt16;
      out->integer = ref ? (V_I2REF(&v) ? *V_I2REF(&v) : 0) : V_I2(&v);
      break;
    case VT_UI2:
      out->type = QvAutoType::kUInt16;
      out->integer = ref ? (V_UI2REF(&v) ? *V_UI2REF(&v) : 0) : V_UI2(&v);
      break;
    case VT_I4:
    case VT_INT:
      out->type = QvAutoType::kInt32;
      out->integer = ref ? (V_I4REF(&v) ? *V_I4REF(&v) : 0) : V_I4(&v);
      break;
    case VT_UI4:
    case VT_UINT:
      out->type = QvAutoType::kUInt32;
      out->integer = ref ? (V_UI4REF(&v) ? *V_UI4REF(&v) : 0) : V_UI4(&v);
      break;
    case VT_R4:
      out->type = QvAutoType::kFloat32;
      out->real = ref ? (V_R4REF(&v) ? *V_R4REF(&v) : 0) : V_R4(&v);
      break;
    case VT_R8:
      out->type = QvAutoType::kFloat64;
      out->real = ref ? (V_R8REF(&v) ? *V_R8REF(&v) : 0) : V_R8(&v);
      break;
    case VT_BSTR: {
      out->type = QvAutoType::kText;
      BSTR s = ref ? (V_BSTRREF(&v) ? *V_BSTRREF(&v) : nullptr) : V_BSTR(&v);
      // The whole string, NULs included.
      if (s) out->text.assign(reinterpret_cast<const char16_t*>(s), SysStringLen(s));
      break;
    }
    case VT_VARIANT:
      if (!ref || !V_VARIANTREF(&v)) break;  // kOther
      out->type = QvAutoType::kVariant;
      // The bound also ends a VARIANT that refers back to itself. At the bound the record is
      // kVariant with no inner record set, which write checks for.
      if (depth < kQvAutoMaxNesting) {
        // The pool is a deque because growing it at the end leaves earlier records in place; the
        // recursion adds more records while outer ones still hold inner pointers.
        pool.emplace_back();
        out->inner = &pool.back();
        read(*V_VARIANTREF(&v), out->inner, pool, depth + 1);
      }
      break;
    default:
      break;
  }
}

// Writes a stored record back into the VARIANT it was read from.
void write(const QvAutoValue& a, VARIANT* v, int depth) {
  if (!a.written) return;
  const bool ref = (V_VT(v) & VT_BYREF) != 0;
  const VARTYPE type = V_VT(v) & ~VT_BYREF;
  // The cast takes the type of the destination, so one lambda serves all numeric widths; an
  // integer of 300 stored in a VT_UI1 would leave 44. A null by-reference pointer is skipped.
  auto store = [&](auto* place, auto value) {
    if (place) *place = static_cast<std::remove_reference_t<decltype(*place)>>(value);
  };
  switch (type) {
    case VT_I1:
      store(ref ? V_I1REF(v) : &V_I1(v), a.integer);
      break;
    case VT_UI1:
      store(ref ? V_UI1REF(v) : &V_UI1(v), a.integer);
      break;
    case VT_I2:
      store(ref ? V_I2REF(v) : &V_I2(v), a.integer);
      break;
    case VT_UI2:
      store(ref ? V_UI2REF(v) : &V_UI2(v), a.integer);
      break;
    case VT_I4:
    case VT_INT:
      store(ref ? V_I4REF(v) : &V_I4(v), a.integer);
      break;
    case VT_UI4:
    case VT_UINT:
      store(ref ? V_UI4REF(v) : &V_UI4(v), a.integer);
      break;
    case VT_R4:
      store(ref ? V_R4REF(v) : &V_R4(v), a.real);
      break;
    case VT_R8:
      store(ref ? V_R8REF(v) : &V_R8(v), a.real);
      break;
    case VT_BSTR: {
      BSTR* place = ref ? V_BSTRREF(v) : &V_BSTR(v);
      if (!place) break;
      // The length is passed explicitly so that embedded NULs survive, matching the SysStringLen
      // used in read.
      BSTR fresh = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(a.text.data()),
                                     static_cast<UINT>(a.text.size()));
      if (!fresh) break;  // out of memory: the old text stays
      SysFreeString(*place);
      *place = fresh;
      break;
    }
    case VT_VARIANT:
      if (ref && V_VARIANTREF(v) && a.inner && depth < kQvAutoMaxNesting)
        write(*a.inner, V_VARIANTREF(v), depth + 1);
      break;
    default:
      break;
  }
}

}  // namespace

// The pool has to live until the call text is built, since records in values point into it. An
// unusable or missing array gives a call with no arguments.
std::u16string QvAutoCallText(const std::u16string& name, SAFEARRAY* args) {
  Elements e(args);
  std::deque<QvAutoValue> pool;
  std::vector<QvAutoValue> values(e.size());
  for (std::size_t i = 0; i < e.size(); ++i) read(e.data()[i], &values[i], pool, 0);
  return qvAutoBuildCall(name, values.data(), values.size());
}

std::size_t QvAutoApplyReturnCall(const std::u16string& returnCall, SAFEARRAY* args) {
  Elements e(args);
  std::deque<QvAutoValue> pool;
  std::vector<QvAutoValue> values(e.size());
  // The elements are read again so that the records have their types and inner chains before
  // parsing; write later follows the same chain back into the VARIANTs.
  for (std::size_t i = 0; i < e.size(); ++i) read(e.data()[i], &values[i], pool, 0);
  const std::size_t n = qvAutoParseReturnCall(returnCall, values.data(), values.size());
  // By-value elements keep their contents even if the parser marked their records as written. The
  // result is the parser's own count, not the number of elements stored here.
  for (std::size_t i = 0; i < e.size(); ++i)
    if (values[i].byRef) write(values[i], &e.data()[i], 0);
  return n;
}
