// The installer test host: a small installer that owns the packed record,
// runs qap's steps from a script and prints what each step answered.
//
//   qap_host SCRIPT       (or "-" for standard input)
//
// One command a line; words are separated by blanks, "double quotes" hold
// blanks (taken as they are, for Windows paths), and e"..." also reads the
// escapes \n, \r, \t, \xHH, \" and \\. Lines starting
// with # are comments. Every step prints "<step> = <result> ErrorNr=<n>"
// and its outputs; "errors N..." prints the recorded texts of numbers.
//
//   init                         QapInitQapData and QapInitInstInfo
//   set FIELD VALUE              a text or number field of the record
//   env NAME [VALUE]             sets (or without VALUE unsets) a variable
//   getenv NAME                  prints NAME=value or NAME unset
//   spawn ARGS...                runs this host again with ARGS, waits
//   mkdir DIR, write FILE TEXT   fixtures of a run (a folder, a file)
//   window                       a host window (on the display) for the
//                                progress display and the dialogs
//   <step> ARGS...               the steps below, named without "Qap"
#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qap.h"

namespace {

// Borrowed from the unique_ptr in main, which sets it before the first command runs; set_field,
// report and run all work on this one record, so each step sees what earlier lines left in it.
QapData* g_ctx = nullptr;
// Stays null until the window command runs, so CreateProgressBar and Help pass a null window in a
// script without one.
HWND g_window = nullptr;

// One settable member of the record. set_field finds it by name and writes through the offset, so
// a new field needs only a new table row.
struct FieldDef {
  const char* name;
  std::size_t offset;
  std::size_t size;  // 0: an int32
};
// The name is made from the member itself, so script name and member agree; the size counts the
// terminating zero.
#define TEXT_FIELD(f) {#f, offsetof(QapData, f), sizeof(QapData::f)}
// Size 0 marks a number. The member must be four bytes wide, because set_field copies an int32
// over it.
#define INT_FIELD(f) {#f, offsetof(QapData, f), 0}
const FieldDef kFields[] = {
    TEXT_FIELD(ProductName), TEXT_FIELD(TmpDir),     TEXT_FIELD(CdDir),
    TEXT_FIELD(SupportDir),  TEXT_FIELD(Clan),       TEXT_FIELD(BClan),
    TEXT_FIELD(Environment), TEXT_FIELD(Hostname),   TEXT_FIELD(QorPath),
    TEXT_FIELD(QorRel),      TEXT_FIELD(Passwd),     TEXT_FIELD(PasswdMAS),
    TEXT_FIELD(SuperUserPasswd), TEXT_FIELD(LogicServicePasswd), TEXT_FIELD(User),
    INT_FIELD(OwnSetupDir),  INT_FIELD(ForceTempSetupDir), INT_FIELD(Maintenance),
    INT_FIELD(ClusterInstallationMode), INT_FIELD(LogfileOpen), INT_FIELD(ErrorNr),
    TEXT_FIELD(PaccSel),     TEXT_FIELD(IUStatus),   TEXT_FIELD(DbType),
    INT_FIELD(OSType),       INT_FIELD(TolmVersion), INT_FIELD(NProc),
    INT_FIELD(InstallMode),  INT_FIELD(SecureFtpRexec), INT_FIELD(ApplSetInstalled),
};

// Writes one member by its script name. An unknown name gives false, which run passes on and main
// answers by stopping the script.
bool set_field(const std::string& name, const std::string& value) {
  char* base = reinterpret_cast<char*>(g_ctx);
  // A nested member has no row in kFields, so it is matched by its dotted name. strncpy fills the
  // rest with zeros, so a short value leaves no tail of a longer one; the last byte is left as it
  // was.
  if (name == "ASMLogin.Passwd") {
    std::strncpy(g_ctx->ASMLogin.Passwd, value.c_str(), sizeof g_ctx->ASMLogin.Passwd - 1);
    return true;
  }
  for (const FieldDef& f : kFields) {
    if (name != f.name) continue;
    if (f.size == 0) {
      // Decimal only, unlike the numbers in step arguments; text without digits gives 0.
      int32_t v = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
      std::memcpy(base + f.offset, &v, sizeof v);
    } else {
      // Cleared first so that a shorter value leaves nothing of the old one behind. A value that
      // fills the field is cut to leave the final zero: six characters into a six-byte field copy
      // five.
      std::memset(base + f.offset, 0, f.size);
      std::memcpy(base + f.offset, value.data(), value.size() < f.size ? value.size() : f.size - 1);
    }
    return true;
  }
  return false;
}

// Splits one line into words. A quoted word ends at its closing quote even when no blank follows,
// so "a"b gives two words; "" gives an empty word, and a missing closing quote takes the rest of
// the line.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string w;
    // Only an e directly before a quote switches the escapes on; otherwise it is the first letter
    // of a plain word such as env.
    bool escapes = line[i] == 'e' && i + 1 < line.size() && line[i + 1] == '"';
    if (escapes) ++i;
    if (line[i] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        // The character after the backslash is consumed here, so an escaped quote does not end the
        // word. A backslash at the very end of the line is kept as it is.
        if (escapes && line[i] == '\\' && i + 1 < line.size()) {
          char c = line[++i];
          // Takes exactly two characters: in \x41 the text "41" becomes 0x41, and i moves to the
          // last digit for the loop to step over. With fewer than two left, the x itself is added.
          if (c == 'x' && i + 2 < line.size()) {
            w += static_cast<char>(std::strtol(line.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
            continue;
          }
          w += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else {
          w += line[i];
        }
      }
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') w += line[i++];
    }
    out.push_back(w);
  }
  return out;
}

// The step is called while the arguments are evaluated, so the ErrorNr read here is the one that
// step left.
void report(const std::string& step, int result) {
  std::printf("%s = %d ErrorNr=%d\n", step.c_str(), result, static_cast<int>(g_ctx->ErrorNr));
}

LRESULT CALLBACK host_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, msg, wp, lp);
}

void make_window() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = host_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QapTestHost";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassA(&wc);
  g_window = CreateWindowExA(0, "QapTestHost", "qap test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             40, 40, 520, 360, nullptr, nullptr, wc.hInstance, nullptr);
}

// Runs this program again for one command and returns its exit code, or -1 if it did not start.
// The child inherits the environment as the script has changed it so far, which is how a script
// shows what later programs see. A child still running after 60 seconds gives STILL_ACTIVE, 259.
int spawn(const std::vector<std::string>& args) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  // The "--" sends the child into the single-command branch of main; args[0] is the word spawn
  // itself and is left out.
  std::string cmd = std::string("\"") + self + "\" --";
  for (std::size_t i = 1; i < args.size(); ++i) cmd += " \"" + args[i] + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The child writes to the same output, so lines still buffered here would otherwise appear after
  // its own.
  std::fflush(stdout);
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

// One script line; false for an unknown command.
bool run(const std::vector<std::string>& a) {
  const std::string& s = a[0];
  // Missing words read as empty text and, through num, as 0, so a step can be run with fewer
  // arguments. Base 0 in num also accepts 0x10 as 16 and 010 as 8.
  auto arg = [&](std::size_t i) { return i < a.size() ? a[i] : std::string(); };
  auto num = [&](std::size_t i) { return static_cast<int>(std::strtol(arg(i).c_str(), nullptr, 0)); };
  // Zeroed for each command. The strncpy calls below stop short of the end and rely on this for
  // their final zero.
  char buf[1024] = "", buf2[1024] = "";
  if (s == "init") {
    report(s, QapInitQapData(g_ctx));
    report("InitInstInfo", QapInitInstInfo(g_ctx));
  } else if (s == "set") {
    if (!set_field(arg(1), arg(2))) return false;
  } else if (s == "env") {
    // The word count, not the text, decides: env NAME "" passes an empty value, while env NAME
    // passes null and removes the variable.
    SetEnvironmentVariableA(arg(1).c_str(), a.size() > 2 ? arg(2).c_str() : nullptr);
  } else if (s == "getenv") {
    // The length is 0 for a missing variable and for an empty one, so both print as unset.
    DWORD n = GetEnvironmentVariableA(arg(1).c_str(), buf, sizeof buf);
    if (n) std::printf("%s=%s\n", arg(1).c_str(), buf);
    else std::printf("%s unset\n", arg(1).c_str());
  } else if (s == "spawn") {
    std::printf("spawn = %d\n", spawn(a));
  } else if (s == "mkdir") {
    CreateDirectoryA(arg(1).c_str(), nullptr);
  } else if (s == "write") {
    // Binary mode, so that a \n written with e"..." reaches the file as one byte.
    std::ofstream out(arg(1), std::ios::binary);
    out << arg(2);
  } else if (s == "window") {
    make_window();
  } else if (s == "errors") {
    for (std::size_t i = 1; i < a.size(); ++i) {
      // Put back before each number, so a lookup that writes nothing shows (none) and not the text
      // of the number before.
      std::strcpy(buf, "(none)");
      QapGetError(num(i), buf, g_ctx);
      std::printf("error %d: %s\n", num(i), buf);
    }
  } else if (s == "FreeErrors") {
    report(s, QapFreeErrors(g_ctx));
  } else if (s == "FreeQapData") {
    report(s, QapFreeQapData(g_ctx));
  } else if (s == "LogfileOpen") {
    report(s, QapLogfileOpen(g_ctx));
  } else if (s == "LogfileClose") {
    report(s, QapLogfileClose(num(1), g_ctx));
  } else if (s == "LogfileWrite") {
    std::vector<const char*> t;
    // The texts start at the fourth word and stop at nine, so after the resize to ten the last
    // pointer is null and ends the list. Two texts give t[0] and t[1], then eight nulls.
    for (std::size_t i = 3; i < a.size() && t.size() < 9; ++i) t.push_back(a[i].c_str());
    t.resize(10, nullptr);
    report(s, QapLogfileWrite(num(1), num(2), g_ctx, t[0], t[1], t[2], t[3], t[4], t[5], t[6],
                              t[7], t[8], t[9]));
  } else if (s == "CheckSetRunning") {
    // The directory goes in and comes back through the same buffer, so it is copied to writable
    // memory first.
    std::strncpy(buf, arg(1).c_str(), 499);
    report(s, QapCheckSetRunning(buf, buf2, g_ctx));
    std::printf("dir=%s\ntemp=%s\n", buf, buf2);
    // As an installer does: the directory becomes the working directory.
    if (g_ctx->ErrorNr == 0) set_field("TmpDir", buf);
  } else if (s == "RemoveRunning") {
    report(s, QapRemoveRunning(g_ctx));
  } else if (s == "WinTemp") {
    report(s, QapWinTemp(buf));
    std::printf("temp=%s\n", buf);
  } else if (s == "IsLocalHost") {
    report(s, QapIsLocalHost(arg(1).c_str(), g_ctx));
  } else if (s == "ReadInstallInfo") {
    // N KEY WIDTH WIDTH2
    int w = num(3) < 0 ? 0 : (num(3) > 1024 ? 1024 : num(3));
    // Both widths are held to 0..1024, the size of the buffers: 2000 becomes 1024 and -5 becomes
    // 0.
    int w2 = num(4) < 0 ? 0 : (num(4) > 1024 ? 1024 : num(4));
    report(s, QapReadInstallInfo(num(1), arg(2).c_str(), w, buf, w2, buf2, g_ctx));
    std::printf("value=%s\nvalue2=%s\n", buf, w2 > 0 ? buf2 : "(untouched)");
  } else if (s == "PrepareInstallInfo") {
    // KEEP_ALL DEMO UPDATE MODEL
    int tools = -1;
    // tools starts at -1, so the printed value shows whether the step set it.
    report(s, QapPrepareInstallInfo(&tools, num(1), num(2), num(3), arg(4).c_str(), g_ctx));
    std::printf("tools=%d\n", tools);
  } else if (s == "SetMvxComp") {
    report(s, QapSetMvxComp(num(1), arg(2).c_str(), num(3), g_ctx));
  } else if (s == "MessageRead") {
    std::strncpy(buf, arg(1).c_str(), 1023);
    report(s, QapMessageRead(buf, g_ctx));
    std::printf("text=%s\n", buf);
  } else if (s == "MessageSetLangDefault") {
    char clan[6] = "", bclan[2] = "", f4[256] = "", f5[256] = "";
    int f6 = 0;
    report(s, QapMessageSetLangDefault(clan, bclan, f4, f5, &f6, g_ctx));
    std::printf("clan=%s bclan=%s field6=%d\n", clan, bclan, f6);
  } else if (s == "ReplaceExtendedChar") {
    std::strncpy(buf, arg(1).c_str(), 1023);
    report(s, QapReplaceExtendedChar(buf, arg(2).c_str(), num(3), arg(4).c_str()));
    std::printf("text=%s\n", buf);
  } else if (s == "MBstrcpy") {
    int size = num(1);
    // At least one zero byte even for a size of 0 or less, so the pointer is valid and the print
    // loop below finds an end.
    std::vector<char> out(size > 0 ? size : 1, '\0');
    QapMBstrcpy(out.data(), arg(2).c_str(), size);
    std::printf("copy=");
    // Printed as hex so that double-byte text can be compared under any code page; without the
    // cast a byte like 0x83 would be sign-extended to ffffff83.
    for (const char* p = out.data(); *p; ++p) std::printf("%02x", static_cast<unsigned char>(*p));
    std::printf("\n");
  } else if (s == "CodePage") {
    std::printf("acp=%u lang=%04x\n", GetACP(), GetUserDefaultLangID());
  } else if (s == "CreateProgressBar") {
    report(s, QapCreateProgressBar(g_window, g_ctx));
  } else if (s == "UpdateProgressBar") {
    // A missing text goes on as null, which differs from an empty text given as "".
    report(s, QapUpdateProgressBar(num(1), a.size() > 2 ? arg(2).c_str() : nullptr, g_ctx));
  } else if (s == "DestroyProgressBar") {
    report(s, QapDestroyProgressBar(g_ctx));
  } else if (s == "Help") {
    report(s, QapHelp(g_window, num(1), g_ctx));
  } else if (s == "CloseHelp") {
    QapCloseHelp();
  } else if (s == "Encrypt") {
    std::strncpy(buf2, arg(2).c_str(), 20);
    // Room for three characters for each input byte and the final zero: five characters get 16
    // bytes.
    std::vector<char> code(arg(1).size() * 3 + 1);
    int r = QapEncrypt(arg(1).c_str(), buf2, code.data());
    std::printf("Encrypt = %d code=%s\n", r, r ? code.data() : "");
  } else {
    return false;
  }
  // Flushed after each command, so the answers so far are kept if a later step ends the process.
  std::fflush(stdout);
  return true;
}

}  // namespace

// Exit codes: 0 when the commands ran, whatever their steps answered; 2 for a missing argument or
// a script that cannot be opened; 3 for an unknown command or field.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qap_host SCRIPT | - | COMMAND ARGS... (after --)\n");
    return 2;
  }
  auto data = std::make_unique<QapData>();
  // Zeroed before any command, since a script or a spawned command such as getenv may run without
  // init.
  std::memset(data.get(), 0, sizeof *data);
  g_ctx = data.get();
  // "qap_host -- COMMAND ARGS": one command from the command line (spawn).
  if (std::strcmp(argv[1], "--") == 0) {
    std::vector<std::string> a(argv + 2, argv + argc);
    if (a.empty() || !run(a)) return 3;
    return 0;
  }
  std::ifstream file;
  std::istream* in = &std::cin;
  if (std::strcmp(argv[1], "-") != 0) {
    // Binary, so a carriage return stays in the line and is dropped in the loop; left there, it
    // would become part of the last unquoted word.
    file.open(argv[1], std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "qap_host: cannot open %s\n", argv[1]);
      return 2;
    }
    in = &file;
  }
  std::string line;
  int lineno = 0;
  while (std::getline(*in, line)) {
    ++lineno;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> a = words(line);
    // words has skipped leading blanks, so an indented # also starts a comment. An empty first
    // word is fine here: its [0] is the zero terminator, and run then refuses it.
    if (a.empty() || a[0][0] == '#') continue;
    if (!run(a)) {
      std::fprintf(stderr, "qap_host: line %d: unknown command or field: %s\n", lineno,
                   line.c_str());
      return 3;
    }
  }
  // Runs even when the script ended with its own FreeQapData, so that step has to bear a second
  // call on the same record.
  QapFreeQapData(g_ctx);
  return 0;
}
