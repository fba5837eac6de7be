// The per-file automation class, portable part.
#include "qvc_register.h"

#include <cstring>

namespace {

// Decides which automation class belongs to a configuration file, and when that class must be
// registered or may be removed. A class's LocalServer32 command is read back to the file it names;
// qvcFindClassServerFile turns that into a code on which the name search, the check and the
// removal test rely. qvcClientCommandLine puts the file in the last pair of quotes, where
// qvcServerFileOfCommand looks for it, so the two must change together. Nothing here writes to the
// registry.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string s) {
  for (char& c : s) c = lowerAscii(c);
  return s;
}

bool sameNoCase(const std::string& a, const std::string& b) { return lowered(a) == lowered(b); }

bool reducedChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// Searching from the end picks the file and not the program: "C:\T\bin\qv.exe" /Automation
// "D:\a.cfg" gives D:\a.cfg. Two adjacent quotes give true and an empty text, which the caller
// must test for.
bool qvcServerFileOfCommand(const std::string& command, std::string* file) {
  const std::size_t last = command.rfind('"');
  if (last == std::string::npos || last == 0) return false;
  const std::size_t before = command.rfind('"', last - 1);
  if (before == std::string::npos) return false;
  *file = command.substr(before + 1, last - before - 1);
  return true;
}

int qvcFindClassServerFile(QvcClassRegistry& reg, const std::string& clsid,
                           const std::string& file) {
  std::string command, named;
  if (!reg.ServerCommand(clsid, &command) || command.size() >= kQvcServerCommandMax)
    return kQvcServerMissing;
  if (!qvcServerFileOfCommand(command, &named) || named.empty()) return kQvcServerMissing;
  // The disk is asked only when the names differ, so a class that names this file counts as its
  // own even if the file does not exist.
  if (sameNoCase(named, file)) return kQvcServerThisFile;
  return reg.FileExists(named) ? kQvcServerOtherFile : kQvcServerGoneFile;
}

bool qvcReducedBaseName(const std::string& file, std::string* reduced) {
  const std::size_t slash = file.rfind('\\');
  if (slash == std::string::npos || slash == 0) return false;
  const std::size_t dot = file.rfind('.');
  // At least one character must stand between backslash and dot: C:\x\my sales-2.cfg gives
  // mysales2, while C:\x\.cfg and C:\a.b\file are refused.
  if (dot == std::string::npos || dot <= slash + 1) return false;
  reduced->clear();
  for (std::size_t i = slash + 1; i < dot; ++i)
    if (reducedChar(file[i])) *reduced += file[i];
  return true;
}

bool qvcMakeClientClassName(QvcClassRegistry& reg, const std::string& file,
                            std::string* className) {
  std::string reduced;
  // A name of no usable character would give the bare prefix, which is no
  // per-file class.
  if (!qvcReducedBaseName(file, &reduced) || reduced.empty()) return false;
  std::string name = std::string(kQvcClientClassPrefix) + reduced;
  // The prefix takes 17 of the 36 characters, which leaves 19 for the base name. Names that agree
  // in those 19 are told apart by the counter, which is added after the cut.
  if (name.size() > kQvcClassNameMax) name.resize(kQvcClassNameMax);
  std::string candidate = name, clsid;
  for (int counter = 1;; ++counter) {
    // The first round tests the bare name, the next one name.1, and so on. A candidate is taken
    // when it is unregistered, already serves this file or names a file that is gone.
    if (!reg.ProgIdClsid(candidate, &clsid)) break;
    const int code = qvcFindClassServerFile(reg, clsid, file);
    if (code == kQvcServerThisFile || code == kQvcServerGoneFile) break;
    // Every counter taken: the last one belongs to another file as well,
    // and registering it would take that file's class away.
    if (counter > kQvcClassCounterMax) return false;
    candidate = name + "." + std::to_string(counter);
  }
  *className = candidate;
  return true;
}

std::string qvcClassDescription(const std::string& className) {
  std::string d = "Tolm Application";
  const std::size_t n = std::strlen(kQvcClientClassPrefix);
  if (className.size() > n && className.compare(0, n, kQvcClientClassPrefix) == 0)
    d += " on " + className.substr(n);
  const std::size_t dot = d.find('.');
  if (dot != std::string::npos) d[dot] = ' ';
  return d;
}

bool qvcIsClientClassName(const std::string& className) {
  const std::size_t n = std::strlen(kQvcClientClassPrefix);
  return className.size() > n && className.compare(0, n, kQvcClientClassPrefix) == 0;
}

bool qvcCheckClientClass(QvcClassRegistry& reg, std::string* clsid, std::string* className,
                         const std::string& file, bool useConfigLibrary, bool outsideStorage) {
  // With both texts empty this value stays and the answer is false: a file that asks for no class
  // gets none.
  int code = kQvcServerThisFile;
  if (useConfigLibrary && className->find(kQvcPreviousClassBase) != std::string::npos) {
    code = kQvcServerMissing;
  } else if (!className->empty() || !clsid->empty()) {
    std::string registered;
    if (!reg.ProgIdClsid(*className, &registered))
      code = kQvcClassNotRegistered;
    else if (!sameNoCase(registered, *clsid))
      code = kQvcServerMissing;
    else
      code = qvcFindClassServerFile(reg, *clsid, file);
  }
  if (code >= 0) return false;
  // Here and in the next test the caller's name and CLSID stay as they are and are registered
  // again.
  if (code == kQvcServerGoneFile) return true;
  if (code == kQvcClassNotRegistered && !className->empty() && *className != kQvcClientClassBase)
    return true;
  if (outsideStorage) return false;
  std::string name;
  if (!qvcMakeClientClassName(reg, file, &name)) return false;
  std::string id;
  // A name that is registered at this point serves this file or a gone one, so its CLSID is
  // reused.
  if (!reg.ProgIdClsid(name, &id) || id.empty()) id = reg.NewClsid();
  *className = name;
  *clsid = id;
  return true;
}

// Looks for qv.exe in the tree that holds the file, then under the environment root, then in the
// host program. Only the first is tested at once and may fall through; a missing qv.exe under the
// environment root makes the call fail at the end.
bool qvcClientCommandLine(const QvcCommandSources& src, const std::string& file,
                          std::string* command) {
  if (file.empty() || file.find('"') != std::string::npos) return false;
  std::string program;
  const std::size_t at = lowered(file).find("lib\\user");
  if (at != std::string::npos) {
    std::string root = file.substr(0, at);
    if (!root.empty() && root.back() == '\\') root.pop_back();
    const std::string candidate = root + "\\bin\\qv.exe";
    if (src.exists && src.exists(candidate)) program = candidate;
  }
  if (program.empty() && src.environmentRoot) {
    std::string root;
    if (src.environmentRoot(file, &root) && !root.empty()) program = root + "\\bin\\qv.exe";
  }
  if (program.empty()) {
    // The family's second client program is not accepted: only qv.exe
    // serves the per-file class.
    const std::size_t slash = src.hostProgram.rfind('\\');
    const std::string name =
        slash == std::string::npos ? src.hostProgram : src.hostProgram.substr(slash + 1);
    if (lowered(name) == "qv.exe") program = src.hostProgram;
  }
  if (program.empty() || program.find('"') != std::string::npos) return false;
  if (!src.exists || !src.exists(program)) return false;
  // The program path is quoted: an unquoted one with blanks could start
  // another program ("C:\Program.exe").
  *command = "\"" + program + "\" /Automation \"" + file + "\"";
  return true;
}

bool qvcIsRegistryClsid(const std::string& clsid) {
  static const char kForm[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
  if (clsid.size() != sizeof kForm - 1) return false;
  for (std::size_t i = 0; i < clsid.size(); ++i) {
    const char c = clsid[i];
    if (kForm[i] != 'x') {
      if (c != kForm[i]) return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

bool qvcMayUnregisterClientClass(QvcClassRegistry& reg, const std::string& className,
                                 const std::string& clsid, const std::string& file) {
  if (!qvcIsClientClassName(className) || !qvcIsRegistryClsid(clsid) ||
      className.find('\\') != std::string::npos)
    return false;
  std::string registered;
  // The name must still lead to this CLSID, and the CLSID to this file, so a class that now serves
  // another file stays.
  if (!reg.ProgIdClsid(className, &registered) || !sameNoCase(registered, clsid)) return false;
  return qvcFindClassServerFile(reg, clsid, file) == kQvcServerThisFile;
}
