// What the long steps of qap use of the host's window thread (Windows):
// the message pump with the abort dialog's Cancel, and the copy progress
// callback of a local copy.
#pragma once

#include <string>

#include "qap.h"

namespace qap {

// Serves the thread's pending messages. 1 when served (with the abort
// dialog active, until none is left or Cancel was pressed); 0 when the
// abort dialog is gone after a Cancel. A step is cancelled when this
// answers 1 and abort_requested() is true.
int pump();
bool abort_requested();
// The abort dialog's window, or null.
QapWindow abort_window();

// The help file QapHelp opens: <dir>\help\<ProductName>_<Clan>.chm, else
// the "EN" one; empty when neither exists.
std::string help_file(const QapData* ctx);

}  // namespace qap
