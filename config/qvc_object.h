// CQvConfig, the COM class Tolm.Configuration of qvc.dll (Windows only).
//
// An apartment-threaded automation object with the dual interface
// IQvConfiguration (QvCLib.idl), made through its class factory (with
// aggregation). Its values and rules are the portable QvcConfig
// (qvc_rules.h) and the .qvc file (qvc_file.h); this class adds the BSTR
// and font-object sides, the policy values of the registry (read once at
// construction) and the property frame.
#pragma once

#include <string>

#include "QvCLib.h"
#include "comkit.h"
#include "qvc_platform.h"

class CQvConfig : public ck::ObjectRoot,
                  public ck::Dispatch<IQvConfiguration, &IID_IQvConfiguration> {
 public:
  explicit CQvConfig(IUnknown* outer);
  ~CQvConfig() override;

  static HRESULT Create(IUnknown* outer, REFIID iid, void** out) {
    return ck::create_instance<CQvConfig>(outer, iid, out);
  }

  // The property frame: OleCreatePropertyFrame's arguments that vary. The
  // pages are registered with the library's registration; a test puts its
  // own frame in place.
  using PropertyFrameFn = HRESULT (*)(LPCOLESTR caption, IUnknown* object, ULONG page_count,
                                      const CLSID* pages, LCID locale);
  static PropertyFrameFn SetPropertyFrame(PropertyFrameFn fn);
  // The five pages in the frame's order.
  static const CLSID kPages[5];

  // The per-file automation class "Tolm.Application.<name>" whose local
  // server starts the client with the file (qvc_classreg_win32.cpp).
  static bool CheckClientClass(QvcConfig* c, const std::string& file);
  static void RegisterClientClass(QvcConfig* c, const std::string& file);
  static void UnregisterClientClass(const std::string& clsid, const std::string& class_name,
                                    const std::string& file);
  // The code of the class's local server for FILE (kQvcServerThisFile and
  // the others of qvc_register.h).
  static int FindClassServerFile(const std::string& clsid, const std::string& file);
  // The root the per-file class is read and removed under; null puts back
  // HKEY_CLASSES_ROOT, which merges the user's classes over the machine's
  // as the system keeps them. Returns the previous root. For a host whose
  // classes root shows only the machine's classes (Wine), so a test can
  // read what was written under the user's classes.
  static HKEY SetClassReadRoot(HKEY root);

  CK_DELEGATING_UNKNOWN

  // IQvConfiguration
  STDMETHODIMP get_Service(BSTR* v) override;
  STDMETHODIMP put_Service(BSTR v) override;
  STDMETHODIMP get_Hostname(BSTR* v) override;
  STDMETHODIMP put_Hostname(BSTR v) override;
  STDMETHODIMP get_Portnumber(unsigned short* v) override;
  STDMETHODIMP put_Portnumber(unsigned short v) override;
  STDMETHODIMP get_ServerQOR(BSTR* v) override;
  STDMETHODIMP put_ServerQOR(BSTR v) override;
  STDMETHODIMP get_Username(BSTR* v) override;
  STDMETHODIMP put_Username(BSTR v) override;
  STDMETHODIMP get_Password(BSTR* v) override;
  STDMETHODIMP put_Password(BSTR v) override;
  STDMETHODIMP get_Protocol(BSTR* v) override;
  STDMETHODIMP put_Protocol(BSTR v) override;
  STDMETHODIMP get_Qorshell(BSTR* v) override;
  STDMETHODIMP put_Qorshell(BSTR v) override;
  STDMETHODIMP get_Command(BSTR* v) override;
  STDMETHODIMP put_Command(BSTR v) override;
  STDMETHODIMP get_Locale(BSTR* v) override;
  STDMETHODIMP put_Locale(BSTR v) override;
  STDMETHODIMP get_Font80(IFontDisp** v) override;
  STDMETHODIMP put_Font80(IFontDisp* v) override;
  STDMETHODIMP get_Font132(IFontDisp** v) override;
  STDMETHODIMP put_Font132(IFontDisp* v) override;
  STDMETHODIMP get_ClassName(BSTR* v) override;
  STDMETHODIMP get_CLSID(BSTR* v) override;
  STDMETHODIMP get_LoginDialog(BSTR* v) override;
  STDMETHODIMP put_LoginDialog(BSTR v) override;
  STDMETHODIMP get_Domain(BSTR* v) override;
  STDMETHODIMP put_Domain(BSTR v) override;
  STDMETHODIMP get_RTLReading(BSTR* v) override;
  STDMETHODIMP put_RTLReading(BSTR v) override;
  STDMETHODIMP get_EditConfig(LONG* v) override;
  STDMETHODIMP put_EditConfig(LONG v) override;
  STDMETHODIMP get_PasswordPolicy(LONG* v) override;
  STDMETHODIMP put_PasswordPolicy(LONG v) override;
  STDMETHODIMP get_FontData(IFontDisp** v) override;
  STDMETHODIMP put_FontData(IFontDisp* v) override;
  STDMETHODIMP Load(BSTR file, BOOL* success) override;
  STDMETHODIMP Save(BSTR file, BOOL* success) override;
  STDMETHODIMP Rename(BSTR old_file, BSTR new_file, BOOL* success) override;
  STDMETHODIMP Delete(BSTR file, BOOL* success) override;
  STDMETHODIMP ShowProperties(BOOL* success) override;
  STDMETHODIMP Run(BOOL* success) override;

 protected:
  void* find_interface(REFIID iid) override;

 private:
  HRESULT get_text(const std::u16string& value, BSTR* out);
  HRESULT put_result(QvcPut r) { return r == QvcPut::kStored ? S_OK : S_FALSE; }
  IFontDisp** slot(QvcFontSlot s);
  QvcFont* desc(QvcFontSlot s);
  HRESULT get_font(QvcFontSlot s, IFontDisp** out);
  HRESULT put_font(QvcFontSlot s, IFontDisp* font);
  // Font objects made again from the record (after a load).
  void make_fonts();
  // The record's fonts read from the objects (before a write).
  void read_fonts();

  QvcConfig config_;
  IFontDisp* font80_ = nullptr;
  IFontDisp* font132_ = nullptr;
  IFontDisp* font_data_ = nullptr;
};

// Font objects and their descriptions.
IFontDisp* qvc_make_font(const QvcFont& f);
// Reads name, size, weight and italic through the font's dispatch
// properties; false when one cannot be read (FALLBACK then stands in for
// it when given).
bool qvc_read_font(IFontDisp* font, QvcFont* out, const QvcFont* fallback = nullptr);
