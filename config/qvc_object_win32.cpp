// CQvConfig: the configuration object's COM side.
#include "qvc_object.h"

#include <olectl.h>

#include <cstring>
#include <new>

namespace {

// Implements the COM side of a configuration whose values live in the portable record config_. The
// constructor reads two registry policies and the menu font, fills the record, then builds font
// objects from it. Text puts wrap the BSTR in BstrText and hand it to a qvc_put_ function, whose
// verdict becomes S_OK or S_FALSE. Fonts exist twice, as IFontDisp objects and as QvcFont
// descriptions, so Load rebuilds the objects from the record and Save reads them back first. File
// operations go through platform(), which leads the per-file class steps back to CQvConfig's
// static methods.
QvcWin32Host g_host;

// The object's platform: the system's, with the per-file class steps of
// the object.
class ObjectPlatform : public QvcWin32Platform {
 public:
  // These overrides just forward, so portable code that is given platform() can reach the class
  // steps without knowing CQvConfig.
  bool check_client_class(QvcConfig* c, const std::string& file) override {
    return CQvConfig::CheckClientClass(c, file);
  }
  void register_client_class(QvcConfig* c, const std::string& file) override {
    CQvConfig::RegisterClientClass(c, file);
  }
  void unregister_client_class(const std::string& clsid, const std::string& name,
                               const std::string& file) override {
    CQvConfig::UnregisterClientClass(clsid, name, file);
  }
};

// The instance is built on first use and then shared by all configuration objects of the process.
QvcPlatform* platform() {
  static ObjectPlatform p;
  return &p;
}

HRESULT default_frame(LPCOLESTR caption, IUnknown* object, ULONG page_count, const CLSID* pages,
                      LCID locale) {
  // The frame gets no parent window and one object; the address of the parameter serves as an
  // array of length one. The cast is needed because the API takes a non-const CLSID pointer. The
  // frame is modal, so the call returns after it closes.
  return OleCreatePropertyFrame(nullptr, 0, 0, caption, 1, &object, page_count,
                                const_cast<CLSID*>(pages), locale, 0, nullptr);
}

// Shared by all objects and never null, so ShowProperties calls it without a check.
CQvConfig::PropertyFrameFn g_frame = default_frame;

// Runs BODY; an exception becomes E_OUTOFMEMORY (only allocations throw).
template <class F>
HRESULT guarded(F body) {
  try {
    return body();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// The text of a BSTR, or none for a null BSTR.
struct BstrText {
  // The length comes from SysStringLen, so embedded zero characters survive. A null BSTR and an
  // empty one both give an empty text; present tells them apart.
  std::u16string text;
  bool present;
  explicit BstrText(BSTR b)
      : text(b ? std::u16string(reinterpret_cast<const char16_t*>(b), SysStringLen(b))
               : std::u16string()),
        present(b != nullptr) {}
  // The copy may hold a plain password, as put_Password goes through this type, so it is wiped
  // before its memory is released.
  ~BstrText() { qvc_wipe(&text); }
  // The pointer is into this object and is valid only while it lives.
  QvcText get() const { return present ? &text : nullptr; }
};

// A 32-bit number under KEY_PATH: found only with that type and size.
bool read_dword(HKEY root, const char* key_path, const char* name, uint32_t* out) {
  HKEY key = nullptr;
  // On this and the other failures OUT is left untouched.
  if (RegOpenKeyExA(root, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  BYTE buffer[10] = {};
  DWORD type = 0, size = sizeof buffer;
  LONG r = RegQueryValueExA(key, name, nullptr, &type, buffer, &size);
  RegCloseKey(key);
  // A value longer than the ten-byte buffer already fails the query with ERROR_MORE_DATA; a
  // shorter one must still be a REG_DWORD of exactly four bytes.
  if (r != ERROR_SUCCESS || type != REG_DWORD || size != 4) return false;
  std::memcpy(out, buffer, 4);
  return true;
}

// Both keys are looked up under ROOT. The constructor passes HKEY_LOCAL_MACHINE for one policy and
// HKEY_CURRENT_USER for the other, so the machine member can come from either root.
// qvc_policy_from settles which value counts.
QvcPolicy read_policy(HKEY root, const char* name) {
  QvcPolicyRead r;
  r.machine_found = read_dword(root, "Software\\Policies\\Tolm\\QV", name, &r.machine);
  r.fixed_found = read_dword(root, "Software\\Tolm\\Policies\\QV", name, &r.fixed);
  return qvc_policy_from(r);
}

// The data font's default: the system's menu font.
QvcFont menu_font() {
  // Sizes are in ten-thousandths of a point, so 90000 is 9 points. This font is returned whenever
  // the system's cannot be used.
  QvcFont f{u"Fixedsys", 90000, 400, false, 1};
  NONCLIENTMETRICSW m = {};
  // The system checks the structure by this size, so it must be set before the call.
  m.cbSize = sizeof m;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) return f;
  HDC dc = GetDC(nullptr);
  int ppi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  // A negative lfHeight is a character height in pixels: -12 at 96 pixels per inch gives -12 * -72
  // / 96 = 9 points. A positive height, which is a cell height, comes out negative and keeps the
  // fallback.
  int points = ppi > 0 ? m.lfMenuFont.lfHeight * -72 / ppi : 0;
  std::u16string name(reinterpret_cast<const char16_t*>(m.lfMenuFont.lfFaceName));
  if (points > 0 && !name.empty()) {
    f.name = name;
    f.size = int64_t{points} * 10000;
    f.weight = m.lfMenuFont.lfWeight;
    f.italic = m.lfMenuFont.lfItalic != 0;
  }
  return f;
}

// Reads one property and converts it to TYPE. On success the caller owns OUT and must clear it
// when it holds a string; on failure there is nothing to free.
bool get_property(IDispatch* d, DISPID id, VARTYPE type, VARIANT* out) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VARIANT v;
  VariantInit(&v);
  if (FAILED(d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &v, nullptr,
                       nullptr)))
    return false;
  // VariantChangeType clears its destination first, and callers pass an uninitialised VARIANT, so
  // it has to be initialised here.
  VariantInit(out);
  HRESULT hr = VariantChangeType(out, &v, 0, type);
  VariantClear(&v);
  return SUCCEEDED(hr);
}

}  // namespace

IFontDisp* qvc_make_font(const QvcFont& f) {
  // FONTDESC wants a non-const name pointer; this copy supplies it and lives until the font is
  // created.
  std::u16string name = f.name;
  FONTDESC fd = {};
  fd.cbSizeofstruct = sizeof fd;
  fd.lpstrName = reinterpret_cast<LPOLESTR>(name.data());
  // The record and CY share the same unit, so the size needs no conversion.
  fd.cySize.int64 = f.size;
  fd.sWeight = static_cast<SHORT>(f.weight);
  fd.sCharset = static_cast<SHORT>(f.charset);
  fd.fItalic = f.italic;
  IFontDisp* font = nullptr;
  // The caller owns the one reference returned, or gets null when the font cannot be created.
  if (FAILED(OleCreateFontIndirect(&fd, IID_IFontDisp, reinterpret_cast<void**>(&font))))
    return nullptr;
  return font;
}

bool qvc_read_font(IFontDisp* font, QvcFont* out, const QvcFont* fallback) {
  if (!font) return false;
  // Failures are counted instead of ending the read, so the remaining properties are still filled.
  // Without a fallback an unread member keeps its earlier value, and a caller must then heed the
  // false result.
  int unread = 0;
  VARIANT v;
  if (get_property(font, DISPID_FONT_NAME, VT_BSTR, &v)) {
    out->name.assign(reinterpret_cast<const char16_t*>(v.bstrVal), SysStringLen(v.bstrVal));
    // The name is the one value here that owns memory; the number and flag variants below need no
    // clearing.
    VariantClear(&v);
  } else {
    ++unread;
    if (fallback) out->name = fallback->name;
  }
  if (get_property(font, DISPID_FONT_SIZE, VT_CY, &v)) {
    out->size = v.cyVal.int64;
  } else {
    ++unread;
    if (fallback) out->size = fallback->size;
  }
  if (get_property(font, DISPID_FONT_WEIGHT, VT_I2, &v)) {
    out->weight = v.iVal;
  } else {
    ++unread;
    if (fallback) out->weight = fallback->weight;
  }
  if (get_property(font, DISPID_FONT_ITALIC, VT_BOOL, &v)) {
    out->italic = v.boolVal != VARIANT_FALSE;
  } else {
    ++unread;
    if (fallback) out->italic = fallback->italic;
  }
  // The charset is not read from the font: it is set to 1, the default charset, whatever the font
  // uses.
  out->charset = 1;
  return unread == 0;
}

// ShowProperties passes the count 5 as a literal, so the array and that call must change together.
const CLSID CQvConfig::kPages[5] = {
    // Application Server, Qorshell Environment, NLS, Font, Automation.
    {0x7DCB111B, 0xAA2D, 0x11D2, {0x9B, 0x80, 0x00, 0x80, 0x5F, 0x61, 0x2F, 0x14}},
    {0x55066A11, 0xB524, 0x11D2, {0x9B, 0x8C, 0x00, 0x80, 0x5F, 0x61, 0x2F, 0x14}},
    {0x7DCB111C, 0xAA2D, 0x11D2, {0x9B, 0x80, 0x00, 0x80, 0x5F, 0x61, 0x2F, 0x14}},
    {0x7DCB111D, 0xAA2D, 0x11D2, {0x9B, 0x80, 0x00, 0x80, 0x5F, 0x61, 0x2F, 0x14}},
    {0x7DCB111E, 0xAA2D, 0x11D2, {0x9B, 0x80, 0x00, 0x80, 0x5F, 0x61, 0x2F, 0x14}},
};

// Returns the frame it replaces, so a caller can put it back later; null selects the system frame.
CQvConfig::PropertyFrameFn CQvConfig::SetPropertyFrame(PropertyFrameFn fn) {
  PropertyFrameFn old = g_frame;
  g_frame = fn ? fn : default_frame;
  return old;
}


CQvConfig::CQvConfig(IUnknown* outer) : ck::ObjectRoot(outer) {
  qvc_construct(&config_, read_policy(HKEY_LOCAL_MACHINE, "Option1"),
                read_policy(HKEY_CURRENT_USER, "Option2"), menu_font());
  // Must follow qvc_construct, because the objects are made from the descriptions it fills.
  make_fonts();
}

CQvConfig::~CQvConfig() {
  for (IFontDisp** f : {&font80_, &font132_, &font_data_})
    if (*f) (*f)->Release();
  // Clears the characters before the string's own destructor frees them.
  qvc_wipe(&config_.password);
}

// One pointer answers both identifiers because the dual interface derives from IDispatch.
void* CQvConfig::find_interface(REFIID iid) {
  if (IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IQvConfiguration))
    return static_cast<IQvConfiguration*>(this);
  return nullptr;
}

// Any value other than k80 and k132 means the data font. desc() makes the same choice, and the two
// must agree or an object would be paired with another font's description.
IFontDisp** CQvConfig::slot(QvcFontSlot s) {
  return s == QvcFontSlot::k80 ? &font80_ : s == QvcFontSlot::k132 ? &font132_ : &font_data_;
}

QvcFont* CQvConfig::desc(QvcFontSlot s) {
  return s == QvcFontSlot::k80    ? &config_.font80
         : s == QvcFontSlot::k132 ? &config_.font132
                                  : &config_.font_data;
}

void CQvConfig::make_fonts() {
  for (QvcFontSlot s : {QvcFontSlot::k80, QvcFontSlot::k132, QvcFontSlot::kData}) {
    IFontDisp** f = slot(s);
    // If creation fails the slot becomes null, which the other font methods allow for.
    if (*f) (*f)->Release();  // the old one goes before the new one is made
    *f = qvc_make_font(*desc(s));
  }
}

void CQvConfig::read_fonts() {
  // What the writer uses for a property that cannot be read: a size of 0
  // stands for the height -12.
  const QvcFont fallback{u"Fixedsys", 0, 400, false, 1};
  // A client may have changed a font object it got from a getter, without any put. Reading the
  // live objects here is what brings such changes into the record.
  for (QvcFontSlot s : {QvcFontSlot::k80, QvcFontSlot::k132, QvcFontSlot::kData}) {
    if (*slot(s))
      qvc_read_font(*slot(s), desc(s), &fallback);
    else
      *desc(s) = fallback;
  }
}

// An empty value gives an empty BSTR, not null, so a null result can be reported as a failed
// allocation. The caller frees the string.
HRESULT CQvConfig::get_text(const std::u16string& value, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(value.data()),
                           static_cast<UINT>(value.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT CQvConfig::get_font(QvcFontSlot s, IFontDisp** out) {
  if (!out) return E_POINTER;
  *out = *slot(s);
  // The caller gets a reference of its own; an empty slot yields null with S_OK.
  if (*out) (*out)->AddRef();
  return S_OK;
}

HRESULT CQvConfig::put_font(QvcFontSlot s, IFontDisp* font) {
  return guarded([&] {
    QvcFont next;
    // A null font, or one with an unreadable property, is refused before anything has changed.
    if (!font || !qvc_read_font(font, &next)) return S_FALSE;
    QvcFont stored;
    // The comparison uses the current object's live properties, not the description, which may be
    // behind. An unreadable current font counts as none.
    bool have = *slot(s) && qvc_read_font(*slot(s), &stored);
    if (qvc_font_put_rule(have ? &stored : nullptr, &next) != QvcPut::kStored) return S_FALSE;
    config_.modified = true;
    // The new reference is taken before the old one is released, so putting the object already in
    // the slot cannot destroy it.
    font->AddRef();
    if (*slot(s)) (*slot(s))->Release();
    *slot(s) = font;
    *desc(s) = next;
    if (s == QvcFontSlot::kData) config_.data_font_set = true;
    return S_OK;
  });
}

// Service holds nothing: the get gives a null string, and the put accepts any text and drops it.
STDMETHODIMP CQvConfig::get_Service(BSTR* v) {
  if (!v) return E_POINTER;
  *v = nullptr;
  return S_OK;
}
STDMETHODIMP CQvConfig::put_Service(BSTR) { return S_OK; }

// The member pointer tells qvc_put_plain which text to change, so one function serves all the
// fields listed below.
#define QVC_PLAIN_TEXT(Name, field)                                                    \
  STDMETHODIMP CQvConfig::get_##Name(BSTR* v) {                                        \
    return guarded([&] { return get_text(config_.field, v); });                        \
  }                                                                                    \
  STDMETHODIMP CQvConfig::put_##Name(BSTR v) {                                         \
    return guarded([&] {                                                               \
      BstrText t(v);                                                                   \
      return put_result(qvc_put_plain(&config_, &QvcConfig::field, t.get(), &g_host)); \
    });                                                                                \
  }
QVC_PLAIN_TEXT(Hostname, hostname)
QVC_PLAIN_TEXT(ServerQOR, server_qor)
QVC_PLAIN_TEXT(Qorshell, qorshell)
QVC_PLAIN_TEXT(Command, command)
QVC_PLAIN_TEXT(RTLReading, rtl_reading)
#undef QVC_PLAIN_TEXT

STDMETHODIMP CQvConfig::get_Portnumber(unsigned short* v) {
  if (!v) return E_POINTER;
  *v = config_.port;
  return S_OK;
}
STDMETHODIMP CQvConfig::put_Portnumber(unsigned short v) {
  return put_result(qvc_put_port(&config_, v));
}

// CALL is pasted into the lambda, which is why the arguments below can name t, a local that exists
// nowhere else.
#define QVC_RULE_TEXT(Name, field, call)                        \
  STDMETHODIMP CQvConfig::get_##Name(BSTR* v) {                 \
    return guarded([&] { return get_text(config_.field, v); }); \
  }                                                             \
  STDMETHODIMP CQvConfig::put_##Name(BSTR v) {                  \
    return guarded([&] {                                        \
      BstrText t(v);                                            \
      return put_result(call);                                  \
    });                                                         \
  }
QVC_RULE_TEXT(Username, username, qvc_put_username(&config_, t.get(), &g_host))
// The get gives the encoded form; the put takes the plain password.
QVC_RULE_TEXT(Password, password, qvc_put_password(&config_, t.get(), &g_host))
QVC_RULE_TEXT(Protocol, protocol, qvc_put_protocol(&config_, t.get()))
QVC_RULE_TEXT(Locale, locale, qvc_put_locale(&config_, t.get()))
QVC_RULE_TEXT(LoginDialog, login_dialog, qvc_put_login_dialog(&config_, t.get()))
QVC_RULE_TEXT(Domain, domain, qvc_put_domain(&config_, t.get(), &g_host))
#undef QVC_RULE_TEXT

STDMETHODIMP CQvConfig::get_ClassName(BSTR* v) {
  return guarded([&] { return get_text(config_.class_name, v); });
}
STDMETHODIMP CQvConfig::get_CLSID(BSTR* v) {
  return guarded([&] { return get_text(config_.clsid, v); });
}

STDMETHODIMP CQvConfig::get_Font80(IFontDisp** v) { return get_font(QvcFontSlot::k80, v); }
STDMETHODIMP CQvConfig::put_Font80(IFontDisp* v) { return put_font(QvcFontSlot::k80, v); }
STDMETHODIMP CQvConfig::get_Font132(IFontDisp** v) { return get_font(QvcFontSlot::k132, v); }
STDMETHODIMP CQvConfig::put_Font132(IFontDisp* v) { return put_font(QvcFontSlot::k132, v); }
STDMETHODIMP CQvConfig::get_FontData(IFontDisp** v) { return get_font(QvcFontSlot::kData, v); }
STDMETHODIMP CQvConfig::put_FontData(IFontDisp* v) { return put_font(QvcFontSlot::kData, v); }

STDMETHODIMP CQvConfig::get_EditConfig(LONG* v) {
  if (!v) return E_POINTER;
  *v = config_.edit_policy.value();
  return S_OK;
}
STDMETHODIMP CQvConfig::put_EditConfig(LONG v) {
  // Just last_put changes. The get asks value() instead, so what is read back is the policy's
  // answer.
  config_.edit_policy.last_put = v;
  return S_OK;
}
STDMETHODIMP CQvConfig::get_PasswordPolicy(LONG* v) {
  if (!v) return E_POINTER;
  *v = config_.password_policy.value();
  return S_OK;
}
STDMETHODIMP CQvConfig::put_PasswordPolicy(LONG v) {
  config_.password_policy.last_put = v;
  return S_OK;
}

STDMETHODIMP CQvConfig::Load(BSTR file, BOOL* success) {
  // The flag starts at -1, the automation form of true, and drops to 0 when the operation fails. A
  // failed load still returns S_OK, so callers have to look at the flag.
  if (!success) return E_POINTER;
  *success = -1;
  return guarded([&] {
    BstrText name(file);
    if (!qvc_load(&config_, platform(), name.get())) *success = 0;
    // Runs after a failed load too, so the objects match whatever the record now holds. Fonts
    // handed out earlier live on through their holders' references but are no longer this
    // object's.
    make_fonts();
    return S_OK;
  });
}

STDMETHODIMP CQvConfig::Save(BSTR file, BOOL* success) {
  if (!success) return E_POINTER;
  *success = -1;
  return guarded([&] {
    BstrText name(file);
    // qvc_save is given the record, not the font objects, so they must be read into it first.
    read_fonts();
    if (!qvc_save(&config_, platform(), name.get())) *success = 0;
    return S_OK;
  });
}

STDMETHODIMP CQvConfig::Rename(BSTR old_file, BSTR new_file, BOOL* success) {
  if (!success) return E_POINTER;
  *success = -1;
  return guarded([&] {
    BstrText from(old_file), to(new_file);
    // Unlike Load and Save, rename and delete leave the font objects alone.
    if (!qvc_rename(&config_, platform(), from.get(), to.get())) *success = 0;
    return S_OK;
  });
}

STDMETHODIMP CQvConfig::Delete(BSTR file, BOOL* success) {
  if (!success) return E_POINTER;
  *success = -1;
  return guarded([&] {
    BstrText name(file);
    if (!qvc_delete(&config_, platform(), name.get())) *success = 0;
    return S_OK;
  });
}

STDMETHODIMP CQvConfig::ShowProperties(BOOL* success) {
  if (!success) return E_POINTER;
  // The modal frame runs a message loop, so another call can arrive while it is open; that call is
  // turned away.
  if (config_.frame_open) {
    *success = 0;
    return E_FAIL;
  }
  // Cleared first, so that afterwards the flag reflects just the puts made while the frame was
  // open.
  config_.modified = false;
  config_.frame_open = true;
  wchar_t caption[128] = L"QV Configuration";
  LoadStringW(ck::Module::instance(), 125, caption, 128);
  // Passing outer_ gives the pages the controlling object when this one is aggregated.
  HRESULT hr = g_frame(caption, outer_, 5, kPages, GetThreadLocale());
  *success = FAILED(hr) ? 0 : config_.modified ? 1 : 0;
  config_.modified = false;
  config_.frame_open = false;
  return S_OK;
}

STDMETHODIMP CQvConfig::Run(BOOL*) {
  // The client is started by COM through the automation class registered
  // for a configuration file.
  return E_NOTIMPL;
}
