# Floor "start": the library's start from the reporter's program
# announcement (log_set_progname, log_init*, the user's start), and the
# reporter's calls under the process-wide lock. It stands above every other
# floor.
list(APPEND AL1_SOURCES al_start.cpp al_mtlog.cpp)
