// The double-byte code pages as the Windows conversion maps them
// (mbx_dbcs_tables.inc, made under Wine by tools/dbcs_gen.cpp): the native
// build converts with them, the win32 build checks them against the system.
#pragma once

#include <cstdint>

namespace mbxlate {

// Code point of one character of double-byte code page CODEPAGE (1 or 2
// bytes) by the tables; 0 when undefined or the code page has no table.
uint32_t dbcs_table_decode(unsigned codepage, const uint8_t* bytes, int length);

}  // namespace mbxlate
