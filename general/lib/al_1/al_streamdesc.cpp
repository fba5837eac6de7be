// The stream descriptor adapter of the descriptor tables.
#include "al_stream.h"

int stream_descriptor(STREAM* stream) {
  int fd = stream ? sfileno(stream) : -1;
  return fd < 0 ? 0 : fd;
}
