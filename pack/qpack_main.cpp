// qpack: ".qpk" archives from the command line.
#include <cstdio>
#include <new>

#include "qpack.h"

int main(int argc, char** argv) {
  try {
    return qpack_main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fflush(stdout);
    std::fputs("Error: Out of memory.\n", stderr);
    return QPACK_NO_MEMORY;
  }
}
