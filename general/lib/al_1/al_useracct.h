// Windows user accounts: whether an account or a local group exists,
// whether the calling thread runs with administrator rights, and changing
// the current user's password.
#pragma once

#include <cstdint>

// 1 when NAME resolves to a security identifier, else 0 (none or empty: 0).
int hal_user_exists(const char* name);
// 1 when a local group NAME exists, else 0.
int hal_group_exists(const char* name);
// 1 when the thread's token (or the process's) holds the built-in
// Administrators group, else 0.
int hal_is_super_user();

// The password length the change accepts, in UTF-16 characters.
constexpr int HAL_PASSWORD_MAX = 65;
// Changes the current user's password: 0; -2 access denied or not the
// primary domain controller, -3 invalid or over-long password, -4 too short
// or against the policy (and always for a single sign-on context login),
// -999 any other error. OUT1 and OUT2 are set to -1 and 0 whenever the
// change is tried.
int change_password(const char* old_password, const char* new_password, int* out1, int* out2);
// The three fixed entries of the account helpers.
int hal_user_entry_a();  // 0
int hal_user_entry_b();  // 0
int hal_user_entry_c();  // 1

// The system's password change (test seam): the system error number, 0 on
// success. Null: the system's own.
using HalChangePasswordFn = uint32_t (*)(const wchar_t* old_password, const wchar_t* new_password);
void hal_set_change_password_fn(HalChangePasswordFn fn);
// Forgets the single sign-on decision (tests).
void hal_reset_sso_decision();
