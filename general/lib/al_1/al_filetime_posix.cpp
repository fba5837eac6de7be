// Exact file times on POSIX systems: the status times are UTC seconds
// already, so nothing needs correcting.
#include "al_stream_int.h"

int stream_correct_path_times(const char* /*path*/, al_stat_t* /*st*/) { return 0; }
int stream_correct_fd_times(int /*fd*/, al_stat_t* /*st*/) { return 0; }
