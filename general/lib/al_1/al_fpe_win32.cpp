// Floating-point traps and their recovery on Windows.
//
// A trap arrives as a structured exception. The compiler has no guarded
// blocks for it, so a vectored handler, installed with the traps, hands
// floating-point exceptions to al_fpe_filter while the traps are on. The
// filter raises SIGFPE; the runtime's SIGFPE handler jumps back to the
// program's jump buffer.
#include <windows.h>

#include <float.h>

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "al_init.h"
#include "al_init_int.h"
#include "al_log.h"
#include "al_resource.h"

namespace {

bool g_loaded = false;
unsigned g_unmask = 0;  // the _EM_ bits the traps unmask
volatile bool g_traps_on = false;
EXCEPTION_POINTERS* g_pointers = nullptr;  // remembered when asked for
void* g_declined_at = nullptr;             // where a declined trap continued

unsigned trap_bits(int32_t mask) {
  unsigned bits = 0;
  if (mask & 1) bits |= _EM_ZERODIVIDE;
  if (mask & 2) bits |= _EM_UNDERFLOW;
  if (mask & 4) bits |= _EM_OVERFLOW;
  if (mask & 8) bits |= _EM_INVALID;
  return bits;
}

bool is_float_code(unsigned long code) {
  return (code >= 0xC000008D && code <= 0xC0000093) || code == 0xC00002B4 || code == 0xC00002B5;
}

bool is_filter_code(unsigned long code) {
  return is_float_code(code) || code == 0xC0000094 || code == 0xC0000095;
}

// The run-time library passes SIGFPE handlers the subcode as a second
// argument.
void __cdecl fpe_signal(int signal, int code);

void arm_signal() {
  std::signal(SIGFPE, reinterpret_cast<void (*)(int)>(reinterpret_cast<void*>(fpe_signal)));
}

// Ends the process when a trap cannot be recovered from: the signal text,
// the exception report from the remembered pointers, exit code 1.
[[noreturn]] void exit_with_report(int signal, int code, EXCEPTION_POINTERS* pointers) {
  log_mesg(__FILE__, __LINE__, "al_fpe_filter", 0, "%s", al_signal_text(signal, code));
  if (g_pointers)
    report_exception(g_pointers);
  else if (pointers)
    report_exception(pointers);
  ExitProcess(1);
}

void __cdecl fpe_signal(int signal, int code) {
  std::signal(SIGFPE, SIG_IGN);
  al_fpe_enable();
  if (AlFpeProgramHandler handler = al_fpe_program_handler())
    if (handler(signal, code) == 0) {
      // Declined: the work goes on, and the next trap is the program's
      // again instead of being ignored for the rest of the process.
      arm_signal();
      return;
    }
  if (!al_fpe_jump_is_armed()) exit_with_report(signal, code, nullptr);
  al_clear_fpe_code();
  g_declined_at = nullptr;
  arm_signal();
  std::longjmp(*al_fpe_jump_buffer(), 1);
}

// Masks every floating-point exception in the interrupted context and
// clears its pending ones, so that the work goes on with the default
// results instead of trapping again.
void mask_in_context(CONTEXT* context) {
  constexpr WORD kX87Masks = 0x3F;
  constexpr WORD kX87Pending = 0x80FF;  // exception flags, stack fault, summary, busy
  if ((context->ContextFlags & CONTEXT_FLOATING_POINT) == CONTEXT_FLOATING_POINT) {
    context->FloatSave.ControlWord |= kX87Masks;
    context->FloatSave.StatusWord &= ~static_cast<DWORD>(kX87Pending);
  }
  if ((context->ContextFlags & CONTEXT_EXTENDED_REGISTERS) == CONTEXT_EXTENDED_REGISTERS) {
    // The extended area is the processor's save image: control word at 0,
    // status word at 2, MXCSR at 24.
    BYTE* area = context->ExtendedRegisters;
    WORD control, status;
    DWORD mxcsr;
    std::memcpy(&control, area, 2);
    std::memcpy(&status, area + 2, 2);
    std::memcpy(&mxcsr, area + 24, 4);
    control |= kX87Masks;
    status &= static_cast<WORD>(~kX87Pending);
    mxcsr = (mxcsr | 0x1F80) & ~0x3Fu;
    std::memcpy(area, &control, 2);
    std::memcpy(area + 2, &status, 2);
    std::memcpy(area + 24, &mxcsr, 4);
  }
}

LONG CALLBACK vectored_filter(EXCEPTION_POINTERS* pointers) {
  if (!g_traps_on || !pointers || !pointers->ExceptionRecord) return EXCEPTION_CONTINUE_SEARCH;
  unsigned long code = pointers->ExceptionRecord->ExceptionCode;
  if (!is_float_code(code)) return EXCEPTION_CONTINUE_SEARCH;
  return al_fpe_filter(code, 1, pointers) ? EXCEPTION_CONTINUE_EXECUTION
                                          : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void al_fpe_enable() {
  if (!g_loaded) {
    g_loaded = true;
    // fpe_strict_enable: which exceptions trap (octal bits 1 zero divide, 2
    // underflow, 4 overflow, 8 invalid operation). Its one-row table is the
    // resource module's, registered once for the process.
    g_unmask = trap_bits(al_fpe_strict_mask());
    if (g_unmask) {
      AddVectoredExceptionHandler(1, vectored_filter);
      arm_signal();
    }
  }
  _fpreset();
  _clearfp();
  // Traps switched on again: a trap where one was declined before is a new
  // one, not the same fault repeating.
  g_declined_at = nullptr;
  if (g_unmask) {
    _controlfp(_controlfp(0, 0) & ~g_unmask, _MCW_EM);
    g_traps_on = true;
  }
}

void al_fpe_disable() {
  if (!g_traps_on) return;
  _clearfp();
  _controlfp(_MCW_EM, _MCW_EM);
  g_traps_on = false;
}

long al_fpe_filter(unsigned long code, int with_pointers, EXCEPTION_POINTERS* pointers) {
  if (!is_filter_code(code)) return 0;
  void* address =
      pointers && pointers->ExceptionRecord ? pointers->ExceptionRecord->ExceptionAddress : nullptr;
  // Remembered first: pointers kept from an earlier exception lie in a
  // stack frame that is gone by now.
  g_pointers = with_pointers ? pointers : nullptr;
  // The same fault again right after it was declined: it cannot go on.
  if (address && address == g_declined_at) exit_with_report(SIGFPE, AL_FPE_EXPLICITGEN, pointers);
  al_set_fpe_code(code);
  std::raise(SIGFPE);
  // Here the handling ended without the jump back. A floating-point trap
  // goes on with the exceptions masked; an integer fault would only repeat.
  if (!is_float_code(code) || !pointers || !pointers->ContextRecord)
    exit_with_report(SIGFPE, AL_FPE_EXPLICITGEN, pointers);
  mask_in_context(pointers->ContextRecord);
  g_declined_at = address;
  return -1;
}
