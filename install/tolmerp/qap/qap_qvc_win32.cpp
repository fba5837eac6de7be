// The client configuration file of a new environment: written and
// deleted by the client's configuration object. The configuration library
// of the client runtime tree is registered only while the object is in
// use; on every way out the registration goes back to the library of the
// global directory, which installed clients keep using.
//
// The file is compiled for UTF-16 (the framework's dispatch driver); the
// context's texts are converted from the process's code page.
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "al_reg.h"
#include "fw_dispatch.h"
#include "qap_int.h"
#include "qap_local.h"
#include "qap_svc.h"
#include "qap_sys.h"
#include "rlaunchcfg_api.h"

using namespace qap;

namespace {

const char* const kNone = nullptr;

std::wstring wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(n > 0 ? static_cast<std::size_t>(n) : 0, L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

void trace(QapData* ctx, const std::string& text) {
  QapDebug(QAP_DBG_CONFIG, __FILE__, __LINE__, text.c_str(), ctx);
}

VARIANT bstr_variant(const std::wstring& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!v.bstrVal) throw fw::MemoryError();
  return v;
}

// The standard font properties of a font object.
class CQvFontDriver : public fw::DispatchDriver {
 public:
  void SetName(const std::string& name) { putText(0, wide(name)); }
  void SetSize(std::int64_t points) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_CY;
    v.cyVal.int64 = points * 10000;
    putProperty(2, v);
  }
  void SetBold(bool on) { putBool(3, on); }
  void SetItalic(bool on) { putBool(4, on); }
  void SetUnderline(bool on) { putBool(5, on); }
  void SetStrikethrough(bool on) { putBool(6, on); }
  void SetWeight(short w) { putShort(7, w); }
  void SetCharset(short c) { putShort(8, c); }

 private:
  void putBool(DISPID id, bool on) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
    putProperty(id, v);
  }
  void putShort(DISPID id, short value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = value;
    putProperty(id, v);
  }
};

// The configuration object's properties and methods by their DISPIDs.
class CQvConfigurationDriver : public fw::DispatchDriver {
 public:
  void SetHostname(const std::string& v) { putText(2, wide(v)); }
  void SetPortnumber(unsigned short port) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UI2;
    v.uiVal = port;
    putProperty(3, v);
  }
  void SetServerQOR(const std::string& v) { putText(4, wide(v)); }
  void SetUsername(const std::string& v) { putText(5, wide(v)); }
  // The plain password: the object keeps it encoded. Every copy made on
  // the way is wiped.
  void SetPassword(const std::string& plain) {
    std::wstring w = wide(plain);
    VARIANT v = bstr_variant(w);
    SecureZeroMemory(w.data(), w.size() * sizeof(wchar_t));
    try {
      putProperty(6, v);
    } catch (...) {
      wipe(&v);
      throw;
    }
    wipe(&v);
  }
  void SetProtocol(const std::string& v) { putText(7, wide(v)); }
  void SetQorshell(const std::string& v) { putText(8, wide(v)); }
  void SetCommand(const std::string& v) { putText(9, wide(v)); }
  void SetLocale(const std::string& v) { putText(10, wide(v)); }
  IDispatch* GetFont80() {
    IDispatch* font = nullptr;
    getProperty(11, VT_DISPATCH, &font);
    return font;
  }
  void SetFont80(IDispatch* font) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = font;
    invoke(11, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, {v});
  }
  void SetLoginDialog(const std::string& v) { putText(15, wide(v)); }
  bool Load(const std::string& file) { return call(50, file); }
  bool Save(const std::string& file) { return call(51, file); }
  bool Delete(const std::string& file) { return call(53, file); }

 private:
  static void wipe(VARIANT* v) {
    if (v->vt == VT_BSTR && v->bstrVal)
      SecureZeroMemory(v->bstrVal, SysStringLen(v->bstrVal) * sizeof(wchar_t));
    VariantClear(v);
  }
  bool call(DISPID id, const std::string& file) {
    VARIANT v = bstr_variant(wide(file));
    BOOL ok = FALSE;
    try {
      invoke(id, DISPATCH_METHOD, VT_BOOL, &ok, {v});
    } catch (...) {
      VariantClear(&v);
      throw;
    }
    VariantClear(&v);
    return ok != FALSE;
  }
};

// Loads LIBRARY, calls its registration entry FUNCTION and unloads it.
int call_entry(const std::string& library, const char* function, std::string* failure) {
  HMODULE module = LoadLibraryA(library.c_str());
  if (!module) {
    *failure = "LoadLibrary " + library;
    return -1;
  }
  using Entry = HRESULT(STDAPICALLTYPE*)();
  auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, function)));
  if (!entry) {
    FreeLibrary(module);
    *failure = "GetProcAddress " + library + " " + function;
    return -1;
  }
  const HRESULT hr = entry();
  FreeLibrary(module);
  if (FAILED(hr)) {
    *failure = "Call EntryPoint " + library + " " + function;
    return -1;
  }
  return 0;
}

std::string resolved(std::string path) {
  std::string buffer = path + std::string(4, '\0');
  QapRemoveUpDir(buffer.data());
  return buffer.c_str();
}

// The client runtime tree of the configuration: qv_import under
// SupportDir, or qv4_import for the older client generation.
std::string runtime_tree(const QapData* ctx, bool older) {
  return resolved(local::join(text_of(ctx->SupportDir), older ? "qv4_import" : "qv_import"));
}

// One use of the configuration object, from the registration of the
// runtime tree's library to the restore of the global one. end() runs in
// the order the steps need; the destructor runs it on any way out.
class Session {
 public:
  explicit Session(QapData* ctx) : ctx_(ctx) {}
  ~Session() { end(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool initialise() {
    ole_ = SUCCEEDED(OleInitialize(nullptr));
    return ole_;
  }
  // Registers the runtime tree's library: false after the restore ran
  // and the ERROR line -1502 was written.
  bool register_runtime() {
    std::string failure;
    registered_ = true;  // a half-done registration is undone as well
    if (call_entry(runtime_library(), "DllRegisterServer", &failure) == 0) return true;
    restore();
    fail(ctx_, -1502, failure.c_str());
    return false;
  }
  CQvConfigurationDriver& object() { return object_; }
  // Releases the object, frees the libraries no longer in use, ends OLE
  // and restores the registration; only the first call acts.
  void end() {
    object_.release();
    if (ole_) {
      CoFreeUnusedLibraries();
      OleUninitialize();
      ole_ = false;
    }
    if (registered_) restore();
  }

 private:
  std::string runtime_library() const {
    return local::join(local::join(runtime_tree(ctx_, false), "bin"), "qvc.dll");
  }
  // The global directory's library registered again; a failure is shown,
  // as the result of the step is that of the work done.
  void restore() {
    registered_ = false;
    std::string failure;
    call_entry(runtime_library(), "DllUnregisterServer", &failure);
    char dir[MAX_PATH] = "", error[256] = "";
    if (!GetGlobalTolmDirectory(1, dir, sizeof dir, error, sizeof error, 4)) {
      QapLogfileWrite(QAP_WARNING, 0, ctx_,
                      (std::string("configuration library not restored: ") + error).c_str(),
                      kNone);
      return;
    }
    const std::string global = local::join(local::join(dir, "bin"), "qvc.dll");
    if (call_entry(global, "DllRegisterServer", &failure) != 0)
      QapLogfileWrite(QAP_WARNING, 0, ctx_,
                      ("configuration library not restored: " + failure).c_str(), kNone);
  }

  QapData* ctx_;
  bool ole_ = false;
  bool registered_ = false;
  CQvConfigurationDriver object_;
};

// The text of a failed object call, for the ERROR line.
std::string call_failure(const std::exception& e) {
  if (auto* d = dynamic_cast<const fw::DispatchError*>(&e)) {
    const std::wstring& w = d->description();
    char text[512] = "";
    WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, text, sizeof text - 1, nullptr, nullptr);
    return std::string("IQvConfiguration: ") + text;
  }
  if (auto* o = dynamic_cast<const fw::OleError*>(&e)) {
    char code[16];
    std::snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(o->code()));
    return std::string("IQvConfiguration: error ") + code;
  }
  return std::string("IQvConfiguration: ") + e.what();
}

std::string qvc_file(const QapData* ctx) {
  const std::string dir = local::join(local::join(runtime_tree(ctx, ctx->TolmVersion == 1), "lib"), "user");
  return local::join(dir, "Qap" + text_of(ctx->Environment) + ".qvc");
}

// A copy of FONT (released), as a dispatch object.
IDispatch* clone_font(IDispatch* font) {
  if (!font) throw fw::OleError(E_POINTER);
  IFont* original = nullptr;
  HRESULT hr = font->QueryInterface(IID_IFont, reinterpret_cast<void**>(&original));
  font->Release();
  if (FAILED(hr)) throw fw::OleError(hr);
  IFont* copy = nullptr;
  hr = original->Clone(&copy);
  original->Release();
  if (FAILED(hr) || !copy) throw fw::OleError(FAILED(hr) ? hr : E_POINTER);
  IDispatch* d = nullptr;
  hr = copy->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
  copy->Release();
  if (FAILED(hr)) throw fw::OleError(hr);
  return d;
}

int put_properties(const char* extra, bool tenant, QapData* ctx, CQvConfigurationDriver& o) {
  o.SetHostname(text_of(ctx->Hostname));
  o.SetServerQOR(text_of(ctx->QorPath));
  o.SetUsername(text_of(ctx->User));
  o.SetQorshell(tenant ? "qorshell" : "qorshell.inst");
  const std::string command = svc::qvc_command(ctx, extra, &sys::get_env);
  trace(ctx, "command = ");
  trace(ctx, command);
  o.SetCommand(command);
  if (!text_of(ctx->Locale_Qv).empty()) o.SetLocale(text_of(ctx->Locale_Qv));
  const bool font_wanted = !text_of(ctx->FontId).empty();
  // A size of no points is no font: the object's own font stays, and the
  // log says why.
  if (font_wanted && ctx->FontSize < 1)
    QapLogfileWrite(QAP_WARNING, 0, ctx,
                    ("FontSize " + std::to_string(ctx->FontSize) + " is no size: font " +
                     text_of(ctx->FontId) + " not set").c_str(),
                    kNone);
  if (font_wanted && ctx->FontSize >= 1) {
    // The object hands out the font it holds; it takes a changed font only
    // as another object, so the changes go to a copy of it.
    CQvFontDriver font;
    font.attach(clone_font(o.GetFont80()), false);
    font.SetName(text_of(ctx->FontId));
    font.SetSize(ctx->FontSize);
    font.SetBold(false);
    font.SetItalic(false);
    font.SetUnderline(false);
    font.SetStrikethrough(false);
    font.SetWeight(0);
    font.SetCharset(0);
    o.SetFont80(font.get());
  }
  std::string fill;
  const svc::QvcConnection c = svc::qvc_connection(ctx, sys::get_env("QAP_QV_FILL_PASSWORD", &fill));
  o.SetLoginDialog(c.login_dialog);
  if (c.password) {
    std::string plain = text_of(ctx->Passwd);
    o.SetPassword(plain);
    SecureZeroMemory(plain.data(), plain.size());
  }
  if (c.protocol) o.SetProtocol(c.protocol);
  int port = -1;
  if (c.port == svc::QvcConnection::kQvPortnumber) port = ctx->QvPortnumber;
  if (c.port == svc::QvcConnection::kDaemon) port = GetDaemonPortFromRegistry();
  if (c.port != svc::QvcConnection::kNone) {
    // The property is 16 bits wide: a number outside it is refused, never
    // cut into another port.
    if (port < 0 || port > 65535)
      return fail(ctx, -1502, ("Portnumber " + std::to_string(port)).c_str());
    o.SetPortnumber(static_cast<unsigned short>(port));
  }
  return 0;
}

int install_file(const char* extra, QapData* ctx) {
  const std::string env = text_of(ctx->Environment);
  // The name becomes part of a file name: one that would leave the
  // directory, or that no file name may hold, is refused.
  if (!svc::usable_in_file_name(env))
    return fail(ctx, -1502, ("Environment not usable in a file name: " + env).c_str());
  int tenant = 0;
  if (QapIsTenantEnvironment(&tenant, ctx) != 0) return -1;
  Session s(ctx);
  if (!s.initialise()) return fail(ctx, -1502, "OleInitialize");
  if (!s.register_runtime()) return -1;
  sys::set_env("TOLM_ALLOC_RESERVE_MEM", "0");
  if (!s.object().create(L"Tolm.Configuration")) {
    s.end();
    return fail(ctx, -1502, "CreateDispatch");
  }
  try {
    if (put_properties(extra, tenant == 1, ctx, s.object()) != 0) return -1;
  } catch (const std::exception& e) {
    s.end();
    return fail(ctx, -1502, call_failure(e).c_str());
  }
  const std::string path = qvc_file(ctx);
  const std::string dir = path.substr(0, path.find_last_of('\\'));
  if (QapCreateDirectory(dir.c_str(), ctx) != 0) {
    s.end();
    return fail(ctx, -600, dir.c_str());
  }
  bool saved = false;
  try {
    saved = s.object().Save(path);
  } catch (const std::exception& e) {
    trace(ctx, call_failure(e));
  }
  s.end();
  if (!saved) {
    fail(ctx, -507, path.c_str());
    ctx->ErrorNr = -1502;
    return -1;
  }
  trace(ctx, "ended QapInstallQvcFile");
  return 0;
}

int uninstall_file(QapData* ctx) {
  trace(ctx, "started QapUninstallQvcFile");
  const std::string env = text_of(ctx->Environment);
  auto failed = [ctx](int number, const std::string& text) {
    fail(ctx, number, text.c_str());
    ctx->ErrorNr = -1503;
    return -1;
  };
  if (!svc::usable_in_file_name(env))
    return failed(-1503, "Environment not usable in a file name: " + env);
  Session s(ctx);
  if (!s.initialise()) return failed(-1503, "OleInitialize");
  if (!s.register_runtime()) {
    ctx->ErrorNr = -1503;
    return -1;
  }
  sys::set_env("TOLM_ALLOC_RESERVE_MEM", "0");
  if (!s.object().create(L"Tolm.Configuration")) {
    s.end();
    return failed(-1503, "CreateDispatch");
  }
  const std::string path = qvc_file(ctx);
  bool deleted = false;
  try {
    deleted = s.object().Delete(path);
  } catch (const std::exception& e) {
    trace(ctx, call_failure(e));
  }
  s.end();
  if (!deleted) return failed(-504, path);
  trace(ctx, "ended QapUninstallQvcFile");
  return 0;
}

}  // namespace

QAP_API int QapInstallQvcFile(const char* extra_options, QapData* ctx) {
  if (!ctx) return -1;
  try {
    return install_file(extra_options, ctx);
  } catch (const std::exception& e) {
    return fail(ctx, -1502, e.what());
  }
}

QAP_API int QapUninstallQvcFile(QapData* ctx) {
  if (!ctx) return -1;
  try {
    return uninstall_file(ctx);
  } catch (const std::exception& e) {
    fail(ctx, -1503, e.what());
    ctx->ErrorNr = -1503;
    return -1;
  }
}
