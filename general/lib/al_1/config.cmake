# Floor "config": the environment root and registry layer, environment
# paths and variables, resource files (with the reporter's settings),
# language texts, time zones (with the reporter's clock) and the porting
# set, and the file-name explode with directory creation.
list(APPEND AL1_SOURCES
  al_envtext.cpp al_envblock.cpp
  al_envpath.cpp al_syslib.cpp
  al_resource.cpp al_resfile.cpp al_resdefaults.cpp al_resupdate.cpp al_reslist.cpp al_resfpe.cpp
  al_logsettings.cpp
  al_textinf.cpp
  al_tzcore.cpp al_tz.cpp al_logclock.cpp al_pscheck.cpp
  al_explode.cpp al_explode_def.cpp al_explode_vars.cpp al_mkdirs.cpp
)
list(APPEND AL1_WIN32_SOURCES
  al_reg_win32.cpp al_envname_win32.cpp al_globaldir_win32.cpp al_regremote_win32.cpp al_envenum_win32.cpp
  al_envblock_win32.cpp al_affinity_win32.cpp
  al_envpath_win32.cpp
  al_tz_win32.cpp al_porting_win32.cpp)
list(APPEND AL1_POSIX_SOURCES
  al_envname_posix.cpp al_envpath_posix.cpp al_tz_posix.cpp al_porting_posix.cpp)
