# The file-name explode, dynamic path elements and directory creation.
list(APPEND AL1_SOURCES al_explode.cpp al_explode_def.cpp al_explode_vars.cpp al_mkdirs.cpp)
