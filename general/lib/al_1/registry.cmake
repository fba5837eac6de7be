# Environment root and registry layer: the portable logic (view names, key
# paths, value texts, expander, environment block) and, on Windows, the
# registry access; elsewhere the name and root come from the environment.
list(APPEND AL1_SOURCES
  al_envtext.cpp
  al_envblock.cpp)
list(APPEND AL1_WIN32_SOURCES
  al_reg_win32.cpp
  al_envname_win32.cpp
  al_globaldir_win32.cpp
  al_regremote_win32.cpp
  al_envenum_win32.cpp
  al_envblock_win32.cpp
  al_affinity_win32.cpp)
list(APPEND AL1_POSIX_SOURCES
  al_envname_posix.cpp)
