# Environment paths and variables: the directories of the environment, the
# variable lookup, the variables file and reference expansion, files under
# the root, and the system library path.
list(APPEND AL1_SOURCES al_envpath.cpp al_syslib.cpp)
list(APPEND AL1_WIN32_SOURCES al_envpath_win32.cpp)
list(APPEND AL1_POSIX_SOURCES al_envpath_posix.cpp)
