// The machine type of an image file, read through a read-only mapping.
#include <windows.h>

#include "al_image.h"

int get_image_machine(const char* file) {
  HANDLE handle = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  int machine = -1;
  LARGE_INTEGER size;
  if (GetFileSizeEx(handle, &size) && size.QuadPart >= 64) {
    HANDLE mapping = CreateFileMappingA(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping) {
      const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
      if (view) {
        // A mapping of the whole file: an image larger than the address
        // space cannot be mapped and is no library for this process anyway.
        machine = al_pe_machine(static_cast<const unsigned char*>(view),
                                static_cast<std::size_t>(size.QuadPart));
        UnmapViewOfFile(view);
      }
      CloseHandle(mapping);
    }
  }
  CloseHandle(handle);
  return machine;
}
