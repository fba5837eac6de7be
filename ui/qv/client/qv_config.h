// The client's side of the configuration object (Windows): its dispatch
// drivers, the copy of its values into the start-up settings, the
// per-user registration that runs before it is made, the temporary
// automation class of "/reg" and the remote-start values handed to the
// login layer.
#pragma once

#include <string>

#include "fw_dispatch.h"
#include "qv_startup.h"

// IQvConfiguration through its DISPIDs. Every call throws fw::OleError
// (or fw::DispatchError) when the object refuses it.
class CQvConfigurationDriver : public fw::DispatchDriver {
 public:
  enum : DISPID {
    kService = 1, kHostname, kPortnumber, kServerQOR, kUsername, kPassword, kProtocol, kQorshell,
    kCommand, kLocale, kFont80, kFont132, kClassName, kCLSID, kLoginDialog, kDomain, kRTLReading,
    kEditConfig, kPasswordPolicy, kFontData,
    kLoad = 50, kSave, kRename, kDelete, kShowProperties, kRun
  };
  using fw::DispatchDriver::DispatchDriver;

  fw::String GetText(DISPID id) { return getText(id); }
  void SetText(DISPID id, const fw::String& v) { putText(id, v); }
  unsigned short GetPortnumber();
  LONG GetEditConfig() { return getLong(kEditConfig); }
  void SetEditConfig(LONG v) { putLong(kEditConfig, v); }
  LONG GetPasswordPolicy() { return getLong(kPasswordPolicy); }
  void SetPasswordPolicy(LONG v) { putLong(kPasswordPolicy, v); }
  // A font property (11, 12 or 20): the caller releases it.
  IDispatch* GetFont(DISPID id);
  bool Load(const fw::String& file) { return callWithFile(kLoad, file); }
  bool Save(const fw::String& file) { return callWithFile(kSave, file); }
  bool ShowProperties();

 private:
  bool callWithFile(DISPID id, const fw::String& file);
};

// A standard font object through its DISPIDs (0 name, 2 size, 3 bold,
// 4 italic, 7 weight, 8 character set).
class CQvFontDriver : public fw::DispatchDriver {
 public:
  using fw::DispatchDriver::DispatchDriver;
  fw::String GetName() { return getText(0); }
  CY GetSize();
  BOOL GetBold();
  BOOL GetItalic();
  short GetWeight();
  void SetWeight(short v);
  short GetCharset();
  void SetCharset(short v);
};

// Reads the values the client copies from the configuration object, texts
// in the locale's multibyte form (a character the locale lacks is reported
// and the rest goes on). A failing FontData read leaves hasFontData false;
// any other failing read throws.
QvConfigurationValues qvReadConfiguration(CQvConfigurationDriver& config);

// The per-user registration: detection, the central policy file and the
// registrations of the configuration library and the client's type
// library for the current user.
class QvPerUserRegistration {
 public:
  // ROOT is the environment root. The machine's environments are read from
  // MACHINE ("SOFTWARE\Tolm" under it; HKEY_LOCAL_MACHINE when null).
  void Run(const std::string& root, HKEY machine = nullptr);
  bool IsPerUser() const { return perUser_; }
  bool GetPasswordPolicy() const { return passwordPolicy_; }
  bool GetEditPolicy() const { return editPolicy_; }

  // Step 1 alone: no machine-wide environment has ROOT.
  static bool DetectPerUser(const std::string& root, HKEY machine);

 private:
  bool perUser_ = true;
  bool passwordPolicy_ = true;
  bool editPolicy_ = true;
};

// Registers the type library qv.tlb beside the program of INSTANCE when its
// library id is the client's: machine-wide, else for the current user.
// The path is PATH when given (tests). True when a registration succeeded.
bool QvRegisterTypeLibrary(HINSTANCE instance, const wchar_t* path = nullptr);

// The temporary automation class of "/reg": the first free
// "Tolm.Application.Temp.%06d" under ROOT (HKEY_CLASSES_ROOT when null) with
// a new class id, registered as a local server of this program with FILE.
// Fills the two class buffers of S; false when no name is free or the class
// cannot be written.
bool qvRegisterTemporaryClass(QvStartupSettings* s, const std::string& file, HKEY root = nullptr);
void qvUnregisterTemporaryClass(const QvStartupSettings& s, HKEY root = nullptr);

// Hands the start-up values to the login layer's remote start.
void qvPublishRemoteStart(const QvStartupSettings& s);
