// The host's window thread: the abort dialog with the message pump, the
// progress display, the HTML help and the message box.
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>

#include "qap_int.h"
#include "qap_sys.h"
#include "qap_ui.h"

namespace qap {
namespace {

// Keeps a long step of qap responsive on the host's thread. QapCreateAbort opens a modeless Cancel
// dialog and records it in library-wide state; the step then calls pump repeatedly, which serves
// messages until abort_proc sees Cancel and sets g_abort. The step checks abort_requested after
// pump, and QapDestroyAbort clears the state at the end. The progress functions keep their window
// handles in the caller's QapData instead, and the help and message box functions stand apart from
// both.
constexpr int kAbortTemplate = 101;
constexpr int kAbortText = 1001;
constexpr int kDialogTextMax = 49;

// The abort state (library-wide).
bool g_abort = false;
// Stays true after Cancel, so that pump can tell a cancelled dialog from no dialog at all.
bool g_active = false;
HWND g_dialog = nullptr;
HWND g_parent = nullptr;
QapData* g_ctx = nullptr;

void localize(HWND window) {
  char key[kDialogTextMax + 1] = "";
  // The window's own text is the message key, of at most 49 characters; without a context or a
  // known message the text stays.
  if (GetWindowTextA(window, key, sizeof key) <= 0 || !g_ctx) return;
  std::string text;
  int error = 0;
  if (message_lookup(g_ctx, key, &text, &error)) SetWindowTextA(window, text.c_str());
}

void cancel(HWND dialog) {
  g_abort = true;
  // The parent must be enabled before the dialog goes, or Windows would activate another window.
  if (g_parent) EnableWindow(g_parent, TRUE);
  DestroyWindow(dialog);
  g_dialog = nullptr;
}

INT_PTR CALLBACK abort_proc(HWND dialog, UINT msg, WPARAM wp, LPARAM) {
  // No exception may leave a window procedure through the Windows code that called it; localize
  // builds strings and can throw.
  try {
    switch (msg) {
      case WM_INITDIALOG:
        localize(dialog);
        localize(GetDlgItem(dialog, kAbortText));
        localize(GetDlgItem(dialog, IDCANCEL));
        SetFocus(GetDlgItem(dialog, IDCANCEL));
        return FALSE;  // the focus is set
      case WM_COMMAND:
        if (LOWORD(wp) == IDCANCEL) {
          cancel(dialog);
          return TRUE;
        }
        break;
      case WM_CLOSE:
        cancel(dialog);
        return TRUE;
    }
  } catch (...) {
  }
  return FALSE;
}

void serve(MSG& m) {
  TranslateMessage(&m);
  DispatchMessageA(&m);
}

std::string field(const char* text, std::size_t size) {
  // The length is bounded by the array, so a text that fills it without a terminator is read no
  // further.
  return std::string(text, strnlen(text, size));
}

using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
constexpr UINT kHhDisplayToc = 0x0001;
constexpr UINT kHhHelpContext = 0x000F;
constexpr UINT kHhCloseAll = 0x0012;

HtmlHelpFn html_help() {
  // One load attempt, a failed one included; the library stays loaded because the pointer is kept.
  static bool tried = false;
  static HtmlHelpFn fn = nullptr;
  if (!tried) {
    tried = true;
    if (HMODULE lib = LoadLibraryA("hhctrl.ocx"))
      fn = reinterpret_cast<HtmlHelpFn>(reinterpret_cast<void*>(GetProcAddress(lib, "HtmlHelpA")));
  }
  return fn;
}

}  // namespace

int pump() {
  MSG m;
  if (!g_active) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      // PeekMessage has taken WM_QUIT off the queue, so it is posted again for the host; without
      // the break this loop would fetch it again and again.
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));  // the host's loop ends
        break;
      }
      serve(m);
    }
    return 1;
  }
  // After Cancel the dialog is gone while g_active is still set: the pump that served the Cancel
  // answered 1, later ones answer 0.
  if (!g_dialog || !IsWindow(g_dialog)) return 0;
  // g_abort is tested before the peek, so messages behind the Cancel stay in the queue.
  while (!g_abort && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    // IsDialogMessage dispatches what it handles, such as Tab in the dialog; serving that again
    // would deliver it twice.
    if (!g_dialog || !IsDialogMessageA(g_dialog, &m)) serve(m);
  }
  return 1;
}

bool abort_requested() { return g_abort; }
QapWindow abort_window() { return g_dialog; }

// The copy progress routine of a local copy: keeps the host served and lets
// the copy go on.
DWORD CALLBACK copy_progress(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                             DWORD, HANDLE, HANDLE, LPVOID) {
  pump();
  return PROGRESS_CONTINUE;
}

std::string help_file(const QapData* ctx) {
  // For TolmERP with Clan DE this tries <SupportDir>\help\TolmERP_DE.chm, then TolmERP_EN.chm;
  // other products look below CdDir.
  std::string product = field(ctx->ProductName, sizeof ctx->ProductName);
  std::string dir = product == "TolmERP" ? field(ctx->SupportDir, sizeof ctx->SupportDir)
                                         : field(ctx->CdDir, sizeof ctx->CdDir);
  std::string base = dir + "\\help\\" + product + "_";
  std::string own = base + field(ctx->Clan, sizeof ctx->Clan) + ".chm";
  if (sys::file_exists(own)) return own;
  std::string en = base + "EN.chm";
  return sys::file_exists(en) ? en : std::string();
}

namespace sys {
// With DESTROY false the state is dropped but the window is left alone.
void abort_reset(bool destroy) {
  if (destroy && g_dialog && IsWindow(g_dialog)) DestroyWindow(g_dialog);
  g_dialog = nullptr;
  g_parent = nullptr;
  g_ctx = nullptr;
  g_abort = false;
  g_active = false;
}
}  // namespace sys

}  // namespace qap

using namespace qap;

QAP_API int QapCreateAbort(QapWindow parent, const char* library, QapData* ctx) {
  g_abort = false;
  // WM_INITDIALOG runs inside CreateDialogParam and localize needs the context there, so it is set
  // first.
  g_ctx = ctx;
  HMODULE module = library && *library ? LoadLibraryA(library) : nullptr;
  if (!module) return QAP_E_NO_DIALOG;
  if (g_dialog && IsWindow(g_dialog)) DestroyWindow(g_dialog);  // only one at a time
  g_parent = static_cast<HWND>(parent);
  // Modeless: the call returns at once, and the dialog reacts only while the thread's messages are
  // served.
  g_dialog = CreateDialogParamA(module, MAKEINTRESOURCEA(kAbortTemplate), g_parent, abort_proc, 0);
  if (!g_dialog) {
    g_active = false;
    return QAP_E_NO_DIALOG;
  }
  g_active = true;
  return 0;
}

QAP_API void QapDestroyAbort() { sys::abort_reset(true); }

QAP_API int QapCreateProgressBar(QapWindow window, QapData* ctx) {
  if (!ctx) return -1;
  ctx->ProgressWindow = window;
  HWND w = static_cast<HWND>(window);
  if (!w) return 0;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  RECT rc{};
  GetClientRect(w, &rc);
  int width = rc.right - rc.left, height = rc.bottom - rc.top;
  HINSTANCE inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(w, GWLP_HINSTANCE));
  // Places are shares of the client height: at 200 pixels the bar starts at 140 and the status
  // line at 120. Either window may fail to be created; the update and destroy functions test each
  // one.
  HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 12,
                             static_cast<int>(height * 0.7), width - 24, 15, w, nullptr, inst,
                             nullptr);
  HWND status = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_READONLY, 12,
                                static_cast<int>(height * 0.6), width - 24, 25, w, nullptr, inst,
                                nullptr);
  if (status) SendMessageA(status, WM_SETFONT, SendMessageA(w, WM_GETFONT, 0, 0), TRUE);
  ctx->ProgressBar = bar;
  ctx->StatusLine = status;
  return 0;
}

QAP_API int QapUpdateProgressBar(int position, const char* text, QapData* ctx) {
  if (!ctx) return -1;
  // The text is logged even without a progress window; an empty one is not logged but does clear
  // the status line below.
  if (text && *text) QapLogfileWrite(QAP_INFO, 0, ctx, text, static_cast<const char*>(nullptr));
  HWND w = static_cast<HWND>(ctx->ProgressWindow);
  if (!w) return 0;
  // A negative position leaves the bar where it is. No range is set here, so the control's default
  // of 0 to 100 applies.
  if (position >= 0 && ctx->ProgressBar)
    SendMessageA(static_cast<HWND>(ctx->ProgressBar), PBM_SETPOS, static_cast<WPARAM>(position), 0);
  if (text && ctx->StatusLine) SetWindowTextA(static_cast<HWND>(ctx->StatusLine), text);
  // Paints at once, without waiting for the next message loop.
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  return 0;
}

QAP_API int QapDestroyProgressBar(QapData* ctx) {
  if (!ctx || !ctx->ProgressWindow) return 0;
  // Only the two controls are destroyed; the window belongs to the caller. Clearing the handles
  // makes a second call do nothing.
  if (ctx->ProgressBar) DestroyWindow(static_cast<HWND>(ctx->ProgressBar));
  if (ctx->StatusLine) DestroyWindow(static_cast<HWND>(ctx->StatusLine));
  ctx->ProgressBar = ctx->StatusLine = ctx->ProgressWindow = nullptr;
  return 0;
}

QAP_API int QapHelp(QapWindow window, int contextid, QapData* ctx) {
  if (!ctx) return -1;
  std::string file = help_file(ctx);
  if (file.empty()) return -1;
  HtmlHelpFn hh = html_help();
  // A missing help file is an error, a missing HTML Help control is not.
  if (!hh) return 0;
  HWND w = static_cast<HWND>(window);
  // A null window means the topic was not shown, so the table of contents is opened instead.
  if (!hh(w, file.c_str(), kHhHelpContext, static_cast<DWORD_PTR>(contextid)))
    hh(w, file.c_str(), kHhDisplayToc, 0);
  return 0;
}

QAP_API int QapCloseHelp() {
  HtmlHelpFn hh = html_help();
  return hh ? static_cast<int>(reinterpret_cast<INT_PTR>(hh(nullptr, nullptr, kHhCloseAll, 0))) : 0;
}

QAP_API int QapMessageBox(QapWindow window, const char* text, const char* caption,
                          unsigned style) {
  style |= MB_SETFOREGROUND;
  // Without an owner no window would be disabled; task modal blocks the thread's top-level windows
  // instead.
  if (!window) style |= MB_TASKMODAL;
  return MessageBoxA(static_cast<HWND>(window), text, caption, style);
}
