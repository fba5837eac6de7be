// Double-byte code pages through the Windows conversion functions.
#include <windows.h>

#include <cstring>

#include "mbx_internal.h"

namespace mbxlate {

uint32_t platform_dbcs_decode(unsigned codepage, const uint8_t* bytes, int length) {
  WCHAR out[2];
  int n = MultiByteToWideChar(codepage, MB_ERR_INVALID_CHARS, reinterpret_cast<LPCCH>(bytes),
                              length, out, 2);
  if (n != 1) return kNoChar;
  // The default character stands for an undefined code.
  if (out[0] == 0x30FB || out[0] == 0xFFFD) {
    char back[2];
    BOOL lost = FALSE;
    int m = WideCharToMultiByte(codepage, WC_NO_BEST_FIT_CHARS, out, 1, back, 2, nullptr, &lost);
    if (m != length || lost || std::memcmp(back, bytes, static_cast<size_t>(length)) != 0)
      return kNoChar;
  }
  return out[0];
}

}  // namespace mbxlate
