// compress: ".Z" files from the command line.
#include "compress.h"

int main(int argc, char** argv) { return compress_main(argc, argv); }
