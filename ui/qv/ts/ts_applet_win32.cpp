// The launcher's Windows part: the working directory, the redirection
// files, the three ways of starting (directly with the files as standard
// handles, through a document's associated program, through the shell) and
// the watcher thread.
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <string>
#include <vector>

#include "ts_applet.h"
#include "ts_appobj.h"
#include "ts_classes_objects.h"
#include "ts_error.h"
#include "ts_widget.h"
#include "xcscstring.h"

namespace {

const char kClass[] = "TsApplet";

// Process-wide, kept until exit: the client's own current directory
// (remembered at the first start) and the web browser's path (looked up at
// the first start of a web document).
std::wstring* gClientDirectory = nullptr;
std::wstring* gBrowser = nullptr;
std::atomic<int> gWatchers{0};

std::wstring native(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
std::u16string portable(const wchar_t* text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text));
}

// An XCS text as wide text with its references expanded (no slash
// conversion); a reference that does not end is left as it stands and
// reported.
std::u16string expandedText(const char* xcs) {
  if (!xcs || !*xcs) return {};
  XcsCString wide(xcs);
  bool stopped = false;
  std::u16string out = tsExpandPath(wide.text(), tsRuntimePathLookup(), false, &stopped);
  if (stopped) {
    TsErrorStream& e = TsErrorStream::instance();
    e.setContext(1, kClass, "start()", __FILE__, __LINE__);
    e << "References in \"" << xcs << "\" did not end; the text is used as it stands";
    e.flush();
  }
  return out;
}

std::u16string convertedText(const char* xcs) {
  if (!xcs || !*xcs) return {};
  return XcsCString(xcs).text();
}

bool pathExists(const std::u16string& path) {
  return !path.empty() && GetFileAttributesW(native(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring currentDirectory() {
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  std::wstring out(n, L'\0');
  n = GetCurrentDirectoryW(n, out.data());
  out.resize(n);
  return out;
}

std::wstring executableDirectory() {
  std::wstring path(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
  path.resize(n);
  std::size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

// A redirection file as an inheritable handle, shared for reading and
// writing: the input opened, the outputs created.
HANDLE openRedirection(const std::u16string& path, bool input) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  return CreateFileW(native(path).c_str(), input ? GENERIC_READ : GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     input ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Creates the process with the files as its standard handles. Only those
// handles reach it: the start names them in a handle list, so the client's
// server socket and its other inheritable handles stay behind.
bool createRedirected(const std::u16string& appName, const std::u16string& commandLine,
                      const HANDLE files[3], HANDLE* process) {
  std::vector<HANDLE> inherited;
  for (int i = 0; i < 3; ++i) {
    if (files[i] == INVALID_HANDLE_VALUE) continue;
    bool seen = false;
    for (HANDLE h : inherited) seen = seen || h == files[i];
    if (!seen) inherited.push_back(files[i]);
  }
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> block(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(block.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return false;
  bool ok = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                      inherited.data(), inherited.size() * sizeof(HANDLE),
                                      nullptr, nullptr) != 0;
  STARTUPINFOEXW si = {};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = files[0];
  si.StartupInfo.hStdOutput = files[1];
  si.StartupInfo.hStdError = files[2];
  si.lpAttributeList = attributes;
  std::wstring application = native(appName);
  std::wstring line = native(commandLine);
  PROCESS_INFORMATION pi = {};
  if (ok)
    ok = CreateProcessW(application.empty() ? nullptr : application.c_str(),
                        line.empty() ? nullptr : line.data(), nullptr, nullptr, TRUE,
                        DETACHED_PROCESS | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                        &si.StartupInfo, &pi) != 0;
  const DWORD error = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  if (!ok) {
    SetLastError(error);
    return false;
  }
  CloseHandle(pi.hThread);
  *process = pi.hProcess;
  return true;
}

std::u16string associatedExecutable(const std::u16string& folder, const std::u16string& file) {
  wchar_t result[MAX_PATH] = {};
  const std::wstring f = native(file), d = native(folder);
  const auto answer = reinterpret_cast<INT_PTR>(
      FindExecutableW(f.c_str(), d.empty() ? nullptr : d.c_str(), result));
  return answer > 32 ? portable(result) : std::u16string();
}

std::u16string longFileName(const std::u16string& executable) {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetLongPathNameW(native(executable).c_str(), path, MAX_PATH);
  std::u16string full = (n > 0 && n < MAX_PATH) ? portable(path) : executable;
  std::size_t cut = full.find_last_of(u"\\/");
  return cut == std::u16string::npos ? full : full.substr(cut + 1);
}

// The program that opens web documents: the one associated with an empty
// "dummy.htm" made for the question in the temporary directory.
std::wstring browserPath() {
  if (gBrowser) return *gBrowser;
  wchar_t folder[MAX_PATH + 1] = {};
  if (!GetTempPathW(MAX_PATH, folder)) return {};
  const std::wstring file = std::wstring(folder) + L"dummy.htm";
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY, nullptr);
  wchar_t result[MAX_PATH] = {};
  const auto answer = reinterpret_cast<INT_PTR>(FindExecutableW(L"dummy.htm", folder, result));
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    DeleteFileW(file.c_str());
  }
  // An answer of none is not kept: the next web document asks again.
  if (answer <= 32 || !*result) return {};
  gBrowser = new std::wstring(result);
  return *gBrowser;
}

struct Watch {
  HANDLE process;
  HANDLE stop;
  TsAppletSynchronizer* job;
};

// Waits for its own duplicate of the process handle or its stop event,
// posts its job (the GUI thread deletes it unrun when it was deactivated),
// closes its handles and ends.
DWORD WINAPI watch(void* argument) {
  auto* w = static_cast<Watch*>(argument);
  HANDLE handles[2] = {w->process, w->stop};
  WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  TsThreadSynchronizer::post(w->job);
  CloseHandle(w->process);
  CloseHandle(w->stop);
  delete w;
  gWatchers.fetch_sub(1);
  return 0;
}

}  // namespace

int tsAppletWatchersRunning() { return gWatchers.load(); }

bool TsApplet::startProcess() {
  TsApplicationObjectRec* a = owner_;
  if (!gClientDirectory) gClientDirectory = new std::wstring(currentDirectory());
  bool changedDirectory = false;
  HANDLE files[3] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
  bool started = false;
  process_ = nullptr;

  const std::u16string directory = expandedText(a->directory);
  if (!directory.empty()) {
    if (!SetCurrentDirectoryW(native(directory).c_str())) {
      a->reason = 0;
      return false;
    }
    changedDirectory = true;
  }

  std::u16string appName = expandedText(a->appName);
  std::u16string commandLine = expandedText(a->commandLine);
  std::u16string program, parameters;
  bool absolute = false;
  if (!appName.empty()) {
    appName = tsStripFileScheme(appName);
    absolute = tsIsAbsolutePath(appName);
    program = appName;
    parameters = commandLine;
  } else if (!commandLine.empty()) {
    commandLine = tsStripFileScheme(commandLine);
    absolute = tsIsAbsolutePath(commandLine);
    const TsCommandSplit split = tsSplitCommandLine(commandLine, pathExists);
    program = split.program;
    parameters = split.parameters;
  }
  if (!changedDirectory && !absolute) {
    const std::wstring own = executableDirectory();
    if (!own.empty() && SetCurrentDirectoryW(own.c_str())) changedDirectory = true;
  }

  bool filesOk = true;
  bool anyFile = false;
  const char* names[3] = {a->stdinName, a->stdoutName, a->stderrName};
  for (int i = 0; i < 3 && filesOk; ++i) {
    const std::u16string path = expandedText(names[i]);
    if (path.empty()) continue;
    files[i] = openRedirection(path, i == 0);
    if (files[i] == INVALID_HANDLE_VALUE) {
      a->reason = 1 + i;
      filesOk = false;
    } else {
      anyFile = true;
    }
  }

  if (filesOk) {
    const std::u16string verb = convertedText(a->label);
    bool throughShell = false;
    if (anyFile) {
      if (!appName.empty() || !commandLine.empty()) {
        // With a program named apart, its command line is the quoted program,
        // a blank and the parameters: the child's first argument is then the
        // first parameter, not the program's name.
        const std::u16string line =
            appName.empty() ? commandLine : tsDirectCommandLine(appName, commandLine);
        started = createRedirected(appName, line, files, &process_);
      }
      throughShell = !started;
    } else if (!verb.empty()) {
      throughShell = true;
    } else {
      started = startDocument(commandLine, program, parameters);
      throughShell = !started;
    }
    if (throughShell) {
      started = startThroughShell(program, parameters);
      if (!started) a->reason = 4;
    }
    if (started && !process_) a->reason = 7;
  }

  for (HANDLE h : files)
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (changedDirectory) SetCurrentDirectoryW(gClientDirectory->c_str());
  return started;
}

bool TsApplet::startDocument(const std::u16string& commandLine, const std::u16string& program,
                             const std::u16string& parameters) {
  TsAssociation lookup;
  lookup.associated = associatedExecutable;
  lookup.longName = longFileName;
  lookup.exists = pathExists;
  std::u16string line;
  if (!tsDocumentCommandLine(commandLine, program, parameters, lookup, &line) || line.empty())
    return false;
  std::wstring mutableLine = native(line);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  return true;
}

bool TsApplet::startThroughShell(std::u16string program, std::u16string parameters) {
  TsApplicationObjectRec* a = owner_;
  std::u16string bare;
  for (char16_t c : program)
    if (c != u'"') bare += c;
  program = bare;
  if (tsIsWebDocument(program)) {
    parameters = tsWebParameter(program);
    program = portable(browserPath().c_str());
  }
  const std::wstring file = native(program), params = native(parameters),
                     verb = native(convertedText(a->label));
  SHELLEXECUTEINFOW sei = {};
  sei.cbSize = sizeof sei;
  sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;
  sei.hwnd = (a->ownerShell && a->ownerShell->isRealized())
                 ? static_cast<HWND>(TsWindowSystem::instance().handle(a->ownerShell->window()))
                 : nullptr;
  sei.lpVerb = verb.empty() ? nullptr : verb.c_str();
  sei.lpFile = file.c_str();
  sei.lpParameters = params.empty() ? nullptr : params.c_str();
  sei.nShow = SW_SHOWNORMAL;
  bool ok = ShellExecuteExW(&sei) != 0;
  if (!ok) {
    sei.fMask |= SEE_MASK_INVOKEIDLIST;
    sei.hProcess = nullptr;
    ok = ShellExecuteExW(&sei) != 0;
  }
  if (!ok) {
    const DWORD error = GetLastError();
    // The server sees the failed start's own reason with the error number.
    a->reason = 4;
    a->reportEnd(static_cast<std::int32_t>(error));
    const std::string text =
        tsStartFailureText(a->appName ? a->appName : "", a->commandLine ? a->commandLine : "",
                           a->label ? a->label : "", error);
    tsReport(0, kClass, "start()", __FILE__, __LINE__, text.c_str());
    process_ = nullptr;
    return false;
  }
  process_ = sei.hProcess;
  return true;
}

bool TsApplet::startWatcher(TsAppletSynchronizer* job) {
  HANDLE self = GetCurrentProcess();
  stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!stop_) return false;
  auto* w = new Watch{nullptr, nullptr, job};
  if (!DuplicateHandle(self, process_, self, &w->process, SYNCHRONIZE, FALSE, 0) ||
      !DuplicateHandle(self, stop_, self, &w->stop, SYNCHRONIZE, FALSE, 0)) {
    if (w->process) CloseHandle(w->process);
    delete w;
    CloseHandle(stop_);
    stop_ = nullptr;
    return false;
  }
  gWatchers.fetch_add(1);
  thread_ = CreateThread(nullptr, 0, watch, w, 0, nullptr);
  if (!thread_) {
    gWatchers.fetch_sub(1);
    CloseHandle(w->process);
    CloseHandle(w->stop);
    delete w;
    CloseHandle(stop_);
    stop_ = nullptr;
    return false;
  }
  return true;
}

void TsApplet::releaseWatcher() {
  if (stop_) {
    SetEvent(stop_);
    CloseHandle(stop_);
    stop_ = nullptr;
  }
  if (thread_) {
    CloseHandle(thread_);
    thread_ = nullptr;
  }
}

void TsApplet::closeProcess() {
  if (process_) CloseHandle(process_);
  process_ = nullptr;
}

bool TsApplet::processEnded(std::uint32_t* exitCode) {
  if (!process_ || WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  if (!GetExitCodeProcess(process_, &code)) code = DWORD(-1);
  *exitCode = code;
  return true;
}
