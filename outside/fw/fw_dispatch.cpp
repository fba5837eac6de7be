// Dispatch drivers and server-class registration.
#include "fw_dispatch.h"

#include <objbase.h>
#include <oleauto.h>

#include <algorithm>
#include <vector>

namespace fw {

namespace {

HKEY rootOr(HKEY root) { return root ? root : HKEY_CLASSES_ROOT; }

// The registry form of a class id is 38 characters with its braces, well within the buffer. An
// empty result marks failure, which registerServerClass tests for.
String clsidText(const CLSID& clsid) {
  wchar_t text[64];
  if (!StringFromGUID2(clsid, text, 64)) return L"";
  return text;
}

// Creates the key with any missing parents, or opens it if it is there. A null value leaves the
// key's default value as it was, which differs from passing an empty string.
bool writeKey(HKEY root, const String& path, const String* value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LONG r = ERROR_SUCCESS;
  // The size is in bytes and includes the terminator, as REG_SZ data needs: a text of 6 characters
  // is stored as (6 + 1) * 2 = 14 bytes.
  if (value)
    r = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                       static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

}  // namespace

// The object held before is released first, so after a failure the driver is empty rather than
// still on the old object. The HRESULT tells whether the ProgID lookup or the creation failed.
bool DispatchDriver::create(const wchar_t* progId, HRESULT* result) {
  release();
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(progId, &clsid);
  if (SUCCEEDED(hr)) {
    IDispatch* d = nullptr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(&d));
    if (SUCCEEDED(hr)) dispatch_ = d;
  }
  if (result) *result = hr;
  return dispatch_ != nullptr;
}

void DispatchDriver::attach(IDispatch* d, bool addRef) {
  // The new reference is taken before the old one is dropped: attaching the object already held,
  // with a count of 1, would otherwise destroy it. Without addRef the driver takes over the
  // caller's own reference and releases it later.
  if (d && addRef) d->AddRef();
  release();
  dispatch_ = d;
}

// The reference passes to the caller, who must release it; the driver no longer will.
IDispatch* DispatchDriver::detach() {
  IDispatch* d = dispatch_;
  dispatch_ = nullptr;
  return d;
}

void DispatchDriver::release() {
  if (dispatch_) dispatch_->Release();
  dispatch_ = nullptr;
}

// Every typed get and put ends up here. The VARIANTs are copied bit by bit, so strings and objects
// in them still belong to the caller, who frees them after the call whether it returns or throws.
void DispatchDriver::invoke(DISPID id, WORD flags, VARTYPE resultType, void* result,
                            std::initializer_list<VARIANT> arguments) {
  if (!dispatch_) throw OleError(E_POINTER);
  // The arguments go in reverse order, as IDispatch::Invoke takes them.
  std::vector<VARIANT> args(arguments.begin(), arguments.end());
  std::reverse(args.begin(), args.end());
  DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr,
                    static_cast<UINT>(args.size()), 0};
  // A property put must name its new value with DISPID_PROPERTYPUT. Named arguments come first in
  // the array, and the reversal has put the last argument, the value, at index 0: (index, value)
  // is passed as value, index.
  DISPID named = DISPID_PROPERTYPUT;
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  VARIANT out;
  VariantInit(&out);
  EXCEPINFO info{};
  HRESULT hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                 resultType == VT_EMPTY ? nullptr : &out, &info, nullptr);
  if (hr == DISP_E_EXCEPTION) {
    // A server may delay filling in the exception texts, so this callback has to run before the
    // description is read.
    if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    // The text is copied before the three strings are freed, as the caller of Invoke owns them. An
    // scode of 0 is replaced by E_FAIL below, so that the error never carries a success code.
    String description = info.bstrDescription ? info.bstrDescription : L"";
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
    throw DispatchError(info.scode ? info.scode : E_FAIL, std::move(description));
  }
  if (FAILED(hr)) throw OleError(hr);
  if (resultType == VT_EMPTY) {
    VariantClear(&out);
    return;
  }
  // The conversion is done in place: a VT_I2 of 7 asked for as VT_I4 becomes an lVal of 7. On
  // failure the value is cleared before the throw, and RESULT is not written.
  if (out.vt != resultType) {
    hr = VariantChangeType(&out, &out, 0, resultType);
    if (FAILED(hr)) {
      VariantClear(&out);
      throw OleError(hr);
    }
  }
  switch (resultType) {
    // This case and VT_DISPATCH return without the VariantClear at the end, which would free the
    // string or release the object the caller has just received.
    case VT_BSTR:
      *static_cast<BSTR*>(result) = out.bstrVal;  // handed over
      return;
    case VT_I4:
      *static_cast<LONG*>(result) = out.lVal;
      break;
    case VT_I2:
      *static_cast<SHORT*>(result) = out.iVal;
      break;
    case VT_UI2:
      *static_cast<unsigned short*>(result) = out.uiVal;
      break;
    // VARIANT_TRUE is -1; the comparison turns it into a BOOL of 1.
    case VT_BOOL:
      *static_cast<BOOL*>(result) = out.boolVal != VARIANT_FALSE;
      break;
    case VT_CY:
      *static_cast<CY*>(result) = out.cyVal;
      break;
    case VT_DISPATCH:
      *static_cast<IDispatch**>(result) = out.pdispVal;  // handed over
      return;
    // The type is judged only after the call, so the member has already run when this throws.
    default:
      VariantClear(&out);
      throw InvalidArgumentError();
  }
  VariantClear(&out);
}

// An object is assigned by reference, other values by plain put; servers can treat the two as
// different members.
void DispatchDriver::putProperty(DISPID id, const VARIANT& value) {
  invoke(id, value.vt == VT_DISPATCH ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, VT_EMPTY,
         nullptr, {value});
}

String DispatchDriver::getText(DISPID id) {
  BSTR text = nullptr;
  getProperty(id, VT_BSTR, &text);
  // The length comes from the BSTR itself, so embedded null characters survive; a null BSTR reads
  // as an empty text.
  String r = text ? String(text, SysStringLen(text)) : String();
  SysFreeString(text);
  return r;
}

LONG DispatchDriver::getLong(DISPID id) {
  LONG v = 0;
  getProperty(id, VT_I4, &v);
  return v;
}

void DispatchDriver::putText(DISPID id, const String& value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
  if (!v.bstrVal) throw MemoryError();
  // The string made here stays ours during the call, so it is freed on both the failing and the
  // normal way out.
  try {
    putProperty(id, v);
  } catch (...) {
    VariantClear(&v);
    throw;
  }
  VariantClear(&v);
}

void DispatchDriver::putLong(DISPID id, LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  putProperty(id, v);
}

// Copies the text and replaces each marker: CLSID\%1 with the id {A} gives CLSID\{A}. Inserted
// text is not scanned again, so a '%' in the program's path stays as it is. OUT may hold a partial
// text after false.
bool expandServerTemplate(const wchar_t* text, const String& clsid, const String& progId,
                          const String& program, String* out) {
  out->clear();
  for (const wchar_t* p = text; *p; ++p) {
    if (*p != L'%') {
      *out += *p;
      continue;
    }
    // Reading one character ahead stays within the text: after a '%' at the very end it finds the
    // terminator, which counts as an unknown marker.
    switch (p[1]) {
      case L'1':
        *out += clsid;
        break;
      case L'2':
        *out += progId;
        break;
      case L'3':
        *out += program;
        break;
      default:
        return false;
    }
    ++p;
  }
  return true;
}

bool registerServerClass(const CLSID& clsid, const String& progId, const String& description,
                         std::initializer_list<ServerClassEntry> entries, HKEY root) {
  root = rootOr(root);
  const String id = clsidText(clsid);
  // The ProgID names a key of its own: a separator or a '%' in it would
  // name another key or leave a template behind.
  if (id.empty() || progId.empty() || progId.find_first_of(L"\\%") != String::npos) return false;
  wchar_t path[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  // A path cut to the buffer returns the full buffer size, MAX_PATH + 1, and is refused so that no
  // truncated program path gets registered.
  if (n == 0 || n > MAX_PATH) return false;
  const String program(path, n);
  // These two keys are written before the table, so an entry that names one of them again replaces
  // the description there.
  bool ok = writeKey(root, L"CLSID\\" + id, &description) && writeKey(root, progId, &description);
  for (const ServerClassEntry& e : entries) {
    if (!ok) break;
    String key, value;
    if (!expandServerTemplate(e.key, id, progId, program, &key)) return false;
    if (!e.value) {
      ok = writeKey(root, key, nullptr);
      continue;
    }
    if (!expandServerTemplate(e.value, id, progId, program, &value)) return false;
    // The tail is added after the expansion, so a '%' in it is kept and not taken for a marker.
    if (e.literalTail) value += e.literalTail;
    ok = writeKey(root, key, &value);
  }
  return ok;
}

// A key that is not there counts as removed, so a second call succeeds; only a failed deletion
// makes the result false. Both trees are tried even when the first fails.
bool unregisterServerClass(const String& clsid, const String& progId, HKEY root) {
  root = rootOr(root);
  bool ok = true;
  auto removeTree = [&](const String& path) {
    // Only a single key directly under ROOT may be named. An empty path would make RegDeleteTreeW
    // clear everything under ROOT itself.
    if (path.empty() || path.find(L'\\') != String::npos) return;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    RegCloseKey(key);
    // With a subkey named, the tree goes with the key itself.
    if (RegDeleteTreeW(root, path.c_str()) != ERROR_SUCCESS) ok = false;
  };
  // The same guard for the class id: an empty one would empty the whole CLSID key, and one with a
  // separator would reach into another class.
  if (!clsid.empty() && clsid.find(L'\\') == String::npos) {
    HKEY classes = nullptr;
    if (RegOpenKeyExW(root, L"CLSID", 0, KEY_READ | KEY_WRITE, &classes) == ERROR_SUCCESS) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(classes, clsid.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        if (RegDeleteTreeW(classes, clsid.c_str()) != ERROR_SUCCESS) ok = false;
      }
      RegCloseKey(classes);
    }
  }
  removeTree(progId);
  return ok;
}

}  // namespace fw
