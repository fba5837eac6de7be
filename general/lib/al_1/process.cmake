# Floor "process": shared memory of the environment, the sync objects and
# multi-thread mode, the library's process state (identity, time, sleeps,
# signals; on Windows the floating-point traps), events, the event
# configuration, the reporter's hand-over to the events and the message
# variables of event texts, the message pipe, and on Windows the crash filter
# with its stack trace.
list(APPEND AL1_SOURCES
  al_shm.cpp al_shmkey.cpp al_shmfile.cpp al_semaphore.cpp al_shmcontent.cpp al_sshm.cpp al_sds.cpp
  al_init.cpp
  al_event.cpp al_evconf.cpp al_logevent.cpp al_msgvar.cpp al_msgpipe.cpp)
list(APPEND AL1_WIN32_SOURCES
  al_shm_win32.cpp al_secattr_win32.cpp al_semaphore_win32.cpp
  al_init_win32.cpp al_fpe_win32.cpp al_crash_win32.cpp al_stacktrace_win32.cpp
  al_event_win32.cpp al_msgpipe_win32.cpp)
list(APPEND AL1_POSIX_SOURCES
  al_shm_posix.cpp al_semaphore_posix.cpp al_init_posix.cpp al_event_posix.cpp)
list(APPEND AL1_WIN32_LIBS ws2_32 advapi32)
