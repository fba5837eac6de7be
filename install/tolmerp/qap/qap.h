// qap, the installation support library: plain exported functions that an
// installer host calls one step at a time. Every step takes the install
// context QapData, which the host allocates and keeps for the whole run.
//
// Results: 0 for success, -1 or a negative error number for failure; a
// failing step writes an ERROR log line, may record a text on the error
// stack (QapGetError) and stores its number in ErrorNr.
//
// The library is ANSI: texts are NUL-terminated bytes in the process's code
// page. Log lines never show the context's passwords: every one of them is
// replaced by "***********" wherever it appears in a line.
#pragma once

#include <cstdint>

#if defined(QAP_BUILD) && defined(_WIN32)
#define QAP_API extern "C" __declspec(dllexport)
#elif defined(QAP_STATIC) || !defined(_WIN32)
#define QAP_API extern "C"
#else
#define QAP_API extern "C" __declspec(dllimport)
#endif

// A window or control of the host (HWND on Windows).
using QapWindow = void*;

#pragma pack(push, 1)

// Target data of the Application Service Manager installation.
struct QapLogin {
  int32_t Location;
  char Hostname[80];
  int32_t SecureFtpRexec;
  char User[321];
  char Passwd[65];
  int32_t InstallerConfiguration;
  char PlatformDetected[128];
  char PlatformTypeDetected[128];
  char PlatformTypeSelected[128];
  char PlatformType[128];
  int32_t OSType;
  char QorPath[500];
  char Reserved160[160];  // mirrors QapData::Reserved160
};

// The install context: a packed record shared with the host, field by
// field in this order (the host's layout; never reorder or widen).
struct QapData {
  int32_t ApplSet;
  int32_t ApplSetInstalled;
  int32_t AsmWanted;
  int32_t TolmMAS;
  char BClan[2];
  int32_t ForceTempSetupDir;
  char QorPath[500];
  char QorPathMAS[500];
  char QorRel[4];
  char GlobalPath[500];
  int32_t OwnSetupDir;
  char CdDir[500];
  char Clan[6];
  int32_t DbOptionSet;
  char DbType[16];
  QapWindow StatusLine;
  char Environment[50];
  char ERPUser[321];
  int32_t ErrorNr;
  char FolderName[100];
  char FontId[30];
  int32_t FontSize;
  char GroupID[9];
  char Hostname[80];
  int32_t SecureFtpRexec;
  int32_t Reserved1;
  char HostnameMAS[80];
  QapWindow ProgressWindow;
  int32_t InstallerConfiguration;
  int32_t InstallStatus;
  char IUStatus[50];
  char IUPath[500];
  char Locale[15];
  char Locale_Qv[15];
  int32_t Location;
  int32_t LogfileOpen;
  char LogicServiceAccount[256];
  char LogicServicePasswd[65];
  char Lts[2];
  int32_t InstallMode;
  int32_t Maintenance;
  int32_t ClusterInstallationMode;
  int32_t NProc;
  char QvProtocol[10];
  int32_t QvPortnumber;
  int32_t OSType;
  int32_t PaccCheckSum;
  char PaccSel[51];
  char Passwd[65];
  char PasswdMAS[65];
  char PlatformDetected[128];
  char PortingSetDir[500];
  char PlatformType[128];
  char PlatformTypeDetected[128];
  char PlatformTypeMAS[128];
  char PlatformTypeSelected[128];
  int32_t PortingSet;
  int32_t InstallableUnitIs64Bit;
  int32_t PortingSetInstalled;
  int32_t LoginBlockKind;
  char ProductName[50];
  int32_t PreRegerApps;
  int32_t TolmVersion;
  int32_t PreRegerPortingSet;
  QapWindow ProgressBar;
  int32_t SetRunningServer;
  int32_t SetupType;
  int32_t Reserved2;
  char SuperUserPasswd[65];
  char Reserved65[65];  // cleared only; masked in logs like the passwords
  char SuperUser[321];
  char SuperUserMAS[321];
  char SupportDir[500];
  char TmpDir[500];
  char Reserved160[160];  // kept by QapInitInstInfo
  char User[321];
  char UserMAS[321];
  char WTmpDir[500];
  int32_t Reserved3;
  QapLogin ASMLogin;
};

#pragma pack(pop)

// Log levels of QapLogfileWrite.
enum : int { QAP_ERROR = -1, QAP_WARNING = -2, QAP_INFO = -3, QAP_DEBUG = -4 };

// Error numbers of the context, the logs and the run markers.
enum : int {
  QAP_E_COMPUTERNAME = -203,
  QAP_E_OPEN = -700,
  QAP_E_READ = -704,
  QAP_E_LOG_OPEN = -1000,
  QAP_E_LOG_WRITE = -1001,
  QAP_E_LOG_CLOSE = -1002,
  QAP_E_NO_TEMP = -1003,
  QAP_E_MARKER_DIR = -1004,
  QAP_E_CLIENT_MARKER = -1005,
  QAP_E_RUNNING = -1006,
  QAP_E_SERVER_MARKER = -1007,
  QAP_E_SERVER_MARKER_REMOVE = -1008,
  QAP_E_NO_MAP = -1200,
  QAP_E_LANG_READ = -1201,
  QAP_E_NO_KEY = -1202,
  QAP_E_NO_USER_LANG = -1203,
  QAP_E_INDEX = -2170,
  QAP_E_MEMORY = -2171,
  QAP_E_NO_DIALOG = -20,
};

// Debug mask bits of QAP_DEBUG (hexadecimal).
enum : unsigned {
  QAP_DBG_CONFIG = 0x1,
  QAP_DBG_MEDIA_INFO = 0x2,
  QAP_DBG_DATABASE = 0x8,
  QAP_DBG_PLATFORM = 0x10,
  QAP_DBG_TRANSFER = 0x20,
  QAP_DBG_IMPORT = 0x40,
  QAP_DBG_ACTIONS = 0x80,
  QAP_DBG_SERVICES = 0x200,
  QAP_DBG_REMOTE = 0x400,
  QAP_DBG_ENTRY = 0x2000,
};

// ---- Context, library-wide state and errors

// Empties every library-wide list and the abort state; the record stays.
QAP_API int QapInitQapData(QapData* ctx);
// Frees the library-wide lists, the error stack and the abort dialog. A
// null context does nothing.
QAP_API int QapFreeQapData(QapData* ctx);
// Gives the record its defaults; ApplSet, GlobalPath and Reserved160 keep
// their values.
QAP_API int QapInitInstInfo(QapData* ctx);
// Copies the text recorded for NUMBER into BUFFER (the recorded texts are
// at most 1023 bytes, so 1024 bytes always suffice); an unknown number
// leaves the buffer untouched. 0.
QAP_API int QapGetError(int number, char* buffer, QapData* ctx);
// Empties the error stack.
QAP_API int QapFreeErrors(QapData* ctx);

// ---- Log files

// Opens <TmpDir>\<ProductName>Client.log and ...Server.log, writes the
// opening lines and sets LogfileOpen.
QAP_API int QapLogfileOpen(QapData* ctx);
// One line to both logs: LEVEL (QAP_ERROR..QAP_DEBUG), NUMBER (a negative
// message number or 0), then up to eight texts ended by a null pointer.
QAP_API int QapLogfileWrite(int level, int number, QapData* ctx, ...);
// The closing lines; with COPY non-zero the server log is stamped for the
// target, else deleted. 0 when nothing is open.
QAP_API int QapLogfileClose(int copy, QapData* ctx);
// 1 when QAP_DEBUG (hexadecimal) shares a bit with BITS.
QAP_API int QapDebugLevel(unsigned bits);
// A DEBUG line "TEXT FILE LINE " when QAP_DEBUG shares a bit with BITS.
QAP_API int QapDebug(unsigned bits, const char* source, int line, const char* text, QapData* ctx);

// ---- Run markers

// Takes the client run marker; DIR (in and out) and TEMPDIR (out) hold 500
// bytes. -1006 when another run holds it.
QAP_API int QapCheckSetRunning(char* dir, char* tempdir, QapData* ctx);
QAP_API int QapRemoveRunning(QapData* ctx);
// Takes and removes the server run marker in <QorPath>/lib/install.
QAP_API int QapCheckSetRunningServer(QapData* ctx);
QAP_API int QapRemoveRunningServer(QapData* ctx);
// The Windows temporary directory with its trailing backslash (500 bytes);
// -1 when neither TMP nor TEMP is set.
QAP_API int QapWinTemp(char* buffer);

// ---- Host and setup directory

// The installer's setup directory: the first non-empty path sets it.
QAP_API const char* QapSetupDir(const char* path);
QAP_API const char* QapSetSetupDir(const char* path);
// 1 when NAME is the local computer (any case), 0 otherwise, -1 (ERROR line
// -203) when the computer name cannot be read.
QAP_API int QapIsLocalHost(const char* name, QapData* ctx);

// ---- Messages, language files and locales

// BUFFER (at least 1024 bytes) holds a key on entry and its text on
// success (0); -1 with ErrorNr -1202 (no key) or -1201 (read error).
QAP_API int QapMessageRead(char* buffer, QapData* ctx);
// Fills the placeholders of TEXT (a buffer of at least 1024 bytes; the
// result is cut to 1023 bytes) with TEXT1 and TEXT2.
QAP_API int QapMessageReplace(char* text, const char* text1, const char* text2);
// Replaces MARK by CHARACTER for an English user with language "EN", and
// "Ulvar(R)" by the maker's name for everybody. 1 when replaced.
QAP_API int QapReplaceExtendedChar(char* text, const char* mark, int character, const char* clan);
QAP_API int QapMessageGetLangDesc(const char* code, char* description, QapData* ctx);
QAP_API int QapMessageGetClan(const char* code, char* out, QapData* ctx);
QAP_API int QapMessageGetBClan(const char* code, char* out, QapData* ctx);
QAP_API int QapMessageSetLangDefault(char* clan, char* bclan, char* field4, char* field5,
                                     int* field6, QapData* ctx);
QAP_API int QapMessageGetLang(int n, char* clan, char* description, char* bclan, char* field4,
                              char* field5, int* field6, QapData* ctx);
// The after-install text file of Clan (else of "EN") into BUFFER (500).
QAP_API int QapInfoFilename(char* buffer, QapData* ctx);
QAP_API int QapMessageBox(QapWindow window, const char* text, const char* caption,
                          unsigned style);
// Colon-separated locale names of factor 1 (FLAG 0) or above 1 into LIST
// (the caller gives 1024 bytes; names that do not fit are left out).
QAP_API int QapReadLocales(char* list, int flag, QapData* ctx);
QAP_API int QapSearchForMultibyteFactor(const char* locale, QapData* ctx);
QAP_API int QapRetrieveMultibyteFactorFromEnv(QapData* ctx);

// ---- Abort dialog, progress display, help

// A modeless abort dialog from template 101 of LIBRARY as a child of
// PARENT. 0, or -20 when it cannot be created.
QAP_API int QapCreateAbort(QapWindow parent, const char* library, QapData* ctx);
QAP_API void QapDestroyAbort();
QAP_API int QapCreateProgressBar(QapWindow window, QapData* ctx);
QAP_API int QapUpdateProgressBar(int position, const char* text, QapData* ctx);
QAP_API int QapDestroyProgressBar(QapData* ctx);
// Shows topic CONTEXTID of <dir>\help\<ProductName>_<Clan>.chm (else the
// "EN" file). -1 when neither exists.
QAP_API int QapHelp(QapWindow window, int contextid, QapData* ctx);
QAP_API int QapCloseHelp();

// ---- Remote commands on the target

// Runs COMMAND on HOST (SSH2 when SECURE, else rexec) within about RETRIES
// seconds; 0 when it ran, -1 when not (ErrorNr -101: not started, not
// read, host key refused, timed out, cancelled) or, with REPORT, when it
// wrote to standard error (WARNING lines).
QAP_API int QapRexecStartClose(const char* host, int secure, const char* user,
                               const char* password, const char* command, int retries,
                               int report, QapData* ctx);
// 1 when "ls -d" of DIR/NAME (DIR alone when NAME is empty) prints at
// least two characters, else 0.
QAP_API int QapRemoteDirOrFilePresent(const char* host, int secure, const char* user,
                                      const char* password, const char* dir, const char* name,
                                      QapData* ctx);
// Each non-empty line of TEXT as a log line of LEVEL (number 0 for DEBUG,
// else -101).
QAP_API void QapLogOutputLines(const char* text, int level, QapData* ctx);

// ---- Local paths and text lines

// Resolves the ".." components of the local PATH in place: each one after
// the first component removes itself and the component before it. A
// leading "\\" stays; the result ends with "\" exactly when PATH did.
QAP_API void QapRemoveUpDir(char* path);
// Line NUMBER (from 1) of the text file PATH into BUFFER (10240 bytes),
// without its line ends; -1 when the file cannot be opened or is shorter.
QAP_API int QapReadOneLine(char* buffer, const char* path, int number);

// ---- Files on the target: locally when Hostname names this computer,
// else by remote command (the context's Hostname, SecureFtpRexec, User,
// Passwd). 0, or -1 with ErrorNr set, unless said otherwise.

// 1 when DIR/NAME (DIR alone when NAME is empty) exists, else 0.
QAP_API int QapDirOrFilePresent(const char* dir, const char* name, QapData* ctx);
// Creates PATH with its missing parents (remotely also giving it MODE).
QAP_API int QapCreateDir(const char* path, int mode, QapData* ctx);
QAP_API int QapCreateEmptyFile(const char* dir, const char* name, QapData* ctx);
QAP_API int QapDeleteFile(const char* dir, const char* name, QapData* ctx);
// Removes the tree PATH when it exists (never a path of one character).
QAP_API int QapRemoveDirAndFilesEx(const char* path, QapData* ctx);
// Removes the tree PATH when it exists and creates it again (mode 0775).
QAP_API int QapRemoveAndRecreateDir(const char* path, QapData* ctx);

// ---- Local directories, access rights and files

// Creates the local directory PATH with all missing parents; a directory
// named ...\log, \tmp, \proc or \audit gives the group "Users" full
// access, inherited below it. 0, or -1 with ErrorNr -600 (-602 rights).
QAP_API int QapCreateDirectory(const char* path, QapData* ctx);
// Full access to PATH, inherited below it, for the logged-on user (domain
// and user) or for the group "Users". 0, or -1 with ErrorNr -602.
QAP_API int QapAddFullControlInstUser(const char* path, QapData* ctx);
QAP_API int QapAddWritePermissionToDir(const char* path, QapData* ctx);
QAP_API int QapIsDirectory(const char* path);
QAP_API int QapIsFile(const char* path);
// Creates or truncates PATH: 0, -700 (not created) or -701 (not closed).
QAP_API int QapCreateEmptyLocalFile(const char* path, QapData* ctx);
// Removes the local tree PATH (an existing directory of more than three
// characters, so never a drive's root); links inside are removed, not
// followed. 0, -1, or the system's error.
QAP_API int QapRemoveDirAndFiles(const char* path);

// ---- File transfer (FTP, or SFTP when SECURE; a copy when HOST names
// this computer). MODE 'A' converts line ends; FILE_MODE (octal bits) is
// given to an uploaded file.

QAP_API int QapPutFileToServer(const char* host, int secure, const char* user, const char* password,
                               const char* local_path, const char* dir, const char* name, int mode,
                               int file_mode, QapData* ctx);
QAP_API int QapGetFileFromServer(const char* host, int secure, const char* user,
                                 const char* password, const char* dir, const char* name,
                                 const char* local_path, int mode, QapData* ctx);
// MODE "FTP" logs in over FTP or SFTP; "HTTP" runs the HTTP connection
// test; any other mode checks nothing. 0 when passed or not checked.
QAP_API int QapFtpCheckPasswdEx(const char* mode, const char* host, int secure, const char* user,
                                const char* password, const char* extra, QapData* ctx);
QAP_API int QapFtpCheckPasswd(const char* host, int secure, const char* user, const char* password,
                              QapData* ctx);
// Writes and reads back a file "QapFtpCheck" in QorPath twice. 0 or -1.
QAP_API int QapFtpCheck(QapData* ctx);

// ---- Text routines

// Replaces the first PATTERN in TEXT in place (the caller's buffer holds
// the result).
QAP_API void ReplaceString(char* text, const char* pattern, const char* replacement);
QAP_API char* QapMBstrcpy(char* destination, const char* source, int size);
QAP_API int QapStrEq(const char* a, const char* b);
QAP_API int QapRemoveBetween(const char* source, char* destination, char open, char close);
// The reversible text scrambler: obfuscation for the host's files, not
// encryption. An empty KEY takes the default key (the setting
// QAP_SCRAMBLE_KEY, else the built-in letters), which is copied into KEY
// (21 bytes). CODE holds three characters per plain byte.
QAP_API int QapEncrypt(const char* plain, char* key, char* code);
QAP_API int QapDecrypt(const char* code, char* key, char* plain);

// ---- Info file and its server copy

// Writes <TmpDir>\<ProductName>Client.info; with COPY also stores it as
// <QorPath>/lib/install/<ProductName>Server.info on the target. 0 or -1.
QAP_API int QapSaveInstInfo(int copy, QapData* ctx);
// Reads the info file PATH into RECORD; 0 also when it does not exist.
QAP_API int QapGetInstInfo(const char* path, QapData* record);
// Stores "GenParams.szSelectedKeys" of the info file PATH in SLOT.
QAP_API int QapGetSelectedKeysFromFile(const char* path, int slot, QapData* ctx);
// Fetches the server copy, resets RECORD and reads the copy into it.
// 0, or -1 with ErrorNr -1802.
QAP_API int QapGetServerInstInfo(QapData* record, QapData* ctx);
// Takes over the server's state: 10, 20 or 30, or -1 (ErrorNr -1423 with
// the server's user in USER, 321 bytes, when the copy is another user's).
QAP_API int QapGetInstInfoFromServer(char* user, QapData* ctx);
QAP_API int QapUpdateInstallInfoForNewInstallation(QapData* ctx);
QAP_API int QapUpdateInstallInfoForPreRegerVersion(QapData* ctx);
// The directory tree of a new environment under QorPath (mode 0775); -1
// with ErrorNr -303 at the first failure.
QAP_API int QapCreateInstallDirectories(QapData* ctx);
// ExistingIUs.info between TmpDir and the environment's install directory.
QAP_API int QapPutExistingIUs(QapData* ctx);
QAP_API int QapGetExistingIUs(QapData* ctx);

// ---- Library-wide lists

// Texts handed out by the list readers fill buffers of this many bytes.
enum : int { QAP_LIST_TEXT_MAX = 500 };

// A database configuration entry, in the order the host reads it.
struct QapDBConfigData {
  char TextI[500];
  char TextJ[20];
  int32_t ValueF;
  char TextH[512];
  char TextG[512];
  int32_t ValueE;
  int32_t ValueD;
  int32_t ByteC;
  int32_t ByteA;
  int32_t ByteB;
};

QAP_API int QapSetSelectedKeys(int slot, const char* text, QapData* ctx);
QAP_API int QapGetSelectedKeys(int slot, char* buffer, QapData* ctx);
QAP_API int QapFreeSelectedKeys(QapData* ctx);
QAP_API int QapSetFtpServer(int index, const char* host, const char* user, const char* text3,
                            const char* text4, int value, QapData* ctx);
QAP_API int QapSetFtpServerEx(int index, const char* kind, const char* host, const char* user,
                              const char* text3, const char* text4, int value, QapData* ctx);
QAP_API int QapGetFtpServer(int index, char* host, char* user, char* text3, char* text4,
                            int* value, QapData* ctx);
QAP_API int QapGetFtpServerEx(int index, char* kind, char* host, char* user, char* text3,
                              char* text4, int* value, QapData* ctx);
QAP_API int QapGetNumFtpServers();
QAP_API int QapFreeFtpServers(QapData* ctx);
// Takes (A, B, C, D, E, F, G, H, I, J) and stores them in the record's order.
QAP_API int QapSetDBConfigData(int a, int b, int c, int d, int e, int f, const char* g,
                               const char* h, const char* i, const char* j, int index,
                               QapData* ctx);
QAP_API int QapGetDBConfigData(int index, QapData* ctx, QapDBConfigData* record);
QAP_API int QapFreeDBConfigData(QapData* ctx);

// ---- Local programs and server actions

// Runs COMMAND hidden with its output into OUTPUT (else
// <SupportDir>CreateProcess.log, deleted on success). EXPECTED -1 accepts
// any exit code. 0, or -1 with ErrorNr -104 and the output as ERROR lines.
QAP_API int QapCreateProcess(const char* command, int expected, int log_flag, const char* output,
                             unsigned long* exit_code, QapData* ctx);
// Runs ACTION with ARGS (joined by 0x01) in the server shell on the target
// (BASE_FLAG 1: QorPath, 0: <QorPath>/lib/install/vm); OUTPUT receives
// Rexec.out. 0 or the last positive number the action reported, or -1.
// The arguments, passwords among them, travel on the shell's command line.
QAP_API int QapRexecDLLEx2(const char* action, const char* args, int base_flag, int log_flag,
                           int traced, int report, const char* output, const char* package_comb,
                           QapData* ctx);
QAP_API int QapInitializeEnv(QapData* ctx);
QAP_API int QapInitializeEnvAsm(QapData* ctx);
QAP_API int QapRetrievePaccsFromServer(QapData* ctx);
QAP_API int QapRetrieveCompPaccsFromServer(QapData* ctx);
// Line N of pacclist: COMB (9 bytes) and DESC (31 bytes); 1 when there is
// no such line.
QAP_API int QapGetPacc(int n, int fetch, char* comb, char* desc, QapData* ctx);
// Line N of comppacclist: COMPANY and COMB (QAP_LIST_TEXT_MAX bytes each).
QAP_API int QapGetCompPacc(int n, char* company, char* comb, QapData* ctx);
// The target's library path variable into TEXT (1024 bytes). 0.
QAP_API int QapGetSyslibPathEnvVar(char* text, QapData* ctx);
QAP_API int QapHttpConnectionOK(const char* host, const char* user, const char* password,
                                const char* extra, QapData* ctx);

// ---- This computer

QAP_API int QapGetHostname(char* buffer, unsigned long* size, QapData* ctx);
QAP_API int QapGetUserName(char* buffer, unsigned long* size);
QAP_API int QapGetDomainUserName(char* buffer, unsigned long* size);
QAP_API int QapGetAmountOfProcessors();
QAP_API int QapSuspend(int seconds);
QAP_API void QapMessageBeep();
QAP_API void QapRedrawWindow(QapWindow window);
QAP_API int QapUpdateWindowsEnvironment();
QAP_API const char* QapGetProductVersion();
// Encodes a password with method 3 (FLAG non-zero) or 0; the encoder's
// result, the output emptied on failure.
QAP_API int QapTolmEncrypt(const char* plain, char* out, int out_size, int flag);
// Unpacks the media's global archive (disk.info's "[PORTINGSET]") into the
// local directory TARGET with compress.exe and qpack.exe of SupportDir.
QAP_API int QapUnpackGlobalFiles(const char* target, QapData* ctx);
// Unpacks the client runtime packages under SupportDir.
QAP_API int QapInstallRuntime(QapData* ctx);
// Runs the target's manual actions (RUN) and reads their log: 0 when they
// succeeded.
QAP_API int QapExecuteManualActions(int run, QapData* ctx);

// ---- Transfers with progress, porting set and application files

// The passes of the transfers with progress: sizes counted into TOTAL, or
// files transferred, their sizes added to DONE and the bar set.
enum : int { QAP_PASS_COUNT = 0, QAP_PASS_TRANSFER = 1 };
QAP_API int QapTransferWithProgress(const char* local, const char* server_dir,
                                    const char* server_name, int mode, const char* status,
                                    int pass, double* total, double* done, QapData* ctx);
// The tree <ROOT>/<PATH> to <QorPath>/<SUBDIR>/<PATH> (binary); LISTING, when
// given, names a file that gets "dir:" and "file:" lines.
QAP_API int QapTransferTree(const char* root, const char* path, const char* subdir, int pass,
                            double* total, double* done, const char* listing, QapData* ctx);
QAP_API int QapTransferTreeFile(const char* root, const char* path, const char* name,
                                const char* subdir, const char* listing, int pass, double* total,
                                double* done, int mode, QapData* ctx);
// 1 when disk.info's "[PORTINGSET]" lists an archive, else 0 (WARNING -201).
QAP_API int QapPortingsetExists(QapData* ctx);
// Transfers and unpacks the porting set; InstallStatus 500 and 600 saved
// with the server copy.
QAP_API int QapInstallPortingset(QapData* ctx);
QAP_API int QapInstallApplFiles(QapData* ctx);
QAP_API int QapRemoveDeprecatedPSFiles(const char* file, QapData* ctx);
// Uploads the installation script that KEY names in MapWithPset.info's
// "[MAPPING]" to <QorPath>/tmp/isa_install.
QAP_API int QapCopyIsaToServer(const char* key, QapData* ctx);
// The media's dtopt* files to <QorPath>/lib. 0.
QAP_API int QapInstallDtoptFiles(QapData* ctx);
// The media's help files to <QorPath>/help; 0, or -1 with ErrorNr -303.
QAP_API int QapCopyHelpFilesToServer(QapData* ctx);

// ---- Solution transfer and environment queries (server actions whose
// answer files are fetched; 0 or -1 unless said otherwise)

// The files the server's scan of SOLUTION (input LOCAL) lists, from
// <CdDir>\<solution> to <QorPath>/tmp/dictionary/pmc/<solution>. A listed
// name that is not a relative name inside that directory ("..", an
// absolute, drive or UNC name, more than 50 characters) is refused with
// an ERROR line and nothing is sent (ErrorNr -1606).
QAP_API int QapTransferPMCs(const char* solution, const char* local, QapData* ctx);
// 0, 2 (the product has no base VRC sets), -1.
QAP_API int QapGetUpdateVRCsForBaseVRC(const char* pmc_key, QapData* ctx);
QAP_API int QapGetUpdateVRCsForBaseVRCOldStyle(const char* vrc, const char* args, QapData* ctx);
QAP_API int QapGetAllUpdateVRCs(QapData* ctx);
// 1 installed, 0 not, -1 error.
QAP_API int QapIsPMCSolutionInstalledForVRC(const char* first, const char* second, QapData* ctx);
QAP_API int QapGetPMCVersion(int* number, QapData* ctx);
// TEXT: 26 bytes.
QAP_API int QapGetPortingsetVersion(char* text, QapData* ctx);
// DIRECTION 0: the server shell to its installation name, else back.
QAP_API int QapRenameTheQorshell(QapData* ctx, int direction);
QAP_API int QapInstallTolmObjectConfigFiles(QapData* ctx, const char* server_dir);
QAP_API int QapDoInstallTolmObjectConfigFiles(int kind, QapData* ctx, const char* server_dir);
QAP_API int QapCloseTolmERP(QapData* ctx);
// Removes the environment's services (this computer) and its tree. An
// empty QorPath, the root or one of a single character is refused.
QAP_API int QapRemoveTolmERP(QapData* ctx);
QAP_API int QapCleanUpTemp(QapData* ctx);

// ---- Application import

// Prepares install.info, the readiness marker, the transfers (with
// progress), the installation shell in ipc_info and "BeforeImport".
QAP_API int QapBeforeImport(int transfer, int keep_all, int demo, int update,
                            const char* demo_model, QapData* ctx);
// 0 finished, 3 restart requested, -1 not finished or error.
QAP_API int QapAfterImportCheckIex1287(QapData* ctx);
QAP_API int QapAfterImport(QapData* ctx);
// *STATUS: the restart count. 0, or -1 when there is no counter.
QAP_API int QapGetImportStatus(int* status, QapData* ctx);
QAP_API int QapPMCBeforeImport(const char* local, QapData* ctx);
// 0 listed in the server's VRC list, 2 not listed, -1 error.
QAP_API int QapIsVrcInPvrcList(const char* vrc, QapData* ctx);

// ---- Runtime installation tree and tools version

QAP_API int QapInstallVm(QapData* ctx);
// DIR: 500 bytes.
QAP_API int QapGetToolsDirectory(char* dir, QapData* ctx);
// 0, 2 (no environment found: nothing changed), -1.
QAP_API int QapSetPreRegerValue(QapData* ctx);
// TEXT: 500 bytes.
QAP_API int QapGetToolsVRC(char* text, QapData* ctx);

// ---- Versions, packages and package combinations

// Owned texts of the version table and of the solution headers are handed
// out into buffers of this many bytes (cut and terminated).
enum : int { QAP_VRC_TEXT_MAX = 1024 };

// A package as the solution headers list it and the version table keeps
// it: fixed fields, one after the other.
struct QapPackage {
  char name[3];
  char description[31];
  char superbasevrc[13];
};

// The version table: at most 6 rows (products), each a growing list of
// entries. Index errors give -2170, memory -2171; both -1.
QAP_API int QapSetBaseVRC(int row, int col, const char* vrc, int selected, QapData* ctx);
// VRC: 13 bytes.
QAP_API int QapGetBaseVRC(int row, int col, char* vrc, int* selected, int* pacc_flag, QapData* ctx);
QAP_API int QapSetUpdateVRC(int row, int col, const char* text, QapData* ctx);
QAP_API int QapGetUpdateVRC(int row, int col, char* text, QapData* ctx);
QAP_API int QapSetSuperUpdateVRC(int row, int col, const char* text, QapData* ctx);
QAP_API int QapGetSuperUpdateVRC(int row, int col, char* text, QapData* ctx);
QAP_API int QapSetPaccs(int row, int col, const char* paccs, const char* descs, int pacc_flag,
                        QapData* ctx);
QAP_API int QapGetPaccs(int row, int col, char* paccs, char* descs, int* pacc_flag, QapData* ctx);
QAP_API int QapGetNumPMCKeys();
QAP_API int QapGetNumVRCs(int row);
QAP_API int QapFreeVRCs(QapData* ctx);
QAP_API int QapFreePackages(int row, QapData* ctx);
// Adds the table of the info file PATH to what is in memory; 0 (also for
// a missing file).
QAP_API int QapGetVRCsFromFile(const char* path, QapData* ctx);
// The update list.
QAP_API int QapSetUpdateVRCAndPackages(const char* vrc, const char* packages, QapData* ctx);
QAP_API int QapGetUpdateVRCAndPackages(int index, char* vrc, char* packages, QapData* ctx);
QAP_API int QapGetNumUpdateVRCs();
QAP_API int QapFreeUpdateVRCs(QapData* ctx);
// Lookups by base VRC over the table: 0, or 2 when there is none.
QAP_API int QapGetUpdateVRCForBaseVRC(const char* vrc, char* text, QapData* ctx);
QAP_API int QapGetSuperUpdateVRCForBaseVRC(const char* vrc, char* text, QapData* ctx);
QAP_API int QapGetPackageForBaseVRC(const char* vrc, int index, QapPackage* package, QapData* ctx);
QAP_API int QapGetPaccsForBaseVRC(const char* vrc, char* paccs, char* descs, int* pacc_flag,
                                  QapData* ctx);
QAP_API int QapSetPaccsForBaseVRC(const char* vrc, const char* paccs, const char* descs,
                                  int pacc_flag, QapData* ctx);
QAP_API int QapIsBaseVRCSelected(const char* vrc, int* selected, QapData* ctx);
// Joins the paccs and descriptions of every entry but the tools' ones; 2.
QAP_API int QapGetAllPaccs(char* paccs, char* descs, QapData* ctx);
// Lookups that combine the table with the solution headers.
QAP_API int QapSetLocalizationVRC(const char* vrc, QapData* ctx);
QAP_API int QapIsLocalizationVRC(const char* vrc, QapData* ctx);
QAP_API int QapSetPackagesToInstall(const char* product, QapData* ctx);
QAP_API int QapGetSuperBaseVRCsForBaseVRC(char* vrc, int first_only, char* text, QapData* ctx);
QAP_API int QapGetPaccsForBaseVRCFromHeaders(const char* product, const char* vrc, char* paccs,
                                             char* descs, QapData* ctx);
QAP_API int QapGetPCFlagForBaseVRCFromHeaders(const char* product, const char* vrc, char* flag,
                                              QapData* ctx);
// The base VRC sets of PRODUCT for the server: 0, 2 (nothing to write), -1.
QAP_API int QapCreateBaseVRCsInfoFile(const char* path, const char* product, QapData* ctx);
QAP_API int QapGetUVRCFromHeaders(const char* product, const char* vrc, char* text, QapData* ctx);

// ---- Demo company lists

// Names hold 50 bytes, package combinations 9.
QAP_API int QapSetMvxComp(int index, const char* name, int number, QapData* ctx);
QAP_API int QapGetMvxComp(int index, char* name, int* number, QapData* ctx);
QAP_API int QapGetMvxCompsFromFile(const char* path, QapData* ctx);
// 0 with the number of the first entry named NAME, or 2.
QAP_API int QapGetNoForMvxCompany(const char* name, int* number, QapData* ctx);
QAP_API int QapSetNoForMvxCompany(const char* name, int number, QapData* ctx);
QAP_API int QapGetNumMvxComps();
QAP_API int QapFreeMvxComps(QapData* ctx);
QAP_API int QapRemoveMvxComp(int index, QapData* ctx);
QAP_API int QapSetDemoComp(int index, const char* name, const char* pacc, QapData* ctx);
QAP_API int QapGetDemoComp(int index, char* name, char* pacc, QapData* ctx);
QAP_API int QapGetDemoCompsFromFile(const char* path, QapData* ctx);
QAP_API int QapGetPaccForDemoCompany(const char* name, char* pacc, QapData* ctx);
QAP_API int QapSetPaccForDemoCompany(const char* name, const char* pacc, QapData* ctx);
QAP_API int QapGetNumDemoComps();
QAP_API int QapFreeDemoComps(QapData* ctx);
QAP_API int QapRemoveDemoComp(int index, QapData* ctx);

// ---- Solution headers, XML documents and installable-unit data

// Mode "r" parses the file NAME, "wt+" creates it empty. 0 or -1.
QAP_API int QapCreateXMLDocument(const char* name, const char* mode, QapData* ctx);
QAP_API int QapDeleteXMLDocument(const char* name, QapData* ctx);
QAP_API int QapFreeXMLDocs(QapData* ctx);
// A solution header from the document NAME: 0 (also when it has no
// "PMC_VERSION", which adds none) or -1.
QAP_API int QapFillPMCStructures(const char* name, const char* vrc, const char* bundle,
                                 const char* pmc_key, QapData* ctx);
// The header embedded in <dir>\<subdir>\<file> to
// <TmpDir>\<subdir>\<file>.xml; without one the output is removed and FILE
// emptied. 0 or -1.
QAP_API int QapExtractF8FromHeader(const char* dir, const char* subdir, char* file, QapData* ctx);
// TEXT: QAP_VRC_TEXT_MAX bytes. 0 when the description is not empty.
QAP_API int QapGetDescFromPMCHeader(const char* dir, const char* subdir, const char* file,
                                    char* text, QapData* ctx);
QAP_API int QapGetPMCHeader(int index, void* buffer, QapData* ctx);
QAP_API int QapGetNumPMCHeaders();
QAP_API int QapFreePMCHeaders(QapData* ctx);
QAP_API int QapFreePMCHeader(const char* pmc_key, QapData* ctx);
// The highest "version" (0 without headers); TEXT gets its "solution".
QAP_API int QapFindHighestPMCVersion(char* text, QapData* ctx);
// VRC: 13 bytes. 1 when a header has that bundle and version, else 0.
QAP_API int QapGetVRCForSolutionVersion(const char* bundle, const char* version, char* vrc,
                                        QapData* ctx);
QAP_API int QapGetBundleForBaseVRC(const char* vrc, char* text, QapData* ctx);
QAP_API int QapGetBaseVRCSetForBaseVRC(const char* vrc, char* text, QapData* ctx);

// The media's installable-unit record, texts NUL-padded to their widths.
#pragma pack(push, 1)
struct QapInstallableUnit {
  char key[50];
  char name[80];
  char version[15];
  char build[32];
  char path[500];
  char type[15];
  char setuptype[2];
  char pmc_version[15];
  char secureftprexecaware[2];
  int32_t ConfigurableGlobalDir;
};
#pragma pack(pop)
// <dir>\InstallableUnit.Info into RECORD (a trailing separator of DIR is
// removed in place). 0 or -1.
QAP_API int QapReadInstallableUnitInfo(char* dir, QapData* ctx, QapInstallableUnit* record);
// 0 when the file's first line is "0", else -1.
QAP_API int QapHandleFinishFile(const char* path, QapData* ctx);

// ---- Install description file

// The N-th line starting with KEY in the media's install.info (or its
// update image): 0 with VALUE (WIDTH bytes) and VALUE2 (WIDTH2 bytes, when
// above 0), 1 without such a line (ErrorNr 1), -1 on error.
QAP_API int QapReadInstallInfo(int n, const char* key, int width, char* value, int width2,
                               char* value2, QapData* ctx);
// Builds the server copy of install.info for the target and uploads it;
// *TOOLS becomes 1 when the media bring tools objects. 0 or -1.
QAP_API int QapPrepareInstallInfo(int* tools, int keep_all, int demo, int update,
                                  const char* demo_model, QapData* ctx);

// ---- Services, environment registration and service programs
//
// Service ids: 1 the logic service, 3 the job daemon, 4 the shared memory
// service. Service states: 1 stopped, 2 stopping, 3 running, 4 starting,
// 5 not installed, -1 not determined. Error numbers: -1700 not registered
// (or an unknown id), -1701 not unregistered, -1702 not started or taken
// on-line, -1703 not stopped or taken off-line.

// Setup type 0, 1, 2 and install type 2, 3, 4 of a registered environment;
// anything else -1 (install to setup) or 0 (setup to install).
QAP_API int QapInstallType2SetupType(int install_type);
QAP_API int QapSetupType2InstallType(int setup_type);

#ifdef _WIN32
// The logic service (FLAG 0: started automatically), then with
// InstallableUnitIs64Bit its program path in the 64-bit view.
QAP_API int QapEnableSystemServices(QapData* ctx, int flag);
// Stops the logic service and, when that succeeded, unregisters it.
QAP_API int QapDisableSystemServices(QapData* ctx);
// The shared memory service of Environment.
QAP_API int QapInstallTolmERPServices(QapData* ctx, int flag);
// Job daemon, shared memory service and the environment; 0 when the
// environment is not registered.
QAP_API int QapRemoveTolmERPServices(QapData* ctx);
// Registers Environment at QorPath (one registered already is removed
// first); VIEW64 non-zero: the 64-bit view.
QAP_API int QapRegisterTolmERPEnvironment(int unused, int view64, QapData* ctx);
QAP_API int QapStartTolmERPService(int id, const char* env, QapData* ctx);
// -1 with -1703 also when the service is still not stopped after its
// attempts.
QAP_API int QapStopTolmERPService(int id, const char* env, QapData* ctx);
// 1 stopping, running or starting; 2 not installed; 0 otherwise.
QAP_API int QapIsTolmERPServiceRunning(int id, const char* env, QapData* ctx);
QAP_API int QapGetTolmERPServiceName(int id, const char* env, char* name, unsigned long size,
                                     char* display, unsigned long display_size, QapData* ctx);
// NAME and ROOT: 260 bytes. 0, or 2 when there is no entry INDEX.
QAP_API int QapGetTolmERPEnvironment(int index, char* name, char* root, int* install_type,
                                     QapData* ctx);
// ROOT: 260 bytes. 0 when ENV is registered, else 2 with ROOT empty.
QAP_API int QapGetTolmERPEnvPathname(const char* env, char* root, QapData* ctx);
// The login service's switches and port (nothing with Maintenance 1).
QAP_API int QapTolmLoginSetParameters(int rexec, int login, int sspi, int port, QapData* ctx);
QAP_API int QapTolmLoginGetParameters(int* rexec, int* login, int* sspi, int* port, QapData* ctx);
// SOFTWARE\Tolm\QvPrint, or the environment's key, from the other view
// into the context's view; MOVE deletes the source afterwards; OPTION
// non-zero merges into an existing target (0: an existing target fails).
QAP_API int QapCopyQvPrintRegistry(QapData* ctx, int move, int option);
QAP_API int QapCopyQorRegistry(QapData* ctx, int move, int option);
// The global directories (kind 1 "GlobalTolmWindowsDirectory", else
// "GenericServiceDirectory"); VIEW64 non-zero: the 64-bit view. 0 or -1.
QAP_API int QapGetGlobalTolmDirectory(char* buffer, int size, char* error_text, int error_size);
QAP_API int QapGetGlobalTolmDirectoryEx(int kind, char* buffer, int size, char* error_text,
                                        int error_size, int view64);
QAP_API int QapSetGlobalTolmDirectory(const char* path);
QAP_API int QapSetGlobalTolmDirectoryEx(int kind, const char* path, int unused1, int unused2,
                                        int view64);
// The Application Service Manager's program on the ASMLogin block's target.
QAP_API int QapAsmServerPresent(QapData* ctx);
QAP_API int QapStartAsm(QapData* ctx);
QAP_API int QapStopAsm(QapData* ctx);
// The state of a Windows service of MACHINE (null: this one): 1 stopped to
// 7 paused; -1 not queried; 0 the manager or the service not opened.
QAP_API int QapIsServiceRunning(const char* service, const char* machine);

// ---- Client configuration file
//
// Qap<Environment>.qvc under the client runtime tree, written and deleted
// by the configuration object, whose library of the runtime tree is
// registered only for the call. 0, or -1 with ErrorNr -1502 (writing) or
// -1503 (deleting).
QAP_API int QapInstallQvcFile(const char* extra_options, QapData* ctx);
QAP_API int QapUninstallQvcFile(QapData* ctx);
#endif

// ---- Database administration parameters

// The parameter file <SupportDir>\DbaGetParameters.dat: records of the
// context's DbType. VALUE: 1024 bytes; 0 with the value of the last record
// with these numbers and NAME, 2 (value empty) when there is none.
QAP_API int QapDbaFindValue(int group, int subgroup, int index, int subindex, const char* name,
                            char* value, QapData* ctx);
// The number of "NAME" records (any case) of the group.
QAP_API int QapDbaCountParameter(int group, int subgroup, QapData* ctx);
// 0 with *INDEX the index of the first record of the group above it, 2
// when there is none.
QAP_API int QapDbaFindNextIndex(int group, int subgroup, int* index, QapData* ctx);
// Appends the record (with SEND also to DbaPutParameters.dat). A name or
// value holding the separator 0x01 or a line break is refused (ErrorNr
// -1300). 0 or -1.
QAP_API int QapDbaAddModifyValue(int group, int subgroup, int index, int subindex,
                                 const char* name, const char* value, int send, QapData* ctx);
// Sends the change file and applies it on the server. 0 or -1.
QAP_API int QapDbaPutParameters(QapData* ctx);
// Runs the administration action TYPE and evaluates the parameter file it
// writes; MESSAGE_TEXT and LOG_RECORD: 1024 bytes. 0, -1 or -2.
QAP_API int QapDbaStartAction(int type, int* message_number, char* message_text,
                              char* log_record, QapData* ctx);
// KIND "qor_vars" or "storage_param"; PATH: 500 bytes. 0 or -1.
QAP_API int QapGetConfigFile(const char* kind, char* path, QapData* ctx);
QAP_API int QapGetConfigFileDefault(const char* kind, char* path, QapData* ctx);
QAP_API int QapPutConfigFile(const char* kind, QapData* ctx);
QAP_API int QapRemoveQORVarsFile(QapData* ctx);
// 0 when the media's porting set directory holds the administration
// program of DB_TYPE, else -1.
QAP_API int QapDbmsFileExist(const char* db_type, QapData* ctx);

// ---- Platform detection and porting set directories

// The target's platform into the context (remotely from "uname -a"); TEXT
// (160 bytes) gets the first line of the answer or the Windows version
// name. 0 or -1.
QAP_API int QapDetectPlatformType(int switch_flag, char* text, QapData* ctx);
// NAME: 128 bytes. 1 when the N-th porting set name or alias starting with
// PREFIX was found, else 0.
QAP_API int QapGetPlatform(int n, const char* prefix, char* name, QapData* ctx);
// DIR: 500 bytes. 0 with the media's porting set directory, else -1.
QAP_API int QapGetCdVmPortDir(char* dir, QapData* ctx);

// ---- The service manager's set-up and login checks

// Writes <TmpDir>\ASM\setup.cfg for the manager's installer. It holds both
// passwords in clear, so the file and its folder are left to the current
// user alone until the temporary folder is cleaned. 0 or -1.
QAP_API int QapCreateAsmCfg(const char* package, const char* user_password,
                            const char* super_password, QapData* ctx);
// COPY: a second record the host's target dialogs edit.
QAP_API void QapPreDialogsActionsForASM(QapData* ctx, QapData* copy);
QAP_API int QapPostDialogsActionsForASM(QapData* ctx, QapData* copy);
// 0 when USER logs in on HOST with PASSWORD with an accepted login shell
// (and, other than root, over FTP), else -1.
QAP_API int QapCheckPasswd(const char* host, int secure, const char* user, const char* password,
                           QapData* ctx);
QAP_API int QapIsSuperUser(int local, const char* user);
// GROUP: 9 bytes, the user's group number or empty. Always 0.
QAP_API int QapGetGroupName(const char* host, int secure, const char* user, const char* password,
                            char* group, QapData* ctx);
