// The machine type of a Windows executable image (PE file).
#pragma once

#include <cstddef>

// The machine field of the PE image in the SIZE bytes at DATA: at least 64
// bytes beginning with "MZ", a PE header offset of at least 64 inside the
// data with "PE\0\0" there, and an optional header magic of 0x10B or 0x20B.
// -1 for anything else.
int al_pe_machine(const unsigned char* data, std::size_t size);
// The machine type of the image FILE (mapped read-only), or -1 when it
// cannot be read or is no PE image. Windows only.
int get_image_machine(const char* file);
