// The service manager's own target and the checks of a server login: the
// manager installer's setup.cfg, the moves of the context's ASMLogin block
// into and out of the copy the host's target dialogs edit, the login
// shells a password check accepts and the group number of "id". Pure
// functions over texts and records, so that they are tested natively.
#pragma once

#include <string>
#include <string_view>

#include "qap.h"

namespace qap::asmcfg {

// The lines of setup.cfg for CTX with the package and both passwords in
// clear (the manager's installer reads them so). False when a value holds
// a line break, which would start a line of its own.
bool config_text(const QapData& ctx, std::string_view package, std::string_view user_password,
                 std::string_view super_password, std::string* text);

// The copy the host's dialogs edit: all of CTX, as the manager's product
// with login block kind 2, the block's fields moved into the general ones
// where the block has a value (QorPath always).
void move_into_copy(const QapData& ctx, QapData* copy);
// The general fields of COPY back into CTX's block, every one of them.
void move_back(const QapData& copy, QapData* ctx);

// "echo $0" OUTPUT without its trailing line breaks and blanks.
std::string shell_of(std::string_view output);
// True when SHELL is one of the accepted login shells.
bool accepted_shell(std::string_view shell);

// The group number of an "id" OUTPUT: the decimal number after the first
// "=" of the first "gid=" (else "gid ="), when it lies between 1 and
// 99999999; else empty.
std::string group_of(std::string_view output);

// Seam for the tests of the access rights: sees every path QapCreateAsmCfg
// leaves to the current user, before it does so.
void set_restrict_seam(void (*seen)(const std::string& path));

}  // namespace qap::asmcfg
