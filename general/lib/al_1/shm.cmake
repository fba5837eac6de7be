# Shared memory of the environment, sync objects and multi-thread mode.
list(APPEND AL1_SOURCES al_shm.cpp al_shmkey.cpp al_shmfile.cpp al_semaphore.cpp al_shmcontent.cpp
     al_sshm.cpp al_sds.cpp)
list(APPEND AL1_WIN32_SOURCES al_shm_win32.cpp al_secattr_win32.cpp al_semaphore_win32.cpp)
list(APPEND AL1_POSIX_SOURCES al_shm_posix.cpp al_semaphore_posix.cpp)
