// The client's start-up, portable part: the start-up settings record, the
// command line, the settings of the mode without a configuration file
// ("noqvc"), the server argument vector, the server's start-up data, the
// receive retry budget and the start-up state machine.
//
// The state machine alternates between configuring and connecting with at
// most three connect attempts; everything it does to the user or the world
// goes through a QvStartupHost, so the Windows application and the tests
// each supply their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qv_text.h"

// ---- Start-up settings --------------------------------------------------------------------
struct QvFontSettings {
  char name[40];
  char width[10];   // always "0"
  char height[10];  // negative pixels, "%d"
  char weight[40];  // "bold" or "normal"
  char italic[40];  // "YES" or "NO"
};

// Fixed-size texts in the locale's multibyte text, each NUL-terminated
// within its size.
struct QvStartupSettings {
  char configFile[128];
  char serverEnv[128];
  char serverShell[128];
  char command[2048];
  char protocol[10];
  char hostName[1026];
  char port[10];
  char domain[40];
  char userName[321];
  char serverUser[321];  // answered for QOR_USER
  char password[257];    // encoded form only
  char loginDialog[10];  // "YES": ask
  char locale[40];       // answered for LOCALE
  char rightToLeft[40];  // "true" or "false"; answered for RightToLeft
  QvFontSettings font80, font132, fontData;
  char appServer[80];  // "host!shell"; answered for DS_AS
  char className[80];
  char classId[80];
  int defaultConfig;
};

// The process's one record.
QvStartupSettings& qvStartupSettings();

// Copies VALUE into BUFFER of SIZE bytes, cut to fit (at a byte).
void qvCopySetting(char* buffer, std::size_t size, const char* value);
template <std::size_t N>
void qvCopySetting(char (&buffer)[N], const char* value) {
  qvCopySetting(buffer, N, value);
}

// Start states: the command numbers of the login dialog.
enum : int { kQvStateConfigure = 1002, kQvStateConnect = 1003 };

// ---- Command line ------------------------------------------------------------------------
struct QvCommandLine {
  std::string configFile;  // a word holding "."; quotes stripped
  std::string user;        // of "user": "dom\\joe" or "joe"
  std::string giveaway;    // of "giveaway="
  bool noqvc = false;
};
// Reads the switches of COMMAND ("-" or "/" and config, new, user NAME,
// noqvc, giveaway=NAME, any case) and removes them, every occurrence of
// each removed word's text, from COMMAND. The start state.
int qvParseArguments(std::string& command, QvCommandLine* out);

// Removes SWITCH_TEXT from the NUL-terminated COMMAND (of SIZE bytes)
// wherever it stands as a word of its own (between blanks or the ends),
// keeping the whole rest; true when it was there. Inside a longer word
// ("/debugger", a path holding "/reg") it stays.
bool qvTakeSwitch(char* command, std::size_t size, const char* switchText);
bool qvTakeSwitch(std::string& command, const char* switchText);

// ---- Where the configuration file is ---------------------------------------------------------
// The full path of the file NAME of the command line: empty for a name
// shorter than 2 characters; a name beginning with a backslash or holding
// ":" as its second character unchanged; else STORAGEPATH and a backslash,
// or, without one, QORU (QOR_U) and "\config\", before the name.
std::string qvResolveConfigurationFile(const std::string& name, const std::string& storagePath,
                                       const std::string& qorU);
// The default file: the registry's "Default" value when it could be read
// (REGISTRY non-null, even when empty), else qv.ini's Defaults/Dconfiguration
// (INI; null when unreadable); "default.qvc" when that is empty. Never
// combined with the storage path.
std::string qvDefaultConfigurationFile(const std::string* registry, const std::string* ini);
#ifdef _WIN32
// The default file of the environment ENV whose root is ROOT: its user
// "Default" value (SOFTWARE\Tolm\<ENV>\Configuration, at most 260
// characters), else "Dconfiguration" of section "Defaults" of
// <ROOT>\lib\qv.ini, by qvDefaultConfigurationFile's rule.
std::string qvGetDefaultConfigurationFile(const std::string& env, const std::string& root);
// The user's "StoragePath" of the environment ENV (at most 260 characters;
// empty when missing or longer).
std::string qvGetConfigurationStoragePath(const std::string& env);
#endif

// ---- The mode without configuration file ---------------------------------------------------
using QvGetenv = const char* (*)(const char* name);

// What the configuration object would hand over when nothing is set: its
// defaults, the command text and the user of the command line. PPI is the
// display's pixels per logical inch for the font heights. Then, in noqvc
// mode, each of DS_AS, QOR_USER, LOCALE, RightToLeft, fontName80,
// fontHeight80, fontWeight80, fontName132, fontHeight132, fontWeight132
// that is set and not empty overwrites its buffer, and the login dialog
// becomes "NO". Without noqvc the application server becomes "%s!%s" of
// host and shell. False (with ERROR set) when the command text, a user name
// of the command line, a variable's value or the application server does
// not fit its buffer: a value is never cut to name another host, user,
// locale, font or argument.
bool qvApplyDefaultConfiguration(QvStartupSettings* s, const QvCommandLine& line, int startState,
                                 const std::string& commandRest, int ppi, QvGetenv getenv,
                                 std::string* error);
// The height text of a font of POINTS at PPI: -(points * ppi / 72), rounded
// as MulDiv rounds.
int qvFontHeightPixels(int points, int ppi);
// "%s!%s" of host and shell into the application server buffer; false when
// it does not fit (the buffer is then emptied).
bool qvSetApplicationServer(QvStartupSettings* s);

// The domain marker of the giveaway login.
inline constexpr const char kQvGiveawayDomain[] = "__PLOVERNUDKX";

// ---- Values of the configuration object ------------------------------------------------------
// What the client reads of the configuration object, its texts already in
// the locale's multibyte text.
struct QvFontValues {
  std::string name;
  std::int64_t size = 90000;  // currency: points times 10000
  bool bold = false;
  bool italic = false;
};
struct QvConfigurationValues {
  std::string serverEnv, serverShell, command, protocol, hostName, domain, userName, password,
      loginDialog, locale, rtlReading, className, classId;
  unsigned port = 0;
  QvFontValues font80, font132, fontData;
  bool hasFontData = false;  // false: reading FontData failed (an older object)
};
// The height text of a font of SIZE (currency) at PPI: -(the low 32 bits
// times PPI over 720000 plus the high 32 bits times PPI over 72), each
// rounded as MulDiv rounds.
int qvCurrencyFontHeight(std::int64_t size, int ppi);
// Copies V into S as the configuration's start-up values: FILE the full
// path, the command V.command, a blank and COMMAND_REST, RTLReading "YES"
// in any case as "true", IS_DEFAULT the default-configuration flag, the
// fonts at PPI (the data font's name emptied without one), the user also
// as the server user; then qvFinishConfiguration. A value that does not
// fit its buffer is refused with ERROR naming it (nothing is cut).
bool qvApplyConfiguration(QvStartupSettings* s, const std::string& file,
                          const QvConfigurationValues& v, const std::string& commandRest,
                          bool isDefault, int ppi, bool noqvc, QvGetenv getenv,
                          std::string* error);
// The last step of both: with NOQVC the variables' values over their
// buffers (refused when too long) and the login dialog "NO"; without it
// the application server of host and shell.
bool qvFinishConfiguration(QvStartupSettings* s, bool noqvc, QvGetenv getenv, std::string* error);

// ---- Server arguments -----------------------------------------------------------------------
struct QvServerArguments {
  std::vector<std::string> words;  // argv's texts
  std::vector<char*> argv;         // NULL-terminated, into words
  int argc = 0;
  bool embedded = false;     // "-Embedding" or "/Embedding" was there
  bool automation = false;   // "-Automation" or "/Automation"
  bool serverWindow = true;  // cleared by "/no_sfw" or "-no_sfw"
};
// The server program name that stands in for Embedding and Automation.
inline constexpr const char kQvServerProgram[] = "rovizodezuda";
// Builds the vector from COMMAND (SIZE bytes; "/no_sfw" removed in place):
// "qv", "--", "-set", "QORSHELL_TAG=" + SHELL, then the words.
void qvBuildServerArguments(char* command, std::size_t size, const char* shell,
                            QvServerArguments* out);
// Whether COMMAND holds the automation switch as the server arguments read
// it (the automation classes are chosen before those are built).
bool qvCommandAsksAutomation(const char* command);

// ---- Start-up data of the server ------------------------------------------------------------
struct QvStartupInfo {
  bool accepted = false;
  std::string refusal;  // the text shown when refused
  bool hasHost = false;
  std::string host;
  int toolsVersion = 15;
  int xcsMode = 1;  // 2 Unicode ("tssmode" "utf-t"), 1 native
  bool hasCharset = false;
  std::string charset;
  bool hasZeroWidth = false;
  int zeroWidth = 0;
  std::string lang;
  bool serverDate = false;
};
// Reads the record text DATA (LENGTH bytes). A value that does not fit its
// field (40 bytes for charset, 1026 for host, 64 for the others) is
// refused like a missing one.
QvStartupInfo qvReadStartupInfo(const char* data, std::size_t length);
// Right to left when LANG begins with 'h' or 'a', else when RIGHT_TO_LEFT
// is "true".
bool qvReadingOrderRightToLeft(const char* lang, const char* rightToLeft);

// ---- Receive retries ------------------------------------------------------------------------
// The base 600, raised to QV_MAX_RETRIES when that is below 6000 and
// larger, plus 1000. VALUE is the variable's text (null when unset).
int qvRetryBudget(const char* value);
// QV_MAX_RETRIES as a number (0 unset or not a number).
int qvMaxRetriesValue(const char* value);

// ---- The start-up state machine -------------------------------------------------------------

class QvStartupHost {
 public:
  virtual ~QvStartupHost() = default;
  // The login dialog's result: 1002, 1003 or anything else (ends).
  virtual int runLoginDialog() = 0;
  // The configuration pages; true when something changed.
  virtual bool showProperties() = 0;
  virtual void applyConfiguration() = 0;
  virtual bool perUser() = 0;
  // A message box of string ID: a yes/no question answers true for yes.
  virtual bool ask(int id) = 0;
  virtual void warn(int id) = 0;
  virtual void error(int id) = 0;
  virtual bool saveConfiguration() = 0;
  virtual bool toolkitStart() = 0;
  virtual std::string windowsUserName() = 0;
  virtual void buildServerArguments() = 0;
  virtual bool startedForAutomation() = 0;
  virtual void showLogo() = 0;
  virtual void hideLogo() = 0;
  virtual bool connectToServer() = 0;
  // The login layer's last failure kind (2 login, 3 host, 4 shell).
  virtual int lastFailureKind() = 0;
  virtual void freeServerArguments() = 0;
  virtual void cleanupSockets() = 0;
  virtual bool hasMessageWindow() = 0;
  virtual void raiseMessageWindow() = 0;
  virtual void modalMessageLoop() = 0;
  virtual void releaseConfiguration() = 0;
  virtual void setLoginDialogOpen(bool open) = 0;
};

// Runs the machine from STATE over the settings S; true when connected.
bool qvRunStartup(int state, QvStartupSettings* s, QvStartupHost& host);
inline constexpr int kQvConnectAttempts = 3;
