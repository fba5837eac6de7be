// Crash reports on Windows: the stack trace and the minidump through
// DbgHelp (loaded only while a report is written), and the handler of
// invalid parameters of the C run-time library.
#include <windows.h>
// DbgHelp's declarations after windows.h.
#include <dbghelp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "al_crash.h"
#include "al_init.h"
#include "al_log.h"
#include "al_secattr.h"

namespace {

// ---- DbgHelp -----------------------------------------------------------------------------
struct DbgHelp {
  // Null while DbgHelp is not loaded; resolve looks up the functions in it.
  HMODULE module;
  // The types come from the header's declarations, so each pointer keeps the right signature and
  // calling convention although the function is looked up at run time.
  decltype(&SymInitialize) SymInitialize;
  decltype(&SymFunctionTableAccess64) SymFunctionTableAccess64;
  decltype(&SymGetModuleBase64) SymGetModuleBase64;
  decltype(&SymGetSymFromAddr64) SymGetSymFromAddr64;
  decltype(&SymCleanup) SymCleanup;
  decltype(&SymSetOptions) SymSetOptions;
  decltype(&SymGetOptions) SymGetOptions;
  decltype(&SymGetModuleInfo64) SymGetModuleInfo64;
  decltype(&SymLoadModule64) SymLoadModule64;
  decltype(&SymUnloadModule64) SymUnloadModule64;
  decltype(&StackWalk64) StackWalk64;
  decltype(&MiniDumpWriteDump) MiniDumpWriteDump;
};
// Filled by load_dbghelp and emptied by unload_dbghelp. walk, load_pdb and write_dump call through
// it unchecked, so they may run only between the two.
DbgHelp g_dbg;

// The slot's type gives F, so callers need no casts. A missing function leaves the slot null.
template <class F>
bool resolve(F& slot, const char* name) {
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(g_dbg.module, name)));
  return slot != nullptr;
}

// Bounds the walk when a damaged stack leads the frames in a circle.
constexpr int kMaxFrames = 100;
constexpr int kMaxSymbol = 512;

// Stays in force unless al_set_minidump_type accepts another value.
int g_dump_type = 7;
bool g_dump_type_read = false;  // MINIDUMP_TYPE looked at
// Counts on across reports, so a second dump of the same process gets a new name.
int g_dump_sequence = 1;
// Holds the name tried last, also when writing it failed; empty before the first attempt.
char g_last_dump[MAX_PATH + 64] = "";

// The file's descriptor: this user alone may use it; nothing is inherited
// from the folder (a dump holds the whole memory of the process).
struct OwnerOnly {
  // This points to the descriptor below, which points into the list, so the object must not be
  // copied once filled and has to outlive the CreateFileA call.
  SECURITY_ATTRIBUTES sa;
  SECURITY_DESCRIPTOR sd;
  alignas(DWORD) unsigned char acl[256];
  alignas(DWORD) unsigned char user[SECURITY_MAX_SID_SIZE];
};

bool owner_only(OwnerOnly* out) {
  std::memset(out, 0, sizeof *out);
  auto* acl = reinterpret_cast<PACL>(out->acl);
  // Each step builds on the one before, and the first failure ends the chain. The protected flag
  // is what keeps the folder's inheritable entries out. After false the structure must not be
  // used.
  bool ok = al_token_user_sid(out->user) && InitializeAcl(acl, sizeof out->acl, ACL_REVISION) &&
            AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, out->user) &&
            InitializeSecurityDescriptor(&out->sd, SECURITY_DESCRIPTOR_REVISION) &&
            SetSecurityDescriptorDacl(&out->sd, TRUE, acl, FALSE) &&
            SetSecurityDescriptorControl(&out->sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  // The handle-inheritance flag stays 0 from the memset, so child processes do not receive the
  // dump's handle.
  out->sa.nLength = sizeof out->sa;
  out->sa.lpSecurityDescriptor = &out->sd;
  return ok;
}

std::string program_directory() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A length equal to the buffer size means a cut path; the current directory is used instead, as
  // it is on failure.
  if (n == 0 || n >= sizeof path) return ".";
  std::string p(path, n);
  // "C:\app\bin\prog.exe" gives "C:\app\bin".
  std::size_t cut = p.find_last_of("\\/");
  return cut == std::string::npos ? "." : p.substr(0, cut);
}

void write_dump(EXCEPTION_POINTERS* pointers, LogRecord block) {
  // A crash reported before the crash handling was installed still takes
  // the setting.
  if (!g_dump_type_read) al_set_minidump_type(std::getenv("MINIDUMP_TYPE"));
  char temp[MAX_PATH];
  DWORD n = GetTempPathA(sizeof temp, temp);
  // When the buffer is too small, the call returns the size it needs, so a large value is a
  // failure as well.
  if (n == 0 || n >= sizeof temp) std::snprintf(temp, sizeof temp, ".");
  // Measured again because the fallback may have replaced the text. Trailing separators go, since
  // the file name brings its own, but a single character is always kept.
  n = static_cast<DWORD>(std::strlen(temp));
  while (n > 1 && (temp[n - 1] == '\\' || temp[n - 1] == '/')) temp[--n] = '\0';
  char host[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD host_size = sizeof host;
  if (!GetComputerNameA(host, &host_size)) std::snprintf(host, sizeof host, "unknown_host");
  const char* program = al_program_name();
  if (!program || !*program) program = "unknown";
  OwnerOnly security;
  HANDLE file = INVALID_HANDLE_VALUE;
  // Always a new file: whatever stands at a name already (a file prepared
  // there, a hard link to another) is never opened, and the dump takes the
  // next sequence number instead. A bounded number of tries.
  const bool secured = owner_only(&security);
  // If the descriptor could not be built, the loop does not run at all: no dump is written without
  // its access restriction.
  for (int tries = 0; secured && tries < 1000; ++tries) {
    // A first dump is named like "C:\Temp/prog.HOST.1234.1.dmp". The number rises with each try,
    // whether or not the file could be created.
    std::snprintf(g_last_dump, sizeof g_last_dump, "%s/%s.%s.%d.%d.dmp", temp, program, host,
                  static_cast<int>(GetCurrentProcessId()), g_dump_sequence++);
    // Share mode 0 keeps others from opening the file while it is being written.
    file = CreateFileA(g_last_dump, GENERIC_READ | GENERIC_WRITE, 0, &security.sa, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) break;
    const DWORD e = GetLastError();
    // Only a name already taken is cured by the next number; any other error would come back on
    // every try.
    if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) break;
  }
  BOOL ok = FALSE;
  if (file != INVALID_HANDLE_VALUE) {
    MINIDUMP_EXCEPTION_INFORMATION info;
    info.ThreadId = GetCurrentThreadId();
    info.ExceptionPointers = pointers;
    // The exception pointers are addresses in this process, which also writes the dump.
    info.ClientPointers = FALSE;
    // Without exception pointers the dump is still written, only without the exception
    // information.
    ok = g_dbg.MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file,
                                 static_cast<MINIDUMP_TYPE>(g_dump_type),
                                 pointers ? &info : nullptr, nullptr, nullptr);
  }
  // Read before CloseHandle, which could change the last error.
  DWORD error = ok ? 0 : GetLastError();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (ok) {
    log_block_printf(block, "\t Minidump saved at %s\n", g_last_dump);
  } else {
    log_block_printf(block, "\t Can't write Minidump %s Error code: %08x\n", g_last_dump,
                     static_cast<unsigned>(error));
    // The handle is closed by now; with share mode 0 the file could not be deleted while open.
    if (file != INVALID_HANDLE_VALUE) DeleteFileA(g_last_dump);
  }
}

// The section (numbered from 1) holding ADDRESS in the image at BASE and
// the offset within it; section 0 and the offset from the base when none
// does.
void section_of(DWORD64 base, DWORD64 address, int* section, DWORD* offset) {
  *section = 0;
  *offset = static_cast<DWORD>(address - base);
  // A base of 0 means that no module is known, so there are no headers to read.
  if (!base) return;
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(static_cast<uintptr_t>(base));
  // The new header's offset must lie past the 64-byte DOS header; otherwise the image is not
  // looked at any further.
  if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 64) return;
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(static_cast<uintptr_t>(base) +
                                                       static_cast<uintptr_t>(dos->e_lfanew));
  if (nt->Signature != IMAGE_NT_SIGNATURE) return;
  const IMAGE_SECTION_HEADER* s = IMAGE_FIRST_SECTION(nt);
  DWORD rva = static_cast<DWORD>(address - base);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++s) {
    // Some images leave the virtual size at 0; the size of the raw data then stands in for it.
    DWORD size = s->Misc.VirtualSize ? s->Misc.VirtualSize : s->SizeOfRawData;
    // With the base at 0x400000 and a first section at 0x1000, address 0x401234 has the relative
    // address 0x1234 and gives section 1, offset 0x234.
    if (rva >= s->VirtualAddress && rva < s->VirtualAddress + size) {
      *section = i + 1;
      *offset = rva - s->VirtualAddress;
      return;
    }
  }
}

// Loads the .pdb beside the module's file when the module has no symbols
// yet; true when it did.
bool load_pdb(HANDLE process, const IMAGEHLP_MODULE64& module) {
  std::string image = module.LoadedImageName[0] ? module.LoadedImageName : module.ImageName;
  std::size_t dot = image.find_last_of('.');
  if (image.empty() || dot == std::string::npos) return false;
  std::string ext = image.substr(dot);
  // Only .dll and .exe, in any case, are exchanged for .pdb: "C:\app\x.dll" leads to
  // "C:\app\x.pdb".
  if (_stricmp(ext.c_str(), ".dll") != 0 && _stricmp(ext.c_str(), ".exe") != 0) return false;
  std::string pdb = image.substr(0, dot) + ".pdb";
  // Checked before the unload, so that a module without a .pdb keeps the information DbgHelp
  // already has on it.
  if (GetFileAttributesA(pdb.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  // The module has to go first, because DbgHelp would treat a base address already in use as
  // loaded and skip the new file.
  g_dbg.SymUnloadModule64(process, module.BaseOfImage);
  return g_dbg.SymLoadModule64(process, nullptr, pdb.c_str(), module.ModuleName, module.BaseOfImage,
                               module.ImageSize) != 0;
}

int walk(EXCEPTION_POINTERS* pointers, std::string& lines) {
  HANDLE process = GetCurrentProcess();
  HANDLE thread = GetCurrentThread();
  // StackWalk64 changes the context it is given, so it gets a copy. The original has to stay
  // intact, as execution may resume from it after the invalid-parameter report.
  CONTEXT context = *pointers->ContextRecord;
  STACKFRAME64 frame;
  std::memset(&frame, 0, sizeof frame);
  // The registers read here and the machine type passed below belong to 32-bit x86; another target
  // needs both changed together.
  frame.AddrPC.Offset = context.Eip;
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrFrame.Offset = context.Ebp;
  frame.AddrFrame.Mode = AddrModeFlat;
  frame.AddrStack.Offset = context.Esp;
  frame.AddrStack.Mode = AddrModeFlat;
  // DbgHelp writes the name past the end of the structure, so the extra bytes must match the
  // MaxNameLength set below.
  alignas(IMAGEHLP_SYMBOL64) unsigned char symbol_space[sizeof(IMAGEHLP_SYMBOL64) + kMaxSymbol];
  auto* symbol = reinterpret_cast<IMAGEHLP_SYMBOL64*>(symbol_space);
  int frames = 0;
  while (frames < kMaxFrames &&
         g_dbg.StackWalk64(IMAGE_FILE_MACHINE_I386, process, thread, &frame, &context, nullptr,
                           g_dbg.SymFunctionTableAccess64, g_dbg.SymGetModuleBase64, nullptr) &&
         frame.AddrPC.Offset != 0) {
    DWORD64 pc = frame.AddrPC.Offset;
    IMAGEHLP_MODULE64 module;
    std::memset(&module, 0, sizeof module);
    module.SizeOfStruct = sizeof module;
    bool have_module = g_dbg.SymGetModuleInfo64(process, pc, &module) != 0;
    std::memset(symbol_space, 0, sizeof symbol_space);
    symbol->SizeOfStruct = sizeof(IMAGEHLP_SYMBOL64);
    symbol->MaxNameLength = kMaxSymbol;
    DWORD64 displacement = 0;
    bool have_symbol = g_dbg.SymGetSymFromAddr64(process, pc, &displacement, symbol) != 0;
    // The .pdb is tried only for a module without symbols. After a successful load the symbol and
    // the module data are asked for again, as both answers are out of date.
    if (!have_symbol && have_module && module.SymType == SymNone && load_pdb(process, module)) {
      have_symbol = g_dbg.SymGetSymFromAddr64(process, pc, &displacement, symbol) != 0;
      g_dbg.SymGetModuleInfo64(process, pc, &module);
    }
    const char* module_name = have_module && module.ModuleName[0] ? module.ModuleName : "UNKNOWN";
    int section = 0;
    DWORD offset = 0;
    section_of(have_module ? module.BaseOfImage : 0, pc, &section, &offset);
    char line[128 + kMaxSymbol + 64];
    int n = std::snprintf(line, sizeof line, "0x%0*llX [%s:%d:0x%08X]", 8,
                          static_cast<unsigned long long>(pc), module_name, section,
                          static_cast<unsigned>(offset));
    if (n < 0) n = 0;
    // snprintf returns the length it wanted, even when the text was cut, so the length is limited
    // to what the buffer holds.
    std::string text(line, static_cast<std::size_t>(n) < sizeof line ? n : sizeof line - 1);
    // "0x00401234 [prog:1:0x00000234]" has 30 characters and gets a second tab, so that the symbol
    // column lines up with that of longer entries.
    if (text.size() < 35) text += '\t';
    // A name that fills the whole space may come without its NUL.
    symbol->Name[kMaxSymbol - 1] = '\0';
    if (have_symbol)
      std::snprintf(line, sizeof line, "\t%s+0x%llX\n", symbol->Name,
                    static_cast<unsigned long long>(displacement));
    else
      std::snprintf(line, sizeof line, "\tunknown symbol in %s\n", module_name);
    text += line;
    // The lines grow in steps of 1024 bytes.
    if (lines.capacity() < lines.size() + text.size())
      lines.reserve((lines.size() + text.size() + 1023) / 1024 * 1024);
    lines += text;
    ++frames;
  }
  return frames;
}

// ---- Invalid parameters ------------------------------------------------------------------------
using InvalidParameterHandler = void(__cdecl*)(const wchar_t*, const wchar_t*, const wchar_t*,
                                               unsigned, uintptr_t);
using SetHandlerFn = InvalidParameterHandler(__cdecl*)(InvalidParameterHandler);

// True while the reporting handler is meant to be active; al_set_invalid_parameter_mode compares
// against it to decide whether to swap.
bool g_invalid_mode = false;
bool g_invalid_installed = false;

// The run-time libraries of the process that take a handler (the system's
// old one takes none on some versions), each with the handler ours
// replaced.
struct Crt {
  const char* name;
  // Null when the library is not loaded or does not export the function; such an entry is skipped
  // everywhere.
  SetHandlerFn set;
  // Holds whichever of the two handlers is not installed at the moment, so it changes sides with
  // every swap.
  InvalidParameterHandler other;
};
Crt g_crts[] = {{"msvcrt.dll", nullptr, nullptr}, {"ucrtbase.dll", nullptr, nullptr}};

void find_crts() {
  for (Crt& crt : g_crts) {
    // This finds only libraries already in the process; it neither loads one nor adds a reference.
    HMODULE m = GetModuleHandleA(crt.name);
    crt.set = m ? reinterpret_cast<SetHandlerFn>(
                      reinterpret_cast<void*>(GetProcAddress(m, "_set_invalid_parameter_handler")))
                : nullptr;
  }
}

void to_local(const wchar_t* text, char* out, int size) {
  // The conversion also returns 0 when OUT is too small, so an overlong text is replaced as a
  // whole and not cut.
  if (!text || !*text ||
      WideCharToMultiByte(CP_ACP, 0, text, -1, out, size, nullptr, nullptr) == 0) {
    std::snprintf(out, static_cast<std::size_t>(size), "not specified");
    return;
  }
  out[size - 1] = '\0';
}

// The texts of the invalid parameter being reported, for the guard.
struct InvalidParameter {
  char expression[200], function[200], file[200];
  unsigned line;
};
// Set only around the raise in invalid_parameter. It points to that call's stack, so it must be
// cleared before the call returns.
InvalidParameter* g_invalid_current = nullptr;

// The guard: sees the access violation the handler raises and reports it
// with the raised exception's context, then lets the handler go on.
LONG WINAPI invalid_parameter_guard(EXCEPTION_POINTERS* pointers) {
  // A real access violation carries two or more parameters. The one raised here carries a single
  // one, the address of the current record, so every other exception is passed on to the next
  // handler.
  InvalidParameter* p = g_invalid_current;
  if (!p || !pointers || !pointers->ExceptionRecord ||
      pointers->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION ||
      pointers->ExceptionRecord->NumberParameters != 1 ||
      pointers->ExceptionRecord->ExceptionInformation[0] != reinterpret_cast<ULONG_PTR>(p))
    return EXCEPTION_CONTINUE_SEARCH;
  // Cleared before the report is written, so that an access violation during the report is not
  // mistaken for the raised one.
  g_invalid_current = nullptr;
  LogRecord block = log_begin_record(0, __LINE__, __FILE__, "Invalid Parameter");
  log_block_printf(block,
                   "InvalidParameter detected:\n%-*s %s\n%-*s %s\n%-*s %s\n%-*s %u\nStack Trace:\n",
                   8, "Expression:", p->expression, 8, "Function:", p->function, 8,
                   "File:", p->file, 8, "Line:", p->line);
  int mask = log_set_mask(0);
  // No minidump is wanted here, since the program goes on running.
  write_stack_trace(pointers, block, false);
  log_set_mask(mask);
  log_end_record(block);
  return EXCEPTION_CONTINUE_EXECUTION;
}

void __cdecl invalid_parameter(const wchar_t* expression, const wchar_t* function,
                               const wchar_t* file, unsigned line, uintptr_t) {
  InvalidParameter p;
  to_local(expression, p.expression, sizeof p.expression);
  to_local(function, p.function, sizeof p.function);
  to_local(file, p.file, sizeof p.file);
  p.line = line;
  // An access violation raised here and caught by the guard gives the
  // report the context of this point; execution continues after it.
  static void* guard = AddVectoredExceptionHandler(1, invalid_parameter_guard);
  // The static guard is registered once, at the first invalid parameter, ahead of the vectored
  // handlers present then. If that failed, nothing is raised, because no one would catch it.
  if (!guard) return;
  g_invalid_current = &p;
  ULONG_PTR marker = reinterpret_cast<ULONG_PTR>(&p);
  // Flags of 0 make the exception continuable, which lets the guard's answer resume right after
  // this call. The handler then returns and the run-time function fails with its own error.
  RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 1, &marker);
  g_invalid_current = nullptr;
}

}  // namespace

bool load_dbghelp() {
  if (!g_dbg.module) g_dbg.module = LoadLibraryA("DBGHELP.DLL");
  if (!g_dbg.module) return false;
  bool ok = resolve(g_dbg.SymInitialize, "SymInitialize");
  // resolve stands before the && so that the remaining functions are still looked up after one is
  // missing.
  ok = resolve(g_dbg.SymFunctionTableAccess64, "SymFunctionTableAccess64") && ok;
  ok = resolve(g_dbg.SymGetModuleBase64, "SymGetModuleBase64") && ok;
  ok = resolve(g_dbg.SymGetSymFromAddr64, "SymGetSymFromAddr64") && ok;
  ok = resolve(g_dbg.SymCleanup, "SymCleanup") && ok;
  ok = resolve(g_dbg.SymSetOptions, "SymSetOptions") && ok;
  ok = resolve(g_dbg.SymGetOptions, "SymGetOptions") && ok;
  ok = resolve(g_dbg.SymGetModuleInfo64, "SymGetModuleInfo64") && ok;
  ok = resolve(g_dbg.SymLoadModule64, "SymLoadModule64") && ok;
  ok = resolve(g_dbg.SymUnloadModule64, "SymUnloadModule64") && ok;
  ok = resolve(g_dbg.StackWalk64, "StackWalk64") && ok;
  ok = resolve(g_dbg.MiniDumpWriteDump, "MiniDumpWriteDump") && ok;
  return ok;
}

// Clearing the whole structure drops the function pointers together with the module they point
// into. It may also be called after a failed load.
void unload_dbghelp() {
  if (g_dbg.module) FreeLibrary(g_dbg.module);
  g_dbg = DbgHelp{};
}

// Returns the number of frames written, 0 without a usable context or symbols, and -1 when DbgHelp
// or one of its functions is not available.
int write_stack_trace(EXCEPTION_POINTERS* pointers, LogRecord block, bool with_dump) {
  if (!load_dbghelp()) {
    log_block_printf(block, "\t Can't generate stacktrace: unable to load dbghelp.dll\n");
    // Needed here too, as the library may be loaded with only some function missing.
    unload_dbghelp();
    return -1;
  }
  HANDLE process = GetCurrentProcess();
  g_dbg.SymSetOptions(g_dbg.SymGetOptions() | 4);
  std::string directory = program_directory();
  bool symbols = g_dbg.SymInitialize(process, directory.c_str(), TRUE) != 0;
  // The dump comes before the walk, so a fault while walking the stack does not cost the dump as
  // well.
  if (with_dump) write_dump(pointers, block);
  int frames = 0;
  if (symbols && pointers && pointers->ContextRecord) {
    std::string lines;
    frames = walk(pointers, lines);
    g_dbg.SymCleanup(process);
    // The lines go in as an argument, so a percent sign in a symbol name is not taken for a
    // format.
    log_block_printf(block, "%s", lines.c_str());
    // Only the presence of the variable counts, not its value.
    if (std::getenv("Tolm_Global_Trigger_StackTrace_To_Stdout")) {
      std::fputs("************* Stack Trace **************\n", stdout);
      std::fputs(lines.c_str(), stdout);
      std::fputs("********** End of Stack Trace **********\n\n", stdout);
      std::fflush(stdout);
    }
  } else {
    // This branch is also reached with symbols ready but no context record, and then they still
    // have to be released.
    if (symbols) g_dbg.SymCleanup(process);
    log_block_printf(block, "\t Can't generate stacktrace: unable to initialize symbol table\n");
  }
  unload_dbghelp();
  return frames;
}

void al_set_minidump_type(const char* text) {
  // Set even for a null TEXT, so that write_dump does not look at the environment again.
  g_dump_type_read = true;
  if (!text) return;
  unsigned value = 0;
  char rest = 0;
  // The extra %c catches anything after the number: "0x1002" converts one item and sets 4098,
  // "0x7z" converts two, and "7" without its prefix converts none, so both leave the type as it
  // was.
  if (std::sscanf(text, "0x%x%c", &value, &rest) == 1) g_dump_type = static_cast<int>(value);
}

int al_minidump_type() { return g_dump_type; }
const char* al_last_minidump() { return g_last_dump; }

void set_invalid_param_handler() {
  find_crts();
  // Each library keeps its own handler, so ours is installed in each one found, and what it
  // replaced is kept for the swap.
  for (Crt& crt : g_crts)
    if (crt.set) crt.other = crt.set(invalid_parameter);
  g_invalid_installed = true;
}

bool al_set_invalid_parameter_mode(bool on) {
  bool previous = g_invalid_mode;
  if (!g_invalid_installed) {
    // Switching off before anything was installed changes nothing.
    if (!on) return previous;
    set_invalid_param_handler();
    g_invalid_mode = true;
    return previous;
  }
  // Switching off puts the earlier handler back and stores ours; switching on again reverses that.
  // Without this test, a repeated call with the same value would undo the setting.
  if (on != g_invalid_mode) {
    // Swap with the handler installed before ours.
    for (Crt& crt : g_crts)
      if (crt.set) crt.other = crt.set(crt.other);
    g_invalid_mode = on;
  }
  return previous;
}
