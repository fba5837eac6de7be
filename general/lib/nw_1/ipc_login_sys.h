// What the logins ask of the platform (ipc_login_sys_win32.cpp,
// ipc_login_sys_posix.cpp).
#pragma once

enum : int { LOGIN_LIBRARY_NOT_LOADED = -1, LOGIN_LIBRARY_NO_SYMBOL = -2 };

// Loads the login service's library at PATH, asks its export
// GetDaemonPortFromRegistry for the port (*PORT) and frees it again: 0, or
// one of the two failures.
int login_sys_library_port(const char* path, int* port);
