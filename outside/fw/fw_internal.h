// fw's own helpers shared by its source files; not part of the contract.
#pragma once

#include "fw.h"

namespace fw::detail {

// Runs F and answers its result; an exception stops here: it goes to the
// error reporter with WHERE, and FALLBACK is the answer.
template <typename R, typename F>
R guarded(const char* where, R fallback, F&& f) noexcept {
  try {
    return f();
  } catch (const std::exception& e) {
    reportError(where, e.what());
  } catch (...) {
    reportError(where, "unknown exception");
  }
  return fallback;
}

// Attaches W to the first window created while the scope lives (through a
// creation hook of the thread) and marks W as being created; finish(h)
// checks the result of the creation call and cleans up after a failure.
class CreateScope {
 public:
  explicit CreateScope(Window* w);
  ~CreateScope();
  CreateScope(const CreateScope&) = delete;
  CreateScope& operator=(const CreateScope&) = delete;
  bool installed() const;
  bool finish(HWND h);
  // W's window exists for good (a modal dialog from its first message on).
  static void created(Window* w);

 private:
  Window* window_;
  Window* saved_;
};

// Creates a modeless dialog window from a resource (ID) or a template in
// memory (TMPL) with W attached; null on failure.
HWND createDialogWindow(Window* w, UINT id, const DLGTEMPLATE* tmpl, HWND parent);

}  // namespace fw::detail
