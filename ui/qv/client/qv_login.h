// The login dialog's values: what it shows from the start-up settings and
// how it writes the user's entries back, the password encoded ("$1C$" when
// that method exists, else the legacy form). The plain password never stays
// in a buffer longer than the encoding takes.
#pragma once

#include <string>

#include "qv_startup.h"

// The user text the dialog shows: "domain\user", or the user alone.
std::string qvLoginUserText(const QvStartupSettings& s);
// Writes HOST, USER (split at its first backslash into domain and user)
// and the encoded PASSWORD back; PASSWORD is wiped. A host, domain or user
// longer than its setting holds is refused, never cut: false, nothing is
// written, and *PROBLEM (when given) says which.
bool qvLoginWriteBack(QvStartupSettings* s, const std::string& host, const std::string& user,
                      std::string& password, std::string* problem = nullptr);
// Overwrites the bytes of TEXT before it is released.
void qvWipe(std::string& text);

// The dialog (Windows): runs it modally over the settings; 1003 Connect,
// 1002 Configure, 2 Cancel (the buffers then stay as they were).
int QvRunLoginDialog(QvStartupSettings* s);
// Tests: the field the dialog's init step put the focus on (0: the
// system's default).
int qvLoginDialogFocusAtInit();
