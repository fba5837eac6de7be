// compress: ".Z" files from the command line.
#include <cstdio>
#include <new>

#include "compress.h"

int main(int argc, char** argv) {
  try {
    return compress_main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("Out of memory.\n", stderr);
    return COMPRESS_OUTPUT;
  }
}
