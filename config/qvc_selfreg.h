// qvc.dll's self-registration: the six class scripts and the type library,
// machine-wide or for the current user.
#pragma once

#include <windows.h>

// The script resource ids, one per class.
inline constexpr UINT kQvcScripts[] = {101, 105, 110, 115, 120, 125};

// Runs the six scripts (write or remove) and registers or unregisters the
// module's type library; CURRENTUSER puts everything under
// HKEY_CURRENT_USER "Software\Classes".
HRESULT qvc_register_server(bool do_register, bool current_user);

// The current-user fallback: MACHINE_WIDE first; only when it fails, the
// same for the current user. The result of the last attempt.
HRESULT qvc_register_server_for_current_user(HRESULT (*machine_wide)());
