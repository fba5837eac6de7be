// qpack: ".qpk" archives from the command line.
#include "qpack.h"

int main(int argc, char** argv) { return qpack_main(argc, argv); }
