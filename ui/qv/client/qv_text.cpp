// The client program's message texts.
#include "qv_text.h"

namespace {
// Turns a message number into its English text by a linear search over one constant table of
// number and text pairs. The table holds only string literals, so a returned pointer stays valid
// for the whole run and must not be freed. Nothing here is written at run time, so calls from
// several threads need no lock.
struct Entry {
  int id;
  const char* text;
};
// The order of the rows is free, but of two rows with the same number the first would win. A "%1"
// is handed out as it stands: number 182 returns its text with the place for the file name still
// unfilled.
constexpr Entry kTexts[] = {
    {kQvStrOleInit,
     "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {kQvStrHostInformation, "Host information:"},
    {kQvStrHostname, "Hostname:"},
    {kQvStrQor, "QOR:"},
    {kQvStrUsername, "Username:"},
    {kQvStrError,
     "An error occurred while executing QV.\nSee the message window for\na detailed error "
     "message."},
    {kQvStrErrorNoWindow,
     "An error occurred while executing QV.\nSee the logfile QV.LOG or the Windows Event "
     "Viewer \nfor a detailed error message."},
    {kQvStrSessionActive, "QV session still active. Shutdown ?"},
    {kQvStrSysConfig, "System configuration error"},
    {kQvStrCannotLogin, "Cannot login on the target host"},
    {kQvStrCannotConnectHost, "Cannot setup a connection with the host"},
    {kQvStrCannotConnectShell, "Cannot setup a connection with the Qorshell"},
    {kQvStrSuspendCancelled, "Suspend cancelled by TOLM Windows User Interface"},
    {kQvStrNoLogo, "Could not create the  Logo Window !"},
    {kQvStrInitFailed,
     "Initialization of QV failed. Please run QV from a valid\n environment or re-install the "
     "TolmERP client software."},
    {kQvStrReconnect, "Connection with server lost.\nReconnect ?"},
    {kQvStrTimeout, "Server communication timeout."},
    {kQvStrLoginFor, "Login for"},
    {kQvStrNoConfigObject, "Cannot create configuration object"},
    {kQvStrLoadFailed, "Could not load configuration file \"%1\""},
    {kQvStrSaveAsk,
     "The configuration data has changed.\nDo you want to save the data to\n\"%1\" ?"},
    {kQvStrSaveFailed, "Could not save configuration file \"%1\""},
    {kQvStrConnectionLost, "Connection with server lost."},
    {kQvStrOk, "OK"},
    {kQvStrSystemInfo, "System Info ..."},
    {kQvStrExitAsk, "Do you want to exit QV without saving data?"},
    {kQvStrLocale, "Locale:"},
    {kQvStrXcsMode, "XCS Mode:"},
    {kQvStrNative, "Native"},
    {kQvStrUnicode, "Unicode"},
};
}  // namespace

const char* qvText(int id) {
  for (const Entry& e : kTexts)
    if (e.id == id) return e.text;
  // Never null, so the result can be used as a C string unchecked; 101, for example, has no row
  // and ends here.
  return "";
}
