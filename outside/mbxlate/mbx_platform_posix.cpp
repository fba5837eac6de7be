// Double-byte code pages on POSIX systems: the tables made from the Windows
// conversion, so that this build converts exactly as the DLL does (the C
// library's iconv maps some codes otherwise).
#include "mbx_dbcs_data.h"
#include "mbx_internal.h"

namespace mbxlate {

uint32_t platform_dbcs_decode(unsigned codepage, const uint8_t* bytes, int length) {
  uint32_t cp = dbcs_table_decode(codepage, bytes, length);
  return cp == 0 ? kNoChar : cp;
}

}  // namespace mbxlate
