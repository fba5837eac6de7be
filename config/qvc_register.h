// The per-file automation class, portable part: the class name made from a
// configuration file's name, its description, the local server command that
// starts the client with that file, the reading of a registered command
// back, and the decision whether a file's class must be (re)registered.
//
// Texts are in the local code page. The registry itself stays behind
// QvcClassRegistry, so the Windows library and the tests each supply one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

inline constexpr char kQvcClientClassBase[] = "Tolm.Application";
inline constexpr char kQvcClientClassPrefix[] = "Tolm.Application.";
// The ProgID of the previous client generation.
inline constexpr char kQvcPreviousClassBase[] = "Tolm4.Application";
inline constexpr std::size_t kQvcClassNameMax = 36;
inline constexpr int kQvcClassCounterMax = 999;
// The buffer a LocalServer32 command is read into, NUL included.
inline constexpr std::size_t kQvcServerCommandMax = 1000;

// What FindClassServerFile answers (and -1 of CheckClientClass).
enum : int {
  kQvcServerThisFile = 0,    // the class's local server names this file
  kQvcClassNotRegistered = -1,
  kQvcServerMissing = -2,    // no key, no command or no quoted file in it
  kQvcServerOtherFile = -3,  // names another file that exists
  kQvcServerGoneFile = -4,   // names another file that does not exist
};

// The registry as the per-file class sees it.
class QvcClassRegistry {
 public:
  virtual ~QvcClassRegistry() = default;
  // The CLSID registered for PROGID; false when it is no registered ProgID.
  virtual bool ProgIdClsid(const std::string& progId, std::string* clsid) = 0;
  // The default value of CLSID\<CLSID>\LocalServer32; false when the key or
  // the value is missing or does not fit kQvcServerCommandMax.
  virtual bool ServerCommand(const std::string& clsid, std::string* command) = 0;
  virtual bool FileExists(const std::string& path) = 0;
  // A new CLSID in registry form.
  virtual std::string NewClsid() = 0;
};

// The file a local server command names: the text between its last two
// double quotes. False when it holds fewer than two.
bool qvcServerFileOfCommand(const std::string& command, std::string* file);

// FindClassServerFile: the code for the class CLSID and FILE.
int qvcFindClassServerFile(QvcClassRegistry& reg, const std::string& clsid,
                           const std::string& file);

// The base name of FILE reduced to A-Z, a-z, 0-9 and "_": the characters
// between the last backslash and the last ".". False when FILE has no
// backslash after its first character or no "." behind the character after
// that backslash.
bool qvcReducedBaseName(const std::string& file, std::string* reduced);

// MakeClientClassName: "Tolm.Application." and the reduced base name, cut
// to 36 characters; while that is registered for another file (a code
// other than 0 and -4), ".1", ".2", ... up to ".999". False when the file
// gives no name, the reduced name is empty, or every counter is taken.
bool qvcMakeClientClassName(QvcClassRegistry& reg, const std::string& file,
                            std::string* className);

// "Tolm Application", and " on " and the suffix behind "Tolm.Application."
// when there is one; the first "." of the result turned into a blank.
std::string qvcClassDescription(const std::string& className);

// True for "Tolm.Application." and a non-empty suffix: the only names the
// per-file registration writes or removes.
bool qvcIsClientClassName(const std::string& className);

// CheckClientClass: true when the class must be (re)registered for FILE;
// CLSID and CLASSNAME then hold what to register. USECONFIGLIBRARY is the
// configuration library flag, OUTSIDESTORAGE the file's outside-storage flag.
bool qvcCheckClientClass(QvcClassRegistry& reg, std::string* clsid, std::string* className,
                         const std::string& file, bool useConfigLibrary, bool outsideStorage);

// Where GetClientCommandLine looks for the program.
struct QvcCommandSources {
  // The environment root of the file's environment (FindInstanceOfFile and
  // its "QOR" value); false when the file is in none or it cannot be read.
  std::function<bool(const std::string& file, std::string* root)> environmentRoot;
  std::string hostProgram;  // this process's own program file
  std::function<bool(const std::string& path)> exists;
};

// GetClientCommandLine: the quoted program path, " /Automation", a blank
// and the quoted file. False when no program is found or FILE holds a
// double quote (its command could not be read back).
bool qvcClientCommandLine(const QvcCommandSources& src, const std::string& file,
                          std::string* command);

// True for a CLSID in registry form ("{" 8-4-4-4-12 hexadecimal digits
// "}"): the only form put into a key path, so a file's text never walks
// into or removes another key.
bool qvcIsRegistryClsid(const std::string& clsid);

// Whether Delete may remove the class CLASSNAME: only a per-file class
// whose local server names this file.
bool qvcMayUnregisterClientClass(QvcClassRegistry& reg, const std::string& className,
                                 const std::string& clsid, const std::string& file);
