# Floor "session": shared environments (tenant files and states, the trust
# lists, the file-access check), the user environment (with the one the
# reporter shows), the data languages, the date and currency formats and
# the Windows user accounts; the console tools' option-table parser, whose
# -set goes through the user module's list of protected variables.
list(APPEND AL1_SOURCES
  al_saas.cpp al_saas_access.cpp
  al_user.cpp al_userenv.cpp al_datalang.cpp al_datecurr.cpp
  al_arg.cpp)
list(APPEND AL1_WIN32_SOURCES al_user_win32.cpp al_useracct_win32.cpp)
list(APPEND AL1_POSIX_SOURCES al_user_posix.cpp)
list(APPEND AL1_WIN32_LIBS secur32 netapi32)
