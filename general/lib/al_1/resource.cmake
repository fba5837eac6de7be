# Resource files: typed settings from tables, files, the environment and update commands.
list(APPEND AL1_SOURCES al_resource.cpp al_resfile.cpp al_resdefaults.cpp al_resupdate.cpp al_reslist.cpp
    al_resfpe.cpp)
