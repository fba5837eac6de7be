# Resource files: typed settings from tables, files, the environment and update commands.
set(AL1_RES_SOURCES al_resource.cpp al_resfile.cpp al_resdefaults.cpp al_resupdate.cpp al_reslist.cpp)
set(AL1_RES_WIN32_SOURCES)
set(AL1_RES_POSIX_SOURCES)
