// The password block cipher the library hands its host: the runtime's own
// entry points, exported from qap.dll under their names as the linker
// directive a dllexport declaration would give them.
#include "tolm_crypt.h"

__asm__(".section .drectve\n"
        "\t.ascii \" -export:BlockCipherEncrypt\"\n"
        "\t.ascii \" -export:BlockCipherDecrypt\"\n"
        "\t.text\n");

// Keeps the cipher's object in the link.
[[maybe_unused]] static int (*const kKeepEncrypt)(const char*, char*, int, const char*) =
    BlockCipherEncrypt;
